#pragma once
// SQL and DDL text made from the schema model of one connection or from the rows
// of a dataset: SELECT/INSERT/UPDATE/DELETE templates with ":p" parameters, table
// DDL and CREATE TABLE scripts, and INSERT/UPDATE/DELETE statements that carry
// row values as SQL literals.
//
// Every dialect decision asks the bound metadata for the RDBMS kind at the moment
// it is made, so a generator whose binding changes follows at once.
//
// The layouts (blanks, line breaks, column lists) are part of what users see and
// paste; keep them to the character. Generated text always uses CR LF.
//
// Where a layout would otherwise produce text an engine rejects or that loses
// data, the engine's valid form is written instead:
//   - names are quoted in the dialect's way only when they need it (characters
//     outside letters, digits and "_" / "$" / "#" as the dialect allows them, a
//     leading digit, a reserved word, or a catalog name in the letter case the
//     engine does not fold to); ordinary names stay bare;
//   - string literals double the dialect's escape characters (MySQL also
//     backslashes), binary values use the dialect's binary literal, numbers keep
//     every digit they have, temporal values keep their fractional seconds;
//   - table DDL writes sizes only where the type takes one, skips empty
//     defaults and uses each engine's own drop-index, drop-primary-key and
//     add/drop-column forms;
//   - the table script writes what the engine's own dump shows of the columns,
//     key and indexes (types in their schema, arrays, generated columns, identity
//     options, every sequence a default names first, a column's own collation, ON
//     UPDATE, partial, descending and ignored indexes, descending key parts), and no
//     index the engine made for a key;
//   - row statements compare NULL keys with "is null" and single-precision keys
//     in their own type, and the DELETE forms report errors in their message
//     argument like the others.
//
// Threads: a generator belongs to one thread at a time (all operations share
// one working buffer).
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "connection/rdbms.engine.types.h"
#include "metadata/rdbms.schema.h"
#include "requests/rdbms.connection.DatabaseObjects.Types.h"

namespace dbc {
class Dataset;
class Field;
struct FieldDef;
}  // namespace dbc
class TrdbmsConnection;
class TrdbmsMetaData;

enum class TrdbmsNamingConvention : int {
  ncTableName = 0,
  ncSchemaName = 1,
  ncFullQualifiedName = 2,
};

// What a generator reads through its metadata binding: the dialect, the default
// schema and database name of the connection, and the tables of the schema model
// (loading a table's columns, key and indexes on demand). The model walks are
// shared by every binding; the rest is the binding's own.
class TRDBMSSQLGeneratorMetaData {
public:
  virtual ~TRDBMSSQLGeneratorMetaData();

  virtual TrdbmsRDBMSKind GetRDBMSKind() const = 0;
  virtual QString DefaultSchema() const = 0;
  // The connection's database name (the catalog of fully qualified names).
  virtual QString DatabaseName() const = 0;
  // Get-or-create in the scope's tables; never null.
  virtual TRDBMSTable *SchemaGetTable(const QString &aSchemaName, const QString &aTableName,
                                      TRDBMSScopeKind aScopeKind) = 0;
  // Reloads columns, key and indexes of a table the model already holds.
  virtual void UpdateTable(const QString &aSchemaName, const QString &aObjectName, TRDBMSScopeKind aScopeKind) = 0;
  // The view of that name with its columns, or null when the model (and, with
  // aAskServer, the server) has none. Makes no entry for a name that is no view.
  virtual TRDBMSTable *SchemaFindView(const QString &aSchemaName, const QString &aViewName,
                                      TRDBMSScopeKind aScopeKind, bool aAskServer);

  // Clears aFields and adds the table's column names in order.
  void SchemaGetTable_Fields(const TRDBMSTable *aTable, QStringList &aFields) const;
  // The primary key's column names; false (aPKFields untouched) without a key.
  bool SchemaGetTable_PrimaryKey(const TRDBMSTable *aTable, QStringList &aPKFields) const;
  // The columns of the first index named aIndexName (ASCII case ignored); the
  // primary key is not searched. False (aIxFields untouched) when there is none.
  bool SchemaGetTable_IndexFields(const TRDBMSTable *aTable, const QString &aIndexName,
                                  QStringList &aIxFields) const;
};

