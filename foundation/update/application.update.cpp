/*
 * Checks for, downloads and installs program updates on a worker thread driven by timer ticks and
 * window messages. CheckForUpdate reads the service's JSON control file into FCtrlFile and tells
 * the window whether a newer release exists. DownloadUpdate then fetches the package to a
 * temporary file and checks its detached Ed25519 signature. InstallUpdate unpacks it, refuses a
 * program that is not newer, and for a self-update swaps the program file. FCtrlFile,
 * FDownloadedFilename and FRestartRequired carry state from one step to the next, so the order of
 * calls is check, then download, then install.
 */
#include "update/application.update.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QUrl>

#include "app/app.settings.h"
#include "app/application.version.h"
#include "security/obfuscators.h"
#include "security/signatures.h"
#include "serializers/serializers.h"
#include "update/application.zcompress.h"
#include "update/http.downloader.INET.h"

namespace {

constexpr std::uint64_t kControlFileID = 1000;
constexpr std::uint64_t kPackageFileID = 1001;
constexpr qint64 kMaxControlFileBytes = 1 << 20;
constexpr qint64 kMaxSignatureBytes = 4096;

class EzyqUpdateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  explicit EzyqUpdateError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// The signature file holds the 64 bytes, raw or as Base64 text.
QByteArray SignatureBytes(const QByteArray &body) {
  // A 64-byte body is taken as the raw signature; 64 bytes in Base64 are 88 characters, so the two
  // forms never share a length.
  if (body.size() == 64) return body;
  const auto decoded = QByteArray::fromBase64Encoding(body.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  // A decoding error or a decoded length other than 64 gives an empty array, and that empty array
  // is what the verifier is handed.
  return decoded && decoded.decoded.size() == 64 ? decoded.decoded : QByteArray();
}

// Ed25519 takes the whole message at once; the package is handed to it mapped from
// its file, so a large one is paged in by the system rather than copied into memory.
bool VerifyPackage(const QString &aFileName, const QByteArray &aSignature, const QByteArray &aPublicKey) {
  QFile package(aFileName);
  if (!package.open(QIODevice::ReadOnly)) throw EzyqUpdateError(QStringLiteral("Cannot read the package"));
  const qint64 size = package.size();
  // An empty package is verified as an empty message without being mapped.
  if (size == 0) return VerifyEd25519(QByteArray(), aSignature, aPublicKey);
  uchar *mapped = package.map(0, size);
  if (!mapped) throw EzyqUpdateError(QStringLiteral("Cannot read the package: ") + package.errorString());
  const bool valid =
      VerifyEd25519(QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), qsizetype(size)), aSignature,
                    aPublicKey);
  package.unmap(mapped);
  return valid;
}

// The version of the program a package brought, as a number to compare.
std::uint64_t FileVersionNumber(const QString &aFileName) {
  std::uint16_t major = 0, minor = 0, release = 0, build = 0;
  GetFileVersion(aFileName, major, minor, release, build);
  // Packs the four version parts into one integer through VersionToInt64, so that two versions
  // compare as plain numbers.
  return static_cast<std::uint64_t>(VersionToInt64(major, minor, release, build));
}

}  // namespace

// Unset settings fall back to the placeholder address and the default package cap. An unset
// signing key leaves publicKey empty, and DownloadUpdate then refuses every package.
TzyqApplicationUpdateOptions TzyqApplicationUpdateOptions::FromSettings() {
  TzyqApplicationUpdateOptions o;
  o.baseAddress = zyq::ReadSetting(QString::fromLatin1(zyq::settings::UpdateServiceAddress),
                                   QString::fromLatin1(kDefaultUpdateServiceAddress))
                      .toString();
  o.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
  o.downloaderFactory = [](qint64 maxBodyBytes) -> std::unique_ptr<IzyqHttpDownloader> {
    TzyqHttpDownloaderOptions options = TzyqHttpDownloaderOptions::FromSettings();
    options.maxBodyBytes = maxBodyBytes;
    return std::make_unique<TzyqHttpDownloaderINET>(options);
  };
  o.tempFolder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
  o.publicKey = QByteArray::fromHex(
      zyq::ReadSetting(QString::fromLatin1(zyq::settings::UpdateSigningPublicKey), QString()).toString().toLatin1());
  bool capRead = false;
  const qint64 cap = zyq::ReadSetting(QString::fromLatin1(zyq::settings::UpdateMaxPackageBytes),
                                      kDefaultUpdateMaxPackageBytes)
                         .toLongLong(&capRead);
  // The cap is kept only when the setting reads as a positive number; text such as "abc", or 0,
  // leaves the 256 MiB default.
  if (capRead && cap > 0) o.maxPackageBytes = cap;
  return o;
}

