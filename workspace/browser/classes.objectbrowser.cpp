/*
 * Builds and rebuilds the object browser's tree, one level at a time, from a cached metadata model
 * of each connection's database. Each node is a QTreeWidgetItem subclass carrying a
 * TObjectBrowserNodeData that holds its kind, object type, scope, schema, object name and the
 * connection it reads through. Server and database nodes own their connection and free it after
 * their children are gone. A level is built by binding a LevelBinder to the node's connection,
 * refreshing the model from the server when the node's Reload flag is set, and then walking the
 * model to attach child nodes. Nodes not yet built get a single placeholder child so the tree
 * shows them as expandable; the builders for schemas and for table or view contents delete that
 * placeholder before adding real children.
 */
#include "browser/classes.objectbrowser.h"

#include <QTreeWidget>

#include "app/application.dialogs.h"
#include "app/wait.cursor.h"
#include "browser/frame.objectbrowser.h"
#include "connection/rdbms.connection.h"
#include "dbclient/dbc.errors.h"
#include "metadata/ObjectBrowser.Schema.h"
#include "metadata/rdbms.metadata.h"

using NT = TObjectBrowserNodetype;
using OT = TSQLObjectType;
using SK = TRDBMSScopeKind;

// Captions indexed by the numeric value of TObjectBrowserNodetype, so the order must follow the
// enum and the array size is fixed by ObjectBrowserNodetypeCount.
const std::array<const char *, ObjectBrowserNodetypeCount> ObjectBrowserNodeCaption = {
    "ServerEngine", "Database", "Schema", "Tables", "SysTables", "SysTable", "UsrTable", "Columns", "Column",
    "PrimaryKey", "ColumnPK", "Indexes", "Index", "IndexColumns", "Triggers", "Trigger", "Views", "SysViews",
    "SysView", "UsrView", "Programming", "Procedures", "System Procedures", "", "", "Functions", "System Functions",
    "", "", "Triggers", "", "Packages", "", "Sequences", "", "ConstraintName", "DBExternalResources",
    "DBExternalDataSources", "DBExternalDataSource", "DBExternalFileFormats", "DBExternalFileFormat", "DBSecurity",
    "DbSecurityUsers", "DbSecurityUser", "ServerSecurity", "ServerSecurityLogons", "ServerSecurityServerFunctions",
    "ServerSecurityCredencials", "ServerSecurityCryptography", "ServerServerObjects", "ServerReplication",
    "ServerManagement", "Dummy"};

QString NodeCaption(TObjectBrowserNodetype aNodeType) {
  // The enum is turned into an unsigned index so that a value past the table is caught by the
  // bounds check below instead of reading outside the array.
  const auto index = static_cast<std::size_t>(aNodeType);
  // A node type with no entry yields an empty QString; the text is read as Latin-1 because the
  // table holds plain narrow literals.
  return index < ObjectBrowserNodeCaption.size() ? QString::fromLatin1(ObjectBrowserNodeCaption[index]) : QString();
}

// ---------------------------------------------------------------------------
// Node data

TObjectBrowserNodeData::TObjectBrowserNodeData() : fDescription(QStringLiteral(" --- ")) {}

// Stores the values as given; the connection is only referred to here, while owning it is the job
// of the tree node.
TObjectBrowserNodeData::TObjectBrowserNodeData(bool aIsFolder, TObjectBrowserNodetype aNodeType,
                                               TSQLObjectType aSQLObjectType, TRDBMSScopeKind aScopeKind,
                                               TrdbmsConnection *aConnection, const QString &aDescription,
                                               const QString &aSchemaName, const QString &aObjectName)
    : fIsFolder(aIsFolder),
      fNodeType(aNodeType),
      fSQLObjectType(aSQLObjectType),
      fDescription(aDescription),
      fSchemaName(aSchemaName),
      fObjectName(aObjectName),
      fScopeKind(aScopeKind),
      fConnection(aConnection) {}

// Copies every field, including the Reload flag and the ListedDatabases list, so the copy is
// rebuilt and refreshed the same way as the source.
void TObjectBrowserNodeData::Assign(const TObjectBrowserNodeData &aData) {
  fIsFolder = aData.fIsFolder;
  fNodeType = aData.fNodeType;
  fSQLObjectType = aData.fSQLObjectType;
  fScopeKind = aData.fScopeKind;
  fDescription = aData.fDescription;
  Reload = aData.Reload;
  ListedDatabases = aData.ListedDatabases;
  fConnection = aData.fConnection;
  fSchemaName = aData.fSchemaName;
  fObjectName = aData.fObjectName;
}

// ---------------------------------------------------------------------------
// Tree nodes

TObjectBrowserTreeNode::TObjectBrowserTreeNode(std::unique_ptr<TObjectBrowserNodeData> aData,
                                               std::unique_ptr<TrdbmsConnection> aOwnedConnection)
    : QTreeWidgetItem(NodeItemType), fData(std::move(aData)), fOwnedConnection(std::move(aOwnedConnection)) {
  // Column 0 shows the description, which is the caption of a folder or the name of an object.
  setText(0, fData->Description());
}

TObjectBrowserTreeNode::~TObjectBrowserTreeNode() {
  // The base class would delete the children only after this body: they refer to
  // the connection freed below, so they go first.
  DeleteChildren(this);
  // Called only after the children are gone, with the node, its data and its owned connection, so
  // the frame can react to the deletion before the members are destroyed.
  TframeObjectBrowser::tlObjectBrowserDeletion(this, fData.get(), fOwnedConnection);
}

