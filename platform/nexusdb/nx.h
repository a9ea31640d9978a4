#pragma once
// A small stand-in for the NexusDB client objects: sessions, databases, queries and
// the two kinds of server engine. There is no NexusDB library on this platform:
// the in-process engine opens folder databases but has no SQL engine, and the
// remote engine cannot speak the server's protocol, so opening a session on it
// fails. Tests replace the engines through SetEngineFactory with a fake that
// answers queries from rows of its own.
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "dbclient/dbc.errors.h"

namespace nx {

// Errors of this layer belong to the system's exception family.
class Error : public dbc::Exception {
 public:
  using dbc::Exception::Exception;
  explicit Error(const QString &message) : dbc::Exception(message.toStdString()) {}
};

class Database;

// Rows a query answers: field names in order, then each row's values.
struct RowSet {
  QStringList fields;
  std::vector<std::vector<QVariant>> rows;
};

class ServerEngine {
 public:
  virtual ~ServerEngine() = default;
  // Opening a session on this engine; throws nx::Error when it cannot.
  virtual void OpenSession() = 0;
  // Activating a database by alias name or alias path; throws nx::Error when it cannot.
  virtual void OpenDatabase(const Database &database) = 0;
  // Runs one statement with its named text parameters.
  virtual RowSet Execute(const Database &database, const QString &sql, const QMap<QString, QString> &params) = 0;
};

// The engine inside the process: folder databases only, no SQL.
class InProcessEngine : public ServerEngine {
 public:
  void OpenSession() override {}
  void OpenDatabase(const Database &database) override;
  RowSet Execute(const Database &, const QString &, const QMap<QString, QString> &) override;
};

struct TcpTransport {
  QString ServerName;
  int Port = 0;
};

// A server reached over TCP. The protocol is not available here.
class RemoteEngine : public ServerEngine {
 public:
  RemoteEngine() : Transport(std::make_unique<TcpTransport>()) {}
  void OpenSession() override;
  void OpenDatabase(const Database &database) override;
  RowSet Execute(const Database &, const QString &, const QMap<QString, QString> &) override;

  std::unique_ptr<TcpTransport> Transport;
};

enum class EngineKind { InProcess, Remote };

// Makes the engine of a kind; a remote engine gets the server name and port.
using EngineFactory =
    std::function<std::unique_ptr<ServerEngine>(EngineKind kind, const QString &serverName, int port)>;
std::unique_ptr<ServerEngine> CreateEngine(EngineKind kind, const QString &serverName, int port);
// Replaces the engine factory (tests); nullptr restores the stand-in engines.
void SetEngineFactory(EngineFactory factory);

class Session {
 public:
  virtual ~Session() = default;
  ServerEngine *Engine = nullptr;  // not owned
  QString UserName;
  QString Password;

  void Open();
  void Close() { fConnected = false; }
  bool Connected() const { return fConnected; }
  // A session borrowed from a pool is released, not closed, by its user.
  virtual bool IsPooled() const { return false; }

 private:
  bool fConnected = false;
};

class Database {
 public:
  Session *DBSession = nullptr;  // not owned, unless adopted
  // Makes the database own its session (and use it).
  void AdoptSession(std::unique_ptr<Session> session) {
    fOwnedSession = std::move(session);
    DBSession = fOwnedSession.get();
  }
  // Gives an adopted session back (null when the session was not adopted).
  std::unique_ptr<Session> ReleaseSession() {
    if (DBSession == fOwnedSession.get()) DBSession = nullptr;
    return std::move(fOwnedSession);
  }
  QString AliasName;
  QString AliasPath;

  // Opens the session when needed, then the database on the session's engine.
  void Open();
  void Close() { fActive = false; }
  bool Active() const { return fActive; }

 private:
  bool fActive = false;
  std::unique_ptr<Session> fOwnedSession;
};

class Query {
 public:
  explicit Query(Database *database) : fDatabase(database) {}
  QString SQL;
  void SetParam(const QString &name, const QString &value) { fParams[name] = value; }

  void Open();
  void Close();
  bool Eof() const { return fRow >= fRows.rows.size(); }
  void Next() { ++fRow; }
  // The current row's value of a field (case-insensitive name); null when there is
  // no such field.
  QVariant FieldByName(const QString &name) const;
  QVariant Field(int index) const;
  int FieldCount() const { return static_cast<int>(fRows.fields.size()); }

 private:
  Database *fDatabase;
  QMap<QString, QString> fParams;
  RowSet fRows;
  std::size_t fRow = 0;
};

}  // namespace nx
