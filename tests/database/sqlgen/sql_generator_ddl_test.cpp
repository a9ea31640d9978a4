// The SQL generator's table DDL, character for character: single ALTER, CREATE and
// DROP statements by dialect, and the table script part by part with what the catalog
// adds to columns, keys and indexes.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "database/sqlgen/sql_generator_support.h"
#include "sqlgen/rdbms.SQLGenerator.h"

namespace {

// ---------------------------------------------------------------- table DDL

TEST(SQLGeneratorDDL, SingleStatementsByDialect) {
  const QStringList ab{"a", "b"};
  // Each row pairs a dialect with one call on the generator and the exact list that call must
  // append. Every row expects the call to return true, including rows whose output is empty. {""}
  // expects one empty statement appended, while {} expects nothing appended.
  struct Case {
    TrdbmsRDBMSKind kind;
    // Generic lambdas taking auto& convert to this std::function, so each row writes only the call
    // itself.
    std::function<bool(TRDBMSSQLGenerator &, QStringList &)> run;
    QStringList expected;
  } cases[] = {
      {kPG, [&](auto &g, auto &o) { return g.GenerateSQL_CreateIndex("s", "t", 0, false, "ix", ab, o); },
       {"create index ix on t (  a, b );"}},
      {kMy, [&](auto &g, auto &o) { return g.GenerateSQL_CreateIndex("s", "t", 0, true, "ux", ab, o); },
       {"create unique index ux on t (  a, b );"}},
      {kPG, [&](auto &g, auto &o) { return g.GenerateSQL_AlterTableAddPrimaryKey("s", "t", 0, false, "pk_t", {"id", "x"}, o); },
       {"alter table t add constraint pk_t primary key ( id, x );"}},
      {kNx, [&](auto &g, auto &o) { return g.GenerateSQL_AlterTableAddPrimaryKey("s", "t", 0, false, "pk_t", ab, o); },
       {""}},
      {kNx, [&](auto &g, auto &o) { return g.GenerateSQL_DropIndex("s", "t", 0, "ix", o); }, {""}},
      {kNx, [&](auto &g, auto &o) { return g.GenerateSQL_AltertableAddColumn("s", "t", 0, "c", "int", o); }, {}},
      {kPG, [&](auto &g, auto &o) { return g.GenerateSQL_DropIndex("s", "t", 0, "ix", o); }, {"drop index ix;"}},
      {kMS, [&](auto &g, auto &o) { return g.GenerateSQL_DropIndex("s", "t", 0, "ix", o); }, {"drop index t.ix;"}},
      {kMy, [&](auto &g, auto &o) { return g.GenerateSQL_DropIndex("s", "t", 0, "ix", o); },
       {"alter table t drop index ix;"}},
      {kPG, [&](auto &g, auto &o) { return g.GenerateSQL_AltertableAddColumn("s", "t", 0, "{NewColumn}", "{DataType}", o); },
       {"alter table t add column {NewColumn} {DataType};"}},
      {kFB, [&](auto &g, auto &o) { return g.GenerateSQL_AltertableAddColumn("s", "T", 0, "C", "INTEGER", o); },
       {"alter table T add C INTEGER;"}},
      {kMS, [&](auto &g, auto &o) { return g.GenerateSQL_AltertableAddColumn("s", "t", 0, "c", "int", o); },
       {"alter table t add c int;"}},
      {kPG, [&](auto &g, auto &o) { return g.GenerateSQL_AltertableDropColumn("s", "t", 0, "c", o); },
       {"alter table t drop column c;"}},
      {kFB, [&](auto &g, auto &o) { return g.GenerateSQL_AltertableDropColumn("s", "T", 0, "C", o); },
       {"alter table T drop C;"}},
      {kPG, [&](auto &g, auto &o) { return g.GenerateSQL_AlterTableDropConstraint("s", "t", 0, "t_pkey", o); },
       {"alter table t drop constraint \"t_pkey\";"}},
      {kPG, [&](auto &g, auto &o) { return g.GenerateSQL_AlterTableDropConstraint("s", "t", 0, "a\"b", o); },
       {"alter table t drop constraint \"a\"\"b\";"}},
      {kPG, [&](auto &g, auto &o) { return g.GenerateSQL_AlterTableDropConstraint("s", "t", 0, "", o); },
       {"alter table t drop constraint \"\";"}},
      {kMy, [&](auto &g, auto &o) { return g.GenerateSQL_AlterTableDropConstraint("s", "t", 0, "PRIMARY", o); },
       {"alter table t drop primary key;"}},
      {kMy, [&](auto &g, auto &o) { return g.GenerateSQL_AlterTableDropConstraint("s", "t", 0, "chk", o); },
       {"alter table t drop constraint `chk`;"}},
      {kMy, [&](auto &g, auto &o) { return g.GenerateSQL_AlterTableAddPrimaryKey("s", "t", 0, false, "PRIMARY", ab, o); },
       {"alter table t add primary key ( a, b );"}},
  };
  // Each case builds its own Generator for its dialect, so no two cases share a generator.
  for (const Case &c : cases) {
    Generator g(c.kind);
    QStringList script;
    EXPECT_TRUE(c.run(*g.gen, script));
    // The message names the dialect and the first expected statement. It is guarded because some
    // rows expect an empty list, and indexing [0] there would be out of range.
    EXPECT_EQ(script, c.expected) << c.kind << " " << (c.expected.isEmpty() ? "" : c.expected[0].toStdString());
  }
}

// One record of the callback GenerateSQL_CreateTable makes for each statement: the name it belongs
// to, the part it answers and its text. The defaulted == compares all three fields.
struct Statement {
  QString fqName;
  P part;
  QString text;
  bool operator==(const Statement &) const = default;
};

// Collects the statements in the order the generator hands them over. The tests compare by
// position, so that order is part of what they check.
std::vector<Statement> Script(TRDBMSSQLGenerator &aGen, const TRDBMSTable &aTable, TrdbmsCreateTableParts aParts) {
  std::vector<Statement> out;
  aGen.GenerateSQL_CreateTable(aTable, aParts, [&](const QString &aFQName, P aPart, const QString &aText) {
    out.push_back({aFQName, aPart, aText});
  });
  return out;
}

// Table s.t with four columns, primary key "pk" on (id, name), unique index "ix" on (name, amount)
// and "ix2", whose only column is the expression lower(name). Both CreateTableScriptPartByPart and
// NamingConventionsAndEngineForms script it.
TRDBMSTable *FixtureTable(Generator &g) {
  TRDBMSTable *table = g.Table("s", "t", {}, {});
  // Sets only the properties the DDL text reads. The expected scripts show how each one lands: id,
  // with default "0" and not null, becomes "id INTEGER default 0 not null".
  auto column = [&](const char *name, const char *type, int dataType, int precision, int scale, const char *size,
                    const char *defaultValue, bool hasDefault, bool notNull) {
    TRDBMSColumnProperties &p = table->AddColumn(name)->Properties();
    p.Typename = type;
    p.DataType = dataType;
    p.Precision = precision;
    p.Scale = scale;
    p.FmtColumnSize = size;
    p.DefaultValue = defaultValue;
    p.Attr_Default = hasDefault;
    p.Attr_NotNull = notNull;
  };
  column("id", "INTEGER", 4, 0, 0, "", "0", true, true);
  column("name", "varchar", 24, 0, 0, "(40)", "", true, false);  // a default the reader could not read
  // Its size "(53,0)" is not written, so the line reads "ratio float8". amount has an empty size,
  // yet precision 12 and scale 4 still give "numeric(12,4)".
  column("ratio", "float8", 11, 53, 0, "(53,0)", "", false, false);
  column("amount", "numeric", 15, 12, 4, "", "", false, true);
  // The index kind set here decides how the object is scripted. xkPrimaryKey becomes "primary key
  // ( id,name )" under the constraint name pk.
  auto key = std::make_unique<TRDBMSIndexObject>("pk");
  key->SetIndexKind(TRDBMSIndexKind::xkPrimaryKey);
  key->AddColumn("id");
  key->AddColumn("name");
  table->PrimaryKey().Add(std::move(key));
  auto unique = std::make_unique<TRDBMSIndexObject>("ix");
  unique->SetIndexKind(TRDBMSIndexKind::xkUnique);
  unique->AddColumn("name");
  unique->AddColumn("amount");
  table->Indexes().Add(std::move(unique));
  // No kind is set, and the expected create is a plain "create index ix2". The column text
  // lower(name) is written as it stands inside the parentheses.
  auto expression = std::make_unique<TRDBMSIndexObject>("ix2");
  expression->AddColumn("lower(name)");
  table->Indexes().Add(std::move(expression));
  return table;
}

// Parts come out in the order of the expected list: drops, then creates, with one statement per
// index. Dropping an index names it with the schema ("s.ix"). Creating it names the index bare and
// qualifies the table ("on s.t").
TEST(SQLGeneratorDDL, CreateTableScriptPartByPart) {
  Generator g(kPG);
  const TRDBMSTable *table = FixtureTable(g);
  const std::vector<Statement> got = Script(*g.gen, *table, TrdbmsCreateTableParts::All());
  const std::vector<Statement> expected = {
      {"s.t", P::tpDropTable, "drop table s.t;"},
      {"s.t", P::tpDropTableIfExists, "drop table if exists s.t;"},
      {"s.t", P::tpDropPrimaryKey, "alter table s.t\r\n drop constraint pk;"},
      {"s.t", P::tpDropIndexes, "drop index s.ix;"},
      {"s.t", P::tpDropIndexes, "drop index s.ix2;"},
      {"s.t", P::tpCreateTable,
       "create table s.t( \r\n       id INTEGER default 0 not null,\r\n       name varchar(40),\r\n"
       "       ratio float8,\r\n       amount numeric(12,4) not null);"},
      {"s.t", P::tpCreateTableIfnotExists,
       "create table if not exists s.t( \r\n       id INTEGER default 0 not null,\r\n       name varchar(40),\r\n"
       "       ratio float8,\r\n       amount numeric(12,4) not null);"},
      {"s.t", P::tpCreatePrimaryKey, "alter table s.t\r\n        add constraint pk\r\n           primary key ( id,name );"},
      {"s.t", P::tpCreateIndexes, "create unique index ix\r\n          on s.t( name,amount );"},
      {"s.t", P::tpCreateIndexes, "create index ix2\r\n          on s.t( lower(name) );"},
  };
  // Sizes are checked first and fatally, so the loop below never indexes past either vector.
  ASSERT_EQ(got.size(), expected.size());
  // The fields are compared one at a time rather than with ==, so a failure shows which of the
  // three differs.
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].fqName, expected[i].fqName);
    EXPECT_EQ(got[i].part, expected[i].part);
    EXPECT_EQ(got[i].text, expected[i].text);
  }
}

