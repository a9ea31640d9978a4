#pragma once
// The SQL manager and the SQL workers.
//
// Query editors and the connection-settings dialog never touch a database on
// the user-interface thread: each asks the manager for a worker of its own
// (RequestSQLWorker), learns the worker's thread id from a 1281 window message,
// and then posts its requests (rdbms.SQL.IPC.Classes.h) to that thread. A worker
// owns the window's connection, executor, schema model, parser and SQL
// generator, serves one request at a time in the order they were posted, and
// answers each with a busy notice, a ready notice and the request itself, all
// as window messages to the request's RequestHandle.
//
// Every handler turns an error into an answer with Success false and the
// error's text: a failed request never ends its worker. The manager ends only
// when it has been told to and no worker is alive or still starting.
//
// Both are threads of the foundation's thread classes: they free themselves when
// they end, and others address them by thread id only.
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "messaging/msg.h"
#include "threads/threads.h"
#include "worker/rdbms.SQL.IPC.Classes.h"
#include "worker/rdbms.SQL.manager.messages.h"

class TrdbmsConnection;
class TrdbmsConnectionDatabaseObjects;
class TRDBMSSchema;
class TRDBMSSQLParser;
class TRDBMSSQLGenerator;
class TRDBMSBinderMetaData;

// Starts a worker thread for the manager aManager and returns its id; raises when
// no thread can be made. Empty: the real worker.
using TSQLWorkerStarter = std::function<msg::ThreadId(msg::ThreadId aManager)>;

// Why no worker could be started for a window (WM_SQLMANAGER_WORKER_FAILED).
struct TSQLWorkerStartFailure : msg::Payload {
  explicit TSQLWorkerStartFailure(QString aReason) : Reason(std::move(aReason)) {}
  QString Reason;
};

class TrdbmsSQLManager : public TzyqThreadExt {
 public:
  explicit TrdbmsSQLManager(msg::WindowHandle aMainWindowHandle);
  ~TrdbmsSQLManager() override;

  msg::WindowHandle MainWindowHandle() const { return fMainWindowHandle; }

 protected:
  void DoBeforeExecute() override;
  void DoAfterExecute() override;
  bool ProcessMessage(msg::Message &m) override;

 private:
  // Starts a worker; false when the thread could not be made, which is told to
  // aWindow when there is one.
  bool CreateWorker(msg::WindowHandle aWindow = 0);
  void DieWhenDone();

  std::vector<msg::ThreadId> fSQLWorkerList;  // announced and not ended
  // One entry per worker made and not yet announced: the window it is for, 0
  // for a batch-move worker.
  std::deque<msg::WindowHandle> fUIHandles;
  std::deque<std::unique_ptr<TrdbmsSQLIPCBatchMove>> fBatchMoveTasks;
  std::uint32_t fBatchMoveID = 0;
  msg::WindowHandle fMainWindowHandle;
  bool fEndSQLManager = false;
  TSQLWorkerStarter fStartWorker;  // empty: the real worker
};

class TrdbmsSQLWorker : public TzyqThreadMessageLoop {
 public:
  explicit TrdbmsSQLWorker(msg::ThreadId aManagerThreadID);
  ~TrdbmsSQLWorker() override;

 protected:
  void DoBeforeExecute() override;
  void DoAfterExecute() override;
  bool ProcessMessage(msg::Message &m) override;

  // Runs the handler of aMessage on aRequest. Errors may leave it: the message
  // hook turns them into the answer.
  virtual void DispatchRequest(std::uint32_t aMessage, TrdbmsSQLIPCBase &aRequest);

  // The request list names these handlers.
  friend struct TSQLRequests;

  void DoProcessIPC_Connection(TrdbmsSQLIPCConnection &aRequest);
  void DoProcessIPC_QueryExecution(TrdbmsSQLIPCQueryExecution &aRequest);
  void DoProcessIPC_ScriptExecution(TrdbmsSQLIPCScriptExecution &aRequest);
  void DoProcessIPC_IntelliSenseObjects(TrdbmsSQLIPCIntelliSenseObjects &aRequest);
  void DoProcessIPC_AutoCompletion(TrdbmsSQLIPCAutoCompletion &aRequest);
  void DoProcessIPC_AutoCompletionTableList(TrdbmsSQLIPCAutoCompletion &aRequest, const QString &aObjectName);
  void DoProcessIPC_AutoCompletionTableColumns(TrdbmsSQLIPCAutoCompletion &aRequest, const QString &aObjectName);
  void DoProcessIPC_DatabaseList(TrdbmsSQLIPCConnection &aRequest);
  void DoProcessIPC_DatabaseSchemaList(TrdbmsSQLIPCDatabaseSchemaList &aRequest);
  void DoProcessIPC_DatasetCodeGen(TrdbmsSQLIPCDatasetCodeGen &aRequest);
  void DoProcessIPC_ObjectCode(TrdbmsSQLIPCObjectCode &aRequest);
  void DoProcessIPC_BatchMove(TrdbmsSQLIPCBatchMove &aRequest);

 private:
  // Frees what a connect made, dependants first.
  void FreeConnectionObjects();
  // True when a connect has made the objects the other requests need; otherwise
  // fills the request's error text.
  bool RequireConnection(TrdbmsSQLIPCBase &aRequest) const;
  bool RequireModel(TrdbmsSQLIPCBase &aRequest) const;
  QString DefaultSchema() const;

  msg::ThreadId fManagerThreadID;
  std::unique_ptr<TrdbmsConnection> fConnection;
  std::unique_ptr<TrdbmsConnectionDatabaseObjects> fConnData;
  std::unique_ptr<TRDBMSSchema> fSchema;
  std::unique_ptr<TRDBMSSQLParser> fParser;
  std::unique_ptr<TRDBMSSQLGenerator> fSQLGenerator;
  // The metadata binding of the worker's own model; the generator reads the
  // model through it too.
  TRDBMSBinderMetaData *fMetaData = nullptr;  // owned by fSQLGenerator; binds the worker's own model
  TrdbmsSQLIPCCompletionTableList fParsedTables;
};

// The manager's thread id; 0 until StartSQLManager has run.
extern msg::ThreadId SQLManager;

// Starts the manager for the main window and remembers it in SQLManager.
msg::ThreadId StartSQLManager(msg::WindowHandle aMainWindowHandle);
// Asks the manager to end its workers and then itself.
void StopSQLManager();
// Asks the manager for a worker for aWindowHandle, which will get 1281 with the
// worker's thread id, or 1284 with the reason when no worker can be started. False
// when there is no manager to ask.
bool RequestSQLWorker(msg::WindowHandle aWindowHandle);

// How the manager starts a worker thread, for the managers started from now on (see
// TSQLWorkerStarter). Tests put a failing one in place. Returns the one it replaces.
TSQLWorkerStarter SetSQLWorkerStarter(TSQLWorkerStarter aStarter);
