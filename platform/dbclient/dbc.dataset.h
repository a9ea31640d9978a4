#pragma once
// The in-memory result of a query: field definitions and rows in a compact
// column store. Rows are kept in chunks of a fixed number of rows; in each chunk a
// column keeps its fixed-width values in one array, or its texts (exact decimals,
// bytes) in one character buffer with end offsets relative to the chunk (as narrow as
// the chunk's characters allow: short texts take one byte each plus a start per group
// of eight), and its nulls as a bitmap made only once the chunk has a null. A growing
// result never re-copies what it holds, its peak stays close to its size, and a cell
// costs its value plus a byte or two. A Dataset is plain data: it can be moved to
// another thread and outlives the connection that filled it. Reading from several
// threads at once is fine; the cursor (First/Next/...) belongs to one reader.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbc {

// Field types with the ordinals of the data-access library the callers were written
// against (stored files and the SQL generator use these numbers).
enum class FieldType : std::uint8_t {
  ftUnknown = 0,
  ftString = 1,
  ftSmallint = 2,
  ftInteger = 3,
  ftWord = 4,
  ftBoolean = 5,
  ftFloat = 6,
  ftCurrency = 7,
  ftBCD = 8,
  ftDate = 9,
  ftTime = 10,
  ftDateTime = 11,
  ftBytes = 12,
  ftVarBytes = 13,
  ftAutoInc = 14,
  ftBlob = 15,
  ftMemo = 16,
  ftGraphic = 17,
  ftFmtMemo = 18,
  ftParadoxOle = 19,
  ftDBaseOle = 20,
  ftTypedBinary = 21,
  ftCursor = 22,
  ftFixedChar = 23,
  ftWideString = 24,
  ftLargeint = 25,
  ftADT = 26,
  ftArray = 27,
  ftReference = 28,
  ftDataSet = 29,
  ftOraBlob = 30,
  ftOraClob = 31,
  ftVariant = 32,
  ftInterface = 33,
  ftIDispatch = 34,
  ftGuid = 35,
  ftTimeStamp = 36,
  ftFMTBcd = 37,
  ftFixedWideChar = 38,
  ftWideMemo = 39,
  ftOraTimeStamp = 40,
  ftOraInterval = 41,
  ftLongWord = 42,
  ftShortint = 43,
  ftByte = 44,
  ftExtended = 45,
  ftConnection = 46,
  ftParams = 47,
  ftStream = 48,
  ftTimeStampOffset = 49,
  ftObject = 50,
  ftSingle = 51,
};

// Name of a field type ("ftInteger"); "ftUnknown" for a value out of range.
const char *field_type_name(FieldType type);

// How a column's values are kept in memory.
enum class StorageKind : std::uint8_t {
  Bool,             // 1 byte
  Int32,            // smallint, integer, word, shortint, byte
  Int64,            // largeint, longword, autoinc
  Double,           // float, single, currency, extended
  Date,             // int32 days since 1970-01-01
  Time,             // int64 microseconds since midnight (may exceed a day or be negative: MySQL TIME)
  Timestamp,        // int64 microseconds since 1970-01-01 00:00, no zone
  TimestampOffset,  // local timestamp as above plus the offset from UTC in seconds
  Text,             // UTF-8 text; exact decimals (BCD/FMTBcd) are kept as their decimal text
  Bytes,            // raw bytes
};

StorageKind storage_kind_for(FieldType type);

// Sentinels of temporal values that are not a point in time.
inline constexpr std::int64_t kTimestampInfinity = INT64_MAX;
inline constexpr std::int64_t kTimestampMinusInfinity = INT64_MIN;
inline constexpr std::int64_t kTimestampZero = INT64_MIN + 1;  // MySQL 0000-00-00 00:00:00
inline constexpr std::int32_t kDateInfinity = INT32_MAX;
inline constexpr std::int32_t kDateMinusInfinity = INT32_MIN;
inline constexpr std::int32_t kDateZero = INT32_MIN + 1;  // MySQL 0000-00-00
// A temporal value the parsers do not know (MySQL's 2024-00-00, ...): the dataset keeps
// the server's text beside the column and as_string gives it back unchanged.
inline constexpr std::int64_t kTemporalText = INT64_MIN + 2;
inline constexpr std::int32_t kDateText = INT32_MIN + 2;

struct FieldDef {
  std::string name;
  FieldType data_type = FieldType::ftUnknown;
  int size = 0;       // characters of a string, bytes of a fixed binary, 0 when unbounded
  int precision = 0;  // digits of an exact decimal
  int scale = 0;      // decimals of an exact decimal
  bool required = false;
  std::string type_name;  // the engine's own type name ("int4", "varchar", "DECIMAL"...)
};

