// The column-store dataset, the temporal parsers, error kinds and parameter markers:
// everything of the client core that needs no server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.errors.h"

namespace {

using dbc::Dataset;
using dbc::FieldDef;
using dbc::FieldType;

FieldDef Def(const char *name, FieldType type) {
  FieldDef f;
  f.name = name;
  f.data_type = type;
  return f;
}

Dataset SixColumns() {
  return Dataset({Def("i", FieldType::ftInteger), Def("b", FieldType::ftLargeint), Def("n", FieldType::ftFMTBcd),
                  Def("t", FieldType::ftWideString), Def("ts", FieldType::ftTimeStamp),
                  Def("f", FieldType::ftBoolean)});
}

TEST(Dataset, TextValuesRoundTripThroughEveryStorageKind) {
  struct Case {
    FieldType type;
    const char *in;
    const char *out;
  };
  const Case cases[] = {
      {FieldType::ftBoolean, "t", "True"},
      {FieldType::ftBoolean, "0", "False"},
      {FieldType::ftSmallint, "-32768", "-32768"},
      {FieldType::ftLargeint, "-9223372036854775808", "-9223372036854775808"},
      {FieldType::ftLongWord, "4294967295", "4294967295"},
      {FieldType::ftFloat, "0.1", "0.1"},
      {FieldType::ftFloat, "-Infinity", "-Infinity"},
      {FieldType::ftFloat, "NaN", "NaN"},
      {FieldType::ftFloat, "1e+300", "1e+300"},
      // Exact decimals are kept as their text: no digit is lost to a double.
      {FieldType::ftFMTBcd, "12345678901234567890.1234567890", "12345678901234567890.1234567890"},
      {FieldType::ftDate, "2024-02-29", "2024-02-29"},
      {FieldType::ftDate, "0001-01-01 BC", "0001-01-01 BC"},
      {FieldType::ftDate, "-infinity", "-infinity"},
      {FieldType::ftDate, "0000-00-00", "0000-00-00"},
      {FieldType::ftTime, "24:00:00", "24:00:00"},
      {FieldType::ftTime, "-838:59:59.5", "-838:59:59.5"},
      {FieldType::ftTimeStamp, "1969-12-31 23:59:59.999999", "1969-12-31 23:59:59.999999"},
      {FieldType::ftTimeStamp, "12345-01-01 00:00:00", "12345-01-01 00:00:00"},
      {FieldType::ftTimeStamp, "0000-00-00 00:00:00", "0000-00-00 00:00:00"},
      {FieldType::ftTimeStampOffset, "2024-07-28 13:05:09+02", "2024-07-28 13:05:09+02:00"},
      {FieldType::ftTimeStampOffset, "2024-07-28 13:05:09.5-03:30", "2024-07-28 13:05:09.5-03:30"},
      {FieldType::ftTimeStampOffset, "1900-01-01 00:00:00+00:19:32", "1900-01-01 00:00:00+00:19:32"},
      {FieldType::ftWideMemo, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(dbc::field_type_name(c.type)) + " " + c.in);
    Dataset ds({Def("v", c.type)});
    ds.append_from_text(0, c.in);
    ds.commit_row();
    EXPECT_FALSE(ds.is_null(0, 0));
    EXPECT_EQ(ds.as_string(0, 0), c.out);
    std::string appended = "before ";
    ds.append_string(0, 0, appended);
    EXPECT_EQ(appended, std::string("before ") + c.out) << "a file writer's text is the display text";
  }
}

// Plain numbers and timestamps are read by short cuts; every form beside them must come
// out as the full parsers read it, and a whole row of texts must read as its cells do.
TEST(Dataset, RowsOfTextsReadAsTheFullParsersDo) {
  struct Case {
    FieldType type;
    const char *in;
    const char *out;
  };
  const Case cases[] = {
      {FieldType::ftInteger, "-0", "0"},
      {FieldType::ftInteger, "+17", "17"},
      {FieldType::ftInteger, " 5", ""},
      // One character: a digit takes the shortest way, anything else fails as it should.
      {FieldType::ftInteger, "0", "0"},
      {FieldType::ftInteger, "9", "9"},
      {FieldType::ftLargeint, "7", "7"},
      {FieldType::ftInteger, "-", ""},
      {FieldType::ftInteger, "+", ""},
      {FieldType::ftInteger, ":", ""},
      {FieldType::ftInteger, "/", ""},
      {FieldType::ftLargeint, "999999999999999999", "999999999999999999"},
      {FieldType::ftLargeint, "9223372036854775807", "9223372036854775807"},
      {FieldType::ftLargeint, "18446744073709551615", "-1"},
      {FieldType::ftFloat, "0.1", "0.1"},
      {FieldType::ftFloat, "-0", "-0"},
      {FieldType::ftFloat, "1.", "1"},
      {FieldType::ftFloat, ".5", "0.5"},
      {FieldType::ftFloat, "123456.789012345", "123456.789012345"},
      // Past 2^53 the digits are no longer exact: rounded once, to even.
      {FieldType::ftFloat, "9007199254740993", "9007199254740992"},
      {FieldType::ftFloat, "0.30000000000000000000001", "0.3"},
      {FieldType::ftFloat, "2.5e-3", "0.0025"},
      {FieldType::ftFloat, "1E5", "1e+05"},
      {FieldType::ftFloat, "-0.000", "-0"},
      {FieldType::ftFloat, "00012.50", "12.5"},
      // 2^53 itself is exact; digits beyond 2^53 or 19 digits go the full way.
      {FieldType::ftFloat, "9007199254740992", "9007199254740992"},
      {FieldType::ftFloat, "4503599627370497.5", "4503599627370498"},
      {FieldType::ftFloat, "0.1234567890123456789", "0.12345678901234568"},
      {FieldType::ftFloat, "123456789012345678901234", "1.2345678901234569e+23"},
      {FieldType::ftFloat, "1.5.", ""},
      {FieldType::ftFloat, "1-", ""},
      {FieldType::ftInteger, "-000", "0"},
      {FieldType::ftLargeint, "-000000000000000001", "-1"},
      {FieldType::ftLargeint, "12345678x", ""},
      {FieldType::ftBoolean, "f", "False"},
      {FieldType::ftBoolean, " yes", "True"},
      {FieldType::ftDate, "2023-02-29", "2023-02-29"},  // kept as text
      {FieldType::ftTimeStamp, "2024-07-28 13:05:09.123", "2024-07-28 13:05:09.123"},
      {FieldType::ftTimeStamp, "2024-07-28T13:05:09", "2024-07-28 13:05:09"},
      {FieldType::ftTimeStamp, "infinity", "infinity"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(dbc::field_type_name(c.type)) + " '" + c.in + "'");
    Dataset row({Def("t", FieldType::ftWideString), Def("v", c.type), Def("n", c.type)});
    const char *values[] = {"kept", c.in, nullptr};
    unsigned long lengths[] = {4, static_cast<unsigned long>(std::strlen(c.in)), 0};
    if (*c.out == '\0') {
      EXPECT_THROW(row.append_row_from_texts(values, lengths), dbc::Error);
      EXPECT_EQ(row.row_count(), 0);
      values[0] = "next";
      values[1] = "1";
      lengths[1] = 1;
      row.append_row_from_texts(values, lengths);  // nothing of the dropped row is left
      EXPECT_EQ(row.as_string(0, 0), "next");
      EXPECT_EQ(row.as_string(0, 1), c.type == FieldType::ftBoolean ? "True" : "1");
      continue;
    }
    row.append_row_from_texts(values, lengths);
    Dataset cell({Def("v", c.type)});
    cell.append_from_text(0, c.in);
    cell.commit_row();
    ASSERT_EQ(row.row_count(), 1);
    EXPECT_EQ(row.as_string(0, 0), "kept");
    EXPECT_EQ(row.as_string(0, 1), c.out);
    EXPECT_EQ(cell.as_string(0, 0), c.out);
    EXPECT_TRUE(row.is_null(0, 2));
    EXPECT_FALSE(row.is_null(0, 1));
  }
}

// The plain decimals MariaDB sends for doubles are read by a short cut: every one must
// give the very double the full parser gives, bit for bit, whatever its digits.
TEST(Dataset, PlainDoublesAreTheFullParsersDoublesBitForBit) {
  std::uint64_t seed = 0x9E3779B97F4A7C15u;
  auto next = [&seed]() { return seed = seed * 6364136223846793005u + 1442695040888963407u, seed >> 33; };
  Dataset ds({Def("f", FieldType::ftFloat)});
  std::vector<std::string> texts;
  for (int n = 0; n < 20000; ++n) {
    std::string t = next() % 4 == 0 ? "-" : "";
    const unsigned whole = 1 + next() % 12, frac = next() % 12;
    for (unsigned d = 0; d < whole; ++d) t += static_cast<char>('0' + next() % 10);
    if (frac) t += '.';
    for (unsigned d = 0; d < frac; ++d) t += static_cast<char>('0' + next() % 10);
    texts.push_back(t);
    const char *values[] = {texts.back().c_str()};
    const unsigned long lengths[] = {texts.back().size()};
    ds.append_row_from_texts(values, lengths);
  }
  for (std::size_t r = 0; r < texts.size(); ++r) {
    const double want = std::strtod(texts[r].c_str(), nullptr), got = ds.as_double(static_cast<std::int64_t>(r), 0);
    ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << texts[r];
  }
}

// Timestamps of one column that share their date, hour and minute: each keeps its own
// seconds, and a text that shares them but not the usual form is read the full way.
TEST(Dataset, TimestampsOfOneMinuteKeepTheirOwnSeconds) {
  const std::pair<const char *, const char *> texts[] = {
      {"2024-07-28 13:05:09", "2024-07-28 13:05:09"},
      {"2024-07-28 13:05:10.5", "2024-07-28 13:05:10.5"},
      {"2024-07-28 13:05:61", "2024-07-28 13:05:61"},  // kept as text
      {"2024-07-28 13:05", "2024-07-28 13:05:00"},
      {"2024-07-28 13:05:09+02", "2024-07-28 13:05:09"},
      {"2024-07-28 13:06:00", "2024-07-28 13:06:00"},
      {"2024-07-28 13:05:00.000001", "2024-07-28 13:05:00.000001"},
      {"2024-07-29 13:05:00", "2024-07-29 13:05:00"},
  };
  for (const bool whole_rows : {false, true}) {
    Dataset ds({Def("ts", FieldType::ftTimeStamp)});
    for (const auto &[in, out] : texts) {
      if (whole_rows) {
        const char *values[] = {in};
        const unsigned long lengths[] = {std::strlen(in)};
        ds.append_row_from_texts(values, lengths);
      } else {
        ds.append_from_text(0, in);
        ds.commit_row();
      }
    }
    for (std::int64_t r = 0; r < ds.row_count(); ++r)
      EXPECT_EQ(ds.as_string(r, 0), texts[r].second) << texts[r].first << whole_rows;
  }
}

// A fresh column starts out knowing the first minute of 1970: a first text of that
// minute, in any form, must read as the full parser reads it.
TEST(Dataset, TimestampsOfTheFirstMinuteOf1970ReadAsTheFullParserDoes) {
  const char *const texts[] = {
      "1970-01-01 00:00:00", "1970-01-01 00:00:59.999999", "1970-01-01 00:00:60", "1970-01-01 00:00:61",
      "1970-01-01 00:00:5",  "1970-01-01 00:00:05.",       "1970-01-01 00:00",    "1970-01-01 00:00:01+02",
  };
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    std::int64_t want = 0;
    const bool parsed = dbc::parse_timestamp(text, want);
    const char *values[] = {text};
    const unsigned long lengths[] = {std::strlen(text)};
    Dataset ds({Def("ts", FieldType::ftTimeStamp)});
    ds.append_row_from_texts(values, lengths);
    if (parsed)
      EXPECT_EQ(ds.as_timestamp(0, 0), want);
    else
      EXPECT_EQ(ds.as_string(0, 0), text);
  }
}

