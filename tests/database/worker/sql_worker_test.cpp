// SQL workers against the real engines: every request goes through the message
// protocol exactly as a window sends it, with a queue receiver as the window.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "database/worker/sql_worker_fixture.h"
#include "support/test_names.h"
#include "worker/sql.worker.client.h"

using namespace std::chrono_literals;
using namespace sqlmsg;
using sqlworker_test::Call;
using sqlworker_test::FakeManager;

namespace {

using namespace sqlworker_test;

// Reuses the fixture's worker for two connects: a wrong password must fail with no stop token and
// cut the stop of the connection made before it, then the right password must connect and run a
// query on that same worker thread.
TEST_P(Worker, WrongPasswordThenTheRightOneOnTheSameWorker) {
  if (GetParam().engine == Engine::FB) GTEST_SKIP() << "the embedded engine checks no password";
  auto wrong = Connect(QStringLiteral("not-the-password"));
  ASSERT_TRUE(wrong);
  EXPECT_FALSE(wrong->Success);
  EXPECT_TRUE(wrong->ErrorMessage.startsWith(QStringLiteral("Error connecting (0x100): ")))
      << wrong->ErrorMessage.toStdString();
  // The error text comes from the engine's refusal, so this checks that the worker does not echo
  // the password it was given into it.
  EXPECT_FALSE(wrong->ErrorMessage.contains(QStringLiteral("not-the-password"))) << "a password is never shown";
  EXPECT_FALSE(wrong->AbortToken);
  // token_ belongs to the connection made before this test; after the failed reconnect it is
  // detached, so abort() returns false and reaches nothing.
  EXPECT_FALSE(token_->attached()) << "the earlier connection's token no longer reaches anything";
  EXPECT_FALSE(token_->abort()) << "a late abort does nothing";

  auto right = Connect(QString::fromStdString(Config().password));
  ASSERT_TRUE(right);
  EXPECT_TRUE(right->Success) << right->ErrorMessage.toStdString();
  EXPECT_TRUE(right->ErrorMessage.isEmpty());
  ASSERT_TRUE(right->AbortToken);
  auto query = Query(One(QStringLiteral("42")));
  ASSERT_TRUE(query && query->Success);
  ASSERT_EQ(query->Execution->Info.size(), 1u);
  // Data->as_string(0, 0) reads row 0, column 0 of the statement's result, which for One("42")
  // must be the text 42.
  EXPECT_EQ(query->Execution->Info[0]->Data->as_string(0, 0), "42");
}

TEST_P(Worker, QueriesAndScriptsComeBackWithTheirResults) {
  const QString table = Unique("zq_worker");
  // The result is ignored on purpose: a table left by an earlier broken run is dropped, and when
  // there is none the failure is only a statement result.
  Query(QStringLiteral("drop table ") + table);
  auto created = Query(QStringLiteral("create table %1 (id integer primary key, name varchar(20))").arg(table));
  ASSERT_TRUE(created && created->Success);
  ASSERT_TRUE(created->Execution->Info.size() == 1 && created->Execution->Info[0]->Success)
      << created->Execution->Info[0]->Message.toStdString();

  auto two = Query(One(QStringLiteral("1")) + QStringLiteral("; ") + One(QStringLiteral("2")));
  ASSERT_TRUE(two);
  EXPECT_TRUE(two->Success);
  EXPECT_TRUE(two->ErrorMessage.isEmpty());
  ASSERT_EQ(two->Execution->Info.size(), 2u);
  EXPECT_EQ(two->Execution->Info[1]->Data->as_string(0, 0), "2");
  // Two statements joined by "; " give one Info entry each, and the request's ElapsedTime covers
  // at least the first statement's time.
  EXPECT_GE(two->ElapsedTime, two->Execution->Info[0]->ElapsedTime);

  // A failing statement is a result of its own, not a failed request.
  auto failing = Query(QStringLiteral("select * from zq_no_such_table"));
  ASSERT_TRUE(failing);
  // The request still succeeds here; only Info[0] carries the failure, unlike a script, whose
  // errors fail the whole request.
  EXPECT_TRUE(failing->Success);
  ASSERT_EQ(failing->Execution->Info.size(), 1u);
  EXPECT_FALSE(failing->Execution->Info[0]->Success);

  auto ok = Script({QStringLiteral("insert into %1 (id, name) values (1, 'a');").arg(table),
                    QStringLiteral("insert into %1 (id, name) values (2, 'b');").arg(table)});
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->Success) << ok->ErrorMessage.toStdString();
  EXPECT_TRUE(ok->ErrorMessage.isEmpty());

