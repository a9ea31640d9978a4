#pragma once
// The metadata reader of every connection on the native database client (Oracle,
// SQL Server, MySQL/MariaDB, Firebird, PostgreSQL). It reads the catalog through
// the client's meta-info queries, plus three texts of its own: the routine list
// with validity on Oracle and SQL Server, a column's default on SQL Server, and
// the source of stored routines.
//
// The reader works on the connection of the live connection it is bound to and
// never owns that one; it does not connect. All reads run on the caller's thread.
// Every catalog result is read completely before the callbacks run, so a callback
// may read further (the binder reads index fields while it walks the index list).
//
// Expanding a schema costs one statement per object kind, whatever its size: while
// the view list is walked, the columns of every view of the schema have already
// been read in one statement, and each view's column request is answered from them.
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.metainfo.h"
#include "metadata/rdbms.metadata.Intf.h"

class TSQLConnectionMetadataFiredac : public IrdbmsMetadata {
public:
  TSQLConnectionMetadataFiredac();
  ~TSQLConnectionMetadataFiredac() override;

  void BindConnection(TrdbmsConnection *aConnection) override;
  // Binds a client connection the reader owns from now on (tools and tests).
  void BindConnection(std::unique_ptr<dbc::Connection> aConnection);
  void BindSchema(TRDBMSSchema *aSchema) override { fSchema = aSchema; }
  void SetDefaultSchema(const QString &aDefaultSchema) override { fDefaultSchema = aDefaultSchema; }
  int GetRDBMSKind() override;
  QString CurrentSchema() override;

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
  void miSchemaObjectDDLDetails(const QString &aSchemaName, const QString &aObjectName,
                                const TProcedureOfSchemaObjectColumnDDL &aColumn,
                                const TProcedureOfSchemaObjectIndexDDL &aIndex,
                                const TProcedureOfSchemaObjectTableDDL &aTable) override;

  bool SchemaGetCode_Procedure(const QString &aSchemaName, const QString &aObjectName, QStringList &aScript) override;
  bool SchemaGetCode_Function(const QString &aSchemaName, const QString &aObjectName, QStringList &aScript) override;
  bool SchemaGetCode_Trigger(const QString &aSchemaName, const QString &aObjectName, QStringList &aScript) override;
  bool SchemaGetCode_Package(const QString &aSchemaName, const QString &aObjectName, QStringList &aScript) override;
  bool SchemaGetCode_Sequence(const QString &aSchemaName, const QString &aObjectName, QStringList &aScript) override;
  // The query of a view, as the engine keeps it; same rules as the routines.
  bool SchemaGetCode_View(const QString &aSchemaName, const QString &aObjectName, QStringList &aScript);

  dbc::Connection *Connection() const { return fFDConnection; }
  bool OwnsConnection() const { return fOwnsConnection; }

  // The texts of the Oracle (kind 1) and SQL Server (kind 2) routine-list query
  // for a scope set and an object-kind set; empty for other kinds.
  static QString ProcedureListSQL(int aRDBMSKind, bool aSystemScope, bool aProcedures, bool aFunctions);

private:
  dbc::Dataset CreateMetaInfoQuery(dbc::MetaInfoKind aKind, dbc::TableKinds aTableKinds, dbc::ObjectScopes aScopes,
                                   const QString &aSchemaName, const QString &aBaseObjectName,
                                   const QString &aObjectName,
                                   std::optional<std::vector<std::string>> aKnownObjects = std::nullopt);
  dbc::Dataset CreateProcedureListQuery(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                        TRDBMSParameterObjectKind aObjectKind);
  void ReportColumns(const dbc::Dataset &aRows, const std::vector<std::int64_t> &aRowNumbers,
                     const QString &aSchemaName, const QString &aObjectName,
                     const TProcedureOfSchemaObjectColumn &aProc);
  // The default (as the engine's SQL) and the running number of each column of one
  // table that has either, by column name; empty when they cannot be read.
  struct ColumnDefault {
    QString Value;
    QString RunningNumber;
  };
  std::unordered_map<QString, ColumnDefault> ReadColumnDefaults(const QString &aSchemaName, const QString &aTableName);
  // MariaDB: the sequences a default (as the catalog writes it) names, each named for
  // the script, with the options it was made with.
  void ReadMySQLDefaultSequences(const QString &aDatabase, const QString &aDefault, TRDBMSColumnDDL &aDDL);
  // MariaDB: the application-time periods of a table and the keys that hold no two rows
  // whose periods overlap, which only SHOW CREATE TABLE tells.
  void ReadMySQLPeriods(const QString &aDatabase, const QString &aTableName, TRDBMSTableDDL &aTable,
                        std::vector<std::pair<QString, TRDBMSIndexDDL>> &aIndexes);
  // MariaDB: the indexes the optimizer is told to leave alone.
  void ReadMySQLIgnoredIndexes(const QString &aSchemaName, const QString &aTableName,
                               std::vector<std::pair<QString, TRDBMSIndexDDL>> &aIndexes);
  dbc::Connection &Checked() const;

