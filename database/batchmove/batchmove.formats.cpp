// Dates, times and numbers in a text file's own formats, and back.
//
// Patterns use the letters of Qt's date and time formats (d dd ddd dddd, M MM MMM
// MMMM, yy yyyy, h hh H HH, m mm, n nn, s ss, z zzz, AP ap, '...' for literal text);
// "/" in a date pattern stands for the date separator and ":" in a time pattern for
// the time separator. Month and day names are the English ones, so a file reads the
// same on every machine. Seconds keep their fraction: a pattern without "z" writes
// it after the seconds when the value has one, so no digit of a value is dropped.
// A currency column, once a data definition gives currency settings, is written with
// its currency string, grouped digits and sign placement, and read back from any of
// the placements.
#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "batchmove/batchmove.h"
#include "batchmove/batchmove.internal.h"

namespace bm {

namespace {

const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char *const kDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

constexpr std::int64_t kMicrosPerDay = 86400LL * 1000000;

struct Parts {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
  int micro = 0;
};

struct Token {
  QChar letter;  // 0: literal text
  int count = 0;
  QString text;
};

bool IsPatternLetter(QChar c) {
  switch (c.unicode()) {
    case 'd': case 'M': case 'y': case 'h': case 'H': case 'm': case 'n': case 's': case 'z': case 'A': case 'a':
      return true;
    default:
      return false;
  }
}

// "/" and ":" become the separators; quoted text stays literal.
std::vector<Token> Tokens(const QString &aPattern, QChar aSeparator, char aSeparatorMark) {
  std::vector<Token> out;
  auto literal = [&](const QString &t) {
    if (!out.empty() && out.back().letter.isNull()) out.back().text += t;
    else out.push_back({QChar(), 0, t});
  };
  for (qsizetype i = 0; i < aPattern.size();) {
    const QChar c = aPattern[i];
    if (c == QLatin1Char('\'')) {
      const qsizetype end = aPattern.indexOf(QLatin1Char('\''), i + 1);
      if (end == i + 1) literal(QStringLiteral("'"));
      else literal(aPattern.mid(i + 1, (end < 0 ? aPattern.size() : end) - i - 1));
      i = end < 0 ? aPattern.size() : end + 1;
    } else if ((c == QLatin1Char('A') || c == QLatin1Char('a')) && i + 1 < aPattern.size() &&
               aPattern[i + 1].toLower() == QLatin1Char('p')) {
      out.push_back({c, 2, {}});
      i += 2;
    } else if (IsPatternLetter(c)) {
      qsizetype j = i;
      while (j < aPattern.size() && aPattern[j] == c) ++j;
      out.push_back({c, static_cast<int>(j - i), {}});
      i = j;
    } else {
      literal(c == QLatin1Char(aSeparatorMark) && !aSeparator.isNull() ? QString(aSeparator) : QString(c));
      ++i;
    }
  }
  return out;
}

bool HasLetter(const std::vector<Token> &aTokens, char aLetter) {
  for (const Token &t : aTokens)
    if (t.letter == QLatin1Char(aLetter)) return true;
  return false;
}

QString Digits(int aValue, int aWidth) { return QStringLiteral("%1").arg(aValue, aWidth, 10, QLatin1Char('0')); }

// The fraction of a second without trailing zeros ("" for none).
QString Fraction(int aMicro) {
  QString f = Digits(aMicro, 6);
  while (f.endsWith(QLatin1Char('0'))) f.chop(1);
  return f;
}

QString Write(const std::vector<Token> &aTokens, const Parts &p, const ValueFormats &f) {
  const bool twelve = HasLetter(aTokens, 'A') || HasLetter(aTokens, 'a');
  const bool ownFraction = HasLetter(aTokens, 'z');
  QString out;
  for (const Token &t : aTokens) {
    switch (t.letter.unicode()) {
      case 0: out += t.text; break;
      case 'd':
        if (t.count <= 2) out += Digits(p.day, t.count);
        else {
          const QString name = QLatin1String(kDays[QDate(p.year, p.month, p.day).dayOfWeek() - 1]);
          out += t.count == 3 ? name.left(3) : name;
        }
        break;
      case 'M':
        if (t.count <= 2) out += Digits(p.month, t.count);
        else out += t.count == 3 ? QLatin1String(kMonths[p.month - 1]).left(3) : QLatin1String(kMonths[p.month - 1]);
        break;
      case 'y': out += t.count == 2 ? Digits(p.year % 100, 2) : Digits(p.year, 4); break;
      case 'h': {
        const int h = twelve ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour;
        out += Digits(h, std::min(t.count, 2));
        break;
      }
      case 'H': out += Digits(p.hour, std::min(t.count, 2)); break;
      case 'm':
      case 'n': out += Digits(p.minute, std::min(t.count, 2)); break;
      case 's':
        out += Digits(p.second, std::min(t.count, 2));
        if (!ownFraction && p.micro) out += QLatin1Char('.') + Fraction(p.micro);
        break;
      case 'z': out += t.count >= 3 ? Digits(p.micro / 1000, 3) : Fraction(p.micro); break;
      case 'A': out += p.hour < 12 ? f.amText : f.pmText; break;
      case 'a': out += (p.hour < 12 ? f.amText : f.pmText).toLower(); break;
      default: break;
    }
  }
  return out;
}

// Reads aText from aPos by the tokens; false when it does not match.
bool Read(const std::vector<Token> &aTokens, const QString &aText, qsizetype &aPos, Parts &p, const ValueFormats &f) {
  const bool ownFraction = HasLetter(aTokens, 'z');
  bool pm = false, twelve = false;
  auto number = [&](int aMin, int aMax, int &aOut) {
    int n = 0, v = 0;
    while (n < aMax && aPos < aText.size() && aText[aPos].isDigit() && aText[aPos].unicode() < 128) {
      v = v * 10 + (aText[aPos].unicode() - '0');
      ++aPos;
      ++n;
    }
    aOut = v;
    return n >= aMin;
  };
  auto name = [&](const char *const *aNames, int aCount, bool aShort, int &aOut) {
    for (int i = 0; i < aCount; ++i) {
      const QString n = aShort ? QLatin1String(aNames[i]).left(3) : QString(QLatin1String(aNames[i]));
      if (aText.mid(aPos, n.size()).compare(n, Qt::CaseInsensitive) == 0) {
        aPos += n.size();
        aOut = i + 1;
        return true;
      }
    }
    return false;
  };
  auto word = [&](const QString &aWord) {
    if (aWord.isEmpty() || aText.mid(aPos, aWord.size()).compare(aWord, Qt::CaseInsensitive) != 0) return false;
    aPos += aWord.size();
    return true;
  };
  for (const Token &t : aTokens) {
    int ignored = 0;
    bool ok = true;
    switch (t.letter.unicode()) {
      case 0:
        ok = aText.mid(aPos, t.text.size()) == t.text;
        aPos += t.text.size();
        break;
      case 'd': ok = t.count <= 2 ? number(t.count, 2, p.day) : name(kDays, 7, t.count == 3, ignored); break;
      case 'M': ok = t.count <= 2 ? number(t.count, 2, p.month) : name(kMonths, 12, t.count == 3, p.month); break;
      case 'y':
        if (t.count == 2) {
          ok = number(2, 2, p.year);
          // Two-digit years: 1950 to 2049.
          p.year += p.year < 50 ? 2000 : 1900;
        } else {
          ok = number(4, 4, p.year);
        }
        break;
      case 'h':
      case 'H': ok = number(t.count >= 2 ? 2 : 1, 2, p.hour); break;
      case 'm':
      case 'n': ok = number(t.count >= 2 ? 2 : 1, 2, p.minute); break;
      case 's':
        ok = number(t.count >= 2 ? 2 : 1, 2, p.second);
        if (ok && !ownFraction && aPos + 1 < aText.size() && aText[aPos] == QLatin1Char('.') && aText[aPos + 1].isDigit()) {
          ++aPos;
          int digits = 0, v = 0;
          while (aPos < aText.size() && aText[aPos].isDigit() && aText[aPos].unicode() < 128 && digits < 6) {
            v = v * 10 + (aText[aPos++].unicode() - '0');
            ++digits;
          }
          for (int i = digits; i < 6; ++i) v *= 10;
          p.micro = v;
          ok = !(aPos < aText.size() && aText[aPos].isDigit());
        }
        break;
      case 'z': {
        const qsizetype from = aPos;
        int v = 0;
        ok = number(t.count >= 3 ? 3 : 1, t.count >= 3 ? 3 : 6, v);
        for (qsizetype i = aPos - from; i < 6; ++i) v *= 10;
        p.micro = v;
        break;
      }
      case 'A':
      case 'a':
        twelve = true;
        if (word(f.amText)) pm = false;
        else if (word(f.pmText)) pm = true;
        else ok = false;
        break;
      default: break;
    }
    if (!ok) return false;
  }
  if (twelve) {
    if (p.hour < 1 || p.hour > 12) return false;
    p.hour = p.hour % 12 + (pm ? 12 : 0);
  }
  return true;
}

std::int64_t DaysOf(const Parts &p) { return QDate(1970, 1, 1).daysTo(QDate(p.year, p.month, p.day)); }

bool SplitDays(std::int64_t aDays, Parts &p) {
  const QDate d = QDate(1970, 1, 1).addDays(aDays);
  if (!d.isValid() || d.year() < 1 || d.year() > 9999) return false;
  p.year = d.year();
  p.month = d.month();
  p.day = d.day();
  return true;
}

bool SplitMicros(std::int64_t aMicros, Parts &p) {
  if (aMicros < 0 || aMicros >= kMicrosPerDay) return false;
  p.hour = static_cast<int>(aMicros / 3600000000LL);
  p.minute = static_cast<int>(aMicros / 60000000LL % 60);
  p.second = static_cast<int>(aMicros / 1000000 % 60);
  p.micro = static_cast<int>(aMicros % 1000000);
  return true;
}

std::int64_t MicrosOf(const Parts &p) {
  return ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000000 + p.micro;
}

bool ValidTime(const Parts &p) { return p.hour < 24 && p.minute < 60 && p.second < 60; }

QString DatePattern(const ValueFormats &f) { return f.dateFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : f.dateFormat; }
QString TimePattern(const ValueFormats &f) { return f.timeFormat.isEmpty() ? QStringLiteral("HH:mm:ss") : f.timeFormat; }

// An offset from UTC at the end of a timestamp, as the ISO text writes it.
const QRegularExpression &OffsetAtEnd() {
  static const QRegularExpression re(QStringLiteral("[+-]\\d\\d:\\d\\d(:\\d\\d)?$"));
  return re;
}

bool IsCurrency(const ValueFormats &f, dbc::FieldType aType) { return f.currency && aType == dbc::FieldType::ftCurrency; }

// The shortest text that reads back as the same double, as a dataset gives it.
std::string ShortestText(double aValue) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, aValue);
  return std::string(buf, res.ptr);
}