// Timestamps with a zone are read by a short cut for the forms a server sends most
// ("+01", "-03:30"); each text must come out exactly as the full parser reads it, both
// alone and after a text of the same minute, value by value and as whole rows.
TEST(Dataset, ZonedTimestampsReadAsTheFullParserDoes) {
  const char *const texts[] = {
      "2024-03-05 10:11:12+01",
      "2024-03-05 10:11:12.123456+01",
      "2024-03-05 10:11:12.5-03:30",
      "2024-03-05 10:11:12+05:30",
      "2024-03-05 10:11:12-00",
      "2024-03-05 10:11:59.999999-12:45",
      "2024-03-05 10:11:60+14",
      "2024-02-29 23:59:00+00",
      "1969-12-31 23:59:59.1+01",
      "0001-01-01 00:00:00+00",
      "9999-12-31 23:59:59.999999+00",
      // Left to the full parser: an offset with seconds, "Z", compact or one-digit
      // offsets, eras, infinities, other year lengths, seven fraction digits, no seconds.
      "2024-03-05 10:11:12+05:30:15",
      "1900-01-01 00:00:00+00:19:32",
      "2024-03-05 10:11:12Z",
      "2024-03-05 10:11:12+0530",
      "2024-03-05 10:11:12+1",
      "0044-03-15 12:00:00+01 BC",
      "infinity",
      "-infinity",
      "12345-01-01 00:00:00+00",
      "0000-01-01 00:00:00+00",
      "2024-03-05 10:11:12.1234567+01",
      "2024-03-05 10:11+01",
      "2024-03-05T10:11:12+01",
      // Not a timestamp: kept as its text.
      "2023-02-29 10:11:12+01",
      "2024-03-05 10:61:12+01",
      "2024-03-05 10:11:12.+01",
      "2024-03-05 10:11:12.12x+01",
      "2024-03-05 10:11:12+ab",
      "2024-03-05 10:11:12+01:xx",
      "2024-03-05 10:11:12 +01",
      "2024-03-05 10:11:12++1",
  };
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    std::int64_t local = 0;
    std::int32_t offset = 0;
    const bool parsed = dbc::parse_timestamp_offset(text, local, offset);
    // The text of the same minute, read first, fills the minute cache.
    const std::string before = std::string(text).substr(0, 16) + ":00+00";
    for (const bool warm : {false, true}) {
      for (const bool whole_rows : {false, true}) {
        Dataset ds({Def("tz", FieldType::ftTimeStampOffset)});
        std::vector<std::string> in;
        if (warm) in.push_back(before);
        in.emplace_back(text);
        for (const std::string &t : in) {
          if (whole_rows) {
            const char *values[] = {t.c_str()};
            const unsigned long lengths[] = {t.size()};
            ds.append_row_from_texts(values, lengths);
          } else {
            ds.append_from_text(0, t);
            ds.commit_row();
          }
        }
        const std::int64_t r = ds.row_count() - 1;
        if (parsed) {
          EXPECT_EQ(ds.as_timestamp(r, 0), local) << warm << whole_rows;
          EXPECT_EQ(ds.offset_seconds(r, 0), offset) << warm << whole_rows;
        } else {
          EXPECT_EQ(ds.as_string(r, 0), text) << warm << whole_rows;
        }
      }
    }
  }
}

