// The worker's batch move (1552): a table read on the worker's own connection goes
// to a ";"-separated file with its header, the window sees the new row and its end;
// the SQL writer fills tables whose names need quotes; a task without a reader, or
// with a query of two statements or a file without a name, ends its row as an error.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <functional>

#include "database/worker/sql_worker_fixture.h"
#include "requests/SQL.Tasks.DataTransporter.classes.h"
#include "support/test_targets.h"

namespace sqlworker_test {

namespace {
// The worker's messages for one task, up to its ready notice.
std::vector<msg::Message> RunTask(msg::QueueWindow &aWindow, msg::ThreadId aWorker,
                                  std::unique_ptr<TrdbmsSQLIPCBatchMove> aTask) {
  // The window's handle must go on the task before it is moved into the payload, because aTask is
  // empty after the move; the worker sends every reply for this task to that handle.
  aTask->RequestHandle = aWindow.handle();
  std::unique_ptr<msg::Payload> payload = std::move(aTask);
  // A failed post is only an expectation, so the loop below still runs and ends when next gives
  // up, returning whatever arrived instead of hanging.
  EXPECT_TRUE(msg::post_thread(aWorker, WM_SQLIPC_BATCHMOVE, 0, 0, std::move(payload)));
  std::vector<msg::Message> got;
  msg::Message m;
  while (aWindow.next(m, 60s)) {
    // A state message with lParam 0 counts as the ready notice. The test is made before m is moved
    // into the vector, because m is moved-from afterwards. The notice is kept as the last element,
    // which is why callers read the end report at size minus two.
    const bool ready = m.msg == WM_SQLIPC_STATE && m.lParam == 0;
    got.push_back(std::move(m));
    if (ready) break;
  }
  return got;
}
}  // namespace

// Two rows are moved, one of them holding the separator, by a table reader with no connection
// settings of its own. The test then checks the order of the messages, the end report and the
// exact bytes of the file.
TEST_P(Worker, BatchMoveWritesATableToAFileAndReportsToTheWindow) {
  const QString table = Unique("bm_src");
  // The drop comes first and its result is ignored, so a table left behind by an aborted earlier
  // run does not make the create fail.
  Query(QStringLiteral("drop table ") + table);
  auto made = Query(QStringLiteral("create table %1 (id integer, name varchar(20))").arg(table));
  ASSERT_TRUE(made && made->Success) << (made ? made->ErrorMessage.toStdString() : "");
  // The value 'a;b' contains the ";" separator, so the writer has to quote it in the file.
  Query(QStringLiteral("insert into %1 values (1, 'a;b')").arg(table));
  Query(QStringLiteral("insert into %1 values (2, 'plain')").arg(table));

  const QString file = QString::fromStdString(dir_.file("bm.csv"));
  auto task = std::make_unique<TrdbmsSQLIPCBatchMove>();
  task->fID = 7;
  auto reader = std::make_unique<TrdbmsBatchMoveTableReader>();
  // Firebird keeps unquoted names in capitals, so its reader gets the upper-case name; the other
  // engines get the name as it was created.
  reader->fTablename = GetParam().engine == Engine::FB ? table.toUpper() : table;
  task->fReader = std::move(reader);
  auto writer = std::make_unique<TrdbmsBatchMoveCSVWriter>();
  writer->fFileName = file;
  task->fWriter = std::move(writer);
  const std::vector<msg::Message> got = RunTask(window_, worker_, std::move(task));
  // The table is dropped before any assertion, so a failing check below still leaves nothing
  // behind.
  Query(QStringLiteral("drop table ") + table);

  // At least four messages are expected: one before the new row, the new row, its end and the
  // ready notice; got[0] is not inspected.
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[1].msg, 0x504u);
  EXPECT_EQ(got[1].lParam, 0);
  // The message just before the ready notice carries the exchange with the final status.
  // dynamic_cast gives null for any other payload type, and the assert catches that.
  auto *last = dynamic_cast<TSQLTaskDataTransporterDataExchange *>(got[got.size() - 2].object.get());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->ID, 7u);
  EXPECT_EQ(last->StatusStr, QStringLiteral("Done"));
  // Only data rows are counted: the two inserts, without the header.
  EXPECT_EQ(last->RecordCount, 2);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The header follows the catalog's letter case: capitals on Firebird, lower case as created
  // elsewhere. Every line ends with a bare "\n".
  const QByteArray header = GetParam().engine == Engine::FB ? "ID;NAME\n" : "id;name\n";
  // Only the field holding ";" is wrapped in double quotes, so the row (1,'a;b') becomes 1;"a;b"
  // while 2;plain and the integers stay bare.
  EXPECT_EQ(f.readAll(), header + "1;\"a;b\"\n2;plain\n");
}

