/*
 * Runs transfer requests on a thread of its own. ProcessMessage queues the request of each execute
 * message, and each 100 ms timer tick takes at most one request, runs it through a fresh engine
 * and posts the response to the manager. A tick that finds the queue empty posts a status message
 * with this worker's thread id instead. The shared idle flag is false while a request runs.
 */
#include "transporter/SQL.Tasks.DataTransporter.Worker.h"

#include <pthread.h>

#include "transporter/SQL.Tasks.DataTransporter.h"

TSQLTasksDataTransporterWorker::TSQLTasksDataTransporterWorker(msg::ThreadId aThreadManagerID, std::uint32_t aIndex,
                                                               std::shared_ptr<std::atomic<bool>> aIsIdle)
    : fThreadManagerID(aThreadManagerID), fIndex(aIndex), IsIdle(std::move(aIsIdle)) {
  fTimerInterval = std::chrono::milliseconds(100);
}

void TSQLTasksDataTransporterWorker::DoBeforeExecute() {
  TzyqThreadExt::DoBeforeExecute();
  const std::string name = "Worker " + std::to_string(fIndex);
  // Gives the thread a readable name built from its index, such as "Worker 3" for index 3.
  pthread_setname_np(pthread_self(), name.c_str());
}

bool TSQLTasksDataTransporterWorker::ProcessMessage(msg::Message &m) {
  if (m.msg != WM_DATATRANSPORTER_EXECUTE) return false;
  // An execute message without a request is still reported as handled, but nothing is queued.
  if (auto request = m.take<TSQLTaskDataTransporterRequest>()) fQueue.push_back(std::move(request));
  return true;
}

void TSQLTasksDataTransporterWorker::DoTimer() {
  if (fQueue.empty()) {
    msg::post_thread(fThreadManagerID, WM_DATATRANSPORTER_STATUS, ThreadID(), 0);
    return;
  }
  // The flag is cleared before the pop and set back only after the response is posted, so the
  // manager never sees this worker idle mid-run.
  IsIdle->store(false);
  std::unique_ptr<TSQLTaskDataTransporterRequest> request = std::move(fQueue.front());
  fQueue.pop_front();
  ProcessRequest(std::move(request));
  IsIdle->store(true);
}

// Every request gets its answer, whatever the engine raises, and the worker lives on.
void TSQLTasksDataTransporterWorker::ProcessRequest(std::unique_ptr<TSQLTaskDataTransporterRequest> aRequest) {
  auto response = std::make_unique<TSQLTaskDataTransporterResponse>();
  response->Request = std::move(aRequest);
  try {
    TSQLTaskDataTransporter engine;
    engine.Execute(*response->Request, *response);
  } catch (const std::exception &e) {
    response->Success = false;
    // what() is read as UTF-8, which is how TTransferError stores its text.
    response->ErrMsg = QString::fromUtf8(e.what());
  } catch (...) {
    response->Success = false;
    response->ErrMsg = QStringLiteral("The transfer failed");
  }
  // The response owns the request, so the manager gets both back in one payload.
  msg::post_thread(fThreadManagerID, WM_DATATRANSPORTER_FINISHED, 0, 0, std::move(response));
}
