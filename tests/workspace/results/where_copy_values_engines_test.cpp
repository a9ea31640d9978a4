// "Copy field and values as Where condition" of one row finds that row, for the values
// a condition made of the value's plain text misses: a MariaDB FLOAT stored with more
// digits than the server sends, PostgreSQL NaN and infinities, PostgreSQL types
// without "=" (json, xml, point, a composite), PostgreSQL values whose cast to text
// reads otherwise than the server sends them (a host address, xml with a declaration),
// and Firebird floats at their limits, doubles Firebird would read back as another
// number, and UUIDs in CHAR(16) OCTETS.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "results/results.pane.h"
#include "support/pg_type_tables.h"
#include "support/test_engines.h"

namespace {

struct ValueTable {
  const char *name;
  dbc::Params (*params)();
  TrdbmsRDBMSKind kind;
  std::vector<std::string> setup;  // "@" is the test's own suffix
  std::vector<std::string> rows;   // "insert into zq_wv_@ values ..." tails
  std::vector<std::string> cleanup;
};

// One embedded Firebird file for the process.
dbc::Params FirebirdFile() {
  static const zelqo_test::TempDir dir;
  return zelqo_test::EmbeddedFirebirdParams(dir.file("where_values.fdb"));
}

const ValueTable kTables[] = {
    {"MySQL",
     &zelqo_test::MariaParams,
     rdbmsKind::MySQL,
     {"drop table if exists zq_wv_@", "create table zq_wv_@ (id int primary key, f float, d double)"},
     // 3.1415927 and 3.1415926 both arrive as 3.14159, 16777216 as 16777200.
     {"(1, 3.1415927, 1)", "(2, 16777216, 2)", "(3, 1e-38, 3)", "(4, -3.4028234e38, 4)", "(5, 0.1, 5)",
      "(6, 3.1415926, 6)", "(7, 1e-45, 7)", "(8, -0e0, 8)"},
     {"drop table if exists zq_wv_@"}},
    {"PG",
     &zelqo_test::PostgresParams,
     rdbmsKind::PostgreSQL,
     {"drop table if exists zq_wv_@", "drop type if exists zq_wv_pair_@",
      "create type zq_wv_pair_@ as (n integer, t text)",
      "create table zq_wv_@ (id int primary key, f4 real, f8 float8, num numeric, js json, doc xml, pt point, "
      "pr zq_wv_pair_@, bx box)"},
     {"(1, 'NaN', 'NaN', 'NaN', '{\"a\": [1, 2.50]}', '<a b=\"1\">t &amp; u</a>', '(1.5,-2)', '(1,\"a b\")', "
      "'((0,0),(2,2))')",
      "(2, 'Infinity', 'Infinity', 'Infinity', '[]', '', '(0,0)', '(,\"x\"\"y\")', '((0,0),(1,4))')",
      "(3, '-Infinity', '-Infinity', '-Infinity', 'null', '<b/>', '(-1e-300,1e300)', '(,)', '((1,1),(3,3))')",
      "(4, 1.1, 0.1, 1.5, '{\"a\":  1}', 'text', '(2,3)', '(2,)', '((0,0),(4,1))')"},
     {"drop table if exists zq_wv_@", "drop type if exists zq_wv_pair_@"}},
    // The largest single-precision value, whose shortest digits lie beyond it; doubles
    // whose digits Firebird reads as a neighbour (17 of them; a power of ten beyond
    // 10^22); a UUID, which Firebird keeps as the 16 bytes of CHAR(16) OCTETS.
    {"FB",
     &FirebirdFile,
     rdbmsKind::Firebird,
     {"recreate table zq_wv_@ (id integer not null primary key, f float, d double precision, "
      "u char(16) character set octets)"},
     {"(1, 3.4028234e38, 0.1e0 + 0.2e0, char_to_uuid('A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11'))",
      "(2, -3.4028234e38, sin(2e0) * 1000, x'00000000000000000000000000000000')",
      "(3, 1e-45, exp(-690e0) * 1.2345678901234567e0, null)", "(4, 1.1, 0.1, x'FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF')"},
     {"drop table zq_wv_@"}},
};

void PrintTo(const ValueTable &aTable, std::ostream *aOut) { *aOut << aTable.name; }

class WhereCopyValues : public ::testing::TestWithParam<ValueTable> {
 protected:
  void SetUp() override {
    connection_ = std::make_unique<dbc::Connection>(GetParam().params());
    try {
      connection_->open();
    } catch (const dbc::Exception &e) {
      ZELQO_SERVER_UNREACHABLE(GetParam().name, e.what());
    }
  }
  void TearDown() override {
    if (connection_ && connection_->connected())
      for (const std::string &sql : GetParam().cleanup) Run(sql);
  }
  std::string Named(std::string aText) const {
    const std::string suffix = std::to_string(getpid());
    for (std::size_t at = aText.find('@'); at != std::string::npos; at = aText.find('@', at + suffix.size()))
      aText.replace(at, 1, suffix);
    return aText;
  }
  void Run(const std::string &aSql) {
    dbc::Query q(*connection_);
    q.set_sql(Named(aSql));
    q.execute();
  }
  dbc::Dataset Select(const std::string &aSql) {
    dbc::Query q(*connection_);
    q.set_sql(Named(aSql));
    q.open();
    return q.take_dataset();
  }

