#include "frame.objectbrowser.h"

#include "frm.DataMigration.Wizard.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <exception>

#include "app.settings.h"
#include "application.dialogs.h"
#include "dbc.errors.h"
#include "dm.Images.h"
#include "frm.connection.server.h"
#include "frm.connection.settings.h"
#include "frm.modal.h"
#include "frm.parameters.h"
#include "rdbms.SQLGenerator.h"
#include "rdbms.connection.h"
#include "rdbms.connection.parameters.h"
#include "rdbms.metadata.h"

using NT = TObjectBrowserNodetype;

// Holds back the tree's painting while a level changes, so that it is repainted once.
class TframeObjectBrowser::UpdateGuard {
 public:
  explicit UpdateGuard(TframeObjectBrowser *aFrame) : fFrame(aFrame) { fFrame->BeginUpdate(); }
  ~UpdateGuard() { Release(); }
  void Release() {
    if (!fFrame) return;
    fFrame->EndUpdate();
    fFrame = nullptr;
  }

 private:
  TframeObjectBrowser *fFrame;
};

namespace {

QString ErrorText(const std::exception &aError) {
  const QString text = QString::fromUtf8(aError.what());
  return text.isEmpty() ? QStringLiteral("Unknown error") : text;
}

// The kinds whose level is read from the server when they are opened.
bool ReadsFromServer(NT aKind) {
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
  for (QTreeWidgetItem *node = aNode; node; node = node->parent()) {
    TObjectBrowserNodeData *data = NodeData(node);
    if (data && data->NodeType() == NT::ntDatabase) return AsBrowserNode(node);
  }
  return nullptr;
}

void CollapseAll(QTreeWidgetItem *aNode) {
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
    QChar key(13);
    edtSearchObjectKeyPress(key);
  });
  connect(edtSearchObjectButton, &QAction::triggered, this, [this] { edtSearchObjectPropertiesButtonClick(0); });
  // A right click makes the row under it the current one before this arrives.
  connect(tlObjectBrowser, &QWidget::customContextMenuRequested, this, [this](const QPoint &aPos) {
    pmContextMenuPopup();
    pmContextMenu->popup(tlObjectBrowser->viewport()->mapToGlobal(aPos));
  });

  ConnectionParams.SetFilename(aConnectionListFile.isEmpty() ? zyq::ProgramSideFileName(QStringLiteral(".cnn.cfg"))
                                                             : aConnectionListFile);
  fRowSet.Bind(tlObjectBrowser->invisibleRootItem());
  if (QFile::exists(ConnectionParams.Filename())) {
    // A list that cannot be read completely is reported; whatever was read is still
    // shown, and the file itself is kept (its next save leaves a ".bak").
    try {
      ConnectionParams.LoadFromFile();
    } catch (const std::exception &e) {
      ShowError(ErrorText(e));
    }
    LoadConnectionTree();
  }
  ObjectBrowserSchema().SetOnConnectionStatus(
      [this](TObjectBrowserSchema *aSender, TObjectBrowserConnectionStatus aStatus, const QString &aName) {
        ConnectionStatusChanged(aSender, aStatus, aName);
      });
}

TframeObjectBrowser::~TframeObjectBrowser() {
  ObjectBrowserSchema().SetOnConnectionStatus({});
  // The nodes close their connections as they go; they must go while the tree exists.
  tlObjectBrowser->clear();
}

void TframeObjectBrowser::LoadConnectionTree() {
  UpdateGuard guard(this);
  for (const auto &server : ConnectionParams.ServerList()) {
    TObjectBrowserTreeNode *serverNode = fRowSet.AddServer(std::make_unique<TrdbmsConnection>(*server, nullptr));
    for (const auto &database : server->Databases)
      fRowSet.AddDatabase(serverNode, NewDatabaseConnection(*server, database.get()));
  }
}

void TframeObjectBrowser::tlObjectBrowserExpanding(QTreeWidgetItem *ANode) {
  // The loader itself opens nodes again after rebuilding them: that is no new expansion.
  if (fLoadDepth > 0) return;
  LoadNodeChildren(ANode, /*aWasExpanded=*/false);
}

bool TframeObjectBrowser::ConnectNode(QTreeWidgetItem *aNode) {
  TObjectBrowserNodeData *data = NodeData(aNode);
  TrdbmsConnection *connection = data->Connection();
  const QString name = connection->ConnectionName();
  ConnectionStatusChanged(&ObjectBrowserSchema(), TObjectBrowserConnectionStatus::csConnecting, name);
  QString error;
  bool connected = false;
  try {
    connected = connection->Connect(connection->Server(), &connection->Database(), error);
  } catch (const std::exception &e) {
    error = ErrorText(e);
  }
  ConnectionStatusChanged(&ObjectBrowserSchema(),
                          connected ? TObjectBrowserConnectionStatus::csConnected
                                    : TObjectBrowserConnectionStatus::csDisconnected,
                          name);
  if (TObjectBrowserTreeNode *database = DatabaseNodeOf(aNode)) database->Changed();
  if (!connected) ShowError(error.isEmpty() ? QStringLiteral("Could not connect to the database") : error);
  return connected;
}

