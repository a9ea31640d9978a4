// The main window's start-up and end, offscreen: an end asked for while a start-up
// question is open waits for the answer and leaves the saved desktop whole; a long
// desktop comes back a share at a time, so an end request is heard meanwhile; what the
// start could not read is kept by the close; a desktop that cannot be saved at close
// lets the user keep the program open; an editor or viewer whose SQL worker cannot be
// started says so.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>

#include <memory>
#include <system_error>

#include "editor/frame.queryeditor.h"
#include "main/classes.FrameFactory.h"
#include "records/app.UserDesktop.h"
#include "results/frame.dataviewer.h"
#include "support/full_disk.h"
#include "worker/rdbms.SQL.manager.h"
#include "workspace/main/main_window_fixture.h"

using namespace mw_test;

namespace {

using workspace_test::FolderFiles;

// Saves a desktop of aTabs docked editors, "select <n>" in each; returns the files
// the save left.
QMap<QString, QByteArray> SaveDesktop(const QString &aDesktopPath, int aTabs) {
  TAppUserDesktop desktop(aDesktopPath);
  for (int i = 0; i < aTabs; ++i) {
    auto editor = std::make_unique<TAppDesktopData>();
    editor->fDatabase->Name = QStringLiteral("shop");
    editor->fFloatingLeft = editor->fFloatingTop = editor->fFloatingWidth = editor->fFloatingHeight = -1;
    editor->fDataStream = QStringLiteral("select %1").arg(i).toUtf8();
    desktop.AddDesktopData(std::move(editor));
  }
  desktop.DesktopSave();
  return FolderFiles(aDesktopPath);
}

// A connection list whose only password cannot be deciphered: reading it asks the
// user a question at start-up.
void WriteListWithABadPassword(const QString &aFileName) {
  QFile file(aFileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"servers":[{"id":"{6803D4A5-E93F-4DA0-B7F4-60442A2E17DF}","name":"Shop","address":"db.example",)"
             R"("type":2,"databases":[{"dbid":"{3325C5FB-E1FB-4363-A06C-973BA757AACD}","name":"hr",)"
             R"("password":"not enciphered"}]}]})");
}

class StartAndEnd : public ::testing::Test {
 protected:
  EnglishLocale english;
  ProgramFolders folders{Workers::None};
};

TEST_F(StartAndEnd, AnEndAskedForDuringAStartUpQuestionWaitsForTheAnswerAndKeepsTheSavedDesktop) {
  const QMap<QString, QByteArray> saved = SaveDesktop(folders.desktopPath, 2);
  WriteListWithABadPassword(folders.listFile);
  std::unique_ptr<TfrmMain> window = folders.Make();
  QSignalSpy closed(window.get(), &TfrmMain::WindowClosed);

  QStringList asked;
  bool closedWhileAsked = true;
  struct Answering {
    TMessageDialogRunner previous;
    ~Answering() { SetMessageDialogRunner(std::move(previous)); }
  } answering{SetMessageDialogRunner([&](QMessageBox &aBox) {
    asked << aBox.text();
    window->RequestEnd();  // a logout while the question is open
    Pump();
    closedWhileAsked = window->IsClosed() || !closed.isEmpty();
    return int(mrOk);
  })};

  window->show();
  ASSERT_TRUE(PumpUntil([&] { return !closed.isEmpty(); }, 10000)) << "the window did not close after the answer";
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].contains(QStringLiteral("cannot be deciphered"))) << asked[0].toStdString();
  EXPECT_FALSE(closedWhileAsked) << "the window closed under the open question";
  EXPECT_TRUE(window->IsClosed());
  EXPECT_EQ(window->pcSQLExplorer->count(), 0) << "the desktop was restored after the end was asked for";
  EXPECT_EQ(SQLManager, 0u);
  EXPECT_EQ(FolderFiles(folders.desktopPath), saved) << "the saved desktop was touched";
}

