/*
 * Drives the query editor frame through its status panels, keys, worker messages and result
 * display, checking what a user and the SQL worker would each see. Most tests build a
 * ConnectedEditor, start a run with a key or an execute method, take the request the editor posted
 * to the fake worker, fill it in and hand it back with Answer. Each run therefore follows one
 * path: the editor posts a request, the worker answers, and the editor fills its messages, grids,
 * status panels and tab status. Tests that change the default locale set it back to C, so number
 * formatting in later tests is unaffected.
 */
#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QStatusBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QKeyEvent>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include "editor/frm.findreplace.h"
#include "looks/status.panel.h"
#include "results/results.pane.h"
#include "workspace/editor/query_editor_fixture.h"

using namespace qe_test;

namespace {

// Builds a two-row result set with an integer column A and a wide string column B of size 20. Rows
// are filled one column at a time and closed with commit_row, giving (1, "x") and (2, "y").
std::unique_ptr<dbc::Dataset> Fixture() {
  auto ds = std::make_unique<dbc::Dataset>(std::vector<dbc::FieldDef>{
      {"A", dbc::FieldType::ftInteger, 0, 0, 0, false, "int4"},
      {"B", dbc::FieldType::ftWideString, 20, 0, 0, false, "varchar"}});
  // Column indexes follow the order of the field definitions above: 0 is A and 1 is B.
  ds->append_int(0, 1);
  ds->append_text(1, "x");
  ds->commit_row();
  ds->append_int(0, 2);
  ds->append_text(1, "y");
  ds->commit_row();
  return ds;
}

// Keeps the argument order of the tests (count, then message, then elapsed time) and reorders them
// for AddInfo, which takes the elapsed time before the message. With no arguments given, each
// result has an empty message and 5 ms.
void AddResult(TrdbmsSQLIPCQueryExecution &aRequest, std::unique_ptr<dbc::Dataset> aData, bool aSuccess,
               std::uint64_t aCount, const QString &aMessage = QString(), std::uint64_t aElapsed = 5) {
  aRequest.Execution->AddInfo(std::move(aData), aSuccess, aCount, aElapsed, aMessage);
}

// Runs F5 in the editor and answers the query request with what aFill adds.
template <class F>
void RunAndAnswer(ConnectedEditor &e, const QString &aText, F aFill) {
  // Setting the text replaces the whole editor content, so the run covers exactly aText unless a
  // selection is made afterwards.
  e.editor->edtEditor->setText(aText);
  KeyClick(e.editor->edtEditor, Qt::Key_F5);
  // Next returns the first pending message of the given kind, or an empty pointer. ASSERT_TRUE
  // then returns from this helper only, so the calling test goes on to its own checks.
  auto request = e.worker.Next<TrdbmsSQLIPCQueryExecution>(sqlmsg::WM_SQLIPC_QUERY_EXECUTION);
  ASSERT_TRUE(request);
  // Success is set before aFill runs, so a fill can still mark the whole request as failed.
  request->Success = true;
  aFill(*request);
  Answer(*e.editor, sqlmsg::WM_SQLIPC_QUERY_EXECUTION, std::move(request));
}

// Elapsed times are shown as hours, minutes, seconds and milliseconds. For example, 3723004 ms =
// 3600000 + 120000 + 3000 + 4, which gives 01:02:03.004. Hours do not wrap at 24: 90061001 ms
// gives 25:01:01.001.
TEST(QueryEditor, FormatElapsedTime) {
  const struct {
    std::uint64_t ms;
    const char *text;
  } cases[] = {{0, "00:00:00.000"}, {3723004, "01:02:03.004"}, {90061001, "25:01:01.001"}, {999, "00:00:00.999"}};
  for (const auto &c : cases) EXPECT_EQ(TframeQueryEditor::FormatElapsedTime(c.ms), QString::fromLatin1(c.text));
}

TEST(QueryEditor, FormatRecordCount) {
  // Digit grouping follows the default locale, so US English is set to get commas. The result is
  // right-aligned to 12 characters: "1,234,567" is 9 characters, so 3 blanks go in front. A count
  // of -1 is shown as " --- ".
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(TframeQueryEditor::FormatRecordCount(1234567), QStringLiteral("   1,234,567"));
  EXPECT_EQ(TframeQueryEditor::FormatRecordCount(-1), QStringLiteral(" --- "));
  QLocale::setDefault(QLocale::c());
}

TEST(QueryEditor, NewEditorShowsTheDefaultsAndItsButtons) {
  TframeQueryEditor editor;
  // Panel 1 holds the elapsed time, 2 the record count, 3 the server and 4 the database with its
  // user in parentheses. Panel 5 shows the worker state, as WorkerStateTexts checks.
  EXPECT_EQ(editor.StatusPanelText(1), QStringLiteral("00:00:00.000"));
  EXPECT_EQ(editor.StatusPanelText(2), QStringLiteral("0"));
  EXPECT_EQ(editor.StatusPanelText(3), QStringLiteral("Server"));
  EXPECT_EQ(editor.StatusPanelText(4), QStringLiteral("Database (user)"));
  EXPECT_EQ(editor.btnQueryRunBatch->toolTip(), QStringLiteral("Execute as batch  [F6]"));
  EXPECT_TRUE(editor.btnRunQuery->isEnabled());
  EXPECT_FALSE(editor.btnStopQuery->isEnabled());
  // The results tab stays hidden until a run brings back results; see
  // QueryRunRemovesOldResultsScriptRunKeepsThem.
  EXPECT_FALSE(editor.pgQueryEditor->isTabVisible(0));
  EXPECT_TRUE(editor.EditorFileName().startsWith(QStringLiteral("SQLQuery")));
}

TEST(QueryEditor, BindDataShowsServerDatabaseAndUser) {
  TframeQueryEditor editor;
  TrdbmsConnectionParams_Server server;
  server.SetName(QStringLiteral("local"));
  TrdbmsConnectionParams_Database database;
  database.Name = QStringLiteral("sales");
  database.Username = QStringLiteral("ann");
  // BindData builds panel 4 as the database name followed by the user name in parentheses.
  editor.BindData(server, database);
  EXPECT_EQ(editor.StatusPanelText(3), QStringLiteral("local"));
  EXPECT_EQ(editor.StatusPanelText(4), QStringLiteral("sales (ann)"));
}

TEST(QueryEditor, StatusPanelsShareANarrowWidthAndCutTheirTexts) {
  // As wide as a floating editor opens, with a long server name and database path.
  TframeQueryEditor editor;
  TrdbmsConnectionParams_Server server;
  server.SetName(QStringLiteral("reporting server in the second building"));
  TrdbmsConnectionParams_Database database;
  database.Name = QStringLiteral("/srv/firebird/data/accounting/archive/2024/ledger.fdb");
  database.Username = QStringLiteral("SYSDBA");
  editor.BindData(server, database);
  // 624 pixels is too narrow for these long texts, so the panels must share the width. show and
  // processEvents let the layout run before any geometry is read.
  editor.resize(624, 400);
  editor.show();
  QApplication::processEvents();

  // Checks panels 1 to 5, each against the next, so fPanels[6] is read as well. Each panel must
  // end inside the status bar contents and before its right-hand neighbour begins.
  for (int i = 1; i < 6; ++i) {
    const QWidget *panel = editor.fPanels[i];
    EXPECT_LE(panel->geometry().right(), editor.stsQueryEditor->contentsRect().right()) << "panel " << i;
    EXPECT_LT(panel->geometry().right(), editor.fPanels[i + 1]->geometry().left()) << "panels " << i << " and " << i + 1;
  }
  const auto *databasePanel = static_cast<const TStatusPanel *>(editor.fPanels[4]);
  const QString whole = database.Name + QStringLiteral(" (SYSDBA)");
  // text keeps the whole value. ShownText is the cut version: U+2026 is the ellipsis character,
  // placed in the middle so both the start of the path and the user name stay visible.
  EXPECT_EQ(databasePanel->text(), whole);
  EXPECT_TRUE(databasePanel->ShownText().contains(QChar(0x2026))) << databasePanel->ShownText().toStdString();
  EXPECT_TRUE(databasePanel->ShownText().startsWith(QStringLiteral("/srv")));
  EXPECT_TRUE(databasePanel->ShownText().endsWith(QStringLiteral("(SYSDBA)")));
  // While the text is cut, the tooltip carries the whole text.
  EXPECT_EQ(databasePanel->TipText(), whole);

  // Wide enough, every text is whole and no panel has a tip.
  editor.resize(1600, 400);
  // After the resize, the layout must run again before the elided text and the tooltip are reread.
  QApplication::processEvents();
  EXPECT_EQ(databasePanel->ShownText(), whole);
  EXPECT_EQ(databasePanel->TipText(), QString());
}

TEST(QueryEditor, WorkerStartedSendsTheConnectRequestWithTheSettings) {
  TframeQueryEditor editor;
  TrdbmsConnectionParams_Server server;
  server.Address = QStringLiteral("db.example");
  TrdbmsConnectionParams_Database database;
  database.Name = QStringLiteral("sales");
  editor.BindData(server, database);
  FakeWorker worker;
  // Announces the worker with its id as the last message parameter. Pump runs so the posted
  // message is handled before SQLWorkerID is read.
  msg::post_window(editor.Handle(), sqlmsg::WM_SQLMANAGER_WORKER_STARTED, 0, worker.id());
  Pump();
  EXPECT_EQ(editor.SQLWorkerID(), worker.id());
  auto connect = worker.Next<TrdbmsSQLIPCConnection>(sqlmsg::WM_SQLIPC_CONNECTION);
  ASSERT_TRUE(connect);
  // RequestHandle is the editor's own handle, so the worker's answer comes back to this editor.
  EXPECT_EQ(connect->RequestHandle, editor.Handle());
  EXPECT_EQ(connect->Server->Address, QStringLiteral("db.example"));
  EXPECT_EQ(connect->Database->Name, QStringLiteral("sales"));
  // The connect request carries copies of the bound server and database settings, including the
  // DBID.
  EXPECT_EQ(connect->Database->DBID, database.DBID);
  // A failed connect shows the worker's text and leaves Stop without a connection.
  connect->Success = false;
  connect->ErrorMessage = QStringLiteral("password authentication failed");
  // The worker's ErrorMessage goes into the messages pane word for word, and the editor stays
  // unconnected.
  Answer(editor, sqlmsg::WM_SQLIPC_CONNECTION, std::move(connect));
  EXPECT_TRUE(editor.mmMessages->toPlainText().contains(QStringLiteral("password authentication failed")));
  EXPECT_FALSE(editor.Connected());
}

TEST(QueryEditor, ASecondAnnouncedWorkerIsEndedAndTheFirstKept) {
  TframeQueryEditor editor;
  FakeWorker first, second;
  msg::post_window(editor.Handle(), sqlmsg::WM_SQLMANAGER_WORKER_STARTED, 0, first.id());
  Pump();
  msg::post_window(editor.Handle(), sqlmsg::WM_SQLMANAGER_WORKER_STARTED, 0, second.id());
  Pump();
  // The first worker announced stays the editor's worker, and only it receives the connect
  // request.
  EXPECT_EQ(editor.SQLWorkerID(), first.id());
  EXPECT_TRUE(first.Next<TrdbmsSQLIPCConnection>(sqlmsg::WM_SQLIPC_CONNECTION));
  // The newcomer is told to end and is sent nothing else.
  ASSERT_EQ(second.Pending(), 1u);
  EXPECT_FALSE(second.Next<TrdbmsSQLIPCConnection>(sqlmsg::WM_SQLIPC_CONNECTION));
}

TEST(QueryEditor, ConnectAnswerAsksForNamesAndFillsTheHighlighter) {
  TframeQueryEditor editor;
  FakeWorker worker;
  msg::post_window(editor.Handle(), sqlmsg::WM_SQLMANAGER_WORKER_STARTED, 0, worker.id());
  Pump();
  auto connect = worker.Next<TrdbmsSQLIPCConnection>(sqlmsg::WM_SQLIPC_CONNECTION);
  connect->Success = true;
  // The abort token handed over on connect is the one AbortQuery uses later; see
  // StopAbortsThroughTheSharedToken.
  connect->AbortToken = std::make_shared<dbc::CancelToken>();
  Answer(editor, sqlmsg::WM_SQLIPC_CONNECTION, std::move(connect));
  EXPECT_TRUE(editor.Connected());
  // A successful connect makes the editor ask at once for object names for the highlighter.
  auto names = worker.Next<TrdbmsSQLIPCIntelliSenseObjects>(sqlmsg::WM_SQLIPC_INTELLISENSE_OBJECTS);
  ASSERT_TRUE(names);
  names->AddObject(TrdbmsSQLIPCIntelliSenseObjects::TIntellisenseObjectTypes::iotTable, QStringLiteral("Orders"));
  names->AddObject(TrdbmsSQLIPCIntelliSenseObjects::TIntellisenseObjectTypes::iotView, QStringLiteral("v_open"));
  names->AddObject(TrdbmsSQLIPCIntelliSenseObjects::TIntellisenseObjectTypes::iotFunction, QStringLiteral("calc"));
  Answer(editor, sqlmsg::WM_SQLIPC_INTELLISENSE_OBJECTS, std::move(names));
  // Tables and views both go into TableNames, in the order they arrive; functions go into
  // FunctionNames.
  EXPECT_EQ(editor.SQLHighlight->TableNames, (QStringList{QStringLiteral("Orders"), QStringLiteral("v_open")}));
  EXPECT_EQ(editor.SQLHighlight->FunctionNames, QStringList{QStringLiteral("calc")});
  // Table names are coloured as such, whatever their case in the text.
  editor.edtEditor->setText(QStringLiteral("select * from ORDERS"));
  // SCI_COLOURISE from 0 to -1 styles the whole document at once, so the style at a position can
  // be read right away. Position 15 falls inside ORDERS, which must be styled as KeywordSet6 even
  // though it is written in a different case from "Orders".
  editor.edtEditor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
  EXPECT_EQ(editor.edtEditor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 15L), long(QsciLexerSQL::KeywordSet6));
}

