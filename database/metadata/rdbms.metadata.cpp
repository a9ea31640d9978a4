/*
 * Connects a schema model (TRDBMSSchema) to an engine-specific reader (IrdbmsMetadata) and keeps
 * the model filled from it. BindConnection picks the reader from the connection's engine type, and
 * BindSchema attaches the model; both also pass their value on to the reader when there is one.
 * The Update* methods clear one part of a scope and refill it from the reader's callbacks. The
 * SchemaGet* methods read the model back, and some of them refresh an empty list first. Checked
 * and Model throw dbc::Exception when the reader or the model is missing, so bind both before any
 * read or update.
 */
#include "metadata/rdbms.metadata.h"

#include <QHash>

#include "connection/rdbms.connection.h"
#include "dbclient/dbc.errors.h"
#include "metadata/rdbms.metadata.firedac.h"
#include "metadata/rdbms.metadata.nexusdb.h"

namespace {

// Appends each object's ObjectName in container order. It never clears aList, so every caller
// clears it first.
void AddNames(QStringList &aList, const auto &aObjects) {
  for (const auto *object : aObjects) aList.append(object->ObjectName());
}

}  // namespace

TrdbmsMetaData::TrdbmsMetaData() = default;
TrdbmsMetaData::~TrdbmsMetaData() = default;

// Every call that needs the server goes through here. An engine without a reader therefore fails
// with this message instead of dereferencing an empty pointer.
IrdbmsMetadata &TrdbmsMetaData::Checked() const {
  if (!fDBConnection) throw dbc::Exception("No metadata reader for this engine type");
  return *fDBConnection;
}

// The guard for every access to the model: ScopeOf, UseSchema, the refreshes and the readers all
// reach the model through it.
TRDBMSSchema &TrdbmsMetaData::Model() const {
  if (!fSchema) throw dbc::Exception("No schema model is bound to the metadata binder");
  return *fSchema;
}

// A null connection leaves every binding as it was. A new reader is created first, so
// SetDefaultSchema already forwards the default to it before the reader receives the connection.
void TrdbmsMetaData::BindConnection(TrdbmsConnection *aConnection) {
  if (!aConnection) return;
  switch (aConnection->Database().EngineType) {
    case TrdbmsEngineType::etFireDAC: fDBConnection = std::make_shared<TSQLConnectionMetadataFiredac>(); break;
    case TrdbmsEngineType::etNexusDB: fDBConnection = std::make_shared<TSQLConnectionMetadataNexusDB>(); break;
    default: break;  // no reader: every read says so
  }
  SetDefaultSchema(aConnection->Database().MetaDefSchema);
  if (fDBConnection) fDBConnection->BindConnection(aConnection);
}

// Replaces the reader outright. The schema and default schema bound earlier are not forwarded, so
// call BindSchema and SetDefaultSchema afterwards if the new reader needs them.
void TrdbmsMetaData::BindReader(IrdbmsMetadataRef aReader) { fDBConnection = std::move(aReader); }

// The model pointer is kept as given and also handed to the reader when one is bound. Binding a
// reader later does not repeat this.
void TrdbmsMetaData::BindSchema(TRDBMSSchema *aSchema) {
  fSchema = aSchema;
  if (fDBConnection) fDBConnection->BindSchema(aSchema);
}

void TrdbmsMetaData::SetDefaultSchema(const QString &aDefaultSchema) {
  fDefaultSchema = aDefaultSchema;
  if (fDBConnection) fDBConnection->SetDefaultSchema(aDefaultSchema);
}

// Tries the sources in order: an explicit default, then the reader's current schema, then "*" when
// the model holds such a schema, else empty. For example, with no default and a FireDAC reader
// whose server lists no schemas, UpdateSchemas has added "*", so that is returned.
QString TrdbmsMetaData::ResolvedDefaultSchema() {
  if (!fDefaultSchema.isEmpty()) return fDefaultSchema;
  const QString current = fDBConnection ? fDBConnection->CurrentSchema() : QString();
  if (!current.isEmpty()) return current;
  const QString all = QStringLiteral("*");
  if (fSchema && fSchema->IsSchema(all)) return all;
  return {};
}

// Throws through Checked when no reader is bound, unlike the FireDAC reader's own GetRDBMSKind,
// which answers 0 without a connection.
int TrdbmsMetaData::GetRDBMSKind() { return Checked().GetRDBMSKind(); }