// The windows come back a share at a time behind a notice, and the tab bar is laid out
// once; an end request meanwhile leaves the rest out and the saved desktop as it was.
TEST_F(StartAndEnd, ALongDesktopComesBackInSharesAndAnEndMeanwhileKeepsItWhole) {
  constexpr int Tabs = 80;
  const QMap<QString, QByteArray> saved = SaveDesktop(folders.desktopPath, Tabs);
  MessageBoxes boxes;
  {
    std::unique_ptr<TfrmMain> window = folders.Make();
    window->show();
    ASSERT_TRUE(window->Starting()) << "the whole desktop came back inside the first show";
    const auto *notice = window->findChild<QLabel *>(QStringLiteral("lblRestoringDesktop"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_FALSE(window->pcSQLExplorer->isVisible());

    window->RequestEnd();
    ASSERT_TRUE(PumpUntil([&] { return window->IsClosed(); }, 30000)) << "the end request was not heard";
    EXPECT_LT(window->pcSQLExplorer->count(), Tabs);
    EXPECT_FALSE(window->DesktopRestored());
  }
  EXPECT_EQ(FolderFiles(folders.desktopPath), saved) << "the saved desktop was touched";

  std::unique_ptr<TfrmMain> window = folders.Make();
  window->show();
  ASSERT_TRUE(PumpUntil([&] { return !window->Starting(); }, 120000));
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
  ASSERT_EQ(window->pcSQLExplorer->count(), Tabs);
  EXPECT_TRUE(window->pcSQLExplorer->isVisible());
  EXPECT_TRUE(window->pcSQLExplorer->tabsClosable());
  const auto *last =
      qobject_cast<TframeQueryEditor *>(TFrameFactory::FrameOfPage(window->pcSQLExplorer->widget(Tabs - 1)));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->edtEditor->text(), QStringLiteral("select %1").arg(Tabs - 1));
  EXPECT_EQ(window->pcSQLExplorer->currentIndex(), Tabs - 1);
  // The tabs were laid out with their real sizes once the bar was shown.
  const QRect first = window->pcSQLExplorer->tabBar()->tabRect(0);
  EXPECT_GT(first.width(), 20);
  EXPECT_TRUE(window->DesktopRestored());
  ASSERT_TRUE(window->close());
  Pump();
  QFile json(QDir(folders.desktopPath).filePath(QStringLiteral("desktop.json")));
  ASSERT_TRUE(json.open(QIODevice::ReadOnly));
  EXPECT_EQ(QJsonDocument::fromJson(json.readAll()).array().size(), Tabs);
}

// A docked editor holding aText.
void OpenEditor(TfrmMain &aWindow, const QString &aText) {
  TQueryEditorRequest request;
  request.Database->Name = QStringLiteral("shop");
  aWindow.FrameFactory()->CreateNewQueryEditor(request)->edtEditor->setText(aText);
}

QStringList TabTexts(const TfrmMain &aWindow) {
  QStringList texts;
  for (int i = 0; i < aWindow.pcSQLExplorer->count(); ++i)
    if (const auto *editor =
            qobject_cast<const TframeQueryEditor *>(TFrameFactory::FrameOfPage(aWindow.pcSQLExplorer->widget(i))))
      texts << editor->edtEditor->text();
  return texts;
}

// What a start could not read (the list itself, or one window's data file) is left
// with its bytes by the close of that run, and a start that can read it gets the tabs
// back with their texts.
TEST(StartAndEndUnread, WhatTheStartCouldNotReadIsKeptByTheCloseAndComesBackLater) {
  EnglishLocale english;
  for (const bool listUnreadable : {true, false}) {
    SCOPED_TRACE(listUnreadable ? "desktop.json unreadable" : "a data file unreadable");
    ProgramFolders folders{Workers::None};
    MessageBoxes boxes;
    {
      auto window = folders.Start();
      OpenEditor(*window, QStringLiteral("first text"));
      OpenEditor(*window, QStringLiteral("second text"));
      ASSERT_TRUE(window->close());
    }
    const QString list = QDir(folders.desktopPath).filePath(QStringLiteral("desktop.json"));
    QString unreadable = list;
    if (!listUnreadable) {
      QFile file(list);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      unreadable = QJsonDocument::fromJson(file.readAll()).array().at(1).toObject()["desktopfile"].toString();
    }
    const QMap<QString, QByteArray> saved = FolderFiles(folders.desktopPath);
    const QByteArray unreadBytes = saved.value(QFileInfo(unreadable).fileName());
    ASSERT_FALSE(unreadBytes.isEmpty());

    {
      std::unique_ptr<TfrmMain> window = folders.Make();
      window->Desktop()->fReadFile = workspace_test::ReadsFailingFor({QFileInfo(unreadable).fileName()});
      window->show();
      ASSERT_TRUE(PumpUntil([&] { return !window->Starting(); }));
      Pump();
      ASSERT_EQ(boxes.texts.size(), 1);
      EXPECT_TRUE(boxes.texts[0].contains(unreadable + QStringLiteral(": Input/output error")))
          << boxes.texts[0].toStdString();
      EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("stays where it is"))) << boxes.texts[0].toStdString();
      EXPECT_EQ(TabTexts(*window), listUnreadable ? QStringList() : QStringList{QStringLiteral("first text")});
      OpenEditor(*window, QStringLiteral("typed in this run"));
      // Over a list it could not read, the run cannot save its own windows: the user is
      // asked, and closes anyway.
      ASSERT_TRUE(window->close());
      ASSERT_EQ(boxes.texts.size(), listUnreadable ? 2 : 1);
      if (listUnreadable) {
        EXPECT_TRUE(boxes.texts[1].startsWith(QStringLiteral("The user desktop could not be saved: ") + list))
            << boxes.texts[1].toStdString();
      }
    }
    const QMap<QString, QByteArray> after = FolderFiles(folders.desktopPath);
    EXPECT_EQ(after.value(QFileInfo(unreadable).fileName()), unreadBytes);
    if (listUnreadable) {
      EXPECT_EQ(after, saved);
    }

    const std::unique_ptr<TfrmMain> window = folders.Start();
    EXPECT_EQ(boxes.texts.size(), listUnreadable ? 2 : 1) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(TabTexts(*window), listUnreadable ? QStringList({"first text", "second text"})
                                                : QStringList({"first text", "second text", "typed in this run"}));
    ASSERT_TRUE(window->close());
  }
}

