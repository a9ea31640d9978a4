/*
 * Gives a window a typed handle on one SQL worker. Its hidden Qt window receives the manager's and
 * the worker's messages, and Dispatch routes them to the On... callbacks. Calls go in order:
 * RequestWorker, then the started message sets fWorker, then requests posted through the channel.
 * A successful connect's answer supplies the abort token that Abort uses and PostRun re-arms. The
 * channel can be replaced by one given to the constructor.
 */
#include "worker/sql.worker.client.h"

#include <cstdint>
#include <type_traits>

#include "messaging/msg.qt.h"
#include "worker/rdbms.SQL.manager.h"
#include "worker/rdbms.SQL.requests.h"

namespace {

// The SQL manager's workers; a request to a worker that has ended fails to post.
class TSQLManagerChannel final : public ISQLWorkerChannel {
 public:
  bool RequestWorker(msg::WindowHandle aWindow) override { return RequestSQLWorker(aWindow); }
  bool Post(msg::ThreadId aWorker, std::uint32_t aMessage, std::unique_ptr<msg::Payload> &aRequest) override {
    return msg::post_thread(aWorker, aMessage, 0, 0, std::move(aRequest));
  }
  // WM_QUIT ends the worker's message loop.
  void EndWorker(msg::ThreadId aWorker) override { msg::post_thread(aWorker, msg::WM_QUIT); }
};

// The task a request's message number stands for; a number the windows do not know
// counts as ready.
TSQLWorkerTask TaskOf(std::uint64_t aMessage) {
  TSQLWorkerTask task = TSQLWorkerTask::None;
  // wParam is 64-bit; without this check 0x100000601 would be cut to 1537 and read as a connect.
  if (aMessage <= UINT32_MAX)
    VisitSQLRequest(static_cast<std::uint32_t>(aMessage), [&](auto entry) { task = decltype(entry)::task; });
  return task;
}

// Hands the message's request to a typed answer.
template <class T>
void Deliver(const TSQLWorkerClient::TAnswer<T> &aAnswer, msg::Message &aMessage) {
  // With no callback set, the request is not taken and goes away with the message.
  if (aAnswer) aAnswer(aMessage.take<T>());
}

}  // namespace

std::unique_ptr<ISQLWorkerChannel> NewSQLWorkerChannel() { return std::make_unique<TSQLManagerChannel>(); }

// Without a channel, the manager's own channel is used.
TSQLWorkerClient::TSQLWorkerClient(std::unique_ptr<ISQLWorkerChannel> aChannel)
    : fChannel(aChannel ? std::move(aChannel) : NewSQLWorkerChannel()),
      fWindow(std::make_unique<msg::QtWindow>([this](msg::Message &m) { Dispatch(m); })) {}

TSQLWorkerClient::~TSQLWorkerClient() {
  // Freed first, so no message is dispatched into a client that is being destroyed; the worker is
  // ended only when one was announced.
  fWindow.reset();  // answers still under way are freed by the messaging layer
  if (fWorker != 0) fChannel->EndWorker(fWorker);
}

msg::WindowHandle TSQLWorkerClient::Handle() const { return fWindow->handle(); }

bool TSQLWorkerClient::RequestWorker() {
  // Clears the text of an earlier failure, so it cannot be read as this request's.
  fStartFailure.clear();
  return fChannel->RequestWorker(Handle());
}

// False until a connect has succeeded, since only then is there a token.
bool TSQLWorkerClient::Abort() { return fAbortToken && fAbortToken->abort(); }

template <class TRequest>
TSQLWorkerPost TSQLWorkerClient::Post(std::unique_ptr<typename TRequest::Payload> aRequest) {
  // Before the worker is announced the request is refused and freed on return.
  if (fWorker == 0) return TSQLWorkerPost::NoWorker;
  // The worker sends its notices and answer to this address.
  aRequest->RequestHandle = Handle();
  std::unique_ptr<msg::Payload> payload = std::move(aRequest);
  return fChannel->Post(fWorker, TRequest::message, payload) ? TSQLWorkerPost::Posted : TSQLWorkerPost::WorkerGone;
}

