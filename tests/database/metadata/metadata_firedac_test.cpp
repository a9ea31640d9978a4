// The native-client metadata reader and the binder against real PostgreSQL,
// MariaDB and embedded Firebird.
#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>

#include "database/metadata/metadata_fixture.h"
#include "dbclient/dbc.metainfo.h"
#include "dbclient/dbc.script.h"
#include "metadata/app.helpers.fdconnection.h"
#include "metadata/rdbms.metadata.firedac.h"
#include "metadata/rdbms.metadata.h"
#include "support/test_names.h"

namespace {

using Kind = TRDBMSScopeKind;
using zelqo_test::MetadataFixture;

// Collects ObjectName of each element of any list of object pointers, in list order.
QStringList Names(const auto &aObjects) {
  QStringList names;
  for (const auto *object : aObjects) names << object->ObjectName();
  return names;
}

// A prefix filter: an empty aPrefix keeps every name, because every string starts with the empty
// string.
QStringList TableNames(const TRDBMSTables *aTables, const std::string &aPrefix = {}) {
  QStringList names = TaggedTexts(aTables->GetList(false));
  QStringList out;
  for (const QString &n : names)
    if (n.startsWith(QString::fromStdString(aPrefix))) out << n;
  return out;
}

// Keeps only names starting with aPrefix, so objects left in a shared database by others do not
// disturb the comparisons.
QStringList Only(QStringList aNames, const std::string &aPrefix) {
  if (aPrefix.empty()) return aNames;
  QStringList out;
  for (const QString &n : aNames)
    if (n.startsWith(QString::fromStdString(aPrefix))) out << n;
  return out;
}

// The binder stores the fixture's raw connection pointer, so the fixture must outlive this object;
// every test declares it after the fixture for that reason.
struct Bound {
  TRDBMSSchema model;
  TrdbmsMetaData binder;
  explicit Bound(MetadataFixture &f) {
    binder.BindConnection(f.connection.get());
    binder.BindSchema(&model);
  }
};

class MetadataLive : public ::testing::TestWithParam<std::string> {};

TEST_P(MetadataLive, ModelHoldsWhatTheCatalogHoldsInItsScopes) {
  // Skips the test when the engine's server cannot be reached and supplies the per-run object
  // names and schemas.
  ZELQO_METADATA_FIXTURE(f, GetParam());
  Bound b(*f);
  const std::string &p = f->prefix;
  b.binder.UpdateSchemas();
  QStringList schemas;
  b.binder.SchemaGetSchemas([&](TRDBMSObjects *o) { schemas << o->Schema(); });
  if (f->engine == "PG") {
    for (const QString &s : {f->schemaA, f->schemaB, QString("public"), QString("pg_catalog")})
      EXPECT_TRUE(schemas.contains(s)) << s.toStdString();
    // On PostgreSQL the schema list must include both test schemas, public and pg_catalog, but no
    // pg_toast schema.
    EXPECT_FALSE(schemas.filter(QRegularExpression("^pg_toast")).size()) << "toast schemas are not listed";
  } else {
    // Engines without schemas report the single placeholder "*", which the later calls pass as the
    // schema name.
    EXPECT_EQ(schemas, QStringList{"*"});
  }

  const QString a = f->schemaA;
  // Both scopes are loaded so the checks below can prove each object lands in exactly one of them.
  for (Kind scope : {Kind::skMy, Kind::skSystem}) {
    b.binder.UpdateTables(a, scope);
    b.binder.UpdateViews(a, scope);
    b.binder.UpdateProcedures(a, scope);
    b.binder.UpdateFunctions(a, scope);
    b.binder.UpdateSequences(a, scope);
    b.binder.UpdatePackages(a, scope);
  }
  TRNBMSScope *my = b.binder.UseSchema(a)->My();
  TRNBMSScope *sys = b.binder.UseSchema(a)->System();
  EXPECT_EQ(TableNames(my->Tables(), p), (QStringList{f->customers, f->orderLines}));
  EXPECT_EQ(TableNames(my->Views(), p), QStringList{f->view});
  EXPECT_EQ(Only(Names(my->StoredProcedures()), p), QStringList{f->procedure});
  EXPECT_EQ(Only(Names(my->StoredFunctions()), p), QStringList{f->function});
  EXPECT_EQ(Only(Names(my->Sequences()), p), QStringList{f->sequence});
  EXPECT_TRUE(my->Packages().IsEmpty());
  // Every user function must come back with an unsupported state, the SQL function kind and the
  // schema it was read from.
  for (const TRDBMSParametersObject *routine : my->StoredFunctions()) {
    EXPECT_EQ(routine->State(), TRDBMSParameterObjectState::osNotSupported);
    EXPECT_EQ(routine->Kind(), TRDBMSParameterObjectKind::okSQLFunction);
    EXPECT_EQ(routine->SchemaName(), a);
  }
  // The view list arrives with each view's columns.
  QStringList viewColumns;
  // No separate column query is run here; the columns must already be present from the view list.
  b.binder.SchemaGetTable_Fields(my->Views()->Use(f->view), viewColumns);
  EXPECT_EQ(AsciiLowerCase(viewColumns.join(',')), "id,name");

  EXPECT_FALSE(sys->Tables()->Exists(f->customers));
  EXPECT_FALSE(sys->Views()->Exists(f->view));
  EXPECT_TRUE(Only(Names(sys->StoredProcedures()), p).isEmpty());
  // Firebird keeps its catalog tables in the same namespace, so they must be sorted into the
  // system scope and kept out of the user one.
  if (f->engine == "FB") {
    EXPECT_TRUE(sys->Tables()->Exists("RDB$RELATIONS"));
    EXPECT_FALSE(my->Tables()->Exists("RDB$RELATIONS"));
  }
  if (f->engine == "PG") {
    EXPECT_EQ(sys->Tables()->Count(), 0) << "a user schema has no system objects";
    // Loading pg_catalog in both scopes shows its tables go only to System(), leaving My() empty.
    b.binder.UpdateTables("pg_catalog", Kind::skSystem);
    b.binder.UpdateTables("pg_catalog", Kind::skMy);
    EXPECT_TRUE(b.binder.UseSchema("pg_catalog")->System()->Tables()->Exists("pg_class"));
    EXPECT_EQ(b.binder.UseSchema("pg_catalog")->My()->Tables()->Count(), 0);
    b.binder.UpdateTables(f->schemaB, Kind::skMy);
    b.binder.UpdateViews(f->schemaB, Kind::skMy);
    EXPECT_EQ(TableNames(b.binder.UseSchema(f->schemaB)->My()->Tables()), QStringList{"other_t"});
    EXPECT_EQ(TableNames(b.binder.UseSchema(f->schemaB)->My()->Views()), QStringList{"other_v"});
  }

  // A table: key, indexes and columns with their properties.
  b.binder.UpdateTable(a, f->customers, Kind::skMy);
  TRDBMSTable *customers = my->Tables()->Use(f->customers);
  QStringList key;
  ASSERT_TRUE(b.binder.SchemaGetTable_PrimaryKey(customers, key));
  EXPECT_EQ(AsciiLowerCase(key.join(',')), "id");
  EXPECT_EQ(customers->PrimaryKey().First()->IndexKind(), TRDBMSIndexKind::xkPrimaryKey);
  QStringList ix;
  ASSERT_TRUE(b.binder.SchemaGetTable_IndexFields(customers, f->uniqueIndex, ix));
  EXPECT_EQ(AsciiLowerCase(ix.join(',')), "email");
  ASSERT_TRUE(b.binder.SchemaGetTable_IndexFields(customers, f->plainIndex, ix));
  EXPECT_EQ(AsciiLowerCase(ix.join(',')), "name");
  QMap<QString, TRDBMSIndexKind> kinds;
  for (const TRDBMSIndexObject *index : customers->Indexes()) kinds[index->ObjectName()] = index->IndexKind();
  EXPECT_EQ(kinds.size(), 2);
  EXPECT_EQ(kinds.value(f->uniqueIndex), TRDBMSIndexKind::xkUnique);
  // The fallback xkPrimaryKey differs from the expected kind, so a missing plain index fails this
  // check instead of matching a default.
  EXPECT_EQ(kinds.value(f->plainIndex, TRDBMSIndexKind::xkPrimaryKey), TRDBMSIndexKind::xkNonUnique);

  QStringList fields;
  b.binder.SchemaGetTable_Fields(customers, fields);
  EXPECT_EQ(AsciiLowerCase(fields.join(',')), "id,name,email,created,score,ratio");
  ASSERT_EQ(customers->Columns().Count(), 6);
  const auto col = [&](int i) { return customers->Columns()[i]; };
  const TRDBMSColumnProperties &id = col(0)->Properties();
  EXPECT_TRUE(id.InPrimaryKey);
  EXPECT_TRUE(id.Attr_NotNull);
  EXPECT_FALSE(id.Attr_Default);
  EXPECT_EQ(id.DataType, static_cast<int>(dbc::DataType::dtInt32));
  EXPECT_EQ(id.FmtColumnSize, "");
  // The description appends the engine's own type name and the attribute text, e.g. "id (int4
  // !nul)" on PostgreSQL.
  const QString idType = f->engine == "PG" ? "int4" : f->engine == "MySQL" ? "int" : "INTEGER";
  EXPECT_EQ(col(0)->ObjectDescription(), col(0)->ObjectName() + " (" + idType + " !nul)");
  const TRDBMSColumnProperties &name = col(1)->Properties();
  EXPECT_FALSE(name.InPrimaryKey);
  EXPECT_TRUE(name.Attr_NotNull);
  EXPECT_EQ(name.Length, 50);
  EXPECT_EQ(name.FmtColumnSize, "(50)");
  EXPECT_EQ(name.DataType, static_cast<int>(dbc::DataType::dtWideString));
  EXPECT_FALSE(col(2)->Properties().Attr_NotNull) << "email is nullable";
  EXPECT_FALSE(col(2)->Properties().Attr_Default) << "a nullable column without a default has none";
  EXPECT_TRUE(col(3)->Properties().Attr_Default);
  EXPECT_EQ(col(3)->Properties().FmtAttributes, " def");
  EXPECT_TRUE(col(3)->Properties().DefaultValue.contains(std::string(GetParam()) == "MySQL" ? "2024-01-01" : "CURRENT_DATE",
                                                          Qt::CaseInsensitive))
      << col(3)->Properties().DefaultValue.toStdString();
  // An exact numeric reports precision 9 and scale 2 in its properties but no size text, per
  // FormatColumnSize's rule for BCD.
  EXPECT_EQ(col(4)->Properties().DataType, static_cast<int>(dbc::DataType::dtFmtBCD));
  EXPECT_EQ(col(4)->Properties().Precision, 9);
  EXPECT_EQ(col(4)->Properties().Scale, 2);
  EXPECT_EQ(col(4)->Properties().FmtColumnSize, "") << "no size for exact numbers";
  EXPECT_EQ(col(5)->Properties().DataType, static_cast<int>(dbc::DataType::dtDouble));
  // Only the MySQL double column carries a declared precision and scale, giving "(15,2)".
  if (f->engine == "MySQL") {
    EXPECT_EQ(col(5)->Properties().FmtColumnSize, "(15,2)");
  }

  // The composite key of a table whose name needs quoting.
  b.binder.UpdateTable(a, f->orderLines, Kind::skMy);
  TRDBMSTable *lines = my->Tables()->Use(f->orderLines);
  ASSERT_TRUE(b.binder.SchemaGetTable_PrimaryKey(lines, key));
  EXPECT_EQ(AsciiLowerCase(key.join(',')), "order_id,line_no");
  ASSERT_EQ(lines->Columns().Count(), 4);
  EXPECT_TRUE(lines->Columns()[0]->Properties().InPrimaryKey);
  EXPECT_TRUE(lines->Columns()[1]->Properties().InPrimaryKey);
  EXPECT_FALSE(lines->Columns()[2]->Properties().InPrimaryKey);
  EXPECT_EQ(lines->Columns()[2]->ObjectName(), "Qty");
  EXPECT_EQ(lines->Columns()[2]->Properties().FmtAttributes, " !nul def");
  EXPECT_TRUE(lines->Columns()[3]->Properties().Attr_Blob);
  EXPECT_TRUE(lines->Indexes().IsEmpty());

  // The reader reports the sort order of a descending index.
  TSQLConnectionMetadataFiredac &reader = dynamic_cast<TSQLConnectionMetadataFiredac &>(*b.binder.Reader());
  QStringList orders;
  reader.miSchemaObjectIndexColumns(a, Kind::skMy, TRDBMSParameterObjectKind::okSQLTable,
                                    TRDBMSIndexKind::xkNonUnique, f->customers, f->plainIndex,
                                    [&](const QString &, const QString &, const QString &, const QString &aColumn,
                                        std::int32_t aPosition, const QString &aSortOrder, const QString &) {
                                      orders << QString("%1:%2:%3").arg(aColumn.toLower()).arg(aPosition).arg(aSortOrder);
                                    });
  // Each entry is column:position:sort, so "name:1:D" means the plain index has one descending
  // column.
  EXPECT_EQ(orders, QStringList{"name:1:D"});
}

TEST_P(MetadataLive, SourceOfViewProcedureAndFunctionComesBack) {
  ZELQO_METADATA_FIXTURE(f, GetParam());
  Bound b(*f);
  // The list is pre-filled to show that a successful read replaces it rather than appending.
  QStringList script{"unchanged"};
  ASSERT_TRUE(b.binder.SchemaGetCode_Function(f->schemaA, f->function, script));
  EXPECT_TRUE(script.join('\n').contains("a * 2")) << script.join('\n').toStdString();
  script = {"unchanged"};
  ASSERT_TRUE(b.binder.SchemaGetCode_Procedure(f->schemaA, f->procedure, script));
  EXPECT_TRUE(script.join('\n').contains("a + 1")) << script.join('\n').toStdString();
  auto &reader = dynamic_cast<TSQLConnectionMetadataFiredac &>(*b.binder.Reader());
  script.clear();
  ASSERT_TRUE(reader.SchemaGetCode_View(f->schemaA, f->view, script));
  EXPECT_TRUE(script.join('\n').contains("customers", Qt::CaseInsensitive)) << script.join('\n').toStdString();

  // A name as typed in lower case still finds an engine's upper-case name.
  script.clear();
  // Both the lower- and upper-cased spellings must resolve to the same routine, whatever case the
  // engine stored.
  ASSERT_TRUE(b.binder.SchemaGetCode_Function(f->schemaA, f->function.toLower(), script));
  EXPECT_TRUE(script.join('\n').contains("a * 2"));
  script.clear();
  ASSERT_TRUE(b.binder.SchemaGetCode_Function(f->schemaA, f->function.toUpper(), script));
  EXPECT_TRUE(script.join('\n').contains("a * 2"));
  // Triggers, packages and sequences have no source here.
  script = {"kept"};
  EXPECT_FALSE(b.binder.SchemaGetCode_Trigger(f->schemaA, "x", script));
  EXPECT_FALSE(b.binder.SchemaGetCode_Sequence(f->schemaA, f->sequence, script));
  EXPECT_EQ(script, QStringList{"kept"});
}

// The text shown to change a routine recreates it, split as the editor splits a query
// (F5) and as it splits a script (F8): run over the routine, and run again after it was
// dropped, the routine keeps its parameters, outputs and defaults and gives the same
// results.
TEST_P(MetadataLive, RoutineSourceRecreatesTheRoutineWhenRun) {
  ZELQO_METADATA_FIXTURE(f, GetParam());
  Bound b(*f);
  // One routine under test: whether it is a function, its listed name, statements to create, drop
  // and check it, the expected check result, and statements run before each check.
  struct Routine {
    bool function;
    std::string name, create, drop, check, expected;
    std::vector<std::string> prepare = {};
  };
  std::vector<Routine> routines;
  if (f->engine == "PG") {
    const std::string s = f->schemaA.toStdString() + ".";
    routines = {
        {false, "p_mod",
         "create procedure " + s + "p_mod(a integer, inout r text, b varchar(10) default 'd') language plpgsql"
         " as $$ begin r := b || (a + 1); end $$",
         "drop procedure " + s + "p_mod", "call " + s + "p_mod(2, null)", "d3"},
        {true, "f_mod",
         "create function " + s + "f_mod(a integer, b numeric(9,2)) returns numeric language sql as $$ select a + b $$",
         "drop function " + s + "f_mod", "select " + s + "f_mod(2, 1.5)", "3.5"},
    };
  } else if (f->engine == "MySQL") {
    const std::string p = "`" + f->prefix;
    // The MySQL routines live in the shared database, so their drops are queued on the fixture for
    // cleanup.
    f->drops.push_back("drop procedure if exists " + p + "p_mod`");
    f->drops.push_back("drop function if exists " + p + "f_mod`");
    routines = {
        {false, f->prefix + "p_mod",
         "create procedure " + p + "p_mod`(in a int, out r varchar(20), inout `b c` decimal(9,2))"
         " begin set r = concat(a + 1, 'x'); set `b c` = `b c` * 2; end",
         "drop procedure " + p + "p_mod`", "select concat(@r, '/', @b)", "3x/3.00",
         {"set @b = 1.5", "call " + p + "p_mod`(2, @r, @b)"}},
        {true, f->prefix + "f_mod",
         "create function " + p + "f_mod`(a int, b varchar(10)) returns varchar(20) deterministic return concat(b, a)",
         "drop function " + p + "f_mod`", "select " + p + "f_mod`(2, 'n')", "n2"},
    };
  } else {
    // Firebird stores the unquoted p_mod as P_MOD, while the quoted "Mixed Fn" keeps its case and
    // space, so both lookups by stored name are covered.
    routines = {
        {false, "P_MOD",
         "create procedure p_mod (a integer, b varchar(10) = 'd') returns (r varchar(20), s numeric(9,2))"
         " as declare t integer; begin t = a + 1; r = b || t; s = a / 4.0; suspend; end",
         "drop procedure p_mod", "select r || '/' || s from p_mod(2)", "d3/0.50"},
        {true, "Mixed Fn",
         "create function \"Mixed Fn\" (a integer, b varchar(10) not null) returns varchar(20)"
         " as begin return b || a; end",
         "drop function \"Mixed Fn\"", "select \"Mixed Fn\"(2, 'n') from rdb$database", "n2"},
    };
  }
  for (const Routine &r : routines) {
    SCOPED_TRACE(r.name);
    f->Exec(r.create);
    // Runs the prepare statements each time because the MySQL check reads session variables set by
    // the call.
    const auto result = [&] {
      for (const std::string &sql : r.prepare) f->Exec(sql);
      return QueryText(f->Client(), QString::fromStdString(r.check), {});
    };
    ASSERT_EQ(result(), QString::fromStdString(r.expected));
    QStringList script;
    const QString name = QString::fromStdString(r.name);
    ASSERT_TRUE(r.function ? b.binder.SchemaGetCode_Function(f->schemaA, name, script)
                           : b.binder.SchemaGetCode_Procedure(f->schemaA, name, script));
    const std::string text = script.join('\n').toStdString();
    const dbc::ScriptDialect dialect = dbc::script_dialect_for_driver(f->engine);
    // Query-style run: every non-blank, non-comment piece is executed separately.
    const auto asQuery = [&] {
      for (const std::string &piece : dbc::split_statements(text, dialect))
        if (!dbc::is_blank_or_comment(piece, dialect)) f->Exec(piece);
    };
    const auto asScript = [&] {
      for (const dbc::ScriptCommand &command : dbc::split_script(text, dialect)) f->Exec(command.text);
    };
    // Run while the routine still exists, so the text must succeed over an existing routine; the
    // second run after the drop must recreate it.
    ASSERT_NO_THROW(asQuery()) << "over the routine:\n" << text;
    EXPECT_EQ(result(), QString::fromStdString(r.expected)) << text;
    f->Exec(r.drop);
    ASSERT_NO_THROW(asScript()) << "after a drop:\n" << text;
    EXPECT_EQ(result(), QString::fromStdString(r.expected)) << text;
  }
}

TEST_P(MetadataLive, ExpandingASchemaOf200TablesCostsAFixedNumberOfStatements) {
  std::string why;
  // Builds the connection by hand instead of using the fixture, because this test creates its own
  // schema and tables.
  auto f = zelqo_test::MakeConnection(GetParam(), why);
  if (!f) ZELQO_SERVER_UNREACHABLE(GetParam(), why);
  const std::string tag = zelqo_test::UniqueTag();
  // schema "*" and an empty qualifier serve the engines without schemas; only PostgreSQL gets a
  // fresh schema, whose cascade drop removes everything.
  std::string schema = "*", prefix = "t", qualifier;
  if (f->engine == "PG") {
    schema = "zq_md_" + tag + "_many";
    qualifier = schema + ".";
    f->drops = {"drop schema if exists " + schema + " cascade"};
    f->Exec("create schema " + schema);
  } else if (f->engine == "MySQL") {
    prefix = "zq_md_" + tag + "_t";
  }
  std::string drop_all = "drop table if exists ";
  // Firebird commits each statement to disk: one block makes the 200 tables in one go.
  std::string block = "execute block as begin ";
  // The tables are named prefix plus 0 to 199, and drop_all lists them comma-separated for MySQL
  // cleanup.
  for (int i = 0; i < 200; ++i) {
    const std::string name = prefix + std::to_string(i);
    const std::string create = "create table " + qualifier + name + " (id integer not null primary key, v varchar(20))";
    if (f->engine == "FB") block += "execute statement '" + create + "'; ";
    else f->Exec(create);
    drop_all += (i ? ", " : "") + name;
  }
  if (f->engine == "FB") f->Exec(block + "end");
  std::vector<std::string> views;
  for (int i = 0; i < 10; ++i) {
    const std::string name = prefix + "v" + std::to_string(i);
    f->Exec("create view " + qualifier + name + " as select id, v from " + qualifier + prefix + std::to_string(i));
    views.push_back("drop view if exists " + name);
  }
  // The views are dropped before the tables they select from.
  if (f->engine == "MySQL") {
    f->drops = views;
    f->drops.push_back(drop_all);
  }

  Bound b(*f);
  const QString s = QString::fromStdString(schema);
  // Counts the catalog statements issued through this client from here on.
  dbc::CatalogStatementCounter counter(f->Client());
  b.binder.UpdateTables(s, Kind::skMy);
  b.binder.UpdateViews(s, Kind::skMy);
  b.binder.UpdateProcedures(s, Kind::skMy);
  b.binder.UpdateFunctions(s, Kind::skMy);
  b.binder.UpdateSequences(s, Kind::skMy);
  b.binder.UpdatePackages(s, Kind::skMy);
  TRNBMSScope *my = b.binder.UseSchema(s)->My();
  // At least 200 because schema "*" may also hold tables not created by this test.
  EXPECT_GE(TableNames(my->Tables(), f->prefix.empty() ? std::string() : prefix).size(), 200);
  ASSERT_TRUE(my->Views()->Exists(QString::fromStdString(prefix + "v3")));
  EXPECT_EQ(my->Views()->Use(QString::fromStdString(prefix + "v3"))->Columns().Count(), 2);
  // Tables, views, view columns, procedures, functions, sequences, packages.
  EXPECT_LE(counter.count(), 7);
  EXPECT_GE(counter.count(), 5);
}

INSTANTIATE_TEST_SUITE_P(Engines, MetadataLive, ::testing::Values("PG", "MySQL", "FB"), zelqo_test::EngineParamName());

// ---------------------------------------------------------------- without a server

TEST(FiredacReader, ColumnSizesAndEnclosingBrackets) {
  using D = dbc::DataType;
  // String types report their length, floating and currency types report precision and scale, and
  // integer and BCD types report nothing.
  EXPECT_EQ(FormatColumnSize(int(D::dtWideString), 0, 0, 50), "(50)");
  EXPECT_EQ(FormatColumnSize(int(D::dtAnsiString), 0, 0, 7), "(7)");
  EXPECT_EQ(FormatColumnSize(int(D::dtDouble), 15, 2, 0), "(15,2)");
  EXPECT_EQ(FormatColumnSize(int(D::dtCurrency), 19, 4, 0), "(19,4)");
  EXPECT_EQ(FormatColumnSize(int(D::dtInt32), 10, 0, 4), "");
  EXPECT_EQ(FormatColumnSize(int(D::dtFmtBCD), 9, 2, 0), "");
  // Matching outer pairs are removed repeatedly after trimming spaces; "(1)+(2)" shows only the
  // first and last characters are checked, giving "1)+(2".
  EXPECT_EQ(StripEnclosing("((0))", '(', ')'), "0");
  EXPECT_EQ(StripEnclosing(" (getdate()) ", '(', ')'), "getdate()");
  EXPECT_EQ(StripEnclosing("(1)+(2)", '(', ')'), "1)+(2");
  EXPECT_EQ(StripEnclosing("('a')", '(', ')'), "'a'");
  EXPECT_EQ(StripEnclosing("()", '(', ')'), "");
  EXPECT_EQ(StripEnclosing("", '(', ')'), "");
}

TEST(FiredacReader, RoutineListTextsBindTheSchema) {
  // The Oracle list binds the owner as :SCHEMA; the second call shows the appended "and 1=0" that
  // empties a list.
  const QString ora = TSQLConnectionMetadataFiredac::ProcedureListSQL(1, false, true, false);
  EXPECT_TRUE(ora.contains("where ao.OBJECT_TYPE in ('PROCEDURE')    and ao.OWNER = :SCHEMA      order by 1, 2 "));
  EXPECT_TRUE(TSQLConnectionMetadataFiredac::ProcedureListSQL(1, true, false, true)
                  .contains("in ('FUNCTION')    and ao.OWNER = :SCHEMA    and 1=0  order by"));
  const QString ms = TSQLConnectionMetadataFiredac::ProcedureListSQL(2, true, true, true);
  EXPECT_TRUE(ms.startsWith("select schema_name(o.schema_id) SCHEMA_NAME,  o.name PROC_NAME,"));
  EXPECT_TRUE(ms.contains("where o.type in ('P' , 'PC', 'X', 'FN', 'FS', 'FT', 'IF', 'TF','AF')    and o.schema_id = "
                          "SCHEMA_ID( :SCHEMA )    and is_ms_shipped = 1  order by 1,2 "));
  // An engine kind without a routine list gets an empty text.
  EXPECT_EQ(TSQLConnectionMetadataFiredac::ProcedureListSQL(11, false, true, true), "");
}

// A fresh reader owns its own connection but has none bound, so its kind is 0 and reads either
// throw or return nothing.
TEST(FiredacReader, UnboundReaderHasNoKindAndRefusesToRead) {
  TSQLConnectionMetadataFiredac reader;
  EXPECT_EQ(reader.GetRDBMSKind(), 0);
  EXPECT_TRUE(reader.OwnsConnection());
  EXPECT_THROW(reader.miSchemas([](const QString &) {}), dbc::Exception);
  QStringList script{"kept"};
  EXPECT_FALSE(reader.SchemaGetCode_Function("s", "f", script));
  EXPECT_EQ(script, QStringList{"kept"});
  int calls = 0;
  reader.miSchemaObjects("s", Kind::skMy, TRDBMSParameterObjectKind::okSQLTrigger,
                         TProcedureOfSchemaObjectName([&](const QString &) { ++calls; }));
  // No callback may fire: triggers are not read, and with kind 0 there is no routine list to run.
  reader.miSchemaObjects("s", Kind::skMy, TRDBMSParameterObjectKind::okSQLProcedure,
                         TProcedureOfSchemaObjectNameState([&](const QString &, TRDBMSParameterObjectState) { ++calls; }));
  EXPECT_EQ(calls, 0) << "triggers are never read; no kind reads no routines";
}

}  // namespace