TEST(QueryEditor, RunsAreRefusedBeforeTheWorkerIsKnown) {
  TframeQueryEditor editor;
  editor.edtEditor->setText(QStringLiteral("select 1"));
  // With no worker known, the run is refused at once. Nothing is sent, the run button stays
  // enabled and the pane names the missing SQL worker.
  editor.ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
  EXPECT_FALSE(editor.Running());
  EXPECT_TRUE(editor.btnRunQuery->isEnabled());
  EXPECT_TRUE(editor.mmMessages->toPlainText().contains(QStringLiteral("no SQL worker")));
}

TEST(QueryEditor, A_WorkerThatHasGoneEndsTheRun) {
  ConnectedEditor e;
  // Unregistering the worker's id makes the editor unable to reach it. The script run must end by
  // itself and report that the worker has ended.
  msg::unregister_thread(e.worker.id());
  e.editor->edtEditor->setText(QStringLiteral("select 1"));
  e.editor->ExecuteScript();
  EXPECT_FALSE(e.editor->Running());
  EXPECT_TRUE(e.editor->mmMessages->toPlainText().contains(QStringLiteral("has ended")));
}

TEST(QueryEditor, F5WithNothingToRunDoesNothing) {
  ConnectedEditor e;
  // Text made only of blanks, tabs and newlines counts as empty. F5 posts nothing, leaves the
  // elapsed time at zero and leaves the tab status at None.
  e.editor->edtEditor->setText(QStringLiteral("  \n\t  "));
  KeyClick(e.editor->edtEditor, Qt::Key_F5);
  EXPECT_FALSE(e.editor->Running());
  EXPECT_EQ(e.worker.Pending(), 0u);
  EXPECT_EQ(e.editor->StatusPanelText(1), QStringLiteral("00:00:00.000"));
  EXPECT_EQ(e.editor->TabStatus(), TQueryEditorTabStatus::None);
}