// A null UI handle is replaced by a shared atomic holding 0, so Post can always load it; 0 means
// there is no window, and notices are dropped.
TzyqApplicationUpdate::TzyqApplicationUpdate(QString aApplicationID, QString aApplicationFullPathFileName,
                                             UIHandle aApplicationUIHandle, TzyqApplicationUpdateOptions aOptions)
    : FApplicationID(std::move(aApplicationID)),
      FApplicationFullPathFileName(std::move(aApplicationFullPathFileName)),
      FApplicationUIHandle(aApplicationUIHandle ? std::move(aApplicationUIHandle)
                                                : std::make_shared<std::atomic<msg::WindowHandle>>(0)),
      FOptions(std::move(aOptions)) {
  if (!FOptions.clock) FOptions.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
  fTimerInterval = FOptions.timerInterval;
  // When the program file is missing, the running version stays 0, so any release with a positive
  // version counts as newer.
  if (QFileInfo::exists(FApplicationFullPathFileName)) {
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
    GetFileVersion(FApplicationFullPathFileName, major, minor, release, build);
    FCurrentApplicationVersion = static_cast<std::uint64_t>(VersionToInt64(major, minor, release, build));
  }
  // The folder ends with '/', which lets InstallUpdate append "update" directly.
  FDefaultApplicationFolder = QFileInfo(FApplicationFullPathFileName).absolutePath() + u'/';
}

TzyqApplicationUpdate::~TzyqApplicationUpdate() = default;

void TzyqApplicationUpdate::DoBeforeExecute() {
  TzyqThreadExt::DoBeforeExecute();
  FCtrlFile.reset();
  // The first scheduled check comes kFirstCheckDelayMs (one minute) after the thread starts.
  FScheduleDt = FOptions.clock() + kFirstCheckDelayMs;
}

void TzyqApplicationUpdate::DoAfterExecute() {
  FCtrlFile.reset();
  TzyqThreadExt::DoAfterExecute();
}

void TzyqApplicationUpdate::DoTimer() {
  TzyqThreadExt::DoTimer();
  // Runs on every timer tick but returns at once until FScheduleDt has passed.
  CheckForUpdate(false);
}

bool TzyqApplicationUpdate::ProcessMessage(msg::Message &m) {
  TzyqThreadExt::ProcessMessage(m);
  // Only messages with handle 0 are update commands; any other message is left to the base class.
  if (m.handle != 0) return false;
  QString error;
  // Once the program file has been replaced, a second install would move the new
  // file over the only copy of the old one: wait for the restart instead.
  const bool replaced = FRestartRequired;
  switch (m.msg) {
    case WM_APPUPDATE_CHECK: CheckForUpdate(m.lParam == 1); return true;
    case WM_APPUPDATE_DOWNLOAD:
      if (!replaced) DownloadUpdate(error);
      return true;
    case WM_APPUPDATE_INSTALL:
      if (!replaced) InstallUpdate();
      return true;
    case WM_APPUPDATE_DOWNLOADINSTALL:
      // Installs only when the download succeeded and its signature verified.
      if (!replaced && DownloadUpdate(error)) InstallUpdate();
      return true;
    default: return false;
  }
}

void TzyqApplicationUpdate::Post(TzyqApplicationUpdateState aState) const {
  const msg::WindowHandle window = FApplicationUIHandle->load();
  // With no window to notify, the state is dropped, not queued.
  if (window != 0) msg::post_window(window, WM_APPUPDATE_STATE, 0, aState);
}

void TzyqApplicationUpdate::PostAvailable() const {
  if (!FCtrlFile) return;
  // Modes other than umOptional and umRequired post nothing.
  if (FCtrlFile->FUpdateMode == umOptional)
    Post(ausAvailable);
  else if (FCtrlFile->FUpdateMode == umRequired)
    Post(ausAvailableCritical);
}

