// Names never break out of quoting: tables, columns and indexes whose names hold
// quotes of every kind, ";", "--", "/*", braces, blanks, non-ASCII letters or
// reserved words are made by hand on each engine, read through the metadata
// reader, and every statement the generator offers for them runs and acts on
// exactly its own object, while a sentinel table that the names try to drop
// keeps its rows.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>

#include <memory>
#include <string>
#include <vector>

#include "database/metadata/metadata_fixture.h"
#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.errors.h"
#include "execution/rdbms.connection.DatabaseObjects.firedac.h"
#include "metadata/rdbms.metadata.h"
#include "sqlgen/rdbms.SQLGenerator.h"
#include "support/test_names.h"

namespace {

using P = TrdbmsCreateTablePart;

// One table of hostile names. The first column is the integer key, the others
// hold text. "{sentinel}" stands for the sentinel table's plain name, so that a
// name that broke out of its quotes would drop it. Every name fits in Firebird's
// 31 bytes (its names are UTF-8 there: "Größe" takes 7).
struct HostileCase {
  const char *label;
  QString table;
  QStringList columns;
  QString index;      // made by the generator, then by hand for the table script
  QString newColumn;  // added and dropped by the generator
};

const HostileCase kCases[] = {
    {"quotes", "q'\"`[]", {"k'\"`]", "v[\"'`"}, "i'\"`[]", "n\"`'[]"},
    {"separators", "t;--/*.x", {"k;--", "v/*x*/"}, "i;--/*.x", "n;drop table {sentinel}--"},
    {"braces", "{x;drop table {sentinel};}", {"{c}", "{NewColumn}", "{DataType}"}, "{Fields}", "{x}"},
    {"blanks", " lead in trail ", {" k ", "v  w "}, " i x ", " n m "},
    {"letters", "Gr\u00f6\u00dfe", {"\u8868", "Stra\u00dfe"}, "ix_\u8868", "Ma\u00df"},
    {"reserved", "order", {"select", "user", "table"}, "index", "from"},
};

class HostileNames : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string why;
    f_ = zelqo_test::MakeConnection(GetParam(), why);
    if (!f_) ZELQO_SERVER_UNREACHABLE(GetParam(), why);
    engine_ = GetParam();
    tag_ = QString::fromStdString(zelqo_test::UniqueTag());
    if (engine_ == "PG") {
      // A schema of its own whose name needs quoting too; the statements without a
      // schema find their tables through the search path, as in a user's session.
      schema_ = "zq hn;" + tag_;
      sentinel_ = "sentinel";
      f_->drops.push_back("drop schema if exists " + Q(schema_).toStdString() + " cascade");
      Exec("create schema " + Q(schema_));
      Exec("set search_path to " + Q(schema_));
    } else if (engine_ == "MySQL") {
      // The shared test database: every table name ends with the process's tag.
      sentinel_ = "zq_hn_sentinel_" + tag_;
    } else {
      sentinel_ = "SENTINEL";
    }
    DropAtEnd(sentinel_);
    Exec("create table " + sentinel_ + " (id integer)");
    Exec("insert into " + sentinel_ + " (id) values (1)");
    Exec("insert into " + sentinel_ + " (id) values (2)");
  }

  // PostgreSQL's schema goes with everything in it, Firebird's file with the test.
  void DropAtEnd(const QString &aTable) {
    if (engine_ == "MySQL") f_->drops.push_back("drop table if exists " + Q(aTable).toStdString());
  }

  // The engine's own quotes, written here apart from the generator's.
  QString Q(const QString &aName) const {
    QString name = aName;
    if (engine_ == "MySQL") return u'`' + name.replace(u'`', QStringLiteral("``")) + u'`';
    return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"';
  }

  // A case's name on this engine. Firebird trims trailing blanks off every name,
  // and MariaDB refuses names that end with one: there they end without it.
  QString Name(const QString &aName) const {
    QString name = aName;
    name.replace(QStringLiteral("{sentinel}"), sentinel_);
    if (engine_ != "PG")
      while (name.endsWith(u' ')) name.chop(1);
    return name;
  }
  QString TableName(const QString &aName) const {
    return engine_ == "MySQL" ? Name(aName) + "_" + tag_ : Name(aName);
  }
  // The schema as the object browser passes it: none on engines without schemas.
  QString Schema() const { return engine_ == "PG" ? schema_ : QString(); }
  TrdbmsRDBMSKind Kind() const {
    return engine_ == "PG" ? rdbmsKind::PostgreSQL : engine_ == "MySQL" ? rdbmsKind::MySQL : rdbmsKind::Firebird;
  }

  void Exec(const QString &aSql) const { f_->Exec(aSql.toStdString()); }

  // A statement that fails is a failure of the test with its text; the case goes on.
  dbc::Dataset Open(const QString &aSql, const std::vector<std::string> &aValues = {}) const {
    dbc::Query q(f_->Client());
    q.set_sql(Trimmed(aSql));
    SetValues(q, aValues);
    try {
      q.open();
    } catch (const dbc::Exception &e) {
      ADD_FAILURE() << q.sql() << "\n" << e.what();
      return dbc::Dataset();
    }
    return q.take_dataset();
  }
  std::int64_t Run(const QString &aSql, const std::vector<std::string> &aValues = {}) const {
    dbc::Query q(f_->Client());
    q.set_sql(Trimmed(aSql));
    SetValues(q, aValues);
    try {
      q.execute();
    } catch (const dbc::Exception &e) {
      ADD_FAILURE() << q.sql() << "\n" << e.what();
      return -1;
    }
    return q.rows_affected();
  }
  // Generated text ends with ";" and a line break; the client runs one statement.
  static std::string Trimmed(const QString &aSql) {
    QString sql = aSql.trimmed();
    if (sql.endsWith(u';')) sql.chop(1);
    return sql.toStdString();
  }
  // Parameters by position, in the order of their first marker.
  static void SetValues(dbc::Query &aQuery, const std::vector<std::string> &aValues) {
    ASSERT_EQ(aQuery.params().size(), aValues.size()) << aQuery.sql();
    for (std::size_t i = 0; i < aValues.size(); ++i) aQuery.param(i).set(aValues[i]);
  }

  static std::int64_t First(const dbc::Dataset &aData) {
    return aData.row_count() > 0 && aData.field_count() > 0 ? aData.as_int64(0, 0) : -1;
  }
  std::int64_t Count(const QString &aTable) const { return First(Open("select count(*) from " + Q(aTable))); }
  bool Has(const char *aPg, const char *aMy, const char *aFb, const std::vector<std::string> &aValues) const {
    const char *sql = engine_ == "PG" ? aPg : engine_ == "MySQL" ? aMy : aFb;
    return First(Open(sql, aValues)) > 0;
  }
  bool ColumnExists(const QString &aTable, const QString &aColumn) const {
    return Has("select count(*) from information_schema.columns where table_schema = :s and table_name = :t "
               "and column_name = :c",
               "select count(*) from information_schema.columns where table_schema = database() "
               "and table_name = :t and column_name = :c",
               "select count(*) from rdb$relation_fields where rdb$relation_name = :t and rdb$field_name = :c",
               engine_ == "PG" ? std::vector<std::string>{schema_.toStdString(), aTable.toStdString(),
                                                          aColumn.toStdString()}
                               : std::vector<std::string>{aTable.toStdString(), aColumn.toStdString()});
  }
  bool IndexExists(const QString &aTable, const QString &aIndex) const {
    return Has("select count(*) from pg_indexes where schemaname = :s and tablename = :t and indexname = :i",
               "select count(*) from information_schema.statistics where table_schema = database() "
               "and table_name = :t and index_name = :i",
               "select count(*) from rdb$indices where rdb$relation_name = :t and rdb$index_name = :i",
               engine_ == "PG" ? std::vector<std::string>{schema_.toStdString(), aTable.toStdString(),
                                                          aIndex.toStdString()}
                               : std::vector<std::string>{aTable.toStdString(), aIndex.toStdString()});
  }
  void ExpectSentinelWhole() const { EXPECT_EQ(Count(sentinel_), 2) << "the sentinel table lost rows"; }

  // The table as the object browser reads it: through the generator's metadata reader.
  TRDBMSTable &ReadModel(TRDBMSSQLGenerator &aGen, const QString &aTable) const {
    TrdbmsMetaData &binder = *aGen.Binder();
    binder.UpdateTables(Schema(), TRDBMSScopeKind::skMy);
    binder.UpdateTable(Schema(), aTable, TRDBMSScopeKind::skMy);
    return *binder.SchemaGetTable(Schema(), TRDBMSScopeKind::skMy, aTable);
  }

  // The name as a user would type it for statements made from rows: bare where
  // the parts allow it (the generator quotes what needs quoting), quoted where a
  // bare part could not hold it; schema-qualified where the engine has schemas.
  QString Typed(const QString &aTable) const {
    auto part = [&](const QString &aPart) {
      const bool bare = aPart == aPart.trimmed() && !aPart.contains(QRegularExpression(QStringLiteral("[.\"`\\[\\]]")));
      return bare ? aPart : Q(aPart);
    };
    return engine_ == "PG" ? part(schema_) + u'.' + part(aTable) : part(aTable);
  }

  void Templates(TRDBMSSQLGenerator &aGen, const QString &aTable, const QStringList &aColumns);
  void TableDDL(TRDBMSSQLGenerator &aGen, const HostileCase &aCase, const QString &aTable,
                const QStringList &aColumns);
  void RowStatements(TRDBMSSQLGenerator &aGen, const QString &aTable, const QStringList &aColumns);
  void TableScript(TRDBMSSQLGenerator &aGen, const HostileCase &aCase, const QString &aTable,
                   const QStringList &aColumns);

  std::unique_ptr<zelqo_test::MetadataFixture> f_;
  std::string engine_;
  QString tag_, schema_, sentinel_;
};

