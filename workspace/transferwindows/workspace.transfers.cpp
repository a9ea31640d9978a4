/*
 * Keeps one process-wide submitter that takes ownership of each transfer request, and builds the
 * file side of a transfer.
 */
#include "transferwindows/workspace.transfers.h"

#include <utility>

#include "requests/SQL.Tasks.DataTransporter.classes.h"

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
  // With no submitter set, aRequest goes out of scope here and the request is freed.
  if (Submitter()) Submitter()(std::move(aRequest));
}

std::unique_ptr<TSQLTaskDataTransporterParameters> TransferFileSide(
    TSQLTaskDataTransporterFormat aFormat, const QString &aFileName,
    const TSQLTaskDataTransporterDataDefinition *aDefinition) {
  auto side = std::make_unique<TSQLTaskDataTransporterParameters>();
  side->TransporterType = TSQLTaskDataTransporterType::ttFile;
  side->Format = aFormat;
  side->Filename = aFileName;
  // Only the pointer is stored, so the definition must outlive this side.
  side->DataDefinition = aDefinition;
  return side;
}
