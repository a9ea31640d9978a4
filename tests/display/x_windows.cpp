/*
 * Reads and drives top-level windows on the X display through Xlib and the EWMH properties a
 * window manager keeps, and types keys by running xdotool. Every public function opens its own
 * connection and closes it before returning, so no state is shared between calls and any of them
 * may run alone. Property reads go through Values and Title, which give an empty result on any
 * failure. Requests to the manager go as client messages to the root window, while minimising,
 * activating with a wait, and typing go through xdotool.
 */
#include "display/x_windows.h"

#include <QProcess>
#include <QStandardPaths>

#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xwin {
namespace {

// Deleter for the connection, so XCloseDisplay runs on every return path, the early ones included.
struct Closer {
  void operator()(Display *aDisplay) const { XCloseDisplay(aDisplay); }
};
using Connection = std::unique_ptr<Display, Closer>;

// XOpenDisplay(nullptr) uses DISPLAY; on failure the Connection is empty, and every caller checks
// it before use.
Connection Open() { return Connection(XOpenDisplay(nullptr)); }

// The values of a 32-bit property (windows, cardinals), empty when it is not set.
QList<unsigned long> Values(Display *aDisplay, Window aWindow, const char *aProperty, Atom aType) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  QList<unsigned long> values;
  // The length is counted in 32-bit units, so at most 4096 values are read. A property of another
  // type than aType comes back with count zero, which leaves the list empty.
  if (XGetWindowProperty(aDisplay, aWindow, XInternAtom(aDisplay, aProperty, False), 0, 4096, False, aType,
                         &actualType, &format, &count, &after, &data) == Success &&
      data) {
    // Xlib returns 32-bit items as an array of long, hence the cast; 8- and 16-bit data is
    // ignored.
    if (format == 32)
      for (unsigned long i = 0; i < count; ++i) values << reinterpret_cast<unsigned long *>(data)[i];
    // The buffer belongs to Xlib and must go back through XFree.
    XFree(data);
  }
  return values;
}

QString Title(Display *aDisplay, Window aWindow) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  QString title;
  if (XGetWindowProperty(aDisplay, aWindow, XInternAtom(aDisplay, "_NET_WM_NAME", False), 0, 4096, False,
                         XInternAtom(aDisplay, "UTF8_STRING", False), &actualType, &format, &count, &after,
                         &data) == Success &&
      data) {
    // For UTF8_STRING the format is 8, so count is the byte length. Only _NET_WM_NAME is read, so
    // a window that sets just WM_NAME gets an empty title.
    title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
    XFree(data);
  }
  return title;
}

// Builds an EWMH client message about aWindow, with two long arguments whose meaning depends on
// aMessage.
bool SendToRoot(Display *aDisplay, Window aWindow, const char *aMessage, long aFirst, long aSecond) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = aWindow;
  event.xclient.message_type = XInternAtom(aDisplay, aMessage, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = aFirst;
  event.xclient.data.l[1] = aSecond;
  // The manager only sees the message when it is sent to the root with these masks. A nonzero
  // status says the request went out, not that the manager acted on it.
  const Status sent = XSendEvent(aDisplay, DefaultRootWindow(aDisplay), False,
                                 SubstructureRedirectMask | SubstructureNotifyMask, &event);
  // Pushes the request to the server before the caller's connection is closed.
  XFlush(aDisplay);
  return sent != 0;
}

bool Xdotool(const QStringList &aArguments) {
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  // execute blocks until xdotool exits and returns its exit code (negative when it cannot start or
  // crashes), so only a clean exit counts as success.
  return !xdotool.isEmpty() && QProcess::execute(xdotool, aArguments) == 0;
}

}  // namespace

QString DisplayProblem() {
  const Connection x = Open();
  if (!x) return QStringLiteral("the X display cannot be opened (DISPLAY=%1)").arg(qEnvironmentVariable("DISPLAY"));
  // An EWMH window manager sets this property on the root; without it the display is taken to have
  // no manager.
  if (Values(x.get(), DefaultRootWindow(x.get()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).isEmpty())
    return QStringLiteral("no window manager runs on the X display");
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) return QStringLiteral("xdotool is not installed");
  return {};
}