QVariant TObjectBrowserTreeNode::data(int aColumn, int aRole) const {
  // Only the icon of column 0 is computed on demand; every other column and role falls through to
  // the stored item data.
  if (aColumn == 0 && aRole == Qt::DecorationRole) {
    int index = -1;
    // The frame fills in the image index for this node; it starts at -1 in case the frame sets
    // nothing.
    TframeObjectBrowser::tlObjectBrowserGetNodeImageIndex(this, TcxTreeListImageIndexType::tlitImageIndex, index);
    return TframeObjectBrowser::NodeImage(index);
  }
  return QTreeWidgetItem::data(aColumn, aRole);
}

TObjectBrowserNodeData *NodeData(const QTreeWidgetItem *aNode) {
  // The item type check is what makes the static_cast below valid: only items made with
  // NodeItemType are TObjectBrowserTreeNode objects, so placeholders of other item types and null
  // both give nullptr.
  if (!aNode || aNode->type() != TObjectBrowserTreeNode::NodeItemType) return nullptr;
  return static_cast<const TObjectBrowserTreeNode *>(aNode)->Data();
}

TObjectBrowserTreeNode *AsBrowserNode(QTreeWidgetItem *aNode) {
  // Same type check as NodeData, giving the node itself instead of its data.
  if (!aNode || aNode->type() != TObjectBrowserTreeNode::NodeItemType) return nullptr;
  return static_cast<TObjectBrowserTreeNode *>(aNode);
}

void DeleteChildren(QTreeWidgetItem *aNode) {
  if (!aNode) return;
  // takeChildren detaches all children from aNode first, so none of them is still listed under the
  // parent while it is being destroyed; each child's destructor then frees its own subtree.
  const QList<QTreeWidgetItem *> children = aNode->takeChildren();
  qDeleteAll(children);
}

// ---------------------------------------------------------------------------
// Builder

namespace {

// A function-local static, so the factory exists from its first use on whatever the order of
// static initialisation; it stays empty until SetMetadataReaderFactory is called.
TObjectBrowserNodeSet::TMetadataReaderFactory &ReaderFactory() {
  static TObjectBrowserNodeSet::TMetadataReaderFactory factory;
  return factory;
}

std::unique_ptr<TObjectBrowserNodeData> MakeData(bool aIsFolder, NT aNodeType, OT aObjectType, SK aScopeKind,
                                                 TrdbmsConnection *aConnection, const QString &aDescription,
                                                 const QString &aSchemaName, const QString &aObjectName) {
  return std::make_unique<TObjectBrowserNodeData>(aIsFolder, aNodeType, aObjectType, aScopeKind, aConnection,
                                                  aDescription, aSchemaName, aObjectName);
}

// Appends the node as the last child of aParent (or inserts it at aIndex).
TObjectBrowserTreeNode *AttachNodeData(QTreeWidgetItem *aParent, std::unique_ptr<TObjectBrowserNodeData> aData,
                                       std::unique_ptr<TrdbmsConnection> aOwnedConnection = {}, int aIndex = -1) {
  // The new item becomes owned by aParent through the Qt item tree and is deleted with it; aIndex
  // -1 appends.
  auto *node = new TObjectBrowserTreeNode(std::move(aData), std::move(aOwnedConnection));
  if (aIndex < 0)
    aParent->addChild(node);
  else
    aParent->insertChild(aIndex, node);
  return node;
}

// The one child that makes a node expandable before its level is built.
void AddPlaceholder(QTreeWidgetItem *aParent) {
  // The placeholder carries default data with the " --- " description and no connection, so
  // CheckedConnection would throw if a level were built on it.
  AttachNodeData(aParent, std::make_unique<TObjectBrowserNodeData>());
}

TObjectBrowserNodeData &CheckedData(QTreeWidgetItem *aNode) {
  TObjectBrowserNodeData *data = NodeData(aNode);
  // Builders call this on the node they expand; items of another type, and null, are rejected with
  // an exception instead of crashing later.
  if (!data) throw dbc::Exception("The tree node carries no object-browser data");
  return *data;
}

TrdbmsConnection &CheckedConnection(const TObjectBrowserNodeData &aData) {
  // Placeholders and other nodes without a connection cannot be read from the server, so every
  // level builder fails here first.
  if (!aData.Connection()) throw dbc::Exception("The tree node has no connection");
  return *aData.Connection();
}

// A binder for one level: bound to the node's connection and to the cached model
// of that connection's name; freed when the level is built or has failed.
class LevelBinder {
 public:
  // The members are built before this body runs, so the wait cursor is already up while the binder
  // is bound to its connection and model.
  explicit LevelBinder(const TObjectBrowserNodeData &aData) {
    TObjectBrowserNodeSet::BindMetadata(fMetaData, CheckedConnection(aData));
  }
  TrdbmsMetaData *operator->() { return &fMetaData; }

