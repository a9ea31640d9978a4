#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <functional>

#include <sys/stat.h>

#include "connection/rdbms.connection.parameters.h"
#include "connection/rdbms.connection.parameters.helpers.h"
#include "support/full_disk.h"
#include "support/test_servers.h"

namespace {

QByteArray TestKey() { return QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"); }

// Every list here shares the same key, so a list can decipher passwords written by any other list
// in these tests.
std::unique_ptr<TrdbmsConnectionParams> NewList() {
  return std::make_unique<TrdbmsConnectionParams>(std::make_unique<TzyqCryptography>(TestKey()));
}

QByteArray ReadBytes(const QString &name) {
  QFile f(name);
  // The "<missing>" marker keeps an absent file apart from an empty one when a ".bak" copy is
  // compared with the bytes it should hold.
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
  return f.readAll();
}

void WriteBytes(const QString &name, const QByteArray &bytes) {
  QFile f(name);
  // A failed open ends only this helper, so the test goes on and its later checks report the
  // failure.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Enciphered passwords differ on every save: they are checked apart and replaced by
// a mark in texts compared exactly.
QByteArray MaskPasswords(QByteArray text) {
  // The character class also takes the backslash, so a value whose slashes are written as "\/" is
  // still matched whole.
  static const QRegularExpression password(R"("password":"[A-Za-z0-9+\\/=]*")");
  // Latin-1 maps each byte to one character and back, so every byte outside a password comes back
  // unchanged.
  return QString::fromLatin1(text).replace(password, R"("password":"*")").toLatin1();
}

// Produces the text a file would hold for a password, so hand-written files can give a value that
// loads back as the cleartext.
QString Enciphered(const QString &password) {
  return TzyqCryptography(TestKey()).EncryptCBC_AES256_ToBase64(password);
}

// Each test gets a fresh temporary folder. dir is declared before file because the initializer of
// file needs the folder.
class ConnectionListFile : public ::testing::Test {
 protected:
  zelqo_test::TempDir dir;
  QString file = QString::fromStdString(dir.file("zelqo-explorer.cnn.cfg"));
  // The name under which a save keeps the previous file after an incomplete load.
  QString bak = file + ".bak";
};

// AddServer makes its own identifier, so the helper overwrites it with a fixed one to let the
// expected texts name it. Whether the server was new is ignored.
TrdbmsConnectionParams_Server *AddServer(TrdbmsConnectionParams &list, const QString &id, const QString &name,
                                         const QString &address, TrdbmsServerType type) {
  bool isNew = false;
  TrdbmsConnectionParams_Server *s = list.AddServer(address, name, type, isNew);
  s->ID = id;
  return s;
}

}  // namespace

// ---------------------------------------------------------------- saving

TEST_F(ConnectionListFile, SavesTheExactForm) {
  // Each case fills a fresh list and gives the exact text the file must hold once passwords are
  // masked.
  struct Case {
    const char *name;
    std::function<void(TrdbmsConnectionParams &)> fill;
    const char *text;
  } cases[] = {
      {"empty list", [](TrdbmsConnectionParams &) {}, R"({"servers":[]})"},
      {"server without databases, empty name",
       [](TrdbmsConnectionParams &l) { AddServer(l, "{S1}", "", "host1", TrdbmsServerType::stLocal); },
       R"({"servers":[{"id":"{S1}","name":"host1","address":"host1","type":1}]})"},
      {"database with the optional keys left out",
       [](TrdbmsConnectionParams &l) {
         auto *s = AddServer(l, "{S1}", "Prod", "db1", TrdbmsServerType::stRemote);
         auto *d = s->Databases.Add(std::make_unique<TrdbmsConnectionParams_Database>());
         d->DBID = "{D1}";
         d->Name = "sales";
         d->DriverID = "PG";
         d->Port = 5432;
         d->EngineType = TrdbmsEngineType::etFireDAC;
       },
       R"({"servers":[{"id":"{S1}","name":"Prod","address":"db1","type":2,"databases":[{"dbid":"{D1}","name":"sales",)"
       R"("path":"","friendlyname":"","username":"","password":"*","OSAuthent":false,"metadefschema":"",)"
       R"("expressinstance":false,"port":5432,"driverID":"PG","drivername":"","vendorlib":"","enginetype":2,)"
       R"("metaschemalist":[],"protocol":0}]}]})"},
      {"every key, non-ASCII and escaped texts",
       [](TrdbmsConnectionParams &l) {
         auto *s = AddServer(l, "{S1}", QStringLiteral("Sérvér 日本"), "10.0.0.1", TrdbmsServerType::stInternal);
         auto *d = s->Databases.Add(std::make_unique<TrdbmsConnectionParams_Database>());
         d->DBID = "{D1}";
         d->Name = QStringLiteral("façade");
         d->DatabasePath = "/var/db\\x";
         d->FriendlyName = QStringLiteral("é\t\"q\"");
         d->Username = "u";
         d->Password = "p";
         d->OSAuthent = true;
         d->MetaDefSchema = "public";
         d->ExpressInstance = true;
         d->Port = 3050;
         d->DriverID = "FB";
         d->DriverName = "Firebird";
         d->VendorLib = "libfbclient.so";
         d->EngineType = TrdbmsEngineType::etNexusDB;
         d->MetaSchemaList = {"public", QString::fromUtf8("\xF0\x9F\x94\x91")};
         d->Protocol = TrdbmsEngineProtocol::epHTTP;
         d->AuthMode = "a";
         d->Charset = "UTF8";
         d->RoleName = "r";
         s->Databases.Add(std::make_unique<TrdbmsConnectionParams_Database>())->DBID = "{D2}";
       },
       R"({"servers":[{"id":"{S1}","name":"S\u00E9rv\u00E9r \u65E5\u672C","address":"10.0.0.1","type":0,)"
       R"("databases":[{"dbid":"{D1}","name":"fa\u00E7ade","path":"\/var\/db\\x","friendlyname":"\u00E9\t\"q\"",)"
       R"("username":"u","password":"*","OSAuthent":true,"metadefschema":"public","expressinstance":true,)"
       R"("port":3050,"driverID":"FB","drivername":"Firebird","vendorlib":"libfbclient.so","enginetype":1,)"
       R"("metaschemalist":["public","\uD83D\uDD11"],"protocol":5,"authmode":"a","charset":"UTF8","rolename":"r"},)"
       R"({"dbid":"{D2}","name":"","path":"","friendlyname":"","username":"","password":"*","OSAuthent":false,)"
       R"("metadefschema":"","expressinstance":false,"port":0,"driverID":"","drivername":"","vendorlib":"",)"
       R"("enginetype":0,"metaschemalist":[],"protocol":0}]}]})"},
  };
  // A new list is used for each case, but every case writes to the same path, so each save
  // replaces the last case's file.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto list = NewList();
    c.fill(*list);
    list->SaveToFile(file);
    // Read back as bytes, so escaping, key order and encoding are compared exactly and not through
    // a JSON parser.
    const QByteArray written = ReadBytes(file);
    EXPECT_EQ(MaskPasswords(written), QByteArray(c.text));
    // Tabs, newlines and every other control character must appear escaped: the fourth case's
    // friendly name holds a tab, which must show up as "\t".
    for (char ch : written) EXPECT_GT(static_cast<unsigned char>(ch), 31u) << "control byte in the file";
    EXPECT_FALSE(written.contains('\x80') || written.startsWith("\xEF\xBB\xBF"));
    // A list filled in memory has no incomplete load behind it, so its save keeps no copy.
    EXPECT_FALSE(QFile::exists(bak));
  }
}

