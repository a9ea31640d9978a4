// A JSON file written by an export reads back into the same rows: one table of every
// common type per engine, with the ends of each type's range (numbers past a double's,
// 64-bit BIT values, the zero YEAR), goes out to JSON and back into a table of the same
// shape. The rows are compared as the program reads them and, where a client is at
// hand, as psql -At and mariadb -B print them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/test_clients.h"
#include "support/test_names.h"
#include "support/test_targets.h"
#include "transfer/transfer_test_support.h"
#include "transporter/SQL.Tasks.DataTransporter.h"

namespace {

using zelqo_test::Engine;
using TF = TSQLTaskDataTransporterFormat;

struct Column {
  const char *type;
  std::vector<const char *> values;  // SQL expressions, one per row
};

// Rows: the low end, the high end, an everyday value, NULL, an odd one.
std::vector<Column> Columns(Engine e) {
  switch (e) {
    case Engine::PG:
      return {
          {"smallint", {"-32768", "32767", "7", "null", "0"}},
          {"integer", {"-2147483648", "2147483647", "7", "null", "0"}},
          {"bigint", {"-9223372036854775808", "9223372036854775807", "7", "null", "0"}},
          {"numeric",
           {"('-' || repeat('9', 400) || '.' || repeat('9', 60))::numeric", "repeat('9', 400)::numeric", "12.50",
            "null", "'NaN'"}},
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
          {"char(5)", {"'ab'", "'abcde'", "''", "null", "'é'"}},
          {"varchar(20)", {"''", "'h\xC3\xA9llo \xF0\x9F\x98\x80'", "'a;b'", "null", "E'tab\\there'"}},
          {"text", {"''", "repeat('x', 5000)", "E'two\\nlines \"q\"'", "null", "'\\'"}},
          {"bytea", {"'\\x'", "'\\xdeadbeef00ff'", "'abc'", "null", "'\\x00'"}},
          {"uuid", {"'00000000-0000-0000-0000-000000000000'", "'ffffffff-ffff-ffff-ffff-ffffffffffff'",
                    "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "null", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12'"}},
          {"jsonb", {"'{}'", "'{\"a\": [1, 2.50, null]}'", "'\"x\"'", "null", "'1e400'"}},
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
          {"time(6)", {"'-838:59:59'", "'838:59:59'", "'13:05:09.123456'", "null", "'-00:00:01.5'"}},
          {"year", {"1901", "2155", "2024", "null", "0"}},
          {"char(5)", {"'ab'", "'abcde'", "''", "null", "'\xC3\xA9'"}},
          {"varchar(40)", {"''", "'h\xC3\xA9llo \xF0\x9F\x98\x80'", "'a;b'", "null", "'tab\\there'"}},
          {"text", {"''", "repeat('x', 5000)", "'two\\nlines'", "null", "'back\\\\slash'"}},
          {"enum('a','b c')", {"'a'", "'b c'", "'a'", "null", "'b c'"}},
          {"set('a','b','c')", {"''", "'a,b,c'", "'b'", "null", "'a,c'"}},
          {"varbinary(10)", {"''", "x'deadbeef00ff'", "'abc'", "null", "x'00'"}},
          {"blob", {"''", "repeat(x'ff', 3000)", "'abc'", "null", "x'00'"}},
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
          {"boolean", {"false", "true", "true", "null", "false"}},
          {"date", {"'0001-01-01'", "'9999-12-31'", "'2024-02-29'", "null", "'1858-11-17'"}},
          {"time", {"'00:00:00'", "'23:59:59.9999'", "'13:05:09.25'", "null", "'12:00'"}},
          {"timestamp",
           {"'0001-01-01 00:00:00'", "'9999-12-31 23:59:59.9999'", "'2024-02-29 13:05:09.25'", "null",
            "'1858-11-17 00:00:00'"}},
          {"char(5)", {"'ab'", "'abcde'", "''", "null", "'x'"}},
          {"varchar(20) character set utf8", {"''", "'twenty characters..'", "'a;b'", "null", "' lead'"}},
          {"blob sub_type text character set utf8", {"''", "'memo'", "'a;b'", "null", "'x'"}},
          {"blob sub_type binary", {"x''", "x'deadbeef00ff'", "'abc'", "null", "x'00'"}},
      };
  }
  return {};
}

class JsonTypes : public transfer_test::EngineTransferTest {
 protected:
  void SetUp() override {
    OpenEngine("json.fdb");
    if (HasFatalFailure() || IsSkipped()) return;
    const std::string pid = std::to_string(QCoreApplication::applicationPid());
    src_ = "js_src_" + pid;
    dst_ = "js_dst_" + pid;
    DropQuietly({src_, dst_});
    columns_ = Columns(GetParam().engine);
    std::string ddl = " (rn integer not null primary key";
    for (std::size_t i = 0; i < columns_.size(); ++i) ddl += ", c" + std::to_string(i) + " " + columns_[i].type;
    ddl += ")";
    Run("create table " + src_ + ddl);
    Run("create table " + dst_ + ddl);
    for (std::size_t r = 0; r < columns_.front().values.size(); ++r) {
      std::string insert = "insert into " + src_ + " values (" + std::to_string(r + 1);
      for (const Column &c : columns_) insert += std::string(", ") + c.values[r];
      Run(insert + ")");
    }
  }
  void TearDown() override {
    if (conn_ && conn_->connected()) DropQuietly({src_, dst_});
  }

