// The SQL manager and the worker's message protocol, with queue receivers in place
// of windows and no database.
#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "database/worker/sql_worker_support.h"
#include "dbclient/dbc.errors.h"
#include "requests/SQL.Tasks.DataTransporter.classes.h"
#include "support/test_servers.h"
#include "worker/rdbms.SQL.IPC.Classes.h"
#include "worker/rdbms.SQL.manager.h"

using namespace std::chrono_literals;
using namespace sqlmsg;
using sqlworker_test::Call;
using sqlworker_test::FakeManager;

namespace {

// ------------------------------------------------------------ request classes

TEST(SQLRequests, DefaultsAndListsBehaveAsTheWindowsExpect) {
  // A code-generation request starts with nothing to generate, commits every 1000 rows, and has no
  // elapsed time.
  TrdbmsSQLIPCDatasetCodeGen codeGen;
  EXPECT_EQ(codeGen.CommitRows, 1000);
  EXPECT_EQ(codeGen.GenType, TrdbmsSQLIPCDatasetCodeGenType::gtNone);
  EXPECT_EQ(codeGen.GenSubType, TrdbmsSQLIPCDatasetCodeGenSubType::stIgnore);
  EXPECT_FALSE(codeGen.Success);
  EXPECT_EQ(codeGen.ElapsedTime, 0u);

  TrdbmsSQLIPCConnection connect;
  ASSERT_TRUE(connect.Server && connect.Database) << "a connect request comes with empty settings to fill";
  EXPECT_FALSE(connect.AbortToken);

  TrdbmsSQLIPCIntelliSenseObjects names;
  using Kind = TrdbmsSQLIPCIntelliSenseObjects::TIntellisenseObjectTypes;
  names.AddObject(Kind::iotTable, QStringLiteral("orders"));
  names.AddObject(Kind::iotTable, QStringLiteral("clients"));
  names.AddObject(Kind::iotFunction, QStringLiteral("total"));
  QStringList tables{QStringLiteral("kept")};
  // GetTableNames appends only the names of the table kind, in the order they were added;
  // functions and views are filtered the same way, and no view was added.
  names.GetTableNames(tables);
  EXPECT_EQ(tables, (QStringList{"kept", "orders", "clients"})) << "appends after what the list holds";
  QStringList functions, views;
  names.GetFunctionNames(functions);
  names.GetViewNames(views);
  EXPECT_EQ(functions, QStringList{"total"});
  EXPECT_TRUE(views.isEmpty());

  TrdbmsSQLIPCDatabaseSchemaList schemas;
  // AddSchema skips a name that matches an earlier one when case is ignored, keeping the first
  // spelling, and keeps the list sorted without regard to case. So SYS, dbo, Sales, sales and DBO
  // end up as dbo, Sales, SYS.
  for (const char *name : {"SYS", "dbo", "Sales", "sales", "DBO"}) schemas.AddSchema(QString::fromLatin1(name));
  EXPECT_EQ(schemas.SchemaList, (QStringList{"dbo", "Sales", "SYS"}));
}

// ------------------------------------------------------------ manager

class Manager : public ::testing::Test {
 protected:
  void SetUp() override {
    // The count is taken before the manager starts, so AllThreadsEnded treats the manager and
    // every worker as threads started by the test.
    threadsBefore_ = msg::live_threads();
    manager_ = TzyqThread::Create<TrdbmsSQLManager>(main_.handle());
    msg::Message m;
    // The manager reports status 1 to main_ once it is running; the same message with 0 marks its
    // end.
    ASSERT_TRUE(main_.next(m, 10s));
    EXPECT_EQ(m.msg, WM_SQLMANAGER_STATUS);
    EXPECT_EQ(m.lParam, 1);
  }
  void TearDown() override {
    msg::post_thread(manager_, WM_SQLMANAGER_TERMINATE, 0, 1);
    EXPECT_TRUE(FakeManager::waitGone(manager_));
  }

  // The worker id a window was given, 0 when none came.
  static msg::ThreadId WorkerOf(msg::QueueWindow &window) {
    msg::Message m;
    // Only a worker-started message counts: any other first message, or 10 s of silence, returns
    // 0, and the tests assert against that.
    if (!window.next(m, 10s) || m.msg != WM_SQLMANAGER_WORKER_STARTED) return 0;
    return static_cast<msg::ThreadId>(m.lParam);
  }

