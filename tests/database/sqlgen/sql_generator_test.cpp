// The SQL generator's texts, character for character: list layouts, literals,
// statements from the schema model, table DDL and statements from dataset rows.
#include <gtest/gtest.h>

#include <functional>

#include <QBuffer>

#include <cmath>
#include <utility>
#include <vector>

#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.errors.h"
#include "sqlgen/rdbms.SQLGenerator.h"

// Readable failures: texts with their CR LF shown.
static void PrintTo(const QString &aText, std::ostream *aOut) {
  *aOut << ::testing::PrintToString(aText.toStdString());
}

namespace {

using dbc::FieldType;
using P = TrdbmsCreateTablePart;

dbc::FieldDef Def(const char *aName, FieldType aType) {
  dbc::FieldDef def;
  def.name = aName;
  def.data_type = aType;
  return def;
}

constexpr TrdbmsRDBMSKind kOra = rdbmsKind::Oracle;
constexpr TrdbmsRDBMSKind kMS = rdbmsKind::MSSQL;
constexpr TrdbmsRDBMSKind kMy = rdbmsKind::MySQL;
constexpr TrdbmsRDBMSKind kFB = rdbmsKind::Firebird;
constexpr TrdbmsRDBMSKind kPG = rdbmsKind::PostgreSQL;
constexpr TrdbmsRDBMSKind kNx = rdbmsKind::NexusDB;

struct Generator {
  explicit Generator(TrdbmsRDBMSKind aKind, QString aDefaultSchema = QStringLiteral("public"),
                     QString aDatabase = QStringLiteral("d")) {
    auto meta = std::make_unique<TRDBMSModelMetaData>(&schema, aKind, aDefaultSchema, aDatabase);
    metaData = meta.get();
    gen = std::make_unique<TRDBMSSQLGenerator>(std::move(meta));
  }
  // Table t (id, name, price) with primary key id, as the examples use it.
  TRDBMSTable *Table(const QString &aSchema, const QString &aName, const QStringList &aColumns,
                     const QStringList &aKey = {}) {
    TRDBMSTable *table = schema.Use(aSchema)->My()->Tables()->Use(aName);
    for (const QString &c : aColumns) table->AddColumn(c);
    if (!aKey.isEmpty()) {
      auto key = std::make_unique<TRDBMSIndexObject>(QStringLiteral("pk_") + aName);
      key->SetIndexKind(TRDBMSIndexKind::xkPrimaryKey);
      for (const QString &c : aKey) key->AddColumn(c);
      table->PrimaryKey().Add(std::move(key));
    }
    return table;
  }
  TRDBMSTable *Orders() {
    return Table(QStringLiteral("public"), QStringLiteral("t"), {"id", "name", "price"}, {"id"});
  }
  TRDBMSSchema schema;
  TRDBMSModelMetaData *metaData = nullptr;
  std::unique_ptr<TRDBMSSQLGenerator> gen;
};

QString One(const QStringList &aScript) {
  EXPECT_EQ(aScript.size(), 1);
  return aScript.isEmpty() ? QString() : aScript.front();
}

// ---------------------------------------------------------------- core

TEST(SQLGeneratorCore, AppendListLayouts) {
  struct Case {
    QStringList items;
    QString lead, separator;
    int left, align;
    TRDBMSListLayout layout;
    QString expected;
  } cases[] = {
      {{"a", "bcd"}, "select", ",", 0, 6, TRDBMSListLayout::llOnePerLine, "select a\r\n     , bcd"},
      {{"a", "bcd"}, " where", "and", 0, 6, TRDBMSListLayout::llPaddedAssignments,
       " where a   = :pa\r\n   and bcd = :pbcd"},
      {{"a", "b"}, "x(", ",", 0, 0, TRDBMSListLayout::llInline, "x( a, b"},
      {{"a", "b"}, "(", ",", 2, 4, TRDBMSListLayout::llParameters, "( :pa\r\n     , :pb"},
      {{}, "select", ",", 4, 6, TRDBMSListLayout::llOnePerLine, "select"},  // not even the blank
  };
  for (const Case &c : cases) {
    QString b = c.lead;
    TRDBMSSQLGenerator::AppendList(c.items, c.separator, c.left, c.align, false, false, c.layout, b);
    EXPECT_EQ(b, c.expected) << c.lead.toStdString();
  }
}

TEST(SQLGeneratorCore, QualifiedNamesDropEmptyParts) {
  Generator g(kPG);
  struct Case {
    TrdbmsNamingConvention nc;
    QString catalog, schema, name, expected;
  } cases[] = {
      {TrdbmsNamingConvention::ncTableName, "d", "s", "t", "t"},
      {TrdbmsNamingConvention::ncSchemaName, "d", "s", "t", "s.t"},
      {TrdbmsNamingConvention::ncSchemaName, "d", "", "t", "t"},
      {TrdbmsNamingConvention::ncFullQualifiedName, "d", "s", "t", "d.s.t"},
      {TrdbmsNamingConvention::ncFullQualifiedName, "d", "", "t", "d.t"},
      {TrdbmsNamingConvention::ncFullQualifiedName, "", "", "t", "t"},
  };
  EXPECT_EQ(g.gen->NamingConvention(), TrdbmsNamingConvention::ncSchemaName);
  for (const Case &c : cases) {
    g.gen->SetNamingConvention(c.nc);
    EXPECT_EQ(g.gen->GetQualifiedTableName(c.catalog, c.schema, c.name), c.expected);
  }
}

TEST(SQLGeneratorCore, IdentifiersAreQuotedOnlyWhenNeeded) {
  struct Case {
    TrdbmsRDBMSKind kind;
    QString name, expected;
  } cases[] = {
      {kPG, "id", "id"},
      {kPG, "orders_2$", "orders_2$"},
      {kPG, "Qty", "\"Qty\""},  // unquoted it would mean qty
      {kFB, "Qty", "\"Qty\""},
      {kFB, "QTY_2", "QTY_2"},
      {kMy, "Qty", "Qty"},
      {kMS, "Qty", "Qty"},
      {kPG, "order", "\"order\""},
      {kPG, "my col", "\"my col\""},
      {kPG, "1st", "\"1st\""},
      {kPG, "a\"b", "\"a\"\"b\""},
      {kPG, "a#b", "\"a#b\""},
      {kPG, "x; drop table y", "\"x; drop table y\""},
      {kPG, "pr\u00e9is", "\"pr\u00e9is\""},
      {kMy, "order", "`order`"},
      {kMy, "key", "`key`"},
      {kMy, "a`b c", "`a``b c`"},
      {kMy, "#data", "`#data`"},
      {kMS, "#data", "#data"},
      {kMS, "a]b c", "[a]]b c]"},
      {kMS, "a#b", "a#b"},
      {kFB, "VALUE", "\"VALUE\""},
      {kFB, "ID", "ID"},
      {kOra, "A#B", "A#B"},
      {kNx, "select", "\"select\""},
      {kPG, "{x;drop table other;}", "\"{x;drop table other;}\""},
      {kMy, "{c}", "`{c}`"},
      {kFB, "{NewColumn}", "\"{NewColumn}\""},
      {kPG, "", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TRDBMSSQLGenerator::QuoteIdentifier(c.kind, c.name), c.expected)
        << c.kind << " " << c.name.toStdString();
  // A name the user types for a new object keeps the engine's case folding.
  EXPECT_EQ(TRDBMSSQLGenerator::QuoteTypedIdentifier(kFB, "ix_ORDERS_00"), "ix_ORDERS_00");
  EXPECT_EQ(TRDBMSSQLGenerator::QuoteTypedIdentifier(kPG, "Ix 1"), "\"Ix 1\"");
  Generator fb(kFB);
  QStringList script;
  fb.gen->GenerateSQL_CreateIndex("", "ORDERS", 0, false, "ix_ORDERS_00", {"ID", "Qty"}, script);
  EXPECT_EQ(script, QStringList{"create index ix_ORDERS_00 on ORDERS (  ID, \"Qty\" );"});
}

// Table names the user types for row statements: a dotted name in the dialect's
// quotes; anything that is no such name is refused, never pasted as it is.
TEST(SQLGeneratorCore, TypedTableNamesAreReadAsDottedNames) {
  struct Case {
    TrdbmsRDBMSKind kind;
    QString typed, expected;  // expected empty: refused
  } cases[] = {
      {kPG, "people", "people"},
      {kFB, "t", "t"},  // letter case left to the engine, as in a statement the user writes
      {kPG, "dbo.people", "dbo.people"},
      {kPG, " dbo . people ", "dbo.people"},
      {kPG, "a.b.c", "a.b.c"},
      {kPG, "\"my table\"", "\"my table\""},
      {kPG, "\"My\"\"T\".x", "\"My\"\"T\".x"},
      {kPG, "s.\"a.b\"", "s.\"a.b\""},
      {kPG, "my table", "\"my table\""},
      {kPG, "order", "\"order\""},
      {kPG, "Gr\u00f6\u00dfe", "\"Gr\u00f6\u00dfe\""},
      {kPG, "x;drop table other", "\"x;drop table other\""},
      {kPG, "{x;drop table other;}", "\"{x;drop table other;}\""},
      {kPG, "t--", "\"t--\""},
      {kPG, "t/*", "\"t/*\""},
      {kPG, "O'Brien", "\"O'Brien\""},
      {kPG, "#data", "\"#data\""},
      {kMS, "#data", "#data"},
      {kMS, "[a].[b]", "[a].[b]"},
      {kMS, "[a]]b].\"c\"", "[a]]b].\"c\""},
      {kMS, "dbo.my table", "dbo.[my table]"},
      {kMy, "`a`.`b`", "`a`.`b`"},
      {kMy, "db.order", "db.`order`"},
      {kMy, "`a``b`", "`a``b`"},
      // refused
      {kPG, "", ""},
      {kPG, "   ", ""},
      {kPG, "a..b", ""},
      {kPG, ".t", ""},
      {kPG, "t.", ""},
      {kPG, "a.b.c.d", ""},
      {kPG, "\"open", ""},
      {kPG, "\"\"", ""},
      {kPG, "\"a\"b", ""},
      {kPG, "\"a\" ; drop table t", ""},
      {kPG, "a\"; drop table t; --", ""},
      {kPG, "[a].[b]", ""},
      {kPG, "`a`.`b`", ""},
      {kMy, "\"my table\"", ""},  // a string in MySQL, not a name
      {kMS, "[a", ""},
      {kPG, "t\nx", ""},
  };
  for (const Case &c : cases) {
    QString sql, error;
    const bool ok = TRDBMSSQLGenerator::QuoteTypedQualifiedName(c.kind, c.typed, sql, error);
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.typed.toStdString());
    EXPECT_EQ(ok, !c.expected.isEmpty()) << error.toStdString();
    EXPECT_EQ(sql, c.expected);
    EXPECT_EQ(error.isEmpty(), ok);
  }
  // A table known by its parts has each part quoted as a catalog name.
  EXPECT_EQ(TRDBMSSQLGenerator::QuoteQualifiedName(kPG, "dbo", "my t"), "dbo.\"my t\"");
  EXPECT_EQ(TRDBMSSQLGenerator::QuoteQualifiedName(kMy, "", "a.b"), "`a.b`");
  EXPECT_EQ(TRDBMSSQLGenerator::QuoteQualifiedName(kFB, "*", "T"), "T");
  QString sql, error;
  TRDBMSSQLGenerator::QuoteTypedQualifiedName(kPG, "a\"b", sql, error);
  EXPECT_EQ(error, "The table name \"a\"b\" has a quote or bracket inside a part; write such a part quoted, "
                   "like \"my table\"");
}

// The table rows go into when a query names the target: the one table after the
// query's own FROM, as written, whatever its clauses, comments and literals hold.
TEST(SQLGeneratorCore, TheTableOfAQueryIsItsOneTableAfterFrom) {
  struct Case {
    TrdbmsRDBMSKind kind;
    QString sql, table;  // table empty: refused
    const char *why = "";
  } cases[] = {
      {kPG, "select v from \"Ap_Mixed\"", "\"Ap_Mixed\""},
      {kPG, "select v from \"order\" o where o.v > 1 order by v, id", "\"order\""},
      {kPG, "select * from \"my table\" as t ;  ", "\"my table\""},
      {kPG, "select * from zq.\"Ap_Mixed\"", "zq.\"Ap_Mixed\""},
      {kPG, "select * from \"Zq S\" . plain", "\"Zq S\".plain"},
      {kPG, "SELECT a, (select max(b) from u) FROM t WHERE c IN (select c from w, x) ORDER BY a, b", "t"},
      {kPG, "/* from a */ select 'x from y', \"from\" from t -- from z", "t"},
      {kPG, "select extract(year from d) from t", "t"},
      {kFB, "select first 5 v from \"my table\" where v is not null", "\"my table\""},
      {kFB, "select v from rdb$database", "rdb$database"},
      {kMy, "select v from `my table`", "`my table`"},
      {kMy, "select v from db.`order` limit 3", "db.`order`"},
      {kMy, "select \"from x\", 'it''s \\' from y' from t # from u", "t"},
      {kMy, "select 'a\\'; drop table s; -- ' from t", "t"},
      {kPG, "select E'\\' from x' as v from t", "t"},
      {kPG, "select $q$ from x; $q$ as v, $1 from t", "t"},
      {kPG, "select v from t -- ends in a comment", "t"},
      // refused
      {kPG, "select 1", "", "names no table"},
      {kPG, "select * from a, b", "", "more than one table"},
      {kPG, "select * from a join b on a.id = b.id", "", "more than one table"},
      {kPG, "select * from a x left outer join b on x.id = b.id", "", "more than one table"},
      {kPG, "select * from (select * from a) x", "", "subquery"},
      {kPG, "select * from a union select * from b", "", "more than one query"},
      {kPG, "select 1 union select v from b", "", "more than one query"},
      {kPG, "select * from a; delete from a", "", "more than one statement"},
      {kPG, "select id, v from t where v = $$'$$) x; drop table s; --'", "", "more than one statement"},
      {kPG, "select v from t where v = E'\\''; drop table s; --'", "", "more than one statement"},
      {kPG, "-- nothing but a comment\n;", "", "no statement"},
      {kPG, "select * from 'a'", "", "no table name"},
      {kMy, "select * from \"t\"", "", "no table name"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.sql.toStdString());
    QString table, query, why;
    const bool ok = TRDBMSSQLGenerator::TableOfQuery(c.kind, c.sql, table, query, why);
    EXPECT_EQ(ok, !c.table.isEmpty()) << why.toStdString();
    EXPECT_EQ(table, c.table);
    EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
    EXPECT_EQ(query.trimmed().endsWith(u';'), false);
  }
}

// One row of every kind of value, read through FieldValueToSQL by dialect.
class FieldLiterals : public ::testing::Test {
 protected:
  void SetUp() override {
    ds = dbc::Dataset({Def("f", FieldType::ftFloat),          Def("s1", FieldType::ftSingle),
                       Def("cur", FieldType::ftCurrency),     Def("bcd", FieldType::ftFMTBcd),
                       Def("str", FieldType::ftWideString),   Def("d", FieldType::ftDate),
                       Def("tm", FieldType::ftTime),          Def("ts", FieldType::ftTimeStamp),
                       Def("blob", FieldType::ftBlob),        Def("memo", FieldType::ftMemo),
                       Def("b", FieldType::ftBoolean),        Def("i", FieldType::ftInteger),
                       Def("big", FieldType::ftLargeint),     Def("tsz", FieldType::ftTimeStampOffset),
                       Def("vb", FieldType::ftVarBytes),      Def("guid", FieldType::ftGuid)});
  }
  void Row(double f, double s1, double cur, const char *bcd, const QString &str, std::int64_t tsMicros,
           std::int64_t tmMicros, std::string blob) {
    const QByteArray strUtf8 = str.toUtf8();
    ds.append_double(0, f);
    ds.append_double(1, s1);
    ds.append_double(2, cur);
    ds.append_text(3, bcd);
    ds.append_text(4, std::string_view(strUtf8.constData(), static_cast<std::size_t>(strUtf8.size())));
    ds.append_date(5, dbc::days_from_civil(2024, 7, 28));
    ds.append_time(6, tmMicros);
    ds.append_timestamp(7, tsMicros);
    ds.append_text(8, blob);
    ds.append_text(9, std::string_view(strUtf8.constData(), static_cast<std::size_t>(strUtf8.size())));
    ds.append_bool(10, true);
    ds.append_int(11, -42);
    ds.append_int(12, 9223372036854775807LL);
    ds.append_timestamp_offset(13, tsMicros, 7200);
    ds.append_text(14, blob);
    ds.append_text(15, "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
    ds.commit_row();
  }
  QString Lit(TrdbmsRDBMSKind kind, const char *field, std::int64_t row = 0) {
    Generator g(kind);
    ds.SetRecNo(row);
    return g.gen->FieldValueToSQL(ds.FieldByName(field));
  }
  dbc::Dataset ds;
};

constexpr std::int64_t kMicrosPerDay = 86400000000LL;
const std::int64_t kTs = static_cast<std::int64_t>(dbc::days_from_civil(2024, 7, 28)) * kMicrosPerDay +
                         (13 * 3600 + 5 * 60 + 9) * 1000000LL;

TEST_F(FieldLiterals, NumbersKeepEveryDigitAndDecimalsTheirOwnScale) {
  Row(1, 1.1f, 1, "2.5", "O'Brien", kTs, (13 * 3600 + 5 * 60 + 9) * 1000000LL, std::string("\x01\xAB", 2));
  Row(3.14159, 0.1f, 2.5, "12345678901234567890.1234567890", "x\\", kTs + 250000, 250000, "");
  Row(-0.5, 2.5, 1234.56789, "-0.000000000000000000000000000001", "\u4e16\u754c \u00e9", kTs, 0, "A");
  Row(1e20, -3, 0.1, "NaN", "", kTs, 0, "");
  Row(NAN, INFINITY, -INFINITY, "10", "", kTs, 0, "");
  Row(-0.0, -0.0f, 1, "-0.00", "", kTs, 0, "");
  struct Case {
    const char *field;
    std::int64_t row;
    QString expected;
  } cases[] = {
      {"f", 0, "1.000"},
      {"f", 1, "3.14159"},  // the Part's three decimals would give 3.142
      {"f", 2, "-0.500"},
      {"f", 3, "1e+20"},  // more than 18 digits in fixed notation
      {"f", 4, "'NaN'"},
      {"s1", 0, "1.100"},  // not 1.100000023841858
      {"s1", 1, "0.100"},
      {"s1", 4, "'Infinity'"},
      {"cur", 0, "1.000000"},
      {"cur", 1, "2.500000"},
      {"cur", 2, "1234.567890"},
      {"cur", 3, "0.100000"},
      {"cur", 4, "'-Infinity'"},
      {"bcd", 0, "2.5"},
      {"bcd", 1, "12345678901234567890.1234567890"},
      {"bcd", 2, "-0.000000000000000000000000000001"},
      {"bcd", 3, "'NaN'"},
      {"bcd", 4, "10"},  // a numeric without a scale keeps none
      {"bcd", 5, "-0.00"},
      {"f", 5, "'-0'::float8"},  // -0.000 would be an exact zero, without its sign
      {"s1", 5, "'-0'::float8"},
      {"i", 0, "-42"},
      {"big", 0, "9223372036854775807"},
      {"b", 0, "True"},
      {"guid", 0, "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'"},
  };
  for (const Case &c : cases) EXPECT_EQ(Lit(kPG, c.field, c.row), c.expected) << c.field << " row " << c.row;
}

TEST_F(FieldLiterals, TextTemporalAndBinaryByDialect) {
  Row(1, 1, 1, "1", "O'Brien", kTs, (13 * 3600 + 5 * 60 + 9) * 1000000LL, std::string("\x01\xAB", 2));
  Row(1, 1, 1, "1", "x\\'; drop table t; -- ", kTs + 250000, 250000, "");
  Row(1, 1, 1, "1", "\u00e9", kTs, 0, "");
  struct Case {
    TrdbmsRDBMSKind kind;
    const char *field;
    std::int64_t row;
    QString expected;
  } cases[] = {
      {kPG, "str", 0, "'O''Brien'"},
      {kMy, "str", 0, "'O''Brien'"},
      {kPG, "str", 1, "'x\\''; drop table t; -- '"},
      {kMy, "str", 1, "'x\\\\''; drop table t; -- '"},  // the backslash cannot escape the quote
      {kOra, "d", 0, "TO_DATE('2024-07-28','YYYY-MM-DD')"},
      {kMS, "d", 0, "'2024-07-28'"},
      {kNx, "d", 0, "DATE '2024-07-28'"},
      {kOra, "tm", 0, "TO_DATE('13:05:09','HH24:MI:SS')"},
      {kOra, "ts", 0, "TO_DATE('2024-07-28 13:05:09','YYYY-MM-DD HH24:MI:SS')"},
      {kFB, "ts", 0, "'2024-07-28 13:05:09'"},
      {kPG, "ts", 1, "'2024-07-28 13:05:09.25'"},  // fractional seconds are kept
      {kMy, "tm", 1, "'00:00:00.25'"},
      {kPG, "tsz", 0, "'2024-07-28 13:05:09+02:00'"},
      {kMS, "blob", 0, "0x01AB"},
      {kMy, "blob", 0, "X'01AB'"},
      {kFB, "blob", 0, "x'01AB'"},
      {kPG, "blob", 0, "'\\x01AB'::bytea"},  // X'01AB' is a bit string there
      {kOra, "blob", 0, "hextoraw('01AB')"},
      {kNx, "blob", 0, "X'01AB'"},
      {kMy, "vb", 0, "X'01AB'"},
      {kMy, "blob", 1, "X''"},
      {kMy, "memo", 2, "X'C3A9'"},
      {kPG, "memo", 2, "'\u00e9'"},
      {kMS, "str", 2, "N'\u00e9'"},  // kept whatever the database's code page
      {kMS, "str", 0, "'O''Brien'"},
      {kMS, "b", 0, "1"},
      {kMy, "b", 0, "True"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Lit(c.kind, c.field, c.row), c.expected) << c.kind << " " << c.field << " row " << c.row;
}

TEST_F(FieldLiterals, NullIsNullForEveryType) {
  for (int i = 0; i < ds.field_count(); ++i) ds.append_null(i);
  ds.commit_row();
  for (TrdbmsRDBMSKind kind : {kOra, kMS, kMy, kFB, kPG, kNx})
    for (const dbc::FieldDef &f : ds.fields()) EXPECT_EQ(Lit(kind, f.name.c_str()), "null") << f.name;
}

// ---------------------------------------------------------------- statements from the model

TEST(SQLGeneratorModel, ThePartsWorkedExamples) {
  Generator g(kPG);
  g.Orders();
  g.Table("s", "t", {"id", "name", "price"}, {"id"});
  QStringList script;
  const QString s = QStringLiteral("public");
  const QString t = QStringLiteral("t");
  struct Case {
    std::function<bool(QStringList &)> run;
    QString expected;
  } cases[] = {
      {[&](QStringList &o) { return g.gen->GenerateSQL_SelectAllFields(s, t, 0, nullptr, o); },
       "select id\r\n     , name\r\n     , price\r\n  from t;\r\n"},
      {[&](QStringList &o) { return g.gen->GenerateSQL_Insert(s, t, 0, nullptr, o); },
       "insert into t( id\r\n             , name\r\n             , price )\r\n       values( :pid\r\n"
       "             , :pname\r\n             , :pprice );\r\n"},
      {[&](QStringList &o) { return g.gen->GenerateSQL_UpdateWhereKey(s, t, 0, nullptr, o); },
       "update t\r\n   set id    = :pid\r\n     , name  = :pname\r\n     , price = :pprice\r\n where id = :pid;\r\n"},
      {[&](QStringList &o) { return g.gen->GenerateSQL_DeleteWhereKey(s, t, 0, nullptr, o); },
       "delete\r\n  from t\r\n where id = :pid;\r\n"},
      {[&](QStringList &o) { return g.gen->GenerateSQL_SelectAllFieldsWhereKey(s, t, 0, o); },
       "select id\r\n     , name\r\n     , price\r\n  from t\r\n where id = :pid"},
      {[&](QStringList &o) { return g.gen->GenerateSQL_SelectAllFieldsWhereKey("s", t, 0, o); },
       "select id\r\n     , name\r\n     , price\r\n  from s.t\r\n where id = :pid"},
      {[&](QStringList &o) { return g.gen->GenerateSQL_SelectAllFieldsWhereAllFields(s, t, 0, nullptr, o); },
       "select id\r\n     , name\r\n     , price\r\n  from t\r\n where id    = :pid\r\n   and name  = :pname\r\n"
       "   and price = :pprice"},
      {[&](QStringList &o) { return g.gen->GenerateSQL_SelectCountAsterix(s, t, 4, nullptr, o); },
       "select count(*)\r\n  from t"},
      {[&](QStringList &o) { return g.gen->GenerateSQL_SelectAsterix("PUBLIC", t, 2, nullptr, o); },
       "  select * from t"},
      {[&](QStringList &o) { return g.gen->GenerateSQL_InsertSelect(s, t, 0, nullptr, o); },
       "insert into t( id\r\n             , name\r\n             , price )\r\n        Select id\r\n"
       "             , name\r\n             , price\r\n          from "},
      {[&](QStringList &o) { return g.gen->GenerateSQL_Insert(s, t, 2, nullptr, o); },
       "  insert into t( id\r\n               , name\r\n               , price )\r\n         values( :pid\r\n"
       "               , :pname\r\n               , :pprice );\r\n"},
  };
  for (const Case &c : cases) {
    script.clear();
    EXPECT_TRUE(c.run(script));
    EXPECT_EQ(One(script), c.expected);
  }
}

// A statement that lists columns is refused with a message when the name has none
// (the server knows no such table or view), rather than written as "select  from x".
TEST(SQLGeneratorModel, NoColumnsNoStatement) {
  Generator g(kPG);
  QStringList script;
  const std::function<bool()> runs[] = {
      [&] { return g.gen->GenerateSQL_SelectAllFields("public", "x", 0, nullptr, script); },
      [&] { return g.gen->GenerateSQL_SelectAllFieldsWhereAllFields("public", "x", 0, nullptr, script); },
      [&] { return g.gen->GenerateSQL_Insert("public", "x", 0, nullptr, script); },
      [&] { return g.gen->GenerateSQL_InsertSelect("public", "x", 0, nullptr, script); },
      [&] { return g.gen->GenerateSQL_UpdateWhereKey("public", "x", 0, nullptr, script); },
      [&] {
        const QStringList none;
        return g.gen->GenerateSQL_SelectClause("public", "t", 0, &none, nullptr, script);
      },
  };
  for (const auto &run : runs) {
    try {
      run();
      ADD_FAILURE() << "written: " << script.join('|').toStdString();
    } catch (const dbc::Exception &e) {
      EXPECT_TRUE(QString::fromStdString(e.what()).contains("no statement is written")) << e.what();
    }
  }
  EXPECT_TRUE(script.isEmpty());
}

// A view's columns are found like a table's, and finding them adds no table of its name.
TEST(SQLGeneratorModel, ViewsFindTheirColumnsLikeTables) {
  Generator g(kPG);
  TRDBMSTable *view = g.schema.Use("public")->My()->Views()->Use("v");
  view->AddColumn("id");
  view->AddColumn("name");
  QStringList script;
  ASSERT_TRUE(g.gen->GenerateSQL_SelectAllFields("public", "v", 0, nullptr, script));
  EXPECT_EQ(One(script), "select id\r\n     , name\r\n  from v;\r\n");
  EXPECT_FALSE(g.schema.Use("public")->My()->Tables()->Exists("v"));
}

TEST(SQLGeneratorModel, TableWithoutKeyOrIndexAddsNothing) {
  Generator g(kPG);
  g.Table("public", "nokey", {"a"});
  QStringList script;
  EXPECT_FALSE(g.gen->GenerateSQL_UpdateWhereKey("public", "nokey", 0, nullptr, script));
  EXPECT_FALSE(g.gen->GenerateSQL_DeleteWhereKey("public", "nokey", 0, nullptr, script));
  EXPECT_FALSE(g.gen->GenerateSQL_SelectAllFieldsWhereKey("public", "nokey", 0, script));
  EXPECT_FALSE(g.gen->GenerateSQL_SelectAllFieldsWhereIndex("public", "nokey", "ix", 0, script));
  EXPECT_TRUE(script.isEmpty());
}

TEST(SQLGeneratorModel, IndexConditionAndTableLoading) {
  Generator g(kPG);
  int loads = 0;
  g.metaData->OnUpdateTable = [&](const QString &aSchema, const QString &aName, TRDBMSScopeKind) {
    ++loads;
    TRDBMSTable *table = g.schema.Use(aSchema)->My()->Tables()->Use(aName);
    table->Clear();
    table->AddColumn("id");
    table->AddColumn("line");
    auto index = std::make_unique<TRDBMSIndexObject>("IX_Line");
    index->AddColumn("line");
    table->Indexes().Add(std::move(index));
  };
  QStringList script;
  EXPECT_TRUE(g.gen->GenerateSQL_SelectAllFieldsWhereIndex("public", "lines", "ix_line", 0, script));
  EXPECT_EQ(loads, 1);  // loaded once because the model held no columns
  EXPECT_EQ(One(script), "select id\r\n     , line\r\n  from lines\r\n where line = :pline");
  EXPECT_TRUE(g.gen->GenerateSQL_SelectAllFields("public", "lines", 0, nullptr, script));
  EXPECT_EQ(loads, 1);
}

TEST(SQLGeneratorModel, LongTableNameAlignsTheInsertColumns) {
  Generator g(kPG);
  const QString name = QStringLiteral("abcdefghijklmnopqrst");
  g.Table("public", name, {"a", "b"});
  QStringList script;
  g.gen->GenerateSQL_Insert("public", name, 0, nullptr, script);
  const QStringList lines = One(script).split("\r\n");
  EXPECT_EQ(lines[1], QString(32, u' ') + ", b )");
  EXPECT_EQ(lines[2], QString(25, u' ') + " values( :pa");
}

TEST(SQLGeneratorModel, NamesThatNeedQuotingGetValidParameters) {
  Generator g(kPG);
  g.Table("public", "order items", {"order", "unit price", "unit_price"}, {"order"});
  QStringList script;
  ASSERT_TRUE(g.gen->GenerateSQL_UpdateWhereKey("public", "order items", 0, nullptr, script));
  EXPECT_EQ(One(script),
            "update \"order items\"\r\n   set \"order\"      = :porder\r\n     , \"unit price\" = :punit_price\r\n"
            "     , unit_price   = :punit_price_2\r\n where \"order\" = :porder;\r\n");
}

// ---------------------------------------------------------------- table DDL

TEST(SQLGeneratorDDL, SingleStatementsByDialect) {
  const QStringList ab{"a", "b"};
  struct Case {
    TrdbmsRDBMSKind kind;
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
  for (const Case &c : cases) {
    Generator g(c.kind);
    QStringList script;
    EXPECT_TRUE(c.run(*g.gen, script));
    EXPECT_EQ(script, c.expected) << c.kind << " " << (c.expected.isEmpty() ? "" : c.expected[0].toStdString());
  }
}

struct Statement {
  QString fqName;
  P part;
  QString text;
  bool operator==(const Statement &) const = default;
};

std::vector<Statement> Script(TRDBMSSQLGenerator &aGen, const TRDBMSTable &aTable, TrdbmsCreateTableParts aParts) {
  std::vector<Statement> out;
  aGen.GenerateSQL_CreateTable(aTable, aParts, [&](const QString &aFQName, P aPart, const QString &aText) {
    out.push_back({aFQName, aPart, aText});
  });
  return out;
}

TRDBMSTable *FixtureTable(Generator &g) {
  TRDBMSTable *table = g.Table("s", "t", {}, {});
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
  column("ratio", "float8", 11, 53, 0, "(53,0)", "", false, false);
  column("amount", "numeric", 15, 12, 4, "", "", false, true);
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
  auto expression = std::make_unique<TRDBMSIndexObject>("ix2");
  expression->AddColumn("lower(name)");
  table->Indexes().Add(std::move(expression));
  return table;
}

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
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].fqName, expected[i].fqName);
    EXPECT_EQ(got[i].part, expected[i].part);
    EXPECT_EQ(got[i].text, expected[i].text);
  }
}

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
  for (const Case &c : cases) {
    Generator g(c.kind);
    const TRDBMSTable *table = FixtureTable(g);
    g.gen->SetNamingConvention(c.nc);
    QStringList texts;
    for (const Statement &s : Script(*g.gen, *table, {c.part})) {
      EXPECT_EQ(s.fqName, "s.t");
      texts.append(s.text);
    }
    EXPECT_EQ(texts, c.expected) << c.kind << " part " << static_cast<int>(c.part);
  }
}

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

