/*
 * Serves HTTPS answers on a loopback port from a single background thread. The constructor creates
 * a key and a self-signed certificate in memory, loads them into the TLS context, and writes the
 * certificate as PEM for a client to trust. It then binds to a free port and starts serve. serve
 * polls the listener every 50 ms so it notices the destructor's stop flag. It handles one
 * connection at a time through answer, which reads the request head, records the path, looks up
 * the route under the mutex and writes the status, headers and body the route asks for.
 */
#include "foundation/update/https_server.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// A self-signed certificate for 127.0.0.1 with a fresh P-256 key.
bool MakeCertificate(SSL_CTX *ctx, const QString &pemFile) {
  EVP_PKEY *key = EVP_EC_gen("P-256");
  X509 *cert = X509_new();
  if (!key || !cert) return false;
  // Version numbers are zero-based, so 2 marks an X.509 v3 certificate, which is needed for the
  // extensions added below.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from one hour ago until one day ahead, so small clock differences do not reject it.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME *name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1,
                             0);
  // Issuer equals subject: the certificate signs itself.
  X509_set_issuer_name(cert, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
  // The IP subject alternative name lets a client's host check pass for 127.0.0.1. CA:TRUE lets
  // the same certificate, loaded from the PEM file, serve as its own trust anchor.
  for (const auto &[nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                   std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  // Once a step fails, the && chain skips the rest, so a failed signing or loading also leaves the
  // PEM file unwritten.
  bool ok = X509_sign(cert, key, EVP_sha256()) > 0 && SSL_CTX_use_certificate(ctx, cert) == 1 &&
            SSL_CTX_use_PrivateKey(ctx, key) == 1;
  BIO *bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char *data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  QFile file(pemFile);
  ok = ok && file.open(QIODevice::WriteOnly) && file.write(data, size) == size;
  BIO_free(bio);
  X509_free(cert);
  EVP_PKEY_free(key);
  return ok;
}

}  // namespace

HttpsServer::HttpsServer() {
  // A client that stops reading at its cap closes the connection while answers are
  // still being written: the write must fail with EPIPE, not end the test process.
  signal(SIGPIPE, SIG_IGN);
  certificateFile_ = dir_.filePath("server.pem");
  SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
  ctx_ = ctx;
  // On any failure listener_ stays -1, so ok() reports false. ctx_ is already stored so the
  // destructor frees it.
  if (!ctx || !MakeCertificate(ctx, certificateFile_)) return;
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The address has no port set, so bind takes a free port, and getsockname reads back the port
  // the kernel chose.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(s, 8) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
    close(s);
    return;
  }
  port_ = ntohs(addr.sin_port);
  listener_ = s;
  // The thread starts last, after listener_ and port_ are set, because serve reads them.
  thread_ = std::thread([this] { serve(); });
}

HttpsServer::~HttpsServer() {
  // Stops and joins the thread before closing the listener, because serve may still be polling
  // that socket.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
  SSL_CTX_free(static_cast<SSL_CTX *>(ctx_));
}

QString HttpsServer::base() const { return QStringLiteral("https://127.0.0.1:%1").arg(port_); }

void HttpsServer::set(const std::string &path, Route route) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

std::vector<std::string> HttpsServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpsServer::serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms timeout limits how long the destructor waits for the loop to notice stop_.
    if (poll(&p, 1, 50) <= 0) continue;
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    SSL *ssl = SSL_new(static_cast<SSL_CTX *>(ctx_));
    SSL_set_fd(ssl, client);
    // A failed handshake, for example from a client that does not trust the certificate, skips
    // answer. The connection is still shut down and closed.
    if (SSL_accept(ssl) == 1) answer(ssl);
    SSL_shutdown(ssl);
    SSL_free(ssl);
    close(client);
  }
}

void HttpsServer::answer(void *handle) {
  SSL *ssl = static_cast<SSL *>(handle);
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the headers, or until 64 KiB have arrived. Any request
  // body is never read.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) return;
    request.append(buffer, std::size_t(n));
  }
  // The path is the text between the first and second spaces of the request line: "GET /big
  // HTTP/1.1" gives "/big".
  const std::size_t start = request.find(' ') + 1;
  const std::string path = request.substr(start, request.find(' ', start) - start);
  Route route;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(path);
    const auto found = routes_.find(path);
    // The route is copied, so the lock is not held while writing. An unknown path gets 404 with
    // "not found".
    if (found != routes_.end())
      route = found->second;
    else
      route.status = 404, route.body = "not found";
  }
  QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + (route.status == 200 ? " OK" : " Other") + "\r\n";
  if (!route.location.isEmpty()) head += "Location: " + route.location + "\r\n";
  // A filler size takes the place of the body's size whenever it is set.
  const qint64 size = route.fillerBytes >= 0 ? route.fillerBytes : route.body.size();
  if (route.sendLength)
    head += "Content-Length: " + QByteArray::number(route.declaredLength >= 0 ? route.declaredLength : size) + "\r\n";
  head += "Connection: close\r\n\r\n";
  SSL_write(ssl, head.constData(), int(head.size()));
  // With stallAfter set, at most that many body bytes go out; 0 sends headers only.
  const qint64 send = route.stallAfter >= 0 ? std::min<qint64>(route.stallAfter, size) : size;
  const QByteArray filler(65536, 'Z');
  for (qint64 at = 0; at < send;) {
    // Filler always comes from the start of the 64 KiB buffer, since every byte is the same. Each
    // write is capped at 65536 bytes, so it never reads past the buffer.
    const char *from = route.fillerBytes >= 0 ? filler.constData() : route.body.constData() + at;
    const int n = SSL_write(ssl, from, int(std::min<qint64>(65536, send - at)));
    if (n <= 0) return;
    at += n;
    // Counts only body bytes, never header bytes, for bodyBytesSent.
    sent_ += n;
  }
  if (route.stallAfter >= 0) {
    // Keeps the connection open and silent until the client gives up or the test ends.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char byte;
    while (!stop_ && std::chrono::steady_clock::now() < until) {
      pollfd p{SSL_get_fd(ssl), POLLIN, 0};
      // Readable but nothing to peek means the client closed the connection, so the stall ends
      // early.
      if (poll(&p, 1, 50) > 0 && SSL_peek(ssl, &byte, 1) <= 0) break;  // closed by the client
    }
  }
}
