// Where a batch move writes rows to: a dataset, a table, a delimited or fixed-width
// text file, a JSON file.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <utility>

#include "batchmove/batchmove.h"
#include "batchmove/batchmove.internal.h"
#include "files/files.user.h"
#include "sqlgen/rdbms.SQLGenerator.h"

namespace bm {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of hexadecimal text; false when it is not such text.
bool FromHex(std::string_view text, std::string &out) {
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
  void Write(const char *data, qint64 size) {
    if (fDevice->write(data, size) != size) Fail(QStringLiteral("Cannot write file \"%1\": %2").arg(fName, fDevice->errorString()));
  }
  void Write(const std::string &s) { Write(s.data(), static_cast<qint64>(s.size())); }
  void Write(const QByteArray &s) { Write(s.constData(), s.size()); }
  void Commit() {
    if (fSave) {
      QString why;
      if (!zyq::CommitSaveFile(*fSave, why)) Fail(QStringLiteral("Cannot write file \"%1\": %2").arg(fName, why));
    } else if (fPlain) {
      if (!fPlain->flush()) Fail(QStringLiteral("Cannot write file \"%1\": %2").arg(fName, fPlain->errorString()));
      fPlain->close();
    }
    fSave.reset();
    fPlain.reset();
  }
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
    if (aClear && fBom) {
      if (fEncoding == Encoding::UTF16) fFile.Write(QByteArray("\xFF\xFE", 2));
      else if (fEncoding != Encoding::ANSI) fFile.Write(QByteArray("\xEF\xBB\xBF", 3));
    }
  }
  std::string &Buffer() { return fBuffer; }
  void FlushIfFull() {
    if (fBuffer.size() >= (1u << 20)) Flush();
  }
  void Flush() {
    if (fBuffer.empty()) return;
    if (fEncoding == Encoding::UTF16 || fEncoding == Encoding::ANSI) {
      QStringEncoder encoder(fEncoding == Encoding::UTF16 ? QStringConverter::Utf16LE : QStringConverter::Latin1);
      const QString text = QString::fromUtf8(fBuffer.data(), static_cast<qsizetype>(fBuffer.size()));
      QByteArray bytes = encoder.encode(text);
      if (encoder.hasError()) Fail(QStringLiteral("A value holds characters that the file's encoding cannot hold"));
      fFile.Write(bytes);
    } else {
      fFile.Write(fBuffer);
    }
    fBuffer.clear();
  }
  void Commit() {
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

// MariaDB takes a text for a BIT column as the bytes of its characters ("1" is 49, too
// long for BIT(1)) and the text "0" for a YEAR as 2000, so a value read from a file or
// another engine goes to such a column as what it means there: the bits of the number
// or truth value, and the zero year as "0000". False when the cell is left to the
// general path (another column, or a text that is no number).
bool MySqlColumnValue(const dbc::FieldDef &aTarget, const dbc::Dataset &aData, std::int64_t aRow, int aColumn,
                      std::string &aOut, bool &aBinary) {
  const bool bit = aTarget.type_name == "BIT";
  if (!bit && aTarget.type_name != "YEAR") return false;
  std::string text = aData.storage(aColumn) == dbc::StorageKind::Bool ? (aData.as_bool(aRow, aColumn) ? "1" : "0")
                                                                       : aData.as_string(aRow, aColumn);
  const QString word = QString::fromStdString(text).trimmed();
  if (!bit) {
    if (word != QLatin1String("0")) return false;
    aOut = "0000";
    aBinary = false;
    return true;
  }
  std::uint64_t bits = 0;
  if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) bits = 1;
  else if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0) {
    bool ok = false;
    bits = word.toULongLong(&ok);
    if (!ok) return false;
  }
  aOut.assign(8, '\0');
  for (int i = 7; i >= 0; --i, bits >>= 8) aOut[static_cast<std::size_t>(i)] = static_cast<char>(bits & 0xFF);
  aBinary = true;
  return true;
}

}  // namespace

