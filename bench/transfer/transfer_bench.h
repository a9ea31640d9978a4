#pragma once
// What the transfer tools share: the test servers' settings from the environment, and
// one batch move timed with its memory, printed as
//   rows=<n> ms=<elapsed> peak_rss_kb=<VmHWM> base_rss_kb=<before the run>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "batchmove/batchmove.h"

namespace transfer_bench {

inline long status_kb(const char *key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n + 1);
  return 0;
}

inline std::string env(const char *name, const char *fallback) {
  const char *v = std::getenv(name);
  return v && *v ? v : fallback;
}

// The PostgreSQL ("PG") or MariaDB ("MySQL") test server, from ZELQO_PG_* or ZELQO_MY_*.
inline dbc::Params server_params(const std::string &driver) {
  const bool pg = driver == "PG";
  const auto var = [pg](const char *key) { return std::string(pg ? "ZELQO_PG_" : "ZELQO_MY_") + key; };
  dbc::Params p;
  p.set("DriverID", driver);
  p.set("Server", env(var("HOST").c_str(), "127.0.0.1"));
  p.set("Port", env(var("PORT").c_str(), pg ? "55432" : "53306"));
  p.set("User_Name", env(var("USER").c_str(), "zelqo"));
  p.set("Password", env(var("PASSWORD").c_str(), "zelqo-test-pw"));
  p.set("Database", env(var("DATABASE").c_str(), "zelqo_test"));
  return p;
}

// Opens the connection, lets `set_up` give the move its reader and writer, runs it and
// prints the line above; an error goes to stderr. The exit code.
inline int timed_move(const dbc::Params &params, const std::function<void(dbc::Connection &, bm::BatchMove &)> &set_up) {
  try {
    dbc::Connection connection(params);
    connection.open();
    const long base = status_kb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    bm::BatchMove move;
    set_up(connection, move);
    move.Execute();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::cout << "rows=" << move.WriteCount() << " ms=" << ms << " peak_rss_kb=" << status_kb("VmHWM:")
              << " base_rss_kb=" << base << "\n";
  } catch (const std::exception &e) {
    std::cerr << "error: " << bm::ErrorMessage(e).toStdString() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace transfer_bench
