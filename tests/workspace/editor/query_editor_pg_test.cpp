// The query editor on a real SQL manager and worker connected to the PostgreSQL test
// server: results, affected rows, errors, Stop, and SQL made from result rows.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolButton>
#include <QTableView>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.dataset.h"
#include "dialogs/frm.parameters.h"
#include "results/results.grid.h"
#include "support/test_engines.h"
#include "support/test_servers.h"
#include "support/test_targets.h"
#include "threads/threads.h"
#include "worker/rdbms.SQL.manager.h"
#include "workspace/editor/query_editor_fixture.h"

using namespace qe_test;
using workspace_test::PumpUntil;

namespace {

class QueryEditorPG : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SQLManager, 0u) << "another SQL manager is running";
    StartSQLManager(main_.handle());
    editor_ = std::make_unique<TframeQueryEditor>();
    TrdbmsConnectionParams_Server server;
    TrdbmsConnectionParams_Database db;
    zelqo_test::FillTestTarget("PG", server, db);
    db.MetaDefSchema = QStringLiteral("public");
    editor_->BindData(server, db);
    editor_->RequestWorkerThread();
    ASSERT_TRUE(PumpUntil([&] { return editor_->Connected() || !editor_->mmMessages->toPlainText().isEmpty(); }))
        << "no connect answer";
    if (!editor_->Connected()) ZELQO_SERVER_UNREACHABLE("PostgreSQL", editor_->mmMessages->toPlainText().toStdString());
  }

  void TearDown() override {
    editor_.reset();  // ends its worker
    const msg::ThreadId manager = SQLManager;
    StopSQLManager();
    for (int i = 0; i < 5000 && TzyqThread::IsAlive(manager); ++i) QThread::msleep(2);
    EXPECT_FALSE(TzyqThread::IsAlive(manager)) << "the SQL manager did not end";
    SQLManager = 0;
  }

  // Runs a text as a query and waits for the answer.
  void Run(const QString &aSQL, TrdbmsQueryExecutionMode aMode = TrdbmsQueryExecutionMode::qemQuery) {
    editor_->edtEditor->setText(aSQL);
    editor_->ExecuteQuery(aMode);
    ASSERT_TRUE(editor_->Running());
    ASSERT_TRUE(PumpUntil([&] { return !editor_->Running(); })) << aSQL.toStdString();
  }

  msg::QueueWindow main_;
  std::unique_ptr<TframeQueryEditor> editor_;
};

TEST_F(QueryEditorPG, ResultsAffectedRowsAndErrors) {
  Run(QStringLiteral("select 1; select 2"));
  ASSERT_EQ(editor_->tsResult->Count(), 2);
  EXPECT_EQ(editor_->grdResults->tabText(0), QStringLiteral("Query 1"));
  EXPECT_EQ(editor_->grdResults->tabText(1), QStringLiteral("Query 2"));
  EXPECT_EQ(editor_->tsResult->View(1)->model()->index(0, 0).data().toString(), QStringLiteral("2"));
  EXPECT_EQ(editor_->TabStatus(), TQueryEditorTabStatus::Done);

  Run(QStringLiteral("create temp table qe_rows(a int); insert into qe_rows values (1), (2), (3); "
                     "update qe_rows set a = a + 1"));
  EXPECT_EQ(editor_->tsResult->Count(), 0);
  EXPECT_TRUE(editor_->mmMessages->toPlainText().contains(QStringLiteral("Executed Successfully. Affected rows = 3")))
      << editor_->mmMessages->toPlainText().toStdString();

  Run(QStringLiteral("select * from qe_no_such_table"));
  EXPECT_TRUE(editor_->mmMessages->toPlainText().contains(QStringLiteral("qe_no_such_table")))
      << editor_->mmMessages->toPlainText().toStdString();
  EXPECT_EQ(editor_->TabStatus(), TQueryEditorTabStatus::Failed);
}

