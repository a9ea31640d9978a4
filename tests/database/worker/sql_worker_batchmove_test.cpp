// The worker's batch move (1552): a table read on the worker's own connection goes
// to a ";"-separated file with its header, the window sees the new row and its end,
// and a task without a reader ends its row as an error.
#include <gtest/gtest.h>

#include <QFile>

#include "database/worker/sql_worker_fixture.h"
#include "requests/SQL.Tasks.DataTransporter.classes.h"

namespace sqlworker_test {

namespace {
// The worker's messages for one task, up to its ready notice.
std::vector<msg::Message> RunTask(msg::QueueWindow &aWindow, msg::ThreadId aWorker,
                                  std::unique_ptr<TrdbmsSQLIPCBatchMove> aTask) {
  aTask->RequestHandle = aWindow.handle();
  std::unique_ptr<msg::Payload> payload = std::move(aTask);
  EXPECT_TRUE(msg::post_thread(aWorker, WM_SQLIPC_BATCHMOVE, 0, 0, std::move(payload)));
  std::vector<msg::Message> got;
  msg::Message m;
  while (aWindow.next(m, 60s)) {
    const bool ready = m.msg == WM_SQLIPC_STATE && m.lParam == 0;
    got.push_back(std::move(m));
    if (ready) break;
  }
  return got;
}
}  // namespace

TEST_P(Worker, BatchMoveWritesATableToAFileAndReportsToTheWindow) {
  const QString table = Unique("bm_src");
  Query(QStringLiteral("drop table ") + table);
  auto made = Query(QStringLiteral("create table %1 (id integer, name varchar(20))").arg(table));
  ASSERT_TRUE(made && made->Success) << (made ? made->ErrorMessage.toStdString() : "");
  Query(QStringLiteral("insert into %1 values (1, 'a;b')").arg(table));
  Query(QStringLiteral("insert into %1 values (2, 'plain')").arg(table));

  const QString file = QString::fromStdString(dir_.file("bm.csv"));
  auto task = std::make_unique<TrdbmsSQLIPCBatchMove>();
  task->fID = 7;
  auto reader = std::make_unique<TrdbmsBatchMoveTableReader>();
  reader->fTablename = GetParam().engine == Engine::FB ? table.toUpper() : table;
  task->fReader = std::move(reader);
  auto writer = std::make_unique<TrdbmsBatchMoveCSVWriter>();
  writer->fFileName = file;
  task->fWriter = std::move(writer);
  const std::vector<msg::Message> got = RunTask(window_, worker_, std::move(task));
  Query(QStringLiteral("drop table ") + table);

  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[1].msg, 0x504u);
  EXPECT_EQ(got[1].lParam, 0);
  auto *last = dynamic_cast<TSQLTaskDataTransporterDataExchange *>(got[got.size() - 2].object.get());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->ID, 7u);
  EXPECT_EQ(last->StatusStr, QStringLiteral("Done"));
  EXPECT_EQ(last->RecordCount, 2);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray header = GetParam().engine == Engine::FB ? "ID;NAME\n" : "id;name\n";
  EXPECT_EQ(f.readAll(), header + "1;\"a;b\"\n2;plain\n");
}

TEST_P(Worker, BatchMoveWithoutReaderEndsAsAnErrorThatSaysSo) {
  auto task = std::make_unique<TrdbmsSQLIPCBatchMove>();
  auto writer = std::make_unique<TrdbmsBatchMoveCSVWriter>();
  writer->fFileName = QString::fromStdString(dir_.file("none.csv"));
  task->fWriter = std::move(writer);
  const std::vector<msg::Message> got = RunTask(window_, worker_, std::move(task));
  ASSERT_EQ(got.size(), 4u);  // busy, the new row, its end, ready
  EXPECT_EQ(got[1].msg, 0x504u);
  EXPECT_EQ(got[1].lParam, 0);
  auto *end = dynamic_cast<TSQLTaskDataTransporterDataExchange *>(got[2].object.get());
  ASSERT_TRUE(end);
  EXPECT_EQ(end->StatusStr, QStringLiteral("Error"));
  EXPECT_TRUE(end->ErrMsg.contains(QStringLiteral("no reader"))) << end->ErrMsg.toStdString();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir_.file("none.csv"))));
}

}  // namespace sqlworker_test
