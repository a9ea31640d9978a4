#pragma once
// Where the workspace's windows hand their transfer requests. The program points it at
// the transfer manager at start-up; tests point it at a catcher of their own. With
// nothing set, a request is simply freed.
#include <functional>
#include <memory>

class TSQLTaskDataTransporterRequest;

using TTransferSubmitter = std::function<void(std::unique_ptr<TSQLTaskDataTransporterRequest>)>;

// Sets the submitter and gives back the one it replaces. User-interface thread only.
TTransferSubmitter SetWorkspaceTransferSubmitter(TTransferSubmitter aSubmitter);
// Hands aRequest to the submitter, which owns it from then on.
void SubmitWorkspaceTransfer(std::unique_ptr<TSQLTaskDataTransporterRequest> aRequest);
