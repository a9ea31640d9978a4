// Where a batch move reads rows from: a dataset, a query, a delimited or fixed-width
// text file, a JSON file.
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringConverter>

#include <algorithm>
#include <cstring>

#include "batchmove/batchmove.h"
#include "batchmove/batchmove.internal.h"

namespace bm {

namespace {

// The length of the longest start of aBytes made of whole, valid UTF-8 characters;
// aBad becomes the offset of the first byte that begins no valid character (else -1).
// Past the length, when aBad is -1, lies the start of a character the bytes end inside.
qsizetype WholeUtf8(QByteArrayView aBytes, qsizetype &aBad) {
  const auto *p = reinterpret_cast<const unsigned char *>(aBytes.data());
  const qsizetype n = aBytes.size();
  aBad = -1;
  qsizetype i = 0;
  while (i < n) {
    // Most text is ASCII: eight bytes are looked at at once.
    for (std::uint64_t w; i + 8 <= n; i += 8) {
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ULL) break;
    }
    if (i >= n) break;
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The sequences RFC 3629 allows: no overlong forms, no surrogates, nothing past U+10FFFF.
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      aBad = i;
      return i;
    }
    for (int k = 1; k < length; ++k) {
      if (i + k >= n) return i;
      const unsigned char b = p[i + k];
      if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) {
        aBad = i;
        return i;
      }
    }
    i += length;
  }
  return n;
}

// How many bytes at the end of aBytes begin a UTF-8 character they do not finish.
qsizetype CutUtf8Tail(QByteArrayView aBytes) {
  const auto *p = reinterpret_cast<const unsigned char *>(aBytes.data());
  const qsizetype n = aBytes.size();
  for (qsizetype k = 1; k <= 3 && k <= n; ++k) {
    const unsigned char c = p[n - k];
    if ((c & 0xC0) == 0x80) continue;  // a continuation: its lead lies further back
    const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > k ? k : 0;
  }
  return 0;
}

// The same for UTF-16: a high surrogate must have its low one after it, a low one its
// high one before it.
qsizetype WholeUtf16(QByteArrayView aBytes, bool aBigEndian, qsizetype &aBad) {
  const auto *p = reinterpret_cast<const unsigned char *>(aBytes.data());
  const qsizetype n = aBytes.size() & ~qsizetype(1);
  const auto unit = [&](qsizetype i) -> char16_t {
    return aBigEndian ? char16_t(p[i] << 8 | p[i + 1]) : char16_t(p[i + 1] << 8 | p[i]);
  };
  aBad = -1;
  for (qsizetype i = 0; i < n; i += 2) {
    const char16_t u = unit(i);
    if (QChar::isLowSurrogate(u)) {
      aBad = i;
      return i;
    }
    if (!QChar::isHighSurrogate(u)) continue;
    if (i + 2 >= n) return i;
    if (!QChar::isLowSurrogate(unit(i + 2))) {
      aBad = i;
      return i;
    }
    i += 2;
  }
  return n;
}

// A text file decoded a piece at a time, in the encoding its byte-order mark names,
// else in the one given (UTF-8 by default). Bytes that are no character of that
// encoding, a file that ends inside a character and a file that grows shorter while
// it is read all end the read with an error naming the line: a value must never be
// read as something else than the file holds, nor a file as less than it is.
class FileText {
 public:
  static constexpr qint64 kPiece = 1 << 20;
  FileText(const QString &aName, Encoding aEncoding) : fFile(aName), fName(aName), fEncoding(aEncoding) {
    if (!fFile.open(QIODevice::ReadOnly))
      Fail(QStringLiteral("Cannot open file \"%1\": %2").arg(aName, fFile.errorString()));
    // A pipe has no size to compare with.
    fSize = fFile.isSequential() ? 0 : fFile.size();
  }
  // Appends the next characters to aText, at least one; false at the end of the file.
  bool Read(QString &aText) {
    for (;;) {
      if (fEnd) return false;
      QByteArray piece = fFile.read(kPiece);
      if (fFile.error() != QFileDevice::NoError)
        Fail(QStringLiteral("Cannot read file \"%1\": %2").arg(fName, fFile.errorString()));
      if (piece.isEmpty()) {
        fEnd = true;
        CheckEnd();
        return false;
      }
      // Where bytes[0] lies in the file.
      qint64 offset = fRead - fCarry.size();
      fRead += piece.size();
      if (fFirst) {
        fFirst = false;
        const qsizetype mark = ChooseEncoding(piece);
        piece.remove(0, mark);
        offset += mark;
      }
      const QByteArray bytes = fCarry.isEmpty() ? piece : fCarry + piece;
      qsizetype bad = -1;
      qsizetype whole = Whole(bytes, bad);
      const qsizetype from = aText.size();
      if (!Append(aText, QByteArrayView(bytes).first(whole))) {
        // The decoder says the bytes hold something that is no character; the strict
        // reading finds where, so that the text before it counts its lines.
        aText.truncate(from);
        whole = WholeUtf8(bytes, bad);
        if (bad < 0) bad = whole;
        Append(aText, QByteArrayView(bytes).first(whole));
      }
      const auto *text = reinterpret_cast<const char16_t *>(aText.utf16());
      fLines += std::count(text + from, text + aText.size(), u'\n');
      if (bad >= 0)
        Fail(QStringLiteral("Line %1 of \"%2\" holds bytes that are not valid %3 (at offset %4 in the file)")
                 .arg(fLines + 1)
                 .arg(fName, EncodingName())
                 .arg(offset + bad));
      fCarry = bytes.sliced(whole);
      if (aText.size() > from) return true;
    }
  }

