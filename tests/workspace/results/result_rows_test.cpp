// The result-row commands: copy texts, SQL for rows through the worker, the BLOB cell.
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTableView>
#include <gtest/gtest.h>

#include "dialogs/frm.parameters.h"
#include "results/dm.EditRepository.h"
#include "results/results.model.h"
#include "results/results.pane.h"
#include "results/results.rowfilter.h"
#include "workspace/editor/query_editor_fixture.h"
#include "records/main.window.messages.h"

using namespace qe_test;
using workspace_test::PumpUntil;

namespace {

// Microseconds from days_from_civil times 86400000000 plus the time of day; for 13:05:09 that is
// 47109 s, or 47109000000 µs. The 1000000LL factor makes the time part 64-bit.
std::int64_t Micros(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return std::int64_t(dbc::days_from_civil(y, unsigned(mo), unsigned(d))) * 86400000000LL +
         ((h * 60 + mi) * 60 + s) * 1000000LL;
}

// A, B as in the examples of the copy commands, with a few more kinds of value.
std::unique_ptr<dbc::Dataset> Fixture() {
  // Three rows. D is NULL in row 3 and N in row 2; N holds its decimals as text and F holds
  // floats.
  auto ds = std::make_unique<dbc::Dataset>(std::vector<dbc::FieldDef>{
      {"A", dbc::FieldType::ftAutoInc, 0, 0, 0, true, "serial"},
      {"B", dbc::FieldType::ftWideString, 20, 0, 0, false, "varchar"},
      {"D", dbc::FieldType::ftTimeStamp, 0, 0, 0, false, "timestamp"},
      {"N", dbc::FieldType::ftFMTBcd, 0, 10, 2, false, "numeric"},
      {"F", dbc::FieldType::ftFloat, 0, 0, 0, false, "float8"}});
  ds->append_int(0, 1);
  ds->append_text(1, "x");
  ds->append_timestamp(2, Micros(2024, 7, 28));
  ds->append_text(3, "12.50");
  ds->append_double(4, 0.1);
  ds->commit_row();
  ds->append_int(0, 2);
  ds->append_text(1, "y");
  // 250000 µs is a quarter second, written as ".25".
  ds->append_timestamp(2, Micros(2024, 7, 28, 13, 5, 9) + 250000);
  ds->append_null(3);
  ds->append_double(4, -2.5);
  ds->commit_row();
  ds->append_int(0, 3);
  ds->append_text(1, "O'Brien");
  ds->append_null(2);
  ds->append_text(3, "-1");
  // 1e300 checks that a large float is written in exponent form.
  ds->append_double(4, 1e300);
  ds->commit_row();
  return ds;
}

TEST(ResultRows, ValuesAsSQLText) {
  auto ds = Fixture();
  const struct {
    std::int64_t row;
    int column;
    const char *text;
  } cases[] = {{0, 0, "1"},          {0, 1, "'x'"},        {0, 2, "'2024-07-28'"}, {1, 2, "'2024-07-28 13:05:09.25'"},
               {2, 2, "null"},       {2, 1, "'O''Brien'"}, {0, 3, "12.50"},        {1, 3, "null"},
               {0, 4, "0.1"},        {2, 4, "1e+300"}};
  // With true, text and times are quoted and an apostrophe is doubled; numbers and decimal text
  // stay bare, NULL becomes "null", and a midnight timestamp is written as its date alone.
  for (const auto &c : cases)
    EXPECT_EQ(TResultsPane::VariantToSQLText(*ds, c.row, c.column, true), QString::fromLatin1(c.text))
        << c.row << "," << c.column;
  // With false the text comes back raw: no quotes and no doubled apostrophe.
  EXPECT_EQ(TResultsPane::VariantToSQLText(*ds, 2, 1, false), QStringLiteral("O'Brien"));
}

TEST(ResultRows, CSVAndWhereTexts) {
  auto ds = Fixture();
  // The arguments are rows, columns and whether to add a header line. Cells are joined by ';' and
  // every line ends with "\r\n". Columns follow the list's order, so {1, 0} puts B first.
  EXPECT_EQ(TResultsPane::CSVText(*ds, {0, 2}, {0, 1}, false), QStringLiteral("1;'x'\r\n3;'O''Brien'\r\n"));
  EXPECT_EQ(TResultsPane::CSVText(*ds, {0}, {1, 0}, true), QStringLiteral("B;A\r\n'x';1\r\n"));
  const TrdbmsRDBMSKind my = rdbmsKind::MySQL, pg = rdbmsKind::PostgreSQL;
  // One row gives a single "and" list; several rows are each put in parentheses and joined by " or
  // \r\n".
  EXPECT_EQ(TResultsPane::WhereConditionText(*ds, {0}, {0, 1}, my), QStringLiteral("(A = 1) and (B = 'x')"));
  EXPECT_EQ(TResultsPane::WhereConditionText(*ds, {0, 1}, {0, 1}, my),
            QStringLiteral("((A = 1) and (B = 'x')) or \r\n((A = 2) and (B = 'y'))"));
  // "= null" would match no row; PostgreSQL folds a bare N to n.
  EXPECT_EQ(TResultsPane::WhereConditionText(*ds, {1}, {3}, my), QStringLiteral("(N is null)"));
  // Conditions follow the column list's order: {3, 2} gives N before D.
  EXPECT_EQ(TResultsPane::WhereConditionText(*ds, {1}, {3, 2}, pg),
            QStringLiteral("(\"N\" is null) and (\"D\" = '2024-07-28 13:05:09.25')"));
}

// Bytes are no text: the condition gives them in the dialect's binary literal, the CSV
// copy as the text export writes them. A time with zone keeps its offset (also at
// midnight, where a plain timestamp is written as its date).
TEST(ResultRows, BinaryValuesAndTimesWithZoneInTheCopies) {
  dbc::Dataset ds({{"bin", dbc::FieldType::ftBlob, 0, 0, 0, false, "bytea"},
                   {"tz", dbc::FieldType::ftTimeStampOffset, 0, 0, 0, false, "timestamptz"}});
  // The length is passed so that the leading NUL does not end the string. The four bytes include a
  // quote and a backslash.
  ds.append_text(0, std::string("\x00'\\\xff", 4));
  // 19800 s is +05:30, as the expected text shows; -3600 below gives -01:00.
  ds.append_timestamp_offset(1, Micros(2024, 7, 28, 13, 5, 9) + 250000, 19800);
  ds.commit_row();
  // An empty binary value: the CSV copy writes nothing for it, and PostgreSQL's literal is
  // '\x'::bytea (checked below).
  ds.append_text(0, std::string());
  ds.append_timestamp_offset(1, Micros(2024, 7, 28), -3600);
  ds.commit_row();
  EXPECT_EQ(TResultsPane::CSVText(ds, {0, 1}, {0, 1}, false),
            QStringLiteral("00275cff;'2024-07-28 13:05:09.25+05:30'\r\n;'2024-07-28 00:00:00-01:00'\r\n"));
  const struct {
    TrdbmsRDBMSKind kind;
    const char *where;
  } cases[] = {
      {rdbmsKind::PostgreSQL, "(bin = '\\x00275CFF'::bytea) and (tz = '2024-07-28 13:05:09.25+05:30')"},
      {rdbmsKind::MySQL, "(bin = X'00275CFF') and (tz = '2024-07-28 13:05:09.25+05:30')"},
      {rdbmsKind::Firebird, "(\"bin\" = x'00275CFF') and (\"tz\" = '2024-07-28 13:05:09.25+05:30')"},
  };
  // Firebird quotes column names, as PostgreSQL does; MySQL leaves them bare.
  for (const auto &c : cases)
    EXPECT_EQ(TResultsPane::WhereConditionText(ds, {0}, {0, 1}, c.kind), QString::fromLatin1(c.where));
  EXPECT_EQ(TResultsPane::WhereConditionText(ds, {1}, {0}, rdbmsKind::PostgreSQL),
            QStringLiteral("(bin = '\\x'::bytea)"));
}

// Stands in for the BLOB viewer that "View selected cell as BLOB" opens: a repository
// of its own whose viewer only records the value.
struct BlobViewerStandIn {
  TdmEditRepository *saved = dmEditRepository;  // before the repository takes its place
  TdmEditRepository repository;
  explicit BlobViewerStandIn(std::function<void(const QVariant &)> aSeen) {
    // Row, column and text are ignored; only the value is passed on.
    repository.ShowBlobViewer = [aSeen](int, int, const QString &, const QVariant &aValue) { aSeen(aValue); };
    dmEditRepository = &repository;
  }
  ~BlobViewerStandIn() { dmEditRepository = saved; }
};

struct ResultEditor : ConnectedEditor {
  QTableView *view = nullptr;
  msg::QueueWindow main;
  // Runs "select * from t", takes the request from the fake worker and answers it with Fixture, so
  // the result pane shows its three rows. The main window handle routes status messages into
  // main's queue.
  ResultEditor() {
    SetMainWindowHandle(main.handle());
    editor->edtEditor->setText(QStringLiteral("select * from t"));
    editor->ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
    auto request = worker.Next<TrdbmsSQLIPCQueryExecution>(sqlmsg::WM_SQLIPC_QUERY_EXECUTION);
    request->Success = true;
    request->Execution->AddInfo(Fixture(), true, 3, 1, QString());
    Answer(*editor, sqlmsg::WM_SQLIPC_QUERY_EXECUTION, std::move(request));
    view = editor->tsResult->View(0);
    msg::Message m;
    // Drains the messages from the start-up and the query, so Blinked sees only what later
    // commands post.
    while (main.queue().pop(m)) {
    }
  }
  // Clears the handle before main is destroyed, so nothing is posted to the destroyed queue.
  ~ResultEditor() { SetMainWindowHandle(0); }
  // Uses the Select flag, so each call adds a rectangle to the selection; several calls build a
  // selection that is not one block.
  void Select(int aTop, int aLeft, int aBottom, int aRight) {
    view->selectionModel()->select(QItemSelection(view->model()->index(aTop, aLeft), view->model()->index(aBottom, aRight)),
                                   QItemSelectionModel::Select);
  }
  // True if a status bar message with these parameters is queued. It consumes the messages up to
  // the match, or all of them when there is none.
  bool Blinked() {
    msg::Message m;
    while (main.queue().pop(m))
      if (m.msg == qemsg::WM_MAIN_STATUSBAR && m.wParam == 3 && m.lParam == 1) return true;
    return false;
  }
};

TEST(ResultRows, CopyCommandsWorkOnTheSelectedCellsInGridOrder) {
  ResultEditor e;
  ASSERT_TRUE(e.view);
  QApplication::clipboard()->setText(QStringLiteral("before"));
  // With nothing selected the clipboard keeps "before" and no status message is posted.
  e.editor->tsResult->mniToClipboard_AsCSVClick();  // nothing selected
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_FALSE(e.Blinked());

  e.Select(0, 0, 1, 1);
  // Moving a section changes only the shown order; the copy follows it. The section is moved back
  // at 707 for the later copies.
  e.view->horizontalHeader()->moveSection(1, 0);  // B is shown first now
  e.editor->tsResult->mniToClipboard_AsCSVwithFieldsClick();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("B;A\r\n'x';1\r\n'y';2\r\n"));
  EXPECT_TRUE(e.Blinked());
  e.view->horizontalHeader()->moveSection(0, 1);
  e.editor->tsResult->mniToClipboard_AsWhereConditionClick();
  EXPECT_EQ(QApplication::clipboard()->text(),
            QStringLiteral("((A = 1) and (B = 'x')) or \r\n((A = 2) and (B = 'y'))"));
  e.editor->tsResult->mniToClipboard_AsCSVClick();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1;'x'\r\n2;'y'\r\n"));
}

