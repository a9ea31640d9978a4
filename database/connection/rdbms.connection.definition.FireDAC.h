#pragma once
// Driver links of the database client for Oracle, SQL Server, MySQL, Firebird and
// PostgreSQL, made once per process before any connection exists, and named
// connection definitions (a name, a driver and a parameter list).
//
// A link resolves its driver from the client's registry when first used ("loads" it)
// and can release it again. Its vendor library is stored and shown only: no library
// named in a setting is ever loaded.
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace dbc {
class Driver;
}
class TrdbmsConnection;

class TrdbmsDriverLink {
 public:
  explicit TrdbmsDriverLink(QString aBaseDriverID) : fBaseDriverID(std::move(aBaseDriverID)) {}

  QString BaseDriverID() const { return fBaseDriverID; }
  QString DriverID;   // empty: the base identifier is used
  QString VendorLib;  // stored, never loaded

  // DriverID, or the base identifier when DriverID is empty.
  QString ActualDriverID() const { return DriverID.isEmpty() ? fBaseDriverID : DriverID; }

  // The client driver behind the link, looked up on first use; null when the registry
  // has none of that identifier.
  std::shared_ptr<const dbc::Driver> Driver();
  bool Loaded() const { return fDriver != nullptr; }
  // Drops the resolved driver; the next use looks it up again.
  void Release();
  int ReleaseCount() const { return fReleaseCount; }

 private:
  QString fBaseDriverID;
  std::shared_ptr<const dbc::Driver> fDriver;
  int fReleaseCount = 0;
};

class TrdbmsConnectionDefinitionFireDAC {
 public:
  // One link each for Oracle, SQL Server, MySQL, Firebird and PostgreSQL, in that order.
  TrdbmsConnectionDefinitionFireDAC();
  // Removes every connection definition, then frees the links.
  ~TrdbmsConnectionDefinitionFireDAC();
  TrdbmsConnectionDefinitionFireDAC(const TrdbmsConnectionDefinitionFireDAC &) = delete;
  TrdbmsConnectionDefinitionFireDAC &operator=(const TrdbmsConnectionDefinitionFireDAC &) = delete;

  // True when a link's actual driver identifier equals aDriverID, ignoring ASCII case.
  bool IsFireDacDriver(const QString &aDriverID) const;
  // The first link of that identifier takes aVendorLib; its driver is released only
  // when the library changes. Nothing happens when no link matches.
  void UpdateVendorLib(const QString &aDriverID, const QString &aVendorLib);

  // Registers a named definition (driver and name=value parameters), replacing one of
  // the same name; never persistent. The parameters hold the password: never shown.
  void DefineConnection(const QString &aConnectionName, const QString &aDriverID, const QStringList &aParamList);
  // The same for a live connection: its ConnectionName, its database's DriverID and
  // its parameter list.
  void DefineConnection(const TrdbmsConnection &aConnection);
  void UndefineConnection(const QString &aConnectionName);
  bool HasConnectionDefinition(const QString &aConnectionName) const;
  QString ConnectionDefinitionDriver(const QString &aConnectionName) const;

  const std::vector<std::unique_ptr<TrdbmsDriverLink>> &DriverList() const { return fDriverList; }

 private:
  struct Definition {
    QString DriverID;
    QStringList Params;
  };
  mutable std::mutex fLock;
  std::vector<std::unique_ptr<TrdbmsDriverLink>> fDriverList;
  std::map<QString, Definition> fDefinitions;
};

// The process-wide instance, made on first use and freed at process end.
TrdbmsConnectionDefinitionFireDAC &FireDACConnectionDefinition();