TEST_F(QueryEditorPG, StopEndsALongQuery) {
  editor_->edtEditor->setText(QStringLiteral("select pg_sleep(30); select 'after'"));
  editor_->ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
  ASSERT_TRUE(PumpUntil([&] { return editor_->StatusPanelText(5) == QLatin1String("Executing query ..."); }));
  // The worker is busy before the statement reaches the server; on a loaded machine
  // a first Stop may come too early to catch it, so Stop is pressed until it ends.
  QElapsedTimer sinceStop;
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (!editor_->Running()) return true;
        if (!sinceStop.isValid() || sinceStop.elapsed() > 1000) {
          editor_->btnStopQuery->click();
          sinceStop.start();
        }
        return false;
      },
      20000))
      << "the query did not stop";
  // The pane was cleared by the answer: what it holds is the run's outcome.
  EXPECT_TRUE(editor_->mmMessages->toPlainText().contains(QStringLiteral("Query aborted")))
      << editor_->mmMessages->toPlainText().toStdString();
  EXPECT_EQ(editor_->tsResult->Count(), 0);  // the piece after the abort did not run
  EXPECT_FALSE(editor_->btnStopQuery->isEnabled());
  EXPECT_TRUE(editor_->btnRunQuery->isEnabled());
  // The editor is idle and its connection serves the next run.
  Run(QStringLiteral("select 3"));
  EXPECT_EQ(editor_->tsResult->Count(), 1);
}

// Closing an editor while its statement runs cancels the statement on the server:
// the worker ends promptly and the server does not go on running it unseen.
TEST_F(QueryEditorPG, ClosingDuringAStatementEndsItOnTheServer) {
  dbc::Connection probe(zelqo_test::PostgresParams());
  probe.open();
  // The marker is split in the probe's own text so that it never counts itself.
  auto runningOnServer = [&probe] {
    dbc::Query q(probe);
    q.set_sql("select pid from pg_stat_activity where state = 'active' and pid <> pg_backend_pid() "
              "and query like '%qe_close_' || 'marker%'");
    q.open();
    return q.dataset().row_count();
  };
  editor_->edtEditor->setText(QStringLiteral("select pg_sleep(30) /* qe_close_marker */"));
  editor_->ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
  ASSERT_TRUE(PumpUntil([&] { return runningOnServer() == 1; })) << "the statement never reached the server";

  editor_.reset();
  EXPECT_TRUE(PumpUntil([&] { return runningOnServer() == 0; }, 10000)) << "the server still runs the statement";
}

TEST_F(QueryEditorPG, InsertStatementsFromRowsRun) {
  Run(QStringLiteral("create temp table qe_copy(a int, b text)"));
  Run(QStringLiteral("select a, b from (values (1, 'x'), (2, 'O''Brien')) v(a, b)"));
  QTableView *view = editor_->tsResult->View(0);
  ASSERT_TRUE(view);
  view->selectAll();
  QApplication::clipboard()->setText(QStringLiteral("before"));
  SetParametersDialogRunner([](TfrmParameters &dialog) {
    dialog.edtObjectname->setText(QStringLiteral("qe_copy"));
    return int(QDialog::Accepted);
  });
  editor_->tsResult->mniToEditor_AsSQLInsertClick();
  SetParametersDialogRunner(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return QApplication::clipboard()->text() != QLatin1String("before"); }));
  const QString insert = QApplication::clipboard()->text();
  EXPECT_TRUE(insert.contains(QStringLiteral("qe_copy"), Qt::CaseInsensitive)) << insert.toStdString();
  // As a batch: in query mode the ";" that ends it would leave an empty piece.
  Run(insert, TrdbmsQueryExecutionMode::qemBatch);
  EXPECT_EQ(editor_->TabStatus(), TQueryEditorTabStatus::Done) << editor_->mmMessages->toPlainText().toStdString();
  Run(QStringLiteral("select count(*), max(b) from qe_copy"));
  ASSERT_EQ(editor_->tsResult->Count(), 1);
  EXPECT_EQ(editor_->tsResult->View(0)->model()->index(0, 0).data().toString(), QStringLiteral("2"));
  EXPECT_EQ(editor_->tsResult->View(0)->model()->index(0, 1).data().toString(), QStringLiteral("x"));

  // The WHERE text of a row finds that row.
  Run(QStringLiteral("select a, b from qe_copy where a = 2"));
  editor_->tsResult->View(0)->selectAll();
  editor_->tsResult->mniToClipboard_AsWhereConditionClick();
  const QString where = QApplication::clipboard()->text();
  EXPECT_EQ(where, QStringLiteral("(a = 2) and (b = 'O''Brien')"));
  Run(QStringLiteral("select count(*) from qe_copy where ") + where);
  EXPECT_EQ(editor_->tsResult->View(0)->model()->index(0, 0).data().toString(), QStringLiteral("1"));
}