void DatasetWriter::Open(const std::vector<dbc::FieldDef> &aFields, bool aClear) {
  if (fDataset.field_count() == 0 || aClear) {
    if (fDataset.field_count() == 0) fDataset = dbc::Dataset(aFields);
    else fDataset = fDataset.clone_structure();
  }
  fRowsWritten = 0;
  fRowsBefore = fDataset.row_count();
  const ColumnIndex source(aFields);
  const int columns = fDataset.field_count();
  fSourceOf.assign(static_cast<std::size_t>(columns), -1);
  fSameShape = static_cast<int>(aFields.size()) == columns;
  for (int c = 0; c < columns; ++c) {
    const int s = source.Find(fDataset.field(c).name);
    fSourceOf[static_cast<std::size_t>(c)] = s;
    if (s != c || fDataset.field(c).data_type != aFields[static_cast<std::size_t>(c)].data_type) fSameShape = false;
  }
}

void DatasetWriter::WriteRow(const dbc::Dataset &aData, std::int64_t aRow) {
  ++fRowsWritten;
  if (fSameShape) {
    fDataset.append_row_from(aData, aRow);
    return;
  }
  try {
    for (int c = 0; c < fDataset.field_count(); ++c) {
      const int s = fSourceOf[static_cast<std::size_t>(c)];
      if (s < 0 || aData.is_null(aRow, s)) fDataset.append_null(c);
      else if (IsTextStorage(aData.storage(s)))
        fDataset.append_from_text(c, SourceText(aData.as_text(aRow, s), fDataset.field(c), fBuffer));
      else if (aData.storage(s) == dbc::StorageKind::Bytes) fDataset.append_from_text(c, aData.as_text(aRow, s));
      else fDataset.append_from_text(c, aData.as_string(aRow, s));
    }
  } catch (...) {
    fDataset.rollback_row();
    throw;
  }
  fDataset.commit_row();
}

TableWriter::TableWriter(dbc::Connection &aConnection, QString aTable, QString aShapeSQL)
    : fConnection(aConnection), fTable(std::move(aTable)), fShapeSQL(std::move(aShapeSQL)) {}

TableWriter::~TableWriter() = default;

namespace {

// PostgreSQL's COPY text format: tab between values, a line per row, and a backslash
// before what would otherwise end a value or a row.
void AppendCopyText(std::string &out, std::string_view v) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    const char *escape = c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
    if (!escape) continue;
    out.append(v.substr(from, i - from));
    out.append(escape);
    from = i + 1;
  }
  out.append(v.substr(from));
}

// MySQL ends a message about one row of a statement with " at row N".
int RowOfMessage(const std::string &aMessage) {
  const std::size_t at = aMessage.rfind(" at row ");
  if (at == std::string::npos) return 0;
  return std::atoi(aMessage.c_str() + at + 8);
}

}  // namespace

void TableWriter::Run(const std::string &aSQL) {
  dbc::Query q(fConnection);
  q.set_sql(aSQL);
  q.execute();
}

void TableWriter::MatchTableColumns(const std::vector<dbc::FieldDef> &aFields) {
  dbc::Query probe(fConnection);
  probe.set_sql(QStringLiteral("select * from %1 where 1=0").arg(fTable).toStdString());
  probe.open();
  const ColumnIndex source(aFields);
  for (const dbc::FieldDef &t : probe.dataset().fields()) {
    const int s = source.Find(t.name);
    if (s < 0) continue;
    fSource.push_back(s);
    fTarget.push_back(t);
  }
}

void TableWriter::MatchQueryColumns(const std::vector<dbc::FieldDef> &aFields) {
  if (!fConnection.session().can_describe())
    Fail(QStringLiteral("This engine does not say which table columns a query reads, so rows cannot be written "
                        "through one; choose the table %1 as the target instead")
             .arg(fTable));
  const auto describe = [this](const QString &aSQL) {
    dbc::Query q(fConnection);
    q.set_sql(aSQL.toStdString());
    return q.describe();
  };
  // Prepared, never run: nothing of the query's text runs here, and it must be one statement.
  const std::vector<dbc::ColumnDescription> shape = describe(fShapeSQL);
  const std::vector<dbc::ColumnDescription> table = describe(QStringLiteral("select * from %1").arg(fTable));
  const ColumnIndex source(aFields);
  std::vector<const std::string *> readBy(table.size(), nullptr);  // the query's column reading each
  for (const dbc::ColumnDescription &r : shape) {
    const int s = source.Find(r.field.name);
    if (s < 0) continue;
    const QString name = QString::fromStdString(r.field.name);
    std::size_t t = 0;
    while (t < table.size() && (r.origin_table.empty() || table[t].origin_table != r.origin_table ||
                                table[t].origin_column != r.origin_column))
      ++t;
    if (t == table.size())
      Fail(QStringLiteral("The target query's column \"%1\" is not a column of %2 (it is computed or read from "
                          "elsewhere), so its values cannot be written")
               .arg(name, fTable));
    if (readBy[t])
      Fail(QStringLiteral("The target query's columns \"%1\" and \"%2\" both read the column %3 of %4, which "
                          "can take only one value")
               .arg(QString::fromStdString(*readBy[t]), name, QString::fromStdString(table[t].field.name), fTable));
    readBy[t] = &r.field.name;
    fSource.push_back(s);
    fTarget.push_back(table[t].field);
  }
}

