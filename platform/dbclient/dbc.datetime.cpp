// Dates, times and timestamps of the dataset: civil-day arithmetic, the text forms
// written and the text forms read from the servers.
#include "dbclient/dbc.dataset.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "dbclient/dbc.ascii.h"
#include "dbclient/dbc.datetime.h"
#include "dbclient/dbc.errors.h"
#include "dbclient/dbc.quickread.h"

namespace dbc {

namespace {

// Reads an unsigned decimal number of 1..max_digits digits at s[pos].
bool read_uint(std::string_view s, std::size_t &pos, int min_digits, int max_digits, std::int64_t &out) {
  std::int64_t v = 0;
  int n = 0;
  while (pos < s.size() && n < max_digits && s[pos] >= '0' && s[pos] <= '9') {
    v = v * 10 + (s[pos] - '0');
    ++pos;
    ++n;
  }
  if (n < min_digits) return false;
  out = v;
  return true;
}

// "HH:MM:SS[.ffffff]" at s[pos] (hours may be longer than two digits).
bool read_clock(std::string_view s, std::size_t &pos, std::int64_t &micros) {
  std::int64_t h, m, sec = 0;
  if (!read_uint(s, pos, 1, 9, h)) return false;
  if (pos >= s.size() || s[pos] != ':') return false;
  ++pos;
  if (!read_uint(s, pos, 2, 2, m) || m > 59) return false;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    if (!read_uint(s, pos, 2, 2, sec) || sec > 60) return false;
  }
  std::int64_t frac = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    int digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      if (digits < 6) {
        frac = frac * 10 + (s[pos] - '0');
        ++digits;
      }
      ++pos;
    }
    while (digits < 6) {
      frac *= 10;
      ++digits;
    }
  }
  micros = ((h * 60 + m) * 60 + sec) * kMicrosPerSecond + frac;
  return true;
}

// "YYYY-MM-DD" at s[pos]; the year may be longer than four digits.
bool read_ymd(std::string_view s, std::size_t &pos, std::int64_t &y, std::int64_t &mo, std::int64_t &d) {
  if (!read_uint(s, pos, 1, 9, y)) return false;
  if (pos >= s.size() || s[pos] != '-') return false;
  ++pos;
  if (!read_uint(s, pos, 1, 2, mo)) return false;
  if (pos >= s.size() || s[pos] != '-') return false;
  ++pos;
  if (!read_uint(s, pos, 1, 2, d)) return false;
  return true;
}

// Strips a trailing " BC" and reports it.
bool strip_bc(std::string_view &s) {
  if (s.size() > 3 && s.substr(s.size() - 3) == " BC") {
    s.remove_suffix(3);
    return true;
  }
  return false;
}

// Days since 1970 of a date of any year the texts can spell (nine digits), without the
// narrowing of the 32-bit day count: the year is first brought into one 400-year cycle.
std::int64_t wide_days(std::int64_t y, unsigned m, unsigned d) {
  const std::int64_t cycles = floor_div(y, 400);
  return quick::civil_days(y - cycles * 400, m, d) + cycles * 146097;
}

// A date's day count as stored, or false when it does not fit in 32 bits or would read
// as one of the markers (infinity, zero date, kept text): such a value stays text.
bool stored_days(std::int64_t y, unsigned m, unsigned d, std::int32_t &days) {
  const std::int64_t wide = wide_days(y, m, d);
  if (wide <= kDateText || wide >= kDateInfinity) return false;
  days = static_cast<std::int32_t>(wide);
  return true;
}

// A timestamp's microseconds as stored, or false when they overflow 64 bits or would
// read as a marker: PostgreSQL's range ends just below the largest 64-bit count.
bool stored_micros(std::int64_t days, std::int64_t clock, std::int64_t &micros) {
  std::int64_t day_micros;
  if (__builtin_mul_overflow(days, kMicrosPerDay, &day_micros) ||
      __builtin_add_overflow(day_micros, clock, &micros))
    return false;
  return micros > kTemporalText && micros < kTimestampInfinity;
}

// Digits of v, at least min_digits of them (zeros in front), written at p.
char *put_digits(char *p, std::uint64_t v, int min_digits) {
  char tmp[24];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  while (n < min_digits) tmp[n++] = '0';
  while (n) *p++ = tmp[--n];
  return p;
}

