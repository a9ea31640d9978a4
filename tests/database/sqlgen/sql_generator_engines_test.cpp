// Generated SQL run on the real engines: the CREATE TABLE script of a fixture
// table rebuilds the same table, INSERT statements made from a result set
// reproduce its rows exactly, UPDATE and DELETE statements hit exactly the rows
// they name, names that need quoting run, and the forms the engines reject (or
// that lose data) are shown to fail where ours run.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "database/metadata/metadata_fixture.h"
#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.dataset.h"
#include "metadata/rdbms.metadata.h"
#include "sqlgen/rdbms.SQLGenerator.h"
#include "support/test_engines.h"
#include "support/test_names.h"
#include "support/test_servers.h"

// Readable failures: texts with their CR LF shown.
static void PrintTo(const QString &aText, std::ostream *aOut) {
  *aOut << ::testing::PrintToString(aText.toStdString());
}

namespace {

using P = TrdbmsCreateTablePart;

// Each token is replaced in turn, taking the tokens in the map's key order. The search resumes
// just after the inserted value, so a value that contains its own token is not expanded again. For
// example, with "{fx}" mapped to "zq_gen_42.fx", "drop table {fx}" becomes "drop table
// zq_gen_42.fx" in a single pass.
std::string Replace(std::string aText, const std::map<std::string, std::string> &aTokens) {
  for (const auto &[token, value] : aTokens) {
    for (std::size_t at = aText.find(token); at != std::string::npos; at = aText.find(token, at + value.size()))
      aText.replace(at, token.size(), value);
  }
  // An empty token map returns the text unchanged.
  return aText;
}

void Exec(dbc::Connection &aConnection, std::string aSql) {
  // Statements are run one by one, as the editor's query mode does after splitting.
  while (!aSql.empty() && (aSql.back() == ';' || aSql.back() == '\n' || aSql.back() == '\r' || aSql.back() == ' '))
    aSql.pop_back();
  // Text made only of separators, such as ";\r\n", stops here and runs no query. "drop x;\r\n" is
  // sent as "drop x".
  if (aSql.empty()) return;
  // Errors are not caught here. Try wraps Run and turns a dbc::Exception into false, while the
  // tests let any other failure escape and fail the test.
  dbc::Query q(aConnection);
  q.set_sql(aSql);
  q.execute();
}

// Runs a query whose named parameters are bound from (name, value) pairs as text. The whole result
// set goes to the caller through take_dataset, so it stays usable after the local query is gone.
dbc::Dataset Select(dbc::Connection &aConnection, const std::string &aSql,
                    const std::vector<std::pair<std::string, std::string>> &aParams = {}) {
  dbc::Query q(aConnection);
  q.set_sql(aSql);
  // Each name must appear in the SQL as :name, as :s and :t do in the catalog queries below.
  for (const auto &[name, value] : aParams) q.param_by_name(name).set(value);
  q.open();
  return q.take_dataset();
}

// A NULL cell becomes a null QString. Comparing with == does not tell it apart from an empty text.
QString Text(const dbc::Dataset &aData, std::int64_t aRow, const char *aField) {
  const int column = aData.field_index(aField);
  return aData.is_null(aRow, column) ? QString() : QString::fromStdString(aData.as_string(aRow, column));
}
// A NULL cell reads as 0, so a missing size or flag counts as zero in the readers.
std::int64_t Int(const dbc::Dataset &aData, std::int64_t aRow, const char *aField) {
  const int column = aData.field_index(aField);
  return aData.is_null(aRow, column) ? 0 : aData.as_int64(aRow, column);
}
// Only the texts "True", "1", "Y" and "YES", with that exact letter case, count as true. NULL and
// every other text read as false.
bool Flag(const dbc::Dataset &aData, std::int64_t aRow, const char *aField) {
  const int column = aData.field_index(aField);
  if (aData.is_null(aRow, column)) return false;
  const std::string text = aData.as_string(aRow, column);
  return text == "True" || text == "1" || text == "Y" || text == "YES";
}

// Fills a model table from the catalog the way the metadata reader reports it,
// sizes included (so that the generator's own size rules are what the test sees).
using TReadTable = std::function<void(dbc::Connection &, const QString &aSchema, const QString &aTable,
                                      TRDBMSTable &aInto, QStringList &aSignature)>;

// Adds a model column with the sizes the catalog reported. Attr_Default depends only on whether
// the default text is non-empty, so an empty default means the column has no default.
TRDBMSColumnProperties &AddColumn(TRDBMSTable &aTable, const QString &aName, const QString &aType, int aDataType,
                                  int aLength, int aPrecision, int aScale, bool aNotNull, const QString &aDefault) {
  TRDBMSColumnProperties &p = aTable.AddColumn(aName)->Properties();
  p.Typename = aType;
  p.DataType = aDataType;
  p.Length = aLength;
  p.Precision = aPrecision;
  p.Scale = aScale;
  p.Attr_NotNull = aNotNull;
  p.Attr_Default = !aDefault.isEmpty();
  p.DefaultValue = aDefault;
  // The numeric range 10 to 13 always gets "(p,s)", even when both are zero. For example, float8
  // maps to 11 in PgDataType and gets precision 53, giving "(53,0)". The range 23 to 25 gets
  // "(len)" only when the length is positive, so varchar(20) gives "(20)" and an unsized text
  // gives no size.
  if (aDataType >= 10 && aDataType <= 13)
    p.FmtColumnSize = QStringLiteral("(%1,%2)").arg(aPrecision).arg(aScale);
  else if (aDataType >= 23 && aDataType <= 25 && aLength > 0)
    p.FmtColumnSize = QStringLiteral("(%1)").arg(aLength);
  // The reference is returned so a caller can set further properties on the column it just added.
  return p;
}

// The new index moves into the table, which then owns it. The returned pointer is what the readers
// append columns to, and it stays valid while the table keeps the index.
TRDBMSIndexObject *AddIndex(TRDBMSTable &aTable, const QString &aName, TRDBMSIndexKind aKind) {
  auto index = std::make_unique<TRDBMSIndexObject>(aName);
  index->SetIndexKind(aKind);
  // A primary key goes into the PrimaryKey collection and every other kind into Indexes. The
  // counts the tests assert depend on this split.
  return aKind == TRDBMSIndexKind::xkPrimaryKey ? aTable.PrimaryKey().Add(std::move(index))
                                                 : aTable.Indexes().Add(std::move(index));
}

// Index lines of a signature: "ix|name|unique|col,col" (primary key: "pk|name|col,col").
// A key index named by Firebird itself (RDB$PRIMARY12) gets a new number when the key
// is made again, as it does in the engine's own extract.
void SignIndexes(const TRDBMSTable &aTable, QStringList &aSignature) {
  // The pattern is compiled once and shared by every call. It anchors the whole name, so only the
  // exact form RDB$PRIMARY followed by digits is renamed.
  static const QRegularExpression engineNamed(QStringLiteral("^RDB\\$PRIMARY[0-9]+$"));
  // Key lines come first, in the table's own order. A name such as RDB$PRIMARY12 becomes
  // RDB$PRIMARYn, so a key rebuilt under a new engine number still compares equal.
  for (const TRDBMSIndexObject *key : aTable.PrimaryKey())
    aSignature.append("pk|" + QString(key->ObjectName()).replace(engineNamed, QStringLiteral("RDB$PRIMARYn")) + "|" +
                      key->GetList().join(','));
  // Index lines are sorted so the order a catalog lists indexes in does not affect the comparison.
  // Each line also carries the index kind as its integer value.
  QStringList indexes;
  for (const TRDBMSIndexObject *index : aTable.Indexes())
    indexes.append("ix|" + index->ObjectName() + "|" + QString::number(static_cast<int>(index->IndexKind())) + "|" +
                   index->GetList().join(','));
  indexes.sort();
  aSignature += indexes;
}

// Maps PostgreSQL type names from pg_type.typname to the model's type numbers. varchar and bpchar
// share one number, and an unlisted name yields 0, which AddColumn gives no size.
int PgDataType(const QString &aType) {
  static const std::map<QString, int> types = {
      {"bool", 1},  {"int2", 3},  {"int4", 4},     {"int8", 5},  {"float4", 10}, {"float8", 11},   {"numeric", 15},
      {"date", 18}, {"time", 17}, {"timestamp", 19}, {"varchar", 24}, {"bpchar", 24}, {"text", 28}, {"bytea", 26}};
  auto it = types.find(aType);
  return it == types.end() ? 0 : it->second;
}

// Clear comes first, so reading into a table that already holds a model leaves nothing of the old
// one. The signature gets one line per column in column order, then the key and index lines from
// SignIndexes.
void ReadPostgres(dbc::Connection &c, const QString &aSchema, const QString &aTable, TRDBMSTable &aInto,
                  QStringList &aSignature) {
  // All three catalog queries bind :s and :t from these two pairs.
  const std::vector<std::pair<std::string, std::string>> names = {{"s", aSchema.toStdString()},
                                                                  {"t", aTable.toStdString()}};
  aInto.Clear();
  // attnum > 0 leaves out system columns and attisdropped leaves out dropped ones. Ordering by
  // attnum keeps the declared column order, and def is '' rather than NULL when there is no
  // default.
  dbc::Dataset columns = Select(
      c,
      "select a.attname as name, t.typname as typname, a.atttypmod as typmod, a.attnotnull as notnull, "
      "coalesce(pg_get_expr(d.adbin, d.adrelid), '') as def, format_type(a.atttypid, a.atttypmod) as fulltype "
      "from pg_attribute a join pg_class c on c.oid = a.attrelid join pg_namespace n on n.oid = c.relnamespace "
      "join pg_type t on t.oid = a.atttypid left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
      "where n.nspname = :s and c.relname = :t and a.attnum > 0 and not a.attisdropped order by a.attnum",
      names);
  for (std::int64_t r = 0; r < columns.row_count(); ++r) {
    const QString type = Text(columns, r, "typname");
    const int typmod = static_cast<int>(Int(columns, r, "typmod"));
    const int dataType = PgDataType(type);
    int length = 0, precision = 0, scale = 0;
    // atttypmod for varchar is the length plus 4, so varchar(20) reads typmod 24 and gets length
    // 20. An unsized column has typmod -1, and the >= 4 test leaves its length at 0.
    if (dataType == 24 && typmod >= 4) length = typmod - 4;
    // numeric packs its size as ((precision << 16) | scale) + 4. For numeric(12,4) the typmod is
    // 786440; subtracting 4 gives 786436, which splits into precision 12 and scale 4.
    if (dataType == 15 && typmod >= 4) {
      precision = ((typmod - 4) >> 16) & 0xffff;
      scale = (typmod - 4) & 0xffff;
    }
    // Float precisions are fixed rather than read from the catalog, so AddColumn writes "(53,0)"
    // and "(24,0)" for them.
    if (type == "float8") precision = 53;
    if (type == "float4") precision = 24;
    AddColumn(aInto, Text(columns, r, "name"), type, dataType, length, precision, scale, Flag(columns, r, "notnull"),
              Text(columns, r, "def"));
    // The signature uses format_type's own text, such as "numeric(12,4)", with the not-null text
    // and default expression. The comparison therefore sees what the engine reports, not the
    // model's numbers.
    aSignature.append(Text(columns, r, "name") + "|" + Text(columns, r, "fulltype") + "|" +
                      Text(columns, r, "notnull") + "|" + Text(columns, r, "def"));
  }
  // unnest with ordinality yields one row per key column together with its position, and ordering
  // by that position keeps the declared order, such as (id, line).
  dbc::Dataset key = Select(
      c,
      "select con.conname as name, a.attname as col from pg_constraint con join pg_class c on c.oid = con.conrelid "
      "join pg_namespace n on n.oid = c.relnamespace cross join lateral unnest(con.conkey) with ordinality k(num, ord) "
      "join pg_attribute a on a.attrelid = c.oid and a.attnum = k.num "
      "where con.contype = 'p' and n.nspname = :s and c.relname = :t order by k.ord",
      names);
  // The first row creates the key and every row, the first included, appends its column to that
  // key. A table without a key returns no rows and gets no key object.
  for (std::int64_t r = 0; r < key.row_count(); ++r) {
    if (r == 0) AddIndex(aInto, Text(key, r, "name"), TRDBMSIndexKind::xkPrimaryKey);
    aInto.PrimaryKey().First()->AddColumn(Text(key, r, "col"));
  }
  // generate_series runs over indnkeyatts only, giving one row per key column. pg_get_indexdef
  // with a column number returns that column's text. Excluding indisprimary leaves the key's own
  // index out.
  dbc::Dataset indexes = Select(
      c,
      "select ic.relname as name, i.indisunique as uniq, pg_get_indexdef(i.indexrelid, k.ord, true) as col "
      "from pg_index i join pg_class c on c.oid = i.indrelid join pg_namespace n on n.oid = c.relnamespace "
      "join pg_class ic on ic.oid = i.indexrelid cross join lateral generate_series(1, i.indnkeyatts::int) k(ord) "
      "where not i.indisprimary and n.nspname = :s and c.relname = :t order by ic.relname, k.ord",
      names);
  TRDBMSIndexObject *current = nullptr;
  for (std::int64_t r = 0; r < indexes.row_count(); ++r) {
    // Rows come sorted by index name and then position, so a change of name starts a new index.
    // The first row of each index decides whether it is unique.
    if (!current || current->ObjectName() != Text(indexes, r, "name"))
      current = AddIndex(aInto, Text(indexes, r, "name"),
                         Flag(indexes, r, "uniq") ? TRDBMSIndexKind::xkUnique : TRDBMSIndexKind::xkNonUnique);
    // The index definition quotes a column name that needs it; the model holds names.
    QString column = Text(indexes, r, "col");
    // For example, "my col" in quotes becomes my col, and a name written with doubled quotes
    // inside gets each pair collapsed to a single quote.
    if (column.size() > 1 && column.startsWith('"') && column.endsWith('"'))
      column = column.mid(1, column.size() - 2).replace("\"\"", "\"");
    current->AddColumn(column);
  }
  SignIndexes(aInto, aSignature);
}

// Maps the DATA_TYPE names of information_schema.COLUMNS to the model's numbers. char and varchar
// share one number, and any unlisted type gives 0.
int MyDataType(const QString &aType) {
  static const std::map<QString, int> types = {
      {"tinyint", 2},  {"smallint", 3}, {"int", 4},       {"bigint", 5},   {"float", 10},    {"double", 11},
      {"decimal", 15}, {"date", 18},    {"time", 17},     {"datetime", 16}, {"varchar", 24}, {"char", 24},
      {"varbinary", 25}, {"text", 28},  {"blob", 26}};
  auto it = types.find(aType);
  return it == types.end() ? 0 : it->second;
}

// The schema argument is not used. database() limits both queries to the connection's current
// database, which is where the test tables live.
void ReadMaria(dbc::Connection &c, const QString &, const QString &aTable, TRDBMSTable &aInto,
               QStringList &aSignature) {
  // Only :t is bound, because the schema comes from database().
  const std::vector<std::pair<std::string, std::string>> names = {{"t", aTable.toStdString()}};
  aInto.Clear();
  dbc::Dataset columns = Select(
      c,
      "select COLUMN_NAME as name, DATA_TYPE as type, coalesce(CHARACTER_MAXIMUM_LENGTH, 0) as len, "
      "coalesce(NUMERIC_PRECISION, 0) as prec, coalesce(NUMERIC_SCALE, 0) as scale, IS_NULLABLE as nullable, "
      "COLUMN_DEFAULT as def, COLUMN_TYPE as fulltype from information_schema.COLUMNS "
      "where TABLE_SCHEMA = database() and TABLE_NAME = :t order by ORDINAL_POSITION",
      names);
  for (std::int64_t r = 0; r < columns.row_count(); ++r) {
    const QString type = Text(columns, r, "type");
    QString def = Text(columns, r, "def");
    if (def == "NULL") def.clear();  // MariaDB's text for "no default" of a nullable column
    // IS_NULLABLE holds "YES" or "NO", and only "NO" makes the column not-null.
    const bool notNull = Text(columns, r, "nullable") == "NO";
    AddColumn(aInto, Text(columns, r, "name"), type, MyDataType(type), static_cast<int>(Int(columns, r, "len")),
              static_cast<int>(Int(columns, r, "prec")), static_cast<int>(Int(columns, r, "scale")), notNull, def);
    // The not-null flag is written as "1" or "0" beside COLUMN_TYPE, such as "decimal(12,4)". A
    // default that was cleared above signs as empty.
    aSignature.append(Text(columns, r, "name") + "|" + Text(columns, r, "fulltype") + "|" +
                      QString::number(notNull) + "|" + def);
  }
  // STATISTICS has one row per index column, the key's included. Ordering by INDEX_NAME and
  // SEQ_IN_INDEX keeps the rows of one index together and in order.
  dbc::Dataset indexes = Select(c,
                                "select INDEX_NAME as name, NON_UNIQUE as nonunique, COLUMN_NAME as col "
                                "from information_schema.STATISTICS where TABLE_SCHEMA = database() "
                                "and TABLE_NAME = :t order by INDEX_NAME, SEQ_IN_INDEX",
                                names);
  TRDBMSIndexObject *current = nullptr;
  for (std::int64_t r = 0; r < indexes.row_count(); ++r) {
    const QString name = Text(indexes, r, "name");
    if (!current || current->ObjectName() != name) {
      // The index named PRIMARY is the key. For any other index, NON_UNIQUE of 1 makes it
      // non-unique and 0 makes it unique.
      const TRDBMSIndexKind kind = name == "PRIMARY"         ? TRDBMSIndexKind::xkPrimaryKey
                                   : Int(indexes, r, "nonunique") ? TRDBMSIndexKind::xkNonUnique
                                                                  : TRDBMSIndexKind::xkUnique;
      current = AddIndex(aInto, name, kind);
    }
    current->AddColumn(Text(indexes, r, "col"));
  }
  SignIndexes(aInto, aSignature);
}

// The schema argument is not used, since Firebird tables have no schema. Names are compared as the
// catalog stores them, so unquoted names must be passed in upper case.
void ReadFirebird(dbc::Connection &c, const QString &, const QString &aTable, TRDBMSTable &aInto,
                  QStringList &aSignature) {
  const std::vector<std::pair<std::string, std::string>> names = {{"t", aTable.toStdString()}};
  aInto.Clear();
  // Names are trimmed because the catalog pads them. The scale is negated because it is stored as
  // a negative number, so numeric(12,4) reads 4. Not-null and the default come from the column
  // first and from its field source otherwise.
  dbc::Dataset columns = Select(
      c,
      "select trim(rf.rdb$field_name) as name, f.rdb$field_type as ftype, coalesce(f.rdb$field_sub_type, 0) as sub, "
      "coalesce(f.rdb$character_length, 0) as len, coalesce(f.rdb$field_precision, 0) as prec, "
      "coalesce(-f.rdb$field_scale, 0) as scale, coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0) as notnull, "
      "coalesce(rf.rdb$default_source, f.rdb$default_source) as def "
      "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
      "where rf.rdb$relation_name = :t order by rf.rdb$field_position",
      names);
  for (std::int64_t r = 0; r < columns.row_count(); ++r) {
    const int ftype = static_cast<int>(Int(columns, r, "ftype"));
    const int sub = static_cast<int>(Int(columns, r, "sub"));
    int precision = static_cast<int>(Int(columns, r, "prec"));
    const int scale = static_cast<int>(Int(columns, r, "scale"));
    QString type;
    int dataType = 0;
    // Whether the column is an exact numeric is decided before the switch. Such columns are stored
    // as one of the integer field types with a positive subtype, and the switch alone would report
    // them as integers.
    const bool exact = (ftype == 7 || ftype == 8 || ftype == 16) && sub > 0;
    switch (ftype) {
      case 7: type = "SMALLINT"; dataType = 3; break;
      case 8: type = "INTEGER"; dataType = 4; break;
      case 16: type = "BIGINT"; dataType = 5; break;
      // Both float precisions are fixed values rather than catalog figures, so they stay the same
      // when the table is read again.
      case 10: type = "FLOAT"; dataType = 10; precision = 7; break;
      case 27: type = "DOUBLE PRECISION"; dataType = 11; precision = 15; break;
      case 12: type = "DATE"; dataType = 18; break;
      case 13: type = "TIME"; dataType = 17; break;
      case 35: type = "TIMESTAMP"; dataType = 19; break;
      case 14: type = "CHAR"; dataType = 24; break;
      case 37: type = "VARCHAR"; dataType = 24; break;
      case 23: type = "BOOLEAN"; dataType = 1; break;
      // Subtype 1 is the text blob and gets its own type name and number. Every other subtype is a
      // plain BLOB.
      case 261: type = sub == 1 ? "BLOB SUB_TYPE TEXT" : "BLOB"; dataType = sub == 1 ? 28 : 26; break;
      default: type = "UNKNOWN"; break;
    }
    // An exact column overrides the integer name chosen by the switch: subtype 1 reads as NUMERIC
    // and any other positive subtype as DECIMAL. Precision and scale stay as read.
    if (exact) {
      type = sub == 1 ? "NUMERIC" : "DECIMAL";
      dataType = 15;
    }
    // A default source holds the whole clause, so "DEFAULT 'x'" becomes 'x' and "default 1"
    // becomes 1. An empty source stays empty.
    QString def = Text(columns, r, "def").trimmed();
    if (def.startsWith("DEFAULT ", Qt::CaseInsensitive)) def = def.mid(8).trimmed();
    AddColumn(aInto, Text(columns, r, "name"), type, dataType, static_cast<int>(Int(columns, r, "len")), precision,
              scale, Int(columns, r, "notnull") != 0, def);
    // The signature keeps the raw length text together with the precision and scale used above, so
    // a length that comes back differently after a rebuild shows up.
    aSignature.append(Text(columns, r, "name") + "|" + type + "|" + Text(columns, r, "len") + "|" +
                      QString::number(precision) + "|" + QString::number(scale) + "|" + Text(columns, r, "notnull") +
                      "|" + def);
  }
  // The primary key is named by its constraint: that is the name "drop constraint" needs.
  dbc::Dataset key = Select(c,
                            "select trim(rc.rdb$constraint_name) as name, trim(s.rdb$field_name) as col "
                            "from rdb$relation_constraints rc join rdb$index_segments s "
                            "on s.rdb$index_name = rc.rdb$index_name where rc.rdb$relation_name = :t "
                            "and rc.rdb$constraint_type = 'PRIMARY KEY' order by s.rdb$field_position",
                            names);
  // The first row creates the key under its constraint name, and each row appends one column in
  // field_position order.
  for (std::int64_t r = 0; r < key.row_count(); ++r) {
    if (r == 0) AddIndex(aInto, Text(key, r, "name"), TRDBMSIndexKind::xkPrimaryKey);
    aInto.PrimaryKey().First()->AddColumn(Text(key, r, "col"));
  }
  // The not-exists condition drops every index that some constraint uses, the primary key's
  // included. Only indexes created outside a constraint remain.
  dbc::Dataset indexes = Select(
      c,
      "select trim(i.rdb$index_name) as name, coalesce(i.rdb$unique_flag, 0) as uniq, trim(s.rdb$field_name) as col "
      "from rdb$indices i join rdb$index_segments s on s.rdb$index_name = i.rdb$index_name "
      "where i.rdb$relation_name = :t and not exists (select 1 from rdb$relation_constraints rc "
      "where rc.rdb$index_name = i.rdb$index_name) order by i.rdb$index_name, s.rdb$field_position",
      names);
  // Rows are sorted by index name, so a change of name starts the next index. The unique flag of
  // its first row sets the kind.
  TRDBMSIndexObject *current = nullptr;
  for (std::int64_t r = 0; r < indexes.row_count(); ++r) {
    if (!current || current->ObjectName() != Text(indexes, r, "name"))
      current = AddIndex(aInto, Text(indexes, r, "name"),
                         Int(indexes, r, "uniq") ? TRDBMSIndexKind::xkUnique : TRDBMSIndexKind::xkNonUnique);
    current->AddColumn(Text(indexes, r, "col"));
  }
  SignIndexes(aInto, aSignature);
}

// ---------------------------------------------------------------- the engines

struct Engine {
  // A short label used in failure messages and by the unreachable-server report.
  std::string name;
  // The engine kind is given to the model metadata, so the generator produces this engine's
  // dialect.
  TrdbmsRDBMSKind kind = 0;
  // Fills the connection parameters. Returning false leaves a reason in the second argument, and
  // SetUp then reports the server as unreachable with it.
  std::function<bool(dbc::Params &, std::string &)> params;
  QString schema;         // schema of the test tables in the model ("" where the engine has none)
  QString defaultSchema;  // the connection's default schema
  std::map<std::string, std::string> tokens;  // {fx}, {data}, {copy}, {p1}, {p2}: qualified names
  std::map<std::string, QString> bare;        // the same tables as the catalog names them
  // Each statement goes through Try, so a statement that fails, such as a drop of a missing table,
  // is ignored.
  std::vector<std::string> setup, cleanup;
  std::vector<std::string> fixture;  // the fixture table {fx} with its key and indexes
  std::vector<std::string> data;     // the tables {data} and {copy} with the rows of {data}
  // The new values are read from {copy}, so this must run after the rows have been copied there.
  std::string updateSource;          // a result set of new values for rows 1 and 3 of {copy}
  std::vector<std::string> rejected;  // the Parts' forms this engine refuses
  // Set to ReadPostgres, ReadMaria or ReadFirebird, so each test reads the table back through its
  // own engine's catalog.
  TReadTable read;
};

// Putting the process id in names keeps test runs in different processes from dropping each
// other's tables on a shared server.
std::string Pid() { return std::to_string(static_cast<long>(getpid())); }

// Every test table lives in a schema of its own, which setup drops with cascade and creates again,
// and cleanup drops with everything in it.
Engine Postgres() {
  Engine e;
  e.name = "PG";
  e.kind = rdbmsKind::PostgreSQL;
  e.params = [](dbc::Params &p, std::string &) {
    p = zelqo_test::PostgresParams();
    return true;
  };
  const std::string schema = "zq_gen_" + Pid();
  e.schema = QString::fromStdString(schema);
  e.defaultSchema = "public";
  // The tokens qualify each table with the schema for statements, while the bare names are what
  // the catalog queries match on.
  for (const char *t : {"fx", "data", "copy", "p1", "p2"}) {
    e.tokens[std::string("{") + t + "}"] = schema + "." + t;
    e.bare[t] = t;
  }
  e.tokens["{schema}"] = schema;
  e.setup = {"drop schema if exists " + schema + " cascade", "create schema " + schema};
  e.cleanup = {"drop schema if exists " + schema + " cascade"};
  // The fixture covers a two-column key (id, line), defaults, a keyword column "order", a name
  // with a space, a unique and a plain index, and an index whose name has a space.
  e.fixture = {
      "create table {fx} (id integer not null, line smallint not null default 1, "
      "code varchar(20) not null default 'x', big bigint, amount numeric(12,4) default 0, ratio double precision, "
      "small real, flag boolean default true, note text, data bytea, born date, at_time time, stamp timestamp, "
      "fixed char(5), \"order\" integer, \"my col\" varchar(10), constraint fx_pk primary key (id, line))",
      "create unique index fx_ux on {fx} (code, big)", "create index fx_ix on {fx} (born)",
      "create index \"fx ix2\" on {fx} (\"my col\", \"order\")"};
  // {data} and {copy} share one column list, so rows copied column for column land unchanged.
  const std::string columns =
      "(id integer primary key, name varchar(100), note text, amount numeric(30,10), ratio double precision, "
      "small real, flag boolean, born date, at_time time, stamp timestamp, data bytea, \"order\" integer)";
  // The rows probe quoting and value ranges. Row 1 has a doubled quote and bytes, row 2 a trailing
  // backslash and an empty bytea, and row 3 text shaped like SQL, non-ASCII characters, a line
  // break, extreme floats and a BC date. Row 4 is NULL everywhere but id, and row 5 has empty
  // strings and 500 bytes.
  e.data = {
      "create table {data} " + columns,
      "create table {copy} " + columns,
      "insert into {data} values (1, 'O''Brien', 'plain', 12345678901234567890.1234567890, 3.14159, 1.5, true, "
      "'2024-07-28', '13:05:09.25', '2024-07-28 13:05:09.123456', '\\x00ff275c41', 1)",
      "insert into {data} values (2, 'x\\', null, -0.0000000001, 0.1, 0.1, false, '1999-12-31', '00:00:00', "
      "'2000-01-01 00:00:00', '\\x', 2)",
      "insert into {data} values (3, '\\''; drop table t; -- ', 'h\u00e9llo \u4e16\u754c' || chr(10) || 'line2', 0, "
      "-1.7976931348623157e308, -3.4e38, null, '0044-03-15 BC', '23:59:59.999999', '1970-01-01 00:00:00.000001', "
      "null, 3)",
      "insert into {data} (id) values (4)",
      "insert into {data} values (5, '', '', 99999999999999999999.9999999999, 1e-300, 1e-30, true, '2038-01-19', "
      "'12:00:00', '2024-02-29 23:59:59.5', decode(repeat('ab', 500), 'hex'), null)"};
  // The name value carries quotes and "order" needs quoting, so the UPDATE has to quote both
  // correctly.
  e.updateSource = "select id, 'upd ''q''' as name, 77 as \"order\" from {copy} where id in (1, 3)";
  // Every form here must fail on this engine when TheFormsTheEngineRefuses runs it.
  e.rejected = {"create table {p1} (a integer default  not null)", "create table {p2} (a float8(53,0))",
                "insert into {data} (id, data) values (90, X'01AB')", "drop index {schema}.fx.fx_ix",
                "select order, my col from {fx}"};
  e.read = ReadPostgres;
  return e;
}

// MariaDB gets no schema of its own. Each table name carries a prefix and the process id, and the
// model schema stays empty.
Engine Maria() {
  Engine e;
  e.name = "MariaDB";
  e.kind = rdbmsKind::MySQL;
  e.params = [](dbc::Params &p, std::string &) {
    p = zelqo_test::MariaParams();
    return true;
  };
  for (const char *t : {"fx", "data", "copy", "p1", "p2"}) {
    const std::string name = std::string("zq_gen_") + t + "_" + Pid();
    e.tokens[std::string("{") + t + "}"] = name;
    e.bare[t] = QString::fromStdString(name);
  }
  // Setup and cleanup use the same drop-if-exists list, so a table left over from an aborted run
  // is removed first.
  for (const char *t : {"fx", "data", "copy", "p1", "p2"}) e.setup.push_back("drop table if exists {" + std::string(t) + "}");
  e.cleanup = e.setup;
  e.fixture = {
      "create table {fx} (id int not null, line smallint not null default 1, code varchar(20) not null default 'x', "
      "big bigint, amount decimal(12,4) default 0, ratio double, small float, flag tinyint default 1, note text, "
      "data blob, vb varbinary(16), born date, at_time time, stamp datetime, fixed char(5), `order` int, "
      "`my col` varchar(10), primary key (id, line)) engine=InnoDB default charset=utf8mb4",
      "create unique index fx_ux on {fx} (code, big)", "create index fx_ix on {fx} (born)",
      "create index `fx ix2` on {fx} (`my col`, `order`)"};
  const std::string columns =
      "(id int primary key, name varchar(100), note text, amount decimal(30,10), ratio double, small float, "
      "flag boolean, born date, at_time time(6), stamp datetime(6), data blob, `order` int) "
      "engine=InnoDB default charset=utf8mb4";
  // A backslash starts an escape in MariaDB literals, so it is doubled to store the same
  // characters as the other engines. Row 3 uses '1000-01-01' and '-838:59:59', and time(6) and
  // datetime(6) keep microseconds.
  e.data = {
      "create table {data} " + columns,
      "create table {copy} " + columns,
      "insert into {data} values (1, 'O''Brien', 'plain', 12345678901234567890.1234567890, 3.14159, 1.5, true, "
      "'2024-07-28', '13:05:09.25', '2024-07-28 13:05:09.123456', X'00FF275C41', 1)",
      "insert into {data} values (2, 'x\\\\', null, -0.0000000001, 0.1, 0.1, false, '1999-12-31', '00:00:00', "
      "'2000-01-01 00:00:00', X'', 2)",
      "insert into {data} values (3, '\\\\''; drop table t; -- ', concat('h\u00e9llo \u4e16\u754c', char(10), "
      "'line2'), 0, -1.7976931348623157e308, -3.4e38, null, '1000-01-01', '-838:59:59', "
      "'1970-01-01 00:00:00.000001', null, 3)",
      "insert into {data} (id) values (4)",
      "insert into {data} values (5, '', '', 99999999999999999999.9999999999, 1e-300, 1e-30, true, '2038-01-19', "
      "'12:00:00', '2024-02-29 23:59:59.5', unhex(repeat('AB', 500)), null)"};
  // Backquotes quote "order" here, where the other engines use double quotes.
  e.updateSource = "select id, 'upd ''q''' as name, 77 as `order` from {copy} where id in (1, 3)";
  e.rejected = {"insert into {data} (id, name) values (90, 'x\\')", "drop index {fx}.fx_ix",
                "alter table {fx}\r\n drop constraint \"PRIMARY\"",
                "create table {p1} (a integer default  not null)", "select order, my col from {fx}",
                "alter table {fx} drop constraint \"fx_ix\""};
  e.read = ReadMaria;
  return e;
}

// Firebird runs embedded on a database file in a temporary folder, opened or created on first
// connect.
Engine Firebird() {
  Engine e;
  e.name = "Firebird";
  e.kind = rdbmsKind::Firebird;
  // The folder is static, so it is created on the first call and kept until the process exits.
  // setenv with overwrite 0 leaves an existing FIREBIRD_LOCK in place.
  e.params = [](dbc::Params &p, std::string &) {
    // Embedded: a database file of our own and a private lock folder.
    static const std::unique_ptr<zelqo_test::TempDir> folder = [] {
      auto dir = std::make_unique<zelqo_test::TempDir>();
      setenv("FIREBIRD_LOCK", dir->path().c_str(), 0);
      return dir;
    }();
    p.set("DriverID", "FB");
    p.set("Database", folder->file("generator.fdb"));
    p.set("OpenMode", "OpenOrCreate");
    return true;
  };
  for (const char *t : {"fx", "data", "copy", "p1", "p2"}) {
    e.tokens[std::string("{") + t + "}"] = t;
    // Unquoted names are stored in upper case, so the catalog queries look for FX, DATA and the
    // like.
    e.bare[t] = QString::fromLatin1(t).toUpper();
  }
  // Without "if exists", dropping an absent table fails and Try ignores it. p1, p2 and copy are
  // dropped before data and fx.
  for (const char *t : {"p1", "p2", "copy", "data", "fx"}) e.setup.push_back("drop table {" + std::string(t) + "}");
  e.cleanup = e.setup;
  // The fixture's "ORDER" is quoted in upper case, while the data tables' "order" is lower case.
  // Quoted names keep their case, so these are different catalog names.
  e.fixture = {
      "create table {fx} (id integer not null, line smallint default 1 not null, "
      "code varchar(20) default 'x' not null, big bigint, amount numeric(12,4) default 0, ratio double precision, "
      "small float, flag boolean default true, note blob sub_type text, data blob, born date, at_time time, "
      "stamp timestamp, fixed char(5), \"ORDER\" integer, \"my col\" varchar(10), "
      "constraint fx_pk primary key (id, line))",
      "create unique index fx_ux on {fx} (code, big)", "create index fx_ix on {fx} (born)",
      "create index \"fx ix2\" on {fx} (\"my col\", \"ORDER\")"};
  // numeric(18,6) limits the values, so rows 1, 2 and 5 use 12 integer and 6 fraction digits.
  // Times and stamps carry four fraction digits.
  const std::string columns =
      "(id integer not null primary key, name varchar(100), note blob sub_type text, amount numeric(18,6), "
      "ratio double precision, small float, flag boolean, born date, at_time time, stamp timestamp, data blob, "
      "\"order\" integer)";
  e.data = {
      "create table {data} " + columns,
      "create table {copy} " + columns,
      "insert into {data} values (1, 'O''Brien', 'plain', 123456789012.123456, 3.14159, 1.5, true, "
      "'2024-07-28', '13:05:09.25', '2024-07-28 13:05:09.1234', x'00FF275C41', 1)",
      "insert into {data} values (2, 'x\\', null, -0.000001, 0.1, 0.1, false, '1999-12-31', '00:00:00', "
      "'2000-01-01 00:00:00', x'', 2)",
      "insert into {data} values (3, '\\''; drop table t; -- ', 'h\u00e9llo \u4e16\u754c' || ascii_char(10) || "
      "'line2', 0, -1.7976931348623157e308, -3.4e38, null, '0001-01-01', '23:59:59.9999', "
      "'1970-01-01 00:00:00.0001', null, 3)",
      "insert into {data} (id) values (4)",
      "insert into {data} values (5, '', '', 999999999999.999999, 1e-300, 1e-30, true, '2038-01-19', "
      "'12:00:00', '2024-02-29 23:59:59.5', x'" + std::string(1000, 'A') + "', null)"};
  e.updateSource = "select id, 'upd ''q''' as name, 77 as \"order\" from {copy} where id in (1, 3)";
  e.rejected = {"alter table {fx} add column c integer", "alter table {fx} drop column code",
                "create table {p1} (a integer default  not null)", "create table {p2} (a double precision(15,2))",
                "drop index fx.fx_ix", "select order, my col from {fx}", "select ORDER from {fx}",
                "insert into {copy} (id) values (91), (92)"};
  e.read = ReadFirebird;
  return e;
}

// The parameter is a factory function, so SetUp builds a fresh Engine for each test and the
// engines share no state.
class GeneratorOnEngine : public ::testing::TestWithParam<Engine (*)()> {
 protected:
  void SetUp() override {
    engine_ = GetParam()();
    dbc::Params params;
    std::string why;
    // If the parameters cannot be filled, the engine's reason is passed on and no connection is
    // attempted.
    if (!engine_.params(params, why)) ZELQO_SERVER_UNREACHABLE(engine_.name, why);
    connection_ = std::make_unique<dbc::Connection>(params);
    try {
      connection_->open();
    } catch (const dbc::Exception &e) {
      ZELQO_SERVER_UNREACHABLE(engine_.name, e.what());
    }
    // Setup goes through Try because its first drops target things that may not exist yet.
    for (const std::string &s : engine_.setup) Try(s);
  }
  // Cleanup runs only on an open connection, and a failure in it is ignored like in setup.
  void TearDown() override {
    if (connection_ && connection_->connected())
      for (const std::string &s : engine_.cleanup) Try(s);
  }
  // Sql only substitutes tokens, Run substitutes and executes, and Try turns a dbc::Exception from
  // Run into false.
  std::string Sql(const std::string &aTemplate) const { return Replace(aTemplate, engine_.tokens); }
  void Run(const std::string &aTemplate) { Exec(*connection_, Sql(aTemplate)); }
  bool Try(const std::string &aTemplate) {
    try {
      Run(aTemplate);
      return true;
    } catch (const dbc::Exception &) {
      return false;
    }
  }
  // The metadata keeps the model's address, so the model must outlive the returned generator. The
  // default schema lets the generator know which names need no qualification.
  std::unique_ptr<TRDBMSSQLGenerator> Generator(TRDBMSSchema &aModel) const {
    return std::make_unique<TRDBMSSQLGenerator>(
        std::make_unique<TRDBMSModelMetaData>(&aModel, engine_.kind, engine_.defaultSchema));
  }
  // Runs generated text statement by statement.
  void RunGenerated(const QString &aText) {
    // The generator ends each statement with ";\r\n", so splitting there yields single statements.
    // Blank pieces are skipped.
    for (const QString &statement : aText.split(QStringLiteral(";\r\n"), Qt::SkipEmptyParts))
      if (!statement.trimmed().isEmpty()) Exec(*connection_, statement.toStdString());
  }
  // bare.at throws for a name that is not one of the five test tables.
  QStringList ReadTable(const char *aTable, TRDBMSTable &aInto) {
    QStringList signature;
    engine_.read(*connection_, engine_.schema, engine_.bare.at(aTable), aInto, signature);
    return signature;
  }

