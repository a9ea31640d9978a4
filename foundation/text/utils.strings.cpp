/*
 * Parses and formats text for the static helpers of TzyqUtilsStrings. The Extract functions take a
 * leading field out of the caller's string and leave the rest there, so repeated calls walk a
 * delimited record field by field. The hexadecimal, binary and byte conversions share the digit
 * tables and HexValue. A failed conversion throws EConvertError with a message that names the text
 * it could not convert. Integer and double extraction first strip spaces and control characters
 * from both ends through TrimControls.
 */
#include "text/utils.strings.h"

#include <QCryptographicHash>
#include <QLocale>

#include <cmath>

namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char16_t kUpperDigits[] = u"0123456789ABCDEF";
// Indexed by a digit's value, so HexToBin turns 'A' (10) into 1010.
constexpr const char *kBinaryDigits[16] = {"0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
                                           "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111"};
// Each entry is one division further up; the size helpers stop at the last entry however large the
// value is.
constexpr const char *kUnitNames[] = {"Bytes", "KBytes", "MBytes", "GBytes", "TBytes", "PBytes", "EByte", "ZByte"};
constexpr int kUnitCount = sizeof(kUnitNames) / sizeof(kUnitNames[0]);

// The value of a hexadecimal digit (0-9, A-F, a-f), or -1.
int HexValue(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Fills %1 of aFormat with aText and throws; it never returns, so callers need no code after a
// failed check.
[[noreturn]] void ConvertError(const QString &aFormat, const QString &aText) {
  throw TzyqUtilsStrings::EConvertError(aFormat.arg(aText).toStdString());
}

QString InvalidInteger(const QString &aText) { return QStringLiteral("'%1' is not a valid integer value").arg(aText); }

}  // namespace

bool TzyqUtilsStrings::ExtractStringBetween(QString &aExpression, QChar aStartMarker, QChar aEndMarker,
                                            QString &aExtractedString, bool aExcludeMarkers) {
  const qsizetype s = aExpression.indexOf(aStartMarker);
  if (s < 0) return false;
  // Searching from s + 1 lets one character serve as both markers: '|a|' still finds a closing '|'
  // after the opening one.
  const qsizetype e = aExpression.indexOf(aEndMarker, s + 1);
  if (e < 0) return false;
  // For 'x(ab)y' with '(' and ')': s = 1 and e = 4, so excluding gives mid(2, 2) = 'ab' and
  // including gives mid(1, 4) = '(ab)'.
  const QString part = aExcludeMarkers ? aExpression.mid(s + 1, e - s - 1) : aExpression.mid(s, e - s + 1);
  // An empty part, such as '()' with excluded markers, counts as not found and leaves aExpression
  // as it was.
  if (part.isEmpty()) return false;
  aExtractedString = part;
  // The markers and everything between them leave aExpression whichever form was returned, so
  // 'x(ab)y' becomes 'xy'.
  aExpression.remove(s, e - s + 1);
  return true;
}

void TzyqUtilsStrings::ByteArrayToHexString(const QByteArray &aByteArray, QString &aHexString, bool aIncludePrefix) {
  aHexString.clear();
  QString text;
  // Two digits per byte, plus room for the prefix.
  text.reserve(aByteArray.size() * 2 + 2);
  if (aIncludePrefix) text += QLatin1String("0x");
  for (char c : aByteArray) {
    const auto b = static_cast<std::uint8_t>(c);
    // High nibble first: byte 60 gives '3' and then 'C'.
    text += QChar(kUpperDigits[b >> 4]);
    text += QChar(kUpperDigits[b & 15]);
  }
  aHexString = text;
}

void TzyqUtilsStrings::ByteToHex(std::uint8_t aByte, QByteArray &aHex, int aPosition) {
  // aPosition counts from 1, and both aPosition - 1 and aPosition must lie inside aHex: with a
  // 4-byte aHex the valid positions are 1 to 3.
  if (aPosition < 1 || static_cast<qsizetype>(aPosition) + 1 > aHex.size()) {
    throw std::out_of_range("ByteToHex: position outside the text");
  }
  aHex[aPosition - 1] = kLowerDigits[aByte >> 4];
  aHex[aPosition] = kLowerDigits[aByte & 15];
}

