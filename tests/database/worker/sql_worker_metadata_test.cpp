// What SQL workers read from the catalog: names for colouring, completion lists
// and object sources, against the real engines.
#include <gtest/gtest.h>

#include "database/worker/sql_worker_fixture.h"
#include "support/test_names.h"

using namespace std::chrono_literals;
using namespace sqlmsg;

namespace {

using namespace sqlworker_test;

// A table with a key, a view on it and a function, made by the test in the
// connection's default schema and dropped afterwards. Firebird keeps unquoted names in
// capitals, so the names are made as the catalog will give them back.
class WorkerModel {
 public:
  // Every name is built through Name, so on Firebird each is already in the capitals the catalog
  // will return.
  explicit WorkerModel(Engine aEngine)
      : table(Name("zq_wtab", aEngine)), view(Name("zq_wview", aEngine)), function(Name("zq_wfunc", aEngine)),
        engine(aEngine) {}

  static QString Name(const char *stem, Engine aEngine) {
    // Unique("zq_wtab") in process 4242 gives "zq_wtab_4242", or "ZQ_WTAB_4242" on Firebird.
    return aEngine == Engine::FB ? Unique(stem).toUpper() : Unique(stem);
  }

  QStringList Create() const {
    // The list opens with the drops, so objects left by an earlier run are removed first; SetUp
    // does not check any result, so failing drops do no harm.
    QStringList sql = Drop();
    sql << QStringLiteral("create table %1 (id integer not null primary key, name varchar(20) not null, note varchar(10))")
               .arg(table)
        << QStringLiteral("create view %1 as select id, name from %2").arg(view, table);
    // On every engine the function returns a + 41, so its source holds "41", which the
    // object-source test looks for.
    if (engine == Engine::PG)
      sql << QStringLiteral("create function %1(a integer) returns integer as $$ select a + 41 $$ language sql").arg(function);
    else if (engine == Engine::FB)
      sql << QStringLiteral("create function %1(a integer) returns integer as begin return a + 41; end").arg(function);
    else
      sql << QStringLiteral("create function %1(a int) returns int deterministic return a + 41").arg(function);
    return sql;
  }
  QStringList Drop() const {
    // The view is dropped before the table it depends on, and PostgreSQL needs the argument list
    // to identify the function.
    return {QStringLiteral("drop view %1").arg(view), QStringLiteral("drop table %1").arg(table),
            engine == Engine::PG ? QStringLiteral("drop function %1(integer)").arg(function)
                                 : QStringLiteral("drop function %1").arg(function)};
  }

  QString table, view, function;
  Engine engine;
};

class WorkerMetadata : public Worker {
 protected:
  void SetUp() override {
    Worker::SetUp();
    // When the base SetUp skipped or failed, model_ stays null, so TearDown sends no drops.
    if (IsSkipped() || HasFatalFailure()) return;
    model_ = std::make_unique<WorkerModel>(GetParam().engine);
    // Batch mode: a Firebird routine body holds ";" of its own.
    for (const QString &sql : model_->Create()) Query(sql, TrdbmsQueryExecutionMode::qemBatch);
  }
  void TearDown() override {
    if (model_)
      for (const QString &sql : model_->Drop()) Query(sql);
    // The drops go first, while the worker can still run them; the base TearDown, which ends the
    // worker, is skipped if the thread is already gone.
    if (worker_ && TzyqThread::IsAlive(worker_)) Worker::TearDown();
  }

  // The schema that holds the model: PostgreSQL's public schema, MariaDB's database,
  // and for Firebird the one schema the worker's model gives the database's objects.
  QString ModelSchema() const {
    switch (GetParam().engine) {
      case Engine::PG: return QStringLiteral("public");
      case Engine::MySQL: return QString::fromStdString(Config().database);
      // Firebird passes an empty schema name.
      case Engine::FB: return QString();
    }
    // Reached only for an Engine value outside the three cases.
    return {};
  }
  QString Column(const char *name) const {
    // Firebird stores unquoted column names in capitals.
    return GetParam().engine == Engine::FB ? QString::fromLatin1(name).toUpper() : QString::fromLatin1(name);
  }

