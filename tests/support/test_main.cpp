// Shared entry point of every test executable: one QApplication on the offscreen
// platform, so widget and message-delivery tests run without a display.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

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

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