// A password with é: Base64 of IV + one block holding its two UTF-8 bytes, every "/"
// of the Base64 escaped.
TEST_F(ConnectionListFile, StoresPasswordsEnciphered) {
  auto list = NewList();
  auto *s = AddServer(*list, "{S1}", "", "h", TrdbmsServerType::stRemote);
  // The three passwords are a non-ASCII one, an empty one, and one holding a slash and a
  // backslash.
  for (const QString &pw : {QStringLiteral("é"), QString(), QStringLiteral("pässwörd with / and \\")})
    s->Databases.Add(std::make_unique<TrdbmsConnectionParams_Database>())->Password = pw;
  // Enough databases that some Base64 text is sure to hold a slash.
  for (int i = 0; i < 40; ++i) s->Databases.Add(std::make_unique<TrdbmsConnectionParams_Database>())->Password = "x";
  list->SaveToFile(file);

  const QByteArray text = ReadBytes(file);
  // The pattern finds a slash with no backslash before it. A match would mean a slash was written
  // unescaped.
  EXPECT_FALSE(QRegularExpression(R"([^\\]/)").match(QString::fromLatin1(text)).hasMatch());
  EXPECT_TRUE(text.contains("\\/"));
  // The cleartext must appear neither as raw UTF-8 nor as the escaped form the writer uses for
  // other non-ASCII text.
  EXPECT_FALSE(text.contains("pässwörd") || text.contains("p\\u00E4ssw"));

  // The JSON parser turns "\/" back into "/", so the values below are plain Base64.
  const QJsonArray dbs = QJsonDocument::fromJson(text)["servers"][0]["databases"].toArray();
  TzyqCryptography crypt(TestKey());
  const QString e = dbs[0]["password"].toString();
  // A 16-byte IV plus one 16-byte block is 32 bytes, and 32 bytes take ceil(32/3) × 4 = 44 Base64
  // characters.
  EXPECT_EQ(e.size(), 44);
  const QByteArray raw = QByteArray::fromBase64(e.toLatin1());
  // The deciphered bytes are the UTF-8 form of the password, not Latin-1 or UTF-16.
  EXPECT_EQ(crypt.DecryptCBC_AES256(raw), QByteArray("\xC3\xA9"));
  // Padding fills a whole block even for an empty password, so its value is also IV plus one
  // block, 44 characters.
  EXPECT_EQ(dbs[1]["password"].toString().size(), 44);  // empty password: still written
  EXPECT_EQ(crypt.DecryptCBC_AES256_FromBase64(dbs[2]["password"].toString()),
            QStringLiteral("pässwörd with / and \\"));

  // A second list with the same key reads the file back. Non-ASCII and empty passwords must
  // survive the round trip.
  auto back = NewList();
  back->LoadFromFile(file);
  ASSERT_EQ(back->ServerList().size(), 1u);
  EXPECT_EQ(back->ServerList()[0]->Databases[0]->Password, QStringLiteral("é"));
  EXPECT_EQ(back->ServerList()[0]->Databases[1]->Password, QString());
}