QString TzyqUtilsStrings::ExtractDelimitedString(QString &aExpr, QChar aDelimiter) {
  const qsizetype p = aExpr.indexOf(aDelimiter);
  // Without a delimiter the whole remainder is the last field and aExpr is emptied, so a further
  // call returns an empty string.
  if (p < 0) {
    QString all = aExpr;
    aExpr.clear();
    return all;
  }
  QString part = aExpr.left(p);
  // p + 1 also drops the delimiter: 'a;b;c' returns 'a' and leaves 'b;c'.
  aExpr.remove(0, p + 1);
  return part;
}

QTime TzyqUtilsStrings::ExtractDelimitedTime(QString &aExpr, QChar aDelimiter) {
  const QString part = ExtractDelimitedString(aExpr, aDelimiter);
  int values[3];
  for (int i = 0; i < 3; ++i) {
    // Reads the groups hh, mm and ss from the start of the field and ignores anything after the
    // sixth character; an empty group fails toInt and throws.
    const QString digits = part.mid(i * 2, 2);
    bool ok = false;
    values[i] = digits.toInt(&ok);
    if (!ok) throw EConvertError(InvalidInteger(digits).toStdString());
  }
  // QTime rejects parts out of range, such as hour 25 in 250000.
  const QTime time(values[0], values[1], values[2], 0);
  if (!time.isValid()) throw EConvertError(QStringLiteral("Invalid time: %1").arg(part).toStdString());
  return time;
}

int TzyqUtilsStrings::ExtractDelimitedInteger(QString &aExpr, QChar aDelimiter) {
  const QString part = TzyqUtilsStrings::TrimControls(ExtractDelimitedString(aExpr, aDelimiter));
  bool ok = false;
  const int value = part.toInt(&ok);
  if (!ok) throw EConvertError(InvalidInteger(part).toStdString());
  return value;
}

// Unlike the overload above, a bad or empty field gives aDefault instead of throwing; the field is
// consumed either way.
int TzyqUtilsStrings::ExtractDelimitedInteger(QString &aExpr, QChar aDelimiter, int aDefault) {
  bool ok = false;
  const int value = TzyqUtilsStrings::TrimControls(ExtractDelimitedString(aExpr, aDelimiter)).toInt(&ok);
  return ok ? value : aDefault;
}

std::int64_t TzyqUtilsStrings::ExtractDelimitedInt64(QString &aExpr, QChar aDelimiter) {
  const QString part = TzyqUtilsStrings::TrimControls(ExtractDelimitedString(aExpr, aDelimiter));
  bool ok = false;
  const qlonglong value = part.toLongLong(&ok);
  if (!ok) throw EConvertError(InvalidInteger(part).toStdString());
  return value;
}

std::int64_t TzyqUtilsStrings::ExtractDelimitedInt64(QString &aExpr, QChar aDelimiter, std::int64_t aDefault) {
  bool ok = false;
  const qlonglong value = TzyqUtilsStrings::TrimControls(ExtractDelimitedString(aExpr, aDelimiter)).toLongLong(&ok);
  return ok ? value : aDefault;
}

// Delegates with a default of 0.0, so unlike the integer overloads a bad field never throws.
double TzyqUtilsStrings::ExtractDelimitedDouble(QString &aExpr, QChar aDelimiter) {
  return ExtractDelimitedDouble(aExpr, aDelimiter, 0.0);
}

double TzyqUtilsStrings::ExtractDelimitedDouble(QString &aExpr, QChar aDelimiter, double aDefault) {
  bool ok = false;
  // "." whatever the user's locale says.
  const double value = QLocale::c().toDouble(TzyqUtilsStrings::TrimControls(ExtractDelimitedString(aExpr, aDelimiter)), &ok);
  return ok ? value : aDefault;
}

bool TzyqUtilsStrings::ExtractFixedString(QString &aExpr, int aLen, QString &aResult) {
  // A negative length, or a text shorter than aLen, leaves aExpr untouched.
  if (aLen < 0 || aExpr.size() < aLen) {
    aResult.clear();
    return false;
  }
  aResult = aExpr.left(aLen);
  aExpr.remove(0, aLen);
  return true;
}

