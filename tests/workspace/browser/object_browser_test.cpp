// The object-browser tree on a catalogue in memory: what each level shows, when a
// level is read from the server, the filter, the images, connecting, disconnecting,
// failures, node deletion and the frame's events.
#include <gtest/gtest.h>

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTreeWidget>

#include "app/wait.cursor.h"
#include "connection/rdbms.connection.parameters.h"
#include "looks/dm.Images.h"
#include "support/test_servers.h"
#include "workspace/browser/object_browser_fake.h"

#include <thread>

using namespace obtest;
using NT = TObjectBrowserNodetype;

namespace {

// A static counter gives each call a fresh suffix, so successive calls return "fake-host-1",
// "fake-host-2" and so on. Every fixture in the process then gets its own server address, even
// though the server list and the counter outlive a single test.
QString Unique(const char *aPrefix) {
  static int counter = 0;
  return QStringLiteral("%1-%2").arg(QLatin1String(aPrefix)).arg(++counter);
}

// A shop catalogue: two schemas with user and system objects.
std::shared_ptr<FakeCatalog> ShopCatalog() {
  auto catalog = std::make_shared<FakeCatalog>();
  // Only the schemas a database lists in its MetaSchemaList are shown. The tests ask for "public"
  // and "SALES", so "pg_catalog" and "hidden" are never chosen; "SALES" still finds "Sales".
  catalog->Schemas = {QStringLiteral("pg_catalog"), QStringLiteral("public"), QStringLiteral("Sales"),
                      QStringLiteral("hidden")};
  // The user scope of "public". Each table entry is name, columns, key columns and indexes, with
  // each index being a name and its columns. "orders" has all of them, "customers" has no index
  // and "Notes" has only a column, so the tests can see folders being dropped when they turn out
  // empty.
  FakeScope &my = catalog->Scope(QStringLiteral("public"), TRDBMSScopeKind::skMy);
  my.Tables = {
      {QStringLiteral("orders"),
       {QStringLiteral("id"), QStringLiteral("customer_id"), QStringLiteral("total")},
       {QStringLiteral("id")},
       {{QStringLiteral("ix_orders_customer"), {QStringLiteral("customer_id")}}}},
      {QStringLiteral("customers"), {QStringLiteral("id"), QStringLiteral("name")}, {QStringLiteral("id")}, {}},
      {QStringLiteral("Notes"), {QStringLiteral("body")}, {}, {}},
  };
  my.Views = {{QStringLiteral("v_orders"), {QStringLiteral("id"), QStringLiteral("total")}, {}, {}}};
  // One valid and one invalid procedure, so the tests can tell the two states apart by the image
  // each node gets.
  my.Procedures = {{QStringLiteral("p_archive"), TRDBMSParameterObjectState::osValid},
                   {QStringLiteral("p_broken"), TRDBMSParameterObjectState::osInvalid}};
  my.Sequences = {QStringLiteral("orders_id_seq")};
  // System objects exist for "public" only. There are functions here but none in the user scope,
  // so a Functions folder can hold nothing but its System subfolder.
  FakeScope &system = catalog->Scope(QStringLiteral("public"), TRDBMSScopeKind::skSystem);
  system.Tables = {{QStringLiteral("pg_class"), {QStringLiteral("oid")}, {}, {}}};
  system.Views = {{QStringLiteral("pg_views"), {QStringLiteral("viewname")}, {}, {}}};
  system.Procedures = {{QStringLiteral("sys_proc"), TRDBMSParameterObjectState::osValid}};
  system.Functions = {{QStringLiteral("now"), TRDBMSParameterObjectState::osValid}};
  return catalog;
}

// A fixture holding a frame with one fake server node. Each test adds databases on FakeConnection
// objects that read from catalog_ and append their connect, disconnect and free events to log_.
class ObjectBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server list is global and survives between tests, so it is emptied before the frame
    // reads it.
    ConnectionParams.ServerList().clear();
    catalog_ = ShopCatalog();
    readers_ = std::make_unique<ReaderScope>(catalog_);
    // The configuration path points at a file that does not exist in a fresh temporary directory,
    // so the frame starts with no saved servers.
    frame_ = std::make_unique<TframeObjectBrowser>(nullptr, QString::fromStdString(dir_.file("absent.cnn.cfg")));
    server_.Address = Unique("fake-host");
    server_.SetName(QStringLiteral("Fake server"));
    // The tree node takes ownership of the connection. server_node_ only borrows it, and it stays
    // valid until the node is deleted.
    server_node_ = frame_->RowSet().AddServer(std::make_unique<TrdbmsConnection>(server_, nullptr));
  }
  void TearDown() override {
    // Members are destroyed in reverse order of declaration, so without this reset dialogs_ and
    // server_ would be destroyed before the frame whose nodes and connections were built from
    // server_. Resetting first tears the tree down while everything it may log to or report
    // through still exists.
    frame_.reset();
    ConnectionParams.ServerList().clear();
  }

  // A database node on a fake connection that shows the given schemas.
  TObjectBrowserTreeNode *AddDatabase(const QString &aName, const QStringList &aSchemas) {
    TrdbmsConnectionParams_Database database;
    database.Name = aName;
    database.FriendlyName = aName + QStringLiteral(" (friendly)");
    // Every fake database claims a PG driver on FireDAC. The schema list is the only thing that
    // differs between the databases a test adds.
    database.DriverID = QStringLiteral("PG");
    database.EngineType = TrdbmsEngineType::etFireDAC;
    database.MetaSchemaList = aSchemas;
    auto connection = std::make_unique<FakeConnection>(server_, &database, log_);
    // A raw pointer to the connection, which the database node owns after the move. It lets a test
    // set OnConnect or FailConnect before the node is first expanded.
    last_connection_ = connection.get();
    return frame_->RowSet().AddDatabase(server_node_, std::move(connection));
  }

  // A database opened down to the "public" schema's three folders.
  QTreeWidgetItem *OpenSchema() {
    // Expanding the database connects and lists its schemas; expanding "public" then builds its
    // Tables, Views and Programming folders. EXPECT_NE is used instead of ASSERT_NE because
    // gtest's ASSERT macros only work in functions that return void.
    db_ = AddDatabase(QStringLiteral("shop"), {QStringLiteral("public")});
    db_->setExpanded(true);
    QTreeWidgetItem *schema = Child(db_, QStringLiteral("public"));
    EXPECT_NE(schema, nullptr);
    schema->setExpanded(true);
    return schema;
  }

  void Refresh(QTreeWidgetItem *aNode) {
    // The refresh action works on the tree's current item, so the node has to be selected before
    // the click handler runs.
    frame_->tlObjectBrowser->setCurrentItem(aNode);
    frame_->mniRefreshDataClick();
  }

  zelqo_test::TempDir dir_;
  std::shared_ptr<FakeCatalog> catalog_;
  std::unique_ptr<ReaderScope> readers_;
  // A list shared with every FakeConnection. Tests compare it exactly, count entries in it, or
  // clear it to watch only later events.
  EventLog log_ = std::make_shared<QStringList>();
  std::unique_ptr<TframeObjectBrowser> frame_;
  TrdbmsConnectionParams_Server server_;
  TObjectBrowserTreeNode *server_node_ = nullptr;
  // Set by OpenSchema only. Tests that add databases themselves leave it null or assign it
  // directly.
  TObjectBrowserTreeNode *db_ = nullptr;
  FakeConnection *last_connection_ = nullptr;
  DialogRecorder dialogs_;
};