// The enciphered passwords are the user's alone, also in the copy and in what a killed
// save left behind (removed by the next save).
TEST_F(ConnectionListFile, TheListIsReadableByTheUserOnly) {
  // A port given as a string is a value of the wrong type, which makes the load incomplete, so the
  // save below also writes a ".bak" copy.
  WriteBytes(file, R"({"servers":[{"address":"h","databases":[{"port":"x"}]}]})");
  // In Qt's permission flags 0x6644 is read and write for the owner and user plus read for group
  // and others. The save must narrow this.
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::Permissions(0x6644)));
  // Stands for the temporary file of a save that was killed before it finished. The next save must
  // remove it.
  const QString stale = file + ".saving-Xy12z9";
  WriteBytes(stale, "{}");
  auto list = NewList();
  list->LoadFromFile(file);
  // Saving to the same path after the incomplete load first copies the file to ".bak", so both
  // files exist for the mode check below.
  list->SaveToFile(file);
  EXPECT_FALSE(QFile::exists(stale));
  for (const QString &name : {file, bak}) {
    struct stat st {};
    // QFile permissions cannot show every mode bit, so the mode is read through stat() on the
    // encoded file name.
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
    // Only owner read and write may remain: no group or other bits, and no setuid, setgid or
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name.toStdString();
  }
}

