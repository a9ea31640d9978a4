// The object browser's tool bar, context menu and the commands on servers,
// databases, editors and viewers.
#include "browser/frame.objectbrowser.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/application.dialogs.h"
#include "browser/frame.objectbrowser.internal.h"
#include "connection/rdbms.connection.parameters.h"
#include "dialogs/frm.connection.server.h"
#include "dialogs/frm.connection.settings.h"
#include "dialogs/frm.modal.h"
#include "looks/dm.Images.h"
#include "sqlgen/rdbms.SQLGenerator.h"

using namespace objectbrowser;

// ---------------------------------------------------------------- tool bar and menus

namespace {

// Builds one fixed 30x27 auto-raised button for the frame's tool bar. The picture is set only when
// the shared image module exists. The hint always becomes the accessible name, and aHintShown
// decides whether it also shows as a tooltip.
QToolButton *NewToolButton(QWidget *aParent, const char *aName, int aImage, const QString &aHint, bool aHintShown) {
  auto *button = new QToolButton(aParent);
  button->setObjectName(QLatin1String(aName));
  button->setAutoRaise(true);
  button->setFixedSize(30, 27);
  button->setCursor(Qt::PointingHandCursor);
  // Without dmImages the button has no icon but still works.
  if (dmImages) {
    button->setIconSize(dmImages->imgToolbarObjectBrowser.Size());
    button->setIcon(dmImages->imgToolbarObjectBrowser.Icon(aImage));
  }
  button->setAccessibleName(aHint);
  if (aHintShown) button->setToolTip(aHint);
  return button;
}

// The server node at or above aNode.
QTreeWidgetItem *ServerNodeOf(QTreeWidgetItem *aNode) {
  // Starts at aNode itself, so a server node returns itself and a database node returns its
  // parent. Nodes without data are passed over rather than ending the walk.
  for (QTreeWidgetItem *node = aNode; node; node = node->parent()) {
    TObjectBrowserNodeData *data = NodeData(node);
    if (data && data->NodeType() == NT::ntServer) return node;
  }
  return nullptr;
}

// Set union done member by member: each node type index from 0 below ObjectBrowserNodetypeCount
// that aRight contains is included in the copy of aLeft. Example: {ntServer} with {ntServer,
// ntDatabase} gives {ntServer, ntDatabase}; types already present change nothing.
TObjectBrowserNodetypes Union(TObjectBrowserNodetypes aLeft, TObjectBrowserNodetypes aRight) {
  for (int i = 0; i < ObjectBrowserNodetypeCount; ++i) {
    const auto kind = static_cast<NT>(i);
    if (aRight.Contains(kind)) aLeft.Include(kind);
  }
  return aLeft;
}

}  // namespace

// Lays the four command buttons out left to right, pushes the application menu to the right end
// with a stretch, and connects the clicks. It needs pnlButtons to exist already.
void TframeObjectBrowser::CreateToolBar() {
  auto *row = new QHBoxLayout(pnlButtons);
  row->setContentsMargins(2, 1, 2, 1);
  row->setSpacing(1);
  btnNewServer = NewToolButton(pnlButtons, "btnNewServer", biNewServer, QStringLiteral("New Server"), true);
  btnNewDatabase =
      NewToolButton(pnlButtons, "btnNewDatabase", biNewDatabase, QStringLiteral("New database connection"), true);
  btnTools = NewToolButton(pnlButtons, "btnTools", biDataDefinition, QStringLiteral("Export data definition"), true);
  btnNewEditorWindow =
      NewToolButton(pnlButtons, "btnNewEditorWindow", biNewSQLEditor, QStringLiteral("New SQL Editor"), false);
  for (QToolButton *button : {btnNewServer, btnNewDatabase, btnTools, btnNewEditorWindow}) row->addWidget(button);
  // The stretch takes all spare width, so whatever CreateApplicationMenu adds to the row sits at
  // its right end.
  row->addStretch(1);
  CreateApplicationMenu(row);
  // Three of the buttons go through RunCommand, so any std::exception from the handler ends as an
  // error box instead of leaving the slot.
  connect(btnNewServer, &QToolButton::clicked, this, [this] { RunCommand(&TframeObjectBrowser::btnNewServerClick); });
  connect(btnNewDatabase, &QToolButton::clicked, this,
          [this] { RunCommand(&TframeObjectBrowser::btnNewDatabaseClick); });
  connect(btnTools, &QToolButton::clicked, this, [this] { RunCommand(&TframeObjectBrowser::btnToolsClick); });
  // This command reports its own failures.
  connect(btnNewEditorWindow, &QToolButton::clicked, this, [this] { btnNewEditorWindowClick(); });
}