bool TframeObjectBrowser::LoadNodeChildren(QTreeWidgetItem *aNode, bool aWasExpanded) {
  TObjectBrowserNodeData *data = NodeData(aNode);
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

  UpdateGuard guard(this);
  ++fLoadDepth;
  QString error;
  try {
    if (fRowSet.ClearSchema(aNode, kind)) DeleteChildren(aNode);
    switch (kind) {
      case NT::ntDatabase:
        fRowSet.AddDatabaseSchemas(aNode, data->Connection()->Database().MetaSchemaList);
        break;
      case NT::ntSchema:
        fRowSet.AddSchemaAllObjects(aNode);
        break;
      case NT::ntDBTables: {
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
  } catch (const std::exception &e) {
    error = ErrorText(e);
  }
  if (aWasExpanded) aNode->setExpanded(true);
  --fLoadDepth;
  guard.Release();
  if (!error.isNull()) {
    ShowError(error);
    return false;
  }
  return true;
}

void TframeObjectBrowser::ClearFolderReload(QTreeWidgetItem *aNode, bool aValue) {
  // The walk follows first children and next siblings while they are folders; a node
  // that is not a folder ends it.
  TObjectBrowserNodeData *data = NodeData(aNode);
  if (!data || !data->IsFolder()) return;
  ClearFolderReload(aNode->child(0), aValue);
  if (QTreeWidgetItem *parent = aNode->parent()) {
    const int index = parent->indexOfChild(aNode);
    if (index >= 0 && index + 1 < parent->childCount()) ClearFolderReload(parent->child(index + 1), aValue);
  }
  data->Reload = aValue;
}

// Nothing of the node goes to the wizard: it only collects input.
void TframeObjectBrowser::mniExportDataClick() { ShowDataMigrationWizard(); }

void TframeObjectBrowser::mniRefreshDataClick() {
  QTreeWidgetItem *node = tlObjectBrowser->currentItem();
  TObjectBrowserNodeData *data = NodeData(node);
  if (!data) return;
  data->Reload = true;
  LoadNodeChildren(node, node->isExpanded());
}

void TframeObjectBrowser::DisconnectDatabase(QTreeWidgetItem *aNode) {
  TObjectBrowserNodeData *data = NodeData(aNode);
  if (!data || data->NodeType() != NT::ntDatabase || !data->Connection() || !data->Connection()->Connected()) return;
  UpdateGuard guard(this);
  const QString name = data->Connection()->ConnectionName();
  ConnectionStatusChanged(&ObjectBrowserSchema(), TObjectBrowserConnectionStatus::csDisconnecting, name);
  try {
    data->Connection()->SetConnected(false);
  } catch (const std::exception &e) {
    ShowError(ErrorText(e));
  }
  ConnectionStatusChanged(&ObjectBrowserSchema(), TObjectBrowserConnectionStatus::csDisconnected, name);
  ++fLoadDepth;
  CollapseAll(aNode);
  --fLoadDepth;
  AsBrowserNode(aNode)->Changed();
}

void TframeObjectBrowser::ApplyFilter() {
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
  const QString filter = AsciiLowerCase(edtSearchObject->text()).trimmed();
  if (filter.isEmpty()) return;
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
  if (AIndexType == TcxTreeListImageIndexType::tlitStateIndex ||
      AIndexType == TcxTreeListImageIndexType::tlitOverlayStateIndex)
    return;
  const TObjectBrowserNodeData *data = NodeData(ANode);
  if (!data) {
    AIndex = -1;
    return;
  }
  if (data->IsFolder()) {
    AIndex = ANode->isExpanded() ? oiFolderOpen : oiFolderClosed;
    return;
  }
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
  return dmImages ? dmImages->imgSQLObjectType.Icon(aIndex) : QIcon();
}

void TframeObjectBrowser::tlObjectBrowserDeletion(QTreeWidgetItem *ANode, TObjectBrowserNodeData *aData,
                                                  std::unique_ptr<TrdbmsConnection> &aOwnedConnection) {
  (void)ANode;
  if (!aData) return;
  try {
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
  if (aConnectionStatus == TObjectBrowserConnectionStatus::csConnecting)
    text = QStringLiteral("Connecting ...");
  else if (aConnectionStatus == TObjectBrowserConnectionStatus::csDisconnecting)
    text = QStringLiteral("Disconnecting ...");
  if (!fStatusPanels[0]) return;
  fStatusPanels[0]->setText(text);
  // Painted at once, without running the event loop inside the connection work.
  if (fStatusPanels[0]->isVisible()) fStatusPanels[0]->repaint();
}

void TframeObjectBrowser::BeginUpdate() {
  if (fUpdateDepth++ == 0) tlObjectBrowser->setUpdatesEnabled(false);
}

void TframeObjectBrowser::EndUpdate() {
  if (fUpdateDepth > 0 && --fUpdateDepth == 0) tlObjectBrowser->setUpdatesEnabled(true);
}

QString TframeObjectBrowser::StatusText(int aPanel) const {
  return aPanel >= 0 && aPanel < 2 && fStatusPanels[aPanel] ? fStatusPanels[aPanel]->text() : QString();
}

std::unique_ptr<TQueryEditorRequest> TframeObjectBrowser::NewRequest(const TObjectBrowserNodeData &aData) const {
  auto request = std::make_unique<TQueryEditorRequest>();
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
  for (const QString &line : aScript) content += line + QStringLiteral("\r\n");
  request->Content = content;
  FireRequest(fOnSQLGenerated, std::move(request));
}

// ---------------------------------------------------------------- tool bar and menus

namespace {

QToolButton *NewToolButton(QWidget *aParent, const char *aName, int aImage, const QString &aHint, bool aHintShown) {
  auto *button = new QToolButton(aParent);
  button->setObjectName(QLatin1String(aName));
  button->setAutoRaise(true);
  button->setFixedSize(30, 27);
  button->setCursor(Qt::PointingHandCursor);
  if (dmImages) {
    button->setIconSize(dmImages->imgToolbarObjectBrowser.Size());
    button->setIcon(dmImages->imgToolbarObjectBrowser.Icon(aImage));
  }
  button->setAccessibleName(aHint);
  if (aHintShown) button->setToolTip(aHint);
  return button;
}

// The node aLevels levels above aNode (nullptr when the tree is not that deep).
QTreeWidgetItem *NodeAbove(QTreeWidgetItem *aNode, int aLevels) {
  for (int i = 0; aNode && i < aLevels; ++i) aNode = aNode->parent();
  return aNode;
}

// The server node at or above aNode.
QTreeWidgetItem *ServerNodeOf(QTreeWidgetItem *aNode) {
  for (QTreeWidgetItem *node = aNode; node; node = node->parent()) {
    TObjectBrowserNodeData *data = NodeData(node);
    if (data && data->NodeType() == NT::ntServer) return node;
  }
  return nullptr;
}

TrdbmsConnection &CheckedConnection(const TObjectBrowserNodeData &aData) {
  if (!aData.Connection()) throw dbc::Exception("The tree node has no connection");
  return *aData.Connection();
}

TObjectBrowserNodetypes Union(TObjectBrowserNodetypes aLeft, TObjectBrowserNodetypes aRight) {
  for (int i = 0; i < ObjectBrowserNodetypeCount; ++i) {
    const auto kind = static_cast<NT>(i);
    if (aRight.Contains(kind)) aLeft.Include(kind);
  }
  return aLeft;
}

}  // namespace

void TframeObjectBrowser::CreateToolBar() {
  auto *row = new QHBoxLayout(pnlButtons);
  row->setContentsMargins(2, 1, 2, 1);
  row->setSpacing(1);
  btnNewServer = NewToolButton(pnlButtons, "btnNewServer", biNewServer, QStringLiteral("New Server"), true);
  btnNewDatabase =
      NewToolButton(pnlButtons, "btnNewDatabase", biNewDatabase, QStringLiteral("New database connection"), true);
  btnNewEditorWindow =
      NewToolButton(pnlButtons, "btnNewEditorWindow", biNewSQLEditor, QStringLiteral("New SQL Editor"), false);
  for (QToolButton *button : {btnNewServer, btnNewDatabase, btnNewEditorWindow}) row->addWidget(button);
  row->addStretch(1);
  CreateApplicationMenu(row);
  connect(btnNewServer, &QToolButton::clicked, this, [this] { RunCommand(&TframeObjectBrowser::btnNewServerClick); });
  connect(btnNewDatabase, &QToolButton::clicked, this,
          [this] { RunCommand(&TframeObjectBrowser::btnNewDatabaseClick); });
  // This command reports its own failures.
  connect(btnNewEditorWindow, &QToolButton::clicked, this, [this] { btnNewEditorWindowClick(); });
}

QAction *TframeObjectBrowser::AddMenuItem(QMenu *aMenu, const char *aName, const QString &aCaption, int aImage,
                                          void (TframeObjectBrowser::*aHandler)()) {
  QAction *item = aMenu->addAction(aCaption);
  item->setObjectName(QLatin1String(aName));
  if (aImage >= 0) item->setIcon(imContextMenu.Icon(aImage));
  if (aHandler) connect(item, &QAction::triggered, this, [this, aHandler] { RunCommand(aHandler); });
  fParentItem[item] = aMenu == pmContextMenu ? nullptr : aMenu->menuAction();
  return item;
}

QAction *TframeObjectBrowser::AddSubmenu(QMenu *aMenu, const char *aName, const QString &aCaption,
                                         QMenu *&aSubmenu) {
  aSubmenu = aMenu->addMenu(aCaption);
  aSubmenu->setObjectName(QLatin1String(aName) + QStringLiteral("Menu"));
  aSubmenu->setSeparatorsCollapsible(false);
  QAction *item = aSubmenu->menuAction();
  item->setObjectName(QLatin1String(aName));
  fParentItem[item] = aMenu == pmContextMenu ? nullptr : aMenu->menuAction();
  return item;
}

QAction *TframeObjectBrowser::AddSeparator(QMenu *aMenu, const char *aName) {
  QAction *separator = aMenu->addSeparator();
  separator->setObjectName(QLatin1String(aName));
  return separator;
}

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

  pmContextMenu = new QMenu(tlObjectBrowser);
  pmContextMenu->setObjectName(QStringLiteral("pmContextMenu"));
  // Separators stay where they are, also between hidden items.
  pmContextMenu->setSeparatorsCollapsible(false);
  QMenu *m = pmContextMenu;
  using F = TframeObjectBrowser;
  mniBrowserData = AddMenuItem(m, "mniBrowserData", QStringLiteral("Browse data ..."), 2, &F::mniBrowserDataClick);

  QMenu *sqlCode = nullptr, *select = nullptr, *insert = nullptr, *update = nullptr, *remove = nullptr,
        *table = nullptr;
  mniSQLCode = AddSubmenu(m, "mniSQLCode", QStringLiteral("SQL code"), sqlCode);
  mniSQLCode_Select = AddSubmenu(sqlCode, "mniSQLCode_Select", QStringLiteral("Select"), select);
  mniSQLCode_SelectAsterix =
      AddMenuItem(select, "mniSQLCode_SelectAsterix", QStringLiteral("Select *"), -1, &F::mniSQLCode_SelectAsterixClick);
  mniSQLCode_SelectCountAsterix = AddMenuItem(select, "mniSQLCode_SelectCountAsterix",
                                              QStringLiteral("Select count(*)"), -1,
                                              &F::mniSQLCode_SelectCountAsterixClick);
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
  // Offered on the tables folder; importing has no command yet.
  mniImportData = AddMenuItem(m, "mniImportData", QStringLiteral("Import data"), -1, nullptr);
  N1 = AddSeparator(m, "N1");
  mniRefreshData = AddMenuItem(m, "mniRefreshData", QStringLiteral("Refresh"), -1, &F::mniRefreshDataClick);

  RegisterMenuNodeTypes();
}

void TframeObjectBrowser::RunCommand(void (TframeObjectBrowser::*aHandler)()) {
  try {
    (this->*aHandler)();
  } catch (const std::exception &e) {
    ShowError(ErrorText(e));
  }
}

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
  AddMenuNodeTypes(mniSQLCode_Select, tablesAndViews);
  for (QAction *item : {mniSQLCode_SelectAsterix, mniSQLCode_SelectCountAsterix, mniSQLCode_SelectSomeFields,
                        mniSQLCode_SelectAllFields})
    AddMenuNodeTypes(item, tablesAndViews);
  for (QAction *item : {mniSQLCode_SelectSomeFieldsWhereKey, mniSQLCode_Selectallfieldswherekey})
    AddMenuNodeTypes(item, {NT::ntUsrTable, NT::ntIndex, NT::ntUsrView});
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

  AddMenuNodeTypes(mniExportData, {NT::ntDBTables, NT::ntDBViews});
  AddMenuNodeTypes(mniImportData, {NT::ntDBTables});
  AddMenuNodeTypes(mniRefreshData, {NT::ntDatabase, NT::ntSchema, NT::ntDBTables, NT::ntUsrTable, NT::ntDBViews,
                                    NT::ntUsrView, NT::ntDBProgramming});
}

void TframeObjectBrowser::AddMenuNodeTypes(QAction *aItem, TObjectBrowserNodetypes aKinds) {
  if (!aItem) return;
  auto held = FMenuNodeDict.find(aItem);
  if (held != FMenuNodeDict.end())
    held->second = Union(held->second, aKinds);
  else
    FMenuNodeDict.emplace(aItem, aKinds);
  // A submenu shows whenever something below it does.
  auto parent = fParentItem.find(aItem);
  if (parent != fParentItem.end() && parent->second && !parent->second->text().isEmpty())
    AddMenuNodeTypes(parent->second, aKinds);
}

TObjectBrowserNodetypes TframeObjectBrowser::MenuNodeTypes(QAction *aItem) const {
  auto held = FMenuNodeDict.find(aItem);
  return held == FMenuNodeDict.end() ? TObjectBrowserNodetypes() : held->second;
}

void TframeObjectBrowser::pmContextMenuPopup() {
  const TObjectBrowserNodeData *data = NodeData(tlObjectBrowser->currentItem());
  if (!data) return;
  for (const auto &[item, kinds] : FMenuNodeDict) item->setVisible(kinds.Contains(data->NodeType()));
}

QTreeWidgetItem *TframeObjectBrowser::FocusedNode() const {
  QTreeWidgetItem *node = tlObjectBrowser->currentItem();
  return NodeData(node) ? node : nullptr;
}

std::unique_ptr<TrdbmsConnection> TframeObjectBrowser::NewDatabaseConnection(
    const TrdbmsConnectionParams_Server &aServer, const TrdbmsConnectionParams_Database *aDatabase) const {
  std::unique_ptr<TrdbmsConnection> connection = CreateConnection(aServer, aDatabase);
  const TrdbmsConnectionParams_Server *listed = ConnectionParams.FindServerByID(aServer.ID);
  const TrdbmsConnectionParams_Server &databases = listed ? *listed : aServer;
  for (const auto &database : databases.Databases) connection->Server().Databases.Add(database->Clone());
  return connection;
}

std::unique_ptr<TRDBMSSQLGenerator> TframeObjectBrowser::NewSQLGenerator(TrdbmsConnection *aConnection) const {
  if (!aConnection) throw dbc::Exception("The tree node has no connection");
  auto generator = std::make_unique<TRDBMSSQLGenerator>(aConnection);
  // The generator reads the same cached model as the tree, through the same reader.
  if (TrdbmsMetaData *binder = generator->Binder()) TObjectBrowserNodeSet::BindMetadata(*binder, *aConnection);
  return generator;
}

// ---------------------------------------------------------------- server and database commands

void TframeObjectBrowser::btnNewServerClick() {
  TrdbmsConnectionParams_Server *server = nullptr;
  if (!ShowNewServerDialog(server) || !server) return;
  UpdateGuard guard(this);
  fRowSet.AddServer(std::make_unique<TrdbmsConnection>(*server, nullptr));
}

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
  for (int i = 0; i < node->childCount(); ++i)
    if (TObjectBrowserNodeData *data = NodeData(node->child(i)); data && data->Connection())
      data->Connection()->Server().Assign(*entry, /*aAssignID=*/true, /*aIncludeDatabases=*/false);
}