// Everything saved comes back, with its identifiers.
TEST_F(ConnectionListFile, RoundTripsEverySetting) {
  auto list = NewList();
  // The address holds a backslash and the name holds non-ASCII text, both of which must be escaped
  // and unescaped exactly.
  auto *s = AddServer(*list, "{S1}", QStringLiteral("Ünïcödé ✓"), "srv\\inst", TrdbmsServerType::stRemote);
  auto *d = s->Databases.Add(std::make_unique<TrdbmsConnectionParams_Database>());
  d->Name = QStringLiteral("базa");
  d->DatabasePath = "C:/x";
  d->FriendlyName = QStringLiteral("名前\r\n");
  // A control character in the user name must be written escaped and come back as the same
  // character.
  d->Username = "u\x01";
  d->Password = QStringLiteral("pä");
  d->OSAuthent = true;
  d->MetaDefSchema = "dbo";
  d->ExpressInstance = true;
  // 65535 is the largest port. It must come back without losing bits.
  d->Port = 65535;
  d->DriverID = "MSSQL";
  d->DriverName = "SQL Server";
  d->VendorLib = "v";
  d->EngineType = TrdbmsEngineType::etFireDAC;
  d->MetaSchemaList = {"dbo", "a b"};
  d->Protocol = TrdbmsEngineProtocol::epSharedMemory;
  d->AuthMode = "m";
  d->Charset = "c";
  d->RoleName = "r";
  list->SaveToFile(file);

  auto back = NewList();
  back->LoadFromFile(file);
  // A file this list wrote itself must load with no problems recorded.
  EXPECT_FALSE(back->LoadIncomplete(file));
  ASSERT_EQ(back->ServerList().size(), 1u);
  const auto &bs = *back->ServerList()[0];
  EXPECT_EQ(bs.ID, "{S1}");
  EXPECT_EQ(bs.Name(), s->Name());
  EXPECT_EQ(bs.Address, s->Address);
  EXPECT_EQ(bs.ServerType, s->ServerType);
  ASSERT_EQ(bs.Databases.Count(), 1);
  const auto &bd = *bs.Databases[0];
  QStringList a, b;
  // AssignToParams turns a database into its connection parameter lines. Equal lines mean every
  // field that reaches a connection came back, and the fields it leaves out are compared one by
  // one below.
  AssignToParams(*d, a);
  AssignToParams(bd, b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(bd.DBID, d->DBID);
  EXPECT_EQ(bd.FriendlyName, d->FriendlyName);
  EXPECT_EQ(bd.DriverName, d->DriverName);
  EXPECT_EQ(bd.ExpressInstance, true);
  EXPECT_EQ(bd.EngineType, TrdbmsEngineType::etFireDAC);
}

// ---------------------------------------------------------------- loading

TEST_F(ConnectionListFile, LoadsCurrentAndLegacyLayouts) {
  // Enciphered with the test key, so the list deciphers it back to "secret".
  const QString pw = Enciphered("secret");
  struct Case {
    const char *name;
    QByteArray text;
    std::function<void(const TrdbmsConnectionParams &)> check;
    bool incomplete;
  } cases[] = {
      {"legacy layout with a port",
       R"({"servers":[{"name":"Old","server":"fbhost","port":3050,"driverID":"FB","drivername":"Firebird",)"
       R"("vendorlib":"libfb.so","enginetype":2,"id":"{IGNORED}","type":0,"databases":[)"
       R"({"name":"a","port":1,"driverID":"PG","enginetype":1},{"name":"b"}]}]})",
       [](const TrdbmsConnectionParams &l) {
         ASSERT_EQ(l.ServerList().size(), 1u);
         const auto &s = *l.ServerList()[0];
         EXPECT_EQ(s.Name(), "Old");
         EXPECT_EQ(s.Address, "fbhost");
         EXPECT_EQ(s.ServerType, TrdbmsServerType::stRemote);
         EXPECT_NE(s.ID, "{IGNORED}");
         ASSERT_EQ(s.Databases.Count(), 2);
         for (const auto &d : s.Databases) {
           // Database "a" gave port 1, driver PG and engine type 1, but the server's values win:
           // 3050, FB, and engine type 2, which is etFireDAC.
           EXPECT_EQ(d->Port, 3050);
           EXPECT_EQ(d->DriverID, "FB");
           EXPECT_EQ(d->DriverName, "Firebird");
           EXPECT_EQ(d->VendorLib, "libfb.so");
           EXPECT_EQ(d->EngineType, TrdbmsEngineType::etFireDAC);
         }
         EXPECT_EQ(s.Databases[1]->Name, "b");
       },
       false},
      {"legacy layout without a port",
       R"({"servers":[{"server":"h","databases":[{"name":"a","port":1,"enginetype":2}]}]})",
       [](const TrdbmsConnectionParams &l) {
         const auto &d = *l.ServerList()[0]->Databases[0];
         // Without a server port the legacy database's own port 1 and engine type 2 are not kept:
         // both fall back to 0 and etUnknown. The name, absent here, falls back to the address.
         EXPECT_EQ(d.Port, 0);
         EXPECT_EQ(d.EngineType, TrdbmsEngineType::etUnknown);
         EXPECT_EQ(l.ServerList()[0]->Name(), "h");
       },
       false},
      {"numbers keep their low bits, missing keys their defaults",
       R"({"servers":[{"address":"h","type":258,"databases":[{"port":70000,"enginetype":513,"protocol":-1},)"
       R"({"port":-1,"password":")" + pw.toLatin1() + R"("}]}]})",
       [](const TrdbmsConnectionParams &l) {
         const auto &s = *l.ServerList()[0];
         // Numbers are cut to their field width: type 258 mod 256 = 2, port 70000 mod 65536 =
         // 4464, engine type 513 mod 256 = 1, and -1 becomes 255 for the one-byte protocol and
         // 65535 for the port.
         EXPECT_EQ(Ord(s.ServerType), 2);
         EXPECT_EQ(s.Databases[0]->Port, 4464);
         EXPECT_EQ(Ord(s.Databases[0]->EngineType), 1);
         EXPECT_EQ(Ord(s.Databases[0]->Protocol), 255);
         // A database without a password key gets an empty password and a generated 38-character
         // identifier.
         EXPECT_EQ(s.Databases[0]->Password, QString());
         EXPECT_EQ(s.Databases[0]->DBID.size(), 38);
         EXPECT_EQ(s.Databases[1]->Port, 65535);
         EXPECT_EQ(s.Databases[1]->Password, "secret");
       },
       false},
      {"values of the wrong type count as absent",
       R"({"servers":[{"address":"h","name":5,"type":"2","databases":[{"name":"d","port":"3050",)"
       R"("OSAuthent":1,"expressinstance":"true","metaschemalist":["a",7,"b"],"charset":null,"enginetype":1.5}]}]})",
       [](const TrdbmsConnectionParams &l) {
         const auto &s = *l.ServerList()[0];
         // A name that is not a string counts as absent, so the name falls back to the address,
         // and a type given as a string leaves the default stInternal.
         EXPECT_EQ(s.Name(), "h");
         EXPECT_EQ(s.ServerType, TrdbmsServerType::stInternal);
         const auto &d = *s.Databases[0];
         EXPECT_EQ(d.Name, "d");
         EXPECT_EQ(d.Port, 0);
         EXPECT_FALSE(d.OSAuthent);
         EXPECT_FALSE(d.ExpressInstance);
         // Only the string elements of the schema list are kept, in order.
         EXPECT_EQ(d.MetaSchemaList, QStringList({"a", "b"}));
         EXPECT_EQ(d.EngineType, TrdbmsEngineType::etUnknown);
       },
       true},
      {"a byte-order mark and a hand-edited Latin-1 name",
       "\xEF\xBB\xBF" R"({"servers":[{"address":"h","name":"caf)" "\xE9" R"("}]})",
       [](const TrdbmsConnectionParams &l) {
         ASSERT_EQ(l.ServerList().size(), 1u);
         EXPECT_EQ(l.ServerList()[0]->Name(), QStringLiteral("café"));
       },
       false},
      {"hand-edited UTF-8 text",
       "{\"servers\":[{\"address\":\"h\",\"name\":\"\xE6\x97\xA5\xE6\x9C\xAC\"}]}",
       [](const TrdbmsConnectionParams &l) { EXPECT_EQ(l.ServerList()[0]->Name(), QStringLiteral("日本")); },
       false},
      {"not JSON", R"({"servers":[{"address":"h"})",
       [](const TrdbmsConnectionParams &l) { EXPECT_TRUE(l.ServerList().empty()); }, true},
      {"an empty file", "", [](const TrdbmsConnectionParams &l) { EXPECT_TRUE(l.ServerList().empty()); }, true},
      {"no servers array", R"({"servers":{"address":"h"}})",
       [](const TrdbmsConnectionParams &l) { EXPECT_TRUE(l.ServerList().empty()); }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(file, c.text);
    auto list = NewList();
    // None of these layouts may raise. Raising is kept for the wrong shapes tested further down.
    EXPECT_NO_THROW(list->LoadFromFile(file));
    c.check(*list);
    EXPECT_EQ(list->LoadIncomplete(file), c.incomplete);
  }
}

// Keys are the same keys in any letter case. A key given twice or not known makes the
// load incomplete and is named; the file is then kept as ".bak" by the next save, and
// no server is written back without the address and password the file gave it.
TEST_F(ConnectionListFile, KeysInOtherCasesTwiceOrUnknown) {
  const QByteArray pw = Enciphered("secret").toLatin1();
  struct Case {
    const char *name;
    QByteArray text;
    // Each problem is one exact line. Servers and databases are counted from 1, and the key is
    // named in lower case, with the spelling found added when it differs.
    QStringList problems;  // empty: read whole
  } cases[] = {
      {"keys in other letter cases",
       R"({"SERVERS":[{"ID":"{S1}","Name":"n","Address":"h","TYPE":2,"Databases":[{"Name":"d","PASSWORD":")" + pw +
           R"(","Port":5432,"osauthent":true,"DriverId":"PG","MetaSchemaList":["public"]}]}]})",
       {}},
      {"a legacy server in other letter cases",
       R"({"servers":[{"Server":"h","PORT":5432,"databases":[{"name":"d","Password":")" + pw + R"("}]}]})", {}},
      {"the list given twice", R"({"servers":[{"address":"h"}],"servers":[{"address":"h"}]})",
       {R"(key "servers" is given twice)"}},
      {"the list given twice in another case", R"({"servers":[{"address":"h"}],"Servers":[{"address":"h"}]})",
       {R"(key "servers" is given twice)"}},
      {"an address given twice", R"({"servers":[{"address":"h","name":"n","address":"h"}]})",
       {R"(server 1: key "address" is given twice)"}},
      {"an address given twice in another case", R"({"servers":[{"address":"h","Address":"h"}]})",
       {R"(server 1: key "address" is given twice (also as "Address"))"}},
      {"a database key given twice",
       R"({"servers":[{"address":"g"},{"address":"h","databases":[{},{"name":"d","password":")" + pw +
           R"(","port":1,"PORT":1}]}]})",
       {R"(server 2, database 2: key "port" is given twice (also as "PORT"))"}},
      {"unknown keys at every level",
       R"({"servers":[{"address":"h","adress":"x","databases":[{"name":"d","colour":"red","password":")" + pw +
           R"("}]}],"version":2})",
       {R"(key "version" is not known)", R"(server 1: key "adress" is not known)",
        R"(server 1, database 1: key "colour" is not known)"}},
      {"an unknown key in a legacy server", R"({"servers":[{"server":"h","adress":"x"}]})",
       {R"(server 1: key "adress" is not known)"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must start with no copy, so that ".bak" after the save shows whether this case's
    // load was incomplete.
    QFile::remove(bak);
    WriteBytes(file, c.text);
    auto list = NewList();
    // With the name set, LoadFromFile(), LoadIncomplete() and SaveToFile() without arguments all
    // work on that file.
    list->SetFilename(file);
    list->LoadFromFile();
    EXPECT_EQ(list->LoadProblems(), c.problems);
    EXPECT_EQ(list->LoadIncomplete(), !c.problems.isEmpty());
    list->SaveToFile();
    // A copy is made only when problems were found, and it then holds the original bytes exactly.
    EXPECT_EQ(ReadBytes(bak), c.problems.isEmpty() ? QByteArray("<missing>") : c.text);

    auto back = NewList();
    back->LoadFromFile(file);
    // The saved file names each key once and leaves out unknown keys, so a reload finds no
    // problems.
    EXPECT_TRUE(back->LoadProblems().isEmpty()) << back->LoadProblems().join('\n').toStdString();
    ASSERT_FALSE(back->ServerList().empty());
    // Duplicates and unknown keys are dropped without losing the address or the deciphered
    // password the file gave each server and named database.
    for (const auto &server : back->ServerList()) {
      EXPECT_NE(server->Address, "");
      for (const auto &db : server->Databases) {
        if (!db->Name.isEmpty()) {
          EXPECT_EQ(db->Password, "secret");
        }
      }
    }
  }

  // Read in other letter cases, every value arrives.
  WriteBytes(file, cases[0].text);
  auto list = NewList();
  list->LoadFromFile(file);
  ASSERT_EQ(list->ServerList().size(), 1u);
  const auto &s = *list->ServerList()[0];
  EXPECT_EQ(s.ID, "{S1}");
  EXPECT_EQ(s.Name(), "n");
  EXPECT_EQ(s.ServerType, TrdbmsServerType::stRemote);
  ASSERT_EQ(s.Databases.Count(), 1);
  const auto &d = *s.Databases[0];
  EXPECT_EQ(d.Port, 5432);
  EXPECT_TRUE(d.OSAuthent);
  EXPECT_EQ(d.DriverID, "PG");
  EXPECT_EQ(d.MetaSchemaList, QStringList({"public"}));
}

