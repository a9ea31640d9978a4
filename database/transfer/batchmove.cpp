/*
 * Moves rows from a reader to a writer: BatchMove::Execute opens the reader, opens the writer with
 * the reader's fields, then pulls rowsets with NextRows and hands each row to WriteRow until the
 * reader returns null or the run is aborted. Readers take rows from a dataset, a query, a
 * delimited or fixed-width text file, or a JSON array of flat objects; writers put them into a
 * dataset, a table through a prepared insert, a text file or a JSON file. Text and JSON output is
 * gathered as UTF-8, re-encoded when flushed, and for a new file written to a temporary file that
 * replaces the target only on Finish. Errors are raised as dbc errors through Fail.
 */
#include "batchmove.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dbc.errors.h"
#include "rdbms.SQLGenerator.h"

namespace bm {

namespace {

// Errors raised here carry code 0 and kind Other.
[[noreturn]] void Fail(const QString &aText) { throw dbc::Error::make(0, aText.toStdString(), dbc::ErrorKind::Other); }

bool IsTextStorage(dbc::StorageKind k) { return k == dbc::StorageKind::Text; }

bool IsExactDecimal(dbc::FieldType t) { return t == dbc::FieldType::ftBCD || t == dbc::FieldType::ftFMTBcd; }

// Two lowercase digits per byte, high half first: the byte 0xA5 becomes "a5".
void AppendHex(std::string &out, std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  out.reserve(out.size() + bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
}

// The value of a hexadecimal digit in either case, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of hexadecimal text; false when it is not such text.
bool FromHex(std::string_view text, std::string &out) {
  // An odd length cannot be whole bytes; on a false return out may hold the bytes decoded before
  // the bad digit.
  if (text.size() % 2) return false;
  out.clear();
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

// Characters (code points) of UTF-8 text.
std::size_t CodePoints(std::string_view s) {
  std::size_t n = 0;
  // Counts every byte that is not a UTF-8 continuation byte, so a two-byte character counts once.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Utf8(QChar c) { return QString(c).toStdString(); }

const char *LineEndText(LineEnd e) { return e == LineEnd::CRLF ? "\r\n" : "\n"; }

// A file opened for writing: a new or emptied file is written under a temporary
// name and replaces the old one only when finished, so a failed or aborted run
// leaves an existing file as it was; appending writes in place.
class OutFile {
 public:
  // With aClear a QSaveFile writes a temporary file that commit puts in place of aName; without it
  // the file is written in place, at its end when it is a regular file.
  void Open(const QString &aName, bool aClear) {
    if (aClear) {
      fSave = std::make_unique<QSaveFile>(aName);
      fDevice = fSave.get();
      if (!fSave->open(QIODevice::WriteOnly)) Fail(QStringLiteral("Cannot create file \"%1\": %2").arg(aName, fSave->errorString()));
    } else {
      fPlain = std::make_unique<QFile>(aName);
      fDevice = fPlain.get();
      // A device such as /dev/null cannot seek to an end.
      const QIODevice::OpenMode mode =
          QFileInfo(aName).isFile() ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly;
      if (!fPlain->open(mode))
        Fail(QStringLiteral("Cannot open file \"%1\": %2").arg(aName, fPlain->errorString()));
    }
    fName = aName;
  }
  // A short write is an error, so a run never ends with part of a value silently lost.
  void Write(const char *data, qint64 size) {
    if (fDevice->write(data, size) != size) Fail(QStringLiteral("Cannot write file \"%1\": %2").arg(fName, fDevice->errorString()));
  }
  void Write(const std::string &s) { Write(s.data(), static_cast<qint64>(s.size())); }
  void Write(const QByteArray &s) { Write(s.constData(), s.size()); }
  // Only the save file's commit makes the new content appear under the name; both files are then
  // released, so a later Commit or Cancel does nothing.
  void Commit() {
    if (fSave) {
      if (!fSave->commit()) Fail(QStringLiteral("Cannot write file \"%1\": %2").arg(fName, fSave->errorString()));
    } else if (fPlain) {
      if (!fPlain->flush()) Fail(QStringLiteral("Cannot write file \"%1\": %2").arg(fName, fPlain->errorString()));
      fPlain->close();
    }
    fSave.reset();
    fPlain.reset();
  }
  // Drops a save file's temporary file; an appended file keeps what was already written, as QFile
  // closes when destroyed.
  void Cancel() noexcept {
    if (fSave) fSave->cancelWriting();
    fSave.reset();
    fPlain.reset();
  }

 private:
  std::unique_ptr<QSaveFile> fSave;
  std::unique_ptr<QFile> fPlain;
  QIODevice *fDevice = nullptr;
  QString fName;
};

// Buffers UTF-8 text and writes it in the file's encoding.
class EncodedOut {
 public:
  EncodedOut(Encoding aEncoding, bool aBom) : fEncoding(aEncoding), fBom(aBom) {}
  void Open(const QString &aName, bool aClear) {
    fFile.Open(aName, aClear);
    // A byte order mark is written only to a new or emptied file: FF FE for UTF-16, EF BB BF for
    // every encoding but UTF-16 and ANSI.
    if (aClear && fBom) {
      if (fEncoding == Encoding::UTF16) fFile.Write(QByteArray("\xFF\xFE", 2));
      else if (fEncoding != Encoding::ANSI) fFile.Write(QByteArray("\xEF\xBB\xBF", 3));
    }
  }
  std::string &Buffer() { return fBuffer; }
  void FlushIfFull() {
    // The buffer grows to 1 MiB before it is encoded and written.
    if (fBuffer.size() >= (1u << 20)) Flush();
  }
  void Flush() {
    if (fBuffer.empty()) return;
    // UTF-16 is written little endian and ANSI as Latin-1; a character the target encoding cannot
    // hold fails the whole flush.
    if (fEncoding == Encoding::UTF16 || fEncoding == Encoding::ANSI) {
      QStringEncoder encoder(fEncoding == Encoding::UTF16 ? QStringConverter::Utf16LE : QStringConverter::Latin1);
      const QString text = QString::fromUtf8(fBuffer.data(), static_cast<qsizetype>(fBuffer.size()));
      QByteArray bytes = encoder.encode(text);
      if (encoder.hasError()) Fail(QStringLiteral("A value holds characters that the file's encoding cannot hold"));
      fFile.Write(bytes);
    } else {
      // Any other encoding takes the UTF-8 buffer unchanged.
      fFile.Write(fBuffer);
    }
    fBuffer.clear();
  }
  void Commit() {
    // Flushing first puts the buffered tail into the file before the commit replaces the target.
    Flush();
    fFile.Commit();
  }
  void Cancel() noexcept {
    fBuffer.clear();
    fFile.Cancel();
  }

 private:
  Encoding fEncoding;
  bool fBom;
  OutFile fFile;
  std::string fBuffer;
};

// Reads the whole file into memory. A UTF-8 byte order mark wins over aEncoding; a UTF-16 mark of
// either order, or aEncoding UTF16 without one, decodes as UTF-16; otherwise ANSI decodes as
// Latin-1 and anything else as UTF-8.
QString ReadWholeFile(const QString &aName, Encoding aEncoding) {
  QFile f(aName);
  if (!f.open(QIODevice::ReadOnly)) Fail(QStringLiteral("Cannot open file \"%1\": %2").arg(aName, f.errorString()));
  QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) Fail(QStringLiteral("Cannot read file \"%1\": %2").arg(aName, f.errorString()));
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || aEncoding == Encoding::UTF16) {
    auto decoder = QStringDecoder(QStringConverter::Utf16, QStringConverter::Flag::ConvertInitialBom);
    if (bytes.startsWith("\xFE\xFF")) decoder = QStringDecoder(QStringConverter::Utf16BE);
    QString text = decoder.decode(bytes);
    // The big-endian decoder is made without ConvertInitialBom, so a mark it left in the text is
    // removed here.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
  }
  if (aEncoding == Encoding::ANSI) return QString::fromLatin1(bytes);
  return QString::fromUtf8(bytes);
}

// Every column of a text or JSON file is a wide string; only the names differ.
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

}  // namespace

// Sets quote and separator for the three preset formats; any other format keeps the current quote
// and separator.
void TextLayout::SetFormat(RecordFormat aFormat) {
  format = aFormat;
  switch (aFormat) {
    case RecordFormat::CommaDoubleQuote:
      quote = QChar('"');
      separator = QChar(',');
      break;
    case RecordFormat::SemicolonDoubleQuote:
      quote = QChar('"');
      separator = QChar(';');
      break;
    case RecordFormat::TabDoubleQuote:
      quote = QChar('"');
      separator = QChar('\t');
      break;
    default:
      break;
  }
}

// Column width of a fixed-length file: exact decimals take precision plus 2, or 40 without a
// precision; bytes take two hex digits per byte; text takes its declared size or 255. Example: a
// BCD of precision 18 is 20 wide.
int FixedWidthOf(const dbc::FieldDef &aField) {
  using K = dbc::StorageKind;
  const K kind = dbc::storage_kind_for(aField.data_type);
  if (IsExactDecimal(aField.data_type)) return aField.precision > 0 ? aField.precision + 2 : 40;
  switch (kind) {
    case K::Bool: return 5;
    case K::Int32: return 11;
    case K::Int64: return 20;
    case K::Double: return 24;
    case K::Date: return 13;
    case K::Time: return 16;
    case K::Timestamp: return 29;
    case K::TimestampOffset: return 35;
    case K::Bytes: return aField.size > 0 ? aField.size * 2 : 512;
    case K::Text: return aField.size > 0 ? aField.size : 255;
  }
  // Reached for a storage kind the switch does not list.
  return 255;
}

// NULL becomes an empty string, bytes become hexadecimal, text is copied as stored, and every
// other kind uses the dataset's string form.
std::string ValueText(const dbc::Dataset &aData, std::int64_t aRow, int aColumn) {
  if (aData.is_null(aRow, aColumn)) return {};
  if (aData.storage(aColumn) == dbc::StorageKind::Bytes) {
    std::string out;
    AppendHex(out, aData.as_text(aRow, aColumn));
    return out;
  }
  if (IsTextStorage(aData.storage(aColumn))) return std::string(aData.as_text(aRow, aColumn));
  return aData.as_string(aRow, aColumn);
}

Reader::~Reader() = default;
Writer::~Writer() = default;

// ------------------------------------------------------------------ readers

const dbc::Dataset *DatasetReader::NextRows(std::int64_t) {
  // The whole dataset is handed out once; every later call returns null, whatever the row limit.
  if (fDone) return nullptr;
  fDone = true;
  return &fDataset;
}

QueryReader::QueryReader(dbc::Connection &aConnection, std::string aSQL, std::int64_t aRowsetSize)
    : fConnection(aConnection), fQuery(std::make_unique<dbc::Query>(aConnection)), fSQL(std::move(aSQL)), fRowsetSize(aRowsetSize) {}

QueryReader::~QueryReader() = default;

void QueryReader::Open() {
  fQuery->set_sql(fSQL);
  // A rowset size of zero or less falls back to 1000 rows per fetch.
  fQuery->set_rowset_size(fRowsetSize > 0 ? fRowsetSize : 1000);
  fQuery->open();
  fFirst = true;
}

const dbc::Dataset *QueryReader::NextRows(std::int64_t) {
  // The first call returns the rows fetched by open; later calls fetch more and return null when
  // none are left. The argument is not used; the rowset size set in Open decides.
  if (fFirst) {
    fFirst = false;
    return &fQuery->dataset();
  }
  return fQuery->fetch_next_rows() ? &fQuery->dataset() : nullptr;
}

void QueryReader::Close() { fQuery->close(); }

// The server stops sending the rest of the result instead of the client reading it
// to its end.
void QueryReader::Cancel() noexcept { fConnection.cancel_token()->abort(); }

QString TextReader::ReadText() const { return ReadWholeFile(fFileName, fLayout.encoding); }

// Guesses quote, separator and header from the first line, after trailing empty lines are dropped;
// an empty file or a fixed-length layout is left as it is.
void TextReader::GuessFormat() {
  const QString text = ReadText();
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (lines.isEmpty() || fLayout.format == RecordFormat::FixedLength) return;
  // Separator and quote: the candidate found most often outside quotes of the first line.
  const QString first = lines.first();
  // The quote is the first candidate that begins the line or stands before the current separator;
  // when neither does, the layout's quote stays.
  const QChar quotes[] = {QChar('"'), QChar('\'')};
  QChar quote = fLayout.quote;
  for (QChar q : quotes)
    if (first.startsWith(q) || first.contains(QString(q) + fLayout.separator)) {
      quote = q;
      break;
    }
  const QChar candidates[] = {QChar(','), QChar(';'), QChar('\t'), QChar('|')};
  // Example: with quote '"' the line "a;b",c;d has one ',' and one ';' outside quotes; a tie keeps
  // the earlier candidate, so ',' wins. When no candidate occurs, the layout's separator stays.
  int best = 0;
  QChar separator = fLayout.separator;
  for (QChar c : candidates) {
    int count = 0;
    bool inside = false;
    for (QChar ch : first) {
      if (!quote.isNull() && ch == quote) inside = !inside;
      else if (!inside && ch == c) ++count;
    }
    if (count > best) {
      best = count;
      separator = c;
    }
  }
  fLayout.quote = quote;
  fLayout.separator = separator;
  // From here on the layout counts as Custom, whatever preset it was.
  fLayout.format = RecordFormat::Custom;
  // Header: every item of the first line looks like a name, and there is only one
  // line, or the line is all capitals, or a later line holds a value that is no name.
  auto items = [&](const QString &line) {
    // Splits a line at separators outside quotes, dropping the quote characters and trimming each
    // item.
    QStringList out;
    QString cur;
    bool inside = false;
    for (QChar ch : line) {
      if (!quote.isNull() && ch == quote) inside = !inside;
      else if (!inside && ch == separator) {
        out << cur.trimmed();
        cur.clear();
      } else {
        cur += ch;
      }
    }
    out << cur.trimmed();
    return out;
  };
  // An item counts as a name when it is empty, or is neither a number nor starts like a date or
  // time such as 12:30.
  auto looksLikeString = [](const QString &v) {
    if (v.isEmpty()) return true;
    bool ok = false;
    v.toDouble(&ok);
    if (ok) return false;
    static const QRegularExpression temporal(QStringLiteral("^\\d{1,4}[-/.:]\\d{1,2}([-/.:]\\d{1,4})?"));
    return !temporal.match(v).hasMatch();
  };
  const QStringList head = items(first);
  bool allStrings = true;
  for (const QString &v : head) allStrings = allStrings && looksLikeString(v);
  bool header = false;
  if (allStrings) {
    if (lines.size() == 1 || first == first.toUpper()) {
      header = true;
    } else {
      // Only the second to the eleventh line are searched for a value that is no name.
      for (int i = 1; i < lines.size() && i < 11 && !header; ++i)
        for (const QString &v : items(lines[i]))
          if (!looksLikeString(v)) {
            header = true;
            break;
          }
    }
  }
  fLayout.header = header;
}

// Reads the whole file, then the fields: for fixed length from the header line; otherwise from the
// first record when there is a header, or as Field1, Field2, ... counted from the first record
// when there is none.
void TextReader::Open() {
  fText = ReadText();
  fPos = 0;
  fFields.clear();
  fStarts.clear();
  if (fLayout.format == RecordFormat::FixedLength) {
    // The header line gives the names and where each column begins.
    qsizetype end = fText.indexOf(QLatin1Char('\n'));
    QString line = fText.left(end < 0 ? fText.size() : end);
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    fPos = end < 0 ? fText.size() : end + 1;
    QStringList names;
    for (int i = 0; i < line.size(); ++i) {
      // A column starts at each non-blank character that begins the line or follows a blank, and
      // its name runs to the next blank. Example: "ID   NAME" gives starts 0 and 5.
      if (!line[i].isSpace() && (i == 0 || line[i - 1].isSpace())) {
        fStarts.push_back(i);
        int j = i;
        while (j < line.size() && !line[j].isSpace()) ++j;
        names << line.mid(i, j - i);
      }
    }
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
      // Without a header the first record is data, so reading restarts at the beginning.
      fPos = 0;
    }
  }
  fRows = dbc::Dataset(fFields);
}

// One record of a delimited file; an unquoted empty value is NULL (a null QString),
// a quoted one an empty text.
bool TextReader::NextRecord(QStringList &aValues) {
  aValues.clear();
  const qsizetype n = fText.size();
  if (fPos >= n) return false;
  const QChar quote = fLayout.quote, sep = fLayout.separator;
  QString cur;
  bool quoted = false, inQuotes = false;
  // Appends the current value: a quoted one as it is, empty but never null; an unquoted one
  // trimmed when the layout trims, and null when empty.
  auto push = [&] {
    if (quoted) {
      aValues << (cur.isNull() ? QString(QLatin1String("")) : cur);
    } else {
      QString v = fLayout.trim ? cur.trimmed() : cur;
      aValues << (v.isEmpty() ? QString() : v);
    }
    cur = QString();
    quoted = false;
  };
  while (fPos < n) {
    const QChar ch = fText[fPos++];
    if (inQuotes) {
      if (ch == quote) {
        // Inside quotes a doubled quote stands for one quote character; a single one closes the
        // value.
        if (fPos < n && fText[fPos] == quote) {
          cur += quote;
          ++fPos;
        } else {
          inQuotes = false;
        }
      } else {
        cur += ch;
      }
      continue;
    }
    // A quote opens a quoted value only where nothing but blanks came before it in the field, and
    // those blanks are dropped; a quote anywhere else is kept as a character.
    if (!quote.isNull() && ch == quote && cur.trimmed().isEmpty() && !quoted) {
      inQuotes = quoted = true;
      cur = QString(QLatin1String(""));
    } else if (ch == sep) {
      push();
    } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
      // CR LF, LF and a lone CR each end a record.
      if (ch == QLatin1Char('\r') && fPos < n && fText[fPos] == QLatin1Char('\n')) ++fPos;
      push();
      return true;
    } else if (!(quoted && ch.isSpace())) {
      cur += ch;
    }
  }
  // The end of the text inside quotes is an error; otherwise the last record needs no line break.
  if (inQuotes) Fail(QStringLiteral("Unterminated quoted value in the last record of \"%1\"").arg(fFileName));
  push();
  return true;
}

