// Transfers on the real engines: a table holding every common type and the values
// that break naive files (NULLs, quotes, separators and line breaks inside values,
// non-ASCII text, binary) goes out to a file and back into a new table unchanged.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>

#include <csignal>
#include <sys/resource.h>
#include <thread>

#include "dbclient/dbc.script.h"
#include "support/test_names.h"
#include "support/test_targets.h"
#include "transfer/transfer_test_support.h"
#include "transporter/SQL.Tasks.DataTransporter.h"

namespace {

using zelqo_test::Engine;
using zelqo_test::EngineCase;
using zelqo_test::Cells;
using TT = TSQLTaskDataTransporterType;
using TF = TSQLTaskDataTransporterFormat;
using namespace std::chrono_literals;

// The process id keeps the table names of test processes that run at once against the same server
// apart from each other.
std::string Suffix() { return std::to_string(QCoreApplication::applicationPid()); }

// Each engine gets the same twelve columns in its own types: bytea, blob or a binary blob sub_type
// for bytes, and utf8mb4 or utf8 on MariaDB and Firebird so the non-ASCII rows fit. The final
// return is reached only by an Engine value the switch does not name.
std::string Ddl(Engine e, const std::string &table) {
  switch (e) {
    case Engine::PG:
      return "create table " + table +
             " (id integer primary key, i2 smallint, i8 bigint, num numeric(12,3), f8 double precision, b boolean,"
             " d date, t time, ts timestamp, vc varchar(60), tx text, bin bytea)";
    case Engine::MySQL:
      return "create table " + table +
             " (id int primary key, i2 smallint, i8 bigint, num decimal(12,3), f8 double, b boolean, d date,"
             " t time, ts datetime(6), vc varchar(60), tx text, bin blob) character set utf8mb4";
    case Engine::FB:
      return "create table " + table +
             " (id integer not null primary key, i2 smallint, i8 bigint, num numeric(12,3), f8 double precision,"
             " b boolean, d date, t time, ts timestamp, vc varchar(60) character set utf8,"
             " tx blob sub_type text character set utf8, bin blob sub_type binary)";
  }
  return {};
}

// Gives a binary literal in the engine's syntax: Bin(PG, "00ff10") yields decode('00ff10', 'hex'),
// and the other engines get x'00ff10'. An empty hex gives an empty value rather than NULL, as row
// 5 needs.
std::string Bin(Engine e, const char *hex) {
  return e == Engine::PG ? std::string("decode('") + hex + "', 'hex')" : std::string("x'") + hex + "'";
}

// Rows 2 and 5 hold what only a delimited or JSON file can carry (line breaks,
// outer blanks, an empty text apart from NULL); the fixed-width case leaves them out.
std::vector<std::string> Rows(Engine e, const std::string &table) {
  const std::string ins = "insert into " + table + " values ";
  // Row 1 holds edge numbers, row 2 separators, quotes, tabs and line breaks, row 3 non-ASCII text
  // and bytes, and row 4 NULL in every column but the key.
  return {
      ins + "(1, -32768, 9007199254740993, 12345.678, 3.141592653589793, true, '2024-02-29', '13:05:09',"
            " '2024-07-28 13:05:09.5', 'plain', 'some text', " + Bin(e, "00ff10") + ")",
      ins + "(2, 7, -1, -0.5, -1e-300, false, '1999-12-31', '00:00:01', '2000-01-01 00:00:00',"
            " ' a,b;c\"d''e\t ', 'line1\nline2\r\nline3 \"q\" ;,', " + Bin(e, "0d0a2c223b00") + ")",
      ins + "(3, 0, 0, 0, 0, false, '2024-01-01', '23:59:59', '2024-01-01 23:59:59', 'Grüße ☃ 日本', 'Ωmega',"
            " " + Bin(e, "c3a9") + ")",
      ins + "(4, null, null, null, null, null, null, null, null, null, null, null)",
      ins + "(5, 1, 1, 1, 1, true, '2024-01-01', '12:00:00', '2024-01-01 12:00:00', '', 'x', " + Bin(e, "") + ")",
  };
}

// SetUp makes src_ and dst_ with one definition and fills only src_. Each test writes into dst_
// and compares it with src_, both read in key order.
class TransferEngines : public transfer_test::EngineTransferTest {
 protected:
  void SetUp() override {
    const Engine e = GetParam().engine;
    OpenEngine("transfer.fdb");
    // OpenEngine may fail or skip the test; then no connection can be trusted, so SetUp stops
    // before any statement.
    if (HasFatalFailure() || IsSkipped()) return;
    src_ = "tr_src_" + Suffix();
    dst_ = "tr_dst_" + Suffix();
    // Tables of the same names left by an earlier run would make the create statements fail.
    DropQuietly({src_, dst_});
    Run(Ddl(e, src_));
    Run(Ddl(e, dst_));
    for (const std::string &row : Rows(e, src_)) Run(row);
  }