 private:
  enum class Kind { Utf8, Utf16LE, Utf16BE, Latin1 };

  // The encoding from the byte-order mark, else the one given; the mark's length.
  qsizetype ChooseEncoding(const QByteArray &aStart) {
    if (aStart.startsWith("\xEF\xBB\xBF")) {
      fKind = Kind::Utf8;
      return 3;
    }
    if (aStart.startsWith("\xFE\xFF")) {
      fKind = Kind::Utf16BE;
      return 2;
    }
    if (aStart.startsWith("\xFF\xFE")) {
      fKind = Kind::Utf16LE;
      return 2;
    }
    fKind = fEncoding == Encoding::UTF16 ? Kind::Utf16LE : fEncoding == Encoding::ANSI ? Kind::Latin1 : Kind::Utf8;
    return 0;
  }

  QString EncodingName() const {
    switch (fKind) {
      case Kind::Utf16LE:
      case Kind::Utf16BE: return QStringLiteral("UTF-16");
      case Kind::Latin1: return QStringLiteral("Latin-1");
      case Kind::Utf8: break;
    }
    return QStringLiteral("UTF-8");
  }

  // How many leading bytes hold whole characters; aBad the offset of the first byte
  // that begins none, where that is known (else -1). The bytes past the count begin a
  // character that the next piece may complete. UTF-8 is checked by its decoder, which
  // is quick; UTF-16 here, as its decoder takes lone surrogates.
  qsizetype Whole(QByteArrayView aBytes, qsizetype &aBad) const {
    switch (fKind) {
      case Kind::Utf8: return aBytes.size() - CutUtf8Tail(aBytes);
      case Kind::Utf16LE: return WholeUtf16(aBytes, false, aBad);
      case Kind::Utf16BE: return WholeUtf16(aBytes, true, aBad);
      case Kind::Latin1: break;
    }
    return aBytes.size();
  }

