/*
 * Downloads one URL into a QIODevice, or into a file opened for it, through a single libcurl easy
 * handle that is created lazily and reused from call to call. DownloadFile resets the handle and
 * fills a stack Transfer with the stream, byte cap and progress target. It sets the curl options
 * and runs curl_easy_perform. During the transfer, curl hands each body chunk to WriteBody, which
 * settles the HTTP status once through Transfer::HandleStatus, enforces the cap, writes the chunk
 * and posts percent notices. Afterwards DownloadFile turns curl's result and the Transfer flags
 * into a return value, an exception for a failed write, or a LastError text.
 */
#include "update/http.downloader.INET.h"

#include <QFile>
#include <QIODevice>

#include <curl/curl.h>

#include <mutex>

#include "app/app.settings.h"

namespace {

// Per-call state shared between DownloadFile and WriteBody through CURLOPT_WRITEDATA; it lives on
// DownloadFile's stack, so it is valid only during curl_easy_perform and the checks that follow
// it.
struct Transfer {
  QIODevice *stream = nullptr;
  std::uint64_t fileID = 0;
  msg::WindowHandle window = 0;
  CURL *curl = nullptr;
  qint64 maxBytes = 0;
  // Makes HandleStatus act at most once per transfer, whether it is first called from the first
  // body chunk or from DownloadFile after a body that had no bytes.
  bool statusHandled = false;
  bool statusOk = false;
  qint64 length = 0;
  qint64 received = 0;
  // Starts at 0, so chunks that bring the total to under 1% post nothing; only a change of percent
  // is posted.
  int lastPercent = 0;
  int percent = 0;
  bool writeFailed = false;
  bool tooLong = false;

  void Post(std::int64_t code) const {
    if (window != 0 && fileID != 0) msg::post_window(window, WM_DOWNLOAD_PROGRESS, fileID, code);
  }

  // Called once the final answer's status is known (first body bytes, or the end).
  void HandleStatus() {
    if (statusHandled) return;
    statusHandled = true;
    long code = 0;
    // A code of 0 means curl recorded no HTTP answer at all, which is reported as 401 rather than
    // 400.
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code == 0) {
      Post(401);
      return;
    }
    if (code != 200) {
      Post(400);
      return;
    }
    statusOk = true;
    Post(201);
    // length stays 0 when curl reports -1 (no Content-Length) or the server announces 0; then no
    // percent is posted and the final length check is skipped.
    curl_off_t cl = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &cl) == CURLE_OK && cl > 0) length = cl;
  }
};

size_t WriteBody(char *data, size_t size, size_t count, void *user) {
  auto *t = static_cast<Transfer *>(user);
  const size_t bytes = size * count;
  t->HandleStatus();
  // Returning anything other than the byte count makes curl end the transfer with
  // CURLE_WRITE_ERROR; DownloadFile reads the flags to tell which refusal it was.
  if (!t->statusOk) return 0;  // nothing of an error page is written
  // An answer announced as longer than allowed is refused before any of it is kept;
  // one that does not say, or says less, is cut off where it passes the cap.
  if (t->maxBytes > 0 && (t->length > t->maxBytes || t->received + qint64(bytes) > t->maxBytes)) {
    // Example: maxBytes 1000, received 900, a 200-byte chunk gives 1100 > 1000, so the stream
    // keeps the 900 bytes and none of this chunk.
    t->tooLong = true;
    return 0;
  }
  if (t->stream->write(data, qint64(bytes)) != qint64(bytes)) {
    t->writeFailed = true;
    return 0;
  }
  t->received += qint64(bytes);
  if (t->length > 0) {  // without a length there is no percent to give
    // Example: length 2000, received 500 gives 25; the min keeps a body longer than announced from
    // posting more than 100.
    t->percent = int(std::min<qint64>(100, t->received * 100 / t->length));
    if (t->percent != t->lastPercent) {
      t->Post(t->percent);
      t->lastPercent = t->percent;
    }
  }
  return bytes;
}

}  // namespace

void zyqHttpGlobalInit() {
  static std::once_flag once;
  // call_once lets every downloader constructor call this from any thread while libcurl is set up
  // only on the first call.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TzyqHttpDownloaderOptions TzyqHttpDownloaderOptions::FromSettings() {
  TzyqHttpDownloaderOptions o;
  o.allowedProtocols =
      zyq::ReadSetting(QString::fromLatin1(zyq::settings::UpdateAllowedProtocols), o.allowedProtocols).toString();
  o.certificateFile =
      zyq::ReadSetting(QString::fromLatin1(zyq::settings::UpdateCertificateFile), QString()).toString();
  o.stallSeconds = zyq::ReadSetting(QString::fromLatin1(zyq::settings::UpdateStallSeconds), 60).toInt();
  // A missing, non-numeric or non-positive setting (toInt gives 0 for a non-number) falls back to
  // 60 seconds.
  if (o.stallSeconds < 1) o.stallSeconds = 60;
  return o;
}

