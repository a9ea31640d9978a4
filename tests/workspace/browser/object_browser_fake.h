/*
 * Holds a schema catalogue in memory and serves it to the object browser through the
 * metadata-reader interface, counting every request by kind. A FakeCatalog is shared by pointer:
 * ReaderScope installs a factory that gives each browser's metadata reader a FakeReader on that
 * catalogue. Each request increments Calls, runs the OnRead hook and throws when its kind equals
 * FailOn, so tests can count reads, act in the middle of a read, or make one fail. FakeConnection
 * never reaches a server; it appends connect, disconnect and free lines to a shared EventLog and
 * can be told to fail connecting. DialogRecorder answers message boxes without blocking, and the
 * free helpers find, caption and expand tree nodes.
 */
#pragma once
// A catalogue in memory behind the metadata-reader interface, and a connection that
// only counts, for the object-browser tests. The reader counts every catalogue
// request by kind, so a test can tell whether a level was read again.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/application.dialogs.h"
#include "browser/classes.objectbrowser.h"
#include "browser/frame.objectbrowser.h"
#include "connection/rdbms.connection.h"
#include "dbclient/dbc.errors.h"
#include "metadata/rdbms.metadata.Intf.h"

namespace obtest {

// Describes both tables and views. Columns are reported in list order, which becomes the order the
// tree shows.
struct FakeTable {
  QString Name;
  QStringList Columns;
  QStringList PrimaryKey;                            // key columns; empty: no key
  // Every index listed here is reported as xkNonUnique, whatever its columns.
  std::vector<std::pair<QString, QStringList>> Indexes;  // non-unique indexes with their columns
};

struct FakeRoutine {
  QString Name;
  // Unless a test sets it, a routine reports osNotSupported as its state.
  TRDBMSParameterObjectState State = TRDBMSParameterObjectState::osNotSupported;
};

// The objects of one schema in one scope kind (skMy or skSystem, as the readers below look them
// up).
struct FakeScope {
  std::vector<FakeTable> Tables, Views;
  std::vector<FakeRoutine> Procedures, Functions;
  QStringList Packages, Sequences;
};

struct FakeCatalog {
  QStringList Schemas;
  // The scope is stored as int in the key, so the map orders plain pairs of (schema, int).
  std::map<std::pair<QString, int>, FakeScope> Scopes;  // (schema, scope ordinal)
  // Keys are the kind strings passed to Count: "schemas", "tables", "views", "packages",
  // "sequences", "functions", "procedures", "columns", "indexes".
  std::map<QString, int> Calls;                        // requests by kind
  // Count throws only when FailOn equals the kind it is counting, so one kind of request can be
  // made to fail while all others succeed.
  QString FailOn;                                      // a request kind that raises
  // Runs after the request is counted and before a possible throw.
  std::function<void()> OnRead;                        // runs during every request

  // operator[] creates an empty scope on first use, so asking for an unknown schema or scope
  // yields no objects instead of an error, and it also adds an entry to Scopes.
  FakeScope &Scope(const QString &aSchema, TRDBMSScopeKind aScope) { return Scopes[{aSchema, int(aScope)}]; }
  // Sums the counts of all kinds. Tests compare it before and after an action to tell whether
  // anything was read again.
  int Total() const {
    int total = 0;
    for (const auto &entry : Calls) total += entry.second;
    return total;
  }
};

class FakeReader : public IrdbmsMetadata {
 public:
  explicit FakeReader(std::shared_ptr<FakeCatalog> aCatalog) : fCatalog(std::move(aCatalog)) {}

  // The reader never touches a connection or schema object; every answer comes from the catalogue.
  void BindConnection(TrdbmsConnection *) override {}
  void BindSchema(TRDBMSSchema *) override {}
  void SetDefaultSchema(const QString &) override {}
  // Returns a fixed kind code, which the browser may use to pick node images.
  int GetRDBMSKind() override { return 11; }

