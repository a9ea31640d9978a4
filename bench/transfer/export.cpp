// zelqo-export: moves every row of one SQL text on the PostgreSQL test server into a
// CSV file through the batch move (query read in steps, CSV writer), and reports
// the time and the peak memory.
//
//   zelqo-export "select ..." [file]     file defaults to /dev/null
//
// Server from ZELQO_PG_HOST/PORT/USER/PASSWORD/DATABASE (the test server's env file).
// Output: rows=<n> ms=<elapsed> peak_rss_kb=<VmHWM> base_rss_kb=<before the run>
#include <QCoreApplication>

#include <iostream>

#include "transfer_bench.h"

int main(int argc, char **argv) {
  if (argc < 2) {
    std::cerr << "usage: zelqo-export \"select ...\" [file]\n";
    return 2;
  }
  QCoreApplication app(argc, argv);
  const QString file = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/dev/null");
  return transfer_bench::timed_move(transfer_bench::server_params("PG"), [&](dbc::Connection &connection, bm::BatchMove &move) {
    move.reader = std::make_unique<bm::QueryReader>(connection, argv[1], 1000);
    bm::TextLayout layout;
    layout.SetFormat(bm::RecordFormat::CommaDoubleQuote);
    layout.lineEnd = bm::LineEnd::LF;
    move.writer = std::make_unique<bm::TextWriter>(file, layout);
    // A device such as /dev/null is written in place; a file is replaced when done.
    move.ClearDest = !file.startsWith(QStringLiteral("/dev/"));
  });
}
