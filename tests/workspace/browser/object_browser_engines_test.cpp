// The object-browser tree against real PostgreSQL, MariaDB and embedded Firebird:
// every level, opened as a user opens it, shows what the catalog holds; a saved
// database with a wrong password reports the error and leaves the tree usable.
#include <gtest/gtest.h>

#include <QFile>
#include <QTreeWidget>

#include "connection/rdbms.connection.parameters.h"
#include "database/metadata/metadata_fixture.h"
#include "support/test_names.h"
#include "workspace/browser/object_browser_fake.h"

using namespace obtest;
using NT = TObjectBrowserNodetype;

namespace {

// Collects the object names of the children that carry node data, in tree order, and skips
// children without data. A null node gives an empty list because the loop tests aNode before
// asking for childCount.
QStringList ObjectNames(const QTreeWidgetItem *aNode) {
  QStringList names;
  for (int i = 0; aNode && i < aNode->childCount(); ++i)
    if (const TObjectBrowserNodeData *data = NodeData(aNode->child(i))) names << data->ObjectName();
  return names;
}

// Runs once per engine id given at the instantiation below ("PG", "MySQL", "FB"). TearDown empties
// the global server list, so no test sees servers left behind by another.
class ObjectBrowserEngines : public ::testing::TestWithParam<const char *> {
 protected:
  void TearDown() override { ConnectionParams.ServerList().clear(); }
};

// Builds a server node and a database node from the fixture's settings, then opens each level as a
// user would and compares its children with the objects the fixture created.
TEST_P(ObjectBrowserEngines, TheTreeShowsWhatTheCatalogHolds) {
  const std::string engine = GetParam();
  ZELQO_METADATA_FIXTURE(f, engine);
  DialogRecorder dialogs;
  zelqo_test::TempDir dir;
  // The list is emptied before the frame is built, and nothing here writes "absent.cnn.cfg", so
  // the frame starts with an empty tree.
  ConnectionParams.ServerList().clear();
  TframeObjectBrowser frame(nullptr, QString::fromStdString(dir.file("absent.cnn.cfg")));

  f->database.FriendlyName = QStringLiteral("fixture");
  // The first schema is given upper-cased. The check below still expects both schemas under the
  // catalog's own spelling, so the chosen names must match whatever their case.
  f->database.MetaSchemaList = {f->schemaA.toUpper(), f->schemaB};
  // The server node gets a connection with no database (nullptr); only the database node below it
  // connects.
  TObjectBrowserTreeNode *server = frame.RowSet().AddServer(std::make_unique<TrdbmsConnection>(f->server, nullptr));
  TObjectBrowserTreeNode *db = frame.RowSet().AddDatabase(server, CreateConnection(f->server, &f->database));

  // Expanding the node makes the tree connect and read its children. An empty dialog list proves
  // that no error box came up on the way.
  Open(db);
  ASSERT_TRUE(dialogs.Texts.isEmpty()) << dialogs.Texts.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(db->Data()->Connection()->Connected());
  EXPECT_EQ(ImageOf(db), 11);
  QTreeWidgetItem *schemaA = db;
  // When the fixture's first schema is "*", the check treats the database node as the schema level
  // and looks for the folders right under it.
  if (f->schemaA != QLatin1String("*")) {
    EXPECT_EQ(ObjectNames(db), (QStringList{f->schemaA, f->schemaB})) << "only the chosen schemas";
    schemaA = Open(ChildByObject(db, f->schemaA));
    ASSERT_NE(schemaA, nullptr);
  }
  // The order of the folders is part of the check, not only their presence.
  ASSERT_EQ(Captions(schemaA), (QStringList{QStringLiteral("Tables"), QStringLiteral("Views"), QStringLiteral("Programming")}));

  // Tables, with the columns, key and indexes of an opened table.
  QTreeWidgetItem *tables = Open(Child(schemaA, QStringLiteral("Tables")));
  const QStringList tableNames = ObjectNames(tables);
  EXPECT_TRUE(tableNames.contains(f->customers)) << tableNames.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(tableNames.contains(f->orderLines));
  // The view must appear only under Views, so the table read has to leave views out.
  EXPECT_FALSE(tableNames.contains(f->view)) << "views are not tables";
  QTreeWidgetItem *customers = Open(ChildByObject(tables, f->customers));
  ASSERT_NE(customers, nullptr);
  ASSERT_EQ(Captions(customers), (QStringList{QStringLiteral("Columns"), QStringLiteral("PrimaryKey"), QStringLiteral("Indexes")}));
  // The captions were checked just above, so child 0 is Columns, child 1 PrimaryKey and child 2
  // Indexes.
  QTreeWidgetItem *columns = customers->child(0);
  ASSERT_GE(columns->childCount(), 6);
  // Names are lower-cased so the check holds whichever case the engine stores them in. "id" then
  // "name" must come first, in the table's column order.
  EXPECT_EQ(ObjectNames(columns).mid(0, 2).join(QLatin1Char(',')).toLower(), QStringLiteral("id,name"));
  // The key column gets its own node type (ntColumnPK); the next column is a plain ntColumn.
  EXPECT_EQ(NodeData(columns->child(0))->NodeType(), NT::ntColumnPK);
  EXPECT_EQ(NodeData(columns->child(1))->NodeType(), NT::ntColumn);
  QTreeWidgetItem *key = customers->child(1);
  // The PrimaryKey folder holds one key node, and the key's columns are that node's children.
  ASSERT_EQ(key->childCount(), 1);
  EXPECT_EQ(ObjectNames(key->child(0)).join(QLatin1Char(',')).toLower(), QStringLiteral("id"));
  const QStringList indexes = ObjectNames(customers->child(2));
  EXPECT_TRUE(indexes.contains(f->uniqueIndex)) << indexes.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(indexes.contains(f->plainIndex));
  QTreeWidgetItem *lines = Open(ChildByObject(tables, f->orderLines));
  ASSERT_NE(lines, nullptr);
  // For the two-column key of the order-lines table, the columns must come in key order (order_id
  // before line_no), not in alphabetical order.
  EXPECT_EQ(ObjectNames(Child(lines, QStringLiteral("PrimaryKey"))->child(0)).join(QLatin1Char(',')).toLower(),
            QStringLiteral("order_id,line_no"))
      << "a composite key in key order";

  // Views and their columns.
  QTreeWidgetItem *views = Open(Child(schemaA, QStringLiteral("Views")));
  QTreeWidgetItem *view = Open(ChildByObject(views, f->view));
  // Open passes nullptr through, so the assertion catches a missing view before view->child(0) is
  // used. On failure it lists the names that were found.
  ASSERT_NE(view, nullptr) << ObjectNames(views).join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(ObjectNames(view->child(0)).join(QLatin1Char(',')).toLower(), QStringLiteral("id,name"));

  // Routines and sequences.
  QTreeWidgetItem *programming = Open(Child(schemaA, QStringLiteral("Programming")));
  // Programming holds Procedures, Functions and Sequences subfolders. The captions are printed
  // when the procedure is missing.
  EXPECT_NE(ChildByObject(Child(programming, QStringLiteral("Procedures")), f->procedure), nullptr)
      << Captions(programming).join(QStringLiteral(", ")).toStdString();
  EXPECT_NE(ChildByObject(Child(programming, QStringLiteral("Functions")), f->function), nullptr);
  EXPECT_NE(ChildByObject(Child(programming, QStringLiteral("Sequences")), f->sequence), nullptr);

  // The second schema shows its own objects only.
  if (f->schemaA != QLatin1String("*")) {
    // The lists must be equal, not just contain the names, so no object of the first schema may
    // show up under the second.
    QTreeWidgetItem *schemaB = Open(ChildByObject(db, f->schemaB));
    EXPECT_EQ(ObjectNames(Open(Child(schemaB, QStringLiteral("Tables")))), QStringList{f->otherTable});
    EXPECT_EQ(ObjectNames(Open(Child(schemaB, QStringLiteral("Views")))), QStringList{f->otherView});
  }
  EXPECT_TRUE(dialogs.Texts.isEmpty()) << dialogs.Texts.join(QStringLiteral("\n")).toStdString();
}

// A database added without choosing schemas shows its default schema ("public", the
// session's current one), and "*" among the chosen ones shows every schema.
TEST(ObjectBrowserEnginesList, WithoutChosenSchemasTheDefaultSchemaShows) {
  // Only the PG fixture is used, because the checks below depend on its "public" schema.
  ZELQO_METADATA_FIXTURE(f, "PG");
  // The unique tag keeps the table name apart from tables left by other runs. The drop is
  // registered before the create, so the fixture's cleanup removes the table even if a check
  // fails.
  const std::string table = "zq_pub_" + zelqo_test::UniqueTag();
  f->drops.push_back("drop table if exists public." + table);
  f->Exec("create table public." + table + " (id integer primary key)");
  DialogRecorder dialogs;
  zelqo_test::TempDir dir;
  ConnectionParams.ServerList().clear();
  TframeObjectBrowser frame(nullptr, QString::fromStdString(dir.file("absent.cnn.cfg")));
  TObjectBrowserTreeNode *server = frame.RowSet().AddServer(std::make_unique<TrdbmsConnection>(f->server, nullptr));

  // With no default schema and no chosen schemas, the database node must fall back to the
  // session's current schema.
  f->database.MetaDefSchema.clear();
  f->database.MetaSchemaList.clear();
  // A second AddDatabase on the same settings further down makes a new node. Each node takes the
  // schema choice the settings hold when it is opened.
  QTreeWidgetItem *fresh = Open(frame.RowSet().AddDatabase(server, CreateConnection(f->server, &f->database)));
  ASSERT_EQ(ObjectNames(fresh), QStringList{QStringLiteral("public")}) << dialogs.Texts.join(u'\n').toStdString();
  // fresh->child(0) is the "public" schema node; it is opened first and then its Tables folder.
  QTreeWidgetItem *tables = Open(Child(Open(fresh->child(0)), QStringLiteral("Tables")));
  EXPECT_TRUE(ObjectNames(tables).contains(QString::fromStdString(table)));

  // "*" as the only choice must list every schema, so "public" and both fixture schemas must all
  // appear.
  f->database.MetaSchemaList = {QStringLiteral("*")};
  const QStringList all = ObjectNames(Open(frame.RowSet().AddDatabase(server, CreateConnection(f->server, &f->database))));
  for (const QString &schema : {QStringLiteral("public"), f->schemaA, f->schemaB}) EXPECT_TRUE(all.contains(schema)) << schema.toStdString();
  EXPECT_TRUE(dialogs.Texts.isEmpty()) << dialogs.Texts.join(u'\n').toStdString();
  // A plain TEST has no TearDown, so the global server list is emptied here.
  ConnectionParams.ServerList().clear();
}

// EngineParamName turns each engine id into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Engines, ObjectBrowserEngines, ::testing::Values("PG", "MySQL", "FB"), zelqo_test::EngineParamName());

// A saved list whose first database has a wrong password: opening it shows the
// server's error, and the tree goes on working for the other database.
TEST(ObjectBrowserEnginesList, AWrongPasswordShowsTheErrorAndTheTreeStaysUsable) {
  // The probe connects straight to PG and stops the test through ZELQO_SERVER_UNREACHABLE when the
  // server cannot be reached. It is scoped so the connection closes before the browser starts.
  const zelqo_test::ServerConfig pg = zelqo_test::PostgresServer();
  {
    std::string why;
    auto probe = zelqo_test::MakeConnection("PG", why);
    if (!probe) ZELQO_SERVER_UNREACHABLE("PG", why);
  }
  zelqo_test::TempDir dir;
  DialogRecorder dialogs;
  ConnectionParams.ServerList().clear();
  // AddServer reports through isNew whether the entry was created; the test does not use it.
  bool isNew = false;
  TrdbmsConnectionParams_Server *server = ConnectionParams.AddServer(
      QString::fromStdString(pg.host), QStringLiteral("Test PG"), TrdbmsServerType::stRemote, isNew);
  // "wrong" is added before "right", so the server node's child 0 is the database with the bad
  // password and child 1 the good one.
  for (const char *which : {"wrong", "right"}) {
    auto database = std::make_unique<TrdbmsConnectionParams_Database>();
    database->Name = QString::fromStdString(pg.database);
    database->FriendlyName = QStringLiteral("%1 password").arg(QLatin1String(which));
    database->Username = QString::fromStdString(pg.user);
    // Only the entry whose name starts with 'w' gets "-not" appended to the real password.
    database->Password = QString::fromStdString(pg.password) + (which[0] == 'w' ? QStringLiteral("-not") : QString());
    database->Port = static_cast<std::uint16_t>(pg.port);
    database->DriverID = QStringLiteral("PG");
    database->EngineType = TrdbmsEngineType::etFireDAC;
    database->MetaSchemaList = {QStringLiteral("public")};
    server->Databases.Add(std::move(database));
  }
  // The list is saved and then emptied, so the frame must rebuild both databases from the file
  // alone.
  const QString file = QString::fromStdString(dir.file("zelqo.cnn.cfg"));
  ConnectionParams.SaveToFile(file);
  ConnectionParams.ServerList().clear();

  TframeObjectBrowser frame(nullptr, file);
  // The saved list holds one server, so it is the first top-level item.
  QTreeWidgetItem *serverNode = frame.tlObjectBrowser->topLevelItem(0);
  ASSERT_NE(serverNode, nullptr);
  ASSERT_EQ(Captions(serverNode), (QStringList{QStringLiteral("wrong password"), QStringLiteral("right password")}));
  QTreeWidgetItem *wrong = serverNode->child(0);
  QTreeWidgetItem *right = serverNode->child(1);

  // Exactly one box must appear: the server's refusal of the password.
  Open(wrong);
  ASSERT_EQ(dialogs.Texts.size(), 1);
  EXPECT_TRUE(dialogs.Texts[0].contains(QStringLiteral("password"), Qt::CaseInsensitive)) << dialogs.Texts[0].toStdString();
  // The box may mention the word "password" but must not contain the wrong password itself.
  EXPECT_FALSE(dialogs.Texts[0].contains(QString::fromStdString(pg.password) + QStringLiteral("-not")))
      << "the password is never shown";
  // After the failure the node stays collapsed and keeps its " --- " placeholder child, so the
  // user can expand it again. ImageOf is checked against a fixed index as well.
  EXPECT_FALSE(wrong->isExpanded());
  EXPECT_EQ(Captions(wrong), QStringList{QStringLiteral(" --- ")}) << "it can be opened again";
  EXPECT_EQ(ImageOf(wrong), 3);

  // The dialog count stays at 1, so the failure on the first database left nothing that breaks the
  // second.
  Open(right);
  EXPECT_EQ(dialogs.Texts.size(), 1);
  EXPECT_EQ(Captions(right), QStringList{QStringLiteral("public")});
  QTreeWidgetItem *tables = Open(Child(Open(right->child(0)), QStringLiteral("Tables")));
  EXPECT_NE(tables, nullptr);
  // Reload is false once the folder has been read.
  EXPECT_FALSE(NodeData(tables)->Reload);
  EXPECT_EQ(dialogs.Texts.size(), 1) << dialogs.Texts.join(QStringLiteral("\n")).toStdString();
}

}  // namespace
