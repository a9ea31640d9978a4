// The real program on an X display with a window manager: closed through the manager
// (and by an end request) with a floating editor whose text is not saved, and started
// a second time while it runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <csignal>
#include <memory>

#include "display/x_windows.h"
#include "records/app.UserDesktop.h"
#include "security/cryptography.h"
#include "support/test_servers.h"
#include "workspace/workspace_test_support.h"

#ifdef ZELQO_EXPLORER_PROGRAM
namespace {

using workspace_test::PumpUntil;

const QString MainTitle = QStringLiteral("zyq Zelqo Explorer");
const QString QuestionTitle = QStringLiteral("Confirmation");
// Long enough for a sanitizer build's first start to make the sample database.
constexpr int StartLimitMs = 90000;

// One home of the program: a copy of it in a folder of its own with fresh home, data,
// runtime and Firebird lock folders, so a start is a first start and touches nothing
// of the developer's.
class ProgramHome {
 public:
  ProgramHome() {
    QDir root(Path());
    for (const char *folder : {"run", "fb"}) {
      root.mkdir(QString::fromLatin1(folder));
      QFile::setPermissions(root.filePath(QString::fromLatin1(folder)),
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QFile::copy(QStringLiteral(ZELQO_EXPLORER_PROGRAM), Program());
  }
  QString Path() const { return QString::fromStdString(dir_.path()); }
  QString Program() const { return Path() + QStringLiteral("/zelqo-explorer"); }
  QString DesktopFolder() const { return Path() + QStringLiteral("/data/zyq/Zelqo"); }

  // A run of the program; its error output is kept for the sanitizers' reports.
  std::unique_ptr<QProcess> Start() const {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), Path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), Path() + QStringLiteral("/fb"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
#if defined(__SANITIZE_THREAD__)
    // The thread checker ignores what the embedded Firebird engine does inside itself
    // and stops the process when the engine is unloaded, which Firebird does when its
    // last attachment ends: loaded from the start, the engine stays for the whole run.
    env.insert(QStringLiteral("LD_PRELOAD"),
               QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/plugins/libEngine12.so"));
#endif
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(Program(), {});
    process->waitForStarted(10000);
    return process;
  }

 private:
  zelqo_test::TempDir dir_;
};

xwin::TopLevel WaitForWindow(const QProcess &aProcess, const QString &aTitle, int aLimitMs = StartLimitMs) {
  xwin::TopLevel window;
  PumpUntil([&] { return (window = xwin::WindowOf(aProcess.processId(), aTitle)).id != 0; }, aLimitMs);
  return window;
}

bool Ends(QProcess &aProcess, int aLimitMs = 30000) {
  if (aProcess.state() == QProcess::NotRunning) return true;
  return aProcess.waitForFinished(aLimitMs);
}

// What the process wrote to its error output that a sanitizer reports.
QString SanitizerReport(QProcess &aProcess) {
  const QString errors = QString::fromLocal8Bit(aProcess.readAllStandardError());
  return errors.contains(QStringLiteral("Sanitizer")) || errors.contains(QStringLiteral("runtime error:"))
             ? errors
             : QString();
}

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
  ASSERT_TRUE(Ends(*program)) << "the program runs on after Yes";
  EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program->exitCode(), 0);
  EXPECT_EQ(SanitizerReport(*program).toStdString(), "");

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
  ASSERT_TRUE(Ends(*second, StartLimitMs)) << "the second start runs on";
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(SanitizerReport(*second).toStdString(), "");
  EXPECT_TRUE(PumpUntil([&] { return !xwin::Iconic(main.id); }, 10000)) << "the first window was not woken";
  EXPECT_EQ(first->state(), QProcess::Running);

  ASSERT_TRUE(xwin::AskToClose(main.id));
  ASSERT_TRUE(Ends(*first)) << "the first program runs on after its window closed";
  EXPECT_EQ(first->exitCode(), 0);
  EXPECT_EQ(SanitizerReport(*first).toStdString(), "");
}

}  // namespace
#endif
