// The object browser's tool bar and context menu: which items each node kind shows,
// the server and database commands (each written to the connection-list file at
// once), the editor and viewer events, and the "SQL code" texts on a catalogue in
// memory.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

#include <map>
#include <set>

#include "connection/rdbms.connection.parameters.h"
#include "dialogs/frm.connection.server.h"
#include "dialogs/frm.connection.settings.h"
#include "dialogs/frm.parameters.h"
#include "transferwindows/frm.DataMigration.Wizard.h"
#include "workspace/browser/object_browser_fake.h"
#include "workspace/dialogs/dialog_test_support.h"

using namespace obtest;
using NT = TObjectBrowserNodetype;

namespace {

// Confirmations are answered with `yes`; every box's text is kept.
class Boxes {
 public:
  // Every box text is appended; yes or no is returned according to the `yes` field at the time the
  // box appears.
  Boxes() {
    previous_ = SetMessageDialogRunner([this](QMessageBox &aBox) {
      texts.append(aBox.text());
      return int(yes ? mrYes : mrNo);
    });
  }
  // Restores the runner that was installed before this object.
  ~Boxes() { SetMessageDialogRunner(std::move(previous_)); }
  QStringList texts;
  bool yes = true;

 private:
  TMessageDialogRunner previous_;
};

// Answers the parameters dialog: ticks the named columns, may type a name, and keeps
// what the dialog offered.
class ParametersAnswers {
 public:
  // For each dialog it counts the call, records the captions, the proposed name and the offered
  // list, ticks the listed items whose text is in `tick`, and returns Accepted or Rejected
  // according to `ok`.
  ParametersAnswers() {
    previous_ = SetParametersDialogRunner([this](TfrmParameters &aDialog) {
      ++shown;
      caption = aDialog.windowTitle();
      proposedName = aDialog.edtObjectname->text();
      nameCaption = aDialog.liObjectname->text();
      listCaption = aDialog.liCheckListBox->text();
      offered.clear();
      for (int i = 0; i < aDialog.edtCheckListBox->count(); ++i) {
        QListWidgetItem *item = aDialog.edtCheckListBox->item(i);
        offered << item->text();
        if (tick.contains(item->text())) item->setCheckState(Qt::Checked);
      }
      // A null name (the default, or QString() set again) leaves the proposed name as it is; any
      // other value is typed in, even an empty one.
      if (!name.isNull()) aDialog.edtObjectname->setText(name);
      return int(ok ? QDialog::Accepted : QDialog::Rejected);
    });
  }
  ~ParametersAnswers() { SetParametersDialogRunner(std::move(previous_)); }
  bool ok = true;
  QStringList tick;
  QString name;
  int shown = 0;
  QString caption, proposedName, nameCaption, listCaption;
  QStringList offered;

 private:
  TParametersDialogRunner previous_;
};

// Every item of the context menu and its submenus with a name, separators included.
void CollectItems(QMenu *aMenu, std::vector<QAction *> &aItems) {
  for (QAction *item : aMenu->actions()) {
    aItems.push_back(item);
    if (item->menu()) CollectItems(item->menu(), aItems);
  }
}

// Items are compared by objectName, and separators are left out.
std::set<QString> VisibleItems(TframeObjectBrowser &aFrame) {
  std::vector<QAction *> items;
  CollectItems(aFrame.pmContextMenu, items);
  std::set<QString> visible;
  for (QAction *item : items)
    if (!item->isSeparator() && item->isVisible()) visible.insert(item->objectName());
  return visible;
}

// A shop catalogue: orders with a key and an index, a table without key, a view, a
// procedure and system objects.
std::shared_ptr<FakeCatalog> ShopCatalog() {
  auto catalog = std::make_shared<FakeCatalog>();
  catalog->Schemas = {QStringLiteral("public")};
  FakeScope &my = catalog->Scope(QStringLiteral("public"), TRDBMSScopeKind::skMy);
  my.Tables = {
      {QStringLiteral("orders"),
       {QStringLiteral("id"), QStringLiteral("customer_id"), QStringLiteral("total")},
       {QStringLiteral("id")},
       {{QStringLiteral("ix_orders_customer"), {QStringLiteral("customer_id")}},
        {QStringLiteral("ix_orders_total"), {QStringLiteral("total")}},
        {QStringLiteral("ix_orders_both"), {QStringLiteral("customer_id"), QStringLiteral("total")}}}},
      {QStringLiteral("notes"), {QStringLiteral("body")}, {}, {}},
  };
  my.Views = {{QStringLiteral("v_orders"), {QStringLiteral("id"), QStringLiteral("total")}, {}, {}}};
  my.Procedures = {{QStringLiteral("p_archive"), TRDBMSParameterObjectState::osValid}};
  my.Functions = {{QStringLiteral("f_total"), TRDBMSParameterObjectState::osValid}};
  FakeScope &system = catalog->Scope(QStringLiteral("public"), TRDBMSScopeKind::skSystem);
  system.Tables = {{QStringLiteral("pg_class"), {QStringLiteral("oid")}, {}, {}}};
  system.Views = {{QStringLiteral("pg_views"), {QStringLiteral("viewname")}, {}, {}}};
  return catalog;
}

// A reader whose primary keys are backed by an index named apart from the key's
// constraint (as Firebird's RDB$PRIMARYn backs INTEG_n).
class NamedKeyReader : public FakeReader {
 public:
  using FakeReader::FakeReader;
  // Passes every index through, except that a primary key is reported with index name
  // "RDB$PRIMARY7" and constraint "<table>_pkey", for example "orders_pkey" for orders.
  void miSchemaObjectAllIndexes(const QString &aSchema, TRDBMSScopeKind aScope, TRDBMSParameterObjectKind aKind,
                                const QString &aObject, const TProcedureOfSchemaObjectIndex &aProc) override {
    FakeReader::miSchemaObjectAllIndexes(aSchema, aScope, aKind, aObject,
                                         [&](const QString &s, const QString &o, const QString &aIndex,
                                             const QString &aConstraint, TRDBMSIndexKind aIndexKind) {
                                           if (aIndexKind == TRDBMSIndexKind::xkPrimaryKey)
                                             aProc(s, o, QStringLiteral("RDB$PRIMARY7"), o + QStringLiteral("_pkey"),
                                                   aIndexKind);
                                           else
                                             aProc(s, o, aIndex, aConstraint, aIndexKind);
                                         });
  }
};

// Three saved servers; the second ("Beta") holds two databases. The frame loads them
// from the file; each test may add database nodes on fake connections that are in the
// list too.
class ObjectBrowserMenus : public ::testing::Test {
 protected:
  // The list is saved and then emptied, so the frame builds its three servers from the file alone.
  // ReaderScope is installed before the frame is made, so every level the frame reads comes from
  // catalog_.
  void SetUp() override {
    ConnectionParams.ServerList().clear();
    file_ = QString::fromStdString(dir_.file("zelqo.cnn.cfg"));
    bool isNew = false;
    ConnectionParams.AddServer(QStringLiteral("one.example.test"), QStringLiteral("Alpha"), TrdbmsServerType::stRemote,
                               isNew);
    TrdbmsConnectionParams_Server *beta = ConnectionParams.AddServer(
        QStringLiteral("two.example.test"), QStringLiteral("Beta"), TrdbmsServerType::stRemote, isNew);
    for (const char *name : {"shop", "stock"}) beta->Databases.Add(Database(QLatin1String(name)));
    ConnectionParams.AddServer(QStringLiteral("three.example.test"), QStringLiteral("Gamma"),
                               TrdbmsServerType::stRemote, isNew);
    ConnectionParams.SaveToFile(file_);
    ConnectionParams.ServerList().clear();
    readers_ = std::make_unique<ReaderScope>(catalog_);
    frame_ = std::make_unique<TframeObjectBrowser>(nullptr, file_);
    tree_ = frame_->tlObjectBrowser;
    ASSERT_EQ(tree_->topLevelItemCount(), 3);
  }
  // The frame is destroyed before the list is emptied, since its connections refer to entries in
  // that list.
  void TearDown() override {
    frame_.reset();
    ConnectionParams.ServerList().clear();
  }