// Rows of texts go into room reserved ahead; a row dropped where a chunk begins, a
// copy, a move and a trimmed dataset must each go on from exactly where they stand.
TEST(Dataset, RowsOfTextsGoOnAfterDropsCopiesAndTrims) {
  auto make = [] {
    return Dataset({Def("i", FieldType::ftInteger), Def("t", FieldType::ftWideString),
                    Def("tz", FieldType::ftTimeStampOffset), Def("tm", FieldType::ftTime),
                    Def("f", FieldType::ftFloat)});
  };
  auto texts = [](std::int64_t r) {
    return std::vector<std::string>{std::to_string(r), r % 500 == 3 ? std::string(300, 'x') : "t" + std::to_string(r),
                                    "2024-01-01 00:" + std::to_string(10 + r % 50) + ":00+02", "01:02:03",
                                    std::to_string(r) + ".5"};
  };
  auto add = [&](Dataset &ds, std::int64_t r, bool bad = false) {
    std::vector<std::string> t = texts(r);
    if (bad) t[4] = "not a number";
    const char *values[5];
    unsigned long lengths[5];
    for (int c = 0; c < 5; ++c) {
      values[c] = r % 7 == 0 && c == 1 ? nullptr : t[static_cast<std::size_t>(c)].c_str();
      lengths[c] = t[static_cast<std::size_t>(c)].size();
    }
    ds.append_row_from_texts(values, lengths);
  };
  auto check = [&](const Dataset &ds, std::int64_t rows) {
    ASSERT_EQ(ds.row_count(), rows);
    for (std::int64_t r = 0; r < rows; ++r) {
      const std::vector<std::string> t = texts(r);
      ASSERT_EQ(ds.as_string(r, 0), t[0]);
      ASSERT_EQ(ds.is_null(r, 1), r % 7 == 0);
      if (r % 7 != 0) {
        ASSERT_EQ(ds.as_string(r, 1), t[1]);
      }
      ASSERT_EQ(ds.as_string(r, 2), t[2] + ":00");
      ASSERT_EQ(ds.as_string(r, 4), t[4]);
    }
  };
  Dataset ds = make();
  for (std::int64_t r = 0; r < 1024; ++r) add(ds, r);
  EXPECT_THROW(add(ds, 1024, true), dbc::Error);  // the first row of a new chunk, dropped
  for (std::int64_t r = 1024; r < 1500; ++r) add(ds, r);
  check(ds, 1500);
  Dataset copy = ds;  // exact buffers, no room to spare
  for (std::int64_t r = 1500; r < 2100; ++r) add(copy, r);
  check(copy, 2100);
  Dataset moved = std::move(copy);
  moved.shrink_to_fit();
  for (std::int64_t r = 2100; r < 2200; ++r) add(moved, r);
  check(moved, 2200);
  check(ds, 1500);
}