// Adds one action to aMenu and records its owner. aImage indexes the pictures CreateContextMenu
// put into imContextMenu, with -1 for none. A null aHandler leaves the item without a command.
// fParentItem maps the item to the action that opens aMenu, or to nullptr for items on the context
// menu itself; AddMenuNodeTypes uses this so a submenu inherits its entries' node types.
QAction *TframeObjectBrowser::AddMenuItem(QMenu *aMenu, const char *aName, const QString &aCaption, int aImage,
                                          void (TframeObjectBrowser::*aHandler)()) {
  QAction *item = aMenu->addAction(aCaption);
  item->setObjectName(QLatin1String(aName));
  if (aImage >= 0) item->setIcon(imContextMenu.Icon(aImage));
  if (aHandler) connect(item, &QAction::triggered, this, [this, aHandler] { RunCommand(aHandler); });
  fParentItem[item] = aMenu == pmContextMenu ? nullptr : aMenu->menuAction();
  return item;
}

// Same bookkeeping as AddMenuItem, for a submenu. The new menu is handed back through aSubmenu so
// the caller can fill it. The menu object gets a "Menu" suffix while its opening action keeps the
// plain name, e.g. "mniSQLCodeMenu" and "mniSQLCode".
QAction *TframeObjectBrowser::AddSubmenu(QMenu *aMenu, const char *aName, const QString &aCaption,
                                         QMenu *&aSubmenu) {
  aSubmenu = aMenu->addMenu(aCaption);
  aSubmenu->setObjectName(QLatin1String(aName) + QStringLiteral("Menu"));
  QAction *item = aSubmenu->menuAction();
  item->setObjectName(QLatin1String(aName));
  fParentItem[item] = aMenu == pmContextMenu ? nullptr : aMenu->menuAction();
  return item;
}

// Separators get a name but no fParentItem or FMenuNodeDict entry, so pmContextMenuPopup never
// changes them. The menu's collapsing rule hides those left without visible neighbours.
QAction *TframeObjectBrowser::AddSeparator(QMenu *aMenu, const char *aName) {
  QAction *separator = aMenu->addSeparator();
  separator->setObjectName(QLatin1String(aName));
  return separator;
}

// Builds the tree's context menu once. The images must be added first, in the order that the
// indexes 0 to 5 below refer to. RegisterMenuNodeTypes must come last, because it needs every item
// and every submenu's fParentItem entry to exist.
void TframeObjectBrowser::CreateContextMenu() {
  // The menu's own pictures: new database, new editor, browse data, modify, remove
  // and edit database.
  if (dmImages) {
    imContextMenu.Add(dmImages->imgToolbarObjectBrowser.Icon(biNewDatabase));
    imContextMenu.Add(dmImages->imgToolbarObjectBrowser.Icon(biNewSQLEditor));
    imContextMenu.Add(dmImages->imgSQLObjectType.Icon(oiTable));
    imContextMenu.Add(dmImages->imgSQLObjectType.Icon(oiRoutine));
    imContextMenu.Add(style()->standardIcon(QStyle::SP_TrashIcon));
    imContextMenu.Add(dmImages->imgSQLObjectType.Icon(oiDatabase));
  }

  // Parented to the tree widget, so Qt deletes the menu together with it.
  pmContextMenu = new QMenu(tlObjectBrowser);
  pmContextMenu->setObjectName(QStringLiteral("pmContextMenu"));
  // Separators between hidden items fold into one, and none stands at an edge.
  pmContextMenu->setSeparatorsCollapsible(true);
  QMenu *m = pmContextMenu;
  using F = TframeObjectBrowser;
  // Picture index 2 is the table picture added third above.
  mniBrowserData = AddMenuItem(m, "mniBrowserData", QStringLiteral("Browse data ..."), 2, &F::mniBrowserDataClick);

  // The SQL code submenu sits between Browse data and Generate Script.
  CreateSQLCodeMenu(m);

  mniGenerateScript =
      AddMenuItem(m, "mniGenerateScript", QStringLiteral("Generate Script"), -1, &F::mniGenerateScriptClick);
  mniNewSQLEditor = AddMenuItem(m, "mniNewSQLEditor", QStringLiteral("New SQL Editor"), 1, &F::mniNewSQLEditorClick);
  mniModify = AddMenuItem(m, "mniModify", QStringLiteral("Modify"), 3, &F::mniModifyClick);
  N2 = AddSeparator(m, "N2");
  mniNewServer = AddMenuItem(m, "mniNewServer", QStringLiteral("New Server"), -1, &F::btnNewServerClick);
  mniEditServer = AddMenuItem(m, "mniEditServer", QStringLiteral("Edit Server"), -1, &F::mniEditServerClick);
  mniRemoveServer = AddMenuItem(m, "mniRemoveServer", QStringLiteral("Remove Server"), -1, &F::mniRemoveServerClick);
  N9 = AddSeparator(m, "N9");
  mniDisconnectDatabaseConnection =
      AddMenuItem(m, "mniDisconnectDatabaseConnection", QStringLiteral("Disconnect from database"), -1,
                  &F::mniDisconnectDatabaseConnectionClick);
  mniNewDatabaseConnection = AddMenuItem(m, "mniNewDatabaseConnection", QStringLiteral("New database  connection"),
                                         0, &F::mniNewDatabaseConnectionClick);
  mniEditDatabaseConnection = AddMenuItem(m, "mniEditDatabaseConnection", QStringLiteral("Edit database connection"),
                                          5, &F::mniEditDatabaseConnectionClick);
  mniCloneDatabaseConnection = AddMenuItem(m, "mniCloneDatabaseConnection",
                                           QStringLiteral("Clone database connection"), -1,
                                           &F::mniCloneDatabaseConnectionClick);
  mniRemoveDatabaseConnection = AddMenuItem(m, "mniRemoveDatabaseConnection",
                                            QStringLiteral("Remove database connection"), 4,
                                            &F::mniRemoveDatabaseConnectionClick);
  N4 = AddSeparator(m, "N4");
  mniExportData = AddMenuItem(m, "mniExportData", QStringLiteral("Export data"), -1, &F::mniExportDataClick);
  mniImportData = AddMenuItem(m, "mniImportData", QStringLiteral("Import data"), -1, &F::mniImportDataClick);
  N1 = AddSeparator(m, "N1");
  mniRefreshData = AddMenuItem(m, "mniRefreshData", QStringLiteral("Refresh"), -1, &F::mniRefreshDataClick);

  RegisterMenuNodeTypes();
}