  // The friendly name "The <name> database" is what the tree shows as the caption of a saved
  // database.
  static std::unique_ptr<TrdbmsConnectionParams_Database> Database(const QString &aName) {
    auto database = std::make_unique<TrdbmsConnectionParams_Database>();
    database->Name = aName;
    database->FriendlyName = QStringLiteral("The %1 database").arg(aName);
    database->DriverID = QStringLiteral("PG");
    database->EngineType = TrdbmsEngineType::etFireDAC;
    database->MetaSchemaList = {QStringLiteral("public")};
    return database;
  }

  // Server(i) and Listed(i) agree only while tree and list keep the same order, as they do after
  // loading the file.
  QTreeWidgetItem *Server(int aIndex) const { return tree_->topLevelItem(aIndex); }
  TrdbmsConnectionParams_Server *Listed(int aIndex) const { return ConnectionParams.ServerList()[aIndex].get(); }

  // A database on a fake connection under a server node, saved in the list as well.
  TObjectBrowserTreeNode *AddFakeDatabase(int aServer, const QString &aName) {
    TrdbmsConnectionParams_Server *server = Listed(aServer);
    TrdbmsConnectionParams_Database *database = server->Databases.Add(Database(aName));
    auto connection = std::make_unique<FakeConnection>(*server, database, log_);
    return frame_->RowSet().AddDatabase(Server(aServer), std::move(connection));
  }

  // The saved file as a fresh load sees it: "server name: database name, ...".
  QStringList SavedList() const {
    TrdbmsConnectionParams saved;
    saved.LoadFromFile(file_);
    QStringList lines;
    for (const auto &server : saved.ServerList()) {
      QStringList databases;
      for (const auto &database : server->Databases) databases << database->Name;
      lines << server->Name() + QStringLiteral(": ") + databases.join(QStringLiteral(", "));
    }
    return lines;
  }

  void Focus(QTreeWidgetItem *aNode) { tree_->setCurrentItem(aNode); }

  // Focuses the node and runs the item as the menu does (errors go to a box).
  void Run(QTreeWidgetItem *aNode, QAction *aItem) {
    Focus(aNode);
    frame_->pmContextMenuPopup();
    aItem->trigger();
  }

