// Table scripts: the banner and the two layouts of the assembler, and on the real
// engines the script of a small schema that drops it and builds it again, and round
// trips of tables holding what the engines' own dumps show (pg_dump, show create
// table, isql-fb -x), which read the same after the script rebuilt them.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "database/metadata/metadata_fixture.h"
#include "dbclient/dbc.connection.h"
#include "metadata/rdbms.metadata.h"
#include "database/sqlgen/table_script_support.h"
#include "sqlgen/rdbms.ScriptGenerator.h"
#include "support/test_clients.h"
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

  zelqo_test::RunScript(*f, script.left(creates));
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
  zelqo_test::RunScript(*f, script.mid(creates));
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
  zelqo_test::RunScript(*f, GenerateTableScript(options, {f->customers}));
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

// ---------------------------------------------------------------- round trips

// Every case the dump shows and the script must bring back: types from another
// schema (an enum, a domain, information_schema's character_data), arrays, a
// generated column, identity options, a default drawing from a sequence the table
// does not own, a collation of the column's own, a partial index with descending
// columns, indexes of other access methods (gin, gist, hash, brin with a storage
// parameter), with INCLUDE columns, NULLS FIRST or LAST against the order's default,
// an operator class and a collation not the column's, and on expressions; unique and
// exclusion keys, names that need quotes. The schema is dropped
// and made empty again, the script run into it, and pg_dump reads the same as before.
TEST(ScriptRoundTrip, PostgresRebuildsWhatPgDumpShows) {
  std::string why;
  auto f = zelqo_test::MakeConnection("PG", why);
  if (!f) ZELQO_SERVER_UNREACHABLE("PG", why);
  const std::string tag = zelqo_test::UniqueTag();
  const std::string s = "zq_rt_" + tag, types = "zq_rt_" + tag + "_types";
  f->drops = {"drop schema if exists " + s + " cascade",
              "drop schema if exists " + types + " cascade"};
  f->ExecAll({
      "create schema " + types,
      "create type " + types + ".\"Mood\" as enum ('sad', 'ok', 'glad')",
      "create domain " + types + ".posint as integer check (value > 0)",
      "create schema " + s,
      "create sequence " + s + ".invoice_no_seq as integer start with 1000 increment by 10",
      "create table " + s +
          ".invoices (id integer generated always as identity (start with 100 increment by 5) "
          "primary key, mood " +
          types + ".\"Mood\" not null default 'ok', qty " + types +
          ".posint, "
          "code information_schema.character_data, invoice_no integer not null default nextval('" +
          s + ".invoice_no_seq'), tags varchar(15)[], moods " + types +
          ".\"Mood\"[], total numeric(10,2) generated always "
          "as (id * 2.5) stored, sku text collate \"C\", \"offset\" integer, \"Mixed Case\" text, "
          "big bigint generated by default as identity (minvalue 5 maxvalue 500 cycle), during tsrange, "
          "constraint invoices_no_key unique (invoice_no) deferrable initially deferred, "
          "exclude using gist (during with &&))",
      "create index ix_invoices_part on " + s + ".invoices (mood, id desc) where qty > 10",
      "create unique index \"UX Sku\" on " + s + ".invoices (sku desc, \"offset\")",
      "create index ix_inv_brin on " + s + ".invoices using brin (id) with (pages_per_range = 16)",
      "create index ix_inv_during on " + s + ".invoices using gist (during)",
      "create unique index ix_inv_expr on " + s +
          ".invoices (lower(\"Mixed Case\"), (qty + 1) desc) where mood <> 'sad'",
      "create index ix_inv_hash on " + s + ".invoices using hash (sku)",
      "create index ix_inv_incl on " + s + ".invoices (invoice_no) include (qty, sku)",
      "create index ix_inv_nulls on " + s + ".invoices (qty nulls first, big desc nulls last)",
      "create index ix_inv_ops on " + s + ".invoices (sku text_pattern_ops, \"Mixed Case\" collate \"C\")",
      "create index ix_inv_tags on " + s + ".invoices using gin (tags)",
  });
  const QString before = zelqo_test::PgDump("-n " + s);
  ASSERT_EQ(before.count("CREATE INDEX"), 8) << before.toStdString();
  ASSERT_EQ(before.count("CREATE UNIQUE INDEX"), 2) << before.toStdString();
  ASSERT_EQ(before.count("ADD CONSTRAINT"), 3) << before.toStdString();

  const QString script = zelqo_test::TableScript(*f, QString::fromStdString(s), {"invoices"});
  f->ExecAll({"drop schema " + s + " cascade", "create schema " + s});
  zelqo_test::RunScript(*f, script);
  EXPECT_EQ(zelqo_test::PgDump("-n " + s).toStdString(), before.toStdString()) << script.toStdString();
}

