// The manager and its workers on PostgreSQL: a submitted export shows up at a
// registered monitor, runs to its end and is answered to the window that asked;
// an abort ends it "Aborted"; a failing write ends "Error" with its text; a failing
// request never ends its worker.
#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>

#include <functional>

#include "support/source_gate.h"
#include "support/test_targets.h"
#include "transporter/SQL.Tasks.DataTransporter.Mngr.h"

namespace {

using namespace std::chrono_literals;
using TT = TSQLTaskDataTransporterType;
using TF = TSQLTaskDataTransporterFormat;

// Tests the transfer manager only through the messages it sends. SetUp registers a monitor window
// that receives row views and progress payloads, and a second window receives each final response.
// A test submits a request built by Export, gets the new transfer's ID from NewRow, follows that
// ID with RunToEnd until a payload reaches Done or later, and then reads the response with Answer.
// Each helper consumes messages from its own queue, so NewRow has to run before RunToEnd, which
// drops row-view messages. DescribeParameters is checked on its own, without any worker.
class TransferManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // Payloads come every 50 ms instead of every 1000 ms, so a transfer sends Progress payloads
    // quickly; TearDown restores 1000.
    TSQLTaskDataTransporter::ReportIntervalMs() = 50;
    RegisterDataTransporterViewer(monitor_.handle());
    msg::Message m;
    // Registering sends the view list at once, and reading it here keeps it from being taken for a
    // later message.
    ASSERT_TRUE(monitor_.next(m, 5s));
    ASSERT_EQ(m.msg, WM_DATATRANSPORTER_VIEW_LIST);
  }
  void TearDown() override {
    RegisterDataTransporterViewer(monitor_.handle(), false);
    TSQLTaskDataTransporter::ReportIntervalMs() = 1000;
  }

  // An export of a PostgreSQL query to a file.
  std::unique_ptr<TSQLTaskDataTransporterRequest> Export(const QString &aSQL, const QString &aFile,
                                                         TF aFormat = TF::tfFileCSV) {
    auto r = std::make_unique<TSQLTaskDataTransporterRequest>();
    // The response goes to answers_, not to the monitor, so Answer and RunToEnd never consume each
    // other's messages.
    r->RequestHandler = answers_.handle();
    r->Source = std::make_unique<TSQLTaskDataTransporterParameters>();
    r->Source->TransporterType = TT::ttRawSQL;
    zelqo_test::FillTestTarget("PG", *r->Source->Server, *r->Source->Database);
    r->Source->SQL = aSQL;
    r->Target = std::make_unique<TSQLTaskDataTransporterParameters>();
    r->Target->TransporterType = TT::ttFile;
    r->Target->Format = aFormat;
    r->Target->Filename = aFile;
    return r;
  }

  std::unique_ptr<TSQLTaskDataTransporterResponse> Answer() {
    msg::Message m;
    // Any other message, or 60 s without one, gives nullptr, so the test's ASSERT fails instead of
    // hanging.
    if (!answers_.next(m, 60s) || m.msg != WM_DATATRANSPORTER_RESPONSE) return nullptr;
    return m.take<TSQLTaskDataTransporterResponse>();
  }

  // The monitor's messages up to the end payload of transfer aID; the last payload.
  // aSeen sees every payload of the transfer before that.
  std::unique_ptr<TSQLTaskDataTransporterDataExchange> RunToEnd(
      std::uint32_t aID, const std::function<void(const TSQLTaskDataTransporterDataExchange &)> &aSeen = {}) {
    msg::Message m;
    while (monitor_.next(m, 60s)) {
      // lParam 1 marks a payload; row views (lParam 0) are dropped here.
      if (m.msg != WM_DATATRANSPORTER_VIEW_UPDATE || m.lParam != 1) continue;
      auto x = m.take<TSQLTaskDataTransporterDataExchange>();
      if (!x || x->ID != aID) continue;
      // Done and every status after it end the run, and that last payload is returned without
      // going to aSeen.
      if (x->Status >= TSQLTaskDataTransporterStatus::Done) return x;
      if (aSeen) aSeen(*x);
    }
    return nullptr;
  }

  // After 10 s with no row view this returns 0, which the tests' checks treat as failure.
  std::uint32_t NewRow() {
    msg::Message m;
    while (monitor_.next(m, 10s))
      if (m.msg == WM_DATATRANSPORTER_VIEW_UPDATE && m.lParam == 0)
        if (auto v = m.take<TSQLTaskDataTransporterDataView>()) return v->ID;
    return 0;
  }

  zelqo_test::TempDir dir_;
  msg::QueueWindow monitor_, answers_;
};