// "yyyy-mm-dd" of a day; bc tells whether " BC" belongs to the text.
char *put_ymd(char *p, std::int64_t days, bool &bc) {
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  bc = y <= 0;
  p = put_digits(p, static_cast<std::uint64_t>(bc ? 1 - y : y), 4);
  *p++ = '-';
  p = put_digits(p, m, 2);
  *p++ = '-';
  return put_digits(p, d, 2);
}

// "hh:mm:ss" with the fraction's significant digits; hours may pass 24.
char *put_clock(char *p, std::int64_t micros) {
  std::uint64_t u = static_cast<std::uint64_t>(micros);
  if (micros < 0) {
    *p++ = '-';
    u = 0 - u;
  }
  const std::uint64_t secs = u / kMicrosPerSecond;
  const std::uint64_t frac = u % kMicrosPerSecond;
  p = put_digits(p, secs / 3600, 2);
  *p++ = ':';
  p = put_digits(p, (secs / 60) % 60, 2);
  *p++ = ':';
  p = put_digits(p, secs % 60, 2);
  if (frac) {
    // Six digits, then the zeros at their end taken back (the fraction is not zero).
    *p++ = '.';
    p = put_digits(p, frac, 6);
    while (p[-1] == '0') --p;
  }
  return p;
}

// The text of a marker value (infinity, the zero date), or null.
const char *date_marker(std::int32_t days) {
  if (days == kDateInfinity) return "infinity";
  if (days == kDateMinusInfinity) return "-infinity";
  if (days == kDateZero) return "0000-00-00";
  return nullptr;
}
const char *timestamp_marker(std::int64_t micros) {
  if (micros == kTimestampInfinity) return "infinity";
  if (micros == kTimestampMinusInfinity) return "-infinity";
  if (micros == kTimestampZero) return "0000-00-00 00:00:00";
  return nullptr;
}

// Room for the longest text: a date of 20 digits of year, a clock of as many hours,
// an offset and " BC".
constexpr std::size_t kTextRoom = 96;

char *put_timestamp(char *p, std::int64_t micros, bool &bc) {
  const std::int64_t days = floor_div(micros, kMicrosPerDay);
  p = put_ymd(p, days, bc);
  *p++ = ' ';
  return put_clock(p, micros - days * kMicrosPerDay);
}

char *put_bc(char *p, bool bc) {
  if (!bc) return p;
  std::memcpy(p, " BC", 3);
  return p + 3;
}

// A zone offset in seconds as +hh:mm, with :ss only when the seconds are not zero.
char *put_offset(char *p, std::int32_t offset) {
  const std::uint64_t a = offset < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(offset))
                                     : static_cast<std::uint64_t>(offset);
  *p++ = offset < 0 ? '-' : '+';
  p = put_digits(p, (a / 3600) % 100, 2);
  *p++ = ':';
  p = put_digits(p, (a / 60) % 60, 2);
  if (a % 60) {
    *p++ = ':';
    p = put_digits(p, a % 60, 2);
  }
  return p;
}

// A timestamp's text, or its marker; put_zone writes what stands between the clock and
// " BC". A template, so that the plain timestamp's path keeps no call for a zone.
template <class TPutZone>
void append_timestamp(std::string &out, std::int64_t micros, TPutZone put_zone) {
  if (const char *marker = timestamp_marker(micros)) {
    out += marker;
    return;
  }
  char buf[kTextRoom];
  bool bc;
  char *p = put_zone(put_timestamp(buf, micros, bc));
  p = put_bc(p, bc);
  out.append(buf, p);
}

}  // namespace

std::int32_t days_from_civil(std::int64_t y, unsigned m, unsigned d) { return quick::civil_days(y, m, d); }

void civil_from_days(std::int64_t z, std::int64_t &year, unsigned &month, unsigned &day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2);
}

void append_date_text(std::string &out, std::int32_t days) {
  if (const char *marker = date_marker(days)) {
    out += marker;
    return;
  }
  char buf[kTextRoom];
  bool bc;
  char *p = put_ymd(buf, days, bc);
  p = put_bc(p, bc);
  out.append(buf, p);
}

void append_time_text(std::string &out, std::int64_t micros) {
  char buf[kTextRoom];
  out.append(buf, put_clock(buf, micros));
}

void append_timestamp_text(std::string &out, std::int64_t micros) {
  append_timestamp(out, micros, [](char *p) { return p; });
}