void TframeObjectBrowser::mniRemoveServerClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node || NodeData(node)->NodeType() != NT::ntServer) return;
  const TrdbmsConnectionParams_Server &server = CheckedConnection(*NodeData(node)).Server();
  if (!ShowConfirmationFmt(QStringLiteral("Remove server \"%s\" and all databases?"), server.Name())) return;
  UpdateGuard guard(this);
  TrdbmsServerList &list = ConnectionParams.ServerList();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if ((*it)->ID == server.ID) {
      list.erase(it);
      break;
    }
  }
  ConnectionParams.SaveToFile();
  DeleteChildren(node);
  delete node;
}

void TframeObjectBrowser::btnNewDatabaseClick() {
  if (QTreeWidgetItem *node = FocusedNode()) AddNewDatabaseConnection(node);
}

void TframeObjectBrowser::mniNewDatabaseConnectionClick() {
  if (QTreeWidgetItem *node = FocusedNode()) AddNewDatabaseConnection(node);
}

void TframeObjectBrowser::AddNewDatabaseConnection(QTreeWidgetItem *aNode) {
  // Below a server, the new database goes to the server the node belongs to.
  QTreeWidgetItem *serverNode = ServerNodeOf(aNode);
  if (!serverNode) return;
  const TrdbmsConnectionParams_Server &server = CheckedConnection(*NodeData(serverNode)).Server();
  TrdbmsConnectionParams_Database settings;
  if (!ShowConnectionSettingsDialog(server, settings)) return;
  UpdateGuard guard(this);
  fRowSet.AddDatabase(serverNode, NewDatabaseConnection(server, &settings));
}