// The SQL writer goes into tables whose names need the dialect's quotes, and into
// schema-qualified ones. The tables with fixed names are temporary on the servers,
// so they belong to the worker's session alone; the reader connects apart.
TEST_P(Worker, TheSQLWriterFillsTablesWhoseNamesNeedQuotes) {
  const Engine e = GetParam().engine;
  const QString src = Unique("bmq_src");
  const QString pid = QString::number(QCoreApplication::applicationPid());
  const QString columns = QStringLiteral(" (id integer not null primary key, v varchar(20))");
  // Every cleanup statement is gathered here, starting with the source table, and all of them run
  // at the end through Query, so a failing drop is ignored.
  QStringList drops{QStringLiteral("drop table ") + src};
  Query(drops.front());
  Run(QStringLiteral("create table ") + src + columns);
  Run(QStringLiteral("insert into %1 values (1, 'a;b')").arg(src));
  // The null and the value with leading and trailing spaces check that both survive the move
  // unchanged.
  Run(QStringLiteral("insert into %1 values (2, null)").arg(src));
  Run(QStringLiteral("insert into %1 values (3, ' x y ')").arg(src));

  // The targets as the query names them.
  QStringList targets;
  // Firebird gets a plain create table; the server engines get temporary tables, which is why
  // these three targets never enter drops.
  const QString temporary = e == Engine::FB ? QStringLiteral("create table ") : QStringLiteral("create temporary table ");
  // MySQL/MariaDB quotes names with backticks; the other engines use double quotes.
  const QString q = e == Engine::MySQL ? QStringLiteral("`") : QStringLiteral("\"");
  // Each of the three names needs quoting for a different reason: mixed case that would otherwise
  // fold, a reserved word, and an embedded space.
  for (const char *name : {"Ap_Mixed", "order", "my table"}) {
    targets << q + QLatin1String(name) + q;
    // targets.back() is the name just added, so each table is created under exactly the string the
    // writer's query will later use.
    Run(temporary + targets.back() + columns);
  }
  if (e != Engine::FB) {
    QString plainSchema, quotedSchema;
    if (e == Engine::PG) {
      // PostgreSQL gets two fresh schemas named after the process id, one plain and one that needs
      // quotes for its capitals and spaces. Their cascade drops at the end also remove the tables
      // inside them.
      plainSchema = QStringLiteral("zq_bmq_") + pid;
      quotedSchema = QStringLiteral("\"Zq Bmq %1\"").arg(pid);
      for (const QString &schema : {plainSchema, quotedSchema}) {
        Query(QStringLiteral("drop schema if exists %1 cascade").arg(schema));
        Run(QStringLiteral("create schema ") + schema);
        drops << QStringLiteral("drop schema %1 cascade").arg(schema);
      }
    } else {
      // On MariaDB the schema is the test database itself, written once bare and once quoted.
      plainSchema = QString::fromStdString(Config().database);
      quotedSchema = q + plainSchema + q;
    }
    // With pid 4242 on PostgreSQL, the two extra targets are zq_bmq_4242.bmq_q_4242 and "Zq Bmq
    // 4242"."Bmq Q 4242".
    targets << plainSchema + QStringLiteral(".bmq_q_") + pid
            << quotedSchema + QStringLiteral(".%1Bmq Q %2%1").arg(q, pid);
    // mid(3) skips the three temporary tables, so only the schema-qualified targets are created
    // here as ordinary tables.
    for (const QString &t : targets.mid(3)) {
      Query(QStringLiteral("drop table ") + t);
      Run(QStringLiteral("create table ") + t + columns);
      // On PostgreSQL the schema cascade already removes these tables, so only MariaDB needs a
      // drop for each table.
      if (e == Engine::MySQL) drops << QStringLiteral("drop table ") + t;
    }
  }

  // The source as read back through the worker is the reference that every target is compared
  // with, cell by cell.
  const auto expected = Query(QStringLiteral("select id, v from %1 order by id").arg(src));
  ASSERT_TRUE(expected && expected->Success && !expected->Execution->Info.empty());
  for (const QString &target : targets) {
    SCOPED_TRACE(target.toStdString());
    auto task = std::make_unique<TrdbmsSQLIPCBatchMove>();
    auto reader = std::make_unique<TrdbmsBatchMoveTableReader>();
    TrdbmsConnectionParams_Server server;
    TrdbmsConnectionParams_Database database;
    // The reader gets a fresh set of parameters filled from the same test target and fbFile_ that
    // the fixture's own connection request uses.
    zelqo_test::FillTestTarget(GetParam().name, server, database, fbFile_);
    reader->SetConnectionSettings(server, database);
    reader->fTablename = e == Engine::FB ? src.toUpper() : src;
    task->fReader = std::move(reader);
    auto writer = std::make_unique<TrdbmsBatchMoveSQLWriter>();
    // The SQL writer is given only a select that names the target and its columns, not an insert
    // statement.
    writer->fSQL = QStringLiteral("select id, v from ") + target;
    task->fWriter = std::move(writer);
    const std::vector<msg::Message> got = RunTask(window_, worker_, std::move(task));
    ASSERT_GE(got.size(), 2u);
    auto *end = dynamic_cast<TSQLTaskDataTransporterDataExchange *>(got[got.size() - 2].object.get());
    ASSERT_TRUE(end);
    EXPECT_EQ(end->StatusStr, QStringLiteral("Done")) << end->ErrMsg.toStdString();
    // The read-back goes through the worker's session, since the temporary targets exist only
    // there.
    const auto rows = Query(QStringLiteral("select id, v from %1 order by id").arg(target));
    ASSERT_TRUE(rows && rows->Success && !rows->Execution->Info.empty()) << (rows ? rows->ErrorMessage.toStdString() : "");
    // Both sides order by id, so comparing the whole grids also checks that the rows line up.
    EXPECT_EQ(zelqo_test::Cells(*rows->Execution->Info[0]->Data), zelqo_test::Cells(*expected->Execution->Info[0]->Data));
  }
  // The temporary targets are not dropped here; they go away with the worker's session.
  for (const QString &drop : drops) Query(drop);
}

