// Batch-move tasks sent to the SQL manager (1283): each runs on a new worker that has
// no connection of its own, so the table and SQL sides connect with the settings
// they carry. Table to table (also into another engine), query to a file and the
// file back into a table, and the SQL writer's inserts, each with the rows compared;
// a task that fails ends its monitor row as an error with the server's message.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <functional>

#include "database/worker/sql_worker_support.h"
#include "requests/SQL.Tasks.DataTransporter.classes.h"
#include "support/test_names.h"
#include "support/test_targets.h"
#include "worker/rdbms.SQL.IPC.Classes.h"
#include "worker/rdbms.SQL.manager.h"

namespace {

using namespace std::chrono_literals;
using namespace sqlmsg;
using zelqo_test::Engine;
using zelqo_test::EngineCase;
using zelqo_test::Cells;

// Makes the same four-column table on each engine; MySQL gets utf8mb4 and Firebird a utf8 name
// column so the non-ASCII row fits, and Firebird's key is declared not null explicitly.
std::string Ddl(Engine e, const std::string &table) {
  switch (e) {
    case Engine::PG: return "create table " + table + " (id integer primary key, name varchar(40), amount numeric(10,2), d date)";
    case Engine::MySQL:
      return "create table " + table +
             " (id integer primary key, name varchar(40), amount numeric(10,2), d date) character set utf8mb4";
    case Engine::FB:
      return "create table " + table +
             " (id integer not null primary key, name varchar(40) character set utf8, amount numeric(10,2), d date)";
  }
  return {};
}

// Builds a text with a newline inside, spelled with each engine's own string functions, for the
// sixth row.
std::string LineBreak(Engine e) {
  switch (e) {
    case Engine::PG: return "'line1' || chr(10) || 'line2'";
    case Engine::MySQL: return "concat('line1', char(10), 'line2')";
    case Engine::FB: return "'line1' || ascii_char(10) || 'line2'";
  }
  return {};
}

// Rows with what breaks naive files: blanks around a value, the separators, quotes,
// a line break, non-ASCII text, an empty text apart from NULL.
std::vector<std::string> Inserts(Engine e, const std::string &table) {
  const std::string ins = "insert into " + table + " values ";
  return {ins + "(1, 'plain', 12.5, '2024-02-29')",        ins + "(2, ' a;b,\"c\" ', -0.25, '1999-12-31')",
          ins + "(3, 'Grüße ☃', 0, '2024-01-01')",         ins + "(4, null, null, null)",
          ins + "(5, '', 1, '2000-01-01')",                ins + "(6, " + LineBreak(e) + ", 3, '2024-06-30')"};
}

// Another engine that a table can go to: MariaDB for PostgreSQL, else PostgreSQL.
const EngineCase &OtherEngine(Engine e) { return zelqo_test::kEngineCases[e == Engine::PG ? 1 : 0]; }

// Each engine case opens the fixture's connection plus a second connection to the other engine. It
// names the source and target tables after the process id, creates them, fills the source, and
// starts a real SQL manager.
class ManagerBatchMove : public zelqo_test::LiveConnectionTest, public ::testing::WithParamInterface<EngineCase> {
 protected:
  void SetUp() override {
    const Engine e = GetParam().engine;
    // Firebird works on a database file in the temp dir, and Params passes this path on, so the
    // path must be set before Open.
    if (e == Engine::FB) fbFile_ = dir_.file("bm.fdb");
    Open(GetParam().name, Params(e));
    // Open may skip or fail the test, in which case nothing more is set up; TearDown checks each
    // member before using it.
    if (HasFatalFailure() || IsSkipped()) return;
    other_ = std::make_unique<dbc::Connection>(Params(OtherEngine(e).engine));
    try {
      other_->open();
    } catch (const dbc::Error &err) {
      ZELQO_SERVER_UNREACHABLE(OtherEngine(e).name, err.message());
    }
    const std::string pid = std::to_string(QCoreApplication::applicationPid());
    src_ = "mbm_src_" + pid;
    dst_ = "mbm_dst_" + pid;
    for (const std::string &t : {src_, dst_}) Recreate(*conn_, e, t);
    // On the other engine only the target table exists, because the rows always come from the
    // source on the main connection.
    Recreate(*other_, OtherEngine(e).engine, dst_);
    for (const std::string &row : Inserts(e, src_)) Run(row);

    // SetUp waits up to 10 s for the manager's first message to main_, so tasks go only to a
    // manager that is running.
    manager_ = TzyqThread::Create<TrdbmsSQLManager>(main_.handle());
    msg::Message m;
    ASSERT_TRUE(main_.next(m, 10s));
  }

  void TearDown() override {
    if (manager_) {
      // lParam 1 makes the manager end itself as well as its workers, and waitGone then waits
      // until its thread is gone.
      msg::post_thread(manager_, WM_SQLMANAGER_TERMINATE, 0, 1);
      EXPECT_TRUE(sqlworker_test::FakeManager::waitGone(manager_));
    }
    // Drop swallows errors, so tables that were never created do not make TearDown fail.
    if (conn_ && conn_->connected())
      for (const std::string &t : {src_, dst_}) Drop(*conn_, t);
    if (other_ && other_->connected()) Drop(*other_, dst_);
  }

