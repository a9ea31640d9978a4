#pragma once
// Where the test database servers are. scripts/test-servers writes the environment
// variables below into <build>/test-servers/env and the test command exports them;
// every value has the same default as the script, so a developer who started the
// servers by hand needs nothing more.
#include <gtest/gtest.h>

#include <string>

namespace zelqo_test {

struct ServerConfig {
  std::string host;      // TCP host
  int port = 0;          // TCP port
  std::string user;      // test user (has a password)
  std::string password;  // test password
  std::string database;  // test database, owned by the test user
  std::string socket;    // PG: socket folder; MariaDB: socket file
};

// ZELQO_PG_HOST/PORT/USER/PASSWORD/DATABASE/SOCKET_DIR
ServerConfig PostgresServer();
// ZELQO_MY_HOST/PORT/USER/PASSWORD/DATABASE/SOCKET
ServerConfig MariaServer();

// True when ZELQO_REQUIRE_SERVERS=1: an unreachable server then fails the test
// instead of skipping it.
bool ServersRequired();

// A fresh temporary folder for one test, removed by its destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace zelqo_test

// Use at the top of a test body when `reachable` is false: skips with a message
// naming the server and the reason, or fails when servers are required.
#define ZELQO_SERVER_UNREACHABLE(server_name, why)                                  \
  do {                                                                              \
    if (::zelqo_test::ServersRequired()) {                                          \
      FAIL() << server_name << " test server is not reachable: " << (why);          \
    } else {                                                                        \
      GTEST_SKIP() << server_name << " test server is not reachable (" << (why)     \
                   << "); start it with scripts/test-servers start";                \
    }                                                                               \
  } while (0)