// A binding to a schema model filled by someone else (a test, a worker with a
// model of its own). UpdateTable runs OnUpdateTable when one is set, else does
// nothing.
class TRDBMSModelMetaData : public TRDBMSSQLGeneratorMetaData {
public:
  // aSchema is not owned and must outlive the binding.
  TRDBMSModelMetaData(TRDBMSSchema *aSchema, TrdbmsRDBMSKind aKind, QString aDefaultSchema = {},
                      QString aDatabaseName = {});

  TrdbmsRDBMSKind GetRDBMSKind() const override { return fKind; }
  QString DefaultSchema() const override { return fDefaultSchema; }
  QString DatabaseName() const override { return fDatabaseName; }
  TRDBMSTable *SchemaGetTable(const QString &aSchemaName, const QString &aTableName,
                              TRDBMSScopeKind aScopeKind) override;
  void UpdateTable(const QString &aSchemaName, const QString &aObjectName, TRDBMSScopeKind aScopeKind) override;
  TRDBMSTable *SchemaFindView(const QString &aSchemaName, const QString &aViewName, TRDBMSScopeKind aScopeKind,
                              bool aAskServer) override;

  void SetRDBMSKind(TrdbmsRDBMSKind aKind) { fKind = aKind; }
  void SetDefaultSchema(const QString &aSchema) { fDefaultSchema = aSchema; }
  void SetDatabaseName(const QString &aName) { fDatabaseName = aName; }
  TRDBMSSchema *Schema() const { return fSchema; }

  std::function<void(const QString &aSchemaName, const QString &aObjectName, TRDBMSScopeKind aScopeKind)>
      OnUpdateTable;

private:
  TRDBMSSchema *fSchema;
  TrdbmsRDBMSKind fKind;
  QString fDefaultSchema;
  QString fDatabaseName;
};

// A binding through a metadata binder of its own, joined to a live connection:
// the dialect is the bound reader's, the tables are the bound model's and
// UpdateTable reads them from the server. The connection is not owned.
class TRDBMSBinderMetaData : public TRDBMSSQLGeneratorMetaData {
public:
  explicit TRDBMSBinderMetaData(TrdbmsConnection *aConnection);
  ~TRDBMSBinderMetaData() override;

  // The binder, for owners that bind it again (another model, a fresh reader).
  TrdbmsMetaData &Binder() { return *fBinder; }

  // 0 while no reader is bound.
  TrdbmsRDBMSKind GetRDBMSKind() const override;
  QString DefaultSchema() const override;
  QString DatabaseName() const override;
  TRDBMSTable *SchemaGetTable(const QString &aSchemaName, const QString &aTableName,
                              TRDBMSScopeKind aScopeKind) override;
  void UpdateTable(const QString &aSchemaName, const QString &aObjectName, TRDBMSScopeKind aScopeKind) override;
  TRDBMSTable *SchemaFindView(const QString &aSchemaName, const QString &aViewName, TRDBMSScopeKind aScopeKind,
                              bool aAskServer) override;

private:
  TrdbmsConnection *fConnection;
  std::unique_ptr<TrdbmsMetaData> fBinder;
};

class TRDBMSSQLGenerator;

using TRDBMSSQLGeneratorProgressEvent =
    std::function<void(TRDBMSSQLGenerator *aSender, TrdbmsExecutionProgressPhase aPhase, std::int64_t aCount)>;

// How AppendList lays out a list.
enum class TRDBMSListLayout : int {
  llOnePerLine = 0,
  llInline = 1,
  llParameters = 2,
  llPaddedAssignments = 3,
};

class TRDBMSSQLGenerator {
public:
  // Binds a binder of its own to aConnection (not owned) and to the cached schema
  // model of the connection's name; the binder's default schema is the database
  // settings' default schema.
  explicit TRDBMSSQLGenerator(TrdbmsConnection *aConnection);
  explicit TRDBMSSQLGenerator(std::unique_ptr<TRDBMSSQLGeneratorMetaData> aMetaData);
  ~TRDBMSSQLGenerator();
  TRDBMSSQLGenerator(const TRDBMSSQLGenerator &) = delete;
  TRDBMSSQLGenerator &operator=(const TRDBMSSQLGenerator &) = delete;

