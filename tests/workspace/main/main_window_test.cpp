// The main window offscreen: status bar and tab messages, generated SQL, the user
// desktop saved at close and restored at start, start-up that goes on after a failing
// step, and a second start of the real program waking this window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>

#include <memory>

#include "app/shellapi.h"
#include "browser/frame.objectbrowser.h"
#include "editor/frame.queryeditor.h"
#include "main/app.instance.h"
#include "main/classes.FrameFactory.h"
#include "main/frm.floating.h"
#include "main/keyboard.locks.h"
#include "records/app.UserDesktop.h"
#include "records/app.settings.datadefinitions.h"
#include "worker/rdbms.SQL.manager.h"
#include "results/frame.dataviewer.h"
#include "workspace/main/main_window_fixture.h"
#include "records/main.window.messages.h"

#include <Qsci/qsciscintilla.h>

using namespace mw_test;

namespace {

// Builds a query-editor request on a database named shop, optionally linked to a tab by that tab's
// object name. All four floating coordinates start at -1; the desktop test sets real ones for its
// linked editor and expects exactly those back.
std::unique_ptr<TQueryEditorRequest> Request(const QString &aLinkedTo = QString()) {
  auto request = std::make_unique<TQueryEditorRequest>();
  request->Database->Name = QStringLiteral("shop");
  request->LinkedTo = aLinkedTo;
  request->FloatingLeft = request->FloatingTop = request->FloatingWidth = request->FloatingHeight = -1;
  return request;
}

// Reads desktop.json from the desktop folder as a JSON array; a missing file gives an empty array,
// and so does a document that is not an array.
QJsonArray SavedDesktop(const QString &aDesktopPath) {
  QFile file(QDir(aDesktopPath).filePath(QStringLiteral("desktop.json")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).array();
}

// Each test gets boxes that record and answer Yes, English number formatting, and its own folders
// whose editors ask no SQL manager for a worker; members are built in this order and torn down in
// reverse.
class MainWindow : public ::testing::Test {
 protected:
  MessageBoxes boxes;
  EnglishLocale english;
  ProgramFolders folders{Workers::None};
};

TEST_F(MainWindow, StartsWithItsCaptionLayoutAndObjectBrowser) {
  auto window = folders.Start();
  // Only the start of the caption is checked, since a version follows it.
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("zyq Zelqo Explorer v")));
  ASSERT_NE(window->ObjectBrowser(), nullptr);
  EXPECT_EQ(window->ObjectBrowser()->parentWidget(), window->dpObjectNavigator);
  EXPECT_EQ(window->cxSplitter1->handleWidth(), 10);
  EXPECT_EQ(window->FrameFactory()->PageControl(), window->pcSQLExplorer);
  // The global main-window handle must be this window's own.
  EXPECT_EQ(MainWindowHandle(), window->Handle());
  // Panel 4 is the keyboard panel; on the offscreen platform no lock can be read and no editor has
  // focus, so it shows INS alone.
  EXPECT_EQ(window->PanelText(4), QStringLiteral("INS"));
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();

  // Every hand-over is answered; only the exact "WAKEUP" brings the window back.
  TframeObjectBrowser *browser = window->ObjectBrowser();
  // The window is minimised first so that the effect of each hand-over can be seen.
  window->showMinimized();
  // Both hand-overs return 2006; the lower-case one leaves the window minimised.
  EXPECT_EQ(window->ReceiveHandOver(QStringLiteral("wakeup")), 2006);
  EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMinimized));
  EXPECT_EQ(window->ReceiveHandOver(QStringLiteral("WAKEUP")), 2006);
  EXPECT_FALSE(window->windowState().testFlag(Qt::WindowMinimized));
  Pump();
  // Pumping lets any posted work run; an unchanged browser pointer shows that showing the window
  // again did not build a new one.
  EXPECT_EQ(window->ObjectBrowser(), browser) << "showing it again runs no second start-up";
}

