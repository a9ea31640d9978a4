/*
 * Turns a batch-move task into a reader and a writer, runs them, and reports to the task's window
 * with the monitor-update message. Assign builds both sides and catches any error into
 * fAssignError. Execute reports that error, or a missing side, without running; otherwise it runs
 * the move. Progress reaches the window through DoProgress, which the move calls with each phase
 * and which throttles repeats of a phase. End always posts the final status. Assign must run
 * before Execute, because fWindow and the payload's ID are set only there.
 */
#include "worker/rdbms.batchmove.h"

#include "batchmove/batchmove.checks.h"
#include "batchmove/batchmove.sqlwriter.h"
#include "connection/rdbms.connection.fireDac.h"
#include "execution/rdbms.connection.DatabaseObjects.h"
#include "sqlgen/rdbms.SQLGenerator.h"
#include "worker/rdbms.SQL.IPC.Classes.h"

namespace {

constexpr std::uint32_t kViewUpdate = 0x504;  // a monitor's row or progress update

// Carries refusal texts as a std::exception, so the catch in Assign turns them into fAssignError
// through bm::ErrorMessage.
class TBatchMoveError : public std::runtime_error {
 public:
  explicit TBatchMoveError(const QString &aText) : std::runtime_error(aText.toStdString()) {}
};

// Any value not listed gives Default; the reader keeps Default, while the writer turns it into
// UTF8.
bm::Encoding EncodingOf(TrdbmsBatchMoveTextEncoding e) {
  switch (e) {
    case TrdbmsBatchMoveTextEncoding::ecUTF8: return bm::Encoding::UTF8;
    case TrdbmsBatchMoveTextEncoding::ecUTF16: return bm::Encoding::UTF16;
    case TrdbmsBatchMoveTextEncoding::ecANSI: return bm::Encoding::ANSI;
    default: return bm::Encoding::Default;
  }
}

// A file side's name, refused while the move is built: an empty one would be found only
// when the file is opened, after the source has run.
const QString &FileName(const TrdbmsBatchMoveTextDriver &aSide, bool aReading) {
  // A non-empty refusal means the name may not be used for this direction; the throw ends Assign's
  // building of the sides.
  if (const QString refusal = bm::FileNameRefusal(aSide.fFileName, aReading); !refusal.isEmpty())
    throw TBatchMoveError(refusal);
  return aSide.fFileName;
}

// Quoting follows the connection's kind, so one descriptor yields the right quoting for each
// dialect.
QString QualifiedName(dbc::Connection &aConnection, const TrdbmsBatchMoveTableDriver &aTable) {
  return TRDBMSSQLGenerator::QuoteQualifiedName(aConnection.rdbms_kind(), aTable.fSchemaName, aTable.fTablename);
}

}  // namespace

// One function-local static shared by every batch move on every thread; the reference lets callers
// assign it.
int &TrdbmsBatchMove::ReportIntervalMs() {
  static int interval = 1000;
  return interval;
}

// Payload and progress start with ID 0; Assign puts the task's ID in.
TrdbmsBatchMove::TrdbmsBatchMove(TrdbmsConnectionDatabaseObjects *aDefaultExecutor)
    : fDefaultExecutor(aDefaultExecutor),
      fPayload(std::make_unique<TSQLTaskDataTransporterDataExchange>(0)),
      fProgress(std::make_unique<TSQLTaskDataTransporterProgressInfo>(0)) {
  fProgress->DataExchange = fPayload.get();
}

TrdbmsBatchMove::~TrdbmsBatchMove() = default;

// A clone is posted, so the window gets a snapshot while fPayload keeps changing; lParam 1 marks a
// DataExchange, where Assign's post uses lParam 0 for a DataView.
void TrdbmsBatchMove::PostPayload() { msg::post_window(fWindow, kViewUpdate, 0, 1, fPayload->Clone()); }

