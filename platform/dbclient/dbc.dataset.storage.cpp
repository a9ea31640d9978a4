// How a dataset keeps its columns: the byte buffers that grow in place, the chunks a
// column's values are kept in and the next chunk sized after the last, the end offsets
// of texts made wider when a chunk's characters outgrow them, the null bitmap, and a
// column cut back to a number of rows (a row that was dropped).
#include "dbclient/dbc.dataset.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "dbclient/dbc.dataset.internal.h"

namespace dbc {

[[gnu::noinline]] void prefault(char *p, std::size_t n) {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
}

namespace {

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

}  // namespace dbc
