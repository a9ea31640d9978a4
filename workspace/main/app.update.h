#pragma once
// The main window's handle on the update thread: starts it once, passes the user's
// commands to it and tells it to end. The thread is known by its id only, so a thread
// that has already ended is never touched.
#include <QString>

#include <functional>

#include "update/application.update.h"

class QWidget;

class TAppUpdate {
 public:
  // The product's identifier at the update service.
  static constexpr const char *ApplicationID = "7D2E94A1C08B35F6E71D4A9C02B86F3E";

  // Starts an update thread for (identifier, program file, notice receiver); tests
  // replace it. Returns the thread's id.
  using ThreadFactory =
      std::function<msg::ThreadId(const QString &aApplicationID, const QString &aProgramFile, TzyqApplicationUpdate::UIHandle)>;

  explicit TAppUpdate(ThreadFactory aFactory = nullptr);
  ~TAppUpdate();
  TAppUpdate(const TAppUpdate &) = delete;
  TAppUpdate &operator=(const TAppUpdate &) = delete;

  // Once: a thread for this program with aMainWindow receiving its notices.
  void Start(msg::WindowHandle aMainWindow);
  // Tells the thread to end; nothing waits for it. Further calls do nothing.
  void Stop();
  // A forced check. False when no thread runs to take it (no answer will come).
  bool CheckForUpdate();
  // Download, then install when the download succeeded.
  bool DownloadAndUpdate();
  void UpdateMainApplicationFormHandle(msg::WindowHandle aMainWindow);
  // Starts the program file again and closes aMainWindow.
  void RestartApplication(QWidget *aMainWindow);

  bool Started() const { return FStarted; }
  msg::ThreadId ThreadID() const { return FAppUpdate; }

 private:
  ThreadFactory fFactory;
  msg::ThreadId FAppUpdate = 0;
  bool FStarted = false;
  TzyqApplicationUpdate::UIHandle fHandle = std::make_shared<std::atomic<msg::WindowHandle>>(0);
};