  // Waits until no thread started by the test (after aBefore were running) runs any more.
  bool AllThreadsEnded(int aBefore = -1) const {
    // The default -1 means the count taken at SetUp; the loop polls every 2 ms for up to about 10
    // s, and the final check decides.
    const int before = aBefore < 0 ? threadsBefore_ : aBefore;
    for (int i = 0; i < 5000 && msg::live_threads() > before; ++i) std::this_thread::sleep_for(2ms);
    return msg::live_threads() <= before;
  }

  msg::QueueWindow main_;
  msg::ThreadId manager_ = 0;
  int threadsBefore_ = 0;
};

TEST_F(Manager, EachWindowGetsExactlyOneWorkerOfItsOwn) {
  msg::QueueWindow a, b;
  // The window's handle travels in lParam, and the worker id comes back to that window rather than
  // to main_.
  ASSERT_TRUE(msg::post_thread(manager_, WM_SQLMANAGER_NEW_WORKER, 0, static_cast<std::int64_t>(a.handle())));
  ASSERT_TRUE(msg::post_thread(manager_, WM_SQLMANAGER_NEW_WORKER, 0, static_cast<std::int64_t>(b.handle())));
  const msg::ThreadId workerA = WorkerOf(a), workerB = WorkerOf(b);
  ASSERT_NE(workerA, 0u);
  ASSERT_NE(workerB, 0u);
  EXPECT_NE(workerA, workerB);
  EXPECT_TRUE(TzyqThread::IsAlive(workerA));
  msg::Message extra;
  // Waiting 200 ms on the first window gives a late second answer time to arrive, and the second
  // window is then checked without waiting.
  EXPECT_FALSE(a.next(extra, 200ms)) << "a second worker id reached the same window";
  EXPECT_FALSE(b.next(extra, 0ms));

  // Ending the manager ends both workers first, then the manager.
  ASSERT_TRUE(msg::post_thread(manager_, WM_SQLMANAGER_TERMINATE, 0, 1));
  msg::Message m;
  ASSERT_TRUE(main_.next(m, 10s));
  EXPECT_EQ(m.msg, WM_SQLMANAGER_STATUS);
  EXPECT_EQ(m.lParam, 0);
  EXPECT_TRUE(FakeManager::waitGone(workerA));
  EXPECT_TRUE(FakeManager::waitGone(workerB));
  EXPECT_TRUE(FakeManager::waitGone(manager_));
}

TEST_F(Manager, EndsAtOnceWithoutWorkers) {
  ASSERT_TRUE(msg::post_thread(manager_, WM_SQLMANAGER_TERMINATE, 0, 1));
  msg::Message m;
  ASSERT_TRUE(main_.next(m, 10s));
  EXPECT_EQ(m.msg, WM_SQLMANAGER_STATUS);
  EXPECT_EQ(m.lParam, 0);
  EXPECT_TRUE(FakeManager::waitGone(manager_));
}

TEST_F(Manager, TerminateWithoutEndEndsTheWorkersAndKeepsTheManager) {
  msg::QueueWindow a;
  ASSERT_TRUE(msg::post_thread(manager_, WM_SQLMANAGER_NEW_WORKER, 0, static_cast<std::int64_t>(a.handle())));
  const msg::ThreadId worker = WorkerOf(a);
  ASSERT_NE(worker, 0u);
  // lParam 0 ends only the workers, so the manager sends no status and keeps running.
  ASSERT_TRUE(msg::post_thread(manager_, WM_SQLMANAGER_TERMINATE, 0, 0));
  EXPECT_TRUE(FakeManager::waitGone(worker));
  msg::Message m;
  // Silence on main_ for 300 ms stands in for the missing end report.
  EXPECT_FALSE(main_.next(m, 300ms)) << "the manager reported its end";
  EXPECT_TRUE(TzyqThread::IsAlive(manager_));

  // It still serves windows afterwards.
  msg::QueueWindow b;
  ASSERT_TRUE(msg::post_thread(manager_, WM_SQLMANAGER_NEW_WORKER, 0, static_cast<std::int64_t>(b.handle())));
  EXPECT_NE(WorkerOf(b), 0u);
}

// A window that closed before its worker started never sends it work nor ends it: the
// worker ends at once instead of idling until the program ends.
TEST_F(Manager, AWorkerWhoseWindowIsGoneEnds) {
  // The window is destroyed at the end of the block, so when the request arrives its handle names
  // no live window.
  msg::WindowHandle gone = 0;
  {
    msg::QueueWindow a;
    gone = a.handle();
  }
  ASSERT_TRUE(msg::post_thread(manager_, WM_SQLMANAGER_NEW_WORKER, 0, static_cast<std::int64_t>(gone)));
  // The worker comes and goes while the manager lives on.
  const int managerOnly = threadsBefore_ + 1;
  for (int i = 0; i < 1000 && msg::live_threads() <= managerOnly; ++i) std::this_thread::sleep_for(2ms);
  for (int i = 0; i < 5000 && msg::live_threads() > managerOnly; ++i) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(msg::live_threads(), managerOnly) << "the worker of a window that is gone still runs";
  EXPECT_TRUE(TzyqThread::IsAlive(manager_));
}

TEST_F(Manager, WaitsForAWorkerThatIsStillStarting) {
  // The end is asked for right behind the worker request, before the new worker
  // can have announced itself: the manager must still end it and wait for it.
  msg::QueueWindow a;
  ASSERT_TRUE(msg::post_thread(manager_, WM_SQLMANAGER_NEW_WORKER, 0, static_cast<std::int64_t>(a.handle())));
  // Posted right behind the worker request, the end request is queued at the manager before the
  // worker can have reported.
  ASSERT_TRUE(msg::post_thread(manager_, WM_SQLMANAGER_TERMINATE, 0, 1));
  msg::Message m;
  ASSERT_TRUE(main_.next(m, 10s));
  EXPECT_EQ(m.msg, WM_SQLMANAGER_STATUS);
  EXPECT_EQ(m.lParam, 0);
  EXPECT_TRUE(FakeManager::waitGone(manager_));
  // This uses the count from SetUp, so the manager and the half-started worker must both be gone.
  EXPECT_TRUE(AllThreadsEnded()) << "a worker outlived its manager";
}

TEST_F(Manager, ABatchMoveTaskGoesToAWorkerOfItsOwnAndIsAnsweredByNotices) {
  msg::QueueWindow watcher;
  auto task = std::make_unique<TrdbmsSQLIPCBatchMove>();
  task->RequestHandle = watcher.handle();
  std::unique_ptr<msg::Payload> payload = std::move(task);
  // The task moves into the message payload, and every notice about it goes to the watcher named
  // in RequestHandle.
  ASSERT_TRUE(msg::post_thread(manager_, WM_SQLMANAGER_NEW_BATCHMOVE, 0, 0, std::move(payload)));
  msg::Message m;
  ASSERT_TRUE(watcher.next(m, 10s));
  // A state message with lParam 1, tagged in wParam as a batch move, opens the task; the matching
  // state with 0 closes it further down.
  EXPECT_EQ(m.msg, WM_SQLIPC_STATE);
  EXPECT_EQ(m.wParam, WM_SQLIPC_BATCHMOVE);
  EXPECT_EQ(m.lParam, 1);
  // The task's row for a monitor; without reader and writer nothing runs, and the row
  // ends as an error that says so.
  ASSERT_TRUE(watcher.next(m, 10s));
  // 0x504 arrives twice, first with lParam 0 and then with lParam 1 and a payload holding the
  // row's final state.
  EXPECT_EQ(m.msg, 0x504u);
  EXPECT_EQ(m.lParam, 0);
  ASSERT_TRUE(watcher.next(m, 10s));
  EXPECT_EQ(m.msg, 0x504u);
  EXPECT_EQ(m.lParam, 1);
  // The payload is inspected in place, and m keeps ownership of it.
  auto *end = dynamic_cast<TSQLTaskDataTransporterDataExchange *>(m.object.get());
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Status, 9);
  EXPECT_TRUE(end->ErrMsg.contains(QStringLiteral("no reader"))) << end->ErrMsg.toStdString();
  ASSERT_TRUE(watcher.next(m, 10s));
  EXPECT_EQ(m.msg, WM_SQLIPC_STATE);
  EXPECT_EQ(m.lParam, 0);
  EXPECT_FALSE(watcher.next(m, 200ms)) << "a batch-move task is not sent back";
}