TEST_F(ObjectBrowser, ServerAndDatabaseNodesBeforeAnythingIsOpened) {
  TdmImages images;
  // An empty schema list, and nothing is expanded, so the database still holds only its
  // placeholder.
  TObjectBrowserTreeNode *db = AddDatabase(QStringLiteral("shop"), {});
  EXPECT_FALSE(db->data(0, Qt::DecorationRole).value<QIcon>().isNull()) << "the tree shows the image of the node";
  EXPECT_TRUE(db->child(0)->data(0, Qt::DecorationRole).value<QIcon>().isNull()) << "the placeholder has none";
  EXPECT_EQ(server_node_->text(0), QStringLiteral("Fake server"));
  EXPECT_EQ(ImageOf(server_node_), 0);
  EXPECT_EQ(db->text(0), QStringLiteral("shop (friendly)"));
  EXPECT_EQ(db->Data()->ObjectName(), QStringLiteral("shop"));
  EXPECT_EQ(ImageOf(db), 3) << "not connected";
  ASSERT_EQ(db->childCount(), 1);
  // The placeholder is the only child until the first expansion. It gives the node an expand arrow
  // without anything having been read from the server.
  EXPECT_EQ(db->child(0)->text(0), QStringLiteral(" --- "));
  EXPECT_EQ(NodeData(db->child(0))->NodeType(), NT::ntDummy);
  EXPECT_EQ(ImageOf(db->child(0)), -1);
  EXPECT_TRUE(log_->isEmpty()) << "nothing connects before a node is opened";
  // The lookup is given the address in upper case and the name as "SHOP", yet both nodes are
  // found, so server and database lookups ignore letter case.
  EXPECT_EQ(frame_->RowSet().FindServer(server_.Address.toUpper()), server_node_);
  EXPECT_EQ(frame_->RowSet().FindDatabase(server_node_, QStringLiteral("SHOP")), db);
}

TEST_F(ObjectBrowser, FirstExpansionConnectsAndShowsTheChosenSchemas) {
  // "SALES" still selects the catalogue's "Sales": the schema list is matched without regard to
  // letter case, and the captions keep the catalogue's own spelling.
  TObjectBrowserTreeNode *db = AddDatabase(QStringLiteral("shop"), {QStringLiteral("SALES"), QStringLiteral("public")});
  TObjectBrowserTreeNode *none = AddDatabase(QStringLiteral("empty"), {});
  db->setExpanded(true);
  // Only "shop" has been expanded, so exactly one connect is logged and "empty" has not connected
  // yet.
  EXPECT_EQ(*log_, QStringList{QStringLiteral("connect shop")});
  EXPECT_EQ(ImageOf(db), 11);
  EXPECT_EQ(Captions(db), (QStringList{QStringLiteral("public"), QStringLiteral("Sales")}))
      << "visible schemas (letter case ignored) in ascending lower-case order";
  for (QTreeWidgetItem *schema : {db->child(0), db->child(1)}) {
    EXPECT_EQ(NodeData(schema)->NodeType(), NT::ntSchema);
    EXPECT_EQ(NodeData(schema)->SchemaName(), schema->text(0));
    EXPECT_EQ(Captions(schema), QStringList{QStringLiteral(" --- ")});
    EXPECT_EQ(ImageOf(schema), 1);
  }
  none->setExpanded(true);
  EXPECT_EQ(none->childCount(), 0) << "an empty schema list shows no schema";

  // Collapsing and opening again reads nothing and does not connect again.
  const int calls = catalog_->Total();
  db->setExpanded(false);
  db->setExpanded(true);
  EXPECT_EQ(catalog_->Total(), calls);
  EXPECT_EQ(log_->count(QStringLiteral("connect shop")), 1);
}

