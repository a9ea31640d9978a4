#include "app/winapi.specialfolders.h"

#include <QStandardPaths>

#include <stdexcept>

QString GetUserAppDataFolder(const QString &aName) {
  if (aName.contains(QLatin1Char('/')) || aName.contains(QChar(0)))
    throw std::invalid_argument("Illegal characters in path: " + aName.toStdString());
  // GenericDataLocation is $XDG_DATA_HOME itself; the application-specific locations
  // would add organisation and program names of their own.
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
  return base + QStringLiteral("zyq/") + aName;
}
