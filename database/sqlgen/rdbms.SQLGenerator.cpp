/*
 * Generates SQL text for the connected dialect. Identifiers are quoted only when needed: a name is
 * quoted when it breaks the dialect's plain-name rules, is one of its reserved words, or would be
 * case-folded. List helpers lay column lists out with aligned separators and produce distinct ":p"
 * parameter markers for each column. Table metadata comes through an interchangeable binding,
 * either a live connection's binder or an in-memory schema model. The table lookup first checks a
 * known view, then the table, refreshes once if no columns are known, and only then asks the
 * server for a view.
 */
#include "sqlgen/rdbms.SQLGenerator.h"

#include <QSet>

#include <algorithm>

#include "connection/rdbms.connection.h"
#include "metadata/ObjectBrowser.Schema.h"
#include "metadata/rdbms.metadata.h"
#include "sqlgen/rdbms.SQLGenerator.shared.h"
#include "text/utils.strings.h"

namespace sqlgen {

// The line break placed between items of multi-line lists.
const QString kCRLF = QStringLiteral("\r\n");

// A count of zero or less gives no blanks, so RightAligned returns a text wider than the width
// unchanged.
QString Blanks(int aCount) { return aCount > 0 ? QString(aCount, u' ') : QString(); }

// RightAligned("ab", 5) gives "   ab".
QString RightAligned(const QString &aText, int aWidth) { return Blanks(aWidth - aText.length()) + aText; }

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

// Works on a copy because QString::replace edits in place. Only the closing quote character is
// doubled: MSSQL a]b becomes [a]]b], MySQL a`b becomes `a``b`. Every other kind uses double
// quotes.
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

QString KeyConstraintName(const TRDBMSIndexObject &aKey) {
  // A constraint name kept in the description wins; otherwise the object's own name is used.
  return aKey.ObjectDescription().isEmpty() ? aKey.ObjectName() : aKey.ObjectDescription();
}

// "*" stands for no schema and becomes an empty string.
QString SchemaPart(const QString &aSchemaName) { return aSchemaName == u"*" ? QString() : aSchemaName; }

QString FieldNameOf(const dbc::Field &aField) { return QString::fromStdString(aField.FieldName()); }

}  // namespace sqlgen

using namespace sqlgen;