  std::unique_ptr<TrdbmsSQLIPCAutoCompletion> Complete(const QString &script, int caret) {
    auto request = std::make_unique<TrdbmsSQLIPCAutoCompletion>();
    request->Script = script.toUtf8();
    request->CaretIndex = caret;
    request->CompletionStart = 77;  // the sender's own, carried back untouched
    return Call(window_, worker_, WM_SQLIPC_AUTOCOMPLETION, std::move(request));
  }

  std::unique_ptr<WorkerModel> model_;
};

TEST_P(WorkerMetadata, NamesForColouring) {
  auto names = Call(window_, worker_, WM_SQLIPC_INTELLISENSE_OBJECTS, std::make_unique<TrdbmsSQLIPCIntelliSenseObjects>());
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->Success) << names->ErrorMessage.toStdString();
  QStringList tables, views, functions;
  names->GetTableNames(tables);
  names->GetViewNames(views);
  names->GetFunctionNames(functions);
  EXPECT_TRUE(tables.contains(model_->table)) << tables.join(u',').toStdString();
  // The view must not appear among the tables.
  EXPECT_FALSE(tables.contains(model_->view));
  EXPECT_TRUE(views.contains(model_->view)) << views.join(u',').toStdString();
  EXPECT_TRUE(functions.contains(model_->function)) << functions.join(u',').toStdString();
}

