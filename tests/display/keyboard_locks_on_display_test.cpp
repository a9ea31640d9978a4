// The lock indicators read from the X server: Caps Lock pressed with xdotool shows up in
// what is read. The key goes to the whole display, so this runs among the display
// tests, one at a time with the others.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "display/x_windows.h"
#include "main/keyboard.locks.h"
#include "support/test_servers.h"

#include <X11/Xlib.h>

namespace {

TEST(KeyboardLocksOnDisplay, CapsFollowsTheCapsLockKey) {
  const QString problem = xwin::DisplayProblem();
  if (!problem.isEmpty()) ZELQO_DISPLAY_UNAVAILABLE(problem.toStdString());
  Display *x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));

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
