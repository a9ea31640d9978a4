#pragma once
// The process-wide cache of schema models: one model per connection name, so
// that everything looking at one database through one connection name (the
// object browser, the SQL generators, the script generator's dialog) shares one
// catalogue. The key is the connection name exactly as given (case-sensitive).
//
// Models are created on demand and stay until the process ends; entries are
// never removed or replaced, so a model pointer from UseSchema stays valid for
// the life of the cache. The models are emptied and refilled only by their users.
//
// Threads: the dictionary is guarded by a lock, so UseSchema may be called from
// any thread (SQL generators are created on worker and pool threads and bind to
// the cached model in their constructor). The models themselves have no lock:
// a cached model is read and refilled on the user-interface thread only. Code on
// another thread may take a model from the cache but must not read or change it;
// it works on a model of its own (an SQL worker re-binds its generator to the
// worker's own model after connecting; the script generator reads into a model
// of its own).
#include "metadata/rdbms.schema.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

enum class TObjectBrowserConnectionStatus : int {
  csDisconnected = 0,
  csConnected = 1,
  csDisconnecting = 2,
  csConnecting = 3,
};

class TObjectBrowserSchema;

using TNotifyConnectionStatus =
    std::function<void(TObjectBrowserSchema *aSender, TObjectBrowserConnectionStatus aConnectionStatus,
                       const QString &aConnectionName)>;

class TObjectBrowserSchema {
public:
  TObjectBrowserSchema();
  ~TObjectBrowserSchema();
  TObjectBrowserSchema(const TObjectBrowserSchema &) = delete;
  TObjectBrowserSchema &operator=(const TObjectBrowserSchema &) = delete;

  // Get-or-create by the exact connection name. The cache keeps ownership.
  TRDBMSSchema *UseSchema(const QString &aConnectionName);

  // The state of a stored procedure (okSQLProcedure) or function (okSQLFunction)
  // as the model holds it, found by name ignoring ASCII case; osNotSupported for
  // any other kind or a routine the model does not hold. Creates the model and
  // the schema entry when they are missing. A scope other than skMy or skSystem
  // raises "Invalid Scope" for the two routine kinds. User-interface thread only
  // (it reads the cached model).
  TRDBMSParameterObjectState GetStoredMethodState(const QString &aConnectionName, const QString &aSchemaName,
                                                  const QString &aObjectName, TRDBMSScopeKind aScopeKind,
                                                  TRDBMSParameterObjectKind aObjectKind);

  // The object browser installs its handler here; nothing raises the event yet.
  TNotifyConnectionStatus OnConnectionStatus() const;
  void SetOnConnectionStatus(TNotifyConnectionStatus aHandler);

private:
  mutable std::mutex fLock;
  std::unordered_map<QString, std::unique_ptr<TRDBMSSchema>, TRDBMSKeyHash> fSchemaData;
  TNotifyConnectionStatus fOnConnectionStatus;
};

// The single process-wide cache; created on first use, freed at process exit.
TObjectBrowserSchema &ObjectBrowserSchema();