  Engine engine_;
  std::unique_ptr<dbc::Connection> connection_;
};

TEST_P(GeneratorOnEngine, CreateTableScriptRebuildsTheTable) {
  // The fixture is created, read into a model, and this first signature becomes the reference for
  // every later read.
  for (const std::string &s : engine_.fixture) Run(s);
  TRDBMSSchema model;
  TRDBMSTable *table = model.Use(engine_.schema)->My()->Tables()->Use(engine_.bare.at("fx"));
  const QStringList before = ReadTable("fx", *table);
  // These checks confirm the reader found the one key and all three indexes before the script
  // relies on them.
  ASSERT_EQ(table->PrimaryKey().Count(), 1);
  ASSERT_EQ(table->Indexes().Count(), 3);
  auto gen = Generator(model);

  // The lambda collects the statements in the order the generator hands them over, ignoring the
  // object name and the part.
  auto script = [&](TrdbmsCreateTableParts aParts) {
    QStringList statements;
    gen->GenerateSQL_CreateTable(*table, aParts, [&](const QString &, P, const QString &aStatement) {
      statements.append(aStatement);
    });
    return statements;
  };
  // Dropping key and indexes leaves the columns alone.
  for (const QString &s : script({P::tpDropPrimaryKey, P::tpDropIndexes})) {
    SCOPED_TRACE(s.toStdString());
    Exec(*connection_, s.toStdString());
  }
  TRDBMSTable stripped(engine_.schema, engine_.bare.at("fx"));
  const QStringList strippedSignature = ReadTable("fx", stripped);
  EXPECT_EQ(stripped.PrimaryKey().Count(), 0);
  EXPECT_EQ(stripped.Indexes().Count(), 0);
  // A signature lists the column lines first, so its first Columns().Count() lines are exactly the
  // columns. With the key and indexes gone, only those lines may remain, and unchanged.
  EXPECT_EQ(strippedSignature, before.mid(0, table->Columns().Count()));

  for (const QString &s : script({P::tpDropTable})) Exec(*connection_, s.toStdString());
  TRDBMSTable gone(engine_.schema, engine_.bare.at("fx"));
  // A dropped table has no rows in the catalog, so every reader returns an empty signature.
  EXPECT_TRUE(ReadTable("fx", gone).isEmpty());

  // The table is created first, then its key and indexes, since both of those need the table to
  // exist.
  for (const QString &s : script({P::tpCreateTable, P::tpCreatePrimaryKey, P::tpCreateIndexes})) {
    SCOPED_TRACE(s.toStdString());
    Exec(*connection_, s.toStdString());
  }
  TRDBMSTable rebuilt(engine_.schema, engine_.bare.at("fx"));
  // Equality covers types, sizes, not-null flags, defaults and every key and index with its
  // columns in order.
  EXPECT_EQ(ReadTable("fx", rebuilt), before);
}

TEST_P(GeneratorOnEngine, ModelStatementsRunWithQuotedNamesAndParameters) {
  for (const std::string &s : engine_.fixture) Run(s);
  TRDBMSSchema model;
  TRDBMSTable *table = model.Use(engine_.schema)->My()->Tables()->Use(engine_.bare.at("fx"));
  ReadTable("fx", *table);
  auto gen = Generator(model);
  // The statements below name the table this way, without the schema in front.
  const QString name = engine_.bare.at("fx");
  // The statements name the table by its bare name, as the object browser holds it.
  if (engine_.kind == rdbmsKind::PostgreSQL) Exec(*connection_, "set search_path to " + engine_.schema.toStdString());

  // The lambda trims trailing ";", CR and LF, binds the given values as text, and leaves every
  // unlisted parameter NULL. A select returns its row count and any other statement returns its
  // affected rows.
  auto run = [&](const QString &aText, const std::map<std::string, std::string> &aValues, bool aSelect) {
    dbc::Query q(*connection_);
    std::string sql = aText.toStdString();
    while (!sql.empty() && (sql.back() == '\n' || sql.back() == '\r' || sql.back() == ';')) sql.pop_back();
    q.set_sql(sql);
    for (const auto &[param, value] : aValues) q.param_by_name(param).set(value);
    if (aSelect) {
      q.open();
      return q.dataset().row_count();
    }
    q.execute();
    return q.rows_affected();
  };
  QStringList script;
  // The first statement of the insert script is checked for quoting: MySQL must use backquotes for
  // `order`, and the other engines some double-quoted name.
  ASSERT_TRUE(gen->GenerateSQL_Insert(engine_.schema, name, 0, nullptr, script));
  EXPECT_TRUE(script[0].contains(engine_.kind == rdbmsKind::MySQL ? "`order`" : "\"")) << script[0].toStdString();
  // Each parameter is named "p" followed by the column name. The key column line becomes :pline,
  // and "my col" becomes :pmy_col.
  const std::string lineParam = "pline";
  // Every other parameter stays NULL.
  run(script[0], {{"pid", "1"}, {lineParam, "2"}, {"pcode", "c"}, {"pmy_col", "m"}}, false);
  // This gives two rows, with keys (1, 2) and (2, 2). Their codes differ, so the unique index on
  // (code, big) accepts both.
  run(script[0], {{"pid", "2"}, {lineParam, "2"}, {"pcode", "d"}}, false);

  script.clear();
  ASSERT_TRUE(gen->GenerateSQL_SelectAllFieldsWhereKey(engine_.schema, name, 0, script));
  // The select by key must return exactly the row with key (1, 2).
  EXPECT_EQ(run(script[0], {{"pid", "1"}, {lineParam, "2"}}, true), 1);

  script.clear();
  QString index;
  // The index is found by its name containing "ix2" in any letter case, since the engines report
  // its name differently.
  for (const TRDBMSIndexObject *ix : table->Indexes())
    if (ix->ObjectName().contains("ix2", Qt::CaseInsensitive)) index = ix->ObjectName();
  ASSERT_TRUE(gen->GenerateSQL_SelectAllFieldsWhereIndex(engine_.schema, name, index, 0, script));
  EXPECT_NE(script[0].indexOf("= :pmy_col"), -1) << script[0].toStdString();

  script.clear();
  ASSERT_TRUE(gen->GenerateSQL_SelectAllFields(engine_.schema, name, 0, nullptr, script));
  // Both inserted rows come back, because the table was empty after the fixture.
  EXPECT_EQ(run(script[0], {}, true), 2);

  script.clear();
  ASSERT_TRUE(gen->GenerateSQL_DeleteWhereKey(engine_.schema, name, 0, nullptr, script));
  // Deleting by key (2, 2) must remove exactly one row, which leaves the count below at 1.
  EXPECT_EQ(run(script[0], {{"pid", "2"}, {lineParam, "2"}}, false), 1);

  script.clear();
  ASSERT_TRUE(gen->GenerateSQL_SelectCountAsterix(engine_.schema, name, 0, nullptr, script));
  dbc::Query count(*connection_);
  count.set_sql(script[0].toStdString());
  count.open();
  EXPECT_EQ(count.dataset().as_int64(0, 0), 1);

  // Single statements of the SQL-code menu.
  script.clear();
  // script keeps growing across these calls, and the statements run in this order. The new key can
  // only be added after the old key constraint has been dropped.
  gen->GenerateSQL_AltertableAddColumn(engine_.schema, name, 0, "added col", "integer", script);
  gen->GenerateSQL_AltertableDropColumn(engine_.schema, name, 0, "added col", script);
  // Column names as the model holds them (the object browser's column list).
  const QString id = table->Columns()[0]->ObjectName(), line = table->Columns()[1]->ObjectName();
  const QString code = table->Columns()[2]->ObjectName(), big = table->Columns()[3]->ObjectName();
  // "ux new", "pk new" and "added col" contain spaces, so these statements run only if the
  // generator quotes them.
  gen->GenerateSQL_CreateIndex(engine_.schema, name, 0, true, "ux new", {big, code}, script);
  gen->GenerateSQL_DropIndex(engine_.schema, name, 0, "ux new", script);
  gen->GenerateSQL_AlterTableDropConstraint(engine_.schema, name, 0, table->PrimaryKey().First()->ObjectName(),
                                            script);
  gen->GenerateSQL_AlterTableAddPrimaryKey(engine_.schema, name, 0, false, "pk new", {id, line}, script);
  for (const QString &s : script) {
    SCOPED_TRACE(s.toStdString());
    Exec(*connection_, s.toStdString());
  }
}

TEST_P(GeneratorOnEngine, RowStatementsReproduceAndHitExactlyTheirRows) {
  for (const std::string &s : engine_.data) Run(s);
  // Ordering by id puts the row with id r + 1 at position r, which the update and delete checks
  // rely on.
  dbc::Dataset original = Select(*connection_, Sql("select * from {data} order by id"));
  ASSERT_EQ(original.row_count(), 5);
  TRDBMSSchema model;
  // The generator gets an empty model, since these calls take their columns and values from the
  // result set itself.
  auto gen = Generator(model);
  const QString copy = QString::fromStdString(engine_.tokens.at("{copy}"));

  QByteArray text;
  QBuffer output(&text);
  output.open(QIODevice::WriteOnly);
  QString error;
  // Passing 2 asks for two rows per statement, as the comment below says.
  ASSERT_TRUE(gen->GenerateSQL_InsertFromDataset(original, copy, 2, output, error)) << error.toStdString();
  // Two rows a statement where the engine takes several rows in one VALUES clause.
  EXPECT_EQ(QString::fromUtf8(text).count("insert into"), engine_.kind == rdbmsKind::Firebird ? 5 : 3);
  // With two rows per statement, five rows make 3 statements (2, 2 and 1), while Firebird gets one
  // statement per row. The generated statements are separated by a blank line, which is where this
  // splits.
  for (const QString &s : QString::fromUtf8(text).split(";\r\n\r\n", Qt::SkipEmptyParts)) {
    SCOPED_TRACE(s.left(300).toStdString());
    Exec(*connection_, s.toStdString());
  }
  dbc::Dataset copied = Select(*connection_, Sql("select * from {copy} order by id"));
  ASSERT_EQ(copied.row_count(), original.row_count());
  ASSERT_EQ(copied.field_count(), original.field_count());
  // Every cell is compared as text along with whether it is NULL, so numbers, times, bytes and
  // quoted text must come back unchanged.
  for (std::int64_t r = 0; r < original.row_count(); ++r) {
    for (int c = 0; c < original.field_count(); ++c) {
      SCOPED_TRACE(original.field(c).name + " row " + std::to_string(r));
      ASSERT_EQ(copied.is_null(r, c), original.is_null(r, c));
      EXPECT_EQ(copied.as_string(r, c), original.as_string(r, c));
    }
  }

  // UPDATE: new values for rows 1 and 3 by key id; the other rows stay as they were.
  dbc::Dataset changes = Select(*connection_, Sql(engine_.updateSource));
  // The key stream lists key field names one per line, and only id is listed here.
  QByteArray keys = "id\n";
  QBuffer keyStream(&keys);
  keyStream.open(QIODevice::ReadOnly);
  // The text is emptied and the buffer rewound, so the update script starts fresh instead of
  // following the inserts.
  text.clear();
  output.seek(0);
  ASSERT_TRUE(gen->GenerateSQL_UpdateWhereKeyFromDataset(changes, copy, 1000, keyStream, output, error))
      << error.toStdString();
  RunGenerated(QString::fromUtf8(text));
  dbc::Dataset updated = Select(*connection_, Sql("select * from {copy} order by id"));
  for (std::int64_t r = 0; r < updated.row_count(); ++r) {
    // Since rows are ordered by id, positions 0 and 2 are ids 1 and 3. Only those two rows get the
    // new name and order, and the rest keep their original values.
    const bool hit = r == 0 || r == 2;
    EXPECT_EQ(Text(updated, r, "name"), hit ? QStringLiteral("upd 'q'") : Text(original, r, "name")) << r;
    EXPECT_EQ(Int(updated, r, "order"), hit ? 77 : Int(original, r, "order")) << r;
  }

  // DELETE by a key that is NULL in one row ("note=null" would miss it), then one
  // single-condition statement for the rest but row 1.
  // The Part's "note=null" matches nothing.
  Run("delete from {copy} where id=2 and note=null");
  // Row 2 is still there, because comparing with NULL by "=" is never true.
  EXPECT_EQ(Select(*connection_, Sql("select id from {copy} where id = 2")).row_count(), 1);
  // Rows 2 and 4 both have a NULL note, since row 4 was inserted with id only. The generated
  // DELETE must match them with "is null".
  dbc::Dataset doomed = Select(*connection_, Sql("select id, note from {copy} where id in (2, 4)"));
  // These key names use CR LF line ends, unlike the "id\n" list above.
  QByteArray twoKeys = "id\r\nnote\r\n";
  QBuffer twoKeyStream(&twoKeys);
  twoKeyStream.open(QIODevice::ReadOnly);
  text.clear();
  output.seek(0);
  ASSERT_TRUE(gen->GenerateSQL_DeleteWhereKeyFromDataset(doomed, copy, 1000, twoKeyStream, output, error));
  EXPECT_TRUE(QString::fromUtf8(text).contains("is null"));
  RunGenerated(QString::fromUtf8(text));
  dbc::Dataset left = Select(*connection_, Sql("select id from {copy} order by id"));
  ASSERT_EQ(left.row_count(), 3);
  // After the delete, ids 1, 3 and 5 remain, and 1 * 100 + 3 * 10 + 5 = 135 checks both the ids
  // and their order.
  EXPECT_EQ(left.as_int64(0, 0) * 100 + left.as_int64(1, 0) * 10 + left.as_int64(2, 0), 135);

  dbc::Dataset rest = Select(*connection_, Sql("select id from {copy} where id > 1"));
  // The update read keyStream to its end, so it is rewound to supply "id" again.
  keyStream.seek(0);
  text.clear();
  output.seek(0);
  // rest holds ids 3 and 5, so only id 1 may survive the single-condition deletes.
  ASSERT_TRUE(gen->GenerateSQL_DeleteWhereKeySCFromDataset(rest, copy, 1000, keyStream, output, error));
  RunGenerated(QString::fromUtf8(text));
  dbc::Dataset last = Select(*connection_, Sql("select id from {copy}"));
  ASSERT_EQ(last.row_count(), 1);
  EXPECT_EQ(last.as_int64(0, 0), 1);
}

TEST_P(GeneratorOnEngine, TheFormsTheEngineRefuses) {
  // The fixture and data tables exist, so each rejected form fails because of its own text and not
  // because a table is missing.
  for (const std::string &s : engine_.fixture) Run(s);
  for (const std::string &s : engine_.data) Run(s);
  for (const std::string &s : engine_.rejected) {
    SCOPED_TRACE(Sql(s));
    EXPECT_FALSE(Try(s));
  }
}

// Each engine runs every GeneratorOnEngine test, and the test name is built from the factory by
// EngineParamName.
INSTANTIATE_TEST_SUITE_P(Engines, GeneratorOnEngine, ::testing::Values(&Postgres, &Maria, &Firebird), zelqo_test::EngineParamName());

// What only the MariaDB test server does.
class GeneratorOnMaria : public ::testing::Test {
 protected:
  // The result of params is not checked, since the MariaDB factory always returns true.
  void SetUp() override {
    const Engine e = Maria();
    dbc::Params params;
    std::string why;
    e.params(params, why);
    c_ = std::make_unique<dbc::Connection>(params);
    try {
      c_->open();
    } catch (const dbc::Exception &ex) {
      ZELQO_SERVER_UNREACHABLE(e.name, ex.what());
    }
  }
  std::unique_ptr<dbc::Connection> c_;
};

// MariaDB keeps the values of a float with a (p,s) size rounded to s decimals
// and a decimal without size as an integer: the generated types keep them.
TEST_F(GeneratorOnMaria, FloatAndDecimalSizesKeepTheValues) {
  // Both table names carry the process id and are dropped before and after the test.
  const std::string partTable = "zq_gen_sizes_part_" + Pid();
  const std::string ourTable = "zq_gen_sizes_ours_" + Pid();
  for (const std::string &t : {partTable, ourTable}) Exec(*c_, "drop table if exists " + t);

  TRDBMSSchema model;
  TRDBMSTable *table = model.Use("")->My()->Tables()->Use(QString::fromStdString(ourTable));
  // The model states a double with precision 22 and scale 0, and a decimal(12,4). AddColumn turns
  // these into size texts "(22,0)" and "(12,4)".
  AddColumn(*table, "ratio", "double", 11, 0, 22, 0, false, "");
  AddColumn(*table, "amount", "decimal", 15, 0, 12, 4, false, "");
  TRDBMSSQLGenerator gen(std::make_unique<TRDBMSModelMetaData>(&model, rdbmsKind::MySQL));
  QString create;
  // Only the CREATE TABLE part is requested, and the lambda keeps the one statement it gets.
  gen.GenerateSQL_CreateTable(*table, {P::tpCreateTable}, [&](const QString &, P, const QString &s) { create = s; });
  Exec(*c_, create.toStdString());
  // The reader's sizes as the table script would have written them.
  Exec(*c_, "create table " + partTable + "( \r\n       ratio double(22,0),\r\n       amount decimal);");
  // Both tables receive the same values, 1.5 and 1.2345.
  for (const std::string &t : {partTable, ourTable}) Exec(*c_, "insert into " + t + " values (1.5, 1.2345)");
  dbc::Dataset part = Select(*c_, "select ratio, amount from " + partTable);
  dbc::Dataset ours = Select(*c_, "select ratio, amount from " + ourTable);
  // The part table's double(22,0) rounds 1.5 to zero decimals, and its unsized decimal keeps no
  // fraction. Our table must keep both values exactly.
  EXPECT_NE(part.as_string(0, 0), "1.5");
  EXPECT_NE(part.as_string(0, 1), "1.2345");
  EXPECT_EQ(ours.as_string(0, 0), "1.5");
  EXPECT_EQ(ours.as_string(0, 1), "1.2345");
  for (const std::string &t : {partTable, ourTable}) Exec(*c_, "drop table if exists " + t);
}

// The server's own keyword list decides: every word it refuses as a bare column name
// (its reserved words) is quoted, in any letter case. The generator's list was made
// the same way; a server that reserves a new word fails here.
TEST_F(GeneratorOnMaria, EveryWordTheServerReservesIsQuoted) {
  // Every keyword the server lists is probed, not only those its list marks as reserved.
  const dbc::Dataset words = Select(*c_, "select WORD from information_schema.KEYWORDS");
  const std::string probe = "zq_gen_keyword_" + Pid();
  QStringList reserved;
  for (std::int64_t r = 0; r < words.row_count(); ++r) {
    const std::string word = words.as_string(r, 0);
    if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) continue;  // operators such as <=>
    // A word counts as reserved when it cannot be a bare column name in a temporary table. The
    // table is dropped after each success, so the next probe can reuse the name.
    try {
      Exec(*c_, "create temporary table " + probe + " (" + word + " int)");
      Exec(*c_, "drop temporary table " + probe);
    } catch (const dbc::Exception &) {
      reserved.append(QString::fromStdString(word));
    }
  }
  // This floor on the number of reserved words found guards against a probe that finds almost
  // nothing.
  EXPECT_GE(reserved.size(), 245);
  for (const QString &word : reserved) {
    // Each word must be quoted both as the server spells it and in lower case.
    EXPECT_EQ(TRDBMSSQLGenerator::QuoteIdentifier(rdbmsKind::MySQL, word), u'`' + word + u'`') << word.toStdString();
    EXPECT_EQ(TRDBMSSQLGenerator::QuoteIdentifier(rdbmsKind::MySQL, word.toLower()), u'`' + word.toLower() + u'`');
  }
}