TEST(Dataset, BadNumbersAreErrorsAndOddTemporalsKeepTheirText) {
  const std::pair<FieldType, const char *> bad[] = {{FieldType::ftInteger, "12x"}, {FieldType::ftBoolean, "maybe"}};
  for (const auto &[type, text] : bad) {
    SCOPED_TRACE(text);
    Dataset ds({Def("v", type)});
    EXPECT_THROW(ds.append_from_text(0, text), dbc::Error);
    ds.rollback_row();
    EXPECT_EQ(ds.row_count(), 0);
  }
  // MySQL keeps dates like 2024-00-00 when its sql_mode allows them: shown as they are,
  // never lost, never turned into another date.
  const std::pair<FieldType, const char *> odd[] = {{FieldType::ftDate, "2024-00-00"},
                                                    {FieldType::ftTime, "10:61"},
                                                    {FieldType::ftTimeStamp, "2024-13-01 00:00:00"},
                                                    {FieldType::ftTimeStampOffset, "2024-02-30 00:00:00+00"}};
  for (const auto &[type, text] : odd) {
    SCOPED_TRACE(text);
    Dataset ds({Def("v", type)});
    ds.append_from_text(0, "rolled back");  // an odd value of a dropped row leaves nothing behind
    ds.rollback_row();
    ds.append_from_text(0, text);
    ds.commit_row();
    ds.append_null(0);
    ds.commit_row();
    EXPECT_EQ(ds.as_string(0, 0), text);
    EXPECT_TRUE(ds.is_null(1, 0));
    const Dataset copy = ds.copy_rows({1, 0});
    EXPECT_EQ(copy.as_string(1, 0), text);
    EXPECT_EQ(copy.as_string(0, 0), "");
    Dataset by_column = ds.clone_structure();
    by_column.append_column_from(0, ds, 0, {1, 0, 0});
    by_column.commit_rows(3);
    EXPECT_TRUE(by_column.is_null(0, 0));
    EXPECT_EQ(by_column.as_string(1, 0), text);
    EXPECT_EQ(by_column.as_string(2, 0), text);
  }
}

