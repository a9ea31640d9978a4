// The data viewer on a real SQL manager and worker: browsing a table reads its rows,
// the filter box asks the server again, and names that need quotes still work.
#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>
#include <QKeyEvent>
#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <gtest/gtest.h>

#include "results/dm.EditRepository.h"
#include "results/frame.dataviewer.h"
#include "support/test_names.h"
#include "workspace/engine_worker_fixture.h"
#include "workspace/workspace_test_support.h"

namespace {

using zelqo_test::Engine;

class DataViewerEngines : public workspace_test::EngineWorkerTest {};

TEST_P(DataViewerEngines, BrowseShowsTheRowsAndTheFilterNarrowsThem) {
  // A name with a blank and capitals only works when it is quoted in the
  // engine's own way.
  const QString quoted = GetParam().engine == Engine::MySQL ? QStringLiteral("`zq Browse Rows`")
                                                            : QStringLiteral("\"zq Browse Rows\"");
  std::string error;
  if (!Exec({QStringLiteral("drop table ") + quoted,
             QStringLiteral("create table %1 (id integer, name varchar(20))").arg(quoted),
             QStringLiteral("insert into %1 (id, name) values (1, 'one')").arg(quoted),
             QStringLiteral("insert into %1 (id, name) values (2, 'two')").arg(quoted),
             QStringLiteral("insert into %1 (id, name) values (999993, 'many')").arg(quoted)},
            error))
    ZELQO_SERVER_UNREACHABLE(GetParam().name, error);

  auto viewer = std::make_unique<TframeDataViewer>();
  viewer->BindData(server_, db_);
  const QString schema = GetParam().engine == Engine::PG      ? QStringLiteral("public")
                         : GetParam().engine == Engine::MySQL ? db_.Name
                                                              : QString();
  viewer->fObjectSchemaName = schema;
  viewer->fObjectName = QStringLiteral("zq Browse Rows");
  viewer->RunQuery(QString());
  EXPECT_EQ(viewer->StatusPanelText(2), QStringLiteral("Running"));
  ASSERT_TRUE(workspace_test::PumpUntil([&] { return !viewer->Running(); })) << "no answer";
  ASSERT_EQ(viewer->StatusPanelText(2), QStringLiteral("Ready"))
      << viewer->StatusPanelText(4).toStdString();
  EXPECT_EQ(viewer->StatusPanelText(3), QStringLiteral("3"));
  ASSERT_EQ(viewer->RowCount(), 3);
  QAbstractItemModel *model = viewer->grdDataViewerDBTableView->model();
  EXPECT_EQ(model->columnCount(), 2);
  QStringList names;
  for (int r = 0; r < 3; ++r) names << model->index(r, 1).data().toString();
  names.sort();
  EXPECT_EQ(names, (QStringList{"many", "one", "two"}));
  EXPECT_EQ(viewer->grdDataViewerDBTableView->horizontalHeader()->sortIndicatorSection(), -1)
      << "the rows keep the table's order until the user clicks a header";

  // Enter in the filter box reads the rows again with its condition.
  viewer->SetFilterText(QStringLiteral("id > 1"));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(viewer->fFilterBox, &enter);
  ASSERT_TRUE(workspace_test::PumpUntil([&] { return !viewer->Running(); }));
  ASSERT_EQ(viewer->StatusPanelText(2), QStringLiteral("Ready"))
      << viewer->StatusPanelText(4).toStdString();
  EXPECT_EQ(viewer->StatusPanelText(3), QStringLiteral("2"));
  EXPECT_EQ(viewer->RowCount(), 2);
  const QByteArray layout = viewer->SaveLayout();

  // A condition the server refuses shows its error and keeps the viewer usable.
  viewer->SetFilterText(QStringLiteral("no_such_column = 1"));
  viewer->btnFilterDataClick();
  ASSERT_TRUE(workspace_test::PumpUntil([&] { return !viewer->Running(); }));
  EXPECT_EQ(viewer->StatusPanelText(2), QStringLiteral("Failed"));
  EXPECT_FALSE(viewer->StatusPanelText(4).isEmpty());
  viewer->SetFilterText(QString());
  viewer->btnFilterDataClick();
  ASSERT_TRUE(workspace_test::PumpUntil([&] { return !viewer->Running(); }));
  EXPECT_EQ(viewer->RowCount(), 3);

  viewer.reset();  // ends its worker; TearDown checks the manager can end

  // A viewer from a restored desktop (as the frame factory makes one) reads its rows
  // once, with its kept filter, and takes its kept layout when they are there.
  {
    TframeDataViewer restored;
    restored.BindData(server_, db_);
    restored.fObjectSchemaName = schema;
    restored.fObjectName = QStringLiteral("zq Browse Rows");
    int reads = 0;
    auto *rows = qobject_cast<QAbstractProxyModel *>(restored.grdDataViewerDBTableView->model());
    ASSERT_NE(rows, nullptr);
    QObject::connect(rows, &QAbstractProxyModel::sourceModelChanged, [&reads] { ++reads; });
    restored.RestoreDesktopFilterFromStream(layout);
    restored.RunQuery(restored.FilterText());
    ASSERT_TRUE(workspace_test::PumpUntil([&] { return !restored.Running() && restored.RestoredFilter().isEmpty(); }));
    workspace_test::PumpUntil([] { return false; }, 300);  // a second read, if one were made, would start now
    EXPECT_FALSE(restored.Running());
    EXPECT_EQ(reads, 1) << "the whole table was read before the filtered rows";
    EXPECT_EQ(restored.FilterText(), QStringLiteral("id > 1"));
    EXPECT_EQ(restored.RowCount(), 2);
  }
  Exec({QStringLiteral("drop table ") + quoted}, error);
}

// Binary columns read as the query grid shows them: "(BLOB)" with the button that opens
// the BLOB viewer, which a double-click on the cell opens too, with the value's bytes.
TEST_P(DataViewerEngines, BinaryColumnsShowTheBlobAndOpenTheViewer) {
  const Engine engine = GetParam().engine;
  const QString type = engine == Engine::PG      ? QStringLiteral("bytea")
                       : engine == Engine::MySQL ? QStringLiteral("blob")
                                                 : QStringLiteral("blob sub_type 0");
  const QString value = engine == Engine::PG ? QStringLiteral("decode('41420043', 'hex')") : QStringLiteral("x'41420043'");
  std::string error;
  if (!Exec({QStringLiteral("drop table zq_browse_blob"),
             QStringLiteral("create table zq_browse_blob (id integer, photo %1)").arg(type),
             QStringLiteral("insert into zq_browse_blob (id, photo) values (1, %1)").arg(value),
             QStringLiteral("insert into zq_browse_blob (id, photo) values (2, null)")},
            error))
    ZELQO_SERVER_UNREACHABLE(GetParam().name, error);

  TdmEditRepository *saved = dmEditRepository;
  TdmEditRepository repository;
  QVariant seen;
  repository.ShowBlobViewer = [&seen](int, int, const QString &, const QVariant &aValue) { seen = aValue; };
  {
    TframeDataViewer viewer;
    viewer.BindData(server_, db_);
    viewer.fObjectSchemaName = engine == Engine::PG ? QStringLiteral("public") : QString();
    // The name as the catalog gives it: Firebird keeps unquoted names in capitals.
    viewer.fObjectName = engine == Engine::FB ? QStringLiteral("ZQ_BROWSE_BLOB") : QStringLiteral("zq_browse_blob");
    viewer.resize(600, 300);
    viewer.show();
    viewer.RunQuery(QStringLiteral("id = 1 or id = 2"));
    ASSERT_TRUE(workspace_test::PumpUntil([&] { return !viewer.Running(); })) << "no answer";
    ASSERT_EQ(viewer.StatusPanelText(2), QStringLiteral("Ready")) << viewer.StatusPanelText(4).toStdString();
    QTableView *view = viewer.grdDataViewerDBTableView;
    view->sortByColumn(0, Qt::AscendingOrder);
    QCoreApplication::processEvents();
    auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegateForColumn(1));
    ASSERT_EQ(delegate, repository.EditRepositoryDefaultBlobView);
    const QModelIndex blob = view->model()->index(0, 1), null = view->model()->index(1, 1);
    EXPECT_EQ(delegate->displayText(blob.data(), QLocale::c()), QStringLiteral("(BLOB)"));
    EXPECT_EQ(null.data().toString(), QStringLiteral("NULL"));

    const auto doubleClick = [view](const QModelIndex &aIndex) {
      const QPoint at = view->visualRect(aIndex).center();
      QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QMouseEvent twice(QEvent::MouseButtonDblClick, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(view->viewport(), &press);
      QCoreApplication::sendEvent(view->viewport(), &twice);
    };
    doubleClick(null);
    EXPECT_FALSE(seen.isValid()) << "a NULL has nothing to view";
    doubleClick(blob);
    EXPECT_EQ(seen.toByteArray(), QByteArray("AB\0C", 4));
  }
  dmEditRepository = saved;
  Exec({QStringLiteral("drop table zq_browse_blob")}, error);
}

INSTANTIATE_TEST_SUITE_P(Engines, DataViewerEngines, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

}  // namespace
