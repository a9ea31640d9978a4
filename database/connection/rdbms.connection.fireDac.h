#pragma once
// A connection on the native database client: the parameter list is rebuilt from
// the settings on every connect, so changed settings take effect the next time.
#include "connection/rdbms.connection.h"

class TrdbmsConnectionFireDac : public TrdbmsConnection {
 public:
  TrdbmsConnectionFireDac();
  TrdbmsConnectionFireDac(const TrdbmsConnectionParams_Server &aServer,
                          const TrdbmsConnectionParams_Database *aDatabase);
  ~TrdbmsConnectionFireDac() override;

  bool DoConnect(QString &aErrorMsg) override;
  bool Disconnect(QString &aErrorMsg) override;

  // The driver object; the executor and the metadata reader use it, never own it.
  dbc::Connection *GetConnection() const { return fFDConnection.get(); }

  // The parameter list a connect opens with (also what the tests check). Holds the
  // password: never log or show it.
  QStringList ConnectParams() const;

 private:
  std::unique_ptr<dbc::Connection> fFDConnection;
};

// A connection on the native client for these settings, made through the factory and
// connected. Raises std::runtime_error with the connect error's text when it cannot
// connect or the settings name an engine the native client does not serve.
std::unique_ptr<TrdbmsConnectionFireDac> ConnectNativeClient(const TrdbmsConnectionParams_Server &aServer,
                                                             const TrdbmsConnectionParams_Database &aDatabase);