  // Id 1 already exists from the script above, so the first insert breaks the primary key and the
  // script stops there, leaving id 3 uninserted.
  auto broken = Script({QStringLiteral("insert into %1 (id, name) values (1, 'duplicate');").arg(table),
                        QStringLiteral("insert into %1 (id, name) values (3, 'never');").arg(table)});
  ASSERT_TRUE(broken);
  EXPECT_FALSE(broken->Success);
  EXPECT_EQ(broken->ErrorMessage, QStringLiteral("Completed with errors"));
  bool errorListed = false;
  for (const auto &line : broken->Info) errorListed = errorListed || !line->Success;
  EXPECT_TRUE(errorListed) << "the script's messages tell which statement failed";

  auto count = Query(QStringLiteral("select count(*) from ") + table);
  ASSERT_TRUE(count && count->Success);
  // Only the two rows from the successful script (ids 1 and 2) remain, so the count is 2; a count
  // of 3 would mean the script ran past its error.
  EXPECT_EQ(count->Execution->Info[0]->Data->as_string(0, 0), "2") << "the script stopped at its error";
  Query(QStringLiteral("drop table ") + table);
}

TEST_P(Worker, AQueryStoppedFromAnotherThreadAnswersQueryAborted) {
  ASSERT_TRUE(token_);
  // The stopper waits 300 ms and then aborts; the engine's sleepSql keeps the first statement
  // running longer than that, so the stop lands during the run or just before it.
  std::thread stopper([&] {
    // One stop is enough, whether the statement has been reached or not: nothing takes
    // it back before the run has seen it.
    std::this_thread::sleep_for(300ms);
    token_->abort();
  });
  auto stopped = Query(QString::fromLatin1(GetParam().sleepSql) + QStringLiteral("; ") + One(QStringLiteral("2")));
  stopper.join();
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(stopped->Success);
  // One Info entry only: the One("2") statement after the stopped one is never run.
  ASSERT_EQ(stopped->Execution->Info.size(), 1u) << "nothing after the stopped statement runs";
  EXPECT_EQ(stopped->Execution->Info[0]->Message, QStringLiteral("Query aborted"));
}

// Stands in for the manager's channel: it holds what a window posts until the test
// hands it to the worker, so a stop can come between posting a run and the worker
// taking it.
class HeldChannel final : public ISQLWorkerChannel {
 public:
  // Always says yes without asking anything; the fixture has already started the worker that the
  // test announces by hand.
  bool RequestWorker(msg::WindowHandle) override { return true; }
  // Takes the request out of the caller's pointer and keeps it, so nothing reaches the worker
  // until HandOver.
  bool Post(msg::ThreadId aWorker, std::uint32_t aMessage, std::unique_ptr<msg::Payload> &aRequest) override {
    held_.push_back({aWorker, aMessage, std::move(aRequest)});
    return true;
  }
  void EndWorker(msg::ThreadId) override {}  // the fixture ends the worker
  // Posts the held requests in the order they came and then clears them; each request is moved
  // out, so an entry is posted only once.
  void HandOver() {
    for (Held &h : held_) EXPECT_TRUE(msg::post_thread(h.worker, h.message, 0, 0, std::move(h.request)));
    held_.clear();
  }

 private:
  struct Held {
    msg::ThreadId worker;
    std::uint32_t message;
    std::unique_ptr<msg::Payload> request;
  };
  std::vector<Held> held_;
};