void TableWriter::Open(const std::vector<dbc::FieldDef> &aFields, bool aClear) {
  const int kind = fKind = fConnection.rdbms_kind();
  fSource.clear();
  fTarget.clear();
  if (fShapeSQL.isEmpty()) MatchTableColumns(aFields);
  else MatchQueryColumns(aFields);
  if (fTarget.empty()) Fail(QStringLiteral("No column of %1 matches a column of the source").arg(fTable));
  if (aClear) Run(QStringLiteral("delete from %1").arg(fTable).toStdString());
  QStringList columns;
  for (const dbc::FieldDef &t : fTarget)
    columns << TRDBMSSQLGenerator::QuoteIdentifier(kind, QString::fromStdString(t.name));
  fColumns = QStringLiteral("(%1)").arg(columns.join(QStringLiteral(", "))).toStdString();
  fRowsWritten = 0;
  fKept = 0;
  fBatchFirst = 1;
  fInTransaction = fCopying = false;
  fCopyData.clear();
  fHeldRows = 0;
  fHeldBytes = 0;
  fSent = Sent();
  fInsert.reset();
  fSpare.reset();
  const std::optional<bool> rollsBack =
      kind == 4 ? MySqlTableRollsBack(fConnection, fTable) : std::optional<bool>(kind == 11 || kind == 9);
  // A view's engine cannot be told: it is taken to roll back, as the default engine's
  // tables do, but gets one statement per row, so that nothing is sent twice whatever
  // lies under it.
  fRollsBack = rollsBack.value_or(true);
  const bool keepsFailedRows = kind == 4 && rollsBack == false;
  fWay = kind == 11 || (kind == 4 && rollsBack == true) || (keepsFailedRows && MySqlNamesFailedRow(fConnection))
             ? Way::ManyRows
             : Way::OneRow;
  fModeToRestore.reset();
  if (keepsFailedRows && fWay == Way::ManyRows) fModeToRestore = MySqlStrictForBatches(fConnection);
  if (kind == 11 && fConnection.session().can_copy_in()) {
    // COPY fills tables only; a view that takes inserts gets them as statements.
    dbc::Query relation(fConnection);
    relation.set_sql("select relkind from pg_catalog.pg_class where oid = to_regclass(:p1)");
    relation.params()[0].set(fTable.toStdString());
    relation.open();
    const std::string relkind = relation.dataset().row_count() ? relation.dataset().as_string(0, 0) : std::string();
    if (relkind == "r" || relkind == "p" || relkind == "f") fWay = Way::Copy;
  }
  // A statement takes at most 65,535 parameters.
  fBatchRows = fWay == Way::ManyRows
                   ? std::max<std::int64_t>(1, std::min<std::int64_t>(1000, 65535 / static_cast<std::int64_t>(fTarget.size())))
                   : 1;
}

void TableWriter::BeginTransaction() {
  if (fInTransaction || !fRollsBack) return;
  const int kind = fKind;
  if (kind == 11) Run("begin");
  else if (kind == 4) Run("start transaction");
  else if (kind == 9) Run("set transaction");
  fInTransaction = true;
}