TEST_F(ObjectBrowser, AnEngineWithoutSchemasShowsTheFoldersUnderTheDatabase) {
  // A schema list of just "*" stands for an engine without schemas. The three folders then hang
  // directly under the database and carry an empty schema name.
  catalog_->Schemas = {QStringLiteral("*")};
  TObjectBrowserTreeNode *db = AddDatabase(QStringLiteral("flat"), {});
  db->setExpanded(true);
  EXPECT_EQ(Captions(db), (QStringList{QStringLiteral("Tables"), QStringLiteral("Views"), QStringLiteral("Programming")}));
  EXPECT_EQ(NodeData(db->child(0))->SchemaName(), QString());
}

TEST_F(ObjectBrowser, TablesListUserTablesWithEmptyFoldersThenSystem) {
  QTreeWidgetItem *schema = OpenSchema();
  EXPECT_EQ(Captions(schema), (QStringList{QStringLiteral("Tables"), QStringLiteral("Views"), QStringLiteral("Programming")}));
  QTreeWidgetItem *tables = Child(schema, QStringLiteral("Tables"));
  EXPECT_EQ(Captions(tables), QStringList{QStringLiteral(" --- ")});
  tables->setExpanded(true);
  // User tables are sorted without regard to letter case, so "Notes" lands between "customers" and
  // "orders", and the System folder comes after all of them.
  EXPECT_EQ(Captions(tables), (QStringList{QStringLiteral("customers"), QStringLiteral("Notes"), QStringLiteral("orders"),
                                           QStringLiteral("System")}));
  QTreeWidgetItem *orders = Child(tables, QStringLiteral("orders"));
  const TObjectBrowserNodeData *data = NodeData(orders);
  EXPECT_EQ(data->NodeType(), NT::ntUsrTable);
  EXPECT_EQ(data->SQLObjectType(), TSQLObjectType::otUserTable);
  EXPECT_EQ(data->ScopeKind(), TRDBMSScopeKind::skMy);
  EXPECT_EQ(data->SchemaName(), QStringLiteral("public"));
  EXPECT_EQ(data->ObjectName(), QStringLiteral("orders"));
  EXPECT_EQ(ImageOf(orders), 4);
  // A table shows its three folders before it is opened, but they stay empty until the table is
  // expanded, as the next check shows.
  EXPECT_EQ(Captions(orders), (QStringList{QStringLiteral("Columns"), QStringLiteral("PrimaryKey"), QStringLiteral("Indexes")}));
  EXPECT_EQ(orders->child(0)->childCount(), 0) << "unread until the table is opened";

  QTreeWidgetItem *system = Child(tables, QStringLiteral("System"));
  EXPECT_EQ(NodeData(system)->NodeType(), NT::ntSysTables);
  // The System folder is filled in the same pass that builds Tables, so its Reload flag is already
  // cleared.
  EXPECT_FALSE(NodeData(system)->Reload) << "built with its folder";
  ASSERT_EQ(Captions(system), QStringList{QStringLiteral("pg_class")});
  EXPECT_EQ(NodeData(system->child(0))->ScopeKind(), TRDBMSScopeKind::skSystem);
  EXPECT_EQ(ImageOf(system->child(0)), 4);
  EXPECT_EQ(ImageOf(tables), 2) << "an open folder";

  // Opening a table reads its columns, key and indexes.
  orders->setExpanded(true);
  // After the read the folder captions are unchanged, because "orders" has columns, a key and an
  // index.
  EXPECT_EQ(Captions(orders), (QStringList{QStringLiteral("Columns"), QStringLiteral("PrimaryKey"), QStringLiteral("Indexes")}));
  QTreeWidgetItem *columns = orders->child(0);
  // Column captions take the form "name (type)". The key column gets its own node type and image,
  // which sets it apart from plain columns.
  EXPECT_EQ(Captions(columns), (QStringList{QStringLiteral("id (integer)"), QStringLiteral("customer_id (integer)"),
                                            QStringLiteral("total (integer)")}));
  EXPECT_EQ(NodeData(columns->child(0))->NodeType(), NT::ntColumnPK);
  EXPECT_EQ(NodeData(columns->child(0))->ObjectName(), QStringLiteral("id"));
  EXPECT_EQ(ImageOf(columns->child(0)), 7);
  EXPECT_EQ(NodeData(columns->child(1))->NodeType(), NT::ntColumn);
  EXPECT_EQ(ImageOf(columns->child(1)), 6);
  QTreeWidgetItem *key = orders->child(1);
  // The key appears as a constraint node whose children are the key's columns. Indexes are laid
  // out the same way: index, then its columns.
  ASSERT_EQ(Captions(key), QStringList{QStringLiteral("pk_orders")});
  EXPECT_EQ(NodeData(key->child(0))->NodeType(), NT::ntConstraintName);
  EXPECT_EQ(ImageOf(key->child(0)), 8);
  EXPECT_EQ(Captions(key->child(0)), QStringList{QStringLiteral("id")});
  QTreeWidgetItem *indexes = orders->child(2);
  ASSERT_EQ(Captions(indexes), QStringList{QStringLiteral("ix_orders_customer")});
  EXPECT_EQ(Captions(indexes->child(0)), QStringList{QStringLiteral("customer_id")});
  EXPECT_EQ(NodeData(indexes->child(0)->child(0))->NodeType(), NT::ntIndexColumn);

  // A table without key and indexes keeps only its columns.
  QTreeWidgetItem *notes = Child(tables, QStringLiteral("Notes"));
  notes->setExpanded(true);
  // "Notes" has no key and no index, so once it has been read only its Columns folder is left.
  EXPECT_EQ(Captions(notes), QStringList{QStringLiteral("Columns")});
}