TEST_F(TransferManager, ExportRunsToDoneAndIsAnswered) {
  const QString file = QString::fromStdString(dir_.file("out.csv"));
  ASSERT_TRUE(SubmitDataTransporterRequest(Export(QStringLiteral("select g as n from generate_series(1, 2500) g"), file)));
  const std::uint32_t id = NewRow();
  ASSERT_NE(id, 0u);
  auto last = RunToEnd(id);
  ASSERT_TRUE(last);
  auto answer = Answer();
  ASSERT_TRUE(answer);
  // A failed answer whose text mentions connecting goes to ZELQO_SERVER_UNREACHABLE instead of
  // failing the checks below.
  if (!answer->Success && answer->ErrMsg.contains(QStringLiteral("connect")))
    ZELQO_SERVER_UNREACHABLE("PG", answer->ErrMsg.toStdString());
  EXPECT_TRUE(answer->Success) << answer->ErrMsg.toStdString();
  EXPECT_EQ(last->StatusStr, QStringLiteral("Done"));
  EXPECT_EQ(last->RecordCount, 2500);
  EXPECT_EQ(answer->Request->DataView->ID, id);
  // The view names the target by its file name, without the directory.
  EXPECT_EQ(answer->Request->DataView->Target, QStringLiteral("out.csv"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // One line per row plus one more: 2,500 rows give 2,501 newlines.
  EXPECT_EQ(f.readAll().count('\n'), 2501);
}

TEST_F(TransferManager, AbortEndsAbortedAndKeepsTheOldFile) {
  const QString file = QString::fromStdString(dir_.file("old.csv"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kept\n");
  }
  // The source stops after its first 5,000 rows until the abort has been asked for.
  std::unique_ptr<zelqo_test::SourceGate> gate;
  try {
    gate = std::make_unique<zelqo_test::SourceGate>();
  } catch (const dbc::Error &e) {
    ZELQO_SERVER_UNREACHABLE("PG", e.message());
  }
  ASSERT_TRUE(SubmitDataTransporterRequest(Export(gate->Query(10000, 5000), file)));
  const std::uint32_t id = NewRow();
  std::shared_ptr<dbc::JobAbort> abort;
  bool ended = false;
  // Whatever fails below, the export ends before the next test starts.
  auto stop = qScopeGuard([&] {
    if (ended) return;
    if (abort) abort->abort();
    gate->Open();
    RunToEnd(id);
  });
  auto last = RunToEnd(id, [&](const TSQLTaskDataTransporterDataExchange &x) {
    // Only the first Progress payload that carries an abort handle acts; after that, abort is set
    // and later payloads return at once.
    if (abort || x.Status != TSQLTaskDataTransporterStatus::Progress || !x.AbortJob) return;
    abort = x.AbortJob;
    // The abort is requested before the gate opens, so the rows held behind the gate are read only
    // after the abort.
    abort->abort();
    gate->Open();
  });
  // This is set before the ASSERT so the guard does not wait a second time for an end that has
  // already come.
  ended = last != nullptr;
  ASSERT_TRUE(last);
  EXPECT_EQ(last->StatusStr, QStringLiteral("Aborted"));
  EXPECT_LE(last->RecordCount, 5000) << "the rows after the abort are not written";
  auto answer = Answer();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->Success);
  // An abort fails without any message, unlike the Error cases.
  EXPECT_TRUE(answer->ErrMsg.isEmpty());
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The old file keeps its bytes because the export never replaced it.
  EXPECT_EQ(f.readAll(), QByteArray("kept\n"));
}

TEST_F(TransferManager, FailuresEndInErrorAndTheWorkerLivesOn) {
  struct Case {
    const char *what;
    QString sql, file;
    TF format;
    const char *error;
  };
  // Each expected text is checked as a prefix of the answer, and its parts are joined by "\r\n".
  const Case cases[] = {
      {"unwritable file", QStringLiteral("select 1 as n"), QStringLiteral("/nonexistent-dir/x.csv"), TF::tfFileCSV,
       "Error after reading line 0\r\nCannot create file"},
      {"failing query", QStringLiteral("select * from no_such_table_here"), QString::fromStdString(dir_.file("q.csv")),
       TF::tfFileCSV, "Error after reading line 0\r\n"},
      {"update statements", QStringLiteral("select 1 as n"), QString::fromStdString(dir_.file("u.sql")),
       TF::tfSQLUpdate, "Only INSERT statements"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SubmitDataTransporterRequest(Export(c.sql, c.file, c.format)));
    // If NewRow returns 0, RunToEnd waits 60 s and returns nullptr, and the ASSERT below fails.
    auto last = RunToEnd(NewRow());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Status, TSQLTaskDataTransporterStatus::Error);
    auto answer = Answer();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->Success);
    EXPECT_TRUE(answer->ErrMsg.startsWith(QLatin1String(c.error))) << answer->ErrMsg.toStdString();
    EXPECT_EQ(last->ErrMsg, answer->ErrMsg);
  }
  // The update format is refused before the file is created.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(dir_.file("u.sql"))));
  // The same workers still serve.
  ASSERT_TRUE(SubmitDataTransporterRequest(
      Export(QStringLiteral("select 1 as n"), QString::fromStdString(dir_.file("after.csv")))));
  auto last = RunToEnd(NewRow());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->StatusStr, QStringLiteral("Done"));
  auto answer = Answer();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->Success);
}

