#pragma once
// Helpers of the offscreen widget tests: delivering posted events, message boxes
// answered without a user, and what a folder the program writes holds.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/application.dialogs.h"
#include "messaging/msg.h"
#include "worker/sql.worker.client.h"

namespace workspace_test {

// Delivers the events posted so far (and those they post in turn).
inline void Pump() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// Pumps until the condition holds or the time is up, resting a moment between rounds
// so a worker thread gets the processor.
inline bool PumpUntil(const std::function<bool()> &aDone, int aTimeoutMs = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!aDone()) {
    if (timer.elapsed() > aTimeoutMs) return false;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// The files directly in aFolder, with their content (the desktop's, say).
inline QMap<QString, QByteArray> FolderFiles(const QString &aFolder) {
  QMap<QString, QByteArray> files;
  for (const QString &name : QDir(aFolder).entryList(QDir::Files)) {
    QFile file(QDir(aFolder).filePath(name));
    if (file.open(QIODevice::ReadOnly)) files.insert(name, file.readAll());
  }
  return files;
}

// A file reader that fails for the files of the names given, as a read with an I/O
// error does (or one without read access, which root always has), and reads the others.
inline std::function<bool(const QString &, QByteArray &, QString &)> ReadsFailingFor(const QStringList &aFileNames) {
  return [aFileNames](const QString &aFile, QByteArray &aData, QString &aWhy) {
    if (aFileNames.contains(QFileInfo(aFile).fileName())) {
      aWhy = QStringLiteral("Input/output error");
      return false;
    }
    QFile file(aFile);
    if (!file.open(QIODevice::ReadOnly)) {
      aWhy = file.errorString();
      return false;
    }
    aData = file.readAll();
    return true;
  };
}

// While it lives, every message box is recorded and answered with `answer`.
class MessageBoxes {
 public:
  explicit MessageBoxes(int aAnswer = mrOk) : answer(aAnswer) {
    previous_ = SetMessageDialogRunner([this](QMessageBox &aBox) {
      texts.append(aBox.text());
      titles.append(aBox.windowTitle());
      defaults.append(aBox.defaultButton() ? aBox.defaultButton()->text() : QString());
      return answer;
    });
  }
  ~MessageBoxes() { SetMessageDialogRunner(std::move(previous_)); }
  MessageBoxes(const MessageBoxes &) = delete;
  MessageBoxes &operator=(const MessageBoxes &) = delete;

  QStringList texts, titles, defaults;  // per box: its text, caption and default button
  int answer;

 private:
  TMessageDialogRunner previous_;
};

// Stands in for a SQL worker: a registered thread queue that nobody serves, from
// which a test takes the requests a window sent.
class FakeWorker {
 public:
  FakeWorker() : queue_(std::make_shared<msg::MessageQueue>()), id_(msg::register_thread(queue_)) {}
  ~FakeWorker() { msg::unregister_thread(id_); }
  msg::ThreadId id() const { return id_; }
  // The next request of the given number, skipping others; null when none is queued.
  template <class T>
  std::unique_ptr<T> Next(std::uint32_t aMessage) {
    msg::Message m;
    while (queue_->pop(m))
      if (m.msg == aMessage) return m.take<T>();
    return nullptr;
  }
  std::size_t Pending() const { return queue_->size(); }
  void Drain() {
    msg::Message m;
    while (queue_->pop(m)) {
    }
  }

 private:
  std::shared_ptr<msg::MessageQueue> queue_;
  msg::ThreadId id_;
};

// A window's link to workers of the test's own: asking for a worker asks no SQL
// manager (the test announces a FakeWorker, or none), and requests go to the announced
// worker's queue as they would to a real one.
class OwnWorkers final : public ISQLWorkerChannel {
 public:
  bool RequestWorker(msg::WindowHandle) override { return true; }
  bool Post(msg::ThreadId aWorker, std::uint32_t aMessage, std::unique_ptr<msg::Payload> &aRequest) override {
    return msg::post_thread(aWorker, aMessage, 0, 0, std::move(aRequest));
  }
  void EndWorker(msg::ThreadId aWorker) override { msg::post_thread(aWorker, msg::WM_QUIT); }
};

}  // namespace workspace_test
