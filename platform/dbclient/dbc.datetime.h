#pragma once
// Time units and calendar rounding shared by the dataset's storage and its date and
// time texts (dbc.datetime.cpp).
#include <cstdint>

namespace dbc {

inline constexpr std::int64_t kMicrosPerSecond = 1000000;
inline constexpr std::int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;

// Division that rounds towards minus infinity, as days before 1970 need.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace dbc