// Fills a fresh dataset with at most aMaxRows rows, or 1000 when the limit is not positive; null
// when no row is left.
const dbc::Dataset *TextReader::NextRows(std::int64_t aMaxRows) {
  fRows = dbc::Dataset(fFields);
  const int cols = static_cast<int>(fFields.size());
  QStringList values;
  while (fRows.row_count() < (aMaxRows > 0 ? aMaxRows : 1000)) {
    if (fLayout.format == RecordFormat::FixedLength) {
      if (fPos >= fText.size()) break;
      qsizetype end = fText.indexOf(QLatin1Char('\n'), fPos);
      QString line = fText.mid(fPos, (end < 0 ? fText.size() : end) - fPos);
      fPos = end < 0 ? fText.size() : end + 1;
      if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
      // Blank lines of a fixed-length file are skipped.
      if (line.trimmed().isEmpty()) continue;
      values.clear();
      for (int c = 0; c < cols; ++c) {
        const int from = fStarts[static_cast<std::size_t>(c)];
        // A value runs from its column's start to the next column's start, the last to the line's
        // end; a line too short for a column gives an empty value, which is NULL.
        const int to = c + 1 < cols ? fStarts[static_cast<std::size_t>(c) + 1] : static_cast<int>(line.size());
        const QString v = line.mid(from, to - from).trimmed();
        values << (v.isEmpty() ? QString() : v);
      }
    } else {
      if (!NextRecord(values)) break;
      if (values.size() == 1 && values[0].isNull()) continue;  // a blank line
    }
    // Missing trailing values become NULL; values beyond the field count are dropped.
    for (int c = 0; c < cols; ++c) {
      if (c >= values.size() || values[c].isNull()) fRows.append_null(c);
      else fRows.append_text(c, values[c].toStdString());
    }
    fRows.commit_row();
  }
  return fRows.row_count() ? &fRows : nullptr;
}

