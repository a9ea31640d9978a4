#pragma once
// ASCII-only letter case for names the client compares (parameter names, driver ids,
// field names, keywords): locale-free, so "I" never meets a dotless i.
#include <string_view>

namespace dbc {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace dbc