  void TearDown() override {
    // SetUp may have stopped before connecting, so the drop is only tried on a live connection.
    if (conn_ && conn_->connected()) DropQuietly({src_, dst_});
  }

  // The order by id makes Cells comparisons row by row whatever order the server returns. With the
  // default where, the text is "select * from t  order by id".
  std::string Ordered(const std::string &t, const char *where = "") {
    return "select * from " + t + " " + where + " order by id";
  }

  std::string src_, dst_;
};

struct FileCase {
  TF format;
  const char *file;
  const char *where;  // rows of the source that the format can hold
};

// For each format the source goes out to a file and the file comes back into dst_. The result must
// equal the same filtered query on src_.
TEST_P(TransferEngines, FilesRoundTripIntoANewTable) {
  const FileCase cases[] = {
      {TF::tfFileCSV, "rows.csv", ""},
      {TF::tfFileJSON, "rows.json", ""},
      {TF::tfFileFixed, "rows.txt", "where id not in (2, 5)"},
  };
  for (const FileCase &c : cases) {
    SCOPED_TRACE(c.file);
    // All cases share dst_, so it is emptied before each import.
    Run("delete from " + dst_);
    const QString file = QString::fromStdString(dir_.file(c.file));
    auto out = transfer_test::RunTransfer(QuerySide(Ordered(src_, c.where)), FileSide(c.format, file));
    ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();

    auto in = transfer_test::RunTransfer(FileSide(c.format, file), TableSide(dst_));
    ASSERT_TRUE(in->Success) << in->ErrMsg.toStdString();
    EXPECT_EQ(Cells(Select(Ordered(dst_))), Cells(Select(Ordered(src_, c.where))));
  }
}

TEST_P(TransferEngines, TableToTableAndInsertStatementsRebuildTheRows) {
  // The source first goes table to table, then out as a file of insert statements that is run as a
  // script.
  auto source = TableSide(src_);
  // A table of the object browser comes with its schema: the tree's names, quoted
  // part by part ("*" is the one schema of an engine without schemas).
  source->SchemaName = GetParam().engine == Engine::PG      ? QStringLiteral("public")
                       : GetParam().engine == Engine::MySQL ? QString::fromStdString(zelqo_test::MariaServer().database)
                                                            : QStringLiteral("*");
  auto moved = transfer_test::RunTransfer(std::move(source), TableSide(dst_));
  ASSERT_TRUE(moved->Success) << moved->ErrMsg.toStdString();
  EXPECT_EQ(Cells(Select(Ordered(dst_))), Cells(Select(Ordered(src_))));

  Run("delete from " + dst_);
  const QString file = QString::fromStdString(dir_.file("rows.sql"));
  auto statements = FileSide(TF::tfSQLInsert, file);
  // The statements name dst_, so running the file fills the destination rather than the source.
  statements->Tablename = CatalogName(dst_);
  auto written = transfer_test::RunTransfer(QuerySide(Ordered(src_)), std::move(statements));
  ASSERT_TRUE(written->Success) << written->ErrMsg.toStdString();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray text = f.readAll();
  // The statement file starts with a UTF-8 byte-order mark. It is stripped before the text is
  // handed to dbc::Script as SQL.
  ASSERT_TRUE(text.startsWith("\xEF\xBB\xBF"));
  text.remove(0, 3);
  dbc::Script script(*conn_);
  std::string errors;
  // Script errors are gathered so that a failed execute shows every server message.
  script.callbacks().error = [&](const dbc::Error &e) { errors += e.message() + "\n"; };
  EXPECT_TRUE(script.execute(std::string_view(text.constData(), static_cast<std::size_t>(text.size())))) << errors;
  EXPECT_EQ(Cells(Select(Ordered(dst_))), Cells(Select(Ordered(src_))));
}

// A query target: the rows go into the one table its query reads, into the query's
// columns only; the others stay NULL.
TEST_P(TransferEngines, AQueryTargetFillsTheTableItsQueryReads) {
  {
    SCOPED_TRACE("a file into a query target");
    const QString file = QString::fromStdString(dir_.file("rows.csv"));
    auto out = transfer_test::RunTransfer(QuerySide(Ordered(src_)), FileSide(TF::tfFileCSV, file));
    ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();
    auto into = Side(TT::ttConnection, TF::tfConnectionQuery);
    // The query's where and order by choose the table but do not filter what is inserted: every
    // row of the file must arrive.
    into->SQL = QString::fromStdString("select * from " + dst_ + " where id > 0 order by id");
    auto in = transfer_test::RunTransfer(FileSide(TF::tfFileCSV, file), std::move(into));
    ASSERT_TRUE(in->Success) << in->ErrMsg.toStdString();
    EXPECT_EQ(Cells(Select(Ordered(dst_))), Cells(Select(Ordered(src_))));
  }
  {
    SCOPED_TRACE("a table into a query target of some columns");
    Run("delete from " + dst_);
    auto into = Side(TT::ttConnection, TF::tfConnectionQuery);
    // The query names only three columns, and in another order than the table's. The check below
    // compares just those three by name.
    into->SQL = QString::fromStdString("select tx, id, vc from " + dst_);
    auto moved = transfer_test::RunTransfer(TableSide(src_), std::move(into));
    ASSERT_TRUE(moved->Success) << moved->ErrMsg.toStdString();
    const std::string some = "select id, vc, tx from ";
    EXPECT_EQ(Cells(Select(some + dst_ + " order by id")), Cells(Select(some + src_ + " order by id")));
    // Columns outside the query must stay NULL; i2 and bin are checked as samples.
    EXPECT_EQ(Cells(Select("select count(*) from " + dst_ + " where i2 is not null or bin is not null")),
              (std::vector<std::vector<std::string>>{{"0"}}));
  }
  {
    SCOPED_TRACE("a query that reads no single table is refused before any row");
    Run("delete from " + dst_);
    auto into = Side(TT::ttConnection, TF::tfConnectionQuery);
    // A join reads two tables. The target is refused, and the count that follows shows no row was
    // written.
    into->SQL = QString::fromStdString("select * from " + dst_ + " a join " + src_ + " b on a.id = b.id");
    auto refused = transfer_test::RunTransfer(TableSide(src_), std::move(into));
    EXPECT_FALSE(refused->Success);
    EXPECT_TRUE(refused->ErrMsg.contains(QStringLiteral("must read exactly one table"))) << refused->ErrMsg.toStdString();
    EXPECT_EQ(Cells(Select("select count(*) from " + dst_)), (std::vector<std::vector<std::string>>{{"0"}}));
  }
}

TEST_P(TransferEngines, ADefinitionsSeparatorAndFormatsWriteAndReadBackTheSameRows) {
  // A custom definition with ';' between fields, a comma as the decimal mark and a
  // day-month-name-year date. It is used for the export, for the import and for the failing read
  // at the end.
  TSQLTaskDataTransporterDataDefinition definition;
  definition.RecordFormat = TSQLTaskDataTransporterDataDefinitionRecordFormat::ddrfCustom;
  definition.Separator = QChar(';');
  definition.FormatSettings.ShortDateFormat = QStringLiteral("d MMM yyyy");
  definition.FormatSettings.ShortTimeFormat = QStringLiteral("HH:mm:ss");
  definition.FormatSettings.DecimalSeparator = QChar(',');
  const QString file = QString::fromStdString(dir_.file("rows.csv"));
  auto target = FileSide(TF::tfFileCSV, file);
  target->DataDefinition = &definition;
  auto out = transfer_test::RunTransfer(QuerySide(Ordered(src_)), std::move(target));
  ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();

  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // Either case of column names is accepted, since the engines may report unquoted names in
  // different cases.
  EXPECT_TRUE(bytes.startsWith("ID;I2;I8;NUM;F8;B;D;T;TS;VC;TX;BIN\r\n") ||
              bytes.startsWith("id;i2;i8;num;f8;b;d;t;ts;vc;tx;bin\r\n"))
      << bytes.left(80).toStdString();
  // With ';' as the separator, the comma decimals need no quotes.
  EXPECT_TRUE(bytes.contains(";12345,678;3,141592653589793;")) << bytes.toStdString();
  // The timestamp is written with the definition's date format followed by the time and its half
  // second. The ISO date must appear nowhere.
  EXPECT_TRUE(bytes.contains(";29 Feb 2024;13:05:09;28 Jul 2024 13:05:09.5;")) << bytes.toStdString();
  EXPECT_FALSE(bytes.contains("2024-02-29"));

  auto back = FileSide(TF::tfFileCSV, file);
  back->DataDefinition = &definition;
  auto in = transfer_test::RunTransfer(std::move(back), TableSide(dst_));
  ASSERT_TRUE(in->Success) << in->ErrMsg.toStdString();
  EXPECT_EQ(Cells(Select(Ordered(dst_))), Cells(Select(Ordered(src_))));

  // A text that does not match the definition's formats is named, not guessed at.
  f.close();
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("id;d\r\n1;2024-02-30\r\n");
  f.close();
  Run("delete from " + dst_);
  auto wrong = FileSide(TF::tfFileCSV, file);
  wrong->DataDefinition = &definition;
  auto failed = transfer_test::RunTransfer(std::move(wrong), TableSide(dst_));
  EXPECT_FALSE(failed->Success);
  EXPECT_TRUE(failed->ErrMsg.contains(QStringLiteral("Row 1, column ")) &&
              failed->ErrMsg.contains(QStringLiteral("\"2024-02-30\" does not match the file's date format \"d MMM yyyy\"")))
      << failed->ErrMsg.toStdString();
}

// Rows go into a table in batches (COPY on PostgreSQL, statements of many rows on
// MariaDB): texts and bytes that mean something in the batch's own format arrive as
// they were, from a table and from a file; a row the server refuses is named by its
// number in the run, also past the first batch, and nothing of the run stays.
TEST_P(TransferEngines, BatchedRowsKeepHostileValuesAndNameTheRowTheServerRefuses) {
  const Engine e = GetParam().engine;
  const std::string hostile = "tr_hostile_" + Suffix(), into = "tr_hostile_in_" + Suffix();
  // Firebird gets a varchar(200) for the texts instead of a text blob; the three engines otherwise
  // keep the same three columns.
  const std::string ddl = e == Engine::PG      ? " (id integer primary key, tx text, bin bytea)"
                          : e == Engine::MySQL ? " (id int primary key, tx text, bin blob) character set utf8mb4"
                                               : " (id integer not null primary key, tx varchar(200) character set utf8,"
                                                 " bin blob sub_type binary)";
  DropQuietly({hostile, into});
  for (const std::string &t : {hostile, into}) Run("create table " + t + ddl);
  auto drop = qScopeGuard([&] { DropQuietly({hostile, into}); });
  // Values that mean something to a batch format: tabs, line breaks, backslashes, and the \N and
  // \. markers of PostgreSQL's COPY text format. They sit beside NULL and an empty text.
  const std::optional<std::string> texts[] = {
      "a\tb", "line1\nline2\r\nline3\r", "back\\slash\\", "\\N", std::nullopt, "", "\\.", "\\\\x41", "\\x41",
      " outer blanks ", "Grüße\t☃ 日本\\n", "end with backslash\\", "\t", "\n", "\\",
  };
  // The explicit length 6 keeps the embedded NUL byte, which a C string would end at. The list
  // also holds an empty value, NULL and the two COPY markers as bytes.
  const std::optional<std::string> bytes[] = {std::string("\\\t\n\r\0\xff", 6), std::string(), std::nullopt,
                                              std::string("\\N"), std::string("\\.")};
  int id = 0;
  for (const auto &text : texts) {
    dbc::Query q(*conn_);
    q.set_sql("insert into " + hostile + " (id, tx, bin) values (:p1, :p2, :p3)");
    q.params()[0].set_int(++id);
    if (text) q.params()[1].set(*text);
    q.params()[2].data_type = dbc::FieldType::ftBlob;
    // The byte values cycle by id modulo five: id 1 takes the empty value, id 2 NULL, and id 5 the
    // six raw bytes.
    const auto &b = bytes[static_cast<std::size_t>(id) % std::size(bytes)];
    if (b) q.params()[2].set(*b);
    q.execute();
  }
  const std::string ordered = "select * from " + hostile + " order by id";
  const std::string back = "select * from " + into + " order by id";
  // One snapshot of the source serves all three routes below.
  const auto source = Cells(Select(ordered));
  {
    SCOPED_TRACE("table to table");
    auto moved = transfer_test::RunTransfer(TableSide(hostile), TableSide(into));
    ASSERT_TRUE(moved->Success) << moved->ErrMsg.toStdString();
    EXPECT_EQ(Cells(Select(back)), source);
  }
  {
    SCOPED_TRACE("into a view of the table");
    Run("delete from " + into);
    const std::string view = "tr_hostile_v_" + Suffix();
    DropQuietly({view}, "view");
    Run("create view " + view + " as select id, tx, bin from " + into);
    auto moved = transfer_test::RunTransfer(TableSide(hostile), TableSide(view));
    // The view is dropped before the assertion, so a failed run does not leave it behind.
    Run("drop view " + view);
    ASSERT_TRUE(moved->Success) << moved->ErrMsg.toStdString();
    EXPECT_EQ(Cells(Select(back)), source);
  }
  {
    SCOPED_TRACE("through a CSV file");
    Run("delete from " + into);
    const QString file = QString::fromStdString(dir_.file("hostile.csv"));
    auto out = transfer_test::RunTransfer(QuerySide(ordered), FileSide(TF::tfFileCSV, file));
    ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();
    auto in = transfer_test::RunTransfer(FileSide(TF::tfFileCSV, file), TableSide(into));
    ASSERT_TRUE(in->Success) << in->ErrMsg.toStdString();
    EXPECT_EQ(Cells(Select(back)), source);
  }
  // 2,500 rows, one of them refused: a text where a number belongs, or a key again.
  struct Refused {
    const char *what;
    int row;
    std::string value;
  };
  // Both bad rows lie past the first thousand, so the row number must count the whole run, not one
  // batch.
  const Refused refused[] = {{"a text for a number", 1700, "x1700"}, {"a key again", 1800, "5"}};
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.what);
    Run("delete from " + into);
    std::string csv = "id,tx\n";
    for (int i = 1; i <= 2500; ++i) csv += (i == r.row ? r.value : std::to_string(i)) + ",v" + std::to_string(i) + "\n";
    const std::string file = dir_.file("refused.csv");
    {
      QFile f(QString::fromStdString(file));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(csv.data(), static_cast<qint64>(csv.size()));
    }
    auto in = transfer_test::RunTransfer(FileSide(TF::tfFileCSV, QString::fromStdString(file)), TableSide(into));
    EXPECT_FALSE(in->Success);
    EXPECT_TRUE(in->ErrMsg.contains(QStringLiteral("\r\nRow %1: ").arg(r.row))) << in->ErrMsg.toStdString();
    // Nothing of the run stays, not even the batches before the refused row.
    EXPECT_EQ(Select("select * from " + into).row_count(), 0);
  }
}

