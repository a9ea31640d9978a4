/*
 * Keeps the process's driver links and its named connection definitions; each public method of the
 * definition object takes fLock, while a driver link takes no lock of its own. A link looks up its
 * driver in the client registry only when first asked and keeps the result until Release.
 */
#include "connection/rdbms.connection.definition.FireDAC.h"

#include "connection/rdbms.connection.classes.h"
#include "connection/rdbms.connection.h"
#include "dbclient/dbc.connection.h"

std::shared_ptr<const dbc::Driver> TrdbmsDriverLink::Driver() {
  // A failed lookup stores null, so the next call searches the registry again.
  if (!fDriver) fDriver = dbc::DriverRegistry::instance().find(ActualDriverID().toStdString());
  return fDriver;
}

void TrdbmsDriverLink::Release() {
  fDriver.reset();
  // Counts every call, even one made when no driver was resolved.
  ++fReleaseCount;
}

TrdbmsConnectionDefinitionFireDAC::TrdbmsConnectionDefinitionFireDAC() {
  for (const char *id : {"Ora", "MSSQL", "MySQL", "FB", "PG"})
    fDriverList.push_back(std::make_unique<TrdbmsDriverLink>(QString::fromLatin1(id)));
}

TrdbmsConnectionDefinitionFireDAC::~TrdbmsConnectionDefinitionFireDAC() {
  std::lock_guard<std::mutex> lock(fLock);
  // The definitions go first, then the links, both under the lock.
  fDefinitions.clear();
  fDriverList.clear();
}

bool TrdbmsConnectionDefinitionFireDAC::IsFireDacDriver(const QString &aDriverID) const {
  std::lock_guard<std::mutex> lock(fLock);
  for (const auto &link : fDriverList)
    if (SameTextASCII(link->ActualDriverID(), aDriverID)) return true;
  return false;
}

void TrdbmsConnectionDefinitionFireDAC::UpdateVendorLib(const QString &aDriverID, const QString &aVendorLib) {
  std::lock_guard<std::mutex> lock(fLock);
  for (const auto &link : fDriverList) {
    if (!SameTextASCII(link->ActualDriverID(), aDriverID)) continue;
    // An unchanged library keeps the already resolved driver.
    if (link->VendorLib != aVendorLib) {
      link->Release();
      link->VendorLib = aVendorLib;
    }
    return;
  }
}

void TrdbmsConnectionDefinitionFireDAC::DefineConnection(const QString &aConnectionName, const QString &aDriverID,
                                                         const QStringList &aParamList) {
  std::lock_guard<std::mutex> lock(fLock);
  // operator[] replaces any earlier definition of the same name.
  fDefinitions[aConnectionName] = Definition{aDriverID, aParamList};
}

void TrdbmsConnectionDefinitionFireDAC::DefineConnection(const TrdbmsConnection &aConnection) {
  // Takes no lock itself; the overload it calls does.
  DefineConnection(aConnection.ConnectionName(), aConnection.Database().DriverID, aConnection.AsParamList());
}

void TrdbmsConnectionDefinitionFireDAC::UndefineConnection(const QString &aConnectionName) {
  std::lock_guard<std::mutex> lock(fLock);
  fDefinitions.erase(aConnectionName);
}

bool TrdbmsConnectionDefinitionFireDAC::HasConnectionDefinition(const QString &aConnectionName) const {
  std::lock_guard<std::mutex> lock(fLock);
  return fDefinitions.count(aConnectionName) != 0;
}

QString TrdbmsConnectionDefinitionFireDAC::ConnectionDefinitionDriver(const QString &aConnectionName) const {
  std::lock_guard<std::mutex> lock(fLock);
  auto it = fDefinitions.find(aConnectionName);
  // An unknown name yields an empty driver identifier.
  return it == fDefinitions.end() ? QString() : it->second.DriverID;
}

TrdbmsConnectionDefinitionFireDAC &FireDACConnectionDefinition() {
  // A function-local static is constructed once, even when the first calls come from several
  // threads at the same time.
  static TrdbmsConnectionDefinitionFireDAC instance;
  return instance;
}
