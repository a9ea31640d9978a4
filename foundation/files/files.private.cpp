#include "files/files.private.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zyq {

namespace {

// "<name>.saving-XXXXXX": mkstemp's six characters.
const char *const kSaveSuffix = ".saving-";

QString ErrnoText(int aError) { return QString::fromLocal8Bit(std::strerror(aError)); }

bool WriteAll(int aFd, const QByteArray &aData) {
  const char *at = aData.constData();
  qsizetype left = aData.size();
  while (left > 0) {
    const ssize_t n = ::write(aFd, at, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += n;
    left -= n;
  }
  return true;
}

// The rename itself reaches the disk only with its folder.
void SyncFolder(const QByteArray &aFolder) {
  const int fd = ::open(aFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool WritePrivateFile(const QString &aFileName, const QByteArray &aData, QString &aWhy) {
  const QByteArray target = QFile::encodeName(aFileName);
  QByteArray temp = target + kSaveSuffix + "XXXXXX";
  // mkstemp makes the file 0600 whatever the umask.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    aWhy = ErrnoText(errno);
    return false;
  }
  const bool written = WriteAll(fd, aData) && ::fsync(fd) == 0;
  const int writeError = errno;
  if (::close(fd) != 0 || !written) {
    aWhy = ErrnoText(written ? errno : writeError);
    ::unlink(temp.constData());
    return false;
  }
  if (::rename(temp.constData(), target.constData()) != 0) {
    aWhy = ErrnoText(errno);
    ::unlink(temp.constData());
    return false;
  }
  SyncFolder(QFile::encodeName(QFileInfo(aFileName).absolutePath()));
  return true;
}

void RemoveStaleSaveFiles(const QString &aFileName) {
  const QFileInfo info(aFileName);
  const QString prefix = info.fileName() + QLatin1String(kSaveSuffix);
  QDir folder(info.absolutePath());
  const QStringList names = folder.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::System | QDir::Hidden);
  for (const QString &name : names) {
    const QFileInfo stale(folder.filePath(name));
    if (!stale.isSymLink()) QFile::remove(stale.filePath());
  }
}

bool MakePrivateFolder(const QString &aPath) {
  if (!QDir().mkpath(aPath)) return false;
  return ::chmod(QFile::encodeName(aPath).constData(), S_IRWXU) == 0;
}

}  // namespace zyq