  std::unique_ptr<dbc::Connection> connection_;
};

TEST_P(WhereCopyValues, TheConditionOfEachRowFindsThatRowAlone) {
  const ValueTable &t = GetParam();
  for (const std::string &sql : t.setup) Run(sql);
  for (const std::string &row : t.rows) Run("insert into zq_wv_@ values " + row);
  const dbc::Dataset rows = Select("select * from zq_wv_@ order by id");
  ASSERT_EQ(rows.row_count(), static_cast<std::int64_t>(t.rows.size()));
  std::vector<int> columns;
  for (int c = 0; c < rows.field_count(); ++c) columns.push_back(c);

  for (std::int64_t r = 0; r < rows.row_count(); ++r) {
    const QString where = TResultsPane::WhereConditionText(rows, {r}, columns, t.kind);
    SCOPED_TRACE(where.toStdString());
    EXPECT_EQ(Select("select count(*) from zq_wv_@ where " + where.toStdString()).as_int64(0, 0), 1);
  }
  // All rows at once, and the value columns without the key: every row again.
  std::vector<std::int64_t> all(static_cast<std::size_t>(rows.row_count()));
  for (std::size_t r = 0; r < all.size(); ++r) all[r] = static_cast<std::int64_t>(r);
  const QString every = TResultsPane::WhereConditionText(rows, all, {1, 2}, t.kind);
  EXPECT_EQ(Select("select count(*) from zq_wv_@ where " + every.toStdString()).as_int64(0, 0), rows.row_count())
      << every.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, WhereCopyValues, ::testing::ValuesIn(kTables),
                         [](const auto &aInfo) { return std::string(aInfo.param.name); });

class WhereCopyPgTypes : public zelqo_test::PgTypeTablesTest {
 protected:
  WhereCopyPgTypes() : PgTypeTablesTest("zq_wpt_") {}
  std::int64_t Count(const std::string &aTable, const QString &aWhere) {
    SCOPED_TRACE(aWhere.toStdString());
    return Select("select count(*) from " + aTable + " where " + aWhere.toStdString()).as_int64(0, 0);
  }
};

// Each row's condition over every column finds that row alone; each cell's condition
// finds the rows that show the same value in that column (its own row, as the values
// of a column differ but for NULL and booleans).
TEST_F(WhereCopyPgTypes, EveryValueFindsItsRow) {
  for (const zelqo_test::PgTypeTable &t : zelqo_test::PgTypeTables()) {
    SCOPED_TRACE(t.name);
    const std::string table = schema_ + "." + t.name;
    Run(zelqo_test::PgTypeTableCreate(t, schema_));
    Run(zelqo_test::PgTypeTableInsert(t, schema_));
    const dbc::Dataset rows = Select("select * from " + table + " order by id");
    const auto cells = zelqo_test::Cells(rows);
    std::vector<int> columns;
    for (int c = 0; c < rows.field_count(); ++c) columns.push_back(c);
    std::vector<std::int64_t> all;
    for (std::int64_t r = 0; r < rows.row_count(); ++r) {
      all.push_back(r);
      EXPECT_EQ(Count(table, TResultsPane::WhereConditionText(rows, {r}, columns, rdbmsKind::PostgreSQL)), 1);
      for (int c : columns) {
        SCOPED_TRACE(rows.field(c).name);
        const auto shown = cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        const auto same = std::count_if(cells.begin(), cells.end(), [&](const auto &aRow) { return aRow[c] == shown; });
        EXPECT_EQ(Count(table, TResultsPane::WhereConditionText(rows, {r}, {c}, rdbmsKind::PostgreSQL)), same);
      }
    }
    EXPECT_EQ(Count(table, TResultsPane::WhereConditionText(rows, all, columns, rdbmsKind::PostgreSQL)),
              rows.row_count());
  }
}

}  // namespace