bool HasThousands(const ValueFormats &f) {
  return !f.thousandSeparator.isNull() && f.thousandSeparator != f.decimalSeparator;
}

// The text of a currency value: its digits grouped, its currency string and sign placed.
QString CurrencyText(double aValue, const ValueFormats &f) {
  static const char *const kPositive[] = {"$1", "1$", "$ 1", "1 $"};
  static const char *const kNegative[] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                          "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
  QString digits = QString::number(std::fabs(aValue), 'f', std::clamp(f.currencyDecimals, 0, 18));
  const qsizetype point = digits.indexOf(QLatin1Char('.'));
  if (point >= 0) digits[point] = f.decimalSeparator;
  if (HasThousands(f))
    for (qsizetype i = (point >= 0 ? point : digits.size()) - 3; i > 0; i -= 3) digits.insert(i, f.thousandSeparator);
  const bool negative = std::signbit(aValue);
  const char *pattern = negative ? kNegative[std::clamp(f.negCurrFormat, 0, 15)] : kPositive[std::clamp(f.currencyFormat, 0, 3)];
  QString out;
  for (const char *c = pattern; *c; ++c) {
    if (*c == '$') out += f.currencyString;
    else if (*c == '1') out += digits;
    else out += QLatin1Char(*c);
  }
  return out;
}