bool TableWriter::Value(const dbc::Dataset &aData, std::int64_t aRow, std::size_t i, std::string_view &aValue,
                        bool &aBinary) {
  const int s = fSource[i];
  aBinary = false;
  if (aData.is_null(aRow, s)) return false;
  if (fKind == 4 && MySqlColumnValue(fTarget[i], aData, aRow, s, fBytes, aBinary)) {
    aValue = fBytes;
    return true;
  }
  const dbc::StorageKind sk = aData.storage(s);
  const dbc::StorageKind tk = dbc::storage_kind_for(fTarget[i].data_type);
  if (tk == dbc::StorageKind::Bytes) {
    aBinary = true;
    aValue = aData.as_text(aRow, s);
    if (sk != dbc::StorageKind::Bytes && FromHex(aValue, fBytes)) aValue = fBytes;
  } else if (tk == dbc::StorageKind::Bool) {
    bool v;
    if (sk == dbc::StorageKind::Bool) {
      v = aData.as_bool(aRow, s);
    } else {
      const QString t = QString::fromStdString(aData.as_string(aRow, s)).trimmed().toLower();
      v = t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1") ||
          t == QLatin1String("yes") || t == QLatin1String("y") || t == QLatin1String("on");
    }
    aValue = fKind == 4 ? (v ? "1" : "0") : (v ? "true" : "false");
  } else if (IsTextStorage(sk)) {
    aValue = SourceText(aData.as_text(aRow, s), fTarget[i], fScratch);
  } else if (sk == dbc::StorageKind::Bytes) {
    aValue = aData.as_text(aRow, s);
  } else {
    fScratch.clear();
    aData.append_string(aRow, s, fScratch);
    aValue = fScratch;
  }
  return true;
}

std::unique_ptr<dbc::Query> TableWriter::NewInsert(std::int64_t aRows) {
  const std::size_t cols = fTarget.size();
  std::string sql = "insert into " + fTable.toStdString() + " " + fColumns + " values ";
  std::size_t marker = 0;
  for (std::int64_t r = 0; r < aRows; ++r) {
    sql += r ? ", (" : "(";
    for (std::size_t c = 0; c < cols; ++c) {
      if (c) sql += ", ";
      sql += ":p" + std::to_string(++marker);
    }
    sql += ')';
  }
  auto insert = std::make_unique<dbc::Query>(fConnection);
  insert->set_sql(std::move(sql));
  return insert;
}

void TableWriter::RowError(const dbc::Error &aError, std::int64_t aFirst, std::int64_t aLast, int aRowInBatch) {
  dbc::Error out = aError;
  const std::int64_t row = aFirst + aRowInBatch - 1;
  QString where;
  if (aRowInBatch > 0 && row <= aLast) where = QStringLiteral("Row %1: ").arg(row);
  else if (aFirst == aLast) where = QStringLiteral("Row %1: ").arg(aFirst);
  else where = QStringLiteral("Rows %1 to %2: ").arg(aFirst).arg(aLast);
  out.set_message(where.toStdString() + aError.message());
  throw out;
}

void TableWriter::WriteRow(const dbc::Dataset &aData, std::int64_t aRow) {
  ++fRowsWritten;
  BeginTransaction();
  if (fWay == Way::Copy) return CopyRow(aData, aRow);
  // One row at a time is a batch of one.
  HoldRow(aData, aRow);
}

void TableWriter::CopyRow(const dbc::Dataset &aData, std::int64_t aRow) {
  if (!fCopying) {
    fConnection.begin_statement();
    fConnection.session().copy_in_begin("copy " + fTable.toStdString() + " " + fColumns + " from stdin");
    fCopying = true;
    fBatchFirst = fRowsWritten;
    fCopyData.clear();
  }
  std::string &out = fCopyData;
  for (std::size_t i = 0; i < fTarget.size(); ++i) {
    if (i) out += '\t';
    std::string_view v;
    bool binary;
    if (!Value(aData, aRow, i, v, binary)) {
      out += "\\N";
    } else if (binary) {
      out += "\\\\x";
      AppendHex(out, v);
    } else {
      AppendCopyText(out, v);
    }
  }
  out += '\n';
  if (out.size() >= (256u << 10)) {
    fConnection.session().copy_in_data(out);
    out.clear();
  }
}