// Threads of this process as the system counts them.
int SystemThreads() {
  // Counts the entries of /proc/self/task, one for each thread on Linux, to check that threads end
  // at the system level and not only in msg's count.
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                        std::filesystem::directory_iterator()));
}

// Every batch-move task gets a worker of its own, which ends with its task: transfers
// one after the other leave no thread behind. A task that cannot run says why.
TEST_F(Manager, EachBatchMoveTaskEndsItsWorkerWithItsTask) {
  zelqo_test::TempDir dir;
  const QString in = QString::fromStdString(dir.file("in.csv")), out = QString::fromStdString(dir.file("out.csv"));
  {
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A header and two data rows, separated by ';' as the reader is told below.
    f.write("id;name\n1;a\n2;b\n");
  }
  // Both counts are taken before the loop, so every worker made for the fifty tasks must be gone
  // afterwards.
  const int liveBefore = msg::live_threads(), systemBefore = SystemThreads();
  msg::QueueWindow watcher;
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    auto task = std::make_unique<TrdbmsSQLIPCBatchMove>();
    task->RequestHandle = watcher.handle();
    auto reader = std::make_unique<TrdbmsBatchMoveCSVReader>();
    reader->fFileName = in;
    reader->fFieldDelimiter = QChar(';');
    task->fReader = std::move(reader);
    // Every second task has no writer and must fail with a message, which checks that failed tasks
    // end their workers too.
    const bool withWriter = i % 2 == 0;
    if (withWriter) {
      auto writer = std::make_unique<TrdbmsBatchMoveCSVWriter>();
      writer->fFileName = out;
      task->fWriter = std::move(writer);
    }
    std::unique_ptr<msg::Payload> payload = std::move(task);
    ASSERT_TRUE(msg::post_thread(manager_, WM_SQLMANAGER_NEW_BATCHMOVE, 0, 0, std::move(payload)));
    std::unique_ptr<TSQLTaskDataTransporterDataExchange> end;
    msg::Message m;
    // Notices are read until the closing state, and the last 0x504 payload with lParam 1 is kept
    // as the task's end; every task with a writer rewrites out.csv.
    while (watcher.next(m, 60s) && !(m.msg == WM_SQLIPC_STATE && m.lParam == 0))
      if (m.msg == 0x504u && m.lParam == 1) end = m.take<TSQLTaskDataTransporterDataExchange>();
    ASSERT_TRUE(end);
    if (withWriter) {
      EXPECT_EQ(end->StatusStr, QStringLiteral("Done")) << end->ErrMsg.toStdString();
      // The file holds two data rows, and the header line is not counted.
      EXPECT_EQ(end->RecordCount, 2);
    } else {
      EXPECT_EQ(end->Status, 9);
      EXPECT_TRUE(end->ErrMsg.contains(QStringLiteral("no writer"))) << end->ErrMsg.toStdString();
    }
  }
  // Each worker has ended or is ending; its system thread goes right after it.
  EXPECT_TRUE(AllThreadsEnded(liveBefore)) << msg::live_threads() - liveBefore << " workers still run";
  // The system's thread count can lag behind msg's count, so this waits up to about 10 s more.
  for (int i = 0; i < 5000 && SystemThreads() > systemBefore; ++i) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(SystemThreads(), systemBefore);
  EXPECT_TRUE(TzyqThread::IsAlive(manager_));
}