// A currency text in any of the placements back as a number; also the plain ISO
// number, and the texts of the points no currency text can name.
bool CurrencyToIso(const QString &aText, const ValueFormats &f, std::string &aIso) {
  QString t = aText.trimmed();
  if (t == QLatin1String("NaN") || t == QLatin1String("Infinity") || t == QLatin1String("-Infinity")) {
    aIso = t.toStdString();
    return true;
  }
  bool negative = false;
  if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
    negative = true;
    t = t.mid(1, t.size() - 2);
  }
  // Every placement has the currency string at one end of the number, with at most a
  // sign or a blank between.
  if (!f.currencyString.isEmpty()) {
    const qsizetype at = t.indexOf(f.currencyString);
    if (at >= 0) t.remove(at, f.currencyString.size());
  }
  t = t.trimmed();
  if (t.startsWith(QLatin1Char('-')) || t.endsWith(QLatin1Char('-'))) {
    if (negative) return false;
    negative = true;
    t = t.startsWith(QLatin1Char('-')) ? t.mid(1) : t.chopped(1);
    t = t.trimmed();
  }
  if (HasThousands(f)) t.remove(f.thousandSeparator);
  if (f.decimalSeparator != QLatin1Char('.') && t.contains(QLatin1Char('.'))) return false;
  t.replace(f.decimalSeparator, QLatin1Char('.'));
  if (t.isEmpty() || !(t.front().isDigit() || t.front() == QLatin1Char('.'))) return false;
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok) return false;
  aIso = ShortestText(negative ? -v : v);
  return true;
}

}  // namespace

