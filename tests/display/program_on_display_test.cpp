// The real program on an X display with a window manager: closed through the manager
// (and by an end request) with a floating editor whose text is not saved, started a
// second time while it runs, and started beside files another user left for its check.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csignal>
#include <memory>

#include "display/program_home.h"
#include "display/x_windows.h"
#include "main/app.instance.h"
#include "records/app.UserDesktop.h"
#include "security/cryptography.h"
#include "support/planted_instance.h"
#include "support/test_servers.h"
#include "workspace/workspace_test_support.h"

#ifdef ZELQO_EXPLORER_PROGRAM
namespace {

using workspace_test::PumpUntil;

using namespace display_test;

const QString QuestionTitle = QStringLiteral("Confirmation");

class ProgramOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString problem = xwin::DisplayProblem();
    if (!problem.isEmpty()) ZELQO_DISPLAY_UNAVAILABLE(problem.toStdString());
  }
  ProgramHome home;
};

// Where a window of the process stands in the window manager's stacking order (bottom
// first; -1 when it is not there).
qsizetype StackPlace(const QProcess &aProcess, unsigned long aWindow) {
  const QList<xwin::TopLevel> windows = xwin::WindowsOf(aProcess.processId());
  for (qsizetype i = 0; i < windows.size(); ++i)
    if (windows[i].id == aWindow) return i;
  return -1;
}

// The user keeps the floating editor twice (once from the close button, once from an
// end request), then lets it go: one question each time, and the program ends. The main
// window is in front when it is closed; the editor the question is about comes before it.
TEST_F(ProgramOnDisplay, ClosingWithAModifiedFloatingEditorAsksOnceAndNoKeepsItOpen) {
  {
    TAppUserDesktop desktop(home.DesktopFolder());
    auto editor = std::make_unique<TAppDesktopData>();
    editor->fIsFloating = true;
    editor->fStreamModified = true;
    editor->fFloatingLeft = editor->fFloatingTop = editor->fFloatingWidth = editor->fFloatingHeight = -1;
    editor->fDataStream = QByteArrayLiteral("select 1 from rdb$database");
    desktop.AddDesktopData(std::move(editor));
    desktop.DesktopSave();
  }
  std::unique_ptr<QProcess> program = home.Start();
  const xwin::TopLevel main = WaitForWindow(*program, MainTitle);
  ASSERT_NE(main.id, 0u) << "the main window did not come";
  ASSERT_EQ(xwin::WindowsOf(program->processId()).size(), 2) << "the main window and the floating editor";
  unsigned long editor = 0;
  for (const xwin::TopLevel &window : xwin::WindowsOf(program->processId()))
    if (window.id != main.id) editor = window.id;

  // One question, whose default button is No; nothing asks again after it.
  auto keepsTheEditor = [&](const std::function<bool()> &aClose) {
    ASSERT_TRUE(xwin::Activate(main.id));
    ASSERT_TRUE(PumpUntil([&] { return StackPlace(*program, main.id) > StackPlace(*program, editor); }, 10000));
    ASSERT_TRUE(aClose());
    const xwin::TopLevel question = WaitForWindow(*program, QuestionTitle, 30000);
    ASSERT_NE(question.id, 0u) << "no question came";
    EXPECT_TRUE(PumpUntil([&] { return StackPlace(*program, editor) > StackPlace(*program, main.id); }, 5000))
        << "the editor asked about stays behind the main window";
    ASSERT_TRUE(xwin::TypeInto(question.id, {QStringLiteral("Return")}));
    ASSERT_TRUE(PumpUntil([&] { return xwin::WindowOf(program->processId(), QuestionTitle).id == 0; }, 30000));
    // A question that comes back does so at once; a while without one is enough.
    EXPECT_FALSE(PumpUntil([&] { return xwin::WindowOf(program->processId(), QuestionTitle).id != 0; }, 2000))
        << "the question came back";
    EXPECT_EQ(program->state(), QProcess::Running);
    EXPECT_EQ(xwin::WindowOf(program->processId(), MainTitle).id, main.id) << "the main window stays";
  };
  keepsTheEditor([&] { return xwin::AskToClose(main.id); });
  keepsTheEditor([&] { return ::kill(pid_t(program->processId()), SIGTERM) == 0; });

  ASSERT_TRUE(xwin::AskToClose(main.id));
  const xwin::TopLevel question = WaitForWindow(*program, QuestionTitle, 30000);
  ASSERT_NE(question.id, 0u);
  ASSERT_TRUE(xwin::TypeInto(question.id, {QStringLiteral("Tab"), QStringLiteral("Return")}));  // Yes
  ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(*program, "the end after Yes"));

  // The editor let go is not saved with the desktop (an empty desktop leaves no file).
  QFile saved(home.DesktopFolder() + QStringLiteral("/desktop.json"));
  const QJsonArray windows = saved.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(saved.readAll()).array()
                                                              : QJsonArray();
  EXPECT_EQ(windows, QJsonArray());
}