  zelqo_test::TempDir dir_;
  QString file_;
  // Shared with ReaderScope, so changes a test makes to the catalogue reach every reader.
  std::shared_ptr<FakeCatalog> catalog_ = ShopCatalog();
  std::unique_ptr<ReaderScope> readers_;
  // Shared by every FakeConnection, so one log shows the connects and frees of all of them in
  // order.
  EventLog log_ = std::make_shared<QStringList>();
  std::unique_ptr<TframeObjectBrowser> frame_;
  QTreeWidget *tree_ = nullptr;
  // Declared last, so its runner is installed before SetUp builds the frame and removed first on
  // destruction.
  Boxes boxes_;
};

TEST_F(ObjectBrowserMenus, ToolBarAndMenuCaptions) {
  EXPECT_EQ(frame_->btnNewServer->toolTip(), QStringLiteral("New Server"));
  EXPECT_EQ(frame_->btnNewDatabase->toolTip(), QStringLiteral("New database connection"));
  EXPECT_TRUE(frame_->btnNewEditorWindow->toolTip().isEmpty()) << "its hint is not shown";
  EXPECT_EQ(frame_->btnNewServer->size(), QSize(30, 27));

  QStringList top;
  for (QAction *item : frame_->pmContextMenu->actions()) top << (item->isSeparator() ? QStringLiteral("-") : item->text());
  // Lists the top level of the menu, with separators shown as "-", in exact order.
  EXPECT_EQ(top, (QStringList{"Browse data ...", "SQL code", "Generate Script", "New SQL Editor", "Modify", "-", "New Server",
                              "Edit Server", "Remove Server", "-", "Disconnect from database",
                              "New database  connection", "Edit database connection", "Clone database connection",
                              "Remove database connection", "-", "Export data", "Import data", "-", "Refresh"}));
  QStringList code;
  std::vector<QAction *> items;
  CollectItems(frame_->mniSQLCode->menu(), items);
  for (QAction *item : items) code << (item->isSeparator() ? QStringLiteral("-") : item->text());
  EXPECT_EQ(code, (QStringList{"Select", "Select *", "Select count(*)", "-", "Select {Fields}",
                               "Select {Fields} where key", "-", "Select all fields", "Select all fields where key",
                               "Select all fields where all fields", "Insert", "Insert into values",
                               "Insert into select", "Update", "Update where key", "-", "Delete", "Delete where key",
                               "-", "Table", "Add column", "Drop column", "-", "Add primary key", "Drop primary key",
                               "-", "Add index", "Add unique index", "Drop Index"}));
}

// Expands the tree from the database down to the table's folders, then compares, node kind by node
// kind, the set of items the menu shows.
TEST_F(ObjectBrowserMenus, EachNodeKindShowsItsItems) {
  TObjectBrowserTreeNode *db = AddFakeDatabase(0, QStringLiteral("shop"));
  db->setExpanded(true);
  QTreeWidgetItem *schema = Child(db, QStringLiteral("public"));
  schema->setExpanded(true);
  QTreeWidgetItem *tables = Child(schema, QStringLiteral("Tables"));
  tables->setExpanded(true);
  QTreeWidgetItem *orders = Child(tables, QStringLiteral("orders"));
  orders->setExpanded(true);
  QTreeWidgetItem *views = Child(schema, QStringLiteral("Views"));
  views->setExpanded(true);
  QTreeWidgetItem *programming = Child(schema, QStringLiteral("Programming"));
  programming->setExpanded(true);
  // The System subfolder under Tables holds the skSystem tables; its first child is pg_class.
  QTreeWidgetItem *system = Child(tables, QStringLiteral("System"));
  QTreeWidgetItem *columns = Child(orders, QStringLiteral("Columns"));
  QTreeWidgetItem *key = Child(orders, QStringLiteral("PrimaryKey"));
  QTreeWidgetItem *indexes = Child(orders, QStringLiteral("Indexes"));

  const QStringList selectAll{"mniSQLCode_Select", "mniSQLCode_SelectAsterix", "mniSQLCode_SelectCountAsterix",
                              "mniSQLCode_SelectSomeFields", "mniSQLCode_SelectAllFields"};
  const QStringList byKey{"mniSQLCode_SelectSomeFieldsWhereKey", "mniSQLCode_Selectallfieldswherekey"};
  const QStringList dml{"mniSQLCode_selectAllFieldswhereAllFIelds", "mniSQLCode_Insert", "mniSQLCode_Insertintovalues",
                        "mniSQLCode_Insertintoselect", "mniSQLCode_Update", "mniSQLCode_UpdateWhereKey",
                        "mniSQLCode_Delete", "mniSQLCode_DeleteWhereKey"};
  struct Case {
    const char *what;
    QTreeWidgetItem *node;
    QStringList items;
  };
  // The placeholder case is the " --- " child of a saved database that was never opened.
  const std::vector<Case> cases = {
      {"server", Server(0),
       {"mniNewServer", "mniEditServer", "mniRemoveServer", "mniNewDatabaseConnection"}},
      {"database", db,
       {"mniNewSQLEditor", "mniNewServer", "mniDisconnectDatabaseConnection", "mniEditDatabaseConnection",
        "mniCloneDatabaseConnection", "mniRemoveDatabaseConnection", "mniRefreshData"}},
      {"schema", schema, {"mniNewSQLEditor", "mniRefreshData"}},
      {"tables folder", tables, {"mniGenerateScript", "mniExportData", "mniImportData", "mniRefreshData"}},
      {"user table", orders,
       QStringList{"mniBrowserData", "mniSQLCode", "mniGenerateScript", "mniNewSQLEditor", "mniImportData",
                   "mniRefreshData", "mniSQLCode_Table",
                   "mniSQLCode_TableAddColumn", "mniSQLCode_TableAddIndex", "mniSQLCode_TableAddUniqueIndex",
                   "mniSQLCode_TableAddPrimaryKey", "mniSQLCode_TableDropPrimaryKey"} +
           selectAll + byKey + dml},
      {"system table", system->child(0), QStringList{"mniBrowserData", "mniSQLCode", "mniNewSQLEditor"} + selectAll},
      {"columns folder", columns, {"mniSQLCode", "mniSQLCode_Table", "mniSQLCode_TableAddColumn"}},
      {"column", columns->child(1), {"mniSQLCode", "mniSQLCode_Table", "mniSQLCode_TableDropColumn"}},
      {"key column", columns->child(0), {"mniSQLCode", "mniSQLCode_Table", "mniSQLCode_TableDropColumn"}},
      {"primary key folder", key,
       {"mniSQLCode", "mniSQLCode_Table", "mniSQLCode_TableAddPrimaryKey", "mniSQLCode_TableDropPrimaryKey"}},
      {"key", key->child(0), {"mniSQLCode", "mniSQLCode_Table", "mniSQLCode_TableDropPrimaryKey"}},
      {"indexes folder", indexes,
       {"mniSQLCode", "mniSQLCode_Table", "mniSQLCode_TableAddIndex", "mniSQLCode_TableAddUniqueIndex"}},
      {"index", indexes->child(0),
       QStringList{"mniSQLCode", "mniSQLCode_Select", "mniSQLCode_Table", "mniSQLCode_TableDropIndex"} + byKey},
      {"index column", indexes->child(0)->child(0), {}},
      {"views folder", views, {"mniExportData", "mniRefreshData"}},
      {"user view", Child(views, QStringLiteral("v_orders")),
       QStringList{"mniBrowserData", "mniSQLCode", "mniNewSQLEditor", "mniRefreshData"} + selectAll + byKey + dml},
      {"programming", programming, {"mniRefreshData"}},
      {"procedure", Child(Child(programming, QStringLiteral("Procedures")), QStringLiteral("p_archive")),
       {"mniModify"}},
      {"function", Child(Child(programming, QStringLiteral("Functions")), QStringLiteral("f_total")), {"mniModify"}},
      {"system folder", system, {}},
      {"placeholder", Server(1)->child(0)->child(0), {}},
  };
  // Each case must show exactly its items, nothing more or less. Every separator must stay visible
  // whatever the node kind.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.node, nullptr);
    Focus(c.node);
    frame_->pmContextMenuPopup();
    std::set<QString> expected(c.items.begin(), c.items.end());
    EXPECT_EQ(VisibleItems(*frame_), expected);
    std::vector<QAction *> items;
    CollectItems(frame_->pmContextMenu, items);
    for (QAction *item : items) {
      EXPECT_TRUE(!item->isSeparator() || item->isVisible()) << item->objectName().toStdString();
    }
  }

  // Without a focused node the menu stays as it was last shown.
  Focus(Server(0));
  frame_->pmContextMenuPopup();
  const std::set<QString> serverItems = VisibleItems(*frame_);
  tree_->setCurrentItem(nullptr);
  frame_->pmContextMenuPopup();
  EXPECT_EQ(VisibleItems(*frame_), serverItems);
}

// ModalForms runs the lambda in place of the dialog's event loop. Apply fills in the server, and
// the form's result decides whether it is kept.
TEST_F(ObjectBrowserMenus, NewServerAddsTheSavedEntryAndItsNode) {
  dialogs_test::ModalForms forms([](QDialog &aForm) {
    auto &form = dynamic_cast<TfrmConnectionServer &>(aForm);
    form.edtServerAddress->setText(QStringLiteral("four.example.test"));
    form.edtServerName->setText(QStringLiteral("Delta"));
    form.btnApplyClick();
    return form.result();
  });
  frame_->btnNewServer->click();
  ASSERT_EQ(tree_->topLevelItemCount(), 4);
  EXPECT_EQ(Server(3)->text(0), QStringLiteral("Delta"));
  EXPECT_EQ(NodeData(Server(3))->Connection()->Server().Address, QStringLiteral("four.example.test"));
  // The file is written at once: its last line is the new server with no databases.
  EXPECT_EQ(SavedList().last(), QStringLiteral("Delta: "));

  // The menu item does the same; a cancelled dialog adds nothing.
  forms.run = nullptr;
  Run(Server(0), frame_->mniNewServer);
  EXPECT_EQ(forms.count, 2);
  EXPECT_EQ(tree_->topLevelItemCount(), 4);
  EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();
}