// Rows (k, text, text...): key 1..3, every text column holding "a", "b", "c".
std::vector<std::string> RowValues(int aKey, const QStringList &aColumns, const std::string &aText) {
  std::vector<std::string> values{std::to_string(aKey)};
  for (qsizetype i = 1; i < aColumns.size(); ++i) values.push_back(aText);
  return values;
}

std::string Text(const dbc::Dataset &aData, std::int64_t aRow, int aColumn) {
  if (aRow >= aData.row_count() || aColumn >= aData.field_count()) return "<none>";
  return aData.is_null(aRow, aColumn) ? std::string("<null>") : aData.as_string(aRow, aColumn);
}

// The SELECT, INSERT, UPDATE and DELETE templates of the SQL-code menu, run with
// their parameters.
void HostileNames::Templates(TRDBMSSQLGenerator &aGen, const QString &aTable, const QStringList &aColumns) {
  const QString schema = Schema();
  const std::string key = "2";
  std::vector<std::string> keyAndTexts = RowValues(2, aColumns, "b");
  auto one = [&](bool (TRDBMSSQLGenerator::*aOp)(const QString &, const QString &, int, const QStringList *,
                                                  QStringList &)) {
    QStringList script;
    EXPECT_TRUE((aGen.*aOp)(schema, aTable, 0, nullptr, script));
    return script.value(0);
  };
  for (auto op : {&TRDBMSSQLGenerator::GenerateSQL_SelectAsterix, &TRDBMSSQLGenerator::GenerateSQL_SelectAllFields}) {
    const QString sql = one(op);
    SCOPED_TRACE(sql.toStdString());
    EXPECT_EQ(Open(sql).row_count(), 3);
  }
  EXPECT_EQ(First(Open(one(&TRDBMSSQLGenerator::GenerateSQL_SelectCountAsterix))), 3);
  QStringList script;
  ASSERT_TRUE(aGen.GenerateSQL_SelectClause(schema, aTable, 0, &aColumns, nullptr, script));
  dbc::Dataset listed = Open(script[0]);
  EXPECT_EQ(listed.row_count(), 3);
  EXPECT_EQ(listed.field_count(), aColumns.size());
  script.clear();
  ASSERT_TRUE(aGen.GenerateSQL_SelectAllFieldsWhereKey(schema, aTable, 0, script));
  EXPECT_EQ(Open(script[0], {key}).row_count(), 1) << script[0].toStdString();
  EXPECT_EQ(Open(one(&TRDBMSSQLGenerator::GenerateSQL_SelectAllFieldsWhereAllFields), keyAndTexts).row_count(), 1);

  const QString insert = one(&TRDBMSSQLGenerator::GenerateSQL_Insert);
  EXPECT_EQ(Run(insert, RowValues(10, aColumns, "x")), 1) << insert.toStdString();
  // The insert-select template ends where the user names the source.
  const QString insertSelect = one(&TRDBMSSQLGenerator::GenerateSQL_InsertSelect) + Q(aTable) + " where 1 = 0";
  EXPECT_EQ(Run(insertSelect), 0) << insertSelect.toStdString();
  const QString update = one(&TRDBMSSQLGenerator::GenerateSQL_UpdateWhereKey);
  EXPECT_EQ(Run(update, RowValues(10, aColumns, "y")), 1) << update.toStdString();
  EXPECT_EQ(Count(aTable), 4);
  EXPECT_EQ(Text(Open("select * from " + Q(aTable) + " where " + Q(aColumns[0]) + " = 10"), 0, 1), "y");
  const QString remove = one(&TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKey);
  EXPECT_EQ(Run(remove, {"10"}), 1) << remove.toStdString();
  EXPECT_EQ(Count(aTable), 3);
}

