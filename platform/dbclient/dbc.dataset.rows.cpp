// Reading a server's texts into a dataset: the parsers of each kind's text forms, the
// usual forms read inline, and the row plan that appends a whole row of texts one step
// per column without a call for the usual value (its steps, the room they fill, the
// row they commit or drop). The steps sit in one file with the readers they inline and
// with the general way they hand any other value to, so that the compiler sees them
// together.
#include "dbclient/dbc.dataset.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "dbclient/dbc.ascii.h"
#include "dbclient/dbc.dataset.internal.h"
#include "dbclient/dbc.errors.h"
#include "dbclient/dbc.quickread.h"
#include "dbclient/dbc.scopeguard.h"

namespace dbc {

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
// can fail (a text that does not parse, memory running out) drops the row itself, by a
// guard that ends before the next step runs, so that no step leaves a frame behind for
// the rows to return through.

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
  {
    ScopeGuard rollback([s] { s->dataset->rollback_row(); });
    if (end > 0xFFFFu && end > max_end(ch.ends_width)) widen(ch, end);
    to = ch.chars.extend(n);
    // The column holds the rows before this one: its count is the value's place.
    push_end<true>(ch, static_cast<std::size_t>(s->col->size & kChunkMask), end, n);
    rollback.dismiss();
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
  {
    ScopeGuard rollback([&d] { d.rollback_row(); });
    if (const char *value = r.values[s->column])
      d.append_parsed_text(s->column, {value, r.lengths[s->column]});
    else
      d.append_null(s->column);
    rollback.dismiss();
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

}  // namespace dbc