bool TframeObjectBrowser::EditDatabaseConnection(const TrdbmsConnectionParams_Server &aServer,
                                                 const TrdbmsConnectionParams_Database &aDatabase) {
  TfrmConnectionSettings form(this);
  form.BindConnection(aServer, aDatabase, /*aIsEditableDriver=*/true, /*aIsEditableDatabase=*/true);
  return ShowModalForm(form) == QDialog::Accepted;
}

void TframeObjectBrowser::mniEditDatabaseConnectionClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node || NodeData(node)->NodeType() != NT::ntDatabase) return;
  TrdbmsConnection &connection = CheckedConnection(*NodeData(node));
  if (!EditDatabaseConnection(connection.Server(), connection.Database())) return;
  TrdbmsConnectionParams_Database *saved = nullptr;
  if (!ConnectionParams.FindDatabaseByID(connection.Server().ID, connection.Database().DBID, saved) || !saved)
    return;
  UpdateGuard guard(this);
  // The open session stays; the settings take effect at the next connect.
  connection.Database().Assign(*saved, /*aAssignID=*/false);
  NodeData(node)->SetDescription(saved->FriendlyName);
  node->setText(0, saved->FriendlyName);
  NodeData(node)->SetObjectName(saved->Name);
}

void TframeObjectBrowser::mniCloneDatabaseConnectionClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node || NodeData(node)->NodeType() != NT::ntDatabase || !node->parent()) return;
  TrdbmsConnection &connection = CheckedConnection(*NodeData(node));
  UpdateGuard guard(this);
  std::unique_ptr<TrdbmsConnectionParams_Database> copy = connection.Database().Copy();
  const QString suffix = QStringLiteral(" Copy %1").arg(connection.Server().Databases.Count());
  copy->Name += suffix;
  copy->FriendlyName += suffix;
  ConnectionParams.UpdateServerDatabases(connection.Server(), *copy);
  ConnectionParams.SaveToFile();
  fRowSet.AddDatabase(node->parent(), NewDatabaseConnection(connection.Server(), copy.get()));
}

