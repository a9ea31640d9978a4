// The lock indicators read from a real X server: Caps Lock pressed with xdotool shows
// up in what is read. Needs an X display (Xvfb will do) and xdotool.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>
#include <string>

#include "main/keyboard.locks.h"
#include "support/test_servers.h"

#include <X11/Xlib.h>

namespace {

TEST(KeyboardLocks, OffscreenKnowsNothing) {
  // The tests run on the offscreen platform: no indicator can be read there.
  EXPECT_FALSE(ReadKeyboardLocks().Known);
  EXPECT_FALSE(ReadKeyboardLocks(nullptr).Known);
}

TEST(KeyboardLocks, CapsFollowsTheCapsLockKeyOnAnXDisplay) {
  const char *display = std::getenv("DISPLAY");
  if (!display || !*display) ZELQO_DISPLAY_UNAVAILABLE("DISPLAY is not set");
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty()) ZELQO_DISPLAY_UNAVAILABLE("xdotool is not installed");
  Display *x = XOpenDisplay(nullptr);
  if (!x) ZELQO_DISPLAY_UNAVAILABLE(std::string("the X display ") + display + " cannot be opened");

  auto pressCapsLock = [&] {
    return QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("Caps_Lock")}) == 0;
  };
  // The server lights the indicator a moment after the key: read until it changes.
  auto capsBecomes = [&](bool aWanted) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      const TKeyboardLocks locks = ReadKeyboardLocks(x);
      if (!locks.Known || locks.Caps == aWanted || t.elapsed() > 3000) return locks;
      QThread::msleep(20);
    }
  };

  const TKeyboardLocks before = ReadKeyboardLocks(x);
  ASSERT_TRUE(before.Known) << "the X server answers no named indicator";
  ASSERT_TRUE(pressCapsLock());
  const TKeyboardLocks after = capsBecomes(!before.Caps);
  ASSERT_TRUE(pressCapsLock());  // leaves the display as it was
  const TKeyboardLocks restored = capsBecomes(before.Caps);
  XCloseDisplay(x);
  EXPECT_EQ(after.Caps, !before.Caps);
  EXPECT_EQ(after.Num, before.Num) << "only Caps Lock was pressed";
  EXPECT_EQ(restored.Caps, before.Caps);
}

}  // namespace
