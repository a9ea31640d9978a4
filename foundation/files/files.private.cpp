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

bool Fail(QString *aWhy, const QString &aText) {
  if (aWhy) *aWhy = aText;
  return false;
}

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

// Writes aData into the open file aFd (made as aName), waits for the disk when aSync,
// and closes it; on failure the file is removed and aWhy says why.
bool FillAndClose(int aFd, const QByteArray &aName, const QByteArray &aData, bool aSync, QString &aWhy) {
  const bool written = WriteAll(aFd, aData) && (!aSync || ::fsync(aFd) == 0);
  const int writeError = errno;
  if (::close(aFd) != 0 || !written) {
    aWhy = ErrnoText(written ? errno : writeError);
    ::unlink(aName.constData());
    return false;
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
  if (!FillAndClose(fd, temp, aData, true, aWhy)) return false;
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

bool WriteNewPrivateFile(const QString &aFileName, const QByteArray &aData, QString &aWhy) {
  const QByteArray name = QFile::encodeName(aFileName);
  int fd;
  do {
    fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    aWhy = ErrnoText(errno);
    return false;
  }
  return FillAndClose(fd, name, aData, false, aWhy);
}

bool SyncFileSystem(const QString &aPath, QString &aWhy) {
  const int fd = ::open(QFile::encodeName(aPath).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    aWhy = ErrnoText(errno);
    return false;
  }
  const bool synced = ::syncfs(fd) == 0;
  if (!synced) aWhy = ErrnoText(errno);
  ::close(fd);
  return synced;
}

bool MakePrivateFolder(const QString &aPath, QString *aWhy) {
  const QString path = QDir::cleanPath(QFileInfo(aPath).absoluteFilePath());
  const QByteArray name = QFile::encodeName(path);
  const QString parent = QFileInfo(path).path();
  if (!QDir().mkpath(parent)) return Fail(aWhy, QStringLiteral("The folder %1 cannot be made").arg(parent));

  // The folder it is made in: its owner, or anyone when everyone may write there and
  // the folder is not sticky, could put a link or a folder in its place at any moment.
  struct stat above {};
  if (::stat(QFile::encodeName(parent).constData(), &above) != 0)
    return Fail(aWhy, QStringLiteral("The folder %1 cannot be read: %2").arg(parent, ErrnoText(errno)));
  if ((above.st_uid != ::geteuid() && above.st_uid != 0) ||
      ((above.st_mode & S_IWOTH) != 0 && (above.st_mode & S_ISVTX) == 0))
    return Fail(aWhy, QStringLiteral("Other users could replace a folder made in %1, so no private folder is made there")
                          .arg(parent));

  if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
    return Fail(aWhy, QStringLiteral("The folder %1 cannot be made: %2").arg(path, ErrnoText(errno)));
  // Opened without following a link, and checked and changed through that very
  // descriptor, so nothing swapped in between the look and the change is touched.
  const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
      return Fail(aWhy, QStringLiteral("%1 is a symbolic link, not a folder of this user's").arg(path));
    return Fail(aWhy, QStringLiteral("The folder %1 cannot be opened: %2").arg(path, ErrnoText(errno)));
  }
  struct stat st {};
  bool ok = true;
  if (::fstat(fd, &st) != 0)
    ok = Fail(aWhy, QStringLiteral("The folder %1 cannot be read: %2").arg(path, ErrnoText(errno)));
  else if (st.st_uid != ::geteuid())
    ok = Fail(aWhy, QStringLiteral("The folder %1 belongs to another user").arg(path));
  else if ((st.st_mode & 07777) != S_IRWXU && ::fchmod(fd, S_IRWXU) != 0)
    ok = Fail(aWhy, QStringLiteral("The folder %1 cannot be made private: %2").arg(path, ErrnoText(errno)));
  ::close(fd);
  return ok;
}

}  // namespace zyq
