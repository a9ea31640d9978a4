#include "shellapi.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

bool OpenFolder(const QString &aAbsoluteFileName) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(aAbsoluteFileName).absolutePath()));
}

// The freedesktop file-manager interface selects the file; desktops without it get
// the folder opened. The call runs on its own so that a slow or absent file manager
// never holds up the window.
bool AskFileManager(const QString &aAbsoluteFileName) {
  const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
  if (dbusSend.isEmpty() || !QCoreApplication::instance()) return OpenFolder(aAbsoluteFileName);
  // dbus-send separates array items with ",", so a comma inside the name is encoded.
  QString uri = QUrl::fromLocalFile(aAbsoluteFileName).toString(QUrl::FullyEncoded);
  uri.replace(QLatin1Char(','), QStringLiteral("%2C"));
  auto *process = new QProcess(QCoreApplication::instance());
  QObject::connect(process, &QProcess::finished, process,
                   [process, aAbsoluteFileName](int exitCode, QProcess::ExitStatus status) {
                     if (status != QProcess::NormalExit || exitCode != 0) OpenFolder(aAbsoluteFileName);
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, aAbsoluteFileName](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) {
      OpenFolder(aAbsoluteFileName);
      process->deleteLater();
    }
  });
  process->start(dbusSend, {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                            QStringLiteral("--dest=org.freedesktop.FileManager1"), QStringLiteral("--type=method_call"),
                            QStringLiteral("/org/freedesktop/FileManager1"),
                            QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                            QStringLiteral("array:string:") + uri, QStringLiteral("string:")});
  return true;
}

TShowInFileManager &Current() {
  static TShowInFileManager show = AskFileManager;
  return show;
}

}  // namespace

TShowInFileManager SetShowInFileManager(TShowInFileManager aShow) {
  TShowInFileManager previous = std::move(Current());
  Current() = aShow ? std::move(aShow) : TShowInFileManager(AskFileManager);
  return previous;
}

bool ShowFileInExplorer(const QString &aFileName) {
  if (aFileName.isEmpty()) return false;
  const QFileInfo info(aFileName);
  if (!info.exists()) return false;
  const TShowInFileManager show = Current();
  return show(info.absoluteFilePath());
}