// Each row scripts one part of the fixture table under a naming convention. The expected list
// holds every statement that part yields, in order.
TEST(SQLGeneratorDDL, NamingConventionsAndEngineForms) {
  struct Case {
    TrdbmsRDBMSKind kind;
    TrdbmsNamingConvention nc;
    P part;
    QStringList expected;
  } cases[] = {
      {kPG, TrdbmsNamingConvention::ncTableName, P::tpDropTable, {"drop table t;"}},
      {kPG, TrdbmsNamingConvention::ncSchemaName, P::tpDropTable, {"drop table s.t;"}},
      {kPG, TrdbmsNamingConvention::ncFullQualifiedName, P::tpDropTable, {"drop table d.s.t;"}},
      {kPG, TrdbmsNamingConvention::ncFullQualifiedName, P::tpDropIndexes, {"drop index d.s.ix;", "drop index d.s.ix2;"}},
      {kMy, TrdbmsNamingConvention::ncSchemaName, P::tpDropIndexes,
       {"alter table s.t drop index ix;", "alter table s.t drop index ix2;"}},
      // Lower-case catalog names on Firebird were created quoted and are named so.
      {kFB, TrdbmsNamingConvention::ncSchemaName, P::tpDropIndexes, {"drop index \"ix\";", "drop index \"ix2\";"}},
      {kNx, TrdbmsNamingConvention::ncSchemaName, P::tpDropIndexes, {"drop index s.t.ix;", "drop index s.t.ix2;"}},
      {kMy, TrdbmsNamingConvention::ncTableName, P::tpDropPrimaryKey, {"alter table t\r\n drop primary key;"}},
      {kFB, TrdbmsNamingConvention::ncTableName, P::tpDropPrimaryKey, {"alter table \"t\"\r\n drop constraint \"pk\";"}},
      {kMy, TrdbmsNamingConvention::ncTableName, P::tpCreateTable,
       {"create table t( \r\n       id INTEGER default 0 not null,\r\n       name varchar(40),\r\n"
        "       ratio float8,\r\n       amount numeric(12,4) not null);"}},
      {kPG, TrdbmsNamingConvention::ncTableName, P::tpDropConstraints, {}},
      {kPG, TrdbmsNamingConvention::ncTableName, P::tpCreateConstraints, {}},
      // Engines without "if not exists" on create table look the table up first.
      {kFB, TrdbmsNamingConvention::ncTableName, P::tpCreateTableIfnotExists,
       {"execute block as\r\nbegin\r\n  if (not exists(select 1 from rdb$relations where rdb$relation_name = 't')) "
        "then\r\n    execute statement 'create table \"t\"( \r\n       \"id\" INTEGER default 0 not null,\r\n"
        "       \"name\" varchar(40),\r\n       \"ratio\" float8,\r\n       \"amount\" numeric(12,4) not null)';"
        "\r\nend;"}},
      {rdbmsKind::MSSQL, TrdbmsNamingConvention::ncTableName, P::tpCreateTableIfnotExists,
       {"if object_id(N't', N'U') is null\r\ncreate table t( \r\n       id INTEGER default 0 not null,\r\n"
        "       name varchar(40),\r\n       ratio float8,\r\n       amount numeric(12,4) not null);"}},
      {rdbmsKind::Oracle, TrdbmsNamingConvention::ncTableName, P::tpCreateTableIfnotExists,
       {"begin\r\n  execute immediate 'create table \"t\"( \r\n       \"id\" INTEGER default 0 not null,\r\n"
        "       \"name\" varchar(40),\r\n       \"ratio\" float8,\r\n       \"amount\" numeric(12,4) not null)';"
        "\r\nexception when others then\r\n  if sqlcode <> -955 then raise; end if;\r\nend;"}},
  };
  // The convention is set on a fresh generator before scripting. Under ncFullQualifiedName,
  // PostgreSQL writes "d.s.t" where ncSchemaName writes "s.t" and ncTableName "t".
  for (const Case &c : cases) {
    Generator g(c.kind);
    const TRDBMSTable *table = FixtureTable(g);
    g.gen->SetNamingConvention(c.nc);
    QStringList texts;
    for (const Statement &s : Script(*g.gen, *table, {c.part})) {
      // The name passed to the callback stays "s.t" whatever the convention; only the statement
      // text changes with it.
      EXPECT_EQ(s.fqName, "s.t");
      texts.append(s.text);
    }
    // Rows for tpDropConstraints and tpCreateConstraints expect no statement at all from this
    // fixture. On Firebird the lower-case names come out quoted, as the rows show.
    EXPECT_EQ(texts, c.expected) << c.kind << " part " << static_cast<int>(c.part);
  }
}