  // Decodes aBytes onto the end of aText; false when they hold bytes that are no character.
  bool Append(QString &aText, QByteArrayView aBytes) const {
    QStringDecoder decoder(fKind == Kind::Utf8      ? QStringConverter::Utf8
                           : fKind == Kind::Latin1  ? QStringConverter::Latin1
                           : fKind == Kind::Utf16LE ? QStringConverter::Utf16LE
                                                    : QStringConverter::Utf16BE,
                           // U+FEFF starting a piece is text: the file's mark is gone by then.
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const qsizetype from = aText.size();
    aText.resize(from + decoder.requiredSpace(aBytes.size()));
    const QChar *end = decoder.appendToBuffer(aText.data() + from, aBytes);
    aText.resize(end - aText.constData());
    return !decoder.hasError();
  }

  void CheckEnd() const {
    if (!fCarry.isEmpty())
      Fail(QStringLiteral("Line %1 of \"%2\" ends inside a %3 character: the file is cut short")
               .arg(fLines + 1)
               .arg(fName, EncodingName()));
    if (fRead < fSize)
      Fail(QStringLiteral("\"%1\" grew shorter while it was read: it ended in line %2, after %3 of its %4 bytes")
               .arg(fName)
               .arg(fLines + 1)
               .arg(fRead)
               .arg(fSize));
  }

  QFile fFile;
  QString fName;
  Encoding fEncoding;
  Kind fKind = Kind::Utf8;
  qint64 fSize = 0, fRead = 0;
  std::int64_t fLines = 0;  // line breaks decoded so far
  QByteArray fCarry;       // the start of a character cut by the end of a piece
  bool fFirst = true, fEnd = false;
};

QString ReadWholeFile(const QString &aName, Encoding aEncoding) {
  FileText file(aName, aEncoding);
  QString text;
  while (file.Read(text)) {
  }
  return text;
}

std::vector<dbc::FieldDef> TextFields(const QStringList &aNames) {
  std::vector<dbc::FieldDef> fields;
  for (const QString &name : aNames) {
    dbc::FieldDef f;
    f.name = name.toStdString();
    f.data_type = dbc::FieldType::ftWideString;
    fields.push_back(std::move(f));
  }
  return fields;
}

// The names of a fixed-width header and the character (code point) each column begins
// at. A name in double quotes (a doubled quote inside stands for one) may hold blanks;
// any other runs to the next blank.
void FixedHeader(const QString &aLine, const QString &aFile, QStringList &aNames, std::vector<int> &aStarts) {
  int point = 0;  // code points before i
  for (qsizetype i = 0; i < aLine.size();) {
    if (aLine[i].isSpace()) {
      ++i;
      ++point;
      continue;
    }
    aStarts.push_back(point);
    const qsizetype from = i;
    QString name;
    if (aLine[i] == QLatin1Char('"')) {
      bool closed = false;
      for (++i; i < aLine.size() && !closed; ++i) {
        if (aLine[i] != QLatin1Char('"')) name += aLine[i];
        else if (i + 1 < aLine.size() && aLine[i + 1] == QLatin1Char('"')) name += aLine[++i];
        else closed = true;
      }
      if (!closed) Fail(QStringLiteral("The header of \"%1\" holds a quoted name without its closing quote").arg(aFile));
    } else {
      while (i < aLine.size() && !aLine[i].isSpace()) name += aLine[i++];
    }
    for (qsizetype k = from; k < i; ++k) point += !aLine[k].isLowSurrogate();
    aNames << name;
  }
}

// The UTF-16 position of every code point of a line, and one past its end; empty when
// the line holds no character beyond 16 bits, so that positions are code points.
void PointPositions(const QString &aLine, std::vector<qsizetype> &aOut) {
  aOut.clear();
  bool wide = false;
  for (QChar c : aLine) wide = wide || c.isHighSurrogate();
  if (!wide) return;
  for (qsizetype i = 0; i < aLine.size(); ++i)
    if (!aLine[i].isLowSurrogate()) aOut.push_back(i);
  aOut.push_back(aLine.size());
}

// The records at the start of a delimited file's text, at most aMax, split by the
// separator and quote as the reader splits them: a quote opens a value only at its
// start, a doubled quote inside stands for one, line breaks inside quotes belong to
// the value. Blank lines are no records. Unless aWhole (the text is the whole file),
// the last record the text holds may be cut short and is left out. Gives the number of
// values of each record; aFirst, when given, receives the first record's values,
// trimmed. Every character is looked at once, whatever the text holds: the guess reads
// up to megabytes of a file whose lines may be that long.
std::vector<qsizetype> SampleRecords(QStringView aText, QChar aSeparator, QChar aQuote, bool aWhole, int aMax,
                                     QStringList *aFirst = nullptr) {
  std::vector<qsizetype> counts;
  qsizetype values = 0;  // values ended in the record so far
  bool inQuotes = false, quoted = false;
  bool blank = true;  // the value so far holds nothing but blanks
  QString cur;        // the value, only while the first record's values are asked for
  const auto keep = [&] { return aFirst && counts.empty(); };
  const auto take = [&](QChar c) {
    blank = blank && c.isSpace();
    if (keep()) cur += c;
  };
  const auto endValue = [&] {
    if (keep()) *aFirst << cur.trimmed();
    cur.clear();
    ++values;
    blank = true;
    quoted = false;
  };
  const auto endRecord = [&] {
    const bool none = values == 0 && blank;
    endValue();
    if (none) {
      if (keep()) aFirst->clear();
    } else {
      counts.push_back(values);
    }
    values = 0;
  };
  const qsizetype n = aText.size();
  for (qsizetype i = 0; i < n && static_cast<int>(counts.size()) < aMax; ++i) {
    const QChar ch = aText[i];
    if (inQuotes) {
      if (ch != aQuote) take(ch);
      else if (i + 1 < n && aText[i + 1] == aQuote) take(aText[++i]);
      else inQuotes = false;
    } else if (!aQuote.isNull() && ch == aQuote && !quoted && blank) {
      inQuotes = quoted = true;
      cur.clear();
    } else if (ch == aSeparator) {
      endValue();
    } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
      if (ch == QLatin1Char('\r') && i + 1 < n && aText[i + 1] == QLatin1Char('\n')) ++i;
      endRecord();
    } else {
      take(ch);
    }
  }
  if (aWhole && !inQuotes && static_cast<int>(counts.size()) < aMax) endRecord();
  if (aFirst && counts.empty()) aFirst->clear();
  return counts;
}

}  // namespace


