/*
 * Implements the metadata reader over a dbc::Connection that is either borrowed from a
 * TrdbmsConnectionFireDac or owned. Each mi* method builds a dbc meta-info request, a catalog
 * statement or plain SQL, sorts the rows, and passes each row to the caller's callback. The engine
 * kind from rdbms_kind picks per-engine paths: upper-case names for Oracle, its own procedure list
 * for Oracle and SQL Server, and extra MySQL/MariaDB reads. During a view walk fViewColumns holds
 * the columns of every listed view, so per-view column calls need no query. Free helpers parse
 * MySQL texts: qualified names, CREATE TABLE lines, column EXTRA words and sequence calls in
 * defaults.
 */
#include "metadata/rdbms.metadata.firedac.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

#include "connection/rdbms.connection.fireDac.h"
#include "dbclient/dbc.driver.mysql.h"
#include "metadata/app.helpers.fdconnection.h"

namespace {

// Values compared with Connection::rdbms_kind() to choose engine-specific branches. GetRDBMSKind
// reports 0 when there is no connection.
constexpr int kOracle = 1;
constexpr int kMySQL = 4;
constexpr int kMSSQL = 2;
constexpr int kFirebird = 9;

// A missing field and a NULL both give an empty string, so callers cannot tell them from an empty
// value.
QString Text(const dbc::Dataset &aRows, std::int64_t aRow, const char *aField) {
  const int column = aRows.field_index(aField);
  if (column < 0 || aRows.is_null(aRow, column)) return {};
  return QString::fromStdString(aRows.as_string(aRow, column));
}

// Looks the field up by position. A position past the last field gives empty, like NULL.
QString TextAt(const dbc::Dataset &aRows, std::int64_t aRow, int aColumn) {
  if (aColumn >= aRows.field_count() || aRows.is_null(aRow, aColumn)) return {};
  return QString::fromStdString(aRows.as_string(aRow, aColumn));
}

// A missing field or NULL gives 0, and the 64-bit value is narrowed to 32 bits.
std::int32_t Int(const dbc::Dataset &aRows, std::int64_t aRow, const char *aField) {
  const int column = aRows.field_index(aField);
  if (column < 0 || aRows.is_null(aRow, column)) return 0;
  return static_cast<std::int32_t>(aRows.as_int64(aRow, column));
}

// Only a to z change; other letters stay as they are, so "straße" becomes "STRAßE". The result
// does not depend on the locale.
QString AsciiUpper(const QString &aText) {
  QString out = aText;
  for (QChar &c : out)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
  return out;
}

// Any scope kind other than skMy and skSystem gives an empty set, which is passed on to meta_info
// as it is.
dbc::ObjectScopes ScopesOf(TRDBMSScopeKind aScopeKind) {
  switch (aScopeKind) {
    case TRDBMSScopeKind::skMy: return {dbc::ObjectScope::osMy};
    case TRDBMSScopeKind::skSystem: return {dbc::ObjectScope::osSystem};
    default: return {};
  }
}

// A false result makes every caller return without a query or a callback.
bool TableOrView(TRDBMSParameterObjectKind aObjectKind, dbc::TableKinds &aKinds) {
  if (aObjectKind == TRDBMSParameterObjectKind::okSQLTable) aKinds = {dbc::TableKind::tkTable};
  else if (aObjectKind == TRDBMSParameterObjectKind::okSQLView) aKinds = {dbc::TableKind::tkView};
  else return false;
  return true;
}

bool Bit(std::int32_t aAttributes, dbc::ColumnAttribute aAttribute) {
  return (aAttributes & dbc::attribute_bit(aAttribute)) != 0;
}

}  // namespace

// ---------------------------------------------------------------- helpers

QString FormatColumnSize(std::int32_t aDataType, std::int32_t aPrecision, std::int32_t aScale, std::int32_t aLength) {
  using D = dbc::DataType;
  // Floating and currency types get "(precision,scale)", so precision 15 and scale 2 give
  // "(15,2)". String types get "(length)", so 40 gives "(40)". Every other type gives empty.
  const auto type = static_cast<D>(aDataType);
  if (type == D::dtSingle || type == D::dtDouble || type == D::dtExtended || type == D::dtCurrency)
    return QStringLiteral("(%1,%2)").arg(aPrecision).arg(aScale);
  if (type == D::dtAnsiString || type == D::dtWideString || type == D::dtByteString)
    return QStringLiteral("(%1)").arg(aLength);
  return {};
}

// Removes matched pairs from the outside in, as long as both ends are the pair. For "((0))": i=0
// and j=4 match, then i=1 and j=3 match, then i=j=2 stops, giving "0".
QString StripEnclosing(const QString &aText, QChar aOpening, QChar aClosing) {
  const QString text = aText.trimmed();
  std::vector<bool> removed(static_cast<std::size_t>(text.size()), false);
  qsizetype i = 0, j = text.size() - 1;
  while (i < j && text[i] == aOpening && text[j] == aClosing) {
    removed[static_cast<std::size_t>(i++)] = true;
    removed[static_cast<std::size_t>(j--)] = true;
  }
  QString out;
  for (qsizetype k = 0; k < text.size(); ++k)
    if (!removed[static_cast<std::size_t>(k)]) out += text[k];
  return out;
}

// Backticks inside are doubled: a`b becomes `a``b`.
QString MySQLQuotedName(const QString &aName) {
  return u'`' + QString(aName).replace(u'`', QStringLiteral("``")) + u'`';
}

namespace {

void SkipBlanks(const QString &aText, qsizetype &aAt) {
  while (aAt < aText.size() && aText[aAt].isSpace()) ++aAt;
}

// One name at aAt (blanks before it skipped): in backticks, a doubled one standing for
// one, or a bare word. aAt ends after it.
bool ReadMySQLName(const QString &aText, qsizetype &aAt, QString &aName) {
  SkipBlanks(aText, aAt);
  aName.clear();
  if (aAt < aText.size() && aText[aAt] == u'`') {
    for (++aAt; aAt < aText.size(); ++aAt) {
      if (aText[aAt] != u'`') {
        aName += aText[aAt];
      } else if (aAt + 1 < aText.size() && aText[aAt + 1] == u'`') {
        aName += u'`';
        ++aAt;
      } else {
        ++aAt;
        return true;
      }
    }
    // An unclosed backtick gives false, with aAt at the end of the text.
    return false;
  }
  // A bare name is letters, digits, _ and $. At anything else, such as "(", nothing is read and
  // the result is false.
  while (aAt < aText.size() && (aText[aAt].isLetterOrNumber() || aText[aAt] == u'_' || aText[aAt] == u'$'))
    aName += aText[aAt++];
  return !aName.isEmpty();
}

// The match ignores case. Blanks are skipped even when the match fails, so aAt may still move. A
// word longer than the rest of the text never matches.
bool Expect(const QString &aText, qsizetype &aAt, QLatin1String aWhat) {
  SkipBlanks(aText, aAt);
  if (QStringView(aText).mid(aAt, aWhat.size()).compare(aWhat, Qt::CaseInsensitive) != 0) return false;
  aAt += aWhat.size();
  return true;
}

}  // namespace

