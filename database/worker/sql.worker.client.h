#pragma once
// One window's link to an SQL worker of its own: it asks the SQL manager for the
// worker, posts the window's requests to it and turns the worker's answers into
// typed calls. Which message number carries which request, and which call takes its
// answer, is listed once in rdbms.SQL.requests.h.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "messaging/msg.h"
#include "worker/rdbms.SQL.IPC.Classes.h"

namespace msg {
class QtWindow;
}

// What a window needs of the SQL workers: one worker of its own, requests posted to
// it, and its end when the window goes. Tests plug in a fake one.
class ISQLWorkerChannel {
 public:
  virtual ~ISQLWorkerChannel() = default;
  // Asks for a worker for aWindow; it announces itself there with
  // WM_SQLMANAGER_WORKER_STARTED. False when there is nobody to ask.
  virtual bool RequestWorker(msg::WindowHandle aWindow) = 0;
  // Posts a request to the worker; false when the worker is gone (aRequest then still
  // holds the request).
  virtual bool Post(msg::ThreadId aWorker, std::uint32_t aMessage, std::unique_ptr<msg::Payload> &aRequest) = 0;
  // The window no longer needs its worker.
  virtual void EndWorker(msg::ThreadId aWorker) = 0;
};

// The program's SQL manager and workers.
std::unique_ptr<ISQLWorkerChannel> NewSQLWorkerChannel();

// What a worker is busy with, as its windows show it; None when it is ready.
enum class TSQLWorkerTask : std::uint8_t {
  None,
  Connecting,
  ExecutingQuery,
  ExecutingScript,
  ReadingObjectNames,
  Completing,
  ListingDatabases,
  ListingSchemas,
  GeneratingCode,
  ReadingObjectCode,
  MovingData,
};

// What became of a request.
enum class TSQLWorkerPost : std::uint8_t {
  Posted,
  NoWorker,    // no worker has announced itself yet
  WorkerGone,  // the worker has ended; the request was freed
};

class TSQLWorkerClient {
 public:
  template <class T>
  using TAnswer = std::function<void(std::unique_ptr<T>)>;

  // Without a channel the client talks to the program's SQL manager.
  explicit TSQLWorkerClient(std::unique_ptr<ISQLWorkerChannel> aChannel = nullptr);
  // No answer reaches the owner after this; the worker, which served only this
  // window, is told to end.
  ~TSQLWorkerClient();
  TSQLWorkerClient(const TSQLWorkerClient &) = delete;
  TSQLWorkerClient &operator=(const TSQLWorkerClient &) = delete;

  // The window the worker answers to.
  msg::WindowHandle Handle() const;
  msg::ThreadId Worker() const { return fWorker; }

  // Asks for the worker; false when there is nobody to ask.
  bool RequestWorker();
  // Why the worker asked for could not be started; empty unless it failed.
  const QString &StartFailure() const { return fStartFailure; }

  // True once the worker has answered a connect with a connection, until the next
  // connect answer says otherwise.
  bool Connected() const { return bool(fAbortToken); }
  // Stops the run the worker is on, or the one posted and still waiting for it. False
  // when there is no connection to stop (never connected, or the worker has let go of
  // it since).
  bool Abort();

  // Each request goes to the worker with the owner's window as its RequestHandle. A
  // query or script run takes back a stop from before it as it is posted, so a stop
  // pressed while it waits for the worker is never lost.
  TSQLWorkerPost Connect(std::unique_ptr<TrdbmsSQLIPCConnection> aRequest);
  TSQLWorkerPost ListDatabases(std::unique_ptr<TrdbmsSQLIPCConnection> aRequest);
  TSQLWorkerPost ListSchemas(std::unique_ptr<TrdbmsSQLIPCDatabaseSchemaList> aRequest);
  TSQLWorkerPost ExecuteQuery(std::unique_ptr<TrdbmsSQLIPCQueryExecution> aRequest);
  TSQLWorkerPost ExecuteScript(std::unique_ptr<TrdbmsSQLIPCScriptExecution> aRequest);
  TSQLWorkerPost AskObjectNames(std::unique_ptr<TrdbmsSQLIPCIntelliSenseObjects> aRequest);
  TSQLWorkerPost AskCompletion(std::unique_ptr<TrdbmsSQLIPCAutoCompletion> aRequest);
  TSQLWorkerPost GenerateDatasetCode(std::unique_ptr<TrdbmsSQLIPCDatasetCodeGen> aRequest);
  TSQLWorkerPost AskObjectCode(std::unique_ptr<TrdbmsSQLIPCObjectCode> aRequest);

  // The answers, each with the request it answers (null when the message carried
  // none). Unset calls drop their answers.
  std::function<void(msg::ThreadId)> OnWorkerStarted;
  // No worker could be started (the system had no thread to give): the reason, for
  // the owner to show. Nothing will answer requests.
  std::function<void(const QString &aReason)> OnWorkerFailed;
  // The worker started a request (its task) or is ready again (None).
  std::function<void(TSQLWorkerTask aTask)> OnState;
  TAnswer<TrdbmsSQLIPCConnection> OnConnected;
  TAnswer<TrdbmsSQLIPCConnection> OnDatabaseList;
  TAnswer<TrdbmsSQLIPCDatabaseSchemaList> OnSchemaList;
  TAnswer<TrdbmsSQLIPCQueryExecution> OnQueryExecuted;
  TAnswer<TrdbmsSQLIPCScriptExecution> OnScriptExecuted;
  TAnswer<TrdbmsSQLIPCIntelliSenseObjects> OnObjectNames;
  TAnswer<TrdbmsSQLIPCAutoCompletion> OnCompletion;
  TAnswer<TrdbmsSQLIPCDatasetCodeGen> OnDatasetCode;
  TAnswer<TrdbmsSQLIPCObjectCode> OnObjectCode;
  // Messages of the owner's own that arrive at the same window.
  std::function<void(msg::Message &)> OnOtherMessage;

 private:
  // TRequest is an entry of the request list.
  template <class TRequest>
  TSQLWorkerPost Post(std::unique_ptr<typename TRequest::Payload> aRequest);
  template <class TRequest>
  TSQLWorkerPost PostRun(std::unique_ptr<typename TRequest::Payload> aRequest);
  void ConnectionAnswered(const msg::Message &aMessage);
  void Dispatch(msg::Message &aMessage);
  void WorkerStarted(msg::ThreadId aWorker);

  std::unique_ptr<ISQLWorkerChannel> fChannel;
  std::unique_ptr<msg::QtWindow> fWindow;
  msg::ThreadId fWorker = 0;
  // The stop flag of the worker's connection, from its last connect answer; shared
  // with the connection, which lives in the worker's thread. The client's windows
  // stop a run only through Abort.
  std::shared_ptr<dbc::CancelToken> fAbortToken;
  QString fStartFailure;
};