  std::string Ordered(const std::string &t) const { return "select * from " + t + " order by rn"; }
  // The target table holds the rows of the source, as the program and the client read them.
  void Compare();

  // What the engine's own client prints for the rows of a table.
  std::string ClientRows(const std::string &aTable) {
    const std::string sql = dir_.file("rows.sql");
    switch (GetParam().engine) {
      case Engine::PG:
        zelqo_test::WriteTextFile(sql, Ordered(aTable) + ";\n");
        return zelqo_test::CommandOutput(zelqo_test::PsqlCommand(zelqo_test::PostgresServer()) +
                                         " -q -At -v ON_ERROR_STOP=1 -P null='<NULL>' -f " + sql);
      case Engine::MySQL: {
        // BIT values as numbers: the client prints their raw bytes.
        std::string select = "select rn";
        for (std::size_t i = 0; i < columns_.size(); ++i)
          select += std::string(", ") + (std::string(columns_[i].type).rfind("bit", 0) == 0 ? "c" + std::to_string(i) + " + 0"
                                                                                            : "c" + std::to_string(i));
        zelqo_test::WriteTextFile(sql, select + " from " + aTable + " order by rn;\n");
        const zelqo_test::ServerConfig server = zelqo_test::MariaServer();
        return zelqo_test::CommandOutput(zelqo_test::MariadbCommand(server) + " -B -N " + server.database + " < " + sql);
      }
      case Engine::FB: return {};
    }
    return {};
  }

  std::string src_, dst_;
  std::vector<Column> columns_;
};

// CSV and a move from table to table go the same way, so a value that only the table
// writer turns (BIT, YEAR) is tried on every road into a table.
TEST_P(JsonTypes, AnExportReadsBackIntoTheSameRows) {
  for (const TF format : {TF::tfFileJSON, TF::tfFileCSV}) {
    SCOPED_TRACE(format == TF::tfFileJSON ? "JSON" : "CSV");
    Run("delete from " + dst_);
    const QString file = QString::fromStdString(dir_.file(format == TF::tfFileJSON ? "rows.json" : "rows.csv"));
    auto out = transfer_test::RunTransfer(QuerySide(Ordered(src_)), FileSide(format, file));
    ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();

    auto in = transfer_test::RunTransfer(FileSide(format, file), TableSide(dst_));
    ASSERT_TRUE(in->Success) << in->ErrMsg.toStdString();

    Compare();
  }
  SCOPED_TRACE("table to table");
  Run("delete from " + dst_);
  auto moved = transfer_test::RunTransfer(TableSide(src_), TableSide(dst_));
  ASSERT_TRUE(moved->Success) << moved->ErrMsg.toStdString();
  Compare();
}

void JsonTypes::Compare() {
  const auto source_rows = zelqo_test::Cells(Select(Ordered(src_)));
  const auto target_rows = zelqo_test::Cells(Select(Ordered(dst_)));
  ASSERT_EQ(target_rows.size(), source_rows.size());
  for (std::size_t r = 0; r < source_rows.size(); ++r) {
    for (std::size_t c = 1; c < source_rows[r].size(); ++c)
      EXPECT_EQ(target_rows[r][c], source_rows[r][c]) << "row " << r + 1 << ", " << columns_[c - 1].type;
  }
  if (GetParam().engine != Engine::FB) {
    const std::string client = ClientRows(src_);
    EXPECT_FALSE(client.empty());
    EXPECT_EQ(ClientRows(dst_), client);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, JsonTypes, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

}  // namespace