// The keyboard panel: lit lock indicators, and the focused editor's own overtype
// state. A reader that knows nothing leaves the locks blank.
TEST_F(MainWindow, KeyboardPanelShowsLitLocksAndTheFocusedEditorsOvertype) {
  // The installed reader captures locks by reference, so each assignment below changes what the
  // next UpdateKeyboardPanel sees.
  TKeyboardLocks locks;
  // SetKeyboardLocksReader returns the reader it replaces; this scope keeps it and puts it back
  // when the test ends, even after an assertion returns early.
  struct ReaderScope {
    TKeyboardLocksReader previous;
    ~ReaderScope() { SetKeyboardLocksReader(previous); }
  } reader{SetKeyboardLocksReader([&] { return locks; })};
  auto window = folders.Start();
  // Fields run Known, caps, num, scroll, as the cases show: {true, true, false, false} gives CAPS,
  // {true, false, true, false} gives NUM. Lit words are joined by two spaces before INS, and a
  // reader with Known false shows no lock, even with all three lit.
  const struct {
    TKeyboardLocks locks;
    const char *text;
  } cases[] = {{{false, true, true, true}, "INS"},  // unreadable: blank, not wrong
               {{true, false, false, false}, "INS"},
               {{true, true, false, false}, "CAPS  INS"},
               {{true, true, true, true}, "CAPS  NUM  SCRL  INS"},
               {{true, false, true, false}, "NUM  INS"}};
  for (const auto &c : cases) {
    locks = c.locks;
    window->UpdateKeyboardPanel();
    EXPECT_EQ(window->PanelText(4), QLatin1String(c.text));
  }
  // The reader is reset to a default value before the focus checks, so lock words do not enter the
  // INS and OVR expectations.
  locks = {};

  // Insert in an editor flips that editor only; the panel follows the focus.
  auto *editor = new QsciScintilla(window->pcSQLExplorer);
  auto *line = new QLineEdit(window->pcSQLExplorer);
  editor->show();
  line->show();
  // The window is activated so focus changes inside it reach the keyboard panel.
  window->activateWindow();
  // Sends the key press and release straight to the widget, then pumps so the panel can follow.
  auto press = [](QWidget *aTarget, int aKey) {
    QKeyEvent down(QEvent::KeyPress, aKey, Qt::NoModifier);
    QApplication::sendEvent(aTarget, &down);
    QKeyEvent up(QEvent::KeyRelease, aKey, Qt::NoModifier);
    QApplication::sendEvent(aTarget, &up);
    Pump();
  };
  line->setFocus();
  press(line, Qt::Key_Insert);
  // A line edit has no overtype, so Insert there changes nothing on the panel.
  EXPECT_EQ(window->PanelText(4), QStringLiteral("INS")) << "a line edit has no overtype";
  editor->setFocus();
  Pump();
  EXPECT_EQ(window->PanelText(4), QStringLiteral("INS"));
  // Insert in the editor switches its overwrite mode on, and the panel reads OVR.
  press(editor, Qt::Key_Insert);
  EXPECT_TRUE(editor->overwriteMode());
  EXPECT_EQ(window->PanelText(4), QStringLiteral("OVR"));
  line->setFocus();
  Pump();
  EXPECT_EQ(window->PanelText(4), QStringLiteral("INS"));
  editor->setFocus();
  Pump();
  // Focusing the editor again shows OVR: the panel reads the focused editor's own mode rather than
  // keeping a global flag.
  EXPECT_EQ(window->PanelText(4), QStringLiteral("OVR")) << "the editor kept its own state";
}

TEST_F(MainWindow, StatusBarAndTabImageMessages) {
  auto window = folders.Start();
  // The caret panels speak for the editor in front.
  TframeQueryEditor *first = window->FrameFactory()->CreateNewQueryEditor(*Request());
  Pump();
  // wParam picks the panel and lParam is the number: 1 goes to panel 1 (line), 0 to panel 2
  // (column, padded to a fixed width), 2 to panel 3 (selection). Numbers are grouped the English
  // way by the fixture's locale; wParam 9 matches no panel, so panel 1 keeps 12,345.
  const struct {
    std::uint64_t wParam;
    std::int64_t lParam;
    int panel;
    const char *text;
  } cases[] = {
      {1, 12345, 1, "Lin: 12,345"},
      {0, 7, 2, "Col: 7     "},
      {2, 1234567, 3, "Sel: 1,234,567"},
      {9, 5, 1, "Lin: 12,345"},  // an unknown panel changes nothing
  };
  for (const auto &c : cases) {
    // The message is posted, not sent, so Pump is needed before the panel can be read.
    msg::post_window(window->Handle(), qemsg::WM_MAIN_STATUSBAR, c.wParam, c.lParam);
    Pump();
    EXPECT_EQ(window->PanelText(c.panel), QString::fromLatin1(c.text)) << c.wParam;
  }

  // An editor's run state shows on its own tab, wherever that tab has moved to.
  window->FrameFactory()->CreateNewQueryEditor(*Request());
  // Tab 0 is the first editor's, shown as image 1 before any status is set on it.
  EXPECT_EQ(window->TabImage(0), 1);
  // Failed shows as image 3 and Running as image 2.
  first->SetTabStatus(TQueryEditorTabStatus::Failed);
  EXPECT_EQ(window->TabImage(0), 3);
  // After the move the first editor's page sits at index 1; Running shows there, and the second
  // editor's tab, now at 0, keeps image 1, so the image follows the page rather than the index.
  window->pcSQLExplorer->tabBar()->moveTab(0, 1);
  first->SetTabStatus(TQueryEditorTabStatus::Running);
  EXPECT_EQ(window->TabImage(1), 2);
  EXPECT_EQ(window->TabImage(0), 1);
}

