// A transfer whose batch move lacks a side it cannot build ends as an error with its
// reason, in the last payload and in the answer, never as silence.
#include <gtest/gtest.h>

#include "messaging/msg.h"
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

}  // namespace
