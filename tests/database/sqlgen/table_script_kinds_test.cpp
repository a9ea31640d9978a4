// Table scripts keep every column's type as the server writes it and the kind of the
// table: on each engine, tables holding the types and kinds that a type rebuilt from a
// name and a size (or a plain CREATE TABLE) loses are scripted, dropped and made again
// from the script in an empty schema or database, and the catalog's own account of
// them reads the same; PostgreSQL's own information_schema.sql, loaded under another
// schema name, comes back as pg_dump showed it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>

#include "database/metadata/metadata_fixture.h"
#include "database/sqlgen/table_script_support.h"
#include "dbclient/dbc.connection.h"
#include "metadata/rdbms.metadata.firedac.h"
#include "support/test_clients.h"
#include "support/test_engines.h"
#include "support/test_servers.h"

namespace {

// The first column of every row of a query, one line a row.
QStringList Lines(zelqo_test::MetadataFixture &f, const std::string &aSql) {
  dbc::Query q(f.Client());
  q.set_sql(aSql);
  q.open();
  QStringList lines;
  for (std::int64_t r = 0; r < q.dataset().row_count(); ++r)
    lines.append(q.dataset().is_null(r, 0) ? QStringLiteral("<null>")
                                           : QString::fromStdString(q.dataset().as_string(r, 0)));
  return lines;
}

// ---------------------------------------------------------------- PostgreSQL

// Each table's persistence and each column's type as format_type writes it.
QStringList PgTypes(zelqo_test::MetadataFixture &f, const std::string &aSchema) {
  return Lines(f,
               "select concat_ws('|', c.relname, c.relpersistence, a.attname, "
               "pg_catalog.format_type(a.atttypid, a.atttypmod), a.attnotnull) "
               "from pg_catalog.pg_attribute a join pg_catalog.pg_class c on c.oid = a.attrelid "
               "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
               "where n.nspname = '" + aSchema + "' and c.relkind = 'r' and a.attnum > 0 and not a.attisdropped "
               "order by c.relname, a.attnum");
}

// Types whose modifier a name and a size cannot carry ("name" and "char" take none,
// bit and the time types take one that is no length), in an unlogged table and an
// ordinary one.
TEST(TableScriptKinds, PostgresKeepsTypesAndUnloggedTables) {
  std::string why;
  auto f = zelqo_test::MakeConnection("PG", why);
  if (!f) ZELQO_SERVER_UNREACHABLE("PG", why);
  const std::string s = "zq_kinds_" + zelqo_test::UniqueTag();
  f->drops = {"drop schema if exists " + s + " cascade"};
  f->ExecAll({
      "create schema " + s,
      "create unlogged table " + s +
          ".scratch (id integer primary key, n name not null, ch \"char\", b bit(5), vb bit varying(7), "
          "ts timestamp(3), tstz timestamptz(3), t time(3), ttz timetz(2), t6 timestamp(6), "
          "t0 timestamp(0) with time zone, ids interval day to second(2), iym interval year to month, "
          "im interval minute, bits bit(3)[], n5 numeric(5), c1 character, vc varchar)",
      "create table " + s + ".kept (n name primary key, flags bit(8) not null default B'00000001')",
  });
  const QStringList before = PgTypes(*f, s);
  ASSERT_EQ(before.filter("|u|").size(), 18) << before.join('\n').toStdString();

  const QString script = zelqo_test::TableScript(*f, QString::fromStdString(s), {"kept", "scratch"});
  f->ExecAll({"drop schema " + s + " cascade", "create schema " + s});
  zelqo_test::RunScript(*f, script);
  EXPECT_EQ(PgTypes(*f, s).join('\n').toStdString(), before.join('\n').toStdString()) << script.toStdString();
  // The rows the first table took fit the rebuilt one.
  EXPECT_NO_THROW(f->Exec("insert into " + s + ".scratch (id, n, b, vb, ch) values (1, 'x', B'10101', B'1010101', 'q')"));
}

// PostgreSQL's own information_schema.sql, loaded under another schema name: its tables,
// whose columns are of the schema's own domains, come back as pg_dump showed them (the
// grants, which are no part of a table script, left out). The domains and views stay.
TEST(TableScriptKinds, PostgresRebuildsItsOwnInformationSchemaTables) {
  const QStringList found = QDir(QStringLiteral("/usr/share/postgresql"))
                                .entryList({QStringLiteral("[0-9]*")}, QDir::Dirs, QDir::Name | QDir::Reversed);
  QString file;
  for (const QString &version : found)
    if (QFile::exists(QStringLiteral("/usr/share/postgresql/%1/information_schema.sql").arg(version))) {
      file = QStringLiteral("/usr/share/postgresql/%1/information_schema.sql").arg(version);
      break;
    }
  ASSERT_FALSE(file.isEmpty()) << "the PostgreSQL server package brings information_schema.sql";
  std::string why;
  auto f = zelqo_test::MakeConnection("PG", why);
  if (!f) ZELQO_SERVER_UNREACHABLE("PG", why);
  const std::string s = "zq_infos_" + zelqo_test::UniqueTag();
  f->drops = {"drop schema if exists " + s + " cascade"};
  const zelqo_test::ServerConfig server = zelqo_test::PostgresServer();
  const std::string load = "/tmp/" + s + ".sql";
  zelqo_test::WriteTextFile(load, QString::fromStdString(zelqo_test::ReadTextFile(file.toStdString()))
                                      .replace(QStringLiteral("information_schema"), QString::fromStdString(s))
                                      .toStdString());
  zelqo_test::CommandOutput(zelqo_test::PsqlCommand(server) + " -q -v ON_ERROR_STOP=1 -f " + load + " 2>&1");
  std::remove(load.c_str());

  const QStringList tables = Lines(*f, "select c.relname from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
                                       "on n.oid = c.relnamespace where n.nspname = '" + s +
                                       "' and c.relkind = 'r' order by 1");
  ASSERT_EQ(tables.size(), 4) << tables.join(' ').toStdString();
  const std::string selection = "--no-privileges -t '" + s + ".sql_*'";
  const QString before = zelqo_test::PgDump(selection);
  ASSERT_EQ(before.count("CREATE TABLE"), 4) << before.toStdString();

  const QString script = zelqo_test::TableScript(*f, QString::fromStdString(s), tables);
  for (const QString &table : tables) f->Exec("drop table " + s + "." + table.toStdString());
  zelqo_test::RunScript(*f, script);
  EXPECT_EQ(zelqo_test::PgDump(selection).toStdString(), before.toStdString()) << script.toStdString();
}

// ---------------------------------------------------------------- MariaDB

// Each table's kind, each column's type, extra, nullability and default as the catalog
// gives them, and SHOW CREATE TABLE (periods and keys without overlaps show only
// there), the database's own name made alike.
QStringList MariaTypes(zelqo_test::MetadataFixture &f, const QString &aDatabase, const QStringList &aTables) {
  QStringList lines;
  const auto alike = [&](QString aText) {
    return aText.replace(u'`' + aDatabase + u'`', QStringLiteral("`{db}`"));
  };
  for (const QString &table : aTables) {
    const std::string where = "where TABLE_SCHEMA = database() and TABLE_NAME = '" + table.toStdString() + "'";
    lines += Lines(f, "select TABLE_TYPE from information_schema.TABLES " + where);
    for (const QString &line :
         Lines(f, "select concat_ws('|', COLUMN_NAME, COLUMN_TYPE, EXTRA, IS_NULLABLE, coalesce(COLUMN_DEFAULT, '-')) "
                  "from information_schema.COLUMNS " + where + " order by ORDINAL_POSITION"))
      lines.append(alike(line));
    dbc::Query q(f.Client());
    q.set_sql("show create table `" + table.toStdString() + "`");
    q.open();
    // The running number's next value is the rows', not the table's.
    static const QRegularExpression next(QStringLiteral(" AUTO_INCREMENT=[0-9]+"));
    lines.append(alike(QString::fromStdString(q.dataset().as_string(0, 1)).remove(next)));
  }
  return lines;
}

// bit(9), ZEROFILL and display widths, char(0) and varchar(0); INVISIBLE columns;
// system versioning with explicit row start and end columns, a column left out of it,
// and with the engine's own hidden ones; a period of the table's own with a unique and
// a primary key WITHOUT OVERLAPS; a default drawing from a sequence of the table's
// database; a self-numbering column that takes nulls (the engine makes one not null
// unless told). The script is run into a second, empty database: there the default draws
// from a sequence of that database, made by the script, not from the first one.
TEST(TableScriptKinds, MariaDBKeepsTypesVersioningPeriodsAndSequences) {
  std::string why;
  auto f = zelqo_test::MakeConnection("MySQL", why);
  if (!f) ZELQO_SERVER_UNREACHABLE("MySQL", why);
  const std::string tag = zelqo_test::UniqueTag();
  const std::string db = f->database.Name.toStdString(), copy = db + "2";
  const std::string types = "zq_ty_" + tag, versioned = "zq_sv_" + tag, hidden = "zq_sh_" + tag,
                    periods = "zq_pe_" + tag, seq = "zq_sq_" + tag;
  for (const std::string &d : {db, copy}) {
    for (const std::string &t : {types, versioned, hidden, periods})
      f->drops.push_back("drop table if exists `" + d + "`.`" + t + "`");
    f->drops.push_back("drop sequence if exists `" + d + "`.`" + seq + "`");
  }
  f->ExecAll({
      "create sequence `" + seq + "` start with 2500 increment by 5 cache 10",
      "create table `" + types + "` (id int not null default nextval(`" + seq + "`), b bit(9), z int(4) zerofill, "
          "port int(4) not null default 3306, c char(0), v varchar(0), u tinyint(3) unsigned, f float(7,3), "
          "h int invisible default 7, n smallint unsigned auto_increment null, primary key (id), unique key (n))",
      "create table `" + versioned + "` (x int, s timestamp(6) generated always as row start, "
          "e timestamp(6) generated always as row end, w int without system versioning, "
          "period for system_time (s, e)) with system versioning",
      "create table `" + hidden + "` (x int primary key, y varchar(10)) with system versioning",
      "create table `" + periods + "` (f int, s date not null, e date not null, h int not null invisible default 0, "
          "period for app (s, e), unique key uf (f, app without overlaps), primary key (h, app without overlaps))",
      // The sequence has handed out numbers before the script is made.
      "insert into `" + types + "` (b) values (1)",
      "insert into `" + types + "` (b) values (2)",
  });
  const QStringList tables{QString::fromStdString(types), QString::fromStdString(versioned),
                           QString::fromStdString(hidden), QString::fromStdString(periods)};
  const QStringList before = MariaTypes(*f, f->database.Name, tables);
  ASSERT_EQ(before.filter("SYSTEM VERSIONED").size(), 2) << before.join('\n').toStdString();
  ASSERT_EQ(before.filter("WITHOUT OVERLAPS").size(), 1) << before.join('\n').toStdString();

  const QString script = zelqo_test::TableScript(*f, QString(), tables, TrdbmsNamingConvention::ncTableName);
  f->Exec("use `" + copy + "`");
  zelqo_test::RunScript(*f, script);
  EXPECT_EQ(MariaTypes(*f, QString::fromStdString(copy), tables).join('\n').toStdString(),
            before.join('\n').toStdString())
      << script.toStdString();
  // The copy numbers from its own sequence, from the start; the first one's is untouched.
  f->Exec("insert into `" + types + "` (b) values (3)");
  EXPECT_EQ(Lines(*f, "select id from `" + types + "`"), QStringList{"2500"});
  EXPECT_EQ(Lines(*f, "select nextval(`" + db + "`.`" + seq + "`)"), QStringList{"2510"});
  f->Exec("use `" + db + "`");
}

// MariaDB tells a table's application-time periods, and which keys hold no two rows
// whose periods overlap, only in SHOW CREATE TABLE: names in backticks (a doubled one
// standing for one), a prefix or an order before the period, the system-time period
// (which the row columns tell) and a plain key over the same columns left alone.
TEST(TableScriptKinds, MariaDBPeriodsAreReadFromShowCreateTable) {
  const TMySQLPeriods read = ParseMySQLPeriods(
      "CREATE TABLE `t` (\n  `f` varchar(20) DEFAULT NULL,\n  `s``x` date NOT NULL,\n  `e` date NOT NULL,\n"
      "  PERIOD FOR SYSTEM_TIME (`rs`, `re`),\n  PERIOD FOR `a``p` (`s``x`, `e`),\n  PERIOD FOR q (e, `s``x`),\n"
      "  PRIMARY KEY (`f`(10),`a``p` WITHOUT OVERLAPS),\n  UNIQUE KEY `u, k` (`f` DESC,q WITHOUT OVERLAPS),\n"
      "  UNIQUE KEY `plain` (`f`,`e`,`s``x`)\n) ENGINE=InnoDB WITH SYSTEM VERSIONING");
  EXPECT_EQ(read.Periods, (QList<TRDBMSPeriod>{{"a`p", "s`x", "e"}, {"q", "e", "s`x"}}));
  EXPECT_EQ(read.KeysWithoutOverlaps,
            (QList<std::pair<QString, QString>>{{"PRIMARY", "a`p"}, {"u, k", "q"}}));

  // A default's sequence, as the catalog writes it.
  QStringList names;
  EXPECT_TRUE(ParseQualifiedMySQLName("`db`.`s``q`", names));
  EXPECT_EQ(names, (QStringList{"db", "s`q"}));
  EXPECT_TRUE(ParseQualifiedMySQLName("sq", names));
  EXPECT_EQ(names, QStringList{"sq"});
  for (const char *other : {"`db`.`sq` + 1", "`db`.", "`unclosed", ""}) EXPECT_FALSE(ParseQualifiedMySQLName(other, names)) << other;
  EXPECT_EQ(MySQLQuotedName("s`q"), "`s``q`");
}

// A column's EXTRA, attribute by attribute, in MariaDB's words (", " between them) and
// MySQL's (blanks); the sequences a default names, and the default rebuilt to name
// those of its own database unqualified, string literals and names in backticks passed over.
TEST(TableScriptKinds, MariaDBColumnExtrasAndSequenceDefaultsAreReadPartByPart) {
  struct ExtraCase {
    const char *extra, *onUpdate;
    bool invisible, withoutVersioning;
  } extras[] = {
      {"on update current_timestamp(), INVISIBLE", "current_timestamp()", true, false},
      {"on update current_timestamp(6), WITHOUT SYSTEM VERSIONING", "current_timestamp(6)", false, true},
      {"INVISIBLE, WITHOUT SYSTEM VERSIONING", "", true, true},
      {"on update current_timestamp(3)", "current_timestamp(3)", false, false},
      {"DEFAULT_GENERATED on update CURRENT_TIMESTAMP INVISIBLE", "CURRENT_TIMESTAMP", true, false},
      {"auto_increment, INVISIBLE", "", true, false},
      {"STORED GENERATED", "", false, false},
      {"", "", false, false},
  };
  for (const ExtraCase &c : extras) {
    const TMySQLColumnExtra read = ParseMySQLColumnExtra(QString::fromLatin1(c.extra));
    EXPECT_EQ(read.OnUpdate, QString::fromLatin1(c.onUpdate)) << c.extra;
    EXPECT_EQ(read.Invisible, c.invisible) << c.extra;
    EXPECT_EQ(read.WithoutSystemVersioning, c.withoutVersioning) << c.extra;
  }

  struct DefaultCase {
    const char *given, *inOwnDatabase;
    QList<QStringList> sequences;
  } defaults[] = {
      {"nextval(`db`.`s1`)", "nextval(`s1`)", {{"db", "s1"}}},
      {"lastval(`db`.`s1`)", "lastval(`s1`)", {{"db", "s1"}}},
      {"(nextval(`db`.`s1`) + 1)", "(nextval(`s1`) + 1)", {{"db", "s1"}}},
      {"(NEXTVAL(`db`.`a``b`) + lastval(`other`.`s2`) + lastval(`db`.`a``b`))",
       "(NEXTVAL(`a``b`) + lastval(`other`.`s2`) + lastval(`a``b`))", {{"db", "a`b"}, {"other", "s2"}}},
      {"setval(`db`.`s1`,5,1,0)", "setval(`s1`,5,1,0)", {{"db", "s1"}}},
      {"'nextval(`db`.`s1`)'", "'nextval(`db`.`s1`)'", {}},
      {"concat('it''s lastval(`db`.`x`)', `nextval`)", "concat('it''s lastval(`db`.`x`)', `nextval`)", {}},
      {"'a\\' nextval(`db`.`s1`)'", "'a\\' nextval(`db`.`s1`)'", {}},
      {"`db`.`nextval`(1)", "`db`.`nextval`(1)", {}},
      {"nextval(s1)", "nextval(s1)", {{"s1"}}},
      {"current_timestamp()", "current_timestamp()", {}},
  };
  for (const DefaultCase &c : defaults) {
    EXPECT_EQ(MySQLDefaultInOwnDatabase(QString::fromLatin1(c.given), QStringLiteral("db")),
              QString::fromLatin1(c.inOwnDatabase))
        << c.given;
    EXPECT_EQ(MySQLDefaultSequences(QString::fromLatin1(c.given)), c.sequences) << c.given;
  }
}

// A column whose EXTRA holds more than one attribute (ON UPDATE with INVISIBLE or
// WITHOUT SYSTEM VERSIONING), descending parts of primary keys (added afterwards, and
// written into CREATE TABLE for a running number and a system-versioned table), indexes
// the optimizer is told to ignore, a running number that is not the first column of its
// key (which MyISAM takes), and defaults that read a sequence other than by a plain
// nextval. The tables are scripted, dropped and made again in a second, empty database,
// whose own sequences the defaults then draw from.
TEST(TableScriptKinds, MariaDBKeepsColumnAttributesDescendingKeysAndSequenceReads) {
  std::string why;
  auto f = zelqo_test::MakeConnection("MySQL", why);
  if (!f) ZELQO_SERVER_UNREACHABLE("MySQL", why);
  const std::string tag = zelqo_test::UniqueTag();
  const std::string db = f->database.Name.toStdString(), copy = db + "2";
  const std::string attrs = "zq_at_" + tag, keys = "zq_ky_" + tag, autokeys = "zq_ak_" + tag, seqs = "zq_sr_" + tag,
                    grouped = "zq_gr_" + tag, s1 = "zq_s1_" + tag, s2 = "zq_s2_" + tag;
  for (const std::string &d : {db, copy}) {
    for (const std::string &t : {attrs, keys, autokeys, seqs, grouped})
      f->drops.push_back("drop table if exists `" + d + "`.`" + t + "`");
    for (const std::string &q : {s1, s2}) f->drops.push_back("drop sequence if exists `" + d + "`.`" + q + "`");
  }
  f->ExecAll({
      "create table `" + attrs + "` (a int, b datetime invisible on update now(), "
          "c timestamp(3) not null default current_timestamp(3) on update current_timestamp(3) invisible, "
          "d int invisible without system versioning, "
          "e timestamp null on update current_timestamp without system versioning, "
          "primary key (a desc), key kd (d) ignored) with system versioning",
      "create table `" + keys + "` (p int, a int, b varchar(20), primary key (p, a desc), key k (b(5) desc, a) ignored, "
          "unique key u (b) ignored)",
      "create table `" + grouped + "` (g int not null, n int auto_increment, key (g, n)) engine=MyISAM",
      "create table `" + autokeys + "` (id int auto_increment, g int, primary key (id desc, g))",
      "create sequence `" + s1 + "` start with 100 increment by 3",
      "create sequence `" + s2 + "` start with 7 nocache",
      "create table `" + seqs + "` (id int, l int default lastval(`" + s1 + "`), "
          "n int default (nextval(`" + s1 + "`) + 1), m int default (nextval(`" + s2 + "`) + lastval(`" + s1 + "`)), "
          "p int default (previous value for `" + s2 + "`), t varchar(40) default 'nextval(" + s1 + ")')",
  });
  const QStringList tables{QString::fromStdString(attrs), QString::fromStdString(keys),
                           QString::fromStdString(autokeys), QString::fromStdString(seqs)};
  const QStringList myisam{QString::fromStdString(grouped)};
  const QStringList before = MariaTypes(*f, f->database.Name, tables),
                    beforeMyISAM = MariaTypes(*f, f->database.Name, myisam);
  ASSERT_EQ(before.filter("on update current_timestamp(3), INVISIBLE").size(), 1) << before.join('\n').toStdString();
  ASSERT_EQ(before.filter("DESC").size(), 3) << before.join('\n').toStdString();
  ASSERT_EQ(before.filter("IGNORED").size(), 2) << before.join('\n').toStdString();

  const QString script = zelqo_test::TableScript(*f, QString(), tables, TrdbmsNamingConvention::ncTableName);
  const QString scriptMyISAM = zelqo_test::TableScript(*f, QString(), myisam, TrdbmsNamingConvention::ncTableName);
  for (const QString &table : tables + myisam) f->Exec("drop table `" + table.toStdString() + "`");
  f->Exec("use `" + copy + "`");
  zelqo_test::RunScript(*f, script);
  EXPECT_EQ(MariaTypes(*f, QString::fromStdString(copy), tables).join('\n').toStdString(),
            before.join('\n').toStdString())
      << script.toStdString();
  // The script leaves the engine to the database it runs in, here one that makes MyISAM
  // tables.
  f->Exec("set session default_storage_engine = MyISAM");
  zelqo_test::RunScript(*f, scriptMyISAM);
  f->Exec("set session default_storage_engine = InnoDB");
  EXPECT_EQ(MariaTypes(*f, QString::fromStdString(copy), myisam).join('\n').toStdString(),
            beforeMyISAM.join('\n').toStdString())
      << scriptMyISAM.toStdString();
  // The copy's defaults draw from its own sequences; the first database's are untouched.
  f->Exec("insert into `" + seqs + "` (id) values (1)");
  EXPECT_EQ(Lines(*f, "select concat_ws(',', coalesce(l, '-'), n, m, p) from `" + seqs + "`"),
            QStringList{"-,101,107,7"});
  EXPECT_EQ(Lines(*f, "select nextval(`" + db + "`.`" + s1 + "`)"), QStringList{"100"});
  f->Exec("use `" + db + "`");
}

// ---------------------------------------------------------------- Firebird

// Each table's relation type and each column's field type, sub-type, length, scale and
// segment size.
QStringList FirebirdTypes(zelqo_test::MetadataFixture &f) {
  return Lines(f,
               "select trim(r.rdb$relation_name) || '|' || coalesce(r.rdb$relation_type, 0) || '|' || "
               "trim(rf.rdb$field_name) || '|' || f.rdb$field_type || '|' || coalesce(f.rdb$field_sub_type, 0) || "
               "'|' || coalesce(f.rdb$character_length, 0) || '|' || f.rdb$field_length || '|' || "
               "coalesce(f.rdb$field_scale, 0) || '|' || coalesce(f.rdb$segment_length, 0) "
               "from rdb$relations r join rdb$relation_fields rf on rf.rdb$relation_name = r.rdb$relation_name "
               "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
               "where coalesce(r.rdb$system_flag, 0) = 0 order by r.rdb$relation_name, rf.rdb$field_position");
}

// Global temporary tables that keep their rows at a commit and that do not, and BLOBs
// of a segment size and a sub-type of their own, run into an empty database file.
TEST(TableScriptKinds, FirebirdKeepsTemporaryTablesAndBlobSegments) {
  std::string why;
  auto f = zelqo_test::MakeConnection("FB", why);
  if (!f) ZELQO_SERVER_UNREACHABLE("FB", why);
  f->ExecAll({
      "create global temporary table kept_rows (id integer not null primary key, "
      "memo blob sub_type text segment size 400, raw blob sub_type 0 segment size 1024, "
      "own blob sub_type -5 segment size 100, plain blob, name varchar(20)) on commit preserve rows",
      "create global temporary table dropped_rows (id integer, note blob sub_type text) on commit delete rows",
      "create table blobs (id integer, memo blob sub_type text segment size 400 character set win1252)",
  });
  const QStringList before = FirebirdTypes(*f);
  ASSERT_EQ(before.filter(QStringLiteral("KEPT_ROWS|4|")).size(), 6) << before.join('\n').toStdString();
  ASSERT_EQ(before.filter(QStringLiteral("DROPPED_ROWS|5|")).size(), 2) << before.join('\n').toStdString();

  const QString script = zelqo_test::TableScript(*f, QString(), {"BLOBS", "DROPPED_ROWS", "KEPT_ROWS"});
  auto empty = zelqo_test::MakeConnection("FB", why);
  ASSERT_TRUE(empty) << why;
  zelqo_test::RunScript(*empty, script);
  EXPECT_EQ(FirebirdTypes(*empty).join('\n').toStdString(), before.join('\n').toStdString())
      << script.toStdString();
}

}  // namespace
