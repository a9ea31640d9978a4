// The SQL generator's texts, character for character: list layouts, literals and
// statements from the schema model.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "database/sqlgen/sql_generator_support.h"
#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.errors.h"
#include "sqlgen/rdbms.SQLGenerator.h"

namespace {

// ---------------------------------------------------------------- core

TEST(SQLGeneratorCore, AppendListLayouts) {
  // One AppendList call: the items, the text already in the buffer, the separator, the left and
  // align widths, the layout, and the whole buffer expected after it.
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
  // On each new line the separator ends at column left + align. With left 0 and align 6, "," gets
  // five blanks and "and" three; with left 2 and align 4, "," gets five. Padded assignments widen
  // each name to the longest, so "a" becomes "a   " beside "bcd". Empty items leave the lead
  // untouched.
  for (const Case &c : cases) {
    QString b = c.lead;
    // AppendList is static and needs no generator; it appends to b after the lead.
    TRDBMSSQLGenerator::AppendList(c.items, c.separator, c.left, c.align, false, false, c.layout, b);
    EXPECT_EQ(b, c.expected) << c.lead.toStdString();
  }
}

// Each convention drops an empty catalog or schema along with its dot, so "d", "" and "t" under
// full qualification give "d.t".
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
  // A new generator starts with schema qualification.
  EXPECT_EQ(g.gen->NamingConvention(), TrdbmsNamingConvention::ncSchemaName);
  for (const Case &c : cases) {
    // One generator is reused, and each case sets its own convention before reading the name.
    g.gen->SetNamingConvention(c.nc);
    EXPECT_EQ(g.gen->GetQualifiedTableName(c.catalog, c.schema, c.name), c.expected);
  }
}

// Quoting depends on the dialect. PostgreSQL quotes mixed case, keywords, blanks, a leading digit,
// non-ASCII letters and '#'. MySQL uses backticks and SQL Server uses brackets, each doubling its
// own closing quote inside a name, so "a]b c" becomes "[a]]b c]". An empty name stays empty.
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
  // QuoteIdentifier is static and takes the dialect explicitly.
  for (const Case &c : cases)
    EXPECT_EQ(TRDBMSSQLGenerator::QuoteIdentifier(c.kind, c.name), c.expected)
        << c.kind << " " << c.name.toStdString();
  // A name the user types for a new object keeps the engine's case folding.
  EXPECT_EQ(TRDBMSSQLGenerator::QuoteTypedIdentifier(kFB, "ix_ORDERS_00"), "ix_ORDERS_00");
  // A typed name is quoted only when it would not parse bare; in PostgreSQL a blank forces quotes.
  EXPECT_EQ(TRDBMSSQLGenerator::QuoteTypedIdentifier(kPG, "Ix 1"), "\"Ix 1\"");
  Generator fb(kFB);
  QStringList script;
  // The typed index name is kept as written, while catalog column names are quoted as needed, so
  // "Qty" gains quotes and "ID" does not.
  fb.gen->GenerateSQL_CreateIndex("", "ORDERS", 0, false, "ix_ORDERS_00", {"ID", "Qty"}, script);
  EXPECT_EQ(script, QStringList{"create index ix_ORDERS_00 on ORDERS (  ID, \"Qty\" );"});
}

// Table names the user types for row statements: a dotted name in the dialect's
// quotes; anything that is no such name is refused, never pasted as it is.
TEST(SQLGeneratorCore, TypedTableNamesAreReadAsDottedNames) {
  // The accepted cases show blanks around parts and dots trimmed, quoted parts kept with their
  // doubled quotes, bare parts quoted only where needed, and at most three parts. MySQL reads
  // double quotes as a string, so it refuses them.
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
  // A refusal leaves sql empty and sets error; an acceptance sets sql and leaves error empty,
  // checked case by case.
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
  // The message quotes the typed text and tells how to write such a part.
  EXPECT_EQ(error, "The table name \"a\"b\" has a quote or bracket inside a part; write such a part quoted, "
                   "like \"my table\"");
}

// The table rows go into when a query names the target: the one table after the
// query's own FROM, as written, whatever its clauses, comments and literals hold.
TEST(SQLGeneratorCore, TheTableOfAQueryIsItsOneTableAfterFrom) {
  // Each case holds the dialect, the query, the table expected as written in the query, and words
  // the refusal reason must contain. Subqueries in the select list or WHERE, comments, each
  // dialect's string literals and the FROM inside extract(...) do not count. Joins, commas,
  // unions, derived tables and a second statement are refused.
  struct Case {
    TrdbmsRDBMSKind kind;
    QString sql, table;  // table empty: refused
    // The default empty text is contained in any reason, so accepted cases pass that check
    // whatever why holds.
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
    // The query handed back never ends in a semicolon once trimmed, even for input like "as t ;
    // ".
    EXPECT_EQ(query.trimmed().endsWith(u';'), false);
  }
}

