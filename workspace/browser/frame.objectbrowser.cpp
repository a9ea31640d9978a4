/*
 * Implements the object-browser frame: it builds the pane's widgets, loads the saved connection
 * list into server and database nodes, and fills the tree lazily as nodes are expanded. An
 * expansion goes to LoadNodeChildren, which opens the node's database connection when needed,
 * empties the node's part of the cached model through fRowSet.ClearSchema and calls the builder
 * for the node's kind. fLoadDepth counts the loader's own expand and collapse calls, and
 * tlObjectBrowserExpanding ignores expansions while it is raised. UpdateGuard pairs with the
 * nesting BeginUpdate and EndUpdate to hold back painting. Status changes go to the first
 * status-bar panel, and the Do... methods turn a node's data into requests for the frame's events.
 */
#include "browser/frame.objectbrowser.h"

#include <algorithm>

#include "transferwindows/frm.DataMigration.Wizard.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <exception>

#include "app/app.settings.h"
#include "app/application.dialogs.h"
#include "browser/frame.objectbrowser.internal.h"
#include "connection/rdbms.connection.parameters.h"
#include "looks/dm.Images.h"
#include "messaging/msg.qt.h"

using namespace objectbrowser;

namespace {

// The kinds whose level is read from the server when they are opened.
bool ReadsFromServer(NT aKind) {
  // Only these kinds need an open connection before their level is built. ntSchema is not among
  // them because its level is three folders and reads nothing.
  switch (aKind) {
    case NT::ntDatabase:
    case NT::ntDBTables:
    case NT::ntUsrTable:
    case NT::ntDBViews:
    case NT::ntUsrView:
    case NT::ntDBProgramming:
    case NT::ntDBProgrammingProcedures:
    case NT::ntDBProgrammingFunctions:
      return true;
    default:
      return false;
  }
}

// The database node at or above aNode.
TObjectBrowserTreeNode *DatabaseNodeOf(QTreeWidgetItem *aNode) {
  // Walks up through the parents. Nodes without data, such as the root, are passed over. The
  // result is nullptr for a server node and for anything not under a database.
  for (QTreeWidgetItem *node = aNode; node; node = node->parent()) {
    TObjectBrowserNodeData *data = NodeData(node);
    if (data && data->NodeType() == NT::ntDatabase) return AsBrowserNode(node);
  }
  return nullptr;
}

void CollapseAll(QTreeWidgetItem *aNode) {
  // Collapses every descendant, not only the visible ones, so a node opened later shows its
  // children closed.
  for (int i = 0; i < aNode->childCount(); ++i) CollapseAll(aNode->child(i));
  aNode->setExpanded(false);
}

}  // namespace

