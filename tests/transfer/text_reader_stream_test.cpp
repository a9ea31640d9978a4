// The text reader reads its file a piece at a time: a file of several pieces, in each
// encoding the reader knows by its byte-order mark, gives every value back exactly,
// whatever falls on the border of two pieces (a character of several bytes, a quoted
// value with line breaks, a doubled quote).
#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>

#include <optional>
#include <string>
#include <vector>

#include "batchmove/batchmove.h"
#include "support/test_servers.h"

namespace {

// Row i's value: NULL, an empty text, or a text with characters of one to four bytes,
// now and then a line break and a quote inside.
std::optional<std::string> ValueOf(int i) {
  if (i % 13 == 0) return std::nullopt;
  if (i % 11 == 0) return std::string();
  std::string v = "v" + std::to_string(i) + " Grüße ☃ 日本 😀";
  if (i % 7 == 0) v += "\r\nsecond \"line\", with a comma";
  return v;
}

std::string CsvOf(int aRows) {
  std::string csv = "id,v\r\n";
  for (int i = 1; i <= aRows; ++i) {
    const std::optional<std::string> v = ValueOf(i);
    csv += std::to_string(i) + ",";
    if (v) {
      std::string quoted = "\"";
      for (char c : *v) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      csv += quoted + "\"";
    }
    csv += "\r\n";
  }
  return csv;
}

TEST(TextReaderStream, AFileOfManyPiecesReadsBackExactlyInEveryEncoding) {
  constexpr int kRows = 30000;  // more than a megabyte, the piece the reader reads at once
  const std::string csv = CsvOf(kRows);
  ASSERT_GT(csv.size(), 1u << 20);
  const QString text = QString::fromStdString(csv);
  struct Case {
    const char *what;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"UTF-8", QByteArray::fromStdString(csv)},
      {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + QByteArray::fromStdString(csv)},
      {"UTF-16LE with BOM", QByteArray("\xFF\xFE") + QStringEncoder(QStringConverter::Utf16LE).encode(text)},
      {"UTF-16BE with BOM", QByteArray("\xFE\xFF") + QStringEncoder(QStringConverter::Utf16BE).encode(text)},
  };
  zelqo_test::TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = QString::fromStdString(dir.file("rows.csv"));
    {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    bm::TextLayout layout;
    layout.format = bm::RecordFormat::Custom;
    layout.encoding = bm::Encoding::Default;
    bm::TextReader reader(file, layout);
    reader.GuessFormat();
    EXPECT_TRUE(reader.Layout().header);
    reader.Open();
    ASSERT_EQ(reader.Fields().size(), 2u);
    EXPECT_EQ(reader.Fields()[1].name, "v");
    int row = 0;
    while (const dbc::Dataset *rows = reader.NextRows(1000)) {
      for (std::int64_t r = 0; r < rows->row_count(); ++r) {
        ++row;
        ASSERT_EQ(std::string(rows->as_text(r, 0)), std::to_string(row));
        const std::optional<std::string> expected = ValueOf(row);
        ASSERT_EQ(rows->is_null(r, 1), !expected) << "row " << row;
        if (expected) ASSERT_EQ(std::string(rows->as_text(r, 1)), *expected) << "row " << row;
      }
    }
    reader.Close();
    EXPECT_EQ(row, kRows);
  }
}

}  // namespace