TEST(QueryEditor, BlankSelectionRunsTheWholeTrimmedText) {
  ConnectedEditor e;
  e.editor->edtEditor->setText(QStringLiteral("\n  select 1;  \n   "));
  e.editor->edtEditor->setSelection(2, 0, 2, 3);
  // F6 is the batch key, as the tooltip in NewEditorShowsTheDefaultsAndItsButtons says, so the
  // mode is qemBatch.
  KeyClick(e.editor->edtEditor, Qt::Key_F6);
  auto request = e.worker.Next<TrdbmsSQLIPCQueryExecution>(sqlmsg::WM_SQLIPC_QUERY_EXECUTION);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Execution->SQL, QStringLiteral("select 1;"));
  EXPECT_EQ(request->Execution->Mode, TrdbmsQueryExecutionMode::qemBatch);
  EXPECT_EQ(request->RequestHandle, e.editor->Handle());
}

TEST(QueryEditor, F5WhileRunningDoesNothing) {
  ConnectedEditor e;
  e.editor->edtEditor->setText(QStringLiteral("select 1"));
  KeyClick(e.editor->edtEditor, Qt::Key_F5);
  EXPECT_TRUE(e.editor->Running());
  EXPECT_FALSE(e.editor->btnRunQuery->isEnabled());
  EXPECT_TRUE(e.editor->btnStopQuery->isEnabled());
  EXPECT_EQ(e.editor->TabStatus(), TQueryEditorTabStatus::Running);
  // Puts 7 seconds into the elapsed panel. If the later key presses had started a new run, this
  // value would have been reset.
  e.editor->UpdateStatusBar({{sbpElapsedTime, QStringLiteral("00:00:07.000")}});
  KeyClick(e.editor->edtEditor, Qt::Key_F5);
  KeyClick(e.editor->edtEditor, Qt::Key_F8);
  // Neither the second F5 nor F8 added a request, and the elapsed timer still runs for the first
  // run.
  EXPECT_EQ(e.worker.Pending(), 1u);
  EXPECT_EQ(e.editor->StatusPanelText(1), QStringLiteral("00:00:07.000"));
  EXPECT_TRUE(e.editor->tmElapsedTime->isActive());
}

