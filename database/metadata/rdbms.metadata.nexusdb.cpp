/*
 * Reads NexusDB's system tables through nx::Query objects and hands each row to the caller's
 * callback. BindConnection takes the nx::Database of a NexusDB connection, connecting it first
 * when needed; each read that queries opens a fresh query on that database through CreateQuery,
 * which throws when no database is bound. Object lists run one query per kind and end quietly on
 * any error, while column and index reads let failures propagate to the caller. Column types
 * arrive as NexusDB field-type names; these are mapped to ordinals through a lowercase lookup
 * built in the constructor, and the ordinal then picks the SQL type name used in the display text.
 */
#include "metadata/rdbms.metadata.nexusdb.h"

#include "connection/rdbms.connection.NexusDB.h"

// The SQL type name shown for each field-type ordinal; both tables share one ordering, so index 10
// is AUTOINC here and nxtAutoInc below.
const char *const NexusDBSQLTypeNames[32] = {
    "BOOLEAN",  "SINGLECHAR", "NSINGLECHAR", "BYTE",        "WORD",    "DWORD",     "SHORTINT",    "SMALLINT",
    "INT",      "BIGINT",     "AUTOINC",     "FLOAT",       "REAL",    "EXTENDED",  "MONEY",       "DATE",
    "TIME",     "TIMESTAMP",  "/* ERROR */", "BLOB",        "CLOB",    "IMAGE",     "BYTEARRAY",   "SHORTSTRING",
    "VARCHAR",  "NVARCHAR",   "RECREV",      "GUID",        "NUMERIC", "NCLOB",     "FMTBCD",      "/* UNSUPPORTED FIELD */"};

// Field-type names as #fields reports them in FIELD_TYPE_NEXUS; the constructor turns each into a
// lowercase key mapped to its index, which is how a column's type text becomes an ordinal.
const char *const NexusDBFieldTypeNames[32] = {
    "nxtBoolean",     "nxtChar",      "nxtWideChar",  "nxtByte",       "nxtWord16",       "nxtWord32",
    "nxtInt8",        "nxtInt16",     "nxtInt32",     "nxtInt64",      "nxtAutoInc",      "nxtSingle",
    "nxtDouble",      "nxtExtended",  "nxtCurrency",  "nxtDate",       "nxtTime",         "nxtDateTime",
    "nxtInterval",    "nxtBlob",      "nxtBlobMemo",  "nxtBlobGraphic", "nxtByteArray",   "nxtShortString",
    "nxtNullString",  "nxtWideString", "nxtRecRev",   "nxtGuid",       "nxtBCD",          "nxtBlobWideMemo",
    "nxtFmtBCD",      "nxtRefNr"};