// Builds the nested SQL code menu: a top submenu holding Select, Insert, Update, Delete and Table
// submenus, each with its statement commands. The local menu pointers only carry what AddSubmenu
// returns; the frame keeps just the actions.
void TframeObjectBrowser::CreateSQLCodeMenu(QMenu *aMenu) {
  QMenu *m = aMenu;
  using F = TframeObjectBrowser;
  QMenu *sqlCode = nullptr, *select = nullptr, *insert = nullptr, *update = nullptr, *remove = nullptr,
        *table = nullptr;
  mniSQLCode = AddSubmenu(m, "mniSQLCode", QStringLiteral("SQL code"), sqlCode);
  mniSQLCode_Select = AddSubmenu(sqlCode, "mniSQLCode_Select", QStringLiteral("Select"), select);
  mniSQLCode_SelectAsterix =
      AddMenuItem(select, "mniSQLCode_SelectAsterix", QStringLiteral("Select *"), -1, &F::mniSQLCode_SelectAsterixClick);
  mniSQLCode_SelectCountAsterix = AddMenuItem(select, "mniSQLCode_SelectCountAsterix",
                                              QStringLiteral("Select count(*)"), -1,
                                              &F::mniSQLCode_SelectCountAsterixClick);
  // The QAction pointers of separators inside submenus are not kept.
  AddSeparator(select, "N5");
  mniSQLCode_SelectSomeFields = AddMenuItem(select, "mniSQLCode_SelectSomeFields", QStringLiteral("Select {Fields}"),
                                            -1, &F::mniSQLCode_SelectSomeFieldsClick);
  mniSQLCode_SelectSomeFieldsWhereKey =
      AddMenuItem(select, "mniSQLCode_SelectSomeFieldsWhereKey", QStringLiteral("Select {Fields} where key"), -1,
                  &F::mniSQLCode_SelectSomeFieldsWhereKeyClick);
  AddSeparator(select, "N6");
  mniSQLCode_SelectAllFields = AddMenuItem(select, "mniSQLCode_SelectAllFields", QStringLiteral("Select all fields"),
                                           -1, &F::mniSQLCode_SelectAllFieldsClick);
  mniSQLCode_Selectallfieldswherekey =
      AddMenuItem(select, "mniSQLCode_Selectallfieldswherekey", QStringLiteral("Select all fields where key"), -1,
                  &F::mniSQLCode_SelectallfieldswherekeyClick);
  mniSQLCode_selectAllFieldswhereAllFIelds =
      AddMenuItem(select, "mniSQLCode_selectAllFieldswhereAllFIelds",
                  QStringLiteral("Select all fields where all fields"), -1,
                  &F::mniSQLCode_selectAllFieldswhereAllFIeldsClick);
  mniSQLCode_Insert = AddSubmenu(sqlCode, "mniSQLCode_Insert", QStringLiteral("Insert"), insert);
  mniSQLCode_Insertintovalues = AddMenuItem(insert, "mniSQLCode_Insertintovalues",
                                            QStringLiteral("Insert into values"), -1,
                                            &F::mniSQLCode_InsertintovaluesClick);
  mniSQLCode_Insertintoselect = AddMenuItem(insert, "mniSQLCode_Insertintoselect",
                                            QStringLiteral("Insert into select"), -1,
                                            &F::mniSQLCode_InsertintoselectClick);
  mniSQLCode_Update = AddSubmenu(sqlCode, "mniSQLCode_Update", QStringLiteral("Update"), update);
  mniSQLCode_UpdateWhereKey = AddMenuItem(update, "mniSQLCode_UpdateWhereKey", QStringLiteral("Update where key"), -1,
                                          &F::mniSQLCode_UpdateWhereKeyClick);
  AddSeparator(sqlCode, "N7");
  mniSQLCode_Delete = AddSubmenu(sqlCode, "mniSQLCode_Delete", QStringLiteral("Delete"), remove);
  mniSQLCode_DeleteWhereKey = AddMenuItem(remove, "mniSQLCode_DeleteWhereKey", QStringLiteral("Delete where key"), -1,
                                          &F::mniSQLCode_DeleteWhereKeyClick);
  AddSeparator(sqlCode, "N8");
  mniSQLCode_Table = AddSubmenu(sqlCode, "mniSQLCode_Table", QStringLiteral("Table"), table);
  mniSQLCode_TableAddColumn = AddMenuItem(table, "mniSQLCode_TableAddColumn", QStringLiteral("Add column"), -1,
                                          &F::mniSQLCode_TableAddColumnClick);
  mniSQLCode_TableDropColumn = AddMenuItem(table, "mniSQLCode_TableDropColumn", QStringLiteral("Drop column"), -1,
                                           &F::mniSQLCode_TableDropColumnClick);
  AddSeparator(table, "N10");
  mniSQLCode_TableAddPrimaryKey = AddMenuItem(table, "mniSQLCode_TableAddPrimaryKey",
                                              QStringLiteral("Add primary key"), -1,
                                              &F::mniSQLCode_TableAddPrimaryKeyClick);
  mniSQLCode_TableDropPrimaryKey = AddMenuItem(table, "mniSQLCode_TableDropPrimaryKey",
                                               QStringLiteral("Drop primary key"), -1,
                                               &F::mniSQLCode_TableDropPrimaryKeyClick);
  AddSeparator(table, "N11");
  mniSQLCode_TableAddIndex = AddMenuItem(table, "mniSQLCode_TableAddIndex", QStringLiteral("Add index"), -1,
                                         &F::mniSQLCode_TableAddIndexClick);
  mniSQLCode_TableAddUniqueIndex = AddMenuItem(table, "mniSQLCode_TableAddUniqueIndex",
                                               QStringLiteral("Add unique index"), -1,
                                               &F::mniSQLCode_TableAddUniqueIndexClick);
  mniSQLCode_TableDropIndex = AddMenuItem(table, "mniSQLCode_TableDropIndex", QStringLiteral("Drop Index"), -1,
                                          &F::mniSQLCode_TableDropIndexClick);
}