TEST_F(ObjectBrowser, ASchemaWithoutSystemTablesHasNoSystemFolder) {
  catalog_->Scope(QStringLiteral("public"), TRDBMSScopeKind::skSystem).Tables.clear();
  QTreeWidgetItem *tables = Child(OpenSchema(), QStringLiteral("Tables"));
  tables->setExpanded(true);
  EXPECT_EQ(Child(tables, QStringLiteral("System")), nullptr);
  // With no system tables at all, no System folder is made, and AddSystemTableList returns null
  // rather than an empty folder.
  EXPECT_EQ(frame_->RowSet().AddSystemTableList(tables), nullptr);
}

TEST_F(ObjectBrowser, ViewsListUserViewsAndOpenTheirColumns) {
  QTreeWidgetItem *views = Child(OpenSchema(), QStringLiteral("Views"));
  views->setExpanded(true);
  EXPECT_EQ(Captions(views), (QStringList{QStringLiteral("v_orders"), QStringLiteral("System")}));
  QTreeWidgetItem *view = views->child(0);
  EXPECT_EQ(ImageOf(view), 5);
  // A view offers only a Columns folder, and that folder is filled when the view is expanded.
  EXPECT_EQ(Captions(view), QStringList{QStringLiteral("Columns")});
  EXPECT_EQ(Captions(Child(views, QStringLiteral("System"))), QStringList{QStringLiteral("pg_views")});
  view->setExpanded(true);
  ASSERT_EQ(Captions(view), QStringList{QStringLiteral("Columns")});
  EXPECT_EQ(Captions(view->child(0)), (QStringList{QStringLiteral("id (integer)"), QStringLiteral("total (integer)")}));
}

TEST_F(ObjectBrowser, ProgrammingBuildsAllItsFoldersAtOnce) {
  QTreeWidgetItem *programming = Child(OpenSchema(), QStringLiteral("Programming"));
  programming->setExpanded(true);
  // Expanding Programming builds every subfolder and its contents in one go. A folder appears only
  // for a kind that has objects, which is why there is no Packages folder.
  EXPECT_EQ(Captions(programming),
            (QStringList{QStringLiteral("Procedures"), QStringLiteral("Functions"), QStringLiteral("Sequences")}))
      << "no package: no Packages folder";
  QTreeWidgetItem *procedures = programming->child(0);
  EXPECT_EQ(Captions(procedures), (QStringList{QStringLiteral("p_archive"), QStringLiteral("p_broken"), QStringLiteral("System")}))
      << "user procedures first, their System folder last";
  EXPECT_EQ(Captions(procedures->child(2)), QStringList{QStringLiteral("sys_proc")});
  QTreeWidgetItem *functions = programming->child(1);
  ASSERT_EQ(Captions(functions), QStringList{QStringLiteral("System")}) << "only system functions";
  EXPECT_EQ(Captions(functions->child(0)), QStringList{QStringLiteral("now")});
  EXPECT_EQ(Captions(programming->child(2)), QStringList{QStringLiteral("orders_id_seq")});

  EXPECT_EQ(ImageOf(procedures->child(0)), 13) << "valid";
  EXPECT_EQ(ImageOf(procedures->child(1)), 14) << "invalid";
  EXPECT_EQ(ImageOf(procedures->child(2)->child(0)), 9) << "system routine";
  EXPECT_EQ(ImageOf(programming->child(2)->child(0)), 10);

  for (QTreeWidgetItem *folder : {procedures, functions, functions->child(0), programming->child(2)})
    EXPECT_FALSE(NodeData(folder)->Reload) << folder->text(0).toStdString();
  // Because every folder came back with Reload cleared, expanding them afterwards must leave the
  // read count where it was.
  const int calls = catalog_->Total();
  procedures->setExpanded(true);
  functions->setExpanded(true);
  EXPECT_EQ(catalog_->Total(), calls) << "opening a built folder reads nothing";
  EXPECT_EQ(Captions(procedures).size(), 3);
}

TEST_F(ObjectBrowser, MethodsComeFromTheModelUnderFoldersPerKindAndScope) {
  QTreeWidgetItem *programming = Child(OpenSchema(), QStringLiteral("Programming"));
  // This expansion is only here to fill the model with routines. The children it built are then
  // deleted, so the two Add calls below start from an empty folder.
  programming->setExpanded(true);  // reads the routines into the model
  qDeleteAll(programming->takeChildren());
  const int calls = catalog_->Total();
  frame_->RowSet().AddUserMethods(programming);
  frame_->RowSet().AddSystemMethods(programming);
  EXPECT_EQ(catalog_->Total(), calls) << "nothing is read from the server";
  // Rebuilt from the model, the layout is flat: system procedures and system functions get folders
  // beside Procedures instead of System subfolders. A kind with no user routine gets no folder.
  ASSERT_EQ(Captions(programming), (QStringList{QStringLiteral("Procedures"), QStringLiteral("System procedures"),
                                                QStringLiteral("System functions")}))
      << "no user function: no Functions folder";
  EXPECT_EQ(Captions(programming->child(0)), (QStringList{QStringLiteral("p_archive"), QStringLiteral("p_broken")}));
  EXPECT_EQ(Captions(programming->child(1)), QStringList{QStringLiteral("sys_proc")});
  EXPECT_EQ(Captions(programming->child(2)), QStringList{QStringLiteral("now")});
  // Each entry pairs a node with the node type it must carry. Both the folder levels and the
  // routine levels are checked.
  const struct {
    QTreeWidgetItem *node;
    NT kind;
  } expected[] = {{programming->child(0), NT::ntDBProgrammingProcedures},
                  {programming->child(0)->child(1), NT::ntDBProgrammingUsrProcedure},
                  {programming->child(1), NT::ntDBProgrammingSysProcedures},
                  {programming->child(1)->child(0), NT::ntDBProgrammingSysProcedure},
                  {programming->child(2)->child(0), NT::ntDBProgrammingSysFunction}};
  for (const auto &e : expected) EXPECT_EQ(NodeData(e.node)->NodeType(), e.kind) << e.node->text(0).toStdString();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(NodeData(programming->child(i))->Reload);
  EXPECT_EQ(ImageOf(programming->child(0)->child(1)), 14) << "invalid, as in the per-list folders";
  EXPECT_EQ(NodeData(programming->child(0)->child(0))->ObjectName(), QStringLiteral("p_archive"));
}