TEST_F(ConnectionListFile, WrongShapesRaiseAndKeepWhatCameBefore) {
  // Placed before the bad entry in each case, so the test can check that what was read before the
  // error is kept.
  const QByteArray goodServer = R"({"address":"first","databases":[{"name":"ok"}]})";
  struct Case {
    const char *name;
    QByteArray text;
    // At least these: servers after the bad entry may or may not have been added.
    std::size_t serversKept;  // at least these, in order, with "first" first
    const char *message;
  } cases[] = {
      {"top level is an array", R"([{"address":"h"}])", 0, "is not a JSON object"},
      {"top level is a number", "42", 0, "is not a JSON object"},
      {"a server that is not an object", "{\"servers\":[" + goodServer + ",[1]]}", 1, "a server entry is not a JSON object"},
      {"a database that is not an object", "{\"servers\":[" + goodServer + R"(,{"address":"h","databases":["x"]}]})", 1,
       "a database entry is not a JSON object"},
      {"a password that cannot be deciphered",
       "{\"servers\":[" + goodServer + R"(,{"address":"h","databases":[{"name":"hr","password":"AAAA"}]}]})", 1,
       "The password of database \"hr\" cannot be deciphered"},
      {"a password written under another key",
       "{\"servers\":[" + goodServer + R"(,{"address":"h","databases":[{"name":"hr","password":")" +
           TzyqCryptography(TzyqCryptography::DefaultKey()).EncryptCBC_AES256_ToBase64("pw").toLatin1() + "\"}]}]}",
       1, "The password of database \"hr\" cannot be deciphered"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(file, c.text);
    auto list = NewList();
    try {
      list->LoadFromFile(file);
      // Reached only if the load did not raise.
      ADD_FAILURE() << "no error";
    } catch (const dbc::Exception &e) {  // the system's exception family
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // The error names the database but must not repeat the stored password text.
      EXPECT_EQ(std::string(e.what()).find("AAAA"), std::string::npos);
    }
    ASSERT_GE(list->ServerList().size(), c.serversKept);
    if (c.serversKept) {
      EXPECT_EQ(list->ServerList()[0]->Address, "first");
      EXPECT_EQ(list->ServerList()[0]->Databases.Count(), 1);
    }
    // A load that raised still marks the list incomplete, so the next save keeps a copy of the
    // file.
    EXPECT_TRUE(list->LoadIncomplete(file));
  }
}