namespace {

// Ordinal of nxtAutoInc in the tables above; a column of this type gets the autoincrement flag and
// the " inc" attribute.
constexpr int kAutoInc = 10;

// Each object-list query returns catalog and schema as null casts, so the object name always sits
// in the fourth column, which miSchemaObjects reads by position; TABLE_TYPE is a constant.
const QString kTablesSQL = QStringLiteral(
    "select table_index as RECNO,  cast( null as varchar(32)) as CATALOG_NAME,  cast( null as varchar(32)) as "
    "SCHEMA_NAME,   TABLE_NAME ,  cast( 1 as Integer) as TABLE_TYPE  from #TABLES  order by TABLE_NAME ");
// Views of the My scope; any other scope lists #META instead.
const QString kViewsSQL = QStringLiteral(
    "select view_index as RECNO,  cast( null as varchar(32)) as CATALOG_NAME,  cast( null as varchar(32)) as "
    "SCHEMA_NAME,   VIEW_NAME AS TABLE_NAME ,  cast( 2 as Integer) as TABLE_TYPE  from #VIEWS  order by TABLE_NAME ");
const QString kMetaSQL = QStringLiteral(
    "select METATABLE_INDEX as RECNO,  cast( null as varchar(32)) as CATALOG_NAME,  cast( null as varchar(32)) as "
    "SCHEMA_NAME,   METATABLE_NAME AS TABLE_NAME ,  cast( 2 as Integer) as TABLE_TYPE  from #META  order by 1 ");
// Every column here is a null cast over #DUMMY, so together with the null check in miSchemaObjects
// these kinds report no objects.
const QString kSequencesSQL = QStringLiteral(
    "select cast( null as integer ) as RECNO,  cast( null as varchar(32)) as CATALOG_NAME,  cast( null as "
    "varchar(32)) as SCHEMA_NAME,   cast( null as varchar(32)) as GENERATOR_NAME ,  cast( NULL as Integer)     as "
    "GENERATOR_SCOPE  from #DUMMY ");
const QString kPackagesSQL = QStringLiteral(
    "select cast( null as integer ) as RECNO,  cast( null as varchar(32)) as CATALOG_NAME,  cast( null as "
    "varchar(32)) as SCHEMA_NAME,   cast( null as varchar(32)) as PACKAGE_NAME ,  cast( NULL as Integer)     as "
    "PACKAGE_SCOPE  from #DUMMY ");
const QString kFieldsSQL = QStringLiteral(
    "SELECT FIELD_INDEX      as COLUMN_POSITION,    FIELD_NAME       as COLUMN_NAME,   FIELD_TYPE_SQL   as "
    "COLUMN_TYPENAME,    FIELD_TYPE_NEXUS as COLUMN_DATATYPE,    FIELD_UNITS      as COLUMN_LENGTH ,    FIELD_UNITS "
    "     as COLUMN_SCALE ,    FIELD_DECIMALS   as COLUMN_PRECISION,    FIELD_REQUIRED   AS COLUMN_REQUIRED,    "
    "FIELD_HASDEFAULT as COLUMNS_HASDEFAULT,    FIELD_DEFAULTVALUE AS COLUMN_DEFAULTVALUE  FROM #fields WHERE "
    "TABLE_NAME = :NAME ORDER BY 1 ");
// INDEX_TYPE is derived: a constraint name containing PRIMARY gives 2, an index that disallows
// duplicates gives 1, one that allows them gives 0; ReadIndexes casts that number straight to
// TRDBMSIndexKind.
const QString kIndexesSQL = QStringLiteral(
    "select index_index,        index_name,        CONSTRAINT_NAME,        case           when CONSTRAINT_NAME  "
    "LIKE '%PRIMARY%' then 2           when INDEX_ALLOWSDUPS LIKE 'NO%'  then 1           when INDEX_ALLOWSDUPS "
    "LIKE 'YES%' then 0        end as INDEX_TYPE   from #indexes  where table_name = :NAME   order by index_name ");
// One row per index segment, in segment order; SEGMENT_ASCENDING becomes 'A' or 'D', and FILTER is
// always null.
const QString kIndexFieldsSQL = QStringLiteral(
    "select INDEX_NAME,        SEGMENT_INDEX as COLUMN_POSITION,        SEGMENT_FIELD as COLUMN_NAME,        CASE    "
    "       WHEN SEGMENT_ASCENDING THEN 'A'           ELSE 'D'        END AS SORT_ORDER,        cast( NULL as "
    "varchar(10)) as FILTER   from #indexfields  where table_name = :TNAME and index_name = :INAME  order by "
    "INDEX_NAME, SEGMENT_INDEX ");

}  // namespace

// Example: nxtNullString (24) with length 40 gives "(40)"; nxtCurrency (14) with precision 4 and
// scale 2 gives "(4,2)"; a boolean gives an empty string, so the description then has no size
// part.
QString NexusDBFormatColumnSize(int aFieldType, std::int32_t aPrecision, std::int32_t aScale, std::int32_t aLength) {
  switch (aFieldType) {
    case 1: case 2: case 23: case 24: case 25:
      return QStringLiteral("(%1)").arg(aLength);
    case 11: case 12: case 13: case 14:
      return QStringLiteral("(%1,%2)").arg(aPrecision).arg(aScale);
    default:
      return {};
  }
}

// Keys are lowercased so that a type text in any letter case finds its ordinal; "NXTINT32" and
// "nxtInt32" both map to 8.
TSQLConnectionMetadataNexusDB::TSQLConnectionMetadataNexusDB() {
  for (int i = 0; i < 32; ++i) fNexusDBStrTypes.insert(AsciiLowerCase(QLatin1String(NexusDBFieldTypeNames[i])), i);
}

TSQLConnectionMetadataNexusDB::~TSQLConnectionMetadataNexusDB() = default;

void TSQLConnectionMetadataNexusDB::BindConnection(TrdbmsConnection *aConnection) {
  // Resets the previous database first, so a connection that is not NexusDB leaves the reader
  // unbound, and each later query-based read throws from CreateQuery.
  fOwnsConnection = false;
  fDBConnection = nullptr;
  auto *nexus = dynamic_cast<TrdbmsConnectionNexusDB *>(aConnection);
  if (!nexus) return;
  if (!nexus->Connected()) {
    // A failure shows on the first read, with the engine's own message.
    QString ignored;
    // Connect reports its error through the out string, which is discarded here.
    nexus->Connect(nexus->Server(), &nexus->Database(), ignored);
  }
  // The database pointer is taken from the connection, not created by the reader.
  fDBConnection = nexus->GetConnection();
}