// The text a cell shows: its value as the view's style draws it into the cell, cut with
// an ellipsis where it does not fit.
QString ShownCellText(QTableView *aView, const QModelIndex &aIndex) {
  struct Options : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
  } options;
  QStyleOptionViewItem option;
  option.initFrom(aView->viewport());
  option.font = aView->font();
  option.fontMetrics = aView->fontMetrics();
  option.textElideMode = aView->textElideMode();
  option.rect = aView->visualRect(aIndex);
  option.rect.setWidth(aView->columnWidth(aIndex.column()) - (aView->showGrid() ? 1 : 0));
  options.initStyleOption(&option, aIndex);
  const QRect text = aView->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, aView);
  const int margin = aView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, aView) + 1;
  return option.fontMetrics.elidedText(option.text, option.textElideMode, text.width() - 2 * margin);
}

// The numbers at the end of a million rows are wider than those the first best fit
// measured: after Ctrl+End every one shows whole, and the best-fit button fits the
// widest value shown.
TEST_F(QueryEditorPG, NumbersAtTheEndOfAMillionRowsShowWhole) {
  editor_->resize(900, 700);
  editor_->show();
  Run(QStringLiteral("select g, g*1.5 n from generate_series(1,1000000) g"));
  QTableView *view = editor_->tsResult->View(0);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->model()->rowCount(), 1000000);
  workspace_test::Pump();
  ASSERT_TRUE(editor_->tsResult->ViewData(0)->BestFitApplied);

  auto checkShown = [&](const char *aWhen) {
    SCOPED_TRACE(aWhen);
    const auto [first, last] = VisibleRows(view);
    ASSERT_GE(first, 0);
    EXPECT_EQ(last, 999999);
    int cut = 0;
    for (int r = first; r <= last; ++r)
      for (int c = 0; c < 2; ++c) {
        const QModelIndex index = view->model()->index(r, c);
        const QString value = index.data().toString();
        const QString shown = ShownCellText(view, index);
        if (shown != value && ++cut <= 3)
          ADD_FAILURE() << "row " << r + 1 << " shows " << shown.toStdString() << " for " << value.toStdString()
                        << " in " << view->columnWidth(c) << " pixels";
      }
    EXPECT_EQ(ShownCellText(view, view->model()->index(999999, 0)), QStringLiteral("1000000"));
    EXPECT_EQ(ShownCellText(view, view->model()->index(999999, 1)), QStringLiteral("1500000.0"));
  };

  view->setFocus();
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  workspace_test::Pump();
  checkShown("after Ctrl+End");

  // Narrowed by hand, then fitted by the button: wide enough for the last rows' values.
  view->setColumnWidth(0, 12);
  view->setColumnWidth(1, 12);
  editor_->btnBestFit->click();
  EXPECT_GE(view->columnWidth(0), CellTextWidth(view, QStringLiteral("1000000")));
  EXPECT_GE(view->columnWidth(1), CellTextWidth(view, QStringLiteral("1500000.0")));
  checkShown("after best fit");
}

}  // namespace