  // Calls aProc once for each schema, in the order of FakeCatalog::Schemas.
  void miSchemas(const TProcedureOfSchemaName &aProc) override {
    Count("schemas");
    for (const QString &name : fCatalog->Schemas) aProc(name);
  }
  // Serves tables, views, packages and sequences. Any other kind falls through to default, which
  // neither counts the request nor reports anything.
  void miSchemaObjects(const QString &aSchema, TRDBMSScopeKind aScope, TRDBMSParameterObjectKind aKind,
                       const TProcedureOfSchemaObjectName &aProc) override {
    FakeScope &scope = fCatalog->Scope(aSchema, aScope);
    switch (aKind) {
      case TRDBMSParameterObjectKind::okSQLTable:
        Count("tables");
        for (const FakeTable &t : scope.Tables) aProc(t.Name);
        break;
      case TRDBMSParameterObjectKind::okSQLView:
        Count("views");
        for (const FakeTable &t : scope.Views) aProc(t.Name);
        break;
      case TRDBMSParameterObjectKind::okSQLPackage:
        Count("packages");
        for (const QString &n : scope.Packages) aProc(n);
        break;
      case TRDBMSParameterObjectKind::okSQLSequence:
        Count("sequences");
        for (const QString &n : scope.Sequences) aProc(n);
        break;
      default:
        break;
    }
  }
  // Routines come through this overload with their state. Any kind other than okSQLFunction is
  // counted and answered as procedures.
  void miSchemaObjects(const QString &aSchema, TRDBMSScopeKind aScope, TRDBMSParameterObjectKind aKind,
                       const TProcedureOfSchemaObjectNameState &aProc) override {
    FakeScope &scope = fCatalog->Scope(aSchema, aScope);
    const bool functions = aKind == TRDBMSParameterObjectKind::okSQLFunction;
    Count(functions ? "functions" : "procedures");
    for (const FakeRoutine &r : functions ? scope.Functions : scope.Procedures) aProc(r.Name, r.State);
  }
  // The request is counted before the lookup, so it still counts, and can still throw through
  // FailOn, when the object is unknown. Each column is reported as "integer" with fixed size
  // values; for a column "id" the description is "id (integer)".
  void miSchemaObjectColumns(const QString &aSchema, TRDBMSScopeKind aScope, TRDBMSParameterObjectKind aKind,
                             const QString &aObject, const TProcedureOfSchemaObjectColumn &aProc) override {
    Count("columns");
    const FakeTable *table = Find(aSchema, aScope, aKind, aObject);
    if (!table) return;
    for (const QString &column : table->Columns)
      aProc(aSchema, aObject, column, QStringLiteral("integer"), 3, 10, 0, 4, QString(),
            column + QStringLiteral(" (integer)"), QString(), QString(), false, false, false, false, QString());
  }
  // Ignores the given scope and kind: it looks among skMy tables first, then skSystem tables, and
  // never among views, so a view reports no indexes. A key comes first, named "pk_" plus the
  // object in both the index and constraint slots, for example "pk_orders". The other indexes
  // follow with an empty constraint.
  void miSchemaObjectAllIndexes(const QString &aSchema, TRDBMSScopeKind, TRDBMSParameterObjectKind,
                                const QString &aObject, const TProcedureOfSchemaObjectIndex &aProc) override {
    Count("indexes");
    const FakeTable *table = Find(aSchema, TRDBMSScopeKind::skMy, TRDBMSParameterObjectKind::okSQLTable, aObject);
    if (!table) table = Find(aSchema, TRDBMSScopeKind::skSystem, TRDBMSParameterObjectKind::okSQLTable, aObject);
    if (!table) return;
    if (!table->PrimaryKey.isEmpty())
      aProc(aSchema, aObject, QStringLiteral("pk_") + aObject, QStringLiteral("pk_") + aObject,
            TRDBMSIndexKind::xkPrimaryKey);
    for (const auto &index : table->Indexes) aProc(aSchema, aObject, index.first, QString(), TRDBMSIndexKind::xkNonUnique);
  }
  // Reports nothing for any arguments.
  void miSchemaObjectIndexes(const QString &, TRDBMSScopeKind, TRDBMSParameterObjectKind, TRDBMSIndexKind,
                             const QString &, const TProcedureOfSchemaObjectIndex &) override {}
  // This request is not counted, and it finds only skMy tables. A key request starts from
  // PrimaryKey, but a listed index with the same name replaces that list. Positions count up from
  // 1; for an index on (customer_id, total) the calls get positions 1 and 2, each with "A" as the
  // order.
  void miSchemaObjectIndexColumns(const QString &aSchema, TRDBMSScopeKind, TRDBMSParameterObjectKind,
                                  TRDBMSIndexKind aKind, const QString &aObject, const QString &aIndex,
                                  const TProcedureOfSchemaObjectIndexColumn &aProc) override {
    const FakeTable *table = Find(aSchema, TRDBMSScopeKind::skMy, TRDBMSParameterObjectKind::okSQLTable, aObject);
    if (!table) return;
    QStringList columns;
    if (aKind == TRDBMSIndexKind::xkPrimaryKey) columns = table->PrimaryKey;
    for (const auto &index : table->Indexes)
      if (index.first == aIndex) columns = index.second;
    int position = 1;
    for (const QString &c : columns) aProc(aSchema, aObject, aIndex, c, position++, QStringLiteral("A"), QString());
  }
  // The code getters report no code for any object, so no source text is ever produced.
  bool SchemaGetCode_Procedure(const QString &, const QString &, QStringList &) override { return false; }
  bool SchemaGetCode_Function(const QString &, const QString &, QStringList &) override { return false; }
  bool SchemaGetCode_Trigger(const QString &, const QString &, QStringList &) override { return false; }
  bool SchemaGetCode_Package(const QString &, const QString &, QStringList &) override { return false; }
  bool SchemaGetCode_Sequence(const QString &, const QString &, QStringList &) override { return false; }

