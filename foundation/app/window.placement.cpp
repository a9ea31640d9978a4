#include "app/window.placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

const QScreen *ScreenOf(const QWidget *aOwner) {
  const QScreen *screen = aOwner ? aOwner->screen() : nullptr;
  return screen ? screen : QGuiApplication::primaryScreen();
}

// The room a window's frame may take on aScreen. Until a window is shown the window
// manager's frame is unknown: room is then kept for a title bar and thin edges.
QRect RoomFor(const QWidget *aForm, const QScreen *aScreen) {
  const QRect room = aScreen->availableGeometry();
  if (aForm->frameGeometry() != aForm->geometry()) return room;
  constexpr int kFrameWidth = 16, kFrameHeight = 48;
  return room.adjusted(0, 0, -kFrameWidth, -kFrameHeight);
}

// aFrame moved as little as needed to lie within aRoom (its top-left corner first,
// when it is larger than the room).
QPoint Inside(const QRect &aFrame, const QRect &aRoom) {
  const int left = std::clamp(aFrame.left(), aRoom.left(), std::max(aRoom.left(), aRoom.right() + 1 - aFrame.width()));
  const int top = std::clamp(aFrame.top(), aRoom.top(), std::max(aRoom.top(), aRoom.bottom() + 1 - aFrame.height()));
  return {left, top};
}

}  // namespace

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