// The key is named "PRIMARY" and given no kind. The statement must still be a bare "add primary
// key" with no constraint clause.
TEST(SQLGeneratorDDL, MySQLPrimaryKeyHasNoConstraintName) {
  Generator g(kMy);
  TRDBMSTable *table = g.Table("", "t", {"id"});
  auto key = std::make_unique<TRDBMSIndexObject>("PRIMARY");
  key->AddColumn("id");
  table->PrimaryKey().Add(std::move(key));
  const std::vector<Statement> got = Script(*g.gen, *table, {P::tpCreatePrimaryKey});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "alter table t\r\n        add primary key ( id );");
}

// Firebird with schema "*": neither the drop nor the select puts any prefix before T.
TEST(SQLGeneratorDDL, TheSchemaOfEnginesWithoutSchemasIsNoPrefix) {
  Generator g(kFB, "");
  const TRDBMSTable *table = g.Table("*", "T", {"ID"});
  const std::vector<Statement> got = Script(*g.gen, *table, {P::tpDropTable});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "drop table T;");
  QStringList script;
  // The fourth argument is null here; the select appends one statement, checked as the only one.
  g.gen->GenerateSQL_SelectAsterix("*", "T", 0, nullptr, script);
  EXPECT_EQ(One(script), "select * from T");
}