 private:
  // Counting comes before the hook and the throw, so a failing request still shows up in Calls.
  void Count(const QString &aKind) {
    ++fCatalog->Calls[aKind];
    if (fCatalog->OnRead) fCatalog->OnRead();
    if (fCatalog->FailOn == aKind) throw dbc::Exception("server closed the connection unexpectedly");
  }
  // Looks in Views for okSQLView and in Tables for every other kind, by exact case-sensitive name.
  // The pointer refers into the catalogue's vector and is valid only while that vector is not
  // changed.
  const FakeTable *Find(const QString &aSchema, TRDBMSScopeKind aScope, TRDBMSParameterObjectKind aKind,
                        const QString &aObject) {
    FakeScope &scope = fCatalog->Scope(aSchema, aScope);
    for (const FakeTable &t : aKind == TRDBMSParameterObjectKind::okSQLView ? scope.Views : scope.Tables)
      if (t.Name == aObject) return &t;
    return nullptr;
  }
  std::shared_ptr<FakeCatalog> fCatalog;
};

// What happened to the fake connections, in order ("connect", "disconnect", "free").
using EventLog = std::shared_ptr<QStringList>;

// Behaves as a TrdbmsConnection that never touches a server. Each log line carries
// Database().Name, so a test can tell connections apart by database.
class FakeConnection : public TrdbmsConnection {
 public:
  FakeConnection(const TrdbmsConnectionParams_Server &aServer, const TrdbmsConnectionParams_Database *aDatabase,
                 EventLog aLog)
      : TrdbmsConnection(aServer, aDatabase), fLog(std::move(aLog)) {}
  // The "free" line is written when the browser destroys the connection, so tests can check the
  // order "disconnect" then "free".
  ~FakeConnection() override { fLog->append(QStringLiteral("free %1").arg(Database().Name)); }

  // OnConnect runs after the "connect" line and before success or failure is decided, so a test
  // can act during a connect.
  bool DoConnect(QString &aErrorMsg) override {
    fLog->append(QStringLiteral("connect %1").arg(Database().Name));
    if (OnConnect) OnConnect();
    // A failed connect returns a fixed server-style message and leaves fConnected untouched.
    if (FailConnect) {
      aErrorMsg = QStringLiteral("Error connecting (0x100): password authentication failed for user \"zq\"");
      return false;
    }
    fConnected = true;
    return true;
  }
  // Always succeeds; it logs and clears the connected flag even if the connection never connected.
  bool Disconnect(QString &) override {
    fLog->append(QStringLiteral("disconnect %1").arg(Database().Name));
    fConnected = false;
    return true;
  }

