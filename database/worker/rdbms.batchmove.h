#pragma once
// The SQL worker's batch move: builds a reader and a writer from a task's
// descriptors, runs them and reports progress straight to the window that sent the
// task, as monitor rows and progress payloads.
#include <memory>

#include "batchmove/batchmove.h"
#include "requests/SQL.Tasks.DataTransporter.classes.h"
#include "requests/rdbms.batchmove.classes.h"

class TrdbmsSQLIPCBatchMove;
class TrdbmsConnectionDatabaseObjects;

class TrdbmsBatchMove {
 public:
  // aDefaultExecutor serves table and SQL sides whose descriptor brings none.
  explicit TrdbmsBatchMove(TrdbmsConnectionDatabaseObjects *aDefaultExecutor = nullptr);
  ~TrdbmsBatchMove();

  void Assign(TrdbmsSQLIPCBatchMove &aIPC);
  // True when the run ended "Done"; false without a reader or a writer. An error of
  // the run is reported to the window as status 9 and then raised.
  bool Execute(QString &aErrorMsg);

  // Milliseconds between periodic progress reports (tests shorten it).
  static int &ReportIntervalMs();

 private:
  std::unique_ptr<bm::Reader> MakeReader(const TrdbmsBatchMoveDriver *aDriver);
  std::unique_ptr<bm::Writer> MakeWriter(const TrdbmsBatchMoveDriver *aDriver);
  void DoProgress(bm::Phase aPhase);
  void PostPayload();

  bm::BatchMove fBatchMove;
  bool fAssignedBatchMoveDriverReader = false;
  bool fAssignedBatchMoveDriverWriter = false;
  TrdbmsConnectionDatabaseObjects *fDefaultExecutor;
  msg::WindowHandle fWindow = 0;
  std::unique_ptr<TSQLTaskDataTransporterDataExchange> fPayload;
  std::unique_ptr<TSQLTaskDataTransporterProgressInfo> fProgress;
};
