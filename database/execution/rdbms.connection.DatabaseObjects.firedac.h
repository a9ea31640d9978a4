#pragma once
// The executor on the native database client. Every result set is read completely
// into memory on the calling (worker) thread, so the grids never touch the
// connection.
#include <chrono>

#include "execution/rdbms.connection.DatabaseObjects.h"

// The executor for a connection of the given engine type. NexusDB has none: its
// requests fail with the abstract-operation error of the base class.
std::unique_ptr<TrdbmsConnectionDatabaseObjects> NewDatabaseObjects(TrdbmsEngineType aEngine,
                                                                    TrdbmsConnection *aConnection);

class TrdbmsConnectionDatabaseObjectsFiredac : public TrdbmsConnectionDatabaseObjects {
 public:
  explicit TrdbmsConnectionDatabaseObjectsFiredac(TrdbmsConnection *aConnection);

  bool GetRecordSet(TrdbmsQueryExecution &aQueryExecution) override;
  bool RunScript(const QStringList &aScript, TrdbmsExecutionInfoList &aExecInfo) override;
  std::unique_ptr<dbc::Query> CreateBMDataset(const QString &aSchemaname, const QString &aTablename,
                                              QString &aErrMsg) override;
  std::unique_ptr<dbc::Query> CreateBMQuery(const QString &aSQL, QString &aErrMsg) override;
  QString GetDefaultSchema() override;
  QString GetSchemaList() override { return fSchemaList; }
  void SetSchemaList(const QString &aValue) override { fSchemaList = aValue; }
  bool GetDatabases(QStringList &aList) override;
  bool GetAllSchemas(const QString &aDatabaseName, QStringList &aList) override;

 protected:
  void InitConnection() override;

 private:
  // One raw result of one statement.
  struct TNestedDatasetInfo {
    bool Success = false;
    std::unique_ptr<dbc::Dataset> Dataset;
    std::int64_t RecordCount = 0;
    int ErrorCode = 0;
    QString ErrorMsg;
  };
  using TNestedDatasetInfoList = std::vector<TNestedDatasetInfo>;

  // Runs one statement; its results go to aList. Returns false when it failed. With
  // aOneStatement the engine refuses a text that holds a second one.
  bool RunStatement(TrdbmsQueryExecutionMode aMode, const QString &aSQL, TNestedDatasetInfoList &aList,
                    std::uint64_t &aElapsed, bool aOneStatement = false);
  void FetchResultSets(dbc::Query &aQuery, TNestedDatasetInfoList &aList, QString &aStep);
  void AbortCleanup();
  static void AppendResults(TrdbmsQueryExecution &aQueryExecution, TNestedDatasetInfoList &aList,
                            std::uint64_t aElapsed);
  dbc::Connection &Driver();

  dbc::Connection *fDatabase = nullptr;  // the connection's driver object, not owned
  QString fSchemaList;
};
