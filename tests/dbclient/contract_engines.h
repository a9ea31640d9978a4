#pragma once
// Engines of the driver contract suite (contract_test.cpp). Each engine describes
// itself in its own file with ZELQO_CONTRACT_ENGINE; the suite runs every behaviour
// against every registered engine. A field an engine leaves empty skips the cases
// that need it (and says so).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dbclient/dbc.connection.h"

namespace zelqo_contract {

// One value round trip: `select <expr>` must give this field type and display text.
struct TypeCase {
  std::string expr;            // SQL expression of one value
  dbc::FieldType type;         // field type the driver must report
  std::optional<std::string> text;  // as_string of the value; nullopt: must be NULL
  int precision = -1;          // checked when >= 0
  int scale = -1;              // checked when >= 0
};

struct EngineSpec {
  std::string name;  // test-name suffix: letters and digits only

  // Connection parameters; returns false with `why` when the engine cannot be reached
  // (the test then skips, or fails when servers are required).
  std::function<bool(dbc::Params &params, std::string &why)> params;
  // Parameters of the same server with a wrong password / a port nothing listens on;
  // empty: the login failure cases are skipped.
  std::function<dbc::Params()> wrong_password;
  std::function<dbc::Params()> wrong_port;
  std::function<dbc::Params()> wrong_database;
  dbc::ErrorKind wrong_database_kind = dbc::ErrorKind::ObjectNotExists;

  // A full SELECT of one expression ("select %s as v", "select %s as v from rdb$database").
  std::function<std::string(const std::string &expr)> select_one;
  std::vector<TypeCase> types;

  // Statements to (re)create the table zq_contract(id integer primary key, name varchar(40))
  // and drop it; run in order, errors of the drop are ignored. Tests of one engine run
  // in parallel processes: the table must be private to the session (or the database).
  std::vector<std::string> create_table;
  std::string drop_table;

  std::string sleep_sql;      // runs about 60 seconds
  std::string many_rows_sql;  // streams millions of rows
  // Two row sets and a command in one text ("select 1 as a; update ...; select 2 as b"),
  // then a text whose second statement fails; empty when the engine has no batches.
  std::string two_sets_sql;
  std::string set_then_error_sql;

  std::string notice_sql;   // makes the server send a notice containing notice_text
  std::string notice_text;

  std::string expected_error_sqlstate_missing_table;  // SQLSTATE of a missing table
  // A database (catalog) the test user can see, and the current schema after connecting.
  std::string catalog_of_test_db;
  std::optional<std::string> current_schema;
};

std::vector<EngineSpec> &engines();

struct EngineRegistrar {
  explicit EngineRegistrar(std::function<EngineSpec()> make) { engines().push_back(make()); }
};

}  // namespace zelqo_contract

#define ZELQO_CONTRACT_CONCAT2(a, b) a##b
#define ZELQO_CONTRACT_CONCAT(a, b) ZELQO_CONTRACT_CONCAT2(a, b)
// Registers an engine: ZELQO_CONTRACT_ENGINE([] { EngineSpec e; ...; return e; });
#define ZELQO_CONTRACT_ENGINE(...) \
  static ::zelqo_contract::EngineRegistrar ZELQO_CONTRACT_CONCAT(zelqo_contract_engine_, __LINE__)(__VA_ARGS__)