// ---- named blobs: one file per row, named by the first column, holding the second

std::string BlobDdl(Engine e, const std::string &table) {
  // MariaDB needs longblob because a plain blob holds at most 64 KiB, and InsertBig writes more
  // than a megabyte. The name column holds full paths in the test folder.
  const char *blob = e == Engine::PG ? "bytea" : e == Engine::MySQL ? "longblob" : "blob sub_type binary";
  return "create table " + table + " (id integer not null primary key, name varchar(400), data " + blob + ")";
}

// Limits the size of every file the process writes while it lives; the writes past
// the limit fail instead of ending the process.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored so a write past the limit fails with an error the writer can report,
  // instead of killing the test. Only the soft limit changes; the hard limit is kept.
  explicit FileSizeLimit(rlim_t aBytes) {
    getrlimit(RLIMIT_FSIZE, &fOld);
    fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = fOld;
    limit.rlim_cur = aBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // Restores the old limit and the old signal handler, so later tests write files of any size
    // again.
    setrlimit(RLIMIT_FSIZE, &fOld);
    std::signal(SIGXFSZ, fOldHandler);
  }

 private:
  rlimit fOld{};
  void (*fOldHandler)(int) = nullptr;
};

// Adds a table of (id, name, data) beside the base fixture's tables. Its TearDown drops that table
// before the base drops its own.
class NamedBlobs : public TransferEngines {
 protected:
  void SetUp() override {
    TransferEngines::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    blobs_ = "tr_blob_" + Suffix();
    DropQuietly({blobs_});
    Run(BlobDdl(GetParam().engine, blobs_));
  }
  void TearDown() override {
    if (conn_ && conn_->connected()) DropQuietly({blobs_});
    TransferEngines::TearDown();
  }