TEST_F(ConnectionListFile, LoadingTwiceDoublesTheList) {
  // The first server has a fixed identifier and so does its first database. The second database
  // and the second server have none.
  WriteBytes(file, R"({"servers":[{"id":"{S1}","address":"a","databases":[{"dbid":"{D1}"},{}]},{"address":"b"}]})");
  auto list = NewList();
  list->SetFilename(file);
  list->LoadFromFile();
  // A second load appends to what the first one read and does not clear the list, so two servers
  // become four.
  list->LoadFromFile();
  const auto &l = list->ServerList();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0]->ID, "{S1}");
  EXPECT_EQ(l[2]->ID, "{S1}");  // identifiers from the file are kept
  EXPECT_EQ(l[2]->Databases[0]->DBID, "{D1}");
  // An identifier missing from the file is made anew on each load, so the two loads give different
  // ones.
  EXPECT_NE(l[0]->Databases[1]->DBID, l[2]->Databases[1]->DBID);  // new ones where the file had none
  EXPECT_NE(l[1]->ID, l[3]->ID);
  EXPECT_EQ(l[3]->Address, "b");
}

TEST_F(ConnectionListFile, MissingFileRaises) {
  auto list = NewList();
  // The file was never written, so loading it raises.
  EXPECT_THROW(list->LoadFromFile(file), ErdbmsConnectionParamsError);
  // No file name was set, so there is nothing to load.
  EXPECT_THROW(list->LoadFromFile(), ErdbmsConnectionParamsError);  // no name at all
  // Saving without a name also raises, and nothing is created.
  EXPECT_THROW(list->SaveToFile(), ErdbmsConnectionParamsError);
  EXPECT_FALSE(QFile::exists(file));
}

// ---------------------------------------------------------------- keeping the user's file