// The drop names the key by its object description ("INTEG_7"), not by the key's own name.
TEST(SQLGeneratorDDL, KeyDropsByItsConstraintName) {
  Generator g(kFB, "");
  TRDBMSTable *table = g.Table("", "T", {"ID"}, {"ID"});
  table->PrimaryKey().First()->SetObjectDescription("INTEG_7");  // the binder's constraint name
  const std::vector<Statement> got = Script(*g.gen, *table, {P::tpDropPrimaryKey});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "alter table T\r\n drop constraint INTEG_7;");
}

// Only the create part yields a statement. With no key, both primary-key parts yield nothing, and
// with no columns the body is just "( \r\n)".
TEST(SQLGeneratorDDL, TableWithoutKeyOrColumns) {
  Generator g(kPG);
  const TRDBMSTable *table = g.Table("s", "empty", {});
  const std::vector<Statement> got =
      Script(*g.gen, *table, {P::tpDropPrimaryKey, P::tpCreateTable, P::tpCreatePrimaryKey});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "create table s.empty( \r\n);");
}

// ColumnTypeText is static, so a bare properties struct is enough. Each row traces one rule. MySQL
// double(22,0) drops the size and double(15,2) keeps it. decimal with an empty size takes
// precision and scale, giving decimal(12,4). PostgreSQL numeric with precision 0 stays bare.
TEST(SQLGeneratorDDL, ColumnTypes) {
  struct Case {
    TrdbmsRDBMSKind kind;
    const char *type;
    int dataType, precision, scale;
    const char *size;
    QString expected;
  } cases[] = {
      {kFB, "INTEGER", 4, 0, 0, "", "INTEGER"},
      {kPG, "varchar", 24, 0, 0, "(50)", "varchar(50)"},
      {kFB, "DOUBLE PRECISION", 11, 15, 2, "(15,2)", "DOUBLE PRECISION"},  // rejected with the size
      {kPG, "float8", 11, 53, 0, "(53,0)", "float8"},
      {kMy, "double", 11, 22, 0, "(22,0)", "double"},  // double(22,0) keeps no decimals
      {kMy, "double", 11, 15, 2, "(15,2)", "double(15,2)"},
      {kPG, "real", 10, 24, 0, "", "real"},
      {kPG, "money", 13, 19, 2, "(19,2)", "money"},
      {kMy, "decimal", 15, 12, 4, "", "decimal(12,4)"},  // decimal alone is decimal(10,0)
      {kFB, "NUMERIC", 14, 18, 0, "", "NUMERIC(18,0)"},
      {kPG, "numeric", 15, 0, 0, "", "numeric"},
      {kMy, "enum('a','b')", 24, 0, 0, "(1)", "enum('a','b')"},
  };
  // Only the fields the type text reads are set; everything else keeps its default.
  for (const Case &c : cases) {
    TRDBMSColumnProperties p;
    p.Typename = c.type;
    p.DataType = c.dataType;
    p.Precision = c.precision;
    p.Scale = c.scale;
    p.FmtColumnSize = c.size;
    EXPECT_EQ(TRDBMSSQLGenerator::ColumnTypeText(c.kind, p), c.expected);
  }
}

// ---------------------------------------------------------------- the table script