TEST(Dataset, NullIsDistinctFromEmptyAndZero) {
  Dataset ds({Def("t", FieldType::ftWideString), Def("i", FieldType::ftInteger), Def("d", FieldType::ftDate)});
  ds.append_null(0);
  ds.append_null(1);
  ds.append_null(2);
  ds.commit_row();
  ds.append_text(0, "");
  ds.append_int(1, 0);
  ds.append_from_text(2, "1970-01-01");
  ds.commit_row();
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(ds.is_null(0, c));
    EXPECT_FALSE(ds.is_null(1, c));
  }
  EXPECT_EQ(ds.as_string(1, 0), "");
  EXPECT_EQ(ds.as_string(1, 1), "0");
  EXPECT_EQ(ds.as_date(1, 2), 0);
}

TEST(Dataset, RollbackDropsAHalfBuiltRowOnly) {
  Dataset ds = SixColumns();
  ds.append_int(0, 1);
  ds.append_int(1, 2);
  ds.append_text(2, "3.50");
  ds.append_text(3, "kept");
  ds.append_from_text(4, "2024-01-01 00:00:00");
  ds.append_bool(5, true);
  ds.commit_row();
  ds.append_int(0, 9);
  ds.append_int(1, 9);
  ds.append_text(2, "9.99");
  ds.append_text(3, "half");
  ds.rollback_row();
  ds.append_int(0, 2);
  ds.append_int(1, 3);
  ds.append_text(2, "4.25");
  ds.append_text(3, "next");
  ds.append_null(4);
  ds.append_bool(5, false);
  ds.commit_row();
  ASSERT_EQ(ds.row_count(), 2);
  EXPECT_EQ(ds.as_string(0, 3), "kept");
  EXPECT_EQ(ds.as_string(1, 3), "next");
  EXPECT_EQ(ds.as_string(1, 2), "4.25");
  EXPECT_EQ(ds.as_string(1, 5), "False");
}

TEST(Dataset, CursorCopiesAndOtherThreads) {
  Dataset ds = SixColumns();
  for (int r = 0; r < 5; ++r) {
    ds.append_int(0, r);
    ds.append_int(1, r * 10);
    ds.append_text(2, std::to_string(r) + ".5");
    ds.append_text(3, "row " + std::to_string(r));
    ds.append_timestamp(4, r * 1000000LL);
    ds.append_bool(5, r % 2 == 0);
    ds.commit_row();
  }
  const Dataset picked = ds.copy_rows({4, 1});
  ASSERT_EQ(picked.row_count(), 2);
  EXPECT_EQ(picked.as_string(0, 3), "row 4");
  EXPECT_EQ(picked.as_string(1, 2), "1.5");

  // Moved to another thread, read there, moved back: plain data.
  Dataset moved = std::move(ds);
  std::string seen;
  std::thread reader([&] {
    for (moved.First(); !moved.Eof(); moved.Next()) seen += moved.FieldByName("T").AsString() + ";";
  });
  reader.join();
  EXPECT_EQ(seen, "row 0;row 1;row 2;row 3;row 4;");
  moved.SetRecNo(2);
  EXPECT_EQ(moved.FieldByName("n").AsFloat(), 2.5);
  EXPECT_EQ(moved.FieldByName("b").AsLargeInt(), 20);
  EXPECT_TRUE(moved.FieldByName("f").AsBoolean());
  EXPECT_EQ(moved.FieldByName("ts").AsString(), "1970-01-01 00:00:02");
  EXPECT_THROW(moved.FieldByName("nosuch"), dbc::Exception);
  EXPECT_FALSE(moved.FindField("nosuch").has_value());
}

