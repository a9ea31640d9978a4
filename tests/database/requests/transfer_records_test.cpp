/*
 * Tests for the transfer records and one dataset utility. They check the defaults of new
 * parameters and requests, and that destroying a response frees what it owns while leaving the
 * data definition alone. They also check that a data view's Assign takes status and the abort job
 * only from an exchange with the same ID, and that Clone and view-to-view Assign copy some fields
 * while dropping others. The last test checks that an empty copy of a dataset keeps its field
 * structure but no rows.
 */
#include <gtest/gtest.h>

#include "execution/rdbms.utils.h"
#include "requests/SQL.Tasks.DataTransporter.classes.h"

#include <memory>
#include <sstream>

namespace {

TEST(TransferRecords, NewObjectsHaveTheirDefaults) {
  TSQLTaskDataTransporterParameters p;
  EXPECT_EQ(p.TransporterType, TSQLTaskDataTransporterType::ttStream);
  EXPECT_EQ(p.Format, TSQLTaskDataTransporterFormat::tfSQLInsert);
  ASSERT_TRUE(p.Stream);
  EXPECT_TRUE(p.Stream->str().empty());
  EXPECT_FALSE(p.Dataset);
  EXPECT_EQ(p.DataDefinition, nullptr);
  ASSERT_TRUE(p.Server);
  ASSERT_TRUE(p.Database);
  TSQLTaskDataTransporterRequest r;
  EXPECT_EQ(r.CommitRows, 1000);
  EXPECT_FALSE(r.DataView);
}

// Counting fakes: each one adds to a counter when it is destroyed, so the test
// sees every owned part of a response go, through the owners' own pointers.
struct Freed {
  int streams = 0;
  int requests = 0;
};

// A stringstream subclass, so it fits the parameters' Stream slot; the test counts how often the
// owner destroys one.
class CountingStream : public std::stringstream {
 public:
  explicit CountingStream(Freed &aFreed) : freed_(aFreed) {}
  ~CountingStream() override { ++freed_.streams; }

 private:
  Freed &freed_;
};

// Fits the response's Request slot, so freeing the response shows up in freed.requests.
class CountingRequest : public TSQLTaskDataTransporterRequest {
 public:
  explicit CountingRequest(Freed &aFreed) : freed_(aFreed) {}
  ~CountingRequest() override { ++freed_.requests; }

 private:
  Freed &freed_;
};

TEST(TransferRecords, FreeingAResponseFreesEverythingButTheDataDefinition) {
  Freed freed;
  auto definition = std::make_unique<TSQLTaskDataTransporterDataDefinition>();  // the store's
  definition->DefinitionName = QStringLiteral("kept");
  auto response = std::make_unique<TSQLTaskDataTransporterResponse>();
  response->Request = std::make_unique<CountingRequest>(freed);
  response->Request->Source = std::make_unique<TSQLTaskDataTransporterParameters>();
  response->Request->Source->Stream = std::make_unique<CountingStream>(freed);
  response->Request->Source->Dataset = std::make_unique<dbc::Dataset>();
  response->Request->Target = std::make_unique<TSQLTaskDataTransporterParameters>();
  response->Request->Target->Stream = std::make_unique<CountingStream>(freed);
  // Target gets only the raw address; the test's unique_ptr keeps ownership, so the definition
  // must outlive the response.
  response->Request->Target->DataDefinition = definition.get();
  response->Request->DataView = std::make_unique<TSQLTaskDataTransporterDataView>(1, "s", "sh", "t", "th");

  // Replacing a stream releases the one it held.
  response->Request->Target->Stream = std::make_unique<CountingStream>(freed);
  EXPECT_EQ(freed.streams, 1);

  // Streams reach 3: the one replaced earlier, plus the Source stream and the new Target stream.
  response.reset();
  EXPECT_EQ(freed.requests, 1);
  EXPECT_EQ(freed.streams, 3);  // both sides' streams, so both sides were freed
  // Left alone: the definition still reads (the address sanitizer catches a free).
  EXPECT_EQ(definition->DefinitionName, QStringLiteral("kept"));
}

TEST(TransferRecords, DataViewAssignAndClone) {
  TSQLTaskDataTransporterDataView view(7, "s", "sh", "t", "th");
  TSQLTaskDataTransporterDataExchange other(8);
  other.Status = TSQLTaskDataTransporterStatus::Progress;
  other.AbortJob = std::make_shared<dbc::JobAbort>();
  // IDs differ (7 against 8), so Status stays 0 and no abort job is taken.
  view.Assign(other);
  EXPECT_EQ(view.Status, 0);
  EXPECT_FALSE(view.ptrAbortJob);

  TSQLTaskDataTransporterDataExchange same(7);
  same.Status = TSQLTaskDataTransporterStatus::Progress;
  same.RecordCount = 42;
  same.AbortJob = std::make_shared<dbc::JobAbort>();
  // Same ID 7: Status Progress reads back as 2, RecordCount becomes 42, and the abort job is
  // shared, so the view's AbortJob aborts it.
  view.Assign(same);
  EXPECT_EQ(view.Status, 2);
  EXPECT_EQ(view.RecordCount, 42);
  view.AbortJob();
  EXPECT_TRUE(same.AbortJob->aborted());

  view.Elapsedms = 900;
  // Clone keeps ID and RecordCount but restarts Elapsedms at 0 and holds no abort job.
  auto clone = view.Clone();
  EXPECT_EQ(clone->ID, 7u);
  EXPECT_EQ(clone->RecordCount, 42);
  EXPECT_EQ(clone->Elapsedms, 0);
  EXPECT_FALSE(clone->ptrAbortJob);
  clone->AbortJob();  // no engine: nothing to do

  TSQLTaskDataTransporterDataView target(99, "", "", "", "");
  // Between views, Assign keeps the target's own ID 99 and copies timing and names, but not the
  // abort pointer.
  target.Assign(view);
  EXPECT_EQ(target.ID, 99u);
  EXPECT_FALSE(target.ptrAbortJob);
  EXPECT_EQ(target.Elapsedms, 900);
  EXPECT_EQ(target.Source, QStringLiteral("s"));
  // Status 9 gives "Error"; 7 gives an empty string.
  EXPECT_EQ(TSQLTaskDataTransporterStatusText(9), QStringLiteral("Error"));
  EXPECT_EQ(TSQLTaskDataTransporterStatusText(7), QString());
}

TEST(RDBMSUtils, EmptyCopyKeepsTheStructure) {
  dbc::Dataset source({{"id", dbc::FieldType::ftAutoInc, 0, 0, 0, true, "serial"},
                       {"name", dbc::FieldType::ftWideString, 40, 0, 0, false, "varchar"}});
  source.append_int(0, 1);
  source.append_text(1, "a");
  source.commit_row();
  // The copy has the source's fields and no rows; the auto-increment id comes back as ftLongWord,
  // still required, and sizes carry over.
  auto copy = TRDBMSUtils::CreateEmptyDataset(source);
  EXPECT_EQ(copy->row_count(), 0);
  ASSERT_EQ(copy->field_count(), 2);
  EXPECT_EQ(copy->field(0).data_type, dbc::FieldType::ftLongWord);
  EXPECT_TRUE(copy->field(0).required);
  EXPECT_EQ(copy->field(1).name, "name");
  EXPECT_EQ(copy->field(1).size, 40);
  // With the same field layout, a source row can be appended directly into the copy.
  copy->append_row_from(source, 0);
  EXPECT_EQ(copy->as_string(0, 1), "a");
}

}  // namespace
