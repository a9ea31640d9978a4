// zelqo-reader-growth: times the text reader's format guess and its record reader on
// files of one line that grow from 128 KiB to 4 MiB, for patterns that stress the
// splitting of values (quotes after text and blanks, runs of quotes, separators, one
// long quoted value, blanks, line breaks of every kind). The time per byte stays flat
// when both are linear in their input; a pattern that doubles its time per byte with
// every doubling of the file is quadratic.
//
//   zelqo-reader-growth [max KiB, default 4096] [seconds after which a pattern stops growing, default 30]
//                       [pattern: only this one]
//
// Output per file: pattern=<name> kib=<size> guess_ms=<...> read_ms=<...> guess_ns_per_byte=<...>
// read_ns_per_byte=<...> rows=<n> [error=<what the reader said>]
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "batchmove/batchmove.h"

namespace {

struct Pattern {
  const char *name;
  QByteArray head, unit, tail;  // the line is head, the unit repeated, tail
};

const Pattern kPatterns[] = {
    {"text-blank-quote", "", "a \"", ""},
    {"quotes", "", "\"\"", ""},
    {"blanks-quote", "", "  \"", ""},
    {"separators", "", ",;|\t", ""},
    {"quoted-value", "\"", "x, \"\" ;|\t", "\""},
    {"blanks", "a", "  \t ", "b"},
    {"quoted-line-breaks", "\"", "a\r\nb\rc\n\r\r\n", "\""},
    {"line-breaks", "", "a \"\r\n\r\n\rb\n", ""},
    {"plain", "", "abcdefgh", ""},
};

// The pattern filled up to aBytes.
QByteArray Fill(const Pattern &aPattern, qsizetype aBytes) {
  QByteArray out = aPattern.head;
  out.reserve(aBytes + aPattern.unit.size() + aPattern.tail.size());
  const qsizetype body = aBytes - aPattern.tail.size();
  while (out.size() + aPattern.unit.size() <= body) out += aPattern.unit;
  return out + aPattern.tail;
}

double MsSince(std::chrono::steady_clock::time_point aStart) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - aStart).count();
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int maxKib = argc > 1 ? std::atoi(argv[1]) : 4096;
  const double stopSeconds = argc > 2 ? std::atof(argv[2]) : 30.0;
  const std::string only = argc > 3 ? argv[3] : "";
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("line.csv"));
  for (const Pattern &pattern : kPatterns) {
    if (!only.empty() && only != pattern.name) continue;
    for (int kib = 128; kib <= maxKib; kib *= 2) {
      const QByteArray bytes = Fill(pattern, qsizetype(kib) * 1024);
      {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
          std::cerr << "cannot write " << file.toStdString() << "\n";
          return 1;
        }
      }
      std::string error;
      auto start = std::chrono::steady_clock::now();
      try {
        bm::TextReader guess(file, bm::TextLayout());
        guess.GuessFormat();
      } catch (const std::exception &e) {
        error = bm::ErrorMessage(e).toStdString();
      }
      const double guessMs = MsSince(start);
      // The line as a row: the reader splits it twice, once to count the values of the
      // first line and once as the row.
      std::int64_t rows = 0;
      start = std::chrono::steady_clock::now();
      try {
        bm::TextLayout layout;
        layout.header = false;
        bm::TextReader reader(file, layout);
        reader.Open();
        while (const dbc::Dataset *d = reader.NextRows(1000)) rows += d->row_count();
        reader.Close();
      } catch (const std::exception &e) {
        error = bm::ErrorMessage(e).toStdString();
      }
      const double readMs = MsSince(start);
      std::cout << "pattern=" << pattern.name << " kib=" << kib << " guess_ms=" << guessMs << " read_ms=" << readMs
                << " guess_ns_per_byte=" << guessMs * 1e6 / double(bytes.size())
                << " read_ns_per_byte=" << readMs * 1e6 / double(bytes.size()) << " rows=" << rows;
      if (!error.empty()) std::cout << " error=\"" << error.substr(0, 80) << "\"";
      std::cout << std::endl;
      if ((guessMs + readMs) / 1000.0 > stopSeconds) break;
    }
  }
  return 0;
}