// Calls a member handler and turns any std::exception it throws into an error box via ErrorText,
// so one failing command leaves the frame usable. Exceptions not derived from std::exception pass
// on.
void TframeObjectBrowser::RunCommand(void (TframeObjectBrowser::*aHandler)()) {
  try {
    (this->*aHandler)();
  } catch (const std::exception &e) {
    ShowError(ErrorText(e));
  }
}

// Records, for each menu item, the tree node types it shows on. Registering an entry also adds its
// types to each enclosing submenu through AddMenuNodeTypes, so a submenu appears only where at
// least one of its entries can.
void TframeObjectBrowser::RegisterMenuNodeTypes() {
  const TObjectBrowserNodetypes tablesAndViews{NT::ntSysTable, NT::ntUsrTable, NT::ntSysView, NT::ntUsrView};
  const TObjectBrowserNodetypes userTablesAndViews{NT::ntUsrTable, NT::ntUsrView};
  AddMenuNodeTypes(mniBrowserData, tablesAndViews);
  AddMenuNodeTypes(mniNewSQLEditor, {NT::ntDatabase, NT::ntSchema, NT::ntSysTable, NT::ntUsrTable, NT::ntSysView,
                                     NT::ntUsrView});
  AddMenuNodeTypes(mniModify, {NT::ntDBProgrammingUsrProcedure, NT::ntDBProgrammingUsrFunction});
  AddMenuNodeTypes(mniNewServer, {NT::ntServer, NT::ntDatabase});
  AddMenuNodeTypes(mniEditServer, {NT::ntServer});
  AddMenuNodeTypes(mniRemoveServer, {NT::ntServer});
  AddMenuNodeTypes(mniNewDatabaseConnection, {NT::ntServer});
  AddMenuNodeTypes(mniRemoveDatabaseConnection, {NT::ntDatabase});
  AddMenuNodeTypes(mniEditDatabaseConnection, {NT::ntDatabase});
  AddMenuNodeTypes(mniCloneDatabaseConnection, {NT::ntDatabase});
  AddMenuNodeTypes(mniDisconnectDatabaseConnection, {NT::ntDatabase});

  AddMenuNodeTypes(mniSQLCode, {NT::ntSysTable, NT::ntUsrTable, NT::ntColumns, NT::ntColumn, NT::ntColumnPK,
                                NT::ntIndexes, NT::ntIndex, NT::ntSysView, NT::ntUsrView});
  // The Select submenu gets tables and views directly. Its where-key entries then add ntIndex to
  // it and to SQL code, so on an index node the Select submenu shows with only those two entries
  // inside.
  AddMenuNodeTypes(mniSQLCode_Select, tablesAndViews);
  for (QAction *item : {mniSQLCode_SelectAsterix, mniSQLCode_SelectCountAsterix, mniSQLCode_SelectSomeFields,
                        mniSQLCode_SelectAllFields})
    AddMenuNodeTypes(item, tablesAndViews);
  for (QAction *item : {mniSQLCode_SelectSomeFieldsWhereKey, mniSQLCode_Selectallfieldswherekey})
    AddMenuNodeTypes(item, {NT::ntUsrTable, NT::ntIndex, NT::ntUsrView});
  // The Insert, Update and Delete submenu actions are registered directly with the same user
  // tables and views as their entries.
  for (QAction *item : {mniSQLCode_selectAllFieldswhereAllFIelds, mniSQLCode_Insert, mniSQLCode_Update,
                        mniSQLCode_Delete, mniSQLCode_Insertintovalues, mniSQLCode_Insertintoselect,
                        mniSQLCode_UpdateWhereKey, mniSQLCode_DeleteWhereKey})
    AddMenuNodeTypes(item, userTablesAndViews);
  AddMenuNodeTypes(mniSQLCode_Table, {NT::ntUsrTable, NT::ntColumns, NT::ntColumn, NT::ntPrimaryKey, NT::ntColumnPK,
                                      NT::ntIndexes, NT::ntConstraintName});
  AddMenuNodeTypes(mniSQLCode_TableAddColumn, {NT::ntUsrTable, NT::ntColumns});
  AddMenuNodeTypes(mniSQLCode_TableDropColumn, {NT::ntColumn, NT::ntColumnPK});
  AddMenuNodeTypes(mniSQLCode_TableAddIndex, {NT::ntUsrTable, NT::ntIndexes});
  AddMenuNodeTypes(mniSQLCode_TableAddUniqueIndex, {NT::ntUsrTable, NT::ntIndexes});
  AddMenuNodeTypes(mniSQLCode_TableDropIndex, {NT::ntIndex});
  AddMenuNodeTypes(mniSQLCode_TableAddPrimaryKey, {NT::ntUsrTable, NT::ntPrimaryKey});
  AddMenuNodeTypes(mniSQLCode_TableDropPrimaryKey, {NT::ntUsrTable, NT::ntPrimaryKey, NT::ntConstraintName});

  AddMenuNodeTypes(mniGenerateScript, {NT::ntDBTables, NT::ntUsrTable});
  AddMenuNodeTypes(mniExportData, {NT::ntDBTables, NT::ntDBViews});
  // A file goes into the table of the node, or into one the user names on the folder.
  AddMenuNodeTypes(mniImportData, {NT::ntDBTables, NT::ntUsrTable});
  AddMenuNodeTypes(mniRefreshData, {NT::ntDatabase, NT::ntSchema, NT::ntDBTables, NT::ntUsrTable, NT::ntDBViews,
                                    NT::ntUsrView, NT::ntDBProgramming});
}