// One row of every kind of value, read through FieldValueToSQL by dialect.
class FieldLiterals : public ::testing::Test {
 protected:
  // Sixteen fields, one per value kind; Row fills them in this order and Lit reads one back by
  // name.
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
  // Text goes to both the wide-string field and the memo, and blob bytes to both the blob and the
  // varbytes field. tsMicros feeds the timestamp and, with a 7200-second offset, the offset
  // timestamp, which shows as +02:00.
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
  // Uses a fresh generator per call; SetRecNo picks the row, where row 0 is the first appended.
  QString Lit(TrdbmsRDBMSKind kind, const char *field, std::int64_t row = 0) {
    Generator g(kind);
    ds.SetRecNo(row);
    return g.gen->FieldValueToSQL(ds.FieldByName(field));
  }
  dbc::Dataset ds;
};

// 86400 seconds times one million microseconds.
constexpr std::int64_t kMicrosPerDay = 86400000000LL;
// kTs is 2024-07-28 13:05:09: the day count times kMicrosPerDay, plus 47109 seconds (13·3600 +
// 5·60 + 9) in microseconds.
const std::int64_t kTs = static_cast<std::int64_t>(dbc::days_from_civil(2024, 7, 28)) * kMicrosPerDay +
                         (13 * 3600 + 5 * 60 + 9) * 1000000LL;

// Float and single are written with at least three decimals but as many digits as they need, and
// currency with six. Decimals are kept exactly as their text, and NaN and infinities become quoted
// words.
TEST_F(FieldLiterals, NumbersKeepEveryDigitAndDecimalsTheirOwnScale) {
  Row(1, 1.1f, 1, "2.5", "O'Brien", kTs, (13 * 3600 + 5 * 60 + 9) * 1000000LL, std::string("\x01\xAB", 2));
  // kTs + 250000 microseconds is a quarter second later, written as .25 in the next test.
  Row(3.14159, 0.1f, 2.5, "12345678901234567890.1234567890", "x\\", kTs + 250000, 250000, "");
  Row(-0.5, 2.5, 1234.56789, "-0.000000000000000000000000000001", "\u4e16\u754c \u00e9", kTs, 0, "A");
  Row(1e20, -3, 0.1, "NaN", "", kTs, 0, "");
  // Row 4 puts NaN, positive infinity and negative infinity in the first three columns.
  Row(NAN, INFINITY, -INFINITY, "10", "", kTs, 0, "");
  // Row 5 holds negative zeros, which PostgreSQL keeps as '-0'::float8.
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
  // Every case here uses PostgreSQL.
  for (const Case &c : cases) EXPECT_EQ(Lit(kPG, c.field, c.row), c.expected) << c.field << " row " << c.row;
}

// Texts, dates, times and bytes are written differently in each dialect.
TEST_F(FieldLiterals, TextTemporalAndBinaryByDialect) {
  Row(1, 1, 1, "1", "O'Brien", kTs, (13 * 3600 + 5 * 60 + 9) * 1000000LL, std::string("\x01\xAB", 2));
  // Row 1's text holds a backslash before a quote. PostgreSQL only doubles the quote, while MySQL
  // also doubles the backslash.
  Row(1, 1, 1, "1", "x\\'; drop table t; -- ", kTs + 250000, 250000, "");
  // Row 2's accented letter shows memo text written as bytes in MySQL and with an N prefix in SQL
  // Server.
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
  // Appends one row that is null in every field.
  for (int i = 0; i < ds.field_count(); ++i) ds.append_null(i);
  ds.commit_row();
  // Covers six dialects by sixteen fields, and each literal must be "null".
  for (TrdbmsRDBMSKind kind : {kOra, kMS, kMy, kFB, kPG, kNx})
    for (const dbc::FieldDef &f : ds.fields()) EXPECT_EQ(Lit(kind, f.name.c_str()), "null") << f.name;
}

// ---------------------------------------------------------------- statements from the model

TEST(SQLGeneratorModel, ThePartsWorkedExamples) {
  // Sets up two tables named t, in public and in s, so the schema argument decides which one is
  // read.
  Generator g(kPG);
  g.Orders();
  g.Table("s", "t", {"id", "name", "price"}, {"id"});
  QStringList script;
  const QString s = QStringLiteral("public");
  const QString t = QStringLiteral("t");
  // The int argument indents every line, so with 2 the insert moves two columns right. Update pads
  // each name to "price", the longest at five letters. The default schema public, even spelled
  // PUBLIC, is left out of the name, while s is written.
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
  // Each case starts from an empty script, and One expects exactly one statement.
  for (const Case &c : cases) {
    script.clear();
    EXPECT_TRUE(c.run(script));
    EXPECT_EQ(One(script), c.expected);
  }
}