TRDBMSObjects *TrdbmsMetaData::UseSchema(const QString &aSchemaName) { return Model().Use(aSchemaName); }

// The result of Use is dereferenced straight away, and Model throws first when no model is bound.
TRNBMSScope *TrdbmsMetaData::ScopeOf(const QString &aSchemaName, TRDBMSScopeKind aScopeKind) {
  return Model().Use(aSchemaName)->getScope(aScopeKind);
}

// ---------------------------------------------------------------- refreshing

void TrdbmsMetaData::UpdateSchemas() {
  // Only adds schemas: a schema the server no longer reports stays in the model.
  IrdbmsMetadata &reader = Checked();
  TRDBMSSchema &model = Model();
  reader.miSchemas([&model](const QString &aSchemaName) {
    if (!model.IsSchema(aSchemaName)) model.Use(aSchemaName);
  });
}

// The list is cleared and filled in the reader's order. The result is always true; failures arrive
// as exceptions from Checked or the reader.
bool TrdbmsMetaData::LoadAllSchemas(QStringList &aList) {
  IrdbmsMetadata &reader = Checked();
  aList.clear();
  reader.miSchemas([&aList](const QString &aSchemaName) { aList.append(aSchemaName); });
  return true;
}

// Tables are cleared first so that a table dropped on the server leaves the model. Only names are
// read here; keys, columns and DDL wait for UpdateTable.
void TrdbmsMetaData::UpdateTables(const QString &aSchemaName, TRDBMSScopeKind aScopeKind) {
  IrdbmsMetadata &reader = Checked();
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  scope->Tables()->Clear();
  reader.miSchemaObjects(aSchemaName, aScopeKind, TRDBMSParameterObjectKind::okSQLTable,
                         TProcedureOfSchemaObjectName([scope](const QString &aName) { scope->Tables()->Use(aName); }));
}

// Unlike UpdateTables, each view's columns are read inside the name callback. The FireDAC reader
// fetches the columns of all listed views in one query for the length of this walk, so these
// per-view calls are served from memory.
void TrdbmsMetaData::UpdateViews(const QString &aSchemaName, TRDBMSScopeKind aScopeKind) {
  IrdbmsMetadata &reader = Checked();
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  scope->Views()->Clear();
  reader.miSchemaObjects(aSchemaName, aScopeKind, TRDBMSParameterObjectKind::okSQLView,
                         TProcedureOfSchemaObjectName([&](const QString &aName) {
                           TRDBMSTable *view = scope->Views()->Use(aName);
                           UpdateTableColumns(aSchemaName, aName, aScopeKind, TRDBMSParameterObjectKind::okSQLView,
                                              view);
                         }));
}

// Only a table already in the scope is refreshed; an unknown name returns without a server call,
// so run UpdateTables first. Indexes and columns are always read with skMy; aScopeKind only
// chooses the scope in the model.
void TrdbmsMetaData::UpdateTable(const QString &aSchemaName, const QString &aObjectName, TRDBMSScopeKind aScopeKind) {
  IrdbmsMetadata &reader = Checked();
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  if (!scope->Tables()->Exists(aObjectName)) return;
  TRDBMSTable *table = scope->Tables()->Use(aObjectName);
  // Everything is cleared before the reads, because the index and column readers only append.
  table->PrimaryKey().Clear();
  table->Indexes().Clear();
  table->ClearColumns();
  table->DDL() = {};
  // The key first, so that the columns can be marked as key columns.
  UpdateTableAllIndexes(aSchemaName, aObjectName, table);
  UpdateTableColumns(aSchemaName, aObjectName, TRDBMSScopeKind::skMy, TRDBMSParameterObjectKind::okSQLTable, table);
  // Most readers report every column: found by name, not by a walk of the list each.
  QHash<QString, TRDBMSColumn *> columns;
  // QHash::insert replaces an existing key, so of two columns with one name the later one receives
  // the DDL.
  for (TRDBMSColumn *column : table->Columns()) columns.insert(column->ObjectName(), column);
  reader.miSchemaObjectDDLDetails(
      aSchemaName, aObjectName,
      [&columns](const QString &aColumnName, const TRDBMSColumnDDL &aDDL) {
        // value() gives nullptr for a name the model does not hold, so DDL rows for unknown
        // columns are dropped.
        if (TRDBMSColumn *column = columns.value(aColumnName)) column->Properties().DDL = aDDL;
      },
      [table](const QString &aIndexName, const TRDBMSIndexDDL &aDDL) {
        // Index names are matched exactly, with case. Prefix lengths go by key position, and
        // QList::value gives a default for positions past the list: lengths [20, 0] on a
        // three-column index give 20, 0, 0.
        auto apply = [&](TRDBMSIndexObject *aIndex) {
          if (aIndex->ObjectName() != aIndexName) return;
          aIndex->SetBackedKey(aDDL.KeyKind, aDDL.KeyDefinition);
          aIndex->SetIndexType(aDDL.IndexType);
          aIndex->SetDefinition(aDDL.Definition);
          aIndex->SetWithoutOverlaps(aDDL.WithoutOverlaps);
          aIndex->SetIgnored(aDDL.Ignored);
          qsizetype position = 0;
          for (TRDBMSIndexColumn *column : aIndex->Columns())
            column->Properties().PrefixLength = aDDL.PrefixLengths.value(position++);
        };
        // A MySQL primary key may hold a column's prefix too.
        for (TRDBMSIndexObject *index : table->PrimaryKey()) apply(index);
        for (TRDBMSIndexObject *index : table->Indexes()) apply(index);
      },
      [table](const TRDBMSTableDDL &aDDL) { table->DDL() = aDDL; });
}

