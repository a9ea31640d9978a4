// The transfer monitor and the data-migration wizard offscreen, and an export from a
// query editor on PostgreSQL followed in the monitor to its end.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QThread>
#include <QComboBox>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

#include "app/application.dialogs.h"
#include "dialogs/frm.parameters.h"
#include "editor/frame.queryeditor.h"
#include "support/source_gate.h"
#include "support/test_servers.h"
#include "support/test_targets.h"
#include "transferwindows/frame.DataProvider.h"
#include "transferwindows/frm.DataMigration.Wizard.h"
#include "transferwindows/frm.DataTransporter.Viewer.h"
#include "transferwindows/workspace.transfers.h"
#include "transporter/SQL.Tasks.DataTransporter.Mngr.h"
#include "workspace/workspace_test_support.h"

using workspace_test::PumpUntil;

namespace {

namespace St = TSQLTaskDataTransporterStatus;
using DS = TDataTransporterDataSource;

// Message boxes answer by a given button and record their texts.
struct Boxes {
  // The runner records each box's text and answers aAnswer without showing the box; the runner it
  // replaces is kept in previous. The lambda captures this, so a Boxes must stay where it was
  // built until it is destroyed.
  explicit Boxes(int aAnswer) {
    previous = SetMessageDialogRunner([this, aAnswer](QMessageBox &box) {
      texts << box.text();
      return aAnswer;
    });
  }
  ~Boxes() { SetMessageDialogRunner(previous); }
  QStringList texts;
  TMessageDialogRunner previous;
};

// A monitor row with the given ID and status, reading "SQL command" as source and "out.csv" as
// target; the status text comes from the same helper the program uses, so the Status column can be
// checked against it.
std::unique_ptr<TSQLTaskDataTransporterDataView> View(std::uint32_t aID, std::int16_t aStatus) {
  auto v = std::make_unique<TSQLTaskDataTransporterDataView>(aID, QStringLiteral("SQL command"), QString(),
                                                             QStringLiteral("out.csv"), QString());
  v->Status = aStatus;
  v->StatusStr = TSQLTaskDataTransporterStatusText(aStatus);
  return v;
}

// The message is handled at once through ProcessMessage, without the event queue. As with the
// manager, lParam 0 carries a row (a data view) and lParam 1 carries a progress payload.
void Post(TfrmDataTransporterViewer &aMonitor, std::int64_t aLParam, std::unique_ptr<msg::Payload> aObject) {
  msg::Message m;
  m.msg = WM_DATATRANSPORTER_VIEW_UPDATE;
  m.lParam = aLParam;
  m.object = std::move(aObject);
  aMonitor.ProcessMessage(m);
}

// The text the grid shows in that cell, read from the model's DisplayRole.
QString Cell(TfrmDataTransporterViewer &aMonitor, int aRow, int aColumn) {
  return aMonitor.DataSource().data(aMonitor.DataSource().index(aRow, aColumn), Qt::DisplayRole).toString();
}

TEST(TransferMonitor, RowsFollowViewsAndPayloads) {
  TfrmDataTransporterViewer monitor;
  Post(monitor, 0, View(1, St::Preparing));
  EXPECT_TRUE(monitor.isVisible()) << "a new transfer shows the monitor";
  monitor.close();
  EXPECT_FALSE(monitor.isVisible()) << "closing only hides";
  // A payload of an unknown transfer changes no row but counts.
  const int before = monitor.ChangesCount();
  auto stranger = std::make_unique<TSQLTaskDataTransporterDataExchange>(99);
  stranger->Status = St::Done;
  Post(monitor, 1, std::move(stranger));
  EXPECT_EQ(monitor.ChangesCount(), before + 1);
  ASSERT_EQ(monitor.DataSource().List().size(), 1u);
  EXPECT_EQ(monitor.DataSource().List()[0]->Status, St::Preparing);
  // A view whose ID has a row updates that row.
  auto again = View(1, St::Progress);
  again->RecordCount = 1234567;
  again->RecordPerSec = 1500;
  Post(monitor, 0, std::move(again));
  ASSERT_EQ(monitor.DataSource().List().size(), 1u);
  monitor.tmGridRefreshTimer();
  // The refresh applies the pending changes and sets the change count back to 0.
  EXPECT_EQ(monitor.ChangesCount(), 0);
  // The locale is fixed to en-US so the separators are known: 1234567 reads "1,234,567",
  // right-aligned to 12 characters, and 1500 rows a second reads "1.5k/s", padded to 15. The C
  // locale is set again afterwards so later tests do not inherit it.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(Cell(monitor, 0, DS::colStatus), QStringLiteral("Progress"));
  EXPECT_EQ(Cell(monitor, 0, DS::colStart), QStringLiteral("---"));
  EXPECT_EQ(Cell(monitor, 0, DS::colCount), QStringLiteral("   1,234,567"));
  EXPECT_EQ(Cell(monitor, 0, DS::colRate), QStringLiteral("         1.5k/s"));
  QLocale::setDefault(QLocale::c());
  // The worker's busy notice shows a hidden monitor again.
  msg::Message busy;
  busy.msg = WM_DATATRANSPORTER_STATUS;
  busy.lParam = 1;
  monitor.ProcessMessage(busy);
  EXPECT_TRUE(monitor.isVisible());
}

// A transfer that has not ended can be aborted in every state, also while its source
// query runs before the first row ("Preparing"); a row that carries no stop offers none.
TEST(TransferMonitor, ActionCellAbortsRunningAndClearsEndedRows) {
  // action is what DS::ActionOf gives for the row: 0 for Abort, 1 for Clear, -1 for none. The grid
  // draws a picture in the action cell only when action is 0 or more.
  struct Case {
    std::int16_t status;
    bool stop;  // the row carries the transfer's stop
    int action;
    int answer;
    const char *box;  // the first box's text; "" when none shows
    bool abortWritten, rowCleared;
  };
  const Case cases[] = {
      {St::Progress, true, 0, mrYes, "Abort Job? (ID=1)", true, false},
      {St::Progress, true, 0, mrNo, "Abort Job? (ID=1)", false, false},
      {St::Preparing, true, 0, mrYes, "Abort Job? (ID=1)", true, false},
      {St::Finishing, true, 0, mrYes, "Abort Job? (ID=1)", true, false},
      {St::Aborted, true, 1, mrYes, "Clear Job? (ID=1)", false, true},
      {St::Done, true, 1, mrNo, "Clear Job? (ID=1)", false, false},
      {St::Error, true, 1, mrYes, "Clear Job? (ID=1)", false, true},
      {St::Progress, false, -1, mrYes, "", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.status);
    TfrmDataTransporterViewer monitor;
    auto view = View(1, c.status);
    // The flag is made in every case but attached only when stop is set, so a row without it must
    // leave the flag unaborted.
    auto flag = std::make_shared<dbc::JobAbort>();
    if (c.stop) view->ptrAbortJob = flag;
    EXPECT_EQ(DS::ActionOf(*view), c.action);
    Post(monitor, 0, std::move(view));
    monitor.tmGridRefreshTimer();
    const QModelIndex cell = monitor.DataSource().index(0, DS::colAction);
    EXPECT_EQ(monitor.DataSource().data(cell, Qt::DecorationRole).isValid(), c.action >= 0) << "the action's picture";
    // The boxes are caught only from here on, so only the click's own question is recorded;
    // texts.value(0) is an empty string when no box showed, which matches a case's "".
    Boxes boxes(c.answer);
    monitor.grdDataTransportTVCellClick(monitor.DataSource().index(0, DS::colAction));
    EXPECT_EQ(boxes.texts.value(0), QLatin1String(c.box));
    EXPECT_EQ(flag->aborted(), c.abortWritten);
    EXPECT_EQ(monitor.DataSource().List().empty(), c.rowCleared);
  }
  // Abort on an aborted row and Clear on a running one only say why not.
  TfrmDataTransporterViewer monitor;
  // Rows keep the order they were posted in, so list[0] is ID 5 (Aborted) and list[1] is ID 6
  // (Progress).
  Post(monitor, 0, View(5, St::Aborted));
  Post(monitor, 0, View(6, St::Progress));
  monitor.tmGridRefreshTimer();
  auto &list = monitor.DataSource().List();
  Boxes boxes(mrYes);
  monitor.grdDataTransportTVCellClick(monitor.DataSource().index(0, DS::colStatus));
  EXPECT_TRUE(boxes.texts.isEmpty()) << "only the action column counts";
  monitor.Abort(*list[0]);
  monitor.Clear(*list[1]);
  EXPECT_EQ(boxes.texts, QStringList({QStringLiteral("Job already aborted (ID = 5)"),
                                      QStringLiteral("Job in progress (ID = 6)")}));
  EXPECT_EQ(list.size(), 2u);
}

TEST(DataMigrationWizard, FormatListShowsSeparatorsOnlyForSeparatedValues) {
  TfrmDataMigrationWizard wizard;
  EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Data migration Wizard"));
  auto *src = wizard.findChild<TframeDataProvider *>(QStringLiteral("frameProviderSrc"));
  auto *trg = wizard.findChild<TframeDataProvider *>(QStringLiteral("frameProviderTrg"));
  ASSERT_TRUE(src && trg);
  EXPECT_EQ(src->edtProviderList->currentText(), QStringLiteral("Text file"));
  EXPECT_EQ(src->edtFileRowSeparator->currentText(), QStringLiteral("{cr}"));
  // Index 0 is the only format that shows the separators. The loop ends on 0, so the frame is left
  // with them shown.
  for (int format : {1, 2, 3, 0}) {
    src->edtFileFormat->setCurrentIndex(format);
    const bool shown = format == 0;
    EXPECT_EQ(!src->edtFileFieldSeparator->isHidden(), shown) << format;
    EXPECT_EQ(!src->lblFileFieldSeparator->isHidden(), shown) << format;
    EXPECT_EQ(!src->edtFileRowSeparator->isHidden(), shown) << format;
    EXPECT_EQ(!src->lblFileRowSeparator->isHidden(), shown) << format;
  }
  // Provider index 2 turns only the source frame's settings card to pnlAPI.
  src->edtProviderList->setCurrentIndex(2);
  EXPECT_EQ(src->cardPanelProviderSettings->currentWidget(), src->pnlAPI);
  EXPECT_EQ(trg->cardPanelProviderSettings->currentWidget(), trg->pnlFileSystem) << "the frames are independent";
  bool shown = false;
  // The runner stands in for showing the wizard and notes which page it opens on; the runner it
  // replaced is put back before the check.
  auto previous = SetDataMigrationWizardRunner([&](TfrmDataMigrationWizard &w) {
    shown = w.pgDataMIgrationWizard->currentWidget() == w.tsDataMIgrationWizardSource;
  });
  ShowDataMigrationWizard();
  SetDataMigrationWizardRunner(previous);
  EXPECT_TRUE(shown);
}

// From the query editor's "Export > To file > As CSV" to a row of the monitor.
TEST(TransferMonitorOnPostgres, EditorExportRunsToDoneAndAbortEndsALongOne) {
  // Progress is reported every 100 ms so that the waits below end quickly; the end of the test
  // sets 1000 again.
  TSQLTaskDataTransporter::ReportIntervalMs() = 100;
  zelqo_test::TempDir dir;
  TfrmDataTransporterViewer monitor;
  TframeQueryEditor editor;
  TrdbmsConnectionParams_Server server;
  TrdbmsConnectionParams_Database db;
  zelqo_test::FillTestTarget("PG", server, db);
  editor.BindData(server, db);
  // The editor's export requests go to the real transfer manager.
  auto submitter = SetWorkspaceTransferSubmitter(
      [](std::unique_ptr<TSQLTaskDataTransporterRequest> r) { SubmitDataTransporterRequest(std::move(r)); });
  QString file;
  // file is captured by reference, so each export takes the name set just before it, and the
  // dialog is accepted.
  auto runner = SetParametersDialogRunner([&](TfrmParameters &dialog) {
    dialog.edtFilename->setText(file);
    return int(QDialog::Accepted);
  });
  // Refreshes the grid before reading the row's status; gives an empty string while the row does
  // not exist yet.
  auto statusOf = [&](std::size_t aRow) -> QString {
    monitor.tmGridRefreshTimer();
    auto &list = monitor.DataSource().List();
    return aRow < list.size() ? list[aRow]->StatusStr : QString();
  };

  file = QString::fromStdString(dir.file("short.csv"));
  editor.edtEditor->setText(QStringLiteral("select g as n from generate_series(1, 3000) g"));
  editor.mniEditor_Export_ToFile_Click(TSQLTaskDataTransporterFormat::tfFileCSV);
  ASSERT_TRUE(PumpUntil([&] { return statusOf(0) == QLatin1String("Done") || statusOf(0) == QLatin1String("Error"); }));
  // An Error here means the server could not be used: ZELQO_SERVER_UNREACHABLE is given the row's
  // message instead of a check failing.
  if (statusOf(0) == QLatin1String("Error"))
    ZELQO_SERVER_UNREACHABLE("PostgreSQL", monitor.DataSource().List()[0]->ErrMsg.toStdString());
  EXPECT_EQ(monitor.DataSource().List()[0]->RecordCount, 3000);
  // For a file side the target column shows only the file name (DescribeParameters uses
  // QFileInfo::fileName), not the path.
  EXPECT_EQ(Cell(monitor, 0, DS::colTarget), QStringLiteral("short.csv"));
  EXPECT_TRUE(monitor.isVisible());

  // The long export stops after its first 5,000 rows until the abort has been asked for.
  file = QString::fromStdString(dir.file("long.csv"));
  zelqo_test::SourceGate gate;
  editor.edtEditor->setText(gate.Query(10000, 5000));
  editor.mniEditor_Export_ToFile_Click(TSQLTaskDataTransporterFormat::tfFileCSV);
  // The abort is tried only once the row is in Progress and carries a stop flag.
  auto running = [&] {
    statusOf(1);
    auto &list = monitor.DataSource().List();
    return list.size() > 1 && list[1]->Status == St::Progress && list[1]->ptrAbortJob;
  };
  // Whatever fails below, the export ends before the next test starts.
  auto stop = qScopeGuard([&] {
    // If the test ended early, the transfer is stopped and the gate opened so the blocked source
    // can finish. Then the test waits for any end state, so the worker is not still writing into
    // the temporary folder.
    if (running()) monitor.DataSource().List()[1]->ptrAbortJob->abort();
    gate.Open();
    PumpUntil([&] {
      const QString s = statusOf(1);
      return s == QLatin1String("Aborted") || s == QLatin1String("Done") || s == QLatin1String("Error");
    });
  });
  ASSERT_TRUE(PumpUntil(running));
  {
    // The boxes sit in their own scope, so the previous runner is back before the gate opens.
    Boxes boxes(mrYes);
    monitor.grdDataTransportTVCellClick(monitor.DataSource().index(1, DS::colAction));
    EXPECT_EQ(boxes.texts.value(0), QStringLiteral("Abort Job? (ID=%1)").arg(monitor.DataSource().List()[1]->ID));
  }
  // The gate opens only after the abort was asked for, so the source goes on and the engine meets
  // the stop while rows are still coming.
  gate.Open();
  EXPECT_TRUE(PumpUntil([&] { return statusOf(1) == QLatin1String("Aborted"); }));
  EXPECT_LE(monitor.DataSource().List()[1]->RecordCount, 5000) << "the rows after the abort are not written";
  EXPECT_FALSE(QFile::exists(file)) << "an aborted export leaves no half file";
  // Puts back the runners replaced at the start of the test.
  SetParametersDialogRunner(runner);
  SetWorkspaceTransferSubmitter(submitter);
  TSQLTaskDataTransporter::ReportIntervalMs() = 1000;
}

}  // namespace