TEST_F(MainWindow, ClipboardIconBlinksAndHints) {
  auto window = folders.Start();
  // Text made only of blanks counts as no clipboard text, so panel 5 shows no image (-1).
  QGuiApplication::clipboard()->setText(QStringLiteral("   \t "));
  window->UpdateClipboardIcon(false);
  EXPECT_EQ(window->PanelImage(5), -1) << "blanks are no clipboard text";

  // 300 characters behind two leading blanks, longer than the hint will show.
  const QString longText = QString(300, QLatin1Char('x'));
  QGuiApplication::clipboard()->setText(QStringLiteral("  ") + longText);
  // After a status-bar message with wParam 3 and a pump, panel 5 shows image 6 and the blink timer
  // runs.
  msg::post_window(window->Handle(), qemsg::WM_MAIN_STATUSBAR, 3, 1);
  Pump();
  EXPECT_EQ(window->PanelImage(5), 6);
  EXPECT_TRUE(window->tmTimerNotifyClipboard->isActive());
  // Each tick switches between off (-1) and image 6; six ticks make three blinks, end with the
  // icon lit, and stop the timer.
  const int expected[6] = {-1, 6, -1, 6, -1, 6};
  for (int tick = 0; tick < 6; ++tick) {
    window->tmTimerNotifyClipboardTimer();
    EXPECT_EQ(window->PanelImage(5), expected[tick]) << "tick " << tick + 1;
  }
  EXPECT_FALSE(window->tmTimerNotifyClipboard->isActive()) << "three blinks, then it rests";

  // Over panel 5 the hint comes from the clipboard: leading blanks are dropped, the 300 characters
  // are cut to 255 and " ..." is added.
  window->sbSQLExplorerMouseMove(5);
  EXPECT_EQ(window->HintArea(), TStatusBarArea::sbaClipboard);
  EXPECT_EQ(window->StatusBarHint(), longText.left(255) + QStringLiteral(" ..."));
  // Over panel 2 there is no hint.
  window->sbSQLExplorerMouseMove(2);
  EXPECT_EQ(window->StatusBarHint(), QString());
}

TEST_F(MainWindow, GeneratedSQLGoesToTheActiveEditorOrANewTab) {
  auto window = folders.Start();
  auto generated = Request();
  generated->Content = QStringLiteral("select * from orders");

  // With no tab open, generated SQL opens a new editor holding it; the request passed in is not
  // changed, so its ContentType stays ctFilename.
  window->InsertGeneratedSQL(nullptr, generated.get());
  ASSERT_EQ(window->pcSQLExplorer->count(), 1) << "no tab: a new editor";
  TframeQueryEditor *editor = window->GetActiveFrame();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->edtEditor->text(), QStringLiteral("select * from orders"));
  EXPECT_EQ(generated->ContentType, TQueryEditorRequestContentType::ctFilename) << "the request stays the caller's";

  editor->edtEditor->setText(QStringLiteral("-- "));
  editor->edtEditor->setCursorPosition(0, 3);
  generated->Content = QStringLiteral("customers");
  window->InsertGeneratedSQL(nullptr, generated.get());
  EXPECT_EQ(window->pcSQLExplorer->count(), 1);
  EXPECT_EQ(editor->edtEditor->text(), QStringLiteral("-- customers"));

  // Default server and database settings are enough to open a data viewer.
  const TrdbmsConnectionParams_Server server;
  const TrdbmsConnectionParams_Database database;
  Pump();
  // Pumping first lets the line panel show the editor's caret before the viewer takes the front.
  EXPECT_TRUE(window->PanelText(1).startsWith(QStringLiteral("Lin: 1")));
  window->FrameFactory()->CreateNewDataViewer(server, database, QString(), QStringLiteral("orders"),
                                              TRDBMSScopeKind::skUnknown, TSQLObjectType::otNotApplicable);
  // GetActiveFrame gives only query editors, so it is null with a data viewer in front.
  EXPECT_EQ(window->GetActiveFrame(), nullptr) << "a data viewer is no query editor";
  Pump();
  // All three caret panels are blanked for the viewer.
  for (int panel = 1; panel <= 3; ++panel)
    EXPECT_EQ(window->PanelText(panel), QString()) << "a data viewer has no caret, panel " << panel;
  // An editor behind it that reports late is not heard.
  msg::post_window(window->Handle(), qemsg::WM_MAIN_STATUSBAR, 1, 7);
  Pump();
  EXPECT_EQ(window->PanelText(1), QString());
  // With a viewer in front, generated SQL gets a new tab: the editor, the viewer and the new
  // editor make three.
  window->InsertGeneratedSQL(nullptr, generated.get());
  EXPECT_EQ(window->pcSQLExplorer->count(), 3);
}