// The whole text must be one name or two names joined by a dot. "`db`.t1" gives [db, t1]; "a.b.c"
// gives false, because after b the position stops at ".c", short of the end. On failure aNames may
// hold part of the result.
bool ParseQualifiedMySQLName(const QString &aText, QStringList &aNames) {
  aNames.clear();
  qsizetype at = 0;
  QString name;
  if (!ReadMySQLName(aText, at, name)) return false;
  aNames.append(name);
  if (Expect(aText, at, QLatin1String("."))) {
    if (!ReadMySQLName(aText, at, name)) return false;
    aNames.append(name);
  }
  SkipBlanks(aText, at);
  return at == aText.size();
}

// Reads CREATE TABLE text line by line. PERIOD FOR lines give named periods, except SYSTEM_TIME.
// Key lines ending in WITHOUT OVERLAPS give a (key, period) pair. For example, "UNIQUE KEY `u`
// (`id`,p WITHOUT OVERLAPS)" reads u, then id up to the comma, then p followed by the phrase,
// giving (u, p). A primary key is named PRIMARY.
TMySQLPeriods ParseMySQLPeriods(const QString &aCreateTable) {
  TMySQLPeriods periods;
  for (QString line : aCreateTable.split(u'\n')) {
    line = line.trimmed();
    qsizetype at = 0;
    if (Expect(line, at, QLatin1String("PERIOD FOR "))) {
      TRDBMSPeriod period;
      if (ReadMySQLName(line, at, period.Name) && Expect(line, at, QLatin1String("(")) &&
          ReadMySQLName(line, at, period.StartColumn) && Expect(line, at, QLatin1String(",")) &&
          ReadMySQLName(line, at, period.EndColumn) && Expect(line, at, QLatin1String(")")) &&
          period.Name.compare(QLatin1String("SYSTEM_TIME"), Qt::CaseInsensitive) != 0)
        periods.Periods.append(period);
      // A PERIOD FOR line is never read as a key, even when its parse fails.
      continue;
    }
    // A quick check before parsing: only key lines holding the phrase are read any further.
    if (!line.contains(QLatin1String(" WITHOUT OVERLAPS)"), Qt::CaseInsensitive)) continue;
    QString key;
    if (Expect(line, at, QLatin1String("PRIMARY KEY"))) key = QStringLiteral("PRIMARY");
    else if (!Expect(line, at, QLatin1String("UNIQUE KEY")) || !ReadMySQLName(line, at, key)) continue;
    if (!Expect(line, at, QLatin1String("("))) continue;
    // The key's parts: a name, then what may follow it (a prefix length, an order), up
    // to the comma or parenthesis that ends the part.
    QString part;
    while (ReadMySQLName(line, at, part)) {
      if (Expect(line, at, QLatin1String("WITHOUT OVERLAPS"))) {
        periods.KeysWithoutOverlaps.append({key, part});
        break;
      }
      // Depth counting keeps a prefix length such as `name`(10) inside its part, so its ")" does
      // not end the key.
      int depth = 0;
      while (at < line.size() && (depth > 0 || (line[at] != u',' && line[at] != u')'))) {
        if (line[at] == u'(') ++depth;
        else if (line[at] == u')') --depth;
        ++at;
      }
      // A ")" at depth 0 closes the key list. Reaching the end of the line also stops the loop.
      if (at >= line.size() || line[at] == u')') break;
      ++at;
    }
  }
  return periods;
}

// Splits on commas and blanks and matches words without case. "on update current_timestamp(3)
// INVISIBLE" gives OnUpdate current_timestamp(3) and Invisible true. Skipping by 2 steps over the
// words already used.
TMySQLColumnExtra ParseMySQLColumnExtra(const QString &aExtra) {
  static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
  const QStringList words = aExtra.split(separators, Qt::SkipEmptyParts);
  const auto is = [&](qsizetype aAt, QLatin1String aWord) {
    return aAt < words.size() && words[aAt].compare(aWord, Qt::CaseInsensitive) == 0;
  };
  TMySQLColumnExtra extra;
  for (qsizetype i = 0; i < words.size(); ++i) {
    if (is(i, QLatin1String("on")) && is(i + 1, QLatin1String("update")) && i + 2 < words.size()) {
      // The value is current_timestamp with its precision, which holds no blank or comma.
      extra.OnUpdate = words[i + 2];
      i += 2;
    } else if (is(i, QLatin1String("INVISIBLE"))) {
      extra.Invisible = true;
    } else if (is(i, QLatin1String("WITHOUT")) && is(i + 1, QLatin1String("SYSTEM")) &&
               is(i + 2, QLatin1String("VERSIONING"))) {
      extra.WithoutSystemVersioning = true;
      i += 2;
    }
  }
  return extra;
}

