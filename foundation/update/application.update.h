#pragma once
// The background thread that keeps the program up to date: one minute after it
// starts and then every six hours it reads the update service's control file and
// tells the main window when a newer release exists; on request it downloads the
// package, checks its signature, unpacks it next to the program (or into "update")
// and, for a self-update, puts the new program file in place of the old one.
//
// Nothing the service sends is trusted on its own: the package must carry a valid
// Ed25519 signature of the configured publisher key ("<package URL>.sig"), its stored
// name must be a plain file name, the program inside it must be newer than the
// running one (a signature proves who made a release, not that it is the newest, and
// the control file that announces it is signed by no one), the download stops at a
// size cap and is verified from the file without being read into memory, downloads
// go to private temporary files, and every failure is a failed check or a failed
// download; the thread itself goes on.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "threads/threads.h"
#include "update/application.update.ctrlfile.h"
#include "update/http.downloader.h"

namespace zyq::settings {
// The service's base address (scheme and host). The default lies on a reserved
// domain, so a program that was not configured contacts nobody.
inline constexpr const char *UpdateServiceAddress = "Update/ServiceAddress";
// The largest package the program downloads, in bytes: a longer answer is cut off
// there and refused.
inline constexpr const char *UpdateMaxPackageBytes = "Update/MaxPackageBytes";
}  // namespace zyq::settings

inline constexpr const char *kDefaultUpdateServiceAddress = "https://updates.example.invalid";
inline constexpr qint64 kDefaultUpdateMaxPackageBytes = qint64(256) << 20;

struct TzyqApplicationUpdateOptions {
  QString baseAddress;
  // Milliseconds of the wall clock.
  std::function<std::int64_t()> clock;
  // A new downloader whose answers may be at most `maxBodyBytes` long (0: no cap).
  std::function<std::unique_ptr<IzyqHttpDownloader>(qint64 maxBodyBytes)> downloaderFactory;
  QString tempFolder;
  QByteArray publicKey;  // raw 32 bytes
  qint64 maxPackageBytes = kDefaultUpdateMaxPackageBytes;
  std::chrono::milliseconds timerInterval{1000};
  // Settings and the real clock, downloader and temporary folder.
  static TzyqApplicationUpdateOptions FromSettings();
};

// What a forced check found, sent with WM_APPUPDATE_CHECKED so that the user who asked
// is told: a newer release, none, or why the service could not answer.
struct TzyqApplicationUpdateCheckResult : msg::Payload {
  bool Available = false;  // a newer release was found (its notice went before)
  QString Version;         // its version text, when the service gave one
  QString ErrorText;       // why the check failed, in plain words; empty when it did not
};

class TzyqApplicationUpdate : public TzyqThreadExt {
 public:
  // The receiver of the notices, shared with the owner, who may change it at any time.
  using UIHandle = std::shared_ptr<std::atomic<msg::WindowHandle>>;

  TzyqApplicationUpdate(QString aApplicationID, QString aApplicationFullPathFileName, UIHandle aApplicationUIHandle,
                        TzyqApplicationUpdateOptions aOptions = TzyqApplicationUpdateOptions::FromSettings());
  ~TzyqApplicationUpdate() override;

  bool HasDownload() const { return FHasDownload; }
  const QString &DownloadVersion() const { return FDownloadVersion; }
  bool RestartRequired() const { return FRestartRequired; }

  static constexpr std::int64_t kFirstCheckDelayMs = 60'000;
  static constexpr std::int64_t kCheckPeriodMs = 21'600'000;

 protected:
  void DoBeforeExecute() override;
  void DoAfterExecute() override;
  void DoTimer() override;
  bool ProcessMessage(msg::Message &m) override;

 private:
  void CheckForUpdate(bool aForce);
  // False with aWhy set when no release information could be read.
  bool DownloadControlFile(QString &aWhy);
  bool DownloadUpdate(QString &aErrorText);
  void InstallUpdate();
  bool ReplaceApplicationFile(const QString &aProgramFile, const QString &aNewFile);
  void Post(TzyqApplicationUpdateState aState) const;
  void PostAvailable() const;  // 1 or 2 by the release's mode, nothing for another mode

  std::int64_t FScheduleDt = 0;
  QString FApplicationID;
  QString FApplicationFullPathFileName;
  UIHandle FApplicationUIHandle;
  std::unique_ptr<TzyqApplicationUpdateControlFile> FCtrlFile;
  std::uint64_t FCurrentApplicationVersion = 0;
  QString FDownloadVersion;
  bool FHasDownload = false;
  bool FRestartRequired = false;
  QString FDefaultApplicationFolder;
  QString FDownloadedFilename;
  TzyqApplicationUpdateOptions FOptions;
};
