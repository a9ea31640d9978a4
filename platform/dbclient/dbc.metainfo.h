#pragma once
// Catalog ("meta-info") queries: schemas, tables and views, table fields, indexes,
// index fields, primary key and its fields, generators/sequences, packages and
// stored routines, each shaped in one fixed row layout whatever the engine, plus
// the source text of views and routines.
//
// Every request is one catalog statement per object kind and schema: asking for
// the fields of all tables of a schema is one round trip, never one per table.
// Names (schema, table, index, routine) are always sent as bound parameters.
//
// Results are read completely into a Dataset before anything is handed back, so a
// caller may run further catalog queries on the same connection while it walks the
// rows (the metadata binder reads index fields while it walks the index list).
//
// Row layouts (0-based positions; callers read by name or position):
//   mkSchemas          RECNO, CATALOG_NAME, SCHEMA_NAME
//   mkTables           RECNO, CATALOG_NAME, SCHEMA_NAME, TABLE_NAME, TABLE_TYPE, TABLE_SCOPE
//   mkTableFields      RECNO, CATALOG_NAME, SCHEMA_NAME, TABLE_NAME, COLUMN_NAME, COLUMN_POSITION,
//                      COLUMN_DATATYPE, COLUMN_TYPENAME, COLUMN_ATTRIBUTES, COLUMN_PRECISION,
//                      COLUMN_SCALE, COLUMN_LENGTH
//   mkIndexes,
//   mkPrimaryKey       RECNO, CATALOG_NAME, SCHEMA_NAME, TABLE_NAME, INDEX_NAME, CONSTRAINT_NAME, INDEX_TYPE
//   mkIndexFields,
//   mkPrimaryKeyFields RECNO, CATALOG_NAME, SCHEMA_NAME, TABLE_NAME, INDEX_NAME, COLUMN_NAME,
//                      COLUMN_POSITION, SORT_ORDER, FILTER
//   mkGenerators       RECNO, CATALOG_NAME, SCHEMA_NAME, GENERATOR_NAME, GENERATOR_SCOPE
//   mkPackages         RECNO, CATALOG_NAME, SCHEMA_NAME, PACKAGE_NAME, PACKAGE_SCOPE
//   mkProcs            RECNO, CATALOG_NAME, SCHEMA_NAME, PACK_NAME, PROC_NAME, OVERLOAD, PROC_TYPE,
//                      PROC_SCOPE, IN_PARAMS, OUT_PARAMS
// TABLE_TYPE: 1 table, 2 view. INDEX_TYPE: 0 non-unique, 1 unique, 2 primary key.
// PROC_TYPE: 0 procedure, 1 function. *_SCOPE: the ObjectScope ordinal.
// COLUMN_DATATYPE is a DataType ordinal, COLUMN_ATTRIBUTES a set of ColumnAttribute bits.
//
// Engines: PostgreSQL (schemas), MySQL/MariaDB and Firebird (no schemas: the schema
// argument is ignored unless it names another MySQL database), SQL Server and
// Oracle (texts only where no server is at hand).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.errors.h"

