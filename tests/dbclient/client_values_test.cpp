// Values read through the native client against the engines' own clients: one table of
// every common type per engine, with NULLs and the ends of each type's range, is read
// once through the driver (the text a result grid shows) and once by psql -At,
// mariadb -B or isql-fb, and every cell is compared. Where the texts differ only in
// how a client prints the same value, the column names that display form.
#include <gtest/gtest.h>

#include "dbclient/dbc.connection.h"
#include "support/test_clients.h"
#include "support/test_engines.h"

#include <cmath>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using Cell = std::optional<std::string>;  // nullopt: NULL
using Rows = std::vector<std::vector<Cell>>;

// How the program's text and the client's text of the same value are compared.
enum class Form {
  Same,         // equal text
  Bool,         // "True"/"False" against the client's t/f, 1/0 or <true>/<false>
  Hex,          // bytes against the client's hexadecimal text (psql \x..., hex())
  Exponent,     // MariaDB writes 3.4e38 where the program writes 3.4e+38
  Fraction,     // the client pads fractions of seconds with zeros (MariaDB (6), isql-fb)
  Double16,     // isql-fb prints doubles with 16 significant digits
  Number,       // the same number: MariaDB writes the zero year as 0000
  Unpadded,     // Firebird CHAR values are read without the blanks that pad them
  Offset,       // psql leaves out the minutes of a whole-hour zone offset (+00, not +00:00)
};

struct Column {
  // The column's SQL type in the create statement, also printed in each failure message for this
  // column.
  const char *type;
  std::vector<const char *> values;  // SQL expressions, one per row
  Form form = Form::Same;
  const char *client = nullptr;      // what the client selects instead of the column ("%s": its name)
};

// Column i is named "c" plus its index, so Name(3) is "c3"; Build, Select and ClientExpression all
// use this naming, and the key column rn stays outside it.
std::string Name(std::size_t i) { return "c" + std::to_string(i); }

std::string ClientExpression(const Column &c, std::size_t i) {
  // Without a client expression the client reads the bare column, just as the program does.
  if (!c.client) return Name(i);
  std::string e = c.client;
  const auto at = e.find("%s");
  // Only the first "%s" is replaced: "%s + 0" for column 8 gives "c8 + 0", which Select then
  // aliases back to c8.
  return e.replace(at, 2, Name(i));
}

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Each byte becomes two lowercase digits, high nibble first, so 0xDE gives "de", 'abc' gives
  // "616263" and no bytes give ""; the unsigned char keeps bytes above 0x7F from sign-extending.
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower of a negative char value is
  // undefined.
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Trailing zeros of a fraction of seconds, and a dot left alone, go.
std::string TrimFraction(std::string s) {
  // Only the first dot counts, and only the run of digits after it is trimmed, so a zone or other
  // text after the fraction stays: "13:05:09.250000" becomes "13:05:09.25".
  const auto dot = s.find('.');
  if (dot == std::string::npos) return s;
  auto end = dot + 1;
  while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
  auto keep = end;
  while (keep > dot + 1 && s[keep - 1] == '0') --keep;
  // When every fraction digit is zero the dot goes too: "00:00:00.0000" becomes "00:00:00".
  if (keep == dot + 1) keep = dot;
  return s.erase(keep, end - keep);
}

// A double's text rounded to 16 significant digits; read as a long double, so that the
// client's rounding of the largest double does not overflow.
std::string Rounded16(const std::string &text) {
  char buf[64];
  // "%.15Le" prints one digit before the point and fifteen after, sixteen significant digits:
  // "0.1" gives "1.000000000000000e-01", and 1.7976931348623157e308 rounds up to
  // 1.797693134862316e+308, above the largest double. Both sides pass through here, so texts that
  // differ only in digits past the sixteenth compare equal.
  std::snprintf(buf, sizeof buf, "%.15Le", std::strtold(text.c_str(), nullptr));
  return buf;
}

