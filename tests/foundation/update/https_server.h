#pragma once
// A small HTTPS server on 127.0.0.1 for download tests. Its certificate is made when
// the server starts (self-signed, for IP 127.0.0.1) and written to a PEM file that a
// client trusts through its certificate-file setting. Requests are answered one at a
// time from a table of routes that the test fills.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Route {
  Route(int aStatus = 200, QByteArray aBody = {}, QByteArray aLocation = {})
      : status(aStatus), body(std::move(aBody)), location(std::move(aLocation)) {}
  Route &NoLength() { return sendLength = false, *this; }
  Route &Declared(qint64 n) { return declaredLength = n, *this; }
  Route &StallAfter(qint64 n) { return stallAfter = n, *this; }
  // A body of n bytes made while it is sent, so that a huge one takes no memory.
  Route &Filler(qint64 n) { return fillerBytes = n, *this; }

  int status = 200;
  QByteArray body;
  QByteArray location;          // a redirect's target
  bool sendLength = true;       // a Content-Length header
  qint64 declaredLength = -1;   // a length other than the body's
  qint64 stallAfter = -1;       // stop sending after this many body bytes and wait
  qint64 fillerBytes = -1;      // instead of body: this many bytes made on the way
};

class HttpsServer {
 public:
  HttpsServer();
  ~HttpsServer();

  bool ok() const { return listener_ >= 0; }
  // "https://127.0.0.1:<port>"
  QString base() const;
  int port() const { return port_; }
  const QString &certificateFile() const { return certificateFile_; }

  void set(const std::string &path, Route route);
  // Paths asked for, in order.
  std::vector<std::string> requests();
  // Body bytes handed to the connections so far.
  qint64 bodyBytesSent() const { return sent_; }

 private:
  void serve();
  void answer(void *ssl);

  QTemporaryDir dir_;
  QString certificateFile_;
  void *ctx_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<qint64> sent_{0};
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<std::string> requests_;
  std::thread thread_;
};
