#pragma once
// A live connection: one open (or openable) link to one database of one saved
// server. It keeps its own copies of the server and database settings; the engine
// subclasses open the driver object. Connections belong to whoever made them (an
// object-browser node, an SQL worker, the transfer engine).
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

#include "connection/rdbms.connection.classes.h"
#include "dbclient/dbc.connection.h"

class TrdbmsConnection {
 public:
  TrdbmsConnection();
  TrdbmsConnection(const TrdbmsConnectionParams_Server &aServer, const TrdbmsConnectionParams_Database *aDatabase);
  virtual ~TrdbmsConnection();
  TrdbmsConnection(const TrdbmsConnection &) = delete;
  TrdbmsConnection &operator=(const TrdbmsConnection &) = delete;

  // Opening and closing belong to the engines; a plain server-level connection is
  // never opened, and its operations fail with the abstract-operation error.
  virtual bool DoConnect(QString &aErrorMsg);
  virtual bool Disconnect(QString &aErrorMsg);

  void Assign(const TrdbmsConnectionParams_Server &aServer, const TrdbmsConnectionParams_Database *aDatabase);
  bool Connect(const TrdbmsConnectionParams_Server &aServer, const TrdbmsConnectionParams_Database *aDatabase,
               QString &aErrorMsg);

  bool Connected() const { return fConnected; }
  bool IsConnected() const { return fConnected; }
  // True runs DoConnect, false runs Disconnect; their error texts are dropped.
  void SetConnected(bool aValue);

  TrdbmsConnectionParams_Server &Server() { return *fServer; }
  const TrdbmsConnectionParams_Server &Server() const { return *fServer; }
  TrdbmsConnectionParams_Database &Database() { return *fDatabase; }
  const TrdbmsConnectionParams_Database &Database() const { return *fDatabase; }

  // "address|driver id|database name": keys the cached schema model of the target.
  QString ConnectionName() const;
  // The server's "Server" entry, then the database's entries.
  QStringList AsParamList() const;
  std::unique_ptr<TrdbmsConnection> Clone() const;

  // Reads on this connection end with an error when the server sends nothing for as
  // long as the connect timeout (the session is then given up, so the next command
  // connects again). For connections read where nobody can press Stop (the object
  // browser, dialogs); an SQL worker's statement may rightly stay silent while it works.
  // Takes effect on the next connect.
  void SetGiveUpOnSilentServer(bool aValue) { fGiveUpOnSilentServer = aValue; }
  bool GivesUpOnSilentServer() const { return fGiveUpOnSilentServer; }

  // The abort flag: set from the user-interface thread to stop the running
  // statement, read and cleared by the executor. It lives in a token shared with
  // whoever may cancel, which stays valid after this connection is gone.
  bool AbortFlag() const { return fAbortToken->aborted(); }
  void ClearAbortFlag() { fAbortToken->clear(); }
  std::shared_ptr<dbc::CancelToken> AbortToken() const { return fAbortToken; }

 protected:
  bool fConnected = false;
  bool fGiveUpOnSilentServer = false;
  std::shared_ptr<dbc::CancelToken> fAbortToken;

 private:
  std::unique_ptr<TrdbmsConnectionParams_Database> fDatabase;
  std::unique_ptr<TrdbmsConnectionParams_Server> fServer;
};

// The only lock of the database layer: connections made by the factory are made
// one at a time.
extern std::mutex ConnectionFactoryLock;

// A connection of the class the database's engine type asks for: none given, a
// plain server-level connection; NexusDB, a NexusDB connection; anything else, a
// connection on the native client. The caller owns it.
std::unique_ptr<TrdbmsConnection> CreateConnection(const TrdbmsConnectionParams_Server &aServer,
                                                   const TrdbmsConnectionParams_Database *aDatabase);
// The connection class of an engine type, made without the factory's lock (an SQL
// worker makes its own connections); null for an engine type that names none.
std::unique_ptr<TrdbmsConnection> NewEngineConnection(const TrdbmsConnectionParams_Server &aServer,
                                                      const TrdbmsConnectionParams_Database &aDatabase);