TEST_F(MainWindow, EditorRequestsAndFloatingWindowsThroughMessages) {
  auto window = folders.Start();
  // The message takes the request with it; lParam 0 opens a docked editor and lParam 1 a floating
  // one, linked here to the first tab.
  msg::post_window(window->Handle(), qemsg::WM_MAIN_NEW_QUERY_EDITOR, 0, 0, Request());
  Pump();
  ASSERT_EQ(window->pcSQLExplorer->count(), 1);
  const QString tab = window->pcSQLExplorer->widget(0)->objectName();
  msg::post_window(window->Handle(), qemsg::WM_MAIN_NEW_QUERY_EDITOR, 0, 1, Request(tab));
  Pump();
  ASSERT_EQ(window->FrameFactory()->FloatingForms().size(), 1);
  TfrmFloating *form = window->FrameFactory()->FloatingForms().first();
  // LinkedForms lists the floating windows linked to the tab with that object name.
  EXPECT_EQ(window->FrameFactory()->LinkedForms(tab), (QList<TfrmFloating *>{form}));

  // Closing the window tells the main window, which forgets it.
  form->close();
  Pump();
  EXPECT_TRUE(window->FrameFactory()->FloatingForms().isEmpty());
  EXPECT_TRUE(window->FrameFactory()->LinkedForms(tab).isEmpty());

  // "Show in folder" of an editor's file goes to the file manager.
  QStringList shown;
  // The file-manager call is replaced by one that records the file and reports success; the
  // previous one is kept and put back after the pump.
  const TShowInFileManager previous = SetShowInFileManager([&shown](const QString &aFile) {
    shown << aFile;
    return true;
  });
  const QString file = QString::fromStdString(folders.file("query.sql"));
  // An empty file is created so the file to show really exists.
  QFile(file).open(QIODevice::WriteOnly);
  auto request = Request();
  request->Content = file;
  // The request's Content carries the file path to show.
  msg::post_window(window->Handle(), qemsg::WM_MAIN_SHOW_FILE_IN_FOLDER, 0, 0, std::move(request));
  Pump();
  SetShowInFileManager(previous);
  EXPECT_EQ(shown, QStringList{file});
}