void TableWriter::HoldRow(const dbc::Dataset &aData, std::int64_t aRow) {
  if (!fInsert) {
    // Both statements are made (and their markers read) while the connection is idle.
    fInsert = NewInsert(fBatchRows);
    fInsert->params();
    if (fBatchRows > 1) {
      fSpare = NewInsert(fBatchRows);
      fSpare->params();
    }
  }
  if (fHeldRows == 0) fBatchFirst = fRowsWritten;
  std::vector<dbc::Param> &params = fInsert->params();
  const std::size_t cols = fTarget.size();
  for (std::size_t i = 0; i < cols; ++i) {
    dbc::Param &p = params[static_cast<std::size_t>(fHeldRows) * cols + i];
    std::string_view v;
    bool binary;
    if (!Value(aData, aRow, i, v, binary)) {
      p.data_type = dbc::FieldType::ftWideString;
      p.clear();
      continue;
    }
    // A UUID column's value goes as a UUID, which the engine may keep as other than its
    // text (Firebird's CHAR(16) OCTETS holds its 16 bytes).
    p.data_type = binary                                          ? dbc::FieldType::ftBlob
                  : fTarget[i].data_type == dbc::FieldType::ftGuid ? dbc::FieldType::ftGuid
                                                                   : dbc::FieldType::ftWideString;
    if (p.value) p.value->assign(v);
    else p.value.emplace(v);
    fHeldBytes += v.size();
  }
  ++fHeldRows;
  // A statement must stay below the server's packet limit (16 MB by default).
  if (fHeldRows >= fBatchRows || fHeldBytes >= (1u << 20)) FlushHeld();
}

void TableWriter::FlushHeld() {
  if (fHeldRows == 0) return;
  // One batch at a time goes to the server.
  AwaitSent();
  const std::size_t cols = fTarget.size();
  Sent &sent = fSent;
  sent.rows = fHeldRows;
  sent.first = fBatchFirst;
  fHeldRows = 0;
  fHeldBytes = 0;
  // Fewer rows than a batch (the last ones before a commit) go in a statement of their own.
  if (sent.rows < fBatchRows) {
    sent.fewer = NewInsert(sent.rows);
    std::vector<dbc::Param> &from = fInsert->params();
    std::vector<dbc::Param> &to = sent.fewer->params();
    for (std::size_t k = 0; k < static_cast<std::size_t>(sent.rows) * cols; ++k) {
      to[k].data_type = from[k].data_type;
      to[k].value = std::move(from[k].value);
    }
    sent.insert = sent.fewer.get();
  } else {
    sent.insert = fInsert.get();
    // The next rows go into the other statement while the server runs this one.
    if (fSpare) std::swap(fInsert, fSpare);
  }
  // A batch runs on a thread of its own while the next is filled (no reader shares this
  // connection: the run gives a reader on it a session of its own); a single row runs here.
  if (fBatchRows == 1) {
    AwaitSent(false);
    return;
  }
  dbc::Query *insert = sent.insert;
  sent.done = std::async(std::launch::async, [insert] { insert->execute(); });
}

void TableWriter::AwaitSent(bool aAsync) {
  Sent &sent = fSent;
  if (!sent.insert) return;
  dbc::Query *insert = sent.insert;
  const std::int64_t rows = sent.rows, first = sent.first, last = first + rows - 1;
  sent.insert = nullptr;
  std::unique_ptr<dbc::Query> fewer = std::move(sent.fewer);
  try {
    if (aAsync) sent.done.get();
    else insert->execute();
    if (!fRollsBack) fKept += rows;
  } catch (const dbc::Error &e) {
    const bool mysql = fKind == 4;
    int at = mysql ? RowOfMessage(e.message()) : 0;
    if (!fRollsBack) {
      // The table kept the rows before the bad one, which the server names; they are
      // never sent again.
      if (at == 0 && rows > 1) at = MySqlFailedRow(fConnection);
      if (at > 0) fKept += at - 1;
    }
    // Only MySQL goes on with a transaction after a failed statement.
    if (at > 0 || rows == 1 || !mysql || !fRollsBack) RowError(e, first, last, at);
    // The server did not say which row: each row again on its own finds it. Statements
    // of many rows go only to a table that rolls back, where the failed one wrote
    // nothing, and the rows sent again are dropped with the transaction the error ends.
    const std::size_t cols = fTarget.size();
    const std::vector<dbc::Param> &held = insert->params();
    std::unique_ptr<dbc::Query> one = NewInsert(1);
    for (std::int64_t r = 0; r < rows; ++r) {
      for (std::size_t c = 0; c < cols; ++c) {
        const dbc::Param &from = held[static_cast<std::size_t>(r) * cols + c];
        one->params()[c].data_type = from.data_type;
        one->params()[c].value = from.value;
      }
      try {
        one->execute();
      } catch (const dbc::Error &single) {
        RowError(single, first + r, first + r, 1);
      }
    }
    RowError(e, first, last, 0);
  }
}