void TframeObjectBrowser::mniDisconnectDatabaseConnectionClick() {
  if (QTreeWidgetItem *node = FocusedNode()) DisconnectDatabase(node);
}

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
  if (QTreeWidgetItem *node = FocusedNode()) DoNotifyBrowseData(NodeData(node));
}

void TframeObjectBrowser::mniNewSQLEditorClick() {
  if (QTreeWidgetItem *node = FocusedNode()) DoNewSQLEditor(NodeData(node));
}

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

void TframeObjectBrowser::mniModifyClick() {
  if (QTreeWidgetItem *node = FocusedNode()) DoExtractObjectCode(NodeData(node));
}

// ---------------------------------------------------------------- SQL code

void TframeObjectBrowser::GenerateSimpleSQL(TSimpleSQLOperation aOperation, bool aBindAgain) {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  std::unique_ptr<TRDBMSSQLGenerator> generator = NewSQLGenerator(data->Connection());
  if (aBindAgain) {
    if (TrdbmsMetaData *binder = generator->Binder())
      TObjectBrowserNodeSet::BindMetadata(*binder, CheckedConnection(*data));
  }
  QStringList script;
  ((*generator).*aOperation)(data->SchemaName(), data->ObjectName(), 0, nullptr, script);
  DoSQLGenerated(script, data);
}

