// The main window end to end on real engines, with the real SQL manager and workers:
// a PostgreSQL database is opened, queried in a new editor and found again after a
// restart; a first start gets the embedded Firebird sample, browsable and queryable.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTreeWidget>

#include <exception>
#include <memory>

#include "browser/classes.objectbrowser.h"
#include "browser/frame.objectbrowser.h"
#include "editor/frame.queryeditor.h"
#include "main/app.FirstStart.h"
#include "main/classes.FrameFactory.h"
#include "support/test_engines.h"
#include "workspace/main/main_window_fixture.h"

using namespace mw_test;

namespace {

// Expands a node and hands it back, so a lookup can chain straight into ChildCaptioned or
// Captions; a null node passes through unchanged. The tests read a node's children only after
// expanding it.
QTreeWidgetItem *Open(QTreeWidgetItem *aNode) {
  if (aNode) aNode->setExpanded(true);
  return aNode;
}

// Returns the first direct child whose first-column text equals aCaption, or null when none
// matches. The null check in the loop condition makes a null aNode give null too, so a failed
// lookup can feed the next one without crashing.
QTreeWidgetItem *ChildCaptioned(const QTreeWidgetItem *aNode, const QString &aCaption) {
  for (int i = 0; aNode && i < aNode->childCount(); ++i)
    if (aNode->child(i)->text(0) == aCaption) return aNode->child(i);
  return nullptr;
}

// Lists the first-column texts of the direct children in tree order; a null node gives an empty
// list, so an expectation on a missing node fails instead of crashing.
QStringList Captions(const QTreeWidgetItem *aNode) {
  QStringList captions;
  for (int i = 0; aNode && i < aNode->childCount(); ++i) captions << aNode->child(i)->text(0);
  return captions;
}

// Opens a new editor on a database node as the browser's command does, waits for its
// worker to connect, runs aSQL and waits for the answer.
TframeQueryEditor *QueryIn(TfrmMain &aWindow, QTreeWidgetItem *aDatabaseNode, const QString &aSQL) {
  // Counting tabs before and after tells whether the command really added an editor; if it did
  // not, null comes back and the caller's ASSERT prints the recorded boxes.
  const int before = aWindow.pcSQLExplorer->count();
  aWindow.ObjectBrowser()->DoNewSQLEditor(NodeData(aDatabaseNode));
  if (aWindow.pcSQLExplorer->count() != before + 1) return nullptr;
  // The new tab is taken to be the active one, so the active frame is the editor just opened.
  TframeQueryEditor *editor = aWindow.GetActiveFrame();
  // The editor connects through its worker, so the event loop is pumped for up to 60 seconds until
  // it reports a connection; a timeout gives null.
  if (!editor || !PumpUntil([editor] { return editor->Connected(); }, 60000)) return nullptr;
  editor->edtEditor->setText(aSQL);
  editor->ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
  // The answer counts as in only once the run has stopped and at least one result set is there,
  // again within 60 seconds; a timeout gives null.
  if (!PumpUntil([editor] { return !editor->Running() && editor->tsResult->Count() > 0; }, 60000)) return nullptr;
  return editor;
}

// Reads a cell of the first result view as text through its model; row and column are zero-based,
// and the caller must already know a result exists.
QString Cell(TframeQueryEditor *aEditor, int aRow, int aColumn) {
  const QAbstractItemModel *model = aEditor->tsResult->View(0)->model();
  return model->data(model->index(aRow, aColumn)).toString();
}

TEST(MainWindowEngines, OpenQueryCloseAndFindTheEditorAgainOnPostgreSQL) {
  try {
    // A direct connection comes first: if the server cannot be reached, its error text goes to
    // ZELQO_SERVER_UNREACHABLE before any window is built.
    dbc::Connection probe(zelqo_test::PostgresParams());
    probe.open();
  } catch (const std::exception &e) {
    ZELQO_SERVER_UNREACHABLE("PG", e.what());
  }
  MessageBoxes boxes;
  // The folders give this run its own list file and desktop; their destructor empties the global
  // ConnectionParams server list and puts back its previous file name.
  ProgramFolders folders;
  const zelqo_test::ServerConfig pg = zelqo_test::PostgresServer();
  {
    TrdbmsConnectionParams list;
    bool isNew = false;
    TrdbmsConnectionParams_Server *server =
        list.AddServer(QString::fromStdString(pg.host), QStringLiteral("Test PG"), TrdbmsServerType::stRemote, isNew);
    auto database = std::make_unique<TrdbmsConnectionParams_Database>();
    database->Name = QString::fromStdString(pg.database);
    database->FriendlyName = QStringLiteral("test database");
    database->Username = QString::fromStdString(pg.user);
    database->Password = QString::fromStdString(pg.password);
    database->Port = static_cast<std::uint16_t>(pg.port);
    database->DriverID = QStringLiteral("PG");
    database->EngineType = TrdbmsEngineType::etFireDAC;
    // Only the public schema is listed, which is why the database node below is expected to have
    // that single child.
    database->MetaSchemaList = {QStringLiteral("public")};
    server->Databases.Add(std::move(database));
    list.SaveToFile(folders.listFile);
  }

  // The same text is compared against the restored editor after the restart, so it is kept in one
  // place.
  const QString sql = QStringLiteral("select 42 as answer, 'zelqo' as name");
  QString tabName;
  {
    auto window = folders.Start();
    // Top-level item 0 is the single server written above, and its child 0 the single database.
    QTreeWidgetItem *server = window->ObjectBrowser()->tlObjectBrowser->topLevelItem(0);
    ASSERT_NE(server, nullptr);
    QTreeWidgetItem *database = Open(server->child(0));
    ASSERT_EQ(Captions(database), QStringList{QStringLiteral("public")})
        << boxes.texts.join(QLatin1Char('\n')).toStdString();

    TframeQueryEditor *editor = QueryIn(*window, database, sql);
    ASSERT_NE(editor, nullptr) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Cell(editor, 0, 0), QStringLiteral("42"));
    EXPECT_EQ(Cell(editor, 0, 1), QStringLiteral("zelqo"));
    // The tab's image arrives as a posted message after the editor's own state.
    EXPECT_TRUE(PumpUntil([&window] { return window->TabImage(0) == 1; }, 30000)) << "the tab shows the query done";
    // The restored tab must carry this same object name after the restart.
    tabName = window->pcSQLExplorer->widget(0)->objectName();
    window->close();
  }