// Two docked editors, a data viewer, a linked floating editor and an unlinked one.
TEST_F(MainWindow, TheDesktopComesBackAsItWasLeft) {
  // Tab names are kept across the two runs so the restored order can be checked.
  QString names[2];
  QString savedFile;
  {
    auto window = folders.Start();
    TFrameFactory *factory = window->FrameFactory();
    TframeQueryEditor *first = factory->CreateNewQueryEditor(*Request());
    first->edtEditor->setText(QStringLiteral("select 1"));
    // The first editor counts as saved, the second keeps unsaved text under a file name; both
    // states must come back.
    first->edtEditor->setModified(false);
    TframeQueryEditor *second = factory->CreateNewQueryEditor(*Request());
    second->edtEditor->setText(QStringLiteral("select 2 -- not saved"));
    savedFile = QString::fromStdString(folders.file("report.sql"));
    // Only the name is set; report.sql is never written, and the editor's text is kept in the
    // desktop.
    second->SetFullEditorFileName(savedFile);
    const TrdbmsConnectionParams_Server server;
    const TrdbmsConnectionParams_Database database;
    factory->CreateNewDataViewer(server, database, QStringLiteral("public"), QStringLiteral("orders"),
                                 TRDBMSScopeKind::skUnknown, TSQLObjectType::otNotApplicable);
    names[0] = window->pcSQLExplorer->widget(0)->objectName();
    names[1] = window->pcSQLExplorer->widget(1)->objectName();

    // The linked floating editor gets an exact geometry, expected back unchanged after the
    // restart.
    auto linked = Request(names[0]);
    linked->FloatingLeft = 30;
    linked->FloatingTop = 40;
    linked->FloatingWidth = 500;
    linked->FloatingHeight = 260;
    TframeQueryEditor *linkedEditor = factory->CreateNewQueryEditorFloating(*linked);
    linkedEditor->edtEditor->setText(QStringLiteral("-- linked"));
    TframeQueryEditor *aloneEditor = factory->CreateNewQueryEditorFloating(*Request());
    aloneEditor->edtEditor->setText(QStringLiteral("-- alone"));
    // Floating editors with unsaved text are asked about at close; these count as saved.
    for (TframeQueryEditor *editor : {linkedEditor, aloneEditor}) editor->edtEditor->setModified(false);
    // Tab 0 is made current so the floating editor linked to it is visible at close.
    window->pcSQLExplorer->setCurrentIndex(0);

    window->close();
    Pump();
    const QJsonArray saved = SavedDesktop(folders.desktopPath);
    // Entry 2 is the data viewer (windowtype 1) and entry 3 the first floating editor.
    ASSERT_EQ(saved.size(), 5) << "the tabs in page order, then the floating windows";
    EXPECT_EQ(saved[2].toObject().value(QStringLiteral("windowtype")).toInt(), 1);
    EXPECT_TRUE(saved[3].toObject().value(QStringLiteral("isfloating")).toBool());
    // A text never saved has no file to name.
    EXPECT_EQ(saved[0].toObject().value(QStringLiteral("userfilename")).toString(), QString());
    EXPECT_EQ(saved[1].toObject().value(QStringLiteral("userfilename")).toString(), savedFile);
  }

  // A second start on the same folders restores the desktop without reporting anything.
  auto window = folders.Start();
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
  QTabWidget *tabs = window->pcSQLExplorer;
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->widget(0)->objectName(), names[0]);
  EXPECT_EQ(tabs->widget(1)->objectName(), names[1]);
  // FrameOfPage maps a tab page to its frame; qobject_cast gives null if the frame is of another
  // kind.
  auto *first = qobject_cast<TframeQueryEditor *>(TFrameFactory::FrameOfPage(tabs->widget(0)));
  auto *second = qobject_cast<TframeQueryEditor *>(TFrameFactory::FrameOfPage(tabs->widget(1)));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->edtEditor->text(), QStringLiteral("select 1"));
  EXPECT_FALSE(first->edtEditor->isModified());
  EXPECT_EQ(second->edtEditor->text(), QStringLiteral("select 2 -- not saved"));
  // The second editor comes back still modified, as it was left.
  EXPECT_TRUE(second->edtEditor->isModified());
  EXPECT_EQ(second->EditorFileName(), QStringLiteral("report.sql"));
  // The tab text joins the file name and the database name.
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("report.sql - shop"));
  EXPECT_TRUE(first->FullEditorFileName().isEmpty());
  auto *viewer = qobject_cast<TframeDataViewer *>(TFrameFactory::FrameOfPage(tabs->widget(2)));
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->fObjectName, QStringLiteral("orders"));
  EXPECT_EQ(viewer->fObjectSchemaName, QStringLiteral("public"));

  // The floating windows come back in saved order, the linked one first.
  const QList<TfrmFloating *> floating = window->FrameFactory()->FloatingForms();
  ASSERT_EQ(floating.size(), 2);
  EXPECT_EQ(floating[0]->Frame->edtEditor->text(), QStringLiteral("-- linked"));
  EXPECT_EQ(floating[0]->fLinkData, names[0]);
  EXPECT_EQ(floating[0]->geometry(), QRect(30, 40, 500, 260));
  EXPECT_EQ(floating[1]->Frame->edtEditor->text(), QStringLiteral("-- alone"));
  EXPECT_TRUE(floating[1]->fLinkData.isEmpty());

  // The saved desktop stays until the next close replaces it; the window linked to
  // the shown tab follows it.
  EXPECT_TRUE(QFile::exists(QDir(folders.desktopPath).filePath(QStringLiteral("desktop.json"))));
  // Switching to tab 1 hides the floating editor linked to tab 0, and switching back shows it
  // again.
  tabs->setCurrentIndex(1);
  EXPECT_FALSE(floating[0]->isVisible());
  tabs->setCurrentIndex(0);
  EXPECT_TRUE(floating[0]->isVisible());
}

TEST_F(MainWindow, ADesktopNamingFilesOutsideItsFolderTouchesNothingThere) {
  const QString outside = QString::fromStdString(folders.file("precious.txt"));
  {
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
  }
  // The desktop folder and a one-entry desktop.json are made by hand, its desktopfile naming a
  // file beside the folder rather than in it.
  QDir().mkpath(folders.desktopPath);
  QJsonObject entry{{QStringLiteral("windowtype"), 0},
                    {QStringLiteral("linkedto"), QStringLiteral("tab_zedera_00000000000000000000000000000001")},
                    {QStringLiteral("desktopfile"), outside}};
  QFile json(QDir(folders.desktopPath).filePath(QStringLiteral("desktop.json")));
  ASSERT_TRUE(json.open(QIODevice::WriteOnly));
  json.write(QJsonDocument(QJsonArray{entry}).toJson());
  json.close();

  auto window = folders.Start();
  // The editor the entry describes is still opened.
  ASSERT_EQ(window->pcSQLExplorer->count(), 1) << "the window itself comes back";
  auto *editor = qobject_cast<TframeQueryEditor *>(TFrameFactory::FrameOfPage(window->pcSQLExplorer->widget(0)));
  ASSERT_NE(editor, nullptr);
  // The outside file is neither read into the editor nor removed: its bytes are unchanged.
  EXPECT_TRUE(editor->edtEditor->text().isEmpty()) << "a file outside the desktop folder is not read";
  QFile kept(outside);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "nor deleted";
  EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
}

