// A query whose one table after FROM is a common table expression of its own WITH
// clause reads the expression's rows, whatever table shares its name: it names no table
// that rows could go into. A table the WITH clause only helps to filter still does.
#include <gtest/gtest.h>

#include "sqlgen/rdbms.SQLGenerator.h"

namespace {

constexpr TrdbmsRDBMSKind kMy = rdbmsKind::MySQL;
constexpr TrdbmsRDBMSKind kFB = rdbmsKind::Firebird;
constexpr TrdbmsRDBMSKind kPG = rdbmsKind::PostgreSQL;

TEST(QueryTableExpressions, AQueryReadingItsOwnExpressionNamesNoTable) {
  struct Case {
    TrdbmsRDBMSKind kind;
    const char *sql;
    const char *table;  // empty: refused as reading an expression
  } cases[] = {
      {kMy, "with zq_t as (select id, a as v from zq_ab) select id, v from zq_t", ""},
      {kMy, "WITH RECURSIVE zq_t (id, v) AS (select id, a from zq_ab) SELECT id, v FROM zq_t", ""},
      {kMy, "with x as (select 1 as id), `Zq_T` as (select id, a as v from zq_ab) select id, v from zq_t", ""},
      {kMy, "with zq_t as (select id from zq_ab) select id, v from `zq_t` where id > 0", ""},
      {kPG, "with \"zq_t\" as materialized (select id, a as v from zq_ab) select * from zq_t t", ""},
      {kPG,
       "with recursive r(n) as (select 1 union all select n + 1 from r) search depth first by n set o,"
       " zq_t as (select n as id from r) select id from zq_t",
       ""},
      {kFB, "with zq_t as (select id, a as v from zq_ab) select id, v from ZQ_T", ""},
      // The expression filters; the rows come from the table.
      {kMy, "with c as (select id from zq_ab) select id, v from zq_t where id in (select id from c)", "zq_t"},
      // A qualified name is a table's, never an expression's.
      {kMy, "with zq_t as (select id, a as v from zq_ab) select id, v from zelqo.zq_t", "zelqo.zq_t"},
      // A SEARCH clause's columns are no expressions.
      {kPG,
       "with recursive r(n) as (select 1 union all select n + 1 from r) search depth first by n, zq_t set o"
       " select id from zq_t",
       "zq_t"},
      {kPG, "select id, v from zq_t where v in (with zq_t as (select 1) select * from zq_t)", "zq_t"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    QString table, query, why;
    const bool ok = TRDBMSSQLGenerator::TableOfQuery(c.kind, QString::fromUtf8(c.sql), table, query, why);
    EXPECT_EQ(table, QString::fromUtf8(c.table));
    if (*c.table) {
      EXPECT_TRUE(ok) << why.toStdString();
    } else {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(why.contains(QLatin1String("common table expression"))) << why.toStdString();
    }
  }
}

}  // namespace
