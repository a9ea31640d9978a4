// The generator's statements from the schema model: selects, inserts, updates and
// deletes of a table, and the table's DDL.
#include "sqlgen/rdbms.SQLGenerator.h"

#include <QHash>

#include <algorithm>
#include <vector>

#include "dbclient/dbc.metainfo.h"
#include "metadata/ObjectBrowser.Schema.h"
#include "metadata/rdbms.metadata.h"
#include "sqlgen/rdbms.SQLGenerator.shared.h"

using namespace sqlgen;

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
  if (aFieldList && aFieldList->isEmpty())
    throw dbc::Exception(QStringLiteral("No columns of %1 were chosen: no statement is written.")
                             .arg(aTableName)
                             .toStdString());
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
  QStringList columns;
  LookupColumns(aSchemaName, aTableName, columns);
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
  QStringList columns, keys;
  TRDBMSTable *table = LookupColumns(aSchemaName, aTableName, columns);
  if (!fMetaData->SchemaGetTable_PrimaryKey(table, keys)) return false;
  return SelectClause(aSchemaName, aTableName, aLeftOffset, &columns, &keys, table, aScript);
}

bool TRDBMSSQLGenerator::GenerateSQL_SelectAllFieldsWhereAllFields(const QString &aSchemaName,
                                                                   const QString &aTableName, int aLeftOffset,
                                                                   const QStringList *, QStringList &aScript) {
  QStringList columns;
  TRDBMSTable *table = LookupColumns(aSchemaName, aTableName, columns);
  return SelectClause(aSchemaName, aTableName, aLeftOffset, &columns, &columns, table, aScript);
}

bool TRDBMSSQLGenerator::GenerateSQL_SelectAllFieldsWhereIndex(const QString &aSchemaName, const QString &aTableName,
                                                               const QString &aIndexName, int aLeftOffset,
                                                               QStringList &aScript) {
  QStringList columns, keys;
  TRDBMSTable *table = LookupColumns(aSchemaName, aTableName, columns);
  if (!fMetaData->SchemaGetTable_IndexFields(table, aIndexName, keys)) return false;
  return SelectClause(aSchemaName, aTableName, aLeftOffset, &columns, &keys, table, aScript);
}

TRDBMSSQLGenerator::ListItems TRDBMSSQLGenerator::BeginInsertInto(const QString &aSchemaName,
                                                                  const QString &aTablename, int aLeftOffset,
                                                                  int &aWidth) {
  QStringList columns;
  LookupColumns(aSchemaName, aTablename, columns);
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
  QStringList columns, keys;
  TRDBMSTable *table = LookupColumns(aSchemaName, aTableName, columns);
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
                          aColumnName == QLatin1String(kNewColumnPlaceholder) ? aColumnName
                                                                                : QuoteTyped(aColumnName),
                          aDataType));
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
  // The catalog's whole type where name and size miss part of it. A type from another
  // schema must name it, or the script finds none on an empty schema (or, worse, a
  // type of that name in the schema it runs in).
  if (!aProperties.DDL.TypeText.isEmpty()) return aProperties.DDL.TypeText;
  // Firebird's bounds follow the element type: VARCHAR(15)[1:5].
  if (!aProperties.DDL.ArrayDimensions.isEmpty()) {
    TRDBMSColumnProperties element = aProperties;
    element.DDL.ArrayDimensions.clear();
    return ColumnTypeText(aKind, element) + aProperties.DDL.ArrayDimensions;
  }
  const QString &type = aProperties.Typename;
  if (type.contains(u'(')) return type;  // the type name carries its size already (enum('a','b'))
  if (aKind == rdbmsKind::MySQL) {
    // MySQL's catalog type name leaves out what its full column type says: an integer
    // rebuilt without "unsigned" refuses the upper half of its values, and a tinyint
    // without its (1) no longer reads as a boolean.
    using D = dbc::DataType;
    switch (static_cast<D>(aProperties.DataType)) {
      case D::dtBoolean:
        if (AsciiSameText(type, QStringLiteral("tinyint"))) return QStringLiteral("tinyint(1)");
        break;
      case D::dtByte:
      case D::dtUInt16:
      case D::dtUInt32:
      case D::dtUInt64: return type + aProperties.FmtColumnSize + QStringLiteral(" unsigned");
      default: break;
    }
  }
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