// Closing the window with modified floating editors asks about each of them once, in
// turn: a "No" keeps everything open and running, a "Yes" closes that editor at once.
// The editor asked about is shown, restored and active while its question is open, also
// one minimised or hidden behind another tab.
TEST_F(MainWindow, ClosingAsksOnceForEachModifiedFloatingEditor) {
  // asked records each question, inFront the editor active while it was open; answers are used up
  // in order, and whileAsked runs once during the next question.
  QStringList asked, inFront;
  QList<int> answers;
  std::function<void()> whileAsked;
  struct Answering {
    TMessageDialogRunner previous;
    ~Answering() { SetMessageDialogRunner(std::move(previous)); }
  } answering{SetMessageDialogRunner([&](QMessageBox &aBox) {
    // The replaced dialog runner records the text instead of showing a box.
    asked << aBox.text();
    QCoreApplication::processEvents();  // as the question's own loop would, before it shows
    // An editor counts as in front only if it is the active window, visible and not minimised;
    // otherwise "not in front" is recorded.
    const auto *active = qobject_cast<const TfrmFloating *>(QApplication::activeWindow());
    inFront << (active && active->isVisible() && !active->isMinimized() && active->Frame
                    ? active->Frame->EditorFileName()
                    : QStringLiteral("not in front"));
    // std::exchange clears whileAsked before calling it, so a close started from inside runs once
    // and cannot start itself again.
    if (whileAsked) std::exchange(whileAsked, nullptr)();
    // With no answer left the question is answered Cancel.
    return answers.isEmpty() ? int(mrCancel) : answers.takeFirst();
  })};

  auto window = folders.Start();
  TFrameFactory *factory = window->FrameFactory();
  // The docked editor's unsaved text is never asked about: the desktop keeps it.
  factory->CreateNewQueryEditor(*Request())->edtEditor->setText(QStringLiteral("-- docked: the desktop keeps it"));
  const QString tab = window->pcSQLExplorer->widget(0)->objectName();
  TframeQueryEditor *first = factory->CreateNewQueryEditorFloating(*Request());
  first->edtEditor->setText(QStringLiteral("-- first"));
  // This floating editor is marked unmodified, so it is never asked about and stays to be saved.
  TframeQueryEditor *saved = factory->CreateNewQueryEditorFloating(*Request());
  saved->edtEditor->setText(QStringLiteral("-- saved"));
  saved->edtEditor->setModified(false);
  // The second floating editor is linked to the first tab.
  TframeQueryEditor *second = factory->CreateNewQueryEditorFloating(*Request(tab));
  second->edtEditor->setText(QStringLiteral("-- second, linked"));
  // Another tab hides the linked editor; the first one is minimised.
  factory->CreateNewQueryEditor(*Request());
  ASSERT_TRUE(second->window()->isHidden());
  first->window()->showMinimized();
  window->activateWindow();
  Pump();
  ASSERT_EQ(QApplication::activeWindow(), window.get());
  // The names are read before closing, while both editors exist.
  const QString firstName = first->EditorFileName(), secondName = second->EditorFileName();
  auto question = [](const QString &aName) {
    return QStringLiteral("The text of \"%1\" has not been saved. Close it anyway?").arg(aName);
  };
  // SQLManager holds the manager thread's id; it is non-zero while the program runs and 0 once
  // closing has gone through.
  const msg::ThreadId manager = SQLManager;
  ASSERT_NE(manager, 0u);
  const QString desktopFile = QDir(folders.desktopPath).filePath(QStringLiteral("desktop.json"));

  // An end request while the question is open asks nothing more.
  answers = {mrNo};
  whileAsked = [&] { window->close(); };
  // The refused close keeps the window, all three floating editors and the manager, and saves no
  // desktop.
  EXPECT_FALSE(window->close());
  Pump();
  EXPECT_EQ(asked, QStringList{question(firstName)});
  EXPECT_EQ(inFront, QStringList{firstName});
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(factory->FloatingForms().size(), 3);
  EXPECT_EQ(SQLManager, manager) << "nothing ends while the user keeps an editor";
  EXPECT_FALSE(QFile::exists(desktopFile));

  asked.clear();
  inFront.clear();
  window->activateWindow();
  // Second round: Yes closes the first editor at once; No to the second stops the close with its
  // tab brought to the front.
  answers = {mrYes, mrNo};
  EXPECT_FALSE(window->close());
  Pump();
  EXPECT_EQ(asked, (QStringList{question(firstName), question(secondName)}));
  EXPECT_EQ(inFront, (QStringList{firstName, secondName}));
  EXPECT_EQ(window->pcSQLExplorer->currentWidget()->objectName(), tab) << "the linked editor's tab is shown with it";
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(factory->FloatingForms().size(), 2) << "the first editor closed at its Yes";
  EXPECT_EQ(factory->FloatingForms()[0]->Frame, saved);

  asked.clear();
  inFront.clear();
  // Third round: only the second editor is left to ask about; Yes lets the close finish, ending
  // the manager and saving the desktop.
  answers = {mrYes};
  EXPECT_TRUE(window->close());
  Pump();
  EXPECT_EQ(asked, QStringList{question(secondName)}) << "each editor is asked about once";
  EXPECT_EQ(inFront, QStringList{secondName});
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(SQLManager, 0u);
  const QJsonArray desktop = SavedDesktop(folders.desktopPath);
  ASSERT_EQ(desktop.size(), 3) << "the two tabs and the saved floating editor";
  EXPECT_FALSE(desktop[0].toObject().value(QStringLiteral("isfloating")).toBool());
  EXPECT_FALSE(desktop[1].toObject().value(QStringLiteral("isfloating")).toBool());
  EXPECT_TRUE(desktop[2].toObject().value(QStringLiteral("isfloating")).toBool());
}

