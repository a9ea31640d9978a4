#pragma once
// Downloads over HTTP(S) into a stream or a file, with progress notices to a window.
#include <QString>

#include <cstdint>
#include <memory>

#include "messaging/msg.h"

class QIODevice;

// Posted to the window with wParam = the file id and lParam = 0..100 (percent of the
// body), 201 (status 200, the body follows), 202 (body complete), 400 (another
// status) or 401 (no status). Only when both the window and the file id are not 0.
inline constexpr std::uint32_t WM_DOWNLOAD_PROGRESS = 0x81A0;

class IzyqHttpDownloader {
 public:
  virtual ~IzyqHttpDownloader() = default;
  // True only when the whole body of a "200" answer was received. The file is created
  // (or emptied) first and left in place when the download fails.
  virtual bool DownloadFile(const QString &aSourceRemoteFilename, const QString &aDestinationLocalFileName,
                            std::uint64_t aFileID, msg::WindowHandle aUIHandle) = 0;
  virtual bool DownloadFile(const QString &aSourceRemoteFilename, QIODevice &aStream, std::uint64_t aFileID,
                            msg::WindowHandle aUIHandle) = 0;
  // Why the last transfer failed, in words a user can read ("" after a success or
  // when the downloader cannot tell).
  virtual QString LastError() const { return {}; }
};
