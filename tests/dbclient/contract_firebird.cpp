// Firebird entry of the driver contract suite: the embedded engine on a file of its own.
#include "dbclient/contract_engines.h"
#include "support/test_engines.h"

namespace zelqo_contract {
namespace {

using dbc::FieldType;

ZELQO_CONTRACT_ENGINE([] {
  EngineSpec e;
  e.name = "FB";
  e.params = [](dbc::Params &p, std::string &) {
    static const zelqo_test::TempDir dir;
    p = zelqo_test::EmbeddedFirebirdParams(dir.file("contract.fdb"));
    return true;
  };
  // The embedded engine takes the user name on trust and has no port: no login cases.
  e.select_one = [](const std::string &expr) { return "select " + expr + " as v from rdb$database"; };
  e.types = {
      {"cast(null as integer)", FieldType::ftInteger, std::nullopt},
      {"cast(-32768 as smallint)", FieldType::ftSmallint, "-32768"},
      {"2147483647", FieldType::ftInteger, "2147483647"},
      {"cast(-9223372036854775808 as bigint)", FieldType::ftLargeint, "-9223372036854775808"},
      {"cast(12345678901234.5678 as numeric(18,4))", FieldType::ftFMTBcd, "12345678901234.5678", 18, 4},
      // The client reports no declared precision: it is the storage's (4, 9 or 18 digits).
      {"cast(-0.05 as decimal(4,2))", FieldType::ftFMTBcd, "-0.05", -1, 2},
      {"cast(0.1 as double precision)", FieldType::ftFloat, "0.1"},
      {"cast(1.5 as float)", FieldType::ftSingle, "1.5"},
      {"true", FieldType::ftBoolean, "True"},
      {"cast(null as boolean)", FieldType::ftBoolean, std::nullopt},
      {"date '2024-07-28'", FieldType::ftDate, "2024-07-28"},
      {"time '13:05:09.25'", FieldType::ftTime, "13:05:09.25"},
      {"timestamp '2024-07-28 13:05:09.0001'", FieldType::ftTimeStamp, "2024-07-28 13:05:09.0001"},
      {"cast('' as varchar(10))", FieldType::ftWideString, ""},
      {"cast('h\xC3\xA9' as varchar(10))", FieldType::ftWideString, "h\xC3\xA9"},
      {"cast(null as varchar(10))", FieldType::ftWideString, std::nullopt},
      {"cast('abc' as char(5))", FieldType::ftWideString, "abc"},
      {"cast('long text' as blob sub_type text)", FieldType::ftWideMemo, "long text"},
      {"cast(x'00FF' as blob sub_type binary)", FieldType::ftBlob, std::string("\0\xFF", 2)},
  };
  e.create_table = {"create table zq_contract(id integer primary key, name varchar(40))"};
  e.drop_table = "drop table zq_contract";
  e.sleep_sql = "execute block as declare i bigint = 0; begin while (i < 2000000000) do i = i + 1; end";
  e.many_rows_sql = "select a.rdb$type from rdb$types a, rdb$types b, rdb$types c, rdb$types d";
  // No multi-statement batches and no server notices in Firebird.
  e.expected_error_sqlstate_missing_table = "42S02";
  e.current_schema = std::string();
  return e;
});

}  // namespace
}  // namespace zelqo_contract