TEST(Dataset, MillionRowsOfSixColumnsStayWellUnder200BytesPerRow) {
  Dataset ds = SixColumns();
  const std::int64_t rows = 1000000;
  for (std::int64_t r = 0; r < rows; ++r) {
    ds.append_int(0, r);
    ds.append_int(1, r * 1000003);
    ds.append_text(2, "12345.67");
    ds.append_text(3, "abcdefghijklmnopqrst");
    ds.append_timestamp(4, r * 1000000);
    ds.append_bool(5, r & 1);
    ds.commit_row();
  }
  EXPECT_LT(ds.memory_bytes() / rows, 200u) << ds.memory_bytes() / rows << " bytes per row";
  EXPECT_EQ(ds.as_string(rows - 1, 3), "abcdefghijklmnopqrst");
}

// Rows are kept in chunks: values, nulls and text offsets must read back the same on
// both sides of every chunk boundary, after a rollback there, and once a chunk's texts
// outgrow narrow offsets.
// Texts and bytes of a row of texts: every length around the short copy's limits, empty
// ones, nulls, long ones between short ones of a group, and a first chunk whose
// characters grow as it fills; each reads back byte for byte.
TEST(Dataset, RowTextsOfEveryLengthReadBackByteForByte) {
  Dataset ds({Def("t", FieldType::ftWideString), Def("x", FieldType::ftBlob), Def("i", FieldType::ftInteger)});
  auto text_of = [](std::int64_t r, int c) {
    const std::size_t n = r % 97 == 50 ? 300 : static_cast<std::size_t>((r + c) % 21);  // 0..20, now and then 300
    std::string t(n, '\0');
    for (std::size_t k = 0; k < n; ++k) t[k] = static_cast<char>((r * 31 + static_cast<std::int64_t>(k) * 7 + c) % 256);
    return t;
  };
  auto is_null = [](std::int64_t r, int c) { return (r + c) % 13 == 0; };
  const std::int64_t rows = 2600;
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::string t = text_of(r, 0), x = text_of(r, 1), i = std::to_string(r);
    const char *values[] = {is_null(r, 0) ? nullptr : t.data(), is_null(r, 1) ? nullptr : x.data(), i.c_str()};
    const unsigned long lengths[] = {t.size(), x.size(), i.size()};
    ds.append_row_from_texts(values, lengths);
  }
  ASSERT_EQ(ds.row_count(), rows);
  for (std::int64_t r = 0; r < rows; ++r) {
    for (int c = 0; c < 2; ++c) {
      ASSERT_EQ(ds.is_null(r, c), is_null(r, c)) << r << ' ' << c;
      if (!is_null(r, c)) {
        ASSERT_EQ(ds.as_text(r, c), text_of(r, c)) << r << ' ' << c;
      }
    }
    ASSERT_EQ(ds.as_int64(r, 2), r);
  }
}