  void Insert(int aId, const std::string &aName, std::optional<std::string> aData) {
    dbc::Query q(*conn_);
    q.set_sql("insert into " + blobs_ + " (id, name, data) values (:p1, :p2, :p3)");
    q.params()[0].set_int(aId);
    q.params()[1].set(aName);
    q.params()[2].data_type = dbc::FieldType::ftBlob;
    // A missing value clears the parameter, which stores NULL.
    if (aData) q.params()[2].set(*aData);
    else q.params()[2].clear();
    q.execute();
  }

  // A row whose blob of more than a megabyte of "x" is made by the engine (Firebird
  // takes no parameter that long).
  void InsertBig(int aId, const std::string &aName) {
    // The row is made with an empty blob first and grown by the engine.
    Insert(aId, aName, std::string());
    const std::string where = " where id = " + std::to_string(aId);
    switch (GetParam().engine) {
      case Engine::PG: Run("update " + blobs_ + " set data = convert_to(repeat('x', 1280000), 'UTF8')" + where); break;
      case Engine::MySQL: Run("update " + blobs_ + " set data = repeat('x', 1280000)" + where); break;
      case Engine::FB:
        // Firebird's 8,000 characters are doubled eight times: 8,000 × 256 = 2,048,000 bytes. The
        // other engines write 1,280,000 bytes. Both are above the 1 MiB limit used later.
        Run("update " + blobs_ + " set data = lpad('', 8000, 'x')" + where);
        for (int i = 0; i < 8; ++i) Run("update " + blobs_ + " set data = data || data" + where);
        break;
    }
  }