// Add and drop a column, create, use and drop an index, drop the primary key and
// add it again: each on exactly the object it names.
void HostileNames::TableDDL(TRDBMSSQLGenerator &aGen, const HostileCase &aCase, const QString &aTable,
                            const QStringList &aColumns) {
  const QString schema = Schema();
  const QString column = Name(aCase.newColumn), index = Name(aCase.index);
  auto runAll = [&](const QStringList &aScript) {
    for (const QString &s : aScript) {
      SCOPED_TRACE(s.toStdString());
      Run(s);
    }
  };
  QStringList script;
  aGen.GenerateSQL_AltertableAddColumn(schema, aTable, 0, column, "integer", script);
  runAll(script);
  EXPECT_TRUE(ColumnExists(aTable, column));
  script.clear();
  aGen.GenerateSQL_AltertableDropColumn(schema, aTable, 0, column, script);
  runAll(script);
  EXPECT_FALSE(ColumnExists(aTable, column));
  for (const QString &c : aColumns) EXPECT_TRUE(ColumnExists(aTable, c)) << c.toStdString();

  script.clear();
  aGen.GenerateSQL_CreateIndex(schema, aTable, 0, false, index, aColumns.mid(1), script);
  runAll(script);
  EXPECT_TRUE(IndexExists(aTable, index));
  ReadModel(aGen, aTable);
  script.clear();
  ASSERT_TRUE(aGen.GenerateSQL_SelectAllFieldsWhereIndex(schema, aTable, index, 0, script));
  EXPECT_EQ(Open(script[0], std::vector<std::string>(aColumns.size() - 1, "c")).row_count(), 1)
      << script[0].toStdString();
  script.clear();
  aGen.GenerateSQL_DropIndex(schema, aTable, 0, index, script);
  runAll(script);
  EXPECT_FALSE(IndexExists(aTable, index));

  const TRDBMSIndexObject *key = ReadModel(aGen, aTable).PrimaryKey().First();
  ASSERT_NE(key, nullptr);
  // Dropped by the constraint's own name where the engine names it apart from its index.
  const QString constraint = key->ObjectDescription().isEmpty() ? key->ObjectName() : key->ObjectDescription();
  script.clear();
  aGen.GenerateSQL_AlterTableDropConstraint(schema, aTable, 0, constraint, script);
  aGen.GenerateSQL_AlterTableAddPrimaryKey(schema, aTable, 0, false, "p" + index, {aColumns[0]}, script);
  runAll(script);
  ASSERT_NE(ReadModel(aGen, aTable).PrimaryKey().First(), nullptr);
  EXPECT_EQ(ReadModel(aGen, aTable).PrimaryKey().First()->GetList(), QStringList{aColumns[0]});
}

