#pragma once
// What the window manager shows of a program, read and driven the way a user's desktop
// does it: the managed windows of a process, the manager's close request, and keys
// typed with xdotool into a window the manager has activated.
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

namespace xwin {

struct TopLevel {
  unsigned long id = 0;
  QString title;
};

// Where the window manager shows a top-level window.
struct Placement {
  bool framed = false;  // the manager has put its frame around it (_NET_FRAME_EXTENTS is set)
  bool mapped = false;  // the window is viewable
  QRect client;         // the window itself, on the screen
  QRect frame;          // the window with the manager's frame around it
  unsigned long transientFor = 0;  // WM_TRANSIENT_FOR, 0 when unset
};

// Empty when the X display can be opened and a window manager runs on it; otherwise why not.
QString DisplayProblem();
// The windows the window manager manages for a process, in its stacking order.
QList<TopLevel> WindowsOf(qint64 aPid);
// The first of them whose title starts with aTitle (id 0 when there is none).
TopLevel WindowOf(qint64 aPid, const QString &aTitle);
// Asks the window manager to close the window, as its close button does.
bool AskToClose(unsigned long aWindow);
// Whether the window is minimised (iconic).
bool Iconic(unsigned long aWindow);
// Activates another process's window through the window manager, then types the keys
// into it (this process waits meanwhile, so it must not be the window's own).
bool TypeInto(unsigned long aWindow, const QStringList &aKeys);
// Types the keys into whatever window has the keyboard, without waiting for them.
bool TypeLater(const QStringList &aKeys);
// Minimises the window through the window manager.
bool Minimise(unsigned long aWindow);
// Activates the window through the window manager, which raises it as a click would.
bool Activate(unsigned long aWindow);
// Asks the window manager to activate the window, as a pager does, and returns at once.
// Starts no process, so a test whose own threads run may use it.
bool AskToActivate(unsigned long aWindow);
// Where the window stands with its frame, read from the X server.
Placement PlacementOf(unsigned long aWindow);
// The screen of the display (the root window's size).
QRect ScreenRect();

}  // namespace xwin
