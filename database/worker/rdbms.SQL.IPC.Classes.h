#pragma once
// The requests a window sends to its SQL worker, and the answers it gets back.
//
// A request is one object that travels as the owned payload of a message: the
// window fills its input fields and posts it to the worker's thread; the worker
// fills the output fields and posts the same object back to RequestHandle with
// the same message number (the numbers are in rdbms.SQL.manager.messages.h).
// Whoever holds the message owns the request: the sender until the post
// succeeds (a failed post hands it back), the worker until it answers, the
// window afterwards. A request therefore owns everything it carries; the only
// thing shared with the worker is the cancel token of a connect answer, which
// stays valid (and harmless) after the worker has dropped its connection.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "connection/rdbms.connection.classes.h"
#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.dataset.h"
#include "messaging/msg.h"
#include "metadata/SQL.Types.h"
#include "metadata/rdbms.schema.h"
#include "requests/rdbms.batchmove.classes.h"
#include "requests/rdbms.connection.DatabaseObjects.Types.h"

// The part every request shares.
class TrdbmsSQLIPCBase : public msg::Payload {
 public:
  TrdbmsSQLIPCBase() = default;
  ~TrdbmsSQLIPCBase() override;
  TrdbmsSQLIPCBase(const TrdbmsSQLIPCBase &) = delete;
  TrdbmsSQLIPCBase &operator=(const TrdbmsSQLIPCBase &) = delete;

  msg::WindowHandle RequestHandle = 0;  // gets the busy and ready notices and the answer
  std::uint64_t ElapsedTime = 0;        // milliseconds from the start of handling to the answer
  QString ErrorMessage;
  bool Success = false;  // the worker sets it false before each handler
};

// Connect request (1537), and the database-list request (1542).
class TrdbmsSQLIPCConnection : public TrdbmsSQLIPCBase {
 public:
  TrdbmsSQLIPCConnection();
  ~TrdbmsSQLIPCConnection() override;

  // The settings to connect with; never null. A sender may replace them or fill
  // the existing ones (Assign with identifiers).
  std::unique_ptr<TrdbmsConnectionParams_Server> Server;
  std::unique_ptr<TrdbmsConnectionParams_Database> Database;
  // Set by a successful connect: the cancel token of the worker's connection.
  // Aborting through it stops the statement the worker runs; once the worker
  // has closed or replaced that connection an abort does nothing.
  std::shared_ptr<dbc::CancelToken> AbortToken;
  // Database names (database-list request).
  QStringList List;
};

// Schema-list request (1543).
class TrdbmsSQLIPCDatabaseSchemaList : public TrdbmsSQLIPCBase {
 public:
  ~TrdbmsSQLIPCDatabaseSchemaList() override;

  QString DatabaseName;  // the catalog whose schemas are wanted
  // Sorted ignoring case, without names that differ only in case. Fill it with
  // AddSchema so that it stays so.
  QStringList SchemaList;

  // Inserts aName at its sorted place; false when it is present already.
  bool AddSchema(const QString &aName);
};

// Query request (1538).
class TrdbmsSQLIPCQueryExecution : public TrdbmsSQLIPCBase {
 public:
  TrdbmsSQLIPCQueryExecution();
  ~TrdbmsSQLIPCQueryExecution() override;

  // Never null: the sender sets Mode and SQL, the worker fills Info.
  std::unique_ptr<TrdbmsQueryExecution> Execution;
};

// Script request (1539).
class TrdbmsSQLIPCScriptExecution : public TrdbmsSQLIPCBase {
 public:
  ~TrdbmsSQLIPCScriptExecution() override;

  QStringList Script;            // the script's lines
  TrdbmsExecutionInfoList Info;  // the messages of the run
};

// The names used to colour SQL (1540).
class TrdbmsSQLIPCIntelliSenseObjects : public TrdbmsSQLIPCBase {
 public:
  enum class TIntellisenseObjectTypes : int {
    iotTable = 0,
    iotView = 1,
    iotFunction = 2,
    iotProcedure = 3,
  };

  ~TrdbmsSQLIPCIntelliSenseObjects() override;

  void AddObject(TIntellisenseObjectTypes aType, const QString &aName);
  // Each appends the names of its kind to aList, in their order, after what
  // aList holds already.
  void GetTableNames(QStringList &aList) const;
  void GetViewNames(QStringList &aList) const;
  void GetFunctionNames(QStringList &aList) const;
  void GetProcedureNames(QStringList &aList) const;

 private:
  std::array<QStringList, 4> fList;
};

