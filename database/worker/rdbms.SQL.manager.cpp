#include "worker/rdbms.SQL.manager.h"

#include "worker/rdbms.SQL.requests.h"
#include "worker/rdbms.batchmove.h"

#include <QBuffer>
#include <QDebug>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "connection/rdbms.connection.h"
#include "dbclient/dbc.errors.h"
#include "execution/rdbms.connection.DatabaseObjects.firedac.h"
#include "metadata/rdbms.metadata.firedac.h"
#include "metadata/rdbms.metadata.h"
#include "metadata/rdbms.schema.h"
#include "sqlgen/rdbms.SQLGenerator.h"
#include "sqlgen/rdbms.SQLParser.h"

using namespace sqlmsg;

namespace {

// The request class a message number carries; a sender that mixed them up gets
// its request back with this error instead of having it misread.
template <class T>
T &RequestAs(TrdbmsSQLIPCBase &aRequest) {
  if (T *typed = dynamic_cast<T *>(&aRequest)) return *typed;
  throw dbc::Exception("The request does not fit its message");
}

QString ErrorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

// How managers start their workers (see SetSQLWorkerStarter); each takes a copy as it
// is made.
std::mutex gWorkerStarterLock;
TSQLWorkerStarter gWorkerStarter;

// Under an address-space limit every thread takes its stack, and maybe a memory arena
// of its own, out of what the windows live on; were the threads to take it all, the
// next window to be made would fail inside the toolkit and end the program. So a
// worker is started only while enough is left beside it; otherwise the reason.
QString NoRoomForWorker() {
  rlimit space{};
  if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) return {};
  unsigned long long pages = 0;
  if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const unsigned long long used = pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
  rlimit stack{};
  constexpr unsigned long long MiB = 1024 * 1024;
  const unsigned long long stackSize =
      ::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY ? stack.rlim_cur : 8 * MiB;
  // A quarter of the space, and never less than half a gigabyte, stays for the windows:
  // each editor takes about half a megabyte.
  constexpr unsigned long long ArenaSize = 64 * MiB;
  const unsigned long long windowsReserve = std::max<unsigned long long>(512 * MiB, space.rlim_cur / 4);
  if (used + stackSize + ArenaSize + windowsReserve <= space.rlim_cur) return {};
  return QStringLiteral("too little memory is left for another thread (%1 MB of the process's %2 MB in use)")
      .arg(used / MiB)
      .arg(static_cast<unsigned long long>(space.rlim_cur) / MiB);
}

}  // namespace

// ============================================================ manager

msg::ThreadId SQLManager = 0;

TrdbmsSQLManager::TrdbmsSQLManager(msg::WindowHandle aMainWindowHandle) : fMainWindowHandle(aMainWindowHandle) {
  const std::lock_guard<std::mutex> lock(gWorkerStarterLock);
  fStartWorker = gWorkerStarter;
}

TrdbmsSQLManager::~TrdbmsSQLManager() = default;

void TrdbmsSQLManager::DoBeforeExecute() {
  TzyqThreadExt::DoBeforeExecute();
  fEndSQLManager = false;
  fSQLWorkerList.clear();
  fUIHandles.clear();
  fBatchMoveTasks.clear();
  fBatchMoveID = 0;
  msg::post_window(fMainWindowHandle, WM_SQLMANAGER_STATUS, 0, 1);
}

void TrdbmsSQLManager::DoAfterExecute() {
  msg::post_window(fMainWindowHandle, WM_SQLMANAGER_STATUS, 0, 0);
  fSQLWorkerList.clear();
  fUIHandles.clear();
  // Tasks that never got a worker are freed with their queue.
  fBatchMoveTasks.clear();
  TzyqThreadExt::DoAfterExecute();
}

TSQLWorkerStarter SetSQLWorkerStarter(TSQLWorkerStarter aStarter) {
  const std::lock_guard<std::mutex> lock(gWorkerStarterLock);
  return std::exchange(gWorkerStarter, std::move(aStarter));
}