namespace dbc {

enum class MetaInfoKind : int {
  mkNone = 0,
  mkCatalogs,
  mkSchemas,
  mkTables,
  mkTableFields,
  mkIndexes,
  mkIndexFields,
  mkPrimaryKey,
  mkPrimaryKeyFields,
  mkForeignKeys,
  mkForeignKeyFields,
  mkPackages,
  mkProcs,
  mkProcArgs,
  mkGenerators,
};

enum class TableKind : int { tkSynonym = 0, tkTable = 1, tkView = 2, tkTempTable = 3, tkLocalTable = 4 };
enum class ObjectScope : int { osMy = 0, osOther = 1, osSystem = 2 };

// Small sets of the two enumerations above.
template <class E>
class EnumSet {
 public:
  constexpr EnumSet() = default;
  constexpr EnumSet(std::initializer_list<E> items) {
    for (E e : items) bits_ |= bit(e);
  }
  constexpr bool contains(E e) const { return (bits_ & bit(e)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr void include(E e) { bits_ |= bit(e); }
  constexpr bool operator==(const EnumSet &) const = default;

 private:
  static constexpr std::uint32_t bit(E e) { return 1u << static_cast<int>(e); }
  std::uint32_t bits_ = 0;
};
using TableKinds = EnumSet<TableKind>;
using ObjectScopes = EnumSet<ObjectScope>;

// The data-type ordinals of COLUMN_DATATYPE.
enum class DataType : int {
  dtUnknown = 0, dtBoolean, dtSByte, dtInt16, dtInt32, dtInt64, dtByte, dtUInt16, dtUInt32, dtUInt64,
  dtSingle = 10, dtDouble, dtExtended, dtCurrency, dtBCD, dtFmtBCD, dtDateTime, dtTime, dtDate,
  dtDateTimeStamp = 19, dtTimeIntervalFull, dtTimeIntervalYM, dtTimeIntervalDS,
  dtAnsiString = 23, dtWideString, dtByteString, dtBlob, dtMemo, dtWideMemo, dtXML,
  dtHBlob = 30, dtHMemo, dtWideHMemo, dtHBFile, dtRowSetRef, dtCursorRef, dtRowRef, dtArrayRef, dtParentRowRef,
  dtGUID = 39,
};

// The bit numbers of COLUMN_ATTRIBUTES.
enum class ColumnAttribute : int {
  caSearchable = 0, caAllowNull = 1, caFixedLen = 2, caBlobData = 3, caReadOnly = 4, caAutoInc = 5,
  caROWID = 6, caDefault = 7, caRowVersion = 8, caInternal = 9, caCalculated = 10, caVolatile = 11,
  caUnnamed = 12, caVirtual = 13, caBase = 14, caExpr = 15,
};
constexpr std::int32_t attribute_bit(ColumnAttribute a) { return std::int32_t(1) << static_cast<int>(a); }

struct MetaInfoRequest {
  MetaInfoKind kind = MetaInfoKind::mkNone;
  TableKinds table_kinds;    // tables/views for mkTables, mkTableFields and the index kinds
  ObjectScopes scopes;       // empty: no scope filter
  std::string schema;        // empty: the connection's current schema
  std::string base_object;   // the table of mkIndexFields / mkPrimaryKeyFields
  std::string object;        // a table, an index; empty: every object of the schema
  // mkTableFields: the names of the objects of the asked kinds as the caller already
  // lists them (the browser's tables or views). Only their columns come back, and an
  // engine whose catalog pays dearly for telling tables from views (MySQL opens every
  // table's definition once more) leaves that to this list. Not set: the catalog alone
  // decides which objects are of the asked kinds. Give the list in the order the
  // engine's table list has it: an engine whose names sort by a collation the client
  // lacks (MySQL) returns the objects in the list's order.
  std::optional<std::vector<std::string>> known_objects;
};

// One catalog statement with its bound values (":NAME" markers).
struct CatalogStatement {
  std::string sql;  // empty: the engine has nothing of this kind (no rows, no round trip)
  std::vector<std::pair<std::string, std::string>> params;
  // Empty: the statement orders its rows. Else the rows come unordered and meta_info
  // sorts them by these fields ("A;B"; texts by their bytes, numbers by value).
  std::string client_order;
  // The first field of client_order is ordered as the request's known_objects list
  // has its objects (the order the engine's own table list gave them in), not by bytes.
  bool order_by_known_objects = false;
};

// The catalog statement of a request on an engine (RDBMS kind: 1 Oracle, 2 SQL Server,
// 4 MySQL, 9 Firebird, 11 PostgreSQL). Raises dbc::Exception for other kinds.
CatalogStatement meta_info_statement(int rdbms_kind, const MetaInfoRequest &request);

// Runs a request and returns its rows in the kind's layout, in the catalog's order
// (schema, object, then position). Raises the driver's error when the query fails.
Dataset meta_info(Connection &connection, const MetaInfoRequest &request);

// The engine-neutral part of meta_info: turns the rows of a catalog statement into
// the kind's layout (type codes, attribute bits and RECNO filled in).
Dataset shape_meta_info(int rdbms_kind, MetaInfoKind kind, const Dataset &catalog_rows);

// The column names of a kind's layout.
const std::vector<std::string> &meta_info_columns(MetaInfoKind kind);

// The data-type ordinal of an engine type name (any letter case) as the catalog
// reports it, for the engines above. `full_type` is MySQL's column type with its
// size and flags ("tinyint(1)", "int(10) unsigned"); other engines leave it empty.
DataType data_type_of(int rdbms_kind, std::string_view type_name, int length, int precision, int scale,
                      std::string_view full_type = {});

// Sorts rows stably by fields given as "A;B;C" (texts ordinally, numbers numerically).
void sort_rows(Dataset &dataset, std::string_view index_field_names);

// Runs one catalog text with bound values and returns its first row set, read
// completely. Counted like every meta-info statement.
Dataset run_catalog_query(Connection &connection, const CatalogStatement &statement);

// Source texts.
enum class SourceKind : int { View, Procedure, Function };

// The statement that reads an object's source; its first column of every row,
// joined, is the text. Raises NotSupported for an engine without one.
CatalogStatement source_statement(int rdbms_kind, SourceKind kind, const std::string &schema,
                                  const std::string &name);

// Any other statement of an engine's catalog files, by name ("column_defaults"), with
// those of the values whose markers it holds. Raises NotSupported when the engine
// has no such statement.
CatalogStatement catalog_statement(int rdbms_kind, std::string_view name,
                                   const std::vector<std::pair<std::string, std::string>> &values);

// Raised for an engine or object kind without a catalog source.
class NotSupported : public Exception {
 public:
  using Exception::Exception;
};

// Counts the catalog statements that meta_info, run_catalog_query and the source
// look-ups send on one connection while the counter lives (a test seam: expanding
// a schema must cost a fixed number of round trips, whatever its size).
class CatalogStatementCounter {
 public:
  explicit CatalogStatementCounter(const Connection &connection);
  ~CatalogStatementCounter();
  CatalogStatementCounter(const CatalogStatementCounter &) = delete;
  CatalogStatementCounter &operator=(const CatalogStatementCounter &) = delete;
  int count() const;
  void reset();

 private:
  const Connection *connection_;
  int count_ = 0;
  friend void count_catalog_statement(const Connection &connection);
};
void count_catalog_statement(const Connection &connection);

}  // namespace dbc