const dbc::Dataset *DatasetReader::NextRows(std::int64_t) {
  if (fDone) return nullptr;
  fDone = true;
  return &fDataset;
}

QueryReader::QueryReader(dbc::Connection &aConnection, std::string aSQL, std::int64_t aRowsetSize)
    : fConnection(&aConnection), fQuery(std::make_unique<dbc::Query>(aConnection)), fSQL(std::move(aSQL)), fRowsetSize(aRowsetSize) {}

QueryReader::~QueryReader() = default;

void QueryReader::ReadOnOwnSession() {
  if (fOwnConnection) return;
  auto own = std::make_unique<dbc::Connection>(fConnection->params(), fConnection->driver_id());
  own->open();
  fQuery = std::make_unique<dbc::Query>(*own);
  fOwnConnection = std::move(own);
  fConnection = fOwnConnection.get();
}

void QueryReader::Open() {
  fQuery->set_sql(fSQL);
  // A reader reads rows: a second statement in its text is refused by the engine
  // rather than run.
  fQuery->set_single_statement(true);
  fQuery->set_rowset_size(fRowsetSize > 0 ? fRowsetSize : 1000);
  fQuery->open();
  fFirst = true;
}

const dbc::Dataset *QueryReader::NextRows(std::int64_t) {
  if (fFirst) {
    fFirst = false;
    return &fQuery->dataset();
  }
  return fQuery->fetch_next_rows() ? &fQuery->dataset() : nullptr;
}

void QueryReader::Close() { fQuery->close(); }

// The server stops sending the rest of the result instead of the client reading it
// to its end.
void QueryReader::Cancel() noexcept { fConnection->cancel_token()->abort(); }

// The text reader's file: the decoding above, kept open between the reads.
struct TextReader::Source : FileText {
  using FileText::FileText;
};

TextReader::TextReader(QString aFileName, TextLayout aLayout) : fFileName(std::move(aFileName)), fLayout(aLayout) {}
TextReader::~TextReader() = default;

bool TextReader::Refill() {
  if (!fSource) return false;
  fText.remove(0, fPos);
  fPos = 0;
  return fSource->Read(fText);
}