TEST(SQLManagerService, StartRequestAndStop) {
  msg::QueueWindow main, editor;
  // RequestSQLWorker fails while the global SQLManager holds no manager.
  EXPECT_FALSE(RequestSQLWorker(editor.handle())) << "no manager yet";
  const msg::ThreadId manager = StartSQLManager(main.handle());
  // StartSQLManager stores the new thread in the global SQLManager.
  EXPECT_EQ(SQLManager, manager);
  ASSERT_TRUE(RequestSQLWorker(editor.handle()));
  msg::Message m;
  ASSERT_TRUE(editor.next(m, 10s));
  EXPECT_EQ(m.msg, WM_SQLMANAGER_WORKER_STARTED);
  const auto worker = static_cast<msg::ThreadId>(m.lParam);
  // StopSQLManager ends the worker as well as the manager, and each is waited for.
  StopSQLManager();
  EXPECT_TRUE(FakeManager::waitGone(worker));
  EXPECT_TRUE(FakeManager::waitGone(manager));
  // The global is cleared by hand so that later tests start with no manager.
  SQLManager = 0;
}

// ------------------------------------------------------------ worker protocol

// A request whose handler the test scripts, counting how many are freed.
struct Probe : TrdbmsSQLIPCBase {
  // Each probe increments the shared counter in its destructor, so a test can count the requests
  // the worker has freed; the counter must outlive every probe.
  explicit Probe(std::atomic<int> &freed, std::string action = {}) : freed(freed), action(std::move(action)) {}
  ~Probe() override { ++freed; }
  std::atomic<int> &freed;
  std::string action;  // "sleep:<ms>", "throw", "throw-std", or nothing
  // order lets a test check that answers come back in the order the requests were posted.
  int order = 0;
};

