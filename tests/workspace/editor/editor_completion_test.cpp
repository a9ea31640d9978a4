// Completion in the query editor: the request it posts to its worker, the pop-up the
// answer opens, and the name it puts in place. First with a fake worker, then with a
// real SQL worker on PostgreSQL.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QVariant>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "editor/QueryEditor.Utils.h"
#include "editor/frame.queryeditor.h"
#include "editor/frm.autocomplete.h"
#include "messaging/msg.h"
#include "results/dm.EditRepository.h"
#include "results/frm.blobviewer.h"
#include "results/text.lineview.h"
#include "support/test_servers.h"
#include "support/test_targets.h"
#include "worker/rdbms.SQL.manager.h"
#include "worker/rdbms.SQL.manager.messages.h"
#include "workspace/workspace_test_support.h"

namespace {

using namespace std::chrono_literals;

// Runs three rounds so that events posted while earlier events were handled get delivered too. The
// final pass runs deferred deletes, which destroys the pop-ups that have been closed.
void Pump() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lets events run for a while; true as soon as aDone holds.
template <class F>
bool PumpUntil(F aDone, std::chrono::milliseconds aTimeout) {
  // The condition is tested before each round, so one that already holds returns at once. Each
  // round handles events for up to 20 ms, runs deferred deletes and sleeps 5 ms so that other
  // threads can progress. A condition that is always false turns this into a plain wait.
  QElapsedTimer clock;
  clock.start();
  while (!aDone()) {
    if (clock.elapsed() > aTimeout.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Like KeyClick in the pop-up tests, but with modifiers, as Ctrl+Space needs.
void Key(QWidget *aWidget, int aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier,
         const QString &aText = QString()) {
  QKeyEvent press(QEvent::KeyPress, aKey, aModifiers, aText);
  QCoreApplication::sendEvent(aWidget, &press);
  QKeyEvent release(QEvent::KeyRelease, aKey, aModifiers, aText);
  QCoreApplication::sendEvent(aWidget, &release);
}

// The visible completion pop-ups.
std::vector<TfrmAutoComplete *> Popups() {
  // Only visible top-level pop-ups count, so one that was closed but not yet deleted is not found.
  std::vector<TfrmAutoComplete *> found;
  for (QWidget *widget : QApplication::topLevelWidgets())
    if (auto *form = qobject_cast<TfrmAutoComplete *>(widget); form && form->isVisible()) found.push_back(form);
  return found;
}

QStringList Shown(const TfrmAutoComplete &aForm) {
  QStringList names;
  for (int i = 0; i < aForm.Count(); ++i) names << aForm.lbAutocompleteData(i);
  return names;
}

// Pump afterwards lets the closed pop-ups be deleted before the next check or test.
void ClosePopups() {
  for (TfrmAutoComplete *form : Popups()) form->close();
  Pump();
}

using workspace_test::FakeWorker;

// An editor in a shown tab whose worker is a queue of the test.
class EditorCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    // The frame goes into a shown tab. The flow of this fixture relies on OwnWorkers, which keeps
    // the editor from starting a worker thread of its own.
    editor_ = new TframeQueryEditor(nullptr, std::make_unique<workspace_test::OwnWorkers>());
    tabs_.addTab(editor_, QStringLiteral("editor"));
    tabs_.show();
    // Announcing the fake worker's id makes the editor post a connection request to it. Pump
    // delivers that request before Next takes it off the queue.
    msg::post_window(editor_->Handle(), sqlmsg::WM_SQLMANAGER_WORKER_STARTED, 0, worker_.id());
    Pump();
    auto connect = worker_.Next<TrdbmsSQLIPCConnection>(sqlmsg::WM_SQLIPC_CONNECTION);
    ASSERT_TRUE(connect);
    // A successful reply with a cancel token is what the editor needs to count as connected.
    connect->Success = true;
    connect->AbortToken = std::make_shared<dbc::CancelToken>();
    Answer(sqlmsg::WM_SQLIPC_CONNECTION, std::move(connect));
    worker_.Drain();  // the names request that follows a connect
  }
  // Closes leftover pop-ups so that Popups() in the next test starts out empty.
  void TearDown() override { ClosePopups(); }

  template <class T>
  void Answer(std::uint32_t aMessage, std::unique_ptr<T> aRequest) {
    // The request object goes back as the reply, the way the worker answers. Pump lets the editor
    // handle it before the caller checks anything.
    msg::post_window(editor_->Handle(), aMessage, 0, 0, std::move(aRequest));
    Pump();
  }

  // Sets the text and puts the caret at a 0-based line and index.
  void Text(const QString &aText, int aLine, int aIndex) {
    editor_->edtEditor->setText(aText);
    editor_->edtEditor->setCursorPosition(aLine, aIndex);
  }

  // Ctrl+Space carries the text " ", so a test can see whether a blank got typed. The result is
  // null if no completion request reached the fake worker.
  std::unique_ptr<TrdbmsSQLIPCAutoCompletion> CtrlSpace() {
    Key(editor_->edtEditor, Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
    return worker_.Next<TrdbmsSQLIPCAutoCompletion>(sqlmsg::WM_SQLIPC_AUTOCOMPLETION);
  }

  // Success and the schema-table-list type are both set. The editor shows nothing for answers that
  // fail or lack a type.
  static void AddTables(TrdbmsSQLIPCAutoCompletion &aAnswer, const QStringList &aNames) {
    aAnswer.CompletionType = TrdbmsSQLIPCCompletionType::ctSchemaTableList;
    for (const QString &name : aNames) {
      auto table = std::make_unique<TrdbmsSQLIPCCompletionTable>();
      table->TableName = name;
      table->ObjectType = TSQLObjectType::otUserTable;
      aAnswer.CompletionTableList.push_back(std::move(table));
    }
    aAnswer.Success = true;
  }

  // Answers with tables and chooses aChoice in the pop-up by typing it and Enter.
  void AnswerAndChoose(std::unique_ptr<TrdbmsSQLIPCAutoCompletion> aRequest, const QStringList &aTables,
                       const QString &aChoice) {
    // Requires exactly one pop-up. The choice is put in the search box as a filter, and Return
    // picks the first row left.
    AddTables(*aRequest, aTables);
    Answer(sqlmsg::WM_SQLIPC_AUTOCOMPLETION, std::move(aRequest));
    const auto popups = Popups();
    ASSERT_EQ(popups.size(), 1u);
    popups[0]->edtSearchBox->setText(aChoice);
    Key(popups[0]->edtSearchBox, Qt::Key_Return);
    Pump();
  }

  QTabWidget tabs_;
  TframeQueryEditor *editor_ = nullptr;  // owned by the tab
  FakeWorker worker_;
};

TEST_F(EditorCompletion, RequestCountsLineBreaksAsTwoAndCtrlSpaceTypesNothing) {
  // "-- été" keeps characters outside ASCII in the text, so the test tells a character count from
  // a UTF-8 byte count.
  const QString text = QStringLiteral("select *\nfrom orders o\n\n-- \u00E9t\u00E9\nwhere o.customer = 1");
  // Index 12 of "where o.customer = 1" is after "cust". The request still carries all of
  // "customer", with the 1-based start 9.
  Text(text, 4, 12);  // inside "customer" on line 5
  auto request = CtrlSpace();
  ASSERT_TRUE(request);
  EXPECT_EQ(editor_->edtEditor->text(), text) << "Ctrl+Space typed a blank";
  EXPECT_EQ(request->RequestHandle, editor_->Handle());
  EXPECT_EQ(request->CurrentInput, QStringLiteral("customer"));
  EXPECT_EQ(request->CompletionStart, 9);
  EXPECT_EQ(request->CurrentSchema, QString());
  EXPECT_EQ(request->PreviousToken, QString());
  const QString script = QStringLiteral("select *\r\nfrom orders o\r\n\r\n-- \u00E9t\u00E9\r\nwhere o.customer = 1");
  // The script goes out as UTF-8 with CR LF line breaks, even though the editor holds LF.
  EXPECT_EQ(request->Script, script.toUtf8());
  // Where the word starts, over the whole text with CR LF line breaks.
  EXPECT_EQ(request->CaretIndex, 10 + 15 + 2 + 8 + 8);
  EXPECT_EQ(script.mid(request->CaretIndex, 8), QStringLiteral("customer"));

  // With no word at the caret the index is the caret's own.
  Text(QStringLiteral("select o.\nx"), 0, 9);
  request = CtrlSpace();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->CurrentInput, QString());
  EXPECT_EQ(request->CompletionStart, 0);
  EXPECT_EQ(request->CaretIndex, 9);

  // A caret in virtual space past the line's end counts from the line's end.
  Text(QStringLiteral("ab\ncd"), 0, 2);
  // Puts the caret five virtual columns past the end of "ab". Adding them would give 7, beyond the
  // 6-character script "ab\r\ncd".
  editor_->edtEditor->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, 5L);
  request = CtrlSpace();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->CaretIndex, 2);
}