  dbc::Params Params(Engine e) { return zelqo_test::EngineParams(e, fbFile_); }

  static void Exec(dbc::Connection &c, const std::string &sql) {
    dbc::Query q(c);
    q.set_sql(sql);
    q.execute();
  }
  static void Drop(dbc::Connection &c, const std::string &t) {
    try {
      Exec(c, "drop table " + t);
    } catch (const dbc::Error &) {
    }
  }
  // Recreate drops the table first, so a table left behind by an earlier run with the same pid
  // does not break the create.
  static void Recreate(dbc::Connection &c, Engine e, const std::string &t) {
    Drop(c, t);
    Exec(c, Ddl(e, t));
  }
  static dbc::Dataset Rows(dbc::Connection &c, const std::string &t) {
    dbc::Query q(c);
    // Ordering by id lets datasets from different tables and engines compare row by row.
    q.set_sql("select * from " + t + " order by id");
    q.open();
    return q.take_dataset();
  }

  // A table side of engine aCase, connecting with settings of its own.
  template <class Driver>
  std::unique_ptr<Driver> TableSide(const EngineCase &aCase, const std::string &aTable) {
    auto side = std::make_unique<Driver>();
    SetSettings(*side, aCase);
    const QString name = QString::fromStdString(aTable);
    // Firebird stores unquoted names in upper case, so the side names the table the way the
    // catalog holds it.
    side->fTablename = aCase.engine == Engine::FB ? name.toUpper() : name;
    return side;
  }
  template <class Driver>
  std::unique_ptr<Driver> SQLSide(const std::string &aSQL) {
    auto side = std::make_unique<Driver>();
    // SQL sides always connect to the case under test, never to the other engine.
    SetSettings(*side, GetParam());
    side->fSQL = QString::fromStdString(aSQL);
    return side;
  }
  void SetSettings(TrdbmsBatchMoveEngineDriver &aSide, const EngineCase &aCase) {
    TrdbmsConnectionParams_Server server;
    TrdbmsConnectionParams_Database database;
    // The side gets the same server and database as the fixture, so it reaches the tables made in
    // SetUp even though the worker has no connection of its own.
    zelqo_test::FillTestTarget(aCase.name, server, database, fbFile_);
    aSide.SetConnectionSettings(server, database);
  }

  // Sends the task to the manager and returns the last payload its row received.
  std::unique_ptr<TSQLTaskDataTransporterDataExchange> RunTask(std::unique_ptr<TrdbmsBatchMoveDriver> aReader,
                                                               std::unique_ptr<TrdbmsBatchMoveDriver> aWriter) {
    // monitor_ receives every notice for the task, and the manager hands the task to a fresh
    // worker.
    auto task = std::make_unique<TrdbmsSQLIPCBatchMove>();
    task->RequestHandle = monitor_.handle();
    task->fReader = std::move(aReader);
    task->fWriter = std::move(aWriter);
    std::unique_ptr<msg::Payload> payload = std::move(task);
    EXPECT_TRUE(msg::post_thread(manager_, WM_SQLMANAGER_NEW_BATCHMOVE, 0, 0, std::move(payload)));
    std::unique_ptr<TSQLTaskDataTransporterDataExchange> last;
    msg::Message m;
    // Reads notices until the state message with lParam 0, which closes the task. Each 0x504
    // message with lParam 1 carries a payload, and the last one is kept. If no such payload
    // arrives, the result is null.
    while (monitor_.next(m, 60s)) {
      if (m.msg == WM_SQLIPC_STATE && m.lParam == 0) break;
      if (m.msg == 0x504u && m.lParam == 1) last = m.take<TSQLTaskDataTransporterDataExchange>();
    }
    return last;
  }

