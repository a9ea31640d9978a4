#pragma once
// What the workspace's windows share to make transfer requests: where they hand them
// (the program points it at the transfer manager at start-up; tests point it at a
// catcher of their own; with nothing set a request is simply freed), and a file side.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TSQLTaskDataTransporterDataDefinition;
class TSQLTaskDataTransporterParameters;
class TSQLTaskDataTransporterRequest;
enum class TSQLTaskDataTransporterFormat : std::uint8_t;

using TTransferSubmitter = std::function<void(std::unique_ptr<TSQLTaskDataTransporterRequest>)>;

// Sets the submitter and gives back the one it replaces. User-interface thread only.
TTransferSubmitter SetWorkspaceTransferSubmitter(TTransferSubmitter aSubmitter);
// Hands aRequest to the submitter, which owns it from then on.
void SubmitWorkspaceTransfer(std::unique_ptr<TSQLTaskDataTransporterRequest> aRequest);

// One side of a transfer that is a file of aFormat, laid out by aDefinition (not owned;
// may be null).
std::unique_ptr<TSQLTaskDataTransporterParameters> TransferFileSide(
    TSQLTaskDataTransporterFormat aFormat, const QString &aFileName,
    const TSQLTaskDataTransporterDataDefinition *aDefinition);