void TextReader::GuessFormat(unsigned aParts) {
  fLayout.Check();
  if (fLayout.format == RecordFormat::FixedLength || !(aParts & (taDelimSep | taHeader))) return;
  // The first lines are enough: the file is read up to its thirteenth line break (or
  // a few pieces, when its lines are that long).
  QString text;
  Source start(fFileName, fLayout.encoding);
  bool whole = false;
  for (int pieces = 0; text.count(u'\n') + text.count(u'\r') <= 26 && pieces < 4; ++pieces)
    if (!start.Read(text)) {
      whole = true;
      break;
    }
  constexpr int kSample = 13;
  if (aParts & taDelimSep) {
    // Separator and quote: the pair that splits the sample into records of one number
    // of values, more than one; the layout's own pair where it does, else the pair
    // that gives the most values. Where no pair does, the separator that gives the
    // first record the most values.
    const QChar separators[] = {fLayout.separator, QChar(','), QChar(';'), QChar('\t'), QChar('|')};
    const QChar quotes[] = {fLayout.quote, QChar('"'), QChar('\'')};
    // The number of values of every sampled record, else 0.
    const auto values = [&](QChar aSeparator, QChar aQuote) -> qsizetype {
      if (aSeparator == aQuote) return 0;
      const std::vector<qsizetype> counts = SampleRecords(text, aSeparator, aQuote, whole, kSample);
      for (const qsizetype n : counts)
        if (n != counts.front()) return 0;
      return counts.empty() ? 0 : counts.front();
    };
    QChar bestSeparator = fLayout.separator, bestQuote = fLayout.quote;
    qsizetype best = values(bestSeparator, bestQuote);
    // A separator the sample lacks gives one value a record, never more than the best;
    // quotes it lacks split alike, so the first of them stands for the others. The
    // pairs that cannot change the choice are not tried, which spares most passes over
    // a sample of long lines.
    const auto holds = [&](QChar c) { return !c.isNull() && text.contains(c); };
    if (best <= 1) {
      best = 1;
      bool lackingQuoteTried = false;
      for (QChar q : quotes) {
        if (!holds(q)) {
          if (lackingQuoteTried) continue;
          lackingQuoteTried = true;
        }
        for (QChar c : separators) {
          if (!holds(c)) continue;
          if (const qsizetype n = values(c, q); n > best) {
            best = n;
            bestSeparator = c;
            bestQuote = q;
          }
        }
      }
    }
    if (best <= 1) {
      for (QChar c : separators) {
        if (c == fLayout.quote || !holds(c)) continue;
        const std::vector<qsizetype> first = SampleRecords(text, c, fLayout.quote, whole, 1);
        if (!first.empty() && first.front() > best) {
          best = first.front();
          bestSeparator = c;
        }
      }
    }
    fLayout.separator = bestSeparator;
    fLayout.quote = bestQuote;
    fLayout.format = RecordFormat::Custom;
  }
  if (aParts & taHeader) {
    // Header: every value of the first record looks like a name (no number, no date).
    // Where the later records hold only such texts too, nothing tells names from
    // values; the first record is then taken as names, as every file this system
    // writes has them, so that a file of one text column reads back as it was written.
    const auto looksLikeString = [](const QString &v) {
      if (v.isEmpty()) return true;
      // Checked by its grammar: the platform's number parser goes slowly over every
      // character of a long text before it says no.
      if (IsNumberText(v, NumberGrammar::Decimal)) return false;
      static const QRegularExpression temporal(QStringLiteral("^\\d{1,4}[-/.:]\\d{1,2}([-/.:]\\d{1,4})?"));
      return !temporal.match(v).hasMatch();
    };
    QStringList first;
    SampleRecords(text, fLayout.separator, fLayout.quote, whole, 1, &first);
    bool allStrings = true;
    for (const QString &v : std::as_const(first)) allStrings = allStrings && looksLikeString(v);
    fLayout.header = allStrings;
  }
}

void TextReader::Open() {
  fLayout.Check();
  fSource = std::make_unique<Source>(fFileName, fLayout.encoding);
  fText.clear();
  fPos = 0;
  fLine = fRecordLine = 1;
  fFields.clear();
  fStarts.clear();
  if (fLayout.format == RecordFormat::FixedLength) {
    // The header line gives the names and where each column begins.
    QString line;
    NextLine(line);
    QStringList names;
    FixedHeader(line, fFileName, names, fStarts);
    fFields = TextFields(names);
  } else {
    QStringList first;
    if (!NextRecord(first)) first.clear();
    if (fLayout.header) {
      fFields = TextFields(first);
    } else {
      QStringList names;
      for (int i = 0; i < first.size(); ++i) names << QStringLiteral("Field%1").arg(i + 1);
      fFields = TextFields(names);
      // The first record is a row: read from the start again.
      fSource = std::make_unique<Source>(fFileName, fLayout.encoding);
      fText.clear();
      fPos = 0;
      fLine = 1;
    }
  }
  fRows = dbc::Dataset(fFields);
}

void TextReader::Close() {
  fSource.reset();
  fText = QString();
  fPos = 0;
}

bool TextReader::NextLine(QString &aLine) {
  // A line longer than a piece is searched once: the search goes on where it stopped.
  qsizetype end, from = fPos;
  while ((end = fText.indexOf(QLatin1Char('\n'), from)) < 0) {
    const qsizetype searched = fText.size() - fPos;
    if (!Refill()) break;
    from = fPos + searched;
  }
  if (end < 0 && fPos >= fText.size()) return false;
  aLine = fText.mid(fPos, (end < 0 ? fText.size() : end) - fPos);
  fPos = end < 0 ? fText.size() : end + 1;
  fAtEnd = end < 0;
  fRecordLine = fLine++;
  if (aLine.endsWith(QLatin1Char('\r'))) aLine.chop(1);
  return true;
}

