#include "dbclient/dbc.metainfo.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <unordered_map>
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

// One value of a catalog row as the layout uses it: a number or a text, or null.
struct Value {
  bool null = true;
  std::int64_t number = 0;
  std::string_view text;
};

// Reads the catalog columns worked on row by row (a column list's type and properties,
// the table name that picks rows), each once per row. A null reads as 0 or as an empty
// text, so only a value that reads so costs a look at the null bits too.
class RowReader {
 public:
  explicit RowReader(const Dataset &rows) : rows_(rows) {}

  // The slot that holds a column's value as a number or as text; -1 for a column the
  // result does not have (its value is always null).
  int slot(int column, bool text) {
    if (column < 0) return -1;
    const StorageKind kind = rows_.storage(column);
    const bool direct = text ? kind == StorageKind::Text || kind == StorageKind::Bytes
                             : kind == StorageKind::Int32 || kind == StorageKind::Int64;
    slots_.push_back({column, text, direct});
    values_.emplace_back();
    scratch_.emplace_back();
    return static_cast<int>(slots_.size() - 1);
  }

  void read(std::int64_t row) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      const Slot &s = slots_[i];
      Value &v = values_[i];
      if (s.text && s.direct) {
        v.text = rows_.as_text(row, s.column);
        v.null = v.text.empty() && rows_.is_null(row, s.column);
      } else if (s.direct) {
        v.number = rows_.as_int64(row, s.column);
        v.null = v.number == 0 && rows_.is_null(row, s.column);
      } else {
        // Other kinds read as the general accessors read them, null looked at first.
        v.null = rows_.is_null(row, s.column);
        if (s.text) {
          scratch_[i] = v.null ? std::string() : rows_.as_string(row, s.column);
          v.text = scratch_[i];
        } else {
          v.number = v.null ? 0 : rows_.as_int64(row, s.column);
        }
      }
    }
  }

  const Value &operator[](int slot) const {
    static const Value missing;
    return slot < 0 ? missing : values_[static_cast<std::size_t>(slot)];
  }

 private:
  struct Slot {
    int column;
    bool text;
    bool direct;  // a number or text kept as such: read without conversion
  };
  const Dataset &rows_;
  std::vector<Slot> slots_;
  std::vector<Value> values_;
  std::vector<std::string> scratch_;  // texts of other kinds, converted
};

// The type code of each distinct type a column list names. A schema has few types and
// many columns, and finding a type code lowers the name and hashes it.
class TypeCodes {
 public:
  explicit TypeCodes(int rdbms_kind) : rdbms_kind_(rdbms_kind) {}

  DataType of(std::string_view name, std::string_view full, int length, int precision, int scale) {
    const bool sized = length > 0;
    const auto same = [&](const Entry &e) {
      return e.sized == sized && e.precision == precision && e.scale == scale && e.name == name && e.full == full;
    };
    // The rows of a table often repeat the type of the row before.
    if (last_ < entries_.size() && same(entries_[last_])) return entries_[last_].type;
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (same(entries_[i])) {
        last_ = i;
        return entries_[i].type;
      }
    const DataType type = data_type_of(rdbms_kind_, name, length, precision, scale, full);
    // A schema of many distinct types (enumerations name their values) is not searched
    // through ever longer: past a few dozen, the rest are looked up each time.
    if (entries_.size() < kMost) {
      entries_.push_back({std::string(name), std::string(full), sized, precision, scale, type});
      last_ = entries_.size() - 1;
    }
    return type;
  }

 private:
  static constexpr std::size_t kMost = 48;
  struct Entry {
    std::string name, full;
    bool sized;
    int precision, scale;
    DataType type;
  };
  int rdbms_kind_;
  std::vector<Entry> entries_;
  std::size_t last_ = 0;
};