// A reader and a writer on the worker's one connection: the rows still unread when the
// writer sends its first statement must arrive all the same. More rows than the
// reader's step, a batch and a commit, so every engine's way of streaming a result is
// in the way of the writer's statements.
TEST_P(Worker, AReaderAndAWriterOnTheWorkersConnectionMoveEveryRow) {
  const Engine e = GetParam().engine;
  // The digits table holds 0 to 9, and a fourfold cross join of it yields the 10,000 source rows.
  const QString digits = Unique("bms_d"), src = Unique("bms_src"), dst = Unique("bms_dst");
  const QString columns = QStringLiteral(" (id integer not null primary key, v integer, t varchar(20))");
  for (const QString &t : {digits, src, dst}) Query(QStringLiteral("drop table ") + t);
  Run(QStringLiteral("create table %1 (i integer)").arg(digits));
  for (int i = 0; i < 10; ++i) Run(QStringLiteral("insert into %1 values (%2)").arg(digits).arg(i));
  Run(QStringLiteral("create table ") + src + columns);
  Run(QStringLiteral("create table ") + dst + columns);
  // 10,000 rows, with a text that differs from row to row.
  const QString text = e == Engine::MySQL ? QStringLiteral("cast(b.i * 37 + c.i as char(10))")
                                          : QStringLiteral("cast(b.i * 37 + c.i as varchar(10))");
  // The four digits give ids from 1 to 10000. For a=0, b=2, c=5, d=3 the row is id 254,
  // v=(0+6+3)*11+5=104, and t="79" from 2*37+5.
  Run(QStringLiteral("insert into %1 (id, v, t) select a.i * 1000 + b.i * 100 + c.i * 10 + d.i + 1, "
                     "(a.i * 7 + b.i * 3 + d.i) * 11 + c.i, %2 from %3 a, %3 b, %3 c, %3 d")
          .arg(src, text, digits));
  // One row of five aggregates sums up the table: its row count, its ids, and v and the length of
  // t each weighted by id. A failed read returns an empty grid, so the comparison fails instead of
  // indexing into nothing.
  const auto checksum = [&](const QString &table) {
    auto answer = Query(QStringLiteral("select count(*), sum(id), sum(id * v), "
                                       "sum(id * char_length(t)), count(distinct t) from ") + table);
    const bool read = answer && answer->Success && !answer->Execution->Info.empty() && answer->Execution->Info[0]->Data;
    EXPECT_TRUE(read) << (answer ? answer->ErrorMessage.toStdString() : "");
    return read ? zelqo_test::Cells(*answer->Execution->Info[0]->Data)
               : std::vector<std::vector<std::string>>{};
  };
  const auto expected = checksum(src);
  // An aggregate query returns exactly one row, and its first cell being 10000 confirms the
  // insert.
  ASSERT_EQ(expected.size(), 1u);
  ASSERT_EQ(expected[0][0], "10000");

  const QString srcName = e == Engine::FB ? src.toUpper() : src, dstName = e == Engine::FB ? dst.toUpper() : dst;
  // Each case holds factories rather than drivers, because a task takes ownership of its drivers
  // and every run needs new ones.
  struct Case {
    const char *name;
    std::function<std::unique_ptr<TrdbmsBatchMoveDriver>()> reader, writer;
  };
  const std::vector<Case> cases = {
      {"table to table",
       [&] {
         auto r = std::make_unique<TrdbmsBatchMoveTableReader>();
         r->fTablename = srcName;
         return std::unique_ptr<TrdbmsBatchMoveDriver>(std::move(r));
       },
       [&] {
         // The destination side of the first case uses the same table-driver type as the reader,
         // pointed at the destination table.
         auto w = std::make_unique<TrdbmsBatchMoveTableReader>();
         w->fTablename = dstName;
         return std::unique_ptr<TrdbmsBatchMoveDriver>(std::move(w));
       }},
      {"query to the SQL writer",
       [&] {
         auto r = std::make_unique<TrdbmsBatchMoveSQLReader>();
         // Inside SQL text the lower-case name works on Firebird too, since unquoted names fold
         // there; only the reader's query orders by id.
         r->fSQL = QStringLiteral("select id, v, t from %1 order by id").arg(src);
         return std::unique_ptr<TrdbmsBatchMoveDriver>(std::move(r));
       },
       [&] {
         auto w = std::make_unique<TrdbmsBatchMoveSQLWriter>();
         w->fSQL = QStringLiteral("select id, v, t from ") + dst;
         return std::unique_ptr<TrdbmsBatchMoveDriver>(std::move(w));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The destination is emptied before each case, so rows from the first case neither add to the
    // second case's sums nor clash with its primary key.
    Run(QStringLiteral("delete from ") + dst);
    auto task = std::make_unique<TrdbmsSQLIPCBatchMove>();
    task->fReader = c.reader();
    task->fWriter = c.writer();
    const std::vector<msg::Message> got = RunTask(window_, worker_, std::move(task));
    ASSERT_GE(got.size(), 2u);
    auto *end = dynamic_cast<TSQLTaskDataTransporterDataExchange *>(got[got.size() - 2].object.get());
    ASSERT_TRUE(end);
    EXPECT_EQ(end->StatusStr, QStringLiteral("Done")) << end->ErrMsg.toStdString();
    EXPECT_EQ(end->RecordCount, 10000);
    // The destination's aggregates must equal the source's exactly, so every row must have arrived
    // with the same values.
    EXPECT_EQ(checksum(dst), expected);
  }
  for (const QString &t : {digits, src, dst}) Query(QStringLiteral("drop table ") + t);
}

// Without a reader the worker still posts a new row, ends it as an error, and creates no file.
TEST_P(Worker, BatchMoveWithoutReaderEndsAsAnErrorThatSaysSo) {
  auto task = std::make_unique<TrdbmsSQLIPCBatchMove>();
  auto writer = std::make_unique<TrdbmsBatchMoveCSVWriter>();
  writer->fFileName = QString::fromStdString(dir_.file("none.csv"));
  task->fWriter = std::move(writer);
  const std::vector<msg::Message> got = RunTask(window_, worker_, std::move(task));
  ASSERT_EQ(got.size(), 4u);  // busy, the new row, its end, ready
  EXPECT_EQ(got[1].msg, 0x504u);
  EXPECT_EQ(got[1].lParam, 0);
  // With exactly four messages, index 2 is the end report, the one just before the ready notice.
  auto *end = dynamic_cast<TSQLTaskDataTransporterDataExchange *>(got[2].object.get());
  ASSERT_TRUE(end);
  EXPECT_EQ(end->StatusStr, QStringLiteral("Error"));
  EXPECT_TRUE(end->ErrMsg.contains(QStringLiteral("no reader"))) << end->ErrMsg.toStdString();
  // The task fails before anything writes, so the named file never appears.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir_.file("none.csv"))));
}

// A query of more than one statement, or a file without a name, is refused while the
// task is built: the second statement never runs, and a query that draws from a sequence
// draws nothing, as an untouched twin of the sequence shows.
TEST_P(Worker, ASecondStatementOrANamelessFileIsRefusedBeforeTheSourceRuns) {
  const Engine e = GetParam().engine;
  // The twin sequence is created together with seq but never used by any task; it is the baseline
  // for the check at the end.
  const QString table = Unique("bmr_src"), seq = Unique("bmr_seq"), twin = Unique("bmr_twin");
  Query(QStringLiteral("drop table ") + table);
  for (const QString &s : {seq, twin}) {
    // Both sequences are dropped and recreated, so they start from the same value.
    Query(QStringLiteral("drop sequence ") + s);
    Run(QStringLiteral("create sequence ") + s);
  }
  Run(QStringLiteral("create table %1 (id integer)").arg(table));
  Run(QStringLiteral("insert into %1 values (1)").arg(table));
  // Each engine's syntax for taking a sequence's next value; Firebird uses the standard next value
  // for.
  const auto next = [e](const QString &s) {
    return e == Engine::PG      ? QStringLiteral("nextval('%1')").arg(s)
           : e == Engine::MySQL ? QStringLiteral("nextval(%1)").arg(s)
                                : QStringLiteral("next value for %1").arg(s);
  };
  const QString file = QString::fromStdString(dir_.file("refused.csv"));
  // The second statement case hides a ";" inside a string literal, and the real second statement
  // must still be found. The nameless cases draw from seq, with an empty name and a name of spaces
  // only; the blank one also counts as no name.
  struct Case {
    QString sql, fileName;
    const char *why;
  } cases[] = {
      {QStringLiteral("select id from %1; delete from %1").arg(table), file, "more than one statement"},
      {QStringLiteral("select id from %1 where 'x;' <> ''; delete from %1").arg(table), file, "more than one statement"},
      {QStringLiteral("select %1 as n from %2").arg(next(seq), table), QString(), "No file name"},
      {QStringLiteral("select %1 as n from %2").arg(next(seq), table), QStringLiteral("  "), "No file name"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql.toStdString());
    auto task = std::make_unique<TrdbmsSQLIPCBatchMove>();
    auto reader = std::make_unique<TrdbmsBatchMoveSQLReader>();
    reader->fSQL = c.sql;
    task->fReader = std::move(reader);
    auto writer = std::make_unique<TrdbmsBatchMoveCSVWriter>();
    writer->fFileName = c.fileName;
    task->fWriter = std::move(writer);
    const std::vector<msg::Message> got = RunTask(window_, worker_, std::move(task));
    ASSERT_GE(got.size(), 2u);
    auto *end = dynamic_cast<TSQLTaskDataTransporterDataExchange *>(got[got.size() - 2].object.get());
    ASSERT_TRUE(end);
    EXPECT_EQ(end->StatusStr, QStringLiteral("Error"));
    EXPECT_TRUE(end->ErrMsg.contains(QLatin1String(c.why))) << end->ErrMsg.toStdString();
    // The nameless cases give no path, so this check really concerns the two statement cases.
    EXPECT_FALSE(QFile::exists(file));
  }
  // The same read-back logic as the checksum lambda: an empty grid on any failure, with the error
  // message shown.
  const auto value = [this](const QString &aSelect) {
    auto answer = Query(aSelect);
    const bool read = answer && answer->Success && !answer->Execution->Info.empty() && answer->Execution->Info[0]->Data;
    EXPECT_TRUE(read) << (answer ? answer->ErrorMessage.toStdString() : "");
    return read ? zelqo_test::Cells(*answer->Execution->Info[0]->Data) : std::vector<std::vector<std::string>>{};
  };
  // The table still holds its single row, so neither refused delete ran.
  EXPECT_EQ(value(QStringLiteral("select count(*) from ") + table), (std::vector<std::vector<std::string>>{{"1"}}));
  // Had any refused query run, seq would be ahead of twin. Drawing once from each keeps them
  // level, so equal values show that nothing was drawn.
  EXPECT_EQ(value(One(next(seq))), value(One(next(twin)))) << "the source query ran";
  Query(QStringLiteral("drop table ") + table);
  for (const QString &s : {seq, twin}) Query(QStringLiteral("drop sequence ") + s);
}

}  // namespace sqlworker_test
