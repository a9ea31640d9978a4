#pragma once
// The transfer engine: carries out one transfer request on a transfer worker's
// thread, reporting progress to the request's notification thread.
#include <memory>

#include "batchmove/batchmove.h"
#include "requests/SQL.Tasks.DataTransporter.classes.h"

inline constexpr std::uint32_t WM_DATATRANSPORTER_NEW_REQUEST = 0x500;
inline constexpr std::uint32_t WM_DATATRANSPORTER_EXECUTE = 0x501;
inline constexpr std::uint32_t WM_DATATRANSPORTER_REGISTER = 0x502;
inline constexpr std::uint32_t WM_DATATRANSPORTER_VIEW_LIST = 0x503;
inline constexpr std::uint32_t WM_DATATRANSPORTER_VIEW_UPDATE = 0x504;
inline constexpr std::uint32_t WM_DATATRANSPORTER_FINISHED = 0x505;
inline constexpr std::uint32_t WM_DATATRANSPORTER_RESPONSE = 0x506;
inline constexpr std::uint32_t WM_DATATRANSPORTER_STATUS = 0x600;

class TrdbmsConnection;

class TSQLTaskDataTransporter {
 public:
  TSQLTaskDataTransporter();
  ~TSQLTaskDataTransporter();

  // Runs the request and fills Success and ErrMsg of the response; frees neither.
  void Execute(TSQLTaskDataTransporterRequest &aRequest, TSQLTaskDataTransporterResponse &aResponse);

  // Its abort stops the running transfer: at its next row, and by cancelling the
  // statement that runs meanwhile. Shared, so a late abort after the engine is gone
  // touches nothing that is freed. A request that brings its own stop (one queued by
  // the manager) replaces it when it runs.
  std::shared_ptr<dbc::JobAbort> AbortFlag() const { return fAbortJob; }

  // Milliseconds between periodic progress reports (tests shorten it).
  static int &ReportIntervalMs();

 private:
  struct TRun;
  void RunRequest(TSQLTaskDataTransporterRequest &aRequest, TSQLTaskDataTransporterResponse &aResponse);
  // Ends a request none of which ran: refused with aRefusal, or aborted (empty aRefusal).
  void EndBeforeRun(TSQLTaskDataTransporterRequest &aRequest, TSQLTaskDataTransporterResponse &aResponse,
                    const QString &aRefusal);
  void ExecuteBatchMove(TSQLTaskDataTransporterRequest &aRequest, TSQLTaskDataTransporterResponse &aResponse);
  void AssignReader(TRun &aRun, TSQLTaskDataTransporterRequest &aRequest);
  void AssignWriter(TRun &aRun, TSQLTaskDataTransporterRequest &aRequest);
  void DoBatchMoveProgress(TRun &aRun, bm::Phase aPhase);
  void ExportNamedBlobs(TSQLTaskDataTransporterRequest &aRequest, TSQLTaskDataTransporterResponse &aResponse);
  void ExportSQLStatements(TSQLTaskDataTransporterRequest &aRequest, TSQLTaskDataTransporterResponse &aResponse);
  void Post(TRun &aRun, std::int64_t aKind);

  std::shared_ptr<dbc::JobAbort> fAbortJob;
};

// The text layout a data definition gives a text reader or writer.
void ApplyDataDefinition(const TSQLTaskDataTransporterDataDefinition &aDefinition, bm::TextLayout &aLayout);