// How a column that numbers itself is written, per dialect: serials become their type,
// identities their clause, and MySQL's auto_increment takes its key inside CREATE TABLE
// (the engine refuses it without one), which the key part then leaves out.
TEST(SQLGeneratorTableScript, RunningNumbersInEachDialect) {
  // running is the RunningNumber text. line is the column's expected line with its trailing
  // punctuation cut off.
  struct Case {
    TrdbmsRDBMSKind kind;
    const char *type;
    const char *running;
    const char *line;
  } cases[] = {
      {kPG, "int4", "serial", "       id serial not null"},
      {kPG, "int8", "serial", "       id bigserial not null"},
      {kPG, "int8", "identity always", "       id int8 generated always as identity not null"},
      {kFB, "INTEGER", "identity by default", "       ID INTEGER generated by default as identity not null"},
      {kMS, "int", "identity", "       id int identity not null"},
      {kMy, "int", "auto_increment", "       id int auto_increment not null"},
  };
  for (const Case &c : cases) {
    Generator g(c.kind);
    const QString name = c.kind == kFB ? "ID" : "id";  // as each catalog spells an unquoted name
    // The fourth list names the key column, so tpCreatePrimaryKey has a key to write.
    TRDBMSTable *table = g.Table("s", "t", {}, {name});
    TRDBMSColumnProperties &p = table->AddColumn(name)->Properties();
    p.Typename = c.type;
    p.Attr_NotNull = true;
    p.Attr_Default = true;
    // The column carries a nextval default, yet no expected line writes a default: a numbering
    // column leaves it out. PostgreSQL int8 with "serial" becomes bigserial.
    p.DefaultValue = "nextval('t_id_seq'::regclass)";
    p.RunningNumber = c.running;
    const auto statements = Script(*g.gen, *table, {P::tpCreateTable, P::tpCreatePrimaryKey});
    ASSERT_FALSE(statements.empty());
    const QStringList lines = statements[0].text.split("\r\n");
    ASSERT_GE(lines.size(), 2);
    // Outside MySQL the column is the table's last line and ends in ");", so 2 characters are cut.
    // On MySQL the key follows inside CREATE TABLE, so the column line ends in "," and 1 character
    // is cut.
    EXPECT_EQ(lines[1].chopped(c.kind == kMy ? 1 : 2), c.line) << c.running;
    if (c.kind == kMy) {
      EXPECT_EQ(lines[2], "       primary key ( id ));");
      // The key already written into CREATE TABLE is not written again by the key part.
      EXPECT_EQ(statements.size(), 1u) << "no second primary key";
    } else {
      EXPECT_EQ(statements.size(), 2u);
    }
  }
}

// What the catalog adds to a column beyond its type, in each dialect's words.
TEST(SQLGeneratorTableScript, ColumnFactsFromTheCatalog) {
  // ddl is a plain function pointer, which the captureless lambdas below convert to. It adjusts
  // the DDL facts before the text is made.
  struct Case {
    TrdbmsRDBMSKind kind;
    const char *type, *size, *running;
    void (*ddl)(TRDBMSColumnDDL &);
    const char *expected;
  } cases[] = {
      {kPG, "character_data", "", "",
       [](TRDBMSColumnDDL &d) { d.TypeText = "information_schema.character_data"; },
       "information_schema.character_data default current_timestamp(3)"},
      {kPG, "_varchar", "", "", [](TRDBMSColumnDDL &d) { d.TypeText = "character varying(15)[]"; },
       "character varying(15)[] default current_timestamp(3)"},
      {kFB, "VARCHAR", "(15)", "", [](TRDBMSColumnDDL &d) { d.ArrayDimensions = "[1:5]"; },
       "VARCHAR(15)[1:5] default current_timestamp(3)"},
      {kPG, "numeric", "", "",
       [](TRDBMSColumnDDL &d) {
         // The expression already has parentheses, and PostgreSQL wraps it again: "as ((id * 2))
         // stored".
         d.GeneratedExpression = "(id * 2)";
         d.GeneratedStored = true;
       },
       "numeric generated always as ((id * 2)) stored"},
      {kMy, "int", "", "", [](TRDBMSColumnDDL &d) { d.GeneratedExpression = "`n` * 2"; },
       "int as (`n` * 2) virtual"},
      {kMy, "varchar", "(9)", "",
       [](TRDBMSColumnDDL &d) {
         // MySQL writes a stored generated column with "stored". Without GeneratedStored, as in
         // the previous row, it writes "virtual".
         d.GeneratedExpression = "concat('n',`n`)";
         d.GeneratedStored = true;
       },
       "varchar(9) as (concat('n',`n`)) stored"},
      {kFB, "BIGINT", "", "", [](TRDBMSColumnDDL &d) { d.GeneratedExpression = "(id * 2)"; },
       "BIGINT computed by (id * 2)"},
      {kPG, "int4", "", "identity always",
       [](TRDBMSColumnDDL &d) { d.IdentityOptions = "start with 100 increment by 5"; },
       "int4 generated always as identity (start with 100 increment by 5)"},
      {kFB, "INTEGER", "", "identity by default",
       [](TRDBMSColumnDDL &d) { d.IdentityOptions = "start with 100"; },
       "INTEGER generated by default as identity (start with 100)"},
      {kMy, "timestamp", "", "",
       [](TRDBMSColumnDDL &d) {
         // On MySQL the default comes before "on update": "default current_timestamp(3) on update
         // current_timestamp(3)".
         d.TypeText = "timestamp(3)";
         d.OnUpdate = "current_timestamp(3)";
       },
       "timestamp(3) default current_timestamp(3) on update current_timestamp(3)"},
      {kMy, "varchar", "(10)", "",
       [](TRDBMSColumnDDL &d) {
         // Character set and collation go before the default.
         d.CharacterSet = "utf8mb3";
         d.Collation = "utf8mb3_bin";
       },
       "varchar(10) character set utf8mb3 collate utf8mb3_bin default current_timestamp(3)"},
      {kPG, "text", "", "", [](TRDBMSColumnDDL &d) { d.Collation = "pg_catalog.\"C\""; },
       "text collate pg_catalog.\"C\" default current_timestamp(3)"},
  };
  for (const Case &c : cases) {
    TRDBMSColumnProperties p;
    p.Typename = c.type;
    p.FmtColumnSize = c.size;
    p.RunningNumber = c.running;
    // The case's DDL facts go in before the shared default is set below, so every row meets the
    // same default.
    c.ddl(p.DDL);
    // A default shows where it goes; a generated or numbering column writes none.
    p.Attr_Default = true;
    p.DefaultValue = "current_timestamp(3)";
    // The text starts at the type, without the column's name.
    EXPECT_EQ(TRDBMSSQLGenerator::ColumnDefinitionText(c.kind, p), c.expected) << c.expected;
  }
}

