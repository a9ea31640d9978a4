#include "dbclient/dbc.metainfo.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <utility>

namespace dbc {
namespace {

// ---------------------------------------------------------------- shaping

enum class Col { Int, Text };
struct OutColumn {
  const char *name;
  Col type;
};

const std::vector<OutColumn> &layout(MetaInfoKind kind) {
  static const std::vector<OutColumn> schemas{{"RECNO", Col::Int}, {"CATALOG_NAME", Col::Text}, {"SCHEMA_NAME", Col::Text}};
  static const std::vector<OutColumn> tables{{"RECNO", Col::Int},      {"CATALOG_NAME", Col::Text},
                                             {"SCHEMA_NAME", Col::Text}, {"TABLE_NAME", Col::Text},
                                             {"TABLE_TYPE", Col::Int},   {"TABLE_SCOPE", Col::Int}};
  static const std::vector<OutColumn> fields{
      {"RECNO", Col::Int},           {"CATALOG_NAME", Col::Text},     {"SCHEMA_NAME", Col::Text},
      {"TABLE_NAME", Col::Text},     {"COLUMN_NAME", Col::Text},      {"COLUMN_POSITION", Col::Int},
      {"COLUMN_DATATYPE", Col::Int}, {"COLUMN_TYPENAME", Col::Text},  {"COLUMN_ATTRIBUTES", Col::Int},
      {"COLUMN_PRECISION", Col::Int}, {"COLUMN_SCALE", Col::Int},     {"COLUMN_LENGTH", Col::Int}};
  static const std::vector<OutColumn> indexes{{"RECNO", Col::Int},       {"CATALOG_NAME", Col::Text},
                                              {"SCHEMA_NAME", Col::Text},  {"TABLE_NAME", Col::Text},
                                              {"INDEX_NAME", Col::Text},   {"CONSTRAINT_NAME", Col::Text},
                                              {"INDEX_TYPE", Col::Int}};
  static const std::vector<OutColumn> index_fields{
      {"RECNO", Col::Int},      {"CATALOG_NAME", Col::Text},   {"SCHEMA_NAME", Col::Text},
      {"TABLE_NAME", Col::Text}, {"INDEX_NAME", Col::Text},    {"COLUMN_NAME", Col::Text},
      {"COLUMN_POSITION", Col::Int}, {"SORT_ORDER", Col::Text}, {"FILTER", Col::Text}};
  static const std::vector<OutColumn> generators{{"RECNO", Col::Int}, {"CATALOG_NAME", Col::Text},
                                                 {"SCHEMA_NAME", Col::Text}, {"GENERATOR_NAME", Col::Text},
                                                 {"GENERATOR_SCOPE", Col::Int}};
  static const std::vector<OutColumn> packages{{"RECNO", Col::Int}, {"CATALOG_NAME", Col::Text},
                                               {"SCHEMA_NAME", Col::Text}, {"PACKAGE_NAME", Col::Text},
                                               {"PACKAGE_SCOPE", Col::Int}};
  static const std::vector<OutColumn> procs{
      {"RECNO", Col::Int},     {"CATALOG_NAME", Col::Text}, {"SCHEMA_NAME", Col::Text}, {"PACK_NAME", Col::Text},
      {"PROC_NAME", Col::Text}, {"OVERLOAD", Col::Int},     {"PROC_TYPE", Col::Int},    {"PROC_SCOPE", Col::Int},
      {"IN_PARAMS", Col::Int}, {"OUT_PARAMS", Col::Int}};
  static const std::vector<OutColumn> none{{"RECNO", Col::Int}};
  switch (kind) {
    case MetaInfoKind::mkCatalogs:
    case MetaInfoKind::mkSchemas: return schemas;
    case MetaInfoKind::mkTables: return tables;
    case MetaInfoKind::mkTableFields: return fields;
    case MetaInfoKind::mkIndexes:
    case MetaInfoKind::mkPrimaryKey: return indexes;
    case MetaInfoKind::mkIndexFields:
    case MetaInfoKind::mkPrimaryKeyFields: return index_fields;
    case MetaInfoKind::mkGenerators: return generators;
    case MetaInfoKind::mkPackages: return packages;
    case MetaInfoKind::mkProcs: return procs;
    default: return none;
  }
}

Dataset empty_layout(MetaInfoKind kind) {
  std::vector<FieldDef> defs;
  for (const OutColumn &c : layout(kind)) {
    FieldDef d;
    d.name = c.name;
    d.data_type = c.type == Col::Int ? FieldType::ftInteger : FieldType::ftWideString;
    defs.push_back(std::move(d));
  }
  return Dataset(std::move(defs));
}

std::int64_t int_at(const Dataset &ds, std::int64_t row, int column) {
  if (column < 0 || ds.is_null(row, column)) return 0;
  return ds.as_int64(row, column);
}

// A text value without a copy where the column holds text (the catalog's usual case).
std::string_view text_at(const Dataset &ds, std::int64_t row, int column, std::string &scratch) {
  if (column < 0 || ds.is_null(row, column)) return {};
  const StorageKind kind = ds.storage(column);
  if (kind == StorageKind::Text || kind == StorageKind::Bytes) return ds.as_text(row, column);
  scratch = ds.as_string(row, column);
  return scratch;
}

bool is_blob(DataType t) {
  const int v = static_cast<int>(t);
  return v >= static_cast<int>(DataType::dtBlob) && v <= static_cast<int>(DataType::dtHBFile);
}

}  // namespace

// ---------------------------------------------------------------- public

const std::vector<std::string> &meta_info_columns(MetaInfoKind kind) {
  static std::vector<std::vector<std::string>> cache = [] {
    std::vector<std::vector<std::string>> all;
    for (int k = 0; k <= static_cast<int>(MetaInfoKind::mkGenerators); ++k) {
      std::vector<std::string> names;
      for (const OutColumn &c : layout(static_cast<MetaInfoKind>(k))) names.emplace_back(c.name);
      all.push_back(std::move(names));
    }
    return all;
  }();
  return cache.at(static_cast<std::size_t>(kind));
}

namespace {

// What fills one column of the layout; decided once per result, not once per value.
enum class Fill { RecNo, DataType, Attributes, Missing, Int, Text };

std::vector<Fill> fills_of(MetaInfoKind kind, const std::vector<int> &source) {
  const bool fields = kind == MetaInfoKind::mkTableFields;
  const auto &cols = layout(kind);
  std::vector<Fill> fills(cols.size());
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const std::string_view name = cols[i].name;
    if (name == "RECNO") fills[i] = Fill::RecNo;
    else if (fields && name == "COLUMN_DATATYPE") fills[i] = Fill::DataType;
    else if (fields && name == "COLUMN_ATTRIBUTES") fills[i] = Fill::Attributes;
    else if (source[i] < 0) fills[i] = Fill::Missing;
    else fills[i] = cols[i].type == Col::Int ? Fill::Int : Fill::Text;
  }
  return fills;
}

// The type code and attribute bits of one catalog row of a column list.
struct FieldShaper {
  int rdbms_kind;
  int c_typename, c_fulltype, c_length, c_precision, c_scale;
  int c_nullable, c_default, c_autoinc, c_fixed;
  std::string scratch_type, scratch_full;