// A second start wakes the minimised first one and ends without a window.
TEST_F(ProgramOnDisplay, ASecondStartWakesTheFirstAndEnds) {
  std::unique_ptr<QProcess> first = home.Start();
  const xwin::TopLevel main = WaitForWindow(*first, MainTitle);
  ASSERT_NE(main.id, 0u) << "the main window did not come";
  ASSERT_TRUE(xwin::Minimise(main.id));
  ASSERT_TRUE(PumpUntil([&] { return xwin::Iconic(main.id); }, 10000));

  std::unique_ptr<QProcess> second = home.Start();
  ASSERT_NO_FATAL_FAILURE(ExpectCleanEnd(*second, "the second start", StartLimitMs));
  EXPECT_TRUE(PumpUntil([&] { return !xwin::Iconic(main.id); }, 10000)) << "the first window was not woken";
  EXPECT_EQ(first->state(), QProcess::Running);

  ASSERT_TRUE(xwin::AskToClose(main.id));
  ExpectCleanEnd(*first, "the first start, its window closed");
}

// The user's runtime folder holds the lock, block and listening socket of another
// user, whose process holds the block: the program does not take them for a running
// instance of its own. It tells the user why it runs without its check for a second
// start, shows its window, and sends nothing to the planted socket.
TEST_F(ProgramOnDisplay, FilesOfAnotherUserInTheRuntimeFolderDoNotStopTheStart) {
  if (const QString why = zelqo_test::PlantedInstance::CannotPlant(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  const QString run = home.Path() + QStringLiteral("/run");
  zelqo_test::PlantedInstance planted(run, ApplicationInstanceID, 0x1234,
                                      run + QStringLiteral("/") + ApplicationInstanceID + QStringLiteral("-1234.sock"),
                                      {QStringLiteral("lock"), QStringLiteral("block"), QStringLiteral("socket")});
  ASSERT_EQ(planted.Problem().toStdString(), "");

  std::unique_ptr<QProcess> program = home.Start();
  const xwin::TopLevel warning = WaitForWindow(*program, QStringLiteral("Warning"));
  ASSERT_NE(warning.id, 0u) << "the program did not say why it runs without its check";
  ASSERT_TRUE(xwin::TypeInto(warning.id, {QStringLiteral("Return")}));
  const xwin::TopLevel main = WaitForWindow(*program, MainTitle);
  ASSERT_NE(main.id, 0u) << "the main window did not come";
  EXPECT_EQ(planted.Finish().join(QStringLiteral(", ")).toStdString(), "") << "the planted socket was reached";

  ASSERT_TRUE(xwin::AskToClose(main.id));
  ASSERT_TRUE(Ends(*program)) << "the program runs on after its window closed";
  EXPECT_EQ(program->exitCode(), 0);
  const QString errors = QString::fromLocal8Bit(program->readAllStandardError());
  EXPECT_TRUE(errors.contains(QStringLiteral("belongs to another user")) &&
              errors.contains(QStringLiteral("runs without its check for a second start")))
      << errors.toStdString();
  EXPECT_FALSE(errors.contains(QStringLiteral("Sanitizer")) || errors.contains(QStringLiteral("runtime error:")))
      << errors.toStdString();
}

}  // namespace
#endif