QList<TopLevel> WindowsOf(qint64 aPid) {
  QList<TopLevel> windows;
  const Connection x = Open();
  if (!x) return windows;
  // The manager lists its client windows bottom to top, so the result keeps that stacking order.
  for (const unsigned long window :
       Values(x.get(), DefaultRootWindow(x.get()), "_NET_CLIENT_LIST_STACKING", XA_WINDOW)) {
    const QList<unsigned long> pid = Values(x.get(), window, "_NET_WM_PID", XA_CARDINAL);
    // Windows without _NET_WM_PID are skipped, as are those of other processes.
    if (!pid.isEmpty() && qint64(pid.first()) == aPid) windows << TopLevel{window, Title(x.get(), window)};
  }
  return windows;
}

TopLevel WindowOf(qint64 aPid, const QString &aTitle) {
  for (const TopLevel &window : WindowsOf(aPid))
    if (window.title.startsWith(aTitle)) return window;
  return {};
}

bool AskToClose(unsigned long aWindow) {
  const Connection x = Open();
  // Source 2: a request from a pager or desktop tool, which the manager obeys at once.
  return x && SendToRoot(x.get(), aWindow, "_NET_CLOSE_WINDOW", CurrentTime, 2);
}

bool AskToActivate(unsigned long aWindow) {
  const Connection x = Open();
  // The arguments are in the reverse order of the close request: the source (2, a pager) comes
  // first, then the timestamp.
  return x && SendToRoot(x.get(), aWindow, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
}

bool Iconic(unsigned long aWindow) {
  const Connection x = Open();
  if (!x) return false;
  const Atom wmState = XInternAtom(x.get(), "WM_STATE", False);
  // WM_STATE is typed by its own atom, and its first value is the state. A window that is
  // unmanaged or withdrawn has no property, so it reads as not iconic.
  const QList<unsigned long> state = Values(x.get(), aWindow, "WM_STATE", wmState);
  return !state.isEmpty() && state.first() == IconicState;
}

bool TypeInto(unsigned long aWindow, const QStringList &aKeys) {
  // --sync waits until the manager has made the window active, and --clearmodifiers releases held
  // modifiers while typing. aKeys are appended as key names.
  return Xdotool(QStringList{QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(aWindow),
                             QStringLiteral("key"), QStringLiteral("--clearmodifiers")} +
                 aKeys);
}

bool TypeLater(const QStringList &aKeys) {
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  // Returns once xdotool has started. The keys reach whatever window has focus when it runs, and
  // the result says nothing about whether they were typed.
  return !xdotool.isEmpty() && QProcess::startDetached(xdotool, QStringList{QStringLiteral("key")} + aKeys);
}

bool Minimise(unsigned long aWindow) {
  // --sync makes xdotool wait until the window is minimised.
  return Xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), QString::number(aWindow)});
}

bool Activate(unsigned long aWindow) {
  return Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(aWindow)});
}

Placement PlacementOf(unsigned long aWindow) {
  Placement placement;
  const Connection x = Open();
  if (!x) return placement;
  XWindowAttributes attributes{};
  // On failure, such as a window that no longer exists, the default Placement comes back:
  // unframed, unmapped, with empty rectangles.
  if (!XGetWindowAttributes(x.get(), aWindow, &attributes)) return placement;
  placement.mapped = attributes.map_state == IsViewable;
  int rootX = 0, rootY = 0;
  Window child = 0;
  // Maps the window's own origin into root coordinates, which gives the client area's screen
  // position whatever its parents are.
  XTranslateCoordinates(x.get(), aWindow, DefaultRootWindow(x.get()), 0, 0, &rootX, &rootY, &child);
  placement.client = QRect(rootX, rootY, attributes.width, attributes.height);
  // Left, right, top, bottom: the frame's widths on each side of the window.
  const QList<unsigned long> extents = Values(x.get(), aWindow, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  // Example: extents {4, 4, 24, 4} and client (100, 124, 800×600) give the frame (96, 100,
  // 808×628). Without all four values, frame equals client.
  placement.framed = extents.size() == 4;
  placement.frame = placement.framed ? placement.client.adjusted(-int(extents[0]), -int(extents[2]),
                                                                 int(extents[1]), int(extents[3]))
                                     : placement.client;
  Window transientFor = 0;
  // A nonzero return means the hint is set; otherwise transientFor stays 0.
  if (XGetTransientForHint(x.get(), aWindow, &transientFor)) placement.transientFor = transientFor;
  return placement;
}

QRect ScreenRect() {
  const Connection x = Open();
  if (!x) return {};
  const int screen = DefaultScreen(x.get());
  // The default screen's size, placed at the root origin.
  return QRect(0, 0, DisplayWidth(x.get(), screen), DisplayHeight(x.get(), screen));
}

}  // namespace xwin
