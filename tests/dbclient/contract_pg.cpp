// PostgreSQL entry of the driver contract suite.
#include "dbclient/contract_engines.h"
#include "support/test_engines.h"
#include "support/test_servers.h"

namespace zelqo_contract {
namespace {

using dbc::FieldType;

// Every connection lambda below starts from these parameters and overrides one key.
dbc::Params PgParams() { return zelqo_test::PostgresParams(); }

// Returns bytes 0 through 255 in ascending order. This matches the string_agg expression, whose
// parts are ordered by i.
std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

// Concatenates unit the given number of times. The 4-byte unit repeated 20000 times gives 80000
// bytes, past 64 KB, which matches the repeat and decode expression.
std::string Repeated(const std::string &unit, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += unit;
  return s;
}

ZELQO_CONTRACT_ENGINE([] {
  EngineSpec e;
  e.name = "PG";
  // Always succeeds. SetUp would report the server unreachable only if this returned false, with
  // the string as the reason.
  e.params = [](dbc::Params &p, std::string &) {
    p = PgParams();
    return true;
  };
  e.wrong_password = [] {
    dbc::Params p = PgParams();
    p.set("Password", "not-the-Secret-pw");
    return p;
  };
  // The contract expects ErrorKind::ServerGone when the driver tries this port.
  e.wrong_port = [] {
    dbc::Params p = PgParams();
    p.set("Port", "1");
    return p;
  };
  // No wrong_database_kind is set here, so the login test compares against the EngineSpec default.
  e.wrong_database = [] {
    dbc::Params p = PgParams();
    p.set("Database", "zq_no_such_database");
    return p;
  };
  // Each type case is selected as a single cell named v. Other tests use this for probe queries
  // such as select 7.
  e.select_one = [](const std::string &expr) { return "select " + expr + " as v"; };
  // char(5) must come back padded to its width ("abc" plus two blanks). Booleans read as "True".
  // BC dates and infinity must keep the server's text rather than become another date.
  e.types = {
      {"cast(null as integer)", FieldType::ftInteger, std::nullopt},
      {"cast(-32768 as smallint)", FieldType::ftSmallint, "-32768"},
      {"2147483647", FieldType::ftInteger, "2147483647"},
      {"cast(-9223372036854775808 as bigint)", FieldType::ftLargeint, "-9223372036854775808"},
      {"cast('12345678901234567890.1234567890' as numeric(30,10))", FieldType::ftFMTBcd,
       "12345678901234567890.1234567890", 30, 10},
      {"cast('-0.000000000000000000000000000001' as numeric)", FieldType::ftFMTBcd,
       "-0.000000000000000000000000000001"},
      {"cast(0.1 as double precision)", FieldType::ftFloat, "0.1"},
      {"cast(1.5 as real)", FieldType::ftSingle, "1.5"},
      {"true", FieldType::ftBoolean, "True"},
      {"cast(null as boolean)", FieldType::ftBoolean, std::nullopt},
      {"date '2024-07-28'", FieldType::ftDate, "2024-07-28"},
      {"date '0044-03-15 BC'", FieldType::ftDate, "0044-03-15 BC"},
      {"date 'infinity'", FieldType::ftDate, "infinity"},
      {"time '13:05:09.25'", FieldType::ftTime, "13:05:09.25"},
      {"timestamp '2024-07-28 13:05:09.000001'", FieldType::ftTimeStamp, "2024-07-28 13:05:09.000001"},
      {"cast('' as varchar(10))", FieldType::ftWideString, ""},
      {"cast('abc' as char(5))", FieldType::ftWideString, "abc  "},
      {"cast('h\u00e9llo \u4e16\u754c' as text)", FieldType::ftWideMemo, "h\u00e9llo \u4e16\u754c"},
      {"cast(null as text)", FieldType::ftWideMemo, std::nullopt},
      {"'\\x00ff41'::bytea", FieldType::ftBlob, std::string("\x00\xff" "A", 3)},
      // Every byte value, and a value past 64 KB.
      {"(select string_agg(set_byte('\\x00'::bytea, 0, i), '' order by i) from generate_series(0, 255) i)",
       FieldType::ftBlob, AllBytes()},
      {"decode(repeat('00ff7f80', 20000), 'hex')", FieldType::ftBlob,
       Repeated(std::string("\x00\xff\x7f\x80", 4), 20000)},
      {"cast('a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11' as uuid)", FieldType::ftGuid,
       "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
      {"cast('{\"a\": 1}' as jsonb)", FieldType::ftWideMemo, "{\"a\": 1}"},
      {"array[1,2]", FieldType::ftWideString, "{1,2}"},
  };
  // Temporary tables: test processes run side by side on the same database.
  e.create_table = {"create temporary table zq_contract(id integer primary key, name varchar(40))"};
  // Qualifying with pg_temp means only the session's temporary table can be dropped, never a
  // permanent table with the same name.
  e.drop_table = "drop table if exists pg_temp.zq_contract";
  // The sleep outlasts the 30-second limit the cancel tests check, so finishing in time proves the
  // abort worked.
  e.sleep_sql = "select pg_sleep(60)";
  // Fifty million generated rows keep the fetch running when the 500 ms abort arrives.
  e.many_rows_sql = "select g, repeat('x', 50) as pad from generate_series(1, 50000000) g";
  e.two_sets_sql = "select 1 as a; update zq_contract set name = 'z' where id = 1; select 2 as b";
  e.set_then_error_sql = "select 1 as a; select * from zq_nosuch_table";
  // A DO block raises a notice with 42 substituted for %, so the handler should see "zq-notice
  // 42".
  e.notice_sql = "do $$ begin raise notice 'zq-notice %', 42; end $$";
  e.notice_text = "zq-notice 42";
  // This is PostgreSQL's undefined-table state, which the error test compares with e.sqlstate().
  e.expected_error_sqlstate_missing_table = "42P01";
  e.catalog_of_test_db = zelqo_test::PostgresServer().database;
  // Because this is non-empty, the contract also requires "public" among schema_names().
  e.current_schema = "public";
  return e;
});

}  // namespace
}  // namespace zelqo_contract
