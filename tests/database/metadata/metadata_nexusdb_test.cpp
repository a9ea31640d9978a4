// The NexusDB metadata reader on the NexusDB stand-in, with a fake engine that
// answers the system-table statements from rows of its own.
#include <gtest/gtest.h>

#include "connection/rdbms.connection.NexusDB.h"
#include "metadata/rdbms.metadata.h"
#include "metadata/rdbms.metadata.nexusdb.h"

#include <atomic>

namespace {

using Kind = TRDBMSScopeKind;

// Execute records each statement and its parameters, then returns the first answer whose key
// occurs in the SQL text; keys are case-sensitive substrings tried in the order they were added,
// so an earlier key that also occurs in a statement shadows later answers.
class CatalogEngine : public nx::ServerEngine {
public:
  // Opening does nothing, so connecting needs no server.
  void OpenSession() override {}
  void OpenDatabase(const nx::Database &) override {}
  nx::RowSet Execute(const nx::Database &, const QString &sql, const QMap<QString, QString> &params) override {
    statements << sql;
    lastParams = params;
    allParams << params;
    for (const auto &[table, rows] : answers)
      if (sql.contains(table)) {
        // An answer with no fields means a system table the server lacks; a statement that no key
        // matches fails, so any statement a test did not plan for surfaces as an error.
        if (rows.fields.isEmpty()) throw nx::Error(QStringLiteral("no such system table"));
        return rows;
      }
    throw nx::Error(QStringLiteral("unexpected statement"));
  }
  // Searched front to back by Execute.
  std::vector<std::pair<QString, nx::RowSet>> answers;
  QStringList statements;
  // Holds only the latest statement's parameters; allParams keeps every statement's parameters in
  // order.
  QMap<QString, QString> lastParams;
  QList<QMap<QString, QString>> allParams;
};

nx::RowSet Rows(QStringList fields, std::vector<std::vector<QVariant>> rows) { return {fields, rows}; }
// These are the fields the object-list statements select, as the expected SQL in the first test
// shows.
QStringList ObjectRow() { return {"RECNO", "CATALOG_NAME", "SCHEMA_NAME", "TABLE_NAME", "TABLE_TYPE"}; }

// engine is a non-owning pointer that the factory records while the binder connects the
// connection.
struct NexusFixture {
  CatalogEngine *engine = nullptr;
  TrdbmsConnectionParams_Server server;
  TrdbmsConnectionParams_Database database;
  std::unique_ptr<TrdbmsConnectionNexusDB> connection;
  TRDBMSSchema model;
  TrdbmsMetaData binder;