TEST(SQLGeneratorDDL, TheSchemaOfEnginesWithoutSchemasIsNoPrefix) {
  Generator g(kFB, "");
  const TRDBMSTable *table = g.Table("*", "T", {"ID"});
  const std::vector<Statement> got = Script(*g.gen, *table, {P::tpDropTable});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "drop table T;");
  QStringList script;
  g.gen->GenerateSQL_SelectAsterix("*", "T", 0, nullptr, script);
  EXPECT_EQ(One(script), "select * from T");
}

TEST(SQLGeneratorDDL, KeyDropsByItsConstraintName) {
  Generator g(kFB, "");
  TRDBMSTable *table = g.Table("", "T", {"ID"}, {"ID"});
  table->PrimaryKey().First()->SetObjectDescription("INTEG_7");  // the binder's constraint name
  const std::vector<Statement> got = Script(*g.gen, *table, {P::tpDropPrimaryKey});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "alter table T\r\n drop constraint INTEG_7;");
}

TEST(SQLGeneratorDDL, TableWithoutKeyOrColumns) {
  Generator g(kPG);
  const TRDBMSTable *table = g.Table("s", "empty", {});
  const std::vector<Statement> got =
      Script(*g.gen, *table, {P::tpDropPrimaryKey, P::tpCreateTable, P::tpCreatePrimaryKey});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "create table s.empty( \r\n);");
}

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

