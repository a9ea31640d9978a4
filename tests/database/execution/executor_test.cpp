// The executor against the real engines: statement splitting, result shapes, step
// texts in error messages, stopping, and scripts with their error records.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

#include "connection/rdbms.connection.fireDac.h"
#include "execution/rdbms.connection.DatabaseObjects.firedac.h"
#include "support/test_names.h"
#include "support/test_servers.h"
#include "support/test_targets.h"

using namespace std::chrono_literals;

namespace {

using zelqo_test::Engine;
using zelqo_test::EngineCase;

// Runs once per engine case. SetUp fills the connection parameters for that engine, connects,
// builds the executor and recreates a scratch table. The tests then run SQL through Run.
class Executor : public ::testing::TestWithParam<EngineCase> {
 protected:
  void SetUp() override {
    const EngineCase &e = GetParam();
    // The temporary directory supplies the database file name, which the Firebird target uses for
    // its database.
    zelqo_test::FillTestTarget(e.name, server_, database_, dir_.file("executor.fdb"));
    connection_ = std::make_unique<TrdbmsConnectionFireDac>(server_, &database_);
    QString error;
    if (!connection_->DoConnect(error)) {
      // A Firebird connection failure fails the test. For the other engines, a connection error is
      // handed to ZELQO_SERVER_UNREACHABLE together with the error text.
      if (e.engine == Engine::FB) FAIL() << error.toStdString();
      ZELQO_SERVER_UNREACHABLE(e.name, error.toStdString());
    }
    executor_ = std::make_unique<TrdbmsConnectionDatabaseObjectsFiredac>(connection_.get());
    // ctest runs every case in a process of its own, in parallel: the table is the process's.
    table_ = QStringLiteral("zq_exec_%1").arg(QCoreApplication::applicationPid());
    // The drop runs first so that a table left behind under the same process id cannot make the
    // create fail. Run's result is not checked, so the drop's error when no table exists is
    // ignored.
    Run(QStringLiteral("drop table ") + table_);
    Run(QStringLiteral("create table %1 (id integer primary key, name varchar(40))").arg(table_));
  }

  void TearDown() override {
    // executor_ stays null when SetUp returned before creating it, and then no drop is attempted.
    if (executor_) Run(QStringLiteral("drop table ") + table_);
  }

  // Each call builds a fresh execution request with the given mode and text. GetRecordSet fills
  // its Info with one result per piece that ran, and the request is returned to the caller. Query
  // mode is the default.
  std::unique_ptr<TrdbmsQueryExecution> Run(const QString &sql,
                                            TrdbmsQueryExecutionMode mode = TrdbmsQueryExecutionMode::qemQuery) {
    auto exec = std::make_unique<TrdbmsQueryExecution>();
    exec->Mode = mode;
    exec->SQL = sql;
    executor_->GetRecordSet(*exec);
    return exec;
  }

  // Builds a one-value select aliased v, followed by the engine case's fromDual text. For example,
  // One("1") gives "select 1 as v" plus that suffix.
  QString One(const char *expr) const { return QStringLiteral("select %1 as v%2").arg(QLatin1String(expr), QLatin1String(GetParam().fromDual)); }

  // Members are destroyed in reverse order, so the directory goes last, after the executor and the
  // connection that may still use the database file in it.
  zelqo_test::TempDir dir_;
  TrdbmsConnectionParams_Server server_;
  TrdbmsConnectionParams_Database database_;
  std::unique_ptr<TrdbmsConnectionFireDac> connection_;
  std::unique_ptr<TrdbmsConnectionDatabaseObjectsFiredac> executor_;
  QString table_;
};

std::string Cell(const TExecutionResultDataset &r) {
  return r.Data && r.Data->RecordCount() > 0 ? r.Data->as_string(0, 0) : std::string("<none>");
}

}  // namespace

