#include "app/window.placement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

const QScreen *ScreenOf(const QWidget *aOwner) {
  const QScreen *screen = aOwner ? aOwner->screen() : nullptr;
  return screen ? screen : QGuiApplication::primaryScreen();
}

// What a window manager's frame is taken to add around a window it has not framed yet:
// a title bar and thin edges.
constexpr QMargins kUnknownFrame(8, 40, 8, 8);

// The room a window's frame may take on aScreen. Until a window is shown the window
// manager's frame is unknown: room is then kept for it.
QRect RoomFor(const QWidget *aForm, const QScreen *aScreen) {
  const QRect room = aScreen->availableGeometry();
  if (aForm->frameGeometry() != aForm->geometry()) return room;
  return room.adjusted(0, 0, -(kUnknownFrame.left() + kUnknownFrame.right()),
                       -(kUnknownFrame.top() + kUnknownFrame.bottom()));
}

// aFrame moved as little as needed to lie within aRoom (its top-left corner first,
// when it is larger than the room).
QPoint Inside(const QRect &aFrame, const QRect &aRoom) {
  const int left = std::clamp(aFrame.left(), aRoom.left(), std::max(aRoom.left(), aRoom.right() + 1 - aFrame.width()));
  const int top = std::clamp(aFrame.top(), aRoom.top(), std::max(aRoom.top(), aRoom.bottom() + 1 - aFrame.height()));
  return {left, top};
}

// The window the user works in, for a dialog that names none: the modal dialog on top,
// else the active window, else the main window.
QWidget *WorkingWindow(const QWidget *aDialog) {
  if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != aDialog && modal->isVisible())
    return modal->window();
  if (QWidget *active = QApplication::activeWindow(); active && active != aDialog) return active->window();
  for (QWidget *window : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow *>(window) && window->isVisible()) return window;
  return nullptr;
}

// Moves its dialog over the owner each time the dialog's window is about to be mapped.
// That moment comes after the dialog's own show handling (which may still size it, and
// where a dialog centres itself with a guess at the frame), and before the window
// manager sees the window.
//
// The place is handed over as the window's own place inside a frame of known size (a
// frame it has had before, else the owner's, which the same manager draws alike), not
// as the frame's: Qt sends every later resize with the window's place, so a dialog that
// resizes before the manager has framed it would otherwise have its frame's place taken
// for its own and its title bar pushed above the screen.
class OverOwner final : public QObject {
 public:
  OverOwner(QDialog &aDialog, QWindow *aOwner) : fDialog(aDialog), fOwner(aOwner) {}
  bool eventFilter(QObject *, QEvent *aEvent) override {
    if (aEvent->type() == QEvent::Show) Place();
    return false;
  }

 private:
  void Place() {
    QWindow *window = fDialog.windowHandle();
    if (!window) return;
    const QScreen *screen = fOwner ? fOwner->screen() : window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QMargins frame = window->frameMargins();
    if (frame.isNull() && fOwner) frame = fOwner->frameMargins();
    if (frame.isNull()) frame = kUnknownFrame;
    QRect place(QPoint(), fDialog.size().grownBy(frame));
    place.moveCenter(fOwner ? fOwner->frameGeometry().center() : screen->availableGeometry().center());
    place.moveTopLeft(Inside(place, screen->availableGeometry()));
    fDialog.setGeometry(place.marginsRemoved(frame));
  }

  QDialog &fDialog;
  QPointer<QWindow> fOwner;
};

// The window a dialog belongs to: its parent's, else the one it was marked as
// belonging to, else the window the user works in.
QWindow *OwnerOf(QDialog &aDialog) {
  if (QWidget *parent = aDialog.parentWidget()) return parent->window()->windowHandle();
  if (QWindow *marked = aDialog.windowHandle() ? aDialog.windowHandle()->transientParent() : nullptr) return marked;
  QWidget *working = WorkingWindow(&aDialog);
  return working ? working->windowHandle() : nullptr;
}

}  // namespace

void SetDialogOwner(QDialog &aDialog, const QWidget *aOwner) {
  // A window not shown yet has nothing to stand over.
  QWindow *owner = aOwner ? aOwner->window()->windowHandle() : nullptr;
  if (!owner || aDialog.parentWidget()) return;
  aDialog.winId();
  aDialog.windowHandle()->setTransientParent(owner);
}

int ExecOverOwner(QDialog &aDialog) {
  aDialog.winId();  // the native window exists from here on, to be watched
  QPointer<QWindow> window = aDialog.windowHandle();
  QWindow *owner = OwnerOf(aDialog);
  // Belonging without being owned: the owner closing first must not delete the dialog.
  if (window && owner && !window->transientParent()) window->setTransientParent(owner);
  OverOwner placer(aDialog, owner);
  if (window) window->installEventFilter(&placer);
  const int result = aDialog.exec();
  if (window) window->removeEventFilter(&placer);
  return result;
}

void PlaceOver(QWidget *aForm, const QWidget *aOwner) {
  const QScreen *screen = ScreenOf(aOwner);
  if (!screen) return;
  QRect frame(QPoint(), aForm->frameGeometry().size());
  frame.moveCenter(aOwner ? aOwner->frameGeometry().center() : screen->availableGeometry().center());
  aForm->move(Inside(frame, RoomFor(aForm, screen)));
}

void KeepOnScreen(QWidget *aForm, const QWidget *aOwner) {
  const QRect frame = aForm->frameGeometry();
  const QScreen *best = nullptr;
  qint64 bestArea = 0;
  for (const QScreen *screen : QGuiApplication::screens()) {
    const QRect shared = frame.intersected(screen->availableGeometry());
    const qint64 area = qint64(shared.width()) * shared.height();
    if (area > bestArea) best = screen, bestArea = area;
  }
  if (!best) best = ScreenOf(aOwner);
  if (!best) return;
  const QPoint at = Inside(frame, RoomFor(aForm, best));
  if (at != frame.topLeft()) aForm->move(at);
}

void PlaceAt(QWidget *aForm, const QPoint &aAt) {
  const QScreen *screen = QGuiApplication::screenAt(aAt);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return aForm->move(aAt);
  const QRect room = RoomFor(aForm, screen);
  aForm->resize(aForm->size().boundedTo(room.size()));
  aForm->move(Inside(QRect(aAt, aForm->size()), room));
}