namespace {

// The schema list reports PostgreSQL names lower-cased; a schema created with
// capitals must still be found by that name.
TEST(MetadataPostgres, MixedCaseSchemaIsReadByItsListedName) {
  std::string why;
  auto f = zelqo_test::MakeConnection("PG", why);
  if (!f) ZELQO_SERVER_UNREACHABLE("PostgreSQL", why);
  const std::string schema = "Zq_Md_" + zelqo_test::UniqueTag();
  f->drops = {"drop schema if exists \"" + schema + "\" cascade"};
  f->Exec("create schema \"" + schema + "\"");
  f->Exec("create table \"" + schema + "\".t1 (id integer primary key)");
  f->Exec("create view \"" + schema + "\".v1 as select id from \"" + schema + "\".t1");
  Bound b(*f);
  b.binder.UpdateSchemas();
  // The schema is created quoted with capitals but must be reached by its lower-cased spelling.
  const QString listed = AsciiLowerCase(QString::fromStdString(schema));
  ASSERT_TRUE(b.binder.UseSchema(listed)->Schema() == listed);
  b.binder.UpdateTables(listed, Kind::skMy);
  EXPECT_EQ(TableNames(b.binder.UseSchema(listed)->My()->Tables()), QStringList{"t1"});
  b.binder.UpdateTable(listed, "t1", Kind::skMy);
  EXPECT_EQ(b.binder.UseSchema(listed)->My()->Tables()->Use("t1")->Columns().Count(), 1);
  QStringList script;
  ASSERT_TRUE(dynamic_cast<TSQLConnectionMetadataFiredac &>(*b.binder.Reader()).SchemaGetCode_View(listed, "v1", script));
  EXPECT_FALSE(script.isEmpty());
}

}  // namespace
