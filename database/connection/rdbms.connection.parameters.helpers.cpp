/*
 * Turns connection settings into the name=value parameter list a connection is opened with, splits
 * a port off a server address, and converts servers and databases to and from JSON. Saving goes
 * from the server's SaveToJSON to the database one for each of its databases, and each password is
 * enciphered on the way. Loading builds a Reader over each JSON object; the Reader folds key case,
 * records which keys were asked for and collects problems. After the typed reads, Finish reports
 * any key that nothing read. Databases are loaded through LoadDatabaseEntry, which prefixes each
 * of their problems with the database's 1-based position.
 */
#include "connection/rdbms.connection.parameters.helpers.h"

#include <QJsonArray>
#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <limits>

ErdbmsConnectionParamsError::~ErdbmsConnectionParamsError() = default;

QString PickText(bool aFlag, const QString &aTrueText, const QString &aFalseText) {
  return aFlag ? aTrueText : aFalseText;
}

// ---------------------------------------------------------------- name=value lists

int IndexOfName(const QStringList &aList, const QString &aName) {
  // The name is the text before the first '=', or the whole line when there is none. The first
  // match wins, so later lines with the same name are never found: "port=5" is found for "Port".
  for (int i = 0; i < aList.size(); ++i) {
    const QString &line = aList[i];
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString name = eq < 0 ? line : line.left(eq);
    if (SameTextASCII(name, aName)) return i;
  }
  return -1;
}

QString NameValue(const QStringList &aList, const QString &aName) {
  const int i = IndexOfName(aList, aName);
  if (i < 0) return QString();
  // The value is everything after the first '=', so "a=b=c" gives "b=c"; a line that holds a name
  // alone gives "".
  const qsizetype eq = aList[i].indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : aList[i].mid(eq + 1);
}

void SetNameValue(QStringList &aList, const QString &aName, const QString &aValue) {
  const int i = IndexOfName(aList, aName);
  // Only the first matching line is removed; any later duplicate stays and becomes the one found
  // next.
  if (aValue.isEmpty()) {
    if (i >= 0) aList.removeAt(i);
    return;
  }
  // The line takes aName's spelling, so setting "Port" over "port=1" leaves "Port=2" at the same
  // index.
  const QString line = aName + QLatin1Char('=') + aValue;
  if (i >= 0)
    aList[i] = line;
  else
    aList.append(line);
}

QString CommaText(const QStringList &aList) {
  // Without this case a lone empty item would join to "", the same text as an empty list.
  if (aList.size() == 1 && aList[0].isEmpty()) return QStringLiteral("\"\"");
  QStringList parts;
  parts.reserve(aList.size());
  for (const QString &item : aList) {
    bool quote = false;
    for (QChar c : item) {
      // Code points up to U+0020 take in the space and the control characters: "a b" gives "\"a
      // b\"" and x"y gives "\"x\"\"y\"". An empty item inside a longer list is left bare.
      if (c.unicode() <= u' ' || c == QLatin1Char(',') || c == QLatin1Char('"')) {
        quote = true;
        break;
      }
    }
    if (quote) {
      QString quoted = item;
      quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
      parts.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
    } else {
      parts.append(item);
    }
  }
  return parts.join(QLatin1Char(','));
}

void AssignToParams(const TrdbmsConnectionParams_Database &aDatabase, QStringList &aList) {
  const QString yes = QStringLiteral("Yes"), no = QStringLiteral("No");
  // Each field replaces its name in place or appends it. A field with an empty text removes its
  // name, so a value left in aList from earlier settings cannot survive. The Yes/No flags and the
  // numbers are never empty, so those names are always written, for example "Port=0".
  SetNameValue(aList, QStringLiteral("Pooled"), PickText(aDatabase.Pooled, yes, no));
  SetNameValue(aList, QStringLiteral("CharacterSet"), aDatabase.Charset);
  SetNameValue(aList, QStringLiteral("VendorLib"), aDatabase.VendorLib);
  SetNameValue(aList, QStringLiteral("Protocol"), QString::number(Ord(aDatabase.Protocol)));
  SetNameValue(aList, QStringLiteral("AuthMode"), aDatabase.AuthMode);
  SetNameValue(aList, QStringLiteral("RoleName"), aDatabase.RoleName);
  SetNameValue(aList, QStringLiteral("OSAuthent"), PickText(aDatabase.OSAuthent, yes, no));
  SetNameValue(aList, QStringLiteral("Port"), QString::number(aDatabase.Port));
  SetNameValue(aList, QStringLiteral("Database"), aDatabase.Name);
  SetNameValue(aList, QStringLiteral("DatabasePath"), aDatabase.DatabasePath);
  SetNameValue(aList, QStringLiteral("DriverID"), aDatabase.DriverID);
  SetNameValue(aList, QStringLiteral("MetaDefSchema"), aDatabase.MetaDefSchema);
  // An empty schema list gives "" and so removes MetaSchemaList.
  SetNameValue(aList, QStringLiteral("MetaSchemaList"), CommaText(aDatabase.MetaSchemaList));
  SetNameValue(aList, QStringLiteral("Password"), aDatabase.Password);
  SetNameValue(aList, QStringLiteral("User_Name"), aDatabase.Username);
}

