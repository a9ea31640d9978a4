// The native-client reader's Oracle and SQL Server paths, on a fake driver that
// answers the catalog statements from rows of its own (no such servers here).
#include <gtest/gtest.h>

#include "dbclient/dbc.connection.h"
#include "metadata/rdbms.metadata.firedac.h"
#include "metadata/rdbms.metadata.h"

#include <functional>

namespace {

using Kind = TRDBMSScopeKind;
using OK = TRDBMSParameterObjectKind;

// One statement as the fake session received it: its SQL text and each bound parameter value
// rendered as text, with "<null>" standing for a missing parameter or a parameter without a value.
struct Sent {
  std::string sql;
  std::vector<std::string> values;
};

// Answers a statement with the rows of the first rule whose text occurs in it.
struct Script {
  // Every statement executed through any session of the fake driver, in the order it was run; Last
  // searches it from the end.
  std::vector<Sent> sent;
  // Pairs of a substring and a row factory, tried in insertion order, so an earlier, shorter text
  // shadows a later rule whose text also occurs in the statement.
  std::vector<std::pair<std::string, std::function<dbc::Dataset()>>> rules;
};

// Builds an in-memory result whose columns are all wide strings named by names; a row shorter than
// names leaves its trailing columns unset, since only the given cells are appended before the row
// is committed.
dbc::Dataset Rows(std::vector<std::string> names, std::vector<std::vector<std::string>> rows) {
  std::vector<dbc::FieldDef> defs;
  for (const std::string &n : names) {
    dbc::FieldDef d;
    d.name = n;
    d.data_type = dbc::FieldType::ftWideString;
    defs.push_back(d);
  }
  dbc::Dataset ds(defs);
  for (const auto &row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) ds.append_text(static_cast<int>(i), row[i]);
    ds.commit_row();
  }
  return ds;
}

// Session that never reaches a server: execute picks the scripted rows, next_result announces them
// once, and fetch_all copies them into the caller's dataset.
class FakeSession : public dbc::Session {
public:
  explicit FakeSession(Script *s) : script_(s) {}
  // Records the statement before matching, so Last also finds statements whose rule threw.
  void execute(const std::string &sql, const std::vector<const dbc::Param *> &params) override {
    Sent sent{sql, {}};
    for (const dbc::Param *p : params) sent.values.push_back(p && p->value ? *p->value : "<null>");
    script_->sent.push_back(sent);
    pending_ = true;
    // Clears the previous answer first so a failing match cannot leave stale rows behind.
    rows_ = dbc::Dataset();
    for (const auto &[text, answer] : script_->rules)
      if (sql.find(text) != std::string::npos) {
        rows_ = answer();
        return;
      }
    // A statement no rule covers fails loudly, which makes an unexpected catalog query visible as
    // a test error rather than an empty result.
    throw dbc::Exception("no answer for: " + sql);
  }
  // Reports exactly one row-bearing result per execute: pending_ is cleared here, so a second call
  // returns false until the next execute.
  bool next_result(dbc::ResultHeader &header) override {
    if (!pending_) return false;
    pending_ = false;
    header.has_rows = true;
    header.fields = rows_.fields();
    return true;
  }
  // Appends rather than replaces, so rows already in into are kept; the cancel token is ignored.
  void fetch_all(dbc::Dataset &into, const dbc::CancelToken &) override {
    for (std::int64_t r = 0; r < rows_.row_count(); ++r) into.append_row_from(rows_, r);
  }
  // Drops the not-yet-announced result; the stored rows stay until the next execute resets them.
  void discard() override { pending_ = false; }
  bool alive() const override { return true; }

private:
  // Shared with the driver and the engine; the Script must outlive every session created from it.
  Script *script_;
  bool pending_ = false;
  dbc::Dataset rows_;
};

// Driver whose id and kind are chosen by the test; every connect returns a new session over the
// same Script.
class FakeDriver : public dbc::Driver {
public:
  // kind is returned unchanged by rdbms_kind, which is what selects the reader's engine-specific
  // statements.
  FakeDriver(std::string id, int kind, Script *script) : id_(std::move(id)), kind_(kind), script_(script) {}
  std::string id() const override { return id_; }
  std::string description() const override { return "fake"; }
  int rdbms_kind() const override { return kind_; }
  std::unique_ptr<dbc::Session> connect(const dbc::Params &, const dbc::SessionContext &) const override {
    return std::make_unique<FakeSession>(script_);
  }

private:
  std::string id_;
  int kind_;
  Script *script_;
};