// The dialog is shown twice. The second time it must show the address set the first time, so the
// entry is found by its identifier and not by its old address. The name is "Beta" plus the count
// plus 1: "Beta 2", then "Beta 3".
TEST_F(ObjectBrowserMenus, EditServerFindsItsEntryByIdentifierAndRefreshesTheNodes) {
  QStringList shownAddresses;
  dialogs_test::ModalForms forms([&](QDialog &aForm) {
    auto &form = dynamic_cast<TfrmConnectionServer &>(aForm);
    shownAddresses << form.edtServerAddress->text();
    form.edtServerAddress->setText(QStringLiteral("two-b.example.test"));
    form.edtServerName->setText(QStringLiteral("Beta %1").arg(shownAddresses.size() + 1));
    form.btnApplyClick();
    return form.result();
  });
  Run(Server(1), frame_->mniEditServer);
  EXPECT_EQ(Server(1)->text(0), QStringLiteral("Beta 2"));
  EXPECT_EQ(NodeData(Server(1))->Connection()->Server().Address, QStringLiteral("two-b.example.test"));
  // Every database node under the server must take the new address.
  for (int i = 0; i < Server(1)->childCount(); ++i)
    EXPECT_EQ(NodeData(Server(1)->child(i))->Connection()->Server().Address, QStringLiteral("two-b.example.test"))
        << "a database connects to the edited address from now on";

  // Its address changed, and a second edit still finds the entry.
  Run(Server(1), frame_->mniEditServer);
  EXPECT_EQ(shownAddresses, (QStringList{"two.example.test", "two-b.example.test"}));
  EXPECT_EQ(Server(1)->text(0), QStringLiteral("Beta 3"));
  EXPECT_EQ(SavedList()[1], QStringLiteral("Beta 3: shop, stock"));

  // Removing asks with the name as it is now.
  boxes_.yes = false;
  Run(Server(1), frame_->mniRemoveServer);
  EXPECT_EQ(boxes_.texts.last(), QStringLiteral("Remove server \"Beta 3\" and all databases?"));
}

// The extra database is saved and opened, so removing the server has a live connection to close.
TEST_F(ObjectBrowserMenus, RemoveServerRemovesExactlyThatServerAndItsDatabases) {
  TObjectBrowserTreeNode *open = AddFakeDatabase(1, QStringLiteral("open"));
  ConnectionParams.SaveToFile();
  open->setExpanded(true);
  ASSERT_EQ(log_->count(QStringLiteral("connect open")), 1);

  boxes_.yes = false;
  Run(Server(1), frame_->mniRemoveServer);
  EXPECT_EQ(boxes_.texts, QStringList{QStringLiteral("Remove server \"Beta\" and all databases?")});
  // Refusing the confirmation keeps both the node and the saved entry.
  EXPECT_EQ(tree_->topLevelItemCount(), 3) << "No changes nothing";
  EXPECT_EQ(SavedList().size(), 3);

  boxes_.yes = true;
  Run(Server(1), frame_->mniRemoveServer);
  ASSERT_EQ(tree_->topLevelItemCount(), 2);
  EXPECT_EQ(Server(0)->text(0), QStringLiteral("Alpha"));
  EXPECT_EQ(Server(1)->text(0), QStringLiteral("Gamma"));
  EXPECT_EQ(SavedList(), (QStringList{"Alpha: ", "Gamma: "}));
  // mid(1) skips the initial "connect open", so only the disconnect and free caused by the removal
  // remain.
  EXPECT_EQ(log_->mid(1), (QStringList{"disconnect open", "free open"})) << "its connections are closed and freed";
}

// The dialog runs three times: from the menu on Alpha, from the tool button on a Beta database,
// and once cancelled on Gamma. Each run names the database "sales" plus the run number.
TEST_F(ObjectBrowserMenus, NewDatabaseConnectionGoesToTheServerOfTheFocusedNode) {
  int runs = 0;
  dialogs_test::ModalForms forms([&](QDialog &aForm) {
    auto &form = dynamic_cast<TfrmConnectionSettings &>(aForm);
    ++runs;
    // The driver list is filled only once the form shows, so the PG entry can be found only after
    // show().
    form.show();  // the driver list is filled when the dialog shows
    const int pg = form.edtDriverID->findData(QStringLiteral("PG"));
    EXPECT_GE(pg, 0);
    form.edtDriverID->setCurrentIndex(pg);
    form.edtDatabase->setCurrentText(QStringLiteral("sales%1").arg(runs));
    form.btnApplyClick();
    return form.result();
  });
  Run(Server(0), frame_->mniNewDatabaseConnection);
  ASSERT_EQ(Server(0)->childCount(), 1);
  QTreeWidgetItem *sales = Server(0)->child(0);
  EXPECT_EQ(sales->text(0), QStringLiteral("sales1 [PG]"));
  EXPECT_EQ(NodeData(sales)->NodeType(), NT::ntDatabase);
  EXPECT_EQ(NodeData(sales)->Connection()->Database().Name, QStringLiteral("sales1"));
  // The new node has only its placeholder; it reads its schemas when first opened.
  EXPECT_EQ(Captions(sales), QStringList{QStringLiteral(" --- ")}) << "opened when the user opens it";
  EXPECT_EQ(SavedList()[0], QStringLiteral("Alpha: sales1"));

  // The tool button on a database node adds to that database's server.
  Focus(Server(1)->child(0));
  frame_->btnNewDatabase->click();
  EXPECT_EQ(Captions(Server(1)),
            (QStringList{"The shop database", "The stock database", "sales2 [PG]"}));
  EXPECT_EQ(SavedList()[1], QStringLiteral("Beta: shop, stock, sales2"));

  // Cancelled: nothing added or saved.
  forms.run = nullptr;
  Run(Server(2), frame_->mniNewDatabaseConnection);
  EXPECT_EQ(Server(2)->childCount(), 0);
  EXPECT_EQ(SavedList()[2], QStringLiteral("Gamma: "));
  // Nothing focused: no dialog.
  tree_->setCurrentItem(nullptr);
  frame_->btnNewDatabase->click();
  EXPECT_EQ(forms.count, 3);
  EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();
}

