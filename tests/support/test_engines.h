#pragma once
// Native-client parameters of the test engines: the PostgreSQL and MariaDB test
// servers, and embedded Firebird on a file of the test's own.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dbclient/dbc.connection.h"
#include "support/test_servers.h"

namespace zelqo_test {

// The parameters a driver needs to reach a test server.
inline dbc::Params ServerParams(const char *driver, const ServerConfig &c) {
  dbc::Params p;
  p.set("DriverID", driver);
  p.set("Server", c.host);
  p.set("Port", std::to_string(c.port));
  p.set("Database", c.database);
  p.set("User_Name", c.user);
  p.set("Password", c.password);
  p.set("LoginTimeout", "5");
  return p;
}

inline dbc::Params PostgresParams() { return ServerParams("PG", PostgresServer()); }
inline dbc::Params MariaParams() { return ServerParams("MySQL", MariaServer()); }

// The embedded engine keeps its lock files in /tmp/firebird unless told otherwise; that
// folder may belong to a server's user. One private folder for the whole process (the
// engine reads the setting once), unless another test set one first.
inline void PrepareEmbeddedFirebird() {
  static const std::unique_ptr<TempDir> lock_dir = [] {
    auto dir = std::make_unique<TempDir>();
    setenv("FIREBIRD_LOCK", dir->path().c_str(), 0);
    return dir;
  }();
}

// OpenOrCreate by default: a session dropped after an abort reopens the same file.
inline dbc::Params EmbeddedFirebirdParams(const std::string &file, const char *mode = "OpenOrCreate") {
  PrepareEmbeddedFirebird();
  dbc::Params p;
  p.set("DriverID", "FB");
  p.set("Database", file);
  p.set("OpenMode", mode);
  return p;
}

// Every cell as its display text, "<null>" for NULL, row by row: rows compared across
// a transfer.
inline std::vector<std::vector<std::string>> Cells(const dbc::Dataset &d) {
  std::vector<std::vector<std::string>> out;
  for (std::int64_t r = 0; r < d.row_count(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < d.field_count(); ++c) row.push_back(d.is_null(r, c) ? "<null>" : d.as_string(r, c));
    out.push_back(std::move(row));
  }
  return out;
}

// A test on one open connection to a test server. Open() skips the test (or fails it
// when servers are required) when the server cannot be reached.
class LiveConnectionTest : public ::testing::Test {
 protected:
  void Open(const char *server_name, dbc::Params params) {
    params_ = std::move(params);
    conn_ = std::make_unique<dbc::Connection>(params_);
    try {
      conn_->open();
    } catch (const dbc::Error &e) {
      ZELQO_SERVER_UNREACHABLE(server_name, e.message());
    }
  }

  dbc::Dataset Select(const std::string &sql) {
    dbc::Query q(*conn_);
    q.set_sql(sql);
    q.open();
    return q.take_dataset();
  }

  void Run(const std::string &sql) {
    dbc::Query q(*conn_);
    q.set_sql(sql);
    q.execute();
  }

  dbc::Params params_;
  std::unique_ptr<dbc::Connection> conn_;
};

}  // namespace zelqo_test