void TframeObjectBrowser::mniSQLCode_SelectAsterixClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_SelectAsterix);
}

void TframeObjectBrowser::mniSQLCode_SelectCountAsterixClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_SelectCountAsterix);
}

void TframeObjectBrowser::mniSQLCode_SelectAllFieldsClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_SelectAllFields);
}

void TframeObjectBrowser::mniSQLCode_selectAllFieldswhereAllFIeldsClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_SelectAllFieldsWhereAllFields);
}

void TframeObjectBrowser::mniSQLCode_InsertintovaluesClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_Insert);
}

void TframeObjectBrowser::mniSQLCode_InsertintoselectClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_InsertSelect);
}

void TframeObjectBrowser::mniSQLCode_UpdateWhereKeyClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_UpdateWhereKey);
}

void TframeObjectBrowser::mniSQLCode_DeleteWhereKeyClick() {
  GenerateSimpleSQL(&TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKey, /*aBindAgain=*/true);
}

void TframeObjectBrowser::mniSQLCode_SelectallfieldswherekeyClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  TObjectBrowserNodeData *tableData = data;
  QStringList script;
  switch (data->NodeType()) {
    case NT::ntUsrTable:
      NewSQLGenerator(data->Connection())
          ->GenerateSQL_SelectAllFieldsWhereKey(data->SchemaName(), data->ObjectName(), 0, script);
      break;
    case NT::ntIndex: {
      tableData = NodeData(NodeAbove(node, 2));
      if (!tableData) return;
      NewSQLGenerator(tableData->Connection())
          ->GenerateSQL_SelectAllFieldsWhereIndex(tableData->SchemaName(), tableData->ObjectName(),
                                                  data->ObjectName(), 0, script);
      break;
    }
    case NT::ntUsrView:
      break;
    default:
      return;
  }
  DoSQLGenerated(script, tableData);
}