// Calendar helpers (proleptic Gregorian, astronomical years: 0 is 1 BC).
std::int32_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
void civil_from_days(std::int64_t days, std::int64_t &year, unsigned &month, unsigned &day);

// Text forms used by as_string: "2024-07-28", "13:05:09.25", "2024-07-28 13:05:09",
// "2024-07-28 13:05:09+02:00", "infinity", "0000-00-00", years before 1 with " BC".
std::string format_date(std::int32_t days);
std::string format_time(std::int64_t micros);
std::string format_timestamp(std::int64_t micros);
std::string format_timestamp_offset(std::int64_t local_micros, std::int32_t offset_seconds);
// The same texts appended to `out`, written straight into it (a file writer's buffer).
void append_date_text(std::string &out, std::int32_t days);
void append_time_text(std::string &out, std::int64_t micros);
void append_timestamp_text(std::string &out, std::int64_t micros);
void append_timestamp_offset_text(std::string &out, std::int64_t local_micros, std::int32_t offset_seconds);

// Parsers of the ISO texts servers send (also "infinity", " BC", MySQL zero dates).
// Return false when the text is not a valid value.
bool parse_date(std::string_view text, std::int32_t &days);
bool parse_time(std::string_view text, std::int64_t &micros);
bool parse_timestamp(std::string_view text, std::int64_t &micros);
bool parse_timestamp_offset(std::string_view text, std::int64_t &local_micros, std::int32_t &offset_seconds);

class Dataset;

// A field of the cursor's current row (the generator-style accessors).
class Field {
 public:
  Field(const Dataset &dataset, int column) : dataset_(&dataset), column_(column) {}
  const FieldDef &def() const;
  const std::string &FieldName() const { return def().name; }
  FieldType DataType() const { return def().data_type; }
  int Index() const { return column_; }
  bool IsNull() const;
  std::string AsString() const;
  std::int32_t AsInteger() const;
  std::int64_t AsLargeInt() const;
  double AsFloat() const;
  bool AsBoolean() const;
  std::string_view AsBytes() const;

 private:
  const Dataset *dataset_;
  int column_;
};

class Dataset {
 public:
  Dataset() = default;
  explicit Dataset(std::vector<FieldDef> fields);
  Dataset(Dataset &&) noexcept = default;
  Dataset &operator=(Dataset &&) noexcept = default;
  Dataset(const Dataset &) = default;
  Dataset &operator=(const Dataset &) = default;

  // --- structure
  const std::vector<FieldDef> &fields() const { return fields_; }
  int field_count() const { return static_cast<int>(fields_.size()); }
  const FieldDef &field(int column) const { return fields_.at(static_cast<std::size_t>(column)); }
  StorageKind storage(int column) const { return columns_[static_cast<std::size_t>(column)].kind; }
  // Index of the first field with this name, ignoring ASCII case; -1 when none.
  int field_index(std::string_view name) const;
  std::int64_t row_count() const { return row_count_; }

  // --- random access (row 0-based). Reading a value of the wrong storage kind converts
  // where that is lossless (integers to text, ...) and raises dbc::Exception otherwise.
  // A null reads as 0, false or empty; test is_null first.
  bool is_null(std::int64_t row, int column) const;
  bool as_bool(std::int64_t row, int column) const;
  std::int64_t as_int64(std::int64_t row, int column) const;
  double as_double(std::int64_t row, int column) const;
  // Texts, decimal texts and bytes without a copy; empty for other kinds.
  std::string_view as_text(std::int64_t row, int column) const;
  // The display text of any value ("" for null): booleans "True"/"False", exact
  // decimals as stored, floats with round-trip precision, temporals in ISO form.
  std::string as_string(std::int64_t row, int column) const;
  // The same text appended to `out`, without a string of its own.
  void append_string(std::int64_t row, int column, std::string &out) const;
  std::int32_t as_date(std::int64_t row, int column) const;       // days since 1970-01-01
  std::int64_t as_time(std::int64_t row, int column) const;       // microseconds since midnight
  std::int64_t as_timestamp(std::int64_t row, int column) const;  // microseconds since 1970 (local part)
  std::int32_t offset_seconds(std::int64_t row, int column) const;  // of a TimestampOffset value

