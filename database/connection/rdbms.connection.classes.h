#pragma once
// The settings of a saved connection: a server entry and its databases. The
// connection list stores them, the dialogs edit them, every live connection keeps
// its own copies and worker requests carry copies across threads.
//
// Identity is by GUID text: Clone keeps an object's identifier (a second view of the
// same saved entry), Copy makes a new one (a new entry with the same values). Plain
// C++ copying is disabled so that an identifier is never duplicated by accident.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "connection/rdbms.engine.types.h"

// A fresh identifier: "{" + 32 upper-case hexadecimal digits grouped 8-4-4-4-12 + "}".
QString NewGUIDText();

// Equal ignoring the case of ASCII letters only (other letters must match exactly).
bool SameTextASCII(const QString &a, const QString &b);

class TrdbmsConnectionParams_Database {
 public:
  TrdbmsConnectionParams_Database();  // empty settings, a new DBID
  TrdbmsConnectionParams_Database(const TrdbmsConnectionParams_Database &) = delete;
  TrdbmsConnectionParams_Database &operator=(const TrdbmsConnectionParams_Database &) = delete;

  QString Name;            // "Database"; NexusDB alias name
  QString FriendlyName;    // shown in the object browser
  QString Password;        // plain in memory only; never log or show it
  QString Username;        // "User_Name"
  bool OSAuthent = false;
  TrdbmsEngineProtocol Protocol = TrdbmsEngineProtocol::epUnknown;
  QString AuthMode;
  QString Charset;         // "CharacterSet"
  QString RoleName;
  QString MetaDefSchema;   // default schema for metadata and SQL generation
  QStringList MetaSchemaList;  // the schemas the user chose to see, in order
  std::uint16_t Port = 0;  // 0: the driver's default
  QString DriverID;        // "PG", "MySQL", "FB", "MSSQL", "Ora"
  QString VendorLib;       // stored and shown, never loaded
  QString DriverName;      // display name; never sent to the driver
  TrdbmsEngineType EngineType = TrdbmsEngineType::etUnknown;
  bool ExpressInstance = false;
  bool Pooled = false;     // never set, copied or stored
  QString DatabasePath;
  QString DBID;

  // The dialect its SQL is written in: NexusDB by its engine type, the others by driver.
  TrdbmsRDBMSKind RDBMSKind() const;

  // Copies every setting but Pooled; DBID only when aAssignID.
  void Assign(const TrdbmsConnectionParams_Database &aSource, bool aAssignID);
  std::unique_ptr<TrdbmsConnectionParams_Database> Clone() const;  // same DBID
  std::unique_ptr<TrdbmsConnectionParams_Database> Copy() const;   // new DBID
};

// Owns its databases: removing one frees it.
class TrdbmsConnectionParams_DatabaseList {
 public:
  using Items = std::vector<std::unique_ptr<TrdbmsConnectionParams_Database>>;

  int Count() const { return static_cast<int>(fItems.size()); }
  bool IsEmpty() const { return fItems.empty(); }
  TrdbmsConnectionParams_Database *operator[](int aIndex) const { return fItems.at(aIndex).get(); }
  Items::const_iterator begin() const { return fItems.begin(); }
  Items::const_iterator end() const { return fItems.end(); }

  TrdbmsConnectionParams_Database *Add(std::unique_ptr<TrdbmsConnectionParams_Database> aDatabase);
  int IndexOf(const TrdbmsConnectionParams_Database *aDatabase) const;
  void Delete(int aIndex);
  bool Remove(const TrdbmsConnectionParams_Database *aDatabase);  // false when not in the list
  void Clear() { fItems.clear(); }

  // The first database whose Name equals aName ignoring ASCII case, else nullptr.
  TrdbmsConnectionParams_Database *FindDatabase(const QString &aName) const;

 private:
  Items fItems;
};

class TrdbmsConnectionParams_Server {
 public:
  TrdbmsConnectionParams_Server();  // a new ID, no databases
  TrdbmsConnectionParams_Server(const TrdbmsConnectionParams_Server &) = delete;
  TrdbmsConnectionParams_Server &operator=(const TrdbmsConnectionParams_Server &) = delete;

  QString ID;
  QString Address;  // host, host and instance, or folder: "Server"
  TrdbmsServerType ServerType = TrdbmsServerType::stInternal;
  TrdbmsConnectionParams_DatabaseList Databases;

  // The stored name, or the address when no name is stored.
  QString Name() const { return fName.isEmpty() ? Address : fName; }
  const QString &StoredName() const { return fName; }
  void SetName(const QString &aName) { fName = aName; }

  // ID only when aAssignID; the name as aSource resolves it; Address; ServerType.
  // With aIncludeDatabases each of aSource's databases is appended (Clone when
  // aAssignID, else Copy) without emptying this server's list first.
  void Assign(const TrdbmsConnectionParams_Server &aSource, bool aAssignID, bool aIncludeDatabases);
  std::unique_ptr<TrdbmsConnectionParams_Server> Clone() const;  // same ID, no databases
  std::unique_ptr<TrdbmsConnectionParams_Server> Copy() const;   // new ID, no databases

 private:
  QString fName;
};
