#pragma once
// Helper processes for tests that must kill a process at a random moment. A test
// executable started with ZELQO_TEST_HELPER=<name> in its environment runs the helper
// of that name instead of its tests and exits with the helper's status.
#include <functional>
#include <string>

namespace zelqo_test {

// Registers a helper (at static initialisation); returns true.
bool RegisterHelper(const std::string &name, std::function<int()> body);
// The helper named by ZELQO_TEST_HELPER, or none.
std::function<int()> HelperToRun();

}  // namespace zelqo_test

#define ZELQO_TEST_HELPER(name)                                                                  \
  static int name##_helper_body();                                                               \
  static const bool name##_helper_registered = ::zelqo_test::RegisterHelper(#name, name##_helper_body); \
  static int name##_helper_body()
