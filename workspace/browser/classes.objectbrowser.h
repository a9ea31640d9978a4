#pragma once
// The pieces of the object-browser tree: the data every tree node carries and the
// builder that adds one level of nodes at a time from the cached schema model of
// the node's connection.
//
// Ownership: a tree node owns its data. Server and database nodes also own their
// connection; every node below a database node refers to that database node's
// connection without owning it. Deleting a node deletes its children first, so no
// child ever outlives the connection it refers to.
//
// Everything here runs on the user-interface thread.
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

#include <array>
#include <functional>
#include <memory>

#include "metadata/SQL.Node.Types.h"
#include "metadata/SQL.Types.h"
#include "metadata/rdbms.metadata.Intf.h"
#include "metadata/rdbms.schema.h"

class TrdbmsConnection;
class TrdbmsMetaData;

// One caption per node kind, by ordinal. Folder captions of the builders come from
// entries 3, 7, 9, 11, 16 and 20; the other entries are names of the kinds.
extern const std::array<const char *, ObjectBrowserNodetypeCount> ObjectBrowserNodeCaption;
QString NodeCaption(TObjectBrowserNodetype aNodeType);

class TObjectBrowserNodeData {
 public:
  // The placeholder: not a folder, ntDummy, otNotApplicable, skUnknown, no
  // connection, caption " --- ".
  TObjectBrowserNodeData();
  TObjectBrowserNodeData(bool aIsFolder, TObjectBrowserNodetype aNodeType, TSQLObjectType aSQLObjectType,
                         TRDBMSScopeKind aScopeKind, TrdbmsConnection *aConnection, const QString &aDescription,
                         const QString &aSchemaName, const QString &aObjectName);
  TObjectBrowserNodeData(const TObjectBrowserNodeData &) = delete;
  TObjectBrowserNodeData &operator=(const TObjectBrowserNodeData &) = delete;

  // Copies every value; the connection is shared, never taken over.
  void Assign(const TObjectBrowserNodeData &aData);

  bool IsFolder() const { return fIsFolder; }
  void SetIsFolder(bool aValue) { fIsFolder = aValue; }
  TObjectBrowserNodetype NodeType() const { return fNodeType; }
  void SetNodeType(TObjectBrowserNodetype aValue) { fNodeType = aValue; }
  TSQLObjectType SQLObjectType() const { return fSQLObjectType; }
  void SetSQLObjectType(TSQLObjectType aValue) { fSQLObjectType = aValue; }
  const QString &Description() const { return fDescription; }
  void SetDescription(const QString &aValue) { fDescription = aValue; }
  const QString &SchemaName() const { return fSchemaName; }
  void SetSchemaName(const QString &aValue) { fSchemaName = aValue; }
  const QString &ObjectName() const { return fObjectName; }
  void SetObjectName(const QString &aValue) { fObjectName = aValue; }
  TRDBMSScopeKind ScopeKind() const { return fScopeKind; }
  void SetScopeKind(TRDBMSScopeKind aValue) { fScopeKind = aValue; }
  TrdbmsConnection *Connection() const { return fConnection; }

  // The node's children are to be built (again) from the server the next time the
  // node is loaded.
  bool Reload = true;
  // A database node: how many databases its server listed when the node was made.
  int ListedDatabases = 0;

 private:
  bool fIsFolder = false;
  TObjectBrowserNodetype fNodeType = TObjectBrowserNodetype::ntDummy;
  TSQLObjectType fSQLObjectType = TSQLObjectType::otNotApplicable;
  QString fDescription;
  QString fSchemaName;
  QString fObjectName;
  TRDBMSScopeKind fScopeKind = TRDBMSScopeKind::skUnknown;
  TrdbmsConnection *fConnection = nullptr;
};

// A node of the object-browser tree: owns its data and, for server and database
// nodes, the connection. Its first column shows the data's caption and its image
// is worked out each time the view asks (it follows expansion and connection state).
class TObjectBrowserTreeNode : public QTreeWidgetItem {
 public:
  static constexpr int NodeItemType = QTreeWidgetItem::UserType + 105;

  explicit TObjectBrowserTreeNode(std::unique_ptr<TObjectBrowserNodeData> aData,
                                  std::unique_ptr<TrdbmsConnection> aOwnedConnection = {});
  // Deletes the children first, then closes and frees an owned connection.
  ~TObjectBrowserTreeNode() override;

  TObjectBrowserNodeData *Data() const { return fData.get(); }
  QVariant data(int aColumn, int aRole) const override;
  // Makes the views ask again for the caption and the image.
  void Changed() { emitDataChanged(); }

 private:
  std::unique_ptr<TObjectBrowserNodeData> fData;
  std::unique_ptr<TrdbmsConnection> fOwnedConnection;
};

// The data of a tree node; nullptr for the root and for items without data.
TObjectBrowserNodeData *NodeData(const QTreeWidgetItem *aNode);
TObjectBrowserTreeNode *AsBrowserNode(QTreeWidgetItem *aNode);
// Deletes every child of aNode (their data and connections with them).
void DeleteChildren(QTreeWidgetItem *aNode);