TEST_P(WorkerMetadata, CompletionOfTablesAndOfAnAliasColumns) {
  const QString tables = QStringLiteral("select * from ");
  // The caret sits at the end of "select * from ", which asks for the table list.
  auto list = Complete(tables, static_cast<int>(tables.size()));
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->Success) << list->ErrorMessage.toStdString();
  EXPECT_EQ(list->CompletionType, TrdbmsSQLIPCCompletionType::ctSchemaTableList);
  // The 77 set in Complete must come back unchanged.
  EXPECT_EQ(list->CompletionStart, 77);
  bool table = false, view = false;
  int lastGroup = 0;
  for (const auto &entry : list->CompletionTableList) {
    // user tables, then user views, then system views
    const int group = entry->ObjectType == TSQLObjectType::otUserTable ? 1
                      : entry->ObjectType == TSQLObjectType::otUserView ? 2
                                                                          : 3;
    // The group may never decrease, so all user tables come before user views, and both come
    // before everything else.
    EXPECT_GE(group, lastGroup) << entry->TableName.toStdString();
    lastGroup = group;
    table = table || (entry->TableName == model_->table && entry->ObjectType == TSQLObjectType::otUserTable);
    view = view || (entry->TableName == model_->view && entry->ObjectType == TSQLObjectType::otUserView);
  }
  EXPECT_TRUE(table);
  EXPECT_TRUE(view);

  // A schema typed before the dot wins over the editor's schema (Firebird has none to type).
  if (GetParam().engine != Engine::FB) {
    const QString schema = ModelSchema();
    auto request = std::make_unique<TrdbmsSQLIPCAutoCompletion>();
    // On PostgreSQL the script is "select * from public.". CurrentSchema names a schema that does
    // not exist, so finding the table proves the typed schema was used.
    request->Script = (tables + schema + QStringLiteral(".")).toUtf8();
    // The caret is the byte size of the UTF-8 script, which equals its character count because the
    // text is ASCII.
    request->CaretIndex = static_cast<int>(request->Script.size());
    request->CurrentSchema = QStringLiteral("zq_no_such_schema");
    auto qualified = Call(window_, worker_, WM_SQLIPC_AUTOCOMPLETION, std::move(request));
    ASSERT_TRUE(qualified && qualified->Success) << (qualified ? qualified->ErrorMessage.toStdString() : "");
    bool found = false;
    for (const auto &entry : qualified->CompletionTableList) found = found || entry->TableName == model_->table;
    EXPECT_TRUE(found);
  }

  // "t." with t an alias of the table, the caret right after the dot.
  const QString aliased = QStringLiteral("select t. from %1 t where t.id = 1").arg(model_->table);
  // In "select t. from", "t" is at index 7 and "." at index 8, so caret 9 sits right after the
  // dot.
  auto columns = Complete(aliased, 9);
  ASSERT_TRUE(columns);
  EXPECT_TRUE(columns->Success) << columns->ErrorMessage.toStdString();
  EXPECT_EQ(columns->CompletionType, TrdbmsSQLIPCCompletionType::ctTableColumnList);
  // The result names the real table, not the alias t.
  EXPECT_EQ(columns->CompletionObjectName, model_->table);
  // Four entries: "*" first, then the table's three columns in their defined order.
  ASSERT_EQ(columns->CompletionFieldList.size(), 4u);
  const auto &star = *columns->CompletionFieldList[0];
  EXPECT_EQ(star.FieldName, QStringLiteral("*"));
  // The "*" entry has position -1 and no type; real columns are numbered from 0.
  EXPECT_EQ(star.FieldPosition, -1);
  EXPECT_TRUE(star.FieldDataType.isEmpty());
  const auto &id = *columns->CompletionFieldList[1];
  EXPECT_EQ(id.FieldName, Column("id"));
  EXPECT_EQ(id.FieldPosition, 0);
  EXPECT_TRUE(id.FieldIsPK);
  // id is required as a not-null primary key, and name is required through not null. note, at
  // index 3, is the only optional column.
  EXPECT_TRUE(id.FieldRequired);
  const auto &name = *columns->CompletionFieldList[2];
  EXPECT_EQ(name.FieldPosition, 1);
  EXPECT_FALSE(name.FieldIsPK);
  EXPECT_TRUE(name.FieldRequired);
  // The type string for varchar(20) must include the length 20.
  EXPECT_TRUE(name.FieldDataType.contains(QStringLiteral("20"))) << name.FieldDataType.toStdString();
  EXPECT_FALSE(columns->CompletionFieldList[3]->FieldRequired);

  // The view's columns too, loaded on first use.
  const QString onView = QStringLiteral("select v. from %1 v").arg(model_->view);
  auto viewColumns = Complete(onView, 9);
  ASSERT_TRUE(viewColumns && viewColumns->Success) << (viewColumns ? viewColumns->ErrorMessage.toStdString() : "");
  // The view's two columns plus "*".
  EXPECT_EQ(viewColumns->CompletionFieldList.size(), 3u);

  // A system view's columns, loaded on first use.
  if (GetParam().engine == Engine::PG) {
    auto system = std::make_unique<TrdbmsSQLIPCAutoCompletion>();
    system->Script = QByteArrayLiteral("select s. from pg_tables s");
    // Caret 9 again falls right after "s.".
    system->CaretIndex = 9;
    // pg_tables lives in pg_catalog, which is given as the current schema.
    system->CurrentSchema = QStringLiteral("pg_catalog");
    auto systemColumns = Call(window_, worker_, WM_SQLIPC_AUTOCOMPLETION, std::move(system));
    ASSERT_TRUE(systemColumns);
    EXPECT_TRUE(systemColumns->Success) << systemColumns->ErrorMessage.toStdString();
    bool tablename = false;
    for (const auto &field : systemColumns->CompletionFieldList)
      tablename = tablename || field->FieldName == QStringLiteral("tablename");
    EXPECT_TRUE(tablename);
  }

  // Unknown names and texts that ask for nothing.
  auto unknown = Complete(QStringLiteral("select x. from zq_nowhere x"), 9);
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown->Success);
  // Named as the engine would store the bare name.
  EXPECT_EQ(unknown->ErrorMessage, QStringLiteral("Table not found: ") + Column("zq_nowhere"));
  // A caret of 100000 lies far past the 14-character text and must still succeed.
  auto outOfRange = Complete(tables, 100000);
  ASSERT_TRUE(outOfRange);
  EXPECT_TRUE(outOfRange->Success) << "a caret past the end means the end";
}