QString TRDBMSSQLGenerator::ColumnDefinitionText(TrdbmsRDBMSKind aKind, const TRDBMSColumnProperties &aProperties) {
  const QString &running = aProperties.RunningNumber;
  const TRDBMSColumnDDL &ddl = aProperties.DDL;
  QString type = ColumnTypeText(aKind, aProperties);
  if (aKind == rdbmsKind::MySQL && !ddl.Collation.isEmpty()) {
    // A binary key rebuilt under the table's case-insensitive collation refuses rows it took before.
    if (!ddl.CharacterSet.isEmpty()) type += QStringLiteral(" character set ") + ddl.CharacterSet;
    type += QStringLiteral(" collate ") + ddl.Collation;
  } else if (aKind == rdbmsKind::PostgreSQL && !ddl.Collation.isEmpty()) {
    type += QStringLiteral(" collate ") + ddl.Collation;
  } else if (IsFirebirdKind(aKind) && !ddl.CharacterSet.isEmpty()) {
    // The collation comes last in Firebird's column definition: see GenerateSQL_CreateTable.
    type += QStringLiteral(" character set ") + ddl.CharacterSet;
  }
  // MariaDB writes the time a row version starts and ends into these columns itself.
  if (aKind == rdbmsKind::MySQL && !ddl.RowPeriod.isEmpty())
    return type + QStringLiteral(" generated always as row ") + ddl.RowPeriod.toLower();
  if (!ddl.GeneratedExpression.isEmpty()) {
    // A generated column rebuilt as a plain one keeps no value of its own.
    const QString &expression = ddl.GeneratedExpression;
    if (IsFirebirdKind(aKind)) {
      // Firebird keeps the source with the parentheses its syntax demands.
      const bool enclosed = expression.startsWith(u'(') && expression.endsWith(u')');
      return type + QStringLiteral(" computed by ") + (enclosed ? expression : u'(' + expression + u')');
    }
    if (aKind == rdbmsKind::MySQL)
      return type + QStringLiteral(" as (") + expression + QStringLiteral(") ") +
             (ddl.GeneratedStored ? QStringLiteral("stored") : QStringLiteral("virtual"));
    return type + QStringLiteral(" generated always as (") + expression + QStringLiteral(") stored");
  }
  // A serial is PostgreSQL's shorthand for the column's own sequence and its nextval
  // default: the sequence does not exist yet where the script rebuilds the table.
  if (aKind == rdbmsKind::PostgreSQL && running == QLatin1String("serial")) {
    static const QHash<QString, QString> serials{{QStringLiteral("int2"), QStringLiteral("smallserial")},
                                                 {QStringLiteral("int4"), QStringLiteral("serial")},
                                                 {QStringLiteral("int8"), QStringLiteral("bigserial")}};
    if (const auto found = serials.constFind(aProperties.Typename.toLower()); found != serials.constEnd())
      return *found;
  }
  if ((aKind == rdbmsKind::PostgreSQL || aKind == rdbmsKind::Firebird) && running.startsWith(QLatin1String("identity "))) {
    const QString options = ddl.IdentityOptions.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(ddl.IdentityOptions);
    return type + QStringLiteral(" generated ") + running.mid(9) + QStringLiteral(" as identity") + options;
  }
  if (aKind == rdbmsKind::MySQL && running == QLatin1String("auto_increment"))
    return type + QStringLiteral(" auto_increment");
  if (aKind == rdbmsKind::MSSQL && running == QLatin1String("identity")) return type + QStringLiteral(" identity");
  // An empty default would leave "default  not null", which no engine takes.
  if (aProperties.Attr_Default && !aProperties.DefaultValue.trimmed().isEmpty())
    type += QStringLiteral(" default ") + aProperties.DefaultValue;
  if (aKind == rdbmsKind::MySQL && !ddl.OnUpdate.isEmpty()) type += QStringLiteral(" on update ") + ddl.OnUpdate;
  return type;
}

