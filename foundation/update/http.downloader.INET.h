#pragma once
// The downloader on libcurl. Only the allowed protocols are used, for the first
// request and for every redirect ("https" unless a setting says otherwise), and
// certificates are always verified: against the system's store, or against the
// certificate file a setting names. A server that stops sending is given up after a
// while, and a body can be capped.
#include <QString>

#include <stdexcept>

#include "update/http.downloader.h"

namespace zyq::settings {
inline constexpr const char *UpdateAllowedProtocols = "Update/AllowedProtocols";  // curl's list, "https"
inline constexpr const char *UpdateCertificateFile = "Update/CertificateFile";    // PEM; empty: system store
inline constexpr const char *UpdateStallSeconds = "Update/StallSeconds";
}  // namespace zyq::settings

class EzyqHttpDownloaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TzyqHttpDownloaderOptions {
  QString allowedProtocols = QStringLiteral("https");
  QString certificateFile;
  long connectTimeoutSeconds = 30;
  long stallSeconds = 60;   // under one byte a second for this long ends the download
  qint64 maxBodyBytes = 0;  // 0: no cap
  static TzyqHttpDownloaderOptions FromSettings();
};

class TzyqHttpDownloaderINET : public IzyqHttpDownloader {
 public:
  explicit TzyqHttpDownloaderINET(TzyqHttpDownloaderOptions aOptions = TzyqHttpDownloaderOptions::FromSettings());
  ~TzyqHttpDownloaderINET() override;
  TzyqHttpDownloaderINET(const TzyqHttpDownloaderINET &) = delete;
  TzyqHttpDownloaderINET &operator=(const TzyqHttpDownloaderINET &) = delete;

  bool Active() const { return hInet != nullptr; }
  void SetActive(bool aValue);

  bool DownloadFile(const QString &aSourceRemoteFilename, const QString &aDestinationLocalFileName,
                    std::uint64_t aFileID, msg::WindowHandle aUIHandle) override;
  // EzyqHttpDownloaderError when the stream refuses the data.
  bool DownloadFile(const QString &aSourceRemoteFilename, QIODevice &aStream, std::uint64_t aFileID,
                    msg::WindowHandle aUIHandle) override;

  QString LastError() const override { return fLastError; }

 private:
  void *hInet = nullptr;  // the curl session
  TzyqHttpDownloaderOptions fOptions;
  QString fLastError;
};

// Process-wide set-up of libcurl; call once before any thread downloads.
void zyqHttpGlobalInit();
