#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.ascii.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "dbclient/dbc.datetime.h"
#include "dbclient/dbc.errors.h"
#include "dbclient/dbc.quickread.h"

namespace dbc {

namespace {

constexpr std::array<const char *, 52> kFieldTypeNames = {
    "ftUnknown",     "ftString",      "ftSmallint",   "ftInteger",      "ftWord",
    "ftBoolean",     "ftFloat",       "ftCurrency",   "ftBCD",          "ftDate",
    "ftTime",        "ftDateTime",    "ftBytes",      "ftVarBytes",     "ftAutoInc",
    "ftBlob",        "ftMemo",        "ftGraphic",    "ftFmtMemo",      "ftParadoxOle",
    "ftDBaseOle",    "ftTypedBinary", "ftCursor",     "ftFixedChar",    "ftWideString",
    "ftLargeint",    "ftADT",         "ftArray",      "ftReference",    "ftDataSet",
    "ftOraBlob",     "ftOraClob",     "ftVariant",    "ftInterface",    "ftIDispatch",
    "ftGuid",        "ftTimeStamp",   "ftFMTBcd",     "ftFixedWideChar", "ftWideMemo",
    "ftOraTimeStamp", "ftOraInterval", "ftLongWord",  "ftShortint",     "ftByte",
    "ftExtended",    "ftConnection",  "ftParams",     "ftStream",       "ftTimeStampOffset",
    "ftObject",      "ftSingle",
};

}  // namespace

const char *field_type_name(FieldType type) {
  const auto i = static_cast<std::size_t>(type);
  return i < kFieldTypeNames.size() ? kFieldTypeNames[i] : kFieldTypeNames[0];
}

StorageKind storage_kind_for(FieldType type) {
  switch (type) {
    case FieldType::ftBoolean: return StorageKind::Bool;
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftShortint:
    case FieldType::ftByte: return StorageKind::Int32;
    case FieldType::ftLargeint:
    case FieldType::ftLongWord:
    case FieldType::ftAutoInc: return StorageKind::Int64;
    case FieldType::ftFloat:
    case FieldType::ftSingle:
    case FieldType::ftCurrency:
    case FieldType::ftExtended: return StorageKind::Double;
    case FieldType::ftDate: return StorageKind::Date;
    case FieldType::ftTime: return StorageKind::Time;
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
    case FieldType::ftOraTimeStamp: return StorageKind::Timestamp;
    case FieldType::ftTimeStampOffset: return StorageKind::TimestampOffset;
    case FieldType::ftBytes:
    case FieldType::ftVarBytes:
    case FieldType::ftBlob:
    case FieldType::ftGraphic:
    case FieldType::ftTypedBinary:
    case FieldType::ftOraBlob:
    case FieldType::ftParadoxOle:
    case FieldType::ftDBaseOle: return StorageKind::Bytes;
    default: return StorageKind::Text;
  }
}

// ---------------------------------------------------------------- Field

const FieldDef &Field::def() const { return dataset_->field(column_); }
bool Field::IsNull() const { return dataset_->is_null(dataset_->rec_, column_); }
std::string Field::AsString() const { return dataset_->as_string(dataset_->rec_, column_); }
std::int32_t Field::AsInteger() const { return static_cast<std::int32_t>(dataset_->as_int64(dataset_->rec_, column_)); }
std::int64_t Field::AsLargeInt() const { return dataset_->as_int64(dataset_->rec_, column_); }
double Field::AsFloat() const { return dataset_->as_double(dataset_->rec_, column_); }
bool Field::AsBoolean() const { return dataset_->as_bool(dataset_->rec_, column_); }
std::string_view Field::AsBytes() const { return dataset_->as_text(dataset_->rec_, column_); }

// ---------------------------------------------------------------- Dataset storage

namespace {

constexpr int kChunkShift = 10;
constexpr std::int64_t kChunkRows = std::int64_t{1} << kChunkShift;
constexpr std::int64_t kChunkMask = kChunkRows - 1;
constexpr std::size_t kNullBytes = static_cast<std::size_t>(kChunkRows / 8);

constexpr std::uint8_t value_width(StorageKind kind) {
  switch (kind) {
    case StorageKind::Bool: return 1;
    case StorageKind::Int32:
    case StorageKind::Date: return 4;
    case StorageKind::Int64:
    case StorageKind::Time:
    case StorageKind::Timestamp:
    case StorageKind::Double: return 8;
    case StorageKind::TimestampOffset: return 12;  // local micros, then the offset
    case StorageKind::Text:
    case StorageKind::Bytes: return 0;
  }
  return 0;
}

// Most cells are short: copied inline with overlapping word moves, not by a call.
[[gnu::always_inline]] inline void copy_bytes(char *to, const char *from, std::size_t n) {
  if (n >= 8 && n <= 16) {
    std::uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    std::uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, n);
  }
}

// A large value is written to fresh pages: they are mapped in with one call rather than
// by a fault on each page as the copy reaches it. Where the system cannot, the faults do.
constexpr std::size_t kPrefaultBytes = std::size_t{1} << 20;

[[gnu::noinline]] void prefault(char *p, std::size_t n) {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
}

bool is_chars(StorageKind kind) { return kind == StorageKind::Text || kind == StorageKind::Bytes; }

// Grouped ends (ends_width 1): a chunk-relative start per group of values and one byte
// per value for its end within the group, 1.25 bytes a value instead of 2 while short
// values keep their group under 256 bytes.
constexpr int kGroupShift = 3;
constexpr std::size_t kGroupMask = (std::size_t{1} << kGroupShift) - 1;

std::uint64_t max_end(std::uint8_t width) {
  return width <= 2 ? 0xFFFFu : width == 4 ? 0xFFFFFFFFu : UINT64_MAX;
}

std::uint16_t group_start(const char *starts, std::size_t i) {
  std::uint16_t v;
  std::memcpy(&v, starts + (i >> kGroupShift) * sizeof v, sizeof v);
  return v;
}

std::uint8_t ends_width_for(std::uint64_t end) { return end <= 0xFFFFu ? 2 : end <= 0xFFFFFFFFu ? 4 : 8; }

}  // namespace