  std::unique_ptr<TSQLTaskDataTransporterResponse> Export(const std::string &aSQL, bool aAbort = false) {
    return transfer_test::RunTransfer(QuerySide(aSQL), Side(TT::ttFile, TF::tfFileNamedBlob), progress_.id(), aAbort);
  }

  // The payloads the run posted, in order.
  std::vector<std::unique_ptr<TSQLTaskDataTransporterDataExchange>> Payloads() {
    std::vector<std::unique_ptr<TSQLTaskDataTransporterDataExchange>> out;
    msg::Message m;
    while (progress_.next(m, 0ms)) out.push_back(m.take<TSQLTaskDataTransporterDataExchange>());
    return out;
  }

  static std::string Bytes(const std::string &aFile) {
    QFile f(QString::fromStdString(aFile));
    // "<missing>" keeps a file that cannot be opened apart from one that is empty.
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
  }
  static void Write(const std::string &aFile, const std::string &aBytes) {
    QFile f(QString::fromStdString(aFile));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes.data(), static_cast<qint64>(aBytes.size()));
  }
  // Names of the files written in the folder: a temporary file left behind shows up here.
  QStringList Folder() const {
    // Sorted file names, except the Firebird database file the fixture opens in the same folder.
    // The negative lookahead drops only the exact name transfer.fdb.
    return QDir(QString::fromStdString(dir_.path())).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name).filter(
        QRegularExpression(QStringLiteral("^(?!transfer\\.fdb$)")));
  }
  std::string Query(const char *aWhere = "") const {
    // Exactly two columns, name then data, the shape the named-blob export takes.
    return "select name, data from " + blobs_ + " " + aWhere + " order by id";
  }

  std::string blobs_;
  transfer_test::ProgressQueue progress_;
};