TEST(QueryEditor, KeysNeedExactlyTheirModifiers) {
  ConnectedEditor e;
  e.editor->edtEditor->setText(QStringLiteral("select 1"));
  // F5 runs only with no modifier: Shift, Ctrl or Alt each turn it into a key that sends nothing.
  for (auto mods : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier})
    KeyClick(e.editor->edtEditor, Qt::Key_F5, mods);
  EXPECT_EQ(e.worker.Pending(), 0u);
  EXPECT_FALSE(e.editor->Running());
  // Ctrl+Shift+F must not open the find dialog; only plain Ctrl+F does, as checked at the end.
  KeyClick(e.editor->edtEditor, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(e.editor->FindReplace()->IsDisplayed());
  // Ctrl+Space types no blank.
  e.editor->edtEditor->setCursorPosition(0, 8);
  KeyClick(e.editor->edtEditor, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(e.editor->edtEditor->text(), QStringLiteral("select 1"));
  KeyClick(e.editor->edtEditor, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(e.editor->FindReplace()->IsDisplayed());
}

TEST(QueryEditor, QueryRunRemovesOldResultsScriptRunKeepsThem) {
  ConnectedEditor e;
  RunAndAnswer(e, QStringLiteral("select 1; select 2"), [](TrdbmsSQLIPCQueryExecution &r) {
    AddResult(r, Fixture(), true, 2);
    AddResult(r, Fixture(), true, 2);
  });
  // Each result with a data set gets its own grid tab, named "Query" plus its number counting from
  // 1. The first results also make the results tab visible.
  ASSERT_EQ(e.editor->tsResult->Count(), 2);
  EXPECT_EQ(e.editor->grdResults->tabText(0), QStringLiteral("Query 1"));
  EXPECT_EQ(e.editor->grdResults->tabText(1), QStringLiteral("Query 2"));
  EXPECT_TRUE(e.editor->pgQueryEditor->isTabVisible(0));

  // A script run leaves the grids of the earlier query run in place, both while it runs and after
  // it is answered.
  e.editor->ExecuteScript();
  EXPECT_EQ(e.editor->tsResult->Count(), 2);
  auto script = e.worker.Next<TrdbmsSQLIPCScriptExecution>(sqlmsg::WM_SQLIPC_SCRIPT_EXECUTION);
  ASSERT_TRUE(script);
  // The whole editor text is sent as one script entry; it is not split at the semicolons.
  EXPECT_EQ(script->Script, QStringList{QStringLiteral("select 1; select 2")});
  script->Success = true;
  script->Info.push_back(std::make_unique<TrdbmsExecutionInfo>(true, QStringLiteral("done")));
  script->Info.push_back(std::make_unique<TrdbmsExecutionInfo>(false, QStringLiteral("[FB] bad")));
  Answer(*e.editor, sqlmsg::WM_SQLIPC_SCRIPT_EXECUTION, std::move(script));
  EXPECT_EQ(e.editor->tsResult->Count(), 2);
  EXPECT_FALSE(e.editor->Running());
  // A message with a bracketed prefix is split: "[FB] bad" becomes a line "FB" followed by " bad"
  // on the next line.
  EXPECT_EQ(e.editor->mmMessages->toPlainText(), QStringLiteral("done\n\nFB\n bad\n"));
  // Although one info entry failed, the script's status is Done, because its Success flag is true.
  // In ResultsMessagesAndStatusOfAMixedRun, by contrast, a failed result marks the query run as
  // Failed.
  EXPECT_EQ(e.editor->TabStatus(), TQueryEditorTabStatus::Done);

  e.editor->ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
  // A query run clears the old results before its request is posted, so no answer is needed to see
  // the count drop to 0.
  EXPECT_EQ(e.editor->tsResult->Count(), 0);  // removed before the request goes out
}

TEST(QueryEditor, ResultsMessagesAndStatusOfAMixedRun) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  ConnectedEditor e;
  RunAndAnswer(e, QStringLiteral("select ...; update ...; bad"), [](TrdbmsSQLIPCQueryExecution &r) {
    // The only result with a data set gives the single grid and the status figures: 3723004 ms
    // becomes 01:02:03.004 and 1234567 becomes "   1,234,567".
    AddResult(r, Fixture(), true, 1234567, QString(), 3723004);
    AddResult(r, nullptr, true, 3);
    AddResult(r, nullptr, true, TExecutionResultDataset::kUnknownCount);
    AddResult(r, nullptr, false, 0, QStringLiteral("[FireDAC][Phys][PG] relation \"bad\" does not exist"));
    AddResult(r, nullptr, false, 0);
  });
  EXPECT_EQ(e.editor->tsResult->Count(), 1);
  // Each result without a data set adds one message line. A count of 3 adds "Affected rows = 3",
  // while kUnknownCount adds the success text with no count. The bracketed prefixes
  // [FireDAC][Phys][PG] are joined with " - " on their own line, and a failure with an empty
  // message reads "Unknown error".
  EXPECT_EQ(e.editor->mmMessages->toPlainText(),
            QStringLiteral("Executed Successfully. Affected rows = 3\nExecuted Successfully.\nFireDAC - Phys - PG\n"
                           " relation \"bad\" does not exist\nUnknown error"));
  EXPECT_EQ(e.editor->TabStatus(), TQueryEditorTabStatus::Failed);
  EXPECT_EQ(e.editor->StatusPanelText(1), QStringLiteral("01:02:03.004"));
  EXPECT_EQ(e.editor->StatusPanelText(2), QStringLiteral("   1,234,567"));
  EXPECT_FALSE(e.editor->Running());
  EXPECT_FALSE(e.editor->tmElapsedTime->isActive());
  // The light-red line of the bracketed parts is bold italic; the rest plain red.
  QTextBlock block = e.editor->mmMessages->document()->findBlockByNumber(2);
  const QTextCharFormat parts = block.begin().fragment().charFormat();
  EXPECT_EQ(parts.foreground().color(), QColor(255, 170, 170));
  EXPECT_TRUE(parts.fontItalic());
  EXPECT_EQ(parts.fontWeight(), QFont::Bold);
  const QTextCharFormat rest = block.next().begin().fragment().charFormat();
  EXPECT_EQ(rest.foreground().color(), QColor(255, 0, 0));
  QLocale::setDefault(QLocale::c());
}

TEST(QueryEditor, FailedRequestShowsItsErrorAndTheFailedStatus) {
  ConnectedEditor e;
  e.editor->edtEditor->setText(QStringLiteral("select 1"));
  e.editor->ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
  auto request = e.worker.Next<TrdbmsSQLIPCQueryExecution>(sqlmsg::WM_SQLIPC_QUERY_EXECUTION);
  request->Success = false;
  request->ErrorMessage = QStringLiteral("not connected");
  Answer(*e.editor, sqlmsg::WM_SQLIPC_QUERY_EXECUTION, std::move(request));
  // When the request itself fails, its ErrorMessage is the whole pane text and no result lines are
  // added. The run button is enabled again.
  EXPECT_EQ(e.editor->mmMessages->toPlainText(), QStringLiteral("not connected"));
  EXPECT_EQ(e.editor->TabStatus(), TQueryEditorTabStatus::Failed);
  EXPECT_TRUE(e.editor->btnRunQuery->isEnabled());
}

// A run's answer enters the editor once: the grids made on the way report nothing to
// the status bar, and the tab hears once how the run ended.
TEST(QueryEditor, ARunsAnswerReachesTheEditorOnce) {
  ConnectedEditor e;
  e.editor->edtEditor->setText(QStringLiteral("update t; select 2"));
  KeyClick(e.editor->edtEditor, Qt::Key_F5);
  auto request = e.worker.Next<TrdbmsSQLIPCQueryExecution>(sqlmsg::WM_SQLIPC_QUERY_EXECUTION);
  ASSERT_TRUE(request);
  int gridReports = 0;
  // Both signals are connected only after the request is taken, so they count only what the answer
  // causes.
  std::vector<TQueryEditorTabStatus> tab;
  QObject::connect(e.editor->tsResult, &TResultsPane::ActiveResultChanged,
                   [&](const TgrdResultViewData *) { ++gridReports; });
  QObject::connect(e.editor, &TframeQueryEditor::TabStatusChanged,
                   [&](TQueryEditorTabStatus aStatus) { tab.push_back(aStatus); });
  request->Success = true;
  // The request's own ElapsedTime of 9000 ms must not reach the status panel; the first result's
  // 1000 ms must.
  request->ElapsedTime = 9000;
  AddResult(*request, nullptr, true, 3, QString(), 1000);
  AddResult(*request, Fixture(), true, 2, QString(), 2000);
  Answer(*e.editor, sqlmsg::WM_SQLIPC_QUERY_EXECUTION, std::move(request));
  ASSERT_EQ(e.editor->tsResult->Count(), 1);
  // Building the grid while the answer is handled must not emit ActiveResultChanged, or the grid's
  // figures (2 rows, 2000 ms) would overwrite the run's figures.
  EXPECT_EQ(gridReports, 0);
  EXPECT_EQ(tab, std::vector<TQueryEditorTabStatus>{TQueryEditorTabStatus::Done});
  // The figures of the run's first result, not those of its first grid.
  EXPECT_EQ(e.editor->StatusPanelText(1), QStringLiteral("00:00:01.000"));
  // 11 blanks and the digit 3 fill the 12-character count field.
  EXPECT_EQ(e.editor->StatusPanelText(2), QStringLiteral("           3"));
}

TEST(QueryEditor, SwitchingResultTabsShowsEachOnesFigures) {
  ConnectedEditor e;
  RunAndAnswer(e, QStringLiteral("select 1; select 2"), [](TrdbmsSQLIPCQueryExecution &r) {
    AddResult(r, Fixture(), true, 2, QString(), 1000);
    AddResult(r, Fixture(), true, 7, QString(), 2000);
  });
  // Choosing a result tab shows that result's own elapsed time and count: tab 1 gives 2000 ms and
  // 7.
  e.editor->grdResults->setCurrentIndex(1);
  EXPECT_EQ(e.editor->StatusPanelText(1), QStringLiteral("00:00:02.000"));
  EXPECT_EQ(e.editor->StatusPanelText(2), QStringLiteral("           7"));
  e.editor->grdResults->setCurrentIndex(0);
  EXPECT_EQ(e.editor->StatusPanelText(1), QStringLiteral("00:00:01.000"));
  // Emitting with nullptr stands for a tab without a grid; the count panel then shows " 0".
  emit e.editor->tsResult->ActiveResultChanged(nullptr);  // a tab without a grid
  EXPECT_EQ(e.editor->StatusPanelText(2), QStringLiteral(" 0"));
}

// A grid fits its content when it first comes to the front, and keeps the widths the
// user gives it afterwards; the button fits it again whenever it is pressed.
TEST(QueryEditor, BestFitOncePerViewAndOnEveryPressOfTheButton) {
  ConnectedEditor e;
  RunAndAnswer(e, QStringLiteral("select 1"), [](TrdbmsSQLIPCQueryExecution &r) { AddResult(r, Fixture(), true, 2); });
  // The best fit is applied when the view is first focused, so events must be pumped before
  // BestFitApplied is read.
  Pump();
  TgrdResultViewData *data = e.editor->tsResult->ViewData(0);
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->BestFitApplied);  // focusing the view asked for it
  QTableView *view = e.editor->tsResult->View(0);
  const int fitted = view->columnWidth(0);
  view->setColumnWidth(0, 333);
  // Once a view has been fitted, a second request keeps the width the user set (333).
  e.editor->tsResult->RequestBestFit();
  Pump();
  EXPECT_EQ(view->columnWidth(0), 333);
  // The button fits the columns again in any case, bringing column 0 back to its first fitted
  // width.
  e.editor->btnBestFit->click();
  Pump();
  EXPECT_EQ(view->columnWidth(0), fitted);
  // Widths above the limit are cut: 800 becomes 400, while 300 is kept.
  EXPECT_EQ(TResultsPane::LimitColumnWidth(800), 400);
  EXPECT_EQ(TResultsPane::LimitColumnWidth(300), 300);
}