// Index facts: descending columns, a partial index's condition, Firebird's descending
// indexes and the indexes it makes for keys; a sequence a default draws from comes
// before the table.
TEST(SQLGeneratorTableScript, IndexFactsAndTheDefaultsSequence) {
  // Adds an index whose columns all take one sort order. It returns the stored object so a case
  // can mark a column descending or set a filter or key afterwards.
  auto index = [](TRDBMSTable *aTable, const char *aName, TRDBMSIndexKind aKind,
                  QStringList aColumns, const char *aSortOrder = "A") {
    auto made = std::make_unique<TRDBMSIndexObject>(aName);
    made->SetIndexKind(aKind);
    for (const QString &column : aColumns)
      made->AddColumn(column)->Properties().SortOrder = aSortOrder;
    return aTable->Indexes().Add(std::move(made));
  };
  {
    Generator g(kPG);
    TRDBMSTable *table = g.Table("s", "t", {});
    TRDBMSColumnProperties &p = table->AddColumn("id")->Properties();
    p.Typename = "int4";
    p.Attr_Default = true;
    p.DefaultValue = "nextval('s.no_seq'::regclass)";
    // Each entry pairs a sequence with its options. It comes out first, as "create sequence if not
    // exists", under the create-table part, before the table.
    p.DDL.DefaultSequences = {{"s.no_seq", "as integer start with 1000"}};
    table->AddColumn("qty")->Properties().Typename = "int4";
    TRDBMSIndexObject *partial = index(table, "ix", TRDBMSIndexKind::xkNonUnique, {"qty", "id"});
    // The second column turns descending, giving "id desc". Ascending columns write no order word.
    partial->Columns()[1]->Properties().SortOrder = "D";
    partial->SetFilter("(qty > 10)");
    TRDBMSIndexObject *key = index(table, "t_qty_key", TRDBMSIndexKind::xkUnique, {"qty"});
    key->SetObjectDescription("t_qty_key");
    // A unique index that backs a key is written as "alter table ... add constraint", named by its
    // description and followed by the given definition text. It is not written as a create index.
    key->SetBackedKey("UNIQUE", "UNIQUE (qty) DEFERRABLE");
    const auto statements = Script(*g.gen, *table, {P::tpCreateTable, P::tpCreateIndexes});
    // Four statements, in order: the sequence, the table, the partial index and the key.
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0].text,
              "create sequence if not exists s.no_seq as integer start with 1000;");
    EXPECT_EQ(statements[0].part, P::tpCreateTable);
    EXPECT_TRUE(statements[1].text.startsWith("create table s.t( "))
        << statements[1].text.toStdString();
    EXPECT_EQ(statements[2].text,
              "create index ix\r\n          on s.t( qty,id desc ) where (qty > 10);");
    EXPECT_EQ(statements[3].text,
              "alter table s.t\r\n        add constraint t_qty_key UNIQUE (qty) DEFERRABLE;");
  }
  {
    Generator g(kFB);
    TRDBMSTable *table = g.Table("", "T", {}, {"ID", "CODE", "PARENT"});
    index(table, "IX_DOWN", TRDBMSIndexKind::xkNonUnique, {"CODE", "ID"}, "D");
    // The index behind a foreign key yields neither a drop nor a create.
    index(table, "RDB$FOREIGN10", TRDBMSIndexKind::xkNonUnique, {"PARENT"})
        ->SetBackedKey("FOREIGN KEY");
    // This key's index carries an RDB$ name. It is dropped by its constraint name INTEG_6 and made
    // again as an unnamed "add unique". The user-named key below keeps its name both ways.
    TRDBMSIndexObject *engineNamed = index(table, "RDB$4", TRDBMSIndexKind::xkUnique, {"CODE"});
    engineNamed->SetBackedKey("UNIQUE");
    engineNamed->SetObjectDescription("INTEG_6");
    TRDBMSIndexObject *userNamed =
        index(table, "UQ_PARENT", TRDBMSIndexKind::xkUnique, {"PARENT", "CODE"});
    userNamed->SetBackedKey("UNIQUE");
    userNamed->SetObjectDescription("UQ_PARENT");
    QStringList texts;
    for (const Statement &s : Script(*g.gen, *table, {P::tpDropIndexes, P::tpCreateIndexes}))
      texts.append(s.text);
    // The drops come first, in index order, and then the creates. The "D" order makes IX_DOWN a
    // "create descending index".
    EXPECT_EQ(
        texts,
        QStringList({"drop index IX_DOWN;", "alter table T drop constraint INTEG_6;",
                     "alter table T drop constraint UQ_PARENT;",
                     "create descending index IX_DOWN\r\n          on T( CODE,ID );",
                     "alter table T\r\n        add unique ( CODE );",
                     "alter table T\r\n        add constraint UQ_PARENT unique ( PARENT,CODE );"}));
  }
}