bool TrdbmsSQLManager::CreateWorker(msg::WindowHandle aWindow) {
  QString reason;
  try {
    if (fStartWorker) {
      fStartWorker(ThreadID());
      return true;
    }
    reason = NoRoomForWorker();
    if (reason.isEmpty()) {
      TzyqThread::Create<TrdbmsSQLWorker>(ThreadID());
      return true;
    }
  } catch (const std::exception &e) {
    reason = QString::fromLocal8Bit(e.what());
  } catch (...) {
    reason = QStringLiteral("unknown error");
  }
  // Out of threads or address space (a desktop of very many editors, say): the window
  // that asked is told, rather than waiting for a worker that never comes.
  qWarning("SQL manager: a worker could not be started: %s", qUtf8Printable(reason));
  if (aWindow != 0)
    msg::post_window(aWindow, WM_SQLMANAGER_WORKER_FAILED, 0, 0,
                     std::make_unique<TSQLWorkerStartFailure>(
                         QStringLiteral("The SQL worker could not be started: %1").arg(reason)));
  return false;
}

void TrdbmsSQLManager::DieWhenDone() {
  // A worker that was made but has not announced itself yet is still waited
  // for: it would otherwise run on with no manager to end it.
  if (fEndSQLManager && fSQLWorkerList.empty() && fUIHandles.empty()) Die();
}

bool TrdbmsSQLManager::ProcessMessage(msg::Message &m) {
  switch (m.msg) {
    case WM_SQLMANAGER_TERMINATE:
      fEndSQLManager = (m.lParam == 1);
      for (msg::ThreadId worker : fSQLWorkerList) TzyqThread::Die(worker);
      DieWhenDone();
      return true;

    case WM_SQLMANAGER_NEW_WORKER:
      // No new worker once the manager is ending: it could not be ended.
      if (fEndSQLManager) return true;
      if (CreateWorker(static_cast<msg::WindowHandle>(m.lParam)))
        fUIHandles.push_back(static_cast<msg::WindowHandle>(m.lParam));
      return true;

    case WM_SQLMANAGER_WORKER_STARTED: {
      const auto worker = static_cast<msg::ThreadId>(m.lParam);
      msg::WindowHandle window = 0;
      if (!fUIHandles.empty()) {
        window = fUIHandles.front();
        fUIHandles.pop_front();
      }
      fSQLWorkerList.push_back(worker);
      if (fEndSQLManager) {
        // Started after the end was asked for: it ends at once.
        TzyqThread::Die(worker);
      } else if (window != 0) {
        // A window that has gone before its worker started would never send it work
        // nor end it: the worker ends now.
        if (!msg::post_window(window, WM_SQLMANAGER_WORKER_STARTED, 0, static_cast<std::int64_t>(worker)))
          TzyqThread::Die(worker);
      } else if (!fBatchMoveTasks.empty()) {
        std::unique_ptr<msg::Payload> task = std::move(fBatchMoveTasks.front());
        fBatchMoveTasks.pop_front();
        msg::post_thread(worker, TSQLRequests::BatchMove::message, 0, 0, std::move(task));
        // The worker was made for this one task: queued behind it, the end comes when
        // the task has run, so no idle thread is left for each transfer.
        TzyqThread::Die(worker);
      }
      return true;
    }

    case WM_SQLMANAGER_WORKER_FINISHED: {
      const auto worker = static_cast<msg::ThreadId>(m.lParam);
      fSQLWorkerList.erase(std::remove(fSQLWorkerList.begin(), fSQLWorkerList.end(), worker),
                           fSQLWorkerList.end());
      DieWhenDone();
      return true;
    }

    case WM_SQLMANAGER_NEW_BATCHMOVE: {
      std::unique_ptr<TrdbmsSQLIPCBatchMove> task = m.take<TrdbmsSQLIPCBatchMove>();
      if (!task || fEndSQLManager) return true;  // freed here
      if (!CreateWorker()) return true;
      task->fID = fBatchMoveID++;
      fBatchMoveTasks.push_back(std::move(task));
      fUIHandles.push_back(0);
      return true;
    }

    default:
      return false;
  }
}