TEST_P(Executor, QueryModeSplitsAtTopLevelSeparatorsOnly) {
  // Pieces of blanks and comments (the common one: after a final ";") neither run nor fail.
  auto exec = Run(One("1") + QStringLiteral("; /* note */ ;") + One("'a;b'") + QStringLiteral(" ; -- done\n"));
  ASSERT_EQ(exec->Info.size(), 2u);
  EXPECT_TRUE(exec->Info[0]->Success);
  EXPECT_EQ(Cell(*exec->Info[0]), "1");
  EXPECT_EQ(exec->Info[0]->RecordCount, 1u);
  EXPECT_TRUE(exec->Info[1]->Success) << exec->Info[1]->Message.toStdString();
  EXPECT_EQ(Cell(*exec->Info[1]), "a;b") << "a separator inside a literal does not split";

  // A text with nothing to run says so once.
  auto nothing = Run(QStringLiteral(" ; -- only a comment\n"));
  // A text with nothing to run must still yield exactly one failing result, not an empty Info.
  ASSERT_EQ(nothing->Info.size(), 1u);
  EXPECT_FALSE(nothing->Info[0]->Success);
  EXPECT_EQ(nothing->Info[0]->Message, QStringLiteral("Empty Query"));
}

TEST_P(Executor, StatementsWithoutRowsReportTheirCount) {
  const QString insert = QStringLiteral("insert into %1 (id, name) values (1, 'x')").arg(table_);
  // In query mode, a statement that returns no rows leaves Data null and puts the affected-row
  // count in RecordCount.
  auto query = Run(insert);
  ASSERT_EQ(query->Info.size(), 1u);
  EXPECT_TRUE(query->Info[0]->Success) << query->Info[0]->Message.toStdString();
  EXPECT_FALSE(query->Info[0]->Data);
  EXPECT_EQ(query->Info[0]->RecordCount, 1u);

  // The insert above left one row, so the update affects exactly 1.
  auto batch = Run(QStringLiteral("update %1 set name = 'y'").arg(table_), TrdbmsQueryExecutionMode::qemBatch);
  ASSERT_EQ(batch->Info.size(), 1u);
  EXPECT_TRUE(batch->Info[0]->Success);
  EXPECT_FALSE(batch->Info[0]->Data);
  EXPECT_EQ(batch->Info[0]->RecordCount, 1u) << "the batch-has-no-result-set result carries the count";

  // Batch mode treats a text of only whitespace the same way, reporting "Empty Query".
  auto blank = Run(QStringLiteral("  \n\t "), TrdbmsQueryExecutionMode::qemBatch);
  ASSERT_EQ(blank->Info.size(), 1u);
  EXPECT_EQ(blank->Info[0]->Message, QStringLiteral("Empty Query"));
}

TEST_P(Executor, ServerErrorsCarryTheStepAndTheObject) {
  Run(QStringLiteral("insert into %1 (id, name) values (1, 'x')").arg(table_));
  // Repeating id 1 violates the primary key, which forces a server error.
  auto exec = Run(QStringLiteral("insert into %1 (id, name) values (1, 'dup')").arg(table_));
  ASSERT_EQ(exec->Info.size(), 1u);
  const TExecutionResultDataset &r = *exec->Info[0];
  EXPECT_FALSE(r.Success);
  // The message must start with the failing step's text and end with a space.
  EXPECT_TRUE(r.Message.startsWith(QStringLiteral("Error in GetRecordSet - Opening query : "))) << r.Message.toStdString();
  EXPECT_TRUE(r.Message.endsWith(QLatin1Char(' ')));
  // Only the PostgreSQL message is checked for the object: there, the constraint is named after
  // the table plus "_pkey".
  if (GetParam().engine == Engine::PG) {
    EXPECT_TRUE(r.Message.contains(QStringLiteral("Object : ") + table_ + QStringLiteral("_pkey with error :")))
        << r.Message.toStdString();
  }

  // A failing first piece does not keep the second from running.
  auto two = Run(QStringLiteral("select * from zq_no_such_table_x; ") + One("2"));
  // The failing select still produces its own result, and the following select must deliver its
  // row.
  ASSERT_EQ(two->Info.size(), 2u);
  EXPECT_FALSE(two->Info[0]->Success);
  EXPECT_EQ(Cell(*two->Info[1]), "2");
}