void TableWriter::Flush() {
  if (fCopying) {
    fCopying = false;
    try {
      if (!fCopyData.empty()) fConnection.session().copy_in_data(fCopyData);
      fCopyData.clear();
      fConnection.session().copy_in_end();
    } catch (const dbc::Error &e) {
      RowError(e, fBatchFirst, fRowsWritten, e.records().empty() ? 0 : e.records().front().row);
    }
  }
  FlushHeld();
  AwaitSent();
}

void TableWriter::Commit() {
  // Rows held for a statement go out also where there is no transaction to commit.
  Flush();
  if (!fInTransaction) return;
  Run("commit");
  fInTransaction = false;
  fKept = fRowsWritten;
}

void TableWriter::RestoreMode() {
  if (!fModeToRestore) return;
  const std::string mode = *std::exchange(fModeToRestore, std::nullopt);
  SetMySqlMode(fConnection, mode);
}

void TableWriter::Finish() {
  Commit();
  RestoreMode();
  fInsert.reset();
  fSpare.reset();
}

void TableWriter::Abandon() noexcept {
  try {
    // A batch still on its way ends first: the connection is this thread's again.
    if (fSent.done.valid()) fSent.done.wait();
    fSent = Sent();
    fInsert.reset();
    fSpare.reset();
    fHeldRows = 0;
    fHeldBytes = 0;
    fCopyData.clear();
    fCopying = false;
    // An abort leaves its stop on the connection's token, which would refuse the
    // rollback too; a session the abort interrupted is gone, and the server has rolled
    // back with it.
    fConnection.cancel_token()->clear();
    if (fInTransaction) {
      fInTransaction = false;
      // Ends a copy that still runs, too: the server drops what it took of it.
      if (fConnection.session_usable()) Run("rollback");
      else fConnection.drop_session();
    }
    // A session that is gone took its mode with it.
    if (fConnection.session_usable()) RestoreMode();
  } catch (...) {
    // A session that cannot even roll back is dropped; the server rolls back then.
    fConnection.drop_session();
  }
}

// The first and last characters of UTF-8 text, as the reader's trimming sees them.
bool HasOuterBlanks(std::string_view v) {
  if (v.empty()) return false;
  // Most values start and end in ASCII, where the blanks are those of the C locale.
  const auto ascii_space = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  const auto front = static_cast<unsigned char>(v.front()), back = static_cast<unsigned char>(v.back());
  if (front < 0x80 && back < 0x80) return ascii_space(front) || ascii_space(back);
  const QString first = QString::fromUtf8(v.data(), static_cast<qsizetype>(std::min<std::size_t>(v.size(), 4)));
  std::size_t from = v.size() > 4 ? v.size() - 4 : 0;
  while (from < v.size() && (static_cast<unsigned char>(v[from]) & 0xC0) == 0x80) ++from;
  const QString last = QString::fromUtf8(v.data() + from, static_cast<qsizetype>(v.size() - from));
  return (!first.isEmpty() && first.front().isSpace()) || (!last.isEmpty() && last.back().isSpace());
}

struct TextWriter::Impl {
  Impl(QString aName, TextLayout aLayout)
      : name(std::move(aName)), layout(aLayout), out(aLayout.encoding, aLayout.byteOrderMark) {}
  QString name;
  TextLayout layout;
  EncodedOut out;
  std::vector<dbc::FieldDef> fields;
  std::vector<int> widths;
  std::string sep, quote, eol;
  std::string value, check;
  // The bytes a value must not hold unquoted, when separator and quote are one byte
  // each: one look at each byte of a value in place of a search for each of them.
  std::array<bool, 256> special{};
  bool oneByte = false;

