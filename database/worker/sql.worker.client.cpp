#include "worker/sql.worker.client.h"

#include "messaging/msg.qt.h"
#include "worker/rdbms.SQL.manager.h"

namespace {

// The SQL manager's workers; a request to a worker that has ended fails to post.
class TSQLManagerChannel final : public ISQLWorkerChannel {
 public:
  explicit TSQLManagerChannel(std::function<bool(msg::WindowHandle)> aRequester)
      : fRequester(std::move(aRequester)) {}
  bool RequestWorker(msg::WindowHandle aWindow) override {
    return fRequester ? fRequester(aWindow) : RequestSQLWorker(aWindow);
  }
  bool Post(msg::ThreadId aWorker, std::uint32_t aMessage, std::unique_ptr<msg::Payload> &aRequest) override {
    return msg::post_thread(aWorker, aMessage, 0, 0, std::move(aRequest));
  }
  void EndWorker(msg::ThreadId aWorker) override { msg::post_thread(aWorker, msg::WM_QUIT); }

 private:
  std::function<bool(msg::WindowHandle)> fRequester;
};

// The task a request's message number stands for; a number the windows do not know
// counts as ready.
TSQLWorkerTask TaskOf(std::uint64_t aMessage) {
  switch (aMessage) {
    case sqlmsg::WM_SQLIPC_CONNECTION: return TSQLWorkerTask::Connecting;
    case sqlmsg::WM_SQLIPC_QUERY_EXECUTION: return TSQLWorkerTask::ExecutingQuery;
    case sqlmsg::WM_SQLIPC_SCRIPT_EXECUTION: return TSQLWorkerTask::ExecutingScript;
    case sqlmsg::WM_SQLIPC_INTELLISENSE_OBJECTS: return TSQLWorkerTask::ReadingObjectNames;
    case sqlmsg::WM_SQLIPC_AUTOCOMPLETION: return TSQLWorkerTask::Completing;
    case sqlmsg::WM_SQLIPC_DATABASE_LIST: return TSQLWorkerTask::ListingDatabases;
    case sqlmsg::WM_SQLIPC_DATABASE_SCHEMA_LIST: return TSQLWorkerTask::ListingSchemas;
    case sqlmsg::WM_SQLIPC_DATASET_CODEGEN: return TSQLWorkerTask::GeneratingCode;
    case sqlmsg::WM_SQLIPC_OBJECT_CODE: return TSQLWorkerTask::ReadingObjectCode;
    case sqlmsg::WM_SQLIPC_BATCHMOVE: return TSQLWorkerTask::MovingData;
    default: return TSQLWorkerTask::None;
  }
}

// Hands the message's request to a typed answer.
template <class T>
void Deliver(const TSQLWorkerClient::TAnswer<T> &aAnswer, msg::Message &aMessage) {
  if (aAnswer) aAnswer(aMessage.take<T>());
}

}  // namespace

std::unique_ptr<ISQLWorkerChannel> NewSQLWorkerChannel(std::function<bool(msg::WindowHandle)> aRequester) {
  return std::make_unique<TSQLManagerChannel>(std::move(aRequester));
}

TSQLWorkerClient::TSQLWorkerClient(std::unique_ptr<ISQLWorkerChannel> aChannel)
    : fChannel(aChannel ? std::move(aChannel) : NewSQLWorkerChannel()),
      fWindow(std::make_unique<msg::QtWindow>([this](msg::Message &m) { Dispatch(m); })) {}

TSQLWorkerClient::~TSQLWorkerClient() {
  fWindow.reset();  // answers still under way are freed by the messaging layer
  if (fWorker != 0) fChannel->EndWorker(fWorker);
}

msg::WindowHandle TSQLWorkerClient::Handle() const { return fWindow->handle(); }

bool TSQLWorkerClient::RequestWorker() { return fChannel->RequestWorker(Handle()); }

TSQLWorkerPost TSQLWorkerClient::Post(std::uint32_t aMessage, std::unique_ptr<TrdbmsSQLIPCBase> aRequest) {
  if (fWorker == 0) return TSQLWorkerPost::NoWorker;
  aRequest->RequestHandle = Handle();
  std::unique_ptr<msg::Payload> payload = std::move(aRequest);
  return fChannel->Post(fWorker, aMessage, payload) ? TSQLWorkerPost::Posted : TSQLWorkerPost::WorkerGone;
}