msg::ThreadId StartSQLManager(msg::WindowHandle aMainWindowHandle) {
  SQLManager = TzyqThread::Create<TrdbmsSQLManager>(aMainWindowHandle);
  return SQLManager;
}

void StopSQLManager() {
  if (SQLManager != 0) msg::post_thread(SQLManager, WM_SQLMANAGER_TERMINATE, 0, 1);
}

bool RequestSQLWorker(msg::WindowHandle aWindowHandle) {
  return SQLManager != 0 &&
         msg::post_thread(SQLManager, WM_SQLMANAGER_NEW_WORKER, 0, static_cast<std::int64_t>(aWindowHandle));
}

// ============================================================ worker

TrdbmsSQLWorker::TrdbmsSQLWorker(msg::ThreadId aManagerThreadID) : fManagerThreadID(aManagerThreadID) {}

TrdbmsSQLWorker::~TrdbmsSQLWorker() { FreeConnectionObjects(); }

void TrdbmsSQLWorker::DoBeforeExecute() {
  TzyqThreadMessageLoop::DoBeforeExecute();
  fParsedTables.clear();
  msg::post_thread(fManagerThreadID, WM_SQLMANAGER_WORKER_STARTED, 0, static_cast<std::int64_t>(ThreadID()));
}

void TrdbmsSQLWorker::DoAfterExecute() {
  fParsedTables.clear();
  FreeConnectionObjects();
  msg::post_thread(fManagerThreadID, WM_SQLMANAGER_WORKER_FINISHED, 0, static_cast<std::int64_t>(ThreadID()));
  TzyqThreadMessageLoop::DoAfterExecute();
}

void TrdbmsSQLWorker::FreeConnectionObjects() {
  // Everything that reads through the connection goes before it; the
  // connection detaches its cancel token when it is destroyed, so a window
  // that still holds the token can no longer reach it.
  fMetaData = nullptr;
  fSQLGenerator.reset();
  fParser.reset();
  fSchema.reset();
  fConnData.reset();
  fConnection.reset();
}

bool TrdbmsSQLWorker::ProcessMessage(msg::Message &m) {
  if (!m.object) return true;  // nothing to work on
  if (!IsSQLRequest(m.msg)) return false;
  std::unique_ptr<TrdbmsSQLIPCBase> request = m.take<TrdbmsSQLIPCBase>();
  if (!request) return false;  // not a request: dropped with its message

  const auto started = std::chrono::steady_clock::now();
  // The notices go to this handle even when the request does not come back.
  const msg::WindowHandle window = request->RequestHandle;
  msg::post_window(window, WM_SQLIPC_STATE, m.msg, 1);
  request->Success = false;
  try {
    DispatchRequest(m.msg, *request);
  } catch (const std::exception &e) {
    // Handlers answer their own errors; what still arrives here is answered
    // the same way, and the worker serves the next request.
    request->Success = false;
    request->ErrorMessage = ErrorText(e);
  } catch (...) {
    request->Success = false;
    request->ErrorMessage = QStringLiteral("Unexpected error");
  }
  msg::post_window(window, WM_SQLIPC_STATE, m.msg, 0);
  bool answered = false;
  VisitSQLRequest(m.msg, [&](auto entry) { answered = decltype(entry)::answer != nullptr; });
  if (!answered) return true;  // a batch-move task ends here and is freed
  request->ElapsedTime = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  std::unique_ptr<msg::Payload> answer = std::move(request);
  // A window that has gone cannot take its answer: the request is freed here.
  msg::post_window(window, m.msg, 0, 0, std::move(answer));
  return true;
}

