// zelqo-wide-import: reads a wide CSV file (one header line and one row of N columns)
// and a JSON file of one object with N keys into a dataset through the batch move,
// for growing N, and prints one row per file. The time per column stays flat when
// the columns are matched by a map; a search per column would make it grow with N.
//
//   zelqo-wide-import [max CSV columns, default 100000] [max JSON keys, default 50000]
//
// Output per file: kind=<csv|json> columns=<n> bytes=<size> ms=<elapsed> us_per_column=<...>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "batchmove/batchmove.h"

namespace {

QByteArray WideCsv(int aColumns) {
  QByteArray header, row;
  for (int c = 1; c <= aColumns; ++c) {
    if (c > 1) {
      header += ',';
      row += ',';
    }
    header += "c" + QByteArray::number(c);
    row += QByteArray::number(c % 1000);
  }
  return header + "\n" + row + "\n";
}

QByteArray WideJson(int aKeys) {
  QByteArray out = "[{";
  for (int c = 1; c <= aKeys; ++c) {
    if (c > 1) out += ',';
    out += "\"key" + QByteArray::number(c) + "\":" + QByteArray::number(c % 1000);
  }
  return out + "}]";
}

void Measure(const char *aKind, int aColumns, const QString &aFile, const QByteArray &aBytes,
             std::unique_ptr<bm::Reader> aReader) {
  QFile f(aFile);
  if (!f.open(QIODevice::WriteOnly) || f.write(aBytes) != aBytes.size()) {
    std::cerr << "cannot write " << aFile.toStdString() << "\n";
    std::exit(1);
  }
  f.close();
  dbc::Dataset target;
  const auto start = std::chrono::steady_clock::now();
  bm::BatchMove move;
  move.reader = std::move(aReader);
  move.writer = std::make_unique<bm::DatasetWriter>(target);
  move.Execute();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::cout << "kind=" << aKind << " columns=" << aColumns << " bytes=" << aBytes.size() << " ms=" << ms
            << " us_per_column=" << ms * 1000.0 / aColumns << " rows=" << move.WriteCount() << "\n";
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int csvColumns = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int jsonKeys = argc > 2 ? std::atoi(argv[2]) : 50000;
  QTemporaryDir dir;
  try {
    for (int n = csvColumns / 8; n <= csvColumns && n > 0; n *= 2) {
      const QString file = dir.filePath(QStringLiteral("wide.csv"));
      Measure("csv", n, file, WideCsv(n), std::make_unique<bm::TextReader>(file, bm::TextLayout()));
    }
    for (int n = jsonKeys / 8; n <= jsonKeys && n > 0; n *= 2) {
      const QString file = dir.filePath(QStringLiteral("wide.json"));
      Measure("json", n, file, WideJson(n), std::make_unique<bm::JsonReader>(file));
    }
  } catch (const std::exception &e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
