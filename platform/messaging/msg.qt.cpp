#include "msg.qt.h"

#include <QCoreApplication>

namespace msg {

MessageEvent::MessageEvent(Message &&m) : QEvent(eventType()), message(std::move(m)) {}

QEvent::Type MessageEvent::eventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QtWindow::QtWindow(Handler handler, QObject *parent)
    : QObject(parent), handler_(std::move(handler)), handle_(register_window(this)) {}

QtWindow::~QtWindow() {
  // From here on posts fail; events already queued die with this object.
  unregister_window(handle_);
}

void QtWindow::accept(Message &&m) {
  // postEvent is thread-safe and takes ownership of the event; the registry lock
  // held by our caller keeps this object alive meanwhile.
  QCoreApplication::postEvent(this, new MessageEvent(std::move(m)));
}

bool QtWindow::event(QEvent *e) {
  if (e->type() == MessageEvent::eventType()) {
    if (handler_) handler_(static_cast<MessageEvent *>(e)->message);
    return true;
  }
  return QObject::event(e);
}

}  // namespace msg
