#pragma once
// Where the test database servers are. scripts/test-servers writes the environment
// variables below into <build>/test-servers/env and the test command exports them;
// every value has the same default as the script, so a developer who started the
// servers by hand needs nothing more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
// True when ZELQO_REQUIRE_DISPLAY=1 (the test command starts a private X server): a
// test that needs an X display then fails without one instead of skipping.
bool DisplayRequired();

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

// Freezes one of this environment's test servers (SIGSTOP, as a dead network looks to
// a client) for as long as it lives: "PG" (the postmaster and its server processes)
// or "MySQL". Only the processes named by the pid files next to the server's sockets
// (ServerConfig::socket) are touched, and only when they run the server's program, so
// servers of other environments on the machine are never stopped. The destructor
// resumes them; a watcher process resumes them too after `limitSeconds`, or at once
// when the test process dies, so a crash never leaves a server frozen.
class FrozenServer {
 public:
  explicit FrozenServer(const std::string &driver, int limitSeconds = 30);
  ~FrozenServer();
  FrozenServer(const FrozenServer &) = delete;
  FrozenServer &operator=(const FrozenServer &) = delete;
  // Empty when the server is frozen; otherwise why it is not.
  const std::string &error() const { return error_; }
  // Whether every process of the server is stopped now, waiting up to aWaitMs for the
  // stop to take hold (a stop is delivered after kill() returns).
  bool holds(int aWaitMs = 0) const;

 private:
  std::vector<int> pids_;
  int watcher_ = -1;
  std::string error_;
};

}  // namespace zelqo_test

// Use in a test that needs a real X display when there is none: skips with the
// reason, or fails when a display is required.
#define ZELQO_DISPLAY_UNAVAILABLE(why)                                              \
  do {                                                                              \
    if (::zelqo_test::DisplayRequired()) {                                          \
      FAIL() << "no usable X display: " << (why);                                   \
    } else {                                                                        \
      GTEST_SKIP() << "no usable X display (" << (why) << ")";                      \
    }                                                                               \
  } while (0)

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