// Indexes their column list does not describe: PostgreSQL's in the server's own words
// after the table's name, Firebird's expression index (descending, with no column to say
// so), MySQL's column prefixes (in a key, an index and the key written into create
// table with its running number) and its full-text index.
TEST(SQLGeneratorTableScript, IndexesTheColumnListDoesNotDescribe) {
  // Same helper as above, with every column ascending.
  auto index = [](TRDBMSTable *aTable, const char *aName, TRDBMSIndexKind aKind, QStringList aColumns) {
    auto made = std::make_unique<TRDBMSIndexObject>(aName);
    made->SetIndexKind(aKind);
    for (const QString &column : aColumns) made->AddColumn(column)->Properties().SortOrder = "A";
    return aTable->Indexes().Add(std::move(made));
  };
  auto texts = [](Generator &g, const TRDBMSTable &aTable, TrdbmsCreateTableParts aParts) {
    QStringList out;
    for (const Statement &s : Script(*g.gen, aTable, aParts)) out.append(s.text);
    return out;
  };
  {
    Generator g(kPG);
    TRDBMSTable *table = g.Table("s", "t", {"tags", "sku"});
    // A set definition replaces the column list: the server's text follows "on s.t" as it stands.
    index(table, "ix_tags", TRDBMSIndexKind::xkNonUnique, {"tags"})->SetDefinition("USING gin (tags)");
    TRDBMSIndexObject *expression = index(table, "ux_sku", TRDBMSIndexKind::xkUnique, {"lower(sku)"});
    // The definition already holds the WHERE clause, and the expected text has it once.
    expression->SetDefinition("USING btree (lower(sku) DESC NULLS LAST) INCLUDE (tags) WHERE (sku <> ''::text)");
    expression->SetFilter("(sku <> ''::text)");  // said by the definition already
    EXPECT_EQ(texts(g, *table, {P::tpCreateIndexes}),
              QStringList({"create index ix_tags\r\n          on s.t USING gin (tags);",
                           "create unique index ux_sku\r\n          on s.t USING btree (lower(sku) DESC NULLS LAST) "
                           "INCLUDE (tags) WHERE (sku <> ''::text);"}));
  }
  {
    Generator g(kFB, "");
    TRDBMSTable *table = g.Table("", "T", {"NAME"});
    // No columns at all. The index type adds "descending" after "unique", and the definition
    // supplies the computed by clause.
    TRDBMSIndexObject *down = index(table, "IX_DOWN", TRDBMSIndexKind::xkUnique, {});
    down->SetIndexType("DESCENDING");
    down->SetDefinition("computed by (upper(name))");
    EXPECT_EQ(texts(g, *table, {P::tpCreateIndexes}),
              QStringList({"create unique descending index IX_DOWN\r\n          on T computed by (upper(name));"}));
  }
  {
    Generator g(kMy, "");
    TRDBMSTable *table = g.Table("", "t", {"id", "txt", "code"});
    // id numbers itself, and the primary key is on code. ix_id, which starts with id, is the key
    // written into CREATE TABLE, so got[0] ends with it. The primary key is added afterwards.
    table->Columns()[0]->Properties().RunningNumber = "auto_increment";
    auto key = std::make_unique<TRDBMSIndexObject>("PRIMARY");
    key->SetIndexKind(TRDBMSIndexKind::xkPrimaryKey);
    // A prefix length is written after the column: "code(8)".
    key->AddColumn("code")->Properties().PrefixLength = 8;
    table->PrimaryKey().Add(std::move(key));
    TRDBMSIndexObject *counted = index(table, "ix_id", TRDBMSIndexKind::xkNonUnique, {"id", "txt"});
    counted->Columns()[1]->Properties().PrefixLength = 4;
    TRDBMSIndexObject *prefix = index(table, "ix_txt", TRDBMSIndexKind::xkUnique, {"txt", "code"});
    prefix->Columns()[0]->Properties().PrefixLength = 20;
    // Prefix and order combine per column: "txt(20),code desc".
    prefix->Columns()[1]->Properties().SortOrder = "D";
    // The FULLTEXT index type becomes "create fulltext index".
    index(table, "ft", TRDBMSIndexKind::xkNonUnique, {"txt", "code"})->SetIndexType("FULLTEXT");
    const QStringList got = texts(g, *table, {P::tpCreateTable, P::tpCreatePrimaryKey, P::tpCreateIndexes});
    ASSERT_EQ(got.size(), 4) << got.join("\n").toStdString();
    EXPECT_TRUE(got[0].endsWith("key ix_id ( id,txt(4) ));")) << got[0].toStdString();
    EXPECT_EQ(got.mid(1), QStringList({"alter table t\r\n        add primary key ( code(8) );",
                                       "create unique index ix_txt\r\n          on t( txt(20),code desc );",
                                       "create fulltext index ft\r\n          on t( txt,code );"}));
  }
}

