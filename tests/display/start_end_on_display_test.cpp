// The real program on an X display with a window manager, at its start and its end: an
// end request while a start-up question is open ends the program once the question is
// answered and leaves the saved desktop whole for the next start; the program ends with
// its main window, whatever other windows are open or minimised; and a saved desktop
// the user cannot read outlasts the close of that run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "display/program_home.h"
#include "display/x_windows.h"
#include "records/app.UserDesktop.h"
#include "security/cryptography.h"
#include "support/full_disk.h"
#include "support/test_servers.h"
#include "workspace/workspace_test_support.h"

#ifdef ZELQO_EXPLORER_PROGRAM
namespace {

using workspace_test::FolderFiles;

using namespace display_test;
using workspace_test::PumpUntil;

// Lets the program work a while: nothing here is waited for but time.
void Wait(int aMs) {
  PumpUntil([] { return false; }, aMs);
}

// The texts of the saved windows, in their order.
QStringList SavedTexts(const QString &aFolder) {
  QFile json(QDir(aFolder).filePath(QStringLiteral("desktop.json")));
  if (!json.open(QIODevice::ReadOnly)) return {};
  QStringList texts;
  for (const QJsonValue &window : QJsonDocument::fromJson(json.readAll()).array()) {
    QFile data(window.toObject().value(QStringLiteral("desktopfile")).toString());
    texts << (data.open(QIODevice::ReadOnly) ? QString::fromUtf8(data.readAll()) : QStringLiteral("(no data file)"));
  }
  return texts;
}

// Saves a desktop of editors with these texts, floating where asked, on aDatabase.
void SaveDesktop(const QString &aFolder, const QList<QPair<QString, bool>> &aEditors,
                 const std::function<void(TrdbmsConnectionParams_Database &)> &aDatabase = {}) {
  TAppUserDesktop desktop(aFolder);
  for (const auto &[text, floating] : aEditors) {
    auto editor = std::make_unique<TAppDesktopData>();
    if (aDatabase) aDatabase(*editor->fDatabase);
    editor->fIsFloating = floating;
    editor->fFloatingLeft = editor->fFloatingTop = editor->fFloatingWidth = editor->fFloatingHeight = -1;
    editor->fDataStream = text.toUtf8();
    desktop.AddDesktopData(std::move(editor));
  }
  desktop.DesktopSave();
}

class StartEndOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString problem = xwin::DisplayProblem();
    if (!problem.isEmpty()) ZELQO_DISPLAY_UNAVAILABLE(problem.toStdString());
  }

  // Starts the program and waits for its main window.
  std::unique_ptr<QProcess> StartAndWaitForMain(xwin::TopLevel &aMain) {
    std::unique_ptr<QProcess> program = home.Start();
    aMain = WaitForWindow(*program, MainTitle);
    return program;
  }

  ProgramHome home;
};

// A logout (SIGTERM) while the box about an undecipherable password is open: the box
// stays until it is answered, then the program ends without touching the saved
// desktop, and the next start brings the desktop's tabs back.
TEST_F(StartEndOnDisplay, AnEndRequestDuringAStartUpQuestionEndsOnceItIsAnsweredAndKeepsTheDesktop) {
  {
    QFile list(home.ConnectionList());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(R"({"servers":[{"id":"{6803D4A5-E93F-4DA0-B7F4-60442A2E17DF}","name":"Shop","address":"db.example",)"
               R"("type":2,"databases":[{"dbid":"{3325C5FB-E1FB-4363-A06C-973BA757AACD}","name":"hr",)"
               R"("password":"not enciphered"}]}]})");
  }
  const QStringList texts{QStringLiteral("select 1 from orders"), QStringLiteral("select 2 from stock")};
  SaveDesktop(home.DesktopFolder(), {{texts[0], false}, {texts[1], false}});
  const QMap<QString, QByteArray> saved = FolderFiles(home.DesktopFolder());

  std::unique_ptr<QProcess> program = home.Start();
  xwin::TopLevel box = WaitForWindow(*program, QStringLiteral("Error"));
  ASSERT_NE(box.id, 0u) << "no question about the password came";
  ASSERT_EQ(::kill(pid_t(program->processId()), SIGTERM), 0);
  Wait(1500);
  EXPECT_EQ(program->state(), QProcess::Running) << "the program ended under the open question";
  EXPECT_NE(xwin::WindowOf(program->processId(), QStringLiteral("Error")).id, 0u) << "the question went unanswered";
  ASSERT_TRUE(xwin::TypeInto(box.id, {QStringLiteral("Return")}));
  ExpectCleanEnd(*program, "the end after the answer");
  EXPECT_EQ(FolderFiles(home.DesktopFolder()), saved) << "the saved desktop was touched";

  // The next start asks again, then shows the tabs; its close saves them anew.
  program = home.Start();
  box = WaitForWindow(*program, QStringLiteral("Error"));
  ASSERT_NE(box.id, 0u);
  ASSERT_TRUE(xwin::TypeInto(box.id, {QStringLiteral("Return")}));
  const xwin::TopLevel main = WaitForWindow(*program, MainTitle);
  ASSERT_NE(main.id, 0u) << "the main window did not come";
  Wait(1000);
  ASSERT_TRUE(xwin::AskToClose(main.id));
  ExpectCleanEnd(*program, "the second start's close");
  EXPECT_EQ(SavedTexts(home.DesktopFolder()), texts);
  EXPECT_NE(FolderFiles(home.DesktopFolder()), saved) << "the restored tabs were not saved again";
}