QString TzyqUtilsStrings::ExtractNumeric(QString &aExpr) {
  qsizetype b = 0;
  while (b < aExpr.size() && !(aExpr[b] >= QLatin1Char('0') && aExpr[b] <= QLatin1Char('9'))) ++b;
  // With no digit anywhere, aExpr stays unchanged and the result is empty.
  if (b == aExpr.size()) return QString();
  qsizetype e = b;
  while (e < aExpr.size() && aExpr[e] >= QLatin1Char('0') && aExpr[e] <= QLatin1Char('9')) ++e;
  QString digits = aExpr.mid(b, e - b);
  // Also removes the non-digits skipped before the run: 'ab12c' returns '12' and leaves 'c'.
  aExpr.remove(0, e);
  return digits;
}

QString TzyqUtilsStrings::GetStringBetween(const QString &aExpression, QChar aStartMarker, QChar aEndMarker,
                                           bool aExcludeMarkers) {
  const qsizetype s = aExpression.indexOf(aStartMarker);
  if (s < 0) return QString();
  // Same search as ExtractStringBetween, but an empty part is simply returned and aExpression is
  // never changed.
  const qsizetype e = aExpression.indexOf(aEndMarker, s + 1);
  if (e < 0) return QString();
  return aExcludeMarkers ? aExpression.mid(s + 1, e - s - 1) : aExpression.mid(s, e - s + 1);
}

QString TzyqUtilsStrings::GetStringBetween(const QString &aExpression, const QString &aStartMarker,
                                           const QString &aEndMarker, bool aExcludeMarkers) {
  const qsizetype s = aExpression.indexOf(aStartMarker);
  // The end marker is searched from the start of the text, so if it first occurs before the start
  // marker the result is empty even when a later one follows.
  const qsizetype e = aExpression.indexOf(aEndMarker);
  if (s < 0 || e < 0 || e < s) return QString();
  if (aExcludeMarkers) {
    const qsizetype from = s + aStartMarker.size();
    // An end marker right after the start marker gives an empty result: '[[]]' with '[[' and ']]'
    // has from = 2 and e = 2.
    return e > from ? aExpression.mid(from, e - from) : QString();
  }
  return aExpression.mid(s, e + aEndMarker.size() - s);
}

QString TzyqUtilsStrings::Coalesce(const QStringList &aArray) {
  for (const QString &s : aArray) {
    // Entries made only of spaces and control characters are skipped; the first other entry is
    // returned trimmed.
    const QString t = TzyqUtilsStrings::TrimControls(s);
    if (!t.isEmpty()) return t;
  }
  return QString();
}

QString TzyqUtilsStrings::ConcatStrings(QChar aDelimiter, const QStringList &aStringArray) {
  return aStringArray.join(aDelimiter);
}

void TzyqUtilsStrings::ArrayToList(const QStringList &aArray, QList<QPair<QString, int>> &aList) {
  QList<QPair<QString, int>> list;
  list.reserve(aArray.size());
  for (int i = 0; i < aArray.size(); ++i) list.append({aArray[i], i});
  aList.swap(list);
}

QVariantList TzyqUtilsStrings::ArrayToOpenArray(const QStringList &aArray) {
  QVariantList args;
  args.reserve(aArray.size());
  for (const QString &s : aArray) args.append(QVariant(s));
  return args;
}

void TzyqUtilsStrings::CopyStr(const char16_t *aSource, QString &aDest) {
  aDest = aSource ? QString::fromUtf16(aSource) : QString();
}

QString TzyqUtilsStrings::lPad(const QString &aStr, QChar aCh, int aLen) {
  // A text already aLen long or longer is returned unchanged, never cut; lPad('7', '0', 3) gives
  // '007'.
  if (aStr.size() >= aLen) return aStr;
  return QString(aLen - aStr.size(), aCh) + aStr;
}

QString TzyqUtilsStrings::lPadInt(std::int64_t aInt, QChar aCh, int aLen) {
  return lPad(QString::number(aInt), aCh, aLen);
}

QString TzyqUtilsStrings::MD5(const QString &aString) {
  // Hashes the UTF-8 bytes; toHex makes the result 32 lower-case hexadecimal digits.
  return QString::fromLatin1(QCryptographicHash::hash(aString.toUtf8(), QCryptographicHash::Md5).toHex());
}

QStringList TzyqUtilsStrings::SplitString(const QString &aStr, QChar atChar) {
  // Empty parts are kept: 'a,,b' gives three elements.
  return aStr.split(atChar, Qt::KeepEmptyParts);
}

