#pragma once
// A transfer worker: polls every 100 ms, tells the manager when its queue is empty
// and runs the requests it is given one at a time.
#include <atomic>
#include <deque>
#include <memory>

#include "requests/SQL.Tasks.DataTransporter.classes.h"
#include "threads/threads.h"

class TSQLTasksDataTransporterWorker : public TzyqThreadExt {
 public:
  TSQLTasksDataTransporterWorker(msg::ThreadId aThreadManagerID, std::uint32_t aIndex,
                                 std::shared_ptr<std::atomic<bool>> aIsIdle);

 protected:
  void DoBeforeExecute() override;
  bool ProcessMessage(msg::Message &m) override;
  void DoTimer() override;

 private:
  void ProcessRequest(std::unique_ptr<TSQLTaskDataTransporterRequest> aRequest);

  msg::ThreadId fThreadManagerID;
  std::uint32_t fIndex;
  std::deque<std::unique_ptr<TSQLTaskDataTransporterRequest>> fQueue;
  // False from creation until the end of the first job and while a job runs; read
  // by the manager's thread.
  std::shared_ptr<std::atomic<bool>> IsIdle;
};
