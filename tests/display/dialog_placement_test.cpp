// Every dialog the main window, its object browser and its query editors open stands
// over the window it belongs to, with the window manager's frame and title bar on the
// screen: also when it is opened again at once, and while the processor is busy.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "browser/frame.objectbrowser.h"
#include "connection/rdbms.connection.parameters.h"
#include "display/x_windows.h"
#include "editor/frame.queryeditor.h"
#include "main/classes.FrameFactory.h"
#include "main/frm.main.h"
#include "support/test_servers.h"
#include "workspace/main/main_window_fixture.h"

namespace {

using workspace_test::PumpUntil;

// Keeps every processor busy while it lives, so the program and the window manager
// answer late, as on a loaded machine.
class BusyProcessors {
 public:
  BusyProcessors() {
    const unsigned count = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i)
      threads_.emplace_back([this] {
        volatile unsigned long spin = 0;
        while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
      });
  }
  ~BusyProcessors() {
    stop_.store(true);
    for (std::thread &t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

// What happens to one dialog of a command: the window it must stand over, and what is
// done with it once it stands still (empty: it is closed).
struct Step {
  std::function<QWidget *()> parent;
  std::function<void(QWidget *)> then;
};

// Watches the modal dialogs the program opens: waits until the window manager has
// framed each one and it stands still, checks where it stands, then runs its step.
class DialogWatch {
 public:
  explicit DialogWatch(std::vector<Step> aSteps) : steps_(std::move(aSteps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start(20);
  }
  // Where the dialogs did not stand as they should, one line each.
  QStringList problems;
  int checked = 0;

 private:
  void Tick() {
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog || done_.contains(dialog)) return;
    if (dialog != current_) {
      current_ = dialog;
      stillSince_ = 0;
      ticks_ = 0;
      last_ = {};
    }
    ++ticks_;
    const QString name = QStringLiteral("\"%1\"").arg(dialog->windowTitle());
    if (ticks_ > 500) {  // 10 s
      problems << name + QStringLiteral(" was never framed by the window manager");
      Finish(dialog);
      return;
    }
    const xwin::Placement now = xwin::PlacementOf(dialog->winId());
    if (!now.mapped || !now.framed) return;
    // Whatever the user sees, also for a moment, must show its title bar.
    const QRect screen = xwin::ScreenRect();
    if (!screen.contains(now.frame) && !reportedOff_.contains(dialog)) {
      reportedOff_.insert(dialog);
      problems << name + QStringLiteral(" stood off the screen: frame %1,%2 %3x%4")
                             .arg(now.frame.x())
                             .arg(now.frame.y())
                             .arg(now.frame.width())
                             .arg(now.frame.height());
    }
    if (now.frame != last_.frame) {
      last_ = now;
      stillSince_ = ticks_;
      return;
    }
    if (ticks_ - stillSince_ < 12) return;  // a quarter of a second without moving
    Check(dialog, now, screen);
    Finish(dialog);
  }

  void Check(QWidget *aDialog, const xwin::Placement &aAt, const QRect &aScreen) {
    ++checked;
    const QString name = QStringLiteral("\"%1\"").arg(aDialog->windowTitle());
    const std::size_t index = done_.size();
    QWidget *parent = index < steps_.size() && steps_[index].parent ? steps_[index].parent() : nullptr;
    if (!parent) {
      problems << name + QStringLiteral(" came when no dialog was expected");
      return;
    }
    if (aAt.transientFor != parent->winId())
      problems << name + QStringLiteral(" does not belong to \"%1\" (transient for %2, not %3)")
                             .arg(parent->windowTitle())
                             .arg(aAt.transientFor)
                             .arg(parent->winId());
    // Centred over the parent's frame, as far as the screen lets it.
    const xwin::Placement under = xwin::PlacementOf(parent->winId());
    QRect expected(QPoint(), aAt.frame.size());
    expected.moveCenter(under.frame.center());
    expected.moveLeft(std::clamp(expected.left(), aScreen.left(), std::max(0, aScreen.right() + 1 - expected.width())));
    expected.moveTop(std::clamp(expected.top(), aScreen.top(), std::max(0, aScreen.bottom() + 1 - expected.height())));
    constexpr int kSlack = 8;
    if (std::abs(aAt.frame.left() - expected.left()) > kSlack || std::abs(aAt.frame.top() - expected.top()) > kSlack)
      problems << name + QStringLiteral(" stands at %1,%2 (%6x%7), not over \"%3\" at %4,%5")
                             .arg(aAt.frame.x())
                             .arg(aAt.frame.y())
                             .arg(parent->windowTitle())
                             .arg(expected.x())
                             .arg(expected.y())
                             .arg(aAt.frame.width())
                             .arg(aAt.frame.height());
  }

  void Finish(QWidget *aDialog) {
    const std::size_t index = done_.size();
    done_.insert(aDialog);
    current_ = nullptr;
    std::function<void(QWidget *)> then = index < steps_.size() ? steps_[index].then : nullptr;
    QPointer<QWidget> dialog(aDialog);
    // Outside the timer: a step may open another dialog and wait in it.
    QTimer::singleShot(0, aDialog, [dialog, then] {
      if (!dialog) return;
      if (then) then(dialog);
      else if (auto *d = qobject_cast<QDialog *>(dialog.data())) d->reject();
      else dialog->close();
    });
  }

  std::vector<Step> steps_;
  QTimer timer_;
  QSet<QWidget *> done_, reportedOff_;
  QWidget *current_ = nullptr;
  int ticks_ = 0, stillSince_ = 0;
  xwin::Placement last_;
};

std::string TitleOf(const QWidget *aWindow) {
  return aWindow ? "\"" + aWindow->windowTitle().toStdString() + "\"" : std::string("none");
}

class DialogPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString problem = xwin::DisplayProblem();
    if (!problem.isEmpty()) ZELQO_DISPLAY_UNAVAILABLE(problem.toStdString());
    bool isNew = false;
    ConnectionParams.ServerList().clear();
    TrdbmsConnectionParams_Server *server = ConnectionParams.AddServer(
        QStringLiteral("db.example.test"), QStringLiteral("Shop server"), TrdbmsServerType::stRemote, isNew);
    auto database = std::make_unique<TrdbmsConnectionParams_Database>();
    database->Name = QStringLiteral("shop");
    database->FriendlyName = QStringLiteral("Shop");
    database->DriverID = QStringLiteral("PG");
    database->EngineType = TrdbmsEngineType::etFireDAC;
    server->Databases.Add(std::move(database));
    ConnectionParams.SaveToFile(folders.listFile);
    ConnectionParams.ServerList().clear();

    main = folders.Make();
    // A short window at the top of the screen: a dialog centred over it would lift its
    // title bar above the screen.
    main->resize(760, 260);
    main->move(0, 0);
    main->show();
    ASSERT_TRUE(Framed(main.get()));
    ASSERT_TRUE(xwin::AskToActivate(main->winId()));
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == main.get(); }, 10000));
    browser = main->ObjectBrowser();
    tree = browser->tlObjectBrowser;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
  }

  // Runs the command aTimes, each time under a fresh watch, and reports where its
  // dialogs did not stand as they should.
  void Expect(const char *aWhat, const std::function<void()> &aCommand, const std::vector<Step> &aSteps,
              int aTimes = 3) {
    SCOPED_TRACE(aWhat);
    for (int i = 0; i < aTimes; ++i) {
      // The user works in the window the command belongs to (it may still be coming
      // back from the dialog before).
      QWidget *window = aSteps.front().parent();
      if (!PumpUntil([&] { return QApplication::activeWindow() == window; }, 2000)) {
        ASSERT_TRUE(xwin::AskToActivate(window->winId()));
        ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == window; }, 10000))
            << "opening " << i + 1 << ": the active window is " << TitleOf(QApplication::activeWindow())
            << ", the dialog on top " << TitleOf(QApplication::activeModalWidget());
      }
      DialogWatch watch(aSteps);
      aCommand();
      EXPECT_TRUE(PumpUntil([&] { return !QApplication::activeModalWidget(); }, 5000))
          << "opening " << i + 1 << ": " << TitleOf(QApplication::activeModalWidget()) << " stays open";
      EXPECT_EQ(watch.problems.join(QLatin1Char('\n')).toStdString(), "") << "opening " << i + 1;
      EXPECT_EQ(watch.checked, int(aSteps.size())) << "opening " << i + 1;
    }
  }

  // Waits until the window manager has framed the window and the program knows it.
  static bool Framed(QWidget *aWindow) {
    return PumpUntil([&] { return aWindow->frameGeometry() != aWindow->geometry(); }, 20000);
  }

  QTreeWidgetItem *ServerNode() const { return tree->topLevelItem(0); }
  QTreeWidgetItem *DatabaseNode() const { return ServerNode()->child(0); }

  mw_test::ProgramFolders folders{mw_test::Workers::None};
  std::unique_ptr<TfrmMain> main;
  TframeObjectBrowser *browser = nullptr;
  QTreeWidget *tree = nullptr;
};