void TrdbmsSQLWorker::DispatchRequest(std::uint32_t aMessage, TrdbmsSQLIPCBase &aRequest) {
  VisitSQLRequest(aMessage, [&](auto entry) {
    using Entry = decltype(entry);
    (this->*Entry::handler)(RequestAs<typename Entry::Payload>(aRequest));
  });
}

bool TrdbmsSQLWorker::RequireConnection(TrdbmsSQLIPCBase &aRequest) const {
  if (fConnection && fConnData) return true;
  aRequest.ErrorMessage = QStringLiteral("Not connected");
  return false;
}

bool TrdbmsSQLWorker::RequireModel(TrdbmsSQLIPCBase &aRequest) const {
  if (fConnection && fConnData && fSchema && fParser && fSQLGenerator && fMetaData) return true;
  aRequest.ErrorMessage = QStringLiteral("Not connected");
  return false;
}

QString TrdbmsSQLWorker::DefaultSchema() const { return fMetaData ? fMetaData->DefaultSchema() : QString(); }

// ------------------------------------------------------------ connect

void TrdbmsSQLWorker::DoProcessIPC_Connection(TrdbmsSQLIPCConnection &aRequest) {
  fParsedTables.clear();
  FreeConnectionObjects();
  aRequest.AbortToken.reset();

  const TrdbmsConnectionParams_Database &database = *aRequest.Database;
  fConnection = NewEngineConnection(*aRequest.Server, database);
  if (!fConnection) return;  // an unknown engine: nothing to connect with
  fConnData = NewDatabaseObjects(database.EngineType, fConnection.get());

  QString error;
  const bool connected = fConnection->DoConnect(error) && fConnection->Connected();
  aRequest.ErrorMessage = error;
  if (!connected) return;

  try {
    fSchema = std::make_unique<TRDBMSSchema>();
    fParser = std::make_unique<TRDBMSSQLParser>();
    auto metaData = std::make_unique<TRDBMSBinderMetaData>(fConnection.get());
    fMetaData = metaData.get();
    fSQLGenerator = std::make_unique<TRDBMSSQLGenerator>(std::move(metaData));
    // The worker's own model, not the shared cache: nothing else reads or
    // clears it while a request runs.
    TrdbmsMetaData &binder = fMetaData->Binder();
    binder.BindConnection(fConnection.get());
    binder.BindSchema(fSchema.get());
    binder.SetDefaultSchema(fConnection->Database().MetaDefSchema);
    binder.UpdateSchemas();
    // Completion and the other requests that need a schema work without a chosen one.
    binder.SetDefaultSchema(binder.ResolvedDefaultSchema());
    fParser->SetOnTableFound([this](TRDBMSSQLParser *, const QString &aCatalogName, const QString &aSchemaName,
                                    const QString &aTableName, const QString &aCorrelationName) {
      auto table = std::make_unique<TrdbmsSQLIPCCompletionTable>();
      table->CatalogName = aCatalogName;
      table->SchemaName = aSchemaName;
      table->TableName = aTableName;
      table->CorrelationName = aCorrelationName;
      fParsedTables.push_back(std::move(table));
    });
  } catch (const std::exception &e) {
    // A connection whose model cannot be built is no connection the window can
    // use: it is told so, and the worker stays for the next connect.
    aRequest.ErrorMessage = ErrorText(e);
    FreeConnectionObjects();
    return;
  }
  aRequest.AbortToken = fConnection->AbortToken();
  aRequest.Success = true;
}

// ------------------------------------------------------------ query and script

