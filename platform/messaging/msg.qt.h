#pragma once
// Delivery of window messages to GUI objects on the thread that owns them.
//
// A QtWindow belongs to a frame, dialog or the main window. Messages posted to its
// handle from any thread travel as Qt events that own the message, so they arrive
// in order on the GUI thread; when the QtWindow is destroyed, Qt discards its
// pending events and with them the payloads.
#include <QEvent>
#include <QObject>

#include <functional>

#include "msg.h"

namespace msg {

class MessageEvent : public QEvent {
 public:
  explicit MessageEvent(Message &&m);
  static QEvent::Type eventType();
  Message message;
};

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
  Handler handler_;
  WindowHandle handle_;
};

}  // namespace msg