// ---------------------------------------------------------------- statements from dataset rows

struct RowsRun {
  std::vector<std::pair<TrdbmsExecutionProgressPhase, std::int64_t>> progress;
  QString text;
  QString error;
  bool ok = false;
};

enum class RowOp { Insert, Update, Delete, DeleteSC };

RowsRun RunRows(RowOp aOp, dbc::Dataset &aDataset, const QString &aKeys, int aCommitRows = 1000,
                TrdbmsRDBMSKind aKind = kPG, const QString &aTable = QStringLiteral("t")) {
  Generator g(aKind);
  RowsRun run;
  g.gen->SetOnNotifyProgress([&](TRDBMSSQLGenerator *, TrdbmsExecutionProgressPhase aPhase, std::int64_t aCount) {
    run.progress.emplace_back(aPhase, aCount);
  });
  QByteArray keyBytes = aKeys.toUtf8();
  QBuffer keys(&keyBytes);
  keys.open(QIODevice::ReadOnly);
  QByteArray out;
  QBuffer output(&out);
  output.open(QIODevice::WriteOnly);
  switch (aOp) {
    case RowOp::Insert:
      run.ok = g.gen->GenerateSQL_InsertFromDataset(aDataset, aTable, aCommitRows, output, run.error);
      break;
    case RowOp::Update:
      run.ok = g.gen->GenerateSQL_UpdateWhereKeyFromDataset(aDataset, aTable, aCommitRows, keys, output, run.error);
      break;
    case RowOp::Delete:
      run.ok = g.gen->GenerateSQL_DeleteWhereKeyFromDataset(aDataset, aTable, aCommitRows, keys, output, run.error);
      break;
    case RowOp::DeleteSC:
      run.ok = g.gen->GenerateSQL_DeleteWhereKeySCFromDataset(aDataset, aTable, aCommitRows, keys, output, run.error);
      break;
  }
  run.text = QString::fromUtf8(out);
  return run;
}