namespace {

// Each call of a sequence function in a MariaDB default, as the span of its sequence's
// name (qualified or not) and the names it holds. String literals and names in
// backticks are passed over, so a text or a column that reads "nextval(" is no call.
struct SequenceCall {
  // The span of the sequence name only, from its first character to just after the last part.
  // Replacing [From, To) swaps the name and keeps the call's parentheses and arguments.
  qsizetype From = 0, To = 0;
  QStringList Names;
};

// "nextval(`db`.`s1`)" gives one call with Names [db, s1], From at the backtick before db and To
// just after `s1`.
std::vector<SequenceCall> MySQLSequenceCalls(const QString &aDefault) {
  std::vector<SequenceCall> calls;
  const auto wordChar = [](QChar aChar) { return aChar.isLetterOrNumber() || aChar == u'_' || aChar == u'$'; };
  qsizetype at = 0;
  while (at < aDefault.size()) {
    const QChar c = aDefault[at];
    if (c == u'\'' || c == u'"' || c == u'`') {
      // To the closing quote; a doubled one stands for one, and in a string a
      // backslash takes the next character.
      for (++at; at < aDefault.size(); ++at) {
        // A backslash escapes the next character only inside ' or " quotes, never inside
        // backticks.
        if (c != u'`' && aDefault[at] == u'\\') {
          ++at;
        } else if (aDefault[at] == c) {
          if (at + 1 < aDefault.size() && aDefault[at + 1] == c) ++at;
          else break;
        }
      }
      // Steps past the closing quote. For an unclosed quote, at is already past the end and the
      // outer loop stops.
      ++at;
      continue;
    }
    if (!wordChar(c)) {
      ++at;
      continue;
    }
    const qsizetype start = at;
    while (at < aDefault.size() && wordChar(aDefault[at])) ++at;
    const QStringView word = QStringView(aDefault).mid(start, at - start);
    // A word preceded by a dot is never taken as one of the three functions.
    const bool qualifiedWord = start > 0 && aDefault[start - 1] == u'.';
    if (qualifiedWord || (word.compare(QLatin1String("nextval"), Qt::CaseInsensitive) != 0 &&
                          word.compare(QLatin1String("lastval"), Qt::CaseInsensitive) != 0 &&
                          word.compare(QLatin1String("setval"), Qt::CaseInsensitive) != 0))
      continue;
    qsizetype after = at;
    // A function name not followed by "(" is not a call, and the scan goes on after the word.
    if (!Expect(aDefault, after, QLatin1String("("))) continue;
    SkipBlanks(aDefault, after);
    SequenceCall call;
    call.From = after;
    QString name;
    // A call without a name, such as "nextval()", is skipped; the scan resumes after the word.
    if (!ReadMySQLName(aDefault, after, name)) continue;
    call.Names.append(name);
    qsizetype dot = after;
    // dot is a scratch position: a "." not followed by a name leaves the call ending after its
    // first name.
    if (Expect(aDefault, dot, QLatin1String(".")) && ReadMySQLName(aDefault, dot, name)) {
      call.Names.append(name);
      after = dot;
    }
    call.To = after;
    calls.push_back(call);
    // The scan resumes after the name, so further arguments, such as setval's, are scanned as
    // ordinary text.
    at = after;
  }
  return calls;
}

}  // namespace

// Duplicates are dropped by exact, case-sensitive comparison of the name lists, keeping the order
// of first appearance.
QList<QStringList> MySQLDefaultSequences(const QString &aDefault) {
  QList<QStringList> sequences;
  for (const SequenceCall &call : MySQLSequenceCalls(aDefault))
    if (!sequences.contains(call.Names)) sequences.append(call.Names);
  return sequences;
}

// Only calls qualified with exactly aDatabase (case-sensitive) are rewritten; the rest is copied
// as it is. With aDatabase "shop", "nextval(`shop`.`s`)" becomes "nextval(`s`)".
QString MySQLDefaultInOwnDatabase(const QString &aDefault, const QString &aDatabase) {
  QString out;
  qsizetype copied = 0;
  for (const SequenceCall &call : MySQLSequenceCalls(aDefault)) {
    if (call.Names.size() != 2 || call.Names.first() != aDatabase) continue;
    out += QStringView(aDefault).mid(copied, call.From - copied);
    out += MySQLQuotedName(call.Names.last());
    copied = call.To;
  }
  out += QStringView(aDefault).mid(copied);
  return out;
}

// ---------------------------------------------------------------- reader

TSQLConnectionMetadataFiredac::TSQLConnectionMetadataFiredac() = default;
TSQLConnectionMetadataFiredac::~TSQLConnectionMetadataFiredac() = default;

// Drops any owned connection and borrows the native one. Any other connection type, or null,
// leaves no connection: Checked then throws and GetRDBMSKind answers 0.
void TSQLConnectionMetadataFiredac::BindConnection(TrdbmsConnection *aConnection) {
  fOwnsConnection = false;
  fOwnedConnection.reset();
  auto *native = dynamic_cast<TrdbmsConnectionFireDac *>(aConnection);
  fFDConnection = native ? native->GetConnection() : nullptr;
}

// The reader owns this connection until the next BindConnection.
void TSQLConnectionMetadataFiredac::BindConnection(std::unique_ptr<dbc::Connection> aConnection) {
  fOwnedConnection = std::move(aConnection);
  fFDConnection = fOwnedConnection.get();
  fOwnsConnection = true;
}

dbc::Connection &TSQLConnectionMetadataFiredac::Checked() const {
  if (!fFDConnection) throw dbc::Exception("The metadata reader has no connection");
  return *fFDConnection;
}

// Answers 0 instead of throwing when there is no connection. The state variant of miSchemaObjects
// treats 0 as nothing to list.
int TSQLConnectionMetadataFiredac::GetRDBMSKind() { return fFDConnection ? fFDConnection->rdbms_kind() : 0; }

QString TSQLConnectionMetadataFiredac::CurrentSchema() {
  if (!fFDConnection) return {};
  // MySQL's schemas are its databases: the current one is where unqualified names go.
  if (fFDConnection->rdbms_kind() == kMySQL) {
    dbc::Query query(*fFDConnection);
    // coalesce makes "no database selected" come back as an empty string instead of NULL.
    query.set_sql("select coalesce(database(), '')");
    query.open();
    const dbc::Dataset rows = query.take_dataset();
    return rows.row_count() > 0 ? QString::fromStdString(rows.as_string(0, 0)) : QString();
  }
  return QString::fromStdString(fFDConnection->current_schema());
}

// For Oracle the schema and object names are upper-cased by AsciiUpper, so "emp" is sent as "EMP".
// The known-object list is passed through unchanged.
dbc::Dataset TSQLConnectionMetadataFiredac::CreateMetaInfoQuery(dbc::MetaInfoKind aKind, dbc::TableKinds aTableKinds,
                                                                dbc::ObjectScopes aScopes, const QString &aSchemaName,
                                                                const QString &aBaseObjectName,
                                                                const QString &aObjectName,
                                                                std::optional<std::vector<std::string>> aKnownObjects) {
  dbc::Connection &connection = Checked();
  // Oracle keeps unquoted names in upper case.
  const bool upper = connection.rdbms_kind() == kOracle;
  const auto name = [upper](const QString &aName) { return (upper ? AsciiUpper(aName) : aName).toStdString(); };
  dbc::MetaInfoRequest request;
  request.kind = aKind;
  request.table_kinds = aTableKinds;
  request.scopes = aScopes;
  request.schema = name(aSchemaName);
  request.base_object = name(aBaseObjectName);
  request.object = name(aObjectName);
  request.known_objects = std::move(aKnownObjects);
  return dbc::meta_info(connection, request);
}