// pgbench's own schema, made by pgbench in a scratch schema of the shared server: its
// tables come back as pg_dump shows them, but for the storage parameter pgbench sets
// (fillfactor), which is no part of a table script.
TEST(ScriptRoundTrip, PostgresRebuildsPgbenchTables) {
  std::string why;
  auto f = zelqo_test::MakeConnection("PG", why);
  if (!f) ZELQO_SERVER_UNREACHABLE("PG", why);
  const std::string s = "zq_rt_pgbench_" + zelqo_test::UniqueTag();
  f->drops = {"drop schema if exists " + s + " cascade"};
  f->Exec("create schema " + s);
  const zelqo_test::ServerConfig server = zelqo_test::PostgresServer();
  setenv("PGPASSWORD", server.password.c_str(), 1);
  // d: drop, t: create tables, p: primary keys (no rows: the schema is what is scripted).
  zelqo_test::CommandOutput("PGOPTIONS='-c search_path=" + s + "' pgbench -i -I dtp -q -h " +
                            server.host + " -p " + std::to_string(server.port) + " -U " +
                            server.user + " " + server.database + " 2>&1");
  const auto dump = [&] {
    static const QRegularExpression fillfactor(QStringLiteral("\\nWITH \\(fillfactor='[0-9]+'\\)"));
    return zelqo_test::PgDump("-n " + s).remove(fillfactor).toStdString();
  };
  const std::string before = dump();
  ASSERT_EQ(QString::fromStdString(before).count("CREATE TABLE"), 4) << before;

  const QString script =
      zelqo_test::TableScript(*f, QString::fromStdString(s),
                  {"pgbench_accounts", "pgbench_branches", "pgbench_history", "pgbench_tellers"});
  f->ExecAll({"drop schema " + s + " cascade", "create schema " + s});
  zelqo_test::RunScript(*f, script);
  EXPECT_EQ(dump(), before) << script.toStdString();
}

// show create table, without the running number's next value.
QString ShowCreateTable(zelqo_test::MetadataFixture &f, const std::string &aTable) {
  dbc::Query q(f.Client());
  q.set_sql("show create table `" + aTable + "`");
  q.open();
  static const QRegularExpression next(QStringLiteral(" AUTO_INCREMENT=[0-9]+"));
  return QString::fromStdString(q.dataset().as_string(0, 1)).remove(next);
}

// The catalog's account of a table's columns and keys, as information_schema gives it.
QString MariaColumnsAndKeys(zelqo_test::MetadataFixture &f, const std::string &aTable) {
  dbc::Query q(f.Client());
  q.set_sql(
      "select concat_ws('|', COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, coalesce(COLUMN_DEFAULT, '-'), "
      "EXTRA, "
      "coalesce(CHARACTER_SET_NAME, '-'), coalesce(COLLATION_NAME, '-'), "
      "coalesce(GENERATION_EXPRESSION, '-')) "
      "from information_schema.COLUMNS where TABLE_SCHEMA = database() and TABLE_NAME = '" +
      aTable +
      "' "
      "union all select concat_ws('|', INDEX_NAME, NON_UNIQUE, SEQ_IN_INDEX, COLUMN_NAME, "
      "COLLATION) "
      "from information_schema.STATISTICS where TABLE_SCHEMA = database() and TABLE_NAME = '" +
      aTable +
      "' "
      "order by 1");
  q.open();
  QStringList lines;
  for (std::int64_t r = 0; r < q.dataset().row_count(); ++r)
    lines.append(QString::fromStdString(q.dataset().as_string(r, 0)));
  return lines.join(u'\n');
}