void AssignToParams(const TrdbmsConnectionParams_Server &aServer, QStringList &aList) {
  SetNameValue(aList, QStringLiteral("Server"), aServer.Address);
}

QString SplitServerAddress(const QString &aAddress, int &aPort) {
  aPort = 0;
  // A leading '/' marks a socket path, which may hold ':' and is never split.
  if (aAddress.startsWith(QLatin1Char('/'))) return aAddress;
  // The last colon is used so that "[::1]:5433" splits before "5433". "[::1]" with no port gives
  // host "[:", which is caught as unbracketed IPv6 and returned whole.
  const qsizetype colon = aAddress.lastIndexOf(QLatin1Char(':'));
  if (colon < 0) return aAddress;
  QString host = aAddress.left(colon);
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
    host = host.mid(1, host.size() - 2);
  else if (host.contains(QLatin1Char(':')))
    return aAddress;  // an IPv6 address without brackets: its last group is no port
  const QStringView digits = QStringView(aAddress).mid(colon + 1);
  // The digits are checked by the loop, so a sign or a space fails. "db1:5433" gives "db1" with
  // 5433. ":5433", "db1:0" and "db1:70000" are returned whole with aPort 0.
  if (host.isEmpty() || digits.isEmpty() || digits.size() > 5) return aAddress;
  for (const QChar c : digits)
    if (c < u'0' || c > u'9') return aAddress;
  const int port = digits.toInt();
  if (port < 1 || port > 65535) return aAddress;
  aPort = port;
  return host;
}

// ---------------------------------------------------------------- JSON form

namespace {

[[noreturn]] void RaiseNotAnObject(const char *what) {
  throw ErdbmsConnectionParamsError(std::string("Invalid class typecast: ") + what + " is not a JSON object");
}

// Readers of one optional key. Keys are matched without regard to letter case, as
// hand-edited lists spell them in many ways. A value of another type counts as
// absent; it, a key given twice in other letter cases and a key no reader asked for
// are noted in *problems (see Finish), so the list is known to be read incompletely.
class Reader {
 public:
  // Keys are folded with toLower and the first spelling in the object's iteration order is kept.
  // Any later spelling is noted with both names, and only the kept spelling's value is ever read.
  Reader(const QJsonObject &object, QStringList *problems) : object_(object), problems_(problems) {
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
      const QString folded = it.key().toLower();
      const auto known = keys_.constFind(folded);
      if (known == keys_.cend()) {
        keys_.insert(folded, it.key());
        continue;
      }
      Note(QStringLiteral("key \"%1\" is given twice (also as \"%2\")").arg(it.key(), *known));
    }
  }

  // Has does not mark the key as taken, so a key only tested for is still reported by Finish.
  bool Has(const QString &key) const { return keys_.contains(key.toLower()); }

  // A key that belongs to the layout but is not read from it.
  void Skip(const QString &key) { taken_.insert(key.toLower()); }

  bool String(const QString &key, QString &target) {
    const QJsonValue v = Value(key);
    // An absent key returns false with no note and leaves target unchanged.
    if (v.isUndefined()) return false;
    if (!v.isString()) return Ignore(key);
    target = v.toString();
    return true;
  }

  bool Bool(const QString &key, bool &target) {
    const QJsonValue v = Value(key);
    if (v.isUndefined()) return false;
    if (!v.isBool()) return Ignore(key);
    target = v.toBool();
    return true;
  }

