/*
 * Keeps the per-connection schema cache: a mutex-guarded map from connection name to an owned
 * model, a look-up of a routine's state in a cached model, and a guarded slot for the
 * connection-status handler. UseSchema is the only place that creates models. GetStoredMethodState
 * goes through it, so asking about an unknown connection or schema creates empty entries instead
 * of failing.
 */
#include "metadata/ObjectBrowser.Schema.h"

#include <utility>

TObjectBrowserSchema::TObjectBrowserSchema() = default;
TObjectBrowserSchema::~TObjectBrowserSchema() = default;

TRDBMSSchema *TObjectBrowserSchema::UseSchema(const QString &aConnectionName) {
  const std::lock_guard<std::mutex> guard(fLock);
  auto it = fSchemaData.find(aConnectionName);
  // The model is added only when the name is missing, so an existing model is never replaced; each
  // model is on the heap, so rehashing the map never moves it.
  if (it == fSchemaData.end()) it = fSchemaData.emplace(aConnectionName, std::make_unique<TRDBMSSchema>()).first;
  return it->second.get();
}

TRDBMSParameterObjectState TObjectBrowserSchema::GetStoredMethodState(const QString &aConnectionName,
                                                                      const QString &aSchemaName,
                                                                      const QString &aObjectName,
                                                                      TRDBMSScopeKind aScopeKind,
                                                                      TRDBMSParameterObjectKind aObjectKind) {
  TRDBMSObjects *objects = UseSchema(aConnectionName)->Use(aSchemaName);
  const TRDBMSOwningList<TRDBMSParametersObject> *routines = nullptr;
  switch (aObjectKind) {
    case TRDBMSParameterObjectKind::okSQLProcedure:
      routines = &objects->getScope(aScopeKind)->StoredProcedures();
      break;
    case TRDBMSParameterObjectKind::okSQLFunction:
      routines = &objects->getScope(aScopeKind)->StoredFunctions();
      break;
    default:
      // Other kinds return here, before the scope is looked up, so they never raise a scope error.
      return TRDBMSParameterObjectState::osNotSupported;
  }
  for (const TRDBMSParametersObject *routine : *routines) {
    if (AsciiSameText(routine->ObjectName(), aObjectName)) return routine->State();
  }
  return TRDBMSParameterObjectState::osNotSupported;
}

TNotifyConnectionStatus TObjectBrowserSchema::OnConnectionStatus() const {
  const std::lock_guard<std::mutex> guard(fLock);
  // The handler is returned as a copy, so the caller can invoke it without holding the lock.
  return fOnConnectionStatus;
}

void TObjectBrowserSchema::SetOnConnectionStatus(TNotifyConnectionStatus aHandler) {
  const std::lock_guard<std::mutex> guard(fLock);
  fOnConnectionStatus = std::move(aHandler);
}

TObjectBrowserSchema &ObjectBrowserSchema() {
  static TObjectBrowserSchema instance;
  return instance;
}
