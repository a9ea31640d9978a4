#pragma once
// Saved-server and database settings that reach a test engine, for tests of the
// layers above the native client (connections, executor, workers, browser).
#include <QString>

#include <string>

#include "connection/rdbms.connection.classes.h"
#include "support/test_engines.h"

namespace zelqo_test {

// The engines the layers above the client run their shared behaviours on.
enum class Engine { PG, MySQL, FB };

struct EngineCase {
  Engine engine;
  const char *name;      // driver id, also the test-name suffix
  const char *sleepSql;  // runs long enough to be stopped (no ";" inside)
  const char *fromDual;  // what a one-row select needs after its columns
};

inline const EngineCase kEngineCases[] = {
    {Engine::PG, "PG", "select pg_sleep(30)", ""},
    {Engine::MySQL, "MySQL", "select sleep(30)", ""},
    {Engine::FB, "FB", "select count(*) from rdb$types a, rdb$types b, rdb$types c, rdb$types d",
     " from rdb$database"},
};

// The native-client parameters of an engine; Firebird is the embedded engine on `fbFile`.
inline dbc::Params EngineParams(Engine e, const std::string &fbFile) {
  switch (e) {
    case Engine::PG: return PostgresParams();
    case Engine::MySQL: return MariaParams();
    case Engine::FB: return EmbeddedFirebirdParams(fbFile);
  }
  return {};
}

// Fills `server` and `database` for driver "PG", "MySQL" or "FB". Firebird is the
// embedded engine on `fbFile`, which is created here when it does not exist yet.
inline void FillTestTarget(const std::string &driver, TrdbmsConnectionParams_Server &server,
                           TrdbmsConnectionParams_Database &database, const std::string &fbFile = {}) {
  database.EngineType = TrdbmsEngineType::etFireDAC;
  database.DriverID = QString::fromStdString(driver);
  if (driver == "FB") {
    dbc::Connection creator(EmbeddedFirebirdParams(fbFile));
    creator.open();
    server.Address.clear();
    database.Name = QString::fromStdString(fbFile);
    database.Username = QStringLiteral("SYSDBA");
    return;
  }
  const ServerConfig c = driver == "PG" ? PostgresServer() : MariaServer();
  server.Address = QString::fromStdString(c.host);
  database.Port = static_cast<std::uint16_t>(c.port);
  database.Name = QString::fromStdString(c.database);
  database.Username = QString::fromStdString(c.user);
  database.Password = QString::fromStdString(c.password);
}

}  // namespace zelqo_test
