/*
 * Tests the data viewer frame with no server: the SELECT text it builds from an object name and a
 * filter, its first state and its immediate failure when no SQL manager answers, the edit-mode
 * button, the desktop record, a layout stream that is refused, and best fit on the grid. Each test
 * builds its own TframeDataViewer. The desktop test feeds the stream that GetDesktopInfo writes
 * into RestoreDesktopFilterFromStream and then into LoadFilterFromStream, so those three calls
 * must agree on one stream format.
 */
#include "results/frame.dataviewer.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

#include "looks/dm.Images.h"
#include "records/app.UserDesktop.h"

namespace {

// A blank or all-space filter adds no where clause and leaves a trailing space after the table
// name. A real filter is trimmed, so " id > 5 " becomes "where id > 5". A "%1" in the filter comes
// out unchanged.
TEST(DataViewer, SelectTextFromTableAndFilter) {
  struct Case {
    const char *table, *filter, *expected;
  };
  const Case cases[] = {
      {"sales.orders", "", "select * from sales.orders "},
      {"sales.orders", "  ", "select * from sales.orders "},
      {"sales.orders", " id > 5 ", "select * from sales.orders where id > 5"},
      {"orders", "name = '%1'", "select * from orders where name = '%1'"},
  };
  for (const auto &c : cases) {
    // Labels a failing case by its filter text, so the three filters on sales.orders can be told
    // apart.
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(TframeDataViewer::BuildSelectText(QString::fromUtf8(c.table), QString::fromUtf8(c.filter)),
              QString::fromUtf8(c.expected));
  }
}

TEST(DataViewer, StartsEmptyAndReadyAndFailsPlainlyWithoutAWorker) {
  // Lives through the whole test, next to the viewer; with it present the edit-mode button is
  // expected to have an icon.
  TdmImages images;
  TframeDataViewer viewer;
  viewer.fObjectSchemaName = QStringLiteral("sales");
  viewer.fObjectName = QStringLiteral("orders");
  // Panel 2 holds the state word ("Ready" or "Failed"), panel 3 a short mark and panel 4 the
  // message.
  EXPECT_EQ(viewer.StatusPanelText(2), QStringLiteral("Ready"));
  EXPECT_EQ(viewer.grdDataViewerDBTableView->model()->rowCount(), 0);
  EXPECT_EQ(viewer.btnEditMode->toolTip(), QStringLiteral("Enter edit mode"));
  EXPECT_EQ(viewer.btnBestFit->toolTip(), QStringLiteral("Apply column best fit"));
  EXPECT_FALSE(viewer.btnEditMode->icon().isNull());

  // No SQL manager runs here: the viewer says so instead of waiting for ever.
  viewer.btnFilterDataClick();
  // Checked right after the click: the missing worker is reported at once, with no read left
  // running.
  EXPECT_FALSE(viewer.Running());
  EXPECT_EQ(viewer.StatusPanelText(2), QStringLiteral("Failed"));
  EXPECT_EQ(viewer.StatusPanelText(3), QStringLiteral(" --- "));
  EXPECT_TRUE(viewer.StatusPanelText(4).contains(QStringLiteral("No SQL manager")));
  EXPECT_EQ(viewer.grdDataViewerDBTableView->model()->rowCount(), 0);
}

TEST(DataViewer, EditModeFollowsTheButton) {
  TframeDataViewer viewer;
  // Shown so that isVisible reflects the navigator's own state; a child of a hidden widget always
  // reports itself hidden.
  viewer.show();
  EXPECT_FALSE(viewer.srcDataViewer.AutoEdit);
  EXPECT_FALSE(viewer.fNavigator->isVisible());
  // Two clicks return to the start, so the button toggles both AutoEdit and the navigator rather
  // than only switching them on.
  viewer.btnEditMode->click();
  EXPECT_TRUE(viewer.srcDataViewer.AutoEdit);
  EXPECT_TRUE(viewer.fNavigator->isVisible());
  viewer.btnEditMode->click();
  EXPECT_FALSE(viewer.srcDataViewer.AutoEdit);
  EXPECT_FALSE(viewer.fNavigator->isVisible());
}

TEST(DataViewer, DesktopRecordKeepsSettingsObjectAndLayout) {
  TrdbmsConnectionParams_Server server;
  server.Address = QStringLiteral("db.example");
  // The server gets one database so that the Count() == 0 checks below show that the frame's copy
  // drops the database list.
  server.Databases.Add(std::make_unique<TrdbmsConnectionParams_Database>());
  TrdbmsConnectionParams_Database database;
  database.Name = QStringLiteral("shop");

  TframeDataViewer viewer;
  viewer.BindData(server, database);
  viewer.fObjectSchemaName = QStringLiteral("sales");
  viewer.fObjectName = QStringLiteral("orders");
  // Both are set so that the record's copies can be compared field by field below.
  viewer.fObjectScopeKind = TRDBMSScopeKind::skMy;
  viewer.fObjectType = TSQLObjectType::otUserView;
  // The frame keeps copies with the same identifiers, without the server's databases.
  EXPECT_EQ(viewer.Server().ID, server.ID);
  EXPECT_EQ(viewer.Server().Databases.Count(), 0);
  EXPECT_EQ(viewer.Database().DBID, database.DBID);
  EXPECT_EQ(viewer.Database().Name, QStringLiteral("shop"));

  // The filter text goes into fDataStream; it is read back from there by the restore below.
  viewer.SetFilterText(QStringLiteral("berlin"));
  TAppDesktopData record;
  viewer.GetDesktopInfo(record);
  EXPECT_EQ(record.fWindowType, TAppDesktopDataWindowtype::wtDataViewer);
  EXPECT_EQ(record.fServer->ID, server.ID);
  EXPECT_EQ(record.fServer->Address, QStringLiteral("db.example"));
  EXPECT_EQ(record.fServer->Databases.Count(), 0);
  EXPECT_EQ(record.fDatabase->DBID, database.DBID);
  EXPECT_EQ(record.fDatabase->Name, QStringLiteral("shop"));
  EXPECT_EQ(record.fObjectSchemaName, QStringLiteral("sales"));
  EXPECT_EQ(record.fObjectName, QStringLiteral("orders"));
  EXPECT_EQ(record.fObjectScopeKind, TRDBMSScopeKind::skMy);
  EXPECT_EQ(record.fObjectType, TSQLObjectType::otUserView);
  // Only the stream's presence is checked here; its content is checked through the restore that
  // follows.
  EXPECT_FALSE(record.fDataStream.isEmpty());

  // A restored viewer takes the filter at once, for its first read, and keeps the
  // layout for the columns that the read brings.
  TframeDataViewer restored;
  // The raw stream is kept unchanged as RestoredFilter and the filter text is taken from it at
  // once. LoadFilterFromStream accepts those same bytes.
  restored.RestoreDesktopFilterFromStream(record.fDataStream);
  EXPECT_EQ(restored.RestoredFilter(), record.fDataStream);
  EXPECT_EQ(restored.FilterText(), QStringLiteral("berlin"));
  EXPECT_TRUE(restored.LoadFilterFromStream(restored.RestoredFilter()));
}

TEST(DataViewer, ForeignOrDamagedLayoutChangesNothing) {
  TframeDataViewer viewer;
  viewer.SetFilterText(QStringLiteral("keep"));
  // A valid stream; cutting its last three bytes makes the damaged case below.
  const QByteArray whole = viewer.SaveLayout();
  // The empty, foreign and truncated blobs must each be rejected with false and must leave the
  // filter at "keep".
  for (const QByteArray &blob : {QByteArray(), QByteArray("not a layout"), whole.left(whole.size() - 3)}) {
    EXPECT_FALSE(viewer.LoadFilterFromStream(blob));
    EXPECT_EQ(viewer.FilterText(), QStringLiteral("keep"));
  }
}

TEST(DataViewer, BestFitWidensColumnsToTheirContent) {
  TframeDataViewer viewer;
  // The grid's model is filled directly, so no read is needed.
  auto *model = viewer.srcDataViewer.DataSet;
  model->setColumnCount(1);
  model->appendRow(new QStandardItem(QString(80, 'W')));
  // 10 pixels is far narrower than 80 'W's, so a width above 100 can only come from measuring the
  // content.
  viewer.grdDataViewerDBTableView->setColumnWidth(0, 10);
  viewer.btnBestFit->click();
  EXPECT_GT(viewer.grdDataViewerDBTableView->columnWidth(0), 100);
}

TEST(DataViewer, BestFitNeverCutsANumber) {
  // The widest value sits far below the rows a small view shows, and a long text
  // is shortened while a number never is.
  TframeDataViewer viewer;
  // At 120 pixels high only a few of the 300 rows are visible, so row 250 is off screen and best
  // fit must measure rows it does not show.
  viewer.resize(300, 120);
  auto *model = viewer.srcDataViewer.DataSet;
  model->setColumnCount(2);
  for (int r = 0; r < 300; ++r)
    model->appendRow({new QStandardItem(r == 250 ? QStringLiteral("999993") : QStringLiteral("1")),
                      new QStandardItem(r == 250 ? QString(200, 'W') : QStringLiteral("a"))});
  QTableView *grid = viewer.grdDataViewerDBTableView;
  grid->setColumnWidth(0, 5);
  viewer.btnBestFit->click();
  // The number column is at least the text's width plus 4 pixels, so "999993" is never cut.
  EXPECT_GE(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance(QStringLiteral("999993")) + 4);
  // The 200 'W' text widens its column past 300 pixels but is held to 400 or less, so the text is
  // shortened.
  EXPECT_LE(grid->columnWidth(1), 400);
  EXPECT_GT(grid->columnWidth(1), 300);
}

}  // namespace
