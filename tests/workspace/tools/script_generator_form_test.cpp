// The script generator window: its option rule and list menu, the empty script,
// and on PostgreSQL a preview made in the background, handed to the main window,
// and a window closed while its task runs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <Qsci/qsciscintilla.h>

#include "browser/classes.objectbrowser.h"
#include "database/metadata/metadata_fixture.h"
#include "editor/frame.queryeditor.h"
#include "records/classes.FrameRequest.h"
#include "tools/frm.ScriptGenerator.h"
#include "workspace/workspace_test_support.h"
#include "records/main.window.messages.h"

namespace {

using workspace_test::Pump;
using workspace_test::PumpUntil;

QStringList Ticked(const TfrmScriptTable &aForm) { return aForm.SelectedTables(); }

// Points the main window's handle at a queue for the test's lifetime.
struct MainWindowQueue {
  // The queue is built before saved is read and before the body runs, so saved holds the handle in
  // force beforehand and the destructor puts it back; messages meant for the main window wait in
  // queue until a test reads them with next.
  msg::QueueWindow queue;
  msg::WindowHandle saved = MainWindowHandle();
  MainWindowQueue() { SetMainWindowHandle(queue.handle()); }
  ~MainWindowQueue() { SetMainWindowHandle(saved); }
};

// Ticking Drop table unticks and disables the key and index drops, so SelectedParts holds only
// tpDropTable; unticking it enables them again but leaves them unticked.
TEST(ScriptGeneratorForm, DroppingTheTableClearsAndLocksKeyAndIndexDrops) {
  TfrmScriptTable form;
  form.edtScriptOptionTablePK_Drop->setChecked(true);
  form.edtScriptOptionTableIX_Drop->setChecked(true);
  form.edtScriptOptionTable_Drop->setChecked(true);
  EXPECT_FALSE(form.edtScriptOptionTablePK_Drop->isChecked());
  EXPECT_FALSE(form.edtScriptOptionTableIX_Drop->isChecked());
  EXPECT_FALSE(form.edtScriptOptionTablePK_Drop->isEnabled());
  EXPECT_FALSE(form.edtScriptOptionTableIX_Drop->isEnabled());
  EXPECT_EQ(form.SelectedParts(), (TrdbmsCreateTableParts{TrdbmsCreateTablePart::tpDropTable}));
  form.edtScriptOptionTable_Drop->setChecked(false);
  EXPECT_TRUE(form.edtScriptOptionTablePK_Drop->isEnabled());
  EXPECT_FALSE(form.edtScriptOptionTablePK_Drop->isChecked());
}

// As the checks show, the menu argument 2 flips each item, 0 unticks all and 1 ticks all: with b
// unticked, a and c are ticked, and flipping leaves only b.
TEST(ScriptGeneratorForm, ListMenuTicksUnticksAndFlips) {
  TfrmScriptTable form;
  form.AddTables({"a", "b", "c"});
  EXPECT_EQ(Ticked(form), QStringList({"a", "b", "c"}));
  form.edtTableList->item(1)->setCheckState(Qt::Unchecked);
  form.mniTableSelectAllClick(2);
  EXPECT_EQ(Ticked(form), QStringList({"b"}));
  form.mniTableSelectAllClick(0);
  EXPECT_TRUE(Ticked(form).isEmpty());
  form.mniTableSelectAllClick(1);
  EXPECT_EQ(Ticked(form).size(), 3);
}

TEST(ScriptGeneratorForm, NothingChosenGivesAnEmptyScriptAndFinishOnlyCloses) {
  MainWindowQueue main;
  // Both halves of a script are tried: no table with the Create part ticked, then one table with
  // no part ticked; either way the preview page shows an empty script.
  for (bool noTables : {true, false}) {
    QPointer<TfrmScriptTable> form = new TfrmScriptTable();
    form->show();
    if (!noTables) form->AddTables({"a"});  // but no part
    else form->edtScriptOptionTable_Create->setChecked(true);
    form->btnScriptPreviewClick();
    EXPECT_EQ(form->cpGenerator->currentIndex(), 1);
    EXPECT_TRUE(form->GeneratedScript().isEmpty());
    EXPECT_TRUE(form->btnScriptPreview->isEnabled());
    // Finish on an empty script only closes the form: after Pump has processed the pending events
    // the form is gone, and nothing reached the main window's queue.
    form->btnFinishClick();
    Pump();
    EXPECT_TRUE(form.isNull());
    msg::Message m;
    EXPECT_FALSE(main.queue.next(m, std::chrono::milliseconds(0)));
  }
}

TEST(ScriptGeneratorForm, OpensOverTheMainWindowAndStaysWithIt) {
  auto owner = std::make_unique<QWidget>();
  const QRect room = owner->screen()->availableGeometry();
  // The owner sits a quarter of the screen in from its top left corner and takes two thirds of its
  // size, so a form centred over it has room to fit on the screen.
  owner->setGeometry(QRect(room.topLeft() + QPoint(room.width() / 4, room.height() / 4), room.size() * 2 / 3));
  owner->show();
  QPointer<TfrmScriptTable> form = ShowScriptGenerator(nullptr, owner.get());
  ASSERT_FALSE(form.isNull());
  EXPECT_TRUE(form->isWindow());
  EXPECT_EQ(form->parentWidget(), owner.get());
  // Only a window of the dialog type is marked on X11 as belonging to its owner, so
  // that the window manager keeps it above the main window.
  EXPECT_EQ(form->windowType(), Qt::Dialog);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(room.contains(form->frameGeometry())) << "not wholly on the screen";
  const QPoint offset = form->frameGeometry().center() - owner->frameGeometry().center();
  // Slack is how far the form may sit off the owner's centre when it is pushed back onto the
  // screen: with a room 1920 wide, an owner 1280 wide and a form 1000 wide it is (1000 - 1920 +
  // 1280) / 2 = 180; at least 2 pixels are allowed either way.
  const QSize slack = (form->frameGeometry().size() - room.size() + owner->frameGeometry().size()) / 2;
  EXPECT_LE(std::abs(offset.x()), std::max(2, slack.width())) << "not over the middle of the main window";
  EXPECT_LE(std::abs(offset.y()), std::max(2, slack.height())) << "not over the middle of the main window";
  // Destroying the owner must take the form with it, as its child.
  owner.reset();
  EXPECT_TRUE(form.isNull()) << "the window outlived the main window";
}

TEST(ScriptGeneratorForm, PreviewOnPostgresGoesToANewEditor) {
  ZELQO_METADATA_FIXTURE(f, "PG");
  f->Exec("drop view " + f->schemaA.toStdString() + "." + f->view.toStdString());
  MainWindowQueue main;
  // The node stands for schemaA's Tables; Bind lists that schema's tables, each of them ticked.
  TObjectBrowserNodeData tables(true, TObjectBrowserNodetype::ntDBTables, TSQLObjectType::otNotApplicable,
                                TRDBMSScopeKind::skMy, f->connection.get(), "Tables", f->schemaA, QString());
  QPointer<TfrmScriptTable> form = new TfrmScriptTable();
  form->Bind(&tables);
  form->show();
  QStringList listed = Ticked(*form);
  listed.sort();
  EXPECT_EQ(listed, QStringList({"Order Lines", "customers"}));
  EXPECT_TRUE(form->windowTitle().endsWith(" - " + f->schemaA + "] "));
  // With Order Lines unticked and Drop and Create chosen, the script must drop customers and never
  // name Order Lines.
  form->edtTableList->findItems("Order Lines", Qt::MatchExactly).value(0)->setCheckState(Qt::Unchecked);
  form->edtScriptOptionTable_Drop->setChecked(true);
  form->edtScriptOptionTable_Create->setChecked(true);
  form->btnScriptPreviewClick();
  // The preview is made in the background: until it ends, Generating is true and the preview
  // button stays disabled.
  EXPECT_TRUE(form->Generating());
  EXPECT_FALSE(form->btnScriptPreview->isEnabled());
  ASSERT_TRUE(PumpUntil([&] { return !form->Generating(); }));
  const QString script = form->GeneratedScript();
  EXPECT_TRUE(script.startsWith(ScriptBanner("Drop tables"))) << script.toStdString();
  EXPECT_TRUE(script.contains("drop table " + f->schemaA + ".customers;")) << script.toStdString();
  EXPECT_FALSE(script.contains("Order Lines"));
  EXPECT_EQ(form->edtSQLPreview->text(), script);
  EXPECT_EQ(form->cpGenerator->currentIndex(), 1);
  form->btnGoBackClick();
  EXPECT_EQ(form->cpGenerator->currentIndex(), 0);
  // Finish hands the script to the main window as a new query editor request, with lParam 0,
  // carrying the script as ctScript content together with the schema and database.
  form->btnFinishClick();
  msg::Message m;
  ASSERT_TRUE(main.queue.next(m, std::chrono::milliseconds(1000)));
  EXPECT_EQ(m.msg, qemsg::WM_MAIN_NEW_QUERY_EDITOR);
  EXPECT_EQ(m.lParam, 0);
  auto request = m.take<TQueryEditorRequest>();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->ContentType, TQueryEditorRequestContentType::ctScript);
  EXPECT_EQ(request->Content, script);
  EXPECT_EQ(request->ObjectSchemaName, f->schemaA);
  EXPECT_EQ(request->Database->Name, f->database.Name);
  Pump();
  EXPECT_TRUE(form.isNull());

  // Closing while the task runs: the task ends on its own and touches nothing.
  const int threads = msg::live_threads();
  form = new TfrmScriptTable();
  form->Bind(&tables);
  form->edtScriptOptionTable_Create->setChecked(true);
  form->btnScriptPreviewClick();
  delete form.data();
  EXPECT_TRUE(PumpUntil([&] { return msg::live_threads() <= threads; }));
}

}  // namespace
