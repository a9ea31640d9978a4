/*
 * Lists an Oracle driver under its id and kind, but every connect attempt raises a not-available
 * error instead of opening a session.
 */
#include "dbclient/dbc.driver.ora.h"

namespace dbc {

namespace {

class OraDriver final : public Driver {
 public:
  std::string id() const override { return "Ora"; }
  std::string description() const override { return "Oracle"; }
  int rdbms_kind() const override { return 1; }
  std::unique_ptr<Session> connect(const Params &, const SessionContext &) const override {
    // Throws before reading any parameter, so no session is ever created.
    throw Error::make(kErrorNotAvailable, kOracleNotAvailable);
  }
};

}  // namespace

std::shared_ptr<const Driver> make_ora_driver() { return std::make_shared<OraDriver>(); }

}  // namespace dbc