// A desktop that cannot be saved at close (the disk is full) lets the user keep the
// program open with every tab as it was; with room again the next close saves it, and
// a close anyway leaves the saved desktop as it was.
TEST_F(StartAndEnd, ADesktopSaveThatFailsAtCloseKeepsTheProgramOpenWhenTheUserAsks) {
  zelqo_test::FullDisk disk(zelqo_test::FullDisk::Kinds().front(), folders.desktopPath.toStdString());
  SCOPED_TRACE(disk.name());
  MessageBoxes boxes;
  {
    auto window = folders.Start();
    OpenEditor(*window, QStringLiteral("saved before"));
    ASSERT_TRUE(window->close());
  }
  const QMap<QString, QByteArray> saved = FolderFiles(folders.desktopPath);

  std::unique_ptr<TfrmMain> window = folders.Start();
  OpenEditor(*window, QStringLiteral("typed since"));
  ASSERT_TRUE(disk.Fill()) << disk.error();
  boxes.answer = mrNo;
  EXPECT_FALSE(window->close());
  ASSERT_EQ(boxes.texts.size(), 1);
  const QString &question = boxes.texts[0];
  EXPECT_TRUE(question.startsWith(QStringLiteral("The user desktop could not be saved: Cannot write ")))
      << question.toStdString();
  EXPECT_TRUE(question.contains(QString::fromStdString(disk.reason()))) << question.toStdString();
  EXPECT_TRUE(question.contains(QStringLiteral("Close the program anyway?"))) << question.toStdString();
  EXPECT_EQ(boxes.defaults[0], QStringLiteral("No"));
  EXPECT_FALSE(window->IsClosed());
  EXPECT_TRUE(window->isVisible());
  EXPECT_NE(SQLManager, 0u) << "the SQL manager was stopped";
  EXPECT_EQ(TabTexts(*window), QStringList({"saved before", "typed since"}));
  EXPECT_EQ(FolderFiles(folders.desktopPath), saved);

  disk.Free();
  EXPECT_TRUE(window->close());
  EXPECT_EQ(boxes.texts.size(), 1);
  window.reset();

  window = folders.Start();
  EXPECT_EQ(TabTexts(*window), QStringList({"saved before", "typed since"}));
  const QMap<QString, QByteArray> savedAgain = FolderFiles(folders.desktopPath);
  OpenEditor(*window, QStringLiteral("given up"));
  ASSERT_TRUE(disk.Fill()) << disk.error();
  boxes.answer = mrYes;
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(window->IsClosed());
  EXPECT_EQ(boxes.texts.size(), 2);
  disk.Free();
  EXPECT_EQ(FolderFiles(folders.desktopPath), savedAgain);
}

// No thread could be made for the worker (the system has none left): the editor and the
// viewer say why instead of waiting for ever.
TEST(StartAndEndWorkers, AWindowWhoseWorkerCannotStartSaysSo) {
  MessageBoxes boxes;
  ProgramFolders folders;  // the real SQL manager
  struct Starter {
    TSQLWorkerStarter previous = SetSQLWorkerStarter([](msg::ThreadId) -> msg::ThreadId {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "no thread");
    });
    ~Starter() { SetSQLWorkerStarter(std::move(previous)); }
  } failing;
  std::unique_ptr<TfrmMain> window = folders.Start();
  TFrameFactory *factory = window->FrameFactory();

  TQueryEditorRequest request;
  request.Database->Name = QStringLiteral("shop");
  TframeQueryEditor *editor = factory->CreateNewQueryEditor(request);
  const QString reason = QStringLiteral("The SQL worker could not be started: no thread");
  ASSERT_TRUE(PumpUntil([&] { return editor->mmMessages->toPlainText().contains(reason); }, 10000))
      << editor->mmMessages->toPlainText().toStdString();
  editor->edtEditor->setText(QStringLiteral("select 1"));
  editor->mmMessages->clear();
  editor->ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
  EXPECT_TRUE(editor->mmMessages->toPlainText().contains(reason)) << "a run says why nothing runs";

  const TrdbmsConnectionParams_Server server;
  TrdbmsConnectionParams_Database database;
  database.Name = QStringLiteral("shop");
  TframeDataViewer *viewer = factory->CreateNewDataViewer(server, database, QStringLiteral("public"),
                                                          QStringLiteral("orders"), TRDBMSScopeKind::skUnknown,
                                                          TSQLObjectType::otNotApplicable);
  ASSERT_TRUE(PumpUntil([&] { return viewer->StatusPanelText(4).contains(reason); }, 10000))
      << viewer->StatusPanelText(4).toStdString();
  EXPECT_EQ(viewer->StatusPanelText(2), QStringLiteral("Failed"));
  EXPECT_TRUE(window->close());
  Pump();
}

}  // namespace