namespace {

// Only ASCII letters count, so a name with a letter such as "é" is always quoted.
bool IsAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QSet<QString> WordSet(const char *aWords) {
  QSet<QString> set;
  // Splits on single blanks and drops the empty pieces that doubled blanks would leave.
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

// MariaDB's reserved words, as the server itself tells them: every word of
// information_schema.KEYWORDS (MariaDB 10.11, which keeps no RESERVED column there)
// that the server refuses as a bare column name, found by running
// "create temporary table t (<word> int)" for each and keeping the words that fail.
// Made anew the same way when a server version adds words.
const char *const kMariaDBReserved =
    "ACCESSIBLE ADD ALL ALTER ANALYZE AND AS ASC ASENSITIVE BEFORE BETWEEN BIGINT BINARY BLOB BOTH BY CALL "
    "CASCADE CASE CHANGE CHAR CHARACTER CHECK COLLATE COLUMN CONDITION CONSTRAINT CONTINUE CONVERT CREATE "
    "CROSS CURRENT_DATE CURRENT_ROLE CURRENT_TIME CURRENT_TIMESTAMP CURRENT_USER CURSOR DATABASES DAY_HOUR "
    "DAY_MICROSECOND DAY_MINUTE DAY_SECOND DEC DECIMAL DECLARE DEFAULT DELAYED DELETE DELETE_DOMAIN_ID DESC "
    "DESCRIBE DETERMINISTIC DISTINCT DISTINCTROW DIV DOUBLE DO_DOMAIN_IDS DROP DUAL EACH ELSE ELSEIF "
    "ENCLOSED ESCAPED EXCEPT EXISTS EXIT EXPLAIN FALSE FETCH FLOAT FLOAT4 FLOAT8 FOR FORCE FOREIGN FROM "
    "FULLTEXT GRANT GROUP HAVING HIGH_PRIORITY HOUR_MICROSECOND HOUR_MINUTE HOUR_SECOND IF IGNORE "
    "IGNORE_DOMAIN_IDS IN INDEX INFILE INNER INOUT INSENSITIVE INSERT INT INT1 INT2 INT3 INT4 INT8 INTEGER "
    "INTERSECT INTERVAL INTO IS ITERATE JOIN KEY KEYS KILL LEADING LEAVE LEFT LIKE LIMIT LINEAR LINES LOAD "
    "LOCALTIME LOCALTIMESTAMP LOCK LONG LONGBLOB LONGTEXT LOOP LOW_PRIORITY MASTER_DEMOTE_TO_REPLICA "
    "MASTER_DEMOTE_TO_SLAVE MASTER_SSL_VERIFY_SERVER_CERT MATCH MAXVALUE MEDIUMBLOB MEDIUMINT MEDIUMTEXT "
    "MIDDLEINT MINUTE_MICROSECOND MINUTE_SECOND MOD MODIFIES NATURAL NOT NO_WRITE_TO_BINLOG NULL NUMERIC "
    "OFFSET ON OPTIMIZE OPTIONALLY OR ORDER OUT OUTER OUTFILE OVER PAGE_CHECKSUM PARSE_VCOL_EXPR PARTITION "
    "PORTION PRECISION PRIMARY PROCEDURE PURGE RANGE READ READS READ_WRITE REAL RECURSIVE REFERENCES "
    "REF_SYSTEM_ID REGEXP RELEASE RENAME REPEAT REPLACE REQUIRE RESIGNAL RESTRICT RETURN RETURNING REVOKE "
    "RIGHT RLIKE ROWS ROW_NUMBER SCHEMAS SECOND_MICROSECOND SELECT SENSITIVE SEPARATOR SET SHOW SIGNAL "
    "SMALLINT SPATIAL SPECIFIC SQL SQLEXCEPTION SQLSTATE SQLWARNING SQL_BIG_RESULT SQL_CALC_FOUND_ROWS "
    "SQL_SMALL_RESULT SSL STARTING STATS_AUTO_RECALC STATS_PERSISTENT STATS_SAMPLE_PAGES STRAIGHT_JOIN TABLE "
    "TERMINATED THEN TINYBLOB TINYINT TINYTEXT TO TRAILING TRIGGER TRUE UNDO UNION UNIQUE UNLOCK UNSIGNED "
    "UPDATE USAGE USE USING UTC_DATE UTC_TIME UTC_TIMESTAMP VALUES VARBINARY VARCHAR VARCHARACTER VARYING "
    "WHEN WHERE WHILE WITH WRITE XOR YEAR_MONTH ZEROFILL";

// Words MySQL reserves beyond MariaDB's list (and beyond the common ones).
const char *const kMySQLReserved = "DATABASE GENERAL OPTION SCHEMA SLOW";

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
  // Each set is built once, on the first call. MySQL checks MariaDB's list and its own extra words
  // together.
  static const QSet<QString> common = WordSet(kCommonReserved);
  static const QSet<QString> postgres = WordSet(kPostgresReserved);
  static const QSet<QString> mysql = WordSet(kMySQLReserved) + WordSet(kMariaDBReserved);
  static const QSet<QString> firebird = WordSet(kFirebirdReserved);
  static const QSet<QString> mssql = WordSet(kMSSQLReserved);
  static const QSet<QString> oracle = WordSet(kOracleReserved);
  QString upper = aName;
  // Only ASCII a-z are uppercased (by subtracting 32), matching the ASCII-only lists.
  for (QChar &c : upper)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  // The common words are reserved for every kind, including kinds outside the switch.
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

// Whether an unquoted name would be folded to another letter case: PostgreSQL
// folds to lower case, Firebird, InterBase and Oracle to upper case. A name as
// the catalog spells it must then be quoted to mean itself ("Qty" on PostgreSQL).
bool FoldsCase(TrdbmsRDBMSKind aKind, const QString &aName) {
  // MySQL and MSSQL fold neither way, so for them this is always false.
  const bool toLower = aKind == rdbmsKind::PostgreSQL;
  const bool toUpper = IsFirebirdKind(aKind) || aKind == rdbmsKind::Oracle;
  for (QChar c : aName) {
    // "Qty" on PostgreSQL, or "qty" on Oracle, returns true; "QTY" on Oracle and "qty" on
    // PostgreSQL return false.
    if (toLower && c >= u'A' && c <= u'Z') return true;
    if (toUpper && c >= u'a' && c <= u'z') return true;
  }
  return false;
}

bool NeedsQuoting(TrdbmsRDBMSKind aKind, const QString &aName) {
  // "#" starts a comment in MySQL and is an operator in PostgreSQL and Firebird.
  const bool hashAllowed = !(aKind == rdbmsKind::PostgreSQL || aKind == rdbmsKind::MySQL || IsFirebirdKind(aKind));
  // front() needs a non-empty name, which both quoting functions check before calling.
  const QChar first = aName.front();
  // A leading '#' is accepted only on MSSQL, so "#tmp" passes there but is quoted everywhere else.
  // A leading digit or '$' always forces quoting.
  const bool firstOk = IsAsciiLetter(first) || first == u'_' || (aKind == rdbmsKind::MSSQL && first == u'#');
  if (!firstOk) return true;
  for (QChar c : aName) {
    // '$' is allowed after the first character, so "a$b" stays plain but "a-b" or "a b" is quoted.
    if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_' || c == u'$') continue;
    // On MSSQL, Oracle and other kinds "a#b" stays plain; on PostgreSQL, MySQL, Firebird and
    // InterBase it is quoted.
    if (c == u'#' && hashAllowed) continue;
    return true;
  }
  // Checked last, so a name that is spelled plainly but reserved, such as "order", is still
  // quoted.
  return IsReservedWord(aKind, aName);
}

}  // namespace

// ---------------------------------------------------------------- metadata

TRDBMSSQLGeneratorMetaData::~TRDBMSSQLGeneratorMetaData() = default;

void TRDBMSSQLGeneratorMetaData::SchemaGetTable_Fields(const TRDBMSTable *aTable, QStringList &aFields) const {
  aTable->LoadColumnsList(aFields);
}

bool TRDBMSSQLGeneratorMetaData::SchemaGetTable_PrimaryKey(const TRDBMSTable *aTable, QStringList &aPKFields) const {
  // Only the first primary-key entry is read. With none, aPKFields is left untouched and false is
  // returned.
  const TRDBMSIndexObject *key = aTable->PrimaryKey().First();
  if (!key) return false;
  key->LoadColumnsList(aPKFields);
  return true;
}

bool TRDBMSSQLGeneratorMetaData::SchemaGetTable_IndexFields(const TRDBMSTable *aTable, const QString &aIndexName,
                                                            QStringList &aIxFields) const {
  for (const TRDBMSIndexObject *index : aTable->Indexes()) {
    // The index name is matched without regard to ASCII case, and the first match wins.
    if (AsciiSameText(index->ObjectName(), aIndexName)) {
      index->LoadColumnsList(aIxFields);
      return true;
    }
  }
  return false;
}

TRDBMSTable *TRDBMSSQLGeneratorMetaData::SchemaFindView(const QString &, const QString &, TRDBMSScopeKind, bool) {
  // The base binding knows no views, so TableWithColumns falls back to the table for it.
  return nullptr;
}

TRDBMSModelMetaData::TRDBMSModelMetaData(TRDBMSSchema *aSchema, TrdbmsRDBMSKind aKind, QString aDefaultSchema,
                                         QString aDatabaseName)
    : fSchema(aSchema),
      fKind(aKind),
      fDefaultSchema(std::move(aDefaultSchema)),
      fDatabaseName(std::move(aDatabaseName)) {}

TRDBMSTable *TRDBMSModelMetaData::SchemaGetTable(const QString &aSchemaName, const QString &aTableName,
                                                 TRDBMSScopeKind aScopeKind) {
  // Goes from schema to scope to its table list; aTableName is not checked for existence first.
  return fSchema->Use(aSchemaName)->getScope(aScopeKind)->Tables()->Use(aTableName);
}

void TRDBMSModelMetaData::UpdateTable(const QString &aSchemaName, const QString &aObjectName,
                                      TRDBMSScopeKind aScopeKind) {
  // Without a callback the refresh does nothing, and TableWithColumns then sees the same empty
  // column list again.
  if (OnUpdateTable) OnUpdateTable(aSchemaName, aObjectName, aScopeKind);
}

TRDBMSTable *TRDBMSModelMetaData::SchemaFindView(const QString &aSchemaName, const QString &aViewName,
                                                 TRDBMSScopeKind aScopeKind, bool) {
  TRDBMSTables *views = fSchema->Use(aSchemaName)->getScope(aScopeKind)->Views();
  // Exists is asked first, so a view the model lacks yields nullptr.
  return views->Exists(aViewName) ? views->Use(aViewName) : nullptr;
}

TRDBMSBinderMetaData::TRDBMSBinderMetaData(TrdbmsConnection *aConnection)
    : fConnection(aConnection), fBinder(std::make_unique<TrdbmsMetaData>()) {}

TRDBMSBinderMetaData::~TRDBMSBinderMetaData() = default;

TrdbmsRDBMSKind TRDBMSBinderMetaData::GetRDBMSKind() const {
  // Gives kind 0 while the binder has no reader.
  return fBinder->Reader() ? fBinder->Reader()->GetRDBMSKind() : 0;
}

QString TRDBMSBinderMetaData::DefaultSchema() const { return fBinder->DefaultSchema(); }

QString TRDBMSBinderMetaData::DatabaseName() const {
  // An empty name when there is no connection.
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

TRDBMSTable *TRDBMSBinderMetaData::SchemaFindView(const QString &aSchemaName, const QString &aViewName,
                                                  TRDBMSScopeKind aScopeKind, bool aAskServer) {
  return fBinder->SchemaFindView(aSchemaName, aScopeKind, aViewName, aAskServer);
}

// ---------------------------------------------------------------- generator core

TRDBMSSQLGenerator::TRDBMSSQLGenerator(TrdbmsConnection *aConnection) : fConnection(aConnection) {
  // The binder reference is taken before the move; it stays valid because moving the unique_ptr
  // leaves the object where it is. The schema bound is the object-browser schema named after the
  // connection.
  if (!aConnection) throw dbc::Exception("An SQL generator needs a connection");
  auto metaData = std::make_unique<TRDBMSBinderMetaData>(aConnection);
  TrdbmsMetaData &binder = metaData->Binder();
  fMetaData = std::move(metaData);
  binder.BindConnection(aConnection);
  binder.BindSchema(ObjectBrowserSchema().UseSchema(aConnection->ConnectionName()));
}

TRDBMSSQLGenerator::TRDBMSSQLGenerator(std::unique_ptr<TRDBMSSQLGeneratorMetaData> aMetaData)
    : fMetaData(std::move(aMetaData)) {
  // A null binding is refused here, so every later fMetaData use can dereference it.
  if (!fMetaData) throw dbc::Exception("An SQL generator needs a metadata binding");
}

TrdbmsMetaData *TRDBMSSQLGenerator::Binder() const {
  // Null when the metadata is a model binding, which has no binder.
  auto *binding = dynamic_cast<TRDBMSBinderMetaData *>(fMetaData.get());
  return binding ? &binding->Binder() : nullptr;
}

TRDBMSSQLGenerator::~TRDBMSSQLGenerator() = default;

void TRDBMSSQLGenerator::DoNotifyProgress(TrdbmsExecutionProgressPhase aPhase, std::int64_t aCount) {
  // Reports nothing while no progress callback is set.
  if (fOnNotifyProgress) fOnNotifyProgress(this, aPhase, aCount);
}

QString TRDBMSSQLGenerator::QuoteIdentifier(TrdbmsRDBMSKind aKind, const QString &aName) {
  // Every name is a name, braces or not: a catalog name such as "{x;drop table y;}"
  // must never reach the text unquoted.
  if (aName.isEmpty()) return aName;
  // "qty" on PostgreSQL stays qty, while "Qty" becomes "Qty" in double quotes and "order" becomes
  // "order" in double quotes.
  if (!NeedsQuoting(aKind, aName) && !FoldsCase(aKind, aName)) return aName;
  return QuoteAlways(aKind, aName);
}

QString TRDBMSSQLGenerator::QuoteTypedIdentifier(TrdbmsRDBMSKind aKind, const QString &aName) {
  // Unlike QuoteIdentifier, case folding is ignored here, so "Qty" stays unquoted on PostgreSQL.
  if (aName.isEmpty() || !NeedsQuoting(aKind, aName)) return aName;
  return QuoteAlways(aKind, aName);
}

QString TRDBMSSQLGenerator::QuoteTyped(const QString &aName) const { return QuoteTypedIdentifier(Kind(), aName); }

QString TRDBMSSQLGenerator::QuoteIdentifier(const QString &aName) const { return QuoteIdentifier(Kind(), aName); }

QString TRDBMSSQLGenerator::QuotePart(const QString &aName) const { return QuoteIdentifier(aName); }

QString TRDBMSSQLGenerator::GetQualifiedTableName(const QString &aCatalog, const QString &aSchema,
                                                  const QString &aName) const {
  // Empty parts are skipped, so no dot leads or doubles. Catalog "", schema "dbo" and name "T"
  // give "dbo.T" under the full-name convention. The parts are joined exactly as given, without
  // quoting.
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
    // Any convention without its own case uses schema.name.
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
  // These leading blanks go before the first item only; AppendItems indents the items that follow.
  if (aLeadLeft) aBuilder += Blanks(aLeftOffset);
  if (aLeadAlign && aAlignWidth > 0) aBuilder += Blanks(aAlignWidth - aSeparator.length());
  ListItems items;
  items.reserve(aList.size());
  // Each item uses its own text as its marker, so "a" gets ":pa" unchanged.
  for (const QString &item : aList) items.append({item, item});
  AppendItems(items, aSeparator, aLeftOffset, aAlignWidth, aLayout, aBuilder);
}

void TRDBMSSQLGenerator::AppendItems(const ListItems &aList, const QString &aSeparator, int aLeftOffset,
                                     int aAlignWidth, TRDBMSListLayout aLayout, QString &aBuilder) {
  if (aList.isEmpty()) return;
  // With margin 2, align width 6 and separator ",", the indent is 2 + 5 = 7 blanks, so the comma
  // ends at column 8.
  const QString indent =
      Blanks(aLeftOffset) + (aAlignWidth > 0 ? Blanks(aAlignWidth - aSeparator.length()) : QString());
  int padWidth = 0;
  // Texts "a" and "bcd" give a width of 3, so the first line reads "a   = :pa".
  if (aLayout == TRDBMSListLayout::llPaddedAssignments)
    for (const ListItem &item : aList) padWidth = std::max(padWidth, static_cast<int>(item.Text.length()));
  bool first = true;
  for (const ListItem &item : aList) {
    // The first item is only preceded by a single blank; the separator goes before every later
    // item.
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
    // A column listed twice reuses its first marker instead of getting a new one.
    QString param = byColumn.value(column);
    if (param.isEmpty()) {
      QString base = column;
      for (QChar &c : base)
        if (!(IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_')) c = u'_';
      param = base;
      // The check ignores ASCII case. After "Order Date" has taken Order_Date, "Order-Date" gets
      // Order_Date_2; after "ID", "id" gets id_2.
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

TRDBMSTable *TRDBMSSQLGenerator::TableWithColumns(const QString &aSchemaName, const QString &aTableName,
                                                  TRDBMSScopeKind aScopeKind) {
  // A view the model already knows is read as a view: the tables get no entry of its name.
  if (TRDBMSTable *view = fMetaData->SchemaFindView(aSchemaName, aTableName, aScopeKind, false);
      view && !view->Columns().IsEmpty())
    return view;
  // Reached when no known view with columns was found, so a table lookup does not shadow a view.
  TRDBMSTable *table = fMetaData->SchemaGetTable(aSchemaName, aTableName, aScopeKind);
  if (table->Columns().IsEmpty()) {
    // Refreshes at most once; the table is fetched again because the refresh may have replaced the
    // object.
    fMetaData->UpdateTable(aSchemaName, aTableName, aScopeKind);
    table = fMetaData->SchemaGetTable(aSchemaName, aTableName, aScopeKind);
  }
  // The engines list a view's columns apart from a table's.
  if (table->Columns().IsEmpty())
    if (TRDBMSTable *view = fMetaData->SchemaFindView(aSchemaName, aTableName, aScopeKind, true)) return view;
  // It can still be a table with no columns; LookupColumns reports that case.
  return table;
}

TRDBMSTable *TRDBMSSQLGenerator::LookupTable(const QString &aSchemaName, const QString &aTableName) {
  // Lookups through this entry always use the skMy scope.
  return TableWithColumns(aSchemaName, aTableName, TRDBMSScopeKind::skMy);
}

TRDBMSTable *TRDBMSSQLGenerator::LookupColumns(const QString &aSchemaName, const QString &aTableName,
                                               QStringList &aColumns) {
  TRDBMSTable *table = LookupTable(aSchemaName, aTableName);
  fMetaData->SchemaGetTable_Fields(table, aColumns);
  // An empty column list raises an exception, so callers never build a statement with no columns.
  if (aColumns.isEmpty())
    throw dbc::Exception(QStringLiteral("No columns of %1 were found: no statement is written.")
                             .arg(aTableName)
                             .toStdString());
  return table;
}