// When the server lists no schemas, a single "*" is reported. Names are lower-cased with
// AsciiLowerCase for every engine except Oracle.
void TSQLConnectionMetadataFiredac::miSchemas(const TProcedureOfSchemaName &aProc) {
  dbc::Dataset rows = CreateMetaInfoQuery(dbc::MetaInfoKind::mkSchemas, {}, {dbc::ObjectScope::osMy}, {}, {}, {});
  dbc::sort_rows(rows, "SCHEMA_NAME");
  if (rows.row_count() == 0) {
    aProc(QStringLiteral("*"));
    return;
  }
  const bool keepCase = GetRDBMSKind() == kOracle;
  for (std::int64_t row = 0; row < rows.row_count(); ++row) {
    const QString name = Text(rows, row, "SCHEMA_NAME");
    aProc(keepCase ? name : AsciiLowerCase(name));
  }
}

// Handles tables, views, sequences and packages. Every other kind, triggers included, returns
// without calling back.
void TSQLConnectionMetadataFiredac::miSchemaObjects(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                                    TRDBMSParameterObjectKind aObjectKind,
                                                    const TProcedureOfSchemaObjectName &aProc) {
  using K = TRDBMSParameterObjectKind;
  dbc::MetaInfoKind kind;
  dbc::TableKinds tableKinds;
  const char *order;
  switch (aObjectKind) {
    case K::okSQLTable:
      kind = dbc::MetaInfoKind::mkTables, tableKinds = {dbc::TableKind::tkTable}, order = "SCHEMA_NAME;TABLE_NAME";
      break;
    case K::okSQLView:
      kind = dbc::MetaInfoKind::mkTables, tableKinds = {dbc::TableKind::tkView}, order = "SCHEMA_NAME;TABLE_NAME";
      break;
    case K::okSQLSequence:
      kind = dbc::MetaInfoKind::mkGenerators, order = "SCHEMA_NAME;GENERATOR_NAME";
      break;
    case K::okSQLPackage:
      kind = dbc::MetaInfoKind::mkPackages, order = "SCHEMA_NAME;PACKAGE_NAME";
      break;
    default:
      return;
  }
  dbc::Dataset rows = CreateMetaInfoQuery(kind, tableKinds, ScopesOf(aScopeKind), aSchemaName, {}, {});
  dbc::sort_rows(rows, order);

  // Puts back the previous fViewColumns when the function exits, also through an exception from
  // aProc. A view walk started from a callback therefore restores the outer walk's prefetch.
  struct Restore {
    ViewColumns &Slot;
    ViewColumns Saved;
    ~Restore() { Slot = std::move(Saved); }
  };
  std::optional<Restore> restore;
  // The view columns are prefetched only when there are views to walk.
  if (aObjectKind == K::okSQLView && rows.row_count() > 0) {
    // One statement for the columns of every view, instead of one per view.
    ViewColumns views;
    views.Active = true;
    views.SchemaName = aSchemaName;
    views.ScopeKind = aScopeKind;
    // The view list just read names the views, so that no catalog tells them from tables again.
    std::vector<std::string> viewNames;
    viewNames.reserve(static_cast<std::size_t>(rows.row_count()));
    const int name = rows.field_index("TABLE_NAME");
    for (std::int64_t row = 0; row < rows.row_count(); ++row) viewNames.push_back(rows.as_string(row, name));
    views.Rows = CreateMetaInfoQuery(dbc::MetaInfoKind::mkTableFields, {dbc::TableKind::tkView},
                                     ScopesOf(aScopeKind), aSchemaName, {}, {}, std::move(viewNames));
    dbc::sort_rows(views.Rows, "TABLE_NAME;COLUMN_POSITION");
    const int table = views.Rows.field_index("TABLE_NAME");
    // Maps each view name, as the server returns it, to its row numbers, kept in COLUMN_POSITION
    // order.
    for (std::int64_t row = 0; row < views.Rows.row_count(); ++row)
      views.RowsOfView[views.Rows.as_string(row, table)].push_back(row);
    // The old value is moved into restore before the new one is installed, so nothing is lost.
    restore.emplace(fViewColumns, std::move(fViewColumns));
    fViewColumns = std::move(views);
  }
  // The object name is read from field position 3, not by name. The callbacks run while the
  // prefetch is installed.
  for (std::int64_t row = 0; row < rows.row_count(); ++row) aProc(TextAt(rows, row, 3));
}

