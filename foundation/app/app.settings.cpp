#include "app/app.settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <mutex>

namespace zyq {

namespace {

std::mutex settingsMutex;
QString injectedFileName;  // guarded by settingsMutex

}  // namespace

QString ProgramSideFileName(const QString &suffix) {
  return QCoreApplication::applicationFilePath() + suffix;
}

QString SettingsFileName() {
  {
    std::lock_guard lock(settingsMutex);
    if (!injectedFileName.isEmpty()) return injectedFileName;
  }
  return ProgramSideFileName(QStringLiteral(".ini"));
}

void SetSettingsFileName(const QString &fileName) {
  std::lock_guard lock(settingsMutex);
  injectedFileName = fileName;
}

QVariant ReadSetting(const QString &key, const QVariant &defaultValue) {
  const QString fileName = SettingsFileName();
  // QSettings would create nothing for a missing file, but checking first keeps a
  // missing file from being reported as an access error.
  if (!QFileInfo::exists(fileName)) return defaultValue;
  QSettings settings(fileName, QSettings::IniFormat);
  return settings.value(key, defaultValue);
}

bool SettingPresent(const QString &key) {
  const QString fileName = SettingsFileName();
  if (!QFileInfo::exists(fileName)) return false;
  return QSettings(fileName, QSettings::IniFormat).contains(key);
}

}  // namespace zyq