// Setting the status panel emits TabStatusChanged exactly once per update. As the cases show, "2"
// maps to Running, "3" to Failed, and both "1" and the unknown "x" map to Done.
TEST(QueryEditor, StatusCodesGiveTabImages) {
  ConnectedEditor e;
  std::vector<TQueryEditorTabStatus> seen;
  QObject::connect(e.editor, &TframeQueryEditor::TabStatusChanged,
                   [&](TQueryEditorTabStatus aStatus) { seen.push_back(aStatus); });
  const struct {
    const char *text;
    TQueryEditorTabStatus status;
  } cases[] = {{"2", TQueryEditorTabStatus::Running},
               {"3", TQueryEditorTabStatus::Failed},
               {"1", TQueryEditorTabStatus::Done},
               {"x", TQueryEditorTabStatus::Done}};
  for (const auto &c : cases) {
    seen.clear();
    e.editor->UpdateStatusBar({{sbpStatus, QString::fromLatin1(c.text)}});
    ASSERT_EQ(seen.size(), 1u) << c.text;
    EXPECT_EQ(seen[0], c.status) << c.text;
  }
}

// A state message carries the message kind as its first parameter and a busy flag as its second.
// Panel 5 shows the text for a busy known kind, and "Ready" when not busy or when the kind is
// unknown (0x1234).
TEST(QueryEditor, WorkerStateTexts) {
  TframeQueryEditor editor;
  const struct {
    std::uint32_t msg;
    std::int64_t busy;
    const char *text;
  } cases[] = {{sqlmsg::WM_SQLIPC_CONNECTION, 1, "Connecting ..."},
               {sqlmsg::WM_SQLIPC_QUERY_EXECUTION, 1, "Executing query ..."},
               {sqlmsg::WM_SQLIPC_SCRIPT_EXECUTION, 1, "Executing script ..."},
               {sqlmsg::WM_SQLIPC_INTELLISENSE_OBJECTS, 1, "Getting intellisense ..."},
               {sqlmsg::WM_SQLIPC_AUTOCOMPLETION, 1, "Getting autocompletion ..."},
               {sqlmsg::WM_SQLIPC_DATABASE_LIST, 1, "Getting database list ..."},
               {sqlmsg::WM_SQLIPC_DATABASE_SCHEMA_LIST, 1, "Getting schema list ..."},
               {sqlmsg::WM_SQLIPC_DATASET_CODEGEN, 1, "Generating code ..."},
               {sqlmsg::WM_SQLIPC_OBJECT_CODE, 1, "Generating object code ..."},
               {sqlmsg::WM_SQLIPC_BATCHMOVE, 1, "Executing batchmove ..."},
               {sqlmsg::WM_SQLIPC_QUERY_EXECUTION, 0, "Ready"},
               {0x1234, 1, "Ready"}};
  for (const auto &c : cases) {
    msg::post_window(editor.Handle(), sqlmsg::WM_SQLIPC_STATE, c.msg, c.busy);
    Pump();
    EXPECT_EQ(editor.StatusPanelText(5), QString::fromLatin1(c.text));
  }
}

