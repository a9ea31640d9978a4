#include "app/window.placement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QVariant>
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

// Places a dialog over its owner: once before its window is made, from the size it has
// then, so the window is made there; again when the window is about to be mapped, once
// the dialog's own show handling has given it its final size. Until the window manager
// has shown the window, the place is kept.
//
// The place is handed over as the window's own place inside a frame of known size (a
// frame it has had before, else the owner's, which the same manager draws alike), not
// as the frame's: Qt sends every later resize with the window's place, so a dialog that
// resizes before the manager has framed it would otherwise have its frame's place taken
// for its own and its title bar pushed above the screen. And Qt learns where its window
// stands from the X server, which moves a window only once the manager has passed the
// request on: a window made at (0,0) and moved before it is mapped may be believed at
// (0,0) for a moment, and a resize in that moment puts it there. Making the window at
// its place leaves nothing to believe wrongly; what is believed wrongly all the same
// before the window is shown is set right.
class OverOwner final : public QObject {
 public:
  OverOwner(QDialog &aDialog, QWindow *aOwner) : fDialog(aDialog), fOwner(aOwner) {}

  void Place() {
    fPlace = Placement();
    if (fPlace.isValid()) fDialog.setGeometry(fPlace);
  }

  bool eventFilter(QObject *, QEvent *aEvent) override {
    switch (aEvent->type()) {
      case QEvent::Show:
        fShown = false;
        fCorrections = 0;
        Place();
        break;
      case QEvent::Expose:
        if (fDialog.windowHandle() && fDialog.windowHandle()->isExposed()) fShown = true;
        break;
      case QEvent::Move:
        KeepPlace();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // The dialog's window centred over the owner's frame (the screen's middle without an
  // owner), its frame whole on the screen as far as its size allows.
  QRect Placement() const {
    QWindow *window = fDialog.windowHandle();
    const QScreen *screen = fOwner ? fOwner->screen() : window ? window->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    QMargins frame = window ? window->frameMargins() : QMargins();
    if (frame.isNull() && fOwner) frame = fOwner->frameMargins();
    if (frame.isNull()) frame = kUnknownFrame;
    QRect place(QPoint(), fDialog.size().grownBy(frame));
    place.moveCenter(fOwner ? fOwner->frameGeometry().center() : screen->availableGeometry().center());
    place.moveTopLeft(Inside(place, screen->availableGeometry()));
    return place.marginsRemoved(frame);
  }

  void KeepPlace() {
    QWindow *window = fDialog.windowHandle();
    constexpr int kMostCorrections = 10;  // a manager that insists on its own place has it
    if (fShown || !window || !fPlace.isValid() || window->position() == fPlace.topLeft()) return;
    if (++fCorrections <= kMostCorrections) window->setPosition(fPlace.topLeft());
  }

  QDialog &fDialog;
  QPointer<QWindow> fOwner;
  QRect fPlace;
  bool fShown = false;
  int fCorrections = 0;
};

const char *const kOwnerProperty = "zyqDialogOwner";

// The window a dialog belongs to: its parent's, else the one it was marked as
// belonging to, else the window the user works in.
QWindow *OwnerOf(QDialog &aDialog) {
  if (QWidget *parent = aDialog.parentWidget()) return parent->window()->windowHandle();
  if (QWindow *marked = aDialog.property(kOwnerProperty).value<QPointer<QWindow>>()) return marked;
  QWidget *working = WorkingWindow(&aDialog);
  return working ? working->windowHandle() : nullptr;
}

}  // namespace

void SetDialogOwner(QDialog &aDialog, const QWidget *aOwner) {
  // A window not shown yet has nothing to stand over.
  QWindow *owner = aOwner ? aOwner->window()->windowHandle() : nullptr;
  if (owner && !aDialog.parentWidget()) aDialog.setProperty(kOwnerProperty, QVariant::fromValue(QPointer<QWindow>(owner)));
}

int ExecOverOwner(QDialog &aDialog) {
  QWindow *owner = OwnerOf(aDialog);
  OverOwner placer(aDialog, owner);
  // The size showing would give it, and the place for that size, before the window is
  // made; the dialog then keeps to it rather than centring itself.
  if (!aDialog.testAttribute(Qt::WA_Resized)) aDialog.adjustSize();
  placer.Place();
  aDialog.winId();  // the native window exists from here on, to be watched
  QPointer<QWindow> window = aDialog.windowHandle();
  // Belonging without being owned: the owner closing first must not delete the dialog.
  if (window && owner && !aDialog.parentWidget()) window->setTransientParent(owner);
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