// Editing must update the node's caption, its description and the connection's settings while
// keeping the DBID, and write the new name to the file.
TEST_F(ObjectBrowserMenus, EditDatabaseConnectionTakesTheSavedSettings) {
  QTreeWidgetItem *shop = Server(1)->child(0);
  TrdbmsConnection *connection = NodeData(shop)->Connection();
  const QString dbid = connection->Database().DBID;
  dialogs_test::ModalForms forms([](QDialog &aForm) {
    auto &form = dynamic_cast<TfrmConnectionSettings &>(aForm);
    form.show();
    form.edtDriverID->setCurrentIndex(form.edtDriverID->findData(QStringLiteral("PG")));
    form.edtDatabase->setCurrentText(QStringLiteral("shop2"));
    form.btnApplyClick();
    return form.result();
  });
  Run(shop, frame_->mniEditDatabaseConnection);
  EXPECT_EQ(shop->text(0), QStringLiteral("shop2 [PG]"));
  EXPECT_EQ(NodeData(shop)->Description(), QStringLiteral("shop2 [PG]"));
  EXPECT_EQ(connection->Database().Name, QStringLiteral("shop2"));
  EXPECT_EQ(connection->Database().DBID, dbid);
  EXPECT_EQ(SavedList()[1], QStringLiteral("Beta: shop2, stock"));

  // An entry that disappeared meanwhile leaves the node as it is.
  forms.run = [](QDialog &) {
    ConnectionParams.ServerList()[1]->Databases.Delete(0);
    return int(QDialog::Accepted);
  };
  Run(shop, frame_->mniEditDatabaseConnection);
  EXPECT_EQ(shop->text(0), QStringLiteral("shop2 [PG]"));
  EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();
}

// Only public is chosen at first, so the three-schema catalogue shows one schema. Total() after
// opening public is the baseline for the reads that follow.
TEST_F(ObjectBrowserMenus, TheTreeShowsTheSchemasTickedInTheDialogAtOnce) {
  catalog_->Schemas = {QStringLiteral("audit"), QStringLiteral("public"), QStringLiteral("sales")};
  TObjectBrowserTreeNode *db = AddFakeDatabase(0, QStringLiteral("shop"));
  db->setExpanded(true);
  ASSERT_EQ(Captions(db), QStringList{QStringLiteral("public")});
  QTreeWidgetItem *publicSchema = db->child(0);
  publicSchema->setExpanded(true);
  const int reads = catalog_->Total();

  // The dialog's Apply has stored a new choice of schemas (public unticked).
  dialogs_test::ModalForms forms([this](QDialog &) {
    TrdbmsConnectionParams_Database *saved = nullptr;
    const TrdbmsConnection &connection = *NodeData(tree_->currentItem())->Connection();
    EXPECT_TRUE(ConnectionParams.FindDatabaseByID(connection.Server().ID, connection.Database().DBID, saved));
    if (saved) saved->MetaSchemaList = {QStringLiteral("audit"), QStringLiteral("sales")};
    return int(QDialog::Accepted);
  });
  Run(db, frame_->mniEditDatabaseConnection);
  // The new choice must appear while the node stays expanded, without a new catalogue read:
  // Total() must equal the baseline.
  EXPECT_EQ(Captions(db), (QStringList{QStringLiteral("audit"), QStringLiteral("sales")}));
  EXPECT_TRUE(db->isExpanded());
  EXPECT_EQ(catalog_->Total(), reads) << "the schemas were read again although only the choice changed";
  EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();

  // A database not opened yet shows the new choice when it is first opened.
  TObjectBrowserTreeNode *closed = AddFakeDatabase(0, QStringLiteral("stock"));
  forms.run = [this](QDialog &) {
    TrdbmsConnectionParams_Database *saved = nullptr;
    const TrdbmsConnection &connection = *NodeData(tree_->currentItem())->Connection();
    if (ConnectionParams.FindDatabaseByID(connection.Server().ID, connection.Database().DBID, saved))
      saved->MetaSchemaList = {QStringLiteral("sales")};
    return int(QDialog::Accepted);
  };
  Run(closed, frame_->mniEditDatabaseConnection);
  closed->setExpanded(true);
  EXPECT_EQ(Captions(closed), QStringList{QStringLiteral("sales")});
}

// Both clones are captioned "Copy 2", because the shop node was made when Beta held two databases.
// Each clone still gets its own DBID and keeps the PG driver.
TEST_F(ObjectBrowserMenus, CloneCountsTheDatabasesTheServerHeldWhenTheNodeWasMade) {
  QTreeWidgetItem *shop = Server(1)->child(0);
  Run(shop, frame_->mniCloneDatabaseConnection);
  Run(shop, frame_->mniCloneDatabaseConnection);
  ASSERT_EQ(Server(1)->childCount(), 4);
  EXPECT_EQ(Captions(Server(1)), (QStringList{"The shop database", "The stock database", "The shop database Copy 2",
                                              "The shop database Copy 2"}));
  const TrdbmsConnection *first = NodeData(Server(1)->child(2))->Connection();
  const TrdbmsConnection *second = NodeData(Server(1)->child(3))->Connection();
  EXPECT_EQ(first->Database().Name, QStringLiteral("shop Copy 2"));
  EXPECT_NE(first->Database().DBID, NodeData(shop)->Connection()->Database().DBID);
  EXPECT_NE(first->Database().DBID, second->Database().DBID);
  EXPECT_EQ(first->Database().DriverID, QStringLiteral("PG"));
  EXPECT_EQ(SavedList()[1], QStringLiteral("Beta: shop, stock, shop Copy 2, shop Copy 2"));
  EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();
}

// The two database commands no menu offers: register (a new database of the focused
// node's server, shown under the server once) and clone through the settings dialog.
TEST_F(ObjectBrowserMenus, RegisterAndCloneThroughTheSettingsDialog) {
  QString title;
  dialogs_test::ModalForms forms([&](QDialog &aForm) {
    auto &form = dynamic_cast<TfrmConnectionSettings &>(aForm);
    title = form.windowTitle();
    // The driver cannot be chosen: the settings come with the one of the server's
    // databases. (Without a worker the dialog does not fill itself, so it is set here.)
    EXPECT_EQ(form.Database().DriverID, QStringLiteral("PG"));
    form.show();
    form.edtDriverID->setCurrentIndex(form.edtDriverID->findData(QStringLiteral("PG")));
    form.edtDatabase->setCurrentText(QStringLiteral("ledger"));
    form.btnApplyClick();
    return form.result();
  });
  // The new database takes the driver of the focused server's databases, PG here.
  Focus(Server(1));  // the server's databases use PG, and so does the new one
  frame_->mniRegisterdatabaseClick();
  EXPECT_EQ(Captions(Server(1)), (QStringList{"The shop database", "The stock database", "ledger [PG]"}));
  EXPECT_EQ(SavedList()[1], QStringLiteral("Beta: shop, stock, ledger"));

  const TrdbmsConnection *shop = NodeData(Server(1)->child(0))->Connection();
  TrdbmsConnectionParams_Database clone;
  // The clone's dialog title must end with " - Cloned". The clone is saved at once with a new
  // DBID.
  ASSERT_TRUE(frame_->CloneDatabase(shop->Server(), shop->Database(), clone));
  EXPECT_TRUE(title.endsWith(QStringLiteral(" - Cloned"))) << title.toStdString();
  EXPECT_EQ(clone.Name, QStringLiteral("ledger"));
  EXPECT_NE(clone.DBID, shop->Database().DBID);
  EXPECT_EQ(SavedList()[1], QStringLiteral("Beta: shop, stock, ledger, ledger"));

  forms.run = nullptr;  // cancelled: nothing saved
  // A cancelled dialog returns false and leaves the file as it was.
  EXPECT_FALSE(frame_->CloneDatabase(shop->Server(), shop->Database(), clone));
  EXPECT_EQ(SavedList()[1], QStringLiteral("Beta: shop, stock, ledger, ledger"));
  EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();
}