dbc::Dataset IdNameRows(std::initializer_list<std::pair<int, const char *>> aRows) {
  dbc::Dataset ds({Def("id", FieldType::ftInteger), Def("name", FieldType::ftWideString)});
  for (const auto &[id, name] : aRows) {
    ds.append_int(0, id);
    if (name)
      ds.append_text(1, name);
    else
      ds.append_null(1);
    ds.commit_row();
  }
  return ds;
}

TEST(SQLGeneratorRows, InsertExampleAndEmptyDataset) {
  dbc::Dataset two = IdNameRows({{1, "a"}, {2, "b"}});
  RowsRun run = RunRows(RowOp::Insert, two, "");
  EXPECT_TRUE(run.ok);
  // " values(" right-aligned under the 14 characters of "insert into t(": seven blanks.
  EXPECT_EQ(run.text, "insert into t( id, name )\r\n       values( 1, 'a' ),\r\n             ( 2, 'b' );\r\n\r\n");
  EXPECT_TRUE(two.Eof());

  dbc::Dataset none = IdNameRows({});
  EXPECT_EQ(RunRows(RowOp::Insert, none, "").text, ";\r\n\r\n");
  EXPECT_EQ(RunRows(RowOp::Update, none, "id\n").text, "\r\n");
  EXPECT_EQ(RunRows(RowOp::DeleteSC, none, "id\n").text, "delete\r\n  from t\r\n where ;\r\n\r\n");
}

