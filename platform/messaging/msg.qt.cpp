#include "msg.qt.h"

#include <QCoreApplication>

namespace msg {

QEvent::Type QtWindow::wakeType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QtWindow::QtWindow(Handler handler, QObject *parent)
    : QObject(parent), handler_(std::move(handler)), spare_(new QEvent(wakeType())) {
  handle_ = register_window(this);
}

QtWindow::~QtWindow() {
  // From here on posts fail; a wake-up already on its way dies with this object.
  unregister_window(handle_);
  std::deque<Message> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(pending_);
    delete spare_;
    spare_ = nullptr;
  }
  // `dropped` frees the payloads here, outside the lock: a payload's destructor may post.
}

void QtWindow::accept(Message &&m) {
  // Called with the registry's lock held, which keeps this object alive meanwhile.
  QEvent *wake = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(m));
    std::swap(wake, spare_);
  }
  if (wake) QCoreApplication::postEvent(this, wake);
}

bool QtWindow::event(QEvent *e) {
  if (e->type() != wakeType()) return QObject::event(e);
  Message m;
  bool more = false;
  QEvent *next = new QEvent(wakeType());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.empty()) {
      spare_ = next;
      return true;
    }
    m = std::move(pending_.front());
    pending_.pop_front();
    more = !pending_.empty();
    if (!more) spare_ = next;
  }
  // The next message gets its own wake-up before this one is handled, so a handler
  // that runs a nested event loop still sees the later messages in order.
  if (more) QCoreApplication::postEvent(this, next);
  if (handler_) handler_(m);
  return true;
}

}  // namespace msg