  void SetSpecial() {
    oneByte = sep.size() == 1 && quote.size() <= 1;
    special.fill(false);
    for (const std::string *s : {&sep, &quote})
      if (s->size() == 1) special[static_cast<unsigned char>((*s)[0])] = true;
    special['\r'] = special['\n'] = true;
  }

  // What the reader would not give back as it is without quotes around it.
  bool NeedsQuotes(std::string_view v, bool aEmpty) const {
    if (oneByte) {
      for (unsigned char c : v)
        if (special[c]) return true;
    } else {
      if (v.find_first_of("\r\n") != std::string_view::npos) return true;
      if (v.find(sep) != std::string_view::npos) return true;
      if (!quote.empty() && v.find(quote) != std::string_view::npos) return true;
    }
    if (aEmpty && !quote.empty()) return true;  // else it would read back as NULL
    return layout.trim && HasOuterBlanks(v);
  }
  void Quoted(std::string &buf, std::string_view v) const {
    buf += quote;
    std::size_t from = 0;
    for (;;) {
      const std::size_t at = v.find(quote, from);
      if (at == std::string_view::npos) break;
      buf.append(v.substr(from, at + quote.size() - from));
      buf += quote;
      from = at + quote.size();
    }
    buf.append(v.substr(from));
    buf += quote;
  }
  // One delimited value; aAlways quotes it whenever the layout has a quote character.
  // aWhere names the value for a failure; it is only called then.
  template <class Where>
  void Delimited(std::string &buf, std::string_view v, bool aEmpty, bool aAlways, const Where &aWhere) const {
    if (aAlways && !quote.empty()) return Quoted(buf, v);
    const bool needed = NeedsQuotes(v, aEmpty);
    if (needed && quote.empty())
      Fail(QStringLiteral("%1: the value holds the separator, a line break or outer blanks, which a file "
                          "without a quote character cannot hold")
               .arg(aWhere()));
    if (needed) Quoted(buf, v);
    else buf.append(v);
  }
  template <class Where>
  void Padded(std::string &buf, std::string_view v, int width, const Where &aWhere) const {
    if (v.find_first_of("\r\n") != std::string_view::npos)
      Fail(QStringLiteral("%1: the value holds a line break, which a fixed-width file cannot hold").arg(aWhere()));
    if (HasOuterBlanks(v))
      Fail(QStringLiteral("%1: the value has outer blanks, which a fixed-width file cannot keep").arg(aWhere()));
    const std::size_t n = CodePoints(v);
    if (n > static_cast<std::size_t>(width))
      Fail(QStringLiteral("%1: the value is longer than the column's %2 characters").arg(aWhere()).arg(width));
    buf.append(v);
    buf.append(static_cast<std::size_t>(width) - n, ' ');
  }
};

TextWriter::TextWriter(QString aFileName, TextLayout aLayout)
    : d(std::make_unique<Impl>(std::move(aFileName), aLayout)) {}
TextWriter::~TextWriter() = default;

// A column's name in a fixed-width header, where the reader takes each word for a
// name: one with a blank, one that is empty or one that begins with a quote goes in
// double quotes, a quote inside doubled.
namespace {
std::string FixedHeaderName(const std::string &aName) {
  const QString name = QString::fromStdString(aName);
  bool quoted = name.isEmpty() || name.front() == QLatin1Char('"');
  for (QChar c : name) quoted = quoted || c.isSpace();
  if (!quoted) return aName;
  std::string out = "\"";
  for (char c : aName) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}
}  // namespace

void TextWriter::Open(const std::vector<dbc::FieldDef> &aFields, bool aClear) {
  d->layout.Check();
  d->fields = aFields;
  fRowsWritten = 0;
  d->sep = Utf8(d->layout.separator);
  d->quote = d->layout.quote.isNull() ? std::string() : Utf8(d->layout.quote);
  d->eol = LineEndText(d->layout.lineEnd);
  d->SetSpecial();
  const bool fixed = d->layout.format == RecordFormat::FixedLength;
  const ValueFormats &formats = d->layout.formats;
  d->widths.clear();
  std::vector<std::string> names;
  for (const dbc::FieldDef &f : aFields) {
    names.push_back(fixed ? FixedHeaderName(f.name) : f.name);
    int width = std::max(FixedWidthOf(f), static_cast<int>(CodePoints(names.back())) + 1);
    if (!formats.IsIso() && ValueFormats::Applies(f.data_type)) width = std::max(width, formats.WidestText());
    d->widths.push_back(width);
  }
  d->out.Open(d->name, aClear);
  if (!d->layout.header) return;
  std::string &buf = d->out.Buffer();
  for (std::size_t c = 0; c < aFields.size(); ++c) {
    const auto where = [&] { return QStringLiteral("The name of column %1").arg(QString::fromStdString(aFields[c].name)); };
    if (fixed) {
      d->Padded(buf, names[c], d->widths[c], where);
    } else {
      if (c) buf += d->sep;
      d->Delimited(buf, aFields[c].name, aFields[c].name.empty(), false, where);
    }
  }
  buf += d->eol;
}