TEST(SQLGeneratorRows, InsertGroupsRowsAndReportsProgress) {
  dbc::Dataset ds({Def("id", FieldType::ftInteger)});
  for (int i = 1; i <= 2500; ++i) {
    ds.append_int(0, i);
    ds.commit_row();
  }
  RowsRun run = RunRows(RowOp::Insert, ds, "", 1000);
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.text.count("insert into"), 3);
  const QStringList statements = run.text.split(";\r\n\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(statements.size(), 3);
  EXPECT_EQ(statements[0].count("( "), 1001);  // the head's "values( " and one per row
  EXPECT_EQ(statements[2].count("( "), 501);
  EXPECT_TRUE(statements[2].endsWith("( 2500 )"));

  std::vector<std::pair<TrdbmsExecutionProgressPhase, std::int64_t>> expected = {
      {TrdbmsExecutionProgressPhase::psPreparing, 0}, {TrdbmsExecutionProgressPhase::psStarting, 0},
      {TrdbmsExecutionProgressPhase::psProgress, 1}};
  for (int n = 100; n <= 2500; n += 100) expected.emplace_back(TrdbmsExecutionProgressPhase::psProgress, n);
  expected.emplace_back(TrdbmsExecutionProgressPhase::psFinishing, 2500);
  expected.emplace_back(TrdbmsExecutionProgressPhase::psUnpreparing, 2500);
  EXPECT_EQ(run.progress, expected);

  ds.First();
  dbc::Dataset three = ds.copy_rows({0, 1, 2});
  // Firebird takes one row per VALUES clause.
  dbc::Dataset upper({Def("ID", FieldType::ftInteger)});
  for (int i = 1; i <= 3; ++i) {
    upper.append_int(0, i);
    upper.commit_row();
  }
  EXPECT_EQ(RunRows(RowOp::Insert, upper, "", 1000, kFB).text,
            "insert into t( ID )\r\n       values( 1 );\r\n\r\ninsert into t( ID )\r\n       values( 2 );\r\n\r\n"
            "insert into t( ID )\r\n       values( 3 );\r\n\r\n");
  EXPECT_EQ(RunRows(RowOp::Insert, three, "", 0).text.count("insert into"), 3);  // below one: one row each
  ds.First();
  dbc::Dataset many = ds.copy_rows(std::vector<std::int64_t>(1001, 0));
  EXPECT_EQ(RunRows(RowOp::Insert, many, "", 5000, kMS).text.count("insert into"), 2);  // SQL Server: 1000 at most
}