bool TzyqUtilsStrings::StartWith(const QString &aText, const QString &aFind) {
  return aText.startsWith(aFind, Qt::CaseSensitive);
}

bool TzyqUtilsStrings::StringHasChars(const QString &aExpr, const QString &aCharsToLookFor) {
  for (QChar c : aCharsToLookFor) {
    if (aExpr.contains(c)) return true;
  }
  return false;
}

QString TzyqUtilsStrings::StripAccents(const QString &aStr) {
  // Form D splits an accented letter into its base letter and combining marks, and the loop drops
  // the marks: 'é' becomes 'e'.
  const QString decomposed = aStr.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(decomposed.size());
  for (QChar c : decomposed) {
    if (c.category() == QChar::Mark_NonSpacing) continue;
    // Whatever is still above 127 after decomposition, such as a letter without a decomposed form,
    // becomes '?'.
    out += c.unicode() < 128 ? c : QLatin1Char('?');
  }
  return out;
}

QString TzyqUtilsStrings::StripChars(const QString &aStr, const QByteArray &aInValidChars) {
  // A lookup table over the 256 byte values; each byte in aInValidChars marks one entry.
  bool drop[256] = {};
  for (char c : aInValidChars) drop[static_cast<std::uint8_t>(c)] = true;
  QString out;
  out.reserve(aStr.size());
  for (QChar c : aStr) {
    // Characters above 255 cannot appear in aInValidChars, so they are always kept.
    if (c.unicode() > 255 || !drop[c.unicode()]) out += c;
  }
  return out;
}

QByteArray TzyqUtilsStrings::StripChars(const QByteArray &aStr, const QByteArray &aInValidChars) {
  bool drop[256] = {};
  for (char c : aInValidChars) drop[static_cast<std::uint8_t>(c)] = true;
  QByteArray out;
  out.reserve(aStr.size());
  for (char c : aStr) {
    if (!drop[static_cast<std::uint8_t>(c)]) out += c;
  }
  return out;
}

void TzyqUtilsStrings::HexStringToByteArray(const QString &aHexString, QByteArray &aByteArray) {
  qsizetype from = 0;
  // The prefix is accepted as '0x' or '0X'.
  if (aHexString.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) from = 2;
  // Both failures throw before aByteArray is assigned, so it keeps its old contents.
  if ((aHexString.size() - from) % 2 != 0) ConvertError(QStringLiteral("Invalid hex : %1"), aHexString);
  QByteArray bytes;
  bytes.reserve((aHexString.size() - from) / 2);
  for (qsizetype i = from; i < aHexString.size(); i += 2) {
    const int hi = HexValue(aHexString[i].unicode());
    const int lo = HexValue(aHexString[i + 1].unicode());
    if (hi < 0 || lo < 0) ConvertError(QStringLiteral("Invalid hex : %1"), aHexString);
    // '3C' gives 3 * 16 + 12 = 60.
    bytes.append(static_cast<char>(hi * 16 + lo));
  }
  aByteArray = bytes;
}

bool TzyqUtilsStrings::IsInteger(const QString &aStr) {
  if (aStr.isEmpty()) return false;
  for (QChar c : aStr) {
    // Only ASCII digits count: a sign, a space or a decimal point makes the result false.
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  }
  return true;
}