// A generator made for a live connection reads the table through the metadata
// reader of that connection; its script rebuilds the key, the indexes and the
// columns the reader reported. (The reader reports no default texts on these
// engines and no sort order of index columns, so neither can be rebuilt.)
class GeneratorWithReader : public ::testing::TestWithParam<std::string> {};

// Each line starts with the column's name, type text and size text. Each later .arg fills the
// lowest marker left, from %4 through %8. The index lines from SignIndexes follow.
QStringList Describe(const TRDBMSTable &aTable) {
  QStringList lines;
  for (const TRDBMSColumn *column : aTable.Columns()) {
    const TRDBMSColumnProperties &p = column->Properties();
    lines.append(QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                     .arg(column->ObjectName(), p.Typename, p.FmtColumnSize)
                     .arg(p.DataType)
                     .arg(p.Precision)
                     .arg(p.Scale)
                     .arg(p.Length)
                     .arg(p.Attr_NotNull));
  }
  SignIndexes(aTable, lines);
  return lines;
}

TEST_P(GeneratorWithReader, TableScriptFromTheReaderRebuildsTheTable) {
  ZELQO_METADATA_FIXTURE(f, GetParam());
  // The fixture names its engines "PG", "MySQL" and anything else, which here is Firebird.
  const bool pg = f->engine == "PG";
  // The object browser names the one schema of an engine without schemas "".
  const QString schema = pg ? f->schemaA : QString();
  f->DropView();
  // A generator built on a connection brings its own metadata binder, and the checks below confirm
  // it has one and reads the engine kind correctly.
  TRDBMSSQLGenerator gen(f->connection.get());
  ASSERT_NE(gen.Binder(), nullptr);
  EXPECT_EQ(gen.MetaData().GetRDBMSKind(), pg ? rdbmsKind::PostgreSQL
                                             : f->engine == "MySQL" ? rdbmsKind::MySQL : rdbmsKind::Firebird);
  TrdbmsMetaData &binder = *gen.Binder();
  // The table list is loaded first, then each table is read in full with UpdateTable.
  binder.UpdateTables(schema, TRDBMSScopeKind::skMy);
  for (const QString &name : {f->customers, f->orderLines}) {
    SCOPED_TRACE(name.toStdString());
    binder.UpdateTable(schema, name, TRDBMSScopeKind::skMy);
    TRDBMSTable *table = binder.SchemaGetTable(schema, TRDBMSScopeKind::skMy, name);
    // The description taken from the binder's model, before anything is dropped, is the reference
    // for the rebuilt table.
    const QStringList before = Describe(*table);
    ASSERT_FALSE(table->Columns().IsEmpty());
    ASSERT_EQ(table->PrimaryKey().Count(), 1);
    // Key and indexes drop by the names the engine wants (Firebird: the key's
    // constraint, not its index).
    QStringList drops;
    gen.GenerateSQL_CreateTable(*table, {P::tpDropPrimaryKey, P::tpDropIndexes},
                                [&](const QString &, P, const QString &aStatement) { drops.append(aStatement); });
    for (const QString &statement : drops) {
      SCOPED_TRACE(statement.toStdString());
      Exec(f->Client(), statement.toStdString());
    }
    // A separate reader bound to a scratch schema reads the stripped table. The binder's table,
    // which the rebuild script is made from, keeps its key and indexes.
    TRDBMSSchema scratch;
    TrdbmsMetaData probe;
    probe.BindConnection(f->connection.get());
    probe.BindSchema(&scratch);
    probe.UpdateTables(schema, TRDBMSScopeKind::skMy);
    probe.UpdateTable(schema, name, TRDBMSScopeKind::skMy);
    const TRDBMSTable *stripped = probe.SchemaGetTable(schema, TRDBMSScopeKind::skMy, name);
    EXPECT_EQ(stripped->PrimaryKey().Count(), 0);
    EXPECT_EQ(stripped->Indexes().Count(), 0);
    EXPECT_EQ(stripped->Columns().Count(), table->Columns().Count());

    QStringList statements;
    // Drop, create, key and indexes come in one script, generated from the table as first read.
    gen.GenerateSQL_CreateTable(*table, {P::tpDropTable, P::tpCreateTable, P::tpCreatePrimaryKey, P::tpCreateIndexes},
                                [&](const QString &, P, const QString &aStatement) { statements.append(aStatement); });
    for (const QString &statement : statements) {
      SCOPED_TRACE(statement.toStdString());
      Exec(f->Client(), statement.toStdString());
    }
    // The binder reads the rebuilt table again, and its description must match the one taken
    // before the drop.
    binder.UpdateTable(schema, name, TRDBMSScopeKind::skMy);
    EXPECT_EQ(Describe(*binder.SchemaGetTable(schema, TRDBMSScopeKind::skMy, name)), before);
  }
}

