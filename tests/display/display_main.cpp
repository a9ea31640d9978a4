// Entry point of the tests that need an X display: the widgets go to the X server when
// one can be reached; without one they run offscreen and every test reports the
// display as missing (a skip, or a failure when the display is required).
#include "support/test_main.h"

#include <X11/Xlib.h>

int main(int argc, char **argv) {
  const char *platform = "offscreen";
  if (Display *x = XOpenDisplay(nullptr)) {
    XCloseDisplay(x);
    platform = "xcb";
  }
  return zelqo_test::RunTestProgram(argc, argv, platform);
}
