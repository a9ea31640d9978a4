// The process's own SIGTERM and SIGINT handlers stay in front across its first Firebird
// attachment: the client never shuts the embedded engine down on such a signal behind
// the process's back. Checked in a process of its own, whose first attachment it is.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "dbclient/dbc.connection.h"
#include "support/test_engines.h"
#include "support/test_helpers.h"
#include "support/test_servers.h"

namespace {

volatile std::sig_atomic_t gRequests = 0;
extern "C" void CountRequest(int) { gRequests = gRequests + 1; }

bool HandledByUs(int aSignal) {
  struct sigaction now {};
  ::sigaction(aSignal, nullptr, &now);
  return now.sa_handler == CountRequest;
}

// Exit status 0 when the handlers are still the process's own after the attachment and
// a request reaches them while the engine goes on working; otherwise what went wrong.
ZELQO_TEST_HELPER(FirebirdFirstAttachment) {
  struct sigaction own {};
  own.sa_handler = CountRequest;
  sigemptyset(&own.sa_mask);
  for (const int signal : {SIGTERM, SIGINT}) ::sigaction(signal, &own, nullptr);
  zelqo_test::TempDir dir;
  dbc::Connection connection(zelqo_test::EmbeddedFirebirdParams(dir.file("signals.fdb"), "Create"));
  connection.open();
  if (!HandledByUs(SIGTERM) || !HandledByUs(SIGINT)) return 2;
  ::kill(::getpid(), SIGTERM);
  dbc::Query query(connection);
  query.set_sql("select count(*) from rdb$relations");
  query.open();  // throws, ending the helper with a failure, when the engine was shut down
  return gRequests == 1 ? 0 : 3;
}

TEST(FirebirdSignals, TheProcessKeepsItsHandlersAcrossItsFirstAttachment) {
  // A plain fork and exec: the thread checker takes a process that started another
  // through Qt for the child and stops it at its next thread.
  std::vector<std::string> variables{"ZELQO_TEST_HELPER=FirebirdFirstAttachment"};
  for (char **v = environ; *v; ++v)
    if (std::strncmp(*v, "ZELQO_TEST_HELPER=", 18) != 0) variables.emplace_back(*v);
  std::vector<char *> envp;
  for (std::string &v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  char name[] = "tests_dbclient";
  char *argv[] = {name, nullptr};
  const pid_t helper = ::fork();
  ASSERT_GE(helper, 0);
  if (helper == 0) {
    ::execve("/proc/self/exe", argv, envp.data());
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(helper, &status, 0), helper);
  ASSERT_TRUE(WIFEXITED(status)) << "the helper ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: a handler was replaced; 3: the request did not reach the process's handler";
}

}  // namespace