  TRDBMSSQLGeneratorMetaData &MetaData() const { return *fMetaData; }
  // The table of the model with its columns read (get-or-create, as the statements
  // look tables up); a view is found as a view, with its columns.
  TRDBMSTable *TableWithColumns(const QString &aSchemaName, const QString &aTableName, TRDBMSScopeKind aScopeKind);
  // The binder behind MetaData when the generator was made for a connection;
  // nullptr for any other binding.
  TrdbmsMetaData *Binder() const;
  TrdbmsConnection *Connection() const { return fConnection; }
  TrdbmsNamingConvention NamingConvention() const { return fNamingConvention; }
  void SetNamingConvention(TrdbmsNamingConvention aValue) { fNamingConvention = aValue; }
  const TRDBMSSQLGeneratorProgressEvent &OnNotifyProgress() const { return fOnNotifyProgress; }
  void SetOnNotifyProgress(TRDBMSSQLGeneratorProgressEvent aEvent) { fOnNotifyProgress = std::move(aEvent); }
  std::uint64_t Tag() const { return fTag; }
  void SetTag(std::uint64_t aTag) { fTag = aTag; }

  // --- statements from the schema model. Each adds one entry (a text with line
  // breaks inside) to aScript and returns true, or adds nothing and returns false.
  // aAllowedFields is accepted for callers' sake and not consulted.
  bool GenerateSQL_SelectClause(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                                const QStringList *aFieldList, const QStringList *aIndexFields,
                                QStringList &aScript);
  bool GenerateSQL_SelectAsterix(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                                 const QStringList *aAllowedFields, QStringList &aScript);
  bool GenerateSQL_SelectCountAsterix(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                                      const QStringList *aAllowedFields, QStringList &aScript);
  bool GenerateSQL_SelectAllFields(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                                   const QStringList *aAllowedFields, QStringList &aScript);
  bool GenerateSQL_SelectAllFieldsWhereKey(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                                           QStringList &aScript);
  bool GenerateSQL_SelectAllFieldsWhereAllFields(const QString &aSchemaName, const QString &aTableName,
                                                 int aLeftOffset, const QStringList *aAllowedFields,
                                                 QStringList &aScript);
  bool GenerateSQL_SelectAllFieldsWhereIndex(const QString &aSchemaName, const QString &aTableName,
                                             const QString &aIndexName, int aLeftOffset, QStringList &aScript);
  bool GenerateSQL_Insert(const QString &aSchemaName, const QString &aTablename, int aLeftOffset,
                          const QStringList *aAllowedFields, QStringList &aScript);
  bool GenerateSQL_InsertSelect(const QString &aSchemaName, const QString &aTablename, int aLeftOffset,
                                const QStringList *aAllowedFields, QStringList &aScript);
  bool GenerateSQL_UpdateWhereKey(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                                  const QStringList *aAllowedFields, QStringList &aScript);
  bool GenerateSQL_DeleteWhereKey(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                                  const QStringList *aAllowedFields, QStringList &aScript);

  // --- table DDL from names the caller gives. The generator's own placeholders
  // (kNewColumnPlaceholder, kDataTypePlaceholder) are words for the user to replace and
  // are written as they are; every other name is quoted as a name.
  static constexpr const char *kNewColumnPlaceholder = "{NewColumn}";
  static constexpr const char *kDataTypePlaceholder = "{DataType}";
  bool GenerateSQL_AltertableAddColumn(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                                       const QString &aColumnName, const QString &aDataType, QStringList &aScript);
  bool GenerateSQL_AltertableDropColumn(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                                        const QString &aColumnName, QStringList &aScript);
  bool GenerateSQL_AlterTableAddPrimaryKey(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                                           bool aUnique, const QString &aIndexName, const QStringList &aColumnList,
                                           QStringList &aScript);
  bool GenerateSQL_CreateIndex(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                               bool aUnique, const QString &aIndexName, const QStringList &aColumnList,
                               QStringList &aScript);
  bool GenerateSQL_DropIndex(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                             const QString &aIndexName, QStringList &aScript);
  bool GenerateSQL_AlterTableDropConstraint(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                                            const QString &aConstraintName, QStringList &aScript);

  // The statements of a table script, part by part in the order of
  // TrdbmsCreateTablePart, each handed to aProc with the table's FQName at once.
  // Reads nothing from the server. Returns true.
  bool GenerateSQL_CreateTable(const TRDBMSTable &aTable, TrdbmsCreateTableParts aCreateParts,
                               const TProcedure_RDBMSCreateTableParts &aProc);

