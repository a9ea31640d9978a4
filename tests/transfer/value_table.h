#pragma once
// The value table of each engine: one column of every common type, with the ends of
// each type's range (numbers past a double's, 64-bit BIT values, the zero YEAR and
// date, infinite timestamps), NULLs and odd texts; a fixture makes it and an empty
// copy of the same shape, and compares the copy with it as the program reads them and
// as the engine's own client (psql -At, mariadb -B, isql-fb) prints them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "support/test_clients.h"
#include "support/test_targets.h"
#include "transfer/transfer_test_support.h"

namespace transfer_test {

using zelqo_test::Engine;

struct ValueColumn {
  const char *type;
  std::vector<const char *> values;  // SQL expressions, one per row
  // Whether a fixed-width file holds its values: it cannot tell an empty text from
  // NULL, nor keep line breaks, outer blanks or a value wider than the column's size.
  bool fixedWidth = true;
};

// Rows: the low end, the high end, an everyday value, NULL, an odd one.
inline std::vector<ValueColumn> ValueColumns(Engine e) {
  switch (e) {
    case Engine::PG:
      return {
          {"smallint", {"-32768", "32767", "7", "null", "0"}},
          {"integer", {"-2147483648", "2147483647", "7", "null", "0"}},
          {"bigint", {"-9223372036854775808", "9223372036854775807", "7", "null", "0"}},
          {"numeric",
           {"('-' || repeat('9', 400) || '.' || repeat('9', 60))::numeric", "repeat('9', 400)::numeric", "12.50",
            "null", "'NaN'"}, false},
          {"numeric(38,10)", {"-0.0000000001", "9999999999999999999999999999.9999999999", "0", "null", "1.5"}},
          {"real", {"'-3.4028235e38'", "'3.4028235e38'", "1.1", "null", "'1.4e-45'"}},
          {"double precision",
           {"'-1.7976931348623157e308'", "'1.7976931348623157e308'", "0.1", "null", "'4.9e-324'"}},
          {"double precision", {"'-Infinity'", "'Infinity'", "-0.5", "null", "'NaN'"}},
          {"boolean", {"false", "true", "true", "null", "false"}},
          {"date", {"'0001-01-01'", "'9999-12-31'", "'2024-02-29'", "null", "'1970-01-01'"}},
          {"time", {"'00:00'", "'24:00:00'", "'13:05:09.123456'", "null", "'23:59:59.999999'"}},
          {"timestamp",
           {"'0001-01-01 00:00:00'", "'9999-12-31 23:59:59.999999'", "'2024-02-29 13:05:09.25'", "null",
            "'1970-01-01'"}},
          {"timestamp", {"'-infinity'", "'infinity'", "'1969-12-31 23:59:59.5'", "null", "'1900-01-01'"}},
          {"char(5)", {"'ab'", "'abcde'", "''", "null", "'é'"}, false},
          {"varchar(20)", {"''", "'h\xC3\xA9llo \xF0\x9F\x98\x80'", "'a;b'", "null", "E'tab\\there'"}, false},
          {"text", {"''", "repeat('x', 5000)", "E'two\\nlines \"q\"'", "null", "'\\'"}, false},
          {"bytea", {"'\\x'", "'\\xdeadbeef00ff'", "'abc'", "null", "'\\x00'"}, false},
          {"uuid", {"'00000000-0000-0000-0000-000000000000'", "'ffffffff-ffff-ffff-ffff-ffffffffffff'",
                    "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "null", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12'"}},
          {"jsonb", {"'{}'", "'{\"a\": [1, 2.50, null]}'", "'\"x\"'", "null", "'1e400'"}, false},
      };
    case Engine::MySQL:
      return {
          {"tinyint", {"-128", "127", "7", "null", "0"}},
          {"tinyint unsigned", {"0", "255", "7", "null", "1"}},
          {"smallint", {"-32768", "32767", "7", "null", "0"}},
          {"int", {"-2147483648", "2147483647", "7", "null", "0"}},
          {"int unsigned", {"0", "4294967295", "7", "null", "1"}},
          {"bigint", {"-9223372036854775808", "9223372036854775807", "7", "null", "0"}},
          {"bigint unsigned", {"0", "18446744073709551615", "7", "null", "9223372036854775808"}},
          {"bit(64)", {"b'0'", "b'1111111111111111111111111111111111111111111111111111111111111111'", "b'101'",
                       "null", "b'1000000000000000000000000000000000000000000000000000000000000000'"}},
          {"bit(1)", {"b'0'", "b'1'", "b'1'", "null", "b'0'"}},
          {"bit(10)", {"b'0'", "b'1111111111'", "b'101'", "null", "b'1000000000'"}},
          {"float", {"-3.40282e38", "3.40282e38", "1.1", "null", "1.17549e-38"}},
          {"double", {"-1.7976931348623157e308", "1.7976931348623157e308", "0.1", "null", "2.2250738585072014e-308"}},
          {"decimal(65,30)",
           {"-99999999999999999999999999999999999.999999999999999999999999999999",
            "99999999999999999999999999999999999.999999999999999999999999999999", "12.5", "null",
            "0.000000000000000000000000000001"}},
          {"date", {"'1000-01-01'", "'9999-12-31'", "'2024-02-29'", "null", "'1970-01-01'"}},
          {"datetime(6)",
           {"'1000-01-01 00:00:00'", "'9999-12-31 23:59:59.999999'", "'2024-02-29 13:05:09.25'", "null",
            "'1970-01-01 00:00:00'"}},
          {"datetime",
           {"'0000-00-00 00:00:00'", "'9999-12-31 23:59:59'", "'1969-12-31 23:59:59'", "null", "'1000-01-01'"}},
          {"time(6)", {"'-838:59:59'", "'838:59:59'", "'13:05:09.123456'", "null", "'-00:00:01.5'"}},
          {"year", {"1901", "2155", "2024", "null", "0"}},
          {"char(5)", {"'ab'", "'abcde'", "''", "null", "'\xC3\xA9'"}, false},
          {"varchar(40)", {"''", "'h\xC3\xA9llo \xF0\x9F\x98\x80'", "'a;b'", "null", "'tab\\there'"}, false},
          {"text", {"''", "repeat('x', 5000)", "'two\\nlines'", "null", "'back\\\\slash'"}, false},
          {"enum('a','b c')", {"'a'", "'b c'", "'a'", "null", "'b c'"}},
          {"set('a','b','c')", {"''", "'a,b,c'", "'b'", "null", "'a,c'"}, false},
          {"varbinary(10)", {"''", "x'deadbeef00ff'", "'abc'", "null", "x'00'"}, false},
          {"blob", {"''", "repeat(x'ff', 3000)", "'abc'", "null", "x'00'"}, false},
      };
    case Engine::FB:
      return {
          {"smallint", {"-32768", "32767", "7", "null", "0"}},
          {"integer", {"-2147483648", "2147483647", "7", "null", "0"}},
          {"bigint", {"-9223372036854775808", "9223372036854775807", "7", "null", "0"}},
          {"numeric(18,4)", {"-922337203685477.5807", "922337203685477.5807", "12.5", "null", "0"}},
          {"decimal(9,3)", {"-999999.999", "999999.999", "0.001", "null", "0"}},
          {"float", {"-3.4e38", "3.4e38", "1.1", "null", "1.1754944e-38"}},
          {"double precision", {"-1.7976931348623157e308", "1.7976931348623157e308", "0.1", "null", "1e-300"}},
          // The largest floats, whose shortest digits lie beyond them; doubles whose
          // digits the engine would read as a neighbour (17 of them; a power of ten
          // beyond 10^22).
          {"float", {"-3.4028234e38", "3.4028234e38", "1e-45", "null", "0"}},
          {"double precision",
           {"sin(2e0) * 1000", "0.1e0 + 0.2e0", "exp(-690e0) * 1.2345678901234567e0", "null", "1e22 * 3.3e0"}},
          {"boolean", {"false", "true", "true", "null", "false"}},
          {"date", {"'0001-01-01'", "'9999-12-31'", "'2024-02-29'", "null", "'1858-11-17'"}},
          {"time", {"'00:00:00'", "'23:59:59.9999'", "'13:05:09.25'", "null", "'12:00'"}},
          {"timestamp",
           {"'0001-01-01 00:00:00'", "'9999-12-31 23:59:59.9999'", "'2024-02-29 13:05:09.25'", "null",
            "'1858-11-17 00:00:00'"}},
          {"char(5)", {"'ab'", "'abcde'", "''", "null", "'x'"}, false},
          {"varchar(20) character set utf8", {"''", "'twenty characters..'", "'a;b'", "null", "' lead'"}, false},
          {"blob sub_type text character set utf8", {"''", "'memo'", "'a;b'", "null", "'x'"}, false},
          {"blob sub_type binary", {"x''", "x'deadbeef00ff'", "'abc'", "null", "x'00'"}, false},
          // A UUID, kept as 16 bytes and shown as its text.
          {"char(16) character set octets",
           {"x'00000000000000000000000000000000'", "x'FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF'",
            "char_to_uuid('A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11')", "null", "x'0102030405060708090A0B0C0D0E0F10'"}},
      };
  }
  return {};
}

class ValueTableTest : public EngineTransferTest {
 protected:
  void SetUp() override {
    OpenEngine("values.fdb");
    if (HasFatalFailure() || IsSkipped()) return;
    const std::string pid = std::to_string(QCoreApplication::applicationPid());
    src_ = "vt_src_" + pid;
    dst_ = "vt_dst_" + pid;
    DropQuietly({src_, dst_});
    columns_ = ValueColumns(GetParam().engine);
    std::string ddl = " (rn integer not null primary key";
    for (std::size_t i = 0; i < columns_.size(); ++i) ddl += ", c" + std::to_string(i) + " " + columns_[i].type;
    ddl += ")";
    Run("create table " + src_ + ddl);
    Run("create table " + dst_ + ddl);
    for (std::size_t r = 0; r < columns_.front().values.size(); ++r) {
      std::string insert = "insert into " + src_ + " values (" + std::to_string(r + 1);
      for (const ValueColumn &c : columns_) insert += std::string(", ") + c.values[r];
      Run(insert + ")");
    }
  }
  void TearDown() override {
    if (conn_ && conn_->connected()) DropQuietly({src_, dst_});
  }

