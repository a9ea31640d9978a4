// "Import data" used as a user uses it, on the X display with its window manager: a
// right click on a table of the object browser, a click on the item, the file name
// typed into the dialog and Return. The transfer monitor comes up and shows the job
// ending "Done", and the file's rows are in the table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "browser/frame.objectbrowser.h"
#include "connection/rdbms.connection.parameters.h"
#include "database/metadata/metadata_fixture.h"
#include "dialogs/frm.parameters.h"
#include "display/x_windows.h"
#include "transferwindows/frm.DataTransporter.Viewer.h"
#include "transferwindows/workspace.transfers.h"
#include "transporter/SQL.Tasks.DataTransporter.Mngr.h"
#include "workspace/browser/object_browser_fake.h"
#include "workspace/workspace_test_support.h"

namespace {

using workspace_test::PumpUntil;

// Runs xdotool with the arguments without waiting for it: the commands reach the
// windows while this process runs the menu's and the dialog's own event loops.
bool XdotoolLater(const QStringList &aArguments) {
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  return !xdotool.isEmpty() && QProcess::startDetached(xdotool, aArguments);
}

QStringList ClickAt(const QPoint &aGlobal, int aButton) {
  return {QStringLiteral("mousemove"), QString::number(aGlobal.x()), QString::number(aGlobal.y()),
          QStringLiteral("click"), QString::number(aButton)};
}

TEST(ImportOnDisplay, ImportDataOnATableLoadsTheFileAndTheMonitorShowsItDone) {
  const QString problem = xwin::DisplayProblem();
  if (!problem.isEmpty()) ZELQO_DISPLAY_UNAVAILABLE(problem.toStdString());
  ZELQO_METADATA_FIXTURE(f, "FB");
  f->drops.push_back("drop table ZQ_SHOWN");
  f->ExecAll({"create table ZQ_SHOWN (id integer not null primary key, name varchar(20))"});
  zelqo_test::TempDir dir;
  const QString file = QString::fromStdString(dir.file("rows.csv"));
  {
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("id,name\n1,one\n2,\"two, too\"\n3,Gr\xC3\xBC\xC3\x9F" "e\n");
  }

  TfrmDataTransporterViewer monitor;
  auto submitter = SetWorkspaceTransferSubmitter(
      [](std::unique_ptr<TSQLTaskDataTransporterRequest> r) { SubmitDataTransporterRequest(std::move(r)); });
  ConnectionParams.ServerList().clear();
  QWidget window;
  window.setWindowTitle(QStringLiteral("Import on display"));
  auto *layout = new QVBoxLayout(&window);
  auto *frame = new TframeObjectBrowser(&window, QString::fromStdString(dir.file("absent.cnn.cfg")));
  layout->addWidget(frame);
  window.resize(500, 600);
  window.show();
  QTreeWidgetItem *tables = obtest::OpenTablesOf(*frame, f->server, f->database);
  ASSERT_NE(tables, nullptr);
  QTreeWidgetItem *table = obtest::Child(tables, QStringLiteral("ZQ_SHOWN"));
  ASSERT_NE(table, nullptr);
  frame->tlObjectBrowser->scrollToItem(table);
  ASSERT_TRUE(PumpUntil([&] { return window.isActiveWindow() || (window.activateWindow(), false); }, 20000))
      << "the window never got the keyboard";

  // Each step acts once the window it needs is up: the menu, the dialog, the file
  // name typed in. A menu or dialog that stays too long is closed, so the test ends.
  enum { kMenu, kDialog, kTyped, kDone } step = kMenu;
  QString why;
  QTimer driver;
  driver.setInterval(100);
  QElapsedTimer clock;
  clock.start();
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    auto *dialog = qobject_cast<TfrmParameters *>(QApplication::activeModalWidget());
    if (clock.elapsed() > 40000 && (menu || dialog)) {
      why = QStringLiteral("the %1 stayed open").arg(menu ? QStringLiteral("menu") : QStringLiteral("dialog"));
      (menu ? static_cast<QWidget *>(menu) : dialog)->close();
      return;
    }
    if (step == kMenu && menu && frame->mniImportData->isVisible()) {
      const QRect item = menu->actionGeometry(frame->mniImportData);
      if (!XdotoolLater(ClickAt(menu->mapToGlobal(item.center()), 1))) why = QStringLiteral("xdotool did not run");
      step = kDialog;
    } else if (step == kDialog && dialog && dialog->isActiveWindow()) {
      QLineEdit *field = dialog->edtFilename;
      if (!XdotoolLater(ClickAt(field->mapToGlobal(field->rect().center()), 1) +
                        QStringList{QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), file}))
        why = QStringLiteral("xdotool did not run");
      step = kTyped;
    } else if (step == kTyped && dialog && dialog->edtFilename->text() == file) {
      if (!XdotoolLater({QStringLiteral("key"), QStringLiteral("Return")})) why = QStringLiteral("xdotool did not run");
      step = kDone;
    }
  });
  driver.start();
  const QRect row = frame->tlObjectBrowser->visualItemRect(table);
  ASSERT_TRUE(XdotoolLater(ClickAt(frame->tlObjectBrowser->viewport()->mapToGlobal(row.center()), 3)));

  auto status = [&] {
    monitor.tmGridRefreshTimer();
    const auto &list = monitor.DataSource().List();
    return list.empty() ? QString() : list.back()->StatusStr;
  };
  EXPECT_TRUE(PumpUntil([&] { return status() == QLatin1String("Done") || status() == QLatin1String("Error"); }, 60000))
      << "step " << step << ": " << why.toStdString();
  driver.stop();
  // Whatever went wrong, no menu or dialog stays open for the next test.
  if (QWidget *popup = QApplication::activePopupWidget()) popup->close();
  if (QWidget *modal = QApplication::activeModalWidget()) modal->close();
  EXPECT_EQ(why.toStdString(), "");
  ASSERT_EQ(status(), QStringLiteral("Done")) << monitor.DataSource().List().back()->ErrMsg.toStdString();
  EXPECT_TRUE(monitor.isVisible()) << "the monitor shows the transfer";
  EXPECT_EQ(monitor.DataSource().List().back()->RecordCount, 3);
  dbc::Query rows(f->Client());
  rows.set_sql("select id, name from ZQ_SHOWN order by id");
  rows.open();
  EXPECT_EQ(zelqo_test::Cells(rows.take_dataset()),
            (std::vector<std::vector<std::string>>{{"1", "one"}, {"2", "two, too"}, {"3", "Grüße"}}));
  SetWorkspaceTransferSubmitter(submitter);
  ConnectionParams.ServerList().clear();
}

}  // namespace
