#include "rdbms.SQLGenerator.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "ObjectBrowser.Schema.h"
#include "dbc.dataset.h"
#include "dbc.errors.h"
#include "rdbms.connection.h"
#include "rdbms.metadata.h"
#include "utils.strings.h"

namespace {

using dbc::FieldType;
using dbc::StorageKind;

const QString kCRLF = QStringLiteral("\r\n");

QString Blanks(int aCount) { return aCount > 0 ? QString(aCount, u' ') : QString(); }

QString RightAligned(const QString &aText, int aWidth) { return Blanks(aWidth - aText.length()) + aText; }

bool IsAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The kinds that speak one of the SQL dialects the templates were written for;
// every other kind (NexusDB and unknown ones) gets the neutral forms.
bool IsSQLKind(TrdbmsRDBMSKind aKind) {
  switch (aKind) {
    case rdbmsKind::Oracle:
    case rdbmsKind::MSSQL:
    case rdbmsKind::MySQL:
    case rdbmsKind::InterBase:
    case rdbmsKind::Firebird:
    case rdbmsKind::PostgreSQL:
      return true;
    default:
      return false;
  }
}

bool IsFirebirdKind(TrdbmsRDBMSKind aKind) {
  return aKind == rdbmsKind::Firebird || aKind == rdbmsKind::InterBase;
}

QSet<QString> WordSet(const char *aWords) {
  QSet<QString> set;
  for (const QString &word : QString::fromLatin1(aWords).split(u' ', Qt::SkipEmptyParts)) set.insert(word);
  return set;
}

// Words reserved in (nearly) every dialect.
const char *const kCommonReserved =
    "ALL AND ANY AS ASC BETWEEN BY CASE CAST CHECK COLUMN CONSTRAINT CREATE CROSS CURRENT_DATE CURRENT_TIME "
    "CURRENT_TIMESTAMP CURRENT_USER DEFAULT DELETE DESC DISTINCT DROP ELSE END EXCEPT EXISTS FALSE FETCH FOR "
    "FOREIGN FROM FULL GRANT GROUP HAVING IN INNER INSERT INTERSECT INTO IS JOIN LEADING LEFT LIKE NATURAL NOT "
    "NULL OF ON OR ORDER OUTER PRIMARY REFERENCES RIGHT SELECT SET SOME TABLE THEN TO TRAILING TRUE UNION "
    "UNIQUE UPDATE USER USING VALUES WHEN WHERE WITH";

const char *const kPostgresReserved =
    "ANALYSE ANALYZE ARRAY ASYMMETRIC AUTHORIZATION BINARY BOTH COLLATE COLLATION CONCURRENTLY CURRENT_CATALOG "
    "CURRENT_ROLE CURRENT_SCHEMA DEFERRABLE DO FREEZE ILIKE INITIALLY ISNULL LATERAL LIMIT LOCALTIME "
    "LOCALTIMESTAMP NOTNULL OFFSET ONLY OVERLAPS PLACING RETURNING SESSION_USER SIMILAR SYMMETRIC TABLESAMPLE "
    "VARIADIC VERBOSE WINDOW";

const char *const kMySQLReserved =
    "ACCESSIBLE ADD ALTER ANALYZE BEFORE BIGINT BINARY BLOB BOTH CALL CASCADE CHANGE CHAR CHARACTER CONDITION "
    "CONTINUE CONVERT CURSOR DATABASE DATABASES DAY_HOUR DAY_MICROSECOND DAY_MINUTE DAY_SECOND DEC DECIMAL "
    "DECLARE DELAYED DESCRIBE DETERMINISTIC DISTINCTROW DIV DOUBLE DUAL EACH ELSEIF ENCLOSED ESCAPED EXIT "
    "EXPLAIN FLOAT FLOAT4 FLOAT8 FORCE FULLTEXT GENERAL HIGH_PRIORITY HOUR_MICROSECOND HOUR_MINUTE HOUR_SECOND "
    "IF IGNORE INDEX INFILE INOUT INSENSITIVE INT INT1 INT2 INT3 INT4 INT8 INTEGER INTERVAL ITERATE KEY KEYS "
    "KILL LEAVE LIMIT LINEAR LINES LOAD LOCALTIME LOCALTIMESTAMP LOCK LONG LONGBLOB LONGTEXT LOOP LOW_PRIORITY "
    "MATCH MAXVALUE MEDIUMBLOB MEDIUMINT MEDIUMTEXT MIDDLEINT MINUTE_MICROSECOND MINUTE_SECOND MOD MODIFIES "
    "NO_WRITE_TO_BINLOG NUMERIC OPTIMIZE OPTION OPTIONALLY OUT OUTFILE OVER PARTITION PRECISION PROCEDURE PURGE "
    "RANGE READ READS READ_WRITE REAL RECURSIVE REGEXP RELEASE RENAME REPEAT REPLACE REQUIRE RESIGNAL RESTRICT "
    "RETURN RETURNING REVOKE RLIKE ROWS SCHEMA SCHEMAS SECOND_MICROSECOND SENSITIVE SEPARATOR SHOW SIGNAL SLOW "
    "SMALLINT SPATIAL SPECIFIC SQL SQLEXCEPTION SQLSTATE SQLWARNING SQL_BIG_RESULT SQL_CALC_FOUND_ROWS "
    "SQL_SMALL_RESULT SSL STARTING STRAIGHT_JOIN TERMINATED TINYBLOB TINYINT TINYTEXT TRIGGER UNDO UNLOCK "
    "UNSIGNED USAGE USE UTC_DATE UTC_TIME UTC_TIMESTAMP VARBINARY VARCHAR VARCHARACTER VARYING WHILE WRITE XOR "
    "YEAR_MONTH ZEROFILL";

const char *const kFirebirdReserved =
    "ADD ADMIN ALTER AVG BEGIN BIGINT BIT_LENGTH BLOB BOOLEAN CHAR CHARACTER CHARACTER_LENGTH CHAR_LENGTH CLOSE "
    "COMMIT CONNECT CORR COUNT COVAR_POP COVAR_SAMP CURRENT_CONNECTION CURRENT_ROLE CURRENT_TRANSACTION CURSOR "
    "DATE DAY DEC DECIMAL DECLARE DELETING DETERMINISTIC DISCONNECT DOUBLE ESCAPE EXECUTE EXTERNAL EXTRACT "
    "FILTER FLOAT FUNCTION GDSCODE GLOBAL HOUR INDEX INSENSITIVE INSERTING INT INTEGER LONG MATCH MAX "
    "MAXIMUM_SEGMENT MERGE MIN MINUTE MONTH NATIONAL NCHAR NO NUMERIC OCTET_LENGTH OFFSET OPEN OVER PARAMETER "
    "PLAN POSITION POST_EVENT PRECISION PROCEDURE RDB$DB_KEY RDB$RECORD_VERSION REAL RECORD_VERSION RECREATE "
    "RECURSIVE RELEASE RETURNING_VALUES RETURNS REVOKE ROLLBACK ROWS ROW_COUNT SAVEPOINT SCROLL SECOND SENSITIVE "
    "SIMILAR SMALLINT SQLCODE SQLSTATE START STDDEV_POP STDDEV_SAMP SUM TIME TIMESTAMP TRIGGER TRIM UNKNOWN "
    "UPDATING VALUE VARCHAR VARIABLE VARYING VAR_POP VAR_SAMP WHILE YEAR";

const char *const kMSSQLReserved =
    "ADD ALTER AUTHORIZATION BACKUP BEGIN BREAK BROWSE BULK CASCADE CHECKPOINT CLOSE CLUSTERED COALESCE COLLATE "
    "COMMIT COMPUTE CONTAINS CONTAINSTABLE CONTINUE CONVERT CURSOR DATABASE DBCC DEALLOCATE DECLARE DENY DISK "
    "DISTRIBUTED DOUBLE DUMP ERRLVL ESCAPE EXEC EXECUTE EXIT EXTERNAL FILE FILLFACTOR FREETEXT FREETEXTTABLE "
    "FUNCTION GOTO HOLDLOCK IDENTITY IDENTITYCOL IDENTITY_INSERT IF INDEX KEY KILL LINENO LOAD MERGE NATIONAL "
    "NOCHECK NONCLUSTERED NULLIF OFF OFFSETS OPEN OPENDATASOURCE OPENQUERY OPENROWSET OPENXML OPTION OVER PERCENT "
    "PIVOT PLAN PRECISION PRINT PROC PROCEDURE PUBLIC RAISERROR READ READTEXT RECONFIGURE REPLICATION RESTORE "
    "RESTRICT RETURN REVERT REVOKE ROLLBACK ROWCOUNT ROWGUIDCOL RULE SAVE SCHEMA SECURITYAUDIT SESSION_USER "
    "SETUSER SHUTDOWN STATISTICS SYSTEM_USER TABLESAMPLE TEXTSIZE TOP TRAN TRANSACTION TRIGGER TRUNCATE "
    "TRY_CONVERT TSEQUAL UNPIVOT UPDATETEXT USE VARYING VIEW WAITFOR WHILE WITHIN WRITETEXT";

const char *const kOracleReserved =
    "ACCESS ADD ALTER AUDIT CHAR CLUSTER COMMENT COMPRESS CONNECT DATE DECIMAL EXCLUSIVE FILE FLOAT IDENTIFIED "
    "IMMEDIATE INCREMENT INDEX INITIAL INTEGER LEVEL LOCK LONG MAXEXTENTS MINUS MLSLABEL MODE MODIFY NOAUDIT "
    "NOCOMPRESS NOWAIT NUMBER OFFLINE ONLINE OPTION PCTFREE PRIOR PUBLIC RAW RENAME RESOURCE REVOKE ROW ROWID "
    "ROWNUM ROWS SESSION SHARE SIZE SMALLINT START SUCCESSFUL SYNONYM SYSDATE TRIGGER UID VALIDATE VARCHAR "
    "VARCHAR2 VIEW WHENEVER";

bool IsReservedWord(TrdbmsRDBMSKind aKind, const QString &aName) {
  static const QSet<QString> common = WordSet(kCommonReserved);
  static const QSet<QString> postgres = WordSet(kPostgresReserved);
  static const QSet<QString> mysql = WordSet(kMySQLReserved);
  static const QSet<QString> firebird = WordSet(kFirebirdReserved);
  static const QSet<QString> mssql = WordSet(kMSSQLReserved);
  static const QSet<QString> oracle = WordSet(kOracleReserved);
  QString upper = aName;
  for (QChar &c : upper)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  if (common.contains(upper)) return true;
  switch (aKind) {
    case rdbmsKind::PostgreSQL: return postgres.contains(upper);
    case rdbmsKind::MySQL: return mysql.contains(upper);
    case rdbmsKind::Firebird:
    case rdbmsKind::InterBase: return firebird.contains(upper);
    case rdbmsKind::MSSQL: return mssql.contains(upper);
    case rdbmsKind::Oracle: return oracle.contains(upper);
    default: return false;
  }
}

// "{NewColumn}": a word for the user to replace, not a name.
bool IsPlaceholder(const QString &aName) {
  return aName.size() > 2 && aName.front() == u'{' && aName.back() == u'}' &&
         aName.indexOf(u'{', 1) < 0 && aName.indexOf(u'}') == aName.size() - 1;
}

// Whether an unquoted name would be folded to another letter case: PostgreSQL
// folds to lower case, Firebird, InterBase and Oracle to upper case. A name as
// the catalog spells it must then be quoted to mean itself ("Qty" on PostgreSQL).
bool FoldsCase(TrdbmsRDBMSKind aKind, const QString &aName) {
  const bool toLower = aKind == rdbmsKind::PostgreSQL;
  const bool toUpper = IsFirebirdKind(aKind) || aKind == rdbmsKind::Oracle;
  for (QChar c : aName) {
    if (toLower && c >= u'A' && c <= u'Z') return true;
    if (toUpper && c >= u'a' && c <= u'z') return true;
  }
  return false;
}

bool NeedsQuoting(TrdbmsRDBMSKind aKind, const QString &aName) {
  // "#" starts a comment in MySQL and is an operator in PostgreSQL and Firebird.
  const bool hashAllowed = !(aKind == rdbmsKind::PostgreSQL || aKind == rdbmsKind::MySQL || IsFirebirdKind(aKind));
  const QChar first = aName.front();
  const bool firstOk = IsAsciiLetter(first) || first == u'_' || (aKind == rdbmsKind::MSSQL && first == u'#');
  if (!firstOk) return true;
  for (QChar c : aName) {
    if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_' || c == u'$') continue;
    if (c == u'#' && hashAllowed) continue;
    return true;
  }
  return IsReservedWord(aKind, aName);
}

QString QuoteAlways(TrdbmsRDBMSKind aKind, const QString &aName) {
  QString out = aName;
  switch (aKind) {
    case rdbmsKind::MySQL:
      return u'`' + out.replace(u'`', QStringLiteral("``")) + u'`';
    case rdbmsKind::MSSQL:
      return u'[' + out.replace(u']', QStringLiteral("]]")) + u']';
    default:
      return u'"' + out.replace(u'"', QStringLiteral("\"\"")) + u'"';
  }
}

QString QuoteString(TrdbmsRDBMSKind aKind, const QString &aText) {
  QString out;
  out.reserve(aText.size() + 3);
  // SQL Server converts a plain literal to the database's code page; N'...' keeps
  // every character.
  if (aKind == rdbmsKind::MSSQL && std::any_of(aText.begin(), aText.end(), [](QChar c) { return c.unicode() > 127; }))
    out += u'N';
  out += u'\'';
  for (QChar c : aText) {
    if (c == u'\'')
      out += QStringLiteral("''");
    else if (c == u'\\' && aKind == rdbmsKind::MySQL)  // backslash is an escape in MySQL's default mode
      out += QStringLiteral("\\\\");
    else
      out += c;
  }
  out += u'\'';
  return out;
}

QString BinaryLiteral(TrdbmsRDBMSKind aKind, std::string_view aBytes) {
  QString hex;
  TzyqUtilsStrings::ByteArrayToHexString(QByteArray(aBytes.data(), static_cast<qsizetype>(aBytes.size())), hex,
                                         false);
  switch (aKind) {
    case rdbmsKind::MSSQL: return QStringLiteral("0x") + hex;
    case rdbmsKind::Oracle: return QStringLiteral("hextoraw('") + hex + QStringLiteral("')");
    // X'..' would be a bit string here.
    case rdbmsKind::PostgreSQL: return QStringLiteral("'\\x") + hex + QStringLiteral("'::bytea");
    case rdbmsKind::Firebird:
    case rdbmsKind::InterBase: return QStringLiteral("x'") + hex + u'\'';
    default: return QStringLiteral("X'") + hex + u'\'';
  }
}

// At least aMinDecimals decimals; more when the text has them.
std::string PadDecimals(std::string aText, int aMinDecimals) {
  const std::size_t point = aText.find('.');
  int decimals = 0;
  if (point == std::string::npos) {
    if (aMinDecimals > 0) aText += '.';
  } else {
    decimals = static_cast<int>(aText.size() - point - 1);
  }
  if (decimals < aMinDecimals) aText.append(static_cast<std::size_t>(aMinDecimals - decimals), '0');
  return aText;
}

// Fixed notation with the fewest digits that read back as the same value; a
// value that fits a single-precision float exactly is written with the digits
// of that float (1.1f is 1.1, not 1.100000023841858). Values that would need more
// than 18 digits in fixed notation (1e+300, 1e-30) are written with an exponent:
// Firebird reads longer fixed literals as exact numbers and overflows.
QString FloatLiteral(TrdbmsRDBMSKind aKind, double aValue, int aMinDecimals, bool aSingle) {
  if (std::isnan(aValue)) return QuoteString(aKind, QStringLiteral("NaN"));
  if (std::isinf(aValue)) return QuoteString(aKind, aValue > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
  const auto single = static_cast<float>(aValue);
  const bool asSingle = aSingle && static_cast<double>(single) == aValue;
  auto shortest = [&](std::chars_format aFormat) {
    char buffer[512];
    const std::to_chars_result result =
        asSingle ? std::to_chars(buffer, buffer + sizeof buffer, single, aFormat)
                 : std::to_chars(buffer, buffer + sizeof buffer, aValue, aFormat);
    if (result.ec != std::errc()) throw dbc::Exception("A floating-point value cannot be written as text");
    return std::string(buffer, result.ptr);
  };
  const std::string fixed = PadDecimals(shortest(std::chars_format::fixed), aMinDecimals);
  const auto digits = std::count_if(fixed.begin(), fixed.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits > 18) return QString::fromStdString(shortest(std::chars_format::scientific));
  return QString::fromStdString(fixed);
}

bool IsDecimalText(std::string_view aText) {
  std::size_t i = 0;
  if (i < aText.size() && (aText[i] == '-' || aText[i] == '+')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < aText.size(); ++i) {
    const char c = aText[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits > 0;
}

enum class TValueClass {
  Text,
  Integer,
  Boolean,
  Float,
  Decimal,
  Float6,
  Date,
  Time,
  Timestamp,
  TimestampOffset,
  Binary,
  Memo,
};

TValueClass ClassOf(FieldType aType, StorageKind aStorage) {
  switch (aType) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftWideString:
    case FieldType::ftWideMemo:
    case FieldType::ftGuid:
    case FieldType::ftFixedWideChar:
      return TValueClass::Text;
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint:
    case FieldType::ftLongWord:
    case FieldType::ftShortint:
    case FieldType::ftByte:
      return TValueClass::Integer;
    case FieldType::ftBoolean:
      return TValueClass::Boolean;
    case FieldType::ftFloat:
    case FieldType::ftSingle:
      return TValueClass::Float;
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
      return aStorage == StorageKind::Double ? TValueClass::Float : TValueClass::Decimal;
    case FieldType::ftCurrency:
    case FieldType::ftExtended:
      return TValueClass::Float6;
    case FieldType::ftDate:
      return TValueClass::Date;
    case FieldType::ftTime:
      return TValueClass::Time;
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
    case FieldType::ftOraTimeStamp:
      return TValueClass::Timestamp;
    case FieldType::ftTimeStampOffset:
      return TValueClass::TimestampOffset;
    case FieldType::ftBytes:
    case FieldType::ftVarBytes:
    case FieldType::ftBlob:
    case FieldType::ftGraphic:
    case FieldType::ftTypedBinary:
    case FieldType::ftOraBlob:
      return TValueClass::Binary;
    case FieldType::ftMemo:
    case FieldType::ftFmtMemo:
    case FieldType::ftOraClob:
      return TValueClass::Memo;
    default:
      break;
  }
  // Any other type is written by what its values are.
  switch (aStorage) {
    case StorageKind::Bool: return TValueClass::Boolean;
    case StorageKind::Int32:
    case StorageKind::Int64: return TValueClass::Integer;
    case StorageKind::Double: return TValueClass::Float;
    case StorageKind::Date: return TValueClass::Date;
    case StorageKind::Time: return TValueClass::Time;
    case StorageKind::Timestamp: return TValueClass::Timestamp;
    case StorageKind::TimestampOffset: return TValueClass::TimestampOffset;
    case StorageKind::Bytes: return TValueClass::Binary;
    case StorageKind::Text: return TValueClass::Text;
  }
  return TValueClass::Text;
}

QString TemporalLiteral(TrdbmsRDBMSKind aKind, TValueClass aClass, const QString &aText) {
  const bool fraction = aText.contains(u'.');
  switch (aKind) {
    case rdbmsKind::Oracle:
      switch (aClass) {
        case TValueClass::Date: return QStringLiteral("TO_DATE('%1','YYYY-MM-DD')").arg(aText);
        case TValueClass::Time:
          return fraction ? QStringLiteral("TO_TIMESTAMP('%1','HH24:MI:SS.FF')").arg(aText)
                          : QStringLiteral("TO_DATE('%1','HH24:MI:SS')").arg(aText);
        case TValueClass::Timestamp:
          return fraction ? QStringLiteral("TO_TIMESTAMP('%1','YYYY-MM-DD HH24:MI:SS.FF')").arg(aText)
                          : QStringLiteral("TO_DATE('%1','YYYY-MM-DD HH24:MI:SS')").arg(aText);
        default: return QuoteString(aKind, aText);
      }
    case rdbmsKind::MSSQL:
    case rdbmsKind::MySQL:
    case rdbmsKind::InterBase:
    case rdbmsKind::Firebird:
    case rdbmsKind::PostgreSQL:
      return QuoteString(aKind, aText);
    default:
      // A bare 2024-07-28 would be arithmetic: the typed literals of standard SQL.
      switch (aClass) {
        case TValueClass::Date: return QStringLiteral("DATE ") + QuoteString(aKind, aText);
        case TValueClass::Time: return QStringLiteral("TIME ") + QuoteString(aKind, aText);
        default: return QStringLiteral("TIMESTAMP ") + QuoteString(aKind, aText);
      }
  }
}

// The binder keeps a key's constraint name as its description where the engine
// names the constraint apart from its index (Firebird's INTEG_n behind
// RDB$PRIMARYn): dropping the key needs the constraint's name.
QString KeyConstraintName(const TRDBMSIndexObject &aKey) {
  return aKey.ObjectDescription().isEmpty() ? aKey.ObjectName() : aKey.ObjectDescription();
}

// "*" is the one schema of an engine without schemas: no schema to write.
QString SchemaPart(const QString &aSchemaName) { return aSchemaName == u"*" ? QString() : aSchemaName; }

QString FieldNameOf(const dbc::Field &aField) { return QString::fromStdString(aField.FieldName()); }

}  // namespace

// ---------------------------------------------------------------- metadata

TRDBMSSQLGeneratorMetaData::~TRDBMSSQLGeneratorMetaData() = default;

void TRDBMSSQLGeneratorMetaData::SchemaGetTable_Fields(const TRDBMSTable *aTable, QStringList &aFields) const {
  aTable->LoadColumnsList(aFields);
}

bool TRDBMSSQLGeneratorMetaData::SchemaGetTable_PrimaryKey(const TRDBMSTable *aTable, QStringList &aPKFields) const {
  const TRDBMSIndexObject *key = aTable->PrimaryKey().First();
  if (!key) return false;
  key->LoadColumnsList(aPKFields);
  return true;
}

bool TRDBMSSQLGeneratorMetaData::SchemaGetTable_IndexFields(const TRDBMSTable *aTable, const QString &aIndexName,
                                                            QStringList &aIxFields) const {
  for (const TRDBMSIndexObject *index : aTable->Indexes()) {
    if (AsciiSameText(index->ObjectName(), aIndexName)) {
      index->LoadColumnsList(aIxFields);
      return true;
    }
  }
  return false;
}

TRDBMSModelMetaData::TRDBMSModelMetaData(TRDBMSSchema *aSchema, TrdbmsRDBMSKind aKind, QString aDefaultSchema,
                                         QString aDatabaseName)
    : fSchema(aSchema),
      fKind(aKind),
      fDefaultSchema(std::move(aDefaultSchema)),
      fDatabaseName(std::move(aDatabaseName)) {}

TRDBMSTable *TRDBMSModelMetaData::SchemaGetTable(const QString &aSchemaName, const QString &aTableName,
                                                 TRDBMSScopeKind aScopeKind) {
  return fSchema->Use(aSchemaName)->getScope(aScopeKind)->Tables()->Use(aTableName);
}

void TRDBMSModelMetaData::UpdateTable(const QString &aSchemaName, const QString &aObjectName,
                                      TRDBMSScopeKind aScopeKind) {
  if (OnUpdateTable) OnUpdateTable(aSchemaName, aObjectName, aScopeKind);
}

TRDBMSBinderMetaData::TRDBMSBinderMetaData(TrdbmsConnection *aConnection)
    : fConnection(aConnection), fBinder(std::make_unique<TrdbmsMetaData>()) {}

TRDBMSBinderMetaData::~TRDBMSBinderMetaData() = default;

TrdbmsRDBMSKind TRDBMSBinderMetaData::GetRDBMSKind() const {
  return fBinder->Reader() ? fBinder->Reader()->GetRDBMSKind() : 0;
}

QString TRDBMSBinderMetaData::DefaultSchema() const { return fBinder->DefaultSchema(); }

QString TRDBMSBinderMetaData::DatabaseName() const {
  return fConnection ? fConnection->Database().Name : QString();
}

TRDBMSTable *TRDBMSBinderMetaData::SchemaGetTable(const QString &aSchemaName, const QString &aTableName,
                                                  TRDBMSScopeKind aScopeKind) {
  return fBinder->SchemaGetTable(aSchemaName, aScopeKind, aTableName);
}

void TRDBMSBinderMetaData::UpdateTable(const QString &aSchemaName, const QString &aObjectName,
                                       TRDBMSScopeKind aScopeKind) {
  fBinder->UpdateTable(aSchemaName, aObjectName, aScopeKind);
}

// ---------------------------------------------------------------- generator core

TRDBMSSQLGenerator::TRDBMSSQLGenerator(TrdbmsConnection *aConnection) : fConnection(aConnection) {
  if (!aConnection) throw dbc::Exception("An SQL generator needs a connection");
  auto metaData = std::make_unique<TRDBMSBinderMetaData>(aConnection);
  TrdbmsMetaData &binder = metaData->Binder();
  fMetaData = std::move(metaData);
  binder.BindConnection(aConnection);
  binder.BindSchema(ObjectBrowserSchema().UseSchema(aConnection->ConnectionName()));
}

TRDBMSSQLGenerator::TRDBMSSQLGenerator(std::unique_ptr<TRDBMSSQLGeneratorMetaData> aMetaData)
    : fMetaData(std::move(aMetaData)) {
  if (!fMetaData) throw dbc::Exception("An SQL generator needs a metadata binding");
}

TrdbmsMetaData *TRDBMSSQLGenerator::Binder() const {
  auto *binding = dynamic_cast<TRDBMSBinderMetaData *>(fMetaData.get());
  return binding ? &binding->Binder() : nullptr;
}

TRDBMSSQLGenerator::~TRDBMSSQLGenerator() = default;

void TRDBMSSQLGenerator::DoNotifyProgress(TrdbmsExecutionProgressPhase aPhase, std::int64_t aCount) {
  if (fOnNotifyProgress) fOnNotifyProgress(this, aPhase, aCount);
}

QString TRDBMSSQLGenerator::QuoteIdentifier(TrdbmsRDBMSKind aKind, const QString &aName) {
  if (aName.isEmpty() || IsPlaceholder(aName)) return aName;
  if (!NeedsQuoting(aKind, aName) && !FoldsCase(aKind, aName)) return aName;
  return QuoteAlways(aKind, aName);
}

QString TRDBMSSQLGenerator::QuoteTypedIdentifier(TrdbmsRDBMSKind aKind, const QString &aName) {
  if (aName.isEmpty() || IsPlaceholder(aName) || !NeedsQuoting(aKind, aName)) return aName;
  return QuoteAlways(aKind, aName);
}

QString TRDBMSSQLGenerator::QuoteTyped(const QString &aName) const { return QuoteTypedIdentifier(Kind(), aName); }

QString TRDBMSSQLGenerator::QuoteIdentifier(const QString &aName) const { return QuoteIdentifier(Kind(), aName); }

QString TRDBMSSQLGenerator::QuotePart(const QString &aName) const { return QuoteIdentifier(aName); }

QString TRDBMSSQLGenerator::GetQualifiedTableName(const QString &aCatalog, const QString &aSchema,
                                                  const QString &aName) const {
  auto join = [](QString aLeft, const QString &aRight) {
    if (!aRight.isEmpty()) {
      if (!aLeft.isEmpty()) aLeft += u'.';
      aLeft += aRight;
    }
    return aLeft;
  };
  switch (fNamingConvention) {
    case TrdbmsNamingConvention::ncTableName: return aName;
    case TrdbmsNamingConvention::ncFullQualifiedName: return join(join(aCatalog, aSchema), aName);
    case TrdbmsNamingConvention::ncSchemaName:
    default: return join(aSchema, aName);
  }
}

// Layouts, each item after the first preceded as shown (indent = margin + the
// alignment that makes the separator end at aAlignWidth):
//   one per line        " a"  CRLF indent sep " b"
//   inline              " a"  sep " b"
//   parameters          " :pa" CRLF indent sep " :pb"
//   padded assignments  " a   = :pa" CRLF indent sep " bcd = :pbcd"
void TRDBMSSQLGenerator::AppendList(const QStringList &aList, const QString &aSeparator, int aLeftOffset,
                                    int aAlignWidth, bool aLeadLeft, bool aLeadAlign, TRDBMSListLayout aLayout,
                                    QString &aBuilder) {
  if (aList.isEmpty()) return;
  if (aLeadLeft) aBuilder += Blanks(aLeftOffset);
  if (aLeadAlign && aAlignWidth > 0) aBuilder += Blanks(aAlignWidth - aSeparator.length());
  ListItems items;
  items.reserve(aList.size());
  for (const QString &item : aList) items.append({item, item});
  AppendItems(items, aSeparator, aLeftOffset, aAlignWidth, aLayout, aBuilder);
}

void TRDBMSSQLGenerator::AppendItems(const ListItems &aList, const QString &aSeparator, int aLeftOffset,
                                     int aAlignWidth, TRDBMSListLayout aLayout, QString &aBuilder) {
  if (aList.isEmpty()) return;
  const QString indent =
      Blanks(aLeftOffset) + (aAlignWidth > 0 ? Blanks(aAlignWidth - aSeparator.length()) : QString());
  int padWidth = 0;
  if (aLayout == TRDBMSListLayout::llPaddedAssignments)
    for (const ListItem &item : aList) padWidth = std::max(padWidth, static_cast<int>(item.Text.length()));
  bool first = true;
  for (const ListItem &item : aList) {
    if (first)
      aBuilder += u' ';
    else if (aLayout == TRDBMSListLayout::llInline)
      aBuilder += aSeparator + u' ';
    else
      aBuilder += kCRLF + indent + aSeparator + u' ';
    first = false;
    switch (aLayout) {
      case TRDBMSListLayout::llParameters:
        aBuilder += QStringLiteral(":p") + item.Param;
        break;
      case TRDBMSListLayout::llPaddedAssignments:
        aBuilder += item.Text.leftJustified(padWidth, u' ') + QStringLiteral(" = :p") + item.Param;
        break;
      case TRDBMSListLayout::llOnePerLine:
      case TRDBMSListLayout::llInline:
      default:
        aBuilder += item.Text;
        break;
    }
  }
}

TRDBMSSQLGenerator::ListItems TRDBMSSQLGenerator::ColumnItems(const QStringList &aColumns,
                                                               const TRDBMSTable *aTable) const {
  // A parameter marker takes letters, digits and "_" only; columns whose names
  // differ only in other characters (or letter case) still get distinct markers.
  ListItems items;
  items.reserve(aColumns.size());
  QHash<QString, QString> byColumn;
  QSet<QString> taken;
  for (const QString &column : aColumns) {
    QString param = byColumn.value(column);
    if (param.isEmpty()) {
      QString base = column;
      for (QChar &c : base)
        if (!(IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_')) c = u'_';
      param = base;
      for (int n = 2; taken.contains(AsciiLowerCase(param)); ++n) param = base + u'_' + QString::number(n);
      taken.insert(AsciiLowerCase(param));
      byColumn.insert(column, param);
    }
    // An index entry that is no column of the table is an expression: written as it is.
    const bool expression = aTable && !aTable->HasColumn(column);
    items.append({expression ? column : QuoteIdentifier(column), param});
  }
  return items;
}

TRDBMSTable *TRDBMSSQLGenerator::LookupTable(const QString &aSchemaName, const QString &aTableName) {
  TRDBMSTable *table = fMetaData->SchemaGetTable(aSchemaName, aTableName, TRDBMSScopeKind::skMy);
  if (table->Columns().IsEmpty()) {
    fMetaData->UpdateTable(aSchemaName, aTableName, TRDBMSScopeKind::skMy);
    table = fMetaData->SchemaGetTable(aSchemaName, aTableName, TRDBMSScopeKind::skMy);
  }
  return table;
}

// ---------------------------------------------------------------- statements from the model

bool TRDBMSSQLGenerator::BuildSelectClause(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                                           const ListItems *aFieldList, const ListItems *aIndexFields,
                                           QStringList &aScript) {
  const QString margin = Blanks(aLeftOffset);
  fSB.clear();
  fSB += margin + QStringLiteral("select");
  if (aFieldList) {
    AppendItems(*aFieldList, QStringLiteral(","), aLeftOffset, 6, TRDBMSListLayout::llOnePerLine, fSB);
    fSB += kCRLF + margin + u' ';
  } else {
    fSB += QStringLiteral(" *");
  }
  fSB += QStringLiteral(" from ");
  // An empty schema name is the default one; writing ".t" would not parse.
  const QString schema = SchemaPart(aSchemaName);
  if (!schema.isEmpty() && !AsciiSameText(schema, fMetaData->DefaultSchema())) fSB += QuotePart(schema) + u'.';
  fSB += QuotePart(aTableName);
  if (aIndexFields) {
    fSB += kCRLF + margin + QStringLiteral(" where");
    AppendItems(*aIndexFields, QStringLiteral("and"), aLeftOffset, 6, TRDBMSListLayout::llPaddedAssignments, fSB);
  }
  aScript.append(fSB);
  return true;
}

bool TRDBMSSQLGenerator::GenerateSQL_SelectClause(const QString &aSchemaName, const QString &aTableName,
                                                  int aLeftOffset, const QStringList *aFieldList,
                                                  const QStringList *aIndexFields, QStringList &aScript) {
  return SelectClause(aSchemaName, aTableName, aLeftOffset, aFieldList, aIndexFields, nullptr, aScript);
}

bool TRDBMSSQLGenerator::SelectClause(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                                      const QStringList *aFieldList, const QStringList *aIndexFields,
                                      const TRDBMSTable *aTable, QStringList &aScript) {
  QStringList all;
  if (aFieldList) all += *aFieldList;
  if (aIndexFields) all += *aIndexFields;
  const ListItems allItems = ColumnItems(all, aTable);
  const qsizetype fieldCount = aFieldList ? aFieldList->size() : 0;
  const ListItems fields = allItems.mid(0, fieldCount);
  const ListItems keys = allItems.mid(fieldCount);
  return BuildSelectClause(aSchemaName, aTableName, aLeftOffset, aFieldList ? &fields : nullptr,
                           aIndexFields ? &keys : nullptr, aScript);
}

bool TRDBMSSQLGenerator::GenerateSQL_SelectAsterix(const QString &aSchemaName, const QString &aTableName,
                                                   int aLeftOffset, const QStringList *, QStringList &aScript) {
  return BuildSelectClause(aSchemaName, aTableName, aLeftOffset, nullptr, nullptr, aScript);
}

bool TRDBMSSQLGenerator::GenerateSQL_SelectCountAsterix(const QString &aSchemaName, const QString &aTableName, int,
                                                        const QStringList *, QStringList &aScript) {
  const ListItems count{{QStringLiteral("count(*)"), QString()}};
  return BuildSelectClause(aSchemaName, aTableName, 0, &count, nullptr, aScript);
}

bool TRDBMSSQLGenerator::GenerateSQL_SelectAllFields(const QString &aSchemaName, const QString &aTableName,
                                                     int aLeftOffset, const QStringList *, QStringList &aScript) {
  TRDBMSTable *table = LookupTable(aSchemaName, aTableName);
  QStringList columns;
  fMetaData->SchemaGetTable_Fields(table, columns);
  const QString margin = Blanks(aLeftOffset);
  fSB.clear();
  fSB += margin + QStringLiteral("select");
  AppendItems(ColumnItems(columns), QStringLiteral(","), aLeftOffset, 6, TRDBMSListLayout::llOnePerLine, fSB);
  fSB += kCRLF + margin + QStringLiteral("  from") + u' ' + QuotePart(aTableName) + u';' + kCRLF;
  aScript.append(fSB);
  return true;
}

bool TRDBMSSQLGenerator::GenerateSQL_SelectAllFieldsWhereKey(const QString &aSchemaName, const QString &aTableName,
                                                             int aLeftOffset, QStringList &aScript) {
  TRDBMSTable *table = LookupTable(aSchemaName, aTableName);
  QStringList columns, keys;
  fMetaData->SchemaGetTable_Fields(table, columns);
  if (!fMetaData->SchemaGetTable_PrimaryKey(table, keys)) return false;
  return SelectClause(aSchemaName, aTableName, aLeftOffset, &columns, &keys, table, aScript);
}

bool TRDBMSSQLGenerator::GenerateSQL_SelectAllFieldsWhereAllFields(const QString &aSchemaName,
                                                                   const QString &aTableName, int aLeftOffset,
                                                                   const QStringList *, QStringList &aScript) {
  TRDBMSTable *table = LookupTable(aSchemaName, aTableName);
  QStringList columns;
  fMetaData->SchemaGetTable_Fields(table, columns);
  return SelectClause(aSchemaName, aTableName, aLeftOffset, &columns, &columns, table, aScript);
}

bool TRDBMSSQLGenerator::GenerateSQL_SelectAllFieldsWhereIndex(const QString &aSchemaName, const QString &aTableName,
                                                               const QString &aIndexName, int aLeftOffset,
                                                               QStringList &aScript) {
  TRDBMSTable *table = LookupTable(aSchemaName, aTableName);
  QStringList columns, keys;
  fMetaData->SchemaGetTable_Fields(table, columns);
  if (!fMetaData->SchemaGetTable_IndexFields(table, aIndexName, keys)) return false;
  return SelectClause(aSchemaName, aTableName, aLeftOffset, &columns, &keys, table, aScript);
}

TRDBMSSQLGenerator::ListItems TRDBMSSQLGenerator::BeginInsertInto(const QString &aSchemaName,
                                                                  const QString &aTablename, int aLeftOffset,
                                                                  int &aWidth) {
  TRDBMSTable *table = LookupTable(aSchemaName, aTablename);
  QStringList columns;
  fMetaData->SchemaGetTable_Fields(table, columns);
  ListItems items = ColumnItems(columns);
  const QString name = QuotePart(aTablename);
  aWidth = 13 + static_cast<int>(name.length());
  fSB.clear();
  fSB += Blanks(aLeftOffset) + QStringLiteral("insert into ") + name + u'(';
  AppendItems(items, QStringLiteral(","), aLeftOffset, aWidth, TRDBMSListLayout::llOnePerLine, fSB);
  fSB += QStringLiteral(" )") + kCRLF;
  return items;
}

bool TRDBMSSQLGenerator::GenerateSQL_Insert(const QString &aSchemaName, const QString &aTablename, int aLeftOffset,
                                            const QStringList *, QStringList &aScript) {
  int w = 0;
  const ListItems items = BeginInsertInto(aSchemaName, aTablename, aLeftOffset, w);
  fSB += Blanks(aLeftOffset) + RightAligned(QStringLiteral(" values("), w);
  AppendItems(items, QStringLiteral(","), aLeftOffset, w, TRDBMSListLayout::llParameters, fSB);
  fSB += QStringLiteral(" );") + kCRLF;
  aScript.append(fSB);
  return true;
}

bool TRDBMSSQLGenerator::GenerateSQL_InsertSelect(const QString &aSchemaName, const QString &aTablename,
                                                  int aLeftOffset, const QStringList *, QStringList &aScript) {
  int w = 0;
  const ListItems items = BeginInsertInto(aSchemaName, aTablename, aLeftOffset, w);
  fSB += Blanks(aLeftOffset) + RightAligned(QStringLiteral(" Select"), w);
  AppendItems(items, QStringLiteral(","), aLeftOffset, w, TRDBMSListLayout::llOnePerLine, fSB);
  fSB += kCRLF + RightAligned(QStringLiteral("from "), aLeftOffset + w + 1);
  aScript.append(fSB);
  return true;
}

bool TRDBMSSQLGenerator::GenerateSQL_UpdateWhereKey(const QString &aSchemaName, const QString &aTableName,
                                                    int aLeftOffset, const QStringList *, QStringList &aScript) {
  TRDBMSTable *table = LookupTable(aSchemaName, aTableName);
  QStringList columns, keys;
  fMetaData->SchemaGetTable_Fields(table, columns);
  if (!fMetaData->SchemaGetTable_PrimaryKey(table, keys)) return false;
  const ListItems all = ColumnItems(columns + keys, table);
  const ListItems setItems = all.mid(0, columns.size());
  const ListItems keyItems = all.mid(columns.size());
  const QString margin = Blanks(aLeftOffset);
  fSB.clear();
  fSB += margin + QStringLiteral("update") + u' ' + QuotePart(aTableName) + kCRLF;
  fSB += margin + QStringLiteral("   set");
  AppendItems(setItems, QStringLiteral(","), aLeftOffset, 6, TRDBMSListLayout::llPaddedAssignments, fSB);
  fSB += kCRLF + margin + QStringLiteral(" where");
  AppendItems(keyItems, QStringLiteral("and"), aLeftOffset, 6, TRDBMSListLayout::llPaddedAssignments, fSB);
  fSB += u';' + kCRLF;
  aScript.append(fSB);
  return true;
}

bool TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKey(const QString &aSchemaName, const QString &aTableName,
                                                    int aLeftOffset, const QStringList *, QStringList &aScript) {
  fMetaData->UpdateTable(aSchemaName, aTableName, TRDBMSScopeKind::skMy);
  TRDBMSTable *table = LookupTable(aSchemaName, aTableName);
  QStringList keys;
  if (!fMetaData->SchemaGetTable_PrimaryKey(table, keys)) return false;
  const QString margin = Blanks(aLeftOffset);
  fSB.clear();
  fSB += margin + QStringLiteral("delete") + kCRLF;
  fSB += margin + QStringLiteral("  from") + u' ' + QuotePart(aTableName) + kCRLF;
  fSB += margin + QStringLiteral(" where");
  AppendItems(ColumnItems(keys, table), QStringLiteral("and"), aLeftOffset, 6, TRDBMSListLayout::llPaddedAssignments, fSB);
  fSB += u';' + kCRLF;
  aScript.append(fSB);
  return true;
}

// ---------------------------------------------------------------- table DDL

bool TRDBMSSQLGenerator::GenerateSQL_AltertableAddColumn(const QString &, const QString &aTableName, int,
                                                         const QString &aColumnName, const QString &aDataType,
                                                         QStringList &aScript) {
  const TrdbmsRDBMSKind kind = Kind();
  if (!IsSQLKind(kind)) return true;
  // Only PostgreSQL and MySQL know "add column"; the others take "add".
  const bool keyword = kind == rdbmsKind::PostgreSQL || kind == rdbmsKind::MySQL;
  aScript.append(QStringLiteral("alter table %1 add %2%3 %4;")
                     .arg(QuotePart(aTableName), keyword ? QStringLiteral("column ") : QString(),
                          QuoteTyped(aColumnName), aDataType));
  return true;
}

bool TRDBMSSQLGenerator::GenerateSQL_AltertableDropColumn(const QString &, const QString &aTableName, int,
                                                          const QString &aColumnName, QStringList &aScript) {
  const TrdbmsRDBMSKind kind = Kind();
  if (!IsSQLKind(kind)) return true;
  aScript.append(QStringLiteral("alter table %1 drop %2%3;")
                     .arg(QuotePart(aTableName), IsFirebirdKind(kind) ? QString() : QStringLiteral("column "),
                          QuotePart(aColumnName)));
  return true;
}

bool TRDBMSSQLGenerator::GenerateSQL_AlterTableAddPrimaryKey(const QString &, const QString &aTableName, int, bool,
                                                             const QString &aIndexName,
                                                             const QStringList &aColumnList, QStringList &aScript) {
  if (!IsSQLKind(Kind())) {
    aScript.append(QString());
    return true;
  }
  fSB.clear();
  if (Kind() == rdbmsKind::MySQL && AsciiSameText(aIndexName, QStringLiteral("PRIMARY")))
    fSB += QStringLiteral("alter table %1 add primary key (").arg(QuotePart(aTableName));
  else
    fSB += QStringLiteral("alter table %1 add constraint %2 primary key (").arg(QuotePart(aTableName),
                                                                                QuoteTyped(aIndexName));
  QStringList columns;
  for (const QString &column : aColumnList) columns.append(QuotePart(column));
  AppendList(columns, QStringLiteral(","), 0, 0, false, false, TRDBMSListLayout::llInline, fSB);
  fSB += QStringLiteral(" );");
  aScript.append(fSB);
  return true;
}

bool TRDBMSSQLGenerator::GenerateSQL_CreateIndex(const QString &, const QString &aTableName, int, bool aUnique,
                                                 const QString &aIndexName, const QStringList &aColumnList,
                                                 QStringList &aScript) {
  if (!IsSQLKind(Kind())) {
    aScript.append(QString());
    return true;
  }
  fSB.clear();
  fSB += QStringLiteral("create %1index %2 on %3 ( ")
             .arg(aUnique ? QStringLiteral("unique ") : QString(), QuoteTyped(aIndexName), QuotePart(aTableName));
  QStringList columns;
  for (const QString &column : aColumnList) columns.append(QuotePart(column));
  AppendList(columns, QStringLiteral(","), 0, 0, false, false, TRDBMSListLayout::llInline, fSB);
  fSB += QStringLiteral(" );");
  aScript.append(fSB);
  return true;
}

bool TRDBMSSQLGenerator::GenerateSQL_DropIndex(const QString &, const QString &aTableName, int,
                                               const QString &aIndexName, QStringList &aScript) {
  switch (Kind()) {
    case rdbmsKind::Oracle:
    case rdbmsKind::InterBase:
    case rdbmsKind::Firebird:
    case rdbmsKind::PostgreSQL:
      aScript.append(QStringLiteral("drop index %1;").arg(QuotePart(aIndexName)));
      break;
    case rdbmsKind::MSSQL:
      aScript.append(QStringLiteral("drop index %1.%2;").arg(QuotePart(aTableName), QuotePart(aIndexName)));
      break;
    case rdbmsKind::MySQL:
      aScript.append(QStringLiteral("alter table %1 drop index %2;").arg(QuotePart(aTableName), QuotePart(aIndexName)));
      break;
    default:
      aScript.append(QString());
      break;
  }
  return true;
}

bool TRDBMSSQLGenerator::GenerateSQL_AlterTableDropConstraint(const QString &, const QString &aTableName, int,
                                                              const QString &aConstraintName, QStringList &aScript) {
  const TrdbmsRDBMSKind kind = Kind();
  if (!IsSQLKind(kind)) return true;
  if (kind == rdbmsKind::MySQL && AsciiSameText(aConstraintName, QStringLiteral("PRIMARY"))) {
    // MySQL's primary key is an index named PRIMARY, dropped by its own clause.
    aScript.append(QStringLiteral("alter table %1 drop primary key;").arg(QuotePart(aTableName)));
    return true;
  }
  // The name is always quoted here (MySQL would read "..." as a string).
  const QString quoted = kind == rdbmsKind::MySQL ? QuoteAlways(kind, aConstraintName)
                                                  : QuoteAlways(rdbmsKind::PostgreSQL, aConstraintName);
  aScript.append(QStringLiteral("alter table %1 drop constraint %2;").arg(QuotePart(aTableName), quoted));
  return true;
}

QString TRDBMSSQLGenerator::ColumnTypeText(TrdbmsRDBMSKind aKind, const TRDBMSColumnProperties &aProperties) {
  const QString &type = aProperties.Typename;
  if (type.contains(u'(')) return type;  // the type name carries its size already (enum('a','b'))
  switch (aProperties.DataType) {
    case 10:  // single
    case 11:  // double
    case 12:  // extended
    case 13:  // currency
      // Floating-point types take no (p,s) on most engines. MySQL takes one, but
      // its catalog reports a precision for every float: only a size declared
      // with decimals (double(15,2)) is the column's own, and (22,0) would round
      // every value to an integer.
      if (aKind == rdbmsKind::MySQL && aProperties.Precision > 0 && aProperties.Scale > 0)
        return type + QStringLiteral("(%1,%2)").arg(aProperties.Precision).arg(aProperties.Scale);
      return type;
    case 14:  // BCD
    case 15:  // FmtBCD
      // Without its size a decimal column keeps no decimals on MySQL and SQL Server.
      if (aProperties.Precision > 0)
        return type + QStringLiteral("(%1,%2)").arg(aProperties.Precision).arg(aProperties.Scale);
      return type;
    default:
      return type + aProperties.FmtColumnSize;
  }
}

bool TRDBMSSQLGenerator::GenerateSQL_CreateTable(const TRDBMSTable &aTable, TrdbmsCreateTableParts aCreateParts,
                                                 const TProcedure_RDBMSCreateTableParts &aProc) {
  const TrdbmsRDBMSKind kind = Kind();
  const QString fqName = aTable.FQName();
  const QString catalog = QuoteTyped(fMetaData->DatabaseName());
  const QString schema = QuotePart(SchemaPart(aTable.SchemaName()));
  const QString name = GetQualifiedTableName(catalog, schema, QuotePart(aTable.ObjectName()));
  const TRDBMSIndexObject *key = aTable.PrimaryKey().First();
  using P = TrdbmsCreateTablePart;

  // Index columns may be expressions (PostgreSQL); only real column names are quoted.
  auto columnText = [&](const TRDBMSIndexObject &aIndex) {
    QStringList names;
    for (const TRDBMSIndexColumn *column : aIndex.Columns()) {
      const QString &columnName = column->ObjectName();
      names.append(aTable.HasColumn(columnName) ? QuotePart(columnName) : columnName);
    }
    return names.join(u',');
  };
  auto deliver = [&](P aPart, const QString &aStatement) { aProc(fqName, aPart, aStatement); };

  if (aCreateParts.Contains(P::tpDropTable)) deliver(P::tpDropTable, QStringLiteral("drop table ") + name + u';');
  if (aCreateParts.Contains(P::tpDropTableIfExists))
    deliver(P::tpDropTableIfExists, QStringLiteral("drop table if exists ") + name + u';');
  if (aCreateParts.Contains(P::tpDropPrimaryKey) && key) {
    if (kind == rdbmsKind::MySQL)
      deliver(P::tpDropPrimaryKey, QStringLiteral("alter table ") + name + kCRLF + QStringLiteral(" drop primary key;"));
    else
      deliver(P::tpDropPrimaryKey, QStringLiteral("alter table ") + name + kCRLF + QStringLiteral(" drop constraint ") +
                                    QuotePart(KeyConstraintName(*key)) + u';');
  }
  if (aCreateParts.Contains(P::tpDropIndexes)) {
    for (const TRDBMSIndexObject *index : aTable.Indexes()) {
      const QString indexName = QuotePart(index->ObjectName());
      QString statement;
      switch (kind) {
        case rdbmsKind::MySQL:
          statement = QStringLiteral("alter table ") + name + QStringLiteral(" drop index ") + indexName + u';';
          break;
        case rdbmsKind::PostgreSQL:
        case rdbmsKind::Oracle:
          // The index lives in the table's schema, not inside the table.
          statement = QStringLiteral("drop index ") + GetQualifiedTableName(catalog, schema, indexName) + u';';
          break;
        case rdbmsKind::Firebird:
        case rdbmsKind::InterBase:
          statement = QStringLiteral("drop index ") + indexName + u';';
          break;
        default:
          statement = QStringLiteral("drop index ") + name + u'.' + indexName + u';';
          break;
      }
      deliver(P::tpDropIndexes, statement);
    }
  }
  if (aCreateParts.Contains(P::tpCreateTable)) {
    QString statement = QStringLiteral("create table ") + name + QStringLiteral("( ") + kCRLF;
    bool first = true;
    for (const TRDBMSColumn *column : aTable.Columns()) {
      const TRDBMSColumnProperties &properties = column->Properties();
      if (!first) statement += u',' + kCRLF;
      first = false;
      statement += Blanks(7) + QuotePart(column->ObjectName()) + u' ' + ColumnTypeText(kind, properties);
      // An empty default would leave "default  not null", which no engine takes.
      if (properties.Attr_Default && !properties.DefaultValue.trimmed().isEmpty())
        statement += QStringLiteral(" default ") + properties.DefaultValue;
      if (properties.Attr_NotNull) statement += QStringLiteral(" not null");
    }
    statement += QStringLiteral(");");
    deliver(P::tpCreateTable, statement);
  }
  if (aCreateParts.Contains(P::tpCreatePrimaryKey) && key && kind == rdbmsKind::MySQL &&
      AsciiSameText(key->ObjectName(), QStringLiteral("PRIMARY"))) {
    // MySQL names every primary key PRIMARY and refuses that name in a constraint clause.
    deliver(P::tpCreatePrimaryKey, QStringLiteral("alter table ") + name + kCRLF +
                                       QStringLiteral("        add primary key ( ") + columnText(*key) +
                                       QStringLiteral(" );"));
  } else if (aCreateParts.Contains(P::tpCreatePrimaryKey) && key) {
    deliver(P::tpCreatePrimaryKey, QStringLiteral("alter table ") + name + kCRLF +
                                    QStringLiteral("        add constraint ") + QuotePart(key->ObjectName()) + kCRLF +
                                    QStringLiteral("           primary key ( ") + columnText(*key) +
                                    QStringLiteral(" );"));
  }
  if (aCreateParts.Contains(P::tpCreateIndexes)) {
    for (const TRDBMSIndexObject *index : aTable.Indexes()) {
      deliver(P::tpCreateIndexes,
           QStringLiteral("create ") +
               (index->IndexKind() == TRDBMSIndexKind::xkUnique ? QStringLiteral("unique ") : QString()) +
               QStringLiteral("index ") + QuotePart(index->ObjectName()) + kCRLF + QStringLiteral("          on ") +
               name + QStringLiteral("( ") + columnText(*index) + QStringLiteral(" );"));
    }
  }
  return true;
}

// ---------------------------------------------------------------- literals

QString TRDBMSSQLGenerator::FieldValueToSQL(const dbc::Field &aField) const {
  if (aField.IsNull()) return QStringLiteral("null");
  const TrdbmsRDBMSKind kind = Kind();
  const dbc::FieldDef &def = aField.def();
  const StorageKind storage = dbc::storage_kind_for(def.data_type);
  switch (ClassOf(def.data_type, storage)) {
    case TValueClass::Text:
      return QuoteString(kind, QString::fromStdString(aField.AsString()));
    case TValueClass::Integer:
      return QString::fromStdString(aField.AsString());
    case TValueClass::Boolean:
      // SQL Server and Oracle have no boolean literals; their bit/number columns take 1 and 0.
      if (kind == rdbmsKind::MSSQL || kind == rdbmsKind::Oracle)
        return aField.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
      return QString::fromStdString(aField.AsString());
    case TValueClass::Float:
      return FloatLiteral(kind, aField.AsFloat(), 3, def.data_type == FieldType::ftSingle);
    case TValueClass::Float6:
      return FloatLiteral(kind, aField.AsFloat(), 6, false);
    case TValueClass::Decimal: {
      // Exact decimals are written digit for digit as the server sent them.
      const std::string text = aField.AsString();
      if (IsDecimalText(text)) return QString::fromStdString(PadDecimals(text, 3));
      return QuoteString(kind, QString::fromStdString(text));  // NaN and the like
    }
    case TValueClass::Date:
    case TValueClass::Time:
    case TValueClass::Timestamp:
      return TemporalLiteral(kind, ClassOf(def.data_type, storage), QString::fromStdString(aField.AsString()));
    case TValueClass::TimestampOffset:
      return IsSQLKind(kind) ? TemporalLiteral(kind, TValueClass::Text, QString::fromStdString(aField.AsString()))
                             : TemporalLiteral(kind, TValueClass::Timestamp, QString::fromStdString(aField.AsString()));
    case TValueClass::Memo:
      // Text in a PostgreSQL column cannot be given as bytes.
      if (kind == rdbmsKind::PostgreSQL) return QuoteString(kind, QString::fromStdString(aField.AsString()));
      return BinaryLiteral(kind, aField.AsBytes());
    case TValueClass::Binary:
      return BinaryLiteral(kind, aField.AsBytes());
  }
  return QuoteString(kind, QString::fromStdString(aField.AsString()));
}

// ---------------------------------------------------------------- statements from dataset rows

QStringList TRDBMSSQLGenerator::ReadKeyLines(QIODevice &aKeyFields) {
  // One name per line, so that names with blanks or commas stay whole.
  QStringList keys;
  const QString text = QString::fromUtf8(aKeyFields.readAll());
  for (QString line : text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (!line.isEmpty()) keys.append(line);
  }
  return keys;
}

void TRDBMSSQLGenerator::WriteBuffer(QIODevice &aOutputStream) {
  const QByteArray bytes = fSB.toUtf8();
  if (aOutputStream.write(bytes) != bytes.size())
    throw dbc::Exception("Cannot write the generated SQL: " + aOutputStream.errorString().toStdString());
  fSB.clear();
}

QString TRDBMSSQLGenerator::RowValues(const dbc::Dataset &aDataset) const {
  QString values;
  for (int i = 0; i < aDataset.FieldCount(); ++i) {
    if (i > 0) values += QStringLiteral(", ");
    values += FieldValueToSQL(aDataset.Fields(i));
  }
  return values;
}

namespace {

int KeyFieldIndex(const dbc::Dataset &aDataset, const QString &aKey) {
  const int index = aDataset.field_index(aKey.toStdString());
  if (index < 0) throw dbc::Exception("Field '" + aKey.toStdString() + "' not found");
  return index;
}

[[noreturn]] void ThrowNoKeys() { throw dbc::Exception("No key columns were given"); }

}  // namespace

// "k=v" terms joined stacked ("   and" on a new line) or inline (" and"). A key
// that is NULL in the row reads "k is null": "k=null" would match no row.
QString TRDBMSSQLGenerator::KeyCondition(const dbc::Dataset &aDataset, const QStringList &aKeys, bool aStacked) const {
  if (aKeys.isEmpty()) ThrowNoKeys();
  QString condition;
  bool first = true;
  for (const QString &key : aKeys) {
    const dbc::Field field = aDataset.Fields(KeyFieldIndex(aDataset, key));
    const QString name = QuoteIdentifier(FieldNameOf(field));
    const QString term = field.IsNull() ? name + QStringLiteral(" is null") : name + u'=' + FieldValueToSQL(field);
    if (!first) condition += aStacked ? kCRLF + QStringLiteral("   and ") : QStringLiteral(" and ");
    first = false;
    condition += term;
  }
  return condition;
}

bool TRDBMSSQLGenerator::GenerateSQL_InsertFromDataset(dbc::Dataset &aDataset, const QString &aTableName,
                                                       int aCommitRows, QIODevice &aOutputStream, QString &aErrMsg) {
  DoNotifyProgress(TrdbmsExecutionProgressPhase::psPreparing, 0);
  bool result = false;
  aErrMsg.clear();
  fSB.clear();
  std::int64_t rows = 0;
  try {
    QStringList names;
    for (int i = 0; i < aDataset.FieldCount(); ++i) names.append(QuoteIdentifier(FieldNameOf(aDataset.Fields(i))));
    const QString lead = QStringLiteral("insert into ") + aTableName + u'(';
    const int w = static_cast<int>(lead.length());
    QString head = lead;
    AppendList(names, QStringLiteral(","), 0, w, false, false, TRDBMSListLayout::llInline, head);
    head += QStringLiteral(" )") + kCRLF + RightAligned(QStringLiteral(" values("), w) + u' ';
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psStarting, 0);
    // Fewer than one row per statement cannot be: such a count means one.
    std::int64_t perStatement = aCommitRows < 1 ? 1 : aCommitRows;
    const TrdbmsRDBMSKind kind = Kind();
    // Firebird and Oracle take one row per VALUES clause, SQL Server at most 1000.
    if (IsFirebirdKind(kind) || kind == rdbmsKind::Oracle) perStatement = 1;
    if (kind == rdbmsKind::MSSQL && perStatement > 1000) perStatement = 1000;
    std::int64_t inStatement = 0;
    for (; !aDataset.Eof(); aDataset.Next()) {
      ++rows;
      if (rows > 1 && rows % 100 == 0) DoNotifyProgress(TrdbmsExecutionProgressPhase::psProgress, rows);
      if (inStatement == perStatement) {
        fSB += u';' + kCRLF + kCRLF;
        WriteBuffer(aOutputStream);
        inStatement = 0;
      }
      if (inStatement == 0)
        fSB += head + RowValues(aDataset) + QStringLiteral(" )");
      else
        fSB += u',' + kCRLF + Blanks(w - 1) + QStringLiteral("( ") + RowValues(aDataset) + QStringLiteral(" )");
      ++inStatement;
      if (rows == 1) DoNotifyProgress(TrdbmsExecutionProgressPhase::psProgress, 1);
    }
    fSB += u';' + kCRLF + kCRLF;
    WriteBuffer(aOutputStream);
    result = true;
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psFinishing, rows);
  } catch (const dbc::Exception &e) {
    aErrMsg = QString::fromStdString(e.message());
    result = false;
  }
  DoNotifyProgress(TrdbmsExecutionProgressPhase::psUnpreparing, rows);
  return result;
}

bool TRDBMSSQLGenerator::GenerateSQL_UpdateWhereKeyFromDataset(dbc::Dataset &aDataset, const QString &aTableName,
                                                               int, QIODevice &aKeyFields,
                                                               QIODevice &aOutputStream, QString &aErrMsg) {
  DoNotifyProgress(TrdbmsExecutionProgressPhase::psPreparing, 0);
  bool result = false;
  aErrMsg.clear();
  const QStringList keys = ReadKeyLines(aKeyFields);
  fSB.clear();
  try {
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psStarting, 0);
    bool first = true;
    for (; !aDataset.Eof(); aDataset.Next()) {
      if (keys.isEmpty()) ThrowNoKeys();
      QString assignments;
      for (int i = 0; i < aDataset.FieldCount(); ++i) {
        const dbc::Field field = aDataset.Fields(i);
        const QString fieldName = FieldNameOf(field);
        bool isKey = false;
        for (const QString &key : keys) isKey = isKey || AsciiSameText(key, fieldName);
        if (isKey) continue;
        if (!assignments.isEmpty()) assignments += u',' + kCRLF + Blanks(7);
        assignments += QuoteIdentifier(fieldName) + QStringLiteral(" = ") + FieldValueToSQL(field);
      }
      // "set" with nothing after it would not parse.
      if (assignments.isEmpty()) throw dbc::Exception("Every column is a key column: there is nothing to update");
      if (!first) fSB += kCRLF;
      fSB += QStringLiteral("update ") + aTableName + kCRLF + QStringLiteral("   set ") + assignments + kCRLF +
             QStringLiteral(" where ") + KeyCondition(aDataset, keys, true) + u';' + kCRLF;
      if (first) DoNotifyProgress(TrdbmsExecutionProgressPhase::psProgress, 0);
      first = false;
    }
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psProgress, 0);
    fSB += kCRLF;
    WriteBuffer(aOutputStream);
    result = true;
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psFinishing, 0);
  } catch (const dbc::Exception &e) {
    aErrMsg = QString::fromStdString(e.message());
    result = false;
  }
  DoNotifyProgress(TrdbmsExecutionProgressPhase::psUnpreparing, 0);
  return result;
}