// Checked() is called only for its throw, so a missing reader fails before the model is touched.
// As in UpdateTable, an unknown view name is ignored.
void TrdbmsMetaData::UpdateView(const QString &aSchemaName, const QString &aObjectName, TRDBMSScopeKind aScopeKind) {
  Checked();
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  if (!scope->Views()->Exists(aObjectName)) return;
  TRDBMSTable *view = scope->Views()->Use(aObjectName);
  view->ClearColumns();
  UpdateTableColumns(aSchemaName, aObjectName, aScopeKind, TRDBMSParameterObjectKind::okSQLView, view);
}

// The caller clears both lists first; this only appends. Kinds other than non-unique, unique and
// primary key are skipped. Columns are looked up under the schema the reader reports, not under
// aSchemaName.
void TrdbmsMetaData::UpdateTableAllIndexes(const QString &aSchemaName, const QString &aObjectName,
                                           TRDBMSTable *aTable) {
  Checked().miSchemaObjectAllIndexes(
      aSchemaName, TRDBMSScopeKind::skMy, TRDBMSParameterObjectKind::okSQLTable, aObjectName,
      [&](const QString &aReportedSchema, const QString &, const QString &aIndexName, const QString &aConstraintName,
          TRDBMSIndexKind aKind) {
        TRDBMSOwningList<TRDBMSIndexObject> *list = nullptr;
        if (aKind == TRDBMSIndexKind::xkNonUnique || aKind == TRDBMSIndexKind::xkUnique) list = &aTable->Indexes();
        else if (aKind == TRDBMSIndexKind::xkPrimaryKey) list = &aTable->PrimaryKey();
        else return;
        // The list takes ownership of the new index object.
        TRDBMSIndexObject *index = list->Add(std::make_unique<TRDBMSIndexObject>(aIndexName));
        index->SetIndexKind(aKind);
        // Where the engine names the constraint apart from its index (Firebird's
        // RDB$PRIMARYn backs INTEG_n), dropping it needs the constraint's name.
        index->SetObjectDescription(aConstraintName);
        UpdateTableIndexesFields(aReportedSchema, aObjectName, aIndexName, aKind, index);
      });
}

// Columns are appended in the reader's order. Any row with a non-empty filter sets the index
// filter, so the last such row wins.
void TrdbmsMetaData::UpdateTableIndexesFields(const QString &aSchemaName, const QString &aObjectName,
                                              const QString &aIndexName, TRDBMSIndexKind aIndexKind,
                                              TRDBMSIndexObject *aIndexColumns) {
  Checked().miSchemaObjectIndexColumns(
      aSchemaName, TRDBMSScopeKind::skMy, TRDBMSParameterObjectKind::okSQLTable, aIndexKind, aObjectName, aIndexName,
      [aIndexColumns](const QString &, const QString &, const QString &, const QString &aColumnName, std::int32_t,
                      const QString &aSortOrder, const QString &aFilter) {
        aIndexColumns->AddColumn(aColumnName)->Properties().SortOrder = aSortOrder;
        if (!aFilter.isEmpty()) aIndexColumns->SetFilter(aFilter);
      });
}