TEST(QueryEditor, StopWithoutConnection) {
  TframeQueryEditor editor;
  // Without a connection, AbortQuery only writes that the connection is unassigned.
  editor.AbortQuery();
  EXPECT_EQ(editor.mmMessages->toPlainText(), QStringLiteral("Cannot send abort command: Unassigned connection"));
  ConnectedEditor failed(false);
  // Stop is disabled on an editor that is not running. It is enabled by hand so that the click
  // reaches the abort handler.
  failed.editor->btnStopQuery->setEnabled(true);
  failed.editor->btnStopQuery->click();
  EXPECT_EQ(failed.editor->mmMessages->toPlainText(), QStringLiteral("Cannot send abort command: Unassigned connection"));
}

TEST(QueryEditor, StopAbortsThroughTheSharedToken) {
  ConnectedEditor e;
  bool cancelled = false;
  // The canceller runs when the shared token is aborted, so the flag shows that the abort went
  // through the token.
  e.token->set_canceller([&] { cancelled = true; });
  e.editor->AbortQuery();
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(e.token->aborted());
  EXPECT_EQ(e.editor->mmMessages->toPlainText(), QStringLiteral("Attempting to abort. Please wait..."));
  // Once the worker has let go of its connection an abort does nothing but say so.
  e.token->detach();
  e.editor->mmMessages->ClearMessages();
  e.editor->AbortQuery();
  EXPECT_EQ(e.editor->mmMessages->toPlainText(),
            QStringLiteral("Cannot send abort command - Calling abort job : the connection is closed "));
}

