#pragma once
// A connection to a NexusDB database through the engine registry. Each connect
// obtains a new database object; the engine stays in the registry.
#include <memory>

#include "connection/rdbms.connection.h"
#include "nexusdb/nx.h"

class TrdbmsConnectionNexusDB : public TrdbmsConnection {
 public:
  TrdbmsConnectionNexusDB() = default;
  TrdbmsConnectionNexusDB(const TrdbmsConnectionParams_Server &aServer,
                          const TrdbmsConnectionParams_Database *aDatabase);
  ~TrdbmsConnectionNexusDB() override;

  bool DoConnect(QString &aErrorMsg) override;
  bool Disconnect(QString &aErrorMsg) override;

  // The database object; none before connecting.
  nx::Database *GetConnection() const { return fConnection.get(); }

 private:
  void ReleaseConnection();
  std::unique_ptr<nx::Database> fConnection;
};
