// The data viewer on a real SQL manager and worker: browsing a table reads its rows,
// the filter box asks the server again, and names that need quotes still work.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QKeyEvent>
#include <QThread>
#include <QHeaderView>
#include <gtest/gtest.h>

#include <functional>

#include "dbclient/dbc.connection.h"
#include "messaging/msg.h"
#include "results/frame.dataviewer.h"
#include "support/test_names.h"
#include "support/test_servers.h"
#include "support/test_targets.h"
#include "threads/threads.h"
#include "worker/rdbms.SQL.manager.h"

namespace {

using zelqo_test::Engine;
using zelqo_test::EngineCase;

bool WaitFor(const std::function<bool()> &aDone, int aMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!aDone()) {
    if (timer.elapsed() > aMs) return false;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

class DataViewerEngines : public ::testing::TestWithParam<EngineCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(SQLManager, 0u) << "another SQL manager is running";
    if (GetParam().engine == Engine::FB) fbFile_ = dir_.file("viewer.fdb");
    zelqo_test::FillTestTarget(GetParam().name, server_, db_, fbFile_);
    StartSQLManager(main_.handle());
  }

  void TearDown() override {
    const msg::ThreadId manager = SQLManager;
    StopSQLManager();
    for (int i = 0; i < 5000 && TzyqThread::IsAlive(manager); ++i) QThread::msleep(2);
    EXPECT_FALSE(TzyqThread::IsAlive(manager)) << "the SQL manager did not end";
    SQLManager = 0;
  }

  dbc::Params Params() const {
    switch (GetParam().engine) {
      case Engine::PG:
        return zelqo_test::PostgresParams();
      case Engine::MySQL:
        return zelqo_test::MariaParams();
      default:
        return zelqo_test::EmbeddedFirebirdParams(fbFile_);
    }
  }

  // Runs statements on a connection of the test's own, closed before the viewer
  // connects (the embedded engine's file is then free).
  bool Exec(std::initializer_list<QString> aStatements, std::string &aError) {
    try {
      dbc::Connection connection(Params());
      connection.open();
      for (const QString &sql : aStatements) {
        dbc::Query query(connection);
        query.set_sql(sql.toStdString());
        try {
          query.execute();
        } catch (const std::exception &e) {
          if (!sql.startsWith(QStringLiteral("drop"))) throw;
        }
      }
      return true;
    } catch (const std::exception &e) {
      aError = e.what();
      return false;
    }
  }

  zelqo_test::TempDir dir_;
  std::string fbFile_;
  TrdbmsConnectionParams_Server server_;
  TrdbmsConnectionParams_Database db_;
  msg::QueueWindow main_;
};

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
  ASSERT_TRUE(WaitFor([&] { return !viewer->Running(); })) << "no answer";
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
  ASSERT_TRUE(WaitFor([&] { return !viewer->Running(); }));
  ASSERT_EQ(viewer->StatusPanelText(2), QStringLiteral("Ready"))
      << viewer->StatusPanelText(4).toStdString();
  EXPECT_EQ(viewer->StatusPanelText(3), QStringLiteral("2"));
  EXPECT_EQ(viewer->RowCount(), 2);
  const QByteArray layout = viewer->SaveLayout();

  // A condition the server refuses shows its error and keeps the viewer usable.
  viewer->SetFilterText(QStringLiteral("no_such_column = 1"));
  viewer->btnFilterDataClick();
  ASSERT_TRUE(WaitFor([&] { return !viewer->Running(); }));
  EXPECT_EQ(viewer->StatusPanelText(2), QStringLiteral("Failed"));
  EXPECT_FALSE(viewer->StatusPanelText(4).isEmpty());
  viewer->SetFilterText(QString());
  viewer->btnFilterDataClick();
  ASSERT_TRUE(WaitFor([&] { return !viewer->Running(); }));
  EXPECT_EQ(viewer->RowCount(), 3);

  viewer.reset();  // ends its worker; TearDown checks the manager can end

  // A viewer from a restored desktop takes its kept layout once the rows are
  // there, and its kept filter narrows them again.
  {
    TframeDataViewer restored;
    restored.BindData(server_, db_);
    restored.fObjectSchemaName = schema;
    restored.fObjectName = QStringLiteral("zq Browse Rows");
    restored.RestoreDesktopFilterFromStream(layout);
    restored.RunQuery(QString());
    ASSERT_TRUE(WaitFor([&] {
      return !restored.Running() && restored.RestoredFilter().isEmpty() && restored.RowCount() != 3;
    }));
    ASSERT_TRUE(WaitFor([&] { return !restored.Running(); }));
    EXPECT_EQ(restored.FilterText(), QStringLiteral("id > 1"));
    EXPECT_EQ(restored.RowCount(), 2);
  }
  Exec({QStringLiteral("drop table ") + quoted}, error);
}

INSTANTIATE_TEST_SUITE_P(Engines, DataViewerEngines, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

}  // namespace