  // --- building: append one value to each column in order, then commit_row().
  // rollback_row() drops a half-built row (a fetch that failed mid-row).
  void append_null(int column);
  void append_bool(int column, bool value);
  void append_int(int column, std::int64_t value);
  void append_double(int column, double value);
  void append_text(int column, std::string_view value);  // also bytes and decimal texts
  // Appends a text or bytes value of `size` bytes and returns the space for it, so a
  // decoder writes straight into the store. The space is valid until the next append
  // to the column; shrink_last_text() shortens the value when the decoder wrote less.
  char *append_text_space(int column, std::size_t size);
  void shrink_last_text(int column, std::size_t size);
  void append_date(int column, std::int32_t days);
  void append_time(int column, std::int64_t micros);
  void append_timestamp(int column, std::int64_t micros);
  void append_timestamp_offset(int column, std::int64_t local_micros, std::int32_t offset_seconds);
  // Parses a server's text form by the column's storage kind (booleans t/f/true/1...,
  // decimal integers, floats incl. NaN/Infinity, ISO temporals); texts, decimals and
  // bytes are taken as they are. A temporal text that does not parse is kept as text
  // (kTemporalText); any other text that does not parse raises dbc::Error.
  void append_from_text(int column, std::string_view text);
  // A whole row of server texts as append_from_text reads them (a null pointer is a
  // NULL), committed; a value that does not parse drops the row and raises dbc::Error.
  void append_row_from_texts(const char *const *values, const unsigned long *lengths);
  void commit_row();
  void rollback_row();
  // Copies row `row` of `source` (same structure) as a new row.
  void append_row_from(const Dataset &source, std::int64_t row);
  // Building a result column by column: appends to `column` the values of the source's
  // column (of the same storage kind) at the given rows, in their order. Once every
  // column has been given as many values, commit_rows makes them rows.
  void append_column_from(int column, const Dataset &source, int source_column, const std::vector<std::int64_t> &rows);
  void commit_rows(std::int64_t count);
  void reserve(std::int64_t rows);
  // Gives back the spare capacity of the last chunk (a finished fetch).
  void shrink_to_fit();
  // Bytes held by the column buffers (capacity, not just size).
  std::size_t memory_bytes() const;

  // A dataset with the same fields and the given rows, in the given order.
  Dataset copy_rows(const std::vector<std::int64_t> &rows) const;
  Dataset clone_structure() const { return Dataset(fields_); }

  // --- cursor (generator-style)
  void First() { rec_ = 0; }
  void Next() {
    if (rec_ < row_count_) ++rec_;
  }
  bool Eof() const { return rec_ >= row_count_; }
  bool Bof() const { return rec_ == 0; }
  std::int64_t RecNo() const { return rec_; }  // 0-based current row
  void SetRecNo(std::int64_t row) { rec_ = row < 0 ? 0 : (row > row_count_ ? row_count_ : row); }
  std::int64_t RecordCount() const { return row_count_; }
  int FieldCount() const { return field_count(); }
  Field Fields(int column) const;
  Field FieldByName(std::string_view name) const;  // raises dbc::Exception when missing
  std::optional<Field> FindField(std::string_view name) const;

 private:
  // A byte buffer that leaves what it adds uninitialised and grows in place where the
  // allocator can (large blocks are remapped rather than copied). It keeps where its
  // bytes and its room end rather than counts, so that adding bytes costs one add.
  class Bytes {
   public:
    Bytes() = default;
    ~Bytes();
    Bytes(const Bytes &other);
    Bytes &operator=(const Bytes &other);
    Bytes(Bytes &&other) noexcept;
    Bytes &operator=(Bytes &&other) noexcept;
    char *data() { return data_; }
    const char *data() const { return data_; }
    std::size_t size() const { return static_cast<std::size_t>(end_ - data_); }
    std::size_t capacity() const { return static_cast<std::size_t>(room_end_ - data_); }
    bool empty() const { return end_ == data_; }
    // Bytes that can be added without growing.
    std::size_t room() const { return static_cast<std::size_t>(room_end_ - end_); }
    // Grows by n bytes and returns where they start.
    char *extend(std::size_t n) {
      if (room() < n) grow(n);
      return claim(n);
    }
    // Grows by n bytes into room reserved beforehand.
    char *claim(std::size_t n) {
      char *p = end_;
      end_ += n;
      return p;
    }
    char *end() { return end_; }
    void truncate(std::size_t n) {
      if (n < size()) end_ = data_ + n;
    }
    void reserve(std::size_t n);
    void shrink_to_fit();

