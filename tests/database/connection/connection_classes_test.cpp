/*
 * Tests the connection parameter classes and their helpers. It covers enum ordinals and display
 * names, node-type set operations, and identifier generation. It also covers the Clone, Copy and
 * Assign behaviour of database and server parameters, and the name=value parameter lines built
 * from them. The static_asserts make a shifted ordinal fail the build rather than a test run.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

#include "connection/rdbms.connection.classes.h"
#include "connection/rdbms.connection.parameters.helpers.h"
#include "connection/rdbms.engine.types.h"
#include "metadata/SQL.Node.Types.h"
#include "metadata/SQL.Types.h"

// Ordinals are stored in files and requests.
static_assert(Ord(TrdbmsEngineType::etFireDAC) == 2 && Ord(TrdbmsServerType::stRemote) == 2);
static_assert(Ord(TrdbmsEngineProtocol::epHTTP) == 5);
static_assert(Ord(TSQLObjectType::otColumn) == 8 && Ord(TSQLObjectType::otTrigger) == 13 &&
              Ord(TSQLObjectType::otSequence) == 17);
static_assert(Ord(TObjectBrowserNodetype::ntDBProgramming) == 20 && Ord(TObjectBrowserNodetype::ntConstraintName) == 35 &&
              Ord(TObjectBrowserNodetype::ntDbSecurityUser) == 43 && Ord(TObjectBrowserNodetype::ntDummy) == 52);

TEST(EngineTypes, NamesShownToTheUser) {
  EXPECT_EQ(ServerTypeNames(), QStringList({"Internal", "Local", "Remote"}));
  EXPECT_EQ(ServerTypeName(static_cast<TrdbmsServerType>(7)), QStringLiteral("7"));  // read from a file unchecked
  // Expected names are indexed by protocol ordinal: ordinal 2 (epTCPIP, written as Protocol=2
  // below) maps to TCPv4 and ordinal 5 (epHTTP) to Http.
  const char *transports[] = {"TCPv4", "Local", "TCPv4", "NamedPipe", "SharedMemory", "Http", "TCPv4"};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(EngineProtocolTransportName(static_cast<TrdbmsEngineProtocol>(i)), QString(transports[i])) << i;

  TObjectBrowserNodetypes set{TObjectBrowserNodetype::ntServer, TObjectBrowserNodetype::ntDummy};
  EXPECT_TRUE(set.Contains(TObjectBrowserNodetype::ntDummy));
  EXPECT_FALSE(set.Contains(TObjectBrowserNodetype::ntDatabase));
  set.Exclude(TObjectBrowserNodetype::ntDummy);
  // Only ntServer remains, and a value of 1 means it occupies bit 0, the bit of ordinal 0.
  EXPECT_EQ(set.Bits(), 1u);
}

TEST(ConnectionClasses, IdentifiersCloneAndCopy) {
  // Ids must be uppercase hex GUIDs in braces.
  const QRegularExpression guid("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
  TrdbmsConnectionParams_Database a, b;
  EXPECT_TRUE(guid.match(a.DBID).hasMatch()) << a.DBID.toStdString();
  EXPECT_NE(a.DBID, b.DBID);
  TrdbmsConnectionParams_Server s1, s2;
  EXPECT_TRUE(guid.match(s1.ID).hasMatch());
  EXPECT_NE(s1.ID, s2.ID);

  a.Name = "sales";
  a.Password = "pw";
  a.Pooled = true;
  a.MetaSchemaList = {"dbo", "Sales"};
  a.Port = 1433;
  a.EngineType = TrdbmsEngineType::etFireDAC;
  const auto clone = a.Clone();
  const auto copy = a.Copy();
  EXPECT_EQ(clone->DBID, a.DBID);
  // Clone keeps the id while Copy generates a fresh one; every other checked field matches in
  // both.
  EXPECT_NE(copy->DBID, a.DBID);
  for (const auto *c : {clone.get(), copy.get()}) {
    EXPECT_EQ(c->Name, "sales");
    EXPECT_EQ(c->Password, "pw");
    EXPECT_EQ(c->MetaSchemaList, a.MetaSchemaList);
    EXPECT_EQ(c->Port, 1433);
    EXPECT_EQ(c->EngineType, TrdbmsEngineType::etFireDAC);
    EXPECT_FALSE(c->Pooled);  // never copied
  }
  // The target's schema list is replaced, not extended.
  b.MetaSchemaList = {"old"};
  b.Assign(a, false);
  EXPECT_EQ(b.MetaSchemaList, a.MetaSchemaList);
}

TEST(ConnectionClasses, ServerNameAssignAndDatabases) {
  TrdbmsConnectionParams_Server source;
  source.Address = "db1";
  source.ServerType = TrdbmsServerType::stRemote;
  EXPECT_EQ(source.Name(), "db1");  // no stored name: the address
  source.Databases.Add(std::make_unique<TrdbmsConnectionParams_Database>())->Name = "Sales";
  source.Databases.Add(std::make_unique<TrdbmsConnectionParams_Database>())->Name = "hr";

  const auto clone = source.Clone();
  EXPECT_EQ(clone->ID, source.ID);
  EXPECT_EQ(clone->StoredName(), "db1");  // the resolved name arrives as a stored name
  EXPECT_EQ(clone->ServerType, TrdbmsServerType::stRemote);
  // A cloned server carries no databases.
  EXPECT_TRUE(clone->Databases.IsEmpty());
  EXPECT_NE(source.Copy()->ID, source.ID);

  TrdbmsConnectionParams_Server target;
  target.Assign(source, true, true);
  target.Assign(source, true, true);  // not emptied first: each database twice
  ASSERT_EQ(target.Databases.Count(), 4);
  // Index 2 is the first entry of the second batch. Assign with the first flag true keeps the
  // database ids.
  EXPECT_EQ(target.Databases[2]->DBID, source.Databases[0]->DBID);
  TrdbmsConnectionParams_Server copied;
  // With the first flag false, both the server id and its databases' ids are freshly generated.
  copied.Assign(source, false, true);
  EXPECT_NE(copied.ID, source.ID);
  EXPECT_NE(copied.Databases[0]->DBID, source.Databases[0]->DBID);

  source.Assign(source, true, true);  // onto itself: appends its two, once
  EXPECT_EQ(source.Databases.Count(), 4);

  EXPECT_EQ(target.Databases.FindDatabase("SALES"), target.Databases[0]);
  // A trailing space is not trimmed, so only case differences are ignored.
  EXPECT_EQ(target.Databases.FindDatabase("sales "), nullptr);
  EXPECT_TRUE(target.Databases.Remove(target.Databases[0]));
  EXPECT_EQ(target.Databases.Count(), 3);
  // T and t fold, but É and é do not, so the texts differ.
  EXPECT_TRUE(SameTextASCII("ÉTé", "ÉtÉ") == false);  // only ASCII letters fold
  EXPECT_TRUE(SameTextASCII("Host-É", "hOST-É"));
}

TEST(ConnectionParameterList, LinesInOrderAndEmptySettingsLeftOut) {
  TrdbmsConnectionParams_Server server;
  server.Address = "db1";

  struct Case {
    const char *name;
    std::function<void(TrdbmsConnectionParams_Database &)> set;
    QStringList lines;
  } cases[] = {
      {"the worked example",
       [](TrdbmsConnectionParams_Database &d) {
         d.Name = "sales";
         d.DriverID = "MSSQL";
         d.Username = "app";
       },
       {"Pooled=No", "Protocol=0", "OSAuthent=No", "Port=0", "Database=sales", "DriverID=MSSQL", "User_Name=app",
        "Server=db1"}},
      {"every setting",
       [](TrdbmsConnectionParams_Database &d) {
         d.Name = "db";
         d.Charset = "UTF8";
         d.VendorLib = "/lib/x.so";
         d.Protocol = TrdbmsEngineProtocol::epTCPIP;
         d.AuthMode = "Servidor";
         d.RoleName = "admin";
         d.OSAuthent = true;
         d.Port = 65535;
         d.DatabasePath = "/data";
         d.DriverID = "FB";
         d.MetaDefSchema = "public";
         // Entries containing a space, comma, quote or tab are double-quoted with inner quotes
         // doubled, so q"t becomes "q""t". Plain and non-ASCII entries stay bare.
         d.MetaSchemaList = {"public", "my schema", "a,b", "q\"t", "tab\there", "naïve"};
         // A value containing = or ; is written unescaped.
         d.Password = "p=w;x";
         d.Username = "sysdba";
       },
       {"Pooled=No", "CharacterSet=UTF8", "VendorLib=/lib/x.so", "Protocol=2", "AuthMode=Servidor",
        "RoleName=admin", "OSAuthent=Yes", "Port=65535", "Database=db", "DatabasePath=/data", "DriverID=FB",
        "MetaDefSchema=public", "MetaSchemaList=public,\"my schema\",\"a,b\",\"q\"\"t\",\"tab\there\",naïve",
        "Password=p=w;x", "User_Name=sysdba", "Server=db1"}},
      {"nothing set", [](TrdbmsConnectionParams_Database &) {},
       {"Pooled=No", "Protocol=0", "OSAuthent=No", "Port=0", "Server=db1"}},
      {"one empty schema", [](TrdbmsConnectionParams_Database &d) { d.MetaSchemaList = {""}; },
       {"Pooled=No", "Protocol=0", "OSAuthent=No", "Port=0", "MetaSchemaList=\"\"", "Server=db1"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TrdbmsConnectionParams_Database db;
    c.set(db);
    QStringList list;
    // Database lines come first and the server's Server= line is appended last. Pooled, Protocol,
    // OSAuthent and Port are always written, while empty text settings are left out.
    AssignToParams(db, list);
    AssignToParams(server, list);
    EXPECT_EQ(list, c.lines);
  }
}

TEST(ConnectionParameterList, SettingValuesByName) {
  QStringList list{"Server=a", "Port=1"};
  // The name matches case-insensitively, and the replaced line takes the spelling passed in:
  // Server=a becomes server=….
  SetNameValue(list, "server", "b\\SQLEXPRESS");  // names ignore case; replaced in place
  SetNameValue(list, "Database", "x");
  EXPECT_EQ(list, QStringList({"server=b\\SQLEXPRESS", "Port=1", "Database=x"}));
  EXPECT_EQ(NameValue(list, "SERVER"), "b\\SQLEXPRESS");
  SetNameValue(list, "PORT", QString());  // an empty value removes the line
  // Removing a name that is not present leaves the list unchanged.
  SetNameValue(list, "Missing", QString());
  EXPECT_EQ(list, QStringList({"server=b\\SQLEXPRESS", "Database=x"}));
  EXPECT_EQ(PickText(true, "Yes", "No"), "Yes");
  EXPECT_EQ(CommaText({}), "");
  // Empty entries stay as empty fields between commas, unlike a lone empty schema, which is
  // written as "".
  EXPECT_EQ(CommaText({"a", "", "b"}), "a,,b");
}