// Each query-based read gets its own query; the unique_ptr frees it when the read returns or
// throws.
std::unique_ptr<nx::Query> TSQLConnectionMetadataNexusDB::CreateQuery() {
  if (!fDBConnection) throw nx::Error(QStringLiteral("The metadata reader has no NexusDB database"));
  return std::make_unique<nx::Query>(fDBConnection);
}

// The whole database is one schema, so the callback runs exactly once, with "*".
void TSQLConnectionMetadataNexusDB::miSchemas(const TProcedureOfSchemaName &aProc) { aProc(QStringLiteral("*")); }

void TSQLConnectionMetadataNexusDB::miSchemaObjects(const QString &, TRDBMSScopeKind aScopeKind,
                                                    TRDBMSParameterObjectKind aObjectKind,
                                                    const TProcedureOfSchemaObjectName &aProc) {
  // Kinds without a query here (procedures, functions, triggers and any other) leave sql empty and
  // report nothing.
  QString sql;
  switch (aObjectKind) {
    case TRDBMSParameterObjectKind::okSQLTable: sql = kTablesSQL; break;
    case TRDBMSParameterObjectKind::okSQLView:
      sql = aScopeKind == TRDBMSScopeKind::skMy ? kViewsSQL : kMetaSQL;
      break;
    case TRDBMSParameterObjectKind::okSQLSequence: sql = kSequencesSQL; break;
    case TRDBMSParameterObjectKind::okSQLPackage: sql = kPackagesSQL; break;
    default: break;
  }
  try {
    // Created inside the try, so a reader without a database also ends quietly, with an empty
    // list.
    std::unique_ptr<nx::Query> query = CreateQuery();
    query->SQL = sql;
    if (sql.isEmpty()) return;  // nothing to ask for this kind
    query->Open();
    for (; !query->Eof(); query->Next()) {
      // Field 3 is the object-name column (TABLE_NAME, GENERATOR_NAME or PACKAGE_NAME) in all four
      // queries.
      const QVariant name = query->Field(3);
      // The two placeholder lists answer one row of nulls: no object.
      if (!name.isNull()) aProc(name.toString());
    }
    query->Close();
  } catch (const std::exception &) {
    // A system table the server lacks ends the list quietly after what was reported.
  }
}

// The state-carrying overload reports nothing for NexusDB.
void TSQLConnectionMetadataNexusDB::miSchemaObjects(const QString &, TRDBMSScopeKind, TRDBMSParameterObjectKind,
                                                    const TProcedureOfSchemaObjectNameState &) {}

// Schema and scope are ignored: columns are found by table name alone and reported with the schema
// "*".
void TSQLConnectionMetadataNexusDB::miSchemaObjectColumns(const QString &, TRDBMSScopeKind, TRDBMSParameterObjectKind,
                                                          const QString &aObjectName,
                                                          const TProcedureOfSchemaObjectColumn &aProc) {
  std::unique_ptr<nx::Query> query = CreateQuery();
  query->SQL = kFieldsSQL;
  query->SetParam(QStringLiteral("NAME"), aObjectName);
  query->Open();
  for (; !query->Eof(); query->Next()) {
    const QString typeText = query->FieldByName(QStringLiteral("COLUMN_DATATYPE")).toString();
    // An unknown type name aborts the whole column read with an exception, after the columns
    // already passed to aProc.
    const auto found = fNexusDBStrTypes.constFind(AsciiLowerCase(typeText));
    if (found == fNexusDBStrTypes.constEnd()) throw nx::Error(QStringLiteral("Item not found: ") + typeText);
    const int type = found.value();
    const bool autoInc = type == kAutoInc;
    const bool notNull = query->FieldByName(QStringLiteral("COLUMN_REQUIRED")).toBool();
    const bool hasDefault = query->FieldByName(QStringLiteral("COLUMNS_HASDEFAULT")).toBool();
    // The blob flag is always false here, so " blb" never appears for NexusDB columns.
    const QString attributes = FormatColumnAttributes(autoInc, notNull, hasDefault, false);
    const std::int32_t precision = query->FieldByName(QStringLiteral("COLUMN_PRECISION")).toInt();
    const std::int32_t scale = query->FieldByName(QStringLiteral("COLUMN_SCALE")).toInt();
    const std::int32_t length = query->FieldByName(QStringLiteral("COLUMN_LENGTH")).toInt();
    const QString size = NexusDBFormatColumnSize(type, precision, scale, length);
    // Example: ordinal 24 gives "varchar"; this lowercase SQL name is the type name passed on,
    // while the ordinal itself goes out as the data type.
    const QString typeName = AsciiLowerCase(QLatin1String(NexusDBSQLTypeNames[type]));
    const QString columnName = query->FieldByName(QStringLiteral("COLUMN_NAME")).toString();
    // Example: a required column ID of type nxtAutoInc without default gives "ID (autoinc inc
    // !nul)"; a required nxtNullString NAME of length 40 gives "NAME (varchar(40) !nul)".
    const QString description = QStringLiteral("%1 (%2%3%4)").arg(columnName, typeName, size, attributes);
    // After the description come the attributes, the size text, the three flags, false for blob
    // and an empty last string.
    aProc(QStringLiteral("*"), aObjectName, columnName, typeName, type, precision, scale, length,
          query->FieldByName(QStringLiteral("COLUMN_DEFAULTVALUE")).toString(), description, attributes, size,
          autoInc, notNull, hasDefault, false, QString());
  }
  query->Close();
}

