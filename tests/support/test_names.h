#pragma once
// Names of engine-parameterised tests: the engine a case runs on ("PG", "MariaDB",
// "FB"), whatever the parameter holds, so a failing case reads as where it ran.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace zelqo_test {

// The suffix for a driver id or an engine's name; the "MySQL" driver runs on MariaDB.
inline std::string EngineTestName(std::string_view aEngine) {
  if (aEngine == "PG" || aEngine == "PostgreSQL") return "PG";
  if (aEngine == "MySQL" || aEngine == "MariaDB") return "MariaDB";
  if (aEngine == "FB" || aEngine == "Firebird") return "FB";
  return std::string(aEngine);
}

// The engine a parameter names: a driver id itself, a record with a `driver` or a
// `name`, or a function that makes such a record.
template <class T>
std::string EngineOfParam(const T &aParam) {
  if constexpr (std::is_convertible_v<const T &, std::string_view>) {
    return std::string(std::string_view(aParam));
  } else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
    return EngineOfParam(aParam());
  } else if constexpr (requires { aParam.driver; }) {
    return std::string(aParam.driver);
  } else {
    return std::string(aParam.name);
  }
}

// Name generator for INSTANTIATE_TEST_SUITE_P.
struct EngineParamName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T> &aInfo) const {
    return EngineTestName(EngineOfParam(aInfo.param));
  }
};

}  // namespace zelqo_test
