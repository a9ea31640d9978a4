#pragma once
// Files of the single-instance control that another user left in a folder, and that
// user's process holding them: the lock and the block, the block naming a socket, and
// the process listening there and answering every hand-over as a running instance
// does, so that a start which believed them would hand over and end. Planting files
// and a process of another user needs root.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zelqo_test {

class PlantedInstance {
 public:
  // The user the planted files and process belong to.
  static constexpr unsigned ForeignUser = 65534;
  // Empty when files of another user can be planted here; otherwise why not.
  static QString CannotPlant();

  // Plants the lock and block of aAppID in aFolder, the block naming aReceiver, and the
  // process listening on aSocket; aForeign lists which of "lock", "block" and "socket"
  // are the other user's (the rest is this user's, as a running instance leaves them).
  PlantedInstance(const QString &aFolder, const QString &aAppID, quint64 aReceiver, const QString &aSocket,
                  const QStringList &aForeign);
  ~PlantedInstance();
  PlantedInstance(const PlantedInstance &) = delete;
  PlantedInstance &operator=(const PlantedInstance &) = delete;

  // Empty once the process listens; otherwise why it does not.
  const QString &Problem() const { return fProblem; }
  QString LockFile() const { return fLock; }
  QString BlockFile() const { return fBlock; }
  QString SocketFile() const { return fSocket; }

  // Ends the process and returns what it was told: a "connected" line for every
  // connection and "received <n>" for every hand-over of n bytes.
  QStringList Finish();

 private:
  QString fLock, fBlock, fSocket;
  QString fProblem;
  QProcess fProcess;
  QByteArray fOutput;
  bool fFinished = false;
};

}  // namespace zelqo_test