// MySQL takes a self-numbering column only in a key (InnoDB only as its first column;
// MyISAM and Aria also further on, numbering within the columns before it); the key the
// table script would add afterwards is written into CREATE TABLE instead. Null when the
// table has no such column (or no such key).
static const TRDBMSIndexObject *KeyOfAutoIncrement(const TRDBMSTable &aTable) {
  const TRDBMSColumn *autoColumn = nullptr;
  for (const TRDBMSColumn *column : aTable.Columns())
    if (column->Properties().RunningNumber == QLatin1String("auto_increment")) autoColumn = column;
  if (!autoColumn) return nullptr;
  auto isAuto = [&](const TRDBMSIndexColumn *aColumn) {
    return aColumn->ObjectName().compare(autoColumn->ObjectName(), Qt::CaseInsensitive) == 0;
  };
  auto startsWith = [&](const TRDBMSIndexObject *aIndex) {
    return aIndex && !aIndex->Columns().IsEmpty() && isAuto(aIndex->Columns().First());
  };
  auto holds = [&](const TRDBMSIndexObject *aIndex) {
    return aIndex && std::any_of(aIndex->Columns().begin(), aIndex->Columns().end(), isAuto);
  };
  // The primary key first, then the indexes in list order.
  auto find = [&](auto aKeeps) -> const TRDBMSIndexObject * {
    if (aKeeps(aTable.PrimaryKey().First())) return aTable.PrimaryKey().First();
    for (const TRDBMSIndexObject *index : aTable.Indexes())
      if (aKeeps(index)) return index;
    return nullptr;
  };
  if (const TRDBMSIndexObject *first = find(startsWith)) return first;
  return find(holds);
}

// The words that make a table another kind than an ordinary one: before "table" and
// after the closing parenthesis of its columns.
static std::pair<QString, QString> TableKindWords(const TRDBMSTableDDL &aDDL) {
  if (aDDL.Kind == QLatin1String("UNLOGGED")) return {QStringLiteral("unlogged "), QString()};
  if (aDDL.Kind == QLatin1String("GLOBAL TEMPORARY"))
    return {QStringLiteral("global temporary "),
            QStringLiteral(" on commit ") +
                (aDDL.OnCommit.isEmpty() ? QStringLiteral("DELETE ROWS") : aDDL.OnCommit).toLower()};
  if (aDDL.Kind == QLatin1String("SYSTEM VERSIONED")) return {QString(), QStringLiteral(" with system versioning")};
  return {};
}