// A small JSON reader that keeps numbers as the text they were written in (a
// 64-bit key must not pass through a double) and keys in the order they came.
namespace {
// Reads s from offset i; Peek skips white space first, so every Expect tolerates blanks before the
// character it wants.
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
  void Expect(QChar c) {
    if (Peek() != c) Fail(QStringLiteral("Invalid JSON at offset %1: '%2' expected").arg(i).arg(c));
    ++i;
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
      // A backslash at the end of the text leaves the loop, and the closing Expect then fails.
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
          if (!ok) Fail(QStringLiteral("Invalid JSON escape at offset %1").arg(i));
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
    // An unquoted value runs to white space, a comma or a closing bracket; true and false become
    // "True" and "False", and anything else must parse as a number and is kept as written, so a
    // nested object or array is rejected.
    const qsizetype start = i;
    while (i < s.size() && !s[i].isSpace() && s[i] != QLatin1Char(',') && s[i] != QLatin1Char('}') &&
           s[i] != QLatin1Char(']'))
      ++i;
    const QString word = s.mid(start, i - start);
    if (word == QLatin1String("null")) return QString();
    if (word == QLatin1String("true")) return QStringLiteral("True");
    if (word == QLatin1String("false")) return QStringLiteral("False");
    bool ok = false;
    word.toDouble(&ok);
    if (!ok) Fail(QStringLiteral("Invalid JSON value at offset %1").arg(start));
    return word;
  }
  const QString &s;
  qsizetype i = 0;
};
}  // namespace