bool TzyqUtilsStrings::IsInteger(const QByteArray &aStr) {
  if (aStr.isEmpty()) return false;
  for (char c : aStr) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool TzyqUtilsStrings::IsInteger(const QString &aStr, int &aValue) {
  bool ok = false;
  // Unlike the one-argument forms, this goes by toInt, so a leading sign is accepted and a value
  // outside int range fails; aValue is 0 on failure.
  const int value = aStr.toInt(&ok);
  aValue = ok ? value : 0;
  return ok;
}

QString TzyqUtilsStrings::NormalizeSpacesInString(const QString &aStr) {
  QString out;
  out.reserve(aStr.size());
  for (QChar c : aStr) {
    // Only runs of the space character collapse to one space; tabs stay, and a single space at
    // either end is kept. Example: 'a   b' becomes 'a b'.
    if (c == QLatin1Char(' ') && out.endsWith(QLatin1Char(' '))) continue;
    out += c;
  }
  return out;
}

bool TzyqUtilsStrings::IsValidHex(const QString &aHexValue) {
  if (aHexValue.isEmpty()) return false;
  for (QChar c : aHexValue) {
    // Unlike HexStringToByteArray, this returns false for a '0x' prefix.
    if (HexValue(c.unicode()) < 0) return false;
  }
  return true;
}

QString TzyqUtilsStrings::HexToBin(const QString &HexValue) {
  if (!IsValidHex(HexValue)) ConvertError(QStringLiteral("Invalid hex : %1"), HexValue);
  QString out;
  out.reserve(HexValue.size() * 4);
  // The global-scope :: reaches the digit-value function, which the parameter named HexValue hides
  // here.
  for (QChar c : HexValue) out += QLatin1String(kBinaryDigits[::HexValue(c.unicode())]);
  return out;
}

bool TzyqUtilsStrings::IsValidBin(const QString &aBinValue) {
  if (aBinValue.isEmpty()) return false;
  for (QChar c : aBinValue) {
    if (c != QLatin1Char('0') && c != QLatin1Char('1')) return false;
  }
  return true;
}

QString TzyqUtilsStrings::BinToHex(const QString &aBinValue) {
  if (!IsValidBin(aBinValue)) ConvertError(QStringLiteral("Invalid bin : %1"), aBinValue);
  // Pads on the left to a multiple of four bits, so '101' becomes '0101' and gives '5'.
  const QString padded = lPad(aBinValue, QLatin1Char('0'), static_cast<int>((aBinValue.size() + 3) / 4 * 4));
  QString out;
  out.reserve(padded.size() / 4);
  for (qsizetype i = 0; i < padded.size(); i += 4) {
    int v = 0;
    // Reads each group of four with the most significant bit first.
    for (qsizetype j = i; j < i + 4; ++j) v = v * 2 + (padded[j] == QLatin1Char('1') ? 1 : 0);
    out += QChar(kUpperDigits[v]);
  }
  return out;
}

QString TzyqUtilsStrings::BytesToKBytes(std::uint64_t aBytes) {
  double value = static_cast<double>(aBytes);
  int unit = 0;
  // The comparison is strict: exactly 1024 bytes stays in Bytes, while 1025 shows as 1.001 KBytes.
  while (value > 1024.0 && unit < kUnitCount - 1) {
    value /= 1024.0;
    ++unit;
  }
  QString text = QString::asprintf("%6.3f %s", value, kUnitNames[unit]);
  // Numbers are shown the user's way.
  const QString point = QLocale().decimalPoint();
  // asprintf writes '.', so the locale's decimal point replaces the single '.' in the number.
  if (point != QLatin1String(".")) text.replace(text.indexOf(QLatin1Char('.')), 1, point);
  return text;
}

QString TzyqUtilsStrings::BytesToKBytesN(std::uint64_t aBytes) {
  double value = static_cast<double>(aBytes);
  int unit = 0;
  // Uses decimal steps of 1000 and rounds to a whole number, so 1600 bytes gives '2 KBytes'.
  while (value > 1000.0 && unit < kUnitCount - 1) {
    value /= 1000.0;
    ++unit;
  }
  return QString::asprintf("%lld %s", static_cast<long long>(std::nearbyint(value)), kUnitNames[unit]);
}

QString TzyqUtilsStrings::ConvertDecimalToString(double aDouble) {
  // Always six decimals; trimmed removes the padding that the width of 12 adds, so 2.5 gives
  // '2.500000'.
  return QString::asprintf("%12.6f", aDouble).trimmed();
}

QString TzyqUtilsStrings::ListOfStringToCSV(const QStringList &aList, const QString &aPrefix,
                                            const QString &aSuffix) {
  // An empty list gives an empty string, with no prefix or suffix.
  if (aList.isEmpty()) return QString();
  return aPrefix + aList.join(QLatin1String(", ")) + aSuffix;
}

QString TzyqUtilsStrings::TrimControls(const QString &aText) {
  // An all-blank text ends with b == e and yields an empty string.
  qsizetype b = 0, e = aText.size();
  while (b < e && aText[b].unicode() <= 32) ++b;
  while (e > b && aText[e - 1].unicode() <= 32) --e;
  return aText.mid(b, e - b);
}