 private:
  // Declared before fMetaData, so it is created first and destroyed last, keeping the cursor up
  // for the whole life of the binder.
  const TWaitCursor fWait;  // a level is read from the server on the GUI thread
  TrdbmsMetaData fMetaData;
};

TRDBMSObjects *ModelObjects(const TObjectBrowserNodeData &aData) {
  // Looks up the model of the connection's name and, within it, the objects of the node's schema.
  return ObjectBrowserSchema().UseSchema(CheckedConnection(aData).ConnectionName())->Use(aData.SchemaName());
}

void AddColumnNodes(QTreeWidgetItem *aColumnsFolder, const TRDBMSTable &aTable, const TObjectBrowserNodeData &aData) {
  for (TRDBMSColumn *column : aTable.Columns()) {
    // Columns that belong to the primary key get their own node kind; the shown text is the
    // column's description while the name is kept for later look-ups.
    const NT kind = column->Properties().InPrimaryKey ? NT::ntColumnPK : NT::ntColumn;
    AttachNodeData(aColumnsFolder, MakeData(false, kind, OT::otColumn, SK::skUnknown, aData.Connection(),
                                            column->ObjectDescription(), aData.SchemaName(), column->ObjectName()));
  }
}

void AddIndexNodes(QTreeWidgetItem *aFolder, const TRDBMSOwningList<TRDBMSIndexObject> &aIndexes, NT aIndexKind,
                   OT aObjectType, const TObjectBrowserNodeData &aData) {
  // Each index gets one node whose text and name are both the index name, with one child per index
  // column under it.
  for (TRDBMSIndexObject *index : aIndexes) {
    TObjectBrowserTreeNode *indexNode =
        AttachNodeData(aFolder, MakeData(false, aIndexKind, aObjectType, SK::skUnknown, aData.Connection(),
                                         index->ObjectName(), aData.SchemaName(), index->ObjectName()));
    for (TRDBMSIndexColumn *column : index->Columns())
      AttachNodeData(indexNode, MakeData(false, NT::ntIndexColumn, OT::otIndexColumn, SK::skUnknown,
                                         aData.Connection(), column->ObjectName(), aData.SchemaName(),
                                         column->ObjectName()));
  }
}

// What tells procedures and functions apart in the routine builders.
struct RoutineKinds {
  // The folder kind that stands for the whole list; a node of this kind is built in place instead
  // of getting a new folder.
  NT Folder;         // "Procedures" / "Functions"
  NT SystemFolder;   // its "System" folder
  NT UserItem;
  NT SystemItem;
  OT ObjectType;
  const char *Caption;
  // Chooses which of the model's procedure or function calls UpdateRoutines and WalkRoutines make.
  bool Functions;
};

const RoutineKinds kProcedures{NT::ntDBProgrammingProcedures, NT::ntDBProgrammingSysProcedures,
                               NT::ntDBProgrammingUsrProcedure, NT::ntDBProgrammingSysProcedure, OT::otProcedure,
                               "Procedures", false};
const RoutineKinds kFunctions{NT::ntDBProgrammingFunctions, NT::ntDBProgrammingSysFunctions,
                              NT::ntDBProgrammingUsrFunction, NT::ntDBProgrammingSysFunction, OT::otFunction,
                              "Functions", true};

void UpdateRoutines(LevelBinder &aBinder, const RoutineKinds &aKinds, const QString &aSchemaName, SK aScope) {
  // Refreshes the model's routines of the given scope from the server.
  if (aKinds.Functions)
    aBinder->UpdateFunctions(aSchemaName, aScope);
  else
    aBinder->UpdateProcedures(aSchemaName, aScope);
}

void WalkRoutines(LevelBinder &aBinder, const RoutineKinds &aKinds, const QString &aSchemaName, SK aScope,
                  const TProcedure_RDBMSParametersObject &aProc) {
  // Calls aProc once per routine the model holds for the schema and scope; it reads the model
  // only.
  if (aKinds.Functions)
    aBinder->SchemaGetFunctions(aSchemaName, aScope, aProc);
  else
    aBinder->SchemaGetProcedures(aSchemaName, aScope, aProc);
}

TObjectBrowserTreeNode *MakeRoutineFolder(QTreeWidgetItem *aParent, const RoutineKinds &aKinds,
                                          const TObjectBrowserNodeData &aData) {
  // Folder nodes have no object name; only the schema is kept so the folder's own level can be
  // read later.
  return AttachNodeData(aParent, MakeData(true, aKinds.Folder, OT::otNotApplicable, SK::skUnknown, aData.Connection(),
                                          QString::fromLatin1(aKinds.Caption), aData.SchemaName(), QString()));
}

TObjectBrowserTreeNode *MakeSystemFolder(QTreeWidgetItem *aParent, NT aKind, const TObjectBrowserNodeData &aData,
                                         const QString &aSchemaName) {
  // The schema is passed apart from aData because system tables take it from the table being
  // listed.
  return AttachNodeData(aParent, MakeData(true, aKind, OT::otNotApplicable, SK::skUnknown, aData.Connection(),
                                          QStringLiteral("System"), aSchemaName, QString()));
}

TObjectBrowserTreeNode *AddUserRoutines(QTreeWidgetItem *aNode, const RoutineKinds &aKinds) {
  TObjectBrowserNodeData &data = CheckedData(aNode);
  LevelBinder binder(data);
  // The model is refreshed before the node kind is checked, so a node of an unrelated kind still
  // triggers the server read when Reload is set.
  if (data.Reload) UpdateRoutines(binder, aKinds, data.SchemaName(), SK::skMy);
  // Under "Programming" the folder is made on the first routine. It keeps Reload set
  // until the whole level is built, so that the system list that follows into it is
  // still read from the server.
  QTreeWidgetItem *target = nullptr;
  TObjectBrowserTreeNode *result = nullptr;
  // When the node is the routine folder itself, routines are attached to it directly and its
  // Reload flag is cleared here.
  if (data.NodeType() == aKinds.Folder) {
    target = aNode;
    data.Reload = false;
  }
  // Only the routine folder or "Programming" can hold user routines; any other node kind builds
  // nothing and returns nullptr.
  if (data.NodeType() != NT::ntDBProgramming && !target) return nullptr;
  // With no routines nothing is attached and nullptr is returned, so "Programming" gets no empty
  // folder.
  WalkRoutines(binder, aKinds, data.SchemaName(), SK::skMy, [&](TRDBMSParametersObject *aRoutine) {
    if (!target) target = result = MakeRoutineFolder(aNode, aKinds, data);
    // When building the folder in place, the result is the folder node itself, found on the first
    // routine.
    if (!result) result = AsBrowserNode(target);
    AttachNodeData(target, MakeData(false, aKinds.UserItem, aKinds.ObjectType, SK::skMy, data.Connection(),
                                    aRoutine->ObjectName(), data.SchemaName(), aRoutine->ObjectName()));
  });
  return result;
}

TObjectBrowserTreeNode *AddSystemRoutines(QTreeWidgetItem *aNode, const RoutineKinds &aKinds) {
  TObjectBrowserNodeData &data = CheckedData(aNode);
  LevelBinder binder(data);
  // As with user routines, the refresh of the system scope runs before the node kind is checked.
  if (data.Reload) UpdateRoutines(binder, aKinds, data.SchemaName(), SK::skSystem);
  const NT kind = data.NodeType();
  if (kind != NT::ntDBProgramming && kind != aKinds.Folder && kind != aKinds.SystemFolder) return nullptr;
  // A "System" folder is filled in place; from "Programming" or the routine folder the "System"
  // folder is made on the first system routine.
  TObjectBrowserTreeNode *system = kind == aKinds.SystemFolder ? AsBrowserNode(aNode) : nullptr;
  WalkRoutines(binder, aKinds, data.SchemaName(), SK::skSystem, [&](TRDBMSParametersObject *aRoutine) {
    if (!system) {
      // From "Programming" a new routine folder is made to hold the "System" folder; from the
      // routine folder the "System" folder goes straight under it.
      QTreeWidgetItem *parent = kind == NT::ntDBProgramming ? MakeRoutineFolder(aNode, aKinds, data) : aNode;
      system = MakeSystemFolder(parent, aKinds.SystemFolder, data, data.SchemaName());
    }
    AttachNodeData(system, MakeData(false, aKinds.SystemItem, aKinds.ObjectType, SK::skSystem, data.Connection(),
                                    aRoutine->ObjectName(), data.SchemaName(), aRoutine->ObjectName()));
  });
  // nullptr when no system routine exists and the node was not the "System" folder itself.
  return system;
}

// Procedures, then functions, of one scope as the model holds them (nothing is read
// from the server), each kind under its own folder made on its first routine.
void AddMethods(QTreeWidgetItem *aProgrammingNode, SK aScope) {
  // No Update call is made here, so the lists show whatever the model already holds.
  TObjectBrowserNodeData &data = CheckedData(aProgrammingNode);
  LevelBinder binder(data);
  const bool system = aScope == SK::skSystem;
  // Procedures always come before functions under the "Programming" node.
  for (const RoutineKinds *kinds : {&kProcedures, &kFunctions}) {
    // Example: for skSystem and functions the folder is titled "System functions"; for skMy the
    // folder takes the plain kind caption such as "Procedures".
    const QString caption = system ? (kinds->Functions ? QStringLiteral("System functions")
                                                       : QStringLiteral("System procedures"))
                                   : QString::fromLatin1(kinds->Caption);
    TObjectBrowserTreeNode *folder = nullptr;
    WalkRoutines(binder, *kinds, data.SchemaName(), aScope, [&](TRDBMSParametersObject *aRoutine) {
      if (!folder) {
        folder = AttachNodeData(aProgrammingNode,
                                MakeData(true, system ? kinds->SystemFolder : kinds->Folder, OT::otNotApplicable,
                                         SK::skUnknown, data.Connection(), caption, data.SchemaName(), QString()));
        // The folder is filled at once from the model, so it is marked as not needing a server
        // reload when expanded later.
        folder->Data()->Reload = false;
      }
      AttachNodeData(folder, MakeData(false, system ? kinds->SystemItem : kinds->UserItem, kinds->ObjectType, aScope,
                                      data.Connection(), aRoutine->ObjectName(), data.SchemaName(),
                                      aRoutine->ObjectName()));
    });
  }
}

// Packages and sequences: a folder under "Programming" made on the first object, or
// the folder itself when it is given.
void AddSchemaObjectList(QTreeWidgetItem *aNode, NT aFolderKind, SK aFolderScope, const char *aCaption,
                         NT aItemKind, OT aItemType, bool aSequences) {
  // The bool aSequences chooses between the sequence and package calls of the model, both read
  // with the skMy scope.
  TObjectBrowserNodeData &data = CheckedData(aNode);
  LevelBinder binder(data);
  if (data.Reload) {
    if (aSequences)
      binder->UpdateSequences(data.SchemaName(), SK::skMy);
    else
      binder->UpdatePackages(data.SchemaName(), SK::skMy);
  }
  // A node of aFolderKind is filled in place; "Programming" gets a new folder on the first object;
  // any other kind returns without building anything.
  QTreeWidgetItem *folder = data.NodeType() == aFolderKind ? aNode : nullptr;
  if (!folder && data.NodeType() != NT::ntDBProgramming) return;
  const TProcedure_RDBMSSchemaObject proc = [&](TRDBMSSchemaObject *aObject) {
    if (!folder) {
      TObjectBrowserTreeNode *made = AttachNodeData(
          aNode, MakeData(true, aFolderKind, OT::otNotApplicable, aFolderScope, data.Connection(),
                          QString::fromLatin1(aCaption), data.SchemaName(), QString()));
      // The folder is filled from the model right away, so its own Reload flag is cleared.
      made->Data()->Reload = false;
      folder = made;
    }
    AttachNodeData(folder, MakeData(false, aItemKind, aItemType, SK::skMy, data.Connection(), aObject->ObjectName(),
                                    data.SchemaName(), aObject->ObjectName()));
  };
  if (aSequences)
    binder->SchemaGetSequences(data.SchemaName(), SK::skMy, proc);
  else
    binder->SchemaGetPackages(data.SchemaName(), SK::skMy, proc);
}

}  // namespace