class TObjectBrowserNodeSet {
 public:
  TObjectBrowserNodeSet() = default;
  TObjectBrowserNodeSet(const TObjectBrowserNodeSet &) = delete;
  TObjectBrowserNodeSet &operator=(const TObjectBrowserNodeSet &) = delete;

  // Makes the reader every level's binder reads through, in place of the reader of
  // the connection's engine (tests); an empty factory restores the engine's reader.
  using TMetadataReaderFactory = std::function<IrdbmsMetadataRef(TrdbmsConnection *aConnection)>;
  static void SetMetadataReaderFactory(TMetadataReaderFactory aFactory);
  // Binds aBinder to aConnection through the reader every level uses (the factory's,
  // else the engine's) and to the cached model of the connection's name.
  static void BindMetadata(TrdbmsMetaData &aBinder, TrdbmsConnection &aConnection);

  void Bind(QTreeWidgetItem *aRootNode) { fRootNode = aRootNode; }
  QTreeWidgetItem *RootNode() const { return fRootNode; }
  // The cached model of that connection name.
  TRDBMSSchema *UseSchema(const QString &aConnectionName);

  // A server node for aConnection (which the node owns from now on), last under the root.
  TObjectBrowserTreeNode *AddServer(std::unique_ptr<TrdbmsConnection> aConnection);
  // A database node for aConnection (owned by the node), last under aDatabasesNode,
  // with a placeholder child.
  TObjectBrowserTreeNode *AddDatabase(QTreeWidgetItem *aDatabasesNode, std::unique_ptr<TrdbmsConnection> aConnection);
  // Gives a node without children its placeholder again, so it can be opened.
  static void KeepExpandable(QTreeWidgetItem *aNode);
  // By the connection's server address, resp. database name, ignoring ASCII case.
  TObjectBrowserTreeNode *FindServer(const QString &aAddress) const;
  TObjectBrowserTreeNode *FindDatabase(QTreeWidgetItem *aDatabasesNode, const QString &aDatabaseName) const;
  // aNode or the first of its following siblings of that kind.
  TObjectBrowserTreeNode *GetNodeByType(QTreeWidgetItem *aNode, TObjectBrowserNodetype aNodeType) const;

  // The schema level of a database node: the schemas of aVisibleSchema (letter case
  // ignored) as schema nodes; an engine's "*" puts the three folders directly under
  // the database node.
  void AddDatabaseSchemas(QTreeWidgetItem *aDatabaseNode, const QStringList &aVisibleSchema);
  // "Tables", "Views" and "Programming" under a schema (or a database without
  // schemas); reads nothing.
  void AddSchemaAllObjects(QTreeWidgetItem *aSchemaNode);

  // The list builders; each returns the folder it made where there is one, else nullptr.
  TObjectBrowserTreeNode *AddUserTableList(QTreeWidgetItem *aTablesNode);
  TObjectBrowserTreeNode *AddSystemTableList(QTreeWidgetItem *aTablesNode);
  TObjectBrowserTreeNode *AddUserViewList(QTreeWidgetItem *aViewsNode);
  TObjectBrowserTreeNode *AddSystemViewList(QTreeWidgetItem *aViewsNode);
  TObjectBrowserTreeNode *AddUserProcedures(QTreeWidgetItem *aProgrammingNode);
  TObjectBrowserTreeNode *AddSystemProcedures(QTreeWidgetItem *aProgrammingNode);
  TObjectBrowserTreeNode *AddUserFunctions(QTreeWidgetItem *aProgrammingNode);
  TObjectBrowserTreeNode *AddSystemFunctions(QTreeWidgetItem *aProgrammingNode);
  TObjectBrowserTreeNode *AddPackages(QTreeWidgetItem *aProgrammingNode);
  // Procedures and functions of one scope from the cached model, without reading from
  // the server: "Procedures" and "Functions", resp. "System procedures" and "System
  // functions", folders made on the first routine of each kind.
  void AddUserMethods(QTreeWidgetItem *aProgrammingNode);
  void AddSystemMethods(QTreeWidgetItem *aProgrammingNode);
  TObjectBrowserTreeNode *AddUserSequenceList(QTreeWidgetItem *aProgrammingNode);

  // The columns, key and index level of an opened user table; the column level of
  // an opened user view. Each returns the node it was given.
  QTreeWidgetItem *AddUserTableAllObjects(QTreeWidgetItem *aTableNode);
  QTreeWidgetItem *AddUserViewAllObjects(QTreeWidgetItem *aViewNode);

  // Empties the part of the cached model that belongs to the node and says whether
  // the node's children must be deleted.
  bool ClearSchema(QTreeWidgetItem *aNode, TObjectBrowserNodetype aNodeType);

 private:
  QTreeWidgetItem *fRootNode = nullptr;
};