// Wires a reader, binder and model to the fake driver; the driver keeps the address of script, so
// a FakeEngine must not be copied or moved after construction.
struct FakeEngine {
  Script script;
  TRDBMSSchema model;
  TrdbmsMetaData binder;
  std::shared_ptr<TSQLConnectionMetadataFiredac> reader = std::make_shared<TSQLConnectionMetadataFiredac>();
  FakeEngine(const std::string &id, int kind) {
    // Registers under id in the registry instance; the Params below then name that id so the new
    // Connection resolves to this driver.
    dbc::DriverRegistry::instance().add(std::make_shared<FakeDriver>(id, kind, &script));
    dbc::Params p;
    p.set("DriverID", id);
    // The reader is bound before the binder takes it, so the binder's reads go through this
    // connection.
    reader->BindConnection(std::make_unique<dbc::Connection>(p));
    binder.BindReader(reader);
    binder.BindSchema(&model);
  }
  // Rules may be added at any point; they apply to statements executed after the call.
  void On(std::string text, std::function<dbc::Dataset()> answer) { script.rules.emplace_back(std::move(text), std::move(answer)); }
  // Newest first, so after repeated updates this returns the most recent statement containing
  // text, and throws when none was sent.
  const Sent &Last(const std::string &text) const {
    for (auto it = script.sent.rbegin(); it != script.sent.rend(); ++it)
      if (it->sql.find(text) != std::string::npos) return *it;
    throw std::runtime_error("not sent: " + text);
  }
};

QStringList Names(const TRDBMSOwningList<TRDBMSParametersObject> &aList) {
  QStringList names;
  for (const TRDBMSParametersObject *o : aList) names << o->ObjectName();
  return names;
}

// Column names of a routine-list result; the rows below give type, subtype and state as text in
// that order.
const std::vector<std::string> kProcList{"SCHEMA_NAME", "PROC_NAME", "PROC_TYPE", "PROC_STYPE", "PROC_STATE"};

// The schema list keeps "Sales" mixed-case while table lookups send "HR", so upper-casing applies
// to object statements, not to the listed names.
TEST(FiredacReaderOracle, NamesAreUpperCasedSchemasKeepTheirCaseAndStatesCount) {
  FakeEngine e("ZqFakeOra", 1);
  e.On("all_users", [] { return Rows({"CATALOG_NAME", "SCHEMA_NAME"}, {{"", "HR"}, {"", "Sales"}}); });
  e.On("all_objects ao", [] {
    return Rows(kProcList, {{"HR", "CALC", "1", "0", "2"}, {"HR", "DOIT", "0", "0", "1"}});
  });
  e.On("from all_tables", [] { return Rows({"SCHEMA_NAME", "TABLE_NAME"}, {{"HR", "EMP"}}); });
  e.On("dbms_metadata", [] { return Rows({"DDL"}, {{"  create function calc ...  "}}); });
  e.binder.UpdateSchemas();
  QStringList schemas;
  e.binder.SchemaGetSchemas([&](TRDBMSObjects *o) { schemas << o->Schema(); });
  EXPECT_EQ(schemas, (QStringList{"HR", "Sales"}));

  e.binder.UpdateTables("hr", Kind::skMy);
  EXPECT_EQ(e.Last("from all_tables").values.front(), "HR") << "Oracle names are sent upper-cased";

  // The fake answers both rows whatever the statement filters, so the count of 1 checks that only
  // one row becomes a stored function, and CALC's state "2" must map to osInvalid.
  e.binder.UpdateFunctions("hr", Kind::skMy);
  const Sent &list = e.Last("all_objects ao");
  EXPECT_EQ(list.values, std::vector<std::string>{"hr"}) << "the routine list sends the schema as given";
  EXPECT_NE(list.sql.find("in ('FUNCTION')"), std::string::npos);
  ASSERT_EQ(e.binder.UseSchema("hr")->My()->StoredFunctions().Count(), 1);
  EXPECT_EQ(e.binder.UseSchema("hr")->My()->StoredFunctions().First()->State(), TRDBMSParameterObjectState::osInvalid);
  // For the system scope the Oracle routine list gets "and 1=0", so it can return no rows.
  e.binder.UpdateProcedures("hr", Kind::skSystem);
  EXPECT_NE(e.Last("all_objects ao").sql.find("and 1=0"), std::string::npos);

  QStringList script;
  // The DDL row carries surrounding spaces; the expected line is trimmed, and the lookup sends
  // name and owner upper-cased as CALC, HR.
  ASSERT_TRUE(e.binder.SchemaGetCode_Function("hr", "calc", script));
  EXPECT_EQ(script, QStringList{"create function calc ..."});
  EXPECT_EQ(e.Last("dbms_metadata").values, (std::vector<std::string>{"CALC", "HR"}));
}

