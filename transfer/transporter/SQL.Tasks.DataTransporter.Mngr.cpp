/*
 * Runs transfers on a message thread of their own. SubmitDataTransporterRequest posts a request
 * here, and AddRequest gives it an ID, a monitor row and a stop flag, queues it and sends each
 * registered monitor a copy of the row. A worker that reports status 0 is handed the oldest queued
 * request. Its progress reports (statuses 1 to 3) are copied out to every registered monitor, and
 * its finished answer goes to the window named in the request. The manager's thread ID is a
 * process-wide global, read and replaced only under gManagerLock.
 */
#include "transporter/SQL.Tasks.DataTransporter.Mngr.h"

#include <QFileInfo>

#include <mutex>

#include "transporter/SQL.Tasks.DataTransporter.Worker.h"

using TT = TSQLTaskDataTransporterType;
using TF = TSQLTaskDataTransporterFormat;

namespace {
std::mutex gManagerLock;
msg::ThreadId gManagerID = 0;
}  // namespace

// where is built before the kind is checked, so every call reads both Server and Database. Both
// outputs are cleared first, so a kind that no branch takes leaves them empty. Example: a file
// side "/tmp/x/short.csv" gives the text "short.csv" and the full path as the hint. A stream side
// with tfSQLInsert gives "As Insert" and no hint.
void DescribeParameters(const TSQLTaskDataTransporterParameters &aParameters, QString &aText, QString &aHint) {
  const QString where = aParameters.Server->Name() + QStringLiteral(" / ") + aParameters.Database->Name;
  aText.clear();
  aHint.clear();
  const TT kind = aParameters.TransporterType;
  const TF format = aParameters.Format;
  if (kind == TT::ttRawSQL) {
    aText = QStringLiteral("SQL command");
    aHint = QStringLiteral("SQL command from ") + where;
  } else if (kind == TT::ttFile) {
    aText = QFileInfo(aParameters.Filename).fileName();
    aHint = aParameters.Filename;
  } else if (kind == TT::ttDataset) {
    aText = QStringLiteral("Dataset");
    aHint = QStringLiteral("Custom dataset");
  } else if ((kind == TT::ttStream || kind == TT::ttConnection) && format == TF::tfConnectionTable) {
    aText = aParameters.Tablename;
    aHint = aParameters.Tablename + QStringLiteral("@") + where;
  } else if ((kind == TT::ttStream || kind == TT::ttConnection) && format == TF::tfConnectionQuery) {
    aText = QStringLiteral("SQL Command");
    aHint = QStringLiteral("SQL command from ") + where;
  } else if (kind == TT::ttStream) {
    switch (format) {
      case TF::tfSQLInsert: aText = QStringLiteral("As Insert"); break;
      case TF::tfSQLUpdate: aText = QStringLiteral("As Update"); break;
      case TF::tfSQLDelete:
      case TF::tfSQLDeleteSingleCondition: aText = QStringLiteral("As Delete"); break;
      case TF::tfFileCSV: aText = QStringLiteral("CSV File"); break;
      case TF::tfFileFixed: aText = QStringLiteral("Fixed File"); break;
      case TF::tfFileJSON: aText = QStringLiteral("JSON File"); break;
      default: break;
    }
  }
}

void TSQLTasksDataTransporterManager::DoBeforeExecute() {
  TzyqThreadExt::DoBeforeExecute();
  // Marks setup as done, so DoAfterExecute tears down only a manager that really started.
  fInitialized = true;
}

void TSQLTasksDataTransporterManager::DoAfterExecute() {
  if (fInitialized) {
    // Each worker is ended before the lists are dropped; requests still queued are freed with the
    // queue.
    for (const TWorker &w : fWorkerList) TzyqThread::Die(w.ID);
    fWorkerList.clear();
    fRequestQueue.clear();
    fDataViewList.clear();
    fFormRegistration.clear();
    fInitialized = false;
  }
  TzyqThreadExt::DoAfterExecute();
}

void TSQLTasksDataTransporterManager::EnsureWorker() {
  // Workers that are gone (ended from outside) no longer count.
  std::erase_if(fWorkerList, [](const TWorker &w) { return !TzyqThread::IsAlive(w.ID); });
  if (fWorkerList.size() >= kMaxWorkers) return;
  for (const TWorker &w : fWorkerList)
    if (w.IsIdle->load()) return;
  TWorker w;
  w.IsIdle = std::make_shared<std::atomic<bool>>(false);
  // The worker gets the manager's thread to report to, its index and the idle flag, which it
  // shares with this list; the flag starts false.
  w.ID = TzyqThread::Create<TSQLTasksDataTransporterWorker>(ThreadID(), static_cast<std::uint32_t>(fWorkerList.size()),
                                                            w.IsIdle);
  fWorkerList.push_back(std::move(w));
}

