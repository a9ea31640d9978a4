// zelqo-export: moves every row of one SQL text on the PostgreSQL test server into a
// CSV file through the batch move (query read in steps, CSV writer), and reports
// the time and the peak memory.
//
//   zelqo-export "select ..." [file]     file defaults to /dev/null
//
// Server from ZELQO_PG_HOST/PORT/USER/PASSWORD/DATABASE (the test server's env file).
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
  if (argc < 2) {
    std::cerr << "usage: zelqo-export \"select ...\" [file]\n";
    return 2;
  }
  QCoreApplication app(argc, argv);
  const QString file = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/dev/null");
  dbc::Params p;
  p.set("DriverID", "PG");
  p.set("Server", env("ZELQO_PG_HOST", "127.0.0.1"));
  p.set("Port", env("ZELQO_PG_PORT", "55432"));
  p.set("User_Name", env("ZELQO_PG_USER", "zelqo"));
  p.set("Password", env("ZELQO_PG_PASSWORD", "zelqo-test-pw"));
  p.set("Database", env("ZELQO_PG_DATABASE", "zelqo_test"));
  try {
    dbc::Connection connection(p);
    connection.open();
    const long base = status_kb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    bm::BatchMove move;
    move.reader = std::make_unique<bm::QueryReader>(connection, argv[1], 1000);
    bm::TextLayout layout;
    layout.SetFormat(bm::RecordFormat::CommaDoubleQuote);
    layout.lineEnd = bm::LineEnd::LF;
    move.writer = std::make_unique<bm::TextWriter>(file, layout);
    // A device such as /dev/null is written in place; a file is replaced when done.
    move.ClearDest = !file.startsWith(QStringLiteral("/dev/"));
    move.Execute();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::cout << "rows=" << move.WriteCount() << " ms=" << ms << " peak_rss_kb=" << status_kb("VmHWM:")
              << " base_rss_kb=" << base << "\n";
  } catch (const dbc::Error &e) {
    std::cerr << "error: " << e.message() << "\n";
    return 1;
  }
  return 0;
}