TEST(ResultRows, CopyKeyCopiesTheSelectionRowsByLinesCellsByTabs) {
  ResultEditor e;
  ASSERT_TRUE(e.view);
  const auto copyKey = [&e] {
    // Ctrl+C is sent straight to the view.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QCoreApplication::sendEvent(e.view, &press);
  };
  // Three whole rows: every column, values whole and unquoted, NULL as nothing.
  e.view->setCurrentIndex(e.view->model()->index(0, 0));
  // Cells are joined by tabs and lines by "\n", with no newline after the last line, unlike the
  // CSV copy. A midnight timestamp keeps "00:00:00" here.
  e.view->selectAll();
  copyKey();
  EXPECT_EQ(QApplication::clipboard()->text(),
            QStringLiteral("1\tx\t2024-07-28 00:00:00\t12.50\t0.1\n"
                           "2\ty\t2024-07-28 13:05:09.25\t\t-2.5\n"
                           "3\tO'Brien\t\t-1\t1e+300"));

  // A block of cells in the order the grid shows the columns; a cell outside the
  // selection stays empty in its place.
  e.view->clearSelection();
  e.view->horizontalHeader()->moveSection(1, 0);  // B first
  // Rows 1 to 2 in both columns, plus B of row 0. With B shown first, row 0 becomes "x" followed
  // by an empty A cell.
  e.Select(1, 0, 2, 1);
  e.Select(0, 1, 0, 1);
  copyKey();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("x\t\ny\t2\nO'Brien\t3"));
  e.view->horizontalHeader()->moveSection(0, 1);
}