TEST_F(EditorCompletion, ChosenNameReplacesTheWholeWordOnly) {
  // Typing "cu" at a line's end and choosing "customers".
  Text(QStringLiteral("select 1;\nselect * from cu\n-- end"), 1, 16);
  auto request = CtrlSpace();
  ASSERT_TRUE(request);
  AnswerAndChoose(std::move(request), {QStringLiteral("orders"), QStringLiteral("customers")}, QStringLiteral("cust"));
  EXPECT_EQ(editor_->edtEditor->text(), QStringLiteral("select 1;\nselect * from customers\n-- end"));
  EXPECT_TRUE(Popups().empty());

  // The caret in the middle of "customer": choosing "orders" replaces all of it.
  Text(QStringLiteral("select * from customer c where"), 0, 18);
  request = CtrlSpace();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->CurrentInput, QStringLiteral("customer"));
  AddTables(*request, {QStringLiteral("orders"), QStringLiteral("customer")});
  Answer(sqlmsg::WM_SQLIPC_AUTOCOMPLETION, std::move(request));
  ASSERT_EQ(Popups().size(), 1u);
  TfrmAutoComplete *popup = Popups()[0];
  EXPECT_EQ(Shown(*popup), QStringList({"customer"}));
  popup->edtSearchBox->clear();
  EXPECT_EQ(Shown(*popup), QStringList({"customer", "orders"}));
  // Down moves to row 1, "orders". The whole of "customer" is replaced, and " c where" stays as it
  // was.
  Key(popup->edtSearchBox, Qt::Key_Down);
  Key(popup->edtSearchBox, Qt::Key_Return);
  Pump();
  EXPECT_EQ(editor_->edtEditor->text(), QStringLiteral("select * from orders c where"));

  // With no word at the caret the name is put at the caret; a blank gets quotes.
  Text(QStringLiteral("select * from "), 0, 14);
  request = CtrlSpace();
  ASSERT_TRUE(request);
  AnswerAndChoose(std::move(request), {QStringLiteral("order items")}, QString());
  EXPECT_EQ(editor_->edtEditor->text(), QStringLiteral("select * from \"order items\""));
  // One undo step takes the insertion back.
  editor_->edtEditor->undo();
  EXPECT_EQ(editor_->edtEditor->text(), QStringLiteral("select * from "));
}