void TrdbmsBatchMove::Assign(TrdbmsSQLIPCBatchMove &aIPC) {
  // Set first: every later post, including those from failures below, goes to this window.
  fWindow = aIPC.RequestHandle;
  fPayload->ID = aIPC.fID;
  fPayload->StartTime = QDateTime::currentDateTime();
  // The monitor row is posted before any side is built, so even a task that fails to build has a
  // row to show its error in.
  msg::post_window(fWindow, kViewUpdate, 0, 0,
                   std::make_unique<TSQLTaskDataTransporterDataView>(aIPC.fID, QString(), QString(), QString(), QString()));
  fBatchMove.OnProgress = [this](bm::Phase phase) { DoProgress(phase); };
  // Without parameters the commit count is 5000.
  fBatchMove.CommitCount = aIPC.fParameters ? aIPC.fParameters->fCommitCount : 5000;
  fAssignError.clear();
  try {
    fBatchMove.reader = MakeReader(aIPC.fReader.get());
    fAssignedBatchMoveDriverReader = fBatchMove.reader != nullptr;
    // Not reached when MakeReader throws; fAssignError then holds the reader's error, which
    // Execute reports.
    fBatchMove.writer = MakeWriter(aIPC.fWriter.get());
    fAssignedBatchMoveDriverWriter = fBatchMove.writer != nullptr;
  } catch (const std::exception &e) {
    fAssignError = bm::ErrorMessage(e);
  }
}

// The order of choice is the side's own executor, then its server and database settings as a new
// connection, then the default executor. A side whose own executor is not connected throws rather
// than falling back. The reference stays valid because fOwnConnections holds pointers, so growing
// the vector does not move a connection.
dbc::Connection &TrdbmsBatchMove::ConnectionOf(const TrdbmsBatchMoveEngineDriver &aDriver) {
  TrdbmsConnectionDatabaseObjects *executor = aDriver.fDataConnection;
  if (!executor && aDriver.fServer && aDriver.fDatabase) {
    fOwnConnections.push_back(ConnectNativeClient(*aDriver.fServer, *aDriver.fDatabase));
    return *fOwnConnections.back()->GetConnection();
  }
  if (!executor) executor = fDefaultExecutor;
  auto *native = executor ? dynamic_cast<TrdbmsConnectionFireDac *>(executor->Connection()) : nullptr;
  if (!native || !native->GetConnection() || !native->GetConnection()->connected())
    throw TBatchMoveError(QStringLiteral("A table or SQL side has no connection: the worker is not connected and "
                                         "the side names no database"));
  return *native->GetConnection();
}

std::unique_ptr<bm::Reader> TrdbmsBatchMove::MakeReader(const TrdbmsBatchMoveDriver *aDriver) {
  if (auto *csv = dynamic_cast<const TrdbmsBatchMoveCSVReader *>(aDriver)) {
    bm::TextLayout layout;
    layout.encoding = EncodingOf(csv->fEncoding);
    if (!csv->fFieldDelimiter.isNull()) layout.separator = csv->fFieldDelimiter;
    auto reader = std::make_unique<bm::TextReader>(FileName(*csv, true), layout);
    // Without a delimiter the reader guesses the layout from the file itself.
    if (csv->fFieldDelimiter.isNull()) reader->GuessFormat();
    // The writer of this pairing always writes the names first.
    reader->SetHeader(true);
    return reader;
  }
  if (auto *table = dynamic_cast<const TrdbmsBatchMoveTableReader *>(aDriver)) {
    dbc::Connection &c = ConnectionOf(*table);
    return std::make_unique<bm::QueryReader>(c, ("select * from " + QualifiedName(c, *table)).toStdString(), 1000);
  }
  if (auto *sql = dynamic_cast<const TrdbmsBatchMoveSQLReader *>(aDriver)) {
    dbc::Connection &c = ConnectionOf(*sql);
    std::string statement;
    QString refusal;
    // SourceStatement checks the SQL against the connection's script dialect and fills statement,
    // or refusal when it is not accepted.
    if (!bm::SourceStatement(sql->fSQL.toStdString(), dbc::script_dialect_for_kind(c.rdbms_kind()), statement, refusal))
      throw TBatchMoveError(refusal);
    return std::make_unique<bm::QueryReader>(c, statement, 1000);
  }
  // An unknown or absent descriptor gives nullptr, which Execute reports as "no reader".
  return nullptr;
}