namespace {

// Whether an update service address is the reserved placeholder that contacts nobody
// (a host under ".invalid", which never resolves).
bool IsPlaceholderUpdateAddress(const QString &aBaseAddress) {
  // For the default address, the host "updates.example.invalid" ends with ".invalid", so the check
  // is true.
  const QString host = QUrl(aBaseAddress).host().toLower();
  return host == u"invalid" || host.endsWith(QStringLiteral(".invalid"));
}

QString UnreadableReleaseInformation() {
  return QStringLiteral("The update service sent release information that cannot be read.");
}

}  // namespace

void TzyqApplicationUpdate::CheckForUpdate(bool aForce) {
  // A forced check skips the schedule; an unforced one waits until the clock is past FScheduleDt.
  if (!aForce && FOptions.clock() <= FScheduleDt) return;
  auto result = std::make_unique<TzyqApplicationUpdateCheckResult>();
  bool read = false;
  try {
    if (DownloadControlFile(result->ErrorText)) {
      read = true;
      if (FCtrlFile->FFileVersionInt > FCurrentApplicationVersion) {
        FHasDownload = true;
        const QString text = FCtrlFile->FFileVersionStr;
        // The version text is cut at its first blank: "2.1.0 beta" gives "2.1.0". Text with no
        // blank leaves FDownloadVersion empty, and the result then reports the whole text,
        // trimmed.
        const qsizetype blank = text.indexOf(u' ');
        FDownloadVersion = blank < 0 ? QString() : text.left(blank);
        result->Available = true;
        result->Version = FDownloadVersion.isEmpty() ? text.trimmed() : FDownloadVersion;
        PostAvailable();
      } else if (aForce) {
        Post(ausNotAvailable);
      }
    }
  } catch (const std::exception &e) {
    // A control file that does not read is a failed check, never the thread's end.
    FCtrlFile.reset();
    qWarning("update check failed: %s", e.what());
    result->ErrorText = UnreadableReleaseInformation();
  }
  // Every check, whether it succeeded, failed or was forced, pushes the next timed one six hours
  // (kCheckPeriodMs) ahead.
  FScheduleDt = FOptions.clock() + kCheckPeriodMs;
  if (aForce) {
    const msg::WindowHandle window = FApplicationUIHandle->load();
    // The result goes with the message; lParam is 1 whenever the control file was read, even when
    // nothing newer was found.
    if (window != 0) msg::post_window(window, WM_APPUPDATE_CHECKED, 0, read ? 1 : 0, std::move(result));
  }
}

bool TzyqApplicationUpdate::DownloadControlFile(QString &aWhy) {
  // The old release is dropped first, so a failed read never leaves an earlier control file in
  // place.
  FCtrlFile.reset();
  aWhy.clear();
  // The placeholder contacts nobody, so nobody is asked.
  if (IsPlaceholderUpdateAddress(FOptions.baseAddress)) {
    aWhy = QStringLiteral("No update service is set up for this program, so there is nothing to ask for a new "
                          "version. An administrator can name one as ServiceAddress in the [Update] section of "
                          "%1.")
               .arg(QDir::toNativeSeparators(zyq::SettingsFileName()));
    return false;
  }
  QByteArray body;
  {
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    // The control file may be at most 1 MiB (kMaxControlFileBytes); a longer answer makes the
    // download fail.
    auto downloader = FOptions.downloaderFactory(kMaxControlFileBytes);
    if (!downloader->DownloadFile(FOptions.baseAddress + QStringLiteral("/downloads/ucfiles/") + FApplicationID,
                                  buffer, kControlFileID, 0)) {
      const QString detail = downloader->LastError();
      aWhy = QStringLiteral("The update service at %1 could not be reached").arg(FOptions.baseAddress) +
             (detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(": %1.").arg(detail));
      return false;
    }
  }
  const QString unreadable = UnreadableReleaseInformation();
  QStringDecoder ansi("windows-1252");
  // The body is read as Windows-1252, or Latin-1 when that codec is unavailable, and re-encoded as
  // UTF-8 for the parser.
  const QString text = ansi.isValid() ? ansi.decode(body) : QString::fromLatin1(body);
  QJsonValue json;
  try {
    json = zyq::serializers::ParseJSON(text.toUtf8());
  } catch (const EzyqSerializerError &) {
    aWhy = unreadable;
    return false;  // no JSON: nothing to read
  }
  if (!json.isObject()) throw EzyqUpdateError(QStringLiteral("The control file is not a JSON object"));
  FCtrlFile = zyq::serializers::JSONToObject<TzyqApplicationUpdateControlFile>(json);
  // A control file without a FileName counts as unreadable, because DownloadUpdate could not name
  // a package.
  if (FCtrlFile && !FCtrlFile->FFileName.isEmpty()) return true;
  aWhy = unreadable;
  return false;
}

