// What the text and JSON readers take for a record: a record with fewer or more values
// than the file has names ends the read naming its line, in every layout; blank lines
// are rows only where the writer writes a row of NULLs that way; a JSON file is its
// array and nothing after it. And both readers, with the format guess, take time in
// proportion to their input, whatever a line holds.
#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "batchmove/batchmove.h"
#include "support/test_servers.h"

namespace {

using Row = std::vector<std::optional<std::string>>;
constexpr std::nullopt_t kNull = std::nullopt;

QString WriteFile(zelqo_test::TempDir &aDir, const QByteArray &aBytes) {
  const QString file = QString::fromStdString(aDir.file("records.txt"));
  QFile f(file);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(aBytes);
  return file;
}

// Every row the reader gives; the message of its error, if it fails.
std::vector<Row> ReadAll(bm::Reader &aReader, QString &aError) {
  std::vector<Row> rows;
  try {
    aReader.Open();
    while (const dbc::Dataset *d = aReader.NextRows(2)) {
      for (std::int64_t r = 0; r < d->row_count(); ++r) {
        Row row;
        for (int c = 0; c < d->field_count(); ++c)
          row.push_back(d->is_null(r, c) ? std::nullopt : std::optional<std::string>(d->as_string(r, c)));
        rows.push_back(std::move(row));
      }
    }
  } catch (const std::exception &e) {
    aError = bm::ErrorMessage(e);
  }
  return rows;
}

struct RecordCase {
  const char *what;
  bm::RecordFormat format;
  bool header;
  QByteArray bytes;
  std::vector<Row> rows;  // before the error, if there is one
  const char *error;      // "%1" for the file; nullptr when the file reads to its end
};

TEST(TextReaderRecords, ARecordOfAnotherLengthThanTheNamesIsAnErrorAndBlankLinesAreRowsOnlyWhereWritten) {
  using RF = bm::RecordFormat;
  const RecordCase cases[] = {
      {"blank lines between records and at the end are none", RF::Custom, true, "a,b\n1,2\n\n3,4\r\n\r\n  \n", {{"1", "2"}, {"3", "4"}}, nullptr},
      {"empty values are values", RF::Custom, true, "a,b,c\n1,,\n,\"\",\n", {{"1", kNull, kNull}, {kNull, "", kNull}}, nullptr},
      {"in one column a blank line is a NULL row, the blank end of the file is none", RF::Custom, true,
       "v\n1\n\n2\n\n   ", {{"1"}, {kNull}, {"2"}, {kNull}}, nullptr},
      {"a value missing in the middle", RF::Custom, true, "a,b,c\n1,2,3\n4,5\n6,7,8\n", {},
       "Line 3 of \"%1\" holds 2 values, fewer than the 3 names of its header"},
      {"a file cut inside its last line", RF::Custom, true, "a,b,c\r\n1,\"x\r\ny\",3\r\n4,5", {},
       "Line 4 of \"%1\" holds 2 values, fewer than the 3 names of its header"},
      {"a record with one value too many", RF::Custom, true, "a,b\n1,2,3\n", {},
       "Line 2 of \"%1\" holds 3 values, more than the 2 names of its header"},
      {"no header: fewer values than the first line", RF::Custom, false, "1,2,3\n4,5,6\n7,8\n", {},
       "Line 3 of \"%1\" holds 2 values, fewer than the 3 values of its first line"},
      {"no header: a blank end of the file", RF::Custom, false, "1,2\n3,4\n\n ", {{"1", "2"}, {"3", "4"}}, nullptr},
      {"fixed width: blank values, a line of blanks across the columns, short blank lines and a blank end",
       RF::FixedLength, true, "id  v   w\n1   a   x\n3       z\n         \n  \n2   b   y\n         ",
       {{"1", "a", "x"}, {"3", kNull, "z"}, {kNull, kNull, kNull}, {"2", "b", "y"}}, nullptr},
      {"fixed width: a line that ends before its last column", RF::FixedLength, true, "id  v   w\n1   a   x\n2   b\n", {},
       "Line 3 of \"%1\" ends before its column \"w\" begins at character 9: it holds 2 values, fewer than the 3 names "
       "of its header"},
      {"fixed width: a file cut in its last line", RF::FixedLength, true, "id  v   w\n1   a   x\n2   b", {},
       "Line 3 of \"%1\" ends before its column \"w\" begins at character 9"},
      {"fixed width: columns counted in characters", RF::FixedLength, true, "id  v   w\n1   ☃☃  x\n2   😀😀😀\n", {},
       "Line 3 of \"%1\" ends before its column \"w\" begins at character 9"},
  };
  zelqo_test::TempDir dir;
  for (const RecordCase &c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = WriteFile(dir, c.bytes);
    bm::TextLayout layout;
    layout.format = c.format;
    layout.header = c.header;
    bm::TextReader reader(file, layout);
    QString error;
    const std::vector<Row> rows = ReadAll(reader, error);
    if (c.error) {
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.error).arg(file))) << error.toStdString();
    } else {
      EXPECT_TRUE(error.isEmpty()) << error.toStdString();
      EXPECT_EQ(rows, c.rows);
    }
  }
}