bool IsNumberText(const QString &aText, NumberGrammar aGrammar) {
  const bool json = aGrammar == NumberGrammar::Json;
  qsizetype k = 0;
  const auto sign = [&](bool aPlus) {
    if (k < aText.size() && (aText[k] == QLatin1Char('-') || (aPlus && aText[k] == QLatin1Char('+')))) ++k;
  };
  const auto digits = [&] {
    const qsizetype from = k;
    while (k < aText.size() && aText[k] >= QLatin1Char('0') && aText[k] <= QLatin1Char('9')) ++k;
    return k - from;
  };
  sign(!json);
  qsizetype count;
  if (json && k < aText.size() && aText[k] == QLatin1Char('0')) count = (++k, 1);
  else count = digits();
  if (json && count == 0) return false;
  if (k < aText.size() && aText[k] == QLatin1Char('.')) {
    ++k;
    const qsizetype fraction = digits();
    if (json && fraction == 0) return false;
    count += fraction;
  }
  if (count == 0) return false;
  if (k < aText.size() && (aText[k] == QLatin1Char('e') || aText[k] == QLatin1Char('E'))) {
    ++k;
    sign(true);
    if (digits() == 0) return false;
  }
  return k == aText.size();
}

struct ParsedPatterns {
  QString date, time;  // the patterns and separators the tokens were read from
  QChar dateSeparator, timeSeparator;
  std::vector<Token> dateTokens, timeTokens;
};

const ParsedPatterns &ValueFormats::Parsed() const {
  const QString date = DatePattern(*this), time = TimePattern(*this);
  if (!fParsed || fParsed->date != date || fParsed->time != time || fParsed->dateSeparator != dateSeparator ||
      fParsed->timeSeparator != timeSeparator)
    fParsed = std::make_shared<const ParsedPatterns>(ParsedPatterns{date, time, dateSeparator, timeSeparator,
                                                                    Tokens(date, dateSeparator, '/'),
                                                                    Tokens(time, timeSeparator, ':')});
  return *fParsed;
}

