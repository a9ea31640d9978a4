/*
 * Gives the request payloads their out-of-line destructors and their few behaviours: constructors
 * allocate the owned parameter objects so they start non-null, schema names are inserted in
 * case-insensitive sorted order, IntelliSense names are kept in one list per kind, and completion
 * entries are cloned by copying.
 */
#include "worker/rdbms.SQL.IPC.Classes.h"

#include <algorithm>

TrdbmsSQLIPCBase::~TrdbmsSQLIPCBase() = default;

// Both parameter objects are allocated here, so a sender can fill them in place without a null
// check.
TrdbmsSQLIPCConnection::TrdbmsSQLIPCConnection()
    : Server(std::make_unique<TrdbmsConnectionParams_Server>()),
      Database(std::make_unique<TrdbmsConnectionParams_Database>()) {}

TrdbmsSQLIPCConnection::~TrdbmsSQLIPCConnection() = default;

TrdbmsSQLIPCDatabaseSchemaList::~TrdbmsSQLIPCDatabaseSchemaList() = default;

bool TrdbmsSQLIPCDatabaseSchemaList::AddSchema(const QString &aName) {
  const auto lessIgnoringCase = [](const QString &a, const QString &b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  };
  // lower_bound needs SchemaList already sorted ignoring case; with [alpha, Gamma], adding beta
  // finds Gamma and inserts at index 1.
  const auto at = std::lower_bound(SchemaList.begin(), SchemaList.end(), aName, lessIgnoringCase);
  // A name equal ignoring case can only sit at the found position, so adding BETA after beta
  // returns false and changes nothing.
  if (at != SchemaList.end() && QString::compare(*at, aName, Qt::CaseInsensitive) == 0) return false;
  SchemaList.insert(at, aName);
  return true;
}

TrdbmsSQLIPCQueryExecution::TrdbmsSQLIPCQueryExecution() : Execution(std::make_unique<TrdbmsQueryExecution>()) {}

TrdbmsSQLIPCQueryExecution::~TrdbmsSQLIPCQueryExecution() = default;

TrdbmsSQLIPCScriptExecution::~TrdbmsSQLIPCScriptExecution() = default;

TrdbmsSQLIPCIntelliSenseObjects::~TrdbmsSQLIPCIntelliSenseObjects() = default;

void TrdbmsSQLIPCIntelliSenseObjects::AddObject(TIntellisenseObjectTypes aType, const QString &aName) {
  const auto index = static_cast<std::size_t>(aType);
  // A type value outside the four slots is dropped without notice.
  if (index < fList.size()) fList[index].append(aName);
}

void TrdbmsSQLIPCIntelliSenseObjects::GetTableNames(QStringList &aList) const {
  // The enum values 0 to 3 index the four lists directly.
  aList.append(fList[static_cast<std::size_t>(TIntellisenseObjectTypes::iotTable)]);
}

void TrdbmsSQLIPCIntelliSenseObjects::GetViewNames(QStringList &aList) const {
  aList.append(fList[static_cast<std::size_t>(TIntellisenseObjectTypes::iotView)]);
}

void TrdbmsSQLIPCIntelliSenseObjects::GetFunctionNames(QStringList &aList) const {
  aList.append(fList[static_cast<std::size_t>(TIntellisenseObjectTypes::iotFunction)]);
}

void TrdbmsSQLIPCIntelliSenseObjects::GetProcedureNames(QStringList &aList) const {
  aList.append(fList[static_cast<std::size_t>(TIntellisenseObjectTypes::iotProcedure)]);
}

std::unique_ptr<TrdbmsSQLIPCCompletionTable> TrdbmsSQLIPCCompletionTable::Clone() const {
  // The implicit copy constructor copies the four names and the object type.
  return std::make_unique<TrdbmsSQLIPCCompletionTable>(*this);
}

std::unique_ptr<TrdbmsSQLIPCCompletionField> TrdbmsSQLIPCCompletionField::Clone() const {
  return std::make_unique<TrdbmsSQLIPCCompletionField>(*this);
}

TrdbmsSQLIPCAutoCompletion::~TrdbmsSQLIPCAutoCompletion() = default;

TrdbmsSQLIPCDatasetCodeGen::~TrdbmsSQLIPCDatasetCodeGen() = default;

TrdbmsSQLIPCObjectCode::~TrdbmsSQLIPCObjectCode() = default;

// Only the parameters start allocated; fReader and fWriter stay null until a sender sets them.
TrdbmsSQLIPCBatchMove::TrdbmsSQLIPCBatchMove() : fParameters(std::make_unique<TrdbmsBatchMoveParameters>()) {}
TrdbmsSQLIPCBatchMove::~TrdbmsSQLIPCBatchMove() = default;
