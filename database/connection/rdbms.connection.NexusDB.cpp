#include "connection/rdbms.connection.NexusDB.h"

#include "connection/rdbms.connection.NexusDB.Server.h"

TrdbmsConnectionNexusDB::TrdbmsConnectionNexusDB(const TrdbmsConnectionParams_Server &aServer,
                                                 const TrdbmsConnectionParams_Database *aDatabase) {
  Assign(aServer, aDatabase);
}

TrdbmsConnectionNexusDB::~TrdbmsConnectionNexusDB() { ReleaseConnection(); }

void TrdbmsConnectionNexusDB::ReleaseConnection() {
  if (!fConnection) return;
  if (std::unique_ptr<nx::Session> session = fConnection->ReleaseSession()) {
    // A pooled session goes back to its pool; ours is closed and freed.
    if (!session->IsPooled()) session->Close();
  }
  fConnection->Close();
  fConnection.reset();
}

bool TrdbmsConnectionNexusDB::DoConnect(QString &aErrorMsg) {
  // The old session is gone from here on, whatever the new one does.
  ReleaseConnection();
  fConnected = false;
  fConnection = NexusDBServers().Connect(Server(), Database(), aErrorMsg);
  if (!fConnection) return false;
  bool result = false;
  try {
    // Activating the database opens its session; the state then tells whether the
    // target answered (by alias name: the database; by path: the session).
    fConnection->Open();
    result = !fConnection->AliasName.isEmpty() ? fConnection->Active() : fConnection->DBSession->Connected();
  } catch (const dbc::Exception &e) {
    aErrorMsg = QStringLiteral("Error connecting (0x100): ") + QString::fromStdString(e.message());
    ReleaseConnection();
    return false;
  }
  fConnected = result;
  return result;
}

bool TrdbmsConnectionNexusDB::Disconnect(QString &) {
  if (fConnection) {
    if (fConnection->DBSession) fConnection->DBSession->Close();
    fConnection->Close();
  }
  const bool inactive = !fConnection || !fConnection->Active();
  if (inactive) fConnected = false;
  return inactive;
}