bool ValueFormats::IsIso() const {
  return dateFormat.isEmpty() && timeFormat.isEmpty() && decimalSeparator == QLatin1Char('.') && !currency;
}

bool ValueFormats::Applies(dbc::FieldType aType) {
  using K = dbc::StorageKind;
  switch (dbc::storage_kind_for(aType)) {
    case K::Double: case K::Date: case K::Time: case K::Timestamp: case K::TimestampOffset: return true;
    case K::Text: return IsExactDecimal(aType);
    default: return false;
  }
}

// The ISO text of a point the formats cannot name (infinity, zero dates, times past a
// day, years outside 1 to 9999) is written as it is, and read back as such.
std::string ValueFormats::Format(const dbc::Dataset &aData, std::int64_t aRow, int aColumn,
                                 const std::string &iso) const {
  using K = dbc::StorageKind;
  if (IsIso() || aData.is_null(aRow, aColumn)) return iso;
  Parts p;
  switch (aData.storage(aColumn)) {
    case K::Double:
    case K::Text: {
      if (IsCurrency(*this, aData.field(aColumn).data_type)) {
        const double v = aData.as_double(aRow, aColumn);
        return std::isfinite(v) ? CurrencyText(v, *this).toStdString() : iso;
      }
      if (!IsExactDecimal(aData.field(aColumn).data_type) && aData.storage(aColumn) == K::Text) return iso;
      QString v = QString::fromStdString(iso);
      v.replace(QLatin1Char('.'), decimalSeparator);
      return v.toStdString();
    }
    case K::Date: {
      std::int32_t days = 0;
      if (!dbc::parse_date(iso, days) || !SplitDays(days, p)) return iso;
      return Write(Parsed().dateTokens, p, *this).toStdString();
    }
    case K::Time: {
      std::int64_t micros = 0;
      if (!dbc::parse_time(iso, micros) || !SplitMicros(micros, p)) return iso;
      return Write(Parsed().timeTokens, p, *this).toStdString();
    }
    case K::Timestamp:
    case K::TimestampOffset: {
      std::int64_t micros = 0;
      std::int32_t offset = 0;
      QString zone;
      if (aData.storage(aColumn) == K::Timestamp) {
        if (!dbc::parse_timestamp(iso, micros)) return iso;
      } else {
        if (!dbc::parse_timestamp_offset(iso, micros, offset)) return iso;
        const QRegularExpressionMatch m = OffsetAtEnd().match(QString::fromStdString(iso));
        if (!m.hasMatch()) return iso;
        zone = m.captured(0);
      }
      // The day rounded down, without negating: the points kept as the ends of the range
      // (a zero date, minus infinity) have no negation, and give a day no calendar holds.
      std::int64_t days = micros / kMicrosPerDay;
      if (micros % kMicrosPerDay < 0) --days;
      if (!SplitDays(days, p) || !SplitMicros(micros - days * kMicrosPerDay, p)) return iso;
      const ParsedPatterns &patterns = Parsed();
      return (Write(patterns.dateTokens, p, *this) + QLatin1Char(' ') + Write(patterns.timeTokens, p, *this) + zone)
          .toStdString();
    }
    default:
      return iso;
  }
}