// The program's text in the client's display form, for comparing.
std::string AsClientShows(Form form, const std::string &program, const std::string &client) {
  // Maps the driver's text to the client's display form; ClientNormal reshapes the client's text,
  // and Compare expects the two results to be equal.
  switch (form) {
    case Form::Same: return program;
    case Form::Bool: {
      // Any text but "True" counts as false. The client's own text picks the spelling: t/f from
      // psql, 1/0 from a MariaDB bit(1) read as %s + 0, otherwise <true>/<false>.
      const bool on = program == "True";
      if (client == "t" || client == "f") return on ? "t" : "f";
      if (client == "1" || client == "0") return on ? "1" : "0";
      return on ? "<true>" : "<false>";
    }
    case Form::Hex: return Hex(program);
    case Form::Exponent: {
      std::string s = program;
      // Only a positive exponent carries a sign to drop: "3.4e+38" becomes "3.4e38", while
      // "1.17549e-38" stays as it is.
      const auto e = s.find("e+");
      if (e != std::string::npos) s.erase(e + 1, 1);
      return s;
    }
    // Fraction and Unpadded leave the driver's text unchanged; only the client's side is trimmed,
    // in ClientNormal.
    case Form::Fraction: return program;
    // stoll reads the leading number, so "0000" and "0" both become "0"; ClientNormal does the
    // same on the client's side.
    case Form::Number: return std::to_string(std::stoll(program));
    case Form::Offset: {
      std::string s = program;
      const auto zone = s.find_last_of("+-");
      // The three characters after the sign and hour must read ":00": "+00:00" becomes "+00" while
      // "+05:45" stays; taking the last sign skips the hyphens of the date.
      if (zone != std::string::npos && s.compare(zone + 3, 3, ":00") == 0) s.erase(zone + 3, 3);
      return s;
    }
    case Form::Double16: return Rounded16(program);
    case Form::Unpadded: return program;
  }
  // Reached only when form holds a value outside the enum.
  return program;
}

// Forms without a case here compare the client's text unchanged.
std::string ClientNormal(Form form, const std::string &client) {
  switch (form) {
    case Form::Hex: {
      std::string s = Lower(client);
      // psql prints bytea as "\x" followed by hex; lowercasing and dropping the prefix leave
      // "deadbeef00ff", and a bare "\x" leaves "" for no bytes. MariaDB's lower(hex()) output has
      // no prefix and passes through.
      return s.rfind("\\x", 0) == 0 ? s.substr(2) : s;
    }
    case Form::Fraction: return TrimFraction(client);
    case Form::Number: return std::to_string(std::stoll(client));
    case Form::Double16: return Rounded16(client);
    // Trailing blanks go: "ab   " becomes "ab"; an all-blank value gives npos, and npos + 1 wraps
    // to 0, so the result is "".
    case Form::Unpadded: return client.substr(0, client.find_last_not_of(' ') + 1);
    default: return client;
  }
}

// Build creates and fills the table and keeps its columns in columns_; Select, ProgramRows and
// Compare all read columns_, so Build must run first in each test.
class ClientValues : public zelqo_test::LiveConnectionTest {
 protected:
  void Build(const std::vector<Column> &columns, const std::string &table, const char *key_type = "integer") {
    columns_ = columns;
    table_ = table;
    // The key rn comes first and gets the 1-based row number, so "order by rn" returns rows in
    // insert order on both sides.
    std::string create = "create table " + table + " (rn " + key_type + " not null primary key";
    for (std::size_t i = 0; i < columns.size(); ++i) create += ", " + Name(i) + " " + columns[i].type;
    Run(create + ")");
    // The first column's value count sets the row count, so at least one column is needed; a
    // column with another count is reported by the check below.
    const std::size_t rows = columns.front().values.size();
    for (std::size_t r = 0; r < rows; ++r) {
      std::string insert = "insert into " + table + " values (" + std::to_string(r + 1);
      for (const Column &c : columns) {
        EXPECT_EQ(c.values.size(), rows) << c.type;
        insert += ", ";
        insert += c.values[r];
      }
      Run(insert + ")");
    }
  }