// Statements made from rows, the table named as the user would type it.
void HostileNames::RowStatements(TRDBMSSQLGenerator &aGen, const QString &aTable, const QStringList &aColumns) {
  const QString typed = Typed(aTable);
  SCOPED_TRACE("typed as " + typed.toStdString());
  const QString byKey = " order by " + Q(aColumns[0]);
  QByteArray text, keyBytes = aColumns[0].toUtf8() + "\n";
  QBuffer output(&text), keys(&keyBytes);
  QString error;
  auto runText = [&] {
    for (const QString &s : QString::fromUtf8(text).split(";\r\n", Qt::SkipEmptyParts)) {
      SCOPED_TRACE(s.toStdString());
      if (!s.trimmed().isEmpty()) Run(s);
    }
    text.clear();
    output.seek(0);
    keys.seek(0);
  };
  output.open(QIODevice::WriteOnly);
  keys.open(QIODevice::ReadOnly);
  const QString where = " where " + Q(aColumns[0]);

  dbc::Dataset first = Open("select * from " + Q(aTable) + where + " = 1");
  ASSERT_TRUE(aGen.GenerateSQL_DeleteWhereKeyFromDataset(first, typed, 0, keys, output, error)) << error.toStdString();
  runText();
  EXPECT_EQ(Count(aTable), 2);
  first.First();
  ASSERT_TRUE(aGen.GenerateSQL_InsertFromDataset(first, typed, 100, output, error)) << error.toStdString();
  runText();
  EXPECT_EQ(Count(aTable), 3);

  QString changes = "select " + Q(aColumns[0]);
  for (const QString &c : aColumns.mid(1)) changes += ", 'u' as " + Q(c);
  dbc::Dataset changed = Open(changes + " from " + Q(aTable) + where + " = 2");
  ASSERT_TRUE(aGen.GenerateSQL_UpdateWhereKeyFromDataset(changed, typed, 0, keys, output, error))
      << error.toStdString();
  runText();
  dbc::Dataset after = Open("select * from " + Q(aTable) + byKey);
  ASSERT_EQ(after.row_count(), 3);
  for (std::int64_t r = 0; r < 3; ++r) EXPECT_EQ(Text(after, r, 1), r == 1 ? "u" : r == 0 ? "a" : "c") << r;

  dbc::Dataset two = Open("select * from " + Q(aTable) + where + " > 1");
  ASSERT_TRUE(aGen.GenerateSQL_DeleteWhereKeySCFromDataset(two, typed, 0, keys, output, error))
      << error.toStdString();
  runText();
  EXPECT_EQ(Count(aTable), 1);
  after.SetRecNo(1);
  ASSERT_TRUE(aGen.GenerateSQL_InsertFromDataset(after, typed, 100, output, error)) << error.toStdString();
  runText();
  EXPECT_EQ(Count(aTable), 3);
}