// Adds aKinds to the item's set, merging with Union when it already has one, then repeats for the
// action that opens the item's menu. Example: mniSQLCode_TableDropIndex with {ntIndex} also adds
// ntIndex to mniSQLCode_Table, then to mniSQLCode, whose parent is nullptr and ends the climb. A
// null item is ignored.
void TframeObjectBrowser::AddMenuNodeTypes(QAction *aItem, TObjectBrowserNodetypes aKinds) {
  if (!aItem) return;
  auto held = FMenuNodeDict.find(aItem);
  if (held != FMenuNodeDict.end())
    held->second = Union(held->second, aKinds);
  else
    FMenuNodeDict.emplace(aItem, aKinds);
  // A submenu shows whenever something below it does.
  auto parent = fParentItem.find(aItem);
  // The climb stops when the item has no recorded parent, the parent is nullptr (top level), or
  // the parent action's text is empty.
  if (parent != fParentItem.end() && parent->second && !parent->second->text().isEmpty())
    AddMenuNodeTypes(parent->second, aKinds);
}

// Read-only lookup. An item never registered gets an empty set, which would keep it hidden in
// pmContextMenuPopup.
TObjectBrowserNodetypes TframeObjectBrowser::MenuNodeTypes(QAction *aItem) const {
  auto held = FMenuNodeDict.find(aItem);
  return held == FMenuNodeDict.end() ? TObjectBrowserNodetypes() : held->second;
}