bool TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKeyFromDataset(dbc::Dataset &aDataset, const QString &aTableName,
                                                               int, QIODevice &aKeyFields,
                                                               QIODevice &aOutputStream, QString &aErrMsg) {
  // Guarded like the others: an error here must reach the user as a message,
  // not end the worker that asked.
  aErrMsg.clear();
  try {
    const QStringList keys = ReadKeyLines(aKeyFields);
    fSB.clear();
    for (; !aDataset.Eof(); aDataset.Next())
      fSB += QStringLiteral("delete") + QStringLiteral(" from ") + aTableName + QStringLiteral(" where ") +
             KeyCondition(aDataset, keys, false) + u';' + kCRLF;
    fSB += kCRLF;
    WriteBuffer(aOutputStream);
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psFinishing, 1);
    return true;
  } catch (const dbc::Exception &e) {
    aErrMsg = QString::fromStdString(e.message());
    return false;
  }
}

// One key: "k in ( v1, v2, ... )", ten values a line, continuation lines aligned
// under the first value. NULL keys cannot be matched by "in": they add
// "or k is null" (or make the whole condition "k is null").
QString TRDBMSSQLGenerator::SingleKeyInList(dbc::Dataset &aDataset, const QString &aKey, int aIndent) const {
  const int index = KeyFieldIndex(aDataset, aKey);
  const QString name = QuoteIdentifier(FieldNameOf(aDataset.Fields(index)));
  QStringList values;
  bool hasNull = false;
  for (; !aDataset.Eof(); aDataset.Next()) {
    const dbc::Field field = aDataset.Fields(index);
    if (field.IsNull())
      hasNull = true;
    else
      values.append(FieldValueToSQL(field));
  }
  if (values.isEmpty()) return hasNull ? name + QStringLiteral(" is null") : QString();
  QString condition = (hasNull ? QStringLiteral("(") : QString()) + name + QStringLiteral(" in ( ");
  const int indent = aIndent + static_cast<int>(condition.length());
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (i > 0) {
      condition += QStringLiteral(", ");
      if (i % 10 == 0) condition += kCRLF + Blanks(indent);
    }
    condition += values[i];
  }
  condition += QStringLiteral(" )");
  if (hasNull) condition += QStringLiteral(" or ") + name + QStringLiteral(" is null)");
  return condition;
}

