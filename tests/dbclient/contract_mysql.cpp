// MariaDB / MySQL entry of the driver contract suite.
#include "dbclient/contract_engines.h"
#include "support/test_engines.h"
#include "support/test_servers.h"

namespace zelqo_contract {
namespace {

using dbc::FieldType;

// Every lambda below starts from these parameters and changes one key, so each wrong-login case
// differs from a working login by that key alone.
dbc::Params MyParams() { return zelqo_test::MariaParams(); }

ZELQO_CONTRACT_ENGINE([] {
  EngineSpec e;
  e.name = "MySQL";
  // SetUp reports the server as unreachable only when this returns false, with the string as the
  // reason. This engine always returns true and leaves the reason empty.
  e.params = [](dbc::Params &p, std::string &) {
    p = MyParams();
    return true;
  };
  e.wrong_password = [] {
    dbc::Params p = MyParams();
    p.set("Password", "not-the-Secret-pw");
    return p;
  };
  // LoginFailuresAreCleanAndNeverShowThePassword expects ErrorKind::ServerGone when the driver
  // tries this port.
  e.wrong_port = [] {
    dbc::Params p = MyParams();
    p.set("Port", "1");
    return p;
  };
  e.wrong_database = [] {
    dbc::Params p = MyParams();
    p.set("Database", "zq_no_such_database");
    return p;
  };
  // The server does not tell a missing database from a forbidden one.
  e.wrong_database_kind = dbc::ErrorKind::Other;
  // Wraps an expression as a one-row, one-column query whose column is named v.
  e.select_one = [](const std::string &expr) { return "select " + expr + " as v"; };
  // Each entry gives the expression, the field type to report, and the expected text, with nullopt
  // meaning NULL. Precision and scale, as given for decimal(30,10), are checked only when present.
  // The unsigned 64-bit maximum is expected as ftFMTBcd, not ftLargeint.
  e.types = {
      {"cast(null as decimal(5,2))", FieldType::ftFMTBcd, std::nullopt},
      {"-9223372036854775808", FieldType::ftLargeint, "-9223372036854775808"},
      {"9223372036854775807", FieldType::ftLargeint, "9223372036854775807"},
      {"cast(18446744073709551615 as unsigned)", FieldType::ftFMTBcd, "18446744073709551615"},
      {"cast(12345678901234567890.1234567890 as decimal(30,10))", FieldType::ftFMTBcd,
       "12345678901234567890.1234567890", 30, 10},
      {"cast(0.1 as double)", FieldType::ftFloat, "0.1"},
      {"cast('2024-07-28' as date)", FieldType::ftDate, "2024-07-28"},
      {"cast('13:05:09.25' as time(2))", FieldType::ftTime, "13:05:09.25"},
      {"cast('-838:59:59' as time)", FieldType::ftTime, "-838:59:59"},
      {"cast('2024-07-28 13:05:09.000001' as datetime(6))", FieldType::ftTimeStamp, "2024-07-28 13:05:09.000001"},
      {"''", FieldType::ftWideString, ""},
      {"_utf8mb4'h\u00e9llo \u4e16\u754c'", FieldType::ftWideString, "h\u00e9llo \u4e16\u754c"},
      {"cast(null as char)", FieldType::ftWideString, std::nullopt},
      {"x'00ff41'", FieldType::ftBlob, std::string("\x00\xff" "A", 3)},
  };
  // Temporary tables: test processes run side by side on the same database.
  e.create_table = {"create temporary table zq_contract(id integer primary key, name varchar(40)) engine=InnoDB"};
  e.drop_table = "drop temporary table if exists zq_contract";
  // The cancel test aborts this after 300 ms and requires it to end within 30 seconds. A sleep of
  // 60 seconds therefore shows the abort stopped it.
  e.sleep_sql = "select sleep(60)";
  // This yields far more rows than can be fetched before the 500 ms abort, so the abort lands
  // mid-fetch.
  e.many_rows_sql = "select seq, repeat('x', 50) as pad from seq_1_to_50000000";
  // The contract expects result sets a and b. The update between them is skipped and counted as
  // one affected row.
  e.two_sets_sql = "select 1 as a; update zq_contract set name = 'z' where id = 1; select 2 as b";
  e.set_then_error_sql = "select 1 as a; select * from zq_nosuch_table";
  // The cast warns instead of failing. The handler must receive a line containing notice_text.
  e.notice_sql = "select cast('abc' as signed)";
  e.notice_text = "Truncated incorrect";
  e.expected_error_sqlstate_missing_table = "42S02";
  // CatalogAndSchemaNames requires this name among catalog_names().
  e.catalog_of_test_db = zelqo_test::MariaServer().database;
  // This is set but empty, so current_schema() must return an empty string and schema_names() is
  // not searched.
  e.current_schema = "";
  return e;
});

}  // namespace
}  // namespace zelqo_contract
