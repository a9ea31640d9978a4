// The metadata binder over a reader that answers from tables of its own and
// records what it was asked.
#include <gtest/gtest.h>

#include "connection/rdbms.connection.h"
#include "dbclient/dbc.errors.h"
#include "metadata/rdbms.metadata.h"

#include <QRegularExpression>

#include <map>

namespace {

using Kind = TRDBMSScopeKind;
using OK = TRDBMSParameterObjectKind;

struct FakeColumn {
  QString name;
  bool notNull = false;
};
// kind decides how the binder files the entry: as the primary key, as an index, or not at all for
// an unknown value.
struct FakeIndex {
  QString name;
  TRDBMSIndexKind kind;
  QStringList columns;
};

// A metadata reader whose answers come from its public maps and lists. Each call is recorded as a
// text in calls, and reads made from inside another read's callback raise the nesting depth.
class FakeReader : public IrdbmsMetadata {
public:
  QStringList calls;  // "op:schema:scope:kind:object"
  QStringList schemas{"public", "Sales"};
  // Keyed by the integer value of the object kind. operator[] on a kind that is absent yields an
  // empty list, so such a read reports nothing.
  std::map<int, QStringList> objects;  // by object kind
  std::map<int, std::vector<std::pair<QString, TRDBMSParameterObjectState>>> routines;
  std::map<QString, std::vector<FakeColumn>> columns;
  std::map<QString, std::vector<FakeIndex>> indexes;
  int depth = 0, maxDepth = 0;  // nesting of reads

  void Note(const QString &aText) { calls << aText; }
  // A scope guard: it raises depth for the length of one read and keeps the highest depth reached
  // in maxDepth. A read started inside another read's callback gives depth 2.
  struct Nest {
    FakeReader &r;
    explicit Nest(FakeReader &aR) : r(aR) { r.maxDepth = std::max(r.maxDepth, ++r.depth); }
    ~Nest() { --r.depth; }
  };