namespace {

// The model's table for a node's data; its columns are read first when the model
// holds none yet.
TRDBMSTable *TableWithColumns(TRDBMSSQLGenerator &aGenerator, const TObjectBrowserNodeData &aTableData,
                              bool aReadColumns = true) {
  TRDBMSSQLGeneratorMetaData &meta = aGenerator.MetaData();
  TRDBMSTable *table = meta.SchemaGetTable(aTableData.SchemaName(), aTableData.ObjectName(), aTableData.ScopeKind());
  if (aReadColumns && table->Columns().IsEmpty()) {
    meta.UpdateTable(aTableData.SchemaName(), aTableData.ObjectName(), aTableData.ScopeKind());
    table = meta.SchemaGetTable(aTableData.SchemaName(), aTableData.ObjectName(), aTableData.ScopeKind());
  }
  return table;
}

std::unique_ptr<TParametersValues> NewValues(const QString &aObjectNameCaption, const QString &aListCaption,
                                             QStringList *aList) {
  return TParametersValues::New(aObjectNameCaption, QString(), QString(), QString(), aListCaption, aList, QString(),
                                QString(), nullptr);
}

}  // namespace

void TframeObjectBrowser::mniSQLCode_SelectSomeFieldsClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  QStringList columns;
  std::unique_ptr<TParametersValues> values = NewValues(QString(), QStringLiteral("Columns"), &columns);
  std::unique_ptr<TRDBMSSQLGenerator> generator = NewSQLGenerator(data->Connection());
  const TRDBMSTable *table = TableWithColumns(*generator, *data);
  generator->MetaData().SchemaGetTable_Fields(table, columns);
  if (!ShowParametersDialog(QStringLiteral("Select {Fields}"), DisplayOption(dpCheckListBox), values.get())) return;
  QStringList script;
  generator->GenerateSQL_SelectClause(data->SchemaName(), data->ObjectName(), 0, &columns, nullptr, script);
  DoSQLGenerated(script, data);
}

void TframeObjectBrowser::mniSQLCode_SelectSomeFieldsWhereKeyClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  TObjectBrowserNodeData *tableData = nullptr;
  if (data->NodeType() == NT::ntUsrTable)
    tableData = data;
  else if (data->NodeType() == NT::ntIndex)
    tableData = NodeData(NodeAbove(node, 2));
  if (!tableData) return;  // a view has no key to select by

  QStringList columns, keys;
  std::unique_ptr<TParametersValues> values = NewValues(QString(), QStringLiteral("Columns"), &columns);
  std::unique_ptr<TRDBMSSQLGenerator> generator = NewSQLGenerator(tableData->Connection());
  const TRDBMSTable *table = TableWithColumns(*generator, *tableData);
  generator->MetaData().SchemaGetTable_Fields(table, columns);
  if (data == tableData)
    generator->MetaData().SchemaGetTable_PrimaryKey(table, keys);
  else
    generator->MetaData().SchemaGetTable_IndexFields(table, data->ObjectName(), keys);
  QStringList script;
  if (ShowParametersDialog(QStringLiteral("Select fields"), DisplayOption(dpCheckListBox), values.get()))
    generator->GenerateSQL_SelectClause(tableData->SchemaName(), tableData->ObjectName(), 0, &columns, &keys,
                                        script);
  if (!script.isEmpty()) DoSQLGenerated(script, tableData);
}

void TframeObjectBrowser::mniSQLCode_TableAddColumnClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  TObjectBrowserNodeData *tableData = data->NodeType() == NT::ntColumns ? NodeData(node->parent()) : data;
  if (!tableData) return;
  QStringList script;
  NewSQLGenerator(tableData->Connection())
      ->GenerateSQL_AltertableAddColumn(tableData->SchemaName(), tableData->ObjectName(), 0,
                                        QStringLiteral("{NewColumn}"), QStringLiteral("{DataType}"), script);
  DoSQLGenerated(script, tableData);
}

void TframeObjectBrowser::mniSQLCode_TableDropColumnClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  TObjectBrowserNodeData *tableData = NodeData(NodeAbove(node, 2));
  if (!tableData) return;
  QStringList script;
  NewSQLGenerator(tableData->Connection())
      ->GenerateSQL_AltertableDropColumn(tableData->SchemaName(), tableData->ObjectName(), 0, data->ObjectName(),
                                         script);
  DoSQLGenerated(script, data);
}

void TframeObjectBrowser::mniSQLCode_TableDropIndexClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  TObjectBrowserNodeData *tableData = NodeData(NodeAbove(node, 2));
  if (!tableData) return;
  QStringList script;
  NewSQLGenerator(tableData->Connection())
      ->GenerateSQL_DropIndex(tableData->SchemaName(), tableData->ObjectName(), 0, data->ObjectName(), script);
  DoSQLGenerated(script, data);
}

void TframeObjectBrowser::mniSQLCode_TableAddIndexClick() { GenerateIndexSQL(false); }

void TframeObjectBrowser::mniSQLCode_TableAddUniqueIndexClick() { GenerateIndexSQL(true); }

