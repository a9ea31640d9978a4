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

#include <iostream>

#include "transfer_bench.h"

int main(int argc, char **argv) {
  if (argc < 4) {
    std::cerr << "usage: zelqo-import PG|MySQL|FB table file.csv\n";
    return 2;
  }
  QCoreApplication app(argc, argv);
  const std::string driver = argv[1];
  dbc::Params p;
  if (driver == "FB") {
    p.set("DriverID", driver);
    p.set("Database", transfer_bench::env("ZELQO_FB_DATABASE", "/tmp/zelqo-import.fdb"));
  } else {
    p = transfer_bench::server_params(driver);
  }
  return transfer_bench::timed_move(p, [&](dbc::Connection &connection, bm::BatchMove &move) {
    bm::TextLayout layout;
    layout.format = bm::RecordFormat::Custom;
    layout.encoding = bm::Encoding::Default;
    auto reader = std::make_unique<bm::TextReader>(QString::fromLocal8Bit(argv[3]), layout);
    reader->GuessFormat();
    move.reader = std::move(reader);
    move.writer = std::make_unique<bm::TableWriter>(connection, QString::fromLocal8Bit(argv[2]));
    move.CommitCount = 7500;
    move.RowsetSize = 1000;
  });
}