// The type code and attribute bits of one catalog row of a column list.
class FieldShaper {
 public:
  FieldShaper(int rdbms_kind, const Dataset &rows, RowReader &reader)
      : types_(rdbms_kind),
        typename_(reader.slot(rows.field_index("COLUMN_TYPENAME"), true)),
        fulltype_(reader.slot(rows.field_index("COLUMN_FULLTYPE"), true)),
        length_(reader.slot(rows.field_index("COLUMN_LENGTH"), false)),
        precision_(reader.slot(rows.field_index("COLUMN_PRECISION"), false)),
        scale_(reader.slot(rows.field_index("COLUMN_SCALE"), false)),
        nullable_(reader.slot(rows.field_index("IS_NULLABLE"), false)),
        default_(reader.slot(rows.field_index("HAS_DEFAULT"), false)),
        autoinc_(reader.slot(rows.field_index("IS_AUTOINC"), false)),
        fixed_(reader.slot(rows.field_index("IS_FIXED"), false)),
        flags_(reader.slot(rows.field_index("COLUMN_FLAGS"), false)) {}

  std::pair<std::int64_t, std::int64_t> shape(const RowReader &row) {
    const DataType t = types_.of(row[typename_].text, row[fulltype_].text, static_cast<int>(row[length_].number),
                                 static_cast<int>(row[precision_].number), static_cast<int>(row[scale_].number));
    std::int64_t attributes = 0;
    if (is_blob(t)) attributes |= attribute_bit(ColumnAttribute::caBlobData);
    else attributes |= attribute_bit(ColumnAttribute::caSearchable);
    const std::int64_t flags = row[flags_].number;
    if ((flags & 1) != 0 || row[nullable_].number != 0) attributes |= attribute_bit(ColumnAttribute::caAllowNull);
    if ((flags & 8) != 0 || row[fixed_].number != 0) attributes |= attribute_bit(ColumnAttribute::caFixedLen);
    if ((flags & 4) != 0 || row[autoinc_].number != 0) attributes |= attribute_bit(ColumnAttribute::caAutoInc);
    if ((flags & 2) != 0 || row[default_].number != 0) attributes |= attribute_bit(ColumnAttribute::caDefault);
    return {static_cast<int>(t), attributes};
  }

 private:
  TypeCodes types_;
  // The slots of the type's columns and of the four yes-or-no properties, as columns of
  // their own or as the bits of one COLUMN_FLAGS (1 nullable, 2 default, 4
  // auto-increment, 8 fixed length) where a catalog spares the client the three values
  // more on every row.
  int typename_, fulltype_, length_, precision_, scale_;
  int nullable_, default_, autoinc_, fixed_, flags_;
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

// The values of one sort key of the rows being ordered, read once each: a sort looks
// at every row many times. Nulls come first, texts by their bytes, numbers by value.
class SortKey {
 public:
  SortKey(const Dataset &ds, int column, const std::vector<std::int64_t> &rows) : ds_(ds), column_(column) {
    const StorageKind kind = ds.storage(column);
    as_ = kind == StorageKind::Text || kind == StorageKind::Bytes    ? As::Text
          : kind == StorageKind::Int32 || kind == StorageKind::Int64 ? As::Int
                                                                     : As::Other;
    if (as_ == As::Other) return;
    const auto size = static_cast<std::size_t>(ds.row_count());
    nulls_.assign(size, 0);
    if (as_ == As::Text) texts_.resize(size);
    else ints_.resize(size);
    for (const std::int64_t r : rows) {
      const auto i = static_cast<std::size_t>(r);
      if (as_ == As::Text) {
        texts_[i] = ds.as_text(r, column);
        nulls_[i] = texts_[i].empty() && ds.is_null(r, column);
      } else {
        ints_[i] = ds.as_int64(r, column);
        nulls_[i] = ints_[i] == 0 && ds.is_null(r, column);
      }
    }
  }

  // A key of numbers the caller worked out, by row number.
  SortKey(const Dataset &ds, std::vector<std::int64_t> numbers)
      : ds_(ds), column_(-1), as_(As::Int), nulls_(numbers.size(), 0), ints_(std::move(numbers)) {}

  int compare(std::int64_t a, std::int64_t b) const {
    if (as_ == As::Other) return compare_other(a, b);
    const auto i = static_cast<std::size_t>(a), j = static_cast<std::size_t>(b);
    if (nulls_[i] || nulls_[j]) return nulls_[i] == nulls_[j] ? 0 : nulls_[i] ? -1 : 1;
    if (as_ == As::Text) return texts_[i].compare(texts_[j]);
    return ints_[i] < ints_[j] ? -1 : ints_[i] > ints_[j] ? 1 : 0;
  }

