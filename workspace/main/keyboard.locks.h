#pragma once
// The keyboard's lock indicators (Caps, Num and Scroll Lock), read from the X server.
#include <functional>

struct _XDisplay;

struct TKeyboardLocks {
  bool Known = false;  // false where no indicator can be read (no X11 display, offscreen)
  bool Caps = false;
  bool Num = false;
  bool Scroll = false;
};

// The indicators on the display the application runs on, reached through Qt's X11
// interface; nothing known on other platforms.
TKeyboardLocks ReadKeyboardLocks();
// The indicators of one X display (Xkb's named indicators).
TKeyboardLocks ReadKeyboardLocks(_XDisplay *aDisplay);

// Installs what the main window reads the indicators with (empty: the default);
// returns the previous one. Tests give their own states.
using TKeyboardLocksReader = std::function<TKeyboardLocks()>;
TKeyboardLocksReader SetKeyboardLocksReader(TKeyboardLocksReader aReader);
TKeyboardLocks CurrentKeyboardLocks();
