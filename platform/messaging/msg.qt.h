#pragma once
// Delivery of window messages to GUI objects on the thread that owns them.
//
// A QtWindow belongs to a frame, dialog or the main window. Messages posted to its
// handle from any thread wait in the window's own queue, in order, and a wake-up
// event tells the GUI thread to take them, one per event. When the QtWindow is
// destroyed, what is still queued is freed with it.
//
// Qt's event queue is locked in ways a race detector cannot see, and application
// event filters read every event. So nothing a poster builds ever travels through
// Qt: the message goes through our own locked queue, and the wake-up event is
// always made on the GUI thread (a spare one waits for the next poster to send).
#include <QEvent>
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

#include "msg.h"

namespace msg {

class QtWindow : public QObject, private WindowSink {
  Q_OBJECT
 public:
  using Handler = std::function<void(Message &)>;

  explicit QtWindow(Handler handler = nullptr, QObject *parent = nullptr);
  ~QtWindow() override;

  WindowHandle handle() const { return handle_; }
  void setHandler(Handler handler) { handler_ = std::move(handler); }

 protected:
  bool event(QEvent *e) override;

 private:
  void accept(Message &&m) override;
  static QEvent::Type wakeType();

  Handler handler_;
  WindowHandle handle_;
  std::mutex mutex_;
  std::deque<Message> pending_;
  // The wake-up event a poster may send; null while one is on its way.
  QEvent *spare_ = nullptr;
};

}  // namespace msg
