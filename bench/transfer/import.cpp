// zelqo-import: loads a CSV file into a table of the PostgreSQL or MariaDB test server,
// or of an embedded Firebird database, through the batch move, as the transfer engine does (the file's layout guessed from
// its first lines, the text reader, the table writer, a commit every 7,500 rows), and
// reports the time and the peak memory.
//
//   zelqo-import PG|MySQL|FB table file.csv
//
// Servers from ZELQO_PG_* and ZELQO_MY_* (the test servers' env file); the Firebird
// database file from ZELQO_FB_DATABASE.
// Output: rows=<n> ms=<elapsed> peak_rss_kb=<VmHWM> base_rss_kb=<before the run>
#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "batchmove/batchmove.h"

namespace {
long status_kb(const char *key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n + 1);
  return 0;
}
std::string env(const char *name, const char *fallback) {
  const char *v = std::getenv(name);
  return v && *v ? v : fallback;
}
}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::cerr << "usage: zelqo-import PG|MySQL|FB table file.csv\n";
    return 2;
  }
  QCoreApplication app(argc, argv);
  const std::string driver = argv[1];
  const bool pg = driver == "PG";
  dbc::Params p;
  p.set("DriverID", driver);
  if (driver == "FB") {
    p.set("Database", env("ZELQO_FB_DATABASE", "/tmp/zelqo-import.fdb"));
  } else {
    p.set("Server", env(pg ? "ZELQO_PG_HOST" : "ZELQO_MY_HOST", "127.0.0.1"));
    p.set("Port", env(pg ? "ZELQO_PG_PORT" : "ZELQO_MY_PORT", pg ? "55432" : "53306"));
    p.set("User_Name", env(pg ? "ZELQO_PG_USER" : "ZELQO_MY_USER", "zelqo"));
    p.set("Password", env(pg ? "ZELQO_PG_PASSWORD" : "ZELQO_MY_PASSWORD", "zelqo-test-pw"));
    p.set("Database", env(pg ? "ZELQO_PG_DATABASE" : "ZELQO_MY_DATABASE", "zelqo_test"));
  }
  try {
    dbc::Connection connection(p);
    connection.open();
    const long base = status_kb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    bm::BatchMove move;
    bm::TextLayout layout;
    layout.format = bm::RecordFormat::Custom;
    layout.encoding = bm::Encoding::Default;
    auto reader = std::make_unique<bm::TextReader>(QString::fromLocal8Bit(argv[3]), layout);
    reader->GuessFormat();
    move.reader = std::move(reader);
    move.writer = std::make_unique<bm::TableWriter>(connection, QString::fromLocal8Bit(argv[2]));
    move.CommitCount = 7500;
    move.RowsetSize = 1000;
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
