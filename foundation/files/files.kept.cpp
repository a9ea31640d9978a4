#include "files/files.kept.h"

#include <QFile>
#include <QFileInfo>

#include "files/files.private.h"

namespace zyq {

bool KeepBackupCopy(const QString &aFileName, QString &aWhy) {
  // With no file there is nothing to lose, so the save may go ahead without a copy.
  if (!QFileInfo::exists(aFileName)) return true;
  QFile original(aFileName);
  if (!original.open(QIODevice::ReadOnly)) {
    aWhy = original.errorString();
    return false;
  }
  const QByteArray old = original.readAll();
  if (original.error() != QFileDevice::NoError) {
    aWhy = original.errorString();
    return false;
  }
  original.close();
  const QString copy = aFileName + QStringLiteral(".bak");
  RemoveStaleSaveFiles(copy);
  return WritePrivateFile(copy, old, aWhy);
}

QString IncompleteLoadText(const QString &aWhat, const QString &aFileName, const QStringList &aProblems) {
  // A box the screen can hold: the first problems name the file's faults well enough.
  constexpr qsizetype kShown = 10;
  QString list = aProblems.mid(0, kShown).join(QLatin1Char('\n'));
  // With 13 problems, the first 10 are listed, followed by "(and 3 more)".
  if (aProblems.size() > kShown) list += QStringLiteral("\n(and %1 more)").arg(aProblems.size() - kShown);
  return QStringLiteral("%1 %2 was not read completely:\n%3\n\nThe file is kept as %2.bak when it is next saved.")
      .arg(aWhat, aFileName, list);
}

bool KeptFileUnreadable(const QString &aFileName) {
  if (!QFileInfo::exists(aFileName)) return false;
  QFile file(aFileName);
  return !file.open(QIODevice::ReadOnly);
}

QString UnreadableListText(const QString &aWhat, const QString &aFileName, const QString &aWhy) {
  return QStringLiteral("%1 %2 cannot be read:\n%3\n\nThe file is left as it is. No change is saved over it while "
                        "it cannot be read; should it become readable, it is kept as %2.bak before the next save.")
      .arg(aWhat, aFileName, aWhy);
}

}  // namespace zyq