  NexusFixture() {
    // Each fixture gets its own address: nx-meta-1, nx-meta-2 and so on.
    static std::atomic<int> counter{0};
    server.Address = QStringLiteral("nx-meta-%1").arg(++counter);
    server.ServerType = TrdbmsServerType::stRemote;
    database.EngineType = TrdbmsEngineType::etNexusDB;
    database.Protocol = TrdbmsEngineProtocol::epTCPIP;
    database.Name = QStringLiteral("sales");
    auto answers = std::make_shared<std::vector<std::pair<QString, nx::RowSet>>>();
    // The factory captures this, so it must be installed before BindConnection and cleared
    // afterwards, before the fixture can be destroyed.
    nx::SetEngineFactory([this](nx::EngineKind, const QString &, int) {
      auto made = std::make_unique<CatalogEngine>();
      engine = made.get();
      return made;
    });
    connection = std::make_unique<TrdbmsConnectionNexusDB>(server, &database);
    // The binder connects a connection that is not connected yet.
    binder.BindConnection(connection.get());
    nx::SetEngineFactory(nullptr);
    binder.BindSchema(&model);
  }
  // An answer added earlier wins when both keys occur in one statement; this needs the factory to
  // have run so that engine is set.
  void Answer(const QString &table, nx::RowSet rows) { engine->answers.emplace_back(table, std::move(rows)); }
};

TEST(NexusDbReader, ObjectListsComeFromTheSystemTables) {
  NexusFixture f;
  // Set only if the factory ran during binding; the test never calls Connect.
  ASSERT_NE(f.engine, nullptr);
  EXPECT_TRUE(f.connection->Connected());
  EXPECT_EQ(f.binder.GetRDBMSKind(), 12);
  f.Answer("#TABLES", Rows(ObjectRow(), {{1, {}, {}, "Orders", 1}, {2, {}, {}, "lines", 1}}));
  f.Answer("#VIEWS", Rows(ObjectRow(), {{1, {}, {}, "v_orders", 2}}));
  f.Answer("#META", Rows(ObjectRow(), {{1, {}, {}, "#TABLES", 2}, {2, {}, {}, "#fields", 2}}));
  const QStringList nulls{"RECNO", "CATALOG_NAME", "SCHEMA_NAME", "NAME", "SCOPE"};
  // Every statement containing #DUMMY gets one row with all fields null, and that row must add no
  // object.
  f.Answer("#DUMMY", Rows(nulls, {{{}, {}, {}, {}, {}}}));

  f.binder.UpdateSchemas();
  QStringList schemas;
  // Without schemas the engine yields the single schema "*".
  f.binder.SchemaGetSchemas([&](TRDBMSObjects *o) { schemas << o->Schema(); });
  EXPECT_EQ(schemas, QStringList{"*"});
  for (Kind scope : {Kind::skMy, Kind::skSystem}) {
    f.binder.UpdateTables("*", scope);
    f.binder.UpdateSequences("*", scope);
    f.binder.UpdatePackages("*", scope);
    f.binder.UpdateProcedures("*", scope);
    f.binder.UpdateFunctions("*", scope);
    f.binder.UpdateTriggers("*", scope);
  }
  TRNBMSScope *my = f.binder.UseSchema("*")->My();
  TRNBMSScope *sys = f.binder.UseSchema("*")->System();
  // Sorted by ASCII-lowercased name, so lines precedes Orders; both scopes get the same rows
  // because #TABLES answers both.
  EXPECT_EQ(TaggedTexts(my->Tables()->GetList(false)), (QStringList{"lines", "Orders"}));
  EXPECT_EQ(TaggedTexts(sys->Tables()->GetList(false)), (QStringList{"lines", "Orders"}));
  EXPECT_TRUE(my->Sequences().IsEmpty()) << "a row of nulls is no object";
  EXPECT_TRUE(my->Packages().IsEmpty());
  EXPECT_TRUE(my->StoredProcedures().IsEmpty());
  EXPECT_TRUE(my->StoredFunctions().IsEmpty());
  // There is one #TABLES statement per UpdateTables call, so no other Update call reads it.
  EXPECT_EQ(f.engine->statements.filter("#TABLES").size(), 2);
  // Because the tables list comes first, binding and UpdateSchemas ran no statement; the text is
  // compared verbatim, spaces included.
  EXPECT_EQ(f.engine->statements.first(),
            "select table_index as RECNO,  cast( null as varchar(32)) as CATALOG_NAME,  cast( null as varchar(32)) "
            "as SCHEMA_NAME,   TABLE_NAME ,  cast( 1 as Integer) as TABLE_TYPE  from #TABLES  order by TABLE_NAME ");

  // User views from #VIEWS, the System scope's views are the meta tables.
  f.Answer("#fields", Rows({"COLUMN_NAME", "COLUMN_DATATYPE"}, {}));
  // The empty #fields answer keeps any column statement made while loading views from failing as
  // unexpected.
  f.binder.UpdateViews("*", Kind::skMy);
  f.binder.UpdateViews("*", Kind::skSystem);
  EXPECT_EQ(TaggedTexts(my->Views()->GetList(false)), QStringList{"v_orders"});
  // #fields sorts before #TABLES because f comes before t in the lowercase key.
  EXPECT_EQ(TaggedTexts(sys->Views()->GetList(false)), (QStringList{"#fields", "#TABLES"}));
}

TEST(NexusDbReader, ColumnsIndexesAndKeyOfATable) {
  NexusFixture f;
  f.Answer("#TABLES", Rows(ObjectRow(), {{1, {}, {}, "orders", 1}}));
  const QStringList fields{"COLUMN_POSITION", "COLUMN_NAME",     "COLUMN_TYPENAME",   "COLUMN_DATATYPE",
                           "COLUMN_LENGTH",   "COLUMN_SCALE",    "COLUMN_PRECISION",  "COLUMN_REQUIRED",
                           "COLUMNS_HASDEFAULT", "COLUMN_DEFAULTVALUE"};
  // nxtAutoInc maps to autoinc with data type 10; upper-case NXTNULLSTRING still maps to
  // varchar(40); nxtRecRev gets no size; nxtShortString gets (5); nxtDouble with precision 15 and
  // scale 2 gives (15,2).
  f.Answer("#fields", Rows(fields, {{0, "id", "x", "nxtAutoInc", 4, 4, 0, true, false, {}},
                                     {1, "name", "x", "NXTNULLSTRING", 40, 40, 0, false, true, "'n/a'"},
                                     {2, "rev", "x", "nxtRecRev", 8, 8, 0, false, false, {}},
                                     {3, "code", "x", "nxtShortString", 5, 5, 0, true, false, {}},
                                     {4, "price", "x", "nxtDouble", 0, 2, 15, false, false, {}}}));
  const QStringList indexFields{"INDEX_INDEX", "INDEX_NAME", "CONSTRAINT_NAME", "INDEX_TYPE"};
  // pk, which carries the PRIMARY_KEY constraint, goes to the primary key, leaving ix_name and odd
  // in Indexes; odd has a null type.
  f.Answer("#indexes", Rows(indexFields, {{0, "ix_name", {}, 0},
                                           {1, "pk", "PRIMARY_KEY", 2},
                                           {2, "odd", {}, {}}}));
  f.Answer("#indexfields", Rows({"INDEX_NAME", "COLUMN_POSITION", "COLUMN_NAME", "SORT_ORDER", "FILTER"},
                                 {{"pk", 0, "id", "A", {}}}));
  f.binder.UpdateTables("*", Kind::skMy);
  f.binder.UpdateTable("*", "orders", Kind::skMy);
  EXPECT_EQ(f.engine->lastParams.value("NAME"), "orders");
  // Key columns are read per index, with TNAME and INAME as parameters.
  EXPECT_TRUE(f.engine->allParams.contains(QMap<QString, QString>{{"TNAME", "orders"}, {"INAME", "pk"}}));
  TRDBMSTable *t = f.binder.UseSchema("*")->My()->Tables()->Use("orders");
  ASSERT_EQ(t->Columns().Count(), 5);
  const TRDBMSColumnProperties &id = t->Columns()[0]->Properties();
  EXPECT_TRUE(id.Attr_AutoInc);
  EXPECT_TRUE(id.InPrimaryKey);
  EXPECT_EQ(id.Typename, "autoinc");
  EXPECT_EQ(id.DataType, 10);
  EXPECT_TRUE(id.FmtAttributes.startsWith(" inc"));
  // The description is the name, then the type and FmtAttributes in parentheses; COLUMN_REQUIRED
  // true adds !nul after inc.
  EXPECT_EQ(t->Columns()[0]->ObjectDescription(), "id (autoinc inc !nul)");
  const TRDBMSColumnProperties &name = t->Columns()[1]->Properties();
  EXPECT_EQ(name.Typename, "varchar");
  EXPECT_EQ(name.FmtColumnSize, "(40)");
  EXPECT_EQ(name.DefaultValue, "'n/a'");
  // Not required and with a default, so only def appears.
  EXPECT_EQ(name.FmtAttributes, " def");
  EXPECT_EQ(t->Columns()[2]->Properties().FmtColumnSize, "") << "a row revision has no size";
  EXPECT_EQ(t->Columns()[3]->Properties().FmtColumnSize, "(5)");
  EXPECT_EQ(t->Columns()[4]->Properties().FmtColumnSize, "(15,2)") << "precision, then scale";
  EXPECT_EQ(t->PrimaryKey().Count(), 1);
  ASSERT_EQ(t->Indexes().Count(), 2);
  EXPECT_EQ(t->Indexes()[1]->ObjectName(), "odd");
  EXPECT_EQ(t->Indexes()[1]->IndexKind(), TRDBMSIndexKind::xkNonUnique) << "no kind reads as non-unique";

  // A reference dynamic_cast throws std::bad_cast if the reader is of another type.
  auto &reader = dynamic_cast<TSQLConnectionMetadataNexusDB &>(*f.binder.Reader());
  QStringList keys;
  reader.miSchemaObjectIndexes("*", Kind::skMy, TRDBMSParameterObjectKind::okSQLTable, TRDBMSIndexKind::xkPrimaryKey,
                               "orders", [&](const QString &, const QString &, const QString &aIndex,
                                             const QString &aConstraint, TRDBMSIndexKind) {
                                 keys << aIndex + "/" + aConstraint;
                               });
  // Only the primary-key kind was asked for.
  EXPECT_EQ(keys, QStringList{"pk/PRIMARY_KEY"});
  // With no code for routines, both calls return false and leave the list as it was.
  QStringList script{"kept"};
  EXPECT_FALSE(f.binder.SchemaGetCode_Procedure("*", "p", script));
  EXPECT_FALSE(f.binder.SchemaGetCode_Function("*", "f", script));
  EXPECT_EQ(script, QStringList{"kept"});
}

TEST(NexusDbReader, UnknownFieldTypeEndsTheColumnReadAndListErrorsAreQuiet) {
  NexusFixture f;
  f.Answer("#fields", Rows({"COLUMN_NAME", "COLUMN_DATATYPE"}, {{"a", "nxtInt32"}, {"b", "nxtMystery"}}));
  // No fields, so the views statement throws no such system table.
  f.Answer("#VIEWS", nx::RowSet{});  // the server lacks the table
  auto &reader = *f.binder.Reader();
  QStringList seen;
  // Columns read before the unknown type are delivered; then the read throws.
  EXPECT_THROW(reader.miSchemaObjectColumns("*", Kind::skMy, TRDBMSParameterObjectKind::okSQLTable, "t",
                                            [&](const QString &, const QString &, const QString &aColumn,
                                                const QString &, std::int32_t, std::int32_t, std::int32_t,
                                                std::int32_t, const QString &, const QString &, const QString &,
                                                const QString &, bool, bool, bool, bool,
                                                const QString &) { seen << aColumn; }),
               dbc::Exception);
  EXPECT_EQ(seen, QStringList{"a"});
  int views = 0;
  // The failing views statement is swallowed, and no name reaches the callback.
  reader.miSchemaObjects("*", Kind::skMy, TRDBMSParameterObjectKind::okSQLView,
                         TProcedureOfSchemaObjectName([&](const QString &) { ++views; }));
  EXPECT_EQ(views, 0);
  const int before = f.engine->statements.size();
  reader.miSchemaObjects("*", Kind::skMy, TRDBMSParameterObjectKind::okSQLTrigger,
                         TProcedureOfSchemaObjectName([&](const QString &) { ++views; }));
  EXPECT_EQ(f.engine->statements.size(), before) << "no statement for triggers";
  // This reader is never bound to a connection: it reports the same kind, and a column read with
  // an empty callback throws.
  TSQLConnectionMetadataNexusDB fresh;
  EXPECT_EQ(fresh.GetRDBMSKind(), 12);
  EXPECT_THROW(fresh.miSchemaObjectColumns("*", Kind::skMy, TRDBMSParameterObjectKind::okSQLTable, "t",
                                           TProcedureOfSchemaObjectColumn()),
               dbc::Exception);
}

}  // namespace
