/*
 * Keeps helper bodies by name, registered during static initialisation, and picks the one the
 * environment variable names.
 */
#include "support/test_helpers.h"

#include <cstdlib>
#include <map>

namespace zelqo_test {

namespace {

// Built on first use, so registrations from other files' static initialisers find it constructed.
std::map<std::string, std::function<int()>> &Helpers() {
  static std::map<std::string, std::function<int()>> helpers;
  return helpers;
}

}  // namespace

bool RegisterHelper(const std::string &name, std::function<int()> body) {
  Helpers()[name] = std::move(body);
  return true;
}

std::function<int()> HelperToRun() {
  const char *name = std::getenv("ZELQO_TEST_HELPER");
  if (!name) return {};
  const auto found = Helpers().find(name);
  return found == Helpers().end() ? std::function<int()>([] { return 127; }) : found->second;
}

}  // namespace zelqo_test
