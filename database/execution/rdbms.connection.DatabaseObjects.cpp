/*
 * Base executor whose operations all throw dbc::Exception with the text "Abstract Error"; only the
 * constructor, which stores the connection pointer, and the destructor do real work, so engine
 * executors override every operation.
 */
#include "execution/rdbms.connection.DatabaseObjects.h"

namespace {

// Being noreturn lets each value-returning stub end without a return statement.
[[noreturn]] void AbstractError() { throw dbc::Exception("Abstract Error"); }

}  // namespace

TrdbmsConnectionDatabaseObjects::TrdbmsConnectionDatabaseObjects(TrdbmsConnection *aConnection)
    : fConnection(aConnection) {}

TrdbmsConnectionDatabaseObjects::~TrdbmsConnectionDatabaseObjects() = default;

// Callers get an exception here, never a false result.
bool TrdbmsConnectionDatabaseObjects::GetRecordSet(TrdbmsQueryExecution &) { AbstractError(); }
bool TrdbmsConnectionDatabaseObjects::RunScript(const QStringList &, TrdbmsExecutionInfoList &) { AbstractError(); }
std::unique_ptr<dbc::Query> TrdbmsConnectionDatabaseObjects::CreateBMDataset(const QString &, const QString &,
                                                                             QString &) {
  AbstractError();
}
std::unique_ptr<dbc::Query> TrdbmsConnectionDatabaseObjects::CreateBMQuery(const QString &, QString &) {
  AbstractError();
}
QString TrdbmsConnectionDatabaseObjects::GetDefaultSchema() { AbstractError(); }
QString TrdbmsConnectionDatabaseObjects::GetSchemaList() { AbstractError(); }
void TrdbmsConnectionDatabaseObjects::SetSchemaList(const QString &) { AbstractError(); }
bool TrdbmsConnectionDatabaseObjects::GetDatabases(QStringList &) { AbstractError(); }
bool TrdbmsConnectionDatabaseObjects::GetAllSchemas(const QString &, QStringList &) { AbstractError(); }