// Reads the whole file as one array of flat objects and builds every row at once. Columns are the
// keys in order of first appearance across all objects; an object without a key gets NULL in that
// column.
void JsonReader::Open() {
  const QString text = ReadWholeFile(fFileName, Encoding::Default);
  JsonParser p(text);
  std::vector<std::vector<std::pair<int, QString>>> rows;
  QStringList names;
  p.Expect(QLatin1Char('['));
  if (p.Peek() != QLatin1Char(']')) {
    for (;;) {
      p.Expect(QLatin1Char('{'));
      std::vector<std::pair<int, QString>> row;
      if (p.Peek() != QLatin1Char('}')) {
        for (;;) {
          const QString key = p.String();
          p.Expect(QLatin1Char(':'));
          // When one object repeats a key, both values land in the same column and the later one
          // is kept when the cells are filled.
          int col = static_cast<int>(names.indexOf(key));
          if (col < 0) {
            col = static_cast<int>(names.size());
            names << key;
          }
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
  fFields = TextFields(names);
  fAll = dbc::Dataset(fFields);
  for (const auto &row : rows) {
    // cells points into rows, which lives until this loop ends.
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

// The whole set is returned at once when aMaxRows is not positive or covers every row; otherwise
// copies of up to aMaxRows rows follow. Example: 2500 rows at 1000 give 1000, 1000 and 500 rows,
// then null.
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

// ------------------------------------------------------------------ writers

void DatasetWriter::Open(const std::vector<dbc::FieldDef> &aFields, bool aClear) {
  // An empty dataset takes aFields; a dataset with fields keeps its own, and aClear only empties
  // its rows.
  if (fDataset.field_count() == 0 || aClear) {
    if (fDataset.field_count() == 0) fDataset = dbc::Dataset(aFields);
    else fDataset = fDataset.clone_structure();
  }
  // fMap gives, per source column, the index of the target column of that name; fSameShape allows
  // whole-row copies only when count, positions, names and types all agree.
  fMap.assign(aFields.size(), -1);
  fSameShape = static_cast<int>(aFields.size()) == fDataset.field_count();
  for (std::size_t i = 0; i < aFields.size(); ++i) {
    fMap[i] = fDataset.field_index(aFields[i].name);
    if (fMap[i] != static_cast<int>(i) || fDataset.field(static_cast<int>(i)).data_type != aFields[i].data_type)
      fSameShape = false;
  }
}

void DatasetWriter::WriteRow(const dbc::Dataset &aData, std::int64_t aRow) {
  if (fSameShape) {
    fDataset.append_row_from(aData, aRow);
    return;
  }
  // Target columns without a source get NULL; other values go through text: bytes and text as
  // stored, other kinds as their string form. When two source columns map to one target, the later
  // one is used.
  std::vector<int> sourceOf(static_cast<std::size_t>(fDataset.field_count()), -1);
  for (std::size_t i = 0; i < fMap.size(); ++i)
    if (fMap[i] >= 0) sourceOf[static_cast<std::size_t>(fMap[i])] = static_cast<int>(i);
  // A failing conversion discards the half-built row before the error goes on.
  try {
    for (int c = 0; c < fDataset.field_count(); ++c) {
      const int s = sourceOf[static_cast<std::size_t>(c)];
      if (s < 0 || aData.is_null(aRow, s)) fDataset.append_null(c);
      else if (aData.storage(s) == dbc::StorageKind::Bytes || IsTextStorage(aData.storage(s)))
        fDataset.append_from_text(c, aData.as_text(aRow, s));
      else fDataset.append_from_text(c, aData.as_string(aRow, s));
    }
  } catch (...) {
    fDataset.rollback_row();
    throw;
  }
  fDataset.commit_row();
}

TableWriter::TableWriter(dbc::Connection &aConnection, QString aTable)
    : fConnection(aConnection), fTable(std::move(aTable)) {}

TableWriter::~TableWriter() = default;

void TableWriter::Run(const std::string &aSQL) {
  dbc::Query q(fConnection);
  q.set_sql(aSQL);
  q.execute();
}

// Learns the target's columns from a query that returns no rows, then pairs each target column
// with the first source column of the same name in any case; columns of either side without a
// partner are left out.
void TableWriter::Open(const std::vector<dbc::FieldDef> &aFields, bool aClear) {
  const int kind = fConnection.rdbms_kind();
  {
    dbc::Query probe(fConnection);
    probe.set_sql(QStringLiteral("select * from %1 where 1=0").arg(fTable).toStdString());
    probe.open();
    const std::vector<dbc::FieldDef> &target = probe.dataset().fields();
    fSource.clear();
    fTarget.clear();
    for (const dbc::FieldDef &t : target) {
      for (std::size_t s = 0; s < aFields.size(); ++s) {
        if (QString::fromStdString(aFields[s].name).compare(QString::fromStdString(t.name), Qt::CaseInsensitive) == 0) {
          fSource.push_back(static_cast<int>(s));
          fTarget.push_back(t);
          break;
        }
      }
    }
    probe.close();
  }
  if (fTarget.empty()) Fail(QStringLiteral("No column of %1 matches a column of the source").arg(fTable));
  // The table is emptied only after the match found at least one column, so a failed match leaves
  // its rows untouched.
  if (aClear) Run(QStringLiteral("delete from %1").arg(fTable).toStdString());
  QStringList columns, markers;
  for (std::size_t i = 0; i < fTarget.size(); ++i) {
    columns << TRDBMSSQLGenerator::QuoteIdentifier(kind, QString::fromStdString(fTarget[i].name));
    // The markers :p1, :p2, ... follow fTarget by position, and WriteRow fills the parameters in
    // that same order.
    markers << QStringLiteral(":p%1").arg(i + 1);
  }
  fInsert = std::make_unique<dbc::Query>(fConnection);
  fInsert->set_sql(QStringLiteral("insert into %1 (%2) values (%3)")
                       .arg(fTable, columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")))
                       .toStdString());
  fInTransaction = false;
}

void TableWriter::WriteRow(const dbc::Dataset &aData, std::int64_t aRow) {
  // The first row after a commit opens a transaction, with a statement only for engine kinds 11, 4
  // and 9; for other kinds fInTransaction stays false and Commit does nothing.
  if (!fInTransaction) {
    const int kind = fConnection.rdbms_kind();
    if (kind == 11) Run("begin");
    else if (kind == 4) Run("start transaction");
    else if (kind == 9) Run("set transaction");
    fInTransaction = kind == 11 || kind == 4 || kind == 9;
  }
  std::vector<dbc::Param> &params = fInsert->params();
  std::string bytes;
  for (std::size_t i = 0; i < fTarget.size(); ++i) {
    dbc::Param &p = params[i];
    const int s = fSource[i];
    // Every parameter starts as a wide string; only a byte target switches to a blob.
    p.data_type = dbc::FieldType::ftWideString;
    if (aData.is_null(aRow, s)) {
      p.clear();
      continue;
    }
    const dbc::StorageKind sk = aData.storage(s);
    const dbc::StorageKind tk = dbc::storage_kind_for(fTarget[i].data_type);
    if (tk == dbc::StorageKind::Bytes) {
      p.data_type = dbc::FieldType::ftBlob;
      const std::string_view raw = aData.as_text(aRow, s);
      // Byte sources pass raw; text is taken as hexadecimal when it parses as such, the form
      // ValueText writes bytes in, and otherwise as its own bytes.
      if (sk == dbc::StorageKind::Bytes) p.set(std::string(raw));
      else if (FromHex(raw, bytes)) p.set(bytes);
      else p.set(std::string(raw));
    } else if (tk == dbc::StorageKind::Bool) {
      bool v;
      if (sk == dbc::StorageKind::Bool) {
        v = aData.as_bool(aRow, s);
      } else {
        // Text counts as true for true, t, 1, yes, y or on, in any case and with blanks around;
        // anything else is false.
        const QString t = QString::fromStdString(aData.as_string(aRow, s)).trimmed().toLower();
        v = t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1") ||
            t == QLatin1String("yes") || t == QLatin1String("y") || t == QLatin1String("on");
      }
      // Kind 4 gets 1 or 0, every other kind true or false.
      p.set(fConnection.rdbms_kind() == 4 ? (v ? "1" : "0") : (v ? "true" : "false"));
    } else if (sk == dbc::StorageKind::Bytes || IsTextStorage(sk)) {
      p.set(std::string(aData.as_text(aRow, s)));
    } else {
      p.set(aData.as_string(aRow, s));
    }
  }
  fInsert->execute();
}

void TableWriter::Commit() {
  if (!fInTransaction) return;
  Run("commit");
  fInTransaction = false;
}

// Commits an open transaction and releases the prepared insert.
void TableWriter::Finish() {
  Commit();
  fInsert.reset();
}

void TableWriter::Abandon() noexcept {
  try {
    // The insert is released before the rollback; Abandon never lets an error out.
    fInsert.reset();
    if (fInTransaction) {
      fInTransaction = false;
      Run("rollback");
    }
  } catch (...) {
    // A session that cannot even roll back is dropped; the server rolls back then.
    fConnection.drop_session();
  }
}

// Writer state: separator, quote and line end as UTF-8, the column widths of the fixed layout, and
// value as room that keeps the text of a non-text value alive while it is written.
struct TextWriter::Impl {
  Impl(QString aName, TextLayout aLayout)
      : name(std::move(aName)), layout(aLayout), out(aLayout.encoding, aLayout.byteOrderMark) {}
  QString name;
  TextLayout layout;
  EncodedOut out;
  std::vector<dbc::FieldDef> fields;
  std::vector<int> widths;
  std::string sep, quote, eol;
  std::string value;

  // A value needs quotes when it holds a line break, the separator or the quote (a double quote
  // when the layout has none), or, with trimming on, when it begins or ends with a blank or tab a
  // reader would trim away.
  bool NeedsQuotes(std::string_view v) const {
    if (v.find_first_of("\r\n") != std::string_view::npos) return true;
    if (v.find(sep) != std::string_view::npos) return true;
    if (!quote.empty() && v.find(quote) != std::string_view::npos) return true;
    if (quote.empty() && v.find('"') != std::string_view::npos) return true;
    return layout.trim && !v.empty() && (v.front() == ' ' || v.back() == ' ' || v.front() == '\t' || v.back() == '\t');
  }
  // Doubles each quote inside the value, using a double quote when the layout has none. Example:
  // a"b becomes "a""b".
  void Quoted(std::string &buf, std::string_view v) const {
    const std::string q = quote.empty() ? std::string("\"") : quote;
    buf += q;
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = v.find(q, from);
      if (at == std::string_view::npos) break;
      buf.append(v.substr(from, at + q.size() - from));
      buf += q;
      from = at + q.size();
    }
    buf.append(v.substr(from));
    buf += q;
  }
  // Writes the value left-aligned and pads it with spaces to width characters counted as code
  // points; a line break or a longer value fails the run.
  void Padded(std::string &buf, std::string_view v, int width, const std::string &column) const {
    if (v.find_first_of("\r\n") != std::string_view::npos)
      Fail(QStringLiteral("A value of %1 holds a line break, which a fixed-width file cannot hold")
               .arg(QString::fromStdString(column)));
    const std::size_t n = CodePoints(v);
    if (n > static_cast<std::size_t>(width))
      Fail(QStringLiteral("A value of %1 is longer than its %2 characters").arg(QString::fromStdString(column)).arg(width));
    buf.append(v);
    buf.append(static_cast<std::size_t>(width) - n, ' ');
  }
};

TextWriter::TextWriter(QString aFileName, TextLayout aLayout)
    : d(std::make_unique<Impl>(std::move(aFileName), aLayout)) {}
TextWriter::~TextWriter() = default;

void TextWriter::Open(const std::vector<dbc::FieldDef> &aFields, bool aClear) {
  d->fields = aFields;
  d->sep = Utf8(d->layout.separator);
  d->quote = d->layout.quote.isNull() ? std::string() : Utf8(d->layout.quote);
  d->eol = LineEndText(d->layout.lineEnd);
  const bool fixed = d->layout.format == RecordFormat::FixedLength;
  d->widths.clear();
  for (const dbc::FieldDef &f : aFields)
    d->widths.push_back(std::max(FixedWidthOf(f), static_cast<int>(CodePoints(f.name)) + 1));
  d->out.Open(d->name, aClear);
  // With a header the names form the first line, padded in the fixed layout and otherwise quoted
  // only when they need it.
  if (!d->layout.header) return;
  std::string &buf = d->out.Buffer();
  for (std::size_t c = 0; c < aFields.size(); ++c) {
    if (fixed) {
      d->Padded(buf, aFields[c].name, d->widths[c], aFields[c].name);
    } else {
      if (c) buf += d->sep;
      if (d->NeedsQuotes(aFields[c].name)) d->Quoted(buf, aFields[c].name);
      else buf += aFields[c].name;
    }
  }
  buf += d->eol;
}

// Columns are taken by position, so aData must have the fields given to Open.
void TextWriter::WriteRow(const dbc::Dataset &aData, std::int64_t aRow) {
  std::string &buf = d->out.Buffer();
  const bool fixed = d->layout.format == RecordFormat::FixedLength;
  const int cols = aData.field_count();
  for (int c = 0; c < cols; ++c) {
    const bool null = aData.is_null(aRow, c);
    const dbc::StorageKind k = aData.storage(c);
    // Text is read in place; any other kind is converted into d->value, which v points at until
    // the next column.
    std::string_view v;
    if (!null) {
      if (IsTextStorage(k)) {
        v = aData.as_text(aRow, c);
      } else {
        d->value = ValueText(aData, aRow, c);
        v = d->value;
      }
    }
    // In the fixed layout a NULL pads as all spaces.
    if (fixed) {
      d->Padded(buf, v, d->widths[static_cast<std::size_t>(c)], d->fields[static_cast<std::size_t>(c)].name);
      continue;
    }
    if (c) buf += d->sep;
    // A NULL leaves nothing between its separators.
    if (null) continue;
    // Texts and empty values are quoted when the layout has a quote character, so
    // that an empty value stays apart from a NULL; anything else only when it must be.
    const bool text = IsTextStorage(k) && !IsExactDecimal(aData.field(c).data_type);
    if (((text || v.empty()) && !d->quote.empty()) || d->NeedsQuotes(v)) d->Quoted(buf, v);
    else buf.append(v);
  }
  buf += d->eol;
  d->out.FlushIfFull();
}

void TextWriter::Finish() { d->out.Commit(); }
void TextWriter::Abandon() noexcept { d->out.Cancel(); }

struct JsonWriter::Impl {
  // JSON output is always UTF-8 without a byte order mark.
  explicit Impl(QString aName) : name(std::move(aName)), out(Encoding::UTF8, false) {}
  QString name;
  EncodedOut out;
  std::vector<std::string> keys;  // already escaped and quoted
  bool any = false;
  std::string value;

  static void Escaped(std::string &buf, std::string_view v) {
    buf += '"';
    for (unsigned char c : v) {
      switch (c) {
        case '"': buf += "\\\""; break;
        case '\\': buf += "\\\\"; break;
        case '\n': buf += "\\n"; break;
        case '\r': buf += "\\r"; break;
        case '\t': buf += "\\t"; break;
        case '\b': buf += "\\b"; break;
        case '\f': buf += "\\f"; break;
        default:
          if (c < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            buf += hex;
          } else {
            buf += static_cast<char>(c);
          }
      }
    }
    buf += '"';
  }
};

JsonWriter::JsonWriter(QString aFileName) : d(std::make_unique<Impl>(std::move(aFileName))) {}
JsonWriter::~JsonWriter() = default;

void JsonWriter::Open(const std::vector<dbc::FieldDef> &aFields, bool aClear) {
  d->keys.clear();
  for (const dbc::FieldDef &f : aFields) {
    std::string k;
    Impl::Escaped(k, f.name);
    d->keys.push_back(std::move(k));
  }
  d->any = false;
  d->out.Open(d->name, aClear);
  // The array stays open until Finish; every row after the first starts with a comma.
  d->out.Buffer() += "[";
}

void JsonWriter::WriteRow(const dbc::Dataset &aData, std::int64_t aRow) {
  using K = dbc::StorageKind;
  std::string &buf = d->out.Buffer();
  buf += d->any ? ",\r\n  {" : "\r\n  {";
  d->any = true;
  for (int c = 0; c < aData.field_count(); ++c) {
    buf += c ? ",\r\n    " : "\r\n    ";
    buf += d->keys[static_cast<std::size_t>(c)];
    buf += ": ";
    if (aData.is_null(aRow, c)) {
      buf += "null";
      continue;
    }
    const K k = aData.storage(c);
    switch (k) {
      case K::Bool: buf += aData.as_bool(aRow, c) ? "true" : "false"; break;
      case K::Int32:
      // Integers go out in the dataset's string form; doubles likewise when finite, while NaN and
      // infinities, which JSON numbers cannot hold, are written as strings.
      case K::Int64: buf += aData.as_string(aRow, c); break;
      case K::Double: {
        const double v = aData.as_double(aRow, c);
        d->value = aData.as_string(aRow, c);
        if (std::isfinite(v)) buf += d->value;
        else Impl::Escaped(buf, d->value);
        break;
      }
      case K::Text:
        // Exact decimals keep their digits unquoted, as JsonReader keeps numbers as the text they
        // were written in.
        if (IsExactDecimal(aData.field(c).data_type)) buf.append(aData.as_text(aRow, c));
        else Impl::Escaped(buf, aData.as_text(aRow, c));
        break;
      default:
        // Every other kind becomes a string through ValueText, bytes as hexadecimal.
        d->value = ValueText(aData, aRow, c);
        Impl::Escaped(buf, d->value);
    }
  }
  buf += "\r\n  }";
  d->out.FlushIfFull();
}

void JsonWriter::Finish() {
  // The array is closed whether or not rows were written, so an empty run gives an empty array.
  d->out.Buffer() += d->any ? "\r\n]\r\n" : "\r\n]\r\n";
  d->out.Commit();
}

void JsonWriter::Abandon() noexcept { d->out.Cancel(); }

// ------------------------------------------------------------------ the run

void BatchMove::Notify(Phase aPhase) {
  fPhase = aPhase;
  if (OnProgress) OnProgress(aPhase);
}

// Order of a run: reader Open, writer Open with the reader's fields, the rows, then writer Finish
// or Abandon and reader Close. Both counters restart at zero for each run.
void BatchMove::Execute() {
  if (!reader) Fail(QStringLiteral("The batch move has no reader"));
  if (!writer) Fail(QStringLiteral("The batch move has no writer"));
  fReadCount = fInsertCount = 0;
  bool writerOpen = false;
  try {
    Notify(Phase::Preparing);
    reader->Open();
    writer->Open(reader->Fields(), ClearDest);
    // Marks that the writer has output to abandon should a later step throw.
    writerOpen = true;
    Notify(Phase::Starting);
    // A first Progress report goes out before any row is read.
    Notify(Phase::Progress);
    bool stop = Aborted();
    while (!stop) {
      const dbc::Dataset *rows = reader->NextRows(RowsetSize);
      if (!rows) break;
      const std::int64_t n = rows->row_count();
      for (std::int64_t r = 0; r < n; ++r) {
        // Abort is checked before every row, so a stop falls between rows, never inside one.
        if (Aborted()) {
          stop = true;
          break;
        }
        ++fReadCount;
        writer->WriteRow(*rows, r);
        ++fInsertCount;
        // Example: CommitCount 500 commits after rows 500, 1000, ...; rows past the last multiple
        // wait for Finish.
        if (CommitCount > 0 && fInsertCount % CommitCount == 0) writer->Commit();
        if (StatisticsInterval > 0 && fReadCount % StatisticsInterval == 0) Notify(Phase::Progress);
      }
      stop = stop || Aborted();
    }
    Notify(Phase::Finishing);
    // On abort the reader is cancelled and the writer abandons its output instead of finishing it.
    if (Aborted()) reader->Cancel();
    if (Aborted()) writer->Abandon();
    else writer->Finish();
    // Cleared before Close, so a failing Close does not abandon a writer that has already
    // finished.
    writerOpen = false;
    reader->Close();
    Notify(Phase::Unpreparing);
  } catch (...) {
    // Any error abandons an opened writer, closes the reader while ignoring its own errors, and
    // rethrows the first error.
    if (writerOpen) writer->Abandon();
    try {
      reader->Close();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace bm