// A cell shows the start of a big text, so painting and best fit cost the same for any
// size (the benchmark measures them); copying and the BLOB viewer get the whole value.
TEST(ResultRows, ABigTextIsShownByItsStartAndKeptWhole) {
  dbc::Dataset ds({{"body", dbc::FieldType::ftWideString, 0, 0, 0, false, "text"},
                   {"memo", dbc::FieldType::ftWideMemo, 0, 0, 0, false, "text"}});
  std::string big;
  while (big.size() < (std::size_t(3) << 20)) big += "\xC3\xA9t\xC3\xA9 ";  // two-byte characters too
  for (int c = 0; c < 2; ++c) ds.append_text(c, big);
  ds.commit_row();
  for (int c = 0; c < 2; ++c) ds.append_text(c, "short");
  ds.commit_row();
  TResultDatasetModel model(&ds, nullptr);
  const QString whole = QString::fromUtf8(big);
  for (int c = 0; c < 2; ++c) {
    const QString shown = model.data(model.index(0, c)).toString();
    // The shown text is kShownChars characters plus one ellipsis (U+2026).
    EXPECT_EQ(shown.size(), TResultDatasetModel::kShownChars + 1) << c;
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_TRUE(whole.startsWith(shown.chopped(1)));
    // EditRole gives the whole text, not its start.
    EXPECT_EQ(model.data(model.index(0, c), Qt::EditRole).toString(), whole);
  }
  // The CSV copy quotes the whole value.
  EXPECT_EQ(TResultsPane::CSVText(ds, {0}, {0}, false), QChar('\'') + whole + QStringLiteral("'\r\n"));
  // The column's filter list shows the value's start too, and filters by the whole value.
  TResultRowsProxy proxy(&ds);
  proxy.setSourceModel(&model);
  QTableView view;
  auto *popup = new TColumnFilterPopup(&proxy, 0, &view);
  ASSERT_TRUE(PumpUntil([&] { return popup->ValuesReady(); }));
  QListWidgetItem *entry = nullptr;
  // Starts at 3 to skip the fixed entries; the entry that is not "short" is the long value.
  for (int i = 3; i < popup->lstValues->count(); ++i)
    if (popup->lstValues->item(i)->text() != QStringLiteral("short")) entry = popup->lstValues->item(i);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text().size(), TResultDatasetModel::kShownChars + 1);
  emit popup->lstValues->itemClicked(entry);
  ASSERT_EQ(proxy.rowCount(), 1);
  // Clicking the shortened entry still matches the whole value, so only dataset row 0 passes.
  EXPECT_EQ(proxy.DatasetRow(0), 0);

  // A text as long as a cell shows stays as it is.
  EXPECT_EQ(TResultDatasetModel::ShownText(std::string(std::size_t(TResultDatasetModel::kShownChars), 'a')),
            QString(TResultDatasetModel::kShownChars, QLatin1Char('a')));
}