// After a load that failed or stopped part-way, the first save keeps the file as
// "<file>.bak"; after a full load no copy is made.
TEST_F(ConnectionListFile, IncompleteLoadKeepsABackupOnTheFirstSave) {
  // Not JSON, a top-level array, a password that cannot be deciphered, and a port of the wrong
  // type: the middle two raise and the others load incompletely, but all four leave the list
  // incomplete.
  const QByteArray cases[] = {
      "not json at all",
      R"([1,2])",
      R"({"servers":[{"address":"first"},{"address":"h","databases":[{"name":"hr","password":"AAAA"}]}]})",
      R"({"servers":[{"address":"h","databases":[{"port":"3050"}]}]})",
  };
  for (const QByteArray &original : cases) {
    SCOPED_TRACE(original.toStdString());
    QFile::remove(bak);
    WriteBytes(file, original);
    auto list = NewList();
    list->SetFilename(file);
    // Errors are swallowed so the save runs whether or not the load raised.
    try {
      list->LoadFromFile();
    } catch (const ErdbmsConnectionParamsError &) {
    }
    bool isNew = false;
    // Gives the save something new to write, so the written file can be told apart from the
    // original.
    list->AddServer("added", "", TrdbmsServerType::stRemote, isNew);
    list->SaveToFile();
    EXPECT_EQ(ReadBytes(bak), original);
    EXPECT_TRUE(ReadBytes(file).contains("\"address\":\"added\""));
    // A successful save clears the incomplete mark.
    EXPECT_FALSE(list->LoadIncomplete());

    // Only the first save: the list now stands for the file.
    QFile::remove(bak);
    list->SaveToFile();
    EXPECT_FALSE(QFile::exists(bak));
  }

  QFile::remove(bak);
  WriteBytes(file, R"({"servers":[{"address":"h"}]})");
  auto list = NewList();
  list->LoadFromFile(file);
  // A file read in full is written over without a copy.
  list->SaveToFile(file);
  EXPECT_FALSE(QFile::exists(bak));
}

// A failed write leaves the old file as it was; when no copy can be kept, the list
// is not written over the file it could not read.
TEST_F(ConnectionListFile, FailedSavesLeaveTheFileAlone) {
  const QByteArray original = R"({"servers":[{"address":"h","databases":[{"port":"x"}]}]})";
  WriteBytes(file, original);
  auto list = NewList();
  list->LoadFromFile(file);
  ASSERT_TRUE(list->LoadIncomplete(file));
  // A folder under the ".bak" name makes the copy impossible, so the save must raise before it
  // touches the file.
  ASSERT_TRUE(QDir().mkdir(bak));  // the copy cannot be written
  EXPECT_THROW(list->SaveToFile(file), ErdbmsConnectionParamsError);
  EXPECT_EQ(ReadBytes(file), original);
  // The failed save leaves the list incomplete, so the next save tries the copy again.
  EXPECT_TRUE(list->LoadIncomplete(file));
  ASSERT_TRUE(QDir().rmdir(bak));
  // With the folder gone, the save keeps the copy and then writes the file.
  list->SaveToFile(file);
  EXPECT_EQ(ReadBytes(bak), original);

  const QString folder = QString::fromStdString(dir.file("folder"));
  ASSERT_TRUE(QDir().mkdir(folder));
  // The target is a folder, so the write itself fails. The list in memory stays as it was.
  EXPECT_THROW(list->SaveToFile(folder), ErdbmsConnectionParamsError);
  EXPECT_EQ(list->ServerList().size(), 1u);
  // No temporary file is left behind.
  EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"folder", "zelqo-explorer.cnn.cfg", "zelqo-explorer.cnn.cfg.bak"}));
}

// On a full disk neither the list nor its copy is written: the save raises with the
// system's reason and both files keep their bytes.
TEST(ConnectionList, AFullDiskLeavesTheListAndItsCopy) {
  // Each kind of full disk that the support code can set up is tried.
  for (const auto kind : zelqo_test::FullDisk::Kinds()) {
    zelqo_test::FullDisk disk(kind);
    SCOPED_TRACE(disk.name());
    const QString file = QString::fromStdString(disk.file("zelqo-explorer.cnn.cfg"));
    // The unknown key "adress" makes the load incomplete, so the save must first write a copy, and
    // that copy fails too on the full disk.
    const QByteArray original = R"({"servers":[{"address":"h","adress":"x"}]})";
    WriteBytes(file, original);
    // An older copy already exists, and the failed save must not replace or cut it.
    WriteBytes(file + ".bak", "an older copy");
    auto list = NewList();
    list->LoadFromFile(file);
    ASSERT_TRUE(list->LoadIncomplete(file));
    AddServer(*list, "{S2}", "", "added", TrdbmsServerType::stRemote);
    ASSERT_TRUE(disk.Fill()) << disk.error();
    try {
      list->SaveToFile(file);
      ADD_FAILURE() << "saved on a full disk";
    } catch (const ErdbmsConnectionParamsError &e) {
      // The message must end with the reason the system gave for the failed write.
      EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(QString::fromStdString(disk.reason()))) << e.what();
    }
    // The disk is freed before the files are read back, so reading cannot fail for want of space.
    disk.Free();
    EXPECT_EQ(ReadBytes(file), original);
    EXPECT_EQ(ReadBytes(file + ".bak"), "an older copy");
    // The failed save does not clear the incomplete mark.
    EXPECT_TRUE(list->LoadIncomplete(file));
  }
}