// Before the menu opens, each registered item is shown only when the current node's type is in its
// set. When the current item has no node data, nothing changes, so the visibility from the
// previous popup stays. Actions that were never registered, such as separators, keep their state.
void TframeObjectBrowser::pmContextMenuPopup() {
  const TObjectBrowserNodeData *data = NodeData(tlObjectBrowser->currentItem());
  if (!data) return;
  for (const auto &[item, kinds] : FMenuNodeDict) item->setVisible(kinds.Contains(data->NodeType()));
}

// Returns the tree's current item only when it carries node data. Callers that get a non-null node
// can therefore use NodeData(node) without another check.
QTreeWidgetItem *TframeObjectBrowser::FocusedNode() const {
  QTreeWidgetItem *node = tlObjectBrowser->currentItem();
  return NodeData(node) ? node : nullptr;
}

// Adds a database node below aParent with a new connection for aServer and aDatabase, and stores
// how many databases the server lists. A negative aListedDatabases means the count is taken here:
// from the saved server with the same ID when there is one, otherwise from aServer itself.
TObjectBrowserTreeNode *TframeObjectBrowser::AddDatabaseNode(QTreeWidgetItem *aParent,
                                                              const TrdbmsConnectionParams_Server &aServer,
                                                              const TrdbmsConnectionParams_Database *aDatabase,
                                                              int aListedDatabases) {
  if (aListedDatabases < 0) {
    const TrdbmsConnectionParams_Server *listed = ConnectionParams.FindServerByID(aServer.ID);
    aListedDatabases = (listed ? *listed : aServer).Databases.Count();
  }
  // Only the count: a copy of the list in every node would grow the tree with the
  // square of a server's databases.
  TObjectBrowserTreeNode *node = fRowSet.AddDatabase(aParent, CreateConnection(aServer, aDatabase));
  node->Data()->ListedDatabases = aListedDatabases;
  return node;
}

// Makes a SQL generator for a connection, throwing when there is none. The caller owns the result.
std::unique_ptr<TRDBMSSQLGenerator> TframeObjectBrowser::NewSQLGenerator(TrdbmsConnection *aConnection) const {
  if (!aConnection) throw dbc::Exception("The tree node has no connection");
  auto generator = std::make_unique<TRDBMSSQLGenerator>(aConnection);
  // The generator reads the same cached model as the tree, through the same reader.
  if (TrdbmsMetaData *binder = generator->Binder()) TObjectBrowserNodeSet::BindMetadata(*binder, *aConnection);
  return generator;
}

// ---------------------------------------------------------------- server and database commands

void TframeObjectBrowser::btnNewServerClick() {
  // Stays null unless the dialog provides a server. A cancelled dialog or a null result adds
  // nothing.
  TrdbmsConnectionParams_Server *server = nullptr;
  if (!ShowNewServerDialog(server) || !server) return;
  UpdateGuard guard(this);
  // The server node's own connection is built from the server settings with no database.
  fRowSet.AddServer(std::make_unique<TrdbmsConnection>(*server, nullptr));
}