// Delivers what reaches the windows until aDone holds or a minute has passed.
bool PumpUntil(const std::function<bool()> &aDone) {
  // The loop ends when aDone holds or the minute is over; false means the deadline passed first.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!aDone()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Answers reach the client as posted Qt events, so they must be dispatched here for the On...
    // callbacks to fill their slots.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Moves the answer out so the slot is empty again; the same slot is reused for later runs, and
// after a timed-out pump the result is null.
template <class T>
std::unique_ptr<T> AwaitAnswer(std::unique_ptr<T> &aSlot) {
  PumpUntil([&] { return bool(aSlot); });
  return std::move(aSlot);
}

// A stop pressed after a run was posted, before the worker took it, ends that run; a
// stop from before the posting is no stop of it.
TEST_P(Worker, AStopBeforeTheWorkerTakesTheRunIsNeverLost) {
  // A reference is kept before the client takes ownership, so the test can still call HandOver on
  // the channel.
  auto channel = std::make_unique<HeldChannel>();
  HeldChannel &held = *channel;
  TSQLWorkerClient client(std::move(channel));
  std::unique_ptr<TrdbmsSQLIPCConnection> connected;
  std::unique_ptr<TrdbmsSQLIPCQueryExecution> answer;
  client.OnConnected = [&](std::unique_ptr<TrdbmsSQLIPCConnection> a) { connected = std::move(a); };
  std::unique_ptr<TrdbmsSQLIPCScriptExecution> scriptAnswer;
  client.OnQueryExecuted = [&](std::unique_ptr<TrdbmsSQLIPCQueryExecution> a) { answer = std::move(a); };
  client.OnScriptExecuted = [&](std::unique_ptr<TrdbmsSQLIPCScriptExecution> a) { scriptAnswer = std::move(a); };
  // Posts the announcement a manager would send, with the worker's id in lParam, so that the
  // client learns which worker to use.
  ASSERT_TRUE(msg::post_window(client.Handle(), WM_SQLMANAGER_WORKER_STARTED, 0, std::int64_t(worker_)));
  ASSERT_TRUE(PumpUntil([&] { return client.Worker() == worker_; }));
  // Posted only means the HeldChannel took it; the connect reaches the worker at the following
  // HandOver.
  ASSERT_EQ(client.Connect(ConnectRequest(QString::fromStdString(Config().password))), TSQLWorkerPost::Posted);
  held.HandOver();
  connected = AwaitAnswer(connected);
  ASSERT_TRUE(connected && connected->Success && connected->AbortToken);
  // A copy of the connection's stop token, used later to check that it is no longer set after the
  // stopped run.
  const std::shared_ptr<dbc::CancelToken> token = connected->AbortToken;
  ASSERT_TRUE(client.Connected()) << "the client keeps the connection's stop for its window";

  auto run = [&](const QString &aValue) {
    auto request = std::make_unique<TrdbmsSQLIPCQueryExecution>();
    request->Execution->SQL = One(aValue);
    return client.ExecuteQuery(std::move(request));
  };
  ASSERT_EQ(run(QStringLiteral("1")), TSQLWorkerPost::Posted);
  // The stop comes after the run is posted but before HandOver gives it to the worker, and it must
  // still end that run.
  ASSERT_TRUE(client.Abort());
  held.HandOver();
  auto stopped = AwaitAnswer(answer);
  ASSERT_TRUE(stopped && stopped->Success);
  ASSERT_EQ(stopped->Execution->Info.size(), 1u);
  EXPECT_EQ(stopped->Execution->Info[0]->Message.toStdString(), "Query aborted");
  // The token is cleared after the aborted run, so the stop does not carry over into the next one.
  EXPECT_FALSE(token->aborted()) << "the run took its stop back";

  auto script = std::make_unique<TrdbmsSQLIPCScriptExecution>();
  script->Script = QStringList{One(QStringLiteral("7")) + QStringLiteral(";")};
  ASSERT_EQ(client.ExecuteScript(std::move(script)), TSQLWorkerPost::Posted);
  ASSERT_TRUE(client.Abort());
  held.HandOver();
  auto stoppedScript = AwaitAnswer(scriptAnswer);
  ASSERT_TRUE(stoppedScript);
  // A stopped script answers Success false with "Script aborted" among its messages, while a
  // stopped query answers Success true with "Query aborted".
  EXPECT_FALSE(stoppedScript->Success);
  QStringList messages;
  for (const auto &info : stoppedScript->Info) messages << info->Msg;
  EXPECT_TRUE(messages.join(u'|').contains(QStringLiteral("Script aborted"))) << messages.join(u'|').toStdString();

  // Too late for the last run, too early for the next: the engine's cancel for it goes
  // to an idle session, and the next statement waits until it has arrived.
  ASSERT_TRUE(client.Abort());
  ASSERT_EQ(run(QStringLiteral("5")), TSQLWorkerPost::Posted);
  held.HandOver();
  auto next = AwaitAnswer(answer);
  ASSERT_TRUE(next && next->Success);
  ASSERT_EQ(next->Execution->Info.size(), 1u);
  ASSERT_TRUE(next->Execution->Info[0]->Success) << next->Execution->Info[0]->Message.toStdString();
  EXPECT_EQ(next->Execution->Info[0]->Data->as_string(0, 0), "5");
}

TEST_P(Worker, DatabaseAndSchemaLists) {
  if (GetParam().engine == Engine::FB) GTEST_SKIP() << "a Firebird file is one database without schemas";
  // A plain connection request asks for the database list; the configured database must be one of
  // the names.
  auto databases = Call(window_, worker_, WM_SQLIPC_DATABASE_LIST, std::make_unique<TrdbmsSQLIPCConnection>());
  ASSERT_TRUE(databases);
  EXPECT_TRUE(databases->Success) << databases->ErrorMessage.toStdString();
  EXPECT_TRUE(databases->List.contains(QString::fromStdString(Config().database)))
      << databases->List.join(u',').toStdString();

  auto request = std::make_unique<TrdbmsSQLIPCDatabaseSchemaList>();
  request->DatabaseName = QString::fromStdString(Config().database);
  auto schemas = Call(window_, worker_, WM_SQLIPC_DATABASE_SCHEMA_LIST, std::move(request));
  ASSERT_TRUE(schemas);
  EXPECT_TRUE(schemas->Success);
  // For PostgreSQL the list must hold public and already be in case-insensitive order, checked by
  // sorting a copy and comparing it with the original.
  if (GetParam().engine == Engine::PG) {
    EXPECT_TRUE(schemas->SchemaList.contains(QStringLiteral("public")));
    QStringList sorted = schemas->SchemaList;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(schemas->SchemaList, sorted);
  }
}

TEST_P(Worker, SQLFromResultRows) {
  // Two rows, (1, it's) and (2, b); the doubled quote puts a quote inside the value, and fromDual
  // adds the FROM clause an engine may need.
  auto rows = Query(QStringLiteral("select 1 as id, 'it''s' as name%1 union all select 2, 'b'%1")
                        .arg(QLatin1String(GetParam().fromDual)));
  ASSERT_TRUE(rows && rows->Success);
  ASSERT_EQ(rows->Execution->Info.size(), 1u);
  ASSERT_TRUE(rows->Execution->Info[0]->Data);

  struct Case {
    TrdbmsSQLIPCDatasetCodeGenType type;
    TrdbmsSQLIPCDatasetCodeGenSubType subType;
    const char *expected;
    bool carriesValues;  // the name column's values appear as literals
  };
  using Type = TrdbmsSQLIPCDatasetCodeGenType;
  using SubType = TrdbmsSQLIPCDatasetCodeGenSubType;
  // Insert and update must carry the name values as literals with their quote doubled again; the
  // plain delete ends with the last row's statement, and stSingleCondition joins both ids into one
  // IN list.
  const Case cases[] = {
      {Type::gtSQLInsert, SubType::stIgnore, "insert into people", true},
      {Type::gtSQLUpdate, SubType::stIgnore, "update people", true},
      {Type::gtSQLDelete, SubType::stIgnore, "delete from people where id=2;", false},
      {Type::gtSQLDelete, SubType::stSingleCondition, "where id in ( 1, 2 )", false},
  };
  for (const Case &c : cases) {
    auto request = std::make_unique<TrdbmsSQLIPCDatasetCodeGen>();
    request->Dataset = std::make_unique<dbc::Dataset>(*rows->Execution->Info[0]->Data);
    // Moves the copy's cursor on one row so the test checks that the worker still starts from the
    // first row.
    request->Dataset->Next();  // the worker starts from the first row whatever the grid's position
    request->TableName = QStringLiteral("people");
    request->GenType = c.type;
    request->GenSubType = c.subType;
    // Only id is listed, and the expected delete texts use only id in their conditions.
    request->Columns = QStringList{QStringLiteral("id")};
    auto answer = Call(window_, worker_, WM_SQLIPC_DATASET_CODEGEN, std::move(request));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->Success) << answer->ErrorMessage.toStdString();
    // Firebird hands out its column names in upper case.
    EXPECT_TRUE(answer->Output.toLower().contains(QLatin1String(c.expected))) << answer->Output.toStdString();
    if (c.carriesValues) {
      EXPECT_TRUE(answer->Output.contains(QStringLiteral("'it''s'"))) << answer->Output.toStdString();
    }
  }

  // No rows at all: nothing is made and nothing fails loudly.
  auto empty = Call(window_, worker_, WM_SQLIPC_DATASET_CODEGEN, std::make_unique<TrdbmsSQLIPCDatasetCodeGen>());
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->Success);
  EXPECT_TRUE(empty->Output.isEmpty());
}