  std::string Select(bool client) const {
    std::string sql = "select ";
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (i) sql += ", ";
      // The client side selects its expression under the column's own name, so both sides return
      // the same columns in the same order.
      sql += client ? ClientExpression(columns_[i], i) + " as " + Name(i) : Name(i);
    }
    return sql + " from " + table_ + " order by rn";
  }

  Rows ProgramRows() {
    // The base class is named because Select(bool) here hides its Select.
    const dbc::Dataset ds = LiveConnectionTest::Select(Select(false));
    Rows rows;
    for (std::int64_t r = 0; r < ds.row_count(); ++r) {
      rows.emplace_back();
      for (int c = 0; c < ds.field_count(); ++c)
        rows.back().push_back(ds.is_null(r, c) ? Cell() : Cell(ds.as_string(r, c)));
    }
    return rows;
  }

  void Compare(const Rows &program, const Rows &client) {
    // Counts are asserted before the loops, which index both row sets and columns_ by the same
    // positions.
    ASSERT_EQ(program.size(), client.size());
    for (std::size_t r = 0; r < program.size(); ++r) {
      ASSERT_EQ(program[r].size(), columns_.size());
      ASSERT_EQ(client[r].size(), columns_.size()) << "row " << r + 1;
      for (std::size_t c = 0; c < columns_.size(); ++c) {
        const Column &col = columns_[c];
        const Cell &mine = program[r][c];
        const Cell &theirs = client[r][c];
        // NULL on one side only stops the comparison and prints both texts, with "NULL" in place
        // of the missing value.
        ASSERT_EQ(mine.has_value(), theirs.has_value())
            << col.type << " row " << r + 1 << ": " << mine.value_or("NULL") << " | " << theirs.value_or("NULL");
        if (!mine) continue;
        // The message names the type, the 1-based row and the SQL literal that was inserted.
        EXPECT_EQ(AsClientShows(col.form, *mine, *theirs), ClientNormal(col.form, *theirs))
            << col.type << " row " << r + 1 << " (" << col.values[r] << ")";
      }
    }
  }

  // Temporary folder for the client's SQL script and, in the Firebird test, the database file.
  zelqo_test::TempDir dir_;
  std::vector<Column> columns_;
  std::string table_;
};

