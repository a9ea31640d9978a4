/*
 * Reads the Caps, Num and Scroll Lock indicators through Xkb's named indicators.
 * CurrentKeyboardLocks calls the reader that SetKeyboardLocksReader installed in a function-local
 * static, and otherwise reaches the application's X11 display through Qt. With no display, no Xkb
 * or no readable indicator, Known stays false.
 */
#include "main/keyboard.locks.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

bool IndicatorOn(Display *aDisplay, const char *aName, bool &aKnown) {
  // True asks only for an atom that already exists: a name the server lacks gives None, which
  // leaves that indicator off and unread.
  const Atom atom = XInternAtom(aDisplay, aName, True);
  if (atom == None) return false;
  Bool on = False;
  if (!XkbGetNamedIndicator(aDisplay, atom, nullptr, &on, nullptr, nullptr)) return false;
  // Known turns true as soon as any one of the three indicators can be read.
  aKnown = true;
  return on;
}

TKeyboardLocksReader &Reader() {
  static TKeyboardLocksReader reader;
  return reader;
}

}  // namespace

TKeyboardLocks ReadKeyboardLocks(_XDisplay *aDisplay) {
  TKeyboardLocks locks;
  if (!aDisplay) return locks;
  int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(aDisplay, &opcode, &event, &error, &major, &minor)) return locks;
  locks.Caps = IndicatorOn(aDisplay, "Caps Lock", locks.Known);
  locks.Num = IndicatorOn(aDisplay, "Num Lock", locks.Known);
  locks.Scroll = IndicatorOn(aDisplay, "Scroll Lock", locks.Known);
  return locks;
}

TKeyboardLocks ReadKeyboardLocks() {
  const auto *app = qGuiApp;
  if (!app) return {};
  const auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? ReadKeyboardLocks(x11->display()) : TKeyboardLocks{};
}

TKeyboardLocksReader SetKeyboardLocksReader(TKeyboardLocksReader aReader) {
  TKeyboardLocksReader previous = std::move(Reader());
  Reader() = std::move(aReader);
  return previous;
}

TKeyboardLocks CurrentKeyboardLocks() {
  if (const auto &reader = Reader()) return reader();
  return ReadKeyboardLocks();
}
