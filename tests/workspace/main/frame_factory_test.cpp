// The frame factory on a tab control of its own: tab names, linked floating windows,
// bounds, script numbering, closing a tab and restoring saved windows.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

#include <cstdlib>
#include <functional>
#include <memory>

#include "app/native.resources.h"
#include "editor/frame.queryeditor.h"
#include "main/classes.FrameFactory.h"
#include "results/frame.dataviewer.h"
#include "main/frm.floating.h"
#include "records/app.UserDesktop.h"
#include "support/test_servers.h"
#include "workspace/main/main_window_fixture.h"

using namespace mw_test;

namespace {

// Each test gets a factory bound to its own tab widget. The destructor body deletes the floating
// forms the factory made before any member is destroyed. noWorkers takes the factory by reference,
// so it is declared after it.
class FrameFactory : public ::testing::Test {
 protected:
  FrameFactory() { factory.AssignContainer(&tabs); }
  ~FrameFactory() override {
    for (TfrmFloating *form : factory.FloatingForms()) delete form;
  }

  // All four floating bounds are -1, which keeps the default size and placement.
  static std::unique_ptr<TQueryEditorRequest> Request(const QString &aLinkedTo = QString()) {
    auto request = std::make_unique<TQueryEditorRequest>();
    request->Database->Name = QStringLiteral("shop");
    request->LinkedTo = aLinkedTo;
    request->FloatingLeft = request->FloatingTop = request->FloatingWidth = request->FloatingHeight = -1;
    return request;
  }
  TframeQueryEditor *Docked() { return factory.CreateNewQueryEditor(*Request()); }
  TfrmFloating *Floating(const QString &aLinkedTo) {
    TframeQueryEditor *frame = factory.CreateNewQueryEditorFloating(*Request(aLinkedTo));
    // The floating form is reached as the top-level window of the frame the factory returns.
    return qobject_cast<TfrmFloating *>(frame->window());
  }