  // The rows of a table in order; with aFixedWidth, only the columns a fixed-width file holds.
  std::string Ordered(const std::string &aTable, bool aFixedWidth = false) const {
    std::string select = "select rn";
    for (std::size_t i = 0; i < columns_.size(); ++i)
      if (!aFixedWidth || columns_[i].fixedWidth) select += ", c" + std::to_string(i);
    return select + " from " + aTable + " order by rn";
  }

  // The copy holds the rows of the source, as the program and the client read them.
  void Compare(bool aFixedWidth = false) {
    const auto source_rows = zelqo_test::Cells(Select(Ordered(src_, aFixedWidth)));
    const auto target_rows = zelqo_test::Cells(Select(Ordered(dst_, aFixedWidth)));
    ASSERT_EQ(target_rows.size(), source_rows.size());
    for (std::size_t r = 0; r < source_rows.size(); ++r)
      EXPECT_EQ(target_rows[r], source_rows[r]) << "row " << r + 1;
    const std::string client = ClientRows(src_, aFixedWidth);
    EXPECT_FALSE(client.empty());
    EXPECT_EQ(ClientRows(dst_, aFixedWidth), client);
  }

  // What the engine's own client prints for the rows of a table.
  std::string ClientRows(const std::string &aTable, bool aFixedWidth) {
    const std::string sql = dir_.file("rows.sql");
    std::string select = "select rn";
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (aFixedWidth && !columns_[i].fixedWidth) continue;
      const std::string c = "c" + std::to_string(i), type = columns_[i].type;
      // MariaDB prints BIT values as their raw bytes, isql-fb a BLOB as its identifier.
      if (GetParam().engine == Engine::MySQL && type.rfind("bit", 0) == 0) select += ", " + c + " + 0";
      else if (type == "blob sub_type binary") select += ", cast(" + c + " as varchar(8191) character set octets) " + c;
      else if (type.rfind("blob", 0) == 0 && GetParam().engine == Engine::FB) select += ", cast(" + c + " as varchar(8191)) " + c;
      else select += ", " + c;
    }
    select += " from " + aTable + " order by rn;\n";
    switch (GetParam().engine) {
      case Engine::PG:
        zelqo_test::WriteTextFile(sql, select);
        return zelqo_test::CommandOutput(zelqo_test::PsqlCommand(zelqo_test::PostgresServer()) +
                                         " -q -At -v ON_ERROR_STOP=1 -P null='<NULL>' -f " + sql);
      case Engine::MySQL: {
        zelqo_test::WriteTextFile(sql, select);
        const zelqo_test::ServerConfig server = zelqo_test::MariaServer();
        return zelqo_test::CommandOutput(zelqo_test::MariadbCommand(server) + " -B -N " + server.database + " < " + sql);
      }
      case Engine::FB:
        zelqo_test::WriteTextFile(sql, "set list on;\n" + select);
        return IsqlFb("-i " + sql);
    }
    return {};
  }

  // isql-fb on the test's embedded database file, which one process at a time may have
  // open: the test's own connection is closed meanwhile.
  std::string IsqlFb(const std::string &aArguments) {
    conn_->close();
    std::string out = zelqo_test::CommandOutput("isql-fb -q -bail -user SYSDBA " + aArguments + " " + fbFile_);
    conn_->open();
    return out;
  }

  std::string src_, dst_;
  std::vector<ValueColumn> columns_;
};

}  // namespace transfer_test
