#pragma once
// The SQL worker's batch move: builds a reader and a writer from a task's
// descriptors, runs them and reports progress straight to the window that sent the
// task, as monitor rows and progress payloads.
#include <memory>
#include <vector>

#include "batchmove/batchmove.h"
#include "requests/SQL.Tasks.DataTransporter.classes.h"
#include "requests/rdbms.batchmove.classes.h"

class TrdbmsSQLIPCBatchMove;
class TrdbmsConnectionDatabaseObjects;
class TrdbmsConnectionFireDac;

class TrdbmsBatchMove {
 public:
  // aDefaultExecutor serves table and SQL sides that bring neither an executor nor
  // connection settings of their own.
  explicit TrdbmsBatchMove(TrdbmsConnectionDatabaseObjects *aDefaultExecutor = nullptr);
  ~TrdbmsBatchMove();

  // Builds both sides; a side that cannot be built is reported by Execute.
  void Assign(TrdbmsSQLIPCBatchMove &aIPC);
  // True when the run ended "Done". A task whose reader or writer is missing or
  // cannot be built, and a run that fails, end as status 9 with their message,
  // which aErrorMsg also receives.
  bool Execute(QString &aErrorMsg);

  // Milliseconds between periodic progress reports (tests shorten it).
  static int &ReportIntervalMs();

 private:
  std::unique_ptr<bm::Reader> MakeReader(const TrdbmsBatchMoveDriver *aDriver);
  std::unique_ptr<bm::Writer> MakeWriter(const TrdbmsBatchMoveDriver *aDriver);
  dbc::Connection &ConnectionOf(const TrdbmsBatchMoveEngineDriver &aDriver);
  void DoProgress(bm::Phase aPhase);
  void PostPayload();
  void End(std::int16_t aStatus, const QString &aErrorMsg = QString());

  // Connections opened from the settings a side carries; declared first, so that the
  // reader and writer that use them go before them.
  std::vector<std::unique_ptr<TrdbmsConnectionFireDac>> fOwnConnections;
  bm::BatchMove fBatchMove;
  bool fAssignedBatchMoveDriverReader = false;
  bool fAssignedBatchMoveDriverWriter = false;
  QString fAssignError;
  TrdbmsConnectionDatabaseObjects *fDefaultExecutor;
  msg::WindowHandle fWindow = 0;
  std::unique_ptr<TSQLTaskDataTransporterDataExchange> fPayload;
  std::unique_ptr<TSQLTaskDataTransporterProgressInfo> fProgress;
};