 private:
  // Values of other kinds are read where they are compared, as floating point.
  int compare_other(std::int64_t a, std::int64_t b) const {
    const bool na = ds_.is_null(a, column_), nb = ds_.is_null(b, column_);
    if (na || nb) return na == nb ? 0 : na ? -1 : 1;
    const double x = ds_.as_double(a, column_), y = ds_.as_double(b, column_);
    return x < y ? -1 : x > y ? 1 : 0;
  }

  enum class As { Text, Int, Other };
  const Dataset &ds_;
  int column_;
  As as_;
  std::vector<std::uint8_t> nulls_;  // by row number, as texts_ and ints_
  std::vector<std::string_view> texts_;
  std::vector<std::int64_t> ints_;
};

// Sorts row numbers stably by the key columns. Catalog rows come in runs that share
// the first key (the columns of one table), so the runs are sorted by it and only the
// rows of one first key by the rest: a 50,000-row column list sorts 5,000 names.
// `first_ranks`, when given, stands for the first key column: a number per row number.
void order_rows(const Dataset &ds, const std::vector<int> &columns, std::vector<std::int64_t> &rows,
                std::vector<std::int64_t> *first_ranks = nullptr) {
  if (columns.empty() || rows.size() < 2) return;
  std::vector<SortKey> keys;
  keys.reserve(columns.size());
  for (const int column : columns)
    if (keys.empty() && first_ranks) keys.emplace_back(ds, std::move(*first_ranks));
    else keys.emplace_back(ds, column, rows);
  const SortKey &first = keys.front();
  struct Run {
    std::size_t begin, end;
  };
  std::vector<Run> runs;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (runs.empty() || first.compare(rows[runs.back().begin], rows[i]) != 0) runs.push_back({i, i + 1});
    else runs.back().end = i + 1;
  std::stable_sort(runs.begin(), runs.end(), [&](const Run &a, const Run &b) {
    return first.compare(rows[a.begin], rows[b.begin]) < 0;
  });
  std::vector<std::int64_t> sorted;
  sorted.reserve(rows.size());
  const auto by_rest = [&](std::int64_t a, std::int64_t b) {
    for (std::size_t k = 1; k < keys.size(); ++k)
      if (const int c = keys[k].compare(a, b); c != 0) return c < 0;
    return false;
  };
  for (std::size_t r = 0; r < runs.size();) {
    const std::size_t from = sorted.size();
    std::size_t next = r;
    for (; next < runs.size() && first.compare(rows[runs[r].begin], rows[runs[next].begin]) == 0; ++next)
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
// statement left the order to the client: by the fields it names, or, where it orders by
// the caller's list, the objects as the list has them and then by the other fields.
Answer answer_rows(const Dataset &rows, const MetaInfoRequest &request, const CatalogStatement &statement) {
  Answer answer;
  answer.rows.reserve(static_cast<std::size_t>(rows.row_count()));
  const int table = rows.field_index("TABLE_NAME");
  const bool fields = request.kind == MetaInfoKind::mkTableFields && table >= 0;
  const bool by_list = fields && statement.order_by_known_objects && request.known_objects;
  std::vector<std::int64_t> ranks;  // by row number: the place of its table in the caller's list
  if (!fields) {
    for (std::int64_t r = 0; r < rows.row_count(); ++r) answer.rows.push_back(r);
  } else {
    RowReader reader(rows);
    const int name_slot = reader.slot(table, true);
    // Each known object by its place in the caller's list (the first, if named twice).
    std::unordered_map<std::string_view, std::int64_t> known;
    if (request.known_objects)
      for (std::size_t i = 0; i < request.known_objects->size(); ++i)
        known.emplace((*request.known_objects)[i], static_cast<std::int64_t>(i));
    if (by_list) ranks.resize(static_cast<std::size_t>(rows.row_count()));
    // A table's columns come together: its name is looked up once.
    std::string last;
    std::int64_t last_rank = -1;
    bool first = true;
    for (std::int64_t r = 0; r < rows.row_count(); ++r) {
      reader.read(r);
      const Value &name = reader[name_slot];
      if (name.null) {
        if (answer.head < 0) answer.head = r;
        continue;
      }
      if (request.known_objects) {
        if (first || name.text != last) {
          last.assign(name.text);
          const auto found = known.find(name.text);
          last_rank = found == known.end() ? -1 : found->second;
          first = false;
        }
        if (last_rank < 0) continue;
        if (by_list) ranks[static_cast<std::size_t>(r)] = last_rank;
      }
      answer.rows.push_back(r);
    }
  }
  if (!statement.client_order.empty())
    order_rows(rows, key_columns(rows, statement.client_order), answer.rows, by_list ? &ranks : nullptr);
  return answer;
}

// One column of the layout from one column of the catalog rows. A value a row leaves
// out and the head row gives is the head row's. Values of the column's own kind are
// copied across as they are stored; others are converted one by one.
void fill_column(Dataset &out, int column, bool text, const Dataset &rows, int source, const Answer &answer) {
  // The rows as they are, or with the head row standing in where a row leaves it out.
  std::vector<std::int64_t> with_head;
  if (answer.head >= 0 && !rows.is_null(answer.head, source)) {
    with_head = answer.rows;
    for (std::int64_t &r : with_head)
      if (rows.is_null(r, source)) r = answer.head;
  }
  const std::vector<std::int64_t> &from = with_head.empty() ? answer.rows : with_head;
  if (rows.storage(source) == out.storage(column)) return out.append_column_from(column, rows, source, from);
  for (const std::int64_t r : from) {
    if (rows.is_null(r, source)) out.append_null(column);
    else if (text) out.append_text(column, rows.as_string(r, source));
    else out.append_int(column, rows.as_int64(r, source));
  }
}

// The layout of a kind filled from the chosen rows of a catalog result, in that order.
// It is filled a column at a time: most of its columns are the catalog's own, copied
// across whole, and only a column list's type codes and attributes are worked out row
// by row.
Dataset shape_rows(int rdbms_kind, MetaInfoKind kind, const Dataset &rows, const Answer &answer) {
  Dataset out = empty_layout(kind);
  const auto &cols = layout(kind);
  std::vector<int> source(cols.size());
  for (std::size_t i = 0; i < cols.size(); ++i) source[i] = rows.field_index(cols[i].name);
  const std::vector<Fill> fills = fills_of(kind, source);
  const auto count = static_cast<std::int64_t>(answer.rows.size());
  out.reserve(count);

  std::vector<std::int64_t> data_types, attributes;
  if (kind == MetaInfoKind::mkTableFields) {
    RowReader reader(rows);
    FieldShaper fields(rdbms_kind, rows, reader);
    data_types.reserve(answer.rows.size());
    attributes.reserve(answer.rows.size());
    for (const std::int64_t row : answer.rows) {
      reader.read(row);
      const auto [data_type, attribute_bits] = fields.shape(reader);
      data_types.push_back(data_type);
      attributes.push_back(attribute_bits);
    }
  }

  for (std::size_t i = 0; i < fills.size(); ++i) {
    const int column = static_cast<int>(i);
    switch (fills[i]) {
      case Fill::RecNo:
        for (std::int64_t recno = 1; recno <= count; ++recno) out.append_int(column, recno);
        break;
      case Fill::DataType:
        for (const std::int64_t v : data_types) out.append_int(column, v);
        break;
      case Fill::Attributes:
        for (const std::int64_t v : attributes) out.append_int(column, v);
        break;
      case Fill::Missing:
        for (std::int64_t r = 0; r < count; ++r) out.append_null(column);
        break;
      case Fill::Int:
      case Fill::Text: fill_column(out, column, fills[i] == Fill::Text, rows, source[i], answer); break;
    }
  }
  out.commit_rows(count);
  return out;
}

}  // namespace

Dataset shape_meta_info(int rdbms_kind, MetaInfoKind kind, const Dataset &rows) {
  MetaInfoRequest request;
  request.kind = kind;
  return shape_rows(rdbms_kind, kind, rows, answer_rows(rows, request, CatalogStatement{}));
}

Dataset meta_info(Connection &connection, const MetaInfoRequest &request) {
  const int kind = connection.rdbms_kind();
  const CatalogStatement statement = meta_info_statement(kind, request);
  if (statement.sql.empty()) return empty_layout(request.kind);
  const Dataset rows = run_catalog_query(connection, statement);
  return shape_rows(kind, request.kind, rows, answer_rows(rows, request, statement));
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