void TrdbmsSQLWorker::DoProcessIPC_QueryExecution(TrdbmsSQLIPCQueryExecution &aRequest) {
  if (!RequireConnection(aRequest)) return;
  // A stop from before this run was taken back when it was posted; one since then counts.
  try {
    aRequest.ErrorMessage.clear();
    fConnData->GetRecordSet(*aRequest.Execution);
    aRequest.Success = true;
  } catch (const std::exception &e) {
    aRequest.Success = false;
    aRequest.ErrorMessage = QStringLiteral("Internal error attempting to execute query\r\n%1\r\n%2")
                                .arg(aRequest.Execution->SQL, ErrorText(e));
  }
}

void TrdbmsSQLWorker::DoProcessIPC_ScriptExecution(TrdbmsSQLIPCScriptExecution &aRequest) {
  if (!RequireConnection(aRequest)) return;
  try {
    aRequest.Success = fConnData->RunScript(aRequest.Script, aRequest.Info);
    if (!aRequest.Success) aRequest.ErrorMessage = QStringLiteral("Completed with errors");
  } catch (const std::exception &e) {
    aRequest.Success = false;
    aRequest.ErrorMessage = ErrorText(e);
  }
}

// ------------------------------------------------------------ names

void TrdbmsSQLWorker::DoProcessIPC_IntelliSenseObjects(TrdbmsSQLIPCIntelliSenseObjects &aRequest) {
  if (!RequireModel(aRequest)) return;
  using Kind = TrdbmsSQLIPCIntelliSenseObjects::TIntellisenseObjectTypes;
  TrdbmsMetaData &binder = fMetaData->Binder();
  const QString schema = DefaultSchema();
  const TRDBMSScopeKind scope = TRDBMSScopeKind::skMy;
  try {
    TRDBMSTaggedStrings objects;
    binder.UpdateTables(schema, scope);
    binder.SchemaGetTables(schema, scope, &objects);
    for (const TRDBMSTaggedString &name : objects) aRequest.AddObject(Kind::iotTable, name.Text);

    objects.clear();
    binder.UpdateViews(schema, scope);
    binder.SchemaGetViews(schema, scope, &objects);
    for (const TRDBMSTaggedString &name : objects) aRequest.AddObject(Kind::iotView, name.Text);

    QStringList routines;
    binder.UpdateProcedures(schema, scope);
    binder.SchemaGetProcedures(schema, scope, routines);
    for (const QString &name : routines) aRequest.AddObject(Kind::iotProcedure, name);

    routines.clear();
    binder.UpdateFunctions(schema, scope);
    binder.SchemaGetFunctions(schema, scope, routines);
    for (const QString &name : routines) aRequest.AddObject(Kind::iotFunction, name);
    aRequest.Success = true;
  } catch (const std::exception &e) {
    // The names found so far stay with the answer.
    aRequest.ErrorMessage = QStringLiteral("Internal error attempting to get intellisense objects\r\n%1\r\n%2")
                                .arg(QString(), ErrorText(e));
  }
}

// ------------------------------------------------------------ completion

namespace {

// Reloads from the server what the completion lists need and the model does not
// hold yet.
TRDBMSObjects *CompletionObjects(TrdbmsMetaData &aBinder, const QString &aSchema) {
  TRDBMSObjects *objects = aBinder.UseSchema(aSchema);
  if (objects->My()->Tables()->Count() == 0) aBinder.UpdateTables(aSchema, TRDBMSScopeKind::skMy);
  if (objects->My()->Views()->Count() == 0) aBinder.UpdateViews(aSchema, TRDBMSScopeKind::skMy);
  if (objects->System()->Views()->Count() == 0) aBinder.UpdateViews(aSchema, TRDBMSScopeKind::skSystem);
  return objects;
}

}  // namespace

