// The data viewer's filter is one condition of its read, on every engine: a second
// statement after it is refused before anything goes to the server, also when a restored
// desktop brings the filter back at start-up; a closing ";" is no second statement.
#include <QTabWidget>
#include <gtest/gtest.h>

#include <memory>

#include "main/classes.FrameFactory.h"
#include "records/app.UserDesktop.h"
#include "results/frame.dataviewer.h"
#include "support/test_names.h"
#include "workspace/engine_worker_fixture.h"
#include "workspace/workspace_test_support.h"

namespace {

using zelqo_test::Engine;

class DataViewerFilterEngines : public workspace_test::EngineWorkerTest {
 protected:
  void EndWindows() override {
    factory_.reset();
    tabs_.reset();
  }

  QString Schema() const {
    return GetParam().engine == Engine::PG      ? QStringLiteral("public")
           : GetParam().engine == Engine::MySQL ? db_.Name
                                                : QString();
  }
  // The name as the catalog gives it: Firebird keeps unquoted names in capitals.
  QString Table() const {
    return GetParam().engine == Engine::FB ? QStringLiteral("ZQ_FILTER_VICTIM")
                                           : QStringLiteral("zq_filter_victim");
  }

  // Reads the rows the filter lets through; -1 when the read failed.
  static int Rows(TframeDataViewer &aViewer, const QString &aFilter) {
    aViewer.RunQuery(aFilter);
    if (!workspace_test::PumpUntil([&] { return !aViewer.Running(); })) return -1;
    return aViewer.StatusPanelText(2) == QStringLiteral("Ready") ? aViewer.RowCount() : -1;
  }

  static void ExpectRefused(const TframeDataViewer &aViewer) {
    // Refused at once: a read that had gone out would still be running.
    EXPECT_FALSE(aViewer.Running());
    EXPECT_EQ(aViewer.StatusPanelText(2), QStringLiteral("Failed"));
    EXPECT_TRUE(aViewer.StatusPanelText(4).contains(QStringLiteral("second statement")))
        << aViewer.StatusPanelText(4).toStdString();
  }

  std::unique_ptr<QTabWidget> tabs_ = std::make_unique<QTabWidget>();
  std::unique_ptr<TFrameFactory> factory_ = std::make_unique<TFrameFactory>();
};

TEST_P(DataViewerFilterEngines, ASecondStatementIsRefusedAndNothingRuns) {
  std::string error;
  if (!Exec({QStringLiteral("drop table zq_filter_victim"),
             QStringLiteral("create table zq_filter_victim (id integer)"),
             QStringLiteral("insert into zq_filter_victim (id) values (1)"),
             QStringLiteral("insert into zq_filter_victim (id) values (2)")},
            error))
    ZELQO_SERVER_UNREACHABLE(GetParam().name, error);
  const QString attack = QStringLiteral("id = 1; delete from zq_filter_victim where id = 2");

  TframeDataViewer viewer;
  viewer.BindData(server_, db_);
  viewer.fObjectSchemaName = Schema();
  viewer.fObjectName = Table();
  viewer.SetFilterText(attack);
  viewer.btnFilterDataClick();
  ExpectRefused(viewer);
  workspace_test::PumpUntil([] { return false; }, 300);  // a read, had one been sent, would end now
  EXPECT_EQ(viewer.StatusPanelText(2), QStringLiteral("Failed"));
  // A closing separator ends the one condition; row 2 is still there.
  EXPECT_EQ(Rows(viewer, QStringLiteral("id = 2;")), 1) << viewer.StatusPanelText(4).toStdString();

  // A desktop that kept the filter brings it back at start-up, and runs nothing with it.
  viewer.SetFilterText(attack);
  TAppDesktopData kept;
  viewer.GetDesktopInfo(kept);
  factory_->AssignContainer(tabs_.get());
  factory_->RestoreDataViewer(kept);
  auto *restored = qobject_cast<TframeDataViewer *>(
      TFrameFactory::FrameOfPage(tabs_->widget(tabs_->count() - 1)));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->FilterText(), attack);
  ExpectRefused(*restored);
  workspace_test::PumpUntil([] { return false; }, 300);
  EXPECT_EQ(Rows(*restored, QString()), 2) << restored->StatusPanelText(4).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, DataViewerFilterEngines,
                         ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

}  // namespace
