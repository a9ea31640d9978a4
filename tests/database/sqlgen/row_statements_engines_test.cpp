// Row statements run back on each engine: INSERT, UPDATE by key and DELETE by every
// field, made from a table holding the values that are easy to lose (a single-precision
// 1.1, a DECIMAL(18,2) at its maximum, a numeric's own scale, negative zero, NULLs, a
// MariaDB FLOAT whose text has fewer digits than the value, PostgreSQL NaN and
// infinities, types without "=": json, xml, point, a composite, and on Firebird the
// float limits, doubles of 17 digits and a UUID in CHAR(16) OCTETS), copy the rows
// exactly and change or remove exactly the rows they name.
#include <gtest/gtest.h>

#include <QBuffer>

#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "database/sqlgen/row_statement_runs.h"
#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.dataset.h"
#include "support/test_engines.h"
#include "support/test_names.h"
#include "support/test_servers.h"

namespace {

struct Engine {
  const char *driver;
  TrdbmsRDBMSKind kind;
  const char *columns;             // the table's columns after "create table x" ("@": the test's schema)
  std::vector<const char *> rows;  // "insert into {t} values ..." tails
  const char *types = nullptr;     // a type the columns use, made first ("@" as above)
  const char *extraFields = "";    // the columns after bin, one per line
};

// id, f4, f8, d18, num, txt, ts, tm, dt, flag, bin: the single-precision column, the
// DECIMAL(18,2) and the other exact number ("num") hold the values under test; on
// PostgreSQL the types without "=" follow. Rows 5 and up hold the values a condition
// made of the value's literal would miss: a MariaDB FLOAT of more digits than its
// text shows, PostgreSQL NaN and the infinities.
const Engine kEngines[] = {
    {"PG", rdbmsKind::PostgreSQL,
     "(id integer primary key, f4 real, f8 double precision, d18 decimal(18,2), num numeric, txt varchar(40), "
     "ts timestamp, tm time, dt date, flag boolean, bin bytea, js json, doc xml, pt point, pr @.pair)",
     {"(1, 1.1, 0.1, 9999999999999999.99, 100, 'a', '2024-07-28 13:05:09.123456', '13:05:09.25', '2024-07-28', "
      "true, '\\x00ff', '{\"a\": [1, 2.50]}', '<a b=\"1\">t &amp; u</a>', '(1.5,-2)', '(1,\"a b\")')",
      "(2, '-0', '-0', -9999999999999999.99, 100.000, 'b', '2000-01-01 00:00:00.5', '00:00:00', '1999-12-31', false, "
      "'\\x', '[]', '', '(0,0)', '(,\"x\"\"y\")')",
      "(3, 0.1, 1e-300, 0.01, -0.0000000001, null, null, null, null, null, null, null, null, null, null)",
      "(4, null, null, null, null, null, null, null, null, null, null, null, null, null, null)",
      "(5, 'NaN', 'NaN', 0, 'NaN', 'n', null, null, null, null, null, '{\"b\":1}', null, null, '(,)')",
      "(6, 'Infinity', 'Infinity', 1, 'Infinity', 'i', null, null, null, null, null, null, null, null, null)",
      "(7, '-Infinity', '-Infinity', -1, '-Infinity', 'm', null, null, null, null, null, null, null, null, null)"},
     "create type @.pair as (n integer, t text)",
     "js\ndoc\npt\npr\n"},
    {"MySQL", rdbmsKind::MySQL,
     "(id int primary key, f4 float, f8 double, d18 decimal(18,2), num decimal(30,10), txt varchar(40), "
     "ts datetime(6), tm time(6), dt date, flag boolean, bin blob) engine=InnoDB default charset=utf8mb4",
     {"(1, 1.1, 0.1, 9999999999999999.99, 100, 'a', '2024-07-28 13:05:09.123456', '13:05:09.25', '2024-07-28', "
      "true, X'00FF')",
      "(2, -0e0, -0e0, -9999999999999999.99, 100.000, 'b', '2000-01-01 00:00:00.5', '-838:59:59', '1999-12-31', "
      "false, X'')",
      "(3, 0.1, 1e-300, 0.01, -0.0000000001, null, null, null, null, null, null)",
      "(4, null, null, null, null, null, null, null, null, null, null)",
      // 3.14159 and 16777200 in the text; 3.1415926 shows as 3.14159 too.
      "(5, 3.1415927, null, null, null, 'pi', null, null, null, null, null)",
      "(6, 16777216, null, null, null, '2^24', null, null, null, null, null)",
      "(7, 3.1415926, null, null, null, 'pi-', null, null, null, null, null)",
      "(8, 1e-45, null, null, null, 'min', null, null, null, null, null)",
      "(9, -3.40282e38, null, null, null, 'max', null, null, null, null, null)"}},
    // Rows 5 and up: the largest single-precision value, whose shortest digits lie
    // beyond it; doubles whose digits Firebird would read as a neighbour (17 of them,
    // a power of ten beyond 10^22); a UUID kept as the 16 bytes of CHAR(16) OCTETS.
    {"FB", rdbmsKind::Firebird,
     "(id integer not null primary key, f4 float, f8 double precision, d18 decimal(18,2), num numeric(18,4), "
     "txt varchar(40), ts timestamp, tm time, dt date, flag boolean, bin blob, uid char(16) character set octets)",
     {"(1, 1.1, 0.1, 9999999999999999.99, 100, 'a', '2024-07-28 13:05:09.1234', '13:05:09.25', '2024-07-28', "
      "true, x'00FF', char_to_uuid('A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11'))",
      "(2, -0e0, -0e0, -9999999999999999.99, 100.000, 'b', '2000-01-01 00:00:00.5', '00:00:00', '1999-12-31', "
      "false, x'', x'00000000000000000000000000000000')",
      "(3, 0.1, 1e-300, 0.01, -0.0001, null, null, null, null, null, null, null)",
      "(4, null, null, null, null, null, null, null, null, null, null, null)",
      "(5, 3.4028234e38, 0.1e0 + 0.2e0, 0, 0, 'max', null, null, null, null, null, x'FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF')",
      "(6, -3.4028234e38, sin(2e0) * 1000, 1, 1, 'min', null, null, null, null, null, null)",
      "(7, 1e-45, exp(-690e0) * 1.2345678901234567e0, -1, -1, 'tiny', null, null, null, null, null, null)"},
     nullptr,
     "uid\n"},
};

void PrintTo(const Engine &aEngine, std::ostream *aOut) { *aOut << aEngine.driver; }

class RowStatementsOnEngine : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    const Engine &e = GetParam();
    const std::string tag = std::to_string(getpid());
    dbc::Params params;
    if (e.kind == rdbmsKind::PostgreSQL) {
      params = zelqo_test::PostgresParams();
      schema_ = "zq_rows_" + tag;
      const std::string &schema = schema_;
      table_ = schema + ".t";
      copy_ = schema + ".c";
      setup_ = {"drop schema if exists " + schema + " cascade", "create schema " + schema};
      cleanup_ = {"drop schema if exists " + schema + " cascade"};
    } else if (e.kind == rdbmsKind::MySQL) {
      params = zelqo_test::MariaParams();
      table_ = "zq_rows_t_" + tag;
      copy_ = "zq_rows_c_" + tag;
      setup_ = cleanup_ = {"drop table if exists " + table_, "drop table if exists " + copy_};
    } else {
      dir_ = std::make_unique<zelqo_test::TempDir>();
      params = zelqo_test::EmbeddedFirebirdParams(dir_->file("rows.fdb"));
      table_ = "t";
      copy_ = "c";
    }
    connection_ = std::make_unique<dbc::Connection>(params);
    try {
      connection_->open();
    } catch (const dbc::Exception &ex) {
      ZELQO_SERVER_UNREACHABLE(e.driver, ex.what());
    }
    for (const std::string &s : setup_) Affected(s);
    if (e.types) Affected(InSchema(e.types));
    Affected("create table " + table_ + " " + InSchema(e.columns));
    Affected("create table " + copy_ + " " + InSchema(e.columns));
    for (const char *row : e.rows) Affected("insert into " + table_ + " values " + row);
  }
  void TearDown() override {
    if (!connection_ || !connection_->connected()) return;
    for (const std::string &s : cleanup_) {
      try {
        Affected(s);
      } catch (const dbc::Exception &) {
        // Dropping what is not there is fine.
      }
    }
  }

  std::string InSchema(std::string aText) const {
    for (std::size_t at = aText.find('@'); at != std::string::npos; at = aText.find('@', at + schema_.size()))
      aText.replace(at, 1, schema_);
    return aText;
  }
  // Every column's name, one a line, as the key list of "where all fields".
  QByteArray AllFields() const { return QByteArray("id\nf4\nf8\nd18\nnum\ntxt\nts\ntm\ndt\nflag\nbin\n") + GetParam().extraFields; }
  std::int64_t Count(const std::string &aTable) {
    return Select("select count(*) from " + aTable).as_int64(0, 0);
  }
  QByteArray Generated(zelqo_test::KeyedRowStatement aStatement, dbc::Dataset &aRows, const QString &aTable,
                       QByteArray aKeys) {
    TRDBMSSQLGenerator gen = Generator();
    return zelqo_test::KeyedStatements(gen, aStatement, aRows, aTable, std::move(aKeys));
  }

  std::int64_t Affected(const std::string &aSql) {
    dbc::Query q(*connection_);
    q.set_sql(aSql);
    q.execute();
    return q.rows_affected();
  }
  dbc::Dataset Select(const std::string &aSql) {
    dbc::Query q(*connection_);
    q.set_sql(aSql);
    q.open();
    return q.take_dataset();
  }
  std::vector<std::vector<std::string>> Rows(const std::string &aTable, const std::string &aWhere = "") {
    return zelqo_test::Cells(Select("select * from " + aTable + aWhere + " order by id"));
  }
  std::vector<std::int64_t> RunPieces(const QByteArray &aText) {
    return zelqo_test::RunEachStatement(*connection_, aText, dbc::script_dialect_for_driver(GetParam().driver));
  }

  TRDBMSSQLGenerator Generator() {
    return TRDBMSSQLGenerator(std::make_unique<TRDBMSModelMetaData>(&model_, GetParam().kind));
  }

  std::unique_ptr<zelqo_test::TempDir> dir_;
  std::unique_ptr<dbc::Connection> connection_;
  std::string schema_, table_, copy_;
  std::vector<std::string> setup_, cleanup_;
  TRDBMSSchema model_;
};