TEST(SQLGeneratorRows, UpdateAndDeleteTexts) {
  dbc::Dataset ds = IdNameRows({{1, "a"}, {2, nullptr}});
  RowsRun update = RunRows(RowOp::Update, ds, "ID\r\n");  // other letter case, CR LF lines
  EXPECT_TRUE(update.ok);
  EXPECT_EQ(update.text, "update t\r\n   set name = 'a'\r\n where id=1;\r\n\r\nupdate t\r\n   set name = null\r\n"
                         " where id=2;\r\n\r\n");
  for (const auto &[phase, count] : update.progress) EXPECT_EQ(count, 0);

  ds.First();
  RowsRun stacked = RunRows(RowOp::Update, ds, "id\nNAME\n");
  EXPECT_FALSE(stacked.ok);  // nothing left to assign
  EXPECT_FALSE(stacked.error.isEmpty());

  dbc::Dataset three({Def("id", FieldType::ftInteger), Def("line", FieldType::ftInteger), Def("v", FieldType::ftInteger)});
  for (int i = 1; i <= 2; ++i) {
    three.append_int(0, i);
    three.append_int(1, i);
    three.append_int(2, 10 * i);
    three.commit_row();
  }
  EXPECT_EQ(RunRows(RowOp::Update, three, "id\nline").text,
            "update t\r\n   set v = 10\r\n where id=1\r\n   and line=1;\r\n\r\nupdate t\r\n   set v = 20\r\n"
            " where id=2\r\n   and line=2;\r\n\r\n");
  three.First();
  EXPECT_EQ(RunRows(RowOp::Delete, three, "id\nline").text,
            "delete from t where id=1 and line=1;\r\ndelete from t where id=2 and line=2;\r\n\r\n");
  three.First();
  EXPECT_EQ(RunRows(RowOp::DeleteSC, three, "id\nline\n").text,
            "delete\r\n  from t\r\n where (id=1 and line=1)\r\n    or (id=2 and line=2);\r\n\r\n");

  ds.First();
  EXPECT_EQ(RunRows(RowOp::Delete, ds, "name").text,
            "delete from t where name='a';\r\ndelete from t where name is null;\r\n\r\n");
}