// ---------------------------------------------------------------- look-ups and updates

TEST(ConnectionList, LookUps) {
  auto list = NewList();
  bool isNew = false;
  auto *h1 = list->AddServer("host1", "First", TrdbmsServerType::stRemote, isNew);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(h1->Name(), "First");
  // Addresses match in any letter case: the existing server comes back unchanged, and the new name
  // and type are dropped.
  auto *again = list->AddServer("HOST1", "Other", TrdbmsServerType::stLocal, isNew);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(again, h1);
  EXPECT_EQ(h1->Name(), "First");  // unchanged

  auto mine = std::make_unique<TrdbmsConnectionParams_Server>();
  mine->Address = "host2";
  // When the server is new the list takes ownership and sets the caller's pointer to null.
  auto *h2 = list->AddServer(mine, isNew);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(mine, nullptr);  // the list took it
  auto dup = std::make_unique<TrdbmsConnectionParams_Server>();
  dup->Address = "Host2";
  // A duplicate address returns the existing entry and leaves ownership with the caller.
  EXPECT_EQ(list->AddServer(dup, isNew), h2);
  EXPECT_FALSE(isNew);
  EXPECT_NE(dup, nullptr);  // still the caller's

  // ServerExists gives the index of the matching server, or -1 when no address matches in any
  // case.
  EXPECT_EQ(list->ServerExists("HOST1"), 0);
  EXPECT_EQ(list->ServerExists("host2"), 1);
  EXPECT_EQ(list->ServerExists("host3"), -1);
  EXPECT_EQ(list->FindServer("Host2"), h2);
  EXPECT_EQ(list->FindServerByID(h1->ID), h1);
  // Identifiers match only in their exact case.
  EXPECT_EQ(list->FindServerByID(h1->ID.toLower()), nullptr);

  auto *db = h2->Databases.Add(std::make_unique<TrdbmsConnectionParams_Database>());
  db->Name = "Sales";
  db->DriverID = "PG";
  TrdbmsConnectionParams_Database *found = nullptr;
  // A database is found only under the server it belongs to, and only by its identifier in exact
  // case.
  EXPECT_TRUE(list->FindDatabaseByID(h2->ID, db->DBID, found));
  EXPECT_EQ(found, db);
  EXPECT_FALSE(list->FindDatabaseByID(h1->ID, db->DBID, found));
  EXPECT_FALSE(list->FindDatabaseByID(h2->ID, db->DBID.toLower(), found));

  TrdbmsConnectionParams_Database probe;
  probe.Name = "SALES";
  probe.DriverID = "pg";
  // DatabaseExists matches on the name and the driver, each in any letter case, so "SALES" and
  // "pg" match.
  EXPECT_TRUE(list->DatabaseExists(*h2, probe));
  probe.DriverID = "MySQL";
  EXPECT_FALSE(list->DatabaseExists(*h2, probe));
}

TEST_F(ConnectionListFile, UpdateAndUnregisterDatabases) {
  auto list = NewList();
  list->SetFilename(file);
  bool isNew = false;
  auto *server = list->AddServer("h", "", TrdbmsServerType::stRemote, isNew);
  // The clone stands apart from the list, so the calls below must find the server in the list by
  // the clone's details, not by its address in memory.
  const auto view = server->Clone();  // what a dialog edits

  TrdbmsConnectionParams_Database edited;
  edited.Name = "new";
  // A database the server does not have is appended as a copy, and the list is saved to its file.
  // The call returns false.
  EXPECT_FALSE(list->UpdateServerDatabases(*view, edited));  // appended and saved
  ASSERT_EQ(server->Databases.Count(), 1);
  EXPECT_EQ(server->Databases[0]->DBID, edited.DBID);
  // The list holds its own copy, not the caller's object.
  EXPECT_NE(server->Databases[0], &edited);
  EXPECT_TRUE(ReadBytes(file).contains("\"name\":\"new\""));

  // The file is removed so the next step can show whether an update saves.
  QFile::remove(file);
  edited.Name = "renamed";
  // A database already known by its identifier is updated in place and true is returned, but the
  // list is not saved.
  EXPECT_TRUE(list->UpdateServerDatabases(*view, edited));  // known: updated, not saved
  EXPECT_EQ(server->Databases[0]->Name, "renamed");
  EXPECT_FALSE(QFile::exists(file));

  TrdbmsConnectionParams_Server stranger;
  // A server not in the list gets nothing and the call returns false.
  EXPECT_FALSE(list->UpdateServerDatabases(stranger, edited));
  EXPECT_EQ(server->Databases.Count(), 1);

  list->UnregisterDatabase(stranger, edited);
  EXPECT_EQ(server->Databases.Count(), 1);
  // Passing the list's own entry works: the removal does not read it after taking it out.
  list->UnregisterDatabase(*view, *server->Databases[0]);  // the entry itself may be passed
  EXPECT_EQ(server->Databases.Count(), 0);
  // Removing a database does not save the list.
  EXPECT_FALSE(QFile::exists(file));
}