bool TzyqApplicationUpdate::DownloadUpdate(QString &aErrorText) {
  aErrorText.clear();
  // A previous download's name is cleared first, so InstallUpdate never picks up a stale file
  // after this call fails.
  FDownloadedFilename.clear();
  Post(ausDownloading);
  bool ok = false;
  try {
    if (!FCtrlFile || FCtrlFile->FFileName.isEmpty()) throw EzyqUpdateError(QStringLiteral("No release is known"));
    const QString name = DeobfuscateHexText(FCtrlFile->FFileName);
    // The name must be plain both alone and with ".dat", so the URL and the saved file cannot
    // leave their folder.
    if (!IsPlainFileName(name + QStringLiteral(".dat")) || !IsPlainFileName(name))
      throw EzyqUpdateError(QStringLiteral("The package name is not a plain file name"));
    QString address = DeobfuscateHexText(FCtrlFile->FUpdateAddress);
    if (address == u"@default") address = FOptions.baseAddress + QStringLiteral("/downloads/ucfiles/ucdata/");
    // Only the package name is percent-encoded: "pkg 1" becomes "pkg%201.dat" and is appended to
    // the address as it stands.
    const QString url = address + QString::fromLatin1(QUrl::toPercentEncoding(name + QStringLiteral(".dat")));

    QTemporaryFile file(QDir(FOptions.tempFolder).filePath(QStringLiteral("zyq-update-XXXXXX.dat")));
    // The file must outlive this object for the signature check and for InstallUpdate; on failure
    // it is removed explicitly below.
    file.setAutoRemove(false);
    if (!file.open()) throw EzyqUpdateError(QStringLiteral("Cannot create a temporary file: ") + file.errorString());
    // The name is recorded before the download starts, so a partial file is also removed when
    // anything later fails.
    FDownloadedFilename = file.fileName();
    // The cap holds whatever length the server announces: a longer answer is cut off
    // there, and so never fills the disk.
    if (!FOptions.downloaderFactory(FOptions.maxPackageBytes)
             ->DownloadFile(url, file, kPackageFileID, FApplicationUIHandle->load()))
      throw EzyqUpdateError(QStringLiteral("The package could not be downloaded"));
    // Closed before verifying, so VerifyPackage reads the complete, flushed file.
    file.close();

    // The package counts only when its publisher signed it.
    if (FOptions.publicKey.size() != 32)
      throw EzyqUpdateError(QStringLiteral("No publisher key is set, so no package can be trusted"));
    QByteArray signatureBody;
    {
      QBuffer buffer(&signatureBody);
      buffer.open(QIODevice::WriteOnly);
      // The signature lives at the package URL plus ".sig" and may be at most 4096 bytes.
      if (!FOptions.downloaderFactory(kMaxSignatureBytes)->DownloadFile(url + QStringLiteral(".sig"), buffer, 0, 0))
        throw EzyqUpdateError(QStringLiteral("The package's signature could not be downloaded"));
    }
    if (!VerifyPackage(FDownloadedFilename, SignatureBytes(signatureBody), FOptions.publicKey))
      throw EzyqUpdateError(QStringLiteral("The package's signature is not valid"));
    // Success also requires that the package file still exists after verification.
    ok = QFileInfo::exists(FDownloadedFilename);
  } catch (const std::exception &e) {
    aErrorText = QString::fromUtf8(e.what());
    qWarning("update download failed: %s", e.what());
    ok = false;
  }
  if (!ok && !FDownloadedFilename.isEmpty()) {
    QFile::remove(FDownloadedFilename);
    FDownloadedFilename.clear();
  }
  // Posted on failure as well, so the window always leaves the downloading state.
  Post(ausDownloaded);
  return ok;
}

