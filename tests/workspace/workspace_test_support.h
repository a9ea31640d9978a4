#pragma once
// Helpers of the offscreen widget tests: delivering posted events, and message boxes
// answered without a user.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStringList>

#include <functional>

#include "application.dialogs.h"

namespace workspace_test {

// Delivers the events posted so far (and those they post in turn).
inline void Pump() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// Pumps until the condition holds or the time is up.
inline bool PumpUntil(const std::function<bool()> &aDone, int aTimeoutMs = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!aDone()) {
    if (timer.elapsed() > aTimeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// While it lives, every message box is recorded and answered with `answer`.
class MessageBoxes {
 public:
  explicit MessageBoxes(int aAnswer = mrOk) : answer(aAnswer) {
    previous_ = SetMessageDialogRunner([this](QMessageBox &aBox) {
      texts.append(aBox.text());
      return answer;
    });
  }
  ~MessageBoxes() { SetMessageDialogRunner(std::move(previous_)); }
  MessageBoxes(const MessageBoxes &) = delete;
  MessageBoxes &operator=(const MessageBoxes &) = delete;

  QStringList texts;
  int answer;

 private:
  TMessageDialogRunner previous_;
};

}  // namespace workspace_test
