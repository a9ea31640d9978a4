// Row statements made from PostgreSQL rows of every type run back on the server: an
// UPDATE keyed by a host address (a plain one beside the same address with a mask, whose
// cast to text reads otherwise than the server sends it) and a DELETE keyed by every
// column change or remove exactly the row each names, whatever the row holds (xml with a
// declaration, json with blanks, boxes of one area, composites, arrays, ranges, NaN).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/sqlgen/row_statement_runs.h"
#include "support/pg_type_tables.h"
#include "support/test_engines.h"

namespace {

using zelqo_test::KeyedRowStatement;
using zelqo_test::PgTypeTable;

class RowStatementsOnPgTypes : public zelqo_test::PgTypeTablesTest {
 protected:
  RowStatementsOnPgTypes() : PgTypeTablesTest("zq_rpt_") {}
  void SetUp() override {
    PgTypeTablesTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    for (const PgTypeTable &t : zelqo_test::PgTypeTables())
      Run(zelqo_test::PgTypeTableCreate(t, schema_));
  }

  std::string Table(const PgTypeTable &aTable) const { return schema_ + "." + aTable.name; }
  void Fill(const PgTypeTable &aTable) {
    Run("delete from " + Table(aTable));
    Run(zelqo_test::PgTypeTableInsert(aTable, schema_));
  }
  std::vector<std::vector<std::string>> Rows(const PgTypeTable &aTable) {
    return zelqo_test::Cells(Select("select * from " + Table(aTable) + " order by id"));
  }

  QByteArray Generated(KeyedRowStatement aStatement, dbc::Dataset &aRows, const PgTypeTable &aTable,
                       QByteArray aKeys) {
    TRDBMSSQLGenerator gen(std::make_unique<TRDBMSModelMetaData>(&model_, rdbmsKind::PostgreSQL));
    return zelqo_test::KeyedStatements(gen, aStatement, aRows, QString::fromStdString(Table(aTable)),
                                       std::move(aKeys));
  }
  std::vector<std::int64_t> RunPieces(const QByteArray &aText) {
    return zelqo_test::RunEachStatement(*conn_, aText, dbc::ScriptDialect::PG);
  }
  // Each statement of the text in a transaction of its own that is rolled back; the
  // rows each touched.
  std::vector<std::int64_t> RunEachAlone(const QByteArray &aText) {
    std::vector<std::int64_t> counts;
    for (const std::string &piece :
         dbc::significant_statements(aText.toStdString(), dbc::ScriptDialect::PG)) {
      Run("begin");
      counts.push_back(RunPieces(QByteArray::fromStdString(piece)).front());
      Run("rollback");
    }
    return counts;
  }

  TRDBMSSchema model_;
};

TEST_F(RowStatementsOnPgTypes, UpdateKeyedByAHostAddressChangesExactlyItsRow) {
  for (const PgTypeTable &t : zelqo_test::PgTypeTables()) {
    SCOPED_TRACE(t.name);
    Fill(t);
    const auto original = Rows(t);
    // Every column as it is but the note, which gets the row's own new text; the
    // statements also write every other column back from its literal.
    std::string select = "select id";
    std::size_t noteColumn = 0;
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
      const std::string name = t.columns[c].name;
      if (name == t.note) noteColumn = c + 1;
      select += name == t.note ? ", 'new ' || id as " + name : ", " + name;
    }
    dbc::Dataset changed = Select(select + " from " + Table(t) + " order by id");
    const QByteArray text = Generated(&TRDBMSSQLGenerator::GenerateSQL_UpdateWhereKeyFromDataset,
                                      changed, t, QByteArray(t.host) + '\n');
    EXPECT_EQ(RunPieces(text), std::vector<std::int64_t>(original.size(), 1)) << text.toStdString();
    auto expected = original;
    for (auto &row : expected) row[noteColumn] = "new " + row[0];
    EXPECT_EQ(Rows(t), expected) << text.toStdString();
  }
}

TEST_F(RowStatementsOnPgTypes, DeleteKeyedByEveryColumnRemovesExactlyItsRow) {
  for (const PgTypeTable &t : zelqo_test::PgTypeTables()) {
    SCOPED_TRACE(t.name);
    const QByteArray everyColumn = QByteArray::fromStdString(zelqo_test::PgTypeTableFields(t));
    Fill(t);
    const auto original = Rows(t);
    // One statement a row, the last row left out: it alone stays.
    dbc::Dataset doomed = Select("select * from " + Table(t) + " where id < " +
                                 std::to_string(original.size()) + " order by id");
    const QByteArray text = Generated(&TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKeyFromDataset,
                                      doomed, t, everyColumn);
    EXPECT_EQ(RunPieces(text), std::vector<std::int64_t>(original.size() - 1, 1))
        << text.toStdString();
    EXPECT_EQ(Rows(t), (decltype(original){original.back()})) << text.toStdString();

    // One statement for every row: keyed by every column, and by the host address alone
    // (its values as one "in" list).
    for (const QByteArray &keys : {everyColumn, QByteArray(t.host) + '\n'}) {
      SCOPED_TRACE(keys.toStdString());
      Fill(t);
      dbc::Dataset all = Select("select * from " + Table(t) + " order by id");
      const QByteArray one =
          Generated(&TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKeySCFromDataset, all, t, keys);
      EXPECT_EQ(RunPieces(one),
                (std::vector<std::int64_t>{static_cast<std::int64_t>(original.size())}))
          << one.toStdString();
    }
  }
}

// Keyed by one column, a row's statement takes the rows that show its value in that
// column and no other: not the NULLs for an empty xml, tsvector or bit string, not a
// composite of NULL fields for a NULL, not another box of the same area.
TEST_F(RowStatementsOnPgTypes, DeleteKeyedByOneColumnRemovesTheRowsShowingItsValue) {
  for (const PgTypeTable &t : zelqo_test::PgTypeTables()) {
    SCOPED_TRACE(t.name);
    Fill(t);
    const auto cells = Rows(t);
    for (std::size_t c = 1; c < cells.front().size(); ++c) {
      const std::string name = t.columns[c - 1].name;
      SCOPED_TRACE(name);
      std::vector<std::int64_t> expected;
      std::int64_t notNull = 0;
      for (const auto &row : cells) {
        expected.push_back(std::count_if(cells.begin(), cells.end(),
                                         [&](const auto &aRow) { return aRow[c] == row[c]; }));
        notNull += row[c] != "<null>";
      }
      const QByteArray key = QByteArray::fromStdString(name + "\n");
      dbc::Dataset all = Select("select * from " + Table(t) + " order by id");
      const QByteArray text =
          Generated(&TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKeyFromDataset, all, t, key);
      EXPECT_EQ(RunEachAlone(text), expected) << text.toStdString();

      // The one-statement form over the rows that hold a value: none of the NULLs.
      dbc::Dataset values = Select("select * from " + Table(t) + " where " + name +
                                   " is distinct from null order by id");
      const QByteArray one =
          Generated(&TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKeySCFromDataset, values, t, key);
      EXPECT_EQ(RunEachAlone(one), (std::vector<std::int64_t>{notNull})) << one.toStdString();
    }
  }
}

}  // namespace
