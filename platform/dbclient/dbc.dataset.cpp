#include "dbc.dataset.h"
#include "dbc.ascii.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dbc.errors.h"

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

constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr std::int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;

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

bool valid_ymd(std::int64_t y, std::int64_t mo, std::int64_t d) {
  if (mo < 1 || mo > 12 || d < 1) return false;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d > kDays[mo - 1]) return false;
  if (mo == 2 && d == 29) {
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (!leap) return false;
  }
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

std::string two(unsigned v) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02u", v % 100u);
  return buf;
}

std::string ymd_text(std::int64_t days) {
  std::int64_t y;
  unsigned m, d;
  civil_from_days(days, y, m, d);
  const bool bc = y <= 0;
  const std::int64_t shown = bc ? 1 - y : y;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(shown), m, d);
  std::string out = buf;
  if (bc) out += " BC";
  return out;
}

std::string clock_text(std::int64_t micros) {
  std::string out;
  if (micros < 0) {
    out += '-';
    micros = -micros;
  }
  const std::int64_t secs = micros / kMicrosPerSecond;
  const std::int64_t frac = micros % kMicrosPerSecond;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(secs / 3600),
                static_cast<long long>((secs / 60) % 60), static_cast<long long>(secs % 60));
  out += buf;
  if (frac) {
    std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(frac));
    std::string f = buf;
    while (f.back() == '0') f.pop_back();
    out += f;
  }
  return out;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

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

std::int32_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int32_t>(era * 146097 + doe - 719468);
}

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

std::string format_date(std::int32_t days) {
  if (days == kDateInfinity) return "infinity";
  if (days == kDateMinusInfinity) return "-infinity";
  if (days == kDateZero) return "0000-00-00";
  return ymd_text(days);
}

std::string format_time(std::int64_t micros) { return clock_text(micros); }

std::string format_timestamp(std::int64_t micros) {
  if (micros == kTimestampInfinity) return "infinity";
  if (micros == kTimestampMinusInfinity) return "-infinity";
  if (micros == kTimestampZero) return "0000-00-00 00:00:00";
  const std::int64_t days = floor_div(micros, kMicrosPerDay);
  const std::int64_t rest = micros - days * kMicrosPerDay;
  std::string date = ymd_text(days);
  std::string bc;
  if (date.size() > 3 && date.compare(date.size() - 3, 3, " BC") == 0) {
    date.resize(date.size() - 3);
    bc = " BC";
  }
  return date + " " + clock_text(rest) + bc;
}

std::string format_timestamp_offset(std::int64_t local, std::int32_t offset) {
  std::string out = format_timestamp(local);
  if (local == kTimestampInfinity || local == kTimestampMinusInfinity || local == kTimestampZero) return out;
  std::string bc;
  if (out.size() > 3 && out.compare(out.size() - 3, 3, " BC") == 0) {
    out.resize(out.size() - 3);
    bc = " BC";
  }
  const char sign = offset < 0 ? '-' : '+';
  const unsigned a = static_cast<unsigned>(offset < 0 ? -static_cast<std::int64_t>(offset) : offset);
  out += sign;
  out += two(a / 3600);
  out += ':';
  out += two((a / 60) % 60);
  if (a % 60) {
    out += ':';
    out += two(a % 60);
  }
  out += bc;
  return out;
}

bool parse_date(std::string_view s, std::int32_t &days) {
  s = trim_blanks(s);
  if (s == "infinity") { days = kDateInfinity; return true; }
  if (s == "-infinity") { days = kDateMinusInfinity; return true; }
  if (s == "0000-00-00") { days = kDateZero; return true; }
  const bool bc = strip_bc(s);
  std::size_t pos = 0;
  std::int64_t y, mo, d;
  if (!read_ymd(s, pos, y, mo, d) || pos != s.size()) return false;
  if (bc) y = 1 - y;
  if (!valid_ymd(y, mo, d)) return false;
  days = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  return true;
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
  s = trim_blanks(s);
  has_offset = false;
  offset = 0;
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
  if (!valid_ymd(y, mo, d)) return false;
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
  micros = static_cast<std::int64_t>(days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d))) *
               kMicrosPerDay + clock;
  return true;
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

