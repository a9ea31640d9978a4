/*
 * Keeps one NexusDB engine per address, transport and port in a locked, process-wide hash, and
 * builds database objects on those engines. Connect gets the target's engine from UseEngine, which
 * creates it on first use. It then gives a new database object a fresh session carrying the
 * credentials, and either sets the database path or opens the session by alias name.
 */
#include "connection/rdbms.connection.NexusDB.Server.h"

// The first call builds the registry, and the function-local static is initialised only once even
// when threads reach it together.
TrdbmsConnectionNexusDBServers &NexusDBServers() {
  // Never destroyed: engines must outlive every connection, including those of
  // threads still ending while the process exits.
  static auto *servers = new TrdbmsConnectionNexusDBServers;
  return *servers;
}

QString TrdbmsConnectionNexusDBServers::GetTransportName(TrdbmsEngineProtocol aProtocol) {
  return EngineProtocolTransportName(aProtocol);
}

QString NexusDBEngineKey(const TrdbmsConnectionParams_Server &aServer,
                         const TrdbmsConnectionParams_Database &aDatabase) {
  // A zero port is keyed as "Default", so address "db1" with port 0 gives "db1|<transport
  // name>|Default" and with port 16000 gives "db1|<transport name>|16000".
  const QString port = aDatabase.Port == 0 ? QStringLiteral("Default") : QString::number(aDatabase.Port);
  return aServer.Address + QLatin1Char('|') + TrdbmsConnectionNexusDBServers::GetTransportName(aDatabase.Protocol) +
         QLatin1Char('|') + port;
}

TrdbmsConnectionNexusDBServers::TrdbmsConnectionNexusDBEngine::TrdbmsConnectionNexusDBEngine(
    const TrdbmsConnectionParams_Server &aServer, const TrdbmsConnectionParams_Database &aDatabase) {
  switch (aDatabase.Protocol) {
    // The local engine ignores address and port, but the key still carries them, so local targets
    // with different addresses get separate engines.
    case TrdbmsEngineProtocol::epLocal:
      ServerEngine = nx::CreateEngine(nx::EngineKind::InProcess, QString(), 0);
      break;
    case TrdbmsEngineProtocol::epTCPIP:
      ServerEngine = nx::CreateEngine(nx::EngineKind::Remote, aServer.Address, aDatabase.Port);
      break;
    default:
      break;  // no engine: opening the session fails
  }
}

nx::ServerEngine *TrdbmsConnectionNexusDBServers::UseEngine(const TrdbmsConnectionParams_Server &aServer,
                                                           const TrdbmsConnectionParams_Database &aDatabase) {
  const QString key = NexusDBEngineKey(aServer, aDatabase);
  std::lock_guard<std::mutex> lock(fLock);
  // operator[] inserts a null entry for a new key, which the next line fills.
  auto &entry = fServers[key];
  // An entry left without an engine (an unknown protocol shares its key with TCP)
  // gets one as soon as a connect's protocol can make it; otherwise one such connect
  // would spoil the key for good.
  if (!entry || !entry->ServerEngine) entry = std::make_shared<TrdbmsConnectionNexusDBEngine>(aServer, aDatabase);
  return entry->ServerEngine.get();
}

std::unique_ptr<nx::Database> TrdbmsConnectionNexusDBServers::Connect(const TrdbmsConnectionParams_Server &aServer,
                                                                      const TrdbmsConnectionParams_Database &aDatabase,
                                                                      QString &aErrorMsg) {
  auto database = std::make_unique<nx::Database>();
  auto session = std::make_unique<nx::Session>();
  try {
    session->Engine = UseEngine(aServer, aDatabase);
    if (!aDatabase.Username.isEmpty()) session->UserName = aDatabase.Username;
    if (!aDatabase.Password.isEmpty()) session->Password = aDatabase.Password;
    // Taken before the move, which leaves session empty, so that the session can still be opened
    // below.
    nx::Session *opened = session.get();
    database->AdoptSession(std::move(session));
    // An internal server is reached by file path and leaves the session for the database's own
    // opening; other types name an alias and open the session here.
    switch (aServer.ServerType) {
      case TrdbmsServerType::stInternal:
        database->AliasPath = aDatabase.DatabasePath;
        break;
      default:
        database->AliasName = aDatabase.Name;
        opened->Open();
        break;
    }
  } catch (const dbc::Exception &e) {
    // Returning here frees the database together with the session it now owns.
    aErrorMsg = QString::fromStdString(e.message());
    return nullptr;
  }
  return database;
}

nx::ServerEngine *TrdbmsConnectionNexusDBServers::EngineOf(const QString &aKey) const {
  std::lock_guard<std::mutex> lock(fLock);
  auto it = fServers.constFind(aKey);
  // Only looks up, so unlike UseEngine an unknown key adds no entry.
  return it == fServers.constEnd() || !it.value() ? nullptr : it.value()->ServerEngine.get();
}

int TrdbmsConnectionNexusDBServers::Count() const {
  std::lock_guard<std::mutex> lock(fLock);
  return static_cast<int>(fServers.size());
}