class ScriptedWorker : public TrdbmsSQLWorker {
 public:
  using TrdbmsSQLWorker::TrdbmsSQLWorker;

 protected:
  // Probes get their scripted behaviour, and every other request goes to the real handler, so real
  // request classes can be tested on the same worker.
  void DispatchRequest(std::uint32_t aMessage, TrdbmsSQLIPCBase &aRequest) override {
    auto *probe = dynamic_cast<Probe *>(&aRequest);
    if (!probe) return TrdbmsSQLWorker::DispatchRequest(aMessage, aRequest);
    // rfind at position 0 tests for the prefix, and the digits after "sleep:" give the
    // milliseconds.
    if (probe->action.rfind("sleep:", 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(probe->action.substr(6))));
    // There are two kinds of exception, the client library's and a standard one, and both must
    // come back as failed answers.
    if (probe->action == "throw") throw dbc::Exception("handler failed");
    if (probe->action == "throw-std") throw std::runtime_error("out of something");
    // Success is set only when no exception left the handler.
    probe->Success = true;
  }
};

class WorkerProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    // The worker reports to the fake manager, and the id that awaitStarted returns must be the
    // thread just created.
    worker_ = TzyqThread::Create<ScriptedWorker>(manager_.id());
    ASSERT_EQ(manager_.awaitStarted(), worker_);
  }
  void TearDown() override {
    // endWorker must succeed, so every test has to leave the worker able to end.
    EXPECT_TRUE(manager_.endWorker(worker_));
  }

  std::unique_ptr<Probe> NewProbe(std::string action = {}) { return std::make_unique<Probe>(freed_, std::move(action)); }

  FakeManager manager_;
  msg::ThreadId worker_ = 0;
  msg::QueueWindow window_;
  std::atomic<int> freed_{0};
};

TEST_F(WorkerProtocol, AnswersInOrderWithTheTimeTheHandlerTook) {
  // Call posts the probe and returns the answer that reaches window_; ElapsedTime covers at least
  // the 150 ms sleep.
  auto answer = Call(window_, worker_, WM_SQLIPC_QUERY_EXECUTION, NewProbe("sleep:150"));
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->Success);
  EXPECT_GE(answer->ElapsedTime, 150u);
  // The answer carries the handle the request was sent with, so a window can recognise its own
  // answers.
  EXPECT_EQ(answer->RequestHandle, window_.handle());
}

TEST_F(WorkerProtocol, AFailingHandlerIsAnsweredAndTheWorkerServesTheNextRequest) {
  for (const char *action : {"throw", "throw-std"}) {
    // Both kinds of exception come back as Success false with a message, and the worker keeps
    // running.
    auto failed = Call(window_, worker_, WM_SQLIPC_SCRIPT_EXECUTION, NewProbe(action));
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->Success);
    EXPECT_FALSE(failed->ErrorMessage.isEmpty()) << action;
  }
  auto next = Call(window_, worker_, WM_SQLIPC_SCRIPT_EXECUTION, NewProbe());
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->Success);
  EXPECT_TRUE(TzyqThread::IsAlive(worker_));
}

