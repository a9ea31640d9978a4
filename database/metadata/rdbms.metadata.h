#pragma once
// The metadata binder: joins one live connection, through the reader of its engine,
// to one schema model. Its Update operations empty part of the model and refill it
// from the server; its SchemaGet operations read the model back, as name lists or
// through callbacks.
//
// Users create a binder for a task, bind a connection and then a model (again after
// every later BindConnection), use it and free it. Freeing releases the reader and
// leaves the model alone. One thread uses a binder at a time.
//
// Reader errors (a failed query, a lost connection) are not caught here. An Update
// that fails part-way leaves the model as far as it got. A scope other than "My" or
// "System" raises "Invalid Scope" before anything is cleared or read.
#include <QString>
#include <QStringList>

#include <memory>

#include "metadata/rdbms.metadata.Intf.h"
#include "metadata/rdbms.schema.h"

class TrdbmsConnection;

class TrdbmsMetaData {
public:
  TrdbmsMetaData();
  ~TrdbmsMetaData();
  TrdbmsMetaData(const TrdbmsMetaData &) = delete;
  TrdbmsMetaData &operator=(const TrdbmsMetaData &) = delete;

  // NexusDB connections get the NexusDB reader, every other known engine type the
  // native-client reader; an unknown engine type keeps the reader bound before.
  void BindConnection(TrdbmsConnection *aConnection);
  void BindSchema(TRDBMSSchema *aSchema);
  // Plugs a reader of the caller's (tools and tests); the model must be bound again.
  void BindReader(IrdbmsMetadataRef aReader);
  const IrdbmsMetadataRef &Reader() const { return fDBConnection; }
  TRDBMSSchema *Schema() const { return fSchema; }

  const QString &DefaultSchema() const { return fDefaultSchema; }
  void SetDefaultSchema(const QString &aDefaultSchema);
  // The schema to use when none is chosen: the default schema when set, else the
  // session's current one, else the one schema ("*") the model gives an engine without
  // schemas (read after UpdateSchemas). Empty when none of these is known.
  QString ResolvedDefaultSchema();
  int GetRDBMSKind();
  TRDBMSObjects *UseSchema(const QString &aSchemaName);

  // Refreshing the model.
  void UpdateSchemas();
  void UpdateTables(const QString &aSchemaName, TRDBMSScopeKind aScopeKind);
  void UpdateViews(const QString &aSchemaName, TRDBMSScopeKind aScopeKind);
  void UpdateTable(const QString &aSchemaName, const QString &aObjectName, TRDBMSScopeKind aScopeKind);
  void UpdateView(const QString &aSchemaName, const QString &aObjectName, TRDBMSScopeKind aScopeKind);
  void UpdateProcedures(const QString &aSchemaName, TRDBMSScopeKind aScopeKind);
  void UpdateFunctions(const QString &aSchemaName, TRDBMSScopeKind aScopeKind);
  void UpdatePackages(const QString &aSchemaName, TRDBMSScopeKind aScopeKind);
  void UpdateSequences(const QString &aSchemaName, TRDBMSScopeKind aScopeKind);
  void UpdateTriggers(const QString &aSchemaName, TRDBMSScopeKind aScopeKind);
  bool LoadAllSchemas(QStringList &aList);

  // Source texts: the reader's answer, unchanged.
  bool SchemaGetCode_Procedure(const QString &aSchemaName, const QString &aObjectName, QStringList &aScript);
  bool SchemaGetCode_Function(const QString &aSchemaName, const QString &aObjectName, QStringList &aScript);
  bool SchemaGetCode_Trigger(const QString &aSchemaName, const QString &aObjectName, QStringList &aScript);
  bool SchemaGetCode_Package(const QString &aSchemaName, const QString &aObjectName, QStringList &aScript);
  bool SchemaGetCode_Sequence(const QString &aSchemaName, const QString &aObjectName, QStringList &aScript);

  // Reading the model. A missing schema is created empty; the scope goes through
  // getScope. The list forms of tables and views load the scope first when it is
  // empty; no other read goes to the server.
  void SchemaGetSchemas(const TProcedure_RDBMSObjects &aProc);
  void SchemaGetTables(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, TRDBMSTaggedStrings *aTableList);
  void SchemaGetTables(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, const TProcedure_RDBMSTable &aProc);
  void SchemaGetViews(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, TRDBMSTaggedStrings *aViewList);
  void SchemaGetViews(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, const TProcedure_RDBMSTable &aProc);
  void SchemaGetProcedures(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, QStringList &aProcedureList);
  void SchemaGetProcedures(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                           const TProcedure_RDBMSParametersObject &aProc);
  void SchemaGetFunctions(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, QStringList &aFunctionList);
  void SchemaGetFunctions(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                          const TProcedure_RDBMSParametersObject &aProc);
  void SchemaGetPackages(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, QStringList &aPackageList);
  void SchemaGetPackages(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                         const TProcedure_RDBMSSchemaObject &aProc);
  void SchemaGetSequences(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, QStringList *aSequenceList);
  void SchemaGetSequences(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                          const TProcedure_RDBMSSchemaObject &aProc);
  void SchemaGetTriggers(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, QStringList *aTriggerList);
  void SchemaGetTriggers(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                         const TProcedure_RDBMSSchemaObject &aProc);
  // Get-or-create in the scope's tables (views); no reload.
  TRDBMSTable *SchemaGetTable(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, const QString &aTableName);
  TRDBMSTable *SchemaGetView(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, const QString &aViewName);
  // The view of that name with its columns read, or null when the model has no such
  // view; with aAskServer the schema's views are read first when the model lacks it.
  // Unlike the get-or-create look-ups it makes no entry for a name that is no view.
  TRDBMSTable *SchemaFindView(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, const QString &aViewName,
                              bool aAskServer);

  void SchemaGetTable_Fields(const TRDBMSTable *aTable, QStringList &aFields) const;
  bool SchemaGetTable_PrimaryKey(const TRDBMSTable *aTable, QStringList &aPKFields) const;
  bool SchemaGetTable_IndexFields(const TRDBMSTable *aTable, const QString &aIndexName, QStringList &aIxFields) const;

private:
  IrdbmsMetadata &Checked() const;
  TRDBMSSchema &Model() const;
  TRNBMSScope *ScopeOf(const QString &aSchemaName, TRDBMSScopeKind aScopeKind);
  void UpdateTableColumns(const QString &aSchemaName, const QString &aObjectName, TRDBMSScopeKind aScopeKind,
                          TRDBMSParameterObjectKind aObjectKind, TRDBMSTable *aTable);
  void UpdateTableAllIndexes(const QString &aSchemaName, const QString &aObjectName, TRDBMSTable *aTable);
  void UpdateTableIndexesFields(const QString &aSchemaName, const QString &aObjectName, const QString &aIndexName,
                                TRDBMSIndexKind aIndexKind, TRDBMSIndexObject *aIndexColumns);
  void UpdateRoutines(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, TRDBMSParameterObjectKind aKind);
  void UpdateSchemaObjects(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, TRDBMSParameterObjectKind aKind);

  TRDBMSSchema *fSchema = nullptr;
  QString fDefaultSchema;
  IrdbmsMetadataRef fDBConnection;
};