// Reading from the server on the GUI thread shows the wait cursor, and only then.
TEST_F(ObjectBrowser, ConnectingAndReadingShowTheWaitCursor) {
  // Reports the shape of the application's override cursor, or -1 when no override cursor is set.
  auto cursor = [] {
    const QCursor *c = QGuiApplication::overrideCursor();
    return c ? int(c->shape()) : -1;
  };
  QList<int> whileConnecting, whileReading;
  // Each catalogue read records the cursor shape at that moment. ASSERT_FALSE below makes sure at
  // least one read actually happened, so the loop over the shapes proves something.
  catalog_->OnRead = [&] { whileReading << cursor(); };
  db_ = AddDatabase(QStringLiteral("shop"), {QStringLiteral("public")});
  // The hook can only be set after AddDatabase, because the connection exists only from then on.
  last_connection_->OnConnect = [&] { whileConnecting << cursor(); };
  db_->setExpanded(true);
  Child(db_, QStringLiteral("public"))->setExpanded(true);
  EXPECT_EQ(whileConnecting, QList<int>{int(Qt::WaitCursor)});
  ASSERT_FALSE(whileReading.isEmpty());
  for (int shape : whileReading) EXPECT_EQ(shape, int(Qt::WaitCursor));
  EXPECT_EQ(cursor(), -1) << "gone once the work is done";

  int onWorker = 0;
  // A wait cursor created on another thread must not touch the application cursor. join() makes
  // sure onWorker has been written before it is read.
  std::thread([&] {
    const TWaitCursor wait;
    onWorker = cursor();
  }).join();
  EXPECT_EQ(onWorker, -1) << "a worker thread leaves the cursor alone";
}

TEST_F(ObjectBrowser, RefreshRereadsALevelAndKeepsItOpen) {
  QTreeWidgetItem *schema = OpenSchema();
  QTreeWidgetItem *tables = Child(schema, QStringLiteral("Tables"));
  tables->setExpanded(true);
  // Calls counts reads per kind. Collapsing and expanding again must leave the "tables" count
  // unchanged.
  const int tableReads = catalog_->Calls[QStringLiteral("tables")];
  tables->setExpanded(false);
  tables->setExpanded(true);
  EXPECT_EQ(catalog_->Calls[QStringLiteral("tables")], tableReads);

  // The new table is added to the catalogue after the folder was built, so only an explicit
  // refresh can bring it into the tree.
  catalog_->Scope(QStringLiteral("public"), TRDBMSScopeKind::skMy)
      .Tables.push_back({QStringLiteral("archive"), {QStringLiteral("id")}, {}, {}});
  Refresh(tables);
  // A refresh of Tables reads the user tables and the system tables, so two reads are added. The
  // folder stays open and "archive" sorts first.
  EXPECT_EQ(catalog_->Calls[QStringLiteral("tables")], tableReads + 2) << "user and system tables";
  EXPECT_TRUE(tables->isExpanded());
  EXPECT_EQ(Captions(tables).first(), QStringLiteral("archive"));
  EXPECT_FALSE(NodeData(tables)->Reload);

  // A database refresh rebuilds the schemas on the open connection.
  const int schemaReads = catalog_->Calls[QStringLiteral("schemas")];
  // Refreshing the database reads the schemas again over the connection that is already open. The
  // connect count stays at one.
  Refresh(db_);
  EXPECT_EQ(catalog_->Calls[QStringLiteral("schemas")], schemaReads + 1);
  EXPECT_TRUE(db_->isExpanded());
  EXPECT_EQ(Captions(db_), QStringList{QStringLiteral("public")});
  EXPECT_EQ(log_->count(QStringLiteral("connect shop")), 1);
}

TEST_F(ObjectBrowser, FilterHidesUserObjectsWhoseCaptionLacksTheText) {
  QTreeWidgetItem *schema = OpenSchema();
  // All three folders are expanded first, so that their objects exist as nodes the filter can
  // hide.
  for (const char *folder : {"Tables", "Views", "Programming"}) Child(schema, QLatin1String(folder))->setExpanded(true);
  QTreeWidgetItem *tables = Child(schema, QStringLiteral("Tables"));
  QTreeWidgetItem *orders = Child(tables, QStringLiteral("orders"));
  QTreeWidgetItem *procedures = Child(Child(schema, QStringLiteral("Programming")), QStringLiteral("Procedures"));

  // The padded upper-case text still keeps "customers" visible: the filter trims the text and
  // compares it without regard to letter case.
  frame_->edtSearchObject->setText(QStringLiteral("  CUST  "));
  EXPECT_FALSE(orders->isHidden()) << "typing alone does not filter";
  // The filter is applied when returnPressed is emitted, not while the text is being typed.
  QMetaObject::invokeMethod(frame_->edtSearchObject, "returnPressed");
  EXPECT_FALSE(Child(tables, QStringLiteral("customers"))->isHidden());
  EXPECT_TRUE(orders->isHidden());
  EXPECT_TRUE(Child(tables, QStringLiteral("Notes"))->isHidden());
  EXPECT_TRUE(Child(Child(schema, QStringLiteral("Views")), QStringLiteral("v_orders"))->isHidden());
  EXPECT_TRUE(procedures->child(0)->isHidden());
  // Folders, system objects and a table's own sub-folders stay visible even though "cust" is not
  // in their captions. Only user objects are filtered.
  for (QTreeWidgetItem *kept : {tables, Child(tables, QStringLiteral("System")), Child(tables, QStringLiteral("System"))->child(0),
                                orders->child(0), procedures, procedures->child(2)->child(0)})
    EXPECT_FALSE(kept->isHidden()) << kept->text(0).toStdString();

  // Text made only of spaces counts as no filter, so applying it through the button shows every
  // node in the tree again.
  frame_->edtSearchObject->setText(QStringLiteral("   "));
  frame_->edtSearchObjectButton->trigger();
  for (QTreeWidgetItemIterator it(frame_->tlObjectBrowser); *it; ++it) EXPECT_FALSE((*it)->isHidden());
}

