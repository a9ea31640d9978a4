#include "files/files.user.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zyq {

namespace {

bool Drop(QSaveFile &aFile, QString &aWhy, const QString &aReason) {
  aWhy = aReason;
  aFile.cancelWriting();
  aFile.commit();  // cancelled: removes the temporary file now
  return false;
}

}  // namespace

bool CommitSaveFile(QSaveFile &aFile, QString &aWhy) {
  // A write cut short sets no reason of its own: what is left is written again, and a
  // disk that is full then says so. Only a try that writes nothing more ends it.
  for (qint64 left = aFile.bytesToWrite(); !aFile.flush();) {
    const qint64 now = aFile.bytesToWrite();
    if (now == 0 || now >= left) return Drop(aFile, aWhy, aFile.errorString());
    left = now;
  }
  // Some file systems report a full disk or a failed device only here.
  if (::fsync(aFile.handle()) != 0) return Drop(aFile, aWhy, QString::fromLocal8Bit(std::strerror(errno)));
  if (!aFile.commit()) {
    aWhy = aFile.errorString();
    return false;
  }
  return true;
}

bool WriteUserFile(const QString &aFileName, const QByteArray &aData, QString &aWhy) {
  QSaveFile file(aFileName);
  if (!file.open(QIODevice::WriteOnly)) {
    aWhy = file.errorString();
    return false;
  }
  // A long write goes past the buffer straight to the disk and may be cut short
  // without a reason: the rest is written again until it is done or fails.
  for (qint64 written = 0; written < aData.size();) {
    const qint64 n = file.write(aData.constData() + written, aData.size() - written);
    if (n <= 0) return Drop(file, aWhy, file.errorString());
    written += n;
  }
  return CommitSaveFile(file, aWhy);
}

}  // namespace zyq