// The server's reserved words that were written bare before (a sample of the 18),
// ON UPDATE, a binary collation on a key column, generated columns, a descending
// index column, prefixes of TEXT, BLOB and varchar columns (in the primary key, a unique
// key and plain indexes), full-text and spatial indexes; and the time zone table of
// MariaDB's own system schema, made from the definition in the server's install script
// (mysql_system_tables.sql), whose "Offset" is one of those words. Each is scripted,
// dropped and made again from the script: show create table (and, for the system table,
// whose table options the script does not carry, the catalog's columns and keys) reads
// the same.
TEST(ScriptRoundTrip, MariaDBRebuildsWhatShowCreateTableShows) {
  std::string why;
  auto f = zelqo_test::MakeConnection("MySQL", why);
  if (!f) ZELQO_SERVER_UNREACHABLE("MySQL", why);
  const std::string tag = zelqo_test::UniqueTag();
  const std::string t = "zq_rt_" + tag, tz = "zq_rt_" + tag + "_time_zone_transition_type",
                    tp = "zq_rt_" + tag + "_prefixes";
  f->drops = {"drop table if exists `" + t + "`", "drop table if exists `" + tz + "`",
              "drop table if exists `" + tp + "`"};
  f->ExecAll({
      "create table `" + t +
          "` (id int not null auto_increment, n int, `offset` int, `collate` int, "
          "`row_number` varchar(10) character set utf8mb3 collate utf8mb3_bin not null, `portion` "
          "int, "
          "`current_role` int, `asensitive` int, `page_checksum` int, "
          "ts timestamp(3) not null default current_timestamp(3) on update current_timestamp(3), "
          "dt datetime default current_timestamp on update current_timestamp, "
          "doubled int as (n * 2) virtual, label varchar(20) as (concat('n', n)) persistent, "
          "txt text, vc varchar(100), "
          "primary key (id), unique key ux_row_number (`row_number`), key ix_offset (`offset` "
          "desc, id), key ix_txt (txt(20)), key ix_vc (vc(10), n desc), fulltext key ft_words (txt, vc))",
          "create table `" + tp +
          "` (code varchar(40) not null, shape geometry not null, memo blob, primary key (code(8)), "
          "unique key ux_memo (memo(16)), spatial key sp_shape (shape))",
      "CREATE TABLE IF NOT EXISTS `" + tz +
          "` (   Time_zone_id int unsigned NOT NULL, Transition_type_id int "
          "unsigned NOT NULL, `Offset` int signed DEFAULT 0 NOT NULL, Is_DST tinyint unsigned "
          "DEFAULT 0 NOT NULL, "
          "Abbreviation char(8) DEFAULT '' NOT NULL, PRIMARY KEY /*TzIdTrTId*/ (Time_zone_id, "
          "Transition_type_id) ) "
          "engine=Aria transactional=1 CHARACTER SET utf8mb3   comment='Time zone transition "
          "types'",
  });
  const QString before = ShowCreateTable(*f, t);
  const QString tzBefore = MariaColumnsAndKeys(*f, tz);
  const QString tpBefore = ShowCreateTable(*f, tp);
  ASSERT_TRUE(before.contains("FULLTEXT KEY") && before.contains("`txt`(20)")) << before.toStdString();
  const QString script = zelqo_test::TableScript(
      *f, QString(), {QString::fromStdString(t), QString::fromStdString(tz), QString::fromStdString(tp)},
      TrdbmsNamingConvention::ncTableName);
  f->ExecAll({"drop table `" + t + "`", "drop table `" + tz + "`", "drop table `" + tp + "`"});
  zelqo_test::RunScript(*f, script);
  EXPECT_EQ(ShowCreateTable(*f, t).toStdString(), before.toStdString()) << script.toStdString();
  EXPECT_EQ(ShowCreateTable(*f, tp).toStdString(), tpBefore.toStdString()) << script.toStdString();
  EXPECT_EQ(MariaColumnsAndKeys(*f, tz).toStdString(), tzBefore.toStdString())
      << script.toStdString();
  // The binary key still tells letter case apart.
  f->ExecAll({"insert into `" + t + "` (`row_number`) values ('abc')",
              "insert into `" + t + "` (`row_number`) values ('ABC')"});
}

// isql-fb -x of an embedded database file, the connection to it closed first (one
// process at a time has the file).
QString IsqlExtract(zelqo_test::MetadataFixture &f, const QStringList &aLeaveOut = {}) {
  QString ignored;
  f.connection->Disconnect(ignored);
  return zelqo_test::DumpLines(
      zelqo_test::CommandOutput("isql-fb -x -user SYSDBA " + f.database.Name.toStdString()),
      aLeaveOut);
}

// COMPUTED BY, descending indexes, expression indexes (plain, descending, unique), array
// bounds, identity options, a reserved word, a character set and collation of the
// column's own, and the indexes Firebird makes for a foreign key (left out with the
// key) and for a unique key (the key comes back): the script of the table, run into an
// empty database file, gives the same isql-fb -x text but for the foreign key.
TEST(ScriptRoundTrip, FirebirdRebuildsWhatIsqlExtractShows) {
  std::string why;
  auto f = zelqo_test::MakeConnection("FB", why);
  if (!f) ZELQO_SERVER_UNREACHABLE("FB", why);
  f->ExecAll({
      "create table parts (id integer not null primary key, parent_id integer references parts "
      "(id), "
      "code varchar(10) unique, names varchar(15)[5], grid integer[0:2, 1:3], doubled computed by "
      "(id * 2), "
      "serial_no integer generated by default as identity (start with 100), \"OFFSET\" integer, "
      "\"Mixed Case\" integer, label varchar(20) character set utf8 default 'x' not null "
      "collate unicode_ci_ai, memo blob sub_type text character set win1252)",
      "create descending index ix_parts_down on parts (code, id)",
      "create index ix_parts_serial_no on parts (serial_no)",
      "create index ix_parts_upper on parts computed by (upper(label))",
      "create descending index ix_parts_key on parts computed by (code || '-' || \"OFFSET\")",
      "create unique index ix_parts_twice on parts computed by (id * 2)",
  });
  const QString script = zelqo_test::TableScript(*f, QString(), {"PARTS"});
  EXPECT_FALSE(script.contains(QStringLiteral("RDB$"))) << script.toStdString();
  const QStringList leaveOut{QStringLiteral("FOREIGN KEY"), QStringLiteral("CREATE DATABASE")};
  const QString before = IsqlExtract(*f, leaveOut);
  ASSERT_TRUE(before.contains("DESCENDING")) << before.toStdString();
  ASSERT_EQ(before.count("ON PARTS COMPUTED BY ("), 3) << before.toStdString();

  auto empty = zelqo_test::MakeConnection("FB", why);
  ASSERT_TRUE(empty) << why;
  zelqo_test::RunScript(*empty, script);
  EXPECT_EQ(IsqlExtract(*empty, leaveOut).toStdString(), before.toStdString())
      << script.toStdString();
}

}  // namespace