// The window a dialog must stand over.
std::function<QWidget *()> Over(QWidget *aWindow) {
  return [aWindow] { return aWindow; };
}
// The dialog below the one being checked (the modal one before it).
std::function<QWidget *()> OverTheDialogBelow(QPointer<QWidget> &aBelow) {
  return [&aBelow] { return aBelow.data(); };
}
// Keeps the dialog for the next step and presses one of its buttons, which opens the
// next dialog over it; closes it when that one has closed.
std::function<void(QWidget *)> Press(QPointer<QWidget> &aKeep, const char *aButton) {
  return [&aKeep, aButton](QWidget *aDialog) {
    aKeep = aDialog;
    if (auto *button = aDialog->findChild<QAbstractButton *>(QLatin1String(aButton))) button->click();
    else if (auto *action = aDialog->findChild<QAction *>(QLatin1String(aButton))) action->trigger();
    else if (auto *edit = aDialog->findChild<QLineEdit *>(QLatin1String(aButton)); edit && !edit->actions().isEmpty())
      edit->actions().constFirst()->trigger();  // the button inside the field
    if (auto *d = qobject_cast<QDialog *>(aKeep.data())) d->reject();
  };
}

TEST_F(DialogPlacement, ObjectBrowserAndMainMenuDialogsStandOverTheMainWindow) {
  BusyProcessors busy;
  QWidget *window = main.get();
  QPointer<QWidget> below;
  const std::vector<Step> one{{Over(window), {}}};

  Expect("New Server", [&] { browser->btnNewServerClick(); }, one);
  Expect("Edit Server", [&] { tree->setCurrentItem(ServerNode()); browser->mniEditServerClick(); }, one);
  Expect("Remove Server", [&] { tree->setCurrentItem(ServerNode()); browser->mniRemoveServerClick(); }, one);
  Expect("New database connection",
         [&] { tree->setCurrentItem(ServerNode()); browser->mniNewDatabaseConnectionClick(); }, one);
  Expect("Edit database connection and its vendor library",
         [&] { tree->setCurrentItem(DatabaseNode()); browser->mniEditDatabaseConnectionClick(); },
         {{Over(window), Press(below, "edtVendorLibButton")}, {OverTheDialogBelow(below), {}}},
         2);
  Expect("Remove database connection",
         [&] { tree->setCurrentItem(DatabaseNode()); browser->mniRemoveDatabaseConnectionClick(); }, one);
  Expect("Export data", [&] { browser->mniExportDataClick(); }, one);
  Expect("Data definitions and a new one",
         [&] { browser->btnToolsClick(); },
         {{Over(window), Press(below, "btnDataDefinitionNew")}, {OverTheDialogBelow(below), {}}},
         2);
  Expect("About", [&] { browser->mniAboutClick(); }, one);
  Expect("New SQL Editor with nothing chosen", [&] { tree->setCurrentItem(nullptr); browser->btnNewEditorWindowClick(); },
         one);
}