void TextWriter::WriteRow(const dbc::Dataset &aData, std::int64_t aRow) {
  ++fRowsWritten;
  std::string &buf = d->out.Buffer();
  const bool fixed = d->layout.format == RecordFormat::FixedLength;
  const ValueFormats &formats = d->layout.formats;
  const int cols = aData.field_count();
  const auto where = [&](int c) {
    return QStringLiteral("Row %1, column %2").arg(fRowsWritten).arg(QString::fromStdString(aData.field(c).name));
  };
  for (int c = 0; c < cols; ++c) {
    const bool null = aData.is_null(aRow, c);
    const dbc::StorageKind k = aData.storage(c);
    const dbc::FieldType type = aData.field(c).data_type;
    std::string_view v;
    if (!null) {
      if (!formats.IsIso() && ValueFormats::Applies(type)) {
        const std::string iso = ValueText(aData, aRow, c);
        d->value = formats.Format(aData, aRow, c, iso);
        // A format that drops part of a value (two-digit years, no seconds) stops the
        // export rather than write what reads back as another value.
        if (!formats.ToIso(d->value, type, d->check) || d->check != iso)
          Fail(QStringLiteral("%1: the value %2 cannot be written in the %3 without changing it")
                   .arg(where(c), QString::fromStdString(iso), formats.Describe(type)));
        v = d->value;
      } else if (IsTextStorage(k)) {
        v = aData.as_text(aRow, c);
      } else {
        d->value.clear();
        AppendValueText(d->value, aData, aRow, c);
        v = d->value;
      }
    }
    if (fixed) {
      d->Padded(buf, v, d->widths[static_cast<std::size_t>(c)], [&] { return where(c); });
      continue;
    }
    if (c) buf += d->sep;
    if (null) continue;
    // Texts are quoted when the layout quotes every text, so that an empty text stays
    // apart from a NULL; anything else only when it must be.
    const bool text = IsTextStorage(k) && !IsExactDecimal(type);
    d->Delimited(buf, v, v.empty(), text && !d->layout.quoteWhenNeeded, [&] { return where(c); });
  }
  buf += d->eol;
  d->out.FlushIfFull();
}

void TextWriter::Finish() { d->out.Commit(); }
void TextWriter::Abandon() noexcept { d->out.Cancel(); }

struct JsonWriter::Impl {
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
      case K::Int64: buf += aData.as_string(aRow, c); break;
      case K::Double: {
        const double v = aData.as_double(aRow, c);
        d->value = aData.as_string(aRow, c);
        if (std::isfinite(v)) buf += d->value;
        else Impl::Escaped(buf, d->value);
        break;
      }
      case K::Text: {
        // An exact number goes as the number it is, whatever its length; NaN and the
        // infinities, which JSON has no number for, as texts.
        const std::string_view v = aData.as_text(aRow, c);
        if (IsExactDecimal(aData.field(c).data_type) && !v.empty() && v.find_first_of("IN") == std::string_view::npos)
          buf.append(v);
        else Impl::Escaped(buf, v);
        break;
      }
      default:
        d->value = ValueText(aData, aRow, c);
        Impl::Escaped(buf, d->value);
    }
  }
  buf += "\r\n  }";
  d->out.FlushIfFull();
}

void JsonWriter::Finish() {
  d->out.Buffer() += d->any ? "\r\n]\r\n" : "\r\n]\r\n";
  d->out.Commit();
}

void JsonWriter::Abandon() noexcept { d->out.Cancel(); }

}  // namespace bm