  // --- statements from dataset rows, from the current row to the end; the text
  // goes to aOutputStream as UTF-8 without byte-order mark. aKeyFields holds one
  // key column name per line. aTableName is the name the user typed, read by
  // QuoteTypedQualifiedName; one that is no well-formed name is an error. Errors
  // of the system's exception family come back in aErrMsg with false; what was
  // written before stays written.
  bool GenerateSQL_InsertFromDataset(dbc::Dataset &aDataset, const QString &aTableName, int aCommitRows,
                                     QIODevice &aOutputStream, QString &aErrMsg);
  bool GenerateSQL_UpdateWhereKeyFromDataset(dbc::Dataset &aDataset, const QString &aTableName, int aCommitRows,
                                             QIODevice &aKeyFields, QIODevice &aOutputStream, QString &aErrMsg);
  bool GenerateSQL_DeleteWhereKeyFromDataset(dbc::Dataset &aDataset, const QString &aTableName, int aCommitRows,
                                             QIODevice &aKeyFields, QIODevice &aOutputStream, QString &aErrMsg);
  // One statement for all rows (the dataset is first put on its first row).
  bool GenerateSQL_DeleteWhereKeySCFromDataset(dbc::Dataset &aDataset, const QString &aTableName, int aCommitRows,
                                               QIODevice &aKeyFields, QIODevice &aOutputStream, QString &aErrMsg);

  // --- building blocks (public so that they can be checked on their own).

  // The SQL literal of the field's value in the current row, in the bound dialect.
  QString FieldValueToSQL(const dbc::Field &aField) const;
  // Bytes as the dialect's binary literal (hexadecimal digits in its own form).
  static QString BinaryLiteral(TrdbmsRDBMSKind aKind, std::string_view aBytes);
  // A UUID's text (as the driver shows it) as its column takes it back (see the .cpp).
  static QString GuidLiteral(TrdbmsRDBMSKind aKind, const QString &aText);
  // The condition that a column (aColumn, already quoted) holds a value read from it
  // (aLiteral, its SQL literal; aEquals: "=" with the blanks the caller's layout puts
  // around it), and the one that it holds NULL: each finds the rows of that value alone,
  // whatever the value is (see the .cpp).
  static QString ValueCondition(TrdbmsRDBMSKind aKind, const dbc::FieldDef &aField, const QString &aColumn,
                                const QString &aLiteral, const QString &aEquals);
  static QString NullCondition(TrdbmsRDBMSKind aKind, const dbc::FieldDef &aField, const QString &aColumn);
  // True for the text of an exact number (digits, one point, a sign): NaN and the
  // infinities of a decimal type are words and need quotes.
  static bool IsDecimalText(std::string_view aText);
  // Appends aList to aBuilder in one of the four layouts (see the .cpp).
  static void AppendList(const QStringList &aList, const QString &aSeparator, int aLeftOffset, int aAlignWidth,
                         bool aLeadLeft, bool aLeadAlign, TRDBMSListLayout aLayout, QString &aBuilder);
  // aName, or schema.aName, or catalog.schema.aName by NamingConvention; empty
  // parts drop out with their point. The parts are taken as given.
  QString GetQualifiedTableName(const QString &aCatalog, const QString &aSchema, const QString &aName) const;
  // A name as the catalog spells it, in the bound dialect's identifier quotes
  // when it needs them: for its characters, a leading digit, a reserved word, or
  // letters the engine would fold to the other case ("Qty" on PostgreSQL).
  QString QuoteIdentifier(const QString &aName) const;
  static QString QuoteIdentifier(TrdbmsRDBMSKind aKind, const QString &aName);
  // A name the user typed for a new object: letter case is left to the engine.
  static QString QuoteTypedIdentifier(TrdbmsRDBMSKind aKind, const QString &aName);
  // A table the caller knows by schema and name apart (from the tree, a transfer's
  // own target): each part quoted as a catalog name. No schema (empty, or "*", the one
  // schema of an engine without schemas): no prefix.
  static QString QuoteQualifiedName(TrdbmsRDBMSKind aKind, const QString &aSchema, const QString &aName);
  // A table name the user typed, possibly qualified (schema.table, catalog.schema.table),
  // as SQL text: a part in the dialect's quotes ("..."; MySQL `...`; SQL Server [...]
  // or "...") stays as written, a bare part goes through QuoteTypedIdentifier. Text
  // that is no such name (empty parts, a quote not closed, a stray quote or bracket,
  // control characters, more than three parts) is refused: false with aError.
  static bool QuoteTypedQualifiedName(TrdbmsRDBMSKind aKind, const QString &aText, QString &aSQL, QString &aError);
  // The one table a single-table SELECT reads, as SQL text for other statements: its
  // name after FROM as QuoteTypedQualifiedName reads it, so a quoted part stays as
  // written and a bare one keeps the engine's folding. aQuery gets the statement
  // without a closing semicolon. A text of more than one statement (read with the
  // dialect's quotes, dollar quotes, escapes and comments), a query of no table, of a
  // joined table, a subquery, a common table expression of its WITH clause or a list of
  // tables, or of more than one query joined by UNION and the like is refused: false
  // with the reason in aError.
  static bool TableOfQuery(TrdbmsRDBMSKind aKind, const QString &aSQL, QString &aTable, QString &aQuery,
                           QString &aError);
  // The data type of a column for a CREATE TABLE statement in a dialect: its
  // type name and the size it takes.
  static QString ColumnTypeText(TrdbmsRDBMSKind aKind, const TRDBMSColumnProperties &aProperties);
  // A column's type with its default or running number, as the table script writes it.
  static QString ColumnDefinitionText(TrdbmsRDBMSKind aKind, const TRDBMSColumnProperties &aProperties);

private:
  struct ListItem {
    QString Text;   // as written in the statement
    QString Param;  // the parameter name after ":p"
  };
  using ListItems = QList<ListItem>;