// A statement that lists columns is refused with a message when the name has none
// (the server knows no such table or view), rather than written as "select  from x".
TEST(SQLGeneratorModel, NoColumnsNoStatement) {
  // The model holds no table x, so each call must throw a dbc::Exception whose message contains
  // "no statement is written"; returning normally counts as a failure.
  Generator g(kPG);
  QStringList script;
  const std::function<bool()> runs[] = {
      [&] { return g.gen->GenerateSQL_SelectAllFields("public", "x", 0, nullptr, script); },
      [&] { return g.gen->GenerateSQL_SelectAllFieldsWhereAllFields("public", "x", 0, nullptr, script); },
      [&] { return g.gen->GenerateSQL_Insert("public", "x", 0, nullptr, script); },
      [&] { return g.gen->GenerateSQL_InsertSelect("public", "x", 0, nullptr, script); },
      [&] { return g.gen->GenerateSQL_UpdateWhereKey("public", "x", 0, nullptr, script); },
      [&] {
        // An explicit empty column list for t is refused the same way.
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
  // None of the calls added anything to the script before throwing.
  EXPECT_TRUE(script.isEmpty());
}

// A view's columns are found like a table's, and finding them adds no table of its name.
TEST(SQLGeneratorModel, ViewsFindTheirColumnsLikeTables) {
  Generator g(kPG);
  // The view is added to the Views collection, not Tables.
  TRDBMSTable *view = g.schema.Use("public")->My()->Views()->Use("v");
  view->AddColumn("id");
  view->AddColumn("name");
  QStringList script;
  ASSERT_TRUE(g.gen->GenerateSQL_SelectAllFields("public", "v", 0, nullptr, script));
  EXPECT_EQ(One(script), "select id\r\n     , name\r\n  from v;\r\n");
  EXPECT_FALSE(g.schema.Use("public")->My()->Tables()->Exists("v"));
}

// With neither a primary key nor an index ix, each key-based call returns false and appends
// nothing.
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
  // The loader hook counts its calls and fills the table with id, line and index IX_Line on line.
  g.metaData->OnUpdateTable = [&](const QString &aSchema, const QString &aName, TRDBMSScopeKind) {
    ++loads;
    TRDBMSTable *table = g.schema.Use(aSchema)->My()->Tables()->Use(aName);
    // Clears the table first, so a repeated load would not add the columns twice.
    table->Clear();
    table->AddColumn("id");
    table->AddColumn("line");
    auto index = std::make_unique<TRDBMSIndexObject>("IX_Line");
    index->AddColumn("line");
    table->Indexes().Add(std::move(index));
  };
  QStringList script;
  // Asking for ix_line finds IX_Line regardless of letter case.
  EXPECT_TRUE(g.gen->GenerateSQL_SelectAllFieldsWhereIndex("public", "lines", "ix_line", 0, script));
  EXPECT_EQ(loads, 1);  // loaded once because the model held no columns
  EXPECT_EQ(One(script), "select id\r\n     , line\r\n  from lines\r\n where line = :pline");
  // The table now has columns, so this call does not raise the hook again.
  EXPECT_TRUE(g.gen->GenerateSQL_SelectAllFields("public", "lines", 0, nullptr, script));
  EXPECT_EQ(loads, 1);
}

TEST(SQLGeneratorModel, LongTableNameAlignsTheInsertColumns) {
  Generator g(kPG);
  // The name has 20 letters and "insert into " is 12 characters, so the "(" after the name sits at
  // column 32, counting from 0.
  const QString name = QStringLiteral("abcdefghijklmnopqrst");
  g.Table("public", name, {"a", "b"});
  QStringList script;
  g.gen->GenerateSQL_Insert("public", name, 0, nullptr, script);
  const QStringList lines = One(script).split("\r\n");
  // 32 blanks put the "," under that "(". On the next line, 25 blanks, a blank and "values" bring
  // its "(" to column 32 too.
  EXPECT_EQ(lines[1], QString(32, u' ') + ", b )");
  EXPECT_EQ(lines[2], QString(25, u' ') + " values( :pa");
}

// The blank in "unit price" becomes an underscore in its parameter, and the clash makes the real
// unit_price take :punit_price_2. SET names are padded to 12, the width of "\"unit price\"".
TEST(SQLGeneratorModel, NamesThatNeedQuotingGetValidParameters) {
  Generator g(kPG);
  g.Table("public", "order items", {"order", "unit price", "unit_price"}, {"order"});
  QStringList script;
  ASSERT_TRUE(g.gen->GenerateSQL_UpdateWhereKey("public", "order items", 0, nullptr, script));
  EXPECT_EQ(One(script),
            "update \"order items\"\r\n   set \"order\"      = :porder\r\n     , \"unit price\" = :punit_price\r\n"
            "     , unit_price   = :punit_price_2\r\n where \"order\" = :porder;\r\n");
}

}  // namespace