  MessageBoxes boxes;
  QTabWidget tabs;
  TFrameFactory factory;
  NoWorkers noWorkers{factory};
};

TEST_F(FrameFactory, NewEditorsGetDistinctTabNamesOfTheGuidForm) {
  // The 11-character prefix plus 32 uppercase hex digits makes the 43 characters checked below.
  const QRegularExpression form(QStringLiteral("^tab_zedera_[0-9A-F]{32}$"));
  TframeQueryEditor *first = Docked();
  TframeQueryEditor *second = Docked();
  ASSERT_EQ(tabs.count(), 2);
  for (int i = 0; i < 2; ++i) {
    const QString name = tabs.widget(i)->objectName();
    EXPECT_EQ(name.size(), 43);
    EXPECT_TRUE(form.match(name).hasMatch()) << name.toStdString();
    EXPECT_TRUE(factory.HasLinkEntry(name));
    EXPECT_EQ(tabs.tabBar()->tabData(i).toInt(), 1) << "a new tab shows the done image";
  }
  EXPECT_NE(first->LinkData, second->LinkData);
  EXPECT_EQ(first->LinkData, tabs.widget(0)->objectName());
  EXPECT_EQ(TFrameFactory::FrameOfPage(tabs.widget(1)), second);
  EXPECT_EQ(tabs.currentIndex(), 1) << "the new tab is the active page";
  EXPECT_EQ(second->TabIndex, 1);
  // The caption is the editor's file name followed by " - shop", the database name every request
  // carries.
  EXPECT_EQ(tabs.tabText(1), second->EditorFileName() + QStringLiteral(" - shop"));
}

TEST_F(FrameFactory, ShowingATabShowsExactlyItsLinkedWindows) {
  Docked();
  Docked();
  const QString a = tabs.widget(0)->objectName(), b = tabs.widget(1)->objectName();
  // a1 and a2 are linked to the first tab, b1 to the second, loose to nothing, and stray to a name
  // no tab has.
  TfrmFloating *a1 = Floating(a), *a2 = Floating(a), *b1 = Floating(b), *loose = Floating(QString());
  TfrmFloating *stray = Floating(QStringLiteral("tab_zedera_GONE"));

  EXPECT_TRUE(a1->windowTitle().endsWith(QStringLiteral(" - shop [Linked]")));
  EXPECT_EQ(loose->windowTitle(), loose->Frame->EditorFileName() + QStringLiteral(" - shop"));
  // A link to no tab would hide the window for good: it stands alone instead.
  EXPECT_TRUE(stray->fLinkData.isEmpty());
  EXPECT_FALSE(stray->windowTitle().endsWith(QStringLiteral("[Linked]")));

  // Making a tab current shows the forms linked to it and hides those linked to the other tab.
  tabs.setCurrentIndex(0);
  EXPECT_TRUE(a1->isVisible() && a2->isVisible());
  EXPECT_FALSE(b1->isVisible());
  tabs.setCurrentIndex(1);
  EXPECT_FALSE(a1->isVisible() || a2->isVisible());
  EXPECT_TRUE(b1->isVisible());
  EXPECT_TRUE(loose->isVisible() && stray->isVisible()) << "unlinked windows are left alone";

  // Names are keys that differ in letter case.
  factory.ActivateLinkedForms(a.toLower());
  // A lower-case key matches no entry, and activating it leaves no linked form visible, a1 and b1
  // included.
  EXPECT_FALSE(a1->isVisible() || b1->isVisible());
  factory.ActivateLinkedForms(a);
  EXPECT_TRUE(a1->isVisible());

  // Removing under a name with no entry changes nothing, so only a2 remains linked to a.
  factory.RemoveLink(a, a1);
  factory.RemoveLink(QStringLiteral("no such tab"), a2);
  EXPECT_EQ(factory.LinkedForms(a), (QList<TfrmFloating *>{a2}));
}

TEST_F(FrameFactory, FloatingBoundsOfMinusOneKeepTheDefaultAndZeroIsApplied) {
  TfrmFloating *plain = Floating(QString());
  // With all bounds at -1 the window keeps its default size of 624x350.
  EXPECT_EQ(plain->geometry().size(), QSize(624, 350));

  auto request = Request();
  request->FloatingLeft = 0;
  request->FloatingTop = 0;
  request->FloatingWidth = 300;
  request->FloatingHeight = 200;
  TfrmFloating *placed = qobject_cast<TfrmFloating *>(factory.CreateNewQueryEditorFloating(*request)->window());
  // A window placed at 0 has its frame there (the platform adds the frame's margin).
  EXPECT_EQ(placed->pos(), QPoint(0, 0));
  EXPECT_EQ(placed->size(), QSize(300, 200));

  // Each bound is taken on its own: left 40 and height 120 are applied, while top and width keep
  // their defaults, so the width is 624.
  request->FloatingLeft = 40;
  request->FloatingTop = -1;
  request->FloatingWidth = -1;
  request->FloatingHeight = 120;
  TfrmFloating *partly = qobject_cast<TfrmFloating *>(factory.CreateNewQueryEditorFloating(*request)->window());
  EXPECT_EQ(partly->geometry().left(), 40);
  EXPECT_EQ(partly->geometry().height(), 120);
  EXPECT_EQ(partly->geometry().width(), 624);
}

TEST_F(FrameFactory, ANewFloatingWindowOpensOverTheMainWindowAndSavedBoundsStayOnTheScreen) {
  const QRect room = tabs.screen()->availableGeometry();
  // The main window is inset by a quarter of the screen and sized to half of it. The new window's
  // frame centre must lie within 2 pixels of the main window's centre.
  tabs.setGeometry(QRect(room.topLeft() + QPoint(room.width() / 4, room.height() / 4), room.size() / 2));
  TfrmFloating *fresh = Floating(QString());
  const QPoint offset = fresh->frameGeometry().center() - tabs.frameGeometry().center();
  EXPECT_LE(std::abs(offset.x()), 2) << "not over the middle of the main window";
  EXPECT_LE(std::abs(offset.y()), 2) << "not over the middle of the main window";

  // Bounds saved on a larger screen than this one.
  auto request = Request();
  // Left and top lie 500 and 300 pixels beyond the available area. The window must be moved inside
  // it while its 300x200 size is kept.
  request->FloatingLeft = room.right() + 500;
  request->FloatingTop = room.bottom() + 300;
  request->FloatingWidth = 300;
  request->FloatingHeight = 200;
  TfrmFloating *saved = qobject_cast<TfrmFloating *>(factory.CreateNewQueryEditorFloating(*request)->window());
  // Its frame's margins are only known once it is shown: the client area is what counts.
  EXPECT_TRUE(room.contains(saved->geometry())) << "not on the screen";
  EXPECT_EQ(saved->size(), QSize(300, 200));
}

TEST_F(FrameFactory, NoTwoOpenEditorsShareADefaultName) {
  auto script = Request();
  script->ContentType = TQueryEditorRequestContentType::ctScript;
  script->Content = QStringLiteral("select 1");
  TframeQueryEditor *first = factory.CreateNewQueryEditor(*script);
  EXPECT_TRUE(first->FullEditorFileName().isEmpty()) << "a new text has no file until it is saved";
  EXPECT_EQ(first->edtEditor->text(), QStringLiteral("select 1"));
  // The first text made gets number 1.
  EXPECT_EQ(tabs.tabText(0), QStringLiteral("SQLQuery1.sql - shop"));

  // Tabs come and go: a count of pages would give a later editor a name still in use.
  TframeQueryEditor *second = factory.CreateNewQueryEditor(*script);
  // Clearing the modified flag lets page 0 close without a question.
  first->edtEditor->setModified(false);
  ASSERT_TRUE(factory.ClosePage(0));
  TframeQueryEditor *third = factory.CreateNewQueryEditor(*script);
  TframeQueryEditor *empty = Docked();
  TframeQueryEditor *floating = factory.CreateNewQueryEditorFloating(*script);
  const QStringList names = {second->EditorFileName(), third->EditorFileName(), empty->EditorFileName(),
                             floating->EditorFileName()};
  // The four names are all distinct only when the set built from them is as large as the list.
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << names.join(u' ').toStdString();

  // A restored editor shows the name it was saved under, on its tab as in the question
  // asked before it closes; later editors are numbered above it. Desktops of earlier
  // versions named a text never saved after a file beside the program that was never
  // written: it comes back as a text without a file that keeps its number.
  TAppDesktopData saved;
  saved.fUserFilename = QStringLiteral("/opt/zelqo/SQLQuery9.sql");
  saved.fStreamModified = true;
  saved.fDataStream = QByteArrayLiteral("select 9");
  saved.fDatabase->Name = QStringLiteral("shop");
  ASSERT_NO_THROW(factory.RestoreQueryWindow(saved));
  const int restored = tabs.count() - 1;
  EXPECT_EQ(tabs.tabText(restored), QStringLiteral("SQLQuery9.sql - shop"));
  auto *restoredEditor = qobject_cast<TframeQueryEditor *>(TFrameFactory::FrameOfPage(tabs.widget(restored)));
  EXPECT_TRUE(restoredEditor->FullEditorFileName().isEmpty());
  // The box answers No, so closing the modified restored tab is refused. The one question asked
  // names its file in quotes.
  workspace_test::MessageBoxes no(mrNo);
  EXPECT_FALSE(factory.ClosePage(restored));
  ASSERT_EQ(no.texts.size(), 1);
  EXPECT_TRUE(no.texts[0].contains(QStringLiteral("\"SQLQuery9.sql\""))) << no.texts[0].toStdString();
  saved.fIsFloating = true;
  saved.fLinkedTo.clear();
  ASSERT_NO_THROW(factory.RestoreQueryWindowFloating(saved));
  // The floating restore takes 10 because 9 is already in use, and the next docked editor gets 11.
  EXPECT_EQ(factory.FloatingForms().last()->windowTitle(), QStringLiteral("SQLQuery10.sql - shop"))
      << "9 is shown by the tab already";
  EXPECT_EQ(Docked()->EditorFileName(), QStringLiteral("SQLQuery11.sql"));
}

// A tab and a floating window name the file their editor holds from the moment it
// takes one, and Ctrl+S writes that file without asking; a text never saved is kept
// in the desktop without a file name.
TEST_F(FrameFactory, CaptionsFollowTheFileAndCtrlSWritesItAtOnce) {
  zelqo_test::TempDir dir;
  const QString opened = QString::fromStdString(dir.file("nul.sql"));
  const QString savedAs = QString::fromStdString(dir.file("saved3.sql"));
  {
    QFile file(opened);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("select 1;\n");
  }
  QString chosen;
  int asked = 0;
  // Every file dialog now counts the call and returns chosen; an empty chosen stands for a
  // cancelled dialog. The previous dialog is put back at the end.
  auto previousDialog = TframeQueryEditor::SetFileDialog([&](QWidget *, bool) {
    ++asked;
    return chosen;
  });

  auto script = Request();
  script->ContentType = TQueryEditorRequestContentType::ctScript;
  script->Content = QStringLiteral("select 2;");
  TframeQueryEditor *docked = factory.CreateNewQueryEditor(*script);
  TfrmFloating *linked = Floating(tabs.widget(0)->objectName());
  tabs.setCurrentIndex(0);
  const QString numbered = docked->EditorFileName();
  ASSERT_TRUE(numbered.startsWith(QStringLiteral("SQLQuery")));

  TQueryEditorDesktopData neverSaved;
  docked->GetDesktopInfo(neverSaved);
  // A text never saved has no user file name in its desktop data.
  EXPECT_TRUE(neverSaved.UserFileName.isEmpty()) << neverSaved.UserFileName.toStdString();

  struct Editor {
    TframeQueryEditor *frame;
    std::function<QString()> caption;
    QString suffix;
  };
  // The same steps run once for the docked editor, whose caption is the tab text, and once for the
  // linked floating editor, whose caption is its window title.
  const Editor editors[] = {
      {docked, [&] { return tabs.tabText(0); }, QStringLiteral(" - shop")},
      {linked->Frame, [&] { return linked->windowTitle(); }, QStringLiteral(" - shop [Linked]")}};
  for (const Editor &e : editors) {
    SCOPED_TRACE(e.suffix.toStdString());
    asked = 0;
    // Open into the editor.
    chosen = opened;
    e.frame->edtEditor->setModified(false);
    e.frame->btnQueryLoadClick();
    EXPECT_EQ(e.caption(), QStringLiteral("nul.sql") + e.suffix);
    e.frame->edtEditor->setText(QStringLiteral("select 'edited';"));
    // After opening a file, Ctrl+S writes straight back to it: asked stays at the single call the
    // load made.
    EXPECT_TRUE(e.frame->HandleEditorKey(Qt::Key_S, Qt::ControlModifier));
    EXPECT_EQ(asked, 1) << "Ctrl+S asked for a name for a file it holds";
    {
      QFile file(opened);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), QByteArray("select 'edited';"));
    }
    // Save under another name.
    chosen = savedAs;
    // The save button always asks, so the count reaches 2 and the editor then holds savedAs.
    e.frame->btnQuerySaveClick();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(e.caption(), QStringLiteral("saved3.sql") + e.suffix);
    e.frame->edtEditor->setText(QStringLiteral("select 3;"));
    // Ctrl+S now writes savedAs without asking again.
    EXPECT_TRUE(e.frame->HandleEditorKey(Qt::Key_S, Qt::ControlModifier));
    EXPECT_EQ(asked, 2) << "Ctrl+S asked again";
    QFile file(savedAs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("select 3;"));
    EXPECT_FALSE(e.frame->ModifiedMarkShown());
    TQueryEditorDesktopData kept;
    e.frame->GetDesktopInfo(kept);
    EXPECT_EQ(kept.UserFileName, savedAs);