  TrdbmsRDBMSKind Kind() const { return fMetaData->GetRDBMSKind(); }
  void DoNotifyProgress(TrdbmsExecutionProgressPhase aPhase, std::int64_t aCount);
  static void AppendItems(const ListItems &aList, const QString &aSeparator, int aLeftOffset, int aAlignWidth,
                          TRDBMSListLayout aLayout, QString &aBuilder);
  // Column names quoted as needed, with parameter names that are valid markers
  // and distinct per column.
  // Entries that are no column of aTable (index expressions) are not quoted.
  ListItems ColumnItems(const QStringList &aColumns, const TRDBMSTable *aTable = nullptr) const;
  bool SelectClause(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                    const QStringList *aFieldList, const QStringList *aIndexFields, const TRDBMSTable *aTable,
                    QStringList &aScript);
  TRDBMSTable *LookupTable(const QString &aSchemaName, const QString &aTableName);
  // The table's (or view's) columns for a statement that lists them; raises an error
  // with a message when there are none, so that no "select  from t" is ever written.
  TRDBMSTable *LookupColumns(const QString &aSchemaName, const QString &aTableName, QStringList &aColumns);
  bool BuildSelectClause(const QString &aSchemaName, const QString &aTableName, int aLeftOffset,
                         const ListItems *aFieldList, const ListItems *aIndexFields, QStringList &aScript);
  QString QuotePart(const QString &aName) const;
  QString QuoteTyped(const QString &aName) const;
  // QuoteTypedQualifiedName in the bound dialect; throws its error.
  QString TypedTableName(const QString &aText) const;
  // Starts fSB with "insert into name( columns )" for both insert forms; returns the
  // column list and the width the next line aligns to.
  ListItems BeginInsertInto(const QString &aSchemaName, const QString &aTablename, int aLeftOffset, int &aWidth);

  QString RowValues(const dbc::Dataset &aDataset) const;
  QString KeyCondition(const dbc::Dataset &aDataset, const QStringList &aKeys, bool aStacked) const;
  QString SingleKeyInList(dbc::Dataset &aDataset, const QString &aKey, int aIndent) const;
  static QStringList ReadKeyLines(QIODevice &aKeyFields);
  void WriteBuffer(QIODevice &aOutputStream);

  std::unique_ptr<TRDBMSSQLGeneratorMetaData> fMetaData;
  TrdbmsConnection *fConnection = nullptr;
  TrdbmsNamingConvention fNamingConvention = TrdbmsNamingConvention::ncSchemaName;
  TRDBMSSQLGeneratorProgressEvent fOnNotifyProgress;
  QString fSB;
  std::uint64_t fTag = 0;
};
