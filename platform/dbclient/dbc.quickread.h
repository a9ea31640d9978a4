#pragma once
// Readers of the plain texts that make up nearly every value of a large result: decimal
// integers, decimal fractions and ISO dates and timestamps at fixed places. They are
// inline so that filling a dataset costs no call per value, and each answers false for
// any other form, which the full parsers then read (signs, blanks, exponents,
// "infinity", eras, zones...).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dbclient/dbc.datetime.h"

namespace dbc::quick {

// The value of a digit character, more than 9 for any other character. 64 bits wide,
// so that the loops below add it without widening it digit by digit.
inline std::uint64_t digit_value(char c) { return static_cast<std::uint64_t>(static_cast<unsigned char>(c)) - '0'; }

// An optional minus and 1..18 digits: no overflow is possible.
inline bool read_integer(std::string_view s, std::int64_t &v) {
  // A flag or a small count: one digit, read without the loop's bookkeeping.
  if (s.size() == 1) {
    const std::uint64_t d = digit_value(s[0]);
    v = static_cast<std::int64_t>(d);
    return d <= 9;
  }
  const char *p = s.data();
  const char *e = p + s.size();
  const bool neg = p != e && *p == '-';
  p += neg;
  if (p == e || e - p > 18) return false;
  std::uint64_t x = 0;
  for (; p != e; ++p) {
    const std::uint64_t d = digit_value(*p);
    if (d > 9) return false;
    x = x * 10 + d;
  }
  v = neg ? -static_cast<std::int64_t>(x) : static_cast<std::int64_t>(x);
  return true;
}

// An optional minus, digits and an optional fraction, whose digits as one integer fit
// in 53 bits and whose fraction has at most 22 digits: that integer and the power of
// ten are exact doubles, so one division gives the correctly rounded value, as a full
// parser would (Clinger's fast path).
inline bool read_double(std::string_view s, double &v) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char *p = s.data();
  const char *e = p + s.size();
  const bool neg = p != e && *p == '-';
  p += neg;
  const char *start = p;
  std::uint64_t m = 0;
  for (std::uint64_t d; p != e && (d = digit_value(*p)) <= 9; ++p) m = m * 10 + d;
  const char *int_end = p;
  if (int_end == start) return false;
  std::ptrdiff_t frac = 0;
  if (p != e && *p == '.') {
    const char *frac_start = ++p;
    for (std::uint64_t d; p != e && (d = digit_value(*p)) <= 9; ++p) m = m * 10 + d;
    frac = p - frac_start;
  }
  if (p != e || (int_end - start) + frac > 19 || frac > 22 || m > (std::uint64_t{1} << 53)) return false;
  double d = static_cast<double>(m);
  if (frac) d /= kPow10[frac];
  v = neg ? -d : d;
  return true;
}

inline bool digits_at(std::string_view s, std::size_t pos, std::size_t n, std::int64_t &out) {
  std::int64_t v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    const std::uint64_t d = digit_value(s[i]);
    if (d > 9) return false;
    v = v * 10 + static_cast<std::int64_t>(d);
  }
  out = v;
  return true;
}

constexpr bool valid_ymd(std::int64_t y, std::int64_t mo, std::int64_t d) {
  constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1]) return false;
  return !(mo == 2 && d == 29) || ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0);
}

// Days since 1970-01-01 of a proleptic Gregorian date (astronomical years).
constexpr std::int32_t civil_days(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int32_t>(era * 146097 + doe - 719468);
}

// "YYYY-MM-DD" at the start of s, year 1 to 9999.
inline bool read_ymd(std::string_view s, std::int64_t &days) {
  std::int64_t y, mo, d;
  if (s.size() < 10 || s[4] != '-' || s[7] != '-' || !digits_at(s, 0, 4, y) || !digits_at(s, 5, 2, mo) ||
      !digits_at(s, 8, 2, d) || y == 0 || !valid_ymd(y, mo, d))
    return false;
  days = civil_days(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  return true;
}

// "YYYY-MM-DD HH:MM" at the start of a text of at least 16 characters: the
// microseconds of that minute.
inline bool read_minute(std::string_view s, std::int64_t &micros) {
  std::int64_t days, h, m;
  if (s[10] != ' ' || s[13] != ':' || !read_ymd(s, days) || !digits_at(s, 11, 2, h) || !digits_at(s, 14, 2, m) ||
      m > 59)
    return false;
  micros = days * kMicrosPerDay + (h * 60 + m) * 60 * kMicrosPerSecond;
  return true;
}

// ":SS[.f{1,6}]" after the minute of a text of 19 to 26 characters.
inline bool read_seconds(std::string_view s, std::int64_t &micros) {
  std::int64_t sec, frac = 0;
  if (s[16] != ':' || !digits_at(s, 17, 2, sec) || sec > 60) return false;
  if (s.size() > 19) {
    if (s[19] != '.' || s.size() == 20 || !digits_at(s, 20, s.size() - 20, frac)) return false;
    for (std::size_t n = s.size() - 20; n < 6; ++n) frac *= 10;
  }
  micros = sec * kMicrosPerSecond + frac;
  return true;
}

// "YYYY-MM-DD HH:MM:SS[.f{1,6}]".
inline bool read_timestamp(std::string_view s, std::int64_t &micros) {
  std::int64_t minute, seconds;
  if (s.size() < 19 || s.size() > 26 || !read_minute(s, minute) || !read_seconds(s, seconds)) return false;
  micros = minute + seconds;
  return true;
}

// A zone offset "+HH" or "+HH:MM" (or with '-') at the end of a text of at least 22
// characters: its seconds and the length of what stands before it. Offsets with
// seconds, "Z" and other forms are left to the full parser.
inline bool read_offset_suffix(std::string_view s, std::size_t &before, std::int32_t &seconds) {
  const std::size_t n = s.size();
  if (n < 22) return false;
  std::int64_t h, m = 0;
  std::size_t sign;
  if ((s[n - 3] == '+' || s[n - 3] == '-') && digits_at(s, n - 2, 2, h)) {
    sign = n - 3;
  } else if ((s[n - 6] == '+' || s[n - 6] == '-') && s[n - 3] == ':' && digits_at(s, n - 5, 2, h) &&
             digits_at(s, n - 2, 2, m)) {
    sign = n - 6;
  } else {
    return false;
  }
  const auto v = static_cast<std::int32_t>(h * 3600 + m * 60);
  seconds = s[sign] == '-' ? -v : v;
  before = sign;
  return true;
}

}  // namespace dbc::quick
