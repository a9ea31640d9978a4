/*
 * Tests for connection objects built from a server and a database. TrdbmsConnectionFireDac turns
 * them into a connection name and FireDAC parameter lines, including the server name for express
 * instances and the host and port taken from an address. CreateConnection picks the connection
 * class by engine type and gives each connection its own copies of the server and database. A live
 * PostgreSQL test follows a failed connect, a good one, a failed reconnect and a close. The
 * NexusDB tests check that engines are shared by address, transport and port, and that a local
 * folder database opens and closes on the in-process engine.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "connection/rdbms.connection.NexusDB.Server.h"
#include "connection/rdbms.connection.NexusDB.h"
#include "connection/rdbms.connection.fireDac.h"
#include "connection/rdbms.connection.parameters.helpers.h"
#include "support/test_servers.h"

namespace {

// Keeps a server and its database together so a connection can be built from both.
struct Target {
  TrdbmsConnectionParams_Server server;
  TrdbmsConnectionParams_Database database;
};

std::unique_ptr<Target> MakeTarget(const QString &address, const QString &driver, const QString &name) {
  auto t = std::make_unique<Target>();
  t->server.Address = address;
  t->database.DriverID = driver;
  t->database.Name = name;
  // Every target starts as a FireDAC database unless a test changes the engine type.
  t->database.EngineType = TrdbmsEngineType::etFireDAC;
  return t;
}

// Uses the test PostgreSQL server's host, port, database and user, and only the password varies,
// so one target can fail and another succeed.
std::unique_ptr<Target> PostgresTarget(const QString &password) {
  const auto pg = zelqo_test::PostgresServer();
  auto t = MakeTarget(QString::fromStdString(pg.host), QStringLiteral("PG"), QString::fromStdString(pg.database));
  t->database.Port = static_cast<std::uint16_t>(pg.port);
  t->database.Username = QString::fromStdString(pg.user);
  t->database.Password = password;
  return t;
}

}  // namespace

TEST(Connection, ConnectionNameAndExpressInstance) {
  struct Case {
    const char *driver;
    bool express;
    const char *name;
    const char *server;
  } cases[] = {
      {"MSSQL", false, "db1|MSSQL|sales", "host1"},
      {"", false, "db1||sales", "host1"},
      {"MSSQL", true, "db1|MSSQL|sales", "host1\\SQLEXPRESS"},
      {"ORA", true, "db1|ORA|sales", "host1\\XE"},
      {"mssql", true, "db1|mssql|sales", "host1"},
      {"PG", true, "db1|PG|sales", "host1"},
      {"Ora", true, "db1|Ora|sales", "host1"},
  };
  for (const Case &c : cases) {
    auto t = MakeTarget(QStringLiteral("db1"), QString::fromLatin1(c.driver), QStringLiteral("sales"));
    t->database.ExpressInstance = c.express;
    EXPECT_EQ(TrdbmsConnectionFireDac(t->server, &t->database).ConnectionName().toStdString(), c.name);

    // The name above is taken while the address is "db1". The address then becomes "host1" for the
    // Server line.
    t->server.Address = QStringLiteral("host1");
    TrdbmsConnectionFireDac connection(t->server, &t->database);
    const QStringList params = connection.ConnectParams();
    EXPECT_EQ(NameValue(params, QStringLiteral("Server")).toStdString(), c.server) << c.driver;
    // Exactly one parameter line may contain "erver=" in any case, so the express name must
    // replace the Server line and not be added to it.
    EXPECT_EQ(params.filter(QStringLiteral("erver="), Qt::CaseInsensitive).size(), 1) << "one Server line";
  }
}

// An address with a port connects to that host and port, over the database's port;
// a socket path, a bare IPv6 address and anything after the colon that is no port
// are sent as they are.
TEST(Connection, AnAddressWithAPortGivesTheHostAndThatPort) {
  struct Case {
    const char *address;
    const char *server;
    int port;  // sent; the database's own is 5432
  } cases[] = {
      {"127.0.0.1:55642", "127.0.0.1", 55642},
      {"localhost:3307", "localhost", 3307},
      {"db1.example.test:1", "db1.example.test", 1},
      {"[::1]:5433", "::1", 5433},
      {"db1", "db1", 5432},
      {"::1", "::1", 5432},
      {"fe80::1:2", "fe80::1:2", 5432},
      {"/run/postgresql", "/run/postgresql", 5432},
      {"/tmp/my:sock:3306", "/tmp/my:sock:3306", 5432},
      {"db1:", "db1:", 5432},
      {":5433", ":5433", 5432},
      {"db1:65536", "db1:65536", 5432},
      {"db1:0", "db1:0", 5432},
      {"db1:54x", "db1:54x", 5432},
      {"db1:+543", "db1:+543", 5432},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.address);
    auto t = MakeTarget(QString::fromLatin1(c.address), QStringLiteral("PG"), QStringLiteral("sales"));
    t->database.Port = 5432;
    const QStringList params = TrdbmsConnectionFireDac(t->server, &t->database).ConnectParams();
    EXPECT_EQ(NameValue(params, QStringLiteral("Server")).toStdString(), c.server);
    EXPECT_EQ(NameValue(params, QStringLiteral("Port")).toInt(), c.port);
    // The port from the address replaces the database's port and is not added beside it.
    EXPECT_EQ(params.filter(QStringLiteral("Port="), Qt::CaseInsensitive).size(), 1) << "one Port line";
  }
  // An express instance is named after the host.
  auto t = MakeTarget(QStringLiteral("host1:1433"), QStringLiteral("MSSQL"), QStringLiteral("sales"));
  // The instance name goes on the host part only, and the port from the address is still sent.
  t->database.ExpressInstance = true;
  const QStringList params = TrdbmsConnectionFireDac(t->server, &t->database).ConnectParams();
  EXPECT_EQ(NameValue(params, QStringLiteral("Server")), QStringLiteral("host1\\SQLEXPRESS"));
  EXPECT_EQ(NameValue(params, QStringLiteral("Port")), QStringLiteral("1433"));
}

TEST(Connection, FactoryPicksTheClassByEngineType) {
  auto t = MakeTarget(QStringLiteral("db1"), QStringLiteral("PG"), QStringLiteral("sales"));
  // An unknown engine type gets the FireDAC class.
  t->database.EngineType = TrdbmsEngineType::etUnknown;
  EXPECT_TRUE(dynamic_cast<TrdbmsConnectionFireDac *>(CreateConnection(t->server, &t->database).get()));
  t->database.EngineType = TrdbmsEngineType::etNexusDB;
  EXPECT_TRUE(dynamic_cast<TrdbmsConnectionNexusDB *>(CreateConnection(t->server, &t->database).get()));

  // Without a database a server-level connection is made, which is neither of the two classes.
  auto plain = CreateConnection(t->server, nullptr);
  EXPECT_FALSE(dynamic_cast<TrdbmsConnectionFireDac *>(plain.get()));
  EXPECT_FALSE(dynamic_cast<TrdbmsConnectionNexusDB *>(plain.get()));
  QString error;
  EXPECT_THROW(plain->DoConnect(error), dbc::Exception) << "a server-level connection is never opened";

  // The copies are the connection's own, with the same identifiers.
  auto copy = CreateConnection(t->server, &t->database);
  EXPECT_EQ(copy->Server().ID, t->server.ID);
  EXPECT_EQ(copy->Database().DBID, t->database.DBID);
  t->database.Name = QStringLiteral("changed");
  EXPECT_EQ(copy->Database().Name, QStringLiteral("sales"));
}

TEST(Connection, PostgresConnectFailsCleanlyThenConnectsAndDisconnects) {
  const auto pg = zelqo_test::PostgresServer();
  auto wrong = PostgresTarget(QStringLiteral("not-the-password-x9"));
  auto connection = CreateConnection(wrong->server, &wrong->database);
  QString error;
  // A refused connection means no server to test against, and the error is handed to
  // ZELQO_SERVER_UNREACHABLE.
  if (!connection->Connect(wrong->server, &wrong->database, error) && error.contains(QStringLiteral("Connection refused")))
    ZELQO_SERVER_UNREACHABLE("PostgreSQL", error.toStdString());
  EXPECT_FALSE(connection->Connected());
  // A failed connect fills the error with this prefix and leaves the connection closed.
  EXPECT_TRUE(error.startsWith(QStringLiteral("Error connecting (0x100): "))) << error.toStdString();
  // The error text must not repeat the password.
  EXPECT_FALSE(error.contains(QStringLiteral("not-the-password-x9")));

  auto right = PostgresTarget(QString::fromStdString(pg.password));
  error.clear();
  // The same connection object connects again with a target that has the right password.
  ASSERT_TRUE(connection->Connect(right->server, &right->database, error)) << error.toStdString();
  EXPECT_TRUE(connection->Connected());
  auto *fd = dynamic_cast<TrdbmsConnectionFireDac *>(connection.get());
  ASSERT_TRUE(fd);
  EXPECT_TRUE(fd->GetConnection()->connected());

  // A reconnect that fails leaves the connection closed, and it says so.
  connection->Database().Password = QStringLiteral("not-the-password-x9");
  EXPECT_FALSE(connection->DoConnect(error));
  EXPECT_FALSE(connection->Connected());
  EXPECT_FALSE(fd->GetConnection()->connected());
  connection->Database().Password = QString::fromStdString(pg.password);
  // With the password set back, SetConnected(true) opens the connection again.
  connection->SetConnected(true);
  EXPECT_TRUE(connection->Connected());

  connection->SetConnected(false);
  EXPECT_FALSE(connection->Connected());
  // SetConnected(false) also closes the underlying FireDAC connection.
  EXPECT_FALSE(fd->GetConnection()->connected());
}

TEST(Connection, NexusDbEnginesAreSharedPerAddressTransportAndPort) {
  auto t = MakeTarget(QStringLiteral("nx-share-host"), QString(), QStringLiteral("sales"));
  t->database.EngineType = TrdbmsEngineType::etNexusDB;
  t->server.ServerType = TrdbmsServerType::stRemote;

  // An unknown protocol shares the TCP key but makes no engine; a later TCP connect
  // to the same target must still get one.
  t->database.Protocol = TrdbmsEngineProtocol::epUnknown;
  QString error;
  EXPECT_FALSE(NexusDBServers().Connect(t->server, t->database, error));
  const QString key = QStringLiteral("nx-share-host|TCPv4|Default");
  EXPECT_EQ(NexusDBEngineKey(t->server, t->database), key);
  EXPECT_EQ(NexusDBServers().EngineOf(key), nullptr);

  t->database.Protocol = TrdbmsEngineProtocol::epTCPIP;
  TrdbmsConnectionNexusDB a(t->server, &t->database), b(t->server, &t->database);
  EXPECT_FALSE(a.Connect(a.Server(), &a.Database(), error));
  // The remote engine cannot run here, yet the failed connect still registers an engine under the
  // key.
  EXPECT_EQ(error.toStdString(), "NexusDB remote server engine is not available on this platform");
  nx::ServerEngine *shared = NexusDBServers().EngineOf(key);
  ASSERT_NE(shared, nullptr);
  b.Connect(b.Server(), &b.Database(), error);
  // A second connection to the same key reuses that engine.
  EXPECT_EQ(NexusDBServers().EngineOf(key), shared);

  // A different port gives a different key, and with it a separate engine.
  t->database.Port = 16000;
  TrdbmsConnectionNexusDB c(t->server, &t->database);
  c.Connect(c.Server(), &c.Database(), error);
  nx::ServerEngine *other = NexusDBServers().EngineOf(QStringLiteral("nx-share-host|TCPv4|16000"));
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, shared);
}

TEST(Connection, NexusDbFolderDatabaseOpensOnTheInProcessEngine) {
  zelqo_test::TempDir dir;
  auto t = MakeTarget(QStringLiteral("nx-local"), QString(), QString());
  t->database.EngineType = TrdbmsEngineType::etNexusDB;
  t->database.Protocol = TrdbmsEngineProtocol::epLocal;
  t->server.ServerType = TrdbmsServerType::stInternal;
  // A local NexusDB database is a folder: the path is the test's temporary folder.
  t->database.DatabasePath = QString::fromStdString(dir.path());

  TrdbmsConnectionNexusDB connection(t->server, &t->database);
  QString error;
  ASSERT_TRUE(connection.DoConnect(error)) << error.toStdString();
  EXPECT_TRUE(connection.Connected());
  ASSERT_TRUE(connection.GetConnection());
  EXPECT_TRUE(connection.GetConnection()->Active());
  // A reconnect to a folder that has gone leaves it closed, and it says so.
  connection.Database().DatabasePath = QString::fromStdString(dir.file("gone"));
  EXPECT_FALSE(connection.DoConnect(error));
  EXPECT_FALSE(connection.Connected());
  connection.Database().DatabasePath = QString::fromStdString(dir.path());
  ASSERT_TRUE(connection.DoConnect(error)) << error.toStdString();
  // After the path is restored and the connection opened again, Disconnect closes it.
  EXPECT_TRUE(connection.Disconnect(error));
  EXPECT_FALSE(connection.Connected());

  t->database.DatabasePath = QString::fromStdString(dir.file("missing"));
  TrdbmsConnectionNexusDB missing(t->server, &t->database);
  EXPECT_FALSE(missing.DoConnect(error));
  // A path that was never there fails with this message, and no underlying connection is kept.
  EXPECT_TRUE(error.startsWith(QStringLiteral("Error connecting (0x100): Alias path not found"))) << error.toStdString();
  EXPECT_EQ(missing.GetConnection(), nullptr);
}