// The key columns come from the first primary-key entry only. That is why UpdateTable loads
// indexes before columns; a view without a key gets InPrimaryKey false on every column.
void TrdbmsMetaData::UpdateTableColumns(const QString &aSchemaName, const QString &aObjectName,
                                        TRDBMSScopeKind aScopeKind, TRDBMSParameterObjectKind aObjectKind,
                                        TRDBMSTable *aTable) {
  QStringList keyColumns;
  const bool hasKey = !aTable->PrimaryKey().IsEmpty();
  if (hasKey) aTable->PrimaryKey().First()->LoadColumnsList(keyColumns);
  Checked().miSchemaObjectColumns(
      aSchemaName, aScopeKind, aObjectKind, aObjectName,
      [&](const QString &, const QString &, const QString &aColumnName, const QString &aTypeName,
          std::int32_t aDataType, std::int32_t aPrecision, std::int32_t aScale, std::int32_t aLength,
          const QString &aDefaultValue, const QString &aDescription, const QString &aFmtAttributes,
          const QString &aFmtColumnSize, bool aAutoInc, bool aNotNull, bool aHasDefault, bool aBlob,
          const QString &aRunningNumber) {
        // AddColumn appends, so callers clear the columns first; UpdateViews gets its views fresh
        // after clearing the list.
        TRDBMSColumn *column = aTable->AddColumn(aColumnName);
        column->SetObjectDescription(aDescription);
        TRDBMSColumnProperties &p = column->Properties();
        p.Typename = aTypeName;
        p.DataType = aDataType;
        p.Precision = aPrecision;
        p.Scale = aScale;
        p.Length = aLength;
        p.DefaultValue = aDefaultValue;
        p.FmtAttributes = aFmtAttributes;
        p.FmtColumnSize = aFmtColumnSize;
        p.Attr_AutoInc = aAutoInc;
        p.Attr_NotNull = aNotNull;
        p.Attr_Default = aHasDefault;
        p.Attr_Blob = aBlob;
        p.RunningNumber = aRunningNumber;
        // Reset before the key search, then set when any key name matches by AsciiSameText.
        p.InPrimaryKey = false;
        if (hasKey)
          for (const QString &key : keyColumns)
            if (AsciiSameText(key, aColumnName)) p.InPrimaryKey = true;
      });
}

// Any kind other than okSQLProcedure fills the functions list. Each entry is owned by the list and
// carries the state the reader reports.
void TrdbmsMetaData::UpdateRoutines(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                    TRDBMSParameterObjectKind aKind) {
  IrdbmsMetadata &reader = Checked();
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  auto &list = aKind == TRDBMSParameterObjectKind::okSQLProcedure ? scope->StoredProcedures() : scope->StoredFunctions();
  list.Clear();
  reader.miSchemaObjects(aSchemaName, aScopeKind, aKind,
                         TProcedureOfSchemaObjectNameState([&](const QString &aName, TRDBMSParameterObjectState aState) {
                           list.Add(std::make_unique<TRDBMSParametersObject>(aSchemaName, aName, aKind, aState));
                         }));
}

// Package and sequence choose their own lists; any other kind fills triggers. The FireDAC reader's
// name walk returns without calling back for triggers, so with that reader the triggers list ends
// up empty.
void TrdbmsMetaData::UpdateSchemaObjects(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                         TRDBMSParameterObjectKind aKind) {
  IrdbmsMetadata &reader = Checked();
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  auto &list = aKind == TRDBMSParameterObjectKind::okSQLPackage    ? scope->Packages()
               : aKind == TRDBMSParameterObjectKind::okSQLSequence ? scope->Sequences()
                                                                   : scope->Triggers();
  list.Clear();
  reader.miSchemaObjects(aSchemaName, aScopeKind, aKind, TProcedureOfSchemaObjectName([&](const QString &aName) {
                           list.Add(std::make_unique<TRDBMSSchemaObject>(aSchemaName, aName));
                         }));
}

