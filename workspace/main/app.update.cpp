/*
 * Owns the life of the background update thread and posts requests to it. Start stores the main
 * window handle in the shared fHandle and creates the thread through the factory, only once.
 * CheckForUpdate and DownloadAndUpdate post messages only while started, returning false
 * otherwise. Stop, which the destructor also runs, ends the thread.
 */
#include "main/app.update.h"

#include <QCoreApplication>
#include <QProcess>
#include <QWidget>

TAppUpdate::TAppUpdate(ThreadFactory aFactory) : fFactory(std::move(aFactory)) {
  // An empty factory is replaced by one that creates the real update thread, so constructing
  // without a factory gives the real thread.
  if (!fFactory)
    fFactory = [](const QString &aApplicationID, const QString &aProgramFile, TzyqApplicationUpdate::UIHandle aHandle) {
      return TzyqThread::Create<TzyqApplicationUpdate>(aApplicationID, aProgramFile, std::move(aHandle));
    };
}

TAppUpdate::~TAppUpdate() { Stop(); }

void TAppUpdate::Start(msg::WindowHandle aMainWindow) {
  if (FStarted) return;
  fHandle->store(aMainWindow);
  FAppUpdate = fFactory(QString::fromLatin1(ApplicationID), QCoreApplication::applicationFilePath(), fHandle);
  FStarted = true;
}

void TAppUpdate::Stop() {
  if (!FStarted) return;
  TzyqThread::Die(FAppUpdate);  // harmless when the thread has ended already
  FStarted = false;
}

bool TAppUpdate::CheckForUpdate() { return FStarted && msg::post_thread(FAppUpdate, WM_APPUPDATE_CHECK, 0, 1); }

bool TAppUpdate::DownloadAndUpdate() {
  return FStarted && msg::post_thread(FAppUpdate, WM_APPUPDATE_DOWNLOADINSTALL, 0, 0);
}

void TAppUpdate::UpdateMainApplicationFormHandle(msg::WindowHandle aMainWindow) {
  if (FStarted) fHandle->store(aMainWindow);
}

void TAppUpdate::RestartApplication(QWidget *aMainWindow) {
  QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
  if (aMainWindow) aMainWindow->close();
}