TEST(ResultRows, SQLForRowsGoesThroughTheWorkerWithACopyOfTheSelectedRows) {
  ResultEditor e;
  e.Select(2, 1, 2, 1);
  // Rows 2 and 0, column B only; the request still carries both whole rows, in grid order (0 then
  // 2).
  e.Select(0, 1, 0, 1);
  QStringList shownColumns;
  // Stands in for showing the dialog: it checks the defaults, names the table, checks item 0 (A)
  // as the key field, and accepts.
  SetParametersDialogRunner([&](TfrmParameters &dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Generate SQL Update"));
    EXPECT_EQ(dialog.edtObjectname->text(), QStringLiteral("#data"));
    EXPECT_EQ(dialog.liObjectname->text(), QStringLiteral("Update tablename:"));
    EXPECT_EQ(dialog.liCheckListBox->text(), QStringLiteral("Key fields"));
    for (int i = 0; i < dialog.edtCheckListBox->count(); ++i) shownColumns << dialog.edtCheckListBox->item(i)->text();
    dialog.edtObjectname->setText(QStringLiteral("people"));
    dialog.edtCheckListBox->item(0)->setCheckState(Qt::Checked);
    return int(QDialog::Accepted);
  });
  e.editor->tsResult->mniToEditor_AsSQLUpdateWhereFieldsClick();
  // Reset so that no later dialog reaches this lambda, whose captures end with the test.
  SetParametersDialogRunner(nullptr);
  EXPECT_EQ(shownColumns, (QStringList{"A", "B", "D", "N", "F"}));
  auto request = e.worker.Next<TrdbmsSQLIPCDatasetCodeGen>(sqlmsg::WM_SQLIPC_DATASET_CODEGEN);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->TableName, QStringLiteral("people"));
  EXPECT_EQ(request->GenType, TrdbmsSQLIPCDatasetCodeGenType::gtSQLUpdate);
  EXPECT_EQ(request->GenSubType, TrdbmsSQLIPCDatasetCodeGenSubType::stSingleCondition);
  EXPECT_EQ(request->Columns, QStringList{QStringLiteral("A")});
  ASSERT_TRUE(request->Dataset);
  // Both rows, in grid order, with every column; the auto-increment field is plain.
  ASSERT_EQ(request->Dataset->row_count(), 2);
  EXPECT_EQ(request->Dataset->as_int64(0, 0), 1);
  EXPECT_EQ(request->Dataset->as_string(1, 1), "O'Brien");
  EXPECT_EQ(request->Dataset->field(0).data_type, dbc::FieldType::ftLongWord);
  EXPECT_TRUE(request->Dataset->field(0).required);

  // A failed answer says why and leaves the clipboard alone; a good one fills it.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  request->Success = false;
  request->ErrorMessage = QStringLiteral("no table");
  // Answer hands the request back as the worker's reply; with Success false the error goes to
  // mmMessages.
  Answer(*e.editor, sqlmsg::WM_SQLIPC_DATASET_CODEGEN, std::move(request));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_TRUE(e.editor->mmMessages->toPlainText().contains(QStringLiteral("no table")));
  EXPECT_FALSE(e.Blinked());
  auto good = std::make_unique<TrdbmsSQLIPCDatasetCodeGen>();
  good->Success = true;
  good->Output = QStringLiteral("UPDATE people SET ...");
  Answer(*e.editor, sqlmsg::WM_SQLIPC_DATASET_CODEGEN, std::move(good));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("UPDATE people SET ..."));
  EXPECT_TRUE(e.Blinked());
}

