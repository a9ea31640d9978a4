#pragma once
// How the settings classes turn into the name=value parameter list a connection is
// opened with, and their JSON form (the connection list and the user desktop store
// servers and databases in this form).
//
// The parameter list holds the clear password: never log or show it.
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include "connection/rdbms.connection.classes.h"
#include "dbclient/dbc.errors.h"
#include "security/cryptography.h"
#include "text/json.writer.h"

// Errors of the connection settings (an entry that is not a JSON object, a password
// that cannot be deciphered, a file that cannot be read or written). Never carries a
// password.
class ErdbmsConnectionParamsError : public dbc::Exception {
 public:
  using dbc::Exception::Exception;
  ~ErdbmsConnectionParamsError() override;
};

QString PickText(bool aFlag, const QString &aTrueText, const QString &aFalseText);

// ---------------------------------------------------------------- name=value lists
// Names compare ignoring ASCII case. Setting a name that is present replaces its
// value in place, a new name is appended, and an empty value removes the name.

int IndexOfName(const QStringList &aList, const QString &aName);  // -1 when absent
QString NameValue(const QStringList &aList, const QString &aName);  // "" when absent
void SetNameValue(QStringList &aList, const QString &aName, const QString &aValue);

// Items joined by commas; an item holding a character up to the space, a comma or a
// double quote is enclosed in double quotes with its quotes doubled. A list of one
// empty item gives "\"\"", an empty list the empty text.
QString CommaText(const QStringList &aList);

// Pooled, CharacterSet, VendorLib, Protocol, AuthMode, RoleName, OSAuthent, Port,
// Database, DatabasePath, DriverID, MetaDefSchema, MetaSchemaList, Password,
// User_Name, in this order; Pooled, Protocol, OSAuthent and Port are always present.
void AssignToParams(const TrdbmsConnectionParams_Database &aDatabase, QStringList &aList);
// "Server" := Address.
void AssignToParams(const TrdbmsConnectionParams_Server &aServer, QStringList &aList);

// An address may name the port after the host: "db1:5433", "[::1]:5433". Returns
// the host and sets aPort to that port; an address without one (a path to a local
// socket, a bare IPv6 address, a host alone, a port out of range) is returned as it
// is with aPort 0.
QString SplitServerAddress(const QString &aAddress, int &aPort);

// ---------------------------------------------------------------- JSON form

// A server object: "id", "name" (resolved), "address", "type", and "databases"
// only when the server has any.
zyq::JsonValue SaveToJSON(const TrdbmsConnectionParams_Server &aServer, TzyqCryptography &aCrypt);
// A database object; the password enciphered with aCrypt.
zyq::JsonValue SaveToJSON(const TrdbmsConnectionParams_Database &aDatabase, TzyqCryptography &aCrypt);

// Fill a server or a database from a JSON object (a server in the current or the
// legacy layout). Every key is optional and is matched without regard to letter case.
// What cannot be taken is appended to *aProblems when given, one text each naming
// the key (and, for a server, the database it stands in): a value of the wrong type
// (which counts as absent), a key given twice in other letter cases, a key that is
// not known. Raise ErdbmsConnectionParamsError when aValue (or a database inside it)
// is not an object or a password cannot be deciphered; what was read before the
// error stays (a server keeps the databases appended so far).
void LoadFromJSON(TrdbmsConnectionParams_Server &aServer, TzyqCryptography &aCrypt, const QJsonValue &aValue,
                  QStringList *aProblems = nullptr);
void LoadFromJSON(TrdbmsConnectionParams_Database &aDatabase, TzyqCryptography &aCrypt, const QJsonValue &aValue,
                  QStringList *aProblems = nullptr);