  void BindConnection(TrdbmsConnection *) override { Note("BindConnection"); }
  void BindSchema(TRDBMSSchema *) override { Note("BindSchema"); }
  void SetDefaultSchema(const QString &a) override { Note("SetDefaultSchema:" + a); }
  // A fixed value that the binding test looks for to tell that this reader is the bound one.
  int GetRDBMSKind() override { return 11; }
  void miSchemas(const TProcedureOfSchemaName &aProc) override {
    Note("miSchemas");
    for (const QString &s : schemas) aProc(s);
  }
  void miSchemaObjects(const QString &aSchema, TRDBMSScopeKind aScope, TRDBMSParameterObjectKind aKind,
                       const TProcedureOfSchemaObjectName &aProc) override {
    Nest n(*this);
    Note(QString("objects:%1:%2:%3").arg(aSchema).arg(int(aScope)).arg(int(aKind)));
    for (const QString &o : objects[int(aKind)]) aProc(o);
  }
  // The routine form records a "routines:" call but is not counted in the nesting depth.
  void miSchemaObjects(const QString &aSchema, TRDBMSScopeKind aScope, TRDBMSParameterObjectKind aKind,
                       const TProcedureOfSchemaObjectNameState &aProc) override {
    Note(QString("routines:%1:%2:%3").arg(aSchema).arg(int(aScope)).arg(int(aKind)));
    for (const auto &[name, state] : routines[int(aKind)]) aProc(name, state);
  }
  void miSchemaObjectColumns(const QString &aSchema, TRDBMSScopeKind aScope, TRDBMSParameterObjectKind aKind,
                             const QString &aObject, const TProcedureOfSchemaObjectColumn &aProc) override {
    Nest n(*this);
    Note(QString("columns:%1:%2:%3:%4").arg(aSchema).arg(int(aScope)).arg(int(aKind)).arg(aObject));
    for (const FakeColumn &c : columns[aObject])
      aProc(aSchema, aObject, c.name, "int4", 4, 0, 0, 0, "", c.name + " (int4)", c.notNull ? " !nul" : "", "", false,
            c.notNull, false, false, QString());
  }
  void miSchemaObjectAllIndexes(const QString &aSchema, TRDBMSScopeKind aScope, TRDBMSParameterObjectKind aKind,
                                const QString &aObject, const TProcedureOfSchemaObjectIndex &aProc) override {
    Nest n(*this);
    Note(QString("indexes:%1:%2:%3:%4").arg(aSchema).arg(int(aScope)).arg(int(aKind)).arg(aObject));
    // The constraint name is "c_" plus the index name, so tests can tell the two apart.
    for (const FakeIndex &i : indexes[aObject]) aProc(aSchema, aObject, i.name, "c_" + i.name, i.kind);
  }
  void miSchemaObjectIndexes(const QString &, TRDBMSScopeKind, TRDBMSParameterObjectKind, TRDBMSIndexKind,
                             const QString &, const TProcedureOfSchemaObjectIndex &) override {
    Note("miSchemaObjectIndexes");
  }
  void miSchemaObjectIndexColumns(const QString &, TRDBMSScopeKind aScope, TRDBMSParameterObjectKind,
                                  TRDBMSIndexKind, const QString &aObject, const QString &aIndex,
                                  const TProcedureOfSchemaObjectIndexColumn &aProc) override {
    Nest n(*this);
    Note(QString("indexcolumns:%1:%2:%3").arg(int(aScope)).arg(aObject, aIndex));
    // The index is found by exact name, and its columns are numbered from 1 in list order.
    for (const FakeIndex &i : indexes[aObject])
      if (i.name == aIndex)
        for (int k = 0; k < i.columns.size(); ++k) aProc("s", aObject, aIndex, i.columns[k], k + 1, "A", "");
  }
  // Only procedure code is answered; the other code reads return false.
  bool SchemaGetCode_Procedure(const QString &, const QString &o, QStringList &s) override {
    s = {"proc " + o};
    return true;
  }
  bool SchemaGetCode_Function(const QString &, const QString &, QStringList &) override { return false; }
  bool SchemaGetCode_Trigger(const QString &, const QString &, QStringList &) override { return false; }
  bool SchemaGetCode_Package(const QString &, const QString &, QStringList &) override { return false; }
  bool SchemaGetCode_Sequence(const QString &, const QString &, QStringList &) override { return false; }
};

// Binds the fake reader and a fresh model, then clears the calls made during binding, so each test
// sees only its own calls.
struct Fixture {
  TRDBMSSchema model;
  TrdbmsMetaData binder;
  std::shared_ptr<FakeReader> reader = std::make_shared<FakeReader>();
  Fixture() {
    binder.BindReader(reader);
    binder.BindSchema(&model);
    reader->calls.clear();
  }
  // Counts recorded calls that begin with the given prefix.
  int Count(const QString &aPrefix) const { return reader->calls.filter(QRegularExpression("^" + aPrefix)).size(); }
};

TEST(MetadataBinder, UpdatesClearOnlyTheirScopeAndKeepTheReadersOrder) {
  Fixture f;
  f.reader->objects[int(OK::okSQLTable)] = {"b", "A"};
  // The reader answers "b", "A", but the table list comes back as "A", "b", sorted
  // case-insensitively.
  f.binder.UpdateTables("s", Kind::skMy);
  f.reader->objects[int(OK::okSQLTable)] = {"sys1"};
  f.binder.UpdateTables("s", Kind::skSystem);
  EXPECT_EQ(TaggedTexts(f.binder.UseSchema("s")->My()->Tables()->GetList(false)), (QStringList{"A", "b"}));
  EXPECT_EQ(TaggedTexts(f.binder.UseSchema("s")->System()->Tables()->GetList(false)), QStringList{"sys1"});
  f.reader->objects[int(OK::okSQLTable)] = {"c"};
  // Updating System again replaces its tables, so "sys1" is gone, while the My scope keeps its two
  // tables.
  f.binder.UpdateTables("s", Kind::skSystem);
  EXPECT_EQ(f.binder.UseSchema("s")->My()->Tables()->Count(), 2) << "the My scope stays";
  EXPECT_EQ(TaggedTexts(f.binder.UseSchema("s")->System()->Tables()->GetList(false)), QStringList{"c"});

  f.reader->routines[int(OK::okSQLFunction)] = {{"f2", TRDBMSParameterObjectState::osInvalid},
                                                {"f1", TRDBMSParameterObjectState::osValid}};
  f.binder.UpdateFunctions("s", Kind::skMy);
  QStringList names;
  f.binder.SchemaGetFunctions("s", Kind::skMy, names);
  // Functions keep the reader's order, f2 before f1, unlike tables.
  EXPECT_EQ(names, (QStringList{"f2", "f1"}));
  TRDBMSParametersObject *first = f.binder.UseSchema("s")->My()->StoredFunctions().First();
  EXPECT_EQ(first->State(), TRDBMSParameterObjectState::osInvalid);
  EXPECT_EQ(first->Kind(), OK::okSQLFunction);
  EXPECT_EQ(first->SchemaName(), "s");
  // A function read this way has SubKind -1 and carries the state the reader gave it.
  EXPECT_EQ(first->SubKind(), -1);

  f.reader->objects[int(OK::okSQLSequence)] = {"seq"};
  f.binder.UpdateSequences("s", Kind::skMy);
  // The fake reports no triggers, so the trigger list ends up empty.
  f.binder.UpdateTriggers("s", Kind::skMy);
  QStringList sequences{"old"};
  // The target list's old content is replaced, so "old" is gone.
  f.binder.SchemaGetSequences("s", Kind::skMy, &sequences);
  EXPECT_EQ(sequences, QStringList{"seq"});
  // A null list pointer is accepted.
  f.binder.SchemaGetSequences("s", Kind::skMy, static_cast<QStringList *>(nullptr));
  QStringList triggers{"old"};
  f.binder.SchemaGetTriggers("s", Kind::skMy, &triggers);
  EXPECT_TRUE(triggers.isEmpty());
}

TEST(MetadataBinder, ListFormOfTablesLoadsAnEmptyScopeEveryTime) {
  Fixture f;
  TRDBMSTaggedStrings list{{"stale", 9}};
  // With no tables on the server, each call reads again: "objects:s:1:1" is recorded twice. The
  // stale entry is cleared from the list.
  f.binder.SchemaGetTables("s", Kind::skMy, &list);
  f.binder.SchemaGetTables("s", Kind::skMy, &list);
  EXPECT_EQ(f.Count("objects:s:1:1"), 2) << "an empty server is asked again";
  EXPECT_TRUE(list.isEmpty());
  f.reader->objects[int(OK::okSQLTable)] = {"t2", "T1"};
  f.binder.SchemaGetTables("s", Kind::skSystem, &list);
  f.binder.SchemaGetTables("s", Kind::skSystem, &list);
  // A non-empty System scope is read once and then served from the model. Each item carries tag 3,
  // the same value as the System scope in the recorded call.
  EXPECT_EQ(f.Count("objects:s:3:1"), 1);
  EXPECT_EQ(list, (TRDBMSTaggedStrings{{"T1", 3}, {"t2", 3}}));
  // The callback form never reads.
  int seen = 0;
  // The callback form only walks what the model already holds, and the "other" schema holds
  // nothing.
  f.binder.SchemaGetTables("other", Kind::skMy, TProcedure_RDBMSTable([&](TRDBMSTable *) { ++seen; }));
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(f.Count("objects:other"), 0);
  // Routines are only ever read by their Update operation.
  QStringList procedures{"x"};
  // Routines are not loaded here: the list is emptied and no routine read is made.
  f.binder.SchemaGetProcedures("s", Kind::skMy, procedures);
  EXPECT_TRUE(procedures.isEmpty());
  EXPECT_EQ(f.Count("routines"), 0);
}

TEST(MetadataBinder, UpdateTableReadsKeyFirstThenMarksKeyColumns) {
  Fixture f;
  // The model has no such table, so nothing is read.
  f.binder.UpdateTable("s", "orders", Kind::skMy);
  EXPECT_TRUE(f.reader->calls.isEmpty()) << "a table the model lacks is not read";

  f.reader->objects[int(OK::okSQLTable)] = {"Orders"};
  // The table is stored as "Orders" and later found as "orders", so table lookup ignores case.
  f.binder.UpdateTables("s", Kind::skSystem);
  f.reader->columns["orders"] = {{"ID", true}, {"line", true}, {"note"}};
  // The key columns "id" and "LINE" must match the columns "ID" and "line" regardless of case.
  // Kind 7 is outside the handled kinds.
  f.reader->indexes["orders"] = {{"pk", TRDBMSIndexKind::xkPrimaryKey, {"id", "LINE"}},
                                 {"ix", TRDBMSIndexKind::xkNonUnique, {"note"}},
                                 {"odd", static_cast<TRDBMSIndexKind>(7), {"note"}}};
  f.reader->calls.clear();
  f.binder.UpdateTable("s", "orders", Kind::skSystem);
  // Columns of a System table are asked for as a My table's.
  EXPECT_EQ(f.reader->calls, (QStringList{"indexes:s:1:1:orders", "indexcolumns:1:orders:pk",
                                          "indexcolumns:1:orders:ix", "columns:s:1:1:orders"}));
  EXPECT_EQ(f.reader->maxDepth, 2) << "index columns are read inside the index walk";
  TRDBMSTable *t = f.binder.UseSchema("s")->System()->Tables()->Use("orders");
  EXPECT_EQ(t->ObjectName(), "Orders");
  ASSERT_EQ(t->Columns().Count(), 3);
  EXPECT_TRUE(t->Columns()[0]->Properties().InPrimaryKey);
  EXPECT_TRUE(t->Columns()[1]->Properties().InPrimaryKey);
  EXPECT_FALSE(t->Columns()[2]->Properties().InPrimaryKey);
  // The description is the reader's description argument, and the not-null flag is taken from the
  // reader.
  EXPECT_EQ(t->Columns()[0]->ObjectDescription(), "ID (int4)");
  EXPECT_TRUE(t->Columns()[0]->Properties().Attr_NotNull);
  QStringList fields;
  EXPECT_TRUE(f.binder.SchemaGetTable_PrimaryKey(t, fields));
  EXPECT_EQ(fields, (QStringList{"id", "LINE"}));
  EXPECT_EQ(t->PrimaryKey().First()->ObjectDescription(), "c_pk") << "the constraint's name is kept";
  EXPECT_EQ(t->Indexes().Count(), 1) << "an unknown index kind is ignored";
  // Index lookup by name ignores case, so "IX" finds "ix".
  EXPECT_TRUE(f.binder.SchemaGetTable_IndexFields(t, "IX", fields));
  EXPECT_EQ(fields, QStringList{"note"});
  fields = {"kept"};
  // The primary key is not an index, and a false return leaves fields untouched.
  EXPECT_FALSE(f.binder.SchemaGetTable_IndexFields(t, "pk", fields)) << "the key is not an index";
  EXPECT_EQ(fields, QStringList{"kept"});

  // Reloading replaces what was there.
  f.binder.UpdateTable("s", "orders", Kind::skSystem);
  // After a reload, the counts equal those of the first load rather than doubling.
  EXPECT_EQ(t->Columns().Count(), 3);
  EXPECT_EQ(t->PrimaryKey().Count(), 1);
}

TEST(MetadataBinder, ViewsArriveWithTheirColumnsReadInsideTheViewWalk) {
  Fixture f;
  f.reader->objects[int(OK::okSQLView)] = {"v2", "v1"};
  f.reader->columns["v1"] = {{"a"}};
  f.reader->columns["v2"] = {{"b"}, {"c"}};
  // Each view's columns are read inside the view walk's callback, giving depth 2.
  f.binder.UpdateViews("s", Kind::skSystem);
  EXPECT_EQ(f.reader->maxDepth, 2);
  EXPECT_TRUE(f.reader->calls.contains("columns:s:3:2:v2"));
  std::map<QString, int> seen;
  f.binder.SchemaGetViews("s", Kind::skSystem,
                          TProcedure_RDBMSTable([&](TRDBMSTable *v) { seen[v->ObjectName()] = v->Columns().Count(); }));
  EXPECT_EQ(seen, (std::map<QString, int>{{"v1", 1}, {"v2", 2}}));
  f.reader->columns["v1"] = {{"a"}, {"z"}};
  // UpdateView rereads one view's columns. A view the model lacks is not read.
  f.binder.UpdateView("s", "v1", Kind::skSystem);
  EXPECT_EQ(f.binder.SchemaGetView("s", Kind::skSystem, "v1")->Columns().Count(), 2);
  f.reader->calls.clear();
  f.binder.UpdateView("s", "nope", Kind::skSystem);
  EXPECT_TRUE(f.reader->calls.isEmpty());
}

TEST(MetadataBinder, SchemasAreAddedNeverRemoved) {
  Fixture f;
  f.binder.UpdateSchemas();
  f.reader->schemas = {"SALES"};
  // "SALES" adds nothing, because it matches "Sales" regardless of case, and "public" is kept even
  // though the reader no longer reports it.
  f.binder.UpdateSchemas();
  QStringList names;
  f.binder.SchemaGetSchemas([&](TRDBMSObjects *o) { names << o->Schema(); });
  EXPECT_EQ(names, (QStringList{"public", "Sales"}));
  QStringList all{"x"};
  // LoadAllSchemas lists the reader's current schemas directly, replacing the list's content.
  EXPECT_TRUE(f.binder.LoadAllSchemas(all));
  EXPECT_EQ(all, QStringList{"SALES"});
}

TEST(MetadataBinder, InvalidScopeRaisesBeforeAnythingIsClearedOrRead) {
  Fixture f;
  f.reader->objects[int(OK::okSQLTable)] = {"t"};
  f.binder.UpdateTables("s", Kind::skMy);
  f.reader->calls.clear();
  // Both values count as invalid scopes. The exception text is "Invalid Scope".
  for (Kind bad : {Kind::skUnknown, Kind::akOther}) {
    try {
      f.binder.UpdateTables("s", bad);
      FAIL();
    } catch (const dbc::Exception &e) {
      EXPECT_STREQ(e.what(), "Invalid Scope");
    }
    EXPECT_THROW(f.binder.UpdateProcedures("s", bad), dbc::Exception);
    EXPECT_THROW(f.binder.SchemaGetTable("s", bad, "t"), dbc::Exception);
  }
  // No reader call was made and the My tables are intact, which shows that the scope check runs
  // before anything is cleared.
  EXPECT_TRUE(f.reader->calls.isEmpty());
  EXPECT_EQ(f.binder.UseSchema("s")->My()->Tables()->Count(), 1);
}

TEST(MetadataBinder, BindingPicksTheReaderByEngineTypeAndPassesTheDefaultSchema) {
  TrdbmsConnectionParams_Server server;
  TrdbmsConnectionParams_Database database;
  database.EngineType = TrdbmsEngineType::etUnknown;
  database.MetaDefSchema = "dbo";
  TrdbmsConnection plain(server, &database);

  TrdbmsMetaData unbound;
  // With an unknown engine type and no reader bound yet, the default schema still comes from
  // MetaDefSchema.
  unbound.BindConnection(&plain);
  EXPECT_EQ(unbound.DefaultSchema(), "dbo");
  EXPECT_FALSE(unbound.Reader());
  TRDBMSSchema model;
  unbound.BindSchema(&model);
  // Updates need a reader, so without one they throw with this text.
  try {
    unbound.UpdateTables("s", Kind::skMy);
    FAIL();
  } catch (const dbc::Exception &e) {
    EXPECT_STREQ(e.what(), "No metadata reader for this engine type");
  }

  // An unknown engine type keeps the reader bound before.
  Fixture f;
  // An unknown engine type keeps the reader already bound and forwards the connection and the
  // default schema to it.
  f.binder.BindConnection(&plain);
  EXPECT_EQ(f.binder.Reader(), f.reader);
  EXPECT_TRUE(f.reader->calls.contains("SetDefaultSchema:dbo"));
  EXPECT_TRUE(f.reader->calls.contains("BindConnection"));
  QStringList script;
  EXPECT_TRUE(f.binder.SchemaGetCode_Procedure("s", "p", script));
  EXPECT_EQ(script, QStringList{"proc p"});
  EXPECT_EQ(f.binder.GetRDBMSKind(), 11);

  database.EngineType = TrdbmsEngineType::etNexusDB;
  TrdbmsConnection nexus(server, &database);
  f.binder.BindConnection(&nexus);
  // etNexusDB binds a different reader, which reports kind 12.
  EXPECT_EQ(f.binder.GetRDBMSKind(), 12);
  database.EngineType = TrdbmsEngineType::etFireDAC;
  TrdbmsConnection native(server, &database);
  f.binder.BindConnection(&native);
  EXPECT_EQ(f.binder.GetRDBMSKind(), 0) << "a reader without a client connection reports no kind";
}

TEST(MetadataBinder, ListTextReplacesTheLines) {
  QStringList list{"old"};
  // CRLF, LF and a lone CR each end a line. A trailing CR does not add an empty last line, and an
  // empty text leaves an empty list.
  SetListText(list, "a\r\nb\nc\r");
  EXPECT_EQ(list, (QStringList{"a", "b", "c"}));
  SetListText(list, "");
  EXPECT_TRUE(list.isEmpty());
}

}  // namespace
