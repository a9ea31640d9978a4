#pragma once
// The process-wide registry of NexusDB server engines: one engine per address,
// transport and port, shared by every connection to that target and kept until the
// process ends. Reached from the user-interface thread and from SQL workers, so it
// is locked.
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

#include "connection/rdbms.connection.classes.h"
#include "nexusdb/nx.h"

class TrdbmsConnectionNexusDBServers {
 public:
  class TrdbmsConnectionNexusDBEngine {
   public:
    TrdbmsConnectionNexusDBEngine(const TrdbmsConnectionParams_Server &aServer,
                                  const TrdbmsConnectionParams_Database &aDatabase);
    // In-process for epLocal, remote over TCP for epTCPIP, none for other protocols.
    std::unique_ptr<nx::ServerEngine> ServerEngine;
  };

  // A new database object on the target's engine, with its own session, or null with
  // aErrorMsg set. The caller owns it.
  std::unique_ptr<nx::Database> Connect(const TrdbmsConnectionParams_Server &aServer,
                                        const TrdbmsConnectionParams_Database &aDatabase, QString &aErrorMsg);
  static QString GetTransportName(TrdbmsEngineProtocol aProtocol);

  // The engine registered under a key ("address|transport|port"); null when none.
  nx::ServerEngine *EngineOf(const QString &aKey) const;
  int Count() const;

 private:
  nx::ServerEngine *UseEngine(const TrdbmsConnectionParams_Server &aServer,
                              const TrdbmsConnectionParams_Database &aDatabase);

  mutable std::mutex fLock;
  QHash<QString, std::shared_ptr<TrdbmsConnectionNexusDBEngine>> fServers;
};

TrdbmsConnectionNexusDBServers &NexusDBServers();

QString NexusDBEngineKey(const TrdbmsConnectionParams_Server &aServer,
                         const TrdbmsConnectionParams_Database &aDatabase);