TEST_F(ClientValues, PostgresMatchesPsql) {
  Open("PostgreSQL", zelqo_test::PostgresParams());
  // Returns when the engine cannot be reached or opening failed fatally.
  if (IsSkipped() || HasFatalFailure()) return;
  // A zone of whole hours keeps the last timestamptz inside the range when it is shown.
  Run("set time zone 'UTC'");
  // The process id in the name keeps runs in parallel processes on separate tables.
  const std::string table = "zq_values_" + std::to_string(getpid());
  Run("drop table if exists " + table);
  // Rows: the low end, the high end, an everyday value, NULL, an odd one.
  Build({
            {"smallint", {"-32768", "32767", "7", "null", "0"}},
            {"integer", {"-2147483648", "2147483647", "7", "null", "0"}},
            {"bigint", {"-9223372036854775808", "9223372036854775807", "7", "null", "0"}},
            {"numeric",
             {"('-' || repeat('9', 1000) || '.' || repeat('9', 60))::numeric", "repeat('9', 1000)::numeric",
              "12.50", "null", "'NaN'"}},
            {"numeric(38,10)", {"-0.0000000001", "9999999999999999999999999999.9999999999", "0", "null", "1.5"}},
            {"real", {"'-3.4028235e38'", "'3.4028235e38'", "1.1", "null", "'1.4e-45'"}},
            {"real", {"'-Infinity'", "'Infinity'", "0.1", "null", "'NaN'"}},
            {"double precision",
             {"'-1.7976931348623157e308'", "'1.7976931348623157e308'", "0.1", "null", "'4.9e-324'"}},
            {"boolean", {"false", "true", "true", "null", "false"}, Form::Bool},
            {"date", {"'4713-01-01 BC'", "'5874897-12-31'", "'2024-02-29'", "null", "'infinity'"}},
            {"time", {"'00:00'", "'24:00:00'", "'13:05:09.123456'", "null", "'23:59:59.999999'"}},
            {"timetz", {"'00:00+15:59'", "'24:00:00-15:59'", "'13:05:09.5+05:30'", "null", "'12:00:00+01:02:03'"}},
            {"timestamp",
             {"'4713-01-01 00:00:00 BC'", "'294276-12-31 23:59:59.999999'", "'2024-02-29 13:05:09.25'", "null",
              "'294247-01-10 04:00:54.775807'"}},
            {"timestamp", {"'-infinity'", "'infinity'", "'1970-01-01'", "null", "'0001-12-31 23:59:59 BC'"}},
            {"timestamptz",
             {"'4713-01-01 00:00:00+00 BC'", "'294276-12-31 23:59:59.999999+00'", "'2024-02-29 13:05:09.25+05:45'",
              "null", "'294247-01-10 04:00:54.775807+00'"},
             Form::Offset},
            {"interval",
             {"'-178000000 years'", "'178000000 years'", "'1 day 02:03:04.5'", "null", "'-1 mons +1 day -00:00:01'"}},
            {"char(5)", {"'ab'", "'abcde'", "''", "null", "'é'"}},
            {"varchar(20)", {"''", "'h\xC3\xA9llo \xF0\x9F\x98\x80'", "'a;b'", "null", "E'tab\\there'"}},
            {"text", {"''", "repeat('x', 5000)", "E'two\\nlines'", "null", "'\\'"}},
            {"bytea", {"'\\x'", "'\\xdeadbeef00ff'", "'abc'", "null", "'\\x00'"}, Form::Hex},
            {"uuid", {"'00000000-0000-0000-0000-000000000000'", "'ffffffff-ffff-ffff-ffff-ffffffffffff'",
                      "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "null", "gen_random_uuid()"}},
            {"jsonb", {"'{}'", "'{\"a\": [1, 2.50, null]}'", "'\"x\"'", "null", "'1e400'"}},
            {"inet", {"'0.0.0.0/0'", "'::ffff:1.2.3.4'", "'192.168.1.1'", "null", "'10.0.0.0/8'"}},
            {"integer[]", {"'{}'", "'{1,NULL,3}'", "'{{1,2},{3,4}}'", "null", "'{-2147483648}'"}},
        },
        table);
  // A failed create or insert leaves nothing worth comparing.
  if (HasFailure()) return;
  const Rows program = ProgramRows();

  const zelqo_test::ServerConfig server = zelqo_test::PostgresServer();
  const std::string sql = dir_.file("values.sql");
  // psql runs its own session, so the script sets the same zone before the select.
  zelqo_test::WriteTextFile(sql, "set time zone 'UTC';\n" + Select(true) + ";\n");
  // -A and -t give bare values, NULL shows as <NULL>, and fields and records are split by the
  // bytes 0x1F and 0x1E rather than tab and newline, so values holding tabs or line breaks stay
  // whole.
  const std::string out =
      zelqo_test::CommandOutput(zelqo_test::PsqlCommand(server) +
                                " -q -At -v ON_ERROR_STOP=1 -P null='<NULL>' -F \"$(printf '\\037')\" -R \"$(printf "
                                "'\\036')\" -f " + sql);
  Rows client;
  for (std::string record : zelqo_test::SplitAt(out, '\x1e')) {
    // The last record carries psql's final line break; it is dropped, and a record left empty is
    // skipped.
    if (!record.empty() && record.back() == '\n') record.pop_back();
    if (record.empty()) continue;
    client.emplace_back();
    for (const std::string &f : zelqo_test::SplitAt(record, '\x1f')) client.back().push_back(f == "<NULL>" ? Cell() : Cell(f));
  }
  Compare(program, client);
  Run("drop table " + table);
}

// mariadb -B escapes a tab, a line break, a backslash and NUL in a value.
std::string MariaUnescape(const std::string &s) {
  // Only t, n and 0 are mapped; any other escaped character is kept without its backslash, and a
  // backslash at the very end stays, so "back\\slash" gives "back\slash".
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char n = s[++i];
    out += n == 't' ? '\t' : n == 'n' ? '\n' : n == '0' ? '\0' : n;
  }
  return out;
}

TEST_F(ClientValues, MariaDbMatchesTheMariadbClient) {
  Open("MariaDB", zelqo_test::MariaParams());
  if (IsSkipped() || HasFatalFailure()) return;
  // Both sessions use UTC so that timestamp values, which MariaDB shows in the session's zone,
  // print the same.
  Run("set time_zone = '+00:00'");
  const std::string table = "zq_values_" + std::to_string(getpid());
  Run("drop table if exists " + table);
  // Bit columns reach the client as %s + 0, a number, and binary columns as lower(hex(%s)),
  // matching the Bool, Same and Hex forms.
  Build({
            {"tinyint", {"-128", "127", "7", "null", "0"}},
            {"tinyint unsigned", {"0", "255", "7", "null", "1"}},
            {"smallint", {"-32768", "32767", "7", "null", "0"}},
            {"mediumint unsigned", {"0", "16777215", "7", "null", "1"}},
            {"int", {"-2147483648", "2147483647", "7", "null", "0"}},
            {"int unsigned", {"0", "4294967295", "7", "null", "1"}},
            {"bigint", {"-9223372036854775808", "9223372036854775807", "7", "null", "0"}},
            {"bigint unsigned", {"0", "18446744073709551615", "7", "null", "9223372036854775808"}},
            {"bit(64)", {"b'0'", "b'1111111111111111111111111111111111111111111111111111111111111111'", "b'101'",
                         "null", "b'1000000000000000000000000000000000000000000000000000000000000000'"},
             Form::Same, "%s + 0"},
            {"bit(1)", {"b'0'", "b'1'", "b'1'", "null", "b'0'"}, Form::Bool, "%s + 0"},
            {"float", {"-3.40282e38", "3.40282e38", "1.1", "null", "1.17549e-38"}, Form::Exponent},
            {"double",
             {"-1.7976931348623157e308", "1.7976931348623157e308", "0.1", "null", "2.2250738585072014e-308"},
             Form::Exponent},
            {"decimal(65,30)",
             {"-99999999999999999999999999999999999.999999999999999999999999999999",
              "99999999999999999999999999999999999.999999999999999999999999999999", "12.5", "null",
              "0.000000000000000000000000000001"}},
            {"date", {"'1000-01-01'", "'9999-12-31'", "'2024-02-29'", "null", "'0000-00-00'"}},
            {"datetime(6)",
             {"'1000-01-01 00:00:00'", "'9999-12-31 23:59:59.999999'", "'2024-02-29 13:05:09.25'", "null",
              "'0000-00-00 00:00:00'"},
             Form::Fraction},
            {"datetime", {"'1000-01-01 00:00:00'", "'9999-12-31 23:59:59'", "'2024-02-29 13:05:09'", "null",
                          "'2024-00-00 00:00:00'"}},
            {"time(6)", {"'-838:59:59'", "'838:59:59'", "'13:05:09.123456'", "null", "'-00:00:01.5'"},
             Form::Fraction},
            {"timestamp(6) null", {"'1970-01-01 00:00:01'", "'2038-01-19 03:14:07.999999'",
                                   "'2024-02-29 13:05:09.25'", "null", "'0000-00-00 00:00:00'"},
             Form::Fraction},
            {"year", {"1901", "2155", "2024", "null", "0"}, Form::Number},
            {"char(5)", {"'ab'", "'abcde'", "''", "null", "'\xC3\xA9'"}},
            {"varchar(40)", {"''", "'h\xC3\xA9llo \xF0\x9F\x98\x80'", "'a;b'", "null", "'tab\\there'"}},
            {"text", {"''", "repeat('x', 5000)", "'two\\nlines'", "null", "'back\\\\slash'"}},
            {"enum('a','b c')", {"'a'", "'b c'", "'a'", "null", "'b c'"}},
            {"set('a','b','c')", {"''", "'a,b,c'", "'b'", "null", "'a,c'"}},
            {"json", {"'{}'", "'{\"a\": [1, 2.50, null]}'", "'\"x\"'", "null", "'[]'"}},
            {"varbinary(10)", {"''", "x'deadbeef00ff'", "'abc'", "null", "x'00'"}, Form::Hex, "lower(hex(%s))"},
            {"blob", {"''", "repeat(x'ff', 3000)", "'abc'", "null", "x'00'"}, Form::Hex, "lower(hex(%s))"},
        },
        table);
  if (HasFailure()) return;
  const Rows program = ProgramRows();

  const zelqo_test::ServerConfig server = zelqo_test::MariaServer();
  const std::string sql = dir_.file("values.sql");
  zelqo_test::WriteTextFile(sql, "set time_zone = '+00:00';\n" + Select(true) + ";\n");
  const std::string out =
      zelqo_test::CommandOutput(zelqo_test::MariadbCommand(server) + " -B -N " + server.database + " < " + sql);
  Rows client;
  for (const std::string &line : zelqo_test::SplitAt(out, '\n')) {
    if (line.empty()) continue;
    client.emplace_back();
    // Fields are split on raw tabs before unescaping, so an escaped tab inside a value never
    // splits it.
    for (const std::string &f : zelqo_test::SplitAt(line, '\t')) client.back().push_back(f == "NULL" ? Cell() : Cell(MariaUnescape(f)));
  }
  Compare(program, client);
  Run("drop table " + table);
}

TEST_F(ClientValues, FirebirdMatchesIsql) {
  // The database file lives inside dir_, next to the SQL script.
  const std::string file = dir_.file("values.fdb");
  Open("Firebird", zelqo_test::EmbeddedFirebirdParams(file));
  if (IsSkipped() || HasFatalFailure()) return;
  Build({
            {"smallint", {"-32768", "32767", "7", "null", "0"}},
            {"integer", {"-2147483648", "2147483647", "7", "null", "0"}},
            {"bigint", {"-9223372036854775808", "9223372036854775807", "7", "null", "0"}},
            {"numeric(18,4)", {"-922337203685477.5807", "922337203685477.5807", "12.5", "null", "0"}},
            {"decimal(9,3)", {"-999999.999", "999999.999", "0.001", "null", "0"}},
            {"float", {"-3.4e38", "3.4e38", "1.1", "null", "1.1754944e-38"}},
            {"double precision",
             {"-1.7976931348623157e308", "1.7976931348623157e308", "0.1", "null", "1e-300"}, Form::Double16},
            {"boolean", {"false", "true", "true", "null", "false"}, Form::Bool},
            {"date", {"'0001-01-01'", "'9999-12-31'", "'2024-02-29'", "null", "'1858-11-17'"}},
            {"time", {"'00:00:00'", "'23:59:59.9999'", "'13:05:09.25'", "null", "'12:00'"}, Form::Fraction},
            {"timestamp",
             {"'0001-01-01 00:00:00'", "'9999-12-31 23:59:59.9999'", "'2024-02-29 13:05:09.25'", "null",
              "'1858-11-17 00:00:00'"},
             Form::Fraction},
            {"char(5)", {"'ab'", "'abcde'", "''", "null", "'x'"}, Form::Unpadded},
            {"varchar(20)", {"''", "'twenty characters..'", "'a;b'", "null", "' lead'"}},
            {"blob sub_type text", {"''", "'memo'", "'a;b'", "null", "'x'"}, Form::Same,
             "cast(%s as varchar(100))"},
        },
        "values_t", "integer");
  if (HasFailure()) return;
  const Rows program = ProgramRows();
  // The embedded engine lets one process at a time have the file.
  conn_->close();

  const std::string sql = dir_.file("values.sql");
  // "set list on" makes isql print one column per line instead of a table.
  zelqo_test::WriteTextFile(sql, "set list on;\n" + Select(true) + ";\n");
  // isql-fb opens the file with the same embedded engine, under this process's lock folder.
  const std::string out = zelqo_test::CommandOutput("isql-fb -q -user SYSDBA -i " + sql + " " + file);
  // List mode: one "NAME value" line per column (the value from column 33), a blank line per row.
  Rows client;
  for (const std::string &line : zelqo_test::SplitAt(out, '\n')) {
    if (line.empty()) continue;
    // A line starting "C0 " opens a new row, since the first column's name is shown as C0.
    if (line.rfind("C0 ", 0) == 0) client.emplace_back();
    // A value line before any C0 line means the output has some other shape.
    ASSERT_FALSE(client.empty()) << line;
    // The value begins at offset 32; a line no longer than that holds an empty value, as for an
    // empty varchar.
    const std::string value = line.size() > 32 ? line.substr(32) : std::string();
    // isql-fb writes <null> for NULL.
    client.back().push_back(value == "<null>" ? Cell() : Cell(value));
  }
  Compare(program, client);
}

}  // namespace
