#pragma once
// Runs one transfer request on an engine of the test's own, as a transfer worker would.
#include <memory>

#include "transporter/SQL.Tasks.DataTransporter.h"

namespace transfer_test {

inline std::unique_ptr<TSQLTaskDataTransporterResponse> RunTransfer(
    std::unique_ptr<TSQLTaskDataTransporterParameters> aSource, std::unique_ptr<TSQLTaskDataTransporterParameters> aTarget,
    std::uint32_t aNotificationThread = 0, bool aAbort = false) {
  auto response = std::make_unique<TSQLTaskDataTransporterResponse>();
  response->Request = std::make_unique<TSQLTaskDataTransporterRequest>();
  response->Request->Source = std::move(aSource);
  response->Request->Target = std::move(aTarget);
  response->Request->NotificationThreadID = aNotificationThread;
  TSQLTaskDataTransporter engine;
  if (aAbort) engine.AbortFlag()->store(true);
  engine.Execute(*response->Request, *response);
  return response;
}

}  // namespace transfer_test