  explicit FieldShaper(int kind, const Dataset &rows)
      : rdbms_kind(kind),
        c_typename(rows.field_index("COLUMN_TYPENAME")),
        c_fulltype(rows.field_index("COLUMN_FULLTYPE")),
        c_length(rows.field_index("COLUMN_LENGTH")),
        c_precision(rows.field_index("COLUMN_PRECISION")),
        c_scale(rows.field_index("COLUMN_SCALE")),
        c_nullable(rows.field_index("IS_NULLABLE")),
        c_default(rows.field_index("HAS_DEFAULT")),
        c_autoinc(rows.field_index("IS_AUTOINC")),
        c_fixed(rows.field_index("IS_FIXED")) {}

  std::pair<std::int64_t, std::int64_t> shape(const Dataset &rows, std::int64_t r) {
    const auto length = static_cast<int>(int_at(rows, r, c_length));
    const auto precision = static_cast<int>(int_at(rows, r, c_precision));
    const auto scale = static_cast<int>(int_at(rows, r, c_scale));
    const DataType t = data_type_of(rdbms_kind, text_at(rows, r, c_typename, scratch_type), length, precision, scale,
                                    text_at(rows, r, c_fulltype, scratch_full));
    std::int64_t attributes = 0;
    if (is_blob(t)) attributes |= attribute_bit(ColumnAttribute::caBlobData);
    else attributes |= attribute_bit(ColumnAttribute::caSearchable);
    if (int_at(rows, r, c_nullable) != 0) attributes |= attribute_bit(ColumnAttribute::caAllowNull);
    if (int_at(rows, r, c_fixed) != 0) attributes |= attribute_bit(ColumnAttribute::caFixedLen);
    if (int_at(rows, r, c_autoinc) != 0) attributes |= attribute_bit(ColumnAttribute::caAutoInc);
    if (int_at(rows, r, c_default) != 0) attributes |= attribute_bit(ColumnAttribute::caDefault);
    return {static_cast<int>(t), attributes};
  }
};

}  // namespace

