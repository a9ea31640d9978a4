#include "messaging/msg.qt.h"

#include <QCoreApplication>
#include <QEvent>

#include <deque>
#include <mutex>
#include <unordered_map>

namespace msg {

// The GUI thread's side of every QtWindow: one queue for all of them keeps the order
// in which messages were posted across windows, as one event queue would.
class GuiDelivery : public QObject {
 public:
  // Made on the GUI thread by the first window, and kept for the life of the process.
  static GuiDelivery &instance() {
    static GuiDelivery *delivery = new GuiDelivery;
    return *delivery;
  }

  // GUI thread: windows come and go here.
  void add(QtWindow *window) { windows_[window->handle()] = window; }
  void remove(WindowHandle handle) {
    windows_.erase(handle);
    std::deque<Message> dropped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->handle == handle) {
          dropped.push_back(std::move(*it));
          it = pending_.erase(it);
        } else {
          ++it;
        }
      }
    }
    // `dropped` frees the payloads here, outside the lock: a payload's destructor may post.
  }

  // Any thread.
  void push(Message &&m) {
    QEvent *wake = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.push_back(std::move(m));
      std::swap(wake, spare_);
    }
    if (wake) QCoreApplication::postEvent(this, wake);
  }

 protected:
  bool event(QEvent *e) override {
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
    auto it = windows_.find(m.handle);
    if (it != windows_.end() && it->second->handler_) it->second->handler_(m);
    return true;
  }

 private:
  GuiDelivery() : spare_(new QEvent(wakeType())) {}

  static QEvent::Type wakeType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  std::unordered_map<WindowHandle, QtWindow *> windows_;  // GUI thread only
  std::mutex mutex_;
  std::deque<Message> pending_;
  QEvent *spare_;  // the wake-up a poster may send; null while one is on its way
};

QtWindow::QtWindow(Handler handler, QObject *parent) : QObject(parent), handler_(std::move(handler)) {
  GuiDelivery &delivery = GuiDelivery::instance();
  handle_ = register_window(this);
  delivery.add(this);
}

QtWindow::~QtWindow() {
  // From here on posts fail, and what was still queued for this window is freed.
  unregister_window(handle_);
  GuiDelivery::instance().remove(handle_);
}

void QtWindow::accept(Message &&m) {
  // Called with the registry's lock held, which keeps this object alive meanwhile.
  GuiDelivery::instance().push(std::move(m));
}

}  // namespace msg