  // A whole number, taken as a 32-bit integer (its low 32 bits).
  bool Int32(const QString &key, std::int32_t &target) {
    const QJsonValue v = Value(key);
    if (v.isUndefined()) return false;
    if (!v.isDouble()) return Ignore(key);
    const double d = v.toDouble();
    constexpr double limit = 9223372036854775808.0;  // 2^63
    // Only integral values in [-2^63, 2^63) pass; NaN fails every comparison and is noted as the
    // wrong type.
    if (!(d == std::floor(d) && d >= -limit && d < limit)) return Ignore(key);
    // An exact 64-bit integer held by the JSON value is used when there is one; otherwise the
    // value falls back to d truncated to qint64.
    const std::int64_t wide = v.toInteger(static_cast<qint64>(d));
    // The unsigned casts keep the low 32 bits without signed overflow: 4294967297 (2^32+1) gives
    // 1, and -1 stays -1.
    target = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
    return true;
  }

  bool Low16(const QString &key, std::uint16_t &target) {
    std::int32_t n = 0;
    if (!Int32(key, n)) return false;
    // Also keeps the low bits with no range note: 65537 gives 1 and -1 gives 65535.
    target = static_cast<std::uint16_t>(static_cast<std::uint32_t>(n));
    return true;
  }

  template <typename E>
  bool Low8(const QString &key, E &target) {
    std::int32_t n = 0;
    if (!Int32(key, n)) return false;
    // 257 gives 1. Nothing checks that the byte names an enumerator of E.
    target = static_cast<E>(static_cast<std::uint8_t>(static_cast<std::uint32_t>(n)));
    return true;
  }

  // An array; anything else counts as absent.
  bool Array(const QString &key, QJsonArray &target) {
    const QJsonValue v = Value(key);
    if (v.isUndefined()) return false;
    if (!v.isArray()) return Ignore(key);
    target = v.toArray();
    return true;
  }

  // It always returns false, so a reader can end with "return Ignore(key)" and report the key as
  // absent.
  bool Ignore(const QString &key) {
    Note(QStringLiteral("the value of key \"%1\" is not of the expected type").arg(Spelling(key)));
    return false;
  }

  // Notes every key of the object that no reader asked for.
  void Finish() {
    // Must run after every read of the object; a key read after Finish has already been reported
    // as unknown. The notes follow the hash's order, which is not fixed.
    for (auto it = keys_.cbegin(); it != keys_.cend(); ++it)
      if (!taken_.contains(it.key())) Note(QStringLiteral("key \"%1\" is not known").arg(it.value()));
  }

  void Note(const QString &problem) {
    // With no list the notes are dropped, but reading goes on unchanged.
    if (problems_) problems_->append(problem);
  }

 private:
  QJsonValue Value(const QString &key) {
    const QString folded = key.toLower();
    // Even a key that is absent is marked as taken, which does no harm because Finish only looks
    // at present keys.
    taken_.insert(folded);
    const auto found = keys_.constFind(folded);
    return found == keys_.cend() ? QJsonValue(QJsonValue::Undefined) : object_.value(*found);
  }

  QString Spelling(const QString &key) const { return keys_.value(key.toLower(), key); }

  // Held by reference, so the Reader must not outlive the object; the LoadFromJSON functions keep
  // a local copy for it.
  const QJsonObject &object_;
  QStringList *problems_;
  QHash<QString, QString> keys_;  // folded key -> the key as the object spells it
  QSet<QString> taken_;           // folded keys a reader asked for
};

// One database of a server's list, each of its problems placed in it ("database 2: ...").
void LoadDatabaseEntry(TrdbmsConnectionParams_Database &aDatabase, TzyqCryptography &aCrypt,
                       const QJsonArray &aDatabases, qsizetype aIndex, QStringList *aProblems) {
  // When LoadFromJSON throws, the loop is skipped, so the notes gathered for this entry before the
  // error are lost. Example: "key \"x\" is not known" at index 1 becomes "database 2: key \"x\" is
  // not known".
  QStringList inner;
  LoadFromJSON(aDatabase, aCrypt, aDatabases.at(aIndex), aProblems ? &inner : nullptr);
  for (const QString &p : inner) aProblems->append(QStringLiteral("database %1: ").arg(aIndex + 1) + p);
}

// The error message names the database, never the password.
QString EncipherPassword(TzyqCryptography &crypt, const TrdbmsConnectionParams_Database &db) {
  try {
    return crypt.EncryptCBC_AES256_ToBase64(db.Password);
  } catch (const EzyqCryptographyError &e) {
    throw ErdbmsConnectionParamsError("The password of database \"" + db.Name.toStdString() +
                                      "\" cannot be enciphered: " + e.what());
  }
}

}  // namespace