void TrdbmsSQLWorker::DoProcessIPC_AutoCompletion(TrdbmsSQLIPCAutoCompletion &aRequest) {
  if (!RequireModel(aRequest)) return;
  try {
    fParsedTables.clear();
    fParser->ParseSQL(aRequest.Script);

    QString text = QString::fromUtf8(aRequest.Script);
    const qsizetype caret = std::clamp<qsizetype>(aRequest.CaretIndex, 0, text.size());
    text.truncate(caret);

    QString objectName;
    TRDBMSSQLParserObjectType objectType = TRDBMSSQLParserObjectType::orUndefined;
    fParser->AnalyseExpression(text, objectName, objectType);
    switch (objectType) {
      case TRDBMSSQLParserObjectType::otTableList:
        DoProcessIPC_AutoCompletionTableList(aRequest, objectName);
        break;
      case TRDBMSSQLParserObjectType::otColumnList:
        DoProcessIPC_AutoCompletionTableColumns(aRequest, objectName);
        break;
      default:
        break;
    }
  } catch (const std::exception &e) {
    aRequest.Success = false;
    aRequest.ErrorMessage = ErrorText(e);
  }
}

void TrdbmsSQLWorker::DoProcessIPC_AutoCompletionTableList(TrdbmsSQLIPCAutoCompletion &aRequest,
                                                           const QString &aObjectName) {
  QString schema = aRequest.CurrentSchema.isEmpty() ? DefaultSchema() : aRequest.CurrentSchema;
  // A schema name and a dot before the caret: that schema's tables are wanted.
  const QString typedSchema = TRDBMSSQLParser::NameAsStored(fMetaData->GetRDBMSKind(), aObjectName);
  if (!typedSchema.isEmpty() && fSchema->IsSchema(typedSchema)) schema = typedSchema;
  aRequest.CompletionType = TrdbmsSQLIPCCompletionType::ctSchemaTableList;
  aRequest.Success = false;
  if (schema.isEmpty()) {
    aRequest.ErrorMessage = QStringLiteral("Unassigned schema");
    return;
  }
  TRDBMSObjects *objects = CompletionObjects(fMetaData->Binder(), schema);
  const auto offer = [&aRequest](const TRDBMSTables &aList, TSQLObjectType aType) {
    aList.GetList([&](TRDBMSTable *aTable) {
      auto entry = std::make_unique<TrdbmsSQLIPCCompletionTable>();
      entry->SchemaName = aTable->SchemaName();
      entry->TableName = aTable->ObjectName();
      entry->ObjectType = aType;
      aRequest.CompletionTableList.push_back(std::move(entry));
    });
  };
  offer(*objects->My()->Tables(), TSQLObjectType::otUserTable);
  offer(*objects->My()->Views(), TSQLObjectType::otUserView);
  offer(*objects->System()->Views(), TSQLObjectType::otSystemView);
  aRequest.Success = true;
}