// One table of a completion answer, and one table reference the parser found.
class TrdbmsSQLIPCCompletionTable {
 public:
  QString CatalogName;
  QString SchemaName;
  QString TableName;
  QString CorrelationName;
  TSQLObjectType ObjectType = TSQLObjectType::otNotApplicable;

  std::unique_ptr<TrdbmsSQLIPCCompletionTable> Clone() const;
};

// One column of a completion answer.
class TrdbmsSQLIPCCompletionField {
 public:
  QString FieldName;
  std::int32_t FieldPosition = 0;  // from 0; -1 for the "*" entry
  QString FieldDataType;
  bool FieldRequired = false;
  bool FieldIsPK = false;

  std::unique_ptr<TrdbmsSQLIPCCompletionField> Clone() const;
};

using TrdbmsSQLIPCCompletionTableList = std::vector<std::unique_ptr<TrdbmsSQLIPCCompletionTable>>;
using TrdbmsSQLIPCCompletionFieldList = std::vector<std::unique_ptr<TrdbmsSQLIPCCompletionField>>;

enum class TrdbmsSQLIPCCompletionType : int {
  ctUndefined = 0,
  ctSchemaTableList = 1,
  ctTableColumnList = 2,
};

// Completion request (1541).
class TrdbmsSQLIPCAutoCompletion : public TrdbmsSQLIPCBase {
 public:
  ~TrdbmsSQLIPCAutoCompletion() override;

  QByteArray Script;      // the editor's whole text, UTF-8
  QString CurrentSchema;  // empty: the worker's default schema
  QString PreviousToken;  // not used
  QString CurrentInput;   // the word being typed
  // Characters (UTF-16 code units) of the text before the completion point; the
  // worker cuts the text there. Out-of-range values are clamped.
  std::int32_t CaretIndex = 0;
  // The sender's own bookkeeping, carried back unchanged.
  std::int32_t CompletionStart = 0;
  std::int32_t CompletionDlgPosX = 0;
  std::int32_t CompletionDlgPosY = 0;

  TrdbmsSQLIPCCompletionType CompletionType = TrdbmsSQLIPCCompletionType::ctUndefined;
  TrdbmsSQLIPCCompletionTableList CompletionTableList;  // tables and views of a table list
  QString CompletionObjectName;                          // the table whose columns are listed
  TrdbmsSQLIPCCompletionFieldList CompletionFieldList;  // columns of a column list
};

enum class TrdbmsSQLIPCDatasetCodeGenType : int {
  gtNone = 0,
  gtSQLInsert = 1,
  gtSQLUpdate = 2,
  gtSQLDelete = 3,
};

enum class TrdbmsSQLIPCDatasetCodeGenSubType : int {
  stIgnore = 0,
  stSingleCondition = 1,  // one DELETE for all rows
};

// SQL text made from grid rows (1544).
class TrdbmsSQLIPCDatasetCodeGen : public TrdbmsSQLIPCBase {
 public:
  ~TrdbmsSQLIPCDatasetCodeGen() override;

  std::unique_ptr<dbc::Dataset> Dataset;  // the rows: a copy the request owns
  QString TableName;
  std::int32_t CommitRows = 1000;  // rows per INSERT statement
  TrdbmsSQLIPCDatasetCodeGenType GenType = TrdbmsSQLIPCDatasetCodeGenType::gtNone;
  TrdbmsSQLIPCDatasetCodeGenSubType GenSubType = TrdbmsSQLIPCDatasetCodeGenSubType::stIgnore;
  QStringList Columns;  // the key columns
  QString Output;       // the generated SQL
};

// The source text of a stored object (1545).
class TrdbmsSQLIPCObjectCode : public TrdbmsSQLIPCBase {
 public:
  ~TrdbmsSQLIPCObjectCode() override;

  QString SchemaName;
  QString ObjectName;
  TRDBMSScopeKind ObjectScope = TRDBMSScopeKind::skUnknown;  // not used by the worker
  TSQLObjectType ObjectType = TSQLObjectType::otNotApplicable;
  QStringList ObjectCode;
};

// A batch-move task (1283 to the manager, 1552 to its worker): the reader and
// writer descriptors and the parameters of the run.
class TrdbmsSQLIPCBatchMove : public TrdbmsSQLIPCBase {
 public:
  TrdbmsSQLIPCBatchMove();
  ~TrdbmsSQLIPCBatchMove() override;

  std::unique_ptr<TrdbmsBatchMoveDriver> fReader;
  std::unique_ptr<TrdbmsBatchMoveDriver> fWriter;
  std::unique_ptr<TrdbmsBatchMoveParameters> fParameters;
  std::uint32_t fID = 0;  // given by the SQL manager
};
