#pragma once
// The transfer manager: gives each request an identifier and a monitor row, queues
// it, runs it on one of at most four transfer workers, forwards progress to the
// registered monitor windows and hands each answer to the window that asked.
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "requests/SQL.Tasks.DataTransporter.classes.h"
#include "threads/threads.h"
#include "transporter/SQL.Tasks.DataTransporter.h"

// The list of data views a registering monitor receives (it keeps them).
struct TDataViewListPayload : msg::Payload {
  std::vector<std::unique_ptr<TSQLTaskDataTransporterDataView>> Views;
};

class TSQLTasksDataTransporterManager : public TzyqThreadExt {
 public:
  static constexpr std::size_t kMaxWorkers = 4;

 protected:
  void DoBeforeExecute() override;
  void DoAfterExecute() override;
  bool ProcessMessage(msg::Message &m) override;

 private:
  struct TWorker {
    msg::ThreadId ID = 0;
    std::shared_ptr<std::atomic<bool>> IsIdle;
  };
  void AddRequest(std::unique_ptr<TSQLTaskDataTransporterRequest> aRequest);
  void EnsureWorker();
  std::uint32_t NextID() { return ++fLastID; }

  bool fInitialized = false;
  std::vector<TWorker> fWorkerList;
  std::deque<std::unique_ptr<TSQLTaskDataTransporterRequest>> fRequestQueue;
  std::vector<std::unique_ptr<TSQLTaskDataTransporterDataView>> fDataViewList;
  std::vector<msg::WindowHandle> fFormRegistration;
  std::uint32_t fLastID = 0;
};

// Text and hint of one side of a transfer, as the monitor shows them.
void DescribeParameters(const TSQLTaskDataTransporterParameters &aParameters, QString &aText, QString &aHint);

// The manager's thread, started on first use; 0 when it cannot run.
msg::ThreadId DataTransporterManager();
// Ends the manager (and with it its workers); the next use starts a new one.
void StopDataTransporterManager();

// Hands a request to the manager, which owns it from here on. Its progress goes to
// the manager, so registered monitors see it. False (the request freed) when the
// manager cannot take it.
bool SubmitDataTransporterRequest(std::unique_ptr<TSQLTaskDataTransporterRequest> aRequest);
// A monitor window registers (true) or leaves (false).
void RegisterDataTransporterViewer(msg::WindowHandle aHandle, bool aRegister = true);