template <class TRequest>
TSQLWorkerPost TSQLWorkerClient::PostRun(std::unique_ptr<typename TRequest::Payload> aRequest) {
  // Taken back here rather than when the worker starts the run: a stop that comes
  // while the run waits in the worker's queue is meant for it.
  if (fWorker != 0 && fAbortToken) fAbortToken->clear();
  return Post<TRequest>(std::move(aRequest));
}

TSQLWorkerPost TSQLWorkerClient::Connect(std::unique_ptr<TrdbmsSQLIPCConnection> aRequest) {
  return Post<TSQLRequests::Connect>(std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::ListDatabases(std::unique_ptr<TrdbmsSQLIPCConnection> aRequest) {
  return Post<TSQLRequests::DatabaseList>(std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::ListSchemas(std::unique_ptr<TrdbmsSQLIPCDatabaseSchemaList> aRequest) {
  return Post<TSQLRequests::SchemaList>(std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::ExecuteQuery(std::unique_ptr<TrdbmsSQLIPCQueryExecution> aRequest) {
  return PostRun<TSQLRequests::QueryExecution>(std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::ExecuteScript(std::unique_ptr<TrdbmsSQLIPCScriptExecution> aRequest) {
  return PostRun<TSQLRequests::ScriptExecution>(std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::AskObjectNames(std::unique_ptr<TrdbmsSQLIPCIntelliSenseObjects> aRequest) {
  return Post<TSQLRequests::ObjectNames>(std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::AskCompletion(std::unique_ptr<TrdbmsSQLIPCAutoCompletion> aRequest) {
  return Post<TSQLRequests::Completion>(std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::GenerateDatasetCode(std::unique_ptr<TrdbmsSQLIPCDatasetCodeGen> aRequest) {
  return Post<TSQLRequests::DatasetCode>(std::move(aRequest));
}
TSQLWorkerPost TSQLWorkerClient::AskObjectCode(std::unique_ptr<TrdbmsSQLIPCObjectCode> aRequest) {
  return Post<TSQLRequests::ObjectCode>(std::move(aRequest));
}

void TSQLWorkerClient::WorkerStarted(msg::ThreadId aWorker) {
  // Any worker announced after the first is ended at once, so fWorker never changes.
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
  // A failed connect drops the token, so Abort returns false until the next successful connect.
  fAbortToken = answer && answer->Success ? answer->AbortToken : nullptr;
}

void TSQLWorkerClient::Dispatch(msg::Message &aMessage) {
  if (aMessage.msg == sqlmsg::WM_SQLMANAGER_WORKER_STARTED) {
    WorkerStarted(msg::ThreadId(aMessage.lParam));
    return;
  }
  if (aMessage.msg == sqlmsg::WM_SQLMANAGER_WORKER_FAILED) {
    const auto failure = aMessage.take<TSQLWorkerStartFailure>();
    fStartFailure = failure ? failure->Reason : QStringLiteral("The SQL worker could not be started");
    if (OnWorkerFailed) OnWorkerFailed(fStartFailure);
    return;
  }
  if (aMessage.msg == sqlmsg::WM_SQLIPC_STATE) {
    // Only lParam 1 (busy) names a task; anything else reports None.
    if (OnState) OnState(aMessage.lParam == 1 ? TaskOf(aMessage.wParam) : TSQLWorkerTask::None);
    return;
  }
  bool answered = false;
  VisitSQLRequest(aMessage.msg, [&](auto entry) {
    using Entry = decltype(entry);
    if constexpr (Entry::answer != nullptr) {
      // Runs before Deliver, because Deliver takes the request out of the message.
      if constexpr (std::is_same_v<Entry, TSQLRequests::Connect>) ConnectionAnswered(aMessage);
      Deliver(this->*Entry::answer, aMessage);
      answered = true;
    }
  });
  // Batch-move entries have no answer, so their messages, and numbers no entry has, go to
  // OnOtherMessage.
  if (!answered && OnOtherMessage) OnOtherMessage(aMessage);
}
