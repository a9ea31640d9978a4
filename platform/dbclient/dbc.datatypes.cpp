// The data type of each engine's column type names, as a table.
#include <string>
#include <unordered_map>

#include "dbclient/dbc.metainfo.h"

namespace dbc {
namespace {

// The engine number rows are keyed by, compared with the rdbms_kind passed to data_type_of; an
// engine with no rows here finds no row, so every name it gives maps to dtUnknown.
constexpr int kOracle = 1;
constexpr int kMSSQL = 2;
constexpr int kMySQL = 4;
constexpr int kFirebird = 9;
constexpr int kPostgres = 11;

// How a row turns a type name into a data type.
enum class Rule : unsigned char {
  Fixed,      // always `type`
  // The test is length > 0, so a length of zero or any negative length picks `other`.
  Sized,      // `type` with a length, else `other` (a text without bound is a memo)
  Signed,     // `type`, or `other` when the full type says unsigned
  // Only full_type is checked here, and before the unsigned test, so "tinyint(1) unsigned" also
  // gives boolean.
  TinyInt,    // boolean for "tinyint(1)", else as Signed
  // The digits come from the precision and scale arguments: precision 0, as for a NUMBER without
  // bounds, or any nonzero scale also gives `other`.
  OraNumber,  // an integer for a whole number of at most 9 digits, else `other`
  // A prefix row is tried only after the exact lookup fails, by a scan in table order.
  Prefix,     // `type` for every name that starts with this one
};

using D = DataType;
// For Fixed and Prefix rows `other` is never read, so those rows leave it at its default.
struct TypeRow {
  int engine;
  // data_type_of cuts the name at its first '(' before lookup, so "varchar(20)" matches "varchar";
  // names with spaces, such as "double precision", must match character for character after
  // lower-casing.
  std::string_view name;  // lower case, without a size in parentheses
  Rule rule;
  D type;
  D other = D::dtUnknown;
};

// Row order matters only among Prefix rows of one engine, where the first match wins; if an engine
// and name pair appeared twice, the map would keep the first row, since emplace does not replace
// an existing key.
constexpr TypeRow kTypes[] = {
    {kPostgres, "bool", Rule::Fixed, D::dtBoolean},
    {kPostgres, "int2", Rule::Fixed, D::dtInt16},
    {kPostgres, "int4", Rule::Fixed, D::dtInt32},
    {kPostgres, "int8", Rule::Fixed, D::dtInt64},
    {kPostgres, "oid", Rule::Fixed, D::dtUInt32},
    {kPostgres, "xid", Rule::Fixed, D::dtUInt32},
    {kPostgres, "cid", Rule::Fixed, D::dtUInt32},
    {kPostgres, "float4", Rule::Fixed, D::dtSingle},
    {kPostgres, "float8", Rule::Fixed, D::dtDouble},
    {kPostgres, "money", Rule::Fixed, D::dtCurrency},
    {kPostgres, "numeric", Rule::Fixed, D::dtFmtBCD},
    {kPostgres, "date", Rule::Fixed, D::dtDate},
    {kPostgres, "time", Rule::Fixed, D::dtTime},
    {kPostgres, "timetz", Rule::Fixed, D::dtTime},
    {kPostgres, "timestamp", Rule::Fixed, D::dtDateTimeStamp},
    {kPostgres, "timestamptz", Rule::Fixed, D::dtDateTimeStamp},
    {kPostgres, "interval", Rule::Fixed, D::dtTimeIntervalFull},
    {kPostgres, "varchar", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kPostgres, "bpchar", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kPostgres, "name", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kPostgres, "char", Rule::Fixed, D::dtAnsiString},
    {kPostgres, "text", Rule::Fixed, D::dtWideMemo},
    {kPostgres, "json", Rule::Fixed, D::dtWideMemo},
    {kPostgres, "jsonb", Rule::Fixed, D::dtWideMemo},
    {kPostgres, "xml", Rule::Fixed, D::dtXML},
    {kPostgres, "bytea", Rule::Fixed, D::dtBlob},
    {kPostgres, "uuid", Rule::Fixed, D::dtGUID},

    {kMySQL, "tinyint", Rule::TinyInt, D::dtSByte, D::dtByte},
    {kMySQL, "smallint", Rule::Signed, D::dtInt16, D::dtUInt16},
    {kMySQL, "year", Rule::Signed, D::dtInt16, D::dtUInt16},
    {kMySQL, "mediumint", Rule::Signed, D::dtInt32, D::dtUInt32},
    {kMySQL, "int", Rule::Signed, D::dtInt32, D::dtUInt32},
    {kMySQL, "integer", Rule::Signed, D::dtInt32, D::dtUInt32},
    {kMySQL, "bigint", Rule::Signed, D::dtInt64, D::dtUInt64},
    {kMySQL, "float", Rule::Fixed, D::dtSingle},
    {kMySQL, "double", Rule::Fixed, D::dtDouble},
    {kMySQL, "real", Rule::Fixed, D::dtDouble},
    {kMySQL, "decimal", Rule::Fixed, D::dtFmtBCD},
    {kMySQL, "numeric", Rule::Fixed, D::dtFmtBCD},
    {kMySQL, "date", Rule::Fixed, D::dtDate},
    {kMySQL, "time", Rule::Fixed, D::dtTime},
    {kMySQL, "datetime", Rule::Fixed, D::dtDateTime},
    {kMySQL, "timestamp", Rule::Fixed, D::dtDateTimeStamp},
    {kMySQL, "char", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kMySQL, "varchar", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kMySQL, "enum", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kMySQL, "set", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kMySQL, "inet4", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kMySQL, "inet6", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kMySQL, "binary", Rule::Sized, D::dtByteString, D::dtBlob},
    {kMySQL, "varbinary", Rule::Sized, D::dtByteString, D::dtBlob},
    {kMySQL, "bit", Rule::Sized, D::dtByteString, D::dtBlob},
    {kMySQL, "tinytext", Rule::Fixed, D::dtWideMemo},
    {kMySQL, "text", Rule::Fixed, D::dtWideMemo},
    {kMySQL, "mediumtext", Rule::Fixed, D::dtWideMemo},
    {kMySQL, "longtext", Rule::Fixed, D::dtWideMemo},
    {kMySQL, "json", Rule::Fixed, D::dtWideMemo},
    {kMySQL, "tinyblob", Rule::Fixed, D::dtBlob},
    {kMySQL, "blob", Rule::Fixed, D::dtBlob},
    {kMySQL, "mediumblob", Rule::Fixed, D::dtBlob},
    {kMySQL, "longblob", Rule::Fixed, D::dtBlob},
    {kMySQL, "uuid", Rule::Fixed, D::dtGUID},
    {kMySQL, "geometry", Rule::Fixed, D::dtBlob},
    {kMySQL, "point", Rule::Fixed, D::dtBlob},
    {kMySQL, "linestring", Rule::Fixed, D::dtBlob},
    {kMySQL, "polygon", Rule::Fixed, D::dtBlob},
    {kMySQL, "multipoint", Rule::Fixed, D::dtBlob},
    {kMySQL, "multilinestring", Rule::Fixed, D::dtBlob},
    {kMySQL, "multipolygon", Rule::Fixed, D::dtBlob},
    {kMySQL, "geometrycollection", Rule::Fixed, D::dtBlob},

    {kFirebird, "smallint", Rule::Fixed, D::dtInt16},
    {kFirebird, "integer", Rule::Fixed, D::dtInt32},
    {kFirebird, "bigint", Rule::Fixed, D::dtInt64},
    {kFirebird, "numeric", Rule::Fixed, D::dtFmtBCD},
    {kFirebird, "decimal", Rule::Fixed, D::dtFmtBCD},
    {kFirebird, "int128", Rule::Fixed, D::dtFmtBCD},
    {kFirebird, "decfloat", Rule::Fixed, D::dtFmtBCD},
    {kFirebird, "float", Rule::Fixed, D::dtSingle},
    {kFirebird, "double precision", Rule::Fixed, D::dtDouble},
    {kFirebird, "char", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kFirebird, "varchar", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kFirebird, "date", Rule::Fixed, D::dtDate},
    {kFirebird, "time", Rule::Fixed, D::dtTime},
    {kFirebird, "time with time zone", Rule::Fixed, D::dtTime},
    {kFirebird, "timestamp", Rule::Fixed, D::dtDateTimeStamp},
    {kFirebird, "timestamp with time zone", Rule::Fixed, D::dtDateTimeStamp},
    {kFirebird, "boolean", Rule::Fixed, D::dtBoolean},
    {kFirebird, "blob sub_type text", Rule::Fixed, D::dtWideMemo},
    {kFirebird, "blob", Rule::Fixed, D::dtBlob},

    {kMSSQL, "bit", Rule::Fixed, D::dtBoolean},
    {kMSSQL, "tinyint", Rule::Fixed, D::dtByte},
    {kMSSQL, "smallint", Rule::Fixed, D::dtInt16},
    {kMSSQL, "int", Rule::Fixed, D::dtInt32},
    {kMSSQL, "bigint", Rule::Fixed, D::dtInt64},
    {kMSSQL, "real", Rule::Fixed, D::dtSingle},
    {kMSSQL, "float", Rule::Fixed, D::dtDouble},
    {kMSSQL, "money", Rule::Fixed, D::dtCurrency},
    {kMSSQL, "smallmoney", Rule::Fixed, D::dtCurrency},
    {kMSSQL, "decimal", Rule::Fixed, D::dtFmtBCD},
    {kMSSQL, "numeric", Rule::Fixed, D::dtFmtBCD},
    {kMSSQL, "date", Rule::Fixed, D::dtDate},
    {kMSSQL, "time", Rule::Fixed, D::dtTime},
    {kMSSQL, "datetime", Rule::Fixed, D::dtDateTime},
    {kMSSQL, "smalldatetime", Rule::Fixed, D::dtDateTime},
    {kMSSQL, "datetime2", Rule::Fixed, D::dtDateTimeStamp},
    {kMSSQL, "datetimeoffset", Rule::Fixed, D::dtDateTimeStamp},
    {kMSSQL, "char", Rule::Sized, D::dtAnsiString, D::dtMemo},
    {kMSSQL, "varchar", Rule::Sized, D::dtAnsiString, D::dtMemo},
    {kMSSQL, "nchar", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kMSSQL, "nvarchar", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kMSSQL, "sysname", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kMSSQL, "binary", Rule::Sized, D::dtByteString, D::dtBlob},
    {kMSSQL, "varbinary", Rule::Sized, D::dtByteString, D::dtBlob},
    {kMSSQL, "text", Rule::Fixed, D::dtMemo},
    {kMSSQL, "ntext", Rule::Fixed, D::dtWideMemo},
    {kMSSQL, "image", Rule::Fixed, D::dtBlob},
    {kMSSQL, "uniqueidentifier", Rule::Fixed, D::dtGUID},
    {kMSSQL, "xml", Rule::Fixed, D::dtXML},

    {kOracle, "number", Rule::OraNumber, D::dtInt32, D::dtFmtBCD},
    {kOracle, "float", Rule::Fixed, D::dtDouble},
    {kOracle, "binary_double", Rule::Fixed, D::dtDouble},
    {kOracle, "binary_float", Rule::Fixed, D::dtSingle},
    {kOracle, "varchar2", Rule::Sized, D::dtAnsiString, D::dtMemo},
    {kOracle, "char", Rule::Sized, D::dtAnsiString, D::dtMemo},
    {kOracle, "nvarchar2", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kOracle, "nchar", Rule::Sized, D::dtWideString, D::dtWideMemo},
    {kOracle, "clob", Rule::Fixed, D::dtMemo},
    {kOracle, "long", Rule::Fixed, D::dtMemo},
    {kOracle, "nclob", Rule::Fixed, D::dtWideMemo},
    {kOracle, "blob", Rule::Fixed, D::dtBlob},
    {kOracle, "long raw", Rule::Fixed, D::dtBlob},
    {kOracle, "raw", Rule::Sized, D::dtByteString, D::dtBlob},
    {kOracle, "date", Rule::Fixed, D::dtDateTime},
    {kOracle, "timestamp", Rule::Prefix, D::dtDateTimeStamp},
};

// Only ASCII 'A'..'Z' are changed; other bytes, including any non-ASCII ones, pass through
// unchanged, with no locale involved.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The exact names of every engine, keyed by engine and name.
struct Key {
  // In the map the views point at kTypes' static strings; in a lookup key the view points at the
  // caller's string and only has to outlive the find call.
  int engine;
  std::string_view name;
  // Equality compares the engine and the name's characters, so two engines with the same name stay
  // separate keys.
  bool operator==(const Key &) const = default;
};
struct KeyHash {
  std::size_t operator()(const Key &k) const noexcept {
    // Hashes the name, scales it by 31 and adds the engine; a collision only costs a comparison,
    // since operator== decides.
    return std::hash<std::string_view>()(k.name) * 31u + static_cast<std::size_t>(k.engine);
  }
};

// The exact map is tried first, then the Prefix rows. For example Firebird's "timestamp with time
// zone" is found exactly, while an Oracle "timestamp with local time zone" has no exact row and
// reaches the Oracle "timestamp" prefix row.
const TypeRow *find_row(int engine, std::string_view name) {
  // Built once, on the first call, from all of kTypes; the language makes that first build
  // thread-safe, and the row pointers stay valid because kTypes is static.
  static const std::unordered_map<Key, const TypeRow *, KeyHash> exact = [] {
    std::unordered_map<Key, const TypeRow *, KeyHash> map;
    for (const TypeRow &row : kTypes) map.emplace(Key{row.engine, row.name}, &row);
    return map;
  }();
  if (const auto found = exact.find(Key{engine, name}); found != exact.end()) return found->second;
  // The scan skips every row that is not a Prefix rule of this engine.
  for (const TypeRow &row : kTypes)
    if (row.rule == Rule::Prefix && row.engine == engine && name.starts_with(row.name)) return &row;
  return nullptr;
}

}  // namespace

// Trace: MySQL "INT" with full_type "int(10) unsigned" becomes "int", a Signed row, and "unsigned"
// is found, so dtUInt32 comes back; PostgreSQL "varchar" with length 0 gives dtWideMemo.
DataType data_type_of(int rdbms_kind, std::string_view type_name, int length, int precision, int scale,
                      std::string_view full_type) {
  std::string t = lower(type_name);
  // Everything from the first '(' on is dropped, so "NUMBER(10,2)" becomes "number" and Oracle's
  // "timestamp(6) with time zone" becomes "timestamp".
  if (const auto paren = t.find('('); paren != std::string::npos) t.resize(paren);
  const TypeRow *row = find_row(rdbms_kind, t);
  // An unknown name, or a known name under another engine, yields dtUnknown.
  if (!row) return D::dtUnknown;
  // A lambda, so full_type is lowered and searched only on the Signed and TinyInt paths; the
  // search looks for "unsigned" anywhere in the text.
  const auto is_unsigned = [&] { return lower(full_type).find("unsigned") != std::string::npos; };
  switch (row->rule) {
    case Rule::Fixed:
    case Rule::Prefix: return row->type;
    case Rule::Sized: return length > 0 ? row->type : row->other;
    case Rule::TinyInt:
      if (lower(full_type).starts_with("tinyint(1)")) return D::dtBoolean;
      [[fallthrough]];
    case Rule::Signed: return is_unsigned() ? row->other : row->type;
    // NUMBER(9,0) gives dtInt32, while NUMBER(10), NUMBER(5,2) and NUMBER with precision 0 all
    // give dtFmtBCD.
    case Rule::OraNumber: return scale == 0 && precision > 0 && precision <= 9 ? row->type : row->other;
  }
  // Each of the six rules returns inside the switch, so this line is reached only for a rule value
  // outside the enum's named members.
  return D::dtUnknown;
}

}  // namespace dbc