TEST_P(Executor, BatchKeepsEveryResultSetAndTheErrorAfterThem) {
  if (GetParam().engine == Engine::FB) GTEST_SKIP() << "Firebird runs one statement per batch";
  // A two-select batch returns two result sets. Both must carry the same ElapsedTime.
  auto exec = Run(One("1") + QStringLiteral("; ") + One("2"), TrdbmsQueryExecutionMode::qemBatch);
  ASSERT_EQ(exec->Info.size(), 2u);
  EXPECT_EQ(Cell(*exec->Info[0]), "1");
  EXPECT_EQ(Cell(*exec->Info[1]), "2");
  EXPECT_EQ(exec->Info[0]->ElapsedTime, exec->Info[1]->ElapsedTime);

  auto failing = Run(One("1") + QStringLiteral("; select * from zq_no_such_table_x"),
                     TrdbmsQueryExecutionMode::qemBatch);
  // The first result set is kept even though the second statement failed. The failure must name
  // the step "Checking next result set 1".
  ASSERT_EQ(failing->Info.size(), 2u);
  EXPECT_TRUE(failing->Info[0]->Success) << "the result before the failing statement is kept";
  EXPECT_EQ(Cell(*failing->Info[0]), "1");
  EXPECT_FALSE(failing->Info[1]->Success);
  EXPECT_TRUE(failing->Info[1]->Message.startsWith(QStringLiteral("Error in GetRecordSet - Checking next result set 1 : ")))
      << failing->Info[1]->Message.toStdString();
}

TEST_P(Executor, StopEndsTheRunningStatementAndTheRestOfTheText) {
  // The token is fetched before the run starts, so the other thread can abort while Run is blocked
  // on this thread.
  auto token = connection_->AbortToken();
  std::thread stopper([&] {
    // One stop is enough, whether the statement has been reached or not.
    std::this_thread::sleep_for(300ms);
    token->abort();
  });
  // sleepSql keeps the server busy past the 300 ms mark. The two selects after it must not run at
  // all.
  auto exec = Run(QString::fromLatin1(GetParam().sleepSql) + QStringLiteral("; ") + One("2") + QStringLiteral("; ") + One("3"));
  stopper.join();
  ASSERT_EQ(exec->Info.size(), 1u) << "nothing after the stopped statement runs";
  EXPECT_FALSE(exec->Info[0]->Success);
  EXPECT_EQ(exec->Info[0]->Message, QStringLiteral("Query aborted"));
  EXPECT_FALSE(connection_->AbortFlag()) << "the flag is taken back";

  // The connection reopens by itself for the next text.
  auto after = Run(One("5"));
  ASSERT_EQ(after->Info.size(), 1u);
  EXPECT_EQ(Cell(*after->Info[0]), "5") << after->Info[0]->Message.toStdString();
}

TEST_P(Executor, ScriptsReportCommandsAndStopAtTheFirstError) {
  TrdbmsExecutionInfoList ok;
  // RunScript returns true when every command succeeds. It must record at least one entry per
  // command, the first starting with "[Command] " followed by the statement text.
  EXPECT_TRUE(executor_->RunScript({QStringLiteral("insert into %1 (id, name) values (7, 'a');").arg(table_),
                                    QStringLiteral("update %1 set name = 'b' where id = 7;").arg(table_)},
                                   ok));
  ASSERT_GE(ok.size(), 2u);
  EXPECT_TRUE(ok[0]->Msg.startsWith(QStringLiteral("[Command] insert into"))) << ok[0]->Msg.toStdString();

  TrdbmsExecutionInfoList failed;
  // The first insert repeats id 7 from the script above. RunScript must therefore return false,
  // and the count below shows that the second command never ran.
  EXPECT_FALSE(executor_->RunScript({QStringLiteral("insert into %1 (id, name) values (7, 'dup');").arg(table_),
                                     QStringLiteral("insert into %1 (id, name) values (8, 'never');").arg(table_)},
                                    failed));
  ASSERT_FALSE(failed.empty());
  const QString &record = failed.back()->Msg;
  EXPECT_FALSE(failed.back()->Success);
  if (GetParam().engine == Engine::FB) {
    // Firebird records print the engine's status fields.
    EXPECT_TRUE(record.startsWith(QStringLiteral("Error code: 335544665 SQL code: -803 "))) << record.toStdString();
  } else {
    EXPECT_TRUE(record.contains(QStringLiteral("Error kind: Unique Key Violated. "))) << record.toStdString();
  }
  auto count = Run(QStringLiteral("select count(*) from %1 where id = 8").arg(table_));
  EXPECT_EQ(Cell(*count->Info[0]), "0") << "the script stopped at its first error";
}