TEST_F(ObjectBrowser, AFailedConnectShowsTheErrorAndCanBeTriedAgain) {
  TObjectBrowserTreeNode *db = AddDatabase(QStringLiteral("locked"), {QStringLiteral("public")});
  // The fake connection fails on connect. OnConnect reads the status bar while the connect attempt
  // is still in progress.
  last_connection_->FailConnect = true;
  QString statusWhileConnecting;
  last_connection_->OnConnect = [&] { statusWhileConnecting = frame_->StatusText(0); };
  db->setExpanded(true);
  EXPECT_EQ(statusWhileConnecting, QStringLiteral("Connecting ..."));
  EXPECT_EQ(frame_->StatusText(0), QString());
  ASSERT_EQ(dialogs_.Texts.size(), 1);
  EXPECT_TRUE(dialogs_.Texts[0].contains(QStringLiteral("password authentication failed")));
  EXPECT_EQ(catalog_->Total(), 0) << "nothing is read without a connection";
  // After the failure the node is collapsed, keeps its placeholder and has Reload set. The next
  // expansion tries again, as the second half of this test shows.
  EXPECT_FALSE(db->isExpanded());
  EXPECT_EQ(Captions(db), QStringList{QStringLiteral(" --- ")});
  EXPECT_TRUE(db->Data()->Reload);
  EXPECT_EQ(ImageOf(db), 3);

  last_connection_->FailConnect = false;
  db->setExpanded(true);
  EXPECT_EQ(Captions(db), QStringList{QStringLiteral("public")});
  // The successful retry adds no dialog, so the count stays at the one from the failure.
  EXPECT_EQ(dialogs_.Texts.size(), 1);
}

TEST_F(ObjectBrowser, AFailedReadShowsTheErrorAndRefreshReadsAgain) {
  // FailOn names the kind of read that throws. Here it is the schema list, so connecting succeeds
  // but listing fails.
  catalog_->FailOn = QStringLiteral("schemas");
  TObjectBrowserTreeNode *db = AddDatabase(QStringLiteral("shop"), {QStringLiteral("public")});
  db->setExpanded(true);
  ASSERT_EQ(dialogs_.Texts.size(), 1);
  EXPECT_EQ(dialogs_.Texts[0], QStringLiteral("server closed the connection unexpectedly"));
  // The failed read leaves the database with no children, not even the placeholder, while Reload
  // stays set so that a refresh reads again.
  EXPECT_EQ(db->childCount(), 0);
  EXPECT_TRUE(db->Data()->Reload);

  catalog_->FailOn.clear();
  Refresh(db);
  EXPECT_EQ(Captions(db), QStringList{QStringLiteral("public")});

  // A failing table list keeps the folder unbuilt.
  QTreeWidgetItem *schema = db->child(0);
  schema->setExpanded(true);
  // The failure is set only after the schema was expanded, so the folders exist and only the
  // Tables read fails.
  catalog_->FailOn = QStringLiteral("tables");
  QTreeWidgetItem *tables = Child(schema, QStringLiteral("Tables"));
  tables->setExpanded(true);
  EXPECT_EQ(dialogs_.Texts.size(), 2);
  EXPECT_TRUE(NodeData(tables)->Reload);
}

TEST_F(ObjectBrowser, DisconnectCollapsesAndKeepsWhatWasBuilt) {
  QTreeWidgetItem *schema = OpenSchema();
  QTreeWidgetItem *tables = Child(schema, QStringLiteral("Tables"));
  tables->setExpanded(true);
  // Disconnecting logs "disconnect shop" and collapses the database and every level below it.
  frame_->DisconnectDatabase(db_);
  EXPECT_EQ(log_->last(), QStringLiteral("disconnect shop"));
  EXPECT_FALSE(db_->isExpanded());
  EXPECT_FALSE(schema->isExpanded());
  EXPECT_FALSE(tables->isExpanded());
  EXPECT_EQ(ImageOf(db_), 3);

  const int calls = catalog_->Total();
  // Levels that were already built open again without reading and without connecting, even though
  // the connection is closed.
  db_->setExpanded(true);
  schema->setExpanded(true);
  tables->setExpanded(true);
  EXPECT_EQ(catalog_->Total(), calls) << "built levels show without reading";
  EXPECT_EQ(log_->count(QStringLiteral("connect shop")), 1) << "and without connecting";

  // A level not built yet needs the server: the connection opens again first.
  Child(schema, QStringLiteral("Views"))->setExpanded(true);
  EXPECT_EQ(log_->count(QStringLiteral("connect shop")), 2);
  EXPECT_EQ(ImageOf(db_), 11);
  EXPECT_EQ(Captions(Child(schema, QStringLiteral("Views"))).first(), QStringLiteral("v_orders"));
}

