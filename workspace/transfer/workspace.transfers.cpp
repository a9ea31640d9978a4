/*
 * Keeps one process-wide submitter in a function-local static; SetWorkspaceTransferSubmitter swaps
 * it, and SubmitWorkspaceTransfer forwards each request or drops it when none is set.
 */
#include "workspace.transfers.h"

#include <utility>

#include "SQL.Tasks.DataTransporter.classes.h"

namespace {
TTransferSubmitter &Submitter() {
  static TTransferSubmitter submitter;
  return submitter;
}
}  // namespace

TTransferSubmitter SetWorkspaceTransferSubmitter(TTransferSubmitter aSubmitter) {
  return std::exchange(Submitter(), std::move(aSubmitter));
}

void SubmitWorkspaceTransfer(std::unique_ptr<TSQLTaskDataTransporterRequest> aRequest) {
  if (Submitter()) Submitter()(std::move(aRequest));
}
