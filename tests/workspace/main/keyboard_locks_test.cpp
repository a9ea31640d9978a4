// The lock indicators where none can be read. On an X display they are tested among
// the display tests (tests/display), which hold the display for themselves.
#include <gtest/gtest.h>

#include "main/keyboard.locks.h"

namespace {

TEST(KeyboardLocks, OffscreenKnowsNothing) {
  // The tests run on the offscreen platform: no indicator can be read there.
  EXPECT_FALSE(ReadKeyboardLocks().Known);
  EXPECT_FALSE(ReadKeyboardLocks(nullptr).Known);
}

}  // namespace