// ---------------------------------------------------------------- Field

const FieldDef &Field::def() const { return dataset_->field(column_); }
bool Field::IsNull() const { return dataset_->is_null(dataset_->rec_, column_); }
std::string Field::AsString() const { return dataset_->as_string(dataset_->rec_, column_); }
std::int32_t Field::AsInteger() const { return static_cast<std::int32_t>(dataset_->as_int64(dataset_->rec_, column_)); }
std::int64_t Field::AsLargeInt() const { return dataset_->as_int64(dataset_->rec_, column_); }
double Field::AsFloat() const { return dataset_->as_double(dataset_->rec_, column_); }
bool Field::AsBoolean() const { return dataset_->as_bool(dataset_->rec_, column_); }
std::string_view Field::AsBytes() const { return dataset_->as_text(dataset_->rec_, column_); }

// ---------------------------------------------------------------- Dataset

Dataset::Dataset(std::vector<FieldDef> fields) : fields_(std::move(fields)) {
  columns_.resize(fields_.size());
  for (std::size_t i = 0; i < fields_.size(); ++i) columns_[i].kind = storage_kind_for(fields_[i].data_type);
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

bool Dataset::is_null(std::int64_t row, int column) const {
  return col(column).nulls[static_cast<std::size_t>(row)] != 0;
}

bool Dataset::as_bool(std::int64_t row, int column) const {
  const Column &c = col(column);
  const auto r = static_cast<std::size_t>(row);
  switch (c.kind) {
    case StorageKind::Bool: return c.b[r] != 0;
    case StorageKind::Int32:
    case StorageKind::Int64:
    case StorageKind::Double: return as_int64(row, column) != 0;
    default: bad_kind(column, "a Boolean");
  }
}

std::int64_t Dataset::as_int64(std::int64_t row, int column) const {
  const Column &c = col(column);
  const auto r = static_cast<std::size_t>(row);
  switch (c.kind) {
    case StorageKind::Bool: return c.b[r];
    case StorageKind::Int32: return c.i32[r];
    case StorageKind::Int64: return c.i64[r];
    case StorageKind::Double: return static_cast<std::int64_t>(std::llround(c.f64[r]));
    case StorageKind::Text: {
      if (c.nulls[r]) return 0;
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
  const auto r = static_cast<std::size_t>(row);
  switch (c.kind) {
    case StorageKind::Bool: return c.b[r];
    case StorageKind::Int32: return c.i32[r];
    case StorageKind::Int64: return static_cast<double>(c.i64[r]);
    case StorageKind::Double: return c.f64[r];
    case StorageKind::Text: {
      if (c.nulls[r]) return 0;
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
  if (c.kind != StorageKind::Text && c.kind != StorageKind::Bytes) return {};
  const auto r = static_cast<std::size_t>(row);
  const std::uint64_t begin = r == 0 ? 0 : c.ends[r - 1];
  const std::uint64_t end = c.ends[r];
  return std::string_view(c.chars.data() + begin, static_cast<std::size_t>(end - begin));
}

std::string Dataset::as_string(std::int64_t row, int column) const {
  const Column &c = col(column);
  const auto r = static_cast<std::size_t>(row);
  if (c.nulls[r]) return {};
  switch (c.kind) {
    case StorageKind::Bool: return c.b[r] ? "True" : "False";
    case StorageKind::Int32: return std::to_string(c.i32[r]);
    case StorageKind::Int64: return std::to_string(c.i64[r]);
    case StorageKind::Double: {
      const double v = c.f64[r];
      if (std::isnan(v)) return "NaN";
      if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
      char buf[64];
      auto res = std::to_chars(buf, buf + sizeof buf, v);
      return std::string(buf, res.ptr);
    }
    case StorageKind::Date:
      if (c.i32[r] == kDateText) return *odd_text(c, row);
      return format_date(c.i32[r]);
    case StorageKind::Time:
      if (c.i64[r] == kTemporalText) return *odd_text(c, row);
      return format_time(c.i64[r]);
    case StorageKind::Timestamp:
      if (c.i64[r] == kTemporalText) return *odd_text(c, row);
      return format_timestamp(c.i64[r]);
    case StorageKind::TimestampOffset:
      if (c.i64[r] == kTemporalText) return *odd_text(c, row);
      return format_timestamp_offset(c.i64[r], c.i32[r]);
    case StorageKind::Text:
    case StorageKind::Bytes: return std::string(as_text(row, column));
  }
  return {};
}

const std::string *Dataset::odd_text(const Column &c, std::int64_t row) const {
  static const std::string empty;
  auto it = std::lower_bound(c.odd.begin(), c.odd.end(), row,
                             [](const std::pair<std::int64_t, std::string> &e, std::int64_t r) { return e.first < r; });
  return (it != c.odd.end() && it->first == row) ? &it->second : &empty;
}

std::int32_t Dataset::as_date(std::int64_t row, int column) const {
  const Column &c = col(column);
  const auto r = static_cast<std::size_t>(row);
  switch (c.kind) {
    case StorageKind::Date: return c.i32[r];
    case StorageKind::Timestamp:
    case StorageKind::TimestampOffset:
      return static_cast<std::int32_t>(floor_div(c.i64[r], kMicrosPerDay));
    default: bad_kind(column, "a date");
  }
}

std::int64_t Dataset::as_time(std::int64_t row, int column) const {
  const Column &c = col(column);
  const auto r = static_cast<std::size_t>(row);
  switch (c.kind) {
    case StorageKind::Time: return c.i64[r];
    case StorageKind::Timestamp:
    case StorageKind::TimestampOffset: return c.i64[r] - floor_div(c.i64[r], kMicrosPerDay) * kMicrosPerDay;
    default: bad_kind(column, "a time");
  }
}

std::int64_t Dataset::as_timestamp(std::int64_t row, int column) const {
  const Column &c = col(column);
  const auto r = static_cast<std::size_t>(row);
  switch (c.kind) {
    case StorageKind::Timestamp:
    case StorageKind::TimestampOffset: return c.i64[r];
    case StorageKind::Date: return static_cast<std::int64_t>(c.i32[r]) * kMicrosPerDay;
    default: bad_kind(column, "a timestamp");
  }
}

std::int32_t Dataset::offset_seconds(std::int64_t row, int column) const {
  const Column &c = col(column);
  if (c.kind != StorageKind::TimestampOffset) return 0;
  return c.i32[static_cast<std::size_t>(row)];
}

void Dataset::append_null(int column) {
  Column &c = col_mut(column);
  c.nulls.push_back(1);
  switch (c.kind) {
    case StorageKind::Bool: c.b.push_back(0); break;
    case StorageKind::Int32:
    case StorageKind::Date: c.i32.push_back(0); break;
    case StorageKind::Int64:
    case StorageKind::Time:
    case StorageKind::Timestamp: c.i64.push_back(0); break;
    case StorageKind::TimestampOffset:
      c.i64.push_back(0);
      c.i32.push_back(0);
      break;
    case StorageKind::Double: c.f64.push_back(0); break;
    case StorageKind::Text:
    case StorageKind::Bytes: c.ends.push_back(c.chars.size()); break;
  }
}

void Dataset::append_bool(int column, bool value) {
  Column &c = col_mut(column);
  if (c.kind != StorageKind::Bool) return append_int(column, value ? 1 : 0);
  c.nulls.push_back(0);
  c.b.push_back(value ? 1 : 0);
}

void Dataset::append_int(int column, std::int64_t value) {
  Column &c = col_mut(column);
  switch (c.kind) {
    case StorageKind::Int32:
      c.nulls.push_back(0);
      c.i32.push_back(static_cast<std::int32_t>(value));
      return;
    case StorageKind::Int64:
      c.nulls.push_back(0);
      c.i64.push_back(value);
      return;
    case StorageKind::Bool:
      c.nulls.push_back(0);
      c.b.push_back(value != 0);
      return;
    case StorageKind::Double:
      c.nulls.push_back(0);
      c.f64.push_back(static_cast<double>(value));
      return;
    case StorageKind::Text: {
      const std::string t = std::to_string(value);
      append_text(column, t);
      return;
    }
    default: bad_kind(column, "an integer");
  }
}

void Dataset::append_double(int column, double value) {
  Column &c = col_mut(column);
  if (c.kind != StorageKind::Double) bad_kind(column, "a float");
  c.nulls.push_back(0);
  c.f64.push_back(value);
}

void Dataset::append_text(int column, std::string_view value) {
  Column &c = col_mut(column);
  if (c.kind != StorageKind::Text && c.kind != StorageKind::Bytes) return append_from_text(column, value);
  c.nulls.push_back(0);
  c.chars.insert(c.chars.end(), value.begin(), value.end());
  c.ends.push_back(c.chars.size());
}

void Dataset::append_date(int column, std::int32_t days) {
  Column &c = col_mut(column);
  if (c.kind == StorageKind::Timestamp) return append_timestamp(column, static_cast<std::int64_t>(days) * kMicrosPerDay);
  if (c.kind != StorageKind::Date) bad_kind(column, "a date");
  c.nulls.push_back(0);
  c.i32.push_back(days);
}

void Dataset::append_time(int column, std::int64_t micros) {
  Column &c = col_mut(column);
  if (c.kind != StorageKind::Time) bad_kind(column, "a time");
  c.nulls.push_back(0);
  c.i64.push_back(micros);
}

void Dataset::append_timestamp(int column, std::int64_t micros) {
  Column &c = col_mut(column);
  if (c.kind == StorageKind::TimestampOffset) return append_timestamp_offset(column, micros, 0);
  if (c.kind != StorageKind::Timestamp) bad_kind(column, "a timestamp");
  c.nulls.push_back(0);
  c.i64.push_back(micros);
}

void Dataset::append_timestamp_offset(int column, std::int64_t local, std::int32_t offset) {
  Column &c = col_mut(column);
  if (c.kind == StorageKind::Timestamp) return append_timestamp(column, local);
  if (c.kind != StorageKind::TimestampOffset) bad_kind(column, "a timestamp");
  c.nulls.push_back(0);
  c.i64.push_back(local);
  c.i32.push_back(offset);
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

void Dataset::append_from_text(int column, std::string_view text) {
  Column &c = col_mut(column);
  auto fail = [&]() {
    ErrorRecord r;
    r.error_code = kErrorUsage;
    r.message = "Value '" + std::string(text.substr(0, 64)) + "' of field '" + field(column).name +
                "' cannot be converted to " + field_type_name(field(column).data_type);
    throw Error(std::move(r));
  };
  switch (c.kind) {
    case StorageKind::Text:
    case StorageKind::Bytes:
      c.nulls.push_back(0);
      c.chars.insert(c.chars.end(), text.begin(), text.end());
      c.ends.push_back(c.chars.size());
      return;
    case StorageKind::Int32:
    case StorageKind::Int64: {
      std::int64_t v = 0;
      if (!parse_integer(text, v)) fail();
      c.nulls.push_back(0);
      if (c.kind == StorageKind::Int32)
        c.i32.push_back(static_cast<std::int32_t>(v));
      else
        c.i64.push_back(v);
      return;
    }
    case StorageKind::Double: {
      double v = 0;
      if (!parse_double(text, v)) fail();
      c.nulls.push_back(0);
      c.f64.push_back(v);
      return;
    }
    case StorageKind::Bool: {
      bool v = false;
      if (!parse_boolean(text, v)) fail();
      c.nulls.push_back(0);
      c.b.push_back(v ? 1 : 0);
      return;
    }
    case StorageKind::Date: {
      std::int32_t d;
      if (!parse_date(text, d)) {
        d = kDateText;
        c.odd.emplace_back(row_count_, std::string(text));
      }
      c.nulls.push_back(0);
      c.i32.push_back(d);
      return;
    }
    case StorageKind::Time: {
      std::int64_t t;
      if (!parse_time(text, t)) {
        t = kTemporalText;
        c.odd.emplace_back(row_count_, std::string(text));
      }
      c.nulls.push_back(0);
      c.i64.push_back(t);
      return;
    }
    case StorageKind::Timestamp: {
      std::int64_t t;
      if (!parse_timestamp(text, t)) {
        t = kTemporalText;
        c.odd.emplace_back(row_count_, std::string(text));
      }
      c.nulls.push_back(0);
      c.i64.push_back(t);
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
      c.nulls.push_back(0);
      c.i64.push_back(t);
      c.i32.push_back(off);
      return;
    }
  }
}

void Dataset::commit_row() { ++row_count_; }

void Dataset::rollback_row() {
  const auto n = static_cast<std::size_t>(row_count_);
  for (Column &c : columns_) {
    while (!c.odd.empty() && c.odd.back().first >= row_count_) c.odd.pop_back();
    if (c.nulls.size() <= n) continue;
    c.nulls.resize(n);
    if (c.b.size() > n) c.b.resize(n);
    if (c.i32.size() > n) c.i32.resize(n);
    if (c.i64.size() > n) c.i64.resize(n);
    if (c.f64.size() > n) c.f64.resize(n);
    if (c.ends.size() > n) {
      c.ends.resize(n);
      c.chars.resize(n == 0 ? 0 : static_cast<std::size_t>(c.ends.back()));
    }
  }
}

void Dataset::append_row_from(const Dataset &src, std::int64_t row) {
  const auto r = static_cast<std::size_t>(row);
  for (int i = 0; i < field_count(); ++i) {
    const Column &s = src.col(i);
    Column &d = col_mut(i);
    if (s.kind != d.kind) throw Exception("Datasets of different structure cannot exchange rows");
    d.nulls.push_back(s.nulls[r]);
    if (!s.odd.empty()) {
      const bool odd = s.kind == StorageKind::Date ? s.i32[r] == kDateText
                       : (s.kind == StorageKind::Time || s.kind == StorageKind::Timestamp ||
                          s.kind == StorageKind::TimestampOffset)
                           ? s.i64[r] == kTemporalText
                           : false;
      if (odd) d.odd.emplace_back(row_count_, *src.odd_text(s, row));
    }
    switch (s.kind) {
      case StorageKind::Bool: d.b.push_back(s.b[r]); break;
      case StorageKind::Int32:
      case StorageKind::Date: d.i32.push_back(s.i32[r]); break;
      case StorageKind::Int64:
      case StorageKind::Time:
      case StorageKind::Timestamp: d.i64.push_back(s.i64[r]); break;
      case StorageKind::TimestampOffset:
        d.i64.push_back(s.i64[r]);
        d.i32.push_back(s.i32[r]);
        break;
      case StorageKind::Double: d.f64.push_back(s.f64[r]); break;
      case StorageKind::Text:
      case StorageKind::Bytes: {
        const std::string_view v = src.as_text(row, i);
        d.chars.insert(d.chars.end(), v.begin(), v.end());
        d.ends.push_back(d.chars.size());
        break;
      }
    }
  }
  commit_row();
}

void Dataset::reserve(std::int64_t rows) {
  const auto n = static_cast<std::size_t>(rows < 0 ? 0 : rows);
  for (Column &c : columns_) {
    c.nulls.reserve(n);
    switch (c.kind) {
      case StorageKind::Bool: c.b.reserve(n); break;
      case StorageKind::Int32:
      case StorageKind::Date: c.i32.reserve(n); break;
      case StorageKind::Int64:
      case StorageKind::Time:
      case StorageKind::Timestamp: c.i64.reserve(n); break;
      case StorageKind::TimestampOffset:
        c.i64.reserve(n);
        c.i32.reserve(n);
        break;
      case StorageKind::Double: c.f64.reserve(n); break;
      case StorageKind::Text:
      case StorageKind::Bytes: c.ends.reserve(n); break;
    }
  }
}

std::size_t Dataset::memory_bytes() const {
  std::size_t total = 0;
  for (const Column &c : columns_) {
    total += c.nulls.capacity() + c.b.capacity() + c.i32.capacity() * 4 + c.i64.capacity() * 8 +
             c.f64.capacity() * 8 + c.chars.capacity() + c.ends.capacity() * 8;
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