bool ValueFormats::ToIso(std::string_view aText, dbc::FieldType aType, std::string &aIso) const {
  using K = dbc::StorageKind;
  const K kind = dbc::storage_kind_for(aType);
  const QString text = QString::fromUtf8(aText.data(), static_cast<qsizetype>(aText.size()));
  Parts p;
  const auto whole = [&](const std::vector<Token> &aTokens, const QString &aPart) {
    qsizetype pos = 0;
    return Read(aTokens, aPart, pos, p, *this) && pos == aPart.size();
  };
  switch (kind) {
    case K::Double:
    case K::Text: {
      if (IsCurrency(*this, aType)) return CurrencyToIso(text, *this, aIso);
      if (kind == K::Text && !IsExactDecimal(aType)) break;
      if (decimalSeparator != QLatin1Char('.') && text.contains(QLatin1Char('.'))) return false;
      QString v = text;
      v.replace(decimalSeparator, QLatin1Char('.'));
      // Only the text is checked: an exact decimal may hold more digits than a double,
      // and a double may be a point no digits name.
      const bool word = v == QLatin1String("NaN") || v == QLatin1String("Infinity") || v == QLatin1String("-Infinity");
      if (!word && !IsNumberText(v, NumberGrammar::Decimal)) return false;
      aIso = v.toStdString();
      return true;
    }
    case K::Date:
      if (whole(Parsed().dateTokens, text) && QDate::isValid(p.year, p.month, p.day)) {
        aIso = dbc::format_date(static_cast<std::int32_t>(DaysOf(p)));
        return true;
      }
      break;
    case K::Time:
      if (whole(Parsed().timeTokens, text) && ValidTime(p)) {
        aIso = dbc::format_time(MicrosOf(p));
        return true;
      }
      break;
    case K::Timestamp:
    case K::TimestampOffset: {
      QString rest = text, zone;
      if (kind == K::TimestampOffset) {
        const QRegularExpressionMatch m = OffsetAtEnd().match(text);
        if (m.hasMatch()) {
          zone = m.captured(0);
          rest.chop(zone.size());
        }
      }
      qsizetype pos = 0;
      if (Read(Parsed().dateTokens, rest, pos, p, *this) && pos < rest.size() &&
          rest[pos] == QLatin1Char(' ') && QDate::isValid(p.year, p.month, p.day)) {
        ++pos;
        if (Read(Parsed().timeTokens, rest, pos, p, *this) && pos == rest.size() &&
            ValidTime(p)) {
          aIso = dbc::format_timestamp(DaysOf(p) * kMicrosPerDay + MicrosOf(p)) + zone.toStdString();
          return true;
        }
      }
      break;
    }
    default:
      aIso.assign(aText);
      return true;
  }
  // What the formats cannot name was written in ISO form.
  bool ok = false;
  std::int32_t days = 0, offset = 0;
  std::int64_t micros = 0;
  switch (kind) {
    case K::Date: ok = dbc::parse_date(aText, days); break;
    case K::Time: ok = dbc::parse_time(aText, micros); break;
    case K::Timestamp: ok = dbc::parse_timestamp(aText, micros); break;
    case K::TimestampOffset: ok = dbc::parse_timestamp_offset(aText, micros, offset); break;
    default: aIso.assign(aText); return true;
  }
  if (ok) aIso.assign(aText);
  return ok;
}

QString ValueFormats::Describe(dbc::FieldType aType) const {
  if (IsCurrency(*this, aType))
    return QStringLiteral("currency format \"%1\" (negative \"%2\")")
        .arg(CurrencyText(1234.5, *this), CurrencyText(-1234.5, *this));
  switch (dbc::storage_kind_for(aType)) {
    case dbc::StorageKind::Date: return QStringLiteral("date format \"%1\"").arg(DatePattern(*this));
    case dbc::StorageKind::Time: return QStringLiteral("time format \"%1\"").arg(TimePattern(*this));
    case dbc::StorageKind::Timestamp:
    case dbc::StorageKind::TimestampOffset:
      return QStringLiteral("date and time format \"%1 %2\"").arg(DatePattern(*this), TimePattern(*this));
    default: return QStringLiteral("number format (decimal separator \"%1\")").arg(decimalSeparator);
  }
}

int ValueFormats::WidestText() const {
  // The longest names: Wednesday, September; the longest clock: 12 with a fraction.
  Parts p;
  p.year = 2024;
  p.month = 9;
  p.day = 25;
  p.hour = 23;
  p.minute = 59;
  p.second = 59;
  p.micro = 999999;
  const QString d = Write(Parsed().dateTokens, p, *this);
  const QString t = Write(Parsed().timeTokens, p, *this);
  return static_cast<int>(d.size() + 1 + t.size() + 9);
}

}  // namespace bm