// The other windows a user may leave open do not keep the program alive: a minimised
// floating editor and a minimised transfer monitor (which only hides when closed) when
// the main window is closed, and a modal dialog when an end request comes.
TEST_F(StartEndOnDisplay, TheProgramEndsWithItsMainWindowWhateverElseIsOpen) {
  const QString sample = home.DesktopFolder() + QStringLiteral("/sample.fdb");
  const auto onTheSample = [&](TrdbmsConnectionParams_Database &aDatabase) {
    aDatabase.Name = sample;
    aDatabase.DriverID = QStringLiteral("FB");
    aDatabase.Username = QStringLiteral("SYSDBA");
    aDatabase.EngineType = TrdbmsEngineType::etFireDAC;
    aDatabase.Protocol = TrdbmsEngineProtocol::epLocal;
  };
  // The editor's menu, from its Export entry (the last one), to "To file".
  const QStringList toFile{QStringLiteral("Menu"), QStringLiteral("Up"), QStringLiteral("Right"),
                           QStringLiteral("Right")};
  struct Case {
    const char *what;
    QStringList keys;     // typed into the editor that has the keyboard
    const char *opened;   // the window they open
    bool closeByManager;  // else an end request
  };
  const Case cases[] = {
      {"a minimised floating editor and transfer monitor", toFile + QStringList{QStringLiteral("Up"), QStringLiteral("Return")}, "Batchmove monitor",
       true},
      {"a modal dialog", toFile + QStringList{QStringLiteral("Return")}, "Export to file", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SaveDesktop(home.DesktopFolder(),
                {{QStringLiteral("select customer_id, name from customers"), false},
                 {QStringLiteral("select 2 from rdb$database"), true}},
                onTheSample);
    xwin::TopLevel main;
    std::unique_ptr<QProcess> program = StartAndWaitForMain(main);
    ASSERT_NE(main.id, 0u) << "the main window did not come";
    const xwin::TopLevel floating = WaitForWindow(*program, QStringLiteral("SQLQuery"));
    ASSERT_NE(floating.id, 0u) << "the floating editor did not come back";
    Wait(1000);

    ASSERT_TRUE(xwin::TypeInto(main.id, {c.keys.first()}));
    for (const QString &key : c.keys.mid(1)) {
      Wait(400);
      ASSERT_TRUE(xwin::TypeLater({key}));
    }
    const xwin::TopLevel opened = WaitForWindow(*program, QString::fromLatin1(c.opened), 30000);
    ASSERT_NE(opened.id, 0u) << c.opened << " did not open";

    if (c.closeByManager) {
      ASSERT_TRUE(xwin::Minimise(opened.id));
      ASSERT_TRUE(xwin::Minimise(floating.id));
      ASSERT_TRUE(PumpUntil([&] { return xwin::Iconic(opened.id) && xwin::Iconic(floating.id); }, 10000));
      ASSERT_TRUE(xwin::AskToClose(main.id));
    } else {
      ASSERT_EQ(::kill(pid_t(program->processId()), SIGTERM), 0);
    }
    ExpectCleanEnd(*program, c.what);
  }
}

// A file of the saved desktop that the user cannot read (left by a run as another
// user, here root's): the start says so and where it stays, an ordinary close leaves
// it with its bytes, and once it is the user's again the next start brings every tab
// back. Run as another user under root, whom no permission stops; as that user
// otherwise, with the file's read permission taken away.
TEST_F(StartEndOnDisplay, AFileTheStartCannotReadIsKeptByTheCloseAndItsTabsComeBackLater) {
  const bool asRoot = ::geteuid() == 0;
  const uid_t user = asRoot ? uid_t(65534) : ::geteuid();
  const QStringList texts{QStringLiteral("select 1 from orders"), QStringLiteral("select 2 from stock")};
  for (const bool listUnreadable : {true, false}) {
    SCOPED_TRACE(listUnreadable ? "desktop.json unreadable" : "a data file unreadable");
    ProgramHome userHome;
    {
      QFile list(userHome.ConnectionList());
      ASSERT_TRUE(list.open(QIODevice::WriteOnly));
      list.write(R"({"servers":[]})");
    }
    SaveDesktop(userHome.DesktopFolder(), {{texts[0], false}, {texts[1], false}});
    QString unreadable = QDir(userHome.DesktopFolder()).filePath(QStringLiteral("desktop.json"));
    if (!listUnreadable) {
      QFile list(unreadable);
      ASSERT_TRUE(list.open(QIODevice::ReadOnly));
      unreadable = QJsonDocument::fromJson(list.readAll()).array().at(1).toObject()["desktopfile"].toString();
    }
    const QMap<QString, QByteArray> saved = FolderFiles(userHome.DesktopFolder());
    const QByteArray name = QFile::encodeName(unreadable);
    if (asRoot) {
      userHome.RunAs(user);
      ASSERT_EQ(::chown(name.constData(), 0, 0), 0);
    } else {
      ASSERT_EQ(::chmod(name.constData(), 0), 0);
    }

    std::unique_ptr<QProcess> program = userHome.Start();
    const xwin::TopLevel box = WaitForWindow(*program, QStringLiteral("Error"));
    ASSERT_NE(box.id, 0u) << "the start did not say what it could not read";
    ASSERT_TRUE(xwin::TypeInto(box.id, {QStringLiteral("Return")}));
    const xwin::TopLevel main = WaitForWindow(*program, MainTitle);
    ASSERT_NE(main.id, 0u) << "the main window did not come";
    Wait(1000);
    ASSERT_TRUE(xwin::AskToClose(main.id));
    ExpectCleanEnd(*program, "the close after the start that could not read");
    ASSERT_EQ(asRoot ? ::chown(name.constData(), user, user) : ::chmod(name.constData(), 0600), 0);
    EXPECT_EQ(FolderFiles(userHome.DesktopFolder()).value(QFileInfo(unreadable).fileName()),
              saved.value(QFileInfo(unreadable).fileName()));

    program = userHome.Start();
    const xwin::TopLevel again = WaitForWindow(*program, MainTitle);
    ASSERT_NE(again.id, 0u) << "the main window did not come";
    EXPECT_EQ(xwin::WindowOf(program->processId(), QStringLiteral("Error")).id, 0u) << "the start still reported";
    Wait(1000);
    ASSERT_TRUE(xwin::AskToClose(again.id));
    ExpectCleanEnd(*program, "the close after the start that could read");
    // The close saved the tabs it had.
    EXPECT_EQ(SavedTexts(userHome.DesktopFolder()), texts);
  }
}

// A desktop that cannot be saved at close (a full disk) asks whether to close anyway;
// Return takes the default, No, and the program stays with its tabs. With room again
// the close saves them.
TEST_F(StartEndOnDisplay, ADesktopSaveThatFailsAtCloseAsksAndTheDefaultKeepsTheProgramOpen) {
  {
    QFile list(home.ConnectionList());
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(R"({"servers":[]})");
  }
  ASSERT_TRUE(QDir().mkpath(QFileInfo(home.DesktopFolder()).path()));
  zelqo_test::FullDisk disk(zelqo_test::FullDisk::Kinds().front(), home.DesktopFolder().toStdString());
  SCOPED_TRACE(disk.name());
  const QStringList texts{QStringLiteral("select 1 from orders"), QStringLiteral("select 2 from stock")};
  SaveDesktop(home.DesktopFolder(), {{texts[0], false}, {texts[1], false}});
  const QMap<QString, QByteArray> saved = FolderFiles(home.DesktopFolder());

  xwin::TopLevel main;
  std::unique_ptr<QProcess> program = StartAndWaitForMain(main);
  ASSERT_NE(main.id, 0u) << "the main window did not come";
  Wait(1000);
  ASSERT_TRUE(disk.FillFor(pid_t(program->processId()))) << disk.error();
  ASSERT_TRUE(xwin::AskToClose(main.id));
  const xwin::TopLevel question = WaitForWindow(*program, QStringLiteral("Confirmation"), 30000);
  ASSERT_NE(question.id, 0u) << "the failed save was not asked about";
  ASSERT_TRUE(xwin::TypeInto(question.id, {QStringLiteral("Return")}));
  Wait(1500);
  EXPECT_EQ(program->state(), QProcess::Running) << "the program ended although the user kept it";
  EXPECT_NE(xwin::WindowOf(program->processId(), MainTitle).id, 0u);
  EXPECT_EQ(FolderFiles(home.DesktopFolder()), saved);

  disk.Free();
  ASSERT_TRUE(xwin::AskToClose(main.id));
  ExpectCleanEnd(*program, "the close with room again");
  EXPECT_EQ(SavedTexts(home.DesktopFolder()), texts);
}

}  // namespace
#endif