TEST_P(WorkerMetadata, ObjectSourceOfAViewAndAFunction) {
  struct Case {
    TSQLObjectType type;
    QString name;
    const char *expected;
  };
  // The function's source must hold the "41" from its body, and the view's source the "name" from
  // its select list.
  const Case cases[] = {
      {TSQLObjectType::otFunction, model_->function, "41"},
      {TSQLObjectType::otUserView, model_->view, "name"},
  };
  for (const Case &c : cases) {
    auto request = std::make_unique<TrdbmsSQLIPCObjectCode>();
    // On Firebird the schema name is empty.
    request->SchemaName = ModelSchema();
    request->ObjectName = c.name;
    request->ObjectType = c.type;
    auto answer = Call(window_, worker_, WM_SQLIPC_OBJECT_CODE, std::move(request));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->Success) << c.name.toStdString() << ": " << answer->ErrorMessage.toStdString();
    EXPECT_TRUE(answer->ObjectCode.join(u'\n').contains(QLatin1String(c.expected)))
        << answer->ObjectCode.join(u'\n').toStdString();
  }

  // A column's code is asked for with no schema given; the answer must be a failure with empty
  // code.
  auto column = std::make_unique<TrdbmsSQLIPCObjectCode>();
  column->ObjectName = QStringLiteral("id");
  column->ObjectType = TSQLObjectType::otColumn;
  auto none = Call(window_, worker_, WM_SQLIPC_OBJECT_CODE, std::move(column));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->Success);
  EXPECT_TRUE(none->ObjectCode.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkerMetadata, ::testing::ValuesIn(zelqo_test::kEngineCases), zelqo_test::EngineParamName());

// A connection that names no default schema, as one just added: completion works in the
// schema the engine puts unqualified names in (PostgreSQL's current schema, MariaDB's
// current database, Firebird's one schema).
class WorkerCompletion : public Worker {
 protected:
  // The flag is set in the constructor, before SetUp builds the connect request, so ConnectRequest
  // leaves MetaDefSchema unset.
  WorkerCompletion() { withDefaultSchema_ = false; }
  void SetUp() override {
    Worker::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    table_ = Unique("zq_wctab");
    auto created = Query(QStringLiteral("create table %1 (id integer not null primary key, name varchar(20))").arg(table_));
    // The create must give exactly one result, and that result must be a success.
    ASSERT_TRUE(created && created->Execution->Info.size() == 1 && created->Execution->Info[0]->Success);
  }
  void TearDown() override {
    // table_ is still empty if SetUp stopped before naming it, and then no drop is sent.
    if (!table_.isEmpty()) Query(QStringLiteral("drop table %1").arg(table_));
    Worker::TearDown();
  }
  std::unique_ptr<TrdbmsSQLIPCAutoCompletion> Complete(const QString &script, int caret) {
    auto request = std::make_unique<TrdbmsSQLIPCAutoCompletion>();
    request->Script = script.toUtf8();
    request->CaretIndex = caret;
    return Call(window_, worker_, WM_SQLIPC_AUTOCOMPLETION, std::move(request));
  }
  QString table_;
};

TEST_P(WorkerCompletion, TablesAndAliasColumnsWithoutAChosenSchema) {
  const QString tables = QStringLiteral("select * from ");
  auto list = Complete(tables, static_cast<int>(tables.size()));
  ASSERT_TRUE(list);
  ASSERT_TRUE(list->Success) << list->ErrorMessage.toStdString();
  bool found = false;
  for (const auto &entry : list->CompletionTableList)
    found = found || entry->TableName.compare(table_, Qt::CaseInsensitive) == 0;
  EXPECT_TRUE(found);

  const QString aliased = QStringLiteral("select t. from %1 t").arg(table_);
  auto columns = Complete(aliased, 9);
  ASSERT_TRUE(columns);
  ASSERT_TRUE(columns->Success) << columns->ErrorMessage.toStdString();
  QStringList names;
  // The names are lowered, so one expected list fits every engine.
  for (const auto &field : columns->CompletionFieldList) names << field->FieldName.toLower();
  EXPECT_EQ(names, (QStringList{QStringLiteral("*"), QStringLiteral("id"), QStringLiteral("name")}));
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkerCompletion, ::testing::ValuesIn(zelqo_test::kEngineCases), zelqo_test::EngineParamName());

}  // namespace
