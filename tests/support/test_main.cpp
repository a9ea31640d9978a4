// What every test executable's entry point does: one QApplication on the platform the
// executable was made for, the helper processes, the tests, and the threads' end.
#include "support/test_main.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "messaging/msg.h"
#include "support/test_helpers.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELQO_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZELQO_ASAN)
// The embedded Firebird engine unloads its plugins at shutdown, which leaves stale
// dynamic-TLS entries behind; the leak check at exit would crash reading them. The
// leak check does not need to follow that TLS, so the sanitizer does not track it.
extern "C" const char *__asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
#if defined(__SANITIZE_THREAD__)
#include <dlfcn.h>
#endif

int zelqo_test::RunTestProgram(int argc, char **argv, const char *aPlatform) {
  setenv("QT_QPA_PLATFORM", aPlatform, 1);
#if defined(__SANITIZE_THREAD__)
  // The thread checker is told to ignore what the embedded Firebird engine does inside
  // itself (tests/support/tsan.supp), and it stops the process when such a library is
  // unloaded; Firebird unloads its engine when the last attachment ends. Loading it once
  // more, never to be unloaded, keeps it for the whole run.
  dlopen("/usr/lib/x86_64-linux-gnu/firebird/3.0/plugins/libEngine12.so", RTLD_NOW | RTLD_NODELETE);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  if (const auto helper = zelqo_test::HelperToRun()) return helper();
  const int result = RUN_ALL_TESTS();
  // A worker that a test's last window let go may still be ending; the leak check at
  // exit must not find it half way, as the program's own exit does not.
  msg::quit_all_threads_and_wait(std::chrono::seconds(5));
  return result;
}