// Instantiates every TEST_P once per entry of kEngineCases, with test names taken from
// EngineParamName.
INSTANTIATE_TEST_SUITE_P(Engines, Executor, ::testing::ValuesIn(zelqo_test::kEngineCases), zelqo_test::EngineParamName());

TEST(ExecutorTexts, ErrorRecordsLeaveOutEmptyParts) {
  dbc::ErrorRecord mssql;
  mssql.severity = 16;
  mssql.message = "Invalid object name 'x'.";
  TrdbmsExecutionDBErrorFD builder;
  // Only severity and message are set. The expected text holds just those two parts, joined by
  // CRLF, with no code or object fields.
  EXPECT_EQ(builder.OutputError(mssql, TrdbmsExecutionDBErrorFD::RecordKind::Mssql).toStdString(),
            ", Severity 16\r\nInvalid object name 'x'.");

  dbc::ErrorRecord general;
  general.error_code = 1062;
  general.message = "Duplicate";
  general.kind = dbc::ErrorKind::UserPasswordExpired;
  general.object_name = "t_pk";
  // The builder is cleared before the second record is formatted.
  builder.Clear();
  EXPECT_EQ(builder.OutputError(general, TrdbmsExecutionDBErrorFD::RecordKind::General).toStdString(),
            "Error code: 1062. Message: Duplicate. Error kind:  User password expired. Object name: t_pk");

  // The two helpers turn enum values into their display names.
  EXPECT_EQ(ScriptOutputKindName(6), QStringLiteral("ServerOutput"));
  EXPECT_EQ(ExecutionProgressPhaseName(TrdbmsExecutionProgressPhase::psUnpreparing), QStringLiteral("Unpreparing"));
}

// The base executor with a plain connection must throw dbc::Exception for both the record-set
// request and the database list.
TEST(ExecutorTexts, TheAbstractExecutorFailsEveryRequest) {
  TrdbmsConnection plain;
  TrdbmsConnectionDatabaseObjects abstract(&plain);
  TrdbmsQueryExecution exec;
  EXPECT_THROW(abstract.GetRecordSet(exec), dbc::Exception);
  QStringList list;
  EXPECT_THROW(abstract.GetDatabases(list), dbc::Exception);
}

// A server that stops answering (frozen, or the network broken) still lets Stop end the
// run within a few seconds: the session is left from the client side, and the next run
// connects again once the server is back.
TEST_P(Executor, StopAnswersAgainstAFrozenServerAndTheNextRunWorks) {
  if (GetParam().engine == Engine::FB) GTEST_SKIP() << "the embedded engine has no server to freeze";
  // Checks that the connection works before the server is frozen, so a later failure cannot come
  // from a bad start.
  ASSERT_EQ(Cell(*Run(One("1"))->Info.at(0)), "1");
  std::unique_ptr<TrdbmsQueryExecution> stopped;
  std::chrono::steady_clock::duration answeredAfter{};
  {
    // The server stays frozen while this object lives. The block ends with the object, so the
    // server is back before the next run.
    const zelqo_test::FrozenServer frozen(GetParam().name);
    ASSERT_EQ(frozen.error(), "");
    ASSERT_TRUE(frozen.holds(2000)) << "the server did not stop";
    // Run blocks against the frozen server, so it runs on another thread. This thread aborts after
    // 300 ms and times how long Run takes to return.
    std::thread runner([&] { stopped = Run(One("2")); });
    std::this_thread::sleep_for(300ms);
    const auto asked = std::chrono::steady_clock::now();
    connection_->AbortToken()->abort();
    runner.join();
    answeredAfter = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(frozen.holds()) << "the server was resumed before the test resumed it";
  }
  // The stop must take effect in under 8 seconds, even though the server never answers.
  EXPECT_LT(answeredAfter, 8s);
  ASSERT_EQ(stopped->Info.size(), 1u);
  EXPECT_FALSE(stopped->Info[0]->Success);
  EXPECT_EQ(stopped->Info[0]->Message, QStringLiteral("Query aborted"));

  // The next run must connect again by itself and return its row.
  auto next = Run(One("5"));
  ASSERT_EQ(next->Info.size(), 1u);
  EXPECT_EQ(Cell(*next->Info[0]), "5") << next->Info[0]->Message.toStdString();
}
