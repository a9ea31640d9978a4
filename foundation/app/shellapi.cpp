/*
 * Shows a file in the desktop's file manager through a replaceable request. ShowFileInExplorer
 * checks that the file exists and passes its absolute name to the installed request. The default
 * request runs dbus-send asynchronously with the FileManager1 ShowItems arguments. It opens the
 * containing folder instead when dbus-send is missing, fails to start or exits with an error. The
 * request and the calls it uses live in function-local statics that the Set functions swap, each
 * returning the old value.
 */
#include "app/shellapi.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

TFileManagerCalls &Calls() {
  static TFileManagerCalls calls;
  return calls;
}

bool OpenFolder(const QString &aAbsoluteFileName) {
  const QString folder = QFileInfo(aAbsoluteFileName).absolutePath();
  if (const auto &open = Calls().OpenFolder) return open(folder);
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// The freedesktop file-manager interface selects the file; desktops without it get
// the folder opened. The call runs on its own so that a slow or absent file manager
// never holds up the window.
bool AskFileManager(const QString &aAbsoluteFileName) {
  const QString dbusSend = Calls().DBusSend.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("dbus-send"))
                                                      : Calls().DBusSend;
  // Without an application object the process would have no parent and no event loop to deliver
  // its signals, so the folder is opened directly.
  if (dbusSend.isEmpty() || !QCoreApplication::instance()) return OpenFolder(aAbsoluteFileName);
  // Parented to the application so it outlives this call; each handler that ends the process
  // schedules its deletion.
  auto *process = new QProcess(QCoreApplication::instance());
  QObject::connect(process, &QProcess::finished, process,
                   [process, aAbsoluteFileName](int exitCode, QProcess::ExitStatus status) {
                     if (status != QProcess::NormalExit || exitCode != 0) OpenFolder(aAbsoluteFileName);
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, aAbsoluteFileName](QProcess::ProcessError e) {
    // A process that fails to start emits no finished signal, so this branch does the fallback and
    // the cleanup itself.
    if (e == QProcess::FailedToStart) {
      OpenFolder(aAbsoluteFileName);
      process->deleteLater();
    }
  });
  process->start(dbusSend, FileManagerShowItemsArguments(aAbsoluteFileName));
  // True means the request was handed over, not that the file manager actually showed the file.
  return true;
}

TShowInFileManager &Current() {
  static TShowInFileManager show = AskFileManager;
  return show;
}

}  // namespace

QStringList FileManagerShowItemsArguments(const QString &aAbsoluteFileName) {
  // dbus-send separates array items with ",", so a comma inside the name is encoded.
  QString uri = QUrl::fromLocalFile(aAbsoluteFileName).toString(QUrl::FullyEncoded);
  // Example: a file named "a,b.txt" ends the URI in "a%2Cb.txt", so dbus-send keeps it as one
  // array item.
  uri.replace(QLatin1Char(','), QStringLiteral("%2C"));
  return {QStringLiteral("--session"),
          QStringLiteral("--print-reply"),
          QStringLiteral("--dest=org.freedesktop.FileManager1"),
          QStringLiteral("--type=method_call"),
          QStringLiteral("/org/freedesktop/FileManager1"),
          QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
          QStringLiteral("array:string:") + uri,
          QStringLiteral("string:")};
}

TFileManagerCalls SetFileManagerCalls(TFileManagerCalls aCalls) {
  TFileManagerCalls previous = std::move(Calls());
  Calls() = std::move(aCalls);
  return previous;
}

TShowInFileManager SetShowInFileManager(TShowInFileManager aShow) {
  TShowInFileManager previous = std::move(Current());
  // An empty request would throw when called, so an empty argument restores the default.
  Current() = aShow ? std::move(aShow) : TShowInFileManager(AskFileManager);
  return previous;
}

bool ShowFileInExplorer(const QString &aFileName) {
  if (aFileName.isEmpty()) return false;
  const QFileInfo info(aFileName);
  if (!info.exists()) return false;
  // A copy is called so a request that installs another while running does not destroy itself.
  const TShowInFileManager show = Current();
  return show(info.absoluteFilePath());
}