// "open" is saved, connected by expanding it, and then disconnected: the node collapses but keeps
// the schema node it built.
TEST_F(ObjectBrowserMenus, DisconnectAndRemoveDatabase) {
  TObjectBrowserTreeNode *open = AddFakeDatabase(2, QStringLiteral("open"));
  AddFakeDatabase(2, QStringLiteral("kept"));
  ConnectionParams.SaveToFile();
  open->setExpanded(true);
  Run(open, frame_->mniDisconnectDatabaseConnection);
  EXPECT_EQ(log_->last(), QStringLiteral("disconnect open"));
  EXPECT_FALSE(open->isExpanded());
  EXPECT_EQ(Captions(open), QStringList{QStringLiteral("public")}) << "what was built stays";

  Child(open, QStringLiteral("public"))->setExpanded(true);
  Child(Child(open, QStringLiteral("public")), QStringLiteral("Tables"))->setExpanded(true);
  // Expanding a level not built yet must connect again, giving a second "connect open" line.
  EXPECT_EQ(log_->count(QStringLiteral("connect open")), 2) << "a level not built yet connects again";
  boxes_.yes = false;
  Run(open, frame_->mniRemoveDatabaseConnection);
  // The confirmation names the database by Name ("open"), not by its friendly name.
  EXPECT_EQ(boxes_.texts, QStringList{QStringLiteral("Remove connection to database \"open\"")})
      << "asked with the database's name, not its friendly name";
  EXPECT_EQ(Server(2)->childCount(), 2);

  boxes_.yes = true;
  log_->clear();
  // The log is cleared first, so the removal must produce exactly a disconnect and a free, and the
  // file must keep only "kept".
  Run(open, frame_->mniRemoveDatabaseConnection);
  EXPECT_EQ(*log_, (QStringList{"disconnect open", "free open"}));
  EXPECT_EQ(Captions(Server(2)), QStringList{QStringLiteral("The kept database")});
  EXPECT_EQ(SavedList()[2], QStringLiteral("Gamma: kept"));
}

// Records the requests of the editor, code and browse events, then runs each command once from the
// menu.
TEST_F(ObjectBrowserMenus, EditorAndViewerCommandsFireTheirEvents) {
  TObjectBrowserTreeNode *db = AddFakeDatabase(0, QStringLiteral("shop"));
  db->setExpanded(true);
  QTreeWidgetItem *schema = Child(db, QStringLiteral("public"));
  schema->setExpanded(true);
  QTreeWidgetItem *tables = Child(schema, QStringLiteral("Tables"));
  tables->setExpanded(true);
  QTreeWidgetItem *programming = Child(schema, QStringLiteral("Programming"));
  programming->setExpanded(true);
  QTreeWidgetItem *orders = Child(tables, QStringLiteral("orders"));

  QStringList events;
  frame_->SetOnNewSQLEditor([&](QObject *, TQueryEditorRequest *r) {
    events << QStringLiteral("editor %1|%2|%3").arg(r->Database->Name, r->ObjectSchemaName, r->ObjectName);
  });
  frame_->SetOnExtractObjectCode([&](QObject *, TQueryEditorRequest *r) {
    events << QStringLiteral("code %1|%2").arg(r->ObjectName).arg(int(r->ObjectType));
  });
  frame_->SetOnBrowseData([&](QObject *, TObjectBrowserNodeData *aData) { events << "browse " + aData->ObjectName(); });

  Run(orders, frame_->mniBrowserData);
  Run(orders, frame_->mniNewSQLEditor);
  Run(db, frame_->mniNewSQLEditor);
  Run(Child(Child(programming, QStringLiteral("Procedures")), QStringLiteral("p_archive")), frame_->mniModify);
  Run(Child(Child(programming, QStringLiteral("Functions")), QStringLiteral("f_total")), frame_->mniModify);
  // A database node gives an empty schema name and its own name as the object name ("editor
  // shop||shop"). Procedures and functions send their object type.
  EXPECT_EQ(events, (QStringList{"browse orders", "editor shop|public|orders", "editor shop||shop",
                                 QStringLiteral("code p_archive|%1").arg(int(TSQLObjectType::otProcedure)),
                                 QStringLiteral("code f_total|%1").arg(int(TSQLObjectType::otFunction))}));
  bool wizard = false;
  // The wizard runner replaces the wizard's dialog, so Export data only has to reach it; the
  // previous runner is restored right after.
  auto previousWizard = SetDataMigrationWizardRunner([&](TfrmDataMigrationWizard &) { wizard = true; });
  Run(tables, frame_->mniExportData);
  SetDataMigrationWizardRunner(previousWizard);
  EXPECT_TRUE(wizard) << "Export data opens the data-migration wizard";

  // The tool button: nothing focused, a node without data, a server, a failing editor.
  events.clear();
  tree_->setCurrentItem(nullptr);
  frame_->btnNewEditorWindow->click();
  // A top-level item without node data must give the "Please select" box. Deleting the item takes
  // it out of the tree again.
  auto *bare = new QTreeWidgetItem(tree_, QStringList{QStringLiteral("bare")});
  Focus(bare);
  frame_->btnNewEditorWindow->click();
  delete bare;
  EXPECT_EQ(boxes_.texts, (QStringList{"Please use the object browser to select an engine/database",
                                       "Please select an engine/database"}));
  EXPECT_TRUE(events.isEmpty());
  Focus(Server(0));
  frame_->btnNewEditorWindow->click();
  // On a server node the editor request carries empty database settings.
  EXPECT_EQ(events, QStringList{QStringLiteral("editor ||")}) << "a server gives empty database settings";
  // An exception thrown by the handler must be caught and its text shown in a box.
  frame_->SetOnNewSQLEditor([](QObject *, TQueryEditorRequest *) { throw dbc::Exception("No room for a tab"); });
  frame_->btnNewEditorWindow->click();
  EXPECT_EQ(boxes_.texts.last(), QStringLiteral("No room for a tab"));
}

// ---------------------------------------------------------------- SQL code

