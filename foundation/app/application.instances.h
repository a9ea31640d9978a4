#pragma once
// Single-instance control: decides at start-up whether this process may run, and
// lets a later start hand its command text to the running instance.
//
// Every instance keeps a shared lock on one small block file in the user's runtime
// folder for its whole life; the kernel drops the lock when a process ends, also
// after a crash, so "no one holds the block" reliably means "no instance runs". A
// second lock file serialises the short read-modify-write of the block between
// starting instances.
//
// The block holds, little-endian, at offset 0 the running instance's receiver (0
// until it listens; then the number that names its local socket) and at offset 8 the
// instance count (signed 32-bit, only ever raised while the block lives).
//
// The hand-over travels over a local socket that only the same user can open (file
// permissions, and the peer's user id is checked on accept): the copy-data record
// (dwData as 8 bytes, cbData as 4 bytes, then cbData bytes of UTF-16LE text with its
// terminating 0), answered by a 32-bit number. The receiver reads the text by its
// length and never relies on the terminator.
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// What the running instance does with a handed-over text: runs on the thread that
// called SetAppHandle (the user-interface thread), and its result is the answer
// sent back to the other instance.
using TApplicationInstanceReceiver = std::function<std::int32_t(const QString &aData)>;

class TCustomApplicationInstance : public QObject {
  Q_OBJECT
 public:
  // The folder of the block, lock and socket files: aRuntimeFolder, or the user's
  // runtime folder (XDG_RUNTIME_DIR) when empty. When no block can be made there,
  // aFallbackFolder (made private to the user; "zyq-instances" in the user's cache
  // folder when empty) takes its place.
  explicit TCustomApplicationInstance(const QString &aRuntimeFolder = QString(),
                                      const QString &aFallbackFolder = QString());
  ~TCustomApplicationInstance() override;
  TCustomApplicationInstance(const TCustomApplicationInstance &) = delete;
  TCustomApplicationInstance &operator=(const TCustomApplicationInstance &) = delete;

  // True when this process may run: it is the first, or fewer than aMaxInstances
  // run. Otherwise the running instance is handed aCMDLine (NotifyRunningInstance)
  // and the answer is False. The block stays held until destruction in both cases.
  //
  // A running instance that is still starting (it has not called SetAppHandle yet)
  // is waited for, up to StartUpWait: the text is handed over once it listens, and
  // should it end instead, this process runs as the first. When it does not listen
  // in time the answer is False and LastError() says that nothing was handed over.
  //
  // A block that cannot be made in the runtime folder is made in the fallback folder,
  // never through a link or in a folder of another user. When no block can be made at
  // all (no folder, no permission) the answer is True and LastError() says why, for
  // the caller to tell the user: a program that refuses to start because of its lock
  // file is worse than one that may run twice. The same holds when a lock, block or
  // listening socket found there is not this user's own: it is not used.
  bool CanRun(const QString &aAppID, const QString &aCMDLine, int aMaxInstances);

  // Starts listening for hand-overs and publishes this instance in the block, so a
  // later start can reach it. Meant for the instance CanRun let run; without a block
  // it does nothing. False when the socket cannot be opened (the block then keeps 0,
  // and later starts deliver nothing).
  bool SetAppHandle(TApplicationInstanceReceiver aReceiver);

  // Sends aCMDLine to the instance published as aAppHandle and waits (bounded by
  // SendTimeout) for its answer. False when nothing listens there or no answer came,
  // and when the listener is not of this user (nothing is sent to it then).
  bool SendData(std::uint64_t aAppHandle, const QString &aCMDLine);

  const QString &RuntimeFolder() const { return fRuntimeFolder; }
  const QString &LastError() const { return fLastError; }
  bool HasBlock() const { return FBlockHandle >= 0; }

  // Gives up this instance's place once it is ending (its window gone, its threads
  // still stopping): a later start no longer finds it running and starts normally,
  // rather than handing over to a window that is gone and ending without one.
  void Withdraw() { CloseHandles(); }

  // How long a hand-over may take on either side.
  void SetSendTimeout(std::chrono::milliseconds aTimeout) { fSendTimeout = aTimeout; }
  // How long a later start waits for a starting instance to listen. A start-up can
  // hold a message box (a damaged settings file, say) until the user answers it.
  void SetStartUpWait(std::chrono::milliseconds aWait) { fStartUpWait = aWait; }
  // Asked again and again while CanRun waits (for the other instance to start, or to
  // answer): once it says true, CanRun gives up at once and answers False, handing
  // nothing over. Called on the thread of CanRun; it must not block.
  void SetEndRequested(std::function<bool()> aEndRequested) { fEndRequested = std::move(aEndRequested); }

  // The block's two values as they are now; false without a block. For tests and
  // diagnostics.
  bool ReadBlock(std::uint64_t &aAppHandle, std::int32_t &aCount) const;

  // The socket a published instance listens on.
  QString SocketName(std::uint64_t aAppHandle) const;

  static constexpr std::uint32_t MaxDataSize = 64 * 1024;

 protected:
  // Hands aCMDLine to the running instance whose receiver was read from the block.
  virtual void NotifyRunningInstance(std::uint64_t aAppHandle, const QString &aCMDLine) = 0;
  void SetLastError(const QString &aText) { fLastError = aText; }
  bool EndRequested() const { return fEndRequested && fEndRequested(); }

 private:
  void CloseHandles();
  void RemoveStaleSockets();
  bool UsePrivateFolder(QString &aWhy);
  bool LockMutex(int aFile);
  bool WriteBlock(std::uint64_t aAppHandle, std::int32_t aCount);
  bool WriteAppHandle(std::uint64_t aAppHandle);
  void AcceptConnections();
  void ReadHandOver(QLocalSocket *aSocket);

  QString fRuntimeFolder;
  QString fFallbackFolder;
  QString fAppID;
  QString fLastError;
  int FBlockHandle = -1;  // the block file, locked shared while it is open
  std::chrono::milliseconds fSendTimeout{5000};
  std::chrono::milliseconds fStartUpWait{60000};
  QLocalServer *fServer = nullptr;
  TApplicationInstanceReceiver fReceiver;
  std::function<bool()> fEndRequested;
  QString fForeignListener;  // why the listener a hand-over reached was not told
};

class TSingleTrayApplicationInstance : public TCustomApplicationInstance {
  Q_OBJECT
 public:
  using TCustomApplicationInstance::TCustomApplicationInstance;

 protected:
  // An empty text sends nothing; a receiver of 0 (not listening yet) gets nothing.
  void NotifyRunningInstance(std::uint64_t aAppHandle, const QString &aCMDLine) override;
};
