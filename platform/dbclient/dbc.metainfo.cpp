#include "dbclient/dbc.metainfo.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <unordered_set>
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
  // The four yes-or-no properties as columns of their own, or as the bits of one
  // COLUMN_FLAGS (1 nullable, 2 default, 4 auto-increment, 8 fixed length) where a
  // catalog spares the client the three values more on every row.
  int c_nullable, c_default, c_autoinc, c_fixed, c_flags;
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
        c_fixed(rows.field_index("IS_FIXED")),
        c_flags(rows.field_index("COLUMN_FLAGS")) {}

  std::pair<std::int64_t, std::int64_t> shape(const Dataset &rows, std::int64_t r) {
    const auto length = static_cast<int>(int_at(rows, r, c_length));
    const auto precision = static_cast<int>(int_at(rows, r, c_precision));
    const auto scale = static_cast<int>(int_at(rows, r, c_scale));
    const DataType t = data_type_of(rdbms_kind, text_at(rows, r, c_typename, scratch_type), length, precision, scale,
                                    text_at(rows, r, c_fulltype, scratch_full));
    std::int64_t attributes = 0;
    if (is_blob(t)) attributes |= attribute_bit(ColumnAttribute::caBlobData);
    else attributes |= attribute_bit(ColumnAttribute::caSearchable);
    const std::int64_t flags = int_at(rows, r, c_flags);
    if ((flags & 1) != 0 || int_at(rows, r, c_nullable) != 0) attributes |= attribute_bit(ColumnAttribute::caAllowNull);
    if ((flags & 8) != 0 || int_at(rows, r, c_fixed) != 0) attributes |= attribute_bit(ColumnAttribute::caFixedLen);
    if ((flags & 4) != 0 || int_at(rows, r, c_autoinc) != 0) attributes |= attribute_bit(ColumnAttribute::caAutoInc);
    if ((flags & 2) != 0 || int_at(rows, r, c_default) != 0) attributes |= attribute_bit(ColumnAttribute::caDefault);
    return {static_cast<int>(t), attributes};
  }
};

// The field names of "A;B;C" as column numbers of a result.
std::vector<int> key_columns(const Dataset &dataset, std::string_view index_field_names) {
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
  return keys;
}