TEST(ResultRows, CancelledDialogSendsNothingInsertSendsNoColumns) {
  ResultEditor e;
  e.Select(0, 0, 0, 0);
  // A rejected dialog queues nothing: Pending stays 0.
  SetParametersDialogRunner([](TfrmParameters &) { return int(QDialog::Rejected); });
  e.editor->tsResult->mniToEditor_AsSQLDeleteWhereFieldsClick();
  EXPECT_EQ(e.worker.Pending(), 0u);
  SetParametersDialogRunner([](TfrmParameters &dialog) {
    EXPECT_EQ(dialog.liObjectname->text(), QStringLiteral("Insert into table:"));
    // Insert hides the key-field list, so the request carries no columns.
    EXPECT_FALSE(dialog.edtCheckListBox->isVisibleTo(&dialog));
    return int(QDialog::Accepted);
  });
  e.editor->tsResult->mniToEditor_AsSQLInsertClick();
  SetParametersDialogRunner(nullptr);
  auto request = e.worker.Next<TrdbmsSQLIPCDatasetCodeGen>(sqlmsg::WM_SQLIPC_DATASET_CODEGEN);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->TableName, QStringLiteral("#data"));
  EXPECT_EQ(request->GenType, TrdbmsSQLIPCDatasetCodeGenType::gtSQLInsert);
  EXPECT_TRUE(request->Columns.isEmpty());
}

TEST(ResultRows, ViewCellAsBlobHandsTheFocusedValueOn) {
  ResultEditor e;
  QVariant seen;
  int calls = 0;
  BlobViewerStandIn viewer([&](const QVariant &v) {
    seen = v;
    ++calls;
  });
  // With no current cell the viewer is not called.
  e.view->setCurrentIndex(QModelIndex());
  e.editor->tsResult->mniViewselectedcellasBLOBClick();
  EXPECT_EQ(calls, 0);
  // Row 2, column B holds "O'Brien".
  e.view->setCurrentIndex(e.view->model()->index(2, 1));
  e.editor->tsResult->mniViewselectedcellasBLOBClick();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen.toString(), QStringLiteral("O'Brien"));
}