TframeObjectBrowser::TframeObjectBrowser(QWidget *aParent, const QString &aConnectionListFile) : QWidget(aParent) {
  setObjectName(QStringLiteral("frameObjectBrowser"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pnlButtons = new QWidget(this);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  pnlButtons->setFixedHeight(30);
  layout->addWidget(pnlButtons);
  // The tool bar is built into pnlButtons, so the panel must exist first.
  CreateToolBar();

  edtSearchObject = new QLineEdit(this);
  edtSearchObject->setObjectName(QStringLiteral("edtSearchObject"));
  edtSearchObject->setPlaceholderText(QStringLiteral("Filter object name"));
  edtSearchObjectButton = edtSearchObject->addAction(
      style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
  edtSearchObjectButton->setObjectName(QStringLiteral("edtSearchObjectButton"));
  layout->addWidget(edtSearchObject);

  tlObjectBrowser = new QTreeWidget(this);
  tlObjectBrowser->setObjectName(QStringLiteral("tlObjectBrowser"));
  tlObjectBrowser->setColumnCount(1);
  tlObjectBrowser->setHeaderHidden(true);
  tlObjectBrowser->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tlObjectBrowser->setIconSize(QSize(16, 16));
  tlObjectBrowser->setUniformRowHeights(true);
  tlObjectBrowser->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(tlObjectBrowser, 1);
  CreateContextMenu();

  sbObjectBrowser = new QStatusBar(this);
  sbObjectBrowser->setObjectName(QStringLiteral("sbObjectBrowser"));
  sbObjectBrowser->setFixedHeight(20);
  sbObjectBrowser->setSizeGripEnabled(false);
  // Panel 0 shows the connection status; it keeps its natural width of at least 200 and has no
  // stretch. Panel 1 has a stretch of 1 and takes all the remaining width.
  for (int i = 0; i < 2; ++i) {
    fStatusPanels[i] = new QLabel(sbObjectBrowser);
    fStatusPanels[i]->setObjectName(QStringLiteral("sbObjectBrowserPanel%1").arg(i));
    sbObjectBrowser->addWidget(fStatusPanels[i], i == 0 ? 0 : 1);
  }
  fStatusPanels[0]->setMinimumWidth(200);
  layout->addWidget(sbObjectBrowser);

  connect(tlObjectBrowser, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem *aNode) { tlObjectBrowserExpanding(aNode); });
  connect(edtSearchObject, &QLineEdit::returnPressed, this, [this] {
    // Enter is passed on as character 13, the key edtSearchObjectKeyPress tests for.
    QChar key(13);
    edtSearchObjectKeyPress(key);
  });
  // Index 0 is the glyph button's index, the one edtSearchObjectPropertiesButtonClick filters on.
  connect(edtSearchObjectButton, &QAction::triggered, this, [this] { edtSearchObjectPropertiesButtonClick(0); });
  // A right click makes the row under it the current one before this arrives.
  connect(tlObjectBrowser, &QWidget::customContextMenuRequested, this, [this](const QPoint &aPos) {
    pmContextMenuPopup();
    // A node with no command (a placeholder, a folder of system tables) gets no menu
    // rather than an empty one.
    const QList<QAction *> items = pmContextMenu->actions();
    if (std::any_of(items.begin(), items.end(), [](QAction *a) { return !a->isSeparator() && a->isVisible(); }))
      pmContextMenu->popup(tlObjectBrowser->viewport()->mapToGlobal(aPos));
  });

  ConnectionParams.SetFilename(aConnectionListFile.isEmpty() ? zyq::ProgramSideFileName(QStringLiteral(".cnn.cfg"))
                                                             : aConnectionListFile);
  // Every top-level node is added under the tree's invisible root, so the row set is bound before
  // LoadConnectionTree adds servers.
  fRowSet.Bind(tlObjectBrowser->invisibleRootItem());
  if (QFile::exists(ConnectionParams.Filename())) {
    // A list that cannot be read completely is reported; whatever was read is still
    // shown, and the file itself is kept (its next save leaves a ".bak").
    zyq::LoadKeptList(QStringLiteral("The connection list"), ConnectionParams.Filename(), [] {
      ConnectionParams.LoadFromFile();
      return ConnectionParams.LoadProblems();
    });
    // The tree is built only when the file exists; a missing file leaves an empty tree and reports
    // nothing.
    LoadConnectionTree();
  }
  // Status events of the schema go to the status bar. The handler captures this, so the destructor
  // clears it again.
  ObjectBrowserSchema().SetOnConnectionStatus(
      [this](TObjectBrowserSchema *aSender, TObjectBrowserConnectionStatus aStatus, const QString &aName) {
        ConnectionStatusChanged(aSender, aStatus, aName);
      });
  // The window receives queued messages such as transfer answers and passes them to HandleMessage.
  fWindow = std::make_unique<msg::QtWindow>([this](msg::Message &aMessage) { HandleMessage(aMessage); });
}

TframeObjectBrowser::~TframeObjectBrowser() {
  fWindow.reset();  // answers still queued for the frame are freed with its window
  // The status handler captures this, so it is removed before the frame goes.
  ObjectBrowserSchema().SetOnConnectionStatus({});
  // The nodes close their connections as they go; they must go while the tree exists.
  tlObjectBrowser->clear();
}

void TframeObjectBrowser::LoadConnectionTree() {
  // Painting is held back for the whole build. Each server node gets its own connection made from
  // the saved settings. Each of its database nodes records the server's database count from the
  // list.
  UpdateGuard guard(this);
  for (const auto &server : ConnectionParams.ServerList()) {
    TObjectBrowserTreeNode *serverNode = fRowSet.AddServer(std::make_unique<TrdbmsConnection>(*server, nullptr));
    for (const auto &database : server->Databases)
      AddDatabaseNode(serverNode, *server, database.get(), server->Databases.Count());
  }
}

void TframeObjectBrowser::tlObjectBrowserExpanding(QTreeWidgetItem *ANode) {
  // The loader itself opens nodes again after rebuilding them: that is no new expansion.
  if (fLoadDepth > 0) return;
  // False because the node was closed before this expansion. The loader leaves the node as the
  // tree set it instead of forcing it open again.
  LoadNodeChildren(ANode, /*aWasExpanded=*/false);
}

bool TframeObjectBrowser::ConnectNode(QTreeWidgetItem *aNode) {
  // Needs aNode to have data and a connection; LoadNodeChildren checks both before calling.
  TObjectBrowserNodeData *data = NodeData(aNode);
  TrdbmsConnection *connection = data->Connection();
  const QString name = connection->ConnectionName();
  // csConnecting is painted at once in the status panel, so the text is visible while Connect
  // blocks.
  ConnectionStatusChanged(&ObjectBrowserSchema(), TObjectBrowserConnectionStatus::csConnecting, name);
  QString error;
  bool connected = false;
  try {
    // An exception is turned into error text, so the status below always ends at connected or
    // disconnected.
    connected = connection->Connect(connection->Server(), &connection->Database(), error);
  } catch (const std::exception &e) {
    error = ErrorText(e);
  }
  ConnectionStatusChanged(&ObjectBrowserSchema(),
                          connected ? TObjectBrowserConnectionStatus::csConnected
                                    : TObjectBrowserConnectionStatus::csDisconnected,
                          name);
  // The database node's image is asked for again, so it follows the new connection state.
  if (TObjectBrowserTreeNode *database = DatabaseNodeOf(aNode)) database->Changed();
  if (!connected) ShowError(error.isEmpty() ? QStringLiteral("Could not connect to the database") : error);
  return connected;
}

bool TframeObjectBrowser::LoadNodeChildren(QTreeWidgetItem *aNode, bool aWasExpanded) {
  TObjectBrowserNodeData *data = NodeData(aNode);
  // The root, items without data and levels already built (Reload false) need nothing, and the
  // result is true without any read.
  if (!data || !data->Reload) return true;
  const NT kind = data->NodeType();

  // The level is read through the node's database connection: it is opened first when
  // it is closed (first expansion, or after "Disconnect"). A failed connect reads
  // nothing; the node closes again with its placeholder, ready for another try.
  if (ReadsFromServer(kind) && data->Connection() && !data->Connection()->Connected()) {
    if (!ConnectNode(aNode)) {
      ++fLoadDepth;
      aNode->setExpanded(false);
      --fLoadDepth;
      return false;
    }
  }

  // Painting is held back and fLoadDepth raised for the whole rebuild. Both are undone after the
  // catch blocks, so they are undone on every path that returns normally.
  UpdateGuard guard(this);
  ++fLoadDepth;
  QString error;
  bool serverLost = false;
  try {
    // The old children are deleted only when ClearSchema says they must be.
    if (fRowSet.ClearSchema(aNode, kind)) DeleteChildren(aNode);
    switch (kind) {
      case NT::ntDatabase:
        // The MetaSchemaList of the database settings decides which schemas appear, with letter
        // case ignored.
        fRowSet.AddDatabaseSchemas(aNode, data->Connection()->Database().MetaSchemaList);
        break;
      case NT::ntSchema:
        fRowSet.AddSchemaAllObjects(aNode);
        break;
      case NT::ntDBTables: {
        // User tables go directly under the folder; the system-table folder comes back. The folder
        // itself and the system folder, with the folders after it, are marked built, so opening
        // the folder again reads nothing until Refresh sets Reload.
        fRowSet.AddUserTableList(aNode);
        TObjectBrowserTreeNode *system = fRowSet.AddSystemTableList(aNode);
        data->Reload = false;
        ClearFolderReload(system, false);
        break;
      }
      case NT::ntUsrTable:
        fRowSet.AddUserTableAllObjects(aNode);
        break;
      case NT::ntDBViews: {
        fRowSet.AddUserViewList(aNode);
        TObjectBrowserTreeNode *system = fRowSet.AddSystemViewList(aNode);
        data->Reload = false;
        ClearFolderReload(system, false);
        break;
      }
      case NT::ntUsrView:
        fRowSet.AddUserViewAllObjects(aNode);
        break;
      case NT::ntDBProgramming: {
        // When a "Procedures" folder was made, system procedures go inside it; otherwise they go
        // straight under Programming. Functions are handled the same way.
        QTreeWidgetItem *procedures = fRowSet.AddUserProcedures(aNode);
        if (!procedures) procedures = aNode;
        fRowSet.AddSystemProcedures(procedures);
        QTreeWidgetItem *functions = fRowSet.AddUserFunctions(aNode);
        if (!functions) functions = aNode;
        fRowSet.AddSystemFunctions(functions);
        fRowSet.AddPackages(aNode);
        fRowSet.AddUserSequenceList(aNode);
        data->Reload = false;
        // Marks "Procedures" and every folder after it as built.
        ClearFolderReload(procedures, false);
        break;
      }
      case NT::ntDBProgrammingProcedures:
        fRowSet.AddUserProcedures(aNode);
        break;
      case NT::ntDBProgrammingFunctions:
        fRowSet.AddUserFunctions(aNode);
        break;
      default:
        break;
    }
  } catch (const dbc::Error &e) {
    error = ErrorText(e);
    serverLost = e.kind() == dbc::ErrorKind::ServerGone;
  } catch (const std::exception &e) {
    error = ErrorText(e);
  }
  // The node is opened again after its children were replaced. This happens while fLoadDepth is
  // still raised, so it starts no second load.
  if (aWasExpanded) aNode->setExpanded(true);
  --fLoadDepth;
  // Painting resumes before the error box, because updates must not be held across a modal dialog.
  guard.Release();
  if (!error.isNull()) {
    // A server that went silent or away has taken the session with it: the database
    // is closed, so opening the node again connects afresh.
    if (serverLost) LeaveLostServer(aNode);
    ShowError(error);
    return false;
  }
  return true;
}

void TframeObjectBrowser::LeaveLostServer(QTreeWidgetItem *aNode) {
  // The collapse happens under a raised fLoadDepth, then the placeholder is restored, then the
  // database is closed. DisconnectDatabase returns at once when the connection is already closed.
  ++fLoadDepth;
  aNode->setExpanded(false);
  --fLoadDepth;
  // A level deleted before its read failed leaves a node without its expand button.
  TObjectBrowserNodeSet::KeepExpandable(aNode);
  if (QTreeWidgetItem *database = DatabaseNodeOf(aNode)) DisconnectDatabase(database);
}

void TframeObjectBrowser::ClearFolderReload(QTreeWidgetItem *aNode, bool aValue) {
  // The walk follows first children and next siblings while they are folders; a node
  // that is not a folder ends it.
  TObjectBrowserNodeData *data = NodeData(aNode);
  if (!data || !data->IsFolder()) return;
  // Example: with the siblings folder A, folder B and table C, a call on A sets A and B, and C
  // stops the walk. The first child of each folder is tried as well, so the folders at the start
  // of a folder's children are set too.
  ClearFolderReload(aNode->child(0), aValue);
  if (QTreeWidgetItem *parent = aNode->parent()) {
    const int index = parent->indexOfChild(aNode);
    if (index >= 0 && index + 1 < parent->childCount()) ClearFolderReload(parent->child(index + 1), aValue);
  }
  data->Reload = aValue;
}

// Nothing of the node goes to the wizard: it only collects input.
void TframeObjectBrowser::mniExportDataClick() { ShowDataMigrationWizard(); }

void TframeObjectBrowser::mniGenerateScriptClick() {
  // The focused item may be missing or carry no data; the handler then receives nullptr.
  if (fOnGenerateScript) fOnGenerateScript(this, NodeData(tlObjectBrowser->currentItem()));
}

void TframeObjectBrowser::mniRefreshDataClick() {
  QTreeWidgetItem *node = tlObjectBrowser->currentItem();
  TObjectBrowserNodeData *data = NodeData(node);
  if (!data) return;
  // Reload is set first so that the loader rebuilds even a level that was already built. Passing
  // the node's current expansion keeps an open node open after its children are replaced.
  data->Reload = true;
  LoadNodeChildren(node, node->isExpanded());
}

void TframeObjectBrowser::DisconnectDatabase(QTreeWidgetItem *aNode) {
  TObjectBrowserNodeData *data = NodeData(aNode);
  // Only a connected database node is acted on; any other node, or a closed connection, returns at
  // once.
  if (!data || data->NodeType() != NT::ntDatabase || !data->Connection() || !data->Connection()->Connected()) return;
  UpdateGuard guard(this);
  const QString name = data->Connection()->ConnectionName();
  ConnectionStatusChanged(&ObjectBrowserSchema(), TObjectBrowserConnectionStatus::csDisconnecting, name);
  // An error while closing is shown, but the status still ends at disconnected and the node is
  // still collapsed.
  try {
    data->Connection()->SetConnected(false);
  } catch (const std::exception &e) {
    ShowError(ErrorText(e));
  }
  ConnectionStatusChanged(&ObjectBrowserSchema(), TObjectBrowserConnectionStatus::csDisconnected, name);
  ++fLoadDepth;
  CollapseAll(aNode);
  --fLoadDepth;
  // The view asks for the image again, which now shows the closed database.
  AsBrowserNode(aNode)->Changed();
}

void TframeObjectBrowser::ApplyFilter() {
  // Every item is visited, hidden or not, so a new filter can show again the nodes an earlier one
  // hid. The Accept flag is not used.
  for (QTreeWidgetItemIterator it(tlObjectBrowser); *it; ++it) {
    bool accept = true;
    tlObjectBrowserFilterNode(*it, accept);
  }
}

void TframeObjectBrowser::tlObjectBrowserFilterNode(QTreeWidgetItem *ANode, bool &Accept) {
  (void)Accept;  // the node's own visibility decides
  ANode->setHidden(false);
  TObjectBrowserNodeData *data = NodeData(ANode);
  if (!data) return;
  // The filter is trimmed and lowercased for ASCII letters only. Example: " Ord " becomes "ord",
  // which matches a table described as "ORDERS".
  const QString filter = AsciiLowerCase(edtSearchObject->text()).trimmed();
  // Every node was made visible just above, so an empty box followed by Enter shows the whole
  // tree.
  if (filter.isEmpty()) return;
  // Only user tables, views, procedures and functions can be hidden; folders and system objects
  // always stay visible.
  switch (data->NodeType()) {
    case NT::ntUsrTable:
    case NT::ntUsrView:
    case NT::ntDBProgrammingUsrProcedure:
    case NT::ntDBProgrammingUsrFunction:
      ANode->setHidden(!AsciiLowerCase(data->Description()).contains(filter));
      break;
    default:
      break;
  }
}

void TframeObjectBrowser::edtSearchObjectKeyPress(QChar &Key) {
  if (Key == QChar(13)) ApplyFilter();
}

void TframeObjectBrowser::edtSearchObjectPropertiesButtonClick(int AButtonIndex) {
  if (AButtonIndex == 0) ApplyFilter();
}

void TframeObjectBrowser::tlObjectBrowserGetNodeImageIndex(const QTreeWidgetItem *ANode,
                                                           TcxTreeListImageIndexType AIndexType, int &AIndex) {
  // State and overlay images leave AIndex untouched; the plain and selected images get the same
  // index.
  if (AIndexType == TcxTreeListImageIndexType::tlitStateIndex ||
      AIndexType == TcxTreeListImageIndexType::tlitOverlayStateIndex)
    return;
  const TObjectBrowserNodeData *data = NodeData(ANode);
  // A node without data gets -1, which means no picture.
  if (!data) {
    AIndex = -1;
    return;
  }
  if (data->IsFolder()) {
    AIndex = ANode->isExpanded() ? oiFolderOpen : oiFolderClosed;
    return;
  }
  // A user routine without a connection, or whose stored state is neither valid nor invalid, shows
  // the plain routine image. The state is looked up by connection name, schema name and object
  // name in the skMy scope.
  auto routineState = [&](TRDBMSParameterObjectKind aKind) {
    if (!data->Connection()) return oiRoutine;
    switch (ObjectBrowserSchema().GetStoredMethodState(data->Connection()->ConnectionName(), data->SchemaName(),
                                                       data->ObjectName(), TRDBMSScopeKind::skMy, aKind)) {
      case TRDBMSParameterObjectState::osValid:
        return oiRoutineValid;
      case TRDBMSParameterObjectState::osInvalid:
        return oiRoutineInvalid;
      default:
        return oiRoutine;
    }
  };
  switch (data->NodeType()) {
    case NT::ntServer:
      AIndex = oiServer;
      break;
    case NT::ntDatabase:
      // A database shows its connected image only while its connection is open.
      AIndex = data->Connection() && data->Connection()->Connected() ? oiDatabaseConnected : oiDatabase;
      break;
    case NT::ntSysTable:
    case NT::ntUsrTable:
      AIndex = oiTable;
      break;
    case NT::ntSysView:
    case NT::ntUsrView:
      AIndex = oiView;
      break;
    case NT::ntColumn:
    case NT::ntIndexColumn:
      AIndex = oiColumn;
      break;
    case NT::ntColumnPK:
      AIndex = oiColumnPK;
      break;
    case NT::ntIndex:
    case NT::ntConstraintName:
      AIndex = oiIndex;
      break;
    case NT::ntDBProgrammingSysProcedure:
    case NT::ntDBProgrammingSysFunction:
      AIndex = oiRoutine;
      break;
    case NT::ntDBProgrammingUsrProcedure:
      AIndex = routineState(TRDBMSParameterObjectKind::okSQLProcedure);
      break;
    case NT::ntDBProgrammingUsrFunction:
      AIndex = routineState(TRDBMSParameterObjectKind::okSQLFunction);
      break;
    case NT::ntDBProgrammingSequence:
      AIndex = oiSequence;
      break;
    case NT::ntDBProgrammingPackage:
      AIndex = oiPackage;
      break;
    default:
      AIndex = -1;
      break;
  }
}

QIcon TframeObjectBrowser::NodeImage(int aIndex) {
  // Without the image module every index gives an empty icon.
  return dmImages ? dmImages->imgSQLObjectType.Icon(aIndex) : QIcon();
}

void TframeObjectBrowser::tlObjectBrowserDeletion(QTreeWidgetItem *ANode, TObjectBrowserNodeData *aData,
                                                  std::unique_ptr<TrdbmsConnection> &aOwnedConnection) {
  (void)ANode;
  if (!aData) return;
  try {
    // Only a database node closes its connection before freeing it; a server node's connection is
    // freed without being closed. The reset comes after the catch, so a std::exception while
    // closing still leads to the connection being freed.
    if (aData->NodeType() == NT::ntDatabase && aOwnedConnection && aOwnedConnection->Connected())
      aOwnedConnection->SetConnected(false);
  } catch (const std::exception &e) {
    ShowMessageDialog(QStringLiteral("Error in tlObjectBrowserDeletion:") + ErrorText(e), mtCustom,
                      MsgDlgButton(mbOK), {});
  }
  aOwnedConnection.reset();
}

void TframeObjectBrowser::ConnectionStatusChanged(TObjectBrowserSchema *aSender,
                                                  TObjectBrowserConnectionStatus aConnectionStatus,
                                                  const QString &aConnectionName) {
  (void)aSender;
  (void)aConnectionName;
  QString text;
  // Only the two in-between states have text; connected and disconnected clear the panel.
  if (aConnectionStatus == TObjectBrowserConnectionStatus::csConnecting)
    text = QStringLiteral("Connecting ...");
  else if (aConnectionStatus == TObjectBrowserConnectionStatus::csDisconnecting)
    text = QStringLiteral("Disconnecting ...");
  // The check covers calls made before the status panels exist.
  if (!fStatusPanels[0]) return;
  fStatusPanels[0]->setText(text);
  // Painted at once, without running the event loop inside the connection work.
  if (fStatusPanels[0]->isVisible()) fStatusPanels[0]->repaint();
}

void TframeObjectBrowser::BeginUpdate() {
  // Only the outermost BeginUpdate stops painting, and only the matching outermost EndUpdate
  // starts it again. Example: Begin, Begin, End leaves updates off at depth 1. An EndUpdate at
  // depth 0 is ignored.
  if (fUpdateDepth++ == 0) tlObjectBrowser->setUpdatesEnabled(false);
}

void TframeObjectBrowser::EndUpdate() {
  if (fUpdateDepth > 0 && --fUpdateDepth == 0) tlObjectBrowser->setUpdatesEnabled(true);
}

QString TframeObjectBrowser::StatusText(int aPanel) const {
  // A panel outside 0..1, or one not made yet, gives a null string.
  return aPanel >= 0 && aPanel < 2 && fStatusPanels[aPanel] ? fStatusPanels[aPanel]->text() : QString();
}

std::unique_ptr<TQueryEditorRequest> TframeObjectBrowser::NewRequest(const TObjectBrowserNodeData &aData) const {
  auto request = std::make_unique<TQueryEditorRequest>();
  // A node without a connection gets only its schema, object name and scope. Otherwise the server
  // settings are copied with their IDs but without their database list, and the database settings
  // are copied with their IDs.
  if (TrdbmsConnection *connection = aData.Connection()) {
    request->Server->Assign(connection->Server(), /*aAssignID=*/true, /*aIncludeDatabases=*/false);
    request->Database->Assign(connection->Database(), /*aAssignID=*/true);
  }
  request->ObjectSchemaName = aData.SchemaName();
  request->ObjectName = aData.ObjectName();
  request->ObjectScopeKind = aData.ScopeKind();
  return request;
}

void TframeObjectBrowser::FireRequest(const TNotifyQueryEditorRequest &aEvent,
                                      std::unique_ptr<TQueryEditorRequest> aRequest) {
  // The request is the frame's: it goes when the event returns or raises.
  aEvent(this, aRequest.get());
}

void TframeObjectBrowser::DoNotifyBrowseData(TObjectBrowserNodeData *aData) {
  // The node's own data goes out; the receiver must neither keep nor free it.
  if (fOnNotifyBrowseData && aData) fOnNotifyBrowseData(this, aData);
}

void TframeObjectBrowser::DoNewSQLEditor(TObjectBrowserNodeData *aData) {
  if (!fOnNewSQLEditor || !aData) return;
  auto request = NewRequest(*aData);
  request->ContentType = TQueryEditorRequestContentType::ctFilename;
  request->Content.clear();
  FireRequest(fOnNewSQLEditor, std::move(request));
}

void TframeObjectBrowser::DoExtractObjectCode(TObjectBrowserNodeData *aData) {
  if (!fOnExtractObjectCode || !aData) return;
  auto request = NewRequest(*aData);
  request->ContentType = TQueryEditorRequestContentType::ctObjectCode;
  // Only user procedures and functions set ObjectType; any other node leaves it as the new request
  // has it.
  if (aData->NodeType() == NT::ntDBProgrammingUsrProcedure)
    request->ObjectType = TSQLObjectType::otProcedure;
  else if (aData->NodeType() == NT::ntDBProgrammingUsrFunction)
    request->ObjectType = TSQLObjectType::otFunction;
  FireRequest(fOnExtractObjectCode, std::move(request));
}

void TframeObjectBrowser::DoSQLGenerated(const QStringList &aScript, TObjectBrowserNodeData *aData) {
  if (!fOnSQLGenerated || !aData) return;
  auto request = NewRequest(*aData);
  request->ContentType = TQueryEditorRequestContentType::ctScript;
  QString content;
  // Each line, the last included, is followed by CRLF. Example: {"SELECT *", "FROM T"} gives
  // "SELECT *\r\nFROM T\r\n".
  for (const QString &line : aScript) content += line + QStringLiteral("\r\n");
  request->Content = content;
  FireRequest(fOnSQLGenerated, std::move(request));
}
