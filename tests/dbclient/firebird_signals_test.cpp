// The process's own SIGTERM and SIGINT handlers stay in front across its first Firebird
// attachment: the client never shuts the embedded engine down on such a signal behind
// the process's back. Checked in a process of its own, whose first attachment it is.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include <csignal>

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
  QProcess helper;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("ZELQO_TEST_HELPER"), QStringLiteral("FirebirdFirstAttachment"));
  helper.setProcessEnvironment(environment);
  helper.setProcessChannelMode(QProcess::ForwardedChannels);
  helper.start(QCoreApplication::applicationFilePath(), {});
  ASSERT_TRUE(helper.waitForFinished(60000));
  EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(helper.exitCode(), 0) << "2: a handler was replaced; 3: the request did not reach the process's handler";
}

}  // namespace