// Shows the server dialog for the focused server node and pushes the result into the tree. This
// updates the node's caption and description, its connection, and the connections of its direct
// children. Other node types are ignored.
void TframeObjectBrowser::mniEditServerClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node || NodeData(node)->NodeType() != NT::ntServer) return;
  TrdbmsConnection &connection = CheckedConnection(*NodeData(node));
  // By identifier: an address changed in an earlier edit still finds its entry.
  TrdbmsConnectionParams_Server *entry = ConnectionParams.FindServerByID(connection.Server().ID);
  if (!entry || !ShowServerDialog(*entry)) return;
  UpdateGuard guard(this);
  NodeData(node)->SetDescription(entry->Name());
  node->setText(0, entry->Name());
  // The server node and its databases connect with the edited settings from now on
  // (an open connection keeps its session until it is closed).
  connection.Server().Assign(*entry, /*aAssignID=*/true, /*aIncludeDatabases=*/false);
  // Only direct children are updated, and children without data or without a connection are
  // skipped. The connections' database lists are not touched.
  for (int i = 0; i < node->childCount(); ++i)
    if (TObjectBrowserNodeData *data = NodeData(node->child(i)); data && data->Connection())
      data->Connection()->Server().Assign(*entry, /*aAssignID=*/true, /*aIncludeDatabases=*/false);
}

// After confirmation, removes the first saved server with the node's ID and saves the list. It
// then deletes the node's children before the node itself.
void TframeObjectBrowser::mniRemoveServerClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node || NodeData(node)->NodeType() != NT::ntServer) return;
  const TrdbmsConnectionParams_Server &server = CheckedConnection(*NodeData(node)).Server();
  if (!ShowConfirmationFmt(QStringLiteral("Remove server \"%s\" and all databases?"), server.Name())) return;
  UpdateGuard guard(this);
  TrdbmsServerList &list = ConnectionParams.ServerList();
  // Stops at the first match, so at most one entry is erased even if IDs repeat.
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)->ID == server.ID) {
      list.erase(it);
      break;
    }
  }
  // server refers into the node's connection, so the node is deleted only after its ID has been
  // used in the loop.
  ConnectionParams.SaveToFile();
  DeleteChildren(node);
  delete node;
}

void TframeObjectBrowser::btnNewDatabaseClick() {
  // Same path as the context menu's New database connection. Without a focused node that has data,
  // nothing happens.
  if (QTreeWidgetItem *node = FocusedNode()) AddNewDatabaseConnection(node);
}

void TframeObjectBrowser::mniNewDatabaseConnectionClick() {
  if (QTreeWidgetItem *node = FocusedNode()) AddNewDatabaseConnection(node);
}

// Lets the user describe a new database on the server that aNode is or belongs to, and adds a node
// for it under that server node. Nothing happens when no server is found at or above aNode, or
// when the dialog is cancelled.
void TframeObjectBrowser::AddNewDatabaseConnection(QTreeWidgetItem *aNode) {
  // Below a server, the new database goes to the server the node belongs to.
  QTreeWidgetItem *serverNode = ServerNodeOf(aNode);
  if (!serverNode) return;
  const TrdbmsConnectionParams_Server &server = CheckedConnection(*NodeData(serverNode)).Server();
  // Starts from default settings, which the dialog fills in.
  TrdbmsConnectionParams_Database settings;
  if (!ShowConnectionSettingsDialog(server, settings)) return;
  UpdateGuard guard(this);
  AddDatabaseNode(serverNode, server, &settings);
}

// Opens the connection settings form for the given entries with driver and database editable.
// Returns true only when the user accepts it.
bool TframeObjectBrowser::EditDatabaseConnection(const TrdbmsConnectionParams_Server &aServer,
                                                 const TrdbmsConnectionParams_Database &aDatabase) {
  TfrmConnectionSettings form(this);
  form.BindConnection(aServer, aDatabase, /*aIsEditableDriver=*/true, /*aIsEditableDatabase=*/true);
  return ShowModalForm(form) == QDialog::Accepted;
}

// After an accepted edit, reads the saved entry back by server ID and database ID. It then copies
// that entry into the node's connection, caption, description and object name. When the saved
// entry cannot be found, the tree keeps its old values.
void TframeObjectBrowser::mniEditDatabaseConnectionClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node || NodeData(node)->NodeType() != NT::ntDatabase) return;
  TrdbmsConnection &connection = CheckedConnection(*NodeData(node));
  if (!EditDatabaseConnection(connection.Server(), connection.Database())) return;
  TrdbmsConnectionParams_Database *saved = nullptr;
  if (!ConnectionParams.FindDatabaseByID(connection.Server().ID, connection.Database().DBID, saved) || !saved)
    return;
  UpdateGuard guard(this);
  // Copied before Assign overwrites it, so the comparison below still sees the old schema choice.
  const QStringList shownBefore = connection.Database().MetaSchemaList;
  // The open session stays; the settings take effect at the next connect.
  connection.Database().Assign(*saved, /*aAssignID=*/false);
  NodeData(node)->SetDescription(saved->FriendlyName);
  node->setText(0, saved->FriendlyName);
  NodeData(node)->SetObjectName(saved->Name);
  // The schemas ticked in the dialog are the ones the tree shows, from now on.
  if (connection.Database().MetaSchemaList != shownBefore) ShowChosenSchemas(node);
}

