// Proves that each engine the database layer talks to is reachable from the tests,
// through the raw client libraries alone: the test servers answer, the test user gets
// in with its password and not with a wrong one, and embedded Firebird can create a
// database file with no server at all. When one of these fails, the driver suites fail
// for reasons of the set-up, not of the drivers; this says which.
#include <ibase.h>
#include <libpq-fe.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/test_servers.h"

namespace {

using zelqo_test::ServerConfig;

// How a test reaches a server: over TCP, or through the Unix socket the env file names.
struct Route {
  const char *name;
  bool socket;
};
const Route kRoutes[] = {{"tcp", false}, {"socket", true}};

// ---------------------------------------------------------------------------------------
// PostgreSQL

using PgConn = std::unique_ptr<PGconn, decltype(&PQfinish)>;

PgConn ConnectPg(const ServerConfig &c, bool socket, const std::string &password) {
  const std::string port = std::to_string(c.port);
  const std::string host = socket ? c.socket : c.host;
  const char *keys[] = {"host", "port", "user", "password", "dbname", "connect_timeout", nullptr};
  const char *values[] = {host.c_str(), port.c_str(),     c.user.c_str(), password.c_str(),
                          c.database.c_str(), "5", nullptr};
  return PgConn(PQconnectdbParams(keys, values, 0), &PQfinish);
}

TEST(EngineSetup, PostgresAnswersAndChecksThePassword) {
  const ServerConfig c = zelqo_test::PostgresServer();
  for (const Route &route : kRoutes) {
    SCOPED_TRACE(route.name);
    if (route.socket && c.socket.empty()) continue;  // started by hand without the env file

    PgConn conn = ConnectPg(c, route.socket, c.password);
    if (PQstatus(conn.get()) != CONNECTION_OK) {
      ZELQO_SERVER_UNREACHABLE("PostgreSQL", PQerrorMessage(conn.get()));
    }
    std::unique_ptr<PGresult, decltype(&PQclear)> res(PQexec(conn.get(), "select 1"), &PQclear);
    ASSERT_EQ(PQresultStatus(res.get()), PGRES_TUPLES_OK) << PQerrorMessage(conn.get());
    ASSERT_EQ(PQntuples(res.get()), 1);
    EXPECT_STREQ(PQgetvalue(res.get(), 0, 0), "1");

    // Passwords must be checked, or tests of the login error paths prove nothing.
    PgConn wrong = ConnectPg(c, route.socket, c.password + "-wrong");
    EXPECT_EQ(PQstatus(wrong.get()), CONNECTION_BAD);
    EXPECT_NE(std::string(PQerrorMessage(wrong.get())).find("password authentication failed"),
              std::string::npos)
        << PQerrorMessage(wrong.get());
  }
}

// ---------------------------------------------------------------------------------------
// MariaDB

using MyConn = std::unique_ptr<MYSQL, decltype(&mysql_close)>;

// Connects; on failure the handle stays open so that its error can be read.
MyConn ConnectMy(const ServerConfig &c, bool socket, const std::string &password, bool *ok) {
  MyConn conn(mysql_init(nullptr), &mysql_close);
  unsigned int timeout = 5;
  mysql_options(conn.get(), MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  // "localhost" is what makes the client take the socket instead of TCP.
  *ok = mysql_real_connect(conn.get(), socket ? "localhost" : c.host.c_str(), c.user.c_str(),
                           password.c_str(), c.database.c_str(),
                           socket ? 0 : static_cast<unsigned>(c.port),
                           socket ? c.socket.c_str() : nullptr, 0) != nullptr;
  return conn;
}

TEST(EngineSetup, MariaDbAnswersAndChecksThePassword) {
  const ServerConfig c = zelqo_test::MariaServer();
  for (const Route &route : kRoutes) {
    SCOPED_TRACE(route.name);
    if (route.socket && c.socket.empty()) continue;

    bool ok = false;
    MyConn conn = ConnectMy(c, route.socket, c.password, &ok);
    ASSERT_TRUE(conn) << "out of memory";
    if (!ok) ZELQO_SERVER_UNREACHABLE("MariaDB", mysql_error(conn.get()));

    ASSERT_EQ(mysql_query(conn.get(), "select 1"), 0) << mysql_error(conn.get());
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> res(mysql_store_result(conn.get()),
                                                                   &mysql_free_result);
    ASSERT_TRUE(res) << mysql_error(conn.get());
    MYSQL_ROW row = mysql_fetch_row(res.get());
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row[0], nullptr);
    EXPECT_STREQ(row[0], "1");

    bool wrong_ok = true;
    MyConn wrong = ConnectMy(c, route.socket, c.password + "-wrong", &wrong_ok);
    EXPECT_FALSE(wrong_ok);
    EXPECT_EQ(mysql_errno(wrong.get()), static_cast<unsigned>(ER_ACCESS_DENIED_ERROR))
        << mysql_error(wrong.get());
  }
}

// ---------------------------------------------------------------------------------------
// Firebird, embedded

std::string FbError(const ISC_STATUS *status) {
  std::string text;
  char buffer[512];
  const ISC_STATUS *cursor = status;
  while (fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
    if (!text.empty()) text += "; ";
    text += buffer;
  }
  return text;
}

// The embedded engine keeps its lock files in /tmp/firebird unless told otherwise; that
// folder may belong to a Firebird server's user and be closed to us. One private folder
// for the whole process: the engine reads the setting once, when it first starts.
void PrepareEmbeddedFirebird() {
  static const std::unique_ptr<zelqo_test::TempDir> lock_dir = [] {
    auto dir = std::make_unique<zelqo_test::TempDir>();
    setenv("FIREBIRD_LOCK", dir->path().c_str(), 0);
    return dir;
  }();
}

// A database parameter block: version byte, then tag / length / bytes.
class Dpb {
 public:
  Dpb() { bytes_.push_back(isc_dpb_version1); }
  Dpb &add(char tag, const std::string &value) {
    bytes_.push_back(tag);
    bytes_.push_back(static_cast<char>(value.size()));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  const char *data() const { return bytes_.data(); }
  short size() const { return static_cast<short>(bytes_.size()); }

 private:
  std::vector<char> bytes_;
};

TEST(EngineSetup, EmbeddedFirebirdCreatesAndQueriesADatabaseFile) {
  PrepareEmbeddedFirebird();
  zelqo_test::TempDir dir;
  const std::string path = dir.file("setup.fdb");

  // No server runs: "Providers=Engine12" keeps the client from looking for one, and the
  // embedded engine takes the user name on trust. It does not check passwords at all,
  // which is why there is no wrong-password case here.
  Dpb dpb;
  dpb.add(isc_dpb_user_name, "SYSDBA")
      .add(isc_dpb_config, "Providers=Engine12")
      .add(isc_dpb_set_db_charset, "UTF8");

  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  ASSERT_EQ(isc_create_database(status, 0, path.c_str(), &db, dpb.size(), dpb.data(), 0), 0)
      << FbError(status);

  isc_tr_handle tr = 0;
  isc_stmt_handle stmt = 0;
  ISC_LONG value = 0;
  short null_flag = 0;  // written only for a nullable column
  std::unique_ptr<char[]> sqlda_bytes(new char[XSQLDA_LENGTH(1)]());
  auto *out = reinterpret_cast<XSQLDA *>(sqlda_bytes.get());
  out->version = SQLDA_VERSION1;
  out->sqln = 1;

  // Each step only runs when the one before it succeeded; the handles are released
  // below whatever happened, so that a failure does not leave the file attached.
  std::string error;
  auto step = [&](ISC_STATUS rc) {
    if (rc && error.empty()) error = FbError(status);
    return error.empty();
  };
  ISC_STATUS fetch_rc = -1;
  if (step(isc_start_transaction(status, &tr, 1, &db, 0, nullptr)) &&
      step(isc_dsql_allocate_statement(status, &db, &stmt)) &&
      step(isc_dsql_prepare(status, &tr, &stmt, 0, "select 1 from rdb$database", 3, out))) {
    if (out->sqld != 1 || (out->sqlvar[0].sqltype & ~1) != SQL_LONG) {
      error = "expected one INTEGER column, got " + std::to_string(out->sqld) +
              " column(s) of type " + std::to_string(out->sqlvar[0].sqltype);
    }
    out->sqlvar[0].sqldata = reinterpret_cast<char *>(&value);
    out->sqlvar[0].sqlind = &null_flag;
    if (error.empty() && step(isc_dsql_execute(status, &tr, &stmt, 3, nullptr))) {
      fetch_rc = isc_dsql_fetch(status, &stmt, 3, out);
      if (fetch_rc != 0 && fetch_rc != 100) step(fetch_rc);
    }
  }
  if (stmt) isc_dsql_free_statement(status, &stmt, DSQL_drop);
  if (tr) isc_rollback_transaction(status, &tr);
  ISC_STATUS_ARRAY detach_status{};
  EXPECT_EQ(isc_detach_database(detach_status, &db), 0) << FbError(detach_status);

  ASSERT_EQ(error, "");
  ASSERT_EQ(fetch_rc, 0) << "no row";
  EXPECT_EQ(null_flag, 0);
  EXPECT_EQ(value, 1);
}

}  // namespace