class ObjectBrowserSQLCode : public ObjectBrowserMenus {
 protected:
  // Opens the database, schema, Tables and Views, but not orders, so each test decides when the
  // table's folders are read. The handler checks that every text is a script for the "shop"
  // database and records it as "object: text".
  void SetUp() override {
    ObjectBrowserMenus::SetUp();
    db_ = AddFakeDatabase(0, QStringLiteral("shop"));
    db_->setExpanded(true);
    schema_ = Child(db_, QStringLiteral("public"));
    schema_->setExpanded(true);
    tables_ = Child(schema_, QStringLiteral("Tables"));
    tables_->setExpanded(true);
    orders_ = Child(tables_, QStringLiteral("orders"));
    views_ = Child(schema_, QStringLiteral("Views"));
    views_->setExpanded(true);
    frame_->SetOnSQLGenerated([this](QObject *, TQueryEditorRequest *r) {
      EXPECT_EQ(r->ContentType, TQueryEditorRequestContentType::ctScript);
      EXPECT_EQ(r->Database->Name, QStringLiteral("shop"));
      sent_ << r->ObjectName + QStringLiteral(": ") + r->Content;
    });
  }
  // Opens the table and returns one of its folders.
  QTreeWidgetItem *Folder(const char *aCaption) {
    orders_->setExpanded(true);
    return Child(orders_, QLatin1String(aCaption));
  }

  TObjectBrowserTreeNode *db_ = nullptr;
  QTreeWidgetItem *schema_ = nullptr, *tables_ = nullptr, *orders_ = nullptr, *views_ = nullptr;
  QStringList sent_;
  ParametersAnswers answers_;
};

// Each node is a lambda, so Folder expands orders only when its case runs. Every case must send
// exactly one text, and no dialog may be shown.
TEST_F(ObjectBrowserSQLCode, CommandsWithoutADialog) {
  QTreeWidgetItem *view = Child(views_, QStringLiteral("v_orders"));
  QTreeWidgetItem *notes = Child(tables_, QStringLiteral("notes"));
  struct Case {
    const char *what;
    std::function<QTreeWidgetItem *()> node;
    QAction *item;
    QString sent;  // object name: text
  };
  const std::vector<Case> cases = {
      {"select *", [&] { return orders_; }, frame_->mniSQLCode_SelectAsterix,
       "orders: select * from public.orders\r\n"},
      {"select count", [&] { return orders_; }, frame_->mniSQLCode_SelectCountAsterix,
       "orders: select count(*)\r\n  from public.orders\r\n"},
      {"select all fields", [&] { return orders_; }, frame_->mniSQLCode_SelectAllFields,
       "orders: select id\r\n     , customer_id\r\n     , total\r\n  from orders;\r\n\r\n"},
      {"select where key", [&] { return orders_; }, frame_->mniSQLCode_Selectallfieldswherekey,
       "orders: select id\r\n     , customer_id\r\n     , total\r\n  from public.orders\r\n where id = :pid\r\n"},
      {"select where index", [&] { return Folder("Indexes")->child(0); }, frame_->mniSQLCode_Selectallfieldswherekey,
       "orders: select id\r\n     , customer_id\r\n     , total\r\n  from public.orders\r\n"
       " where customer_id = :pcustomer_id\r\n"},
      {"select where key on a view", [&] { return view; }, frame_->mniSQLCode_Selectallfieldswherekey,
       "v_orders: "},
      {"select where all fields", [&] { return orders_; }, frame_->mniSQLCode_selectAllFieldswhereAllFIelds,
       "orders: select id\r\n     , customer_id\r\n     , total\r\n  from public.orders\r\n where id          = :pid\r\n"
       "   and customer_id = :pcustomer_id\r\n   and total       = :ptotal\r\n"},
      {"insert values", [&] { return orders_; }, frame_->mniSQLCode_Insertintovalues,
       "orders: insert into orders( id\r\n                  , customer_id\r\n                  , total )\r\n"
       "            values( :pid\r\n                  , :pcustomer_id\r\n                  , :ptotal );\r\n\r\n"},
      {"insert select", [&] { return orders_; }, frame_->mniSQLCode_Insertintoselect,
       "orders: insert into orders( id\r\n                  , customer_id\r\n                  , total )\r\n"
       "             Select id\r\n                  , customer_id\r\n                  , total\r\n               from \r\n"},
      {"update where key", [&] { return orders_; }, frame_->mniSQLCode_UpdateWhereKey,
       "orders: update orders\r\n   set id          = :pid\r\n     , customer_id = :pcustomer_id\r\n"
       "     , total       = :ptotal\r\n where id = :pid;\r\n\r\n"},
      {"update without a key sends empty text", [&] { return notes; }, frame_->mniSQLCode_UpdateWhereKey, "notes: "},
      {"delete where key", [&] { return orders_; }, frame_->mniSQLCode_DeleteWhereKey,
       "orders: delete\r\n  from orders\r\n where id = :pid;\r\n\r\n"},
      {"add column on the table", [&] { return orders_; }, frame_->mniSQLCode_TableAddColumn,
       "orders: alter table orders add column {NewColumn} {DataType};\r\n"},
      {"add column on its folder", [&] { return Folder("Columns"); }, frame_->mniSQLCode_TableAddColumn,
       "orders: alter table orders add column {NewColumn} {DataType};\r\n"},
      {"drop column", [&] { return Folder("Columns")->child(1); }, frame_->mniSQLCode_TableDropColumn,
       "customer_id: alter table orders drop column customer_id;\r\n"},
      {"drop key column", [&] { return Folder("Columns")->child(0); }, frame_->mniSQLCode_TableDropColumn,
       "id: alter table orders drop column id;\r\n"},
      {"drop index", [&] { return Folder("Indexes")->child(0); }, frame_->mniSQLCode_TableDropIndex,
       "ix_orders_customer: drop index ix_orders_customer;\r\n"},
      {"drop primary key from the key", [&] { return Folder("PrimaryKey")->child(0); },
       frame_->mniSQLCode_TableDropPrimaryKey,
       "pk_orders: alter table orders drop constraint \"pk_orders\";\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sent_.clear();
    Run(c.node(), c.item);
    ASSERT_EQ(sent_.size(), 1) << boxes_.texts.join('\n').toStdString();
    EXPECT_EQ(sent_[0].toStdString(), c.sent.toStdString());
  }
  EXPECT_EQ(answers_.shown, 0);
  EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();
}

// Before orders is opened no index is shown, so the proposed name ends in 00. Once the Indexes
// folder shows three, the proposal is ux_orders_03 or ix_orders_03.
TEST_F(ObjectBrowserSQLCode, IndexAndKeyDialogsProposeNamesAndColumns) {
  answers_.tick = {QStringLiteral("customer_id")};
  Run(orders_, frame_->mniSQLCode_TableAddIndex);
  EXPECT_EQ(answers_.caption, QStringLiteral("Create Index"));
  EXPECT_EQ(answers_.nameCaption, QStringLiteral("Index name"));
  EXPECT_EQ(answers_.listCaption, QStringLiteral("Select columns"));
  EXPECT_EQ(answers_.proposedName, QStringLiteral("ix_orders_00"));
  // The columns are offered in table order, read from the server although the table node was never
  // opened.
  EXPECT_EQ(answers_.offered, (QStringList{"id", "customer_id", "total"})) << "read from the server first";

  QTreeWidgetItem *indexes = Folder("Indexes");
  ASSERT_EQ(indexes->childCount(), 3);
  // Ticked as total, id; the statement lists "id, total", so the column order of the table
  // decides, not the order of ticking.
  answers_.tick = {QStringLiteral("total"), QStringLiteral("id")};
  Run(indexes, frame_->mniSQLCode_TableAddUniqueIndex);
  EXPECT_EQ(answers_.caption, QStringLiteral("Create unique index"));
  EXPECT_EQ(answers_.nameCaption, QStringLiteral("Unique index name"));
  EXPECT_EQ(answers_.proposedName, QStringLiteral("ux_orders_03")) << "numbered after the indexes shown";
  answers_.name = QStringLiteral("ix_mine");
  Run(indexes, frame_->mniSQLCode_TableAddIndex);
  EXPECT_EQ(answers_.proposedName, QStringLiteral("ix_orders_03"));

  answers_.name = QString();
  answers_.tick = {QStringLiteral("id")};
  Run(Folder("PrimaryKey"), frame_->mniSQLCode_TableAddPrimaryKey);
  EXPECT_EQ(answers_.caption, QStringLiteral("Create primary key"));
  EXPECT_EQ(answers_.nameCaption, QStringLiteral("Add primary key"));
  EXPECT_EQ(answers_.proposedName, QStringLiteral("pk_orders"));
  // On a table never opened, its columns are read for the list.
  Run(Child(tables_, QStringLiteral("notes")), frame_->mniSQLCode_TableAddPrimaryKey);
  EXPECT_EQ(answers_.proposedName, QStringLiteral("pk_notes"));
  EXPECT_EQ(answers_.offered, QStringList{QStringLiteral("body")});

  std::vector<std::string> texts;
  for (const QString &text : sent_) texts.push_back(text.toStdString());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "orders: create index ix_orders_00 on orders (  customer_id );\r\n",
                       "orders: create unique index ux_orders_03 on orders (  id, total );\r\n",
                       "orders: create index ix_mine on orders (  id, total );\r\n",
                       // sent with the focused folder's data, which names no object
                       ": alter table orders add constraint pk_orders primary key ( id );\r\n",
                       "notes: alter table notes add constraint pk_notes primary key ( );\r\n",
                   }));

  // Cancelled: nothing is sent.
  sent_.clear();
  // A rejected dialog must send nothing, for index, key and field selection alike.
  answers_.ok = false;
  Run(orders_, frame_->mniSQLCode_TableAddIndex);
  Run(orders_, frame_->mniSQLCode_TableAddPrimaryKey);
  Run(orders_, frame_->mniSQLCode_SelectSomeFields);
  EXPECT_TRUE(sent_.isEmpty());
  EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();
}