TEST_P(RowStatementsOnEngine, InsertUpdateAndDeleteHitExactlyTheRowsTheyName) {
  const auto original = Rows(table_);
  ASSERT_EQ(original.size(), GetParam().rows.size());
  TRDBMSSQLGenerator gen = Generator();
  const QString copy = QString::fromStdString(copy_);
  QString error;

  // INSERT: the copy reads cell for cell as the table.
  dbc::Dataset all = Select("select * from " + table_ + " order by id");
  QByteArray text;
  {
    QBuffer out(&text);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(gen.GenerateSQL_InsertFromDataset(all, copy, 1000, out, error)) << error.toStdString();
  }
  RunPieces(text);
  ASSERT_EQ(Rows(copy_), original) << text.toStdString();

  // UPDATE by key: rows 1 to 3 with a new text, every other column set to what it held.
  dbc::Dataset changed =
      Select("select id, f4, f8, d18, num, 'new' as txt, ts, tm, dt, flag, bin from " + copy_ + " where id < 4 order by id");
  text = zelqo_test::KeyedStatements(gen, &TRDBMSSQLGenerator::GenerateSQL_UpdateWhereKeyFromDataset, changed, copy,
                                     "id\n");
  EXPECT_EQ(RunPieces(text), (std::vector<std::int64_t>{1, 1, 1})) << text.toStdString();
  auto expected = original;
  for (std::size_t r = 0; r < 3; ++r) expected[r][5] = "new";
  ASSERT_EQ(Rows(copy_), expected) << text.toStdString();

  // DELETE by every field, NULLs and the single-precision column among them: each
  // statement removes its one row, and the row left out stays.
  dbc::Dataset doomed = Select("select * from " + copy_ + " where id <> 3 order by id");
  text = zelqo_test::KeyedStatements(gen, &TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKeyFromDataset, doomed, copy,
                                     AllFields());
  EXPECT_TRUE(text.contains("is null")) << text.toStdString();
  EXPECT_EQ(RunPieces(text), std::vector<std::int64_t>(original.size() - 1, 1)) << text.toStdString();
  ASSERT_EQ(Rows(copy_), (decltype(expected){expected[2]})) << text.toStdString();

  // The one-statement form over every field, on the row left.
  dbc::Dataset last = Select("select * from " + copy_);
  text = zelqo_test::KeyedStatements(gen, &TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKeySCFromDataset, last, copy,
                                     AllFields());
  EXPECT_EQ(RunPieces(text), (std::vector<std::int64_t>{1})) << text.toStdString();
}

