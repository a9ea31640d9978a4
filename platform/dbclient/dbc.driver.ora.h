#pragma once
// Oracle driver ("Ora"). No Oracle client library exists for this platform, so the
// driver is listed with its kind and every connect fails with a clear message.
#include "dbclient/dbc.connection.h"

namespace dbc {

inline constexpr const char *kOracleNotAvailable = "Oracle client library is not available on this platform";

}  // namespace dbc