// The ticked fields come out in table order. On an index, its columns form the where clause:
// customer_id, then total.
TEST_F(ObjectBrowserSQLCode, SelectedFieldsWithAndWithoutKeys) {
  answers_.tick = {QStringLiteral("total"), QStringLiteral("id")};
  Run(orders_, frame_->mniSQLCode_SelectSomeFields);
  EXPECT_EQ(answers_.caption, QStringLiteral("Select {Fields}"));
  EXPECT_EQ(answers_.listCaption, QStringLiteral("Columns"));
  EXPECT_EQ(answers_.offered, (QStringList{"id", "customer_id", "total"}));

  Run(orders_, frame_->mniSQLCode_SelectSomeFieldsWhereKey);
  EXPECT_EQ(answers_.caption, QStringLiteral("Select fields"));
  // On an index the index's columns are the keys and its table is the table.
  QTreeWidgetItem *both = Child(Folder("Indexes"), QStringLiteral("ix_orders_both"));
  Run(both, frame_->mniSQLCode_SelectSomeFieldsWhereKey);
  // A view has no key: nothing is asked or sent.
  const int shown = answers_.shown;
  Run(Child(views_, QStringLiteral("v_orders")), frame_->mniSQLCode_SelectSomeFieldsWhereKey);
  EXPECT_EQ(answers_.shown, shown);

  std::vector<std::string> texts;
  for (const QString &text : sent_) texts.push_back(text.toStdString());
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "orders: select id\r\n     , total\r\n  from public.orders\r\n",
                       "orders: select id\r\n     , total\r\n  from public.orders\r\n where id = :pid\r\n",
                       "orders: select id\r\n     , total\r\n  from public.orders\r\n"
                       " where customer_id = :pcustomer_id\r\n   and total       = :ptotal\r\n",
                   }));
  EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();
}

// Resetting readers_ installs an empty factory, and the NamedKeyReader factory replaces it. orders
// has not been read yet, so the command reads it first and shows the index name under PrimaryKey.
TEST_F(ObjectBrowserSQLCode, DropPrimaryKeyUsesTheConstraintName) {
  // A table never opened is read first; the key is dropped by its constraint's name,
  // not by the name of the index behind it.
  readers_.reset();
  TObjectBrowserNodeSet::SetMetadataReaderFactory(
      [catalog = catalog_](TrdbmsConnection *) { return std::make_shared<NamedKeyReader>(catalog); });
  Run(orders_, frame_->mniSQLCode_TableDropPrimaryKey);
  TObjectBrowserNodeSet::SetMetadataReaderFactory({});
  EXPECT_FALSE(NodeData(orders_)->Reload);
  EXPECT_EQ(Captions(orders_), (QStringList{"Columns", "PrimaryKey", "Indexes"}));
  EXPECT_EQ(Captions(Child(orders_, QStringLiteral("PrimaryKey"))), QStringList{QStringLiteral("RDB$PRIMARY7")});
  // The usual catalogue is installed again for the table without a key.
  readers_ = std::make_unique<ReaderScope>(catalog_);
  // Without a key the statement names no constraint.
  Run(Child(tables_, QStringLiteral("notes")), frame_->mniSQLCode_TableDropPrimaryKey);

  std::vector<std::string> texts;
  for (const QString &text : sent_) texts.push_back(text.toStdString());
  // The drop uses the constraint name "orders_pkey" and not the index name. For notes, which has
  // no key, the quoted name is empty.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "orders: alter table orders drop constraint \"orders_pkey\";\r\n",
                       "notes: alter table notes drop constraint \"\";\r\n",
                   }));
  EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('\n').toStdString();
}

// Every column read throws, so neither command reaches its dialog or sends text. Each shows the
// server's message in a box.
TEST_F(ObjectBrowserSQLCode, AFailedReadIsShownAndSendsNothing) {
  catalog_->FailOn = QStringLiteral("columns");
  Run(Child(tables_, QStringLiteral("notes")), frame_->mniSQLCode_SelectSomeFields);
  Run(Child(tables_, QStringLiteral("notes")), frame_->mniSQLCode_TableAddIndex);
  EXPECT_TRUE(sent_.isEmpty());
  EXPECT_EQ(answers_.shown, 0);
  EXPECT_EQ(boxes_.texts, (QStringList{"server closed the connection unexpectedly",
                                       "server closed the connection unexpectedly"}));
}

}  // namespace
