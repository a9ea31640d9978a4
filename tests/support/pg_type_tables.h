#pragma once
// PostgreSQL tables of every built-in type and of the types whose text as a cast differs
// from the text the server sends to the client (inet, xml with a declaration), with an
// enum, domains, composites and arrays made in the test's own schema: the values row
// statements and "Where" copies must find again, each in its own row.
#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_engines.h"

namespace zelqo_test {

struct PgTypedColumn {
  const char *name;
  const char *type;                  // "@" stands for the test's schema
  std::vector<const char *> values;  // SQL expressions, one per row
};

struct PgTypeTable {
  const char *name;
  std::vector<PgTypedColumn> columns;  // after "id integer not null"
  const char *primaryKey;              // the column (or "id") the table's primary key is
  const char *host;                    // an inet column with another value in every row
  const char *note;                    // a text column an update may change
};

// The types the tables use, made in aSchema (which the statements make first).
inline std::vector<std::string> PgTypeTableSetup(const std::string &aSchema) {
  return {"drop schema if exists " + aSchema + " cascade",
          "create schema " + aSchema,
          "create type " + aSchema + ".mood as enum ('sad', 'ok', 'happy day')",
          "create type " + aSchema + ".pair as (n integer, t text)",
          "create type " + aSchema + ".spot as (p point, tag text)",
          "create domain " + aSchema + ".positive as integer check (value > 0)",
          "create domain " + aSchema + ".host as inet",
          "create domain " + aSchema + ".label as text"};
}

inline std::vector<std::string> PgTypeTableCleanup(const std::string &aSchema) {
  return {"drop schema if exists " + aSchema + " cascade"};
}

inline const std::vector<PgTypeTable> &PgTypeTables() {
  static const std::vector<PgTypeTable> tables = {
      // One column of every built-in type; rows: the low end, the high end, an
      // everyday value, NULL, an odd one (NaN, infinities, BC dates, declarations).
      {"vals",
       {
           {"a", "smallint", {"-32768", "32767", "7", "null", "0"}},
           {"b", "integer", {"-2147483648", "2147483647", "7", "null", "0"}},
           {"c", "bigint", {"-9223372036854775808", "9223372036854775807", "7", "null", "0"}},
           {"d",
            "numeric",
            {"('-' || repeat('9', 100) || '.' || repeat('9', 30))::numeric", "'NaN'", "12.50",
             "null", "'Infinity'"}},
           {"e",
            "numeric(38,10)",
            {"-0.0000000001", "9999999999999999999999999999.9999999999", "0", "null", "1.5"}},
           {"f", "real", {"'-3.4028235e38'", "'NaN'", "1.1", "null", "'1.4e-45'"}},
           {"g",
            "double precision",
            {"'-1.7976931348623157e308'", "'Infinity'", "0.1", "null", "'-0'"}},
           {"h",
            "money",
            {"'-92233720368547758.08'", "'92233720368547758.07'", "12.5", "null", "0"}},
           {"i", "boolean", {"false", "true", "true", "null", "false"}},
           {"j", "char(5)", {"'ab'", "'abcde'", "''", "null", "'é'"}},
           {"k", "\"char\"", {"'a'", "'z'", "'b'", "null", "' '"}},
           {"l", "name", {"'n1'", "'n2'", "'n3'", "null", "'N 4'"}},
           {"m", "varchar(20)", {"''", "'h' || chr(233) || 'llo'", "'a;b'", "null", "'tab\there'"}},
           {"n", "text", {"''", "E'two\\nlines \"q\" \\\\'", "'\\'", "null", "E'\\\\\\\\'"}},
           {"o", "bytea", {"'\\x'", "'\\xdeadbeef00ff'", "'abc'", "null", "'\\x00'"}},
           {"p",
            "date",
            {"'0001-01-01'", "'9999-12-31'", "'2024-02-29'", "null", "'0044-03-15 BC'"}},
           {"q",
            "time",
            {"'00:00'", "'24:00:00'", "'13:05:09.123456'", "null", "'23:59:59.999999'"}},
           {"r",
            "timetz",
            {"'00:00+14'", "'24:00:00-15:59'", "'13:05:09.25+05:30'", "null", "'12:00-01:30'"}},
           {"s",
            "timestamp",
            {"'4713-01-01 00:00:00 BC'", "'294276-12-31 23:59:59.999999'",
             "'2024-02-29 13:05:09.25'", "null", "'-infinity'"}},
           {"t",
            "timestamptz",
            {"'1900-01-01 00:00:00+00'", "'infinity'", "'2024-02-29 13:05:09.25+02'", "null",
             "'-infinity'"}},
           {"u",
            "interval",
            {"'-178000000 years'", "'178000000 years'", "'1 mon 2 days 03:04:05.678901'", "null",
             "'00:00:00'"}},
           {"v",
            "uuid",
            {"'00000000-0000-0000-0000-000000000000'", "'ffffffff-ffff-ffff-ffff-ffffffffffff'",
             "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "null",
             "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a12'"}},
           {"w",
            "json",
            {"'{\"a\":  [1, 2.50]}'", "'[]'", "'null'", "null", "'\"\\u00e9 \\u0000x\"'"}},
           {"x", "jsonb", {"'{}'", "'{\"a\": [1, 2.50, null]}'", "'\"x\"'", "null", "'[1e400]'"}},
           {"y",
            "xml",
            {"'<a b=\"1\">t &amp; u</a>'", "''", "'<?xml version=\"1.0\"?><b/>'", "null",
             "'<?xml version=\"1.0\" encoding=\"UTF-8\"?><c>é</c>'"}},
           {"z",
            "jsonpath",
            {"'$.a[*] ? (@ > 1)'", "'strict $.a'", "'$'", "null", "'lax $.\"a b\"'"}},
           {"pt",
            "point",
            {"'(1.5,-2)'", "'(-1e-300,1e300)'", "'(0,0)'", "null", "'(NaN,Infinity)'"}},
           {"ln", "line", {"'{1,-1,0}'", "'{0,1,0}'", "'{1,0,-3}'", "null", "'{1,1,1}'"}},
           {"ls",
            "lseg",
            {"'[(0,0),(1,1)]'", "'[(1,2),(3,4)]'", "'[(0,0),(0,0)]'", "null", "'[(0,1),(1,0)]'"}},
           {"bx",
            "box",
            {"'((0,0),(2,2))'", "'((0,0),(1,4))'", "'((1,1),(3,3))'", "null", "'((-1,-1),(1,1))'"}},
           {"pa",
            "path",
            {"'[(0,0),(1,1)]'", "'((0,0),(1,1),(1,0))'", "'[(0,0)]'", "null",
             "'[(1e300,-1e300),(0,0)]'"}},
           {"pg",
            "polygon",
            {"'((0,0),(1,1),(1,0))'", "'((0,0),(0,1),(1,1),(1,0))'", "'((0,0))'", "null",
             "'((1,1),(2,2),(3,1))'"}},
           {"ci",
            "circle",
            {"'<(0,0),1>'", "'<(1,1),0.5>'", "'<(0,0),0>'", "null", "'<(0,0),1e300>'"}},
           {"ip", "inet", {"'10.0.0.1'", "'10.0.0.1/24'", "'::ffff:10.0.0.1'", "null", "'::1'"}},
           {"cd",
            "cidr",
            {"'10.0.0.0/8'", "'::/0'", "'192.168.1.0/24'", "null", "'::ffff:0.0.0.0/96'"}},
           {"mc",
            "macaddr",
            {"'08:00:2b:01:02:03'", "'ff:ff:ff:ff:ff:ff'", "'00:00:00:00:00:00'", "null",
             "'01:02:03:04:05:06'"}},
           {"m8",
            "macaddr8",
            {"'08:00:2b:01:02:03:04:05'", "'ff:ff:ff:ff:ff:ff:ff:ff'", "'00:00:00:00:00:00:00:00'",
             "null", "'01:02:03:ff:fe:04:05:06'"}},
           {"bt", "bit(3)", {"B'101'", "B'000'", "B'111'", "null", "B'010'"}},
           {"vb", "varbit", {"B''", "B'1111000011110000'", "B'0'", "null", "B'10'"}},
           {"tv",
            "tsvector",
            {"'a fat cat'", "'''with space'' b:1A'", "''", "null", "'é:1,3B ''a b'':2'"}},
           {"tq", "tsquery", {"'fat & rat'", "'!a | b'", "'a'", "null", "'x:* & !(y | z)'"}},
           {"r4",
            "int4range",
            {"'[1,5)'", "'empty'", "'[-2147483648,2147483647)'", "null", "'[0,1)'"}},
           {"r8",
            "int8range",
            {"'(,)'", "'[1,2)'", "'[1,9223372036854775807)'", "null",
             "'(-9223372036854775808,0]'"}},
           {"rn", "numrange", {"'empty'", "'[0.5,1.5]'", "'(1e-20,1e20)'", "null", "'[NaN,NaN]'"}},
           {"rs",
            "tsrange",
            {"'[2024-01-01,2024-02-01)'", "'(,)'", "'[infinity,infinity]'", "null",
             "'[\"2000-01-01 00:00:00.5\",\"2000-01-01 00:00:01\")'"}},
           {"rz",
            "tstzrange",
            {"'[2024-01-01 00:00+00,infinity)'", "'empty'", "'(-infinity,infinity)'", "null",
             "'[\"2000-01-01 00:00+05:30\",)'"}},
           {"rd",
            "daterange",
            {"'[2024-01-01,infinity)'", "'[,2024-01-01)'", "'[2024-02-29,2024-03-01]'", "null",
             "'empty'"}},
           {"mr",
            "int4multirange",
            {"'{[1,2),[5,7)}'", "'{}'", "'{[1,5)}'", "null", "'{[1,2),[3,4),(10,)}'"}},
           {"lsn", "pg_lsn", {"'16/B374D848'", "'0/0'", "'FFFFFFFF/FFFFFFFF'", "null", "'1/1'"}},
           {"snap",
            "pg_snapshot",
            {"'10:20:10,14,15'", "'5:5:'", "'1:1:'", "null", "'100:200:150'"}},
           {"o2", "oid", {"0", "4294967295", "7", "null", "1"}},
           {"rt", "regtype", {"'integer'", "'text[]'", "'\"char\"'", "null", "'bigint'"}},
           {"x8",
            "xid8",
            {"'1'", "'18446744073709551615'", "'0'", "null", "'9223372036854775807'"}},
           // A row's xmin and cmin: no integer converts to them.
           {"xi", "xid", {"'0'", "'4294967295'", "'7'", "null", "'2147483648'"}},
           {"cm", "cid", {"'0'", "'4294967295'", "'7'", "null", "'1'"}},
           {"en", "@.mood", {"'sad'", "'happy day'", "'ok'", "null", "'sad'"}},
           {"dp", "@.positive", {"1", "2147483647", "7", "null", "1"}},
           {"dh", "@.host", {"'10.0.0.1'", "'::1'", "'10.0.0.1/8'", "null", "'10.0.0.2/32'"}},
           {"dl", "@.label", {"'x'", "''", "'O''Brien'", "null", "' lead'"}},
           {"cp",
            "@.pair",
            {"'(1,\"a b\")'", "'(,\"x\"\"y\")'", "'(2,)'", "null", "'(-1,\"(,)\")'"}},
           {"cs", "@.spot", {"'(\"(1,2)\",tag)'", "'(,)'", "null", "null", "'(\"(NaN,0)\",)'"}},
           {"ai", "integer[]", {"'{1,2,3}'", "'{}'", "'{-1}'", "null", "'{1,NULL}'"}},
           {"at",
            "text[]",
            {"'{\"a b\",NULL,\"\\\"\"}'", "'{}'", "'{\"\",NULL}'", "null",
             "'{\"\\\\\",\",\",\"{}\"}'"}},
           {"a2",
            "integer[]",
            {"'{{1,2},{3,4}}'", "'{{5,6}}'", "'{{1},{2}}'", "null", "'{{NULL,NULL}}'"}},
           {"ab",
            "integer[]",
            {"'[0:1]={1,2}'", "'{NULL}'", "'[5:5]={7}'", "null", "'[-3:-2]={0,0}'"}},
           {"an", "inet[]", {"'{10.0.0.1,::1}'", "'{}'", "'{10.0.0.1/24}'", "null", "'{NULL}'"}},
           {"az",
            "timestamptz[]",
            {"'{\"2024-01-01 00:00+00\"}'", "'{infinity,NULL}'", "'{}'", "null",
             "'{\"2000-01-01 00:00:00.5+00\"}'"}},
           {"ae", "@.mood[]", {"'{sad,\"happy day\"}'", "'{}'", "'{ok}'", "null", "'{NULL,sad}'"}},
       },
       "id",
       "ip",
       "n"},
      // The host addresses as the primary key, beside the other types the driver shows
      // as text: 10.0.0.1 and 10.0.0.1/24 are two keys, and the first one's cast to
      // text reads 10.0.0.1/32. The xml values with a declaration the output drops,
      // and one (standalone) it keeps.
      {"hosts",
       {
           {"ip",
            "inet",
            {"'10.0.0.1'", "'10.0.0.1/24'", "'::1'", "'192.168.0.0/16'", "'::ffff:10.0.0.1'"}},
           {"cd", "cidr", {"'10.0.0.0/8'", "'10.0.0.0/24'", "'::/0'", "'192.168.0.0/16'", "null"}},
           {"mc",
            "macaddr",
            {"'08:00:2b:01:02:03'", "'08-00-2b-01-02-04'", "'0800.2b01.0205'",
             "'ff:ff:ff:ff:ff:ff'", "null"}},
           {"m8",
            "macaddr8",
            {"'08:00:2b:01:02:03:04:05'", "'08:00:2b:01:02:03'", "'0800.2b01.0203.0406'",
             "'ff:ff:ff:ff:ff:ff:ff:ff'", "null"}},
           {"doc",
            "xml",
            {"'<?xml version=\"1.0\"?><a>x</a>'", "'<a>x</a>'",
             "'<?xml version=\"1.0\" encoding=\"UTF-8\"?><b/>'",
             "'<?xml version=\"1.0\" standalone=\"yes\"?><c/>'", "null"}},
           {"js",
            "json",
            {"'{\"a\":  1,  \"b\": [ ]}'", "'{\"a\": 1, \"b\": []}'", "' [1,  2] '", "'\"x\"'",
             "null"}},
           {"jb",
            "jsonb",
            {"'{\"b\": 1, \"a\": [1, 2]}'", "'{\"a\": [1, 2]}'", "'[1,  2]'", "'\"x\"'", "null"}},
           {"pt", "point", {"'(1.5,-2)'", "'(0,0)'", "'(-1e-300,1e300)'", "'(NaN,1)'", "null"}},
           // Boxes of one area, which box's "=" takes for equal.
           {"bx",
            "box",
            {"'((0,0),(2,2))'", "'((1,1),(3,3))'", "'((0,0),(1,4))'", "'((-1,-1),(1,1))'", "null"}},
           {"pr", "@.pair", {"'(1,\"a b\")'", "'(1,\"a  b\")'", "'(,)'", "'(2,)'", "null"}},
           {"arr",
            "text[]",
            {"'{\"a b\",NULL}'", "'{}'", "'{\"\\\\\",\"\\\"\"}'", "'{{1,2},{3,4}}'", "null"}},
           {"rng", "int4range", {"'[1,5)'", "'(0,5)'", "'empty'", "'[1,)'", "null"}},
           {"tv", "tsvector", {"'a fat cat'", "'fat:1 cat:2'", "''", "'''a b'':1A'", "null"}},
           {"note", "text", {"'one'", "'two'", "'three'", "'four'", "'five'"}},
       },
       "ip",
       "ip",
       "note"},
  };
  return tables;
}

// The column's type with the test's schema in place of "@".
inline std::string PgColumnType(const PgTypedColumn &aColumn, const std::string &aSchema) {
  std::string type = aColumn.type;
  for (std::size_t at = type.find('@'); at != std::string::npos;
       at = type.find('@', at + aSchema.size()))
    type.replace(at, 1, aSchema);
  return type;
}

inline std::string PgTypeTableCreate(const PgTypeTable &aTable, const std::string &aSchema) {
  std::string ddl = "create table " + aSchema + "." + aTable.name + " (id integer not null";
  for (const PgTypedColumn &c : aTable.columns)
    ddl += std::string(", ") + c.name + " " + PgColumnType(c, aSchema);
  return ddl + ", primary key (" + aTable.primaryKey + "))";
}

// One statement of every row; the rows' ids count from 1.
inline std::string PgTypeTableInsert(const PgTypeTable &aTable, const std::string &aSchema) {
  std::string insert = "insert into " + aSchema + "." + aTable.name + " values ";
  for (std::size_t r = 0; r < aTable.columns.front().values.size(); ++r) {
    insert += (r > 0 ? ", (" : "(") + std::to_string(r + 1);
    for (const PgTypedColumn &c : aTable.columns) insert += std::string(", ") + c.values[r];
    insert += ")";
  }
  return insert;
}

// Every column's name, one a line, "id" first.
inline std::string PgTypeTableFields(const PgTypeTable &aTable) {
  std::string names = "id\n";
  for (const PgTypedColumn &c : aTable.columns) names += std::string(c.name) + "\n";
  return names;
}

// A test on the PostgreSQL test server with the tables' types made in a schema of its
// own (aPrefix and this process's id), which goes with the test.
class PgTypeTablesTest : public LiveConnectionTest {
 protected:
  explicit PgTypeTablesTest(const std::string &aPrefix) : schema_(aPrefix + std::to_string(::getpid())) {}

  void SetUp() override {
    Open("PostgreSQL", PostgresParams());
    if (HasFatalFailure() || IsSkipped()) return;
    // Times with zone read where the offset of 1900 had seconds (local mean time).
    Run("set time zone 'Europe/Amsterdam'");
    for (const std::string &sql : PgTypeTableSetup(schema_)) Run(sql);
  }
  void TearDown() override {
    if (conn_ && conn_->connected())
      for (const std::string &sql : PgTypeTableCleanup(schema_)) Run(sql);
  }

  std::string schema_;
};

}  // namespace zelqo_test