TEST_P(NamedBlobs, EveryRowBecomesItsFileAndTheRunReportsIt) {
  std::string all;
  // Every byte value from 0 to 255 once, so any translation of bytes would show.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  const std::string a = dir_.file("a.bin"), b = dir_.file("b.bin"), c = dir_.file("c.bin");
  Insert(1, a, all);
  Insert(2, b, std::string());
  Insert(3, c, std::nullopt);
  // The old content of b must be replaced whole by the empty blob, not kept in part.
  Write(b, "old contents");  // replaced whole

  auto done = Export(Query());
  EXPECT_TRUE(done->Success) << done->ErrMsg.toStdString();
  EXPECT_EQ(Bytes(a), all);
  EXPECT_EQ(Bytes(b), "");
  // A NULL blob gives an empty file, the same as an empty blob.
  EXPECT_EQ(Bytes(c), "");
  EXPECT_EQ(Folder(), (QStringList{"a.bin", "b.bin", "c.bin"}));
  // The files read back into the table give the same bytes as the rows they came from.
  dbc::Dataset rows = Select(Query());
  for (std::int64_t r = 0; r < rows.row_count(); ++r)
    EXPECT_EQ(Bytes(rows.as_string(r, 0)), rows.is_null(r, 1) ? "" : std::string(rows.as_text(r, 1)));
  auto payloads = Payloads();
  ASSERT_GE(payloads.size(), 2u);
  // The first payload has Status 0 and the last reports "Done" with the count of rows written.
  EXPECT_EQ(payloads.front()->Status, 0);  // the start
  EXPECT_EQ(payloads.back()->StatusStr, QStringLiteral("Done"));
  EXPECT_EQ(payloads.back()->RecordCount, 3);

  // A query that returns no rows still succeeds and reports a count of zero.
  auto empty = Export(Query("where id > 100"));
  EXPECT_TRUE(empty->Success);
  EXPECT_EQ(Payloads().back()->RecordCount, 0);
}