// Mouse press and release at a point of the column header.
void ClickHeader(QHeaderView *aHeader, const QPoint &aAt) {
  // Press and release at one point, then Pump so that the work they queue, such as opening the
  // drop-down, runs.
  QMouseEvent press(QEvent::MouseButtonPress, aAt, aHeader->viewport()->mapToGlobal(aAt), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(aHeader->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, aAt, aHeader->viewport()->mapToGlobal(aAt), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(aHeader->viewport(), &release);
  Pump();
}

TEST(ResultRows, AFilterFromTheHeaderHidesTheOtherRowsAndCopiesOnlyTheVisibleOnes) {
  ResultEditor e;
  e.view->resize(600, 300);
  e.view->show();
  Pump();
  // The grid's header is a TFilterHeaderView, which gives each section a filter button rect.
  auto *header = qobject_cast<TFilterHeaderView *>(e.view->horizontalHeader());
  ASSERT_TRUE(header);
  ClickHeader(header, header->FilterButtonRect(1).center());
  auto *popup = e.view->findChild<TColumnFilterPopup *>();
  ASSERT_TRUE(popup);
  ASSERT_TRUE(PumpUntil([&] { return popup->ValuesReady(); }));
  // Still three rows after the click: the filter button does not change the order.
  EXPECT_EQ(e.view->model()->rowCount(), 3) << "the button filters, it does not sort";
  const QList<QListWidgetItem *> found = popup->lstValues->findItems(QStringLiteral("y"), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  emit popup->lstValues->itemClicked(found.front());
  ASSERT_EQ(e.view->model()->rowCount(), 1);
  EXPECT_EQ(e.view->model()->index(0, 0).data().toString(), QStringLiteral("2"));

  // Row 0 of the filtered view is dataset row 1 (id 2); the copies map view rows back to dataset
  // rows.
  e.Select(0, 0, 0, 1);
  e.editor->tsResult->mniToClipboard_AsCSVClick();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("2;'y'\r\n"));
  e.editor->tsResult->mniToClipboard_AsWhereConditionClick();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("(A = 2) and (B = 'y')"));
  auto copy = e.editor->tsResult->CopySelectedRowsToDataset();
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->row_count(), 1);
  EXPECT_EQ(copy->as_string(0, 1), "y");
}

TEST(ResultRows, SortingByAHeaderClickThenCopyingKeepsTheRightRows) {
  ResultEditor e;
  e.view->resize(600, 300);
  e.view->show();
  Pump();
  QHeaderView *header = e.view->horizontalHeader();
  // 5 pixels into section 1 (B), half way down the header; a click there sorts by B.
  const QPoint onB(header->sectionViewportPosition(1) + 5, header->height() / 2);
  ClickHeader(header, onB);  // B ascending: O'Brien, x, y
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  e.Select(0, 0, 1, 1);
  e.editor->tsResult->mniToClipboard_AsCSVClick();
  // Rows 0 and 1 of the ascending view are ids 3 and 1.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("3;'O''Brien'\r\n1;'x'\r\n"));
  ClickHeader(header, onB);  // descending: y, x, O'Brien
  e.view->clearSelection();
  e.Select(0, 0, 0, 1);
  // Rows 0 and 2 of the descending view: ids 2 and 3.
  e.Select(2, 0, 2, 1);
  e.editor->tsResult->mniToClipboard_AsCSVClick();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("2;'y'\r\n3;'O''Brien'\r\n"));
  auto copy = e.editor->tsResult->CopySelectedRowsToDataset();
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->row_count(), 2);
  EXPECT_EQ(copy->as_int64(0, 0), 2);
  EXPECT_EQ(copy->as_int64(1, 0), 3);

  QVariant seen;
  {
    BlobViewerStandIn viewer([&](const QVariant &v) { seen = v; });
    e.view->setCurrentIndex(e.view->model()->index(2, 1));
    e.editor->tsResult->mniViewselectedcellasBLOBClick();
  }
  EXPECT_EQ(seen.toString(), QStringLiteral("O'Brien"));
}