// Two rows by one column: nulls first, texts by their bytes, numbers by value.
int compare_at(const Dataset &ds, int column, std::int64_t a, std::int64_t b) {
  const bool na = ds.is_null(a, column), nb = ds.is_null(b, column);
  if (na || nb) return na == nb ? 0 : na ? -1 : 1;
  const StorageKind kind = ds.storage(column);
  if (kind == StorageKind::Text || kind == StorageKind::Bytes) return ds.as_text(a, column).compare(ds.as_text(b, column));
  if (kind == StorageKind::Int32 || kind == StorageKind::Int64) {
    const std::int64_t x = ds.as_int64(a, column), y = ds.as_int64(b, column);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  const double x = ds.as_double(a, column), y = ds.as_double(b, column);
  return x < y ? -1 : x > y ? 1 : 0;
}

// Sorts row numbers stably by the key columns. Catalog rows come in runs that share
// the first key (the columns of one table), so the runs are sorted by it and only the
// rows of one first key by the rest: a 50,000-row column list sorts 5,000 names.
void order_rows(const Dataset &ds, const std::vector<int> &keys, std::vector<std::int64_t> &rows) {
  if (keys.empty() || rows.size() < 2) return;
  const int first = keys.front();
  struct Run {
    std::size_t begin, end;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (runs.empty() || compare_at(ds, first, rows[runs.back().begin], rows[i]) != 0) runs.push_back({i, i + 1});
    else runs.back().end = i + 1;
  std::stable_sort(runs.begin(), runs.end(), [&](const Run &a, const Run &b) {
    return compare_at(ds, first, rows[a.begin], rows[b.begin]) < 0;
  });
  std::vector<std::int64_t> sorted;
  sorted.reserve(rows.size());
  const auto by_rest = [&](std::int64_t a, std::int64_t b) {
    for (std::size_t k = 1; k < keys.size(); ++k)
      if (const int c = compare_at(ds, keys[k], a, b); c != 0) return c < 0;
    return false;
  };
  for (std::size_t r = 0; r < runs.size();) {
    const std::size_t from = sorted.size();
    std::size_t next = r;
    for (; next < runs.size() && compare_at(ds, first, rows[runs[r].begin], rows[runs[next].begin]) == 0; ++next)
      sorted.insert(sorted.end(), rows.begin() + static_cast<std::ptrdiff_t>(runs[next].begin),
                    rows.begin() + static_cast<std::ptrdiff_t>(runs[next].end));
    std::stable_sort(sorted.begin() + static_cast<std::ptrdiff_t>(from), sorted.end(), by_rest);
    r = next;
  }
  rows = std::move(sorted);
}

// The rows of a catalog result that make up the answer, in its order, and the head row
// of a column list, if any: a row without a table name that names the catalog and the
// schema once for every column row (which then carry none).
struct Answer {
  std::vector<std::int64_t> rows;
  std::int64_t head = -1;
};

// Those of the objects the caller knows (when it names them), sorted where the
// statement left the order to the client.
Answer answer_rows(const Dataset &rows, const MetaInfoRequest &request, std::string_view client_order) {
  Answer answer;
  answer.rows.reserve(static_cast<std::size_t>(rows.row_count()));
  const int table = rows.field_index("TABLE_NAME");
  const bool fields = request.kind == MetaInfoKind::mkTableFields && table >= 0;
  std::unordered_set<std::string_view> known;
  if (fields && request.known_objects) known.insert(request.known_objects->begin(), request.known_objects->end());
  // A table's columns come together: its name is looked up once.
  std::string scratch, last;
  bool last_known = false, first = true;
  for (std::int64_t r = 0; r < rows.row_count(); ++r) {
    if (fields && rows.is_null(r, table)) {
      if (answer.head < 0) answer.head = r;
      continue;
    }
    if (fields && request.known_objects) {
      const std::string_view name = text_at(rows, r, table, scratch);
      if (first || name != last) {
        last.assign(name);
        last_known = known.count(name) > 0;
        first = false;
      }
      if (!last_known) continue;
    }
    answer.rows.push_back(r);
  }
  if (!client_order.empty()) order_rows(rows, key_columns(rows, client_order), answer.rows);
  return answer;
}

// The layout of a kind filled from the chosen rows of a catalog result, in that order.
Dataset shape_rows(int rdbms_kind, MetaInfoKind kind, const Dataset &rows, const Answer &answer) {
  Dataset out = empty_layout(kind);
  const auto &cols = layout(kind);
  std::vector<int> source(cols.size());
  for (std::size_t i = 0; i < cols.size(); ++i) source[i] = rows.field_index(cols[i].name);
  const std::vector<Fill> fills = fills_of(kind, source);
  FieldShaper fields(rdbms_kind, rows);
  const bool shaped = kind == MetaInfoKind::mkTableFields;
  std::string scratch;
  // A value a row leaves out and the head row gives is the head row's.
  const auto from_head = [&](std::int64_t r, std::size_t i) {
    return answer.head >= 0 && rows.is_null(r, source[i]) && !rows.is_null(answer.head, source[i]) ? answer.head : r;
  };

  out.reserve(static_cast<std::int64_t>(answer.rows.size()));
  std::int64_t recno = 0;
  for (const std::int64_t row : answer.rows) {
    ++recno;
    const auto [data_type, attributes] = shaped ? fields.shape(rows, row) : std::pair<std::int64_t, std::int64_t>{};
    for (std::size_t i = 0; i < fills.size(); ++i) {
      const int column = static_cast<int>(i);
      switch (fills[i]) {
        case Fill::RecNo: out.append_int(column, recno); break;
        case Fill::DataType: out.append_int(column, data_type); break;
        case Fill::Attributes: out.append_int(column, attributes); break;
        case Fill::Missing: out.append_null(column); break;
        case Fill::Int: {
          const std::int64_t r = from_head(row, i);
          if (rows.is_null(r, source[i])) out.append_null(column);
          else out.append_int(column, rows.as_int64(r, source[i]));
          break;
        }
        case Fill::Text: {
          const std::int64_t r = from_head(row, i);
          if (rows.is_null(r, source[i])) out.append_null(column);
          else out.append_text(column, text_at(rows, r, source[i], scratch));
          break;
        }
      }
    }
    out.commit_row();
  }
  return out;
}

}  // namespace

Dataset shape_meta_info(int rdbms_kind, MetaInfoKind kind, const Dataset &rows) {
  MetaInfoRequest request;
  request.kind = kind;
  return shape_rows(rdbms_kind, kind, rows, answer_rows(rows, request, {}));
}

Dataset meta_info(Connection &connection, const MetaInfoRequest &request) {
  const int kind = connection.rdbms_kind();
  const CatalogStatement statement = meta_info_statement(kind, request);
  if (statement.sql.empty()) return empty_layout(request.kind);
  const Dataset rows = run_catalog_query(connection, statement);
  return shape_rows(kind, request.kind, rows, answer_rows(rows, request, statement.client_order));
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
  const std::vector<int> keys = key_columns(dataset, index_field_names);
  std::vector<std::int64_t> order(static_cast<std::size_t>(dataset.row_count()));
  std::iota(order.begin(), order.end(), 0);
  order_rows(dataset, keys, order);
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
