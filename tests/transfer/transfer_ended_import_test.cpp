// How an import ends on the real engines. A failed import says how many rows the table
// received (those of the commits before the error stay), and a MariaDB table that does
// not roll back holds each row before the failing one once, never twice. An abort
// cancels the source query while the server still works on it, and ends "Aborted"
// with nothing written and no error; one aborted while it waited runs nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>

#include <thread>

#include "batchmove/batchmove.h"
#include "support/test_targets.h"
#include "transfer/transfer_test_support.h"

namespace {

using zelqo_test::Cells;
using zelqo_test::Engine;
using TF = TSQLTaskDataTransporterFormat;
using namespace std::chrono_literals;
namespace St = TSQLTaskDataTransporterStatus;

class EndedImport : public transfer_test::EngineTransferTest {
 protected:
  void SetUp() override {
    OpenEngine("ended.fdb");
    if (HasFatalFailure() || IsSkipped()) return;
    table_ = "ei_" + std::to_string(QCoreApplication::applicationPid());
    DropQuietly({table_});
  }
  void TearDown() override {
    if (conn_ && conn_->connected()) DropQuietly({table_});
  }

  QString Csv(const std::string &aText) {
    const QString file = QString::fromStdString(dir_.file("in.csv"));
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aText.data(), static_cast<qint64>(aText.size()));
    return file;
  }
  std::int64_t Count() { return Select("select count(*) from " + table_).as_int64(0, 0); }

  std::string table_;
  transfer_test::ProgressQueue progress_;
};

// 8,000 rows whose 7,800th repeats a key: the engine commits every 7,500 rows.
TEST_P(EndedImport, AFailedImportSaysHowManyRowsTheTableReceived) {
  Run("create table " + table_ + " (id integer not null primary key, v varchar(20))");
  std::string csv = "id,v\n";
  for (int i = 1; i <= 8000; ++i) csv += std::to_string(i == 7800 ? 5 : i) + ",v" + std::to_string(i) + "\n";
  auto in = transfer_test::RunTransfer(FileSide(TF::tfFileCSV, Csv(csv)), TableSide(table_), progress_.id());
  EXPECT_FALSE(in->Success);
  EXPECT_FALSE(in->Aborted);
  EXPECT_TRUE(in->ErrMsg.contains(QStringLiteral("\r\nRow 7800: "))) << in->ErrMsg.toStdString();
  EXPECT_TRUE(in->ErrMsg.endsWith(QStringLiteral("\r\nThe table received 7500 rows before the error; they stay in it.")))
      << in->ErrMsg.toStdString();
  EXPECT_EQ(Count(), 7500);
  auto payloads = progress_.Take();
  ASSERT_FALSE(payloads.empty());
  EXPECT_EQ(payloads.back()->Status, St::Error);
  EXPECT_EQ(payloads.back()->RecordCount, 7500) << "the monitor counts what the table kept";
  EXPECT_EQ(payloads.back()->ErrMsg, in->ErrMsg);

  SCOPED_TRACE("an error before the first commit");
  Run("delete from " + table_);
  auto early = transfer_test::RunTransfer(FileSide(TF::tfFileCSV, Csv("id,v\n1,a\n2,b\n1,c\n")), TableSide(table_));
  EXPECT_FALSE(early->Success);
  EXPECT_TRUE(early->ErrMsg.endsWith(QStringLiteral("\r\nThe table received none of the rows.")))
      << early->ErrMsg.toStdString();
  EXPECT_EQ(Count(), 0);
}