Dataset::Bytes::~Bytes() { std::free(data_); }

Dataset::Bytes::Bytes(const Bytes &other) {
  const std::size_t n = other.size();
  if (n == 0) return;
  char *p = static_cast<char *>(std::malloc(n));
  if (!p) throw std::bad_alloc();
  std::memcpy(p, other.data_, n);
  adopt(p, n, n);
}

Dataset::Bytes &Dataset::Bytes::operator=(const Bytes &other) {
  if (this != &other) {
    Bytes copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Dataset::Bytes::Bytes(Bytes &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      end_(std::exchange(other.end_, nullptr)),
      room_end_(std::exchange(other.room_end_, nullptr)) {}

Dataset::Bytes &Dataset::Bytes::operator=(Bytes &&other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    room_end_ = std::exchange(other.room_end_, nullptr);
  }
  return *this;
}

void Dataset::Bytes::grow(std::size_t n) {
  reserve(std::max({size() + n, capacity() * 2, std::size_t{64}}));
}

void Dataset::Bytes::reserve(std::size_t n) {
  if (n <= capacity()) return;
  const std::size_t size = this->size();
  // realloc moves large blocks by remapping their pages, not by copying them.
  char *p = static_cast<char *>(std::realloc(data_, n));
  if (!p) throw std::bad_alloc();
  adopt(p, size, n);
}

void Dataset::Bytes::shrink_to_fit() {
  const std::size_t size = this->size();
  if (capacity() == size) return;
  if (size == 0) {
    std::free(data_);
    adopt(nullptr, 0, 0);
    return;
  }
  if (char *p = static_cast<char *>(std::realloc(data_, size))) adopt(p, size, size);
}

[[gnu::always_inline]] inline std::uint64_t Dataset::end_at(const Chunk &ch, std::size_t i) {
  const char *p = ch.values.data() + i * ch.ends_width;
  switch (ch.ends_width) {
    case 1: return group_start(ch.starts.data(), i) + static_cast<unsigned char>(*p);
    case 2: {
      std::uint16_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    case 4: {
      std::uint32_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
    default: {
      std::uint64_t v;
      std::memcpy(&v, p, sizeof v);
      return v;
    }
  }
}

[[gnu::always_inline]] inline void Dataset::set_end(Chunk &ch, std::size_t i, std::uint64_t end) {
  char *p = ch.values.data() + i * ch.ends_width;
  switch (ch.ends_width) {
    case 1: *p = static_cast<char>(end - group_start(ch.starts.data(), i)); break;
    case 2: {
      const auto v = static_cast<std::uint16_t>(end);
      std::memcpy(p, &v, sizeof v);
      break;
    }
    case 4: {
      const auto v = static_cast<std::uint32_t>(end);
      std::memcpy(p, &v, sizeof v);
      break;
    }
    default: std::memcpy(p, &end, sizeof end); break;
  }
}

// The chunk's characters outgrow its offsets: the offsets are rewritten wider.
[[gnu::noinline]] void Dataset::widen(Chunk &ch, std::uint64_t end) {
  const std::uint8_t width = ends_width_for(end);
  if (width <= ch.ends_width) return;
  const std::size_t count = ch.values.size() / ch.ends_width;
  Chunk wide;
  wide.ends_width = width;
  wide.values.reserve(std::max(ch.values.capacity() / ch.ends_width, count + 1) * width);
  wide.values.extend(count * width);
  for (std::size_t i = 0; i < count; ++i) set_end(wide, i, end_at(ch, i));
  ch.values = std::move(wide.values);
  ch.starts = Bytes();
  ch.ends_width = width;
}

// Records the end of value i, `size` bytes just added to the chunk's characters; a
// group that outgrows one byte turns the chunk's ends into plain offsets. Reserved:
// the ends and group starts have room for value i already (see make_room).
template <bool Reserved>
[[gnu::always_inline]] inline void Dataset::push_end(Chunk &ch, std::size_t i, std::uint64_t end, std::size_t size) {
  auto grow = [](Bytes &b, std::size_t n) { return Reserved ? b.claim(n) : b.extend(n); };
  if (ch.ends_width == 1) {
    std::uint16_t start;
    if ((i & kGroupMask) == 0) {
      start = static_cast<std::uint16_t>(end - size);
      std::memcpy(grow(ch.starts, sizeof start), &start, sizeof start);
    } else {
      start = group_start(ch.starts.data(), i);
    }
    if (end - start <= 0xFF) {
      *grow(ch.values, 1) = static_cast<char>(end - start);
      return;
    }
    widen(ch, end);
  }
  grow(ch.values, ch.ends_width);
  set_end(ch, i, end);
}

// The chunk the column's next value goes to; a new one once the last is full. A full
// chunk gives back its spare room, and the next one is sized after it, so neither the
// values nor the characters are ever copied to grow.
[[gnu::noinline]] Dataset::Chunk &Dataset::tail(Column &c) {
  const auto index = static_cast<std::size_t>(c.size >> kChunkShift);
  if (index < c.chunks.size()) return c.chunks[index];
  Chunk next;
  if (!c.chunks.empty()) {
    Chunk &done = c.chunks.back();
    done.values.shrink_to_fit();
    done.chars.shrink_to_fit();
    done.starts.shrink_to_fit();
    // Each chunk tries grouped ends again unless the last one's characters needed more
    // than 16-bit offsets.
    next.ends_width = done.ends_width > 2 ? done.ends_width : 1;
    next.values.reserve(static_cast<std::size_t>(kChunkRows) * (c.width ? c.width : next.ends_width));
    if (is_chars(c.kind)) {
      next.chars.reserve(done.chars.size() + done.chars.size() / 16);
      if (next.ends_width == 1) next.starts.reserve((static_cast<std::size_t>(kChunkRows) >> kGroupShift) * 2);
    }
  }
  c.chunks.push_back(std::move(next));
  return c.chunks.back();
}

[[gnu::always_inline]] inline char *Dataset::append_fixed(Column &c) {
  // Within a chunk the last one is the column's tail; tail() starts the next.
  Chunk &ch = (c.size & kChunkMask) ? c.chunks.back() : tail(c);
  char *p = ch.values.extend(c.width);
  ++c.size;
  return p;
}

[[gnu::always_inline]] inline void Dataset::append_chars(Column &c, std::string_view value) {
  const auto i = static_cast<std::size_t>(c.size & kChunkMask);
  Chunk &ch = i ? c.chunks.back() : tail(c);
  const std::uint64_t end = ch.chars.size() + value.size();
  if (end > max_end(ch.ends_width)) widen(ch, end);
  char *to = ch.chars.extend(value.size());
  if (value.size() >= kPrefaultBytes) prefault(to, value.size());
  copy_bytes(to, value.data(), value.size());
  push_end(ch, i, end, value.size());
  ++c.size;
}

void Dataset::set_null_bit(Column &c) {
  const std::int64_t row = c.size - 1;
  Chunk &ch = c.chunks[static_cast<std::size_t>(row >> kChunkShift)];
  if (ch.nulls.empty()) std::memset(ch.nulls.extend(kNullBytes), 0, kNullBytes);
  const auto i = static_cast<std::size_t>(row & kChunkMask);
  ch.nulls.data()[i >> 3] = static_cast<char>(ch.nulls.data()[i >> 3] | (1 << (i & 7)));
}

bool Dataset::null_at(const Column &c, std::int64_t row) {
  const Chunk &ch = c.chunks[static_cast<std::size_t>(row >> kChunkShift)];
  if (ch.nulls.empty()) return false;
  const auto i = static_cast<std::size_t>(row & kChunkMask);
  return (static_cast<unsigned char>(ch.nulls.data()[i >> 3]) >> (i & 7)) & 1;
}

void Dataset::truncate_column(Column &c, std::int64_t rows) {
  if (c.size <= rows) return;
  const std::int64_t old = c.size;
  c.chunks.resize(static_cast<std::size_t>((rows + kChunkMask) >> kChunkShift));
  const auto keep = static_cast<std::size_t>(rows & kChunkMask);
  if (keep != 0) {
    Chunk &ch = c.chunks.back();
    if (is_chars(c.kind)) {
      ch.chars.truncate(static_cast<std::size_t>(end_at(ch, keep - 1)));
      ch.values.truncate(keep * ch.ends_width);
      ch.starts.truncate(((keep + kGroupMask) >> kGroupShift) * 2);
    } else {
      ch.values.truncate(keep * c.width);
    }
    if (!ch.nulls.empty()) {
      const auto last = static_cast<std::size_t>(std::min<std::int64_t>(old - (rows & ~kChunkMask), kChunkRows));
      for (std::size_t i = keep; i < last; ++i)
        ch.nulls.data()[i >> 3] = static_cast<char>(ch.nulls.data()[i >> 3] & ~(1 << (i & 7)));
    }
  }
  c.size = rows;
}

template <typename T>
T Dataset::fixed_at(const Column &c, std::int64_t row, std::size_t offset) {
  const Chunk &ch = c.chunks[static_cast<std::size_t>(row >> kChunkShift)];
  T v;
  std::memcpy(&v, ch.values.data() + static_cast<std::size_t>(row & kChunkMask) * c.width + offset, sizeof v);
  return v;
}

template <typename T>
T Dataset::fixed(const Column &c, std::int64_t row) {
  return fixed_at<T>(c, row, 0);
}

// ---------------------------------------------------------------- Dataset

Dataset::Dataset(std::vector<FieldDef> fields) : fields_(std::move(fields)) {
  columns_.resize(fields_.size());
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    columns_[i].kind = storage_kind_for(fields_[i].data_type);
    columns_[i].width = value_width(columns_[i].kind);
  }
}

int Dataset::field_index(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (ascii_iequals(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

void Dataset::bad_kind(int column, const char *wanted) const {
  throw Exception("Field '" + field(column).name + "' of type " + field_type_name(field(column).data_type) +
                  " cannot be read as " + wanted);
}

bool Dataset::is_null(std::int64_t row, int column) const { return null_at(col(column), row); }

bool Dataset::as_bool(std::int64_t row, int column) const {
  const Column &c = col(column);
  switch (c.kind) {
    case StorageKind::Bool: return fixed<std::uint8_t>(c, row) != 0;
    case StorageKind::Int32:
    case StorageKind::Int64:
    case StorageKind::Double: return as_int64(row, column) != 0;
    default: bad_kind(column, "a Boolean");
  }
}

std::int64_t Dataset::as_int64(std::int64_t row, int column) const {
  const Column &c = col(column);
  switch (c.kind) {
    case StorageKind::Bool: return fixed<std::uint8_t>(c, row);
    case StorageKind::Int32: return fixed<std::int32_t>(c, row);
    case StorageKind::Int64: return fixed<std::int64_t>(c, row);
    case StorageKind::Double: return static_cast<std::int64_t>(std::llround(fixed<double>(c, row)));
    case StorageKind::Text: {
      if (null_at(c, row)) return 0;
      std::string_view t = trim_blanks(as_text(row, column));
      std::int64_t v = 0;
      if (!t.empty() && t.front() == '+') t.remove_prefix(1);
      auto res = std::from_chars(t.data(), t.data() + t.size(), v);
      if (res.ec == std::errc() && res.ptr == t.data() + t.size()) return v;
      // An exact decimal with a fraction: the integer part, as the callers expect of AsInteger.
      const auto dot = t.find('.');
      if (dot != std::string_view::npos) {
        res = std::from_chars(t.data(), t.data() + dot, v);
        if (res.ec == std::errc() && res.ptr == t.data() + dot) return v;
      }
      bad_kind(column, "an integer");
    }
    default: bad_kind(column, "an integer");
  }
}

double Dataset::as_double(std::int64_t row, int column) const {
  const Column &c = col(column);
  switch (c.kind) {
    case StorageKind::Bool: return fixed<std::uint8_t>(c, row);
    case StorageKind::Int32: return fixed<std::int32_t>(c, row);
    case StorageKind::Int64: return static_cast<double>(fixed<std::int64_t>(c, row));
    case StorageKind::Double: return fixed<double>(c, row);
    case StorageKind::Text: {
      if (null_at(c, row)) return 0;
      std::string_view t = trim_blanks(as_text(row, column));
      if (!t.empty() && t.front() == '+') t.remove_prefix(1);
      double v = 0;
      auto res = std::from_chars(t.data(), t.data() + t.size(), v);
      if (res.ec == std::errc() && res.ptr == t.data() + t.size()) return v;
      bad_kind(column, "a float");
    }
    default: bad_kind(column, "a float");
  }
}

std::string_view Dataset::as_text(std::int64_t row, int column) const {
  const Column &c = col(column);
  if (!is_chars(c.kind)) return {};
  const Chunk &ch = c.chunks[static_cast<std::size_t>(row >> kChunkShift)];
  const auto i = static_cast<std::size_t>(row & kChunkMask);
  const std::uint64_t begin = i == 0 ? 0 : end_at(ch, i - 1);
  const std::uint64_t end = end_at(ch, i);
  if (end == begin) return {};
  return std::string_view(ch.chars.data() + begin, static_cast<std::size_t>(end - begin));
}

std::string Dataset::as_string(std::int64_t row, int column) const {
  const Column &c = col(column);
  if (null_at(c, row)) return {};
  switch (c.kind) {
    case StorageKind::Bool: return fixed<std::uint8_t>(c, row) ? "True" : "False";
    case StorageKind::Int32: return std::to_string(fixed<std::int32_t>(c, row));
    case StorageKind::Int64: return std::to_string(fixed<std::int64_t>(c, row));
    case StorageKind::Double: {
      const double v = fixed<double>(c, row);
      if (std::isnan(v)) return "NaN";
      if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
      char buf[64];
      // A single-precision value widened to double would show digits the server never
      // had (1.100000023841858): the shortest text that reads back as the same float.
      auto res = field(column).data_type == FieldType::ftSingle
                     ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                     : std::to_chars(buf, buf + sizeof buf, v);
      return std::string(buf, res.ptr);
    }
    case StorageKind::Date: {
      const auto d = fixed<std::int32_t>(c, row);
      if (d == kDateText) return *odd_text(c, row);
      return format_date(d);
    }
    case StorageKind::Time:
    case StorageKind::Timestamp:
    case StorageKind::TimestampOffset: {
      const auto t = fixed<std::int64_t>(c, row);
      if (t == kTemporalText) return *odd_text(c, row);
      if (c.kind == StorageKind::Time) return format_time(t);
      if (c.kind == StorageKind::Timestamp) return format_timestamp(t);
      return format_timestamp_offset(t, fixed_at<std::int32_t>(c, row, 8));
    }
    case StorageKind::Text:
    case StorageKind::Bytes: return std::string(as_text(row, column));
  }
  return {};
}

void Dataset::append_string(std::int64_t row, int column, std::string &out) const {
  const Column &c = col(column);
  if (null_at(c, row)) return;
  switch (c.kind) {
    case StorageKind::Date: {
      const auto d = fixed<std::int32_t>(c, row);
      if (d == kDateText) out += *odd_text(c, row);
      else append_date_text(out, d);
      return;
    }
    case StorageKind::Time:
    case StorageKind::Timestamp:
    case StorageKind::TimestampOffset: {
      const auto t = fixed<std::int64_t>(c, row);
      if (t == kTemporalText) out += *odd_text(c, row);
      else if (c.kind == StorageKind::Time) append_time_text(out, t);
      else if (c.kind == StorageKind::Timestamp) append_timestamp_text(out, t);
      else append_timestamp_offset_text(out, t, fixed_at<std::int32_t>(c, row, 8));
      return;
    }
    case StorageKind::Int32:
    case StorageKind::Int64: {
      char buf[24];
      const std::int64_t v =
          c.kind == StorageKind::Int32 ? fixed<std::int32_t>(c, row) : fixed<std::int64_t>(c, row);
      out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
      return;
    }
    case StorageKind::Text:
    case StorageKind::Bytes: out.append(as_text(row, column)); return;
    default: out += as_string(row, column); return;
  }
}

const std::string *Dataset::odd_text(const Column &c, std::int64_t row) const {
  static const std::string empty;
  auto it = std::lower_bound(c.odd.begin(), c.odd.end(), row,
                             [](const std::pair<std::int64_t, std::string> &e, std::int64_t r) { return e.first < r; });
  return (it != c.odd.end() && it->first == row) ? &it->second : &empty;
}

std::int32_t Dataset::as_date(std::int64_t row, int column) const {
  const Column &c = col(column);
  switch (c.kind) {
    case StorageKind::Date: return fixed<std::int32_t>(c, row);
    case StorageKind::Timestamp:
    case StorageKind::TimestampOffset:
      return static_cast<std::int32_t>(floor_div(fixed<std::int64_t>(c, row), kMicrosPerDay));
    default: bad_kind(column, "a date");
  }
}

std::int64_t Dataset::as_time(std::int64_t row, int column) const {
  const Column &c = col(column);
  switch (c.kind) {
    case StorageKind::Time: return fixed<std::int64_t>(c, row);
    case StorageKind::Timestamp:
    case StorageKind::TimestampOffset: {
      const auto t = fixed<std::int64_t>(c, row);
      return t - floor_div(t, kMicrosPerDay) * kMicrosPerDay;
    }
    default: bad_kind(column, "a time");
  }
}

std::int64_t Dataset::as_timestamp(std::int64_t row, int column) const {
  const Column &c = col(column);
  switch (c.kind) {
    case StorageKind::Timestamp:
    case StorageKind::TimestampOffset: return fixed<std::int64_t>(c, row);
    case StorageKind::Date: return static_cast<std::int64_t>(fixed<std::int32_t>(c, row)) * kMicrosPerDay;
    default: bad_kind(column, "a timestamp");
  }
}

std::int32_t Dataset::offset_seconds(std::int64_t row, int column) const {
  const Column &c = col(column);
  if (c.kind != StorageKind::TimestampOffset) return 0;
  return fixed_at<std::int32_t>(c, row, 8);
}

namespace {

template <typename T>
void put(char *p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

void Dataset::append_null(int column) {
  Column &c = col_mut(column);
  if (is_chars(c.kind))
    append_chars(c, {});
  else
    std::memset(append_fixed(c), 0, c.width);
  set_null_bit(c);
}

void Dataset::append_bool(int column, bool value) {
  Column &c = col_mut(column);
  if (c.kind != StorageKind::Bool) return append_int(column, value ? 1 : 0);
  put<std::uint8_t>(append_fixed(c), value ? 1 : 0);
}

void Dataset::append_int(int column, std::int64_t value) {
  Column &c = col_mut(column);
  switch (c.kind) {
    case StorageKind::Int32: put(append_fixed(c), static_cast<std::int32_t>(value)); return;
    case StorageKind::Int64: put(append_fixed(c), value); return;
    case StorageKind::Bool: put<std::uint8_t>(append_fixed(c), value != 0); return;
    case StorageKind::Double: put(append_fixed(c), static_cast<double>(value)); return;
    case StorageKind::Text: {
      char buf[24];
      const auto res = std::to_chars(buf, buf + sizeof buf, value);
      append_chars(c, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
      return;
    }
    default: bad_kind(column, "an integer");
  }
}

void Dataset::append_double(int column, double value) {
  Column &c = col_mut(column);
  if (c.kind != StorageKind::Double) bad_kind(column, "a float");
  put(append_fixed(c), value);
}

void Dataset::append_text(int column, std::string_view value) {
  Column &c = col_mut(column);
  if (!is_chars(c.kind)) return append_from_text(column, value);
  append_chars(c, value);
}

char *Dataset::append_text_space(int column, std::size_t size) {
  Column &c = col_mut(column);
  if (!is_chars(c.kind)) bad_kind(column, "bytes");
  const auto i = static_cast<std::size_t>(c.size & kChunkMask);
  Chunk &ch = i ? c.chunks.back() : tail(c);
  const std::uint64_t end = ch.chars.size() + size;
  if (end > max_end(ch.ends_width)) widen(ch, end);
  char *p = ch.chars.extend(size);
  if (size >= kPrefaultBytes) prefault(p, size);
  push_end(ch, i, end, size);
  ++c.size;
  return p;
}

void Dataset::shrink_last_text(int column, std::size_t size) {
  Column &c = col_mut(column);
  if (!is_chars(c.kind) || c.size == 0) return;
  Chunk &ch = c.chunks[static_cast<std::size_t>((c.size - 1) >> kChunkShift)];
  const auto i = static_cast<std::size_t>((c.size - 1) & kChunkMask);
  const std::uint64_t begin = i == 0 ? 0 : end_at(ch, i - 1);
  const std::uint64_t end = std::min<std::uint64_t>(begin + size, end_at(ch, i));
  set_end(ch, i, end);
  ch.chars.truncate(static_cast<std::size_t>(end));
}

void Dataset::append_date(int column, std::int32_t days) {
  Column &c = col_mut(column);
  if (c.kind == StorageKind::Timestamp) return append_timestamp(column, static_cast<std::int64_t>(days) * kMicrosPerDay);
  if (c.kind != StorageKind::Date) bad_kind(column, "a date");
  put(append_fixed(c), days);
}

void Dataset::append_time(int column, std::int64_t micros) {
  Column &c = col_mut(column);
  if (c.kind != StorageKind::Time) bad_kind(column, "a time");
  put(append_fixed(c), micros);
}

void Dataset::append_timestamp(int column, std::int64_t micros) {
  Column &c = col_mut(column);
  if (c.kind == StorageKind::TimestampOffset) return append_timestamp_offset(column, micros, 0);
  if (c.kind != StorageKind::Timestamp) bad_kind(column, "a timestamp");
  put(append_fixed(c), micros);
}

void Dataset::append_timestamp_offset(int column, std::int64_t local, std::int32_t offset) {
  Column &c = col_mut(column);
  if (c.kind == StorageKind::Timestamp) return append_timestamp(column, local);
  if (c.kind != StorageKind::TimestampOffset) bad_kind(column, "a timestamp");
  char *p = append_fixed(c);
  put(p, local);
  put(p + 8, offset);
}

namespace {

// An integer text; unsigned 64-bit values beyond the signed range keep their bits.
bool parse_integer(std::string_view text, std::int64_t &v) {
  const char *b = text.data();
  const char *e = b + text.size();
  if (b != e && *b == '+') ++b;
  auto res = std::from_chars(b, e, v);
  if (res.ec == std::errc() && res.ptr == e) return true;
  std::uint64_t u = 0;
  auto ures = std::from_chars(b, e, u);
  if (ures.ec != std::errc() || ures.ptr != e) return false;
  v = static_cast<std::int64_t>(u);
  return true;
}

// A floating-point text; one out of range reads as the C library rounds it.
bool parse_double(std::string_view text, double &v) {
  std::string_view t = trim_blanks(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    v = std::strtod(std::string(t).c_str(), nullptr);
    return true;
  }
  return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

bool parse_boolean(std::string_view text, bool &v) {
  if (text.size() == 1 && (text[0] == 't' || text[0] == 'f' || text[0] == '1' || text[0] == '0')) {
    v = text[0] == 't' || text[0] == '1';
    return true;
  }
  const std::string_view t = trim_blanks(text);
  auto any_of = [t](std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [t](std::string_view w) { return ascii_iequals(t, w); });
  };
  if (any_of({"t", "1", "true", "y", "yes", "on"})) v = true;
  else if (any_of({"f", "0", "false", "n", "no", "off"})) v = false;
  else return false;
  return true;
}

}  // namespace

// A timestamp text in the usual form, its minute taken from the last one read whole
// when the first 16 characters are the same. KnownMinute: only whole seconds of the
// known minute, the commonest text by far, so that its reader has registers to spare;
// false for anything else, which the caller then reads in the other instance.
template <bool KnownMinute>
[[gnu::always_inline]] inline bool Dataset::read_timestamp_text(Column &c, std::string_view text, std::int64_t &micros) {
  if (KnownMinute ? text.size() != 19 : text.size() < 19 || text.size() > 26) return false;
  std::uint64_t head[2], known[2];
  std::memcpy(head, text.data(), sizeof head);
  std::memcpy(known, c.minute_text, sizeof known);
  if (head[0] != known[0] || head[1] != known[1]) {
    if constexpr (KnownMinute) return false;
    std::int64_t minute;
    if (!quick::read_minute(text, minute)) return false;
    std::memcpy(c.minute_text, head, sizeof head);
    c.minute_micros = minute;
  }
  std::int64_t seconds;
  if (!quick::read_seconds(text, seconds)) return false;
  micros = c.minute_micros + seconds;
  return true;
}

// A fixed-width value in its usual text form, written as the column keeps it to `to`
// (room for one value); false for every other form, which the full parsers read (and,
// with KnownMinute, for a timestamp of a new minute or with a fraction).
template <StorageKind K, bool KnownMinute>
[[gnu::always_inline]] inline bool Dataset::read_usual(Column &c, std::string_view text, char *to) {
  if constexpr (K == StorageKind::Int32 || K == StorageKind::Int64) {
    std::int64_t v;
    if (!quick::read_integer(text, v)) return false;
    if constexpr (K == StorageKind::Int32)
      put(to, static_cast<std::int32_t>(v));
    else
      put(to, v);
  } else if constexpr (K == StorageKind::Double) {
    double v;
    if (!quick::read_double(text, v)) return false;
    put(to, v);
  } else if constexpr (K == StorageKind::Bool) {
    if (text.size() != 1 || !(text[0] == 't' || text[0] == 'f' || text[0] == '1' || text[0] == '0')) return false;
    put<std::uint8_t>(to, text[0] == 't' || text[0] == '1');
  } else if constexpr (K == StorageKind::Date) {
    std::int64_t days;
    if (text.size() != 10 || !quick::read_ymd(text, days)) return false;
    put(to, static_cast<std::int32_t>(days));
  } else if constexpr (K == StorageKind::Timestamp) {
    std::int64_t t;
    if (!read_timestamp_text<KnownMinute>(c, text, t)) return false;
    put(to, t);
  } else if constexpr (K == StorageKind::TimestampOffset) {
    // The local part shares the minute cache of plain timestamps; only the zone differs.
    std::size_t local;
    std::int32_t offset;
    std::int64_t t;
    if (!quick::read_offset_suffix(text, local, offset) || !read_timestamp_text<KnownMinute>(c, text.substr(0, local), t))
      return false;
    put(to, t);
    put(to + 8, offset);
  } else {
    return false;  // times: always the full parser
  }
  return true;
}

namespace {

// Room for one fixed value, for a reader to fill before the value is appended.
using ValueRoom = std::array<char, 16>;

}  // namespace

// The usual forms are read inline; anything else, and every failure, goes the full way.
[[gnu::always_inline]] inline void Dataset::append_text_value(Column &c, int column, std::string_view text) {
  ValueRoom v;
  bool read = false;
  switch (c.kind) {
    case StorageKind::Text:
    case StorageKind::Bytes: append_chars(c, text); return;
    case StorageKind::Int32: read = read_usual<StorageKind::Int32, false>(c, text, v.data()); break;
    case StorageKind::Int64: read = read_usual<StorageKind::Int64, false>(c, text, v.data()); break;
    case StorageKind::Double: read = read_usual<StorageKind::Double, false>(c, text, v.data()); break;
    case StorageKind::Bool: read = read_usual<StorageKind::Bool, false>(c, text, v.data()); break;
    case StorageKind::Date: read = read_usual<StorageKind::Date, false>(c, text, v.data()); break;
    case StorageKind::Timestamp: read = read_usual<StorageKind::Timestamp, false>(c, text, v.data()); break;
    case StorageKind::TimestampOffset: read = read_usual<StorageKind::TimestampOffset, false>(c, text, v.data()); break;
    case StorageKind::Time: break;
  }
  if (read)
    std::memcpy(append_fixed(c), v.data(), c.width);
  else
    append_parsed_text(column, text);
}

void Dataset::append_from_text(int column, std::string_view text) { append_text_value(col_mut(column), column, text); }

// Every column's last chunk is made to hold the rows up to a point: twice those it has
// (at least 64), never past its end, so a short result stays small and a long one
// reserves once per chunk. The room never spans two chunks, so each step of the row
// plan can keep the chunk its values go to until the room is used up.
[[gnu::noinline]] void Dataset::make_room() {
  const auto in_chunk = static_cast<std::size_t>(row_count_ & kChunkMask);
  const std::size_t rows = std::min(static_cast<std::size_t>(kChunkRows) - in_chunk, std::max<std::size_t>(in_chunk, 64));
  const std::size_t upto = in_chunk + rows;
  for (Column &c : columns_) {
    Chunk &ch = tail(c);
    if (c.width) {
      ch.values.reserve(upto * c.width);
    } else {
      ch.values.reserve(upto * ch.ends_width);
      if (ch.ends_width == 1) ch.starts.reserve(((upto + kGroupMask) >> kGroupShift) * sizeof(std::uint16_t));
    }
  }
  plan_.clear();
  for (std::size_t k = 0; k < columns_.size(); ++k) {
    Column &c = columns_[k];
    plan_.push_back({step_for(c.kind), this, &c, &c.chunks.back(), static_cast<int>(k)});
  }
  plan_.push_back({&end_step, this, nullptr, nullptr, -1});
  room_.until = row_count_ + static_cast<std::int64_t>(rows);
}

// The steps below run the next step as their last act, which the compiler makes a jump.
// Their usual path calls nothing, so it needs no registers saved; anything else (a
// null, a text in another form, a chunk without room for the characters) goes to
// general_step, which appends it the general way and goes on from there. A step that
// can fail (a text that does not parse, memory running out) drops the row itself, so
// that no step leaves a frame behind for the rows to return through.

// A fixed-width value of kind K in its usual form, into the room make_room reserved. A
// timestamp step tries whole seconds of the minute of the value before first
// (KnownMinute), so the usual case is a compare; a new minute or a fraction is read by
// the other instance, a step of its own, so that the work of reading a whole date or a
// fraction does not weigh on the usual path's registers.
template <StorageKind K, bool KnownMinute>
[[gnu::noinline]] void Dataset::fixed_step(const Step *s, const RowTexts &r) {
  constexpr std::size_t width = value_width(K);
  const char *value = r.values[s->column];
  ValueRoom v;
  if (!value || !read_usual<K, KnownMinute>(*s->col, {value, r.lengths[s->column]}, v.data())) [[unlikely]] {
    if constexpr (KnownMinute)
      if (value) return fixed_step<K, false>(s, r);
    return general_step(s, r);
  }
  // The counts first: the compiler must assume a store of bytes may change them.
  char *to = s->chunk->values.claim(width);
  ++s->col->size;
  std::memcpy(to, v.data(), width);
  return s[1].run(s + 1, r);
}

// A short text or bytes value of a chunk with grouped ends: its end goes to the room
// make_room reserved, its characters to room the chunk has already. Grouped ends take
// one byte a value, so the count of the chunk's ends is the value's place in the chunk.
// Everything is checked before anything is written, so the longer way can take over at
// any check.
void Dataset::chars_step(const Step *s, const RowTexts &r) {
  const char *value = r.values[s->column];
  if (!value) [[unlikely]]
    return general_step(s, r);
  Chunk &ch = *s->chunk;
  const std::size_t n = r.lengths[s->column];
  const std::uint64_t end = ch.chars.size() + n;
  if (n > 16 || ch.ends_width != 1 || end > 0xFFFFu || ch.chars.room() < n) [[unlikely]]
    return long_chars_step(s, r);
  const std::size_t i = ch.values.size();
  // The group's start: this value's own at a group's first value.
  const bool first = (i & kGroupMask) == 0;
  const std::uint64_t start = first ? end - n : group_start(ch.starts.data(), i);
  if (end - start > 0xFF) [[unlikely]]
    return long_chars_step(s, r);
  if (first) {
    const auto v = static_cast<std::uint16_t>(start);
    std::memcpy(ch.starts.claim(sizeof v), &v, sizeof v);
  }
  // The counts first: the compiler must assume a store of bytes may change them.
  char *end_to = ch.values.claim(1);
  char *to = ch.chars.claim(n);
  ++s->col->size;
  *end_to = static_cast<char>(end - start);
  copy_bytes(to, value, n);
  return s[1].run(s + 1, r);
}

// Any text or bytes value: its characters grow as needed, and its end, in whatever
// width the chunk's ends have, goes to the room make_room reserved. The end and the
// count are written before the characters, so that nothing of the chunk is read again
// after the copy (whose stores could alias it as far as the compiler knows).
[[gnu::noinline]] void Dataset::long_chars_step(const Step *s, const RowTexts &r) {
  Chunk &ch = *s->chunk;
  const std::string_view text(r.values[s->column], r.lengths[s->column]);
  const std::size_t n = text.size();
  const std::uint64_t end = ch.chars.size() + n;
  char *to;
  try {
    if (end > 0xFFFFu && end > max_end(ch.ends_width)) widen(ch, end);
    to = ch.chars.extend(n);
    // The column holds the rows before this one: its count is the value's place.
    push_end<true>(ch, static_cast<std::size_t>(s->col->size & kChunkMask), end, n);
  } catch (...) {
    s->dataset->rollback_row();
    throw;
  }
  ++s->col->size;
  if (n > 16 && n >= kPrefaultBytes) prefault(to, n);
  copy_bytes(to, text.data(), n);
  return s[1].run(s + 1, r);
}

// A null, or a value not in its usual form (or a chunk not ready for it): appended as
// append_null and append_from_text do.
[[gnu::noinline]] void Dataset::general_step(const Step *s, const RowTexts &r) {
  Dataset &d = *s->dataset;
  try {
    if (const char *value = r.values[s->column])
      d.append_parsed_text(s->column, {value, r.lengths[s->column]});
    else
      d.append_null(s->column);
  } catch (...) {
    d.rollback_row();
    throw;
  }
  return s[1].run(s + 1, r);
}

void Dataset::end_step(const Step *s, const RowTexts &) { ++s->dataset->row_count_; }

Dataset::StepFn Dataset::step_for(StorageKind kind) {
  switch (kind) {
    case StorageKind::Text:
    case StorageKind::Bytes: return &chars_step;
    case StorageKind::Int32: return &fixed_step<StorageKind::Int32, false>;
    case StorageKind::Int64: return &fixed_step<StorageKind::Int64, false>;
    case StorageKind::Double: return &fixed_step<StorageKind::Double, false>;
    case StorageKind::Bool: return &fixed_step<StorageKind::Bool, false>;
    case StorageKind::Date: return &fixed_step<StorageKind::Date, false>;
    case StorageKind::Timestamp: return &fixed_step<StorageKind::Timestamp, true>;
    case StorageKind::TimestampOffset: return &fixed_step<StorageKind::TimestampOffset, true>;
    case StorageKind::Time: break;  // no short cut: always the full parser
  }
  return &general_step;
}

// The plan's first step reads the first value and runs the rest; the last counts the
// row. A step that fails has dropped the row already. The row's texts are kept in the
// dataset, not on this function's stack, so that the steps need no frame of it.
void Dataset::append_row_from_texts(const char *const *values, const unsigned long *lengths) {
  row_ = {values, lengths};
  if (row_count_ >= room_.until) [[unlikely]]
    return append_row_into_new_room();
  return plan_.front().run(plan_.data(), row_);
}

// Apart, so that the usual row needs no frame to come back to after making room.
[[gnu::noinline]] void Dataset::append_row_into_new_room() {
  make_room();
  return plan_.front().run(plan_.data(), row_);
}

void Dataset::append_parsed_text(int column, std::string_view text) {
  Column &c = col_mut(column);
  if (is_chars(c.kind)) return append_chars(c, text);
  auto fail = [&]() {
    ErrorRecord r;
    r.error_code = kErrorUsage;
    r.message = "Value '" + std::string(text.substr(0, 64)) + "' of field '" + field(column).name +
                "' cannot be converted to " + field_type_name(field(column).data_type);
    throw Error(std::move(r));
  };
  switch (c.kind) {
    case StorageKind::Text:
    case StorageKind::Bytes: append_chars(c, text); return;
    case StorageKind::Int32:
    case StorageKind::Int64: {
      std::int64_t v = 0;
      if (!parse_integer(text, v)) fail();
      if (c.kind == StorageKind::Int32)
        put(append_fixed(c), static_cast<std::int32_t>(v));
      else
        put(append_fixed(c), v);
      return;
    }
    case StorageKind::Double: {
      double v = 0;
      if (!parse_double(text, v)) fail();
      put(append_fixed(c), v);
      return;
    }
    case StorageKind::Bool: {
      bool v = false;
      if (!parse_boolean(text, v)) fail();
      put<std::uint8_t>(append_fixed(c), v ? 1 : 0);
      return;
    }
    case StorageKind::Date: {
      std::int32_t d;
      if (!parse_date(text, d)) {
        d = kDateText;
        c.odd.emplace_back(row_count_, std::string(text));
      }
      put(append_fixed(c), d);
      return;
    }
    case StorageKind::Time:
    case StorageKind::Timestamp: {
      std::int64_t t;
      if (!(c.kind == StorageKind::Time ? parse_time(text, t) : parse_timestamp(text, t))) {
        t = kTemporalText;
        c.odd.emplace_back(row_count_, std::string(text));
      }
      put(append_fixed(c), t);
      return;
    }
    case StorageKind::TimestampOffset: {
      std::int64_t t;
      std::int32_t off;
      if (!parse_timestamp_offset(text, t, off)) {
        t = kTemporalText;
        off = 0;
        c.odd.emplace_back(row_count_, std::string(text));
      }
      char *p = append_fixed(c);
      put(p, t);
      put(p + 8, off);
      return;
    }
  }
}

void Dataset::commit_row() { ++row_count_; }

void Dataset::rollback_row() {
  // A dropped row may take a chunk made for it, and the room reserved in it.
  room_.until = 0;
  for (Column &c : columns_) {
    while (!c.odd.empty() && c.odd.back().first >= row_count_) c.odd.pop_back();
    truncate_column(c, row_count_);
  }
}

// One value of a column of the same kind, its null bit and any text kept beside it.
[[gnu::always_inline]] inline void Dataset::copy_value(Column &d, const Dataset &src, int source_column,
                                                       std::int64_t row) {
  const Column &s = src.col(source_column);
  if (!s.odd.empty()) {
    const bool odd = s.kind == StorageKind::Date ? fixed<std::int32_t>(s, row) == kDateText
                     : (s.kind == StorageKind::Time || s.kind == StorageKind::Timestamp ||
                        s.kind == StorageKind::TimestampOffset)
                         ? fixed<std::int64_t>(s, row) == kTemporalText
                         : false;
    if (odd) d.odd.emplace_back(d.size, *src.odd_text(s, row));
  }
  if (is_chars(s.kind)) {
    append_chars(d, src.as_text(row, source_column));
  } else {
    const Chunk &ch = s.chunks[static_cast<std::size_t>(row >> kChunkShift)];
    std::memcpy(append_fixed(d), ch.values.data() + static_cast<std::size_t>(row & kChunkMask) * s.width, s.width);
  }
  if (null_at(s, row)) set_null_bit(d);
}

void Dataset::append_row_from(const Dataset &src, std::int64_t row) {
  for (int i = 0; i < field_count(); ++i)
    if (src.col(i).kind != col(i).kind) throw Exception("Datasets of different structure cannot exchange rows");
  for (int i = 0; i < field_count(); ++i) copy_value(col_mut(i), src, i, row);
  commit_row();
}

void Dataset::append_column_from(int column, const Dataset &src, int source_column,
                                 const std::vector<std::int64_t> &rows) {
  Column &d = col_mut(column);
  if (src.col(source_column).kind != d.kind) throw Exception("Columns of different kinds cannot exchange values");
  for (const std::int64_t row : rows) copy_value(d, src, source_column, row);
}

void Dataset::commit_rows(std::int64_t count) { row_count_ += count; }

void Dataset::reserve(std::int64_t rows) {
  if (rows <= 0) return;
  for (Column &c : columns_) {
    c.chunks.reserve(static_cast<std::size_t>((rows + kChunkMask) >> kChunkShift));
    if (c.size == 0 && c.width != 0) tail(c).values.reserve(static_cast<std::size_t>(std::min(rows, kChunkRows)) * c.width);
  }
}

void Dataset::shrink_to_fit() {
  room_.until = 0;
  for (Column &c : columns_) {
    if (c.chunks.empty()) continue;
    c.chunks.back().values.shrink_to_fit();
    c.chunks.back().chars.shrink_to_fit();
    c.chunks.back().starts.shrink_to_fit();
    c.chunks.shrink_to_fit();
  }
}

std::size_t Dataset::memory_bytes() const {
  std::size_t total = 0;
  for (const Column &c : columns_) {
    total += c.chunks.capacity() * sizeof(Chunk);
    for (const Chunk &ch : c.chunks)
      total += ch.values.capacity() + ch.chars.capacity() + ch.nulls.capacity() + ch.starts.capacity();
    for (const auto &o : c.odd) total += sizeof o + o.second.capacity();
  }
  return total;
}

Dataset Dataset::copy_rows(const std::vector<std::int64_t> &rows) const {
  Dataset out(fields_);
  out.reserve(static_cast<std::int64_t>(rows.size()));
  for (std::int64_t r : rows) out.append_row_from(*this, r);
  return out;
}

Field Dataset::Fields(int column) const {
  if (column < 0 || column >= field_count()) throw Exception("Field index out of range");
  return Field(*this, column);
}

Field Dataset::FieldByName(std::string_view name) const {
  const int i = field_index(name);
  if (i < 0) throw Exception("Field '" + std::string(name) + "' not found");
  return Field(*this, i);
}

std::optional<Field> Dataset::FindField(std::string_view name) const {
  const int i = field_index(name);
  if (i < 0) return std::nullopt;
  return Field(*this, i);
}

}  // namespace dbc