TEST(SQLGeneratorRows, SingleConditionInListWrapsAfterTenValues) {
  dbc::Dataset ds({Def("k", FieldType::ftInteger)});
  for (int i = 1; i <= 25; ++i) {
    ds.append_int(0, i);
    ds.commit_row();
  }
  ds.SetRecNo(25);  // the single-condition form starts from the first row anyway
  const QString blanks(14, u' ');
  EXPECT_EQ(RunRows(RowOp::DeleteSC, ds, "K\n").text,
            "delete\r\n  from t\r\n where k in ( 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, \r\n" + blanks +
                "11, 12, 13, 14, 15, 16, 17, 18, 19, 20, \r\n" + blanks + "21, 22, 23, 24, 25 );\r\n\r\n");

  dbc::Dataset withNull = IdNameRows({{1, "a"}, {2, nullptr}, {3, "c"}});
  EXPECT_EQ(RunRows(RowOp::DeleteSC, withNull, "name").text,
            "delete\r\n  from t\r\n where (name in ( 'a', 'c' ) or name is null);\r\n\r\n");
  dbc::Dataset onlyNull = IdNameRows({{2, nullptr}});
  EXPECT_EQ(RunRows(RowOp::DeleteSC, onlyNull, "name").text, "delete\r\n  from t\r\n where name is null;\r\n\r\n");
}

TEST(SQLGeneratorRows, BadKeysComeBackAsErrors) {
  for (RowOp op : {RowOp::Update, RowOp::Delete, RowOp::DeleteSC}) {
    for (const char *keys : {"", "nosuch\n"}) {
      dbc::Dataset ds = IdNameRows({{1, "a"}});
      RowsRun run = RunRows(op, ds, keys);
      EXPECT_FALSE(run.ok) << static_cast<int>(op) << " keys '" << keys << "'";
      EXPECT_FALSE(run.error.isEmpty());
      EXPECT_FALSE(run.text.contains("where"));
    }
  }
  dbc::Dataset ds = IdNameRows({{1, "a"}});
  EXPECT_EQ(RunRows(RowOp::Delete, ds, "nosuch").error, "Field 'nosuch' not found");
}

TEST(SQLGeneratorRows, KeyNamesWithBlanksStayWhole) {
  dbc::Dataset ds({Def("Order ID", FieldType::ftInteger), Def("v", FieldType::ftInteger)});
  ds.append_int(0, 7);
  ds.append_int(1, 1);
  ds.commit_row();
  EXPECT_EQ(RunRows(RowOp::DeleteSC, ds, "order id\n").text,
            "delete\r\n  from t\r\n where \"Order ID\" in ( 7 );\r\n\r\n");
}

// Every row statement reads its table name as a typed name: a qualified name
// keeps its parts, a hostile one is quoted, text that is no name is an error and
// nothing is written.
TEST(SQLGeneratorRows, TheTypedTableNameIsReadNotPasted) {
  for (RowOp op : {RowOp::Insert, RowOp::Update, RowOp::Delete, RowOp::DeleteSC}) {
    SCOPED_TRACE(static_cast<int>(op));
    dbc::Dataset ds = IdNameRows({{1, "a"}});
    RowsRun qualified = RunRows(op, ds, "id\n", 1000, kPG, "dbo.\"My T\"");
    EXPECT_TRUE(qualified.ok) << qualified.error.toStdString();
    EXPECT_TRUE(qualified.text.contains(" dbo.\"My T\"")) << qualified.text.toStdString();
    ds.First();
    RowsRun hostile = RunRows(op, ds, "id\n", 1000, kMy, "x;drop table other");
    EXPECT_TRUE(hostile.text.contains(" `x;drop table other`")) << hostile.text.toStdString();
    ds.First();
    RowsRun refused = RunRows(op, ds, "id\n", 1000, kPG, "t\"; drop table other; --");
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.startsWith("The table name")) << refused.error.toStdString();
    EXPECT_TRUE(refused.text.isEmpty());
  }
}

}  // namespace

