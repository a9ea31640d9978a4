#pragma once
// The metadata reader of NexusDB connections: SQL on the engine's system tables
// (#TABLES, #VIEWS, #META, #fields, #indexes, #indexfields). The whole database is
// the single schema "*"; routines, triggers and source texts are not read.
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

#include "metadata/rdbms.metadata.Intf.h"
#include "nexusdb/nx.h"

// The SQL type name of each NexusDB field type, by its ordinal (0 to 31).
extern const char *const NexusDBSQLTypeNames[32];
// The NexusDB field-type names ("nxtBoolean" ...), by ordinal.
extern const char *const NexusDBFieldTypeNames[32];

class TSQLConnectionMetadataNexusDB : public IrdbmsMetadata {
public:
  TSQLConnectionMetadataNexusDB();
  ~TSQLConnectionMetadataNexusDB() override;

  void BindConnection(TrdbmsConnection *aConnection) override;
  void BindSchema(TRDBMSSchema *aSchema) override { fSchema = aSchema; }
  void SetDefaultSchema(const QString &) override {}
  int GetRDBMSKind() override { return 12; }

  void miSchemas(const TProcedureOfSchemaName &aProc) override;
  void miSchemaObjects(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, TRDBMSParameterObjectKind aObjectKind,
                       const TProcedureOfSchemaObjectName &aProc) override;
  void miSchemaObjects(const QString &aSchemaName, TRDBMSScopeKind aScopeKind, TRDBMSParameterObjectKind aObjectKind,
                       const TProcedureOfSchemaObjectNameState &aProc) override;
  void miSchemaObjectColumns(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                             TRDBMSParameterObjectKind aObjectKind, const QString &aObjectName,
                             const TProcedureOfSchemaObjectColumn &aProc) override;
  void miSchemaObjectAllIndexes(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                TRDBMSParameterObjectKind aObjectKind, const QString &aObjectName,
                                const TProcedureOfSchemaObjectIndex &aProc) override;
  void miSchemaObjectIndexes(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                             TRDBMSParameterObjectKind aObjectKind, TRDBMSIndexKind aIndexKind,
                             const QString &aObjectName, const TProcedureOfSchemaObjectIndex &aProc) override;
  void miSchemaObjectIndexColumns(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                  TRDBMSParameterObjectKind aObjectKind, TRDBMSIndexKind aIndexKind,
                                  const QString &aObjectName, const QString &aIndexName,
                                  const TProcedureOfSchemaObjectIndexColumn &aProc) override;

  bool SchemaGetCode_Procedure(const QString &, const QString &, QStringList &) override { return false; }
  bool SchemaGetCode_Function(const QString &, const QString &, QStringList &) override { return false; }
  bool SchemaGetCode_Trigger(const QString &, const QString &, QStringList &) override { return false; }
  bool SchemaGetCode_Package(const QString &, const QString &, QStringList &) override { return false; }
  bool SchemaGetCode_Sequence(const QString &, const QString &, QStringList &) override { return false; }

  nx::Database *Connection() const { return fDBConnection; }

private:
  std::unique_ptr<nx::Query> CreateQuery();
  void ReadIndexes(const QString &aSchemaName, const QString &aObjectName, const TRDBMSIndexKind *aOnly,
                   const TProcedureOfSchemaObjectIndex &aProc);

  bool fOwnsConnection = true;
  nx::Database *fDBConnection = nullptr;
  TRDBMSSchema *fSchema = nullptr;
  QHash<QString, int> fNexusDBStrTypes;
};

// "(%d)" with the length for the character types, "(%d,%d)" with precision and
// scale for the floating and currency types, empty otherwise.
QString NexusDBFormatColumnSize(int aFieldType, std::int32_t aPrecision, std::int32_t aScale, std::int32_t aLength);