// The editor's file choosers belong to its window; the export dialog, which names no
// window, goes over the one the user works in: the main window for an editor in a tab,
// the floating window for a floating editor.
TEST_F(DialogPlacement, QueryEditorDialogsStandOverTheEditorsWindow) {
  BusyProcessors busy;
  TQueryEditorRequest request;
  request.Database->Name = QStringLiteral("shop");
  request.FloatingLeft = request.FloatingTop = request.FloatingWidth = request.FloatingHeight = -1;
  TframeQueryEditor *docked = main->FrameFactory()->CreateNewQueryEditor(request);
  TframeQueryEditor *floating = main->FrameFactory()->CreateNewQueryEditorFloating(request);
  ASSERT_TRUE(docked && floating);
  // An export asks for its file only for a text of one statement.
  for (TframeQueryEditor *editor : {docked, floating}) editor->edtEditor->setText(QStringLiteral("select 1"));
  QWidget *floatingWindow = floating->window();
  ASSERT_NE(floatingWindow, main.get());
  ASSERT_TRUE(Framed(floatingWindow));
  QPointer<QWidget> below;
  const auto exportAsCSV = [](TframeQueryEditor *aEditor) {
    return [aEditor] { aEditor->mniEditor_Export_ToFile_Click(TSQLTaskDataTransporterFormat::tfFileCSV); };
  };

  for (QWidget *window : {static_cast<QWidget *>(main.get()), floatingWindow}) {
    TframeQueryEditor *editor = window == main.get() ? docked : floating;
    Expect("Open a query file", [&] { editor->btnQueryLoadClick(); }, {{Over(window), {}}});
    Expect("Save the query file", [&] { editor->btnQuerySaveClick(); }, {{Over(window), {}}});
    Expect("Export to a CSV file and choose the file", exportAsCSV(editor),
           {{Over(window), Press(below, "edtFilename")}, {OverTheDialogBelow(below), {}}}, 2);
  }
}

}  // namespace
