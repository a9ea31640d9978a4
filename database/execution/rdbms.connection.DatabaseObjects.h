#pragma once
// The executor: runs user SQL and scripts on a live connection and turns what comes
// back into plain result objects. This base class has no engine: a worker on a
// connection without an executor of its own holds it, and every operation fails
// with the abstract-operation error.
#include <QString>
#include <QStringList>

#include <memory>

#include "connection/rdbms.connection.h"
#include "requests/rdbms.connection.DatabaseObjects.Types.h"

class TrdbmsConnectionDatabaseObjects {
 public:
  explicit TrdbmsConnectionDatabaseObjects(TrdbmsConnection *aConnection);
  virtual ~TrdbmsConnectionDatabaseObjects();
  TrdbmsConnectionDatabaseObjects(const TrdbmsConnectionDatabaseObjects &) = delete;
  TrdbmsConnectionDatabaseObjects &operator=(const TrdbmsConnectionDatabaseObjects &) = delete;

  virtual bool GetRecordSet(TrdbmsQueryExecution &aQueryExecution);
  virtual bool RunScript(const QStringList &aScript, TrdbmsExecutionInfoList &aExecInfo);
  // A query, not yet opened, that reads a whole table (or runs aSQL); the caller owns it.
  virtual std::unique_ptr<dbc::Query> CreateBMDataset(const QString &aSchemaname, const QString &aTablename,
                                                      QString &aErrMsg);
  virtual std::unique_ptr<dbc::Query> CreateBMQuery(const QString &aSQL, QString &aErrMsg);
  virtual QString GetDefaultSchema();
  virtual QString GetSchemaList();
  virtual void SetSchemaList(const QString &aValue);
  virtual bool GetDatabases(QStringList &aList);
  virtual bool GetAllSchemas(const QString &aDatabaseName, QStringList &aList);

  TrdbmsConnection *Connection() const { return fConnection; }

 protected:
  // Called once the connection is stored.
  virtual void InitConnection() {}

  TrdbmsConnection *fConnection;  // not owned
};