TEST(Dataset, EveryKindReadsBackAcrossChunkBoundaries) {
  Dataset ds({Def("b", FieldType::ftBoolean), Def("i", FieldType::ftInteger), Def("l", FieldType::ftLargeint),
              Def("f", FieldType::ftFloat), Def("d", FieldType::ftDate), Def("tm", FieldType::ftTime),
              Def("ts", FieldType::ftTimeStamp), Def("tz", FieldType::ftTimeStampOffset),
              Def("t", FieldType::ftWideMemo), Def("x", FieldType::ftBlob), Def("s", FieldType::ftWideString)});
  const int cols = ds.field_count();
  const std::int64_t rows = 3000;
  auto text_of = [](std::int64_t r) {
    // Now and then a value long enough to push its chunk past 64 KB of characters.
    return r % 700 == 5 ? std::string(40000, static_cast<char>('a' + r % 26)) : "v" + std::to_string(r);
  };
  // Short texts with one of 300 characters now and then: too long for one-byte ends, not
  // for 16-bit offsets.
  auto short_of = [](std::int64_t r) { return r % 300 == 7 ? std::string(300, 's') : std::to_string(r); };
  auto is_null = [](std::int64_t r, int c) { return (r * 7 + c) % 11 == 0; };
  auto append = [&](std::int64_t r) {
    for (int c = 0; c < cols; ++c) {
      if (is_null(r, c)) {
        ds.append_null(c);
        continue;
      }
      switch (c) {
        case 0: ds.append_bool(c, r % 3 == 0); break;
        case 1: ds.append_int(c, -r); break;
        case 2: ds.append_int(c, r * 1000000007LL); break;
        case 3: ds.append_double(c, r / 4.0); break;
        case 4: ds.append_date(c, static_cast<std::int32_t>(r)); break;
        case 5: ds.append_time(c, r * 1000); break;
        case 6: ds.append_timestamp(c, r * 86400000000LL); break;
        case 7: ds.append_timestamp_offset(c, r, static_cast<std::int32_t>(r % 50) * 60); break;
        case 8: ds.append_text(c, text_of(r)); break;
        case 9: {
          // Written straight into the store, one byte too many, then shortened.
          char *p = ds.append_text_space(c, 4);
          std::memcpy(p, "\x01\x02\x03\xff", 4);
          p[3] = static_cast<char>(r & 0xff);
          if (r % 2) ds.shrink_last_text(c, 3);
          break;
        }
        case 10: ds.append_text(c, short_of(r)); break;
      }
    }
    ds.commit_row();
  };
  for (std::int64_t r = 0; r < rows; ++r) {
    // A half-built row at a chunk boundary, just past one and at the start of a group of
    // short texts is dropped without a trace: garbage with nulls everywhere, then the real row.
    if (r == 1024 || r == 2049 || r == 2064) {
      for (int c = 0; c < cols; ++c) ds.append_null(c);
      ds.rollback_row();
      ds.append_null(0);
      ds.append_int(1, 99);
      ds.rollback_row();
    }
    append(r);
  }
  auto check = [&](const Dataset &d) {
    ASSERT_EQ(d.row_count(), rows);
    for (std::int64_t r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
        ASSERT_EQ(d.is_null(r, c), is_null(r, c));
        if (is_null(r, c)) continue;
        switch (c) {
          case 0: ASSERT_EQ(d.as_bool(r, c), r % 3 == 0); break;
          case 1: ASSERT_EQ(d.as_int64(r, c), -r); break;
          case 2: ASSERT_EQ(d.as_int64(r, c), r * 1000000007LL); break;
          case 3: ASSERT_EQ(d.as_double(r, c), r / 4.0); break;
          case 4: ASSERT_EQ(d.as_date(r, c), r); break;
          case 5: ASSERT_EQ(d.as_time(r, c), r * 1000); break;
          case 6: ASSERT_EQ(d.as_timestamp(r, c), r * 86400000000LL); break;
          case 7:
            ASSERT_EQ(d.as_timestamp(r, c), r);
            ASSERT_EQ(d.offset_seconds(r, c), (r % 50) * 60);
            break;
          case 8: ASSERT_EQ(d.as_text(r, c), text_of(r)); break;
          case 9: {
            std::string want("\x01\x02\x03", 3);
            if (r % 2 == 0) want += static_cast<char>(r & 0xff);
            ASSERT_EQ(d.as_text(r, c), want);
            break;
          }
          case 10: ASSERT_EQ(d.as_text(r, c), short_of(r)); break;
        }
      }
    }
  };
  check(ds);
  ds.shrink_to_fit();
  check(Dataset(ds));
  // The same rows built a column at a time (a catalog's layout is filled so).
  Dataset by_columns = ds.clone_structure();
  std::vector<std::int64_t> all(static_cast<std::size_t>(rows));
  std::iota(all.begin(), all.end(), 0);
  for (int c = 0; c < cols; ++c) by_columns.append_column_from(c, ds, c, all);
  by_columns.commit_rows(rows);
  check(by_columns);
  EXPECT_THROW(by_columns.append_column_from(1, ds, 8, all), dbc::Exception);  // an integer from texts
  const Dataset picked = ds.copy_rows({2999, 1023, 1024, 0, 705});
  EXPECT_EQ(picked.as_text(1, 8), "v1023");
  EXPECT_EQ(picked.as_text(2, 8), "v1024");
  EXPECT_EQ(picked.as_text(4, 8), text_of(705));
  EXPECT_EQ(picked.is_null(4, 8), is_null(705, 8));
  EXPECT_EQ(picked.as_int64(0, 2), 2999 * 1000000007LL);
}

TEST(Dataset, ShortTextsCostLittleMoreThanTheirCharacters) {
  Dataset ds({Def("t", FieldType::ftWideString)});
  const std::int64_t rows = 100000;
  for (std::int64_t r = 0; r < rows; ++r) {
    ds.append_text(0, "val " + std::to_string(r % 100000 + 100000));  // 10 characters
    ds.commit_row();
  }
  ds.shrink_to_fit();
  EXPECT_LE(ds.memory_bytes(), static_cast<std::size_t>(rows * 13)) << ds.memory_bytes() / rows << " bytes per row";
}

