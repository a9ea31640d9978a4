#pragma once
// What the dataset's source files share and nobody else needs: the layout of a chunk
// (rows per chunk, groups of ends), the small helpers every part uses, and the
// definitions of the Dataset members that the value paths inline (a text's end, one
// value appended to a column, a fixed value read back). They are defined here so that
// each part compiles them into its own loops rather than calling them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dbclient/dbc.dataset.h"

namespace dbc {

inline constexpr int kChunkShift = 10;
inline constexpr std::int64_t kChunkRows = std::int64_t{1} << kChunkShift;
inline constexpr std::int64_t kChunkMask = kChunkRows - 1;
inline constexpr std::size_t kNullBytes = static_cast<std::size_t>(kChunkRows / 8);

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
inline constexpr std::size_t kPrefaultBytes = std::size_t{1} << 20;

[[gnu::noinline]] void prefault(char *p, std::size_t n);

inline bool is_chars(StorageKind kind) { return kind == StorageKind::Text || kind == StorageKind::Bytes; }

// Grouped ends (ends_width 1): a chunk-relative start per group of values and one byte
// per value for its end within the group, 1.25 bytes a value instead of 2 while short
// values keep their group under 256 bytes.
inline constexpr int kGroupShift = 3;
inline constexpr std::size_t kGroupMask = (std::size_t{1} << kGroupShift) - 1;

inline std::uint64_t max_end(std::uint8_t width) {
  return width <= 2 ? 0xFFFFu : width == 4 ? 0xFFFFFFFFu : UINT64_MAX;
}

inline std::uint16_t group_start(const char *starts, std::size_t i) {
  std::uint16_t v;
  std::memcpy(&v, starts + (i >> kGroupShift) * sizeof v, sizeof v);
  return v;
}

template <typename T>
void put(char *p, T v) {
  std::memcpy(p, &v, sizeof v);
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

}  // namespace dbc
