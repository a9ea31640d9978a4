// Where a batch move reads rows from: a dataset, a query, a delimited or fixed-width
// text file, a JSON file.
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringConverter>

#include "batchmove/batchmove.h"
#include "batchmove/batchmove.internal.h"

namespace bm {

namespace {

// A text file decoded a piece at a time, in the encoding its byte-order mark names,
// else in the one given (UTF-8 by default).
struct FileText {
  static constexpr qint64 kPiece = 1 << 20;
  FileText(const QString &aName, Encoding aEncoding) : file(aName), name(aName), encoding(aEncoding) {
    if (!file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("Cannot open file \"%1\": %2").arg(aName, file.errorString()));
  }
  // Appends the next piece to aText; false at the end of the file.
  bool Read(QString &aText) {
    if (end) return false;
    QByteArray bytes = file.read(kPiece);
    if (file.error() != QFileDevice::NoError)
      Fail(QStringLiteral("Cannot read file \"%1\": %2").arg(name, file.errorString()));
    if (bytes.isEmpty()) {
      end = true;
      return false;
    }
    qsizetype skip = 0;
    if (first) {
      first = false;
      if (bytes.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
        decoder = QStringDecoder(QStringConverter::Utf8);
      } else if (bytes.startsWith("\xFE\xFF")) {
        skip = 2;
        decoder = QStringDecoder(QStringConverter::Utf16BE);
      } else if (bytes.startsWith("\xFF\xFE") || encoding == Encoding::UTF16) {
        decoder = QStringDecoder(QStringConverter::Utf16, QStringConverter::Flag::ConvertInitialBom);
        utf16 = true;
      } else {
        decoder = QStringDecoder(encoding == Encoding::ANSI ? QStringConverter::Latin1 : QStringConverter::Utf8);
      }
    }
    const qsizetype from = aText.size();
    aText += decoder.decode(QByteArrayView(bytes).sliced(skip));
    if (utf16 && !bomDropped && aText.size() > from) {
      bomDropped = true;
      if (aText[from] == QChar(0xFEFF)) aText.remove(from, 1);
    }
    return true;
  }
  QFile file;
  QString name;
  Encoding encoding;
  QStringDecoder decoder;
  bool first = true, end = false, utf16 = false, bomDropped = false;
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

void TextReader::GuessFormat() {
  fLayout.Check();
  // The first lines are enough: the file is read up to its thirteenth line break.
  QString text;
  Source start(fFileName, fLayout.encoding);
  const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
  QStringList lines;
  for (;;) {
    const bool more = start.Read(text);
    lines = text.split(lineEnd);
    if (!more) break;
    if (lines.size() > 13) {
      lines.removeLast();  // may be cut short
      break;
    }
  }
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (lines.isEmpty() || fLayout.format == RecordFormat::FixedLength) return;
  // Separator and quote: the candidate found most often outside quotes of the first line.
  const QString first = lines.first();
  const QChar quotes[] = {QChar('"'), QChar('\'')};
  QChar quote = fLayout.quote;
  for (QChar q : quotes)
    if (first.startsWith(q) || first.contains(QString(q) + fLayout.separator)) {
      quote = q;
      break;
    }
  const QChar candidates[] = {QChar(','), QChar(';'), QChar('\t'), QChar('|')};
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
  fLayout.format = RecordFormat::Custom;
  // Header: every item of the first line looks like a name (no number, no date). Where
  // the later lines hold only such texts too, nothing tells names from values; the
  // first line is then taken as names, as every file this system writes has them, so
  // that a file of one text column reads back as it was written.
  auto items = [&](const QString &line) {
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
  fLayout.header = allStrings;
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
  qsizetype end;
  while ((end = fText.indexOf(QLatin1Char('\n'), fPos)) < 0)
    if (!Refill()) break;
  if (end < 0 && fPos >= fText.size()) return false;
  aLine = fText.mid(fPos, (end < 0 ? fText.size() : end) - fPos);
  fPos = end < 0 ? fText.size() : end + 1;
  if (aLine.endsWith(QLatin1Char('\r'))) aLine.chop(1);
  return true;
}

// One record of a delimited file; an unquoted empty value is NULL (a null QString),
// a quoted one an empty text.
bool TextReader::NextRecord(QStringList &aValues) {
  aValues.clear();
  // More text is read whenever the parse reaches the end of the piece it has.
  const auto more = [this] { return fPos < fText.size() || Refill(); };
  if (!more()) return false;
  fRecordLine = fLine;
  const QChar quote = fLayout.quote, sep = fLayout.separator;
  QString cur;
  bool quoted = false, inQuotes = false;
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
      cur.append(text + fPos, run - fPos);
      fPos = run;
      continue;
    }
    const QChar ch = fText[fPos++];
    if (inQuotes) {
      if (ch == quote) {
        if (more() && fText[fPos] == quote) {
          cur += quote;
          ++fPos;
        } else {
          inQuotes = false;
        }
      } else {
        cur += ch;
        if (ch == QLatin1Char('\n') || (ch == QLatin1Char('\r') && !(more() && fText[fPos] == QLatin1Char('\n'))))
          ++fLine;
      }
      continue;
    }
    if (!quote.isNull() && ch == quote && cur.trimmed().isEmpty() && !quoted) {
      inQuotes = quoted = true;
      cur = QString(QLatin1String(""));
    } else if (ch == sep) {
      push();
    } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
      if (ch == QLatin1Char('\r') && more() && fText[fPos] == QLatin1Char('\n')) ++fPos;
      ++fLine;
      push();
      return true;
    } else if (!(quoted && ch.isSpace())) {
      cur += ch;
    }
  }
  if (inQuotes) Fail(QStringLiteral("Unterminated quoted value in the last record of \"%1\"").arg(fFileName));
  push();
  return true;
}

const dbc::Dataset *TextReader::NextRows(std::int64_t aMaxRows) {
  fRows = dbc::Dataset(fFields);
  const int cols = static_cast<int>(fFields.size());
  QStringList values;
  QString line;
  std::vector<qsizetype> points;
  while (fRows.row_count() < (aMaxRows > 0 ? aMaxRows : 1000)) {
    if (fLayout.format == RecordFormat::FixedLength) {
      if (!NextLine(line)) break;
      // A line of blanks is a row whose every value is NULL; only an empty line is none.
      if (line.isEmpty()) continue;
      // Columns are counted in characters, as the writer pads them.
      PointPositions(line, points);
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
      // A blank line between records is none, but in a file of one column it is a row
      // whose value is NULL: that is how such a row is written.
      if (values.size() == 1 && values[0].isNull() && cols != 1) continue;
      if (values.size() > cols)
        Fail(QStringLiteral("Line %1 of \"%2\" holds %3 values, more than the %4 %5")
                 .arg(fRecordLine)
                 .arg(fFileName)
                 .arg(values.size())
                 .arg(cols)
                 .arg(fLayout.header ? QStringLiteral("names of its header") : QStringLiteral("values of its first line")));
    }
    for (int c = 0; c < cols; ++c) {
      if (c >= values.size() || values[c].isNull()) {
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
    if (!IsNumber(word)) Fail(QStringLiteral("Invalid JSON value at offset %1").arg(start));
    return word;
  }
  // A number as JSON writes it, of any length: a numeric column may hold more digits
  // than a double, and its text goes on as it is.
  static bool IsNumber(const QString &w) {
    qsizetype k = 0;
    const auto digits = [&] {
      const qsizetype from = k;
      while (k < w.size() && w[k] >= QLatin1Char('0') && w[k] <= QLatin1Char('9')) ++k;
      return k > from;
    };
    if (k < w.size() && w[k] == QLatin1Char('-')) ++k;
    if (k < w.size() && w[k] == QLatin1Char('0')) ++k;
    else if (!digits()) return false;
    if (k < w.size() && w[k] == QLatin1Char('.') && (++k, !digits())) return false;
    if (k < w.size() && (w[k] == QLatin1Char('e') || w[k] == QLatin1Char('E'))) {
      ++k;
      if (k < w.size() && (w[k] == QLatin1Char('+') || w[k] == QLatin1Char('-'))) ++k;
      if (!digits()) return false;
    }
    return k == w.size();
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