// Shared by both index reads: with aOnly null every index of the table is reported, otherwise only
// those whose derived kind equals *aOnly; the filter runs here after the full list is fetched.
void TSQLConnectionMetadataNexusDB::ReadIndexes(const QString &aSchemaName, const QString &aObjectName,
                                                const TRDBMSIndexKind *aOnly,
                                                const TProcedureOfSchemaObjectIndex &aProc) {
  std::unique_ptr<nx::Query> query = CreateQuery();
  query->SQL = kIndexesSQL;
  query->SetParam(QStringLiteral("NAME"), aObjectName);
  query->Open();
  for (; !query->Eof(); query->Next()) {
    // A duplicates flag that is neither NO nor YES gives no kind, which reads as non-unique.
    const auto kind = static_cast<TRDBMSIndexKind>(query->FieldByName(QStringLiteral("INDEX_TYPE")).toInt());
    if (aOnly && kind != *aOnly) continue;
    aProc(aSchemaName, aObjectName, query->FieldByName(QStringLiteral("INDEX_NAME")).toString(),
          query->FieldByName(QStringLiteral("CONSTRAINT_NAME")).toString(), kind);
  }
  query->Close();
}

void TSQLConnectionMetadataNexusDB::miSchemaObjectAllIndexes(const QString &aSchemaName, TRDBMSScopeKind,
                                                             TRDBMSParameterObjectKind, const QString &aObjectName,
                                                             const TProcedureOfSchemaObjectIndex &aProc) {
  // All indexes, unfiltered.
  ReadIndexes(aSchemaName, aObjectName, nullptr, aProc);
}

void TSQLConnectionMetadataNexusDB::miSchemaObjectIndexes(const QString &aSchemaName, TRDBMSScopeKind,
                                                          TRDBMSParameterObjectKind, TRDBMSIndexKind aIndexKind,
                                                          const QString &aObjectName,
                                                          const TProcedureOfSchemaObjectIndex &aProc) {
  // Passes the address of the by-value parameter, which stays valid for the whole ReadIndexes
  // call.
  ReadIndexes(aSchemaName, aObjectName, &aIndexKind, aProc);
}

// Index kind and scope are ignored; segments are found by table and index name only.
void TSQLConnectionMetadataNexusDB::miSchemaObjectIndexColumns(const QString &aSchemaName, TRDBMSScopeKind,
                                                               TRDBMSParameterObjectKind, TRDBMSIndexKind,
                                                               const QString &aObjectName, const QString &aIndexName,
                                                               const TProcedureOfSchemaObjectIndexColumn &aProc) {
  std::unique_ptr<nx::Query> query = CreateQuery();
  query->SQL = kIndexFieldsSQL;
  query->SetParam(QStringLiteral("TNAME"), aObjectName);
  query->SetParam(QStringLiteral("INAME"), aIndexName);
  query->Open();
  for (; !query->Eof(); query->Next())
    aProc(aSchemaName, aObjectName, query->FieldByName(QStringLiteral("INDEX_NAME")).toString(),
          query->FieldByName(QStringLiteral("COLUMN_NAME")).toString(),
          query->FieldByName(QStringLiteral("COLUMN_POSITION")).toInt(),
          query->FieldByName(QStringLiteral("SORT_ORDER")).toString(),
          query->FieldByName(QStringLiteral("FILTER")).toString());
  query->Close();
}