TEST_F(EditorCompletion, CharactersThatReachTheWordBeforeTheChoiceGoWithIt) {
  // Index 16 is right after "cu", in front of " where".
  Text(QStringLiteral("select * from cu where"), 0, 16);
  auto request = CtrlSpace();
  ASSERT_TRUE(request);
  AddTables(*request, {QStringLiteral("customers")});
  Answer(sqlmsg::WM_SQLIPC_AUTOCOMPLETION, std::move(request));
  ASSERT_EQ(Popups().size(), 1u);
  // Typed into the editor while the list is open: the word is now "cus".
  Key(editor_->edtEditor, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
  // Replacing only the two characters first reported would give "customerss where". The test
  // expects the word as it stands now, "cus", to be replaced.
  Key(Popups()[0]->edtSearchBox, Qt::Key_Return);
  Pump();
  EXPECT_EQ(editor_->edtEditor->text(), QStringLiteral("select * from customers where"));

  // A word the user shortened meanwhile is replaced as it stands, and what follows it stays.
  Text(QStringLiteral("select * from cust, orders"), 0, 18);
  request = CtrlSpace();
  ASSERT_TRUE(request);
  AddTables(*request, {QStringLiteral("customers")});
  Answer(sqlmsg::WM_SQLIPC_AUTOCOMPLETION, std::move(request));
  ASSERT_EQ(Popups().size(), 1u);
  Key(editor_->edtEditor, Qt::Key_Backspace);
  Key(editor_->edtEditor, Qt::Key_Backspace);
  Key(Popups()[0]->edtSearchBox, Qt::Key_Return);
  Pump();
  EXPECT_EQ(editor_->edtEditor->text(), QStringLiteral("select * from customers, orders"));
}

TEST_F(EditorCompletion, AnswersAfterTheUserMovedOnAreDropped) {
  Text(QStringLiteral("select * from o"), 0, 15);
  auto request = CtrlSpace();
  ASSERT_TRUE(request);
  // The user types on before the answer comes.
  Key(editor_->edtEditor, Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
  AddTables(*request, {QStringLiteral("orders")});
  Answer(sqlmsg::WM_SQLIPC_AUTOCOMPLETION, std::move(request));
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(editor_->edtEditor->text(), QStringLiteral("select * from or"));

  // Caret moves count as moving on too.
  request = CtrlSpace();
  ASSERT_TRUE(request);
  // Moving the caret to column 3 before the answer arrives also drops it.
  editor_->edtEditor->setCursorPosition(0, 3);
  AddTables(*request, {QStringLiteral("orders")});
  Answer(sqlmsg::WM_SQLIPC_AUTOCOMPLETION, std::move(request));
  EXPECT_TRUE(Popups().empty());

  // Of two requests only the answer to the latest opens a pop-up.
  editor_->edtEditor->setCursorPosition(0, 16);
  auto older = CtrlSpace();
  Key(editor_->edtEditor, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
  auto newer = CtrlSpace();
  ASSERT_TRUE(older && newer);
  EXPECT_EQ(newer->CurrentInput, QStringLiteral("ord"));
  AddTables(*newer, {QStringLiteral("orders")});
  AddTables(*older, {QStringLiteral("orders"), QStringLiteral("order_lines")});
  // The older answer comes first and lists two tables. It is dropped, and the newer one alone
  // opens a pop-up at the position its request carried.
  Answer(sqlmsg::WM_SQLIPC_AUTOCOMPLETION, std::move(older));
  EXPECT_TRUE(Popups().empty());
  const int x = newer->CompletionDlgPosX, y = newer->CompletionDlgPosY;
  Answer(sqlmsg::WM_SQLIPC_AUTOCOMPLETION, std::move(newer));
  ASSERT_EQ(Popups().size(), 1u);
  EXPECT_EQ(Popups()[0]->pos(), QPoint(x, y));
  EXPECT_EQ(Shown(*Popups()[0]), QStringList({"orders"}));
}

TEST_F(EditorCompletion, EmptyFailedOrUndecidedAnswersShowNothing) {
  Text(QStringLiteral("select * from o"), 0, 15);
  // An answer that has a type but no tables.
  auto empty = CtrlSpace();
  ASSERT_TRUE(empty);
  empty->CompletionType = TrdbmsSQLIPCCompletionType::ctSchemaTableList;
  Answer(sqlmsg::WM_SQLIPC_AUTOCOMPLETION, std::move(empty));
  auto failed = CtrlSpace();
  ASSERT_TRUE(failed);
  failed->Success = false;
  failed->ErrorMessage = QStringLiteral("Not connected");
  Answer(sqlmsg::WM_SQLIPC_AUTOCOMPLETION, std::move(failed));
  auto undecided = CtrlSpace();
  ASSERT_TRUE(undecided);
  AddTables(*undecided, {QStringLiteral("orders")});
  undecided->CompletionType = TrdbmsSQLIPCCompletionType::ctUndefined;
  Answer(sqlmsg::WM_SQLIPC_AUTOCOMPLETION, std::move(undecided));
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(editor_->edtEditor->text(), QStringLiteral("select * from o"));
  // The error text of a failed completion does not go to the message pane.
  EXPECT_FALSE(editor_->mmMessages->toPlainText().contains(QStringLiteral("Not connected")));
}

TEST_F(EditorCompletion, PeriodSendsARequestOnlyAfterAPause) {
  // The caret is at the end of "select o".
  Text(QStringLiteral("select o"), 0, 8);
  // "." and another key at once: no request.
  Key(editor_->edtEditor, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
  Key(editor_->edtEditor, Qt::Key_I, Qt::NoModifier, QStringLiteral("i"));
  EXPECT_EQ(editor_->edtEditor->text(), QStringLiteral("select o.i"));
  // A plain 400 ms wait, so that any delayed request would have been posted by now.
  PumpUntil([] { return false; }, 400ms);
  EXPECT_EQ(worker_.Pending(), 0u);

  // "." alone: the request follows, with the period typed.
  Key(editor_->edtEditor, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
  // After a lone period the request comes after a pause. The script then ends "o.i." and the caret
  // index is 11, the caret's own, since no word follows the period.
  EXPECT_TRUE(PumpUntil([this] { return worker_.Pending() > 0; }, 5000ms));
  auto request = worker_.Next<TrdbmsSQLIPCAutoCompletion>(sqlmsg::WM_SQLIPC_AUTOCOMPLETION);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Script, QByteArray("select o.i."));
  EXPECT_EQ(request->CaretIndex, 11);
  EXPECT_EQ(worker_.Pending(), 0u) << "one request per pause";
}

TEST_F(EditorCompletion, PopupOfAClosedEditorGoesWithIt) {
  Text(QStringLiteral("select * from "), 0, 14);
  auto request = CtrlSpace();
  ASSERT_TRUE(request);
  AddTables(*request, {QStringLiteral("orders")});
  Answer(sqlmsg::WM_SQLIPC_AUTOCOMPLETION, std::move(request));
  ASSERT_EQ(Popups().size(), 1u);
  QPointer<TfrmAutoComplete> popup = Popups()[0];
  // Deleting the editor takes its pop-up with it; Pump then processes the deferred deletes.
  delete editor_;
  editor_ = nullptr;
  Pump();
  EXPECT_TRUE(popup.isNull());
}

TEST(BlobViewerHooks, GridEditorAndQueryEditorOpenTheViewer) {
  TdmEditRepository repository;
  // Installing sets the repository's ShowBlobViewer hook, which is checked before the viewer is
  // opened in two ways.
  InstallBlobViewer(repository);
  ASSERT_TRUE(repository.ShowBlobViewer);
  const auto viewers = [] {
    std::vector<TfrmBlobViewer *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
      if (auto *viewer = qobject_cast<TfrmBlobViewer *>(widget); viewer && viewer->isVisible())
        found.push_back(viewer);
    return found;
  };

  TBlobCellEditor cell;
  // The two bytes "AB" are expected to show as hex 41 42 at offset 000000.
  cell.SetEditValue(QVariant(QByteArray("AB")));
  repository.EditRepositoryDefaultBlobViewPropertiesButtonClick(&cell);
  ASSERT_EQ(viewers().size(), 1u);
  EXPECT_TRUE(viewers()[0]->edtAsHex->toPlainText().startsWith(QStringLiteral("000000 4142")));
  viewers()[0]->close();
  Pump();

  ASSERT_TRUE(repository.ShowBlobViewer);
  // A direct call of the hook opens the viewer at the given position, (7, 8).
  repository.ShowBlobViewer(7, 8, QString(), QVariant(QStringLiteral("text")));
  ASSERT_EQ(viewers().size(), 1u);
  EXPECT_EQ(viewers()[0]->pos(), QPoint(7, 8));
  viewers()[0]->close();
  Pump();
  EXPECT_TRUE(viewers().empty());
}

// ------------------------------------------------------------------ real worker

class EditorCompletionOnPostgres : public ::testing::Test {
 protected:
  // One queue window serves the whole suite as the handle StartSQLManager is given.
  static void SetUpTestSuite() { SQLManagerWindow = std::make_unique<msg::QueueWindow>(); }
  static void TearDownTestSuite() {
    // Waits up to 20 s for the manager thread to end, then resets the window.
    StopSQLManager();
    const msg::ThreadId manager = SQLManager;
    PumpUntil([manager] { return !manager || !msg::thread_alive(manager); }, 20000ms);
    SQLManager = 0;  // later suites start a manager of their own
    SQLManagerWindow.reset();
  }

  // A new editor in its own tab, connected to the test database; null (and the test
  // skipped) when the server cannot be reached.
  TframeQueryEditor *Connect() {
    // The manager starts lazily on the first Connect and serves every later editor in the suite.
    if (!SQLManager) StartSQLManager(SQLManagerWindow->handle());
    TrdbmsConnectionParams_Server server;
    TrdbmsConnectionParams_Database database;
    zelqo_test::FillTestTarget("PG", server, database);
    database.MetaDefSchema = QStringLiteral("public");

    auto *editor = new TframeQueryEditor;
    tabs_.addTab(editor, QStringLiteral("pg"));
    tabs_.setCurrentWidget(editor);
    tabs_.show();
    editor->BindData(server, database);
    editor->RequestWorkerThread();
    // Waits until the editor is connected or its messages contain "rror", which matches both
    // "Error" and "error".
    const bool answered = PumpUntil(
        [editor] { return editor->Connected() || editor->mmMessages->toPlainText().contains(QStringLiteral("rror")); },
        30000ms);
    // On failure the reason is kept for the skip message, and the unused editor is deleted.
    if (!editor->Connected()) {
      reason_ = answered ? editor->mmMessages->toPlainText().toStdString() : "no connect answer";
      delete editor;
      return nullptr;
    }
    return editor;
  }

  bool Run(TframeQueryEditor *aEditor, const QString &aSQL) {
    aEditor->edtEditor->setText(aSQL);
    aEditor->ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
    // Returns false only if the run is still going after 30 s. It does not tell whether the SQL
    // succeeded.
    return PumpUntil([aEditor] { return !aEditor->Running(); }, 30000ms);
  }

  TfrmAutoComplete *Complete(TframeQueryEditor *aEditor, const QString &aText, int aIndex) {
    aEditor->edtEditor->setText(aText);
    aEditor->edtEditor->setCursorPosition(0, aIndex);
    // Asks for completion directly instead of using Ctrl+Space. The first visible pop-up is
    // returned, or null after 30 s.
    aEditor->RequestAutoCompletion();
    PumpUntil([] { return !Popups().empty(); }, 30000ms);
    return Popups().empty() ? nullptr : Popups()[0];
  }

  static inline std::unique_ptr<msg::QueueWindow> SQLManagerWindow;
  QTabWidget tabs_;
  std::string reason_;
};

TEST_F(EditorCompletionOnPostgres, TablesAfterFromAndAnAliasColumnsWithStarFirst) {
  // The process id makes the names unique to this run, and the drop statement clears any objects
  // already under those names.
  const QString pid = QString::number(QCoreApplication::applicationPid());
  const QString table = QStringLiteral("zq_cmpl_%1").arg(pid);
  const QString view = QStringLiteral("zq_cmplv_%1").arg(pid);
  const QString drop = QStringLiteral("drop view if exists public.%1; drop table if exists public.%2").arg(view, table);

  // The fixture is made before the completing editor connects, whose worker reads
  // the catalog afresh.
  TframeQueryEditor *maker = Connect();
  // Skips the test, with the reason, when the server cannot be reached.
  if (!maker) ZELQO_SERVER_UNREACHABLE("PostgreSQL", reason_);
  ASSERT_TRUE(Run(maker, drop + QStringLiteral("; create table public.%1 (id integer primary key, "
                                                 "\"order date\" date not null, note text); "
                                                 "create view public.%2 as select id, note from public.%1")
                                      .arg(table, view)));
  // The maker editor is no longer needed once the fixture exists.
  delete maker;

  TframeQueryEditor *editor = Connect();
  ASSERT_TRUE(editor) << reason_;
  TfrmAutoComplete *popup = Complete(editor, QStringLiteral("select * from "), 14);
  ASSERT_TRUE(popup) << "no table list; messages: " << editor->mmMessages->toPlainText().toStdString();
  const QStringList tables = Shown(*popup);
  EXPECT_TRUE(tables.contains(table)) << tables.join(u',').toStdString();
  EXPECT_TRUE(tables.contains(view)) << tables.join(u',').toStdString();
  // Typing the full table name as the filter picks it out of everything in the schema. With no
  // word at the caret, the name is put at 14.
  popup->edtSearchBox->setText(table);
  Key(popup->edtSearchBox, Qt::Key_Return);
  Pump();
  EXPECT_EQ(editor->edtEditor->text(), QStringLiteral("select * from ") + table);

  // Caret 9 is right after "c.". The alias resolves to the table, whose columns follow "*" in
  // table order, with "order date" quoted for its blank.
  popup = Complete(editor, QStringLiteral("select c. from %1 c").arg(table), 9);
  ASSERT_TRUE(popup) << "no column list";
  EXPECT_EQ(Shown(*popup), QStringList({"*", "id", "\"order date\"", "note"}));
  // The filter "date" leaves only "order date". It goes in quoted after "c.".
  popup->edtSearchBox->setText(QStringLiteral("date"));
  Key(popup->edtSearchBox, Qt::Key_Return);
  Pump();
  EXPECT_EQ(editor->edtEditor->text(), QStringLiteral("select c.\"order date\" from %1 c").arg(table));

  // Drops the fixture. The result of this run is not checked.
  Run(editor, drop);
  delete editor;
}

}  // namespace