std::unique_ptr<bm::Writer> TrdbmsBatchMove::MakeWriter(const TrdbmsBatchMoveDriver *aDriver) {
  if (auto *csv = dynamic_cast<const TrdbmsBatchMoveCSVWriter *>(aDriver)) {
    bm::TextLayout layout;
    layout.format = bm::RecordFormat::Custom;
    // Plain values go as they are; a value the reader would not give back unchanged
    // (the separator, a quote, a line break, outer blanks, an empty text) is quoted.
    layout.quote = QChar('"');
    layout.quoteWhenNeeded = true;
    layout.separator = csv->fFieldDelimiter;
    layout.lineEnd = bm::LineEnd::LF;
    layout.header = true;
    layout.trim = true;
    layout.encoding = EncodingOf(csv->fEncoding) == bm::Encoding::Default ? bm::Encoding::UTF8 : EncodingOf(csv->fEncoding);
    // Sets the move's ClearDest, a side effect on fBatchMove, true only for fmCreate.
    fBatchMove.ClearDest = csv->fFilemode == TrdbmsBatchMoveFileMode::fmCreate;
    return std::make_unique<bm::TextWriter>(FileName(*csv, false), layout);
  }
  if (auto *table = dynamic_cast<const TrdbmsBatchMoveTableReader *>(aDriver)) {
    dbc::Connection &c = ConnectionOf(*table);
    return std::make_unique<bm::TableWriter>(c, QualifiedName(c, *table));
  }
  if (auto *sql = dynamic_cast<const TrdbmsBatchMoveSQLWriter *>(aDriver)) {
    return bm::MakeSQLWriter(ConnectionOf(*sql), sql->fSQL);
  }
  return nullptr;
}

void TrdbmsBatchMove::DoProgress(bm::Phase aPhase) {
  const auto phase = static_cast<std::int16_t>(aPhase);
  // A report of the same phase is dropped until NextUpdate, while a new phase is always posted at
  // once.
  if (phase == fPayload->Status && QDateTime::currentDateTime() < fProgress->NextUpdate) return;
  fPayload->Status = phase;
  fPayload->StatusStr = TSQLTaskDataTransporterStatusText(phase);
  const std::uint64_t ms = fProgress->ElapsedMS.FromStartMS();
  // For example, 12,000 rows written after 4,000 ms give 3,000 per second; at 0 ms the earlier
  // rate is kept and no division by zero happens.
  if (ms != 0) fPayload->RecordPerSec = static_cast<std::int64_t>(double(fBatchMove.WriteCount()) / (double(ms) / 1000.0));
  fPayload->RecordCount = fBatchMove.WriteCount();
  // While running, EndTime holds the elapsed time as the time of day on a fixed date; End replaces
  // it with the real end time.
  fPayload->EndTime = QDateTime(QDate(1899, 12, 30), fProgress->ElapsedMS.FromStart());
  PostPayload();
  fProgress->NextUpdate = QDateTime::currentDateTime().addMSecs(ReportIntervalMs());
}

// Posts without throttling, so the final status always reaches the window.
void TrdbmsBatchMove::End(std::int16_t aStatus, const QString &aErrorMsg) {
  fPayload->Status = aStatus;
  fPayload->StatusStr = TSQLTaskDataTransporterStatusText(aStatus);
  fPayload->ErrMsg = aErrorMsg;
  fPayload->EndTime = QDateTime::currentDateTime();
  PostPayload();
}

// A build error wins over the missing-side texts, because those are set only while fAssignError is
// empty.
bool TrdbmsBatchMove::Execute(QString &aErrorMsg) {
  // A task that cannot run says why, rather than leave its row at "Preparing".
  if (fAssignError.isEmpty() && !fAssignedBatchMoveDriverReader)
    fAssignError = QStringLiteral("The batch move has no reader: the task names none that can be built");
  if (fAssignError.isEmpty() && !fAssignedBatchMoveDriverWriter)
    fAssignError = QStringLiteral("The batch move has no writer: the task names none that can be built");
  if (!fAssignError.isEmpty()) {
    aErrorMsg = fAssignError;
    End(TSQLTaskDataTransporterStatus::Error, aErrorMsg);
    return false;
  }
  // A fresh abort flag for each run, so an abort from an earlier run does not carry over.
  fBatchMove.SetAbortFlag(std::make_shared<dbc::JobAbort>());
  try {
    fBatchMove.Execute();
  } catch (const std::exception &e) {
    aErrorMsg = QStringLiteral("Error after reading line %1").arg(fBatchMove.ReadCount()) + QStringLiteral("\r\n") +
                bm::ErrorMessage(e);
    fPayload->RecordCount = fBatchMove.WriteCount();
    End(TSQLTaskDataTransporterStatus::Error, aErrorMsg);
    return false;
  }
  fPayload->RecordCount = fBatchMove.WriteCount();
  End(fBatchMove.Aborted() ? TSQLTaskDataTransporterStatus::Aborted : TSQLTaskDataTransporterStatus::Done);
  // An aborted run returns false but leaves aErrorMsg untouched.
  return fPayload->Status == TSQLTaskDataTransporterStatus::Done;
}