void TrdbmsMetaData::UpdateProcedures(const QString &aSchemaName, TRDBMSScopeKind aScopeKind) {
  UpdateRoutines(aSchemaName, aScopeKind, TRDBMSParameterObjectKind::okSQLProcedure);
}
void TrdbmsMetaData::UpdateFunctions(const QString &aSchemaName, TRDBMSScopeKind aScopeKind) {
  UpdateRoutines(aSchemaName, aScopeKind, TRDBMSParameterObjectKind::okSQLFunction);
}
void TrdbmsMetaData::UpdatePackages(const QString &aSchemaName, TRDBMSScopeKind aScopeKind) {
  UpdateSchemaObjects(aSchemaName, aScopeKind, TRDBMSParameterObjectKind::okSQLPackage);
}
void TrdbmsMetaData::UpdateSequences(const QString &aSchemaName, TRDBMSScopeKind aScopeKind) {
  UpdateSchemaObjects(aSchemaName, aScopeKind, TRDBMSParameterObjectKind::okSQLSequence);
}
void TrdbmsMetaData::UpdateTriggers(const QString &aSchemaName, TRDBMSScopeKind aScopeKind) {
  UpdateSchemaObjects(aSchemaName, aScopeKind, TRDBMSParameterObjectKind::okSQLTrigger);
}

// ---------------------------------------------------------------- source texts

bool TrdbmsMetaData::SchemaGetCode_Procedure(const QString &aSchemaName, const QString &aObjectName,
                                             QStringList &aScript) {
  // These five only forward to the reader. The FireDAC reader answers false for trigger, package
  // and sequence without touching aScript.
  return Checked().SchemaGetCode_Procedure(aSchemaName, aObjectName, aScript);
}
bool TrdbmsMetaData::SchemaGetCode_Function(const QString &aSchemaName, const QString &aObjectName,
                                            QStringList &aScript) {
  return Checked().SchemaGetCode_Function(aSchemaName, aObjectName, aScript);
}
bool TrdbmsMetaData::SchemaGetCode_Trigger(const QString &aSchemaName, const QString &aObjectName,
                                           QStringList &aScript) {
  return Checked().SchemaGetCode_Trigger(aSchemaName, aObjectName, aScript);
}
bool TrdbmsMetaData::SchemaGetCode_Package(const QString &aSchemaName, const QString &aObjectName,
                                           QStringList &aScript) {
  return Checked().SchemaGetCode_Package(aSchemaName, aObjectName, aScript);
}
bool TrdbmsMetaData::SchemaGetCode_Sequence(const QString &aSchemaName, const QString &aObjectName,
                                            QStringList &aScript) {
  return Checked().SchemaGetCode_Sequence(aSchemaName, aObjectName, aScript);
}

// ---------------------------------------------------------------- reading the model

void TrdbmsMetaData::SchemaGetSchemas(const TProcedure_RDBMSObjects &aProc) { Model().ForEach(aProc); }

// Refreshes only when the list is empty, so a schema with no tables asks the server on every call.
// A null aTableList just warms the model; the scope kind is passed as the tag of each entry.
void TrdbmsMetaData::SchemaGetTables(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                     TRDBMSTaggedStrings *aTableList) {
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  if (scope->Tables()->Count() == 0) UpdateTables(aSchemaName, aScopeKind);
  if (!aTableList) return;
  aTableList->clear();
  scope->Tables()->GetList(*aTableList, false, static_cast<std::int32_t>(aScopeKind));
}

// No refresh here: it walks only what the model already holds, in sorted order.
void TrdbmsMetaData::SchemaGetTables(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                     const TProcedure_RDBMSTable &aProc) {
  ScopeOf(aSchemaName, aScopeKind)->Tables()->ForEachSorted(aProc);
}

// Same lazy rule as for tables, but UpdateViews also loads each view's columns.
void TrdbmsMetaData::SchemaGetViews(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                    TRDBMSTaggedStrings *aViewList) {
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  if (scope->Views()->Count() == 0) UpdateViews(aSchemaName, aScopeKind);
  if (!aViewList) return;
  aViewList->clear();
  scope->Views()->GetList(*aViewList, false, static_cast<std::int32_t>(aScopeKind));
}

void TrdbmsMetaData::SchemaGetViews(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                    const TProcedure_RDBMSTable &aProc) {
  // Walks the views already in the model without any refresh.
  ScopeOf(aSchemaName, aScopeKind)->Views()->GetList(TRefToRDBMSTable(aProc));
}

// No lazy refresh: the list stays empty until UpdateProcedures has run.
void TrdbmsMetaData::SchemaGetProcedures(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                         QStringList &aProcedureList) {
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  aProcedureList.clear();
  AddNames(aProcedureList, scope->StoredProcedures());
}

void TrdbmsMetaData::SchemaGetProcedures(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                         const TProcedure_RDBMSParametersObject &aProc) {
  for (TRDBMSParametersObject *routine : ScopeOf(aSchemaName, aScopeKind)->StoredProcedures()) aProc(routine);
}