  // A second start on the same folders, which brings back the editor left open by the first run.
  auto window = folders.Start();
  ASSERT_EQ(window->pcSQLExplorer->count(), 1);
  EXPECT_EQ(window->pcSQLExplorer->widget(0)->objectName(), tabName);
  TframeQueryEditor *editor = window->GetActiveFrame();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->edtEditor->text(), sql);
  // The restored editor has its connection settings back: it connects and runs again.
  ASSERT_TRUE(PumpUntil([editor] { return editor->Connected(); }, 60000));
  // Running again proves the restored editor reached the server with its own settings, not only
  // that its text came back.
  editor->ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
  ASSERT_TRUE(PumpUntil([editor] { return !editor->Running() && editor->tsResult->Count() > 0; }, 60000));
  EXPECT_EQ(Cell(editor, 0, 0), QStringLiteral("42"));
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

TEST(MainWindowEngines, AFirstStartGetsTheEmbeddedSampleToBrowseAndQuery) {
  // The embedded Firebird client is prepared before anything tries to open the sample.
  zelqo_test::PrepareEmbeddedFirebird();
  MessageBoxes boxes;
  ProgramFolders folders;
  // The data folder is only a path inside the temporary folder; PrepareFirstStart is expected to
  // create sample.fdb in it.
  const QString dataFolder = QString::fromStdString(folders.file("data"));
  QString error;
  // On failure PrepareFirstStart fills error, which is printed with the assertion.
  ASSERT_TRUE(PrepareFirstStart(folders.listFile, dataFolder, error)) << error.toStdString();
  ASSERT_TRUE(QFileInfo::exists(dataFolder + QStringLiteral("/sample.fdb")));

  // A list that exists is the user's: a later start leaves it exactly as it is.
  QFile list(folders.listFile);
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  const QByteArray saved = list.readAll();
  list.close();
  // A second call with a different data folder must leave the list byte for byte as it was and
  // create nothing: the bytes are compared and the other folder must not exist.
  ASSERT_TRUE(PrepareFirstStart(folders.listFile, QString::fromStdString(folders.file("other")), error));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  EXPECT_EQ(list.readAll(), saved);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folders.file("other"))));

  // This start reads the list PrepareFirstStart wrote, so its only server should be the embedded
  // one.
  auto window = folders.Start();
  QTreeWidgetItem *server = window->ObjectBrowser()->tlObjectBrowser->topLevelItem(0);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->text(0), QStringLiteral("Embedded Firebird"));
  QTreeWidgetItem *database = Open(server->child(0));
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(database->text(0), QStringLiteral("Sample"));
  QTreeWidgetItem *tables = Open(ChildCaptioned(database, QStringLiteral("Tables")));
  ASSERT_NE(tables, nullptr) << boxes.texts.join(QLatin1Char('\n')).toStdString();
  // Each of the four table names is checked separately and streamed with its failure, so a message
  // names the missing table.
  for (const char *table : {"CUSTOMERS", "ORDERS", "ORDER_LINES", "PRODUCTS"})
    EXPECT_TRUE(Captions(tables).contains(QLatin1String(table))) << table;
  // If the Views node is missing, Captions gives an empty list and both contains checks fail
  // without a crash; the list is printed with the first.
  const QStringList views = Captions(Open(ChildCaptioned(database, QStringLiteral("Views"))));
  EXPECT_TRUE(views.contains(QStringLiteral("V_ORDER_TOTALS"))) << views.join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(views.contains(QStringLiteral("V_CUSTOMER_ORDERS")));
  // programming may be null; ChildCaptioned and Open both let null pass, so the procedure check
  // simply fails.
  QTreeWidgetItem *programming = Open(ChildCaptioned(database, QStringLiteral("Programming")));
  EXPECT_TRUE(Captions(Open(ChildCaptioned(programming, QStringLiteral("Procedures")))).contains(QStringLiteral("CUSTOMER_TOTAL")));

  // The query calls a stored procedure of the sample with argument 1 through a new editor on the
  // sample database.
  TframeQueryEditor *editor = QueryIn(*window, database, QStringLiteral("select total from customer_total(1)"));
  ASSERT_NE(editor, nullptr) << boxes.texts.join(QLatin1Char('\n')).toStdString();
  // The cell is turned into a number first, so only the value is compared, not how the result view
  // writes it.
  EXPECT_EQ(Cell(editor, 0, 0).toDouble(), 80.90) << "4 notebooks, a pen and a slide rule";
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