TEST_F(MainWindow, ADamagedConnectionListIsReportedAndTheDesktopStillComesBack) {
  {
    // A first run leaves an editor in the desktop.
    auto window = folders.Start();
    window->FrameFactory()->CreateNewQueryEditor(*Request())->edtEditor->setText(QStringLiteral("keep this"));
    window->close();
  }
  {
    QFile list(folders.listFile);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // A JSON array of numbers takes the place of the connection list.
    list.write("[1, 2, 3]");
  }
  auto window = folders.Start();
  // The start reports the list but still brings back the desktop.
  EXPECT_FALSE(boxes.texts.isEmpty()) << "the bad list is reported";
  ASSERT_EQ(window->pcSQLExplorer->count(), 1);
  EXPECT_EQ(window->GetActiveFrame()->edtEditor->text(), QStringLiteral("keep this"));
}

// A definitions file the start cannot take is reported with where it will be kept,
// and the next save of the definitions keeps it there before writing over it.
TEST_F(MainWindow, ADefinitionsFileTheStartCannotTakeIsKeptByTheNextSave) {
  const QString file = QString::fromStdString(folders.file("explorer.def"));
  // The second object is cut off, so the file cannot be read completely.
  const QByteArray original = R"([{"definitionname":"Orders","separator":";"},{"definitionname":"Cu)";
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(original);
  }
  // The global DataDefinitions is pointed at this file; the scope guard empties it and puts the
  // previous file name back whatever happens.
  const QString previousFile = DataDefinitions.FileName();
  DataDefinitions.SetFileName(file);
  const auto restore = qScopeGuard([&] {
    DataDefinitions.Clear();
    DataDefinitions.SetFileName(previousFile);
  });
  auto window = folders.Start();
  // Exactly one box names the file, then the reason, then where it will be kept.
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].startsWith("The data definitions file " + file + " was not read completely:\nData definitions: "))
      << boxes.texts[0].toStdString();
  EXPECT_TRUE(boxes.texts[0].endsWith("The file is kept as " + file + ".bak when it is next saved."))
      << boxes.texts[0].toStdString();

  auto added = std::make_unique<TSQLTaskDataTransporterDataDefinition>();
  added->DefinitionName = QStringLiteral("Customers");
  DataDefinitions.DataDefinitionAdd(std::move(added));
  // The save keeps the original bytes in a .bak file first and then writes the definitions, now
  // holding Customers.
  DataDefinitions.Save();
  QFile kept(file + ".bak");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), original);
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().contains("Customers"));
}

TEST_F(MainWindow, ADesktopThatCannotBeSavedIsReportedAndClosingGoesOn) {
  auto window = folders.Start();
  window->FrameFactory()->CreateNewQueryEditor(*Request());
  // The desktop folder has turned into a file: nothing can be written there.
  ASSERT_TRUE(QDir(folders.desktopPath).removeRecursively());
  QFile blocker(folders.desktopPath);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  // The user is asked whether to close anyway, with No as the default; the fixture's
  // boxes answer Yes.
  EXPECT_TRUE(window->close());
  // Answered Yes, the close goes through and the window is hidden.
  EXPECT_TRUE(window->isHidden());
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("The user desktop could not be saved: ")));
  // defaults records each box's default button, here No.
  EXPECT_EQ(boxes.defaults[0], QStringLiteral("No"));
}