void TObjectBrowserNodeSet::SetMetadataReaderFactory(TMetadataReaderFactory aFactory) {
  // Replaces any earlier factory; an empty factory makes BindMetadata bind the connection
  // directly.
  ReaderFactory() = std::move(aFactory);
}

void TObjectBrowserNodeSet::BindMetadata(TrdbmsMetaData &aBinder, TrdbmsConnection &aConnection) {
  // With a factory, the binder reads through a reader made for this connection and takes the
  // default schema from the connection's database settings.
  if (ReaderFactory()) {
    IrdbmsMetadataRef reader = ReaderFactory()(&aConnection);
    reader->BindConnection(&aConnection);
    aBinder.BindReader(std::move(reader));
    aBinder.SetDefaultSchema(aConnection.Database().MetaDefSchema);
  } else {
    // Without a factory, the binder is bound straight to the connection.
    aBinder.BindConnection(&aConnection);
  }
  // In both cases the binder works on the model cached under the connection's name, so every node
  // on that connection shares one model.
  aBinder.BindSchema(ObjectBrowserSchema().UseSchema(aConnection.ConnectionName()));
}

TRDBMSSchema *TObjectBrowserNodeSet::UseSchema(const QString &aConnectionName) {
  // Shared look-up of a connection name's cached model, the same one BindMetadata binds.
  return ObjectBrowserSchema().UseSchema(aConnectionName);
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::AddServer(std::unique_ptr<TrdbmsConnection> aConnection) {
  // Taken before ownership moves into the node, which holds the connection for as long as the
  // server node lives.
  TrdbmsConnection *connection = aConnection.get();
  // The tree reads on the user-interface thread, where nobody can stop a read.
  connection->SetGiveUpOnSilentServer(true);
  // The server node gets no placeholder here; its text is the server's name.
  return AttachNodeData(fRootNode,
                        MakeData(false, NT::ntServer, OT::otServer, SK::skUnknown, connection,
                                 connection->Server().Name(), QString(), QString()),
                        std::move(aConnection));
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::AddDatabase(QTreeWidgetItem *aDatabasesNode,
                                                           std::unique_ptr<TrdbmsConnection> aConnection) {
  TrdbmsConnection *connection = aConnection.get();
  // Same setting as for server connections, since database levels are also read on the
  // user-interface thread.
  connection->SetGiveUpOnSilentServer(true);
  // The node shows the database's friendly name and keeps its real name as the object name, which
  // FindDatabase compares with.
  TObjectBrowserTreeNode *node =
      AttachNodeData(aDatabasesNode,
                     MakeData(false, NT::ntDatabase, OT::otDatabase, SK::skUnknown, connection,
                              connection->Database().FriendlyName, QString(), connection->Database().Name),
                     std::move(aConnection));
  // A placeholder makes the new database expandable before its schemas are read.
  AddPlaceholder(node);
  return node;
}

void TObjectBrowserNodeSet::KeepExpandable(QTreeWidgetItem *aNode) {
  // Only childless nodes get a placeholder, so a node that already has children, or a placeholder,
  // is not given another.
  if (aNode && aNode->childCount() == 0) AddPlaceholder(aNode);
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::FindServer(const QString &aAddress) const {
  if (!fRootNode) return nullptr;
  // Only top-level nodes are searched, and the first one whose server address matches under
  // AsciiSameText wins.
  for (int i = 0; i < fRootNode->childCount(); ++i) {
    TObjectBrowserNodeData *data = NodeData(fRootNode->child(i));
    if (data && data->Connection() && AsciiSameText(data->Connection()->Server().Address, aAddress))
      return AsBrowserNode(fRootNode->child(i));
  }
  return nullptr;
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::FindDatabase(QTreeWidgetItem *aDatabasesNode,
                                                            const QString &aDatabaseName) const {
  if (!aDatabasesNode) return nullptr;
  // Only direct children of aDatabasesNode are searched, matching each connection's database name
  // under AsciiSameText; the first match wins.
  for (int i = 0; i < aDatabasesNode->childCount(); ++i) {
    TObjectBrowserNodeData *data = NodeData(aDatabasesNode->child(i));
    if (data && data->Connection() && AsciiSameText(data->Connection()->Database().Name, aDatabaseName))
      return AsBrowserNode(aDatabasesNode->child(i));
  }
  return nullptr;
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::GetNodeByType(QTreeWidgetItem *aNode,
                                                             TObjectBrowserNodetype aNodeType) const {
  if (!aNode) return nullptr;
  // Top-level items have no parent, so their siblings are found through the tree's invisible root;
  // an item in no tree has no siblings to search.
  QTreeWidgetItem *parent = aNode->parent() ? aNode->parent() : (aNode->treeWidget()
                                                                     ? aNode->treeWidget()->invisibleRootItem()
                                                                     : nullptr);
  if (!parent) return nullptr;
  // The search starts at aNode itself and goes forward only. Example: with siblings Tables, Views,
  // Programming and aNode being Views, looking for ntDBTables finds nothing.
  for (int i = parent->indexOfChild(aNode); i >= 0 && i < parent->childCount(); ++i) {
    TObjectBrowserNodeData *data = NodeData(parent->child(i));
    if (data && data->NodeType() == aNodeType) return AsBrowserNode(parent->child(i));
  }
  return nullptr;
}

void TObjectBrowserNodeSet::AddDatabaseSchemas(QTreeWidgetItem *aDatabaseNode, const QStringList &aVisibleSchema) {
  TObjectBrowserNodeData &data = CheckedData(aDatabaseNode);
  // The placeholder and any earlier schema nodes go first, so the level is always rebuilt from
  // scratch.
  DeleteChildren(aDatabaseNode);
  LevelBinder binder(data);
  // The schema list is read from the server once, then the flag stays cleared until someone sets
  // it again.
  if (data.Reload) {
    binder->UpdateSchemas();
    data.Reload = false;
  }
  // No chosen schemas: the default one shows, so a new database is never an empty
  // node. "*" among them shows every schema.
  const QStringList chosen =
      aVisibleSchema.isEmpty() ? QStringList{binder->ResolvedDefaultSchema()} : aVisibleSchema;
  // True when any chosen name is "*" or matches aName under AsciiSameText. Example: chosen {"dbo"}
  // shows "dbo" and hides "sales"; chosen {"*"} shows both.
  auto visible = [&](const QString &aName) {
    for (const QString &name : chosen)
      if (name == QLatin1String("*") || AsciiSameText(name, aName)) return true;
    return false;
  };
  binder->SchemaGetSchemas([&](TRDBMSObjects *aObjects) {
    const QString &name = aObjects->Schema();
    // A schema reported under the name "*" stands for the database as a whole, so the standard
    // folders are built on the database node.
    if (name == QLatin1String("*")) {
      AddSchemaAllObjects(aDatabaseNode);
    } else if (visible(name)) {
      TObjectBrowserTreeNode *schema = AttachNodeData(
          aDatabaseNode, MakeData(true, NT::ntSchema, OT::otSchema, SK::skUnknown, data.Connection(), name, name, name));
      // Each shown schema starts with a placeholder, so its folders are built only when it is
      // expanded.
      AddPlaceholder(schema);
    }
  });
}

void TObjectBrowserNodeSet::AddSchemaAllObjects(QTreeWidgetItem *aSchemaNode) {
  TObjectBrowserNodeData &data = CheckedData(aSchemaNode);
  // Rebuilds the level: the three folders below replace whatever the node held before.
  DeleteChildren(aSchemaNode);
  // Every schema gets the tables, views and programming folders in this order, each with the skMy
  // scope and a placeholder.
  for (NT kind : {NT::ntDBTables, NT::ntDBViews, NT::ntDBProgramming}) {
    TObjectBrowserTreeNode *folder =
        AttachNodeData(aSchemaNode, MakeData(true, kind, OT::otNotApplicable, SK::skMy, data.Connection(),
                                             NodeCaption(kind), data.SchemaName(), QString()));
    AddPlaceholder(folder);
  }
  // The folders are made without a server read, so the schema's own refresh is considered done.
  data.Reload = false;
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::AddUserTableList(QTreeWidgetItem *aTablesNode) {
  TObjectBrowserNodeData &data = CheckedData(aTablesNode);
  LevelBinder binder(data);
  // Neither the tables node's children are removed nor its Reload flag cleared here.
  if (data.Reload) binder->UpdateTables(data.SchemaName(), SK::skMy);
  binder->SchemaGetTables(data.SchemaName(), SK::skMy, TProcedure_RDBMSTable([&](TRDBMSTable *aTable) {
                            TObjectBrowserTreeNode *table = AttachNodeData(
                                aTablesNode, MakeData(false, NT::ntUsrTable, OT::otUserTable, SK::skMy,
                                                      data.Connection(), aTable->ObjectName(), aTable->SchemaName(),
                                                      aTable->ObjectName()));
                            // Each user table gets the columns, primary key and indexes folders at
                            // once, with no placeholders under them.
                            const struct {
                              NT kind;
                              OT type;
                            } folders[] = {{NT::ntColumns, OT::otColumn},
                                           {NT::ntPrimaryKey, OT::otPKName},
                                           {NT::ntIndexes, OT::otIndexName}};
                            for (const auto &f : folders)
                              AttachNodeData(table, MakeData(true, f.kind, f.type, SK::skUnknown, data.Connection(),
                                                             NodeCaption(f.kind), data.SchemaName(), QString()));
                          }));
  // The tables are attached straight to aTablesNode, and nullptr is always returned.
  return nullptr;
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::AddSystemTableList(QTreeWidgetItem *aTablesNode) {
  TObjectBrowserNodeData &data = CheckedData(aTablesNode);
  LevelBinder binder(data);
  // System tables go into a "System" folder under the tables node, made on the first one, so no
  // empty folder appears.
  if (data.Reload) binder->UpdateTables(data.SchemaName(), SK::skSystem);
  TObjectBrowserTreeNode *system = nullptr;
  binder->SchemaGetTables(data.SchemaName(), SK::skSystem, TProcedure_RDBMSTable([&](TRDBMSTable *aTable) {
                            if (!system)
                              system = MakeSystemFolder(aTablesNode, NT::ntSysTables, data, aTable->SchemaName());
                            AttachNodeData(system, MakeData(false, NT::ntSysTable, OT::otSystemTable, SK::skSystem,
                                                            data.Connection(), aTable->ObjectName(),
                                                            aTable->SchemaName(), aTable->ObjectName()));
                          }));
  // nullptr when the model holds no system table for the schema.
  return system;
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::AddUserViewList(QTreeWidgetItem *aViewsNode) {
  TObjectBrowserNodeData &data = CheckedData(aViewsNode);
  LevelBinder binder(data);
  // The refresh uses the scope stored on the views node, while the walk below lists skMy views.
  if (data.Reload) binder->UpdateViews(data.SchemaName(), data.ScopeKind());
  binder->SchemaGetViews(data.SchemaName(), SK::skMy, TProcedure_RDBMSTable([&](TRDBMSTable *aView) {
                           TObjectBrowserTreeNode *view = AttachNodeData(
                               aViewsNode, MakeData(false, NT::ntUsrView, OT::otUserView, SK::skMy, data.Connection(),
                                                    aView->ObjectName(), aView->SchemaName(), aView->ObjectName()));
                           // Each view gets one columns folder under it, with the view's schema.
                           AttachNodeData(view, MakeData(true, NT::ntColumns, OT::otColumn, SK::skMy,
                                                         data.Connection(), NodeCaption(NT::ntColumns),
                                                         aView->SchemaName(), QString()));
                         }));
  return nullptr;
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::AddSystemViewList(QTreeWidgetItem *aViewsNode) {
  TObjectBrowserNodeData &data = CheckedData(aViewsNode);
  LevelBinder binder(data);
  if (data.Reload) binder->UpdateViews(data.SchemaName(), SK::skSystem);
  // The refresh runs before this check, so any node with Reload set is refreshed even when only
  // the views folder builds the list.
  if (data.NodeType() != NT::ntDBViews) return nullptr;
  TObjectBrowserTreeNode *system = nullptr;
  binder->SchemaGetViews(data.SchemaName(), SK::skSystem, TProcedure_RDBMSTable([&](TRDBMSTable *aView) {
                           // Made on the first system view, so no empty "System" folder appears
                           // under the views node.
                           if (!system) system = MakeSystemFolder(aViewsNode, NT::ntSysViews, data, data.SchemaName());
                           AttachNodeData(system, MakeData(false, NT::ntSysView, OT::otSystemView, SK::skSystem,
                                                           data.Connection(), aView->ObjectName(),
                                                           aView->SchemaName(), aView->ObjectName()));
                         }));
  return system;
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::AddUserProcedures(QTreeWidgetItem *aProgrammingNode) {
  // The shared routine builders are told apart only by the RoutineKinds table given to them.
  return AddUserRoutines(aProgrammingNode, kProcedures);
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::AddSystemProcedures(QTreeWidgetItem *aProgrammingNode) {
  return AddSystemRoutines(aProgrammingNode, kProcedures);
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::AddUserFunctions(QTreeWidgetItem *aProgrammingNode) {
  return AddUserRoutines(aProgrammingNode, kFunctions);
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::AddSystemFunctions(QTreeWidgetItem *aProgrammingNode) {
  return AddSystemRoutines(aProgrammingNode, kFunctions);
}

void TObjectBrowserNodeSet::AddUserMethods(QTreeWidgetItem *aProgrammingNode) {
  // Builds from the model alone; the system variant below differs only in scope and folder
  // captions.
  AddMethods(aProgrammingNode, SK::skMy);
}

void TObjectBrowserNodeSet::AddSystemMethods(QTreeWidgetItem *aProgrammingNode) {
  AddMethods(aProgrammingNode, SK::skSystem);
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::AddPackages(QTreeWidgetItem *aProgrammingNode) {
  // Package folders are made with the skUnknown scope, unlike sequence folders.
  AddSchemaObjectList(aProgrammingNode, NT::ntDBProgrammingPackages, SK::skUnknown, "Packages",
                      NT::ntDBProgrammingPackage, OT::otPackage, false);
  // The list is built into the tree and nullptr is always returned.
  return nullptr;
}

TObjectBrowserTreeNode *TObjectBrowserNodeSet::AddUserSequenceList(QTreeWidgetItem *aProgrammingNode) {
  // Sequence folders take the skMy scope, which ClearSchema later uses to find the scope to clear.
  AddSchemaObjectList(aProgrammingNode, NT::ntDBProgrammingSequences, SK::skMy, "Sequences",
                      NT::ntDBProgrammingSequence, OT::otSequence, true);
  return nullptr;
}

QTreeWidgetItem *TObjectBrowserNodeSet::AddUserTableAllObjects(QTreeWidgetItem *aTableNode) {
  TObjectBrowserNodeData &data = CheckedData(aTableNode);
  // Any earlier folders, including the three made by AddUserTableList, are removed before the
  // table's contents are built again.
  DeleteChildren(aTableNode);
  LevelBinder binder(data);
  // The table's details are read from the server once; later expansions build from the model until
  // Reload is set again.
  if (data.Reload) {
    binder->UpdateTable(data.SchemaName(), data.ObjectName(), SK::skMy);
    data.Reload = false;
  }
  // The look-up always goes to the My scope (get-or-create).
  TRDBMSTable *table = ModelObjects(data)->My()->Tables()->Use(data.ObjectName());
  // The columns folder is always made, even for a table without columns.
  QTreeWidgetItem *columns =
      AttachNodeData(aTableNode, MakeData(true, NT::ntColumns, OT::otColumn, SK::skUnknown, data.Connection(),
                                          QStringLiteral("Columns"), data.SchemaName(), QString()));
  AddColumnNodes(columns, *table, data);
  // The primary key folder is added only when the key has entries; its entries are constraint
  // nodes with their columns.
  if (!table->PrimaryKey().IsEmpty()) {
    QTreeWidgetItem *key =
        AttachNodeData(aTableNode, MakeData(true, NT::ntPrimaryKey, OT::otPKName, SK::skUnknown, data.Connection(),
                                            NodeCaption(NT::ntPrimaryKey), data.SchemaName(), QString()));
    AddIndexNodes(key, table->PrimaryKey(), NT::ntConstraintName, OT::otPKName, data);
  }
  // The indexes folder likewise appears only when the table has indexes.
  if (!table->Indexes().IsEmpty()) {
    QTreeWidgetItem *indexes =
        AttachNodeData(aTableNode, MakeData(true, NT::ntIndexes, OT::otIndexName, SK::skUnknown, data.Connection(),
                                            NodeCaption(NT::ntIndexes), data.SchemaName(), QString()));
    AddIndexNodes(indexes, table->Indexes(), NT::ntIndex, OT::otIndexName, data);
  }
  // Returns the table node itself so the caller can keep working on the rebuilt level.
  return aTableNode;
}

QTreeWidgetItem *TObjectBrowserNodeSet::AddUserViewAllObjects(QTreeWidgetItem *aViewNode) {
  TObjectBrowserNodeData &data = CheckedData(aViewNode);
  // The view's earlier children, including the columns folder made by AddUserViewList, are removed
  // first.
  DeleteChildren(aViewNode);
  LevelBinder binder(data);
  if (data.Reload) {
    binder->UpdateView(data.SchemaName(), data.ObjectName(), SK::skMy);
    data.Reload = false;
  }
  // Views are looked up in the My scope of the model, the same way as tables.
  TRDBMSTable *view = ModelObjects(data)->My()->Views()->Use(data.ObjectName());
  // The columns folder is inserted at position 0, placing it first under the view node.
  QTreeWidgetItem *columns =
      AttachNodeData(aViewNode,
                     MakeData(true, NT::ntColumns, OT::otNotApplicable, SK::skUnknown, data.Connection(),
                              NodeCaption(NT::ntColumns), data.SchemaName(), QString()),
                     {}, 0);
  AddColumnNodes(columns, *view, data);
  return aViewNode;
}

bool TObjectBrowserNodeSet::ClearSchema(QTreeWidgetItem *aNode, TObjectBrowserNodetype aNodeType) {
  // Server and database nodes hold no schema objects, so nothing is cleared for them and false is
  // returned.
  if (aNodeType == NT::ntServer || aNodeType == NT::ntDatabase) return false;
  TObjectBrowserNodeData *data = NodeData(aNode);
  // Nodes without browser data or a connection cannot find their model, so false is returned.
  if (!data || !data->Connection()) return false;
  // Only the cached model is cleared here; the tree nodes stay as they are until a level is
  // rebuilt.
  TRDBMSObjects *objects = ModelObjects(*data);
  switch (aNodeType) {
    // A schema node clears both the user and the system scope of its schema.
    case NT::ntSchema:
      objects->My()->Clear();
      objects->System()->Clear();
      return true;
    case NT::ntDBTables:
      // Folder kinds pick the scope from the node's own scope kind; item kinds below pick the
      // System or My scope by their kind.
      objects->getScope(data->ScopeKind())->Tables()->Clear();
      return true;
    case NT::ntSysTable:
      objects->System()->Tables()->Use(data->ObjectName())->Clear();
      return true;
    case NT::ntUsrTable:
      objects->My()->Tables()->Use(data->ObjectName())->Clear();
      return true;
    case NT::ntDBViews:
      objects->getScope(data->ScopeKind())->Views()->Clear();
      return true;
    case NT::ntSysView:
      objects->System()->Views()->Use(data->ObjectName())->Clear();
      return true;
    case NT::ntUsrView:
      objects->My()->Views()->Use(data->ObjectName())->Clear();
      return true;
    case NT::ntDBProgramming: {
      // The programming folder clears all four routine and object lists of its scope together.
      TRNBMSScope *scope = objects->getScope(data->ScopeKind());
      scope->StoredProcedures().Clear();
      scope->StoredFunctions().Clear();
      scope->Packages().Clear();
      scope->Sequences().Clear();
      return true;
    }
    case NT::ntDBProgrammingProcedures:
      // For these folder kinds, true is returned even when nothing is cleared because the node is
      // a folder.
      if (!data->IsFolder()) objects->getScope(data->ScopeKind())->StoredProcedures().Clear();
      return true;
    case NT::ntDBProgrammingFunctions:
      if (!data->IsFolder()) objects->getScope(data->ScopeKind())->StoredFunctions().Clear();
      return true;
    case NT::ntDBProgrammingPackages:
      if (!data->IsFolder()) objects->getScope(data->ScopeKind())->Packages().Clear();
      return true;
    case NT::ntDBProgrammingSequences:
      // Sequences are cleared whether or not the node is a folder.
      objects->getScope(data->ScopeKind())->Sequences().Clear();
      return true;
    default:
      // Node kinds not listed have nothing to clear and give false.
      return false;
  }
}