// Every Worker test runs once for each engine case, named by EngineParamName.
INSTANTIATE_TEST_SUITE_P(Engines, Worker, ::testing::ValuesIn(zelqo_test::kEngineCases), zelqo_test::EngineParamName());

// NexusDB has no executor: the connection opens, every executor request fails.
TEST(WorkerNexusDB, AQueryAnswersTheAbstractOperationError) {
  FakeManager manager;
  // The worker reports to the FakeManager, whose first message must announce this same thread id.
  const msg::ThreadId worker = TzyqThread::Create<TrdbmsSQLWorker>(manager.id());
  ASSERT_EQ(manager.awaitStarted(), worker);
  msg::QueueWindow window;
  zelqo_test::TempDir dir;

  auto connect = std::make_unique<TrdbmsSQLIPCConnection>();
  connect->Server->ServerType = TrdbmsServerType::stInternal;
  connect->Server->Address = QStringLiteral("nx-worker-local");
  connect->Database->EngineType = TrdbmsEngineType::etNexusDB;
  connect->Database->Protocol = TrdbmsEngineProtocol::epLocal;
  // A local NexusDB database in a temporary folder, so the connect needs no server.
  connect->Database->DatabasePath = QString::fromStdString(dir.path());
  auto connected = Call(window, worker, WM_SQLIPC_CONNECTION, std::move(connect));
  ASSERT_TRUE(connected);
  ASSERT_TRUE(connected->Success) << connected->ErrorMessage.toStdString();

  auto query = std::make_unique<TrdbmsSQLIPCQueryExecution>();
  query->Execution->SQL = QStringLiteral("select * from t");
  auto answer = Call(window, worker, WM_SQLIPC_QUERY_EXECUTION, std::move(query));
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->Success);
  // The error joins a fixed lead, the SQL text and "Abstract Error" with CRLF line breaks.
  EXPECT_EQ(answer->ErrorMessage,
            QStringLiteral("Internal error attempting to execute query\r\nselect * from t\r\nAbstract Error"));

  auto script = std::make_unique<TrdbmsSQLIPCScriptExecution>();
  script->Script = QStringList{QStringLiteral("select 1;")};
  auto scriptAnswer = Call(window, worker, WM_SQLIPC_SCRIPT_EXECUTION, std::move(script));
  ASSERT_TRUE(scriptAnswer);
  EXPECT_FALSE(scriptAnswer->Success);
  // A script gets only "Abstract Error", without the lead and SQL that a query error has.
  EXPECT_EQ(scriptAnswer->ErrorMessage, QStringLiteral("Abstract Error"));

  // Ends the worker and waits for its finished notice and for its thread to be gone, so no thread
  // outlives the test.
  EXPECT_TRUE(manager.endWorker(worker));
}

}  // namespace