namespace {

// How a column that numbers itself is written, per dialect: serials become their type,
// identities their clause, and MySQL's auto_increment takes its key inside CREATE TABLE
// (the engine refuses it without one), which the key part then leaves out.
TEST(SQLGeneratorTableScript, RunningNumbersInEachDialect) {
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
    TRDBMSTable *table = g.Table("s", "t", {}, {name});
    TRDBMSColumnProperties &p = table->AddColumn(name)->Properties();
    p.Typename = c.type;
    p.Attr_NotNull = true;
    p.Attr_Default = true;
    p.DefaultValue = "nextval('t_id_seq'::regclass)";
    p.RunningNumber = c.running;
    const auto statements = Script(*g.gen, *table, {P::tpCreateTable, P::tpCreatePrimaryKey});
    ASSERT_FALSE(statements.empty());
    const QStringList lines = statements[0].text.split("\r\n");
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1].chopped(c.kind == kMy ? 1 : 2), c.line) << c.running;
    if (c.kind == kMy) {
      EXPECT_EQ(lines[2], "       primary key ( id ));");
      EXPECT_EQ(statements.size(), 1u) << "no second primary key";
    } else {
      EXPECT_EQ(statements.size(), 2u);
    }
  }
}

// What the catalog adds to a column beyond its type, in each dialect's words.
TEST(SQLGeneratorTableScript, ColumnFactsFromTheCatalog) {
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
         d.GeneratedExpression = "(id * 2)";
         d.GeneratedStored = true;
       },
       "numeric generated always as ((id * 2)) stored"},
      {kMy, "int", "", "", [](TRDBMSColumnDDL &d) { d.GeneratedExpression = "`n` * 2"; },
       "int as (`n` * 2) virtual"},
      {kMy, "varchar", "(9)", "",
       [](TRDBMSColumnDDL &d) {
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
         d.TypeText = "timestamp(3)";
         d.OnUpdate = "current_timestamp(3)";
       },
       "timestamp(3) default current_timestamp(3) on update current_timestamp(3)"},
      {kMy, "varchar", "(10)", "",
       [](TRDBMSColumnDDL &d) {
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
    c.ddl(p.DDL);
    // A default shows where it goes; a generated or numbering column writes none.
    p.Attr_Default = true;
    p.DefaultValue = "current_timestamp(3)";
    EXPECT_EQ(TRDBMSSQLGenerator::ColumnDefinitionText(c.kind, p), c.expected) << c.expected;
  }
}

// Index facts: descending columns, a partial index's condition, Firebird's descending
// indexes and the indexes it makes for keys; a sequence a default draws from comes
// before the table.
TEST(SQLGeneratorTableScript, IndexFactsAndTheDefaultsSequence) {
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
    p.DDL.DefaultSequence = "s.no_seq";
    p.DDL.DefaultSequenceOptions = "as integer start with 1000";
    table->AddColumn("qty")->Properties().Typename = "int4";
    TRDBMSIndexObject *partial = index(table, "ix", TRDBMSIndexKind::xkNonUnique, {"qty", "id"});
    partial->Columns()[1]->Properties().SortOrder = "D";
    partial->SetFilter("(qty > 10)");
    TRDBMSIndexObject *key = index(table, "t_qty_key", TRDBMSIndexKind::xkUnique, {"qty"});
    key->SetObjectDescription("t_qty_key");
    key->SetBackedKey("UNIQUE", "UNIQUE (qty) DEFERRABLE");
    const auto statements = Script(*g.gen, *table, {P::tpCreateTable, P::tpCreateIndexes});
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
    index(table, "RDB$FOREIGN10", TRDBMSIndexKind::xkNonUnique, {"PARENT"})
        ->SetBackedKey("FOREIGN KEY");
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
    index(table, "ix_tags", TRDBMSIndexKind::xkNonUnique, {"tags"})->SetDefinition("USING gin (tags)");
    TRDBMSIndexObject *expression = index(table, "ux_sku", TRDBMSIndexKind::xkUnique, {"lower(sku)"});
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
    TRDBMSIndexObject *down = index(table, "IX_DOWN", TRDBMSIndexKind::xkUnique, {});
    down->SetIndexType("DESCENDING");
    down->SetDefinition("computed by (upper(name))");
    EXPECT_EQ(texts(g, *table, {P::tpCreateIndexes}),
              QStringList({"create unique descending index IX_DOWN\r\n          on T computed by (upper(name));"}));
  }
  {
    Generator g(kMy, "");
    TRDBMSTable *table = g.Table("", "t", {"id", "txt", "code"});
    table->Columns()[0]->Properties().RunningNumber = "auto_increment";
    auto key = std::make_unique<TRDBMSIndexObject>("PRIMARY");
    key->SetIndexKind(TRDBMSIndexKind::xkPrimaryKey);
    key->AddColumn("code")->Properties().PrefixLength = 8;
    table->PrimaryKey().Add(std::move(key));
    TRDBMSIndexObject *counted = index(table, "ix_id", TRDBMSIndexKind::xkNonUnique, {"id", "txt"});
    counted->Columns()[1]->Properties().PrefixLength = 4;
    TRDBMSIndexObject *prefix = index(table, "ix_txt", TRDBMSIndexKind::xkUnique, {"txt", "code"});
    prefix->Columns()[0]->Properties().PrefixLength = 20;
    prefix->Columns()[1]->Properties().SortOrder = "D";
    index(table, "ft", TRDBMSIndexKind::xkNonUnique, {"txt", "code"})->SetIndexType("FULLTEXT");
    const QStringList got = texts(g, *table, {P::tpCreateTable, P::tpCreatePrimaryKey, P::tpCreateIndexes});
    ASSERT_EQ(got.size(), 4) << got.join("\n").toStdString();
    EXPECT_TRUE(got[0].endsWith("key ix_id ( id,txt(4) ));")) << got[0].toStdString();
    EXPECT_EQ(got.mid(1), QStringList({"alter table t\r\n        add primary key ( code(8) );",
                                       "create unique index ix_txt\r\n          on t( txt(20),code desc );",
                                       "create fulltext index ft\r\n          on t( txt,code );"}));
  }
}


}  // namespace