// Only Oracle and SQL Server have their own text; other kinds get an empty string. %1 is the list
// of object types and %2 an extra filter. For Oracle the system scope adds "and 1=0", which
// returns no rows; for SQL Server it keeps only is_ms_shipped objects. PROC_TYPE 0 and 1 are the
// values that miSchemaObjects filters on.
QString TSQLConnectionMetadataFiredac::ProcedureListSQL(int aRDBMSKind, bool aSystemScope, bool aProcedures,
                                                        bool aFunctions) {
  QString types;
  QString extra;
  QString text;
  if (aRDBMSKind == kOracle) {
    if (aProcedures) types += QStringLiteral("'PROCEDURE'");
    if (aFunctions) types += (types.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("'FUNCTION'");
    if (aSystemScope) extra = QStringLiteral("and 1=0");
    text = QStringLiteral(
        "select ao.OWNER as SCHEMA_NAME ,        ao.OBJECT_NAME as PROC_NAME,        case ao.OBJECT_TYPE           "
        "when 'FUNCTION' then 1           when 'PROCEDURE' then 0        end as PROC_TYPE,        0 as PROC_STYPE,"
        "        case ao.STATUS           when 'VALID' then 1           when 'INVALID' then 2           else 0        "
        "end PROC_STATE  from all_objects ao  where ao.OBJECT_TYPE in (%1)    and ao.OWNER = :SCHEMA    %2  order by "
        "1, 2 ");
  } else if (aRDBMSKind == kMSSQL) {
    if (aProcedures) types += QStringLiteral("'P' , 'PC', 'X'");
    if (aFunctions)
      types += (types.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("'FN', 'FS', 'FT', 'IF', 'TF','AF'");
    if (aSystemScope) extra = QStringLiteral("and is_ms_shipped = 1");
    text = QStringLiteral(
        "select schema_name(o.schema_id) SCHEMA_NAME,  o.name PROC_NAME,  case    when o.type in ('P' , 'PC', 'X') "
        "then 0     when o.type in ('FN', 'FS', 'FT', 'IF', 'TF','AF') then 1    end as PROC_TYPE,    0 as "
        "PROC_STYPE,   0 PROC_STATE from sys.all_objects o   where o.type in (%1)    and o.schema_id = SCHEMA_ID( "
        ":SCHEMA )    %2  order by 1,2 ");
  } else {
    return {};
  }
  // Only the constant lists above go into the text; the schema is bound.
  return text.arg(types, extra);
}

// The schema is passed as the SCHEMA parameter, never spliced into the text.
dbc::Dataset TSQLConnectionMetadataFiredac::CreateProcedureListQuery(const QString &aSchemaName,
                                                                     TRDBMSScopeKind aScopeKind,
                                                                     TRDBMSParameterObjectKind aObjectKind) {
  dbc::Connection &connection = Checked();
  dbc::CatalogStatement statement;
  statement.sql = ProcedureListSQL(connection.rdbms_kind(), aScopeKind == TRDBMSScopeKind::skSystem,
                                   aObjectKind == TRDBMSParameterObjectKind::okSQLProcedure,
                                   aObjectKind == TRDBMSParameterObjectKind::okSQLFunction)
                      .toStdString();
  statement.params = {{"SCHEMA", aSchemaName.toStdString()}};
  return dbc::run_catalog_query(connection, statement);
}

// Oracle and SQL Server use their own list, with a real state; other engines use mkProcs, and
// every entry gets osNotSupported. Rows are kept by PROC_TYPE: 0 for a procedure walk, 1 for a
// function walk.
void TSQLConnectionMetadataFiredac::miSchemaObjects(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                                    TRDBMSParameterObjectKind aObjectKind,
                                                    const TProcedureOfSchemaObjectNameState &aProc) {
  const int kind = GetRDBMSKind();
  if (kind == 0) return;
  dbc::Dataset rows;
  const bool ownList = kind == kOracle || kind == kMSSQL;
  if (ownList) {
    rows = CreateProcedureListQuery(aSchemaName, aScopeKind, aObjectKind);
  } else {
    rows = CreateMetaInfoQuery(dbc::MetaInfoKind::mkProcs, {}, ScopesOf(aScopeKind), aSchemaName, {}, {});
    dbc::sort_rows(rows, "SCHEMA_NAME;PROC_TYPE;PROC_NAME");
  }
  for (std::int64_t row = 0; row < rows.row_count(); ++row) {
    const auto state =
        ownList ? static_cast<TRDBMSParameterObjectState>(Int(rows, row, "PROC_STATE"))
                : TRDBMSParameterObjectState::osNotSupported;
    const std::int32_t type = Int(rows, row, "PROC_TYPE");
    if ((aObjectKind == TRDBMSParameterObjectKind::okSQLProcedure && type == 0) ||
        (aObjectKind == TRDBMSParameterObjectKind::okSQLFunction && type == 1))
      aProc(Text(rows, row, "PROC_NAME"), state);
  }
}

// Reads defaults by field position: 0 the column name, 1 the default, 2 the running number, 3 the
// database for MySQL. Any std::exception gives an empty map. SQL Server "((0))" becomes "0";
// Firebird "DEFAULT 0" becomes "0", mid(7) dropping the seven letters of the keyword.
std::unordered_map<QString, TSQLConnectionMetadataFiredac::ColumnDefault>
TSQLConnectionMetadataFiredac::ReadColumnDefaults(const QString &aSchemaName, const QString &aTableName) {
  std::unordered_map<QString, ColumnDefault> defaults;
  try {
    const dbc::CatalogStatement statement = dbc::catalog_statement(
        GetRDBMSKind(), "column_defaults",
        {{"SchemaName", aSchemaName.toStdString()}, {"TableName", aTableName.toStdString()}});
    const dbc::Dataset rows = dbc::run_catalog_query(Checked(), statement);
    for (std::int64_t row = 0; row < rows.row_count(); ++row) {
      QString value = TextAt(rows, row, 1).trimmed();
      // SQL Server keeps a default in parentheses, Firebird with its keyword in front.
      if (GetRDBMSKind() == kMSSQL) value = StripEnclosing(value, QLatin1Char('('), QLatin1Char(')'));
      if (GetRDBMSKind() == kFirebird && value.startsWith(QLatin1String("default"), Qt::CaseInsensitive))
        value = value.mid(7).trimmed();
      if (GetRDBMSKind() == kMySQL) value = MySQLDefaultInOwnDatabase(value, TextAt(rows, row, 3));
      defaults[TextAt(rows, row, 0)] = {value, TextAt(rows, row, 2)};
    }
  } catch (const std::exception &) {
    // Defaults that cannot be read leave the values empty; the columns are still reported.
    defaults.clear();
  }
  return defaults;
}

// Reports the rows in aRowNumbers order. The description joins name, type name, size and attribute
// text as "name (typesizeattrs)". Columns without a default or auto-increment get an empty Value
// and RunningNumber.
void TSQLConnectionMetadataFiredac::ReportColumns(const dbc::Dataset &aRows,
                                                  const std::vector<std::int64_t> &aRowNumbers,
                                                  const QString &aSchemaName, const QString &aObjectName,
                                                  const TProcedureOfSchemaObjectColumn &aProc) {
  // Read with one statement, once the first column that has a default or numbers
  // itself comes by: most columns have neither.
  std::optional<std::unordered_map<QString, ColumnDefault>> defaults;
  for (std::int64_t row : aRowNumbers) {
    const std::int32_t attributes = Int(aRows, row, "COLUMN_ATTRIBUTES");
    const bool autoInc = Bit(attributes, dbc::ColumnAttribute::caAutoInc);
    const bool notNull = !Bit(attributes, dbc::ColumnAttribute::caAllowNull);
    const bool hasDefault = Bit(attributes, dbc::ColumnAttribute::caDefault);
    const bool blob = Bit(attributes, dbc::ColumnAttribute::caBlobData);
    const QString fmtAttributes = FormatColumnAttributes(autoInc, notNull, hasDefault, blob);
    const std::int32_t dataType = Int(aRows, row, "COLUMN_DATATYPE");
    const std::int32_t precision = Int(aRows, row, "COLUMN_PRECISION");
    const std::int32_t scale = Int(aRows, row, "COLUMN_SCALE");
    const std::int32_t length = Int(aRows, row, "COLUMN_LENGTH");
    const QString size = FormatColumnSize(dataType, precision, scale, length);
    const QString columnName = Text(aRows, row, "COLUMN_NAME");
    const QString typeName = Text(aRows, row, "COLUMN_TYPENAME");
    const QString description = QStringLiteral("%1 (%2%3%4)").arg(columnName, typeName, size, fmtAttributes);
    ColumnDefault columnDefault;
    if (hasDefault || autoInc) {
      // The defaults are read at most once in each call, and only when some column needs them.
      if (!defaults) defaults = ReadColumnDefaults(aSchemaName, aObjectName);
      if (const auto found = defaults->find(columnName); found != defaults->end()) columnDefault = found->second;
    }
    aProc(aSchemaName, aObjectName, columnName, typeName, dataType, precision, scale, length, columnDefault.Value,
          description, fmtAttributes, size, autoInc, notNull, hasDefault, blob, columnDefault.RunningNumber);
  }
}

// The prefetch is used only when it is active and matches both the schema and the scope. For
// Oracle the key is upper-cased to match the server's names. A view missing from the prefetch
// reports no columns and causes no query.
void TSQLConnectionMetadataFiredac::miSchemaObjectColumns(const QString &aSchemaName, TRDBMSScopeKind aScopeKind,
                                                          TRDBMSParameterObjectKind aObjectKind,
                                                          const QString &aObjectName,
                                                          const TProcedureOfSchemaObjectColumn &aProc) {
  dbc::TableKinds tableKinds;
  if (!TableOrView(aObjectKind, tableKinds)) return;
  if (aObjectKind == TRDBMSParameterObjectKind::okSQLView && fViewColumns.Active &&
      fViewColumns.SchemaName == aSchemaName && fViewColumns.ScopeKind == aScopeKind) {
    const QString key = GetRDBMSKind() == kOracle ? AsciiUpper(aObjectName) : aObjectName;
    const auto found = fViewColumns.RowsOfView.find(key.toStdString());
    // Copies: a callback may start another walk that replaces the prefetched rows.
    const dbc::Dataset rows = fViewColumns.Rows;
    const std::vector<std::int64_t> numbers =
        found == fViewColumns.RowsOfView.end() ? std::vector<std::int64_t>() : found->second;
    ReportColumns(rows, numbers, aSchemaName, aObjectName, aProc);
    return;
  }
  dbc::Dataset rows = CreateMetaInfoQuery(dbc::MetaInfoKind::mkTableFields, tableKinds, ScopesOf(aScopeKind),
                                          aSchemaName, {}, aObjectName);
  dbc::sort_rows(rows, "COLUMN_POSITION");
  std::vector<std::int64_t> numbers(static_cast<std::size_t>(rows.row_count()));
  // The fresh query's rows are reported in full, in sorted order 0 to n-1.
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<std::int64_t>(i);
  ReportColumns(rows, numbers, aSchemaName, aObjectName, aProc);
}

// The scope kind is ignored and no scopes are sent. INDEX_TYPE is cast straight to
// TRDBMSIndexKind.
void TSQLConnectionMetadataFiredac::miSchemaObjectAllIndexes(const QString &aSchemaName, TRDBMSScopeKind,
                                                             TRDBMSParameterObjectKind aObjectKind,
                                                             const QString &aObjectName,
                                                             const TProcedureOfSchemaObjectIndex &aProc) {
  dbc::TableKinds tableKinds;
  if (!TableOrView(aObjectKind, tableKinds)) return;
  dbc::Dataset rows =
      CreateMetaInfoQuery(dbc::MetaInfoKind::mkIndexes, tableKinds, {}, aSchemaName, {}, aObjectName);
  dbc::sort_rows(rows, "INDEX_NAME");
  for (std::int64_t row = 0; row < rows.row_count(); ++row)
    aProc(aSchemaName, aObjectName, Text(rows, row, "INDEX_NAME"), Text(rows, row, "CONSTRAINT_NAME"),
          static_cast<TRDBMSIndexKind>(Int(rows, row, "INDEX_TYPE")));
}

// A primary-key request uses mkPrimaryKey, anything else mkIndexes. Rows of another type are
// dropped.
void TSQLConnectionMetadataFiredac::miSchemaObjectIndexes(const QString &aSchemaName, TRDBMSScopeKind,
                                                          TRDBMSParameterObjectKind aObjectKind,
                                                          TRDBMSIndexKind aIndexKind, const QString &aObjectName,
                                                          const TProcedureOfSchemaObjectIndex &aProc) {
  dbc::TableKinds tableKinds;
  if (!TableOrView(aObjectKind, tableKinds)) return;
  const auto kind = aIndexKind == TRDBMSIndexKind::xkPrimaryKey ? dbc::MetaInfoKind::mkPrimaryKey
                                                                 : dbc::MetaInfoKind::mkIndexes;
  dbc::Dataset rows = CreateMetaInfoQuery(kind, tableKinds, {}, aSchemaName, {}, aObjectName);
  dbc::sort_rows(rows, "INDEX_NAME");
  for (std::int64_t row = 0; row < rows.row_count(); ++row) {
    const auto type = static_cast<TRDBMSIndexKind>(Int(rows, row, "INDEX_TYPE"));
    if (type == aIndexKind)
      aProc(aSchemaName, aObjectName, Text(rows, row, "INDEX_NAME"), Text(rows, row, "CONSTRAINT_NAME"), type);
  }
}

// The table goes in as the base object and the index as the object.
void TSQLConnectionMetadataFiredac::miSchemaObjectIndexColumns(const QString &aSchemaName, TRDBMSScopeKind,
                                                               TRDBMSParameterObjectKind aObjectKind,
                                                               TRDBMSIndexKind aIndexKind, const QString &aObjectName,
                                                               const QString &aIndexName,
                                                               const TProcedureOfSchemaObjectIndexColumn &aProc) {
  dbc::TableKinds tableKinds;
  if (!TableOrView(aObjectKind, tableKinds)) return;
  const auto kind = aIndexKind == TRDBMSIndexKind::xkPrimaryKey ? dbc::MetaInfoKind::mkPrimaryKeyFields
                                                                 : dbc::MetaInfoKind::mkIndexFields;
  dbc::Dataset rows = CreateMetaInfoQuery(kind, tableKinds, {}, aSchemaName, aObjectName, aIndexName);
  dbc::sort_rows(rows, "COLUMN_POSITION");
  for (std::int64_t row = 0; row < rows.row_count(); ++row)
    aProc(aSchemaName, aObjectName, Text(rows, row, "INDEX_NAME"), Text(rows, row, "COLUMN_NAME"),
          Int(rows, row, "COLUMN_POSITION"), Text(rows, row, "SORT_ORDER"), Text(rows, row, "FILTER"));
}

// Rows are sorted by kind: a row with INDEX_NAME is an index, a row with no COLUMN_NAME is the
// table (the last such row wins), and any other row is a column. Only a NotSupported error from
// building the statement is caught; errors from running it reach the caller. Callbacks come at the
// end, in this order: columns, indexes, table.
void TSQLConnectionMetadataFiredac::miSchemaObjectDDLDetails(const QString &aSchemaName, const QString &aObjectName,
                                                            const TProcedureOfSchemaObjectColumnDDL &aColumn,
                                                            const TProcedureOfSchemaObjectIndexDDL &aIndex,
                                                            const TProcedureOfSchemaObjectTableDDL &aTable) {
  dbc::CatalogStatement statement;
  try {
    statement = dbc::catalog_statement(GetRDBMSKind(), "table_details",
                                       {{"SchemaName", aSchemaName.toStdString()},
                                        {"TableName", aObjectName.toStdString()}});
  } catch (const dbc::NotSupported &) {
    return;  // an engine without the statement has nothing to add
  }
  const dbc::Dataset rows = dbc::run_catalog_query(Checked(), statement);
  std::vector<std::pair<QString, TRDBMSColumnDDL>> columns;
  std::vector<std::pair<QString, TRDBMSIndexDDL>> indexes;
  std::optional<TRDBMSTableDDL> table;
  bool periodChecks = false;
  std::unordered_map<QString, QString> sequenceDefaults;  // column name, default that may name a sequence
  for (std::int64_t row = 0; row < rows.row_count(); ++row) {
    const QString index = Text(rows, row, "INDEX_NAME");
    const QString column = Text(rows, row, "COLUMN_NAME");
    if (!index.isEmpty()) {
      TRDBMSIndexDDL ddl;
      ddl.KeyKind = Text(rows, row, "KEY_KIND");
      ddl.KeyDefinition = Text(rows, row, "KEY_DEFINITION");
      ddl.IndexType = Text(rows, row, "INDEX_TYPE");
      ddl.Definition = Text(rows, row, "INDEX_DEFINITION").trimmed();
      // "20,0,5": one length a column, in key order
      const QString lengths = Text(rows, row, "PREFIX_LENGTHS");
      // "20,0,5" gives [20, 0, 5]; a part that is not a number gives 0 through toInt.
      if (!lengths.isEmpty())
        for (const QString &length : lengths.split(u',')) ddl.PrefixLengths.append(length.trimmed().toInt());
      indexes.emplace_back(index, ddl);
      continue;
    }
    if (column.isEmpty()) {
      TRDBMSTableDDL ddl;
      ddl.Kind = Text(rows, row, "TABLE_KIND");
      ddl.OnCommit = Text(rows, row, "ON_COMMIT");
      periodChecks = Int(rows, row, "PERIOD_CHECKS") > 0;
      table = ddl;
      continue;
    }
    TRDBMSColumnDDL ddl;
    ddl.TypeText = Text(rows, row, "TYPE_TEXT");
    ddl.ArrayDimensions = Text(rows, row, "ARRAY_DIMENSIONS");
    ddl.GeneratedExpression = Text(rows, row, "GENERATED_EXPRESSION").trimmed();
    ddl.GeneratedStored = Text(rows, row, "GENERATED_KIND") == QLatin1String("S");
    ddl.IdentityOptions = Text(rows, row, "IDENTITY_OPTIONS").trimmed();
    if (const QString sequence = Text(rows, row, "DEFAULT_SEQUENCE"); !sequence.isEmpty())
      ddl.DefaultSequences.append({sequence, Text(rows, row, "SEQUENCE_OPTIONS")});
    ddl.CharacterSet = Text(rows, row, "CHARACTER_SET_NAME");
    ddl.Collation = Text(rows, row, "COLLATION_NAME");
    ddl.RowPeriod = Text(rows, row, "ROW_PERIOD");
    const TMySQLColumnExtra extra = ParseMySQLColumnExtra(Text(rows, row, "COLUMN_EXTRA"));
    ddl.OnUpdate = extra.OnUpdate;
    ddl.Invisible = extra.Invisible;
    ddl.WithoutSystemVersioning = extra.WithoutSystemVersioning;
    if (const QString sequence = Text(rows, row, "SEQUENCE_DEFAULT"); !sequence.isEmpty())
      sequenceDefaults[column] = sequence;
    columns.emplace_back(column, ddl);
  }
  // The extra MySQL reads run only when needed. An empty or "*" schema resolves to the current
  // database.
  if (GetRDBMSKind() == kMySQL && (!sequenceDefaults.empty() || (periodChecks && table))) {
    const QString database =
        aSchemaName.isEmpty() || aSchemaName == QLatin1String("*") ? CurrentSchema() : aSchemaName;
    for (auto &[column, ddl] : columns)
      if (const auto found = sequenceDefaults.find(column); found != sequenceDefaults.end())
        ReadMySQLDefaultSequences(database, found->second, ddl);
    if (periodChecks && table) ReadMySQLPeriods(database, aObjectName, *table, indexes);
  }
  // Runs for every MySQL table, with aSchemaName as it was given rather than the resolved
  // database.
  if (GetRDBMSKind() == kMySQL) ReadMySQLIgnoredIndexes(aSchemaName, aObjectName, indexes);
  for (const auto &[column, ddl] : columns) aColumn(column, ddl);
  for (const auto &[index, ddl] : indexes) aIndex(index, ddl);
  // A table row equal to a default-constructed TRDBMSTableDDL is not reported.
  if (table && *table != TRDBMSTableDDL()) aTable(*table);
}

// Each sequence named in the default is written bare when it lies in the table's database, and
// qualified with its database otherwise. A name already listed is skipped. Unless the sequence's
// select returns exactly one row, Options stays empty. Example: values 1, 1, 100, 1, cache 1000,
// cycle 0 give "start with 1 minvalue 1 maxvalue 100 increment by 1 cache 1000 nocycle".
void TSQLConnectionMetadataFiredac::ReadMySQLDefaultSequences(const QString &aDatabase, const QString &aDefault,
                                                              TRDBMSColumnDDL &aDDL) {
  for (const QStringList &name : MySQLDefaultSequences(aDefault)) {
    const QString sequence = MySQLQuotedName(name.last());
    const QString database = name.size() > 1 ? name.first() : aDatabase;
    // A sequence of the table's own database is named as the default names it now
    // (MySQLDefaultInOwnDatabase): in the database the script runs in.
    TRDBMSColumnDDL::Sequence use{database == aDatabase ? sequence : MySQLQuotedName(database) + u'.' + sequence, {}};
    if (std::any_of(aDDL.DefaultSequences.cbegin(), aDDL.DefaultSequences.cend(),
                    [&](const TRDBMSColumnDDL::Sequence &aKnown) { return aKnown.Name == use.Name; }))
      continue;
    // A sequence keeps its options in its one row, which no catalog view shows.
    dbc::Query query(Checked());
    query.set_sql(("select start_value, minimum_value, maximum_value, increment, cache_size, cycle_option from " +
                   MySQLQuotedName(database) + u'.' + sequence)
                      .toStdString());
    query.open();
    const dbc::Dataset row = query.take_dataset();
    if (row.row_count() == 1) {
      const auto value = [&](const char *aField) { return Text(row, 0, aField); };
      use.Options = QStringLiteral("start with %1 minvalue %2 maxvalue %3 increment by %4 %5 %6")
                        .arg(value("start_value"), value("minimum_value"), value("maximum_value"), value("increment"),
                             Int(row, 0, "cache_size") > 0 ? QStringLiteral("cache ") + value("cache_size")
                                                           : QStringLiteral("nocache"),
                             Int(row, 0, "cycle_option") != 0 ? QStringLiteral("cycle") : QStringLiteral("nocycle"));
    }
    aDDL.DefaultSequences.append(use);
  }
}

// Index names come from field 0. A name not yet listed is added with default DDL, then every
// matched entry is marked Ignored.
void TSQLConnectionMetadataFiredac::ReadMySQLIgnoredIndexes(const QString &aSchemaName, const QString &aTableName,
                                                            std::vector<std::pair<QString, TRDBMSIndexDDL>> &aIndexes) {
  // MariaDB tells ignored indexes from 10.6 on.
  if (!dbc::mariadb_at_least(Checked().server_version(), 10, 6)) return;
  const dbc::Dataset rows = dbc::run_catalog_query(
      Checked(), dbc::catalog_statement(GetRDBMSKind(), "ignored_indexes",
                                        {{"SchemaName", aSchemaName.toStdString()},
                                         {"TableName", aTableName.toStdString()}}));
  for (std::int64_t row = 0; row < rows.row_count(); ++row) {
    const QString key = TextAt(rows, row, 0);
    auto found = std::find_if(aIndexes.begin(), aIndexes.end(), [&](const auto &aIndex) { return aIndex.first == key; });
    if (found == aIndexes.end()) found = aIndexes.insert(aIndexes.end(), {key, TRDBMSIndexDDL()});
    found->second.Ignored = true;
  }
}

// Needs exactly one row with at least two fields; the CREATE TABLE text is field 1. The periods
// replace aTable.Periods. Keys are matched by name, the primary key as PRIMARY, and are added when
// missing.
void TSQLConnectionMetadataFiredac::ReadMySQLPeriods(const QString &aDatabase, const QString &aTableName,
                                                     TRDBMSTableDDL &aTable,
                                                     std::vector<std::pair<QString, TRDBMSIndexDDL>> &aIndexes) {
  dbc::Query query(Checked());
  query.set_sql(("show create table " + MySQLQuotedName(aDatabase) + u'.' + MySQLQuotedName(aTableName))
                    .toStdString());
  query.open();
  const dbc::Dataset rows = query.take_dataset();
  if (rows.row_count() != 1 || rows.field_count() < 2) return;
  const TMySQLPeriods periods = ParseMySQLPeriods(TextAt(rows, 0, 1));
  aTable.Periods = periods.Periods;
  for (const auto &[key, period] : periods.KeysWithoutOverlaps) {
    auto found = std::find_if(aIndexes.begin(), aIndexes.end(), [&](const auto &aIndex) { return aIndex.first == key; });
    if (found == aIndexes.end()) found = aIndexes.insert(aIndexes.end(), {key, TRDBMSIndexDDL()});
    found->second.WithoutOverlaps = period;
  }
}

// Any std::exception gives false. The source is read before SetListText, so a failed read leaves
// aScript as it was.
bool TSQLConnectionMetadataFiredac::SchemaGetCode_Procedure(const QString &aSchemaName, const QString &aObjectName,
                                                            QStringList &aScript) {
  try {
    const QString text = GetProcedureSource(Checked(), aSchemaName, aObjectName);
    SetListText(aScript, text);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

bool TSQLConnectionMetadataFiredac::SchemaGetCode_Function(const QString &aSchemaName, const QString &aObjectName,
                                                           QStringList &aScript) {
  try {
    const QString text = GetFunctionSource(Checked(), aSchemaName, aObjectName);
    SetListText(aScript, text);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

// Follows the same pattern as the procedure and function readers.
bool TSQLConnectionMetadataFiredac::SchemaGetCode_View(const QString &aSchemaName, const QString &aObjectName,
                                                       QStringList &aScript) {
  try {
    const QString text = GetViewSource(Checked(), aSchemaName, aObjectName);
    SetListText(aScript, text);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

// These three always answer false and leave aScript as it was.
bool TSQLConnectionMetadataFiredac::SchemaGetCode_Trigger(const QString &, const QString &, QStringList &) {
  return false;
}
bool TSQLConnectionMetadataFiredac::SchemaGetCode_Package(const QString &, const QString &, QStringList &) {
  return false;
}
bool TSQLConnectionMetadataFiredac::SchemaGetCode_Sequence(const QString &, const QString &, QStringList &) {
  return false;
}