TSQLWorkerPost TSQLWorkerClient::PostRun(std::uint32_t aMessage, std::unique_ptr<TrdbmsSQLIPCBase> aRequest) {
  // Taken back here rather than when the worker starts the run: a stop that comes
  // while the run waits in the worker's queue is meant for it.
  if (fWorker != 0 && fAbortToken) fAbortToken->clear();
  return Post(aMessage, std::move(aRequest));
}

TSQLWorkerPost TSQLWorkerClient::Connect(std::unique_ptr<TrdbmsSQLIPCConnection> aRequest) {
  return Post(sqlmsg::WM_SQLIPC_CONNECTION, std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::ListDatabases(std::unique_ptr<TrdbmsSQLIPCConnection> aRequest) {
  return Post(sqlmsg::WM_SQLIPC_DATABASE_LIST, std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::ListSchemas(std::unique_ptr<TrdbmsSQLIPCDatabaseSchemaList> aRequest) {
  return Post(sqlmsg::WM_SQLIPC_DATABASE_SCHEMA_LIST, std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::ExecuteQuery(std::unique_ptr<TrdbmsSQLIPCQueryExecution> aRequest) {
  return PostRun(sqlmsg::WM_SQLIPC_QUERY_EXECUTION, std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::ExecuteScript(std::unique_ptr<TrdbmsSQLIPCScriptExecution> aRequest) {
  return PostRun(sqlmsg::WM_SQLIPC_SCRIPT_EXECUTION, std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::AskObjectNames(std::unique_ptr<TrdbmsSQLIPCIntelliSenseObjects> aRequest) {
  return Post(sqlmsg::WM_SQLIPC_INTELLISENSE_OBJECTS, std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::AskCompletion(std::unique_ptr<TrdbmsSQLIPCAutoCompletion> aRequest) {
  return Post(sqlmsg::WM_SQLIPC_AUTOCOMPLETION, std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::GenerateDatasetCode(std::unique_ptr<TrdbmsSQLIPCDatasetCodeGen> aRequest) {
  return Post(sqlmsg::WM_SQLIPC_DATASET_CODEGEN, std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::AskObjectCode(std::unique_ptr<TrdbmsSQLIPCObjectCode> aRequest) {
  return Post(sqlmsg::WM_SQLIPC_OBJECT_CODE, std::move(aRequest));
}

void TSQLWorkerClient::WorkerStarted(msg::ThreadId aWorker) {
  if (fWorker != 0) {
    // One worker per window: a second one would hold a connection nobody uses.
    fChannel->EndWorker(aWorker);
    return;
  }
  fWorker = aWorker;
  if (OnWorkerStarted) OnWorkerStarted(aWorker);
}

void TSQLWorkerClient::ConnectionAnswered(const msg::Message &aMessage) {
  const auto *answer = dynamic_cast<const TrdbmsSQLIPCConnection *>(aMessage.object.get());
  fAbortToken = answer ? answer->AbortToken : nullptr;
}

void TSQLWorkerClient::Dispatch(msg::Message &aMessage) {
  switch (aMessage.msg) {
    case sqlmsg::WM_SQLMANAGER_WORKER_STARTED: WorkerStarted(msg::ThreadId(aMessage.lParam)); break;
    case sqlmsg::WM_SQLIPC_STATE:
      if (OnState) OnState(aMessage.lParam == 1 ? TaskOf(aMessage.wParam) : TSQLWorkerTask::None);
      break;
    case sqlmsg::WM_SQLIPC_CONNECTION:
      ConnectionAnswered(aMessage);
      Deliver(OnConnected, aMessage);
      break;
    case sqlmsg::WM_SQLIPC_DATABASE_LIST: Deliver(OnDatabaseList, aMessage); break;
    case sqlmsg::WM_SQLIPC_DATABASE_SCHEMA_LIST: Deliver(OnSchemaList, aMessage); break;
    case sqlmsg::WM_SQLIPC_QUERY_EXECUTION: Deliver(OnQueryExecuted, aMessage); break;
    case sqlmsg::WM_SQLIPC_SCRIPT_EXECUTION: Deliver(OnScriptExecuted, aMessage); break;
    case sqlmsg::WM_SQLIPC_INTELLISENSE_OBJECTS: Deliver(OnObjectNames, aMessage); break;
    case sqlmsg::WM_SQLIPC_AUTOCOMPLETION: Deliver(OnCompletion, aMessage); break;
    case sqlmsg::WM_SQLIPC_DATASET_CODEGEN: Deliver(OnDatasetCode, aMessage); break;
    case sqlmsg::WM_SQLIPC_OBJECT_CODE: Deliver(OnObjectCode, aMessage); break;
    default:
      if (OnOtherMessage) OnOtherMessage(aMessage);
      break;
  }
}