Dataset shape_meta_info(int rdbms_kind, MetaInfoKind kind, const Dataset &rows) {
  Dataset out = empty_layout(kind);
  const auto &cols = layout(kind);
  std::vector<int> source(cols.size());
  for (std::size_t i = 0; i < cols.size(); ++i) source[i] = rows.field_index(cols[i].name);
  const std::vector<Fill> fills = fills_of(kind, source);
  FieldShaper fields(rdbms_kind, rows);
  const bool shaped = kind == MetaInfoKind::mkTableFields;
  std::string scratch;

  out.reserve(rows.row_count());
  for (std::int64_t r = 0; r < rows.row_count(); ++r) {
    const auto [data_type, attributes] = shaped ? fields.shape(rows, r) : std::pair<std::int64_t, std::int64_t>{};
    for (std::size_t i = 0; i < fills.size(); ++i) {
      const int column = static_cast<int>(i);
      switch (fills[i]) {
        case Fill::RecNo: out.append_int(column, r + 1); break;
        case Fill::DataType: out.append_int(column, data_type); break;
        case Fill::Attributes: out.append_int(column, attributes); break;
        case Fill::Missing: out.append_null(column); break;
        case Fill::Int:
          if (rows.is_null(r, source[i])) out.append_null(column);
          else out.append_int(column, rows.as_int64(r, source[i]));
          break;
        case Fill::Text:
          if (rows.is_null(r, source[i])) out.append_null(column);
          else out.append_text(column, text_at(rows, r, source[i], scratch));
          break;
      }
    }
    out.commit_row();
  }
  return out;
}

Dataset meta_info(Connection &connection, const MetaInfoRequest &request) {
  const int kind = connection.rdbms_kind();
  const CatalogStatement statement = meta_info_statement(kind, request);
  if (statement.sql.empty()) return empty_layout(request.kind);
  return shape_meta_info(kind, request.kind, run_catalog_query(connection, statement));
}

Dataset run_catalog_query(Connection &connection, const CatalogStatement &statement) {
  count_catalog_statement(connection);
  Query query(connection);
  query.set_sql(statement.sql);
  for (const auto &[name, value] : statement.params) query.param_by_name(name).set(value);
  query.open();
  Dataset rows = query.take_dataset();
  query.close();
  return rows;
}

void sort_rows(Dataset &dataset, std::string_view index_field_names) {
  std::vector<int> keys;
  std::size_t start = 0;
  while (start <= index_field_names.size()) {
    std::size_t end = index_field_names.find(';', start);
    if (end == std::string_view::npos) end = index_field_names.size();
    const std::string_view name = index_field_names.substr(start, end - start);
    if (!name.empty()) {
      const int column = dataset.field_index(name);
      if (column < 0) throw Exception("Field '" + std::string(name) + "' not found");
      keys.push_back(column);
    }
    start = end + 1;
  }
  std::vector<std::int64_t> order(static_cast<std::size_t>(dataset.row_count()));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
    for (int column : keys) {
      const bool na = dataset.is_null(a, column), nb = dataset.is_null(b, column);
      if (na != nb) return na;  // nulls first
      if (na) continue;
      if (dataset.storage(column) == StorageKind::Text || dataset.storage(column) == StorageKind::Bytes) {
        const int c = dataset.as_text(a, column).compare(dataset.as_text(b, column));
        if (c != 0) return c < 0;
      } else {
        const double x = dataset.as_double(a, column), y = dataset.as_double(b, column);
        if (x != y) return x < y;
      }
    }
    return false;
  });
  if (std::is_sorted(order.begin(), order.end())) return;
  dataset = dataset.copy_rows(order);
}

// ---------------------------------------------------------------- counting seam

namespace {
std::mutex &counters_mutex() {
  static std::mutex m;
  return m;
}
std::vector<CatalogStatementCounter *> &counters() {
  static std::vector<CatalogStatementCounter *> list;
  return list;
}
}  // namespace

CatalogStatementCounter::CatalogStatementCounter(const Connection &connection) : connection_(&connection) {
  std::lock_guard<std::mutex> lock(counters_mutex());
  counters().push_back(this);
}

CatalogStatementCounter::~CatalogStatementCounter() {
  std::lock_guard<std::mutex> lock(counters_mutex());
  auto &list = counters();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int CatalogStatementCounter::count() const {
  std::lock_guard<std::mutex> lock(counters_mutex());
  return count_;
}

void CatalogStatementCounter::reset() {
  std::lock_guard<std::mutex> lock(counters_mutex());
  count_ = 0;
}

void count_catalog_statement(const Connection &connection) {
  std::lock_guard<std::mutex> lock(counters_mutex());
  for (CatalogStatementCounter *counter : counters())
    if (counter->connection_ == &connection) ++counter->count_;
}

}  // namespace dbc
