/*
 * Binds each engine type to three factories, for the connection, the statement executor over a
 * connection and the catalog reader, held in two constant tables. EngineClasses gives the table of
 * a type; a caller builds a connection with NewConnection and then hands its pointer to
 * NewExecutor.
 */
#include "rdbms.engine.classes.h"

#include "rdbms.connection.DatabaseObjects.firedac.h"
#include "rdbms.connection.NexusDB.h"
#include "rdbms.connection.fireDac.h"
#include "rdbms.metadata.firedac.h"
#include "rdbms.metadata.nexusdb.h"

namespace {

// Capture-less lambdas convert to the struct's plain function pointers, so each table is a
// constant aggregate; its members must stay in the order NewConnection, NewExecutor, NewReader.
const TrdbmsEngineClasses kNativeClient{
    [](const TrdbmsConnectionParams_Server &aServer, const TrdbmsConnectionParams_Database *aDatabase)
        -> std::unique_ptr<TrdbmsConnection> { return std::make_unique<TrdbmsConnectionFireDac>(aServer, aDatabase); },
    [](TrdbmsConnection *aConnection) -> std::unique_ptr<TrdbmsConnectionDatabaseObjects> {
      return std::make_unique<TrdbmsConnectionDatabaseObjectsFiredac>(aConnection);
    },
    []() -> IrdbmsMetadataRef { return std::make_shared<TSQLConnectionMetadataFiredac>(); },
};

const TrdbmsEngineClasses kNexusDB{
    [](const TrdbmsConnectionParams_Server &aServer, const TrdbmsConnectionParams_Database *aDatabase)
        -> std::unique_ptr<TrdbmsConnection> { return std::make_unique<TrdbmsConnectionNexusDB>(aServer, aDatabase); },
    // No executor exists for NexusDB: every executor request fails with the
    // abstract-operation error of the base class.
    [](TrdbmsConnection *aConnection) {
      return std::make_unique<TrdbmsConnectionDatabaseObjects>(aConnection);
    },
    []() -> IrdbmsMetadataRef { return std::make_shared<TSQLConnectionMetadataNexusDB>(); },
};

}  // namespace

// The tables have static storage, so the returned pointer stays valid; etUnknown and any unnamed
// ordinal read from a file reach the default, so callers must check for nullptr.
const TrdbmsEngineClasses *EngineClasses(TrdbmsEngineType aType) {
  switch (aType) {
    case TrdbmsEngineType::etFireDAC: return &kNativeClient;
    case TrdbmsEngineType::etNexusDB: return &kNexusDB;
    default: return nullptr;
  }
}