TzyqHttpDownloaderINET::TzyqHttpDownloaderINET(TzyqHttpDownloaderOptions aOptions) : fOptions(std::move(aOptions)) {
  zyqHttpGlobalInit();
}

TzyqHttpDownloaderINET::~TzyqHttpDownloaderINET() { SetActive(false); }

// Idempotent in both directions; the handle made here is reused by every DownloadFile until
// SetActive(false) or the destructor frees it.
void TzyqHttpDownloaderINET::SetActive(bool aValue) {
  if (aValue && !hInet) {
    hInet = curl_easy_init();
  } else if (!aValue && hInet) {
    curl_easy_cleanup(static_cast<CURL *>(hInet));
    hInet = nullptr;
  }
}

bool TzyqHttpDownloaderINET::DownloadFile(const QString &aSourceRemoteFilename,
                                          const QString &aDestinationLocalFileName, std::uint64_t aFileID,
                                          msg::WindowHandle aUIHandle) {
  // Truncate empties an existing file before any request is made; a file that cannot be opened
  // throws instead of returning false.
  QFile file(aDestinationLocalFileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EzyqHttpDownloaderError("Cannot create " + aDestinationLocalFileName.toStdString() + ": " +
                                  file.errorString().toStdString());
  return DownloadFile(aSourceRemoteFilename, file, aFileID, aUIHandle);
}

bool TzyqHttpDownloaderINET::DownloadFile(const QString &aSourceRemoteFilename, QIODevice &aStream,
                                          std::uint64_t aFileID, msg::WindowHandle aUIHandle) {
  fLastError.clear();
  SetActive(true);
  if (!hInet) {
    fLastError = QStringLiteral("No download session");
    return false;
  }
  CURL *curl = static_cast<CURL *>(hInet);
  // Clears every option left by the previous download, so nothing, including WRITEDATA pointing at
  // an old Transfer, carries over.
  curl_easy_reset(curl);
  Transfer t;
  t.stream = &aStream;
  t.fileID = aFileID;
  t.window = aUIHandle;
  t.curl = curl;
  t.maxBytes = fOptions.maxBodyBytes;

  // Kept in locals so the byte arrays exist for the whole of curl_easy_perform, like the header
  // list below.
  const QByteArray url = aSourceRemoteFilename.toUtf8();
  const QByteArray protocols = fOptions.allowedProtocols.toLatin1();
  const QByteArray certificates = fOptions.certificateFile.toLocal8Bit();
  curl_slist *headers = curl_slist_append(nullptr, "Pragma: no-cache");
  headers = curl_slist_append(headers, "Cache-Control: no-cache");
  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "ZYQ INet Downloader");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols.constData());
  // The same protocol list is applied to every redirect, at most five of which are followed.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols.constData());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!certificates.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO, certificates.constData());
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, fOptions.connectTimeoutSeconds);
  // Together with LOW_SPEED_TIME: a transfer that stays below 1 byte per second for stallSeconds
  // is ended by curl with a timeout error.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, fOptions.stallSeconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);

  const CURLcode result = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  long status = 0;
  // Read only to word the error messages below; the success decision comes from t.statusOk.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  const QString otherStatus = QStringLiteral("The server answered with status %1 instead of 200").arg(status);

  // Checked before curl's result, which is CURLE_WRITE_ERROR in this case too, so a refusing
  // stream always throws rather than returning false.
  if (t.writeFailed)
    throw EzyqHttpDownloaderError("Cannot write the download: " + aStream.errorString().toStdString());
  if (result != CURLE_OK) {
    // An answer that arrived but failed later still reports its status once.
    if (result == CURLE_WRITE_ERROR && !t.statusOk) {
      fLastError = otherStatus;
    } else {
      fLastError = t.tooLong ? QStringLiteral("The answer is longer than allowed")
                             : QString::fromUtf8(curl_easy_strerror(result));
    }
    return false;
  }
  t.HandleStatus();  // an empty body never reached the write callback
  if (!t.statusOk) {
    fLastError = otherStatus;
    return false;
  }
  // The body received differs from its announced length, so the answer counts as incomplete.
  if (t.length > 0 && t.received != t.length) {
    fLastError = QStringLiteral("The answer does not match its length");
    return false;
  }
  // Posts the last percent again, followed by 202 for the completed body.
  if (t.length > 0) t.Post(t.percent);
  t.Post(202);
  return true;
}