TEST(QueryEditor, StopOnNexusDBDoesNothingVisible) {
  ConnectedEditor e;
  TrdbmsConnectionParams_Server server;
  TrdbmsConnectionParams_Database database;
  // With NexusDB as the bound engine, an abort writes nothing and leaves the token untouched.
  database.EngineType = TrdbmsEngineType::etNexusDB;
  e.editor->BindData(server, database);
  e.editor->AbortQuery();
  EXPECT_TRUE(e.editor->mmMessages->toPlainText().isEmpty());
  EXPECT_FALSE(e.token->aborted());
}

TEST(QueryEditor, ObjectSourceIsLoadedAfterConnectingButNotAFile) {
  TframeQueryEditor editor;
  // This is called before any worker is known, so the editor must hold the request until a
  // successful connect answer.
  editor.LoadObjectCode(QStringLiteral("public"), QStringLiteral("calc"), TRDBMSScopeKind::skMy,
                        TSQLObjectType::otFunction);
  FakeWorker worker;
  msg::post_window(editor.Handle(), sqlmsg::WM_SQLMANAGER_WORKER_STARTED, 0, worker.id());
  Pump();
  auto connect = worker.Next<TrdbmsSQLIPCConnection>(sqlmsg::WM_SQLIPC_CONNECTION);
  connect->Success = true;
  Answer(editor, sqlmsg::WM_SQLIPC_CONNECTION, std::move(connect));
  // The object code request is posted only after the connect answer, with the name and type given
  // earlier.
  auto code = worker.Next<TrdbmsSQLIPCObjectCode>(sqlmsg::WM_SQLIPC_OBJECT_CODE);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->ObjectName, QStringLiteral("calc"));
  EXPECT_EQ(code->ObjectType, TSQLObjectType::otFunction);
  code->Success = true;
  code->ObjectCode = QStringList{QStringLiteral("create function calc()"), QStringLiteral("...")};
  Answer(editor, sqlmsg::WM_SQLIPC_OBJECT_CODE, std::move(code));
  // The returned lines are joined with newlines, and a newline is added after the last line.
  EXPECT_EQ(editor.edtEditor->text(), QStringLiteral("create function calc()\n...\n"));
}

}  // namespace