void TrdbmsMetaData::SchemaGetFunctions(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                        QStringList &aFunctionList) {
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  aFunctionList.clear();
  AddNames(aFunctionList, scope->StoredFunctions());
}

void TrdbmsMetaData::SchemaGetFunctions(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                        const TProcedure_RDBMSParametersObject &aProc) {
  for (TRDBMSParametersObject *routine : ScopeOf(aSchemaName, aScopeKind)->StoredFunctions()) aProc(routine);
}

void TrdbmsMetaData::SchemaGetPackages(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                       QStringList &aPackageList) {
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  aPackageList.clear();
  AddNames(aPackageList, scope->Packages());
}

void TrdbmsMetaData::SchemaGetPackages(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                       const TProcedure_RDBMSSchemaObject &aProc) {
  for (TRDBMSSchemaObject *object : ScopeOf(aSchemaName, aScopeKind)->Packages()) aProc(object);
}

// A null list returns before ScopeOf, so it cannot throw even without a model.
void TrdbmsMetaData::SchemaGetSequences(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                        QStringList *aSequenceList) {
  if (!aSequenceList) return;
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  aSequenceList->clear();
  AddNames(*aSequenceList, scope->Sequences());
}

void TrdbmsMetaData::SchemaGetSequences(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                        const TProcedure_RDBMSSchemaObject &aProc) {
  for (TRDBMSSchemaObject *object : ScopeOf(aSchemaName, aScopeKind)->Sequences()) aProc(object);
}

void TrdbmsMetaData::SchemaGetTriggers(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                       QStringList *aTriggerList) {
  if (!aTriggerList) return;
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  aTriggerList->clear();
  AddNames(*aTriggerList, scope->Triggers());
}

void TrdbmsMetaData::SchemaGetTriggers(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                       const TProcedure_RDBMSSchemaObject &aProc) {
  for (TRDBMSSchemaObject *object : ScopeOf(aSchemaName, aScopeKind)->Triggers()) aProc(object);
}

TRDBMSTable *TrdbmsMetaData::SchemaGetTable(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                            const QString &aTableName) {
  return ScopeOf(aSchemaName, aScopeKind)->Tables()->Use(aTableName);
}

TRDBMSTable *TrdbmsMetaData::SchemaGetView(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                           const QString &aViewName) {
  return ScopeOf(aSchemaName, aScopeKind)->Views()->Use(aViewName);
}

// Example: if the view is missing and aAskServer is false, the result is nullptr. If aAskServer is
// true, all views of the scope are reread, with columns, and the name is checked again. A known
// view without columns gets them through UpdateView. The pointer is fetched again at the end
// because UpdateViews rebuilds the list.
TRDBMSTable *TrdbmsMetaData::SchemaFindView(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                            const QString &aViewName, bool aAskServer) {
  TRNBMSScope *scope = ScopeOf(aSchemaName, aScopeKind);
  if (!scope->Views()->Exists(aViewName)) {
    if (!aAskServer) return nullptr;
    UpdateViews(aSchemaName, aScopeKind);
    if (!scope->Views()->Exists(aViewName)) return nullptr;
  }
  if (scope->Views()->Use(aViewName)->Columns().IsEmpty()) UpdateView(aSchemaName, aViewName, aScopeKind);
  return scope->Views()->Use(aViewName);
}

// aTable must not be null; the model is read, not the server.
void TrdbmsMetaData::SchemaGetTable_Fields(const TRDBMSTable *aTable, QStringList &aFields) const {
  aTable->LoadColumnsList(aFields);
}

// Only the first primary-key entry is used. On false, aPKFields is left as it was.
bool TrdbmsMetaData::SchemaGetTable_PrimaryKey(const TRDBMSTable *aTable, QStringList &aPKFields) const {
  if (aTable->PrimaryKey().IsEmpty()) return false;
  aTable->PrimaryKey().First()->LoadColumnsList(aPKFields);
  return true;
}

// Searches the secondary indexes only, not the primary key. The first AsciiSameText match wins.
bool TrdbmsMetaData::SchemaGetTable_IndexFields(const TRDBMSTable *aTable, const QString &aIndexName,
                                                QStringList &aIxFields) const {
  for (const TRDBMSIndexObject *index : aTable->Indexes())
    if (AsciiSameText(index->ObjectName(), aIndexName)) {
      index->LoadColumnsList(aIxFields);
      return true;
    }
  return false;
}