TEST_P(NamedBlobs, FailuresAndAnAbortLeaveTheOldFilesAndNoPartOfANewOne) {
  // The file for lost sits in a missing subfolder, so it cannot be created.
  const std::string a = dir_.file("a.bin"), big = dir_.file("big.bin"), lost = dir_.file("gone/c.bin");
  Insert(1, a, std::string("new a"));
  InsertBig(2, big);
  Insert(3, lost, std::string("c"));
  Write(a, "old a");
  Write(big, "old big");
  // The snapshot holds a.bin and big.bin. Every case must end with exactly these files, so no
  // temporary file may be left.
  const QStringList before = Folder();

  {
    SCOPED_TRACE("an abort at the first row swaps no file in");
    auto aborted = Export(Query(), true);
    EXPECT_FALSE(aborted->Success);
    EXPECT_EQ(Payloads().back()->StatusStr, QStringLiteral("Aborted"));
    EXPECT_EQ(Bytes(a), "old a");
    EXPECT_EQ(Folder(), before);
  }
  {
    SCOPED_TRACE("a file that cannot be written goes to the error list and the run goes on");
    std::unique_ptr<TSQLTaskDataTransporterResponse> listed;
    {
      // The limit lasts only for this block. a's five bytes fit, while the big blob's write fails,
      // so big.bin keeps its old bytes while a is replaced.
      const FileSizeLimit limit(1 << 20);
      listed = Export(Query("where id < 3"));
    }
    EXPECT_TRUE(listed->Success);
    EXPECT_TRUE(listed->ErrMsg.startsWith(QStringLiteral("Error writing \"%1\": ").arg(QString::fromStdString(big))))
        << listed->ErrMsg.toStdString();
    EXPECT_EQ(Payloads().back()->StatusStr, QStringLiteral("Done"));
    EXPECT_EQ(Bytes(a), "new a");
    EXPECT_EQ(Bytes(big), "old big");
    EXPECT_EQ(Folder(), before);
  }
  {
    SCOPED_TRACE("a file that cannot be made ends the run as an error");
    // The case before replaced a, so its old contents are written again before the next run.
    Write(a, "old a");
    // Leaves out the big row, so only a and the file that cannot be made are exported.
    auto failed = Export(Query("where id <> 2"));
    EXPECT_FALSE(failed->Success);
    EXPECT_TRUE(failed->ErrMsg.contains(QString::fromStdString(lost))) << failed->ErrMsg.toStdString();
    EXPECT_EQ(Payloads().back()->StatusStr, QStringLiteral("Error"));
    EXPECT_EQ(Folder(), before);
  }
  {
    SCOPED_TRACE("a query of three columns is refused before any file");
    Write(a, "old a");
    auto refused = Export("select name, data, id from " + blobs_);
    EXPECT_FALSE(refused->Success);
    EXPECT_TRUE(refused->ErrMsg.startsWith(QStringLiteral("Invalid query. Only two fields allowed")));
    auto payloads = Payloads();
    // A refused query posts only the start and the end payloads. The end payload has Status 9, and
    // no file is touched.
    ASSERT_EQ(payloads.size(), 2u);  // the start and the end
    EXPECT_EQ(payloads.back()->Status, 9);
    EXPECT_EQ(Bytes(a), "old a");
  }
}

// Both suites run once for each engine case and are named by EngineParamName.
INSTANTIATE_TEST_SUITE_P(Engines, NamedBlobs, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

INSTANTIATE_TEST_SUITE_P(Engines, TransferEngines, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

}  // namespace
