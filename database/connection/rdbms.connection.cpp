/*
 * Base live connection: it holds its own copies of one server's and one database's settings, and
 * Connect or SetConnected hand the opening to the engine subclass's DoConnect under a wait cursor.
 * ConnectionName and AsParamList turn those copies into the key and name=value list that driver
 * definitions use. CreateConnection picks the subclass by the database's engine type while holding
 * ConnectionFactoryLock, and NewEngineConnection makes the same choice without the lock. The base
 * class's DoConnect and Disconnect throw, so only a subclass that overrides them can open or
 * close.
 */
#include "connection/rdbms.connection.h"

#include "app/wait.cursor.h"
#include "connection/rdbms.connection.parameters.helpers.h"
#include "connection/rdbms.connection.NexusDB.h"
#include "connection/rdbms.connection.fireDac.h"

// Held by CreateConnection for its whole call; NewEngineConnection does not take it.
std::mutex ConnectionFactoryLock;

namespace {

// Thrown by the base class's DoConnect and Disconnect, which open nothing themselves.
[[noreturn]] void AbstractError() { throw dbc::Exception("Abstract Error"); }

}  // namespace

TrdbmsConnection::TrdbmsConnection()
    : fAbortToken(std::make_shared<dbc::CancelToken>()),
      fDatabase(std::make_unique<TrdbmsConnectionParams_Database>()),
      fServer(std::make_unique<TrdbmsConnectionParams_Server>()) {}

TrdbmsConnection::TrdbmsConnection(const TrdbmsConnectionParams_Server &aServer,
                                   const TrdbmsConnectionParams_Database *aDatabase)
    : TrdbmsConnection() {
  // The delegated constructor runs first so that fServer and fDatabase exist before Assign writes
  // into them.
  Assign(aServer, aDatabase);
}

TrdbmsConnection::~TrdbmsConnection() = default;

bool TrdbmsConnection::DoConnect(QString &) { AbstractError(); }

bool TrdbmsConnection::Disconnect(QString &) { AbstractError(); }

void TrdbmsConnection::Assign(const TrdbmsConnectionParams_Server &aServer,
                              const TrdbmsConnectionParams_Database *aDatabase) {
  // Skipped when aServer is already this connection's own copy. IDs are kept so the copies still
  // name the saved entries, and databases are left out because a connection holds only one.
  if (&aServer != fServer.get()) fServer->Assign(aServer, /*aAssignID=*/true, /*aIncludeDatabases=*/false);
  // A null aDatabase keeps the current database settings.
  if (aDatabase && aDatabase != fDatabase.get()) fDatabase->Assign(*aDatabase, /*aAssignID=*/true);
}

bool TrdbmsConnection::Connect(const TrdbmsConnectionParams_Server &aServer,
                               const TrdbmsConnectionParams_Database *aDatabase, QString &aErrorMsg) {
  Assign(aServer, aDatabase);
  const TWaitCursor wait;
  // A failed connect leaves fConnected false; the error text stays in aErrorMsg.
  fConnected = DoConnect(aErrorMsg);
  return fConnected;
}

void TrdbmsConnection::SetConnected(bool aValue) {
  QString ignored;
  // True on an open connection does nothing, while false always calls Disconnect, even when
  // nothing is open.
  if (aValue && !fConnected) {
    const TWaitCursor wait;
    DoConnect(ignored);
  } else if (!aValue) {
    Disconnect(ignored);
  }
}

QString TrdbmsConnection::ConnectionName() const {
  // For example, address "db1", driver "PG" and database "sales" give "db1|PG|sales".
  return QStringLiteral("%1|%2|%3").arg(fServer->Address, fDatabase->DriverID, fDatabase->Name);
}

QStringList TrdbmsConnection::AsParamList() const {
  QStringList list;
  AssignToParams(*fServer, list);
  AssignToParams(*fDatabase, list);
  return list;
}

// The factory always receives a database here, so the clone is an engine subclass (the native
// client for an unknown engine type), and it starts unconnected.
std::unique_ptr<TrdbmsConnection> TrdbmsConnection::Clone() const { return CreateConnection(*fServer, fDatabase.get()); }

std::unique_ptr<TrdbmsConnection> CreateConnection(const TrdbmsConnectionParams_Server &aServer,
                                                   const TrdbmsConnectionParams_Database *aDatabase) {
  std::lock_guard<std::mutex> lock(ConnectionFactoryLock);
  // With no database, the result is a plain server-level connection that cannot open.
  if (!aDatabase) return std::make_unique<TrdbmsConnection>(aServer, nullptr);
  // A setting without an engine opens with the native client layer.
  if (auto connection = NewEngineConnection(aServer, *aDatabase)) return connection;
  return std::make_unique<TrdbmsConnectionFireDac>(aServer, aDatabase);
}

std::unique_ptr<TrdbmsConnection> NewEngineConnection(const TrdbmsConnectionParams_Server &aServer,
                                                      const TrdbmsConnectionParams_Database &aDatabase) {
  switch (aDatabase.EngineType) {
    case TrdbmsEngineType::etFireDAC: return std::make_unique<TrdbmsConnectionFireDac>(aServer, &aDatabase);
    case TrdbmsEngineType::etNexusDB: return std::make_unique<TrdbmsConnectionNexusDB>(aServer, &aDatabase);
    default: return nullptr;
  }
}
