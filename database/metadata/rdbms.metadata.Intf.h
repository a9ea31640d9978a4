#pragma once
// The metadata reader interface: what the binder asks of a connection to fill the
// schema model. One reader exists per engine family (the native-client engines and
// NexusDB). Readers report what they find synchronously through callbacks, one call
// per row, in their own order, and return when done.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "metadata/rdbms.schema.h"

class TrdbmsConnection;

using TProcedureOfSchemaName = std::function<void(const QString &aSchemaName)>;
using TProcedureOfSchemaObjectName = std::function<void(const QString &aObjectName)>;
using TProcedureOfSchemaObjectNameState =
    std::function<void(const QString &aObjectName, TRDBMSParameterObjectState aState)>;
using TProcedureOfSchemaObjectColumn = std::function<void(
    const QString &aSchemaName, const QString &aObjectName, const QString &aColumnName, const QString &aTypeName,
    std::int32_t aDataType, std::int32_t aPrecision, std::int32_t aScale, std::int32_t aLength,
    const QString &aDefaultValue, const QString &aDescription, const QString &aFmtAttributes,
    const QString &aFmtColumnSize, bool aAutoInc, bool aNotNull, bool aHasDefault, bool aBlob,
    const QString &aRunningNumber)>;
using TProcedureOfSchemaObjectIndex =
    std::function<void(const QString &aSchemaName, const QString &aObjectName, const QString &aIndexName,
                       const QString &aConstraintName, TRDBMSIndexKind aIndexKind)>;
using TProcedureOfSchemaObjectColumnDDL =
    std::function<void(const QString &aColumnName, const TRDBMSColumnDDL &aDDL)>;
using TProcedureOfSchemaObjectIndexDDL =
    std::function<void(const QString &aIndexName, const TRDBMSIndexDDL &aDDL)>;
using TProcedureOfSchemaObjectTableDDL = std::function<void(const TRDBMSTableDDL &aDDL)>;
using TProcedureOfSchemaObjectIndexColumn = std::function<void(
    const QString &aSchemaName, const QString &aObjectName, const QString &aIndexName, const QString &aColumnName,
    std::int32_t aPosition, const QString &aSortOrder, const QString &aFilter)>;

class IrdbmsMetadata {
public:
  virtual ~IrdbmsMetadata() = default;

  virtual void BindConnection(TrdbmsConnection *aConnection) = 0;
  virtual void BindSchema(TRDBMSSchema *aSchema) = 0;
  virtual void SetDefaultSchema(const QString &aDefaultSchema) = 0;
  // The RDBMS kind number of the connection.
  virtual int GetRDBMSKind() = 0;
  // The schema the session works in (PostgreSQL's search path, MySQL's current
  // database); empty where the engine has none or the reader cannot tell.
  virtual QString CurrentSchema() { return {}; }

  virtual void miSchemas(const TProcedureOfSchemaName &aProc) = 0;
  virtual void miSchemaObjects(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                               TRDBMSParameterObjectKind aObjectKind, const TProcedureOfSchemaObjectName &aProc) = 0;
  virtual void miSchemaObjects(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                               TRDBMSParameterObjectKind aObjectKind,
                               const TProcedureOfSchemaObjectNameState &aProc) = 0;
  virtual void miSchemaObjectColumns(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                     TRDBMSParameterObjectKind aObjectKind, const QString &aObjectName,
                                     const TProcedureOfSchemaObjectColumn &aProc) = 0;
  virtual void miSchemaObjectAllIndexes(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                        TRDBMSParameterObjectKind aObjectKind, const QString &aObjectName,
                                        const TProcedureOfSchemaObjectIndex &aProc) = 0;
  virtual void miSchemaObjectIndexes(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                     TRDBMSParameterObjectKind aObjectKind, TRDBMSIndexKind aIndexKind,
                                     const QString &aObjectName, const TProcedureOfSchemaObjectIndex &aProc) = 0;
  virtual void miSchemaObjectIndexColumns(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                          TRDBMSParameterObjectKind aObjectKind, TRDBMSIndexKind aIndexKind,
                                          const QString &aObjectName, const QString &aIndexName,
                                          const TProcedureOfSchemaObjectIndexColumn &aProc) = 0;
  // What a table script needs beyond the column list, key and indexes: each column's
  // DDL facts (its whole type where the engine keeps one; otherwise only columns that
  // have any are reported), the indexes that belong to a key other than the primary
  // one or that their columns and condition do not describe, and the table's own kind
  // (reported once, where the table is not an ordinary one). A reader that knows none
  // reports nothing.
  virtual void miSchemaObjectDDLDetails(const QString &aSchemaName, const QString &aObjectName,
                                        const TProcedureOfSchemaObjectColumnDDL &aColumn,
                                        const TProcedureOfSchemaObjectIndexDDL &aIndex,
                                        const TProcedureOfSchemaObjectTableDDL &aTable) {
    (void)aSchemaName, (void)aObjectName, (void)aColumn, (void)aIndex, (void)aTable;
  }

  // Each replaces the text of aScript with the object's source and gives true, or
  // gives false and leaves aScript alone.
  virtual bool SchemaGetCode_Procedure(const QString &aSchemaName, const QString &aObjectName,
                                       QStringList &aScript) = 0;
  virtual bool SchemaGetCode_Function(const QString &aSchemaName, const QString &aObjectName,
                                      QStringList &aScript) = 0;
  virtual bool SchemaGetCode_Trigger(const QString &aSchemaName, const QString &aObjectName,
                                     QStringList &aScript) = 0;
  virtual bool SchemaGetCode_Package(const QString &aSchemaName, const QString &aObjectName,
                                     QStringList &aScript) = 0;
  virtual bool SchemaGetCode_Sequence(const QString &aSchemaName, const QString &aObjectName,
                                      QStringList &aScript) = 0;
};

using IrdbmsMetadataRef = std::shared_ptr<IrdbmsMetadata>;

// Replaces the text of a string list the way a text assignment does: one entry per
// line, the line breaks (CR LF, LF or CR) removed.
void SetListText(QStringList &aList, const QString &aText);
