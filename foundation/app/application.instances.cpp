#include "app/application.instances.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/files.private.h"

namespace {

constexpr qint64 BlockSize = 12;
constexpr qint64 HeaderSize = 12;  // dwData (8) and cbData (4)

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool ValidAppID(const QString &aAppID) {
  return !aAppID.isEmpty() && aAppID != QLatin1String(".") && aAppID != QLatin1String("..") &&
         !aAppID.contains(QLatin1Char('/')) && !aAppID.contains(QChar(0));
}

// The name of the user aUid, or its number when the system knows no name for it.
QString UserName(uid_t aUid) {
  passwd entry{};
  passwd *found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(aUid, &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
    return QString::fromLocal8Bit(found->pw_name);
  return QString::number(aUid);
}

QString ForeignOwnerText(const QString &aWhat, const QString &aFileName, uid_t aOwner) {
  return QStringLiteral("The %1 \"%2\" belongs to another user (%3), so it is not used")
      .arg(aWhat, QDir::toNativeSeparators(aFileName), UserName(aOwner));
}

// A file of the instance control, opened for reading and writing. foreign tells a file
// that stands there but is not this user's own; fd is -1 then, and on any failure.
struct OwnFile {
  int fd = -1;
  bool foreign = false;
  QString why;
};

// Opens (creating it when missing) a file only this user can read and write. It is
// taken only when it is a plain file of this user's own, as the opened descriptor
// shows: one that another user left in the folder (when it was open to them, say)
// would let that user decide who runs, and whom a later start talks to. Never
// follows a symbolic link that someone else could have planted.
OwnFile OpenOwnFile(const QString &aFileName, const QString &aWhat) {
  const QByteArray name = QFile::encodeName(aFileName);
  OwnFile file;
  do {
    file.fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  } while (file.fd < 0 && errno == EINTR);
  struct stat st {};
  if (file.fd < 0) {
    const int error = errno;
    // Refused, or a link: when someone else's file stands there, that is the reason.
    if (::lstat(name.constData(), &st) == 0 && st.st_uid != ::geteuid()) {
      file.foreign = true;
      file.why = ForeignOwnerText(aWhat, aFileName, st.st_uid);
    } else {
      file.why = QString::fromLocal8Bit(std::strerror(error));
    }
    errno = error;
    return file;
  }
  if (::fstat(file.fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)) {
    file.foreign = true;
    file.why = st.st_uid != ::geteuid()
                   ? ForeignOwnerText(aWhat, aFileName, st.st_uid)
                   : QStringLiteral("The %1 \"%2\" is not a plain file, so it is not used")
                         .arg(aWhat, QDir::toNativeSeparators(aFileName));
    ::close(file.fd);
    file.fd = -1;
  }
  return file;
}

int Flock(int aFile, int aOperation) {
  int rc;
  do {
    rc = ::flock(aFile, aOperation);
  } while (rc < 0 && errno == EINTR);
  return rc;
}

bool PReadAll(int aFile, char *aBuffer, qint64 aSize, qint64 aOffset) {
  qint64 done = 0;
  while (done < aSize) {
    const ssize_t n = ::pread(aFile, aBuffer + done, size_t(aSize - done), off_t(aOffset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

bool PWriteAll(int aFile, const char *aBuffer, qint64 aSize, qint64 aOffset) {
  qint64 done = 0;
  while (done < aSize) {
    const ssize_t n = ::pwrite(aFile, aBuffer + done, size_t(aSize - done), off_t(aOffset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// Holds the lock file for the short read-modify-write of the block.
class MutexGuard {
 public:
  explicit MutexGuard(int aFile) : fFile(aFile) {}
  ~MutexGuard() { Release(); }
  void Release() {
    if (fFile >= 0) {
      Flock(fFile, LOCK_UN);
      ::close(fFile);
      fFile = -1;
    }
  }
  MutexGuard(const MutexGuard &) = delete;
  MutexGuard &operator=(const MutexGuard &) = delete;

 private:
  int fFile;
};

// Numbers the receivers of this process; with the process id they name a socket
// that no other receiver, here or elsewhere, uses at the same time.
std::uint64_t NextAppHandle() {
  static std::atomic<std::uint32_t> counter{0};
  return (std::uint64_t(std::uint32_t(::getpid())) << 32) | ++counter;
}

// The user of the process at the other end of a connected local socket: the one that
// connected, or the one that listens. False when the system cannot tell.
bool PeerUser(const QLocalSocket *aSocket, uid_t &aUid) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(int(aSocket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
    return false;
  aUid = credentials.uid;
  return true;
}

bool PeerIsSameUser(const QLocalSocket *aSocket) {
  uid_t uid = 0;
  return PeerUser(aSocket, uid) && uid == ::geteuid();
}

}  // namespace

TCustomApplicationInstance::TCustomApplicationInstance(const QString &aRuntimeFolder, const QString &aFallbackFolder)
    : fRuntimeFolder(aRuntimeFolder), fFallbackFolder(aFallbackFolder) {
  if (fRuntimeFolder.isEmpty())
    fRuntimeFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (fFallbackFolder.isEmpty()) {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty()) fFallbackFolder = cache + QStringLiteral("/zyq-instances");
  }
}

TCustomApplicationInstance::~TCustomApplicationInstance() { CloseHandles(); }

void TCustomApplicationInstance::CloseHandles() {
  if (fServer) {
    fServer->close();  // removes the socket file
    delete fServer;
    fServer = nullptr;
  }
  // The block file itself stays: another instance may hold it, and a new file under
  // the same name would not share its lock.
  if (FBlockHandle >= 0) {
    ::close(FBlockHandle);
    FBlockHandle = -1;
  }
}

bool TCustomApplicationInstance::LockMutex(int aFile) {
  // Holders keep it for a few system calls only; a holder that hangs (stopped by a
  // debugger, say) must not hang every later start.
  const auto deadline = std::chrono::steady_clock::now() + fSendTimeout;
  for (;;) {
    if (Flock(aFile, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline || EndRequested()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool TCustomApplicationInstance::WriteBlock(std::uint64_t aAppHandle, std::int32_t aCount) {
  char block[BlockSize];
  qToLittleEndian<quint64>(aAppHandle, block);
  qToLittleEndian<qint32>(aCount, block + 8);
  return PWriteAll(FBlockHandle, block, BlockSize, 0);
}

bool TCustomApplicationInstance::WriteAppHandle(std::uint64_t aAppHandle) {
  char handle[8];
  qToLittleEndian<quint64>(aAppHandle, handle);
  return PWriteAll(FBlockHandle, handle, 8, 0);
}

bool TCustomApplicationInstance::ReadBlock(std::uint64_t &aAppHandle, std::int32_t &aCount) const {
  aAppHandle = 0;
  aCount = 0;
  if (FBlockHandle < 0) return false;
  char block[BlockSize] = {};
  // A block shorter than its size (never fully written) reads as zeros.
  const off_t size = ::lseek(FBlockHandle, 0, SEEK_END);
  if (size >= BlockSize && !PReadAll(FBlockHandle, block, BlockSize, 0)) return false;
  aAppHandle = qFromLittleEndian<quint64>(block);
  aCount = qFromLittleEndian<qint32>(block + 8);
  return true;
}

QString TCustomApplicationInstance::SocketName(std::uint64_t aAppHandle) const {
  return QDir(fRuntimeFolder).filePath(fAppID + QLatin1Char('-') + QString::number(aAppHandle, 16) +
                                       QStringLiteral(".sock"));
}

void TCustomApplicationInstance::RemoveStaleSockets() {
  // Called while nobody holds the block: no instance runs, so every socket of ours in
  // the folder was left by one that crashed.
  const QDir folder(fRuntimeFolder);
  const QStringList names = folder.entryList({fAppID + QStringLiteral("-*.sock")}, QDir::System | QDir::Files);
  for (const QString &name : names) {
    const QString file = folder.filePath(name);
    struct stat st {};
    if (::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid())
      QFile::remove(file);
  }
}

bool TCustomApplicationInstance::UsePrivateFolder(QString &aWhy) {
  // The runtime folder cannot hold the block (absent, not ours, read-only): without a
  // block two instances would overwrite each other's connection list and desktop, so
  // the block goes into a folder of the user's own instead.
  if (fFallbackFolder.isEmpty() || fRuntimeFolder == fFallbackFolder) {
    aWhy = QStringLiteral("no folder of the user's own is known");
    return false;
  }
  if (!zyq::MakePrivateFolder(fFallbackFolder, &aWhy)) return false;
  fRuntimeFolder = fFallbackFolder;
  return true;
}

bool TCustomApplicationInstance::CanRun(const QString &aAppID, const QString &aCMDLine, int aMaxInstances) {
  CloseHandles();
  fLastError.clear();
  fAppID = aAppID;

  auto runUncontrolled = [this](const QString &why) {
    fLastError = why;
    CloseHandles();
    return true;
  };
  if (!ValidAppID(aAppID)) return runUncontrolled(QStringLiteral("The instance name is not a plain file name"));
  const QString lockName = aAppID + QStringLiteral(".lock");
  const QString blockName = aAppID + QStringLiteral(".instance");
  bool usable = !fRuntimeFolder.isEmpty();
  if (usable) {
    const OwnFile probe = OpenOwnFile(QDir(fRuntimeFolder).filePath(lockName), QStringLiteral("instance lock"));
    // Another user's lock in the user's own runtime folder is no reason to look
    // elsewhere: every start of this user would meet it, and an instance that took
    // another folder would not keep out one that finds the runtime folder clean again.
    if (probe.foreign) return runUncontrolled(probe.why);
    usable = probe.fd >= 0;
    if (usable) ::close(probe.fd);
  }
  if (!usable) {
    QString why;
    if (!UsePrivateFolder(why))
      return runUncontrolled(QStringLiteral("No private folder can hold the instance lock: %1").arg(why));
  }

  const QDir folder(fRuntimeFolder);
  const auto deadline = std::chrono::steady_clock::now() + fStartUpWait;
  for (;;) {
    const OwnFile lock = OpenOwnFile(folder.filePath(lockName), QStringLiteral("instance lock"));
    if (lock.foreign) return runUncontrolled(lock.why);
    if (lock.fd < 0)
      return runUncontrolled(QStringLiteral("Cannot open the instance lock in %1: %2").arg(fRuntimeFolder, lock.why));
    const int mutex = lock.fd;
    MutexGuard guard(mutex);
    if (!LockMutex(mutex)) {
      if (EndRequested()) return false;
      return runUncontrolled(QStringLiteral("The instance lock stays taken"));
    }

    const OwnFile block = OpenOwnFile(folder.filePath(blockName), QStringLiteral("instance block"));
    if (block.foreign) return runUncontrolled(block.why);
    if (block.fd < 0)
      return runUncontrolled(QStringLiteral("Cannot open the instance block in %1: %2").arg(fRuntimeFolder, block.why));
    FBlockHandle = block.fd;

    // Nobody holds the block: whatever it holds is left over from instances that have
    // all ended (a crash included), so this is a new block.
    if (Flock(FBlockHandle, LOCK_EX | LOCK_NB) == 0) {
      RemoveStaleSockets();
      const bool written = ::ftruncate(FBlockHandle, BlockSize) == 0 && WriteBlock(0, 1);
      // Others take the block only while holding the mutex, so nobody can slip in
      // between giving up the exclusive lock and taking the shared one.
      if (!written || Flock(FBlockHandle, LOCK_SH | LOCK_NB) != 0)
        return runUncontrolled(QStringLiteral("Cannot write the instance block: %1").arg(ErrnoText()));
      return true;
    }
    if (errno != EWOULDBLOCK || Flock(FBlockHandle, LOCK_SH | LOCK_NB) != 0)
      return runUncontrolled(QStringLiteral("Cannot lock the instance block: %1").arg(ErrnoText()));

    std::uint64_t handle = 0;
    std::int32_t count = 0;
    if (!ReadBlock(handle, count))
      return runUncontrolled(QStringLiteral("Cannot read the instance block: %1").arg(ErrnoText()));
    if (count < aMaxInstances) {
      if (!WriteBlock(0, count + 1))
        return runUncontrolled(QStringLiteral("Cannot write the instance block: %1").arg(ErrnoText()));
      return true;
    }
    // The hand-over may wait for the other instance; the mutex must not.
    guard.Release();
    if (handle != 0 || aCMDLine.isEmpty()) {
      fForeignListener.clear();
      NotifyRunningInstance(handle, aCMDLine);
      // What listens there is not this user's instance: nothing was handed over, and
      // nothing says that an instance of this user runs.
      if (!fForeignListener.isEmpty()) return runUncontrolled(fForeignListener);
      return false;
    }
    // The running instance is still starting: it listens only once its window is up.
    // Handing over now would reach nobody, so this start waits for it to listen, or
    // until it is asked to end itself.
    if (EndRequested()) return false;
    if (std::chrono::steady_clock::now() >= deadline) {
      fLastError = QStringLiteral("The running instance did not finish starting in time; \"%1\" was not handed over")
                       .arg(aCMDLine);
      return false;
    }
    // The block is let go meanwhile: should the starting instance end instead, this
    // start finds the block free and runs as the first.
    ::close(FBlockHandle);
    FBlockHandle = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TCustomApplicationInstance::SetAppHandle(TApplicationInstanceReceiver aReceiver) {
  if (FBlockHandle < 0) return false;
  const std::uint64_t handle = NextAppHandle();
  const QString name = SocketName(handle);

  auto server = std::make_unique<QLocalServer>();
  // Read and write for this user only; Qt binds in a private folder and moves the
  // socket into place, so it is never open to others even for a moment.
  server->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket of this name can only be left over from an ended process of ours.
  QLocalServer::removeServer(name);
  if (!server->listen(name)) {
    fLastError = QStringLiteral("Cannot listen on %1: %2").arg(name, server->errorString());
    return false;
  }

  const OwnFile lock =
      OpenOwnFile(QDir(fRuntimeFolder).filePath(fAppID + QStringLiteral(".lock")), QStringLiteral("instance lock"));
  MutexGuard guard(lock.fd);
  if (lock.fd < 0) {
    fLastError = QStringLiteral("Cannot publish this instance: %1").arg(lock.why);
    return false;
  }
  if (!LockMutex(lock.fd) || !WriteAppHandle(handle)) {
    fLastError = QStringLiteral("Cannot publish this instance: %1").arg(ErrnoText());
    return false;
  }

  if (fServer) {
    fServer->close();
    delete fServer;
  }
  fServer = server.release();
  fReceiver = std::move(aReceiver);
  connect(fServer, &QLocalServer::newConnection, this, &TCustomApplicationInstance::AcceptConnections);
  return true;
}

void TCustomApplicationInstance::AcceptConnections() {
  while (QLocalSocket *socket = fServer->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsSameUser(socket)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // A peer that connects and never finishes its record must not keep a socket
    // open for ever; the socket is the timer's context, so this dies with it.
    QTimer::singleShot(fSendTimeout, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadHandOver(socket); });
    if (socket->bytesAvailable() > 0) ReadHandOver(socket);
  }
}

void TCustomApplicationInstance::ReadHandOver(QLocalSocket *aSocket) {
  if (aSocket->property("zyqAnswered").toBool() || aSocket->bytesAvailable() < HeaderSize) return;
  char header[HeaderSize];
  aSocket->peek(header, HeaderSize);
  const quint32 size = qFromLittleEndian<quint32>(header + 8);
  if (size > MaxDataSize) {
    aSocket->abort();
    aSocket->deleteLater();
    return;
  }
  if (aSocket->bytesAvailable() < HeaderSize + qint64(size)) return;
  aSocket->read(HeaderSize);
  const QByteArray data = aSocket->read(size);
  aSocket->setProperty("zyqAnswered", true);

  // Exactly cbData bytes: a terminating 0 inside them ends the text, a missing one
  // ends it at the length, an odd last byte is no whole character.
  const auto *units = reinterpret_cast<const char16_t *>(data.constData());
  qsizetype length = data.size() / 2;
  QString text(length, Qt::Uninitialized);
  for (qsizetype i = 0; i < length; ++i) {
    const char16_t unit = qFromLittleEndian<quint16>(units + i);
    if (unit == 0) {
      length = i;
      break;
    }
    text[i] = QChar(unit);
  }
  text.truncate(length);

  const std::int32_t answer = fReceiver ? fReceiver(text) : 0;
  char reply[4];
  qToLittleEndian<qint32>(answer, reply);
  aSocket->write(reply, sizeof reply);
  aSocket->flush();
  aSocket->disconnectFromServer();
}

bool TCustomApplicationInstance::SendData(std::uint64_t aAppHandle, const QString &aCMDLine) {
  const auto deadline = std::chrono::steady_clock::now() + fSendTimeout;
  auto remaining = [deadline] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  };

  QByteArray data;
  data.reserve(HeaderSize + (aCMDLine.size() + 1) * 2);
  char header[HeaderSize];
  qToLittleEndian<quint64>(0, header);
  qToLittleEndian<quint32>(quint32((aCMDLine.size() + 1) * 2), header + 8);
  data.append(header, HeaderSize);
  for (const QChar c : aCMDLine) {
    char unit[2];
    qToLittleEndian<quint16>(c.unicode(), unit);
    data.append(unit, 2);
  }
  data.append(2, '\0');
  if (data.size() - HeaderSize > qint64(MaxDataSize)) return false;

  // Waits a short while at a time, so that an end request is heard meanwhile.
  const auto step = [&] { return std::min(remaining(), 100); };
  const auto goOn = [&] { return remaining() > 0 && !EndRequested(); };
  QLocalSocket socket;
  const QString name = SocketName(aAppHandle);
  socket.connectToServer(name);
  while (!socket.waitForConnected(step()))
    if (socket.state() == QLocalSocket::UnconnectedState || !goOn()) return false;
  // Only an instance of this user's own is told anything: a socket another user left
  // in the folder may well answer, and the start would end for nothing.
  uid_t listener = 0;
  const bool known = PeerUser(&socket, listener);
  if (!known || listener != ::geteuid()) {
    socket.abort();
    fForeignListener =
        known ? ForeignOwnerText(QStringLiteral("instance socket"), name, listener)
              : QStringLiteral("Who listens on the instance socket \"%1\" cannot be found out, so it is not used")
                    .arg(QDir::toNativeSeparators(name));
    fLastError = fForeignListener;
    return false;
  }
  socket.write(data);
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(step()) && (socket.state() != QLocalSocket::ConnectedState || !goOn()))
      return false;
  while (socket.bytesAvailable() < 4)
    if (!socket.waitForReadyRead(step()) && (socket.state() != QLocalSocket::ConnectedState || !goOn()))
      return false;
  return true;
}

void TSingleTrayApplicationInstance::NotifyRunningInstance(std::uint64_t aAppHandle, const QString &aCMDLine) {
  if (aCMDLine.isEmpty() || aAppHandle == 0) return;
  // Given up because this start is to end: there is nothing to complain about.
  if (!SendData(aAppHandle, aCMDLine) && !EndRequested())
    SetLastError(QStringLiteral("The running instance did not answer; \"%1\" was not handed over").arg(aCMDLine));
}
