// A JSON file written by an export reads back into the same rows: the value table of
// each engine goes out to JSON and back into a table of the same shape.
#include <gtest/gtest.h>

#include "support/test_names.h"
#include "transfer/value_table.h"

namespace {

using TF = TSQLTaskDataTransporterFormat;

class JsonTypes : public transfer_test::ValueTableTest {};

// CSV and a move from table to table go the same way, so a value that only the table
// writer turns (BIT, YEAR) is tried on every road into a table.
TEST_P(JsonTypes, AnExportReadsBackIntoTheSameRows) {
  for (const TF format : {TF::tfFileJSON, TF::tfFileCSV}) {
    SCOPED_TRACE(format == TF::tfFileJSON ? "JSON" : "CSV");
    Run("delete from " + dst_);
    const QString file = QString::fromStdString(dir_.file(format == TF::tfFileJSON ? "rows.json" : "rows.csv"));
    auto out = transfer_test::RunTransfer(QuerySide(Ordered(src_)), FileSide(format, file));
    ASSERT_TRUE(out->Success) << out->ErrMsg.toStdString();

    auto in = transfer_test::RunTransfer(FileSide(format, file), TableSide(dst_));
    ASSERT_TRUE(in->Success) << in->ErrMsg.toStdString();

    Compare();
  }
  SCOPED_TRACE("table to table");
  Run("delete from " + dst_);
  auto moved = transfer_test::RunTransfer(TableSide(src_), TableSide(dst_));
  ASSERT_TRUE(moved->Success) << moved->ErrMsg.toStdString();
  Compare();
}

INSTANTIATE_TEST_SUITE_P(Engines, JsonTypes, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

}  // namespace