// One record of a delimited file; an unquoted empty value is NULL (a null QString),
// a quoted one an empty text. Each character is looked at once, whatever the record
// holds.
bool TextReader::NextRecord(QStringList &aValues) {
  aValues.clear();
  // More text is read whenever the parse reaches the end of the piece it has.
  const auto more = [this] { return fPos < fText.size() || Refill(); };
  if (!more()) return false;
  fRecordLine = fLine;
  const QChar quote = fLayout.quote, sep = fLayout.separator;
  QString cur;
  bool quoted = false, inQuotes = false;
  // The value so far holds nothing but blanks: a quote then opens a quoted value.
  bool blank = true;
  std::int64_t quoteLine = fLine;
  auto push = [&] {
    if (quoted) {
      aValues << (cur.isNull() ? QString(QLatin1String("")) : std::move(cur));
    } else {
      // Most values have no outer blanks: they are taken as they are.
      if (fLayout.trim && !cur.isEmpty() && (cur.front().isSpace() || cur.back().isSpace())) cur = cur.trimmed();
      aValues << (cur.isEmpty() ? QString() : std::move(cur));
    }
    cur = QString();
    quoted = false;
    blank = true;
  };
  const auto take = [&](QChar c) {
    cur += c;
    blank = blank && c.isSpace();
  };
  while (more()) {
    // A run of characters that mean nothing here goes into the value at once.
    qsizetype run = fPos;
    const qsizetype size = fText.size();
    const QChar *text = fText.constData();
    if (inQuotes) {
      // A line break inside quotes goes the slow way, so that the lines are counted.
      while (run < size && text[run] != quote && text[run] != QLatin1Char('\n') && text[run] != QLatin1Char('\r'))
        ++run;
    } else if (!quoted) {
      while (run < size && text[run] != sep && text[run] != quote && text[run] != QLatin1Char('\n') &&
             text[run] != QLatin1Char('\r'))
        ++run;
    }
    if (run > fPos) {
      // Only the blanks that begin the value are looked at again.
      for (qsizetype k = fPos; blank && k < run; ++k) blank = text[k].isSpace();
      cur.append(text + fPos, run - fPos);
      fPos = run;
      continue;
    }
    const QChar ch = fText[fPos++];
    if (inQuotes) {
      if (ch == quote) {
        if (more() && fText[fPos] == quote) {
          take(quote);
          ++fPos;
        } else {
          inQuotes = false;
        }
      } else {
        take(ch);
        if (ch == QLatin1Char('\n') || (ch == QLatin1Char('\r') && !(more() && fText[fPos] == QLatin1Char('\n'))))
          ++fLine;
      }
      continue;
    }
    if (!quote.isNull() && ch == quote && blank && !quoted) {
      inQuotes = quoted = true;
      quoteLine = fLine;
      cur = QString(QLatin1String(""));
    } else if (ch == sep) {
      push();
    } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
      if (ch == QLatin1Char('\r') && more() && fText[fPos] == QLatin1Char('\n')) ++fPos;
      ++fLine;
      push();
      fAtEnd = false;
      return true;
    } else if (!(quoted && ch.isSpace())) {
      take(ch);
    }
  }
  // The file ends inside quotes: it was cut short, or a quote is missing.
  if (inQuotes)
    Fail(QStringLiteral("The quoted value that begins in line %1 of \"%2\" has no closing quote")
             .arg(quoteLine)
             .arg(fFileName));
  push();
  fAtEnd = true;
  return true;
}

namespace {
bool IsBlank(const QString &aLine) {
  return std::all_of(aLine.cbegin(), aLine.cend(), [](QChar c) { return c.isSpace(); });
}
}  // namespace