// "Create the table unless it is there" in a form each engine runs: Firebird,
// SQL Server and Oracle know no "if not exists" clause on create table, so the
// statement runs from a block that looks the table up first. aHead is "create ... table ".
static QString CreateTableIfNotExists(TrdbmsRDBMSKind aKind, const TRDBMSTable &aTable, const QString &aName,
                                      const QString &aHead, const QString &aBody) {
  auto literal = [](QString aText) { return u'\'' + aText.replace(u'\'', QStringLiteral("''")) + u'\''; };
  const QString statement = aHead + aBody;
  QString create = statement;
  if (create.endsWith(u';')) create.chop(1);
  switch (aKind) {
    case rdbmsKind::Firebird:
    case rdbmsKind::InterBase:
      return QStringLiteral("execute block as") + kCRLF + QStringLiteral("begin") + kCRLF +
             QStringLiteral("  if (not exists(select 1 from rdb$relations where rdb$relation_name = ") +
             literal(aTable.ObjectName()) + QStringLiteral(")) then") + kCRLF +
             QStringLiteral("    execute statement ") + literal(create) + u';' + kCRLF + QStringLiteral("end;");
    case rdbmsKind::MSSQL:
      return QStringLiteral("if object_id(N") + literal(aName) + QStringLiteral(", N'U') is null") + kCRLF + statement;
    case rdbmsKind::Oracle:
      // ORA-00955: name is already used by an existing object.
      return QStringLiteral("begin") + kCRLF + QStringLiteral("  execute immediate ") + literal(create) + u';' +
             kCRLF + QStringLiteral("exception when others then") + kCRLF +
             QStringLiteral("  if sqlcode <> -955 then raise; end if;") + kCRLF + QStringLiteral("end;");
    default:
      return aHead + QStringLiteral("if not exists ") + aBody;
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

  // A MariaDB key that lets no two periods overlap lists the period's end and start as
  // its last columns; the key names the period in their place.
  auto periodOf = [&](const TRDBMSIndexObject &aIndex) -> const TRDBMSPeriod * {
    if (aIndex.WithoutOverlaps().isEmpty()) return nullptr;
    for (const TRDBMSPeriod &period : aTable.DDL().Periods)
      if (period.Name.compare(aIndex.WithoutOverlaps(), Qt::CaseInsensitive) == 0) return &period;
    return nullptr;
  };
  // Index columns may be expressions (PostgreSQL); only real column names are quoted.
  // An index column keeps its descending order where the engine sorts column by column
  // (Firebird sorts a whole index one way: see descendingIndex); a key takes none, but
  // on MySQL, where the primary key is an index like any other and may sort a part
  // downwards.
  // MySQL takes no whole TEXT or BLOB column into a key, and a prefix of a varchar
  // rebuilt as the whole column would make another index: the prefix stays.
  auto columnText = [&](const TRDBMSIndexObject &aIndex, bool aSortOrder = false) {
    QStringList names;
    const TRDBMSPeriod *overlapsPeriod = periodOf(aIndex);
    for (const TRDBMSIndexColumn *column : aIndex.Columns()) {
      const QString &columnName = column->ObjectName();
      if (overlapsPeriod && (columnName.compare(overlapsPeriod->StartColumn, Qt::CaseInsensitive) == 0 ||
                             columnName.compare(overlapsPeriod->EndColumn, Qt::CaseInsensitive) == 0))
        continue;
      QString text = aTable.HasColumn(columnName) ? QuotePart(columnName) : columnName;
      if (kind == rdbmsKind::MySQL && column->Properties().PrefixLength > 0)
        text += QStringLiteral("(%1)").arg(column->Properties().PrefixLength);
      if (aSortOrder && !IsFirebirdKind(kind) && column->Properties().SortOrder == QLatin1String("D"))
        text += QStringLiteral(" desc");
      names.append(text);
    }
    if (overlapsPeriod) names.append(QuotePart(overlapsPeriod->Name) + QStringLiteral(" without overlaps"));
    return names.join(u',');
  };
  auto descendingIndex = [&](const TRDBMSIndexObject &aIndex) {
    const TRDBMSIndexColumn *first = aIndex.Columns().First();
    return IsFirebirdKind(kind) && first && first->Properties().SortOrder == QLatin1String("D");
  };
  // The index of a key is the key's: a foreign key's stays out with the key (Firebird
  // makes one for each), a unique or exclusion key's comes back as the key.
  auto backsForeignKey = [](const TRDBMSIndexObject &aIndex) {
    return aIndex.BackedKey() == QLatin1String("FOREIGN KEY");
  };
  auto backsOtherKey = [](const TRDBMSIndexObject &aIndex) {
    return !aIndex.BackedKey().isEmpty() && aIndex.BackedKey() != QLatin1String("FOREIGN KEY");
  };
  // Firebird names a key's constraint (INTEG_n) and its index (RDB$PRIMARYn, RDB$n)
  // itself where the user did not: a name of that form is the engine's to give again.
  auto engineGivenName = [](const QString &aConstraint) {
    return aConstraint.startsWith(QLatin1String("INTEG_"));
  };
  // MariaDB keeps an index the optimizer is told to leave alone as it was.
  auto ignored = [&](const TRDBMSIndexObject &aIndex) {
    return kind == rdbmsKind::MySQL && aIndex.Ignored() ? QStringLiteral(" ignored") : QString();
  };
  auto deliver = [&](P aPart, const QString &aStatement) { aProc(fqName, aPart, aStatement); };
  const bool creates = aCreateParts.Contains(P::tpCreateTable) || aCreateParts.Contains(P::tpCreateTableIfnotExists);
  // Keys written into CREATE TABLE rather than added afterwards: MySQL's key of a
  // self-numbering column, and every key and index of a MariaDB system-versioned table,
  // which refuses ALTER TABLE (and so CREATE INDEX) once it keeps history.
  std::vector<const TRDBMSIndexObject *> inlineKeys;
  if (kind == rdbmsKind::MySQL && creates && aTable.DDL().Kind == QLatin1String("SYSTEM VERSIONED")) {
    if (key) inlineKeys.push_back(key);
    for (const TRDBMSIndexObject *index : aTable.Indexes())
      if (!backsForeignKey(*index)) inlineKeys.push_back(index);
  } else if (kind == rdbmsKind::MySQL && creates) {
    if (const TRDBMSIndexObject *autoKey = KeyOfAutoIncrement(aTable)) inlineKeys.push_back(autoKey);
  }
  auto isInline = [&](const TRDBMSIndexObject *aIndex) {
    return std::find(inlineKeys.cbegin(), inlineKeys.cend(), aIndex) != inlineKeys.cend();
  };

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
      if (backsForeignKey(*index)) continue;
      if (backsOtherKey(*index)) {
        deliver(P::tpDropIndexes, QStringLiteral("alter table ") + name + QStringLiteral(" drop constraint ") +
                                      QuotePart(KeyConstraintName(*index)) + u';');
        continue;
      }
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
  if (creates) {
    // A default that draws from a sequence the table does not own fails on an empty
    // schema: the sequence comes first, unless it is there already.
    QStringList sequences;
    for (const TRDBMSColumn *column : aTable.Columns()) {
      for (const TRDBMSColumnDDL::Sequence &sequence : column->Properties().DDL.DefaultSequences) {
        if (sequence.Name.isEmpty() || sequences.contains(sequence.Name)) continue;
        sequences.append(sequence.Name);
        const QString create = QStringLiteral("create sequence if not exists ") + sequence.Name +
                               (sequence.Options.isEmpty() ? QString() : u' ' + sequence.Options) + u';';
        if (aCreateParts.Contains(P::tpCreateTable)) deliver(P::tpCreateTable, create);
        if (aCreateParts.Contains(P::tpCreateTableIfnotExists)) deliver(P::tpCreateTableIfnotExists, create);
      }
    }
    QString statement = name + QStringLiteral("( ") + kCRLF;
    bool first = true;
    for (const TRDBMSColumn *column : aTable.Columns()) {
      const TRDBMSColumnProperties &properties = column->Properties();
      if (!first) statement += u',' + kCRLF;
      first = false;
      statement += Blanks(7) + QuotePart(column->ObjectName()) + u' ' + ColumnDefinitionText(kind, properties);
      // A row start or end is never null, and MariaDB takes no "not null" for it.
      if (properties.Attr_NotNull && (kind != rdbmsKind::MySQL || properties.DDL.RowPeriod.isEmpty()))
        statement += QStringLiteral(" not null");
      // MySQL makes a self-numbering column not null unless it is told otherwise.
      else if (kind == rdbmsKind::MySQL && !properties.Attr_NotNull &&
               properties.RunningNumber == QLatin1String("auto_increment"))
        statement += QStringLiteral(" null");
      if (IsFirebirdKind(kind) && !properties.DDL.Collation.isEmpty())
        statement += QStringLiteral(" collate ") + properties.DDL.Collation;
      if (kind == rdbmsKind::MySQL && properties.DDL.Invisible) statement += QStringLiteral(" invisible");
      if (kind == rdbmsKind::MySQL && properties.DDL.WithoutSystemVersioning)
        statement += QStringLiteral(" without system versioning");
    }
    if (kind == rdbmsKind::MySQL) {
      // The row start and end columns make the system-time period; the others are the
      // table's own.
      QString rowStart, rowEnd;
      for (const TRDBMSColumn *column : aTable.Columns()) {
        if (column->Properties().DDL.RowPeriod == QLatin1String("START")) rowStart = column->ObjectName();
        if (column->Properties().DDL.RowPeriod == QLatin1String("END")) rowEnd = column->ObjectName();
      }
      const auto period = [&](const QString &aName, const QString &aStart, const QString &aEnd) {
        statement += u',' + kCRLF + Blanks(7) + QStringLiteral("period for ") + aName + QStringLiteral(" (") +
                     QuotePart(aStart) + QStringLiteral(", ") + QuotePart(aEnd) + u')';
      };
      if (!rowStart.isEmpty() && !rowEnd.isEmpty()) period(QStringLiteral("system_time"), rowStart, rowEnd);
      for (const TRDBMSPeriod &p : aTable.DDL().Periods) period(QuotePart(p.Name), p.StartColumn, p.EndColumn);
    }
    for (const TRDBMSIndexObject *inlineKey : inlineKeys) {
      statement += u',' + kCRLF + Blanks(7);
      if (inlineKey == key) {
        statement += QStringLiteral("primary key");
      } else {
        if (!inlineKey->IndexType().isEmpty()) statement += inlineKey->IndexType().toLower() + u' ';
        statement += (inlineKey->IndexKind() == TRDBMSIndexKind::xkUnique ? QStringLiteral("unique key ")
                                                                           : QStringLiteral("key ")) +
                     QuotePart(inlineKey->ObjectName());
      }
      statement += QStringLiteral(" ( ") + columnText(*inlineKey, true) + QStringLiteral(" )") + ignored(*inlineKey);
    }
    const auto [kindPrefix, kindSuffix] = TableKindWords(aTable.DDL());
    statement += u')' + kindSuffix + u';';
    const QString head = QStringLiteral("create ") + kindPrefix + QStringLiteral("table ");
    if (aCreateParts.Contains(P::tpCreateTable)) deliver(P::tpCreateTable, head + statement);
    if (aCreateParts.Contains(P::tpCreateTableIfnotExists))
      deliver(P::tpCreateTableIfnotExists, CreateTableIfNotExists(kind, aTable, name, head, statement));
  }
  if (key && isInline(key)) {
    // Written into CREATE TABLE above.
  } else if (aCreateParts.Contains(P::tpCreatePrimaryKey) && key &&
             ((kind == rdbmsKind::MySQL && AsciiSameText(key->ObjectName(), QStringLiteral("PRIMARY"))) ||
              (IsFirebirdKind(kind) && engineGivenName(KeyConstraintName(*key))))) {
    // MySQL names every primary key PRIMARY and refuses that name in a constraint clause;
    // a name Firebird gave is left to it.
    deliver(P::tpCreatePrimaryKey, QStringLiteral("alter table ") + name + kCRLF +
                                       QStringLiteral("        add primary key ( ") +
                                       columnText(*key, kind == rdbmsKind::MySQL) + QStringLiteral(" );"));
  } else if (aCreateParts.Contains(P::tpCreatePrimaryKey) && key) {
    deliver(P::tpCreatePrimaryKey, QStringLiteral("alter table ") + name + kCRLF +
                                    QStringLiteral("        add constraint ") + QuotePart(KeyConstraintName(*key)) + kCRLF +
                                    QStringLiteral("           primary key ( ") + columnText(*key) +
                                    QStringLiteral(" );"));
  }
  if (aCreateParts.Contains(P::tpCreateIndexes)) {
    for (const TRDBMSIndexObject *index : aTable.Indexes()) {
      if (isInline(index) || backsForeignKey(*index)) continue;
      if (backsOtherKey(*index)) {
        const QString constraint = KeyConstraintName(*index);
        if (!index->KeyDefinition().isEmpty()) {
          deliver(P::tpCreateIndexes, QStringLiteral("alter table ") + name + kCRLF +
                                          QStringLiteral("        add constraint ") + QuotePart(constraint) + u' ' +
                                          index->KeyDefinition() + u';');
          continue;
        }
        const bool named = !engineGivenName(constraint);
        deliver(P::tpCreateIndexes, QStringLiteral("alter table ") + name + kCRLF + QStringLiteral("        add ") +
                                        (named ? QStringLiteral("constraint ") + QuotePart(constraint) + u' ' : QString()) +
                                        QStringLiteral("unique ( ") + columnText(*index) + QStringLiteral(" );"));
        continue;
      }
      // What the columns cannot say (an expression index, another access method, included
      // columns, an operator class) comes in the engine's own words after the table's name.
      QString body;
      if (!index->Definition().isEmpty()) {
        body = u' ' + index->Definition();
      } else {
        body = QStringLiteral("( ") + columnText(*index, true) + QStringLiteral(" )") + ignored(*index);
        if (!index->Filter().isEmpty()) body += QStringLiteral(" where ") + index->Filter();
      }
      QString type;
      if (!index->IndexType().isEmpty()) type = index->IndexType().toLower() + u' ';
      else if (descendingIndex(*index)) type = QStringLiteral("descending ");
      deliver(P::tpCreateIndexes,
           QStringLiteral("create ") +
               (index->IndexKind() == TRDBMSIndexKind::xkUnique ? QStringLiteral("unique ") : QString()) + type +
               QStringLiteral("index ") + QuotePart(index->ObjectName()) + kCRLF + QStringLiteral("          on ") +
               name + body + u';');
    }
  }
  return true;
}
