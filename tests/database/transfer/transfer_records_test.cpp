/*
 * Checks the data transporter's plain data classes and one dataset helper, with no server
 * involved. It covers the defaults that new parameters and request objects start with, and shows
 * that destroying a response tears down the request it owns but leaves a borrowed data definition
 * untouched. It also shows that a data view takes state from an exchange only when their IDs
 * match, and that its clone drops timing and the abort link. The last test makes an empty copy of
 * a dataset, which keeps the fields but none of the rows.
 */
#include <gtest/gtest.h>

#include "SQL.Tasks.DataTransporter.classes.h"
#include "rdbms.utils.h"

namespace {

TEST(TransferRecords, NewObjectsHaveTheirDefaults) {
  TSQLTaskDataTransporterParameters p;
  EXPECT_EQ(p.TransporterType, TSQLTaskDataTransporterType::ttStream);
  EXPECT_EQ(p.Format, TSQLTaskDataTransporterFormat::tfSQLInsert);
  // Stream, Server and Database are created by the constructor, which is why ASSERT guards the
  // dereference on the next line; Dataset and DataDefinition start out empty.
  ASSERT_TRUE(p.Stream);
  EXPECT_TRUE(p.Stream->str().empty());
  EXPECT_FALSE(p.Dataset);
  EXPECT_EQ(p.DataDefinition, nullptr);
  ASSERT_TRUE(p.Server);
  ASSERT_TRUE(p.Database);
  TSQLTaskDataTransporterRequest r;
  // A request commits every 1000 rows unless it is told otherwise, and its DataView stays null
  // until one is attached.
  EXPECT_EQ(r.CommitRows, 1000);
  EXPECT_FALSE(r.DataView);
}

TEST(TransferRecords, FreeingAResponseFreesEverythingButTheDataDefinition) {
  TSQLTaskDataTransporterDataDefinition definition;  // the store's, outlives the request
  definition.DefinitionName = QStringLiteral("kept");
  {
    TSQLTaskDataTransporterResponse response;
    response.Request = std::make_unique<TSQLTaskDataTransporterRequest>();
    response.Request->Source = std::make_unique<TSQLTaskDataTransporterParameters>();
    response.Request->Source->Dataset = std::make_unique<dbc::Dataset>();
    response.Request->Target = std::make_unique<TSQLTaskDataTransporterParameters>();
    // Target only points at the stack-held definition, and the check after the block shows that
    // the response's teardown leaves that definition alone.
    response.Request->Target->DataDefinition = &definition;
    response.Request->DataView = std::make_unique<TSQLTaskDataTransporterDataView>(1, "s", "sh", "t", "th");
  }
  EXPECT_EQ(definition.DefinitionName, QStringLiteral("kept"));
}

TEST(TransferRecords, DataViewAssignAndClone) {
  TSQLTaskDataTransporterDataView view(7, "s", "sh", "t", "th");
  TSQLTaskDataTransporterDataExchange other(8);
  other.Status = TSQLTaskDataTransporterStatus::Progress;
  other.AbortJob = std::make_shared<std::atomic<bool>>(false);
  // The IDs differ (7 against 8), so Assign takes nothing: the status stays 0 and no abort link is
  // stored.
  view.Assign(other);
  EXPECT_EQ(view.Status, 0);
  EXPECT_FALSE(view.ptrAbortJob);

  TSQLTaskDataTransporterDataExchange same(7);
  same.Status = TSQLTaskDataTransporterStatus::Progress;
  same.RecordCount = 42;
  same.AbortJob = std::make_shared<std::atomic<bool>>(false);
  // With the matching ID 7, Assign takes the status (Progress, which reads back as 2), the record
  // count and the abort flag, so view.AbortJob() sets the flag it shares with same.
  view.Assign(same);
  EXPECT_EQ(view.Status, 2);
  EXPECT_EQ(view.RecordCount, 42);
  view.AbortJob();
  EXPECT_TRUE(same.AbortJob->load());

  view.Elapsedms = 900;
  // The clone keeps the ID and the record count, but it resets Elapsedms to 0 and carries no abort
  // link.
  auto clone = view.Clone();
  EXPECT_EQ(clone->ID, 7u);
  EXPECT_EQ(clone->RecordCount, 42);
  EXPECT_EQ(clone->Elapsedms, 0);
  EXPECT_FALSE(clone->ptrAbortJob);
  clone->AbortJob();  // no engine: nothing to do

  TSQLTaskDataTransporterDataView target(99, "", "", "", "");
  // Between two views no ID match is needed: target keeps its own ID 99 and gets no abort link,
  // yet it takes Elapsedms 900 and Source.
  target.Assign(view);
  EXPECT_EQ(target.ID, 99u);
  EXPECT_FALSE(target.ptrAbortJob);
  EXPECT_EQ(target.Elapsedms, 900);
  EXPECT_EQ(target.Source, QStringLiteral("s"));
  // Status 9 reads as Error, and a code with no name, such as 7, gives an empty string.
  EXPECT_EQ(TSQLTaskDataTransporterStatusText(9), QStringLiteral("Error"));
  EXPECT_EQ(TSQLTaskDataTransporterStatusText(7), QString());
}

TEST(RDBMSUtils, EmptyCopyKeepsTheStructure) {
  dbc::Dataset source({{"id", dbc::FieldType::ftAutoInc, 0, 0, 0, true, "serial"},
                       {"name", dbc::FieldType::ftWideString, 40, 0, 0, false, "varchar"}});
  source.append_int(0, 1);
  source.append_text(1, "a");
  source.commit_row();
  // The copy has the source's fields and none of its rows: the autoinc id comes back as ftLongWord
  // and is still required, and appending source row 0 shows the copy accepts the source's data.
  auto copy = TRDBMSUtils::CreateEmptyDataset(source);
  EXPECT_EQ(copy->row_count(), 0);
  ASSERT_EQ(copy->field_count(), 2);
  EXPECT_EQ(copy->field(0).data_type, dbc::FieldType::ftLongWord);
  EXPECT_TRUE(copy->field(0).required);
  EXPECT_EQ(copy->field(1).name, "name");
  EXPECT_EQ(copy->field(1).size, 40);
  copy->append_row_from(source, 0);
  EXPECT_EQ(copy->as_string(0, 1), "a");
}

}  // namespace