void TframeObjectBrowser::GenerateIndexSQL(bool aUnique) {
  QStringList columns;
  std::unique_ptr<TParametersValues> values =
      NewValues(aUnique ? QStringLiteral("Unique index name") : QStringLiteral("Index name"),
                QStringLiteral("Select columns"), &columns);
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *tableData = nullptr;
  int shown = 0;
  if (NodeData(node)->NodeType() == NT::ntIndexes) {
    tableData = NodeData(node->parent());
    shown = node->childCount();
  } else if (NodeData(node)->NodeType() == NT::ntUsrTable) {
    tableData = NodeData(node);
  }
  if (!tableData) return;
  std::unique_ptr<TRDBMSSQLGenerator> generator = NewSQLGenerator(tableData->Connection());
  const TRDBMSTable *table = TableWithColumns(*generator, *tableData);
  generator->MetaData().SchemaGetTable_Fields(table, columns);
  values->Objectname =
      FormatText(aUnique ? QStringLiteral("ux_%s_%.2d") : QStringLiteral("ix_%s_%.2d"), table->ObjectName(), shown);
  if (!ShowParametersDialog(aUnique ? QStringLiteral("Create unique index") : QStringLiteral("Create Index"),
                            DisplayOption(dpObjectName) | DisplayOption(dpCheckListBox), values.get()))
    return;
  QStringList script;
  generator->GenerateSQL_CreateIndex(tableData->SchemaName(), tableData->ObjectName(), 0, aUnique,
                                     values->Objectname, columns, script);
  DoSQLGenerated(script, tableData);
}

void TframeObjectBrowser::mniSQLCode_TableAddPrimaryKeyClick() {
  QStringList columns;
  std::unique_ptr<TParametersValues> values =
      NewValues(QStringLiteral("Add primary key"), QStringLiteral("Select columns"), &columns);
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  TObjectBrowserNodeData *tableData = data->NodeType() == NT::ntPrimaryKey ? NodeData(node->parent()) : data;
  if (!tableData) return;
  std::unique_ptr<TRDBMSSQLGenerator> generator = NewSQLGenerator(data->Connection());
  // Unlike the index commands the key's columns were never read first; reading them
  // when the model holds none spares the user an empty list on an unopened table.
  const TRDBMSTable *table = TableWithColumns(*generator, *tableData);
  generator->MetaData().SchemaGetTable_Fields(table, columns);
  values->Objectname = FormatText(QStringLiteral("pk_%s"), table->ObjectName());
  if (!ShowParametersDialog(QStringLiteral("Create primary key"),
                            DisplayOption(dpObjectName) | DisplayOption(dpCheckListBox), values.get()))
    return;
  QStringList script;
  generator->GenerateSQL_AlterTableAddPrimaryKey(tableData->SchemaName(), tableData->ObjectName(), 0, false,
                                                 values->Objectname, columns, script);
  DoSQLGenerated(script, data);
}

void TframeObjectBrowser::mniSQLCode_TableDropPrimaryKeyClick() {
  QTreeWidgetItem *node = FocusedNode();
  if (!node) return;
  TObjectBrowserNodeData *data = NodeData(node);
  QTreeWidgetItem *tableNode = nullptr;
  switch (data->NodeType()) {
    case NT::ntUsrTable:
      tableNode = node;
      break;
    case NT::ntPrimaryKey:
      tableNode = node->parent();
      break;
    case NT::ntConstraintName:
      tableNode = NodeAbove(node, 2);
      break;
    default:
      return;
  }
  TObjectBrowserNodeData *tableData = NodeData(tableNode);
  if (!tableData) return;
  // Building the table's level replaces the nodes below it, the focused one among
  // them: what the text needs of it is kept aside first.
  TObjectBrowserNodeData focused;
  focused.Assign(*data);
  if (tableData->Reload) {
    UpdateGuard guard(this);
    fRowSet.AddUserTableAllObjects(tableNode);
    tableData->Reload = false;
  }
  std::unique_ptr<TRDBMSSQLGenerator> generator = NewSQLGenerator(tableData->Connection());
  const TRDBMSTable *table = generator->MetaData().SchemaGetTable(tableData->SchemaName(), tableData->ObjectName(),
                                                                   tableData->ScopeKind());
  QString constraint;
  if (const TRDBMSIndexObject *key = table->PrimaryKey().IsEmpty() ? nullptr : table->PrimaryKey().First())
    // The key is dropped as a constraint, by the constraint's own name where the
    // engine names it apart from the key's index.
    constraint = key->ObjectDescription().isEmpty() ? key->ObjectName() : key->ObjectDescription();
  QStringList script;
  generator->GenerateSQL_AlterTableDropConstraint(focused.SchemaName(), tableData->ObjectName(), 0, constraint,
                                                  script);
  DoSQLGenerated(script, &focused);
}