zyq::JsonValue SaveToJSON(const TrdbmsConnectionParams_Database &aDatabase, TzyqCryptography &aCrypt) {
  zyq::JsonValue o = zyq::JsonValue::Object();
  // Keys are written in mixed case ("OSAuthent", "driverID"). The loader folds case, so they read
  // back. Numbers are written as their ordinals.
  o.Set(QStringLiteral("dbid"), aDatabase.DBID);
  o.Set(QStringLiteral("name"), aDatabase.Name);
  o.Set(QStringLiteral("path"), aDatabase.DatabasePath);
  o.Set(QStringLiteral("friendlyname"), aDatabase.FriendlyName);
  o.Set(QStringLiteral("username"), aDatabase.Username);
  o.Set(QStringLiteral("password"), EncipherPassword(aCrypt, aDatabase));
  o.Set(QStringLiteral("OSAuthent"), aDatabase.OSAuthent);
  o.Set(QStringLiteral("metadefschema"), aDatabase.MetaDefSchema);
  o.Set(QStringLiteral("expressinstance"), aDatabase.ExpressInstance);
  o.Set(QStringLiteral("port"), aDatabase.Port);
  o.Set(QStringLiteral("driverID"), aDatabase.DriverID);
  o.Set(QStringLiteral("drivername"), aDatabase.DriverName);
  o.Set(QStringLiteral("vendorlib"), aDatabase.VendorLib);
  o.Set(QStringLiteral("enginetype"), Ord(aDatabase.EngineType));
  zyq::JsonValue schemas = zyq::JsonValue::Array();
  for (const QString &schema : aDatabase.MetaSchemaList) schemas.Append(schema);
  o.Set(QStringLiteral("metaschemalist"), std::move(schemas));
  o.Set(QStringLiteral("protocol"), Ord(aDatabase.Protocol));
  // These three keys are left out when empty; a load then leaves the field as it was.
  if (!aDatabase.AuthMode.isEmpty()) o.Set(QStringLiteral("authmode"), aDatabase.AuthMode);
  if (!aDatabase.Charset.isEmpty()) o.Set(QStringLiteral("charset"), aDatabase.Charset);
  if (!aDatabase.RoleName.isEmpty()) o.Set(QStringLiteral("rolename"), aDatabase.RoleName);
  return o;
}

zyq::JsonValue SaveToJSON(const TrdbmsConnectionParams_Server &aServer, TzyqCryptography &aCrypt) {
  zyq::JsonValue o = zyq::JsonValue::Object();
  o.Set(QStringLiteral("id"), aServer.ID);
  o.Set(QStringLiteral("name"), aServer.Name());
  o.Set(QStringLiteral("address"), aServer.Address);
  o.Set(QStringLiteral("type"), Ord(aServer.ServerType));
  // A server with no databases gets no "databases" key, and the loader treats that as no
  // databases.
  if (!aServer.Databases.IsEmpty()) {
    zyq::JsonValue databases = zyq::JsonValue::Array();
    for (const auto &db : aServer.Databases) databases.Append(SaveToJSON(*db, aCrypt));
    o.Set(QStringLiteral("databases"), std::move(databases));
  }
  return o;
}