bool TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKeySCFromDataset(dbc::Dataset &aDataset, const QString &aTableName,
                                                                 int, QIODevice &aKeyFields,
                                                                 QIODevice &aOutputStream, QString &aErrMsg) {
  aErrMsg.clear();
  try {
    const QStringList keys = ReadKeyLines(aKeyFields);
    fSB.clear();
    aDataset.First();
    QString condition;
    if (!aDataset.Eof()) {
      if (keys.isEmpty()) ThrowNoKeys();
      if (keys.size() == 1) {
        condition = SingleKeyInList(aDataset, keys.front(), 7);
      } else {
        for (bool first = true; !aDataset.Eof(); aDataset.Next(), first = false) {
          if (!first) condition += kCRLF + QStringLiteral("    or") + u' ';
          condition += u'(' + KeyCondition(aDataset, keys, false) + u')';
        }
      }
    }
    fSB += QStringLiteral("delete") + kCRLF + QStringLiteral("  from") + u' ' + aTableName + kCRLF +
           QStringLiteral(" where") + u' ' + condition + u';' + kCRLF + kCRLF;
    WriteBuffer(aOutputStream);
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psFinishing, 1);
    return true;
  } catch (const dbc::Exception &e) {
    aErrMsg = QString::fromStdString(e.message());
    return false;
  }
}