  // Columns of every view of one schema and scope, read while the view list is walked.
  struct ViewColumns {
    bool Active = false;
    QString SchemaName;
    TRDBMSScopeKind ScopeKind = TRDBMSScopeKind::skUnknown;
    dbc::Dataset Rows;
    std::unordered_map<std::string, std::vector<std::int64_t>> RowsOfView;
  };

  bool fOwnsConnection = true;
  dbc::Connection *fFDConnection = nullptr;
  std::unique_ptr<dbc::Connection> fOwnedConnection;
  TRDBMSSchema *fSchema = nullptr;
  QString fDefaultSchema;
  ViewColumns fViewColumns;
};

// "(%d)" for the bounded string types, "(%d,%d)" for the floating and currency
// types, empty for every other data type.
QString FormatColumnSize(std::int32_t aDataType, std::int32_t aPrecision, std::int32_t aScale, std::int32_t aLength);

// Trims blanks, then removes enclosing pairs matched by position: ((0)) gives 0,
// (getdate()) gives getdate(), (1)+(2) gives 1)+(2.
QString StripEnclosing(const QString &aText, QChar aOpening, QChar aClosing);

// A MySQL name in backticks, every backtick inside doubled.
QString MySQLQuotedName(const QString &aName);
// The names of a MySQL name written as the server writes one, in backticks or bare,
// qualified or not (`db`.`a``b` gives db and a`b); false when the text is anything else.
bool ParseQualifiedMySQLName(const QString &aText, QStringList &aNames);
// What a MariaDB SHOW CREATE TABLE text says of application-time periods: each
// "PERIOD FOR p (s, e)" (not SYSTEM_TIME, which the row start and end columns tell), and
// each key that ends in "p WITHOUT OVERLAPS", by key name (PRIMARY for the primary key).
struct TMySQLPeriods {
  QList<TRDBMSPeriod> Periods;
  QList<std::pair<QString, QString>> KeysWithoutOverlaps;  // key, period
};
TMySQLPeriods ParseMySQLPeriods(const QString &aCreateTable);
// What a column's EXTRA says beyond its running number and generation, each attribute
// read on its own: MariaDB lists them with ", " between them ("on update
// current_timestamp(), INVISIBLE"), MySQL with blanks ("DEFAULT_GENERATED on update
// CURRENT_TIMESTAMP").
struct TMySQLColumnExtra {
  QString OnUpdate;
  bool Invisible = false;
  bool WithoutSystemVersioning = false;
};
TMySQLColumnExtra ParseMySQLColumnExtra(const QString &aExtra);
// The sequences a MariaDB default names (in nextval, lastval and setval, as the catalog
// writes them: nextval(`db`.`s`)), each as its names, the database first where there is
// one, in order of first use; a name in a string literal is none.
QList<QStringList> MySQLDefaultSequences(const QString &aDefault);
// The default with aDatabase left out of each sequence of that database it names:
// rebuilt in another database, the table draws from the sequence made there with it.
QString MySQLDefaultInOwnDatabase(const QString &aDefault, const QString &aDatabase);