// A memo column shows its text on one line; only binary values are "(BLOB)"; NULL is a
// grey mark, not the empty text.
TEST(ResultRows, TextNullAndBinaryCellsAreToldApart) {
  dbc::Dataset ds({{"memo", dbc::FieldType::ftWideMemo, 0, 0, 0, false, "text"},
                   {"bin", dbc::FieldType::ftBlob, 0, 0, 0, false, "bytea"}});
  const std::string longText(500, 'x');
  // Row 1: a two-line text and two bytes; row 2: an empty text and two bytes; row 3: NULL in both.
  for (const char *memo : std::initializer_list<const char *>{"two\nlines", "", nullptr}) {
    memo ? ds.append_text(0, memo) : ds.append_null(0);
    memo ? ds.append_text(1, std::string("\x00\x01", 2)) : ds.append_null(1);
    ds.commit_row();
  }
  // Row 4: 500 characters of text, with a NULL binary value.
  ds.append_text(0, longText);
  ds.append_null(1);
  ds.commit_row();
  TResultDatasetModel model(&ds, nullptr);
  TEditRepositoryBlobItem blob;
  const auto shown = [&](int row, int column) {
    // Shown text as the BLOB item gives it for the model's value in the C locale.
    return blob.displayText(model.data(model.index(row, column)), QLocale::c());
  };
  // The line break is shown as a space.
  EXPECT_EQ(shown(0, 0), QStringLiteral("two lines"));
  EXPECT_EQ(shown(0, 1), QStringLiteral("(BLOB)"));
  EXPECT_EQ(shown(1, 0), QString());
  EXPECT_EQ(shown(2, 0), QStringLiteral("NULL"));
  EXPECT_EQ(shown(2, 1), QStringLiteral("NULL"));
  EXPECT_EQ(model.data(model.index(2, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
  EXPECT_FALSE(model.data(model.index(1, 0), Qt::ForegroundRole).isValid()) << "an empty text is no NULL";
  EXPECT_FALSE(model.data(model.index(2, 0), Qt::EditRole).isValid()) << "the viewer gets no value for NULL";
  EXPECT_LT(shown(3, 0).size(), 300) << "a long text is shortened";
  EXPECT_TRUE(shown(3, 0).startsWith(QStringLiteral("xxxx")));
}

TEST(ResultRows, ModelReadsTheDatasetWithoutCopying) {
  dbc::Dataset big({{"id", dbc::FieldType::ftLargeint, 0, 0, 0, false, "int8"}});
  // A million rows; memory_bytes is compared before and after the model is built, shown and
  // scrolled to the end.
  big.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) {
    big.append_int(0, i);
    big.commit_row();
  }
  const std::size_t before = big.memory_bytes();
  TResultDatasetModel model(&big, nullptr);
  QTableView view;
  // A fixed row height keeps the header from measuring rows by their content.
  view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view.setModel(&model);
  view.resize(400, 300);
  view.show();
  view.scrollToBottom();
  QCoreApplication::processEvents();
  EXPECT_EQ(model.rowCount(), 1000000);
  EXPECT_EQ(model.data(model.index(999999, 0)).toString(), QStringLiteral("999999"));
  EXPECT_EQ(big.memory_bytes(), before);
}

// A painted binary cell says what it is without its bytes; only editing (the BLOB
// viewer's button) reads the value.
TEST(ResultRows, PaintingABinaryCellNeverCopiesItsBytes) {
  dbc::Dataset blobs({{"data", dbc::FieldType::ftBlob, 0, 0, 0, false, "bytea"}});
  // 1 MiB of bytes.
  const std::string value(1 << 20, '\x7f');
  blobs.append_text(0, value);
  blobs.commit_row();
  TResultDatasetModel model(&blobs, nullptr);
  const QModelIndex cell = model.index(0, 0);
  // DisplayRole gives no bytes, yet BlobSummary still marks the cell "(BLOB)".
  EXPECT_TRUE(model.data(cell, Qt::DisplayRole).toByteArray().isEmpty());
  EXPECT_EQ(TEditRepositoryBlobItem::BlobSummary(model.data(cell, Qt::DisplayRole)), QStringLiteral("(BLOB)"));
  // EditRole carries all the bytes.
  EXPECT_EQ(model.data(cell, Qt::EditRole).toByteArray().size(), qsizetype(value.size()));
}

}  // namespace