// A record that holds fewer or more values than the file has names is damage (a file
// cut short, a value lost or one too many): it ends the read naming its line, never
// becomes a row whose values moved or went NULL. Blank lines are no records, except
// where they are how the writer writes a row of NULLs: in a file of one column, or a
// fixed-width line of blanks that spans the columns; the blank end of a file after its
// last line end is never a row.
const dbc::Dataset *TextReader::NextRows(std::int64_t aMaxRows) {
  fRows = dbc::Dataset(fFields);
  const int cols = static_cast<int>(fFields.size());
  QStringList values;
  QString line;
  std::vector<qsizetype> points;
  const QString names =
      fLayout.header || fLayout.format == RecordFormat::FixedLength ? QStringLiteral("names of its header")
                                                                    : QStringLiteral("values of its first line");
  while (fRows.row_count() < (aMaxRows > 0 ? aMaxRows : 1000)) {
    if (fLayout.format == RecordFormat::FixedLength) {
      if (!NextLine(line)) break;
      if (line.isEmpty() || cols == 0) continue;
      // Columns are counted in characters, as the writer pads them.
      PointPositions(line, points);
      const qsizetype length = points.empty() ? line.size() : static_cast<qsizetype>(points.size()) - 1;
      const int last = fStarts.back();
      if (length <= last || (fAtEnd && IsBlank(line))) {
        if (IsBlank(line)) continue;
        const int missing = static_cast<int>(
            std::upper_bound(fStarts.begin(), fStarts.end(), static_cast<int>(length) - 1) - fStarts.begin());
        Fail(QStringLiteral("Line %1 of \"%2\" ends before its column \"%3\" begins at character %4: it holds %5 "
                            "values, fewer than the %6 %7")
                 .arg(fRecordLine)
                 .arg(fFileName, QString::fromStdString(fFields[static_cast<std::size_t>(missing)].name))
                 .arg(fStarts[static_cast<std::size_t>(missing)] + 1)
                 .arg(missing)
                 .arg(cols)
                 .arg(names));
      }
      const auto at = [&](int aPoint) -> qsizetype {
        if (points.empty()) return std::min<qsizetype>(aPoint, line.size());
        return points[std::min<std::size_t>(static_cast<std::size_t>(aPoint), points.size() - 1)];
      };
      values.clear();
      for (int c = 0; c < cols; ++c) {
        const qsizetype from = at(fStarts[static_cast<std::size_t>(c)]);
        const qsizetype to = c + 1 < cols ? at(fStarts[static_cast<std::size_t>(c) + 1]) : line.size();
        const QString v = line.mid(from, to - from).trimmed();
        values << (v.isEmpty() ? QString() : v);
      }
    } else {
      if (!NextRecord(values)) break;
      if (values.size() == 1 && values[0].isNull() && (cols != 1 || fAtEnd)) continue;
      if (values.size() != cols)
        Fail(QStringLiteral("Line %1 of \"%2\" holds %3 values, %4 than the %5 %6")
                 .arg(fRecordLine)
                 .arg(fFileName)
                 .arg(values.size())
                 .arg(values.size() > cols ? QStringLiteral("more") : QStringLiteral("fewer"))
                 .arg(cols)
                 .arg(names));
    }
    for (int c = 0; c < cols; ++c) {
      if (values[c].isNull()) {
        fRows.append_null(c);
        continue;
      }
      // Encoded straight into the rows' store: a UTF-16 unit takes at most 3 bytes.
      const QString &v = values[c];
      char *to = fRows.append_text_space(c, static_cast<std::size_t>(v.size()) * 3);
      char *end = fUtf8.appendToBuffer(to, v);
      fRows.shrink_last_text(c, static_cast<std::size_t>(end - to));
    }
    fRows.commit_row();
  }
  return fRows.row_count() ? &fRows : nullptr;
}

