#pragma once
// Delivery of window messages to GUI objects on the thread that owns them.
//
// A QtWindow belongs to a frame, dialog or the main window. Messages posted to any
// window's handle from any thread wait in one process-wide queue, in the order they
// were posted, and are handed out on the GUI thread one per wake-up event. When a
// QtWindow is destroyed, what is still queued for it is freed with it.
//
// Qt's event queue is locked in ways a race detector cannot see, and application
// event filters read every event. So nothing a poster builds ever travels through
// Qt: the message goes through our own locked queue, and the wake-up event is always
// made on the GUI thread (a spare one waits for the next poster to send).
#include <QObject>

#include <functional>

#include "messaging/msg.h"

namespace msg {

class QtWindow : public QObject, private WindowSink {
  Q_OBJECT
 public:
  using Handler = std::function<void(Message &)>;

  explicit QtWindow(Handler handler = nullptr, QObject *parent = nullptr);
  ~QtWindow() override;

  WindowHandle handle() const { return handle_; }
  void setHandler(Handler handler) { handler_ = std::move(handler); }

 private:
  friend class GuiDelivery;
  void accept(Message &&m) override;
  Handler handler_;
  WindowHandle handle_;
};

}  // namespace msg