void append_timestamp_offset_text(std::string &out, std::int64_t local, std::int32_t offset) {
  append_timestamp(out, local, [offset](char *p) { return put_offset(p, offset); });
}

std::string format_date(std::int32_t days) {
  std::string out;
  append_date_text(out, days);
  return out;
}

std::string format_time(std::int64_t micros) {
  std::string out;
  append_time_text(out, micros);
  return out;
}

std::string format_timestamp(std::int64_t micros) {
  std::string out;
  append_timestamp_text(out, micros);
  return out;
}

std::string format_timestamp_offset(std::int64_t local, std::int32_t offset) {
  std::string out;
  append_timestamp_offset_text(out, local, offset);
  return out;
}

bool parse_date(std::string_view s, std::int32_t &days) {
  if (std::int64_t quick_days; s.size() == 10 && quick::read_ymd(s, quick_days)) {
    days = static_cast<std::int32_t>(quick_days);
    return true;
  }
  s = trim_blanks(s);
  if (s == "infinity") { days = kDateInfinity; return true; }
  if (s == "-infinity") { days = kDateMinusInfinity; return true; }
  if (s == "0000-00-00") { days = kDateZero; return true; }
  const bool bc = strip_bc(s);
  std::size_t pos = 0;
  std::int64_t y, mo, d;
  if (!read_ymd(s, pos, y, mo, d) || pos != s.size()) return false;
  if (bc) y = 1 - y;
  if (!quick::valid_ymd(y, mo, d)) return false;
  return stored_days(y, static_cast<unsigned>(mo), static_cast<unsigned>(d), days);
}

bool parse_time(std::string_view s, std::int64_t &micros) {
  s = trim_blanks(s);
  bool neg = false;
  if (!s.empty() && s.front() == '-') {
    neg = true;
    s.remove_prefix(1);
  }
  std::size_t pos = 0;
  if (!read_clock(s, pos, micros) || pos != s.size()) return false;
  if (neg) micros = -micros;
  return true;
}

namespace {

// Shared body of the two timestamp parsers; offset is set when the text has one.
bool parse_ts(std::string_view s, std::int64_t &micros, bool &has_offset, std::int32_t &offset) {
  has_offset = false;
  offset = 0;
  if (quick::read_timestamp(s, micros)) return true;
  s = trim_blanks(s);
  if (s == "infinity") { micros = kTimestampInfinity; return true; }
  if (s == "-infinity") { micros = kTimestampMinusInfinity; return true; }
  if (s == "0000-00-00 00:00:00" || s == "0000-00-00" || s.starts_with("0000-00-00 00:00:00.")) {
    micros = kTimestampZero;
    return true;
  }
  const bool bc = strip_bc(s);
  std::size_t pos = 0;
  std::int64_t y, mo, d;
  if (!read_ymd(s, pos, y, mo, d)) return false;
  if (bc) y = 1 - y;
  if (!quick::valid_ymd(y, mo, d)) return false;
  std::int64_t clock = 0;
  if (pos < s.size() && (s[pos] == ' ' || s[pos] == 'T')) {
    ++pos;
    if (!read_clock(s, pos, clock)) return false;
  }
  if (pos < s.size()) {
    if (s[pos] == 'Z' && pos + 1 == s.size()) {
      has_offset = true;
      ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
      const int sign = s[pos] == '-' ? -1 : 1;
      ++pos;
      std::int64_t oh = 0, om = 0, os = 0;
      if (!read_uint(s, pos, 2, 2, oh)) return false;
      if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!read_uint(s, pos, 2, 2, om)) return false;
        if (pos < s.size() && s[pos] == ':') {
          ++pos;
          if (!read_uint(s, pos, 2, 2, os)) return false;
        }
      } else if (pos + 2 <= s.size()) {
        if (!read_uint(s, pos, 2, 2, om)) return false;
      }
      has_offset = true;
      offset = static_cast<std::int32_t>(sign * (oh * 3600 + om * 60 + os));
    }
  }
  if (pos != s.size()) return false;
  return stored_micros(wide_days(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)), clock, micros);
}

}  // namespace

bool parse_timestamp(std::string_view s, std::int64_t &micros) {
  bool has_offset;
  std::int32_t offset;
  return parse_ts(s, micros, has_offset, offset);
}

bool parse_timestamp_offset(std::string_view s, std::int64_t &local, std::int32_t &offset) {
  bool has_offset;
  return parse_ts(s, local, has_offset, offset);
}

}  // namespace dbc