void TzyqApplicationUpdate::InstallUpdate() {
  // Needs a downloaded file that still exists and a known release; otherwise nothing happens and
  // no state is posted.
  if (FDownloadedFilename.isEmpty() || !QFileInfo::exists(FDownloadedFilename) || !FCtrlFile) return;
  Post(ausCopying);
  QString unpacked;
  try {
    QString folder;
    // Update types other than uatSelf and uatDownloadToFolder leave the folder empty, so nothing
    // is unpacked and the downloaded file stays.
    if (FCtrlFile->FUpdateType == uatSelf) {
      folder = FDefaultApplicationFolder;
    } else if (FCtrlFile->FUpdateType == uatDownloadToFolder) {
      folder = FDefaultApplicationFolder + QStringLiteral("update");
      if (!QDir().mkpath(folder)) throw EzyqUpdateError(QStringLiteral("Cannot create ") + folder);
    }
    if (FCtrlFile->FPackageType == uptZLIB && !folder.isEmpty()) {
      TzyqApplicationZDecompress unpacker;
      unpacker.SetSingleZDecompress_DestinationFolder(folder);
      // A false return (another magic or kind) leaves nothing unpacked and keeps the downloaded
      // file.
      if (unpacker.DecompressZ(FDownloadedFilename)) {
        unpacked = unpacker.SingleZDecompress_DecompressFileName();
        // An older release the publisher once signed, announced as newer, would undo
        // the fixes made since: only a newer program than the running one is kept.
        const std::uint64_t version = FileVersionNumber(unpacked);
        // A package whose program carries the running version or an older one is refused; both
        // versions appear in hexadecimal in the message.
        if (version <= FCurrentApplicationVersion)
          throw EzyqUpdateError(QStringLiteral("The package holds version %1, which is not newer than the running %2")
                                    .arg(version, 0, 16)
                                    .arg(FCurrentApplicationVersion, 0, 16));
        // The package is removed only after its content has been accepted.
        QFile::remove(FDownloadedFilename);
      }
    }
    Post(ausCopied);
    // For uatDownloadToFolder, the unpacked file simply stays in the "update" folder.
    if (FCtrlFile->FUpdateType == uatSelf && !unpacked.isEmpty()) {
      if (!ReplaceApplicationFile(FApplicationFullPathFileName, unpacked))
        throw EzyqUpdateError(QStringLiteral("The program file could not be replaced"));
      Post(ausRestart);
      // From here on, ProcessMessage ignores download and install requests until the program
      // restarts.
      FRestartRequired = true;
    }
  } catch (const std::exception &e) {
    // The release is still there to be tried again; nothing half-done stays behind.
    qWarning("update install failed: %s", e.what());
    // Once the program has been replaced, the unpacked file has become the program, so it must not
    // be removed.
    if (!unpacked.isEmpty() && !FRestartRequired) QFile::remove(unpacked);
    QFile::remove(FDownloadedFilename);
    FDownloadedFilename.clear();
    // Announces the release again so the user can retry the update.
    PostAvailable();
  }
}

bool TzyqApplicationUpdate::ReplaceApplicationFile(const QString &aProgramFile, const QString &aNewFile) {
  const QString old = aProgramFile + QStringLiteral(".old");
  // A leftover ".old" from an earlier swap must go first, or the rename of the program onto it
  // could fail.
  if (QFileInfo::exists(old) && !QFile::remove(old)) return false;
  // An unpacked file has no execute permission; the new program takes the old one's.
  if (QFileInfo::exists(aProgramFile)) QFile::setPermissions(aNewFile, QFile::permissions(aProgramFile));
  // The program is moved aside, for example "app" to "app.old", before the new file takes its
  // name.
  if (!QFile::rename(aProgramFile, old)) return false;
  if (!QFile::rename(aNewFile, aProgramFile)) {
    QFile::rename(old, aProgramFile);  // the program stays as it was
    return false;
  }
  // The result is true only if a file exists under the program's name afterwards.
  return QFileInfo::exists(aProgramFile);
}