void TrdbmsSQLWorker::DoProcessIPC_AutoCompletionTableColumns(TrdbmsSQLIPCAutoCompletion &aRequest,
                                                              const QString &aObjectName) {
  const QString schema = aRequest.CurrentSchema.isEmpty() ? DefaultSchema() : aRequest.CurrentSchema;
  // Names as the engine keeps them: "o." stands for an alias O or o on an engine that
  // folds names, a quoted "Orders" only for that spelling.
  const TrdbmsRDBMSKind kind = fMetaData->GetRDBMSKind();
  QString tableName = TRDBMSSQLParser::NameAsStored(kind, aObjectName);
  aRequest.CompletionType = TrdbmsSQLIPCCompletionType::ctTableColumnList;
  aRequest.Success = false;
  if (schema.isEmpty()) {
    aRequest.ErrorMessage = QStringLiteral("Unassigned schema");
    return;
  }
  TrdbmsMetaData &binder = fMetaData->Binder();
  TRDBMSObjects *objects = CompletionObjects(binder, schema);

  // An alias stands for its table.
  for (const auto &parsed : fParsedTables) {
    if (TRDBMSSQLParser::NameAsStored(kind, parsed->CorrelationName) == tableName) {
      tableName = TRDBMSSQLParser::NameAsStored(kind, parsed->TableName);
      break;
    }
  }
  if (tableName.isEmpty()) {
    aRequest.ErrorMessage = QStringLiteral("Unassigned tablename");
    return;
  }
  aRequest.CompletionObjectName = tableName;

  // The model finds a name typed in another case; the catalog is asked with the
  // object's own spelling (Firebird keeps unquoted names upper-cased).
  TRDBMSTable *object = nullptr;
  if (objects->My()->Tables()->Exists(tableName)) {
    object = objects->My()->Tables()->Use(tableName);
    if (object->Columns().IsEmpty()) binder.UpdateTable(schema, object->ObjectName(), TRDBMSScopeKind::skMy);
  } else if (objects->My()->Views()->Exists(tableName)) {
    object = objects->My()->Views()->Use(tableName);
    if (object->Columns().IsEmpty()) binder.UpdateView(schema, object->ObjectName(), TRDBMSScopeKind::skMy);
  } else if (objects->System()->Views()->Exists(tableName)) {
    object = objects->System()->Views()->Use(tableName);
    if (object->Columns().IsEmpty()) binder.UpdateView(schema, object->ObjectName(), TRDBMSScopeKind::skSystem);
  }
  if (!object) {
    aRequest.ErrorMessage = QStringLiteral("Table not found: ") + tableName;
    return;
  }

  auto star = std::make_unique<TrdbmsSQLIPCCompletionField>();
  star->FieldName = QStringLiteral("*");
  star->FieldPosition = -1;
  aRequest.CompletionFieldList.push_back(std::move(star));
  std::int32_t position = 0;
  for (const TRDBMSColumn *column : object->Columns()) {
    const TRDBMSColumnProperties &properties = column->Properties();
    auto field = std::make_unique<TrdbmsSQLIPCCompletionField>();
    field->FieldName = column->ObjectName();
    field->FieldPosition = position++;
    field->FieldDataType = properties.Typename + properties.FmtColumnSize;
    field->FieldIsPK = properties.InPrimaryKey;
    field->FieldRequired = properties.Attr_NotNull;
    aRequest.CompletionFieldList.push_back(std::move(field));
  }
  aRequest.Success = true;
}

// ------------------------------------------------------------ database and schema lists

void TrdbmsSQLWorker::DoProcessIPC_DatabaseList(TrdbmsSQLIPCConnection &aRequest) {
  if (!RequireConnection(aRequest)) return;
  try {
    aRequest.Success = fConnData->GetDatabases(aRequest.List);
  } catch (const std::exception &e) {
    aRequest.Success = false;
    aRequest.ErrorMessage = ErrorText(e);
  }
}

void TrdbmsSQLWorker::DoProcessIPC_DatabaseSchemaList(TrdbmsSQLIPCDatabaseSchemaList &aRequest) {
  if (!RequireConnection(aRequest)) return;
  try {
    QStringList names;
    aRequest.Success = fConnData->GetAllSchemas(aRequest.DatabaseName, names);
    for (const QString &name : names) aRequest.AddSchema(name);
  } catch (const std::exception &e) {
    aRequest.Success = false;
    aRequest.ErrorMessage =
        QStringLiteral("Internal error attempting to retrieve database schemas\r\n%1").arg(ErrorText(e));
  }
}

// ------------------------------------------------------------ SQL from rows

