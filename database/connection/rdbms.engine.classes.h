#pragma once
// The classes behind each engine type, chosen in this one place: the connection, the
// executor of statements and the catalog reader.
#include <memory>

#include "rdbms.engine.types.h"
#include "rdbms.metadata.Intf.h"

class TrdbmsConnection;
class TrdbmsConnectionDatabaseObjects;
class TrdbmsConnectionParams_Server;
class TrdbmsConnectionParams_Database;

struct TrdbmsEngineClasses {
  std::unique_ptr<TrdbmsConnection> (*NewConnection)(const TrdbmsConnectionParams_Server &aServer,
                                                     const TrdbmsConnectionParams_Database *aDatabase);
  std::unique_ptr<TrdbmsConnectionDatabaseObjects> (*NewExecutor)(TrdbmsConnection *aConnection);
  IrdbmsMetadataRef (*NewReader)();
};

// The classes of an engine type; nullptr when no engine is chosen.
const TrdbmsEngineClasses *EngineClasses(TrdbmsEngineType aType);
