// A transfer whose batch move lacks a side it cannot build ends as an error with its
// reason, in the last payload and in the answer, never as silence.
#include <gtest/gtest.h>

#include <QFile>

#include "dbclient/dbc.dataset.h"
#include "messaging/msg.h"
#include "support/full_disk.h"
#include "transfer/transfer_test_support.h"

namespace {

using TT = TSQLTaskDataTransporterType;
using TF = TSQLTaskDataTransporterFormat;

TEST(TransferRoads, ABatchMoveWithoutReaderOrWriterEndsAsAnErrorThatSaysWhy) {
  struct Case {
    TT source, target;
    TF targetFormat;
    const char *reason;
  } cases[] = {
      {TT::ttDataset, TT::ttStream, TF::tfFileCSV, "no writer"},
      {TT::ttDataset, TT::ttFile, TF::tfConnectionTable, "no writer"},
      {TT::ttStream, TT::ttDataset, TF::tfFileCSV, "no reader"},
  };
  auto queue = std::make_shared<msg::MessageQueue>();
  const msg::ThreadId progress = msg::register_thread(queue);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    auto source = std::make_unique<TSQLTaskDataTransporterParameters>();
    source->TransporterType = c.source;
    source->Format = TF::tfFileCSV;
    source->Dataset = std::make_unique<dbc::Dataset>();
    auto target = std::make_unique<TSQLTaskDataTransporterParameters>();
    target->TransporterType = c.target;
    target->Format = c.targetFormat;
    auto answer = transfer_test::RunTransfer(std::move(source), std::move(target), progress);
    EXPECT_FALSE(answer->Success);
    EXPECT_TRUE(answer->ErrMsg.contains(QLatin1String(c.reason))) << answer->ErrMsg.toStdString();
    std::unique_ptr<TSQLTaskDataTransporterDataExchange> last;
    msg::Message m;
    while (queue->pop(m))
      if (m.lParam == 3) last = m.take<TSQLTaskDataTransporterDataExchange>();
    ASSERT_TRUE(last) << "no end payload";
    EXPECT_EQ(last->Status, TSQLTaskDataTransporterStatus::Error);
    EXPECT_EQ(last->ErrMsg, answer->ErrMsg);
  }
  msg::unregister_thread(progress);
}

// An export on a full disk is an error with the system's reason, and the file that was
// there keeps its bytes: the text held back for the end is written before the file is
// replaced, not dropped.
TEST(TransferRoads, AnExportOnAFullDiskSaysWhyAndLeavesTheOldFile) {
  for (const auto kind : zelqo_test::FullDisk::Kinds()) {
    for (const TF format : {TF::tfFileCSV, TF::tfFileJSON}) {
      zelqo_test::FullDisk disk(kind);
      SCOPED_TRACE(std::string(disk.name()) + (format == TF::tfFileCSV ? ", CSV" : ", JSON"));
      const QString file = QString::fromStdString(disk.file("out.txt"));
      {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the last export\n");
      }
      auto source = std::make_unique<TSQLTaskDataTransporterParameters>();
      source->TransporterType = TT::ttDataset;
      source->Dataset = std::make_unique<dbc::Dataset>(std::vector<dbc::FieldDef>{
          {"id", dbc::FieldType::ftInteger, 0, 0, 0, false, ""}, {"name", dbc::FieldType::ftString, 0, 0, 0, false, ""}});
      for (int id = 1; id <= 50; ++id) {
        source->Dataset->append_int(0, id);
        source->Dataset->append_text(1, "customer " + std::to_string(id));
        source->Dataset->commit_row();
      }
      auto target = std::make_unique<TSQLTaskDataTransporterParameters>();
      target->TransporterType = TT::ttFile;
      target->Format = format;
      target->Filename = file;
      ASSERT_TRUE(disk.Fill()) << disk.error();
      auto answer = transfer_test::RunTransfer(std::move(source), std::move(target));
      disk.Free();
      EXPECT_FALSE(answer->Success);
      EXPECT_TRUE(answer->ErrMsg.contains(QString::fromStdString(disk.reason()))) << answer->ErrMsg.toStdString();
      QFile old(file);
      ASSERT_TRUE(old.open(QIODevice::ReadOnly));
      EXPECT_EQ(old.readAll(), "the last export\n");
    }
  }
}

}  // namespace
