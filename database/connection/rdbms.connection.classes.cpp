/*
 * Holds connection parameters: database settings with GUID identifiers, a list that owns them, and
 * server settings that own such a list. Assign copies the fields field by field. Clone keeps the
 * source's identifier, while Copy keeps the fresh GUID the constructor made, and each Copy of a
 * database gets its own new GUID.
 */
#include "connection/rdbms.connection.classes.h"

#include <QUuid>

#include "dbclient/dbc.connection.h"

// An uppercase GUID in braces, used as a new identifier.
QString NewGUIDText() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

// Only ASCII A–Z are folded, by adding 32 ('A' 0x41 becomes 'a' 0x61), so "Main" matches "MAIN"
// but "É" never matches "é".
bool SameTextASCII(const QString &a, const QString &b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
    if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
    if (x != y) return false;
  }
  return true;
}

// ---------------------------------------------------------------- database

TrdbmsConnectionParams_Database::TrdbmsConnectionParams_Database() : DBID(NewGUIDText()) {}

TrdbmsRDBMSKind TrdbmsConnectionParams_Database::RDBMSKind() const {
  // A NexusDB database is recognised by its engine type, and every other kind is looked up from
  // its driver ID.
  return EngineType == TrdbmsEngineType::etNexusDB ? rdbmsKind::NexusDB : dbc::rdbms_kind_of(DriverID.toStdString());
}

void TrdbmsConnectionParams_Database::Assign(const TrdbmsConnectionParams_Database &aSource, bool aAssignID) {
  // Without aAssignID the target keeps its own DBID.
  if (aAssignID) DBID = aSource.DBID;
  Name = aSource.Name;
  DatabasePath = aSource.DatabasePath;
  FriendlyName = aSource.FriendlyName;
  Password = aSource.Password;
  Username = aSource.Username;
  OSAuthent = aSource.OSAuthent;
  Protocol = aSource.Protocol;
  AuthMode = aSource.AuthMode;
  Charset = aSource.Charset;
  RoleName = aSource.RoleName;
  MetaDefSchema = aSource.MetaDefSchema;
  Port = aSource.Port;
  DriverID = aSource.DriverID;
  VendorLib = aSource.VendorLib;
  DriverName = aSource.DriverName;
  EngineType = aSource.EngineType;
  ExpressInstance = aSource.ExpressInstance;
  MetaSchemaList = aSource.MetaSchemaList;
}

std::unique_ptr<TrdbmsConnectionParams_Database> TrdbmsConnectionParams_Database::Clone() const {
  auto result = std::make_unique<TrdbmsConnectionParams_Database>();
  result->Assign(*this, true);
  return result;
}

std::unique_ptr<TrdbmsConnectionParams_Database> TrdbmsConnectionParams_Database::Copy() const {
  auto result = std::make_unique<TrdbmsConnectionParams_Database>();
  result->Assign(*this, false);
  return result;
}

// ---------------------------------------------------------------- database list

TrdbmsConnectionParams_Database *TrdbmsConnectionParams_DatabaseList::Add(
    std::unique_ptr<TrdbmsConnectionParams_Database> aDatabase) {
  // The list owns each item, and the pointer returned stays valid after later Adds, because
  // growing the vector moves only the owning pointers. It stays valid until Delete or Remove
  // destroys the item.
  fItems.push_back(std::move(aDatabase));
  return fItems.back().get();
}

int TrdbmsConnectionParams_DatabaseList::IndexOf(const TrdbmsConnectionParams_Database *aDatabase) const {
  // Items are matched by identity, not content, so an equal copy or null gives -1.
  for (std::size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].get() == aDatabase) return static_cast<int>(i);
  return -1;
}

void TrdbmsConnectionParams_DatabaseList::Delete(int aIndex) {
  // An out-of-range index is ignored, and erasing destroys the item.
  if (aIndex < 0 || aIndex >= Count()) return;
  fItems.erase(fItems.begin() + aIndex);
}

bool TrdbmsConnectionParams_DatabaseList::Remove(const TrdbmsConnectionParams_Database *aDatabase) {
  const int index = IndexOf(aDatabase);
  if (index < 0) return false;
  Delete(index);
  return true;
}

// Returns the first match in insertion order, compared with ASCII-only case folding.
TrdbmsConnectionParams_Database *TrdbmsConnectionParams_DatabaseList::FindDatabase(const QString &aName) const {
  for (const auto &db : fItems)
    if (SameTextASCII(db->Name, aName)) return db.get();
  return nullptr;
}

// ---------------------------------------------------------------- server

TrdbmsConnectionParams_Server::TrdbmsConnectionParams_Server() : ID(NewGUIDText()) {}

void TrdbmsConnectionParams_Server::Assign(const TrdbmsConnectionParams_Server &aSource, bool aAssignID,
                                           bool aIncludeDatabases) {
  if (aAssignID) ID = aSource.ID;
  fName = aSource.Name();
  Address = aSource.Address;
  ServerType = aSource.ServerType;
  // The server's databases are appended to any it already has, not put in their place.
  if (!aIncludeDatabases) return;
  // Counted first: assigning a server to itself must not walk into its own appends.
  const int count = aSource.Databases.Count();
  for (int i = 0; i < count; ++i) {
    const TrdbmsConnectionParams_Database *db = aSource.Databases[i];
    // Clone keeps each database's DBID alongside the server ID, and Copy gives each one a fresh
    // GUID.
    Databases.Add(aAssignID ? db->Clone() : db->Copy());
  }
}

std::unique_ptr<TrdbmsConnectionParams_Server> TrdbmsConnectionParams_Server::Clone() const {
  auto result = std::make_unique<TrdbmsConnectionParams_Server>();
  // A cloned or copied server starts with no databases.
  result->Assign(*this, true, false);
  return result;
}

std::unique_ptr<TrdbmsConnectionParams_Server> TrdbmsConnectionParams_Server::Copy() const {
  auto result = std::make_unique<TrdbmsConnectionParams_Server>();
  result->Assign(*this, false, false);
  return result;
}