// Rebuilds the schema level of a database node from the connection's current schema list and keeps
// the node expanded if it was. Errors go to an error box. fLoadDepth is lowered again on both
// paths, because the catch does not rethrow.
void TframeObjectBrowser::ShowChosenSchemas(QTreeWidgetItem *aDatabaseNode) {
  TObjectBrowserNodeData *data = NodeData(aDatabaseNode);
  // A level not built yet is built with the new choice when it is first opened.
  if (!data || data->Reload || !data->Connection()) return;
  // Taken before the rebuild so the expanded state can be put back afterwards.
  const bool expanded = aDatabaseNode->isExpanded();
  ++fLoadDepth;
  try {
    // The schemas were read when the level was built: only the choice among them changed.
    fRowSet.AddDatabaseSchemas(aDatabaseNode, data->Connection()->Database().MetaSchemaList);
  } catch (const std::exception &e) {
    ShowError(ErrorText(e));
  }
  if (expanded) aDatabaseNode->setExpanded(true);
  --fLoadDepth;
}

// Adds a copy of the focused database connection under the same server node and saves it. Name and
// friendly name get a suffix built from the node's database count. Example: ListedDatabases 3 and
// name "sales" give "sales Copy 3". The node needs a parent to hold the copy.
void TframeObjectBrowser::mniCloneDatabaseConnectionClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node || NodeData(node)->NodeType() != NT::ntDatabase || !node->parent()) return;
  TrdbmsConnection &connection = CheckedConnection(*NodeData(node));
  UpdateGuard guard(this);
  std::unique_ptr<TrdbmsConnectionParams_Database> copy = connection.Database().Copy();
  const QString suffix = QStringLiteral(" Copy %1").arg(NodeData(node)->ListedDatabases);
  copy->Name += suffix;
  copy->FriendlyName += suffix;
  // The copy is recorded for the server and written out before its node is added.
  ConnectionParams.UpdateServerDatabases(connection.Server(), *copy);
  ConnectionParams.SaveToFile();
  AddDatabaseNode(node->parent(), connection.Server(), copy.get());
}

void TframeObjectBrowser::mniDisconnectDatabaseConnectionClick() {
  // No type check here: any node with data is handed on to DisconnectDatabase.
  if (QTreeWidgetItem *node = FocusedNode()) DisconnectDatabase(node);
}

// After confirmation, unregisters the database from its server and saves. It then removes the node
// together with its children.
void TframeObjectBrowser::mniRemoveDatabaseConnectionClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node || NodeData(node)->NodeType() != NT::ntDatabase) return;
  TrdbmsConnection &connection = CheckedConnection(*NodeData(node));
  if (!ShowConfirmationFmt(QStringLiteral("Remove connection to database \"%s\""), connection.Database().Name))
    return;
  UpdateGuard guard(this);
  ConnectionParams.UnregisterDatabase(connection.Server(), connection.Database());
  ConnectionParams.SaveToFile();
  DeleteChildren(node);
  delete node;
}

// ---------------------------------------------------------------- editors and viewers

void TframeObjectBrowser::mniBrowserDataClick() {
  // The handler does not check the node type. The menu offers this item only on the table and view
  // types registered above.
  if (QTreeWidgetItem *node = FocusedNode()) DoNotifyBrowseData(NodeData(node));
}

void TframeObjectBrowser::mniNewSQLEditorClick() {
  if (QTreeWidgetItem *node = FocusedNode()) DoNewSQLEditor(NodeData(node));
}

// Reads the tree's current item directly rather than through FocusedNode, so "nothing selected"
// and "a node without data" get different messages. Errors from opening the editor show as
// information, not through RunCommand.
void TframeObjectBrowser::btnNewEditorWindowClick() {
  QTreeWidgetItem *node = tlObjectBrowser->currentItem();
  if (!node) {
    ShowInformation(QStringLiteral("Please use the object browser to select an engine/database"));
    return;
  }
  try {
    TObjectBrowserNodeData *data = NodeData(node);
    if (!data)
      ShowInformation(QStringLiteral("Please select an engine/database"));
    else
      DoNewSQLEditor(data);
  } catch (const std::exception &e) {
    ShowInformation(ErrorText(e));
  }
}

// Extracts the code of the focused node. The menu shows this item only on user procedures and
// functions.
void TframeObjectBrowser::mniModifyClick() {
  if (QTreeWidgetItem *node = FocusedNode()) DoExtractObjectCode(NodeData(node));
}
