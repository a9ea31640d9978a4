// The object browser's table transfers on embedded Firebird, end to end: the request
// goes to the transfer manager, the answer comes back to the frame's window, a written
// file is shown in its folder and a failure in an error box; an abort shows none.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTreeWidget>

#include "connection/rdbms.connection.parameters.h"
#include "database/metadata/metadata_fixture.h"
#include "dialogs/frm.parameters.h"
#include "editor/frame.queryeditor.h"
#include "main/frm.main.h"
#include "messaging/msg.qt.h"
#include "records/classes.FrameRequest.h"
#include "transferwindows/workspace.transfers.h"
#include "transporter/SQL.Tasks.DataTransporter.Mngr.h"
#include "workspace/browser/object_browser_fake.h"
#include "workspace/workspace_test_support.h"
#include "records/main.window.messages.h"

using namespace obtest;
using workspace_test::PumpUntil;

namespace {

// Stands in for the main window: keeps the files it is asked to show.
class MainWindowStandIn {
 public:
  MainWindowStandIn() : fWindow([this](msg::Message &aMessage) {
    if (aMessage.msg != qemsg::WM_MAIN_SHOW_FILE_IN_FOLDER) return;
    if (auto request = aMessage.take<TQueryEditorRequest>()) Shown << request->Content;
  }) {
    fPrevious = MainWindowHandle();
    SetMainWindowHandle(fWindow.handle());
  }
  ~MainWindowStandIn() { SetMainWindowHandle(fPrevious); }
  QStringList Shown;

 private:
  msg::QtWindow fWindow;
  msg::WindowHandle fPrevious = 0;
};

std::int64_t Count(const zelqo_test::MetadataFixture &aFixture, const std::string &aTable) {
  dbc::Query q(aFixture.Client());
  q.set_sql("select count(*) from " + aTable);
  q.open();
  return q.dataset().as_int64(0, 0);
}

}  // namespace

TEST(ObjectBrowserTransfers, ATableGoesToAFileAndBackAndAFailureIsShown) {
  ZELQO_METADATA_FIXTURE(f, "FB");
  const QString table = QStringLiteral("ZQ_MOVE");
  f->drops.push_back("drop table ZQ_MOVE");
  f->ExecAll({"create table ZQ_MOVE (id integer not null primary key, name varchar(20))",
              "insert into ZQ_MOVE values (1, 'one')", "insert into ZQ_MOVE values (2, 'two, too')"});

  DialogRecorder boxes;
  MainWindowStandIn mainWindow;
  zelqo_test::TempDir dir;
  ConnectionParams.ServerList().clear();
  TframeObjectBrowser frame(nullptr, QString::fromStdString(dir.file("absent.cnn.cfg")));
  QTreeWidgetItem *tables = OpenTablesOf(frame, f->server, f->database);
  ASSERT_NE(tables, nullptr) << boxes.Texts.join(u'\n').toStdString();
  QTreeWidgetItem *node = ChildByObject(tables, table);
  ASSERT_NE(node, nullptr);
  frame.tlObjectBrowser->setCurrentItem(node);

  auto submitter = SetWorkspaceTransferSubmitter(
      [](std::unique_ptr<TSQLTaskDataTransporterRequest> r) { SubmitDataTransporterRequest(std::move(r)); });
  QString file = QString::fromStdString(dir.file("move.csv"));
  QString caption;
  auto runner = SetParametersDialogRunner([&](TfrmParameters &aDialog) {
    caption = aDialog.windowTitle();
    aDialog.edtFilename->setText(file);
    return int(QDialog::Accepted);
  });

  frame.mniExportDataAsCSVClick(TSQLTaskDataTransporterFormat::tfFileCSV);
  EXPECT_EQ(caption, QStringLiteral("Export \"ZQ_MOVE\" to"));
  ASSERT_TRUE(PumpUntil([&] { return !mainWindow.Shown.isEmpty() || !boxes.Texts.isEmpty(); }));
  ASSERT_EQ(mainWindow.Shown, QStringList{file}) << boxes.Texts.join(u'\n').toStdString();
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray text = written.readAll();
  EXPECT_TRUE(text.contains("two, too")) << text.constData();

  // The rows come back into the emptied table from the file.
  f->Exec("delete from ZQ_MOVE");
  mainWindow.Shown.clear();
  frame.mniImportDataFromCSVClick(TSQLTaskDataTransporterFormat::tfFileCSV);
  EXPECT_EQ(caption, QStringLiteral("Import to \"ZQ_MOVE\""));
  ASSERT_TRUE(PumpUntil([&] { return Count(*f, "ZQ_MOVE") == 2 || !boxes.Texts.isEmpty(); }));
  EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'\n').toStdString();
  EXPECT_TRUE(mainWindow.Shown.isEmpty()) << "only a written file is shown";

  // A file that is not there: the answer is an error box.
  file = QString::fromStdString(dir.file("absent.csv"));
  frame.mniImportDataFromCSVClick(TSQLTaskDataTransporterFormat::tfFileCSV);
  ASSERT_TRUE(PumpUntil([&] { return !boxes.Texts.isEmpty(); }));
  EXPECT_TRUE(boxes.Texts.value(0).startsWith(QStringLiteral("Error: "))) << boxes.Texts.value(0).toStdString();

  SetParametersDialogRunner(runner);
  SetWorkspaceTransferSubmitter(submitter);
  ConnectionParams.ServerList().clear();
}