// A small JSON reader that keeps numbers as the text they were written in (a
// 64-bit key must not pass through a double) and keys in the order they came.
namespace {
class JsonParser {
 public:
  explicit JsonParser(const QString &aText) : s(aText) {}
  void Ws() {
    while (i < s.size() && s[i].isSpace()) ++i;
  }
  QChar Peek() {
    Ws();
    return i < s.size() ? s[i] : QChar();
  }
  // Where a fault lies, for a message: the offset in characters and the line.
  QString Where(qsizetype aAt) const {
    const qsizetype line = 1 + std::count(s.cbegin(), s.cbegin() + std::min(aAt, s.size()), QLatin1Char('\n'));
    return QStringLiteral("offset %1 (line %2)").arg(aAt).arg(line);
  }
  void Expect(QChar c) {
    if (Peek() != c) Fail(QStringLiteral("Invalid JSON at %1: '%2' expected").arg(Where(i)).arg(c));
    ++i;
  }
  // Only white space may follow the value the file holds.
  void End() {
    Ws();
    if (i < s.size()) Fail(QStringLiteral("Invalid JSON at %1: the file goes on after the end of its array").arg(Where(i)));
  }
  QString String() {
    Expect(QLatin1Char('"'));
    QString out(QLatin1String(""));
    while (i < s.size() && s[i] != QLatin1Char('"')) {
      QChar c = s[i++];
      if (c != QLatin1Char('\\')) {
        out += c;
        continue;
      }
      if (i >= s.size()) break;
      const QChar e = s[i++];
      switch (e.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'b': out += QLatin1Char('\b'); break;
        case 'f': out += QLatin1Char('\f'); break;
        case 'u': {
          bool ok = false;
          const ushort code = s.mid(i, 4).toUShort(&ok, 16);
          if (!ok) Fail(QStringLiteral("Invalid JSON escape at %1").arg(Where(i)));
          out += QChar(code);
          i += 4;
          break;
        }
        default: out += e; break;
      }
    }
    Expect(QLatin1Char('"'));
    return out;
  }
  // A flat value: null gives a null QString.
  QString Value() {
    const QChar c = Peek();
    if (c == QLatin1Char('"')) return String();
    const qsizetype start = i;
    while (i < s.size() && !s[i].isSpace() && s[i] != QLatin1Char(',') && s[i] != QLatin1Char('}') &&
           s[i] != QLatin1Char(']'))
      ++i;
    const QString word = s.mid(start, i - start);
    if (word == QLatin1String("null")) return QString();
    if (word == QLatin1String("true")) return QStringLiteral("True");
    if (word == QLatin1String("false")) return QStringLiteral("False");
    // Files of earlier versions held a numeric column's NaN and infinities as words.
    if (word == QLatin1String("NaN") || word == QLatin1String("Infinity") || word == QLatin1String("-Infinity"))
      return word;
    if (!IsNumberText(word, NumberGrammar::Json)) Fail(QStringLiteral("Invalid JSON value at %1").arg(Where(start)));
    return word;
  }
  const QString &s;
  qsizetype i = 0;
};
}  // namespace

void JsonReader::Open() {
  const QString text = ReadWholeFile(fFileName, Encoding::Default);
  JsonParser p(text);
  std::vector<std::vector<std::pair<int, QString>>> rows;
  QStringList names;
  QHash<QString, int> columnOf;  // looked up once per key, not searched
  p.Expect(QLatin1Char('['));
  if (p.Peek() != QLatin1Char(']')) {
    for (;;) {
      p.Expect(QLatin1Char('{'));
      std::vector<std::pair<int, QString>> row;
      if (p.Peek() != QLatin1Char('}')) {
        for (;;) {
          const QString key = p.String();
          p.Expect(QLatin1Char(':'));
          auto at = columnOf.constFind(key);
          if (at == columnOf.constEnd()) {
            at = columnOf.insert(key, static_cast<int>(names.size()));
            names << key;
          }
          const int col = at.value();
          row.emplace_back(col, p.Value());
          if (p.Peek() == QLatin1Char(',')) {
            ++p.i;
            continue;
          }
          break;
        }
      }
      p.Expect(QLatin1Char('}'));
      rows.push_back(std::move(row));
      if (p.Peek() == QLatin1Char(',')) {
        ++p.i;
        continue;
      }
      break;
    }
  }
  p.Expect(QLatin1Char(']'));
  p.End();
  fFields = TextFields(names);
  fAll = dbc::Dataset(fFields);
  for (const auto &row : rows) {
    std::vector<const QString *> cells(fFields.size(), nullptr);
    for (const auto &[col, value] : row) cells[static_cast<std::size_t>(col)] = &value;
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
      const QString *v = cells[static_cast<std::size_t>(c)];
      if (!v || v->isNull()) fAll.append_null(c);
      else fAll.append_text(c, v->toStdString());
    }
    fAll.commit_row();
  }
  fNext = 0;
}

const dbc::Dataset *JsonReader::NextRows(std::int64_t aMaxRows) {
  if (fNext >= fAll.row_count()) return nullptr;
  if (fNext == 0 && (aMaxRows <= 0 || aMaxRows >= fAll.row_count())) {
    fNext = fAll.row_count();
    return &fAll;
  }
  std::vector<std::int64_t> rows;
  for (; fNext < fAll.row_count() && static_cast<std::int64_t>(rows.size()) < aMaxRows; ++fNext) rows.push_back(fNext);
  fRows = fAll.copy_rows(rows);
  return &fRows;
}

}  // namespace bm
