// Table scripts: the banner and the two layouts of the assembler, and on the real
// engines the script of a small schema that drops it and builds it again.
#include <gtest/gtest.h>

#include <QSet>

#include "database/metadata/metadata_fixture.h"
#include "dbclient/dbc.connection.h"
#include "metadata/rdbms.metadata.h"
#include "sqlgen/rdbms.ScriptGenerator.h"
#include "support/test_engines.h"
#include "support/test_names.h"
#include "support/test_servers.h"

static void PrintTo(const QString &aText, std::ostream *aOut) {
  *aOut << ::testing::PrintToString(aText.toStdString());
}

namespace {

using P = TrdbmsCreateTablePart;

TEST(ScriptBanner, PadsToEightyCharactersUnlessTheCaptionIsTooLong) {
  const QString banner = ScriptBanner(QStringLiteral("Drop tables"));
  EXPECT_EQ(banner, QStringLiteral("/* ") + QString(20, u'.') + QStringLiteral(" Drop tables ") + QString(41, u'.') +
                        QStringLiteral(" */"));
  EXPECT_EQ(banner.size(), 80);
  EXPECT_EQ(ScriptBanner(QString(52, u'x')).size(), 80);
  EXPECT_EQ(ScriptBanner(QString(53, u'x')), QStringLiteral("/* ") + QString(20, u'.') + u' ' + QString(53, u'x') +
                                                  QStringLiteral("  */"));
}

TEST(ScriptAssembler, ByPartGathersEachPartUnderItsBanner) {
  TScriptAssembler assembler(false);
  // Statements come table by table, as the generator hands them over.
  assembler.Add("s.a", P::tpDropTable, "drop table s.a;");
  assembler.Add("s.a", P::tpCreateTable, "create table s.a(x int);");
  assembler.Add("s.b", P::tpDropTable, "drop table s.b;");
  assembler.Add("s.b", P::tpCreateTable, "create table s.b(y int);");
  EXPECT_EQ(assembler.Result(), ScriptBanner("Drop tables") +
                                    "\r\n"
                                    "drop table s.a;\r\n"
                                    "drop table s.b;\r\n"
                                    "\r\n" +
                                    ScriptBanner("Create tables") +
                                    "\r\n"
                                    "create table s.a(x int);\r\n"
                                    "\r\n"
                                    "create table s.b(y int);\r\n"
                                    "\r\n"
                                    "\r\n");
}

TEST(ScriptAssembler, PerTableGathersEachTableUnderItsName) {
  TScriptAssembler assembler(true);
  assembler.Add("s.a", P::tpDropTable, "drop table s.a;");
  assembler.Add("s.a", P::tpCreateTable, "create table s.a(x int);");
  assembler.Add("s.b", P::tpDropTable, "drop table s.b;");
  assembler.Add("s.b", P::tpCreateIndexes, "create index i on s.b(y);");
  EXPECT_EQ(assembler.Result(), ScriptBanner("s.a") +
                                    "\r\n"
                                    "drop table s.a;\r\n\r\n"
                                    "create table s.a(x int);\r\n\r\n"
                                    "\r\n" +
                                    ScriptBanner("s.b") +
                                    "\r\n"
                                    "drop table s.b;\r\n\r\n"
                                    "create index i on s.b(y);\r\n\r\n");
}

TEST(ScriptAssembler, NothingAddedGivesAnEmptyScript) {
  EXPECT_TRUE(TScriptAssembler(false).Result().isEmpty());
  EXPECT_TRUE(TScriptAssembler(true).Result().isEmpty());
  TScriptTableGenerateOptions options;  // no connection is needed for nothing
  EXPECT_TRUE(GenerateTableScript(options, {"a"}).isEmpty());
  options.CreateParts = {P::tpCreateTable};
  EXPECT_TRUE(GenerateTableScript(options, {}).isEmpty());
}

// ---------------------------------------------------------------- on the engines

class ScriptOnEngine : public ::testing::TestWithParam<std::string> {};

// Table, column, key and index names as the catalog reports them.
QStringList Catalog(zelqo_test::MetadataFixture &f, const QString &aSchema, const QStringList &aTables) {
  TRDBMSSchema model;
  TrdbmsMetaData probe;
  probe.BindConnection(f.connection.get());
  probe.BindSchema(&model);
  probe.UpdateTables(aSchema, TRDBMSScopeKind::skMy);
  TRDBMSTaggedStrings tables;
  probe.SchemaGetTables(aSchema, TRDBMSScopeKind::skMy, &tables);
  QStringList lines;
  for (const TRDBMSTaggedString &entry : tables) {
    if (!aTables.contains(entry.Text)) continue;
    probe.UpdateTable(aSchema, entry.Text, TRDBMSScopeKind::skMy);
    const TRDBMSTable *table = probe.SchemaGetTable(aSchema, TRDBMSScopeKind::skMy, entry.Text);
    lines.append("table|" + entry.Text);
    for (const TRDBMSColumn *column : table->Columns())
      lines.append("column|" + column->ObjectName() + "|" + QString::number(column->Properties().Attr_NotNull));
    for (const TRDBMSIndexObject *key : table->PrimaryKey()) lines.append("pk|" + key->GetList().join(','));
    QStringList indexes;
    for (const TRDBMSIndexObject *index : table->Indexes())
      indexes.append("ix|" + index->ObjectName() + "|" + QString::number(static_cast<int>(index->IndexKind())) +
                     "|" + index->GetList().join(','));
    indexes.sort();
    lines += indexes;
  }
  return lines;
}

void RunScript(zelqo_test::MetadataFixture &f, const QString &aScript) {
  for (QString statement : aScript.split(QStringLiteral(";\r\n"), Qt::SkipEmptyParts)) {
    // Banners are comments; the engines are given the statements alone.
    QStringList lines = statement.split(QStringLiteral("\r\n"));
    lines.removeIf([](const QString &aLine) { return aLine.startsWith(QStringLiteral("/*")); });
    statement = lines.join(QStringLiteral("\r\n")).trimmed();
    if (statement.isEmpty()) continue;
    SCOPED_TRACE(statement.toStdString());
    f.Exec(statement.toStdString());
  }
}

TEST_P(ScriptOnEngine, ScriptDropsAndRebuildsTheSchema) {
  ZELQO_METADATA_FIXTURE(f, GetParam());
  const bool pg = f->engine == "PG";
  const QString schema = pg ? f->schemaA : QString();
  // The view depends on the table; the script covers tables only.
  f->DropView();
  const QStringList tables{f->orderLines, f->customers};
  const QStringList before = Catalog(*f, schema, tables);
  ASSERT_EQ(before.filter("table|").size(), 2);
  ASSERT_EQ(before.filter("pk|").size(), 2);
  ASSERT_EQ(before.filter("ix|").size(), 2);

  TScriptTableGenerateOptions options;
  options.Connection = f->connection->Clone();
  options.SchemaName = schema;
  options.CreateParts = {P::tpDropTable, P::tpCreateTable, P::tpCreatePrimaryKey, P::tpCreateIndexes};
  int progress = 0;
  const QString script = GenerateTableScript(options, tables, [&] { ++progress; });
  EXPECT_EQ(progress, 2);
  EXPECT_FALSE(options.Connection->Connected());
  const qsizetype creates = script.indexOf(ScriptBanner("Create tables"));
  ASSERT_GT(creates, 0) << script.toStdString();
  ASSERT_TRUE(script.startsWith(ScriptBanner("Drop tables")));

  RunScript(*f, script.left(creates));
  EXPECT_TRUE(Catalog(*f, schema, tables).isEmpty());
  if (pg) {
    TRDBMSSchema model;
    TrdbmsMetaData probe;
    probe.BindConnection(f->connection.get());
    probe.BindSchema(&model);
    TRDBMSTaggedStrings left;
    probe.SchemaGetTables(schema, TRDBMSScopeKind::skMy, &left);
    EXPECT_TRUE(left.isEmpty());
  }
  RunScript(*f, script.mid(creates));
  EXPECT_EQ(Catalog(*f, schema, tables), before);

  // "If not exists" leaves a table that is there alone and makes one that is not.
  options.Connection = f->connection->Clone();
  options.CreateParts = {P::tpCreateTableIfnotExists};
  options.CollatePerTable = true;
  QStringList statements;
  const QString ifNotExists = GenerateTableScript(options, {f->customers});
  ASSERT_FALSE(ifNotExists.isEmpty());
  const QString statement = ifNotExists.section(QStringLiteral("\r\n"), 1).trimmed();
  const std::string run = statement.endsWith(QStringLiteral("end;")) ? statement.toStdString()
                                                                      : statement.chopped(1).toStdString();
  EXPECT_NO_THROW(f->Exec(run)) << run;
  options.Connection = f->connection->Clone();
  options.CreateParts = {P::tpDropTable};
  RunScript(*f, GenerateTableScript(options, {f->customers}));
  EXPECT_EQ(Catalog(*f, schema, tables).filter("table|").size(), 1);
  EXPECT_NO_THROW(f->Exec(run)) << run;
  EXPECT_EQ(Catalog(*f, schema, tables).filter("table|").size(), 2);
}

TEST_P(ScriptOnEngine, UntickedTablesAndAStopAreLeftOut) {
  ZELQO_METADATA_FIXTURE(f, GetParam());
  const QString schema = f->engine == "PG" ? f->schemaA : QString();
  TScriptTableGenerateOptions options;
  options.Connection = f->connection->Clone();
  options.SchemaName = schema;
  options.NamingConvention = TrdbmsNamingConvention::ncTableName;
  options.CreateParts = {P::tpCreateTable};
  const QString script = GenerateTableScript(options, {f->customers});
  EXPECT_TRUE(script.contains(QStringLiteral("create table ") + f->customers.toLower() + u'(') ||
              script.contains(QStringLiteral("create table ") + f->customers + u'('))
      << script.toStdString();
  EXPECT_FALSE(script.contains(QStringLiteral("Order Lines")));

  std::atomic<bool> stop{true};
  options.Connection = f->connection->Clone();
  EXPECT_TRUE(GenerateTableScript(options, {f->customers}, {}, &stop).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, ScriptOnEngine, ::testing::Values("PG", "MySQL", "FB"),
                         zelqo_test::EngineParamName());

}  // namespace