// MySQL: a primary key keeps the order of each part, added afterwards or written into
// CREATE TABLE with its running number, which may also stand later in its key; an index
// the optimizer ignores stays so; a column's attributes follow one another; every
// sequence a default names comes first, once.
TEST(SQLGeneratorTableScript, MySQLKeyOrderColumnAttributesAndEverySequence) {
  // Collects only the statement texts.
  auto texts = [](Generator &g, const TRDBMSTable &aTable, TrdbmsCreateTableParts aParts) {
    QStringList out;
    for (const Statement &s : Script(*g.gen, aTable, aParts)) out.append(s.text);
    return out;
  };
  // Makes a "PRIMARY" key whose columns each take their own sort order.
  auto keyOf = [](TRDBMSTable *aTable, std::initializer_list<std::pair<const char *, const char *>> aParts) {
    auto key = std::make_unique<TRDBMSIndexObject>("PRIMARY");
    key->SetIndexKind(TRDBMSIndexKind::xkPrimaryKey);
    for (const auto &[column, order] : aParts) key->AddColumn(column)->Properties().SortOrder = order;
    aTable->PrimaryKey().Add(std::move(key));
  };
  {
    Generator g(kMy, "");
    TRDBMSTable *table = g.Table("", "t", {"p", "a"});
    // Only descending is written: "p,a desc".
    keyOf(table, {{"p", "A"}, {"a", "D"}});
    EXPECT_EQ(texts(g, *table, {P::tpCreatePrimaryKey}),
              QStringList{"alter table t\r\n        add primary key ( p,a desc );"});
  }
  {
    Generator g(kMy, "");
    TRDBMSTable *table = g.Table("", "t", {"id", "g"});
    // The running number leads the key, so the key goes inside CREATE TABLE, keeping "id desc",
    // and no separate statement follows.
    table->Columns()[0]->Properties().RunningNumber = "auto_increment";
    keyOf(table, {{"id", "D"}, {"g", "A"}});
    const QStringList got = texts(g, *table, {P::tpCreateTable, P::tpCreatePrimaryKey});
    ASSERT_EQ(got.size(), 1) << got.join("\n").toStdString();
    EXPECT_TRUE(got[0].endsWith("primary key ( id desc,g ));")) << got[0].toStdString();
  }
  {
    // All three columns are int, and n numbers itself although it stands second in kg.
    Generator g(kMy, "");
    TRDBMSTable *table = g.Table("", "t", {"g", "n", "c"});
    for (TRDBMSColumn *column : table->Columns()) column->Properties().Typename = "int";
    table->Columns()[1]->Properties().RunningNumber = "auto_increment";
    auto index = [&](const char *aName, QStringList aColumns, bool aIgnored) {
      auto made = std::make_unique<TRDBMSIndexObject>(aName);
      for (const QString &column : aColumns) made->AddColumn(column)->Properties().SortOrder = "A";
      // Ignored indexes write "ignored" after their column list. kg holds n, so it is written
      // inside CREATE TABLE; kc comes after as its own statement.
      made->SetIgnored(aIgnored);
      table->Indexes().Add(std::move(made));
    };
    index("kc", {"c"}, true);
    index("kg", {"g", "n"}, true);
    EXPECT_EQ(texts(g, *table, {P::tpCreateTable, P::tpCreateIndexes}),
              QStringList({"create table t( \r\n       g int,\r\n       n int auto_increment null,\r\n       c int,\r\n"
                           "       key kg ( g,n ) ignored);",
                           "create index kc\r\n          on t( c ) ignored;"}));
  }
  {
    Generator g(kMy, "");
    TRDBMSTable *table = g.Table("", "t", {});
    // The attributes follow one another in the order the expected text shows: on update,
    // invisible, without system versioning.
    TRDBMSColumnProperties &b = table->AddColumn("b")->Properties();
    b.Typename = "datetime";
    b.DDL.OnUpdate = "current_timestamp()";
    b.DDL.Invisible = true;
    b.DDL.WithoutSystemVersioning = true;
    TRDBMSColumnProperties &n = table->AddColumn("n")->Properties();
    n.Typename = "int";
    n.Attr_Default = true;
    // n names two sequences, and m names s2 again. Each sequence is created once, in the order
    // first met: s1 with its options, s2 with none.
    n.DefaultValue = "(nextval(`s1`) + lastval(`s2`))";
    n.DDL.DefaultSequences = {{"`s1`", "start with 5"}, {"`s2`", ""}};
    TRDBMSColumnProperties &m = table->AddColumn("m")->Properties();
    m.Typename = "int";
    m.Attr_Default = true;
    m.DefaultValue = "lastval(`s2`)";
    m.DDL.DefaultSequences = {{"`s2`", ""}};
    EXPECT_EQ(texts(g, *table, {P::tpCreateTable}),
              QStringList({"create sequence if not exists `s1` start with 5;", "create sequence if not exists `s2`;",
                           "create table t( \r\n       b datetime on update current_timestamp() invisible without "
                           "system versioning,\r\n       n int default (nextval(`s1`) + lastval(`s2`)),\r\n"
                           "       m int default lastval(`s2`));"}));
  }
}

}  // namespace