    // New text: the default name again, and Ctrl+S asks where.
    e.frame->btnQueryNewClick();
    EXPECT_TRUE(e.caption().startsWith(QStringLiteral("SQLQuery"))) << e.caption().toStdString();
    chosen.clear();
    e.frame->HandleEditorKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(asked, 3);
  }
  // After New, the tab shows its first number again, not a fresh one.
  EXPECT_EQ(tabs.tabText(0), numbered + QStringLiteral(" - shop")) << "the text keeps its own number";
  TframeQueryEditor::SetFileDialog(previousDialog);
}

TEST_F(FrameFactory, ClosingATabLetsItsLinkedWindowsStandAlone) {
  TframeQueryEditor *editor = Docked();
  const QString name = tabs.widget(0)->objectName();
  TfrmFloating *linked = Floating(name);
  Docked();  // another editor tab hides the linked window
  ASSERT_FALSE(linked->isVisible());

  tabs.setCurrentIndex(0);
  editor->edtEditor->setText(QStringLiteral("unsaved work"));
  ASSERT_TRUE(editor->edtEditor->isModified());
  // With the answer No, ClosePage returns false and both tabs stay. The one question's default
  // button is No.
  boxes.answer = mrNo;
  ResetNativeResources(QStringLiteral("C"));  // a bare environment
  EXPECT_FALSE(factory.ClosePage(0)) << "unsaved text is kept when the user says no";
  ResetNativeResources();
  EXPECT_EQ(tabs.count(), 2);
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_EQ(boxes.titles[0], QStringLiteral("Confirmation"));
  EXPECT_EQ(boxes.defaults[0], QStringLiteral("No")) << "Enter keeps the text";

  // With the answer Yes the tab closes. Its link entry goes away, both the form and its frame drop
  // the link, and the title loses "[Linked]".
  boxes.answer = mrYes;
  EXPECT_TRUE(factory.ClosePage(0));
  EXPECT_EQ(tabs.count(), 1);
  EXPECT_FALSE(factory.HasLinkEntry(name));
  EXPECT_TRUE(linked->fLinkData.isEmpty());
  EXPECT_TRUE(linked->Frame->LinkData.isEmpty());
  EXPECT_FALSE(linked->windowTitle().endsWith(QStringLiteral("[Linked]")));
  // Activating the remaining tab leaves the formerly linked window shown.
  factory.ActivateLinkedForms(tabs.widget(0)->objectName());
  EXPECT_TRUE(linked->isVisible()) << "no window is left hidden for good";
}