void TrdbmsSQLWorker::DoProcessIPC_DatasetCodeGen(TrdbmsSQLIPCDatasetCodeGen &aRequest) {
  if (!aRequest.Dataset) return;
  if (!RequireModel(aRequest)) return;
  QByteArray outputBytes;
  QByteArray keyBytes = aRequest.Columns.join(QLatin1Char('\n')).toUtf8();
  QBuffer output(&outputBytes);
  QBuffer keyColumns(&keyBytes);
  output.open(QIODevice::WriteOnly);
  keyColumns.open(QIODevice::ReadOnly);

  TRDBMSSQLGenerator &generator = *fSQLGenerator;
  dbc::Dataset &dataset = *aRequest.Dataset;
  QString error;
  bool success = false;
  try {
    // The generator works from the current row to the end: all rows are meant.
    dataset.First();
    switch (aRequest.GenType) {
      case TrdbmsSQLIPCDatasetCodeGenType::gtSQLInsert:
        success = generator.GenerateSQL_InsertFromDataset(dataset, aRequest.TableName, aRequest.CommitRows, output,
                                                          error);
        break;
      case TrdbmsSQLIPCDatasetCodeGenType::gtSQLUpdate:
        success = generator.GenerateSQL_UpdateWhereKeyFromDataset(dataset, aRequest.TableName, aRequest.CommitRows,
                                                                  keyColumns, output, error);
        break;
      case TrdbmsSQLIPCDatasetCodeGenType::gtSQLDelete:
        if (aRequest.GenSubType == TrdbmsSQLIPCDatasetCodeGenSubType::stSingleCondition)
          success = generator.GenerateSQL_DeleteWhereKeySCFromDataset(dataset, aRequest.TableName,
                                                                      aRequest.CommitRows, keyColumns, output, error);
        else
          success = generator.GenerateSQL_DeleteWhereKeyFromDataset(dataset, aRequest.TableName, aRequest.CommitRows,
                                                                    keyColumns, output, error);
        break;
      default:
        break;
    }
  } catch (const std::exception &e) {
    success = false;
    error = ErrorText(e);
  }
  aRequest.Success = success;
  if (success)
    aRequest.Output = QString::fromUtf8(outputBytes);
  else
    aRequest.ErrorMessage = error;
}

// ------------------------------------------------------------ object source

void TrdbmsSQLWorker::DoProcessIPC_ObjectCode(TrdbmsSQLIPCObjectCode &aRequest) {
  aRequest.Success = false;
  if (!RequireModel(aRequest)) return;
  TrdbmsMetaData &binder = fMetaData->Binder();
  const QString &schema = aRequest.SchemaName;
  const QString &name = aRequest.ObjectName;
  QStringList &code = aRequest.ObjectCode;
  try {
    switch (aRequest.ObjectType) {
      case TSQLObjectType::otTrigger:
        aRequest.Success = binder.SchemaGetCode_Trigger(schema, name, code);
        break;
      case TSQLObjectType::otProcedure:
        aRequest.Success = binder.SchemaGetCode_Procedure(schema, name, code);
        break;
      case TSQLObjectType::otFunction:
        aRequest.Success = binder.SchemaGetCode_Function(schema, name, code);
        break;
      case TSQLObjectType::otPackage:
        aRequest.Success = binder.SchemaGetCode_Package(schema, name, code);
        break;
      case TSQLObjectType::otSequence:
        aRequest.Success = binder.SchemaGetCode_Sequence(schema, name, code);
        break;
      case TSQLObjectType::otUserView:
      case TSQLObjectType::otSystemView:
        // A view's query, where the engine's reader keeps one.
        if (auto *reader = dynamic_cast<TSQLConnectionMetadataFiredac *>(binder.Reader().get()))
          aRequest.Success = reader->SchemaGetCode_View(schema, name, code);
        break;
      default:
        break;
    }
  } catch (const std::exception &e) {
    aRequest.Success = false;
    aRequest.ErrorMessage =
        QStringLiteral("Internal error attempting to get object %1 code: %2 ").arg(name, ErrorText(e));
  }
}

// ------------------------------------------------------------ batch move

// The batch move reports to the task's window itself; the task gets no answer.
void TrdbmsSQLWorker::DoProcessIPC_BatchMove(TrdbmsSQLIPCBatchMove &aRequest) {
  TrdbmsBatchMove move(fConnData.get());
  move.Assign(aRequest);
  aRequest.Success = move.Execute(aRequest.ErrorMessage);
}