TEST_F(WorkerProtocol, RequestsPostedBeforeQuitAreStillAnsweredInOrder) {
  for (int i = 0; i < 3; ++i) {
    // The first request sleeps 100 ms, so the other two requests and the quit wait in the queue
    // behind it.
    auto probe = NewProbe(i == 0 ? "sleep:100" : "");
    probe->order = i;
    probe->RequestHandle = window_.handle();
    std::unique_ptr<msg::Payload> payload = std::move(probe);
    ASSERT_TRUE(msg::post_thread(worker_, WM_SQLIPC_OBJECT_CODE, 0, 0, std::move(payload)));
  }
  // Die is sent after all three posts, and the worker answers everything already queued before it
  // ends.
  TzyqThread::Die(worker_);
  int answered = 0;
  msg::Message m;
  while (window_.next(m, 10s)) {
    // Only answers count, and anything else on the window is passed over.
    if (m.msg != WM_SQLIPC_OBJECT_CODE) continue;
    auto probe = m.take<Probe>();
    ASSERT_TRUE(probe);
    // Answers must carry order 0, 1 and 2, in that sequence.
    EXPECT_EQ(probe->order, answered);
    if (++answered == 3) break;
  }
  EXPECT_EQ(answered, 3);
  EXPECT_TRUE(FakeManager::waitGone(worker_));
  std::unique_ptr<msg::Payload> late = NewProbe();
  // Once the worker is gone the post is refused.
  EXPECT_FALSE(msg::post_thread(worker_, WM_SQLIPC_OBJECT_CODE, 0, 0, std::move(late)));
  EXPECT_TRUE(late) << "a refused post leaves the request with its sender";
}

TEST_F(WorkerProtocol, MessagesWithoutARequestChangeNothing) {
  // Messages with no payload are ignored: no answer reaches the window within 200 ms, and the next
  // real request still succeeds.
  ASSERT_TRUE(msg::post_thread(worker_, WM_SQLIPC_QUERY_EXECUTION, 0, 0));
  ASSERT_TRUE(msg::post_thread(worker_, WM_SQLIPC_CONNECTION, 7, 0));
  msg::Message m;
  EXPECT_FALSE(window_.next(m, 200ms));
  auto answer = Call(window_, worker_, WM_SQLIPC_QUERY_EXECUTION, NewProbe());
  EXPECT_TRUE(answer && answer->Success);
}

TEST_F(WorkerProtocol, ARequestOfTheWrongClassIsAnsweredWithAnError) {
  // An object-code request sent under the query-execution message does not fit that handler and
  // comes back failed.
  auto answer = Call(window_, worker_, WM_SQLIPC_QUERY_EXECUTION, std::make_unique<TrdbmsSQLIPCObjectCode>());
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->Success);
  EXPECT_FALSE(answer->ErrorMessage.isEmpty());
}

TEST_F(WorkerProtocol, RequestsBeforeAConnectAreRefusedWithoutHarm) {
  auto query = std::make_unique<TrdbmsSQLIPCQueryExecution>();
  // The request's constructor creates Execution, so its SQL can be set directly.
  query->Execution->SQL = QStringLiteral("select 1");
  // The worker has no connection yet, so the query is refused, and so is the autocompletion below.
  auto answer = Call(window_, worker_, WM_SQLIPC_QUERY_EXECUTION, std::move(query));
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->Success);
  EXPECT_EQ(answer->ErrorMessage, QStringLiteral("Not connected"));
  auto completion = Call(window_, worker_, WM_SQLIPC_AUTOCOMPLETION, std::make_unique<TrdbmsSQLIPCAutoCompletion>());
  ASSERT_TRUE(completion);
  EXPECT_FALSE(completion->Success);

  // An unknown engine connects nothing and says nothing.
  auto connect = Call(window_, worker_, WM_SQLIPC_CONNECTION, std::make_unique<TrdbmsSQLIPCConnection>());
  ASSERT_TRUE(connect);
  EXPECT_FALSE(connect->Success);
  EXPECT_TRUE(connect->ErrorMessage.isEmpty());
  EXPECT_FALSE(connect->AbortToken);
}

TEST_F(WorkerProtocol, AnAnswerForAWindowThatHasGoneIsFreed) {
  {
    msg::QueueWindow shortLived;
    auto probe = NewProbe("sleep:150");
    probe->RequestHandle = shortLived.handle();
    std::unique_ptr<msg::Payload> payload = std::move(probe);
    ASSERT_TRUE(msg::post_thread(worker_, WM_SQLIPC_QUERY_EXECUTION, 0, 0, std::move(payload)));
    msg::Message busy;
    // Waiting for the first message on the window shows that the worker has taken the request
    // before the window closes.
    ASSERT_TRUE(shortLived.next(busy, 10s));
  }  // the window goes while the handler runs
  // The worker is still fine, and the orphaned request was freed.
  auto answer = Call(window_, worker_, WM_SQLIPC_QUERY_EXECUTION, NewProbe());
  ASSERT_TRUE(answer);
  // Only the orphaned probe is counted, because the probe answered through Call is still held by
  // answer.
  EXPECT_EQ(freed_.load(), 1);
}

}  // namespace
