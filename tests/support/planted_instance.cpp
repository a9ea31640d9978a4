/*
 * Starts a python3 helper that plants the lock, the block and a listening socket as another user,
 * and lets a test read back what it was sent. The constructor refuses without root, then blocks
 * until the helper prints "listening". Finish closes the helper's input, waits for it to end and
 * returns its later output as lines.
 */
#include "support/planted_instance.h"

#include <QDir>

#include <unistd.h>

namespace zelqo_test {

QString PlantedInstance::CannotPlant() {
  if (::geteuid() != 0) return QStringLiteral("files and a process of another user can only be planted as root");
  return {};
}

PlantedInstance::PlantedInstance(const QString &aFolder, const QString &aAppID, quint64 aReceiver,
                                 const QString &aSocket, const QStringList &aForeign)
    : fLock(QDir(aFolder).filePath(aAppID + QStringLiteral(".lock"))),
      fBlock(QDir(aFolder).filePath(aAppID + QStringLiteral(".instance"))),
      fSocket(aSocket) {
  fProblem = CannotPlant();
  if (!fProblem.isEmpty()) return;
  fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  fProcess.start(QStringLiteral("python3"),
                 {QStringLiteral(ZELQO_TEST_SUPPORT_DIR "/planted_instance.py"), fLock, fBlock, fSocket,
                  QString::number(aReceiver), aForeign.join(QLatin1Char(',')), QString::number(ForeignUser)});
  if (!fProcess.waitForStarted(10000)) {
    fProblem = QStringLiteral("python3 does not start: %1").arg(fProcess.errorString());
    return;
  }
  // Output may arrive in pieces, so it is gathered until the whole "listening" line has come.
  while (!fOutput.contains("listening\n")) {
    if (!fProcess.waitForReadyRead(30000)) {
      fProblem = QStringLiteral("the planted instance does not listen");
      return;
    }
    fOutput += fProcess.readAllStandardOutput();
  }
  // Dropped so that Finish returns only what the helper reports after it started listening.
  fOutput.clear();
}

PlantedInstance::~PlantedInstance() { Finish(); }

QStringList PlantedInstance::Finish() {
  // Runs once; later calls and the destructor only split the output already gathered.
  if (!fFinished && fProcess.state() != QProcess::NotRunning) {
    fFinished = true;
    // Its input closed, it reports what is left and ends.
    fProcess.closeWriteChannel();
    // A helper still running after ten seconds is killed.
    if (!fProcess.waitForFinished(10000)) {
      fProcess.kill();
      fProcess.waitForFinished(5000);
    }
    fOutput += fProcess.readAllStandardOutput();
  }
  QStringList lines = QString::fromUtf8(fOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return lines;
}

}  // namespace zelqo_test