TEST_F(ObjectBrowser, DeletingNodesClosesAndFreesTheirConnections) {
  TObjectBrowserTreeNode *open = AddDatabase(QStringLiteral("open"), {QStringLiteral("public")});
  AddDatabase(QStringLiteral("closed"), {});
  open->setExpanded(true);
  Child(open, QStringLiteral("public"))->setExpanded(true);
  // The log is cleared so that it holds only what deleting the nodes writes.
  log_->clear();
  // Deleting a tree item deletes its children as well. The database that was opened is
  // disconnected and then freed; the one that was never opened is only freed.
  delete server_node_;
  EXPECT_EQ(*log_, (QStringList{QStringLiteral("disconnect open"), QStringLiteral("free open"),
                                QStringLiteral("free closed")}))
      << "children go before their parent; an open connection is closed before it is freed";
  EXPECT_TRUE(dialogs_.Texts.isEmpty());
}

TEST_F(ObjectBrowser, EventsCarryTheNodeAndCopiesOfItsSettings) {
  QTreeWidgetItem *schema = OpenSchema();
  Child(schema, QStringLiteral("Tables"))->setExpanded(true);
  Child(schema, QStringLiteral("Programming"))->setExpanded(true);
  TObjectBrowserNodeData *orders = NodeData(Child(Child(schema, QStringLiteral("Tables")), QStringLiteral("orders")));
  TObjectBrowserNodeData *archive =
      NodeData(Child(Child(Child(schema, QStringLiteral("Programming")), QStringLiteral("Procedures")),
                     QStringLiteral("p_archive")));

  // Nothing assigned: nothing happens.
  frame_->DoNewSQLEditor(orders);
  frame_->DoNotifyBrowseData(orders);

  // The fields are copied inside the handler, since the request is freed once the call returns, as
  // the comment further down notes.
  struct Seen {
    TQueryEditorRequestContentType type;
    QString content, schema, object, serverID, dbID, dbName;
    TRDBMSScopeKind scope;
    TSQLObjectType objectType;
  };
  std::vector<Seen> seen;
  auto record = [&](QObject *aSender, TQueryEditorRequest *r) {
    EXPECT_EQ(aSender, frame_.get());
    // r->Server and r->Database are dereferenced here, so each request must carry both.
    seen.push_back({r->ContentType, r->Content, r->ObjectSchemaName, r->ObjectName, r->Server->ID, r->Database->DBID,
                    r->Database->Name, r->ObjectScopeKind, r->ObjectType});
  };
  frame_->SetOnNewSQLEditor(record);
  frame_->SetOnExtractObjectCode(record);
  frame_->SetOnSQLGenerated(record);
  TObjectBrowserNodeData *browsed = nullptr;
  frame_->SetOnBrowseData([&](QObject *, TObjectBrowserNodeData *aData) { browsed = aData; });

  frame_->DoNewSQLEditor(orders);
  frame_->DoExtractObjectCode(archive);
  frame_->DoSQLGenerated({QStringLiteral("select *"), QStringLiteral("from public.orders")}, orders);
  frame_->DoNotifyBrowseData(orders);
  EXPECT_EQ(browsed, orders);

  // Only three requests are recorded, because browsing data goes to its own handler, which
  // receives the node's data and no request.
  ASSERT_EQ(seen.size(), 3u);
  const TrdbmsConnection &connection = *orders->Connection();
  // A new-editor request is of the filename kind with empty content, and it carries the node's
  // schema, object, scope and the IDs of its server and database.
  EXPECT_EQ(seen[0].type, TQueryEditorRequestContentType::ctFilename);
  EXPECT_TRUE(seen[0].content.isEmpty());
  EXPECT_EQ(seen[0].schema, QStringLiteral("public"));
  EXPECT_EQ(seen[0].object, QStringLiteral("orders"));
  EXPECT_EQ(seen[0].scope, TRDBMSScopeKind::skMy);
  EXPECT_EQ(seen[0].serverID, connection.Server().ID);
  EXPECT_EQ(seen[0].dbID, connection.Database().DBID);
  EXPECT_EQ(seen[0].dbName, QStringLiteral("shop"));
  EXPECT_EQ(seen[1].type, TQueryEditorRequestContentType::ctObjectCode);
  EXPECT_EQ(seen[1].objectType, TSQLObjectType::otProcedure);
  EXPECT_EQ(seen[1].object, QStringLiteral("p_archive"));
  EXPECT_EQ(seen[2].type, TQueryEditorRequestContentType::ctScript);
  // The lines are joined with CRLF and each one ends with CRLF, so {"select *", "from
  // public.orders"} becomes "select *\r\nfrom public.orders\r\n".
  EXPECT_EQ(seen[2].content, QStringLiteral("select *\r\nfrom public.orders\r\n"));
  EXPECT_EQ(seen[2].objectType, TSQLObjectType::otNotApplicable);

  // A raising receiver leaves the frame as it was (the request is freed on the way out).
  frame_->SetOnNewSQLEditor([](QObject *, TQueryEditorRequest *) { throw std::runtime_error("no tab"); });
  // An exception thrown by a handler propagates out of DoNewSQLEditor.
  EXPECT_THROW(frame_->DoNewSQLEditor(orders), std::runtime_error);
}