void TSQLTasksDataTransporterManager::AddRequest(std::unique_ptr<TSQLTaskDataTransporterRequest> aRequest) {
  // A worker is made sure of first, so a new request has someone to ask for it.
  EnsureWorker();
  QString source, sourceHint, target, targetHint;
  if (aRequest->Source) DescribeParameters(*aRequest->Source, source, sourceHint);
  if (aRequest->Target) DescribeParameters(*aRequest->Target, target, targetHint);
  const std::uint32_t id = NextID();
  aRequest->DataView = std::make_unique<TSQLTaskDataTransporterDataView>(id, source, sourceHint, target, targetHint);
  // The transfer's stop exists from here on, so its row can be aborted while it waits
  // for a worker; the engine that runs it takes this one.
  aRequest->DataView->ptrAbortJob = std::make_shared<dbc::JobAbort>();
  const TSQLTaskDataTransporterDataView &view = *aRequest->DataView;
  fRequestQueue.push_back(std::move(aRequest));
  for (msg::WindowHandle h : fFormRegistration) {
    // Each monitor gets its own copy of the row, with the stop pointer set on it, so aborting from
    // any monitor stops the one transfer.
    std::unique_ptr<TSQLTaskDataTransporterDataView> row = view.Clone();
    row->ptrAbortJob = view.ptrAbortJob;
    msg::post_window(h, WM_DATATRANSPORTER_VIEW_UPDATE, 0, 0, std::move(row));
  }
}

bool TSQLTasksDataTransporterManager::ProcessMessage(msg::Message &m) {
  switch (m.msg) {
    case WM_DATATRANSPORTER_NEW_REQUEST:
      if (auto request = m.take<TSQLTaskDataTransporterRequest>()) AddRequest(std::move(request));
      return true;
    case WM_DATATRANSPORTER_REGISTER: {
      const auto handle = static_cast<msg::WindowHandle>(m.wParam);
      // The window handle travels in wParam; lParam 1 registers the window and sends it copies of
      // the views in fDataViewList, and any other value removes it.
      if (m.lParam == 1) {
        fFormRegistration.push_back(handle);
        auto list = std::make_unique<TDataViewListPayload>();
        for (const auto &v : fDataViewList) list->Views.push_back(v->Clone());
        msg::post_window(handle, WM_DATATRANSPORTER_VIEW_LIST, 0, 0, std::move(list));
      } else {
        std::erase(fFormRegistration, handle);
      }
      return true;
    }
    case WM_DATATRANSPORTER_FINISHED:
      if (auto response = m.take<TSQLTaskDataTransporterResponse>()) {
        // A response without its request goes to handle 0.
        const msg::WindowHandle to = response->Request ? response->Request->RequestHandler : 0;
        // A window that is gone cannot take it: the answer is freed here.
        msg::post_window(to, WM_DATATRANSPORTER_RESPONSE, 0, 0, std::move(response));
      }
      return true;
    case WM_DATATRANSPORTER_STATUS:
      if (m.lParam == 0) {
        // A status with lParam 0 comes from a worker whose thread is in wParam: it takes the
        // oldest request.
        if (!fRequestQueue.empty()) {
          std::unique_ptr<msg::Payload> request = std::move(fRequestQueue.front());
          fRequestQueue.pop_front();
          if (!msg::post_thread(static_cast<msg::ThreadId>(m.wParam), WM_DATATRANSPORTER_EXECUTE, 0, 0,
                                std::move(request))) {
            // The worker ended meanwhile: the request waits for the next one.
            fRequestQueue.push_front(std::unique_ptr<TSQLTaskDataTransporterRequest>(
                static_cast<TSQLTaskDataTransporterRequest *>(request.release())));
            EnsureWorker();
          }
        }
      } else if (m.lParam >= 1 && m.lParam <= 3) {
        // Statuses 1 to 3 carry a progress payload; each monitor gets its own copy, with lParam 1
        // marking a payload and not a row. Other lParam values are dropped, but the message still
        // counts as handled.
        if (auto exchange = m.take<TSQLTaskDataTransporterDataExchange>())
          for (msg::WindowHandle h : fFormRegistration)
            msg::post_window(h, WM_DATATRANSPORTER_VIEW_UPDATE, 0, 1, exchange->Clone());
      }
      return true;
    default:
      return false;
  }
}

msg::ThreadId DataTransporterManager() {
  // Started on first use, and started again if the thread has died since.
  std::lock_guard lock(gManagerLock);
  if (gManagerID == 0 || !TzyqThread::IsAlive(gManagerID))
    gManagerID = TzyqThread::Create<TSQLTasksDataTransporterManager>();
  return gManagerID;
}

void StopDataTransporterManager() {
  std::lock_guard lock(gManagerLock);
  if (gManagerID) TzyqThread::Die(gManagerID);
  gManagerID = 0;
}

bool SubmitDataTransporterRequest(std::unique_ptr<TSQLTaskDataTransporterRequest> aRequest) {
  if (!aRequest) return false;
  // The request leaves the user-interface thread: the definitions it points at
  // travel as copies.
  if (aRequest->Source) aRequest->Source->KeepDataDefinitionCopy();
  if (aRequest->Target) aRequest->Target->KeepDataDefinitionCopy();
  const msg::ThreadId manager = DataTransporterManager();
  aRequest->NotificationThreadID = manager;
  std::unique_ptr<msg::Payload> payload = std::move(aRequest);
  return msg::post_thread(manager, WM_DATATRANSPORTER_NEW_REQUEST, 0, 0, std::move(payload));
}

void RegisterDataTransporterViewer(msg::WindowHandle aHandle, bool aRegister) {
  // The handle goes in wParam and 1 or 0 in lParam, as ProcessMessage reads them.
  msg::post_thread(DataTransporterManager(), WM_DATATRANSPORTER_REGISTER, aHandle, aRegister ? 1 : 0);
}