   private:
    void grow(std::size_t n);
    // Takes the block p of `capacity` bytes holding `size`.
    void adopt(char *p, std::size_t size, std::size_t capacity) {
      data_ = p;
      end_ = p + size;
      room_end_ = p + capacity;
    }
    char *data_ = nullptr;
    char *end_ = nullptr;
    char *room_end_ = nullptr;
  };
  struct Chunk {
    Bytes values;  // fixed-width values, or the end offsets of texts (ends_width bytes each)
    Bytes chars;   // Text, Bytes
    Bytes nulls;   // bitmap; empty while the chunk has no null
    Bytes starts;  // grouped ends only: where each group of values starts in chars
    std::uint8_t ends_width = 1;  // 1: grouped ends (see dbc.dataset.internal.h); 2, 4, 8: offsets
  };
  struct Column {
    StorageKind kind = StorageKind::Text;
    std::uint8_t width = 0;  // bytes per fixed-width value
    std::int64_t size = 0;   // values appended (one more than the rows inside a row)
    std::vector<Chunk> chunks;
    // Temporal values kept as text (rows ascending): see kTemporalText.
    std::vector<std::pair<std::int64_t, std::string>> odd;
    // The first 16 characters of the last timestamp text read whole, and the
    // microseconds of the minute they name: a column's timestamps mostly share it
    // with the row before. Before the first, a minute of its own, so there is no
    // "nothing read yet" to check.
    char minute_text[16] = {'1', '9', '7', '0', '-', '0', '1', '-', '0', '1', ' ', '0', '0', ':', '0', '0'};
    std::int64_t minute_micros = 0;
  };
  // The row plan: how a row of texts is read, one step per column in order and a last
  // step that ends the row. A step reads its column's value by the code of the column's
  // kind and then runs the next step itself, so a value costs no dispatch beyond one
  // jump. make_room lays the plan out for the room it reserves: the column and the chunk
  // each value goes to are resolved there (a copy or a move of the dataset starts
  // without room, so they are never used stale).
  struct Step;
  // The row being read, the same for every step: few values stay live from step to step.
  struct RowTexts {
    const char *const *values = nullptr;
    const unsigned long *lengths = nullptr;
  };
  using StepFn = void (*)(const Step *s, const RowTexts &r);
  struct Step {
    StepFn run;
    Dataset *dataset;
    Column *col;
    Chunk *chunk;
    int column;
  };
  // The rows up to which every column's last chunk has room reserved for its values
  // (and a text column's ends), so that rows of texts are appended without checking
  // capacity value by value. A copy's buffers are exact, so a copy starts with none.
  struct Room {
    std::int64_t until = 0;
    Room() = default;
    Room(const Room &) {}
    Room &operator=(const Room &) {
      until = 0;
      return *this;
    }
  };
  friend class Field;
  const Column &col(int column) const { return columns_[static_cast<std::size_t>(column)]; }
  Column &col_mut(int column) { return columns_[static_cast<std::size_t>(column)]; }
  std::int64_t current_row_for_field() const { return rec_; }
  [[noreturn]] void bad_kind(int column, const char *wanted) const;
  const std::string *odd_text(const Column &c, std::int64_t row) const;
  void copy_value(Column &to, const Dataset &source, int source_column, std::int64_t row);
  template <typename T>
  static T fixed(const Column &c, std::int64_t row);
  template <typename T>
  static T fixed_at(const Column &c, std::int64_t row, std::size_t offset);
  static Chunk &tail(Column &c);
  static std::uint64_t end_at(const Chunk &ch, std::size_t i);
  static void set_end(Chunk &ch, std::size_t i, std::uint64_t end);
  static void widen(Chunk &ch, std::uint64_t end);
  template <bool Reserved = false>
  static void push_end(Chunk &ch, std::size_t i, std::uint64_t end, std::size_t size);
  static bool null_at(const Column &c, std::int64_t row);
  void append_text_value(Column &c, int column, std::string_view text);
  void append_parsed_text(int column, std::string_view text);
  template <bool KnownMinute>
  static bool read_timestamp_text(Column &c, std::string_view text, std::int64_t &micros);
  template <StorageKind K, bool KnownMinute>
  static bool read_usual(Column &c, std::string_view text, char *to);
  template <StorageKind K, bool KnownMinute>
  static void fixed_step(const Step *s, const RowTexts &r);
  static void chars_step(const Step *s, const RowTexts &r);
  static void long_chars_step(const Step *s, const RowTexts &r);
  static void general_step(const Step *s, const RowTexts &r);
  static void end_step(const Step *s, const RowTexts &r);
  static StepFn step_for(StorageKind kind);
  void make_room();
  void append_row_into_new_room();
  static char *append_fixed(Column &c);
  static void append_chars(Column &c, std::string_view value);
  static void set_null_bit(Column &c);
  static void truncate_column(Column &c, std::int64_t rows);

  std::vector<FieldDef> fields_;
  std::vector<Column> columns_;
  std::vector<Step> plan_;
  RowTexts row_;  // the row append_row_from_texts is reading
  Room room_;
  std::int64_t row_count_ = 0;
  std::int64_t rec_ = 0;
};

}  // namespace dbc