// SQL Server defaults come wrapped in brackets, e.g. "((0))", and arrive stripped as "0"; the
// column attributes combine the autoinc, not-null and default flags.
TEST(FiredacReaderSqlServer, DefaultsAreStrippedAndShippedRoutinesAreTheSystemScope) {
  FakeEngine e("ZqFakeMs", 2);
  e.On("INFORMATION_SCHEMA.COLUMNS", [] {
    return Rows({"COLUMN_NAME", "COLUMN_DEFAULT", "RUNNING_NUMBER"}, {{"id", "", "identity"}, {"Qty", "((0))", ""}});
  });
  e.On("sys.all_columns", [] {
    // id: not null, no default; Qty: not null, default.
    return Rows({"TABLE_NAME", "COLUMN_NAME", "COLUMN_POSITION", "COLUMN_TYPENAME", "COLUMN_LENGTH", "IS_NULLABLE",
                 "HAS_DEFAULT", "IS_AUTOINC"},
                {{"Orders", "id", "1", "int", "0", "0", "0", "1"}, {"Orders", "Qty", "2", "int", "0", "0", "1", "0"}});
  });
  // The match text keeps the statement's exact spacing after the alias, since rules match by plain
  // substring.
  e.On("sys.all_objects o   where", [] { return Rows(kProcList, {{"sys", "sp_help", "0", "0", "0"}}); });
  e.On("OBJECT_DEFINITION", [] { return Rows({"D"}, {}); });
  // UpdateTable reloads only a table the model holds.
  e.binder.SchemaGetTable("dbo", Kind::skMy, "Orders");
  // The index rule is only needed from UpdateTable on; an empty answer leaves the table without
  // indexes.
  e.On("sys.indexes", [] { return Rows({"INDEX_NAME", "CONSTRAINT_NAME", "INDEX_TYPE"}, {}); });
  e.binder.UpdateTable("dbo", "Orders", Kind::skMy);
  TRDBMSTable *orders = e.binder.SchemaGetTable("dbo", Kind::skMy, "Orders");
  ASSERT_EQ(orders->Columns().Count(), 2);
  EXPECT_EQ(orders->Columns()[0]->Properties().DefaultValue, "");
  EXPECT_EQ(orders->Columns()[0]->Properties().RunningNumber, "identity");
  // id has IS_AUTOINC 1 and IS_NULLABLE 0, giving " inc !nul"; no default flag because HAS_DEFAULT
  // is 0.
  EXPECT_EQ(orders->Columns()[0]->Properties().FmtAttributes, " inc !nul");
  EXPECT_EQ(orders->Columns()[1]->Properties().DefaultValue, "0");
  EXPECT_EQ(orders->Columns()[1]->Properties().FmtAttributes, " !nul def");
  // One statement reads the defaults of the whole table.
  EXPECT_EQ(e.Last("INFORMATION_SCHEMA.COLUMNS").values, (std::vector<std::string>{"dbo", "Orders"}));

  // The system scope adds "and is_ms_shipped = 1", so only shipped routines such as sp_help land
  // in System().
  e.binder.UpdateProcedures("dbo", Kind::skSystem);
  EXPECT_NE(e.Last("sys.all_objects o   where").sql.find("and is_ms_shipped = 1"), std::string::npos);
  EXPECT_EQ(Names(e.binder.UseSchema("dbo")->System()->StoredProcedures()), QStringList{"sp_help"});

  // A missing object has no source: the text is empty, the call still succeeds.
  QStringList script{"old"};
  // OBJECT_DEFINITION answers no rows for both spellings tried, yet the call returns true and
  // clears the old text.
  EXPECT_TRUE(e.binder.SchemaGetCode_Procedure("dbo", "p", script));
  EXPECT_TRUE(script.isEmpty());
  EXPECT_EQ(e.Last("OBJECT_DEFINITION").values, (std::vector<std::string>{"dbo", "P"}))
      << "after the name as given found nothing, the upper-case spelling is tried";
}

}  // namespace