// The table script drops key, indexes and table and builds them again; the rows
// come back through INSERT statements made from them.
void HostileNames::TableScript(TRDBMSSQLGenerator &aGen, const HostileCase &aCase, const QString &aTable,
                               const QStringList &aColumns) {
  const QString index = Name(aCase.index);
  Exec("create index " + Q(index) + " on " + Q(aTable) + " (" + Q(aColumns[1]) + ")");
  const dbc::Dataset rows = Open("select * from " + Q(aTable) + " order by " + Q(aColumns[0]));
  const TRDBMSTable &table = ReadModel(aGen, aTable);
  ASSERT_EQ(table.Indexes().Count(), 1);
  auto script = [&](TrdbmsCreateTableParts aParts) {
    QStringList statements;
    aGen.GenerateSQL_CreateTable(table, aParts, [&](const QString &, P, const QString &aStatement) {
      statements.append(aStatement);
    });
    for (const QString &s : statements) {
      SCOPED_TRACE(s.toStdString());
      Run(s);
    }
  };
  // The script's parts come in the order of their kinds (the table's drop first):
  // key and indexes are dropped by a script of their own.
  script({P::tpDropPrimaryKey, P::tpDropIndexes});
  EXPECT_FALSE(IndexExists(aTable, index));
  script({P::tpDropTable, P::tpCreateTable, P::tpCreatePrimaryKey, P::tpCreateIndexes});
  EXPECT_EQ(Count(aTable), 0);
  for (const QString &c : aColumns) EXPECT_TRUE(ColumnExists(aTable, c)) << c.toStdString();
  EXPECT_TRUE(IndexExists(aTable, index));
  EXPECT_EQ(ReadModel(aGen, aTable).PrimaryKey().Count(), 1);

  dbc::Dataset copy = rows.copy_rows({0, 1, 2});
  QByteArray text;
  QBuffer output(&text);
  output.open(QIODevice::WriteOnly);
  QString error;
  ASSERT_TRUE(aGen.GenerateSQL_InsertFromDataset(copy, Typed(aTable), 100, output, error)) << error.toStdString();
  for (const QString &s : QString::fromUtf8(text).split(";\r\n", Qt::SkipEmptyParts))
    if (!s.trimmed().isEmpty()) Run(s);
  const dbc::Dataset back = Open("select * from " + Q(aTable) + " order by " + Q(aColumns[0]));
  ASSERT_EQ(back.row_count(), 3);
  for (std::int64_t r = 0; r < 3; ++r)
    for (int c = 0; c < back.field_count(); ++c) EXPECT_EQ(Text(back, r, c), Text(rows, r, c));
}