// The user's abort is answered by the monitor's "Aborted" alone: the browser that
// started the import shows no box for it (an empty "Error:" box once did), while a
// failure still shows its own.
TEST(ObjectBrowserTransfers, AnAbortedImportShowsNoBoxAndAFailureStillDoes) {
  ZELQO_METADATA_FIXTURE(f, "FB");
  f->drops.push_back("drop table ZQ_ABORTED");
  f->ExecAll({"create table ZQ_ABORTED (id integer not null primary key, name varchar(20))"});

  DialogRecorder boxes;
  zelqo_test::TempDir dir;
  ConnectionParams.ServerList().clear();
  TframeObjectBrowser frame(nullptr, QString::fromStdString(dir.file("absent.cnn.cfg")));
  QTreeWidgetItem *tables = OpenTablesOf(frame, f->server, f->database);
  ASSERT_NE(tables, nullptr) << boxes.Texts.join(u'\n').toStdString();
  QTreeWidgetItem *node = ChildByObject(tables, QStringLiteral("ZQ_ABORTED"));
  ASSERT_NE(node, nullptr);
  frame.tlObjectBrowser->setCurrentItem(node);

  // Stands in for the monitor: it sees each new row with the transfer's stop.
  msg::QueueWindow monitor;
  RegisterDataTransporterViewer(monitor.handle());
  auto unregister = qScopeGuard([&] { RegisterDataTransporterViewer(monitor.handle(), false); });
  auto submitter = SetWorkspaceTransferSubmitter(
      [](std::unique_ptr<TSQLTaskDataTransporterRequest> r) { SubmitDataTransporterRequest(std::move(r)); });
  QString file = QString::fromStdString(dir.file("rows.csv"));
  {
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("id,name\n");
    for (int i = 1; i <= 20000; ++i) csv.write(QByteArray::number(i) + ",n" + QByteArray::number(i) + "\n");
  }
  auto runner = SetParametersDialogRunner([&](TfrmParameters &aDialog) {
    aDialog.edtFilename->setText(file);
    return int(QDialog::Accepted);
  });

  frame.mniImportDataFromCSVClick(TSQLTaskDataTransporterFormat::tfFileCSV);
  std::uint32_t id = 0;
  QString ended;
  msg::Message m;
  while (ended.isEmpty() && monitor.next(m, std::chrono::seconds(30))) {
    if (m.msg != WM_DATATRANSPORTER_VIEW_UPDATE) continue;
    if (m.lParam == 0) {
      auto row = m.take<TSQLTaskDataTransporterDataView>();
      ASSERT_TRUE(row && row->ptrAbortJob) << "a queued row carries its stop";
      id = row->ID;
      row->AbortJob();
    } else if (auto x = m.take<TSQLTaskDataTransporterDataExchange>(); x && x->ID == id &&
                                                                       x->Status >= TSQLTaskDataTransporterStatus::Done) {
      ended = x->StatusStr;
    }
  }
  EXPECT_EQ(ended, QStringLiteral("Aborted"));

  // A failing import after it: its box is the only one.
  file = QString::fromStdString(dir.file("absent.csv"));
  frame.mniImportDataFromCSVClick(TSQLTaskDataTransporterFormat::tfFileCSV);
  ASSERT_TRUE(PumpUntil([&] { return !boxes.Texts.isEmpty(); }));
  PumpUntil([] { return false; }, 300);
  ASSERT_EQ(boxes.Texts.size(), 1) << boxes.Texts.join(u'\n').toStdString();
  EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("Error: ")) && boxes.Texts[0].size() > 7)
      << boxes.Texts[0].toStdString();
  EXPECT_EQ(Count(*f, "ZQ_ABORTED"), 0);

  SetParametersDialogRunner(runner);
  SetWorkspaceTransferSubmitter(submitter);
  ConnectionParams.ServerList().clear();
}
