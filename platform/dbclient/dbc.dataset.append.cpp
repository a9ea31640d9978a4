// Appending typed values to a dataset's columns one by one, as a driver that decodes
// the server's binary values does: nulls, booleans, integers, floats, texts and bytes
// (also written in place by a decoder), dates, times and timestamps. A value of another
// kind than the column's is converted where that is lossless.
#include "dbclient/dbc.dataset.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "dbclient/dbc.dataset.internal.h"
#include "dbclient/dbc.datetime.h"

namespace dbc {

// For a text or bytes column an empty value is appended, so its end offsets stay one per value. A
// fixed-width slot is zeroed, which is why a null reads as 0 or false. The null bit is set only
// after the value exists.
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
  // A non-Bool column gets 1 or 0 through append_int, which converts it to the column's kind. For
  // example, a Text column stores "1".
  if (c.kind != StorageKind::Bool) return append_int(column, value ? 1 : 0);
  put<std::uint8_t>(append_fixed(c), value ? 1 : 0);
}

void Dataset::append_int(int column, std::int64_t value) {
  Column &c = col_mut(column);
  switch (c.kind) {
    case StorageKind::Int32: put(append_fixed(c), static_cast<std::int32_t>(value)); return;
    case StorageKind::Int64: put(append_fixed(c), value); return;
    // Any nonzero integer is stored as 1.
    case StorageKind::Bool: put<std::uint8_t>(append_fixed(c), value != 0); return;
    case StorageKind::Double: put(append_fixed(c), static_cast<double>(value)); return;
    case StorageKind::Text: {
      // The longest int64 text, "-9223372036854775808", has 20 characters, so 24 bytes always hold
      // the result. to_chars writes no terminator, so the length comes from res.ptr.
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
  // Only a Double column takes a float. bad_kind throws, so put is never reached for other kinds.
  if (c.kind != StorageKind::Double) bad_kind(column, "a float");
  put(append_fixed(c), value);
}

void Dataset::append_text(int column, std::string_view value) {
  Column &c = col_mut(column);
  // Any non-character column gets the text parsed by its storage kind.
  if (!is_chars(c.kind)) return append_from_text(column, value);
  append_chars(c, value);
}

char *Dataset::append_text_space(int column, std::size_t size) {
  Column &c = col_mut(column);
  if (!is_chars(c.kind)) bad_kind(column, "bytes");
  // i is the value's position inside its chunk. At i == 0 the value opens a chunk, which is taken
  // from tail(c) rather than chunks.back().
  const auto i = static_cast<std::size_t>(c.size & kChunkMask);
  Chunk &ch = i ? c.chunks.back() : tail(c);
  const std::uint64_t end = ch.chars.size() + size;
  // The end offset is relative to the chunk. When it exceeds what ends_width bytes can hold, the
  // chunk's offsets are widened before the end is recorded.
  if (end > max_end(ch.ends_width)) widen(ch, end);
  // extend may move the buffer, so the returned pointer stays valid only until the next append to
  // this column.
  char *p = ch.chars.extend(size);
  if (size >= kPrefaultBytes) prefault(p, size);
  push_end(ch, i, end, size);
  ++c.size;
  return p;
}

void Dataset::shrink_last_text(int column, std::size_t size) {
  Column &c = col_mut(column);
  // A non-character or empty column is left unchanged.
  if (!is_chars(c.kind) || c.size == 0) return;
  Chunk &ch = c.chunks[static_cast<std::size_t>((c.size - 1) >> kChunkShift)];
  const auto i = static_cast<std::size_t>((c.size - 1) & kChunkMask);
  const std::uint64_t begin = i == 0 ? 0 : end_at(ch, i - 1);
  // The end is clamped to the value's current end, so the value never grows. With a previous end
  // of 10, an end of 30 and size 5, the new end is 15 and chars is cut to 15. Cutting chars works
  // because the last value occupies its tail.
  const std::uint64_t end = std::min<std::uint64_t>(begin + size, end_at(ch, i));
  set_end(ch, i, end);
  ch.chars.truncate(static_cast<std::size_t>(end));
}

void Dataset::append_date(int column, std::int32_t days) {
  Column &c = col_mut(column);
  // A date in a Timestamp column is scaled by kMicrosPerDay into microseconds at the start of that
  // day.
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
  // A plain timestamp in an offset column is stored with offset 0.
  if (c.kind == StorageKind::TimestampOffset) return append_timestamp_offset(column, micros, 0);
  if (c.kind != StorageKind::Timestamp) bad_kind(column, "a timestamp");
  put(append_fixed(c), micros);
}

void Dataset::append_timestamp_offset(int column, std::int64_t local, std::int32_t offset) {
  Column &c = col_mut(column);
  // A Timestamp column keeps only the local part and drops the offset. Neither delegation can
  // loop, because each one fires only for the other's kind.
  if (c.kind == StorageKind::Timestamp) return append_timestamp(column, local);
  if (c.kind != StorageKind::TimestampOffset) bad_kind(column, "a timestamp");
  char *p = append_fixed(c);
  // The local micros take the first 8 bytes of the slot, and the offset follows them.
  put(p, local);
  put(p + 8, offset);
}

}  // namespace dbc