// The copy above holds the values as the INSERT wrote them; here the statements are
// made from the table's own rows, so a value stored with more digits than it is read
// with (a MariaDB FLOAT) must still be found.
TEST_P(RowStatementsOnEngine, DeleteByEveryFieldFindsEachRowAsStored) {
  const QString table = QString::fromStdString(table_);
  dbc::Dataset rows = Select("select * from " + table_ + " where id > 1 order by id");
  const QByteArray text = Generated(&TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKeyFromDataset, rows, table, AllFields());
  EXPECT_EQ(RunPieces(text), std::vector<std::int64_t>(GetParam().rows.size() - 1, 1)) << text.toStdString();
  EXPECT_EQ(Count(table_), 1);

  // The one-statement form, over every field and over the single-precision column
  // alone (its values as one "in" list).
  for (const QByteArray &keys : {AllFields(), QByteArray("f4\n")}) {
    SCOPED_TRACE(keys.toStdString());
    Affected("delete from " + table_);
    for (const char *row : GetParam().rows) Affected("insert into " + table_ + " values " + row);
    dbc::Dataset all = Select("select * from " + table_ + " order by id");
    const QByteArray one =
        Generated(&TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKeySCFromDataset, all, table, keys);
    EXPECT_EQ(RunPieces(one), (std::vector<std::int64_t>{static_cast<std::int64_t>(GetParam().rows.size())}))
        << one.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, RowStatementsOnEngine, ::testing::ValuesIn(kEngines), zelqo_test::EngineParamName());

}  // namespace