TEST(TransferDescribe, TextsAndHintsOfEachSide) {
  struct Case {
    TT kind;
    TF format;
    const char *text, *hint;
  };
  // The hint is empty for a stream; a file shows its name as text and its path as hint; a
  // connection side with the CSV format gives empty text and an empty hint.
  const Case cases[] = {
      {TT::ttRawSQL, TF::tfSQLInsert, "SQL command", "SQL command from srv / db"},
      {TT::ttStream, TF::tfSQLInsert, "As Insert", ""},
      {TT::ttStream, TF::tfSQLDeleteSingleCondition, "As Delete", ""},
      {TT::ttStream, TF::tfFileFixed, "Fixed File", ""},
      {TT::ttConnection, TF::tfConnectionTable, "orders", "orders@srv / db"},
      {TT::ttConnection, TF::tfConnectionQuery, "SQL Command", "SQL command from srv / db"},
      {TT::ttFile, TF::tfFileJSON, "out.json", "/tmp/x/out.json"},
      {TT::ttDataset, TF::tfSQLInsert, "Dataset", "Custom dataset"},
      {TT::ttConnection, TF::tfFileCSV, "", ""},
  };
  for (const Case &c : cases) {
    TSQLTaskDataTransporterParameters p;
    p.TransporterType = c.kind;
    p.Format = c.format;
    // Every field is set for each case even though each kind reads only some of them, so the case
    // alone chooses what is described.
    p.Server->SetName(QStringLiteral("srv"));
    p.Database->Name = QStringLiteral("db");
    p.Tablename = QStringLiteral("orders");
    p.Filename = QStringLiteral("/tmp/x/out.json");
    QString text, hint;
    DescribeParameters(p, text, hint);
    EXPECT_EQ(text, QLatin1String(c.text));
    EXPECT_EQ(hint, QLatin1String(c.hint));
  }
}

}  // namespace
