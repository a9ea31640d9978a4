#include "dbc.metainfo.h"

#include <algorithm>
#include <mutex>
#include <numeric>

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

std::string text_at(const Dataset &ds, std::int64_t row, int column) {
  if (column < 0 || ds.is_null(row, column)) return {};
  return ds.as_string(row, column);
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

Dataset shape_meta_info(int rdbms_kind, MetaInfoKind kind, const Dataset &rows) {
  Dataset out = empty_layout(kind);
  const auto &cols = layout(kind);
  std::vector<int> source(cols.size());
  for (std::size_t i = 0; i < cols.size(); ++i) source[i] = rows.field_index(cols[i].name);

  const bool fields = kind == MetaInfoKind::mkTableFields;
  const int c_typename = rows.field_index("COLUMN_TYPENAME");
  const int c_fulltype = rows.field_index("COLUMN_FULLTYPE");
  const int c_length = rows.field_index("COLUMN_LENGTH");
  const int c_precision = rows.field_index("COLUMN_PRECISION");
  const int c_scale = rows.field_index("COLUMN_SCALE");
  const int c_nullable = rows.field_index("IS_NULLABLE");
  const int c_default = rows.field_index("HAS_DEFAULT");
  const int c_autoinc = rows.field_index("IS_AUTOINC");
  const int c_fixed = rows.field_index("IS_FIXED");

  out.reserve(rows.row_count());
  for (std::int64_t r = 0; r < rows.row_count(); ++r) {
    std::int64_t data_type = 0, attributes = 0;
    if (fields) {
      const auto length = static_cast<int>(int_at(rows, r, c_length));
      const auto precision = static_cast<int>(int_at(rows, r, c_precision));
      const auto scale = static_cast<int>(int_at(rows, r, c_scale));
      const DataType t = data_type_of(rdbms_kind, text_at(rows, r, c_typename), length, precision, scale,
                                      text_at(rows, r, c_fulltype));
      data_type = static_cast<int>(t);
      if (is_blob(t)) attributes |= attribute_bit(ColumnAttribute::caBlobData);
      else attributes |= attribute_bit(ColumnAttribute::caSearchable);
      if (int_at(rows, r, c_nullable) != 0) attributes |= attribute_bit(ColumnAttribute::caAllowNull);
      if (int_at(rows, r, c_fixed) != 0) attributes |= attribute_bit(ColumnAttribute::caFixedLen);
      if (int_at(rows, r, c_autoinc) != 0) attributes |= attribute_bit(ColumnAttribute::caAutoInc);
      if (int_at(rows, r, c_default) != 0) attributes |= attribute_bit(ColumnAttribute::caDefault);
    }
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const int column = static_cast<int>(i);
      const std::string name = cols[i].name;
      if (name == "RECNO") {
        out.append_int(column, r + 1);
      } else if (fields && name == "COLUMN_DATATYPE") {
        out.append_int(column, data_type);
      } else if (fields && name == "COLUMN_ATTRIBUTES") {
        out.append_int(column, attributes);
      } else if (source[i] < 0 || rows.is_null(r, source[i])) {
        out.append_null(column);
      } else if (cols[i].type == Col::Int) {
        out.append_int(column, rows.as_int64(r, source[i]));
      } else {
        out.append_text(column, rows.as_string(r, source[i]));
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
