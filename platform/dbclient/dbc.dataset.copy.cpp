// Copying between datasets and sizing one: a row or a column's chosen values copied from
// a dataset of the same structure, a dataset of chosen rows, room reserved for rows
// ahead, spare room given back, and the bytes the column buffers hold.
#include "dbclient/dbc.dataset.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dbclient/dbc.dataset.internal.h"
#include "dbclient/dbc.errors.h"

namespace dbc {

// One value of a column of the same kind, its null bit and any text kept beside it.
[[gnu::always_inline]] inline void Dataset::copy_value(Column &d, const Dataset &src, int source_column,
                                                       std::int64_t row) {
  // Odd texts are looked for only when the source has any. Each kind's own text sentinel marks
  // such a value.
  const Column &s = src.col(source_column);
  if (!s.odd.empty()) {
    const bool odd = s.kind == StorageKind::Date ? fixed<std::int32_t>(s, row) == kDateText
                     : (s.kind == StorageKind::Time || s.kind == StorageKind::Timestamp ||
                        s.kind == StorageKind::TimestampOffset)
                         ? fixed<std::int64_t>(s, row) == kTemporalText
                         : false;
    // The text is recorded under d.size before the value is appended, so d.size is the index the
    // copied value is about to take.
    if (odd) d.odd.emplace_back(d.size, *src.odd_text(s, row));
  }
  if (is_chars(s.kind)) {
    append_chars(d, src.as_text(row, source_column));
  } else {
    const Chunk &ch = s.chunks[static_cast<std::size_t>(row >> kChunkShift)];
    // A fixed value is copied as raw bytes from its slot in the source chunk: row & kChunkMask
    // slots in, s.width bytes each.
    std::memcpy(append_fixed(d), ch.values.data() + static_cast<std::size_t>(row & kChunkMask) * s.width, s.width);
  }
  // As in append_null, the null bit is set after the value is appended.
  if (null_at(s, row)) set_null_bit(d);
}

void Dataset::append_row_from(const Dataset &src, std::int64_t row) {
  // Every kind is compared before anything is appended. A mismatch therefore throws without
  // leaving a half-built row.
  for (int i = 0; i < field_count(); ++i)
    if (src.col(i).kind != col(i).kind) throw Exception("Datasets of different structure cannot exchange rows");
  for (int i = 0; i < field_count(); ++i) copy_value(col_mut(i), src, i, row);
  commit_row();
}

// Nothing is committed here. Once every column has the same number of new values, the caller makes
// them rows with commit_rows. An empty rows list appends nothing.
void Dataset::append_column_from(int column, const Dataset &src, int source_column,
                                 const std::vector<std::int64_t> &rows) {
  Column &d = col_mut(column);
  if (src.col(source_column).kind != d.kind) throw Exception("Columns of different kinds cannot exchange values");
  for (const std::int64_t row : rows) copy_value(d, src, source_column, row);
}

// The count is trusted: it is not checked against the values each column holds.
void Dataset::commit_rows(std::int64_t count) { row_count_ += count; }

void Dataset::reserve(std::int64_t rows) {
  if (rows <= 0) return;
  for (Column &c : columns_) {
    // Adding kChunkMask before the shift rounds up. For example, kChunkRows + 1 rows reserve two
    // chunk slots.
    c.chunks.reserve(static_cast<std::size_t>((rows + kChunkMask) >> kChunkShift));
    // Only an empty fixed-width column pre-sizes its first chunk's values, for at most one chunk
    // of rows.
    if (c.size == 0 && c.width != 0) tail(c).values.reserve(static_cast<std::size_t>(std::min(rows, kChunkRows)) * c.width);
  }
}

void Dataset::shrink_to_fit() {
  // The reserved room goes first, because the shrinks below give back the capacity it counted on.
  room_.until = 0;
  for (Column &c : columns_) {
    if (c.chunks.empty()) continue;
    // Only the last chunk is shrunk. Its nulls buffer is left as it is.
    c.chunks.back().values.shrink_to_fit();
    c.chunks.back().chars.shrink_to_fit();
    c.chunks.back().starts.shrink_to_fit();
    c.chunks.shrink_to_fit();
  }
}

std::size_t Dataset::memory_bytes() const {
  std::size_t total = 0;
  for (const Column &c : columns_) {
    // Chunk structs are counted by capacity, including unused slots. Each odd text adds its pair
    // plus the string's capacity.
    total += c.chunks.capacity() * sizeof(Chunk);
    for (const Chunk &ch : c.chunks)
      total += ch.values.capacity() + ch.chars.capacity() + ch.nulls.capacity() + ch.starts.capacity();
    for (const auto &o : c.odd) total += sizeof o + o.second.capacity();
  }
  return total;
}

Dataset Dataset::copy_rows(const std::vector<std::int64_t> &rows) const {
  // The copy has the same fields, so append_row_from's kind check always passes. A row listed
  // twice is copied twice.
  Dataset out(fields_);
  out.reserve(static_cast<std::int64_t>(rows.size()));
  for (std::int64_t r : rows) out.append_row_from(*this, r);
  return out;
}

}  // namespace dbc
