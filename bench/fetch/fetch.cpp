// zelqo-fetch: fetches every row of one SQL text into a Dataset and reports how long
// it took and how much memory it needed, so the driver can be compared side by side
// with the engines' own command-line clients and with a raw client-library read.
//
//   zelqo-fetch --env pg  "select ..."          test server from ZELQO_PG_* variables
//   zelqo-fetch --env my  "select ..."          test server from ZELQO_MY_* variables
//   zelqo-fetch --driver PG --set Server=h --set Database=d ... "select ..."
//   --raw      read with the client library alone (libpq single-row mode, or
//              mysql_use_result) and touch every value, without building a Dataset
//   --repeat N run N times and report each run
//
// Output (one line per run): rows=<n> ms=<elapsed> peak_rss_kb=<VmHWM>
// base_rss_kb=<before the first run> dataset_bytes=<column buffers> bytes_per_row=<...>.
// Passwords are read from the environment or the command line and never printed.
#include <libpq-fe.h>
#include <mysql.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "dbc.connection.h"

namespace {

long status_kb(const char *key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line)) {
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n + 1);
  }
  return 0;
}

std::string env(const char *name, const char *fallback) {
  const char *v = std::getenv(name);
  return v && *v ? v : fallback;
}

dbc::Params env_params(const std::string &which) {
  dbc::Params p;
  if (which == "pg") {
    p.set("DriverID", "PG");
    p.set("Server", env("ZELQO_PG_HOST", "127.0.0.1"));
    p.set("Port", env("ZELQO_PG_PORT", "55432"));
    p.set("User_Name", env("ZELQO_PG_USER", "zelqo"));
    p.set("Password", env("ZELQO_PG_PASSWORD", "zelqo-test-pw"));
    p.set("Database", env("ZELQO_PG_DATABASE", "zelqo_test"));
  } else {
    p.set("DriverID", "MySQL");
    p.set("Server", env("ZELQO_MY_HOST", "127.0.0.1"));
    p.set("Port", env("ZELQO_MY_PORT", "53306"));
    p.set("User_Name", env("ZELQO_MY_USER", "zelqo"));
    p.set("Password", env("ZELQO_MY_PASSWORD", "zelqo-test-pw"));
    p.set("Database", env("ZELQO_MY_DATABASE", "zelqo_test"));
  }
  return p;
}

// The client library's own read, for comparison: every value is touched once.
long long raw_pg(const dbc::Params &p, const std::string &sql, unsigned long long &checksum) {
  const std::string port = p.value("Port");
  const char *keys[] = {"host", "port", "user", "password", "dbname", nullptr};
  const std::string host = p.value("Server"), user = p.value("User_Name"), pw = p.value("Password"),
                    db = p.value("Database");
  const char *values[] = {host.c_str(), port.c_str(), user.c_str(), pw.c_str(), db.c_str(), nullptr};
  PGconn *conn = PQconnectdbParams(keys, values, 0);
  if (PQstatus(conn) != CONNECTION_OK) {
    std::cerr << PQerrorMessage(conn);
    std::exit(2);
  }
  long long rows = 0;
  PQsendQuery(conn, sql.c_str());
  PQsetSingleRowMode(conn);
  while (PGresult *res = PQgetResult(conn)) {
    if (PQresultStatus(res) == PGRES_SINGLE_TUPLE) {
      ++rows;
      for (int c = 0; c < PQnfields(res); ++c) checksum += static_cast<unsigned long long>(PQgetlength(res, 0, c));
    } else if (PQresultStatus(res) == PGRES_FATAL_ERROR) {
      std::cerr << PQresultErrorMessage(res);
    }
    PQclear(res);
  }
  PQfinish(conn);
  return rows;
}

long long raw_my(const dbc::Params &p, const std::string &sql, unsigned long long &checksum) {
  MYSQL *conn = mysql_init(nullptr);
  if (!mysql_real_connect(conn, p.value("Server").c_str(), p.value("User_Name").c_str(),
                          p.value("Password").c_str(), p.value("Database").c_str(),
                          static_cast<unsigned>(p.int_value("Port")), nullptr, 0)) {
    std::cerr << mysql_error(conn) << "\n";
    std::exit(2);
  }
  long long rows = 0;
  if (mysql_real_query(conn, sql.data(), sql.size()) == 0) {
    MYSQL_RES *res = mysql_use_result(conn);
    const unsigned n = res ? mysql_num_fields(res) : 0;
    while (MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr) {
      const unsigned long *len = mysql_fetch_lengths(res);
      for (unsigned c = 0; c < n; ++c) checksum += row[c] ? len[c] : 0;
      ++rows;
    }
    if (res) mysql_free_result(res);
  } else {
    std::cerr << mysql_error(conn) << "\n";
  }
  mysql_close(conn);
  return rows;
}

}  // namespace

int main(int argc, char **argv) {
  dbc::Params params;
  std::string sql;
  bool raw = false;
  int repeat = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--env" && i + 1 < argc) {
      params = env_params(argv[++i]);
    } else if (a == "--driver" && i + 1 < argc) {
      params.set("DriverID", argv[++i]);
    } else if (a == "--set" && i + 1 < argc) {
      const std::string kv = argv[++i];
      const auto eq = kv.find('=');
      if (eq != std::string::npos) params.set(kv.substr(0, eq), kv.substr(eq + 1));
    } else if (a == "--raw") {
      raw = true;
    } else if (a == "--repeat" && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
    } else if (a == "--help" || a == "-h") {
      std::cout << "usage: zelqo-fetch (--env pg|my | --driver ID --set Name=Value...) [--raw] [--repeat N] SQL\n";
      return 0;
    } else {
      sql = a;
    }
  }
  if (sql.empty() || params.value("DriverID").empty()) {
    std::cerr << "usage: zelqo-fetch (--env pg|my | --driver ID --set Name=Value...) [--raw] [--repeat N] SQL\n";
    return 1;
  }
  const long base = status_kb("VmRSS:");
  try {
    for (int run = 0; run < repeat; ++run) {
      const auto start = std::chrono::steady_clock::now();
      long long rows = 0;
      std::size_t bytes = 0;
      unsigned long long checksum = 0;
      if (raw) {
        rows = params.value("DriverID") == "PG" ? raw_pg(params, sql, checksum) : raw_my(params, sql, checksum);
      } else {
        dbc::Connection conn(params);
        conn.open();
        dbc::Query q(conn);
        q.set_sql(sql);
        if (q.open_or_execute()) {
          rows = q.dataset().row_count();
          bytes = q.dataset().memory_bytes();
        }
      }
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      const long peak = status_kb("VmHWM:");
      std::printf("%s rows=%lld ms=%.0f peak_rss_kb=%ld base_rss_kb=%ld dataset_bytes=%zu bytes_per_row=%.1f "
                  "checksum=%llu\n",
                  raw ? "raw" : "dataset", rows, ms, peak, base, bytes,
                  rows ? static_cast<double>(peak - base) * 1024.0 / static_cast<double>(rows) : 0.0,
                  checksum);
    }
  } catch (const dbc::Error &e) {
    std::cerr << "error: " << e.message() << "\n";
    return 2;
  }
  dbc::wait_for_background_work(2000);
  return 0;
}