// A table whose columns have defaults and number themselves, scripted through the
// catalog, dropped and rebuilt from the script on an empty schema: a row of defaults
// reads the same in the rebuilt table as in the first one.
TEST_P(GeneratorWithReader, TableScriptKeepsDefaultsAndRunningNumbers) {
  std::string why;
  // The connection helper comes without the metadata fixture. The engine is unreachable when it
  // returns nothing.
  auto f = zelqo_test::MakeConnection(GetParam(), why);
  if (!f) ZELQO_SERVER_UNREACHABLE(GetParam(), why);
  const std::string engine = GetParam();
  const std::string tag = zelqo_test::UniqueTag();
  std::string table, create, insertDefaults;
  QString schema;
  // The PostgreSQL table uses serial, bigserial, both identity forms, and defaults holding a
  // quote, a fraction, a date and a boolean.
  if (engine == "PG") {
    const std::string s = "zq_defs_" + tag;
    f->drops = {"drop schema if exists " + s + " cascade"};
    f->Exec("create schema " + s);
    schema = QString::fromStdString(s);
    table = "t";
    create = "create table " + s + ".t (id serial primary key, big bigserial,"
             " always_id bigint generated always as identity, by_default int generated by default as identity,"
             " n int not null default 42, quoted varchar(10) default 'it''s', f numeric(5,2) default 1.5,"
             " d date default '2024-02-29', b boolean default true)";
    insertDefaults = "insert into " + s + ".t default values";
  } else if (engine == "MySQL") {
    table = "zq_defs_" + tag;
    f->drops = {"drop table if exists " + table};
    // The MariaDB table adds auto_increment, an enum with a space, an explicit NULL default,
    // unsigned maximums and a one-digit tinyint.
    create = "create table " + table + " (id int not null auto_increment, n int not null default 42,"
             " quoted varchar(10) default 'it''s', f decimal(5,2) default 1.50, d datetime default '2024-02-29 13:05:09',"
             " b smallint default -1, e enum('a','b c') default 'b c', nothing varchar(5) default null,"
             " u int unsigned default 4000000000, ub bigint unsigned default 18446744073709551615,"
             " flag tinyint(1) default 1,"
             " primary key (id), key ix_n (n))";
    insertDefaults = "insert into " + table + " () values ()";
  } else {
    // The table is created unquoted, so its catalog name is upper case.
    table = "ZQ_DEFS";
    create = "create table zq_defs (id integer generated by default as identity primary key,"
             " n integer default 42 not null, quoted varchar(10) default 'it''s', f numeric(5,2) default 1.5,"
             " d date default '2024-02-29', b boolean default true)";
    insertDefaults = "insert into zq_defs default values";
  }
  // PostgreSQL qualifies the table with its schema, while the other engines use the bare name.
  const std::string qualified = schema.isEmpty() ? table : schema.toStdString() + "." + table;
  f->Exec(create);
  // Each call inserts one row of defaults and reads the whole table back. It returns the row count
  // and "field=value" texts, with NULL written as "NULL".
  auto rowOfDefaults = [&] {
    f->Exec(insertDefaults);
    const dbc::Dataset rows = Select(f->Client(), "select * from " + qualified);
    QStringList row;
    for (int c = 0; c < rows.field_count(); ++c)
      row << QString::fromStdString(rows.field(c).name + "=" + (rows.is_null(0, c) ? "NULL" : rows.as_string(0, c)));
    return std::pair{rows.row_count(), row};
  };
  const auto before = rowOfDefaults();
  ASSERT_EQ(before.first, 1);

  TRDBMSSQLGenerator gen(f->connection.get());
  TrdbmsMetaData &binder = *gen.Binder();
  const QString name = QString::fromStdString(table);
  binder.UpdateTables(schema, TRDBMSScopeKind::skMy);
  binder.UpdateTable(schema, name, TRDBMSScopeKind::skMy);
  // The script is generated from this table, which the reader built from the catalog.
  const TRDBMSTable *read = binder.SchemaGetTable(schema, TRDBMSScopeKind::skMy, name);
  ASSERT_FALSE(read->Columns().IsEmpty());
  QStringList script;
  gen.GenerateSQL_CreateTable(*read, {P::tpDropTable, P::tpCreateTable, P::tpCreatePrimaryKey, P::tpCreateIndexes},
                              [&](const QString &, P, const QString &aStatement) { script.append(aStatement); });
  for (const QString &statement : script) {
    SCOPED_TRACE(statement.toStdString());
    ASSERT_NO_THROW(Exec(f->Client(), statement.toStdString()));
  }
  // The dropped table and its sequences are gone: the row of defaults numbers from 1 again.
  const auto after = rowOfDefaults();
  EXPECT_EQ(after.first, 1);
  // Every field is compared, running numbers included, so any default or identity lost from the
  // script fails here. The script is printed with the failure.
  EXPECT_EQ(after.second, before.second) << script.join("\n").toStdString();
}

// The reader tests run on all three engines, which the fixture helpers name "PG", "MySQL" and
// "FB".
INSTANTIATE_TEST_SUITE_P(Engines, GeneratorWithReader, ::testing::Values("PG", "MySQL", "FB"),
                         zelqo_test::EngineParamName());

}  // namespace