TEST(ObjectBrowserFrame, BuildsOneNodePerSavedServerAndDatabase) {
  zelqo_test::TempDir dir;
  DialogRecorder dialogs;
  ConnectionParams.ServerList().clear();
  // The first frame reads a path that does not exist. The check after the block shows it also
  // writes nothing there when it is destroyed.
  const QString absent = QString::fromStdString(dir.file("absent.cnn.cfg"));
  {
    TframeObjectBrowser frame(nullptr, absent);
    EXPECT_EQ(frame.tlObjectBrowser->topLevelItemCount(), 0);
    EXPECT_EQ(frame.edtSearchObject->placeholderText(), QStringLiteral("Filter object name"));
  }
  EXPECT_FALSE(QFile::exists(absent)) << "no file is written at start";

  // Two servers, the first with two databases.
  const QString file = QString::fromStdString(dir.file("list.cnn.cfg"));
  bool isNew = false;
  // The address is given with an empty name. isNew is only an out-parameter, and it is reused for
  // the second call.
  TrdbmsConnectionParams_Server *first =
      ConnectionParams.AddServer(QStringLiteral("db1.example.test"), QString(), TrdbmsServerType::stRemote, isNew);
  for (const char *name : {"sales", "stock"}) {
    auto database = std::make_unique<TrdbmsConnectionParams_Database>();
    database->Name = QLatin1String(name);
    database->FriendlyName = QStringLiteral("The %1 database").arg(QLatin1String(name));
    database->DriverID = QStringLiteral("PG");
    database->EngineType = TrdbmsEngineType::etFireDAC;
    first->Databases.Add(std::move(database));
  }
  ConnectionParams.AddServer(QStringLiteral("db2.example.test"), QStringLiteral("Second"), TrdbmsServerType::stRemote,
                             isNew);
  // The list is saved to a file and then cleared, so the frame can only get its servers back by
  // loading the file.
  ConnectionParams.SaveToFile(file);
  ConnectionParams.ServerList().clear();

  TframeObjectBrowser frame(nullptr, file);
  QTreeWidget *tree = frame.tlObjectBrowser;
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  // A server without a name is captioned with its address.
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("db1.example.test")) << "no name: the address";
  EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Second"));
  EXPECT_EQ(Captions(tree->topLevelItem(0)),
            (QStringList{QStringLiteral("The sales database"), QStringLiteral("The stock database")}));
  // A server with no databases gets no children at all, not even a placeholder.
  EXPECT_EQ(tree->topLevelItem(1)->childCount(), 0);
  EXPECT_EQ(ConnectionParams.Filename(), file);
  EXPECT_TRUE(dialogs.Texts.isEmpty());
  ConnectionParams.ServerList().clear();
}

TEST(ObjectBrowserFrame, AnUnreadableListIsReportedAndKept) {
  zelqo_test::TempDir dir;
  DialogRecorder dialogs;
  ConnectionParams.ServerList().clear();
  const QString file = QString::fromStdString(dir.file("broken.cnn.cfg"));
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Valid JSON, but an array instead of an object, so nothing can be read from it.
    out.write("[1, 2]");
  }
  TframeObjectBrowser frame(nullptr, file);
  EXPECT_EQ(dialogs.Texts.size(), 1);
  EXPECT_EQ(frame.tlObjectBrowser->topLevelItemCount(), 0);
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  // The contents that could not be read are left untouched on disk.
  EXPECT_EQ(in.readAll(), QByteArray("[1, 2]")) << "the file is left as it was";
  ConnectionParams.ServerList().clear();
}

TEST(ObjectBrowserFrame, APartlyReadListNamesTheFileAndKeys) {
  zelqo_test::TempDir dir;
  DialogRecorder dialogs;
  ConnectionParams.ServerList().clear();
  const QString file = QString::fromStdString(dir.file("partly.cnn.cfg"));
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // "Address" and "address" are counted as the same key given twice, and "adress" is an unknown
    // key. The server is still read from what remains.
    out.write(R"({"servers":[{"Address":"db1.example.test","address":"db1.example.test","adress":"x"}]})");
  }
  TframeObjectBrowser frame(nullptr, file);
  EXPECT_EQ(frame.tlObjectBrowser->topLevelItemCount(), 1) << "what was read is shown";
  ASSERT_EQ(dialogs.Texts.size(), 1);
  const QString &text = dialogs.Texts[0];
  EXPECT_TRUE(text.contains(file)) << text.toStdString();
  // The message names both the file and the same path with ".bak" appended.
  EXPECT_TRUE(text.contains(file + ".bak")) << text.toStdString();
  EXPECT_TRUE(text.contains(R"(server 1: key "address" is given twice (also as "Address"))")) << text.toStdString();
  EXPECT_TRUE(text.contains(R"(server 1: key "adress" is not known)")) << text.toStdString();
  // The partial load is recorded in the global connection parameters.
  EXPECT_TRUE(ConnectionParams.LoadIncomplete());
  ConnectionParams.ServerList().clear();
}

TEST(ObjectBrowserNodes, PlaceholderAndCaptionTable) {
  // A default-constructed node data is the placeholder: it is not a folder, has no connection, and
  // has Reload set.
  TObjectBrowserNodeData placeholder;
  EXPECT_FALSE(placeholder.IsFolder());
  EXPECT_EQ(placeholder.NodeType(), NT::ntDummy);
  EXPECT_EQ(placeholder.Description(), QStringLiteral(" --- "));
  EXPECT_EQ(placeholder.Connection(), nullptr);
  EXPECT_TRUE(placeholder.Reload);
  // NodeCaption maps node types to fixed captions, including a caption for the placeholder type.
  EXPECT_EQ(NodeCaption(NT::ntDBTables), QStringLiteral("Tables"));
  EXPECT_EQ(NodeCaption(NT::ntDBProgrammingSysProcedures), QStringLiteral("System Procedures"));
  EXPECT_EQ(NodeCaption(NT::ntDBProgrammingSequences), QStringLiteral("Sequences"));
  EXPECT_EQ(NodeCaption(NT::ntDummy), QStringLiteral("Dummy"));
}

}  // namespace