// A desktop folder the start could not use keeps no window of the run: closing with
// windows open asks, as a save that fails does, and closing with none asks nothing.
TEST_F(MainWindow, WindowsOfARunWithoutItsDesktopAreNotLetGoUnasked) {
  // The desktop folder is a file: the start cannot use it, and says so.
  QFile blocker(folders.desktopPath);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The start reports that it cannot open the desktop but still shows the window.
  auto window = folders.Start();
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Error opening the user desktop: ")))
      << boxes.texts[0].toStdString();

  window->FrameFactory()->CreateNewQueryEditor(*Request())->edtEditor->setText(QStringLiteral("typed this run"));
  // Answering No to the save failure keeps the program open with the editor and its text.
  boxes.answer = mrNo;
  EXPECT_FALSE(window->close()) << "No keeps the program open";
  ASSERT_EQ(boxes.texts.size(), 2);
  EXPECT_TRUE(boxes.texts[1].startsWith(QStringLiteral("The user desktop could not be saved: Cannot use the folder ")))
      << boxes.texts[1].toStdString();
  EXPECT_EQ(boxes.defaults[1], QStringLiteral("No"));
  ASSERT_EQ(window->pcSQLExplorer->count(), 1);
  EXPECT_EQ(window->GetActiveFrame()->edtEditor->text(), QStringLiteral("typed this run"));

  // Answering Yes closes; the file in the desktop's place stays a file.
  boxes.answer = mrYes;
  EXPECT_TRUE(window->close());
  EXPECT_EQ(boxes.texts.size(), 3);
  EXPECT_TRUE(QFileInfo(folders.desktopPath).isFile()) << "nothing is written where the desktop would be";

  // A further start on the same blocked folder has no windows to lose, so closing it asks nothing;
  // its start report is cleared first.
  auto empty = folders.Start();
  boxes.texts.clear();
  EXPECT_TRUE(empty->close());
  EXPECT_TRUE(boxes.texts.isEmpty()) << "no window, no question";
}

TEST_F(MainWindow, AWindowNeverShownLeavesTheSavedDesktopAlone) {
  {
    // A normal run writes desktop.json.
    auto window = folders.Start();
    window->FrameFactory()->CreateNewQueryEditor(*Request());
    window->close();
  }
  const QString saved = QDir(folders.desktopPath).filePath(QStringLiteral("desktop.json"));
  ASSERT_TRUE(QFile::exists(saved));
  {
    // Built directly instead of by Start, this window is never shown; closing it leaves the saved
    // desktop in place.
    TfrmMain hidden(folders.listFile, folders.desktopPath);
    hidden.close();
  }
  EXPECT_TRUE(QFile::exists(saved));
}

#ifdef ZELQO_EXPLORER_PROGRAM
// A second start of the real program hands "WAKEUP" to this window and ends; the
// minimised window comes back.
TEST_F(MainWindow, ASecondStartWakesTheRunningWindowAndEnds) {
  // The instance uses its own runtime folder, which the second start is given too, so the two find
  // each other.
  zelqo_test::TempDir runtime;
  TSingleTrayApplicationInstance instance(QString::fromStdString(runtime.path()));
  // This run must be allowed to go on as the first instance with the wake-up command.
  ASSERT_TRUE(instance.CanRun(ApplicationInstanceID, ApplicationWakeUpCommand, 1));
  // The global instance points at this local one until the end of the test.
  ApplicationInstance = &instance;
  // Made but not started: showing it minimised both publishes the window and gives the wake-up
  // something to undo.
  auto window = folders.Make();
  window->showMinimized();
  Pump();
  std::uint64_t handle = 0;
  std::int32_t count = 0;
  // ReadBlock gives the published handle and a count; a non-zero handle shows the window published
  // itself.
  ASSERT_TRUE(instance.ReadBlock(handle, count));
  ASSERT_NE(handle, 0u) << "the shown window publishes itself";
  ASSERT_TRUE(window->windowState().testFlag(Qt::WindowMinimized));

  // A home of its own, with XDG_DATA_HOME inside it, lets the test check that the second start
  // writes nothing.
  zelqo_test::TempDir home;
  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.path()));
  env.insert(QStringLiteral("HOME"), QString::fromStdString(home.path()));
  env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(home.file("data")));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  second.setProcessEnvironment(env);
  // The second program's output goes straight to the test's output.
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  second.start(QStringLiteral(ZELQO_EXPLORER_PROGRAM), {});
  ASSERT_TRUE(second.waitForStarted(10000));
  // This thread answers the hand-over while the other process waits for it.
  const bool ended = PumpUntil([&] { return second.state() == QProcess::NotRunning; }, 60000);
  // On timeout the second program is killed so it does not outlive the test.
  if (!ended) second.kill();
  ASSERT_TRUE(ended) << "the second start keeps running";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_FALSE(window->windowState().testFlag(Qt::WindowMinimized)) << "the running window comes back";
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home.file("data")))) << "a second start writes nothing";

  // The window goes before the global pointer is cleared and before the local instance is
  // destroyed.
  window.reset();
  ApplicationInstance = nullptr;
}
#endif

}  // namespace