TEST(Errors, KindsAndTheirDisplayNames) {
  EXPECT_STREQ(dbc::error_kind_name(dbc::ErrorKind::UniqueKeyViolated), "Unique Key Violated");
  EXPECT_STREQ(dbc::error_kind_name(8), " User password expired");
  EXPECT_STREQ(dbc::error_kind_name(14), "Invalid parameters");
  EXPECT_STREQ(dbc::error_kind_name(15), "Other");
  const std::pair<const char *, dbc::ErrorKind> states[] = {
      {"23505", dbc::ErrorKind::UniqueKeyViolated}, {"23503", dbc::ErrorKind::ForeignKeyViolated},
      {"42P01", dbc::ErrorKind::ObjectNotExists},   {"42S02", dbc::ErrorKind::ObjectNotExists},
      {"28P01", dbc::ErrorKind::UserPasswordInvalid}, {"57014", dbc::ErrorKind::CommandAborted},
      {"08006", dbc::ErrorKind::ServerGone},        {"42601", dbc::ErrorKind::Other},
      {"", dbc::ErrorKind::Other},
  };
  for (const auto &[state, kind] : states) EXPECT_EQ(dbc::error_kind_from_sqlstate(state), kind) << state;

  // Every database error is one of the system's exceptions.
  try {
    throw dbc::Error::make(dbc::kErrorNoResultSet, "no result set");
  } catch (const dbc::Exception &e) {
    EXPECT_EQ(e.message(), "no result set");
  }
}

TEST(ParamMarkers, RewrittenOutsideQuotesCommentsAndCasts) {
  dbc::MarkerSyntax pg;
  pg.style = dbc::ParamStyle::Dollar;
  pg.dollar_quotes = true;
  dbc::MarkerSyntax my;
  my.backslash_escapes = true;
  my.hash_comments = true;
  my.backquotes = true;
  struct Case {
    const dbc::MarkerSyntax *syntax;
    const char *in;
    const char *out;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {&pg, "select :a, :b, :A", "select $1, $2, $1", {"a", "b", "A"}},
      {&pg, "select ':x', \":y\", x::text, $$ :z $$, $f$ :w $f$ -- :c\n/* :d */ :e",
       "select ':x', \":y\", x::text, $$ :z $$, $f$ :w $f$ -- :c\n/* :d */ $1", {"e"}},
      {&pg, "select a[1:2] from t where $1 = :p", "select a[1:2] from t where $1 = $1", {"p"}},
      {&my, "select 'it\\'s :no', `:no`, :yes # :no", "select 'it\\'s :no', `:no`, ? # :no", {"yes"}},
      {&my, "insert into t values (:a, :b, :a)", "insert into t values (?, ?, ?)", {"a", "b", "a"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    std::vector<std::string> names;
    EXPECT_EQ(dbc::rewrite_param_markers(c.in, *c.syntax, names), c.out);
    EXPECT_EQ(names, c.names);
  }
}

TEST(Registry, KnowsEveryEngineIgnoringCaseAndOracleFailsClearly) {
  auto &reg = dbc::DriverRegistry::instance();
  for (const char *id : {"pg", "MYSQL", "fb", "mssql", "ORA"}) EXPECT_NE(reg.find(id), nullptr) << id;
  EXPECT_EQ(reg.find("ODBC"), nullptr);
  EXPECT_EQ(reg.find("PG")->rdbms_kind(), 11);
  EXPECT_EQ(dbc::rdbms_kind_of("mysql"), 4);

  dbc::Params p;
  p.set("DriverID", "Ora");
  p.set("Password", "Secret-pw");
  dbc::Connection c(p);
  try {
    c.open();
    FAIL() << "Oracle connected";
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.message(), "Oracle client library is not available on this platform");
  }
  dbc::Connection unknown(p, "NoSuchEngine");
  EXPECT_THROW(unknown.open(), dbc::Error);
}

TEST(Params, NamesIgnoreCaseAndLinesParse) {
  dbc::Params p = dbc::Params::from_lines({"Server=db1", "port=5432", "OSAuthent=Yes", "Password=a=b;c"});
  EXPECT_EQ(p.value("SERVER"), "db1");
  EXPECT_EQ(p.int_value("Port"), 5432);
  EXPECT_TRUE(p.bool_value("osauthent"));
  EXPECT_EQ(p.value("password"), "a=b;c");
  p.set("server", "db2");
  EXPECT_EQ(p.items().front().first, "Server");
  EXPECT_EQ(p.value("Server"), "db2");
}

}  // namespace