TEST(JsonReaderRecords, TheFileIsItsArrayAndNothingAfterIt) {
  struct Case {
    const char *what;
    QByteArray bytes;
    const char *error;  // nullptr: one row
  };
  const Case cases[] = {
      {"white space after the array", "[{\"a\": 1}]\r\n\t \n", nullptr},
      {"a second array", "[{\"a\": 1}]\n[{\"a\": 2}]", "Invalid JSON at offset 11 (line 2): the file goes on after the end of its array"},
      {"a second empty array", "[{\"a\": 1}][]", "Invalid JSON at offset 10 (line 1): the file goes on after the end of its array"},
      {"text", "[{\"a\": 1}]\n\nend", "Invalid JSON at offset 12 (line 3): the file goes on after the end of its array"},
      {"a lone bracket", "[{\"a\": 1}]]", "Invalid JSON at offset 10 (line 1)"},
  };
  zelqo_test::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    bm::JsonReader reader(WriteFile(dir, c.bytes));
    QString error;
    const std::vector<Row> rows = ReadAll(reader, error);
    if (c.error) {
      EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
      EXPECT_TRUE(rows.empty());
    } else {
      EXPECT_TRUE(error.isEmpty()) << error.toStdString();
      EXPECT_EQ(rows, std::vector<Row>{{"1"}});
    }
  }
}

// One line of megabytes that repeats a unit on which a guess or reader that goes back
// over the value built so far at every quote takes the square of the length: minutes
// for such a file. The bound is far above what a reading in proportion to the input
// takes, also under the sanitizers on a busy machine, and far below that square.
TEST(TextReaderGrowth, TheGuessAndTheReaderGoOnceOverALongLineWhateverItHolds) {
  struct Pattern {
    const char *what;
    QByteArray head, unit, tail;
  };
  const Pattern patterns[] = {
      {"quotes after text and blanks", "", "a \"", ""},
      {"quotes after blanks and a quoted value", "", "  \"", ""},
      {"runs of quotes", "", "\"\"", ""},
      {"one long quoted value with separators and line breaks", "\"", "x, \"\" ;\r\n\r|\n\t", "\""},
      {"quotes after line breaks of every kind", "", "a \"\r\n\r\n\rb\n", ""},
  };
  constexpr qsizetype kBytes = 2 << 20;
  zelqo_test::TempDir dir;
  for (const Pattern &p : patterns) {
    SCOPED_TRACE(p.what);
    QByteArray bytes = p.head;
    while (bytes.size() + p.unit.size() + p.tail.size() <= kBytes) bytes += p.unit;
    bytes += p.tail;
    const QString file = WriteFile(dir, bytes);
    const auto start = std::chrono::steady_clock::now();
    bm::TextReader guess(file, bm::TextLayout());
    guess.GuessFormat();
    bm::TextLayout layout;
    layout.header = false;
    bm::TextReader reader(file, layout);
    QString error;
    const std::vector<Row> rows = ReadAll(reader, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(rows.empty());
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 60.0);
  }
}

}  // namespace