  bool FailConnect = false;
  std::function<void()> OnConnect;  // runs while the connect is under way

 private:
  EventLog fLog;
};

// Collects the texts of the message boxes shown while it lives; no box blocks.
class DialogRecorder {
 public:
  // Each box's text is kept and mrOk is returned at once, so no box waits for a user. The runner
  // that was set before is put back in the destructor.
  DialogRecorder() {
    fPrevious = SetMessageDialogRunner([this](QMessageBox &aBox) {
      Texts.append(aBox.text());
      return int(mrOk);
    });
  }
  ~DialogRecorder() { SetMessageDialogRunner(fPrevious); }
  QStringList Texts;

 private:
  TMessageDialogRunner fPrevious;
};

// Every level of the browsers made while it lives reads the given catalogue.
class ReaderScope {
 public:
  // The factory captures the shared catalogue, so the catalogue lives as long as the factory is
  // installed. Every reader made in the meantime shares the same Calls and hooks.
  explicit ReaderScope(std::shared_ptr<FakeCatalog> aCatalog) {
    TObjectBrowserNodeSet::SetMetadataReaderFactory(
        [aCatalog](TrdbmsConnection *) { return std::make_shared<FakeReader>(aCatalog); });
  }
  // Installs an empty factory rather than the one that was set before.
  ~ReaderScope() { TObjectBrowserNodeSet::SetMetadataReaderFactory({}); }
};

// Captions of the children of a node, in order.
inline QStringList Captions(const QTreeWidgetItem *aNode) {
  QStringList captions;
  for (int i = 0; i < aNode->childCount(); ++i) captions << aNode->child(i)->text(0);
  return captions;
}

// The child with that caption (nullptr when there is none).
inline QTreeWidgetItem *Child(const QTreeWidgetItem *aNode, const QString &aCaption) {
  if (!aNode) return nullptr;
  for (int i = 0; i < aNode->childCount(); ++i)
    if (aNode->child(i)->text(0) == aCaption) return aNode->child(i);
  return nullptr;
}

// The child that stands for the named object (nullptr when there is none).
inline QTreeWidgetItem *ChildByObject(const QTreeWidgetItem *aNode, const QString &aObjectName,
                                      Qt::CaseSensitivity aCase = Qt::CaseSensitive) {
  for (int i = 0; aNode && i < aNode->childCount(); ++i) {
    const TObjectBrowserNodeData *data = NodeData(aNode->child(i));
    if (data && data->ObjectName().compare(aObjectName, aCase) == 0) return aNode->child(i);
  }
  return nullptr;
}

// The node itself after opening it (the tree reads the level on expansion).
inline QTreeWidgetItem *Open(QTreeWidgetItem *aNode) {
  if (aNode) aNode->setExpanded(true);
  return aNode;
}

// The "Tables" folder, opened, of a database node for live settings, added with a node
// for its server to the frame's tree (nullptr when the folder did not come).
inline QTreeWidgetItem *OpenTablesOf(TframeObjectBrowser &aFrame, const TrdbmsConnectionParams_Server &aServer,
                                     const TrdbmsConnectionParams_Database &aDatabase) {
  // The server node gets a connection without a database, and only the database node's connection
  // is built from aDatabase.
  TObjectBrowserTreeNode *server = aFrame.RowSet().AddServer(std::make_unique<TrdbmsConnection>(aServer, nullptr));
  QTreeWidgetItem *db = aFrame.RowSet().AddDatabase(server, CreateConnection(aServer, &aDatabase));
  server->setExpanded(true);
  // Tables is looked up directly under the database node, so if the database shows a schema level
  // first, the result is nullptr.
  return Open(Child(Open(db), QStringLiteral("Tables")));
}

inline int ImageOf(const QTreeWidgetItem *aNode) {
  // Stays -100 if the frame's image callback does not set the index, which tells "no image chosen"
  // apart from index 0.
  int index = -100;
  TframeObjectBrowser::tlObjectBrowserGetNodeImageIndex(aNode, TcxTreeListImageIndexType::tlitImageIndex, index);
  return index;
}

}  // namespace obtest