  zelqo_test::TempDir dir_;
  std::string fbFile_, src_, dst_;
  std::unique_ptr<dbc::Connection> other_;
  msg::QueueWindow main_, monitor_;
  msg::ThreadId manager_ = 0;
};

TEST_P(ManagerBatchMove, TablesFilesAndTheSQLWriterMoveEveryRowUnchanged) {
  // The source rows, as text cells, are the reference for every transfer below; Inserts supplies
  // six of them.
  const std::vector<std::vector<std::string>> expected = Cells(Rows(*conn_, src_));
  ASSERT_EQ(expected.size(), 6u);

  {
    SCOPED_TRACE("table to table");
    auto end = RunTask(TableSide<TrdbmsBatchMoveTableReader>(GetParam(), src_),
                       TableSide<TrdbmsBatchMoveTableReader>(GetParam(), dst_));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->StatusStr, QStringLiteral("Done")) << end->ErrMsg.toStdString();
    EXPECT_EQ(end->RecordCount, 6);
    // Both tables live on the main connection, so the target is read back there.
    EXPECT_EQ(Cells(Rows(*conn_, dst_)), expected);
  }
  {
    SCOPED_TRACE("table into another engine");
    auto end = RunTask(TableSide<TrdbmsBatchMoveTableReader>(GetParam(), src_),
                       TableSide<TrdbmsBatchMoveTableReader>(OtherEngine(GetParam().engine), dst_));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->StatusStr, QStringLiteral("Done")) << end->ErrMsg.toStdString();
    // Rows read back from the other engine must come out as the same text cells as the source.
    EXPECT_EQ(Cells(Rows(*other_, dst_)), expected);
  }
  {
    SCOPED_TRACE("query to a file, the file into a table");
    // dst_ still holds the rows from the first block, so emptying it makes the comparison after
    // the file round trip meaningful.
    Run("delete from " + dst_);
    const QString file = QString::fromStdString(dir_.file("rows.csv"));
    auto writer = std::make_unique<TrdbmsBatchMoveCSVWriter>();
    writer->fFileName = file;
    // Writing the file and reading it back are two separate tasks, and the second starts only
    // after the first has reported its end.
    auto out = RunTask(SQLSide<TrdbmsBatchMoveSQLReader>("select * from " + src_ + " order by id"), std::move(writer));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->StatusStr, QStringLiteral("Done")) << out->ErrMsg.toStdString();
    auto reader = std::make_unique<TrdbmsBatchMoveCSVReader>();
    reader->fFileName = file;
    auto in = RunTask(std::move(reader), TableSide<TrdbmsBatchMoveTableReader>(GetParam(), dst_));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->StatusStr, QStringLiteral("Done")) << in->ErrMsg.toStdString();
    EXPECT_EQ(Cells(Rows(*conn_, dst_)), expected);
  }
  {
    SCOPED_TRACE("the SQL writer inserts into its query's table");
    // Emptied again so that only the SQL writer's inserts are compared.
    Run("delete from " + dst_);
    auto end = RunTask(SQLSide<TrdbmsBatchMoveSQLReader>("select * from " + src_ + " order by id"),
                       SQLSide<TrdbmsBatchMoveSQLWriter>("select id, name, amount, d from " + dst_));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->StatusStr, QStringLiteral("Done")) << end->ErrMsg.toStdString();
    EXPECT_EQ(Cells(Rows(*conn_, dst_)), expected);
  }
}

TEST_P(ManagerBatchMove, AFailingTaskEndsItsRowAsAnErrorWithItsMessage) {
  // Each case builds a fresh reader and writer through functions, because a task takes ownership
  // of its sides.
  struct Case {
    const char *what;
    std::function<std::unique_ptr<TrdbmsBatchMoveDriver>()> reader, writer;
    const char *message;  // part of the row's message
  };
  const std::string file = dir_.file("out.csv");
  auto csv = [&] {
    auto w = std::make_unique<TrdbmsBatchMoveCSVWriter>();
    w->fFileName = QString::fromStdString(file);
    return std::unique_ptr<TrdbmsBatchMoveDriver>(std::move(w));
  };
  const Case cases[] = {
      {"a table that does not exist",
       [&] { return std::unique_ptr<TrdbmsBatchMoveDriver>(TableSide<TrdbmsBatchMoveTableReader>(GetParam(), "no_such_table_here")); },
       csv, "no_such_table_here"},
      {"a side without settings on a worker without a connection",
       [&] {
         // This side has no connection settings at all, and the worker it runs on has no
         // connection either.
         auto r = std::make_unique<TrdbmsBatchMoveTableReader>();
         r->fTablename = QStringLiteral("t");
         return std::unique_ptr<TrdbmsBatchMoveDriver>(std::move(r));
       },
       csv, "has no connection"},
      {"an SQL writer whose query reads two tables",
       [&] { return std::unique_ptr<TrdbmsBatchMoveDriver>(SQLSide<TrdbmsBatchMoveSQLReader>("select * from " + src_)); },
       [&] {
         // With two tables in the writer's query there is no single table to insert into.
         return std::unique_ptr<TrdbmsBatchMoveDriver>(
             SQLSide<TrdbmsBatchMoveSQLWriter>("select * from " + src_ + ", " + dst_));
       },
       "exactly one table"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto end = RunTask(c.reader(), c.writer());
    ASSERT_TRUE(end);
    // Status 9 is the code that reads as Error.
    EXPECT_EQ(end->Status, 9);
    EXPECT_EQ(end->StatusStr, QStringLiteral("Error"));
    EXPECT_TRUE(end->ErrMsg.contains(QString::fromLatin1(c.message), Qt::CaseInsensitive)) << end->ErrMsg.toStdString();
    // No case may leave the output file behind: the first two fail before the CSV writer writes,
    // and the third has no CSV writer at all.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
  }
}

// Runs the whole suite once per engine case, with each run named after its case.
INSTANTIATE_TEST_SUITE_P(Engines, ManagerBatchMove, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

}  // namespace