TEST_F(FrameFactory, RestoredWindowsKeepTheirNamesTextsAndLinks) {
  TAppDesktopData docked;
  // A saved name in the tab-name form becomes the restored page's object name as it stands.
  docked.fLinkedTo = QStringLiteral("tab_zedera_0123456789ABCDEF0123456789ABCDEF");
  docked.fDataStream = QByteArrayLiteral("select * from orders");
  docked.fStreamModified = true;
  docked.fDatabase->Name = QStringLiteral("shop");
  ASSERT_NO_THROW(factory.RestoreQueryWindow(docked));
  ASSERT_EQ(tabs.count(), 1);
  EXPECT_EQ(tabs.widget(0)->objectName(), docked.fLinkedTo);
  auto *editor = qobject_cast<TframeQueryEditor *>(TFrameFactory::FrameOfPage(tabs.widget(0)));
  EXPECT_EQ(editor->edtEditor->text(), QStringLiteral("select * from orders"));
  EXPECT_TRUE(editor->edtEditor->isModified());

  // The same name again (a desktop that names one tab twice) gets a fresh name.
  ASSERT_NO_THROW(factory.RestoreQueryWindow(docked));
  // The second restore of the same name must not reuse it.
  EXPECT_NE(tabs.widget(1)->objectName(), docked.fLinkedTo);

  TAppDesktopData floating;
  floating.fIsFloating = true;
  // A floating window saved with the docked tab's name joins that tab's linked forms, and its
  // saved bounds are applied exactly.
  floating.fLinkedTo = docked.fLinkedTo;
  floating.fFloatingLeft = 10;
  floating.fFloatingTop = 20;
  floating.fFloatingWidth = 400;
  floating.fFloatingHeight = 300;
  floating.fDataStream = QByteArrayLiteral("-- notes");
  ASSERT_NO_THROW(factory.RestoreQueryWindowFloating(floating));
  TfrmFloating *form = factory.FloatingForms().last();
  EXPECT_EQ(form->geometry(), QRect(10, 20, 400, 300));
  EXPECT_EQ(factory.LinkedForms(docked.fLinkedTo), (QList<TfrmFloating *>{form}));
  EXPECT_EQ(form->Frame->edtEditor->text(), QStringLiteral("-- notes"));

  TAppDesktopData viewer;
  viewer.fWindowType = TAppDesktopDataWindowtype::wtDataViewer;
  viewer.fObjectName = QStringLiteral("orders");
  {
    // A throwaway viewer sets a filter and saves its layout, which becomes the data stream the
    // restored viewer reads.
    TframeDataViewer kept;
    kept.SetFilterText(QStringLiteral("id > 1"));
    viewer.fDataStream = kept.SaveLayout();
  }
  ASSERT_NO_THROW(factory.RestoreDataViewer(viewer));
  EXPECT_EQ(tabs.tabText(tabs.count() - 1), QStringLiteral("Browsing orders"));
  // The kept filter is there before the first read, so that read is already narrowed.
  auto *restored = qobject_cast<TframeDataViewer *>(TFrameFactory::FrameOfPage(tabs.widget(tabs.count() - 1)));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->FilterText(), QStringLiteral("id > 1"));
}

TEST_F(FrameFactory, WithoutATabControlNothingIsMadeAndRestoringReportsIt) {
  // A factory with no tab control throws logic_error both when it makes a docked editor and when
  // it restores one.
  TFrameFactory bare;
  EXPECT_THROW(bare.CreateNewQueryEditor(*Request()), std::logic_error);
  TAppDesktopData docked;
  // The desktop reports the reason and keeps the window's text.
  EXPECT_THROW(bare.RestoreQueryWindow(docked), std::logic_error);
}

}  // namespace