TEST_P(HostileNames, EveryGeneratedStatementActsOnItsOwnObject) {
  TRDBMSSQLGenerator gen(f_->connection.get());
  ASSERT_NE(gen.Binder(), nullptr);
  TrdbmsConnectionDatabaseObjectsFiredac executor(f_->connection.get());
  for (const HostileCase &c : kCases) {
    SCOPED_TRACE(c.label);
    const QString table = TableName(c.table);
    QStringList columns;
    for (const QString &column : c.columns) columns.append(Name(column));
    DropAtEnd(table);
    QString create = "create table " + Q(table) + " (" + Q(columns[0]) + " integer not null primary key";
    for (const QString &column : columns.mid(1)) create += ", " + Q(column) + " varchar(20)";
    Exec(create + ")");
    for (int k = 1; k <= 3; ++k) {
      QString insert = "insert into " + Q(table) + " values (" + QString::number(k);
      for (qsizetype i = 1; i < columns.size(); ++i) insert += QStringLiteral(", '%1'").arg(QChar(u'a' + k - 1));
      Exec(insert + ")");
    }
    // The reader hands the names back exactly as they were made.
    QStringList read;
    for (const TRDBMSColumn *column : ReadModel(gen, table).Columns()) read.append(column->ObjectName());
    ASSERT_EQ(read, columns);

    Templates(gen, table, columns);
    TableDDL(gen, c, table, columns);
    RowStatements(gen, table, columns);
    TableScript(gen, c, table, columns);
    // The batch move's table read.
    QString error;
    std::unique_ptr<dbc::Query> read_all = executor.CreateBMDataset(Schema(), table, error);
    ASSERT_TRUE(read_all) << error.toStdString();
    read_all->open();
    EXPECT_EQ(read_all->dataset().row_count(), 3);
    ExpectSentinelWhole();
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, HostileNames, ::testing::Values("PG", "MySQL", "FB"), zelqo_test::EngineParamName());

}  // namespace