void LoadFromJSON(TrdbmsConnectionParams_Database &aDatabase, TzyqCryptography &aCrypt, const QJsonValue &aValue,
                  QStringList *aProblems) {
  if (!aValue.isObject()) RaiseNotAnObject("a database entry");
  const QJsonObject object = aValue.toObject();
  Reader r(object, aProblems);
  r.String(QStringLiteral("dbid"), aDatabase.DBID);
  r.String(QStringLiteral("name"), aDatabase.Name);
  r.String(QStringLiteral("path"), aDatabase.DatabasePath);
  r.String(QStringLiteral("friendlyname"), aDatabase.FriendlyName);
  r.String(QStringLiteral("username"), aDatabase.Username);
  r.Bool(QStringLiteral("expressinstance"), aDatabase.ExpressInstance);
  // The password is cleared before reading, so an entry without one, or with a non-string one,
  // ends up with no password. Every other absent field keeps its prior value.
  aDatabase.Password.clear();
  QString stored;
  if (r.String(QStringLiteral("password"), stored)) {
    try {
      // "name" has been read by now, so the message can name the database. A throw here leaves the
      // later fields unread, and Finish is never reached.
      aDatabase.Password = aCrypt.DecryptCBC_AES256_FromBase64(stored);
    } catch (const EzyqCryptographyError &e) {
      throw ErdbmsConnectionParamsError("The password of database \"" + aDatabase.Name.toStdString() +
                                        "\" cannot be deciphered: " + e.what());
    }
  }
  r.Low16(QStringLiteral("port"), aDatabase.Port);
  r.String(QStringLiteral("driverID"), aDatabase.DriverID);
  r.String(QStringLiteral("drivername"), aDatabase.DriverName);
  r.String(QStringLiteral("vendorlib"), aDatabase.VendorLib);
  r.Low8(QStringLiteral("enginetype"), aDatabase.EngineType);
  r.Bool(QStringLiteral("OSAuthent"), aDatabase.OSAuthent);
  r.String(QStringLiteral("metadefschema"), aDatabase.MetaDefSchema);
  QJsonArray schemas;
  // Entries are appended to the existing list, not put in its place. Each non-string element gives
  // its own wrong-type note.
  if (r.Array(QStringLiteral("metaschemalist"), schemas)) {
    for (const QJsonValue &schema : schemas) {
      if (schema.isString())
        aDatabase.MetaSchemaList.append(schema.toString());
      else
        r.Ignore(QStringLiteral("metaschemalist"));
    }
  }
  r.Low8(QStringLiteral("protocol"), aDatabase.Protocol);
  r.String(QStringLiteral("authmode"), aDatabase.AuthMode);
  r.String(QStringLiteral("charset"), aDatabase.Charset);
  r.String(QStringLiteral("rolename"), aDatabase.RoleName);
  r.Finish();
}

void LoadFromJSON(TrdbmsConnectionParams_Server &aServer, TzyqCryptography &aCrypt, const QJsonValue &aValue,
                  QStringList *aProblems) {
  if (!aValue.isObject()) RaiseNotAnObject("a server entry");
  const QJsonObject object = aValue.toObject();
  Reader r(object, aProblems);
  QString name;
  QJsonArray databases;

  // A key "address" in any case and of any type selects the current layout. A non-string address
  // is then noted by String below.
  if (r.Has(QStringLiteral("address"))) {
    r.String(QStringLiteral("id"), aServer.ID);
    if (r.String(QStringLiteral("name"), name)) aServer.SetName(name);
    r.String(QStringLiteral("address"), aServer.Address);
    r.Low8(QStringLiteral("type"), aServer.ServerType);
    const bool hasDatabases = r.Array(QStringLiteral("databases"), databases);
    r.Finish();  // the server's own problems come before its databases'
    if (hasDatabases) {
      for (qsizetype i = 0; i < databases.size(); ++i) {
        TrdbmsConnectionParams_Database *db =
            aServer.Databases.Add(std::make_unique<TrdbmsConnectionParams_Database>());
        LoadDatabaseEntry(*db, aCrypt, databases, i, aProblems);
      }
    }
    return;
  }

  // The legacy layout: the driver settings belonged to the server and hold for each
  // of its databases. Its "id" and "type" were never read back.
  r.Skip(QStringLiteral("id"));
  r.Skip(QStringLiteral("type"));
  if (r.String(QStringLiteral("name"), name)) aServer.SetName(name);
  r.String(QStringLiteral("server"), aServer.Address);
  // Legacy servers are always taken as remote.
  aServer.ServerType = TrdbmsServerType::stRemote;
  std::uint16_t port = 0;
  TrdbmsEngineType engineType = TrdbmsEngineType::etUnknown;
  QString driverID, driverName, vendorLib;
  r.Low16(QStringLiteral("port"), port);
  r.Low8(QStringLiteral("enginetype"), engineType);
  r.String(QStringLiteral("driverID"), driverID);
  r.String(QStringLiteral("drivername"), driverName);
  r.String(QStringLiteral("vendorlib"), vendorLib);
  const bool hasDatabases = r.Array(QStringLiteral("databases"), databases);
  r.Finish();
  if (hasDatabases) {
    // Here the database joins the server only after its entry has loaded, so a throw drops it. The
    // server-level driver settings then overwrite whatever the entry held under those keys. When
    // the server lacks them, they default to port 0 and etUnknown.
    for (qsizetype i = 0; i < databases.size(); ++i) {
      auto db = std::make_unique<TrdbmsConnectionParams_Database>();
      LoadDatabaseEntry(*db, aCrypt, databases, i, aProblems);
      db->Port = port;
      db->DriverID = driverID;
      db->DriverName = driverName;
      db->VendorLib = vendorLib;
      db->EngineType = engineType;
      aServer.Databases.Add(std::move(db));
    }
  }
}
