#pragma once
// Requests and results of the executor: plain objects that cross threads. A result
// owns its in-memory dataset, which outlives the connection that filled it.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.errors.h"
#include "text/utils.h"

enum class TrdbmsQueryExecutionMode : std::uint8_t {
  qemQuery = 0,  // split the text at ";" and run each piece
  qemBatch = 1,  // hand the whole text to the server at once
};

enum class TrdbmsExecutionProgressPhase : std::uint8_t {
  psPreparing = 0,
  psStarting = 1,
  psProgress = 2,
  psFinishing = 3,
  psUnpreparing = 4,
};

// "Preparing", "Starting", "Progress", "Finishing", "Unpreparing"; empty out of range.
QString ExecutionProgressPhaseName(TrdbmsExecutionProgressPhase aPhase);

// One script message.
class TrdbmsExecutionInfo {
 public:
  TrdbmsExecutionInfo() = default;
  TrdbmsExecutionInfo(bool aSuccess, QString aMsg) : Success(aSuccess), Msg(std::move(aMsg)) {}
  bool Success = false;
  QString Msg;
  std::unique_ptr<TrdbmsExecutionInfo> Clone() const { return std::make_unique<TrdbmsExecutionInfo>(Success, Msg); }
};

using TrdbmsExecutionInfoList = std::vector<std::unique_ptr<TrdbmsExecutionInfo>>;

class TrdbmsExecutionProgress {
 public:
  TrdbmsExecutionProgress() { Elapsed.Reset(); }
  TrdbmsExecutionProgressPhase Phase = TrdbmsExecutionProgressPhase::psPreparing;
  TrdbmsExecutionInfoList Info;
  zyq::ElapsedTime Elapsed;
};

// One result of one statement.
class TExecutionResultDataset {
 public:
  static constexpr std::uint64_t kUnknownCount = ~std::uint64_t{0};

  std::unique_ptr<dbc::Dataset> Data;  // may be none
  bool Success = false;
  // Rows in Data, or rows affected by a statement without result set; kUnknownCount
  // (-1) when the count is not available.
  std::uint64_t RecordCount = 0;
  std::uint64_t ElapsedTime = 0;  // milliseconds the whole statement took
  QString Message;                // error text, "Empty Query", or empty
};

class TrdbmsQueryExecution {
 public:
  TrdbmsQueryExecutionMode Mode = TrdbmsQueryExecutionMode::qemQuery;
  QString SQL;
  // A batch that must be one statement (a read built around the user's condition): the
  // engine is asked to refuse a second one rather than run it.
  bool OneStatement = false;
  std::vector<std::unique_ptr<TExecutionResultDataset>> Info;  // in the order the results arrived

  void AddInfo(std::unique_ptr<dbc::Dataset> aDataset, bool aSuccess, std::uint64_t aRecordCount,
               std::uint64_t aElapsedTime, const QString &aMessage);
  void Clear() { Info.clear(); }
};

// The script console's output kind names, indexed by kind (12 entries).
QString ScriptOutputKindName(int aKind);
// The command error kind names, indexed by kind (15 entries); "Other" out of range.
QString CommandErrorKindName(int aKind);

// Builds one error text from pieces that are added only when they say something:
// a number only when it is not 0, a text only when it is not empty.
class TrdbmsExecutionDBError {
 public:
  QString AsString() const { return fError; }
  void Clear() { fError.clear(); }
  // aFormat holds one "%1"; each returns whether it added.
  bool AddNumber(const QString &aFormat, std::int64_t aValue);
  bool AddText(const QString &aFormat, const QString &aValue);

 protected:
  QString fError;
};

// The texts of the three kinds of database error record.
class TrdbmsExecutionDBErrorFD : public TrdbmsExecutionDBError {
 public:
  enum class RecordKind { General, Mssql, Firebird };
  void Assign(const dbc::ErrorRecord &aRecord, RecordKind aKind);
  QString OutputError(const dbc::ErrorRecord &aRecord, RecordKind aKind);
  // The record format of an error: Firebird, SQL Server, or the general one.
  static RecordKind KindOf(const dbc::Error &aError);
};