// The source query still runs (the server sleeps) when the abort comes: the statement
// is cancelled at once, not waited for.
TEST_P(EndedImport, AnAbortWhileTheSourceQueryRunsEndsAbortedAtOnceWithNothingWritten) {
  Run("create table " + table_ + " (id integer)");
  // Firebird names a derived table's columns in its alias.
  const std::string sleepy = std::string("select 1 as id from (") + GetParam().sleepSql + ") s" +
                             (GetParam().engine == Engine::FB ? " (n)" : "");
  std::unique_ptr<TSQLTaskDataTransporterResponse> response;
  std::shared_ptr<dbc::JobAbort> abort;
  auto source = QuerySide(sleepy);
  auto target = TableSide(table_);
  std::thread worker([&] {
    response = transfer_test::RunTransfer(std::move(source), std::move(target), progress_.id());
  });
  auto joined = qScopeGuard([&] {
    if (abort) abort->abort();
    worker.join();
  });
  // The run reports "Preparing", with its stop, before the query's first row.
  std::vector<std::unique_ptr<TSQLTaskDataTransporterDataExchange>> seen;
  QElapsedTimer waited;
  waited.start();
  while (!abort && waited.elapsed() < 20000) {
    for (auto &p : progress_.Take()) {
      if (p->Status == St::Preparing && p->AbortJob) abort = p->AbortJob;
      seen.push_back(std::move(p));
    }
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(abort) << "no payload offered a stop while the source query ran";
  std::this_thread::sleep_for(500ms);  // the server is well into its work
  QElapsedTimer stopped;
  stopped.start();
  abort->abort();
  joined.dismiss();
  worker.join();
  EXPECT_LT(stopped.elapsed(), 10000) << "the source query was waited for, not cancelled";
  ASSERT_TRUE(response);
  EXPECT_FALSE(response->Success);
  EXPECT_TRUE(response->Aborted);
  EXPECT_TRUE(response->ErrMsg.isEmpty()) << response->ErrMsg.toStdString();
  auto payloads = progress_.Take();
  ASSERT_FALSE(payloads.empty());
  EXPECT_EQ(payloads.back()->StatusStr, QStringLiteral("Aborted"));
  EXPECT_TRUE(payloads.back()->ErrMsg.isEmpty());
  EXPECT_EQ(Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, EndedImport, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         [](const auto &info) { return std::string(info.param.name); });

// MariaDB tables of engines without transactions keep what a failed statement wrote
// before its bad row: the rows before it are there once each, and the message says
// so. A table of InnoDB drops them all, as before.
class MariaDbEngines : public EndedImport {
 protected:
  // Rows 1..aRows as (id, v, t); row aBad has v = 8, which the check refuses, or a t
  // longer than the column, which a single row's statement refuses too.
  QString Rows(int aRows, int aBad, bool aTooLong) {
    std::string csv = "id,v,t\n";
    for (int i = 1; i <= aRows; ++i)
      csv += std::to_string(i) + "," + std::to_string(i == aBad && !aTooLong ? 8 : 100 + i) + "," +
             (i == aBad && aTooLong ? "toolong" : "ok") + "\n";
    return Csv(csv);
  }
  void CreateTable(const char *aEngine) {
    DropQuietly({table_});
    // No key: a row written twice would show as two.
    Run("create table " + table_ + " (id int, v int, t varchar(3), constraint ei_v check (v <> 8)) engine=" +
        aEngine);
  }
};

TEST_P(MariaDbEngines, ATableThatDoesNotRollBackHoldsEachRowBeforeTheFailingOneOnce) {
  struct Case {
    const char *engine;
    int rows, bad;
    bool tooLong;
    int kept;
    const char *error;
  };
  const Case cases[] = {
      {"MyISAM", 10, 8, false, 7, "\r\nRow 8: CONSTRAINT"},
      {"Aria", 10, 8, false, 7, "\r\nRow 8: CONSTRAINT"},
      {"MEMORY", 10, 8, false, 7, "\r\nRow 8: CONSTRAINT"},
      {"InnoDB", 10, 8, false, 0, "\r\nRow 8: CONSTRAINT"},
      // In the second statement of a thousand rows.
      {"MyISAM", 2500, 1800, false, 1799, "\r\nRow 1800: CONSTRAINT"},
      {"InnoDB", 2500, 1800, false, 0, "\r\nRow 1800: CONSTRAINT"},
      // Not cut to "too" with a warning, as a statement's later rows would be.
      {"MyISAM", 10, 8, true, 7, "\r\nRow 8: Data too long for column 't'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.engine) + " row " + std::to_string(c.bad) + (c.tooLong ? " too long" : ""));
    CreateTable(c.engine);
    auto in = transfer_test::RunTransfer(FileSide(TF::tfFileCSV, Rows(c.rows, c.bad, c.tooLong)), TableSide(table_));
    EXPECT_FALSE(in->Success);
    EXPECT_TRUE(in->ErrMsg.contains(QLatin1String(c.error))) << in->ErrMsg.toStdString();
    EXPECT_TRUE(in->ErrMsg.endsWith(
        c.kept ? QStringLiteral("\r\nThe table received %1 rows before the error; they stay in it.").arg(c.kept)
               : QStringLiteral("\r\nThe table received none of the rows.")))
        << in->ErrMsg.toStdString();
    EXPECT_EQ(Cells(Select("select count(*), count(distinct id), coalesce(min(id), 0), coalesce(max(id), 0) from " +
                           table_)),
              (std::vector<std::vector<std::string>>{
                  {std::to_string(c.kept), std::to_string(c.kept), c.kept ? "1" : "0", std::to_string(c.kept)}}));
  }
  {
    SCOPED_TRACE("through a view, whose engine cannot be told");
    CreateTable("MyISAM");
    const std::string view = table_ + "_v";
    DropQuietly({view}, "view");
    Run("create view " + view + " as select id, v, t from " + table_);
    auto dropView = qScopeGuard([&] { DropQuietly({view}, "view"); });
    auto in = transfer_test::RunTransfer(FileSide(TF::tfFileCSV, Rows(2500, 1800, false)), TableSide(view));
    EXPECT_TRUE(in->ErrMsg.contains(QStringLiteral("\r\nRow 1800: CONSTRAINT"))) << in->ErrMsg.toStdString();
    EXPECT_EQ(Cells(Select("select count(*), count(distinct id) from " + table_)),
              (std::vector<std::vector<std::string>>{{"1799", "1799"}}));
  }
  SCOPED_TRACE("every row arrives when none fails");
  CreateTable("MyISAM");
  auto all = transfer_test::RunTransfer(FileSide(TF::tfFileCSV, Rows(2500, 0, false)), TableSide(table_));
  EXPECT_TRUE(all->Success) << all->ErrMsg.toStdString();
  EXPECT_EQ(Count(), 2500);
}

// The writer makes the session strict for the run only: a connection it shares with
// others has its own mode again afterwards, whether the run ended well or not.
TEST_P(MariaDbEngines, TheSessionsModeIsGivenBackAfterTheRun) {
  CreateTable("MyISAM");
  const std::string mode = Select("select @@session.sql_mode").as_string(0, 0);
  for (int bad : {0, 5}) {
    SCOPED_TRACE(bad);
    bm::BatchMove move;
    bm::TextLayout layout;
    layout.format = bm::RecordFormat::Custom;
    auto reader = std::make_unique<bm::TextReader>(Rows(20, bad, false), layout);
    reader->GuessFormat();
    move.reader = std::move(reader);
    move.writer = std::make_unique<bm::TableWriter>(*conn_, QString::fromStdString(table_));
    if (bad) EXPECT_THROW(move.Execute(), dbc::Error);
    else EXPECT_NO_THROW(move.Execute());
    EXPECT_EQ(Select("select @@session.sql_mode").as_string(0, 0), mode);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, MariaDbEngines, ::testing::Values(zelqo_test::kEngineCases[1]),
                         [](const auto &info) { return std::string(info.param.name); });

// A transfer the user aborted while it waited in the queue runs nothing of itself:
// the query that would draw a sequence value is never sent.
class QueuedAbort : public EndedImport {};

TEST_P(QueuedAbort, ATransferAbortedBeforeItRunsSendsNothing) {
  const std::string sequence = table_ + "_s";
  DropQuietly({sequence}, "sequence");
  Run("create sequence " + sequence);
  auto dropSequence = qScopeGuard([&] { DropQuietly({sequence}, "sequence"); });
  Run("create table " + table_ + " (id bigint)");
  auto response = std::make_unique<TSQLTaskDataTransporterResponse>();
  response->Request = std::make_unique<TSQLTaskDataTransporterRequest>();
  response->Request->Source = QuerySide("select nextval('" + sequence + "') as id");
  response->Request->Target = TableSide(table_);
  response->Request->NotificationThreadID = progress_.id();
  response->Request->DataView = std::make_unique<TSQLTaskDataTransporterDataView>(3, "", "", "", "");
  response->Request->DataView->ptrAbortJob = std::make_shared<dbc::JobAbort>();
  response->Request->DataView->ptrAbortJob->abort();
  TSQLTaskDataTransporter engine;
  engine.Execute(*response->Request, *response);
  EXPECT_TRUE(response->Aborted);
  EXPECT_TRUE(response->ErrMsg.isEmpty());
  auto payloads = progress_.Take();
  ASSERT_EQ(payloads.size(), 2u) << "the start and the end";
  EXPECT_EQ(payloads.back()->ID, 3u);
  EXPECT_EQ(payloads.back()->StatusStr, QStringLiteral("Aborted"));
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Select("select nextval('" + sequence + "')").as_int64(0, 0), 1) << "the source query never ran";
}

INSTANTIATE_TEST_SUITE_P(Engines, QueuedAbort, ::testing::Values(zelqo_test::kEngineCases[0]),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
