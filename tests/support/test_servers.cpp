#include "test_servers.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace zelqo_test {
namespace {

std::string env(const char *name, const char *fallback) {
  const char *value = std::getenv(name);
  return (value && *value) ? std::string(value) : std::string(fallback);
}

}  // namespace

ServerConfig PostgresServer() {
  ServerConfig c;
  c.host = env("ZELQO_PG_HOST", "127.0.0.1");
  c.port = std::stoi(env("ZELQO_PG_PORT", "55432"));
  c.user = env("ZELQO_PG_USER", "zelqo");
  c.password = env("ZELQO_PG_PASSWORD", "zelqo-test-pw");
  c.database = env("ZELQO_PG_DATABASE", "zelqo_test");
  c.socket = env("ZELQO_PG_SOCKET_DIR", "");
  return c;
}

ServerConfig MariaServer() {
  ServerConfig c;
  c.host = env("ZELQO_MY_HOST", "127.0.0.1");
  c.port = std::stoi(env("ZELQO_MY_PORT", "53306"));
  c.user = env("ZELQO_MY_USER", "zelqo");
  c.password = env("ZELQO_MY_PASSWORD", "zelqo-test-pw");
  c.database = env("ZELQO_MY_DATABASE", "zelqo_test");
  c.socket = env("ZELQO_MY_SOCKET", "");
  return c;
}

bool ServersRequired() { return env("ZELQO_REQUIRE_SERVERS", "0") == "1"; }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelqo-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zelqo_test
