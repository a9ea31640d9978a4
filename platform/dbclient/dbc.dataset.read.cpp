// Reading a dataset's values: each as its own type or as another where that is lossless
// (as_bool, as_int64, as_double, the temporals), the characters of texts and bytes
// without a copy, and every value's display text, also appended straight to a buffer.
#include "dbclient/dbc.dataset.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "dbclient/dbc.ascii.h"
#include "dbclient/dbc.dataset.internal.h"
#include "dbclient/dbc.datetime.h"

namespace dbc {

bool Dataset::is_null(std::int64_t row, int column) const { return null_at(col(column), row); }

// Numeric kinds go through as_int64, so a Double is rounded first: 0.4 reads false, while 0.5 and
// -0.5 (rounded away from zero to 1 and -1) read true. Every other kind goes to bad_kind.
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
    // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    case StorageKind::Double: return static_cast<std::int64_t>(std::llround(fixed<double>(c, row)));
    case StorageKind::Text: {
      // A null text reads 0. A non-null text is trimmed of blanks and loses one leading '+', then
      // must parse in full: " +42 " gives 42.
      if (null_at(c, row)) return 0;
      std::string_view t = trim_blanks(as_text(row, column));
      std::int64_t v = 0;
      if (!t.empty() && t.front() == '+') t.remove_prefix(1);
      auto res = std::from_chars(t.data(), t.data() + t.size(), v);
      if (res.ec == std::errc() && res.ptr == t.data() + t.size()) return v;
      // An exact decimal with a fraction: the integer part, as the callers expect of AsInteger.
      const auto dot = t.find('.');
      // Only the part before the dot must parse, and it is kept as it stands: "12.75" gives 12 and
      // "-3.9" gives -3. A text like "1e3" has no such part and goes to bad_kind.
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
    // As in as_int64, a null reads 0, blanks and one leading '+' are dropped, and the whole text
    // must parse: "1e3" gives 1000.0.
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

// The row picks its chunk by row >> kChunkShift and its place by row & kChunkMask: row 1025 is
// value 1 of chunk 1. A value starts at the previous value's end, and value 0 starts at 0. The
// view points into the chunk's characters without a copy, and other kinds give an empty view.
std::string_view Dataset::as_text(std::int64_t row, int column) const {
  const Column &c = col(column);
  if (!is_chars(c.kind)) return {};
  const Chunk &ch = c.chunks[static_cast<std::size_t>(row >> kChunkShift)];
  const auto i = static_cast<std::size_t>(row & kChunkMask);
  const std::uint64_t begin = i == 0 ? 0 : end_at(ch, i - 1);
  const std::uint64_t end = end_at(ch, i);
  // Equal ends give an empty view.
  if (end == begin) return {};
  return std::string_view(ch.chars.data() + begin, static_cast<std::size_t>(end - begin));
}

std::string Dataset::as_string(std::int64_t row, int column) const {
  std::string out;
  append_string(row, column, out);
  return out;
}

void Dataset::append_string(std::int64_t row, int column, std::string &out) const {
  const Column &c = col(column);
  // A null appends nothing, so a null and an empty text give the same display text.
  if (null_at(c, row)) return;
  switch (c.kind) {
    case StorageKind::Bool: out += fixed<std::uint8_t>(c, row) ? "True" : "False"; return;
    case StorageKind::Int32:
    case StorageKind::Int64: {
      // 24 bytes hold any int64: INT64_MIN is 20 characters with its sign.
      char buf[24];
      const std::int64_t v =
          c.kind == StorageKind::Int32 ? fixed<std::int32_t>(c, row) : fixed<std::int64_t>(c, row);
      out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
      return;
    }
    case StorageKind::Double: {
      const double v = fixed<double>(c, row);
      if (std::isnan(v)) out += "NaN";
      else if (std::isinf(v)) out += v > 0 ? "Infinity" : "-Infinity";
      else {
        char buf[64];
        // A single-precision value widened to double would show digits the server never
        // had (1.100000023841858): the shortest text that reads back as the same float.
        // One that is no float (a server that sends its floats as rounded text, MariaDB's
        // 1.4013e-45) is shown as sent: the float nearest to it would read 1e-45.
        const auto single = static_cast<float>(v);
        // Only an ftSingle field whose double is exactly a float takes the float path.
        auto res = field(column).data_type == FieldType::ftSingle && static_cast<double>(single) == v
                       ? std::to_chars(buf, buf + sizeof buf, single)
                       : std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, res.ptr);
      }
      return;
    }
    case StorageKind::Date: {
      const auto d = fixed<std::int32_t>(c, row);
      // kDateText marks a date whose text did not parse. Its text is kept in the column's odd list
      // under its row.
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
    case StorageKind::Text:
    case StorageKind::Bytes: out.append(as_text(row, column)); return;
  }
}

// This is a binary search over c.odd, which is in row order because entries are added as rows are
// appended and dropped from the back on rollback. A row with no entry gets a static empty string.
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
      // floor_div sends a time before the epoch to the earlier day: -1 microsecond is day -1, not
      // day 0. For offset timestamps this is the local date.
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
      // The remainder always lies in [0, kMicrosPerDay): -1 microsecond gives kMicrosPerDay - 1,
      // one microsecond before midnight.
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
    // A date becomes midnight of that day in microseconds: day 1 gives kMicrosPerDay.
    case StorageKind::Date: return static_cast<std::int64_t>(fixed<std::int32_t>(c, row)) * kMicrosPerDay;
    default: bad_kind(column, "a timestamp");
  }
}

std::int32_t Dataset::offset_seconds(std::int64_t row, int column) const {
  const Column &c = col(column);
  // Any kind without an offset reports 0, and a time kept as odd text also reports 0.
  if (c.kind != StorageKind::TimestampOffset) return 0;
  return fixed_at<std::int32_t>(c, row, 8);
}

}  // namespace dbc
