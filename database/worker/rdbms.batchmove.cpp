#include "worker/rdbms.batchmove.h"

#include "connection/rdbms.connection.fireDac.h"
#include "dbclient/dbc.errors.h"
#include "execution/rdbms.connection.DatabaseObjects.h"
#include "sqlgen/rdbms.SQLGenerator.h"
#include "worker/rdbms.SQL.IPC.Classes.h"

namespace {

constexpr std::uint32_t kViewUpdate = 0x504;  // a monitor's row or progress update

bm::Encoding EncodingOf(TrdbmsBatchMoveTextEncoding e) {
  switch (e) {
    case TrdbmsBatchMoveTextEncoding::ecUTF8: return bm::Encoding::UTF8;
    case TrdbmsBatchMoveTextEncoding::ecUTF16: return bm::Encoding::UTF16;
    case TrdbmsBatchMoveTextEncoding::ecANSI: return bm::Encoding::ANSI;
    default: return bm::Encoding::Default;
  }
}

}  // namespace

int &TrdbmsBatchMove::ReportIntervalMs() {
  static int interval = 1000;
  return interval;
}

TrdbmsBatchMove::TrdbmsBatchMove(TrdbmsConnectionDatabaseObjects *aDefaultExecutor)
    : fDefaultExecutor(aDefaultExecutor),
      fPayload(std::make_unique<TSQLTaskDataTransporterDataExchange>(0)),
      fProgress(std::make_unique<TSQLTaskDataTransporterProgressInfo>(0)) {
  fProgress->DataExchange = fPayload.get();
}

TrdbmsBatchMove::~TrdbmsBatchMove() = default;

void TrdbmsBatchMove::PostPayload() { msg::post_window(fWindow, kViewUpdate, 0, 1, fPayload->Clone()); }

void TrdbmsBatchMove::Assign(TrdbmsSQLIPCBatchMove &aIPC) {
  fWindow = aIPC.RequestHandle;
  fPayload->ID = aIPC.fID;
  fPayload->StartTime = QDateTime::currentDateTime();
  msg::post_window(fWindow, kViewUpdate, 0, 0,
                   std::make_unique<TSQLTaskDataTransporterDataView>(aIPC.fID, QString(), QString(), QString(), QString()));
  fBatchMove.OnProgress = [this](bm::Phase phase) { DoProgress(phase); };
  fBatchMove.CommitCount = aIPC.fParameters ? aIPC.fParameters->fCommitCount : 5000;
  fBatchMove.reader = MakeReader(aIPC.fReader.get());
  fAssignedBatchMoveDriverReader = fBatchMove.reader != nullptr;
  fBatchMove.writer = MakeWriter(aIPC.fWriter.get());
  fAssignedBatchMoveDriverWriter = fBatchMove.writer != nullptr;
}

namespace {
dbc::Connection *NativeOf(TrdbmsConnectionDatabaseObjects *aExecutor) {
  if (!aExecutor) return nullptr;
  auto *c = dynamic_cast<TrdbmsConnectionFireDac *>(aExecutor->Connection());
  return c ? c->GetConnection() : nullptr;
}

QString QualifiedName(dbc::Connection &aConnection, const TrdbmsBatchMoveTableDriver &aTable) {
  return TRDBMSSQLGenerator::QuoteQualifiedName(aConnection.rdbms_kind(), aTable.fSchemaName, aTable.fTablename);
}
}  // namespace

std::unique_ptr<bm::Reader> TrdbmsBatchMove::MakeReader(const TrdbmsBatchMoveDriver *aDriver) {
  if (auto *csv = dynamic_cast<const TrdbmsBatchMoveCSVReader *>(aDriver)) {
    bm::TextLayout layout;
    layout.encoding = EncodingOf(csv->fEncoding);
    auto reader = std::make_unique<bm::TextReader>(csv->fFileName, layout);
    return reader;
  }
  if (auto *engine = dynamic_cast<const TrdbmsBatchMoveEngineDriver *>(aDriver)) {
    dbc::Connection *c = NativeOf(engine->fDataConnection ? engine->fDataConnection : fDefaultExecutor);
    if (!c) return nullptr;
    if (auto *table = dynamic_cast<const TrdbmsBatchMoveTableReader *>(aDriver))
      return std::make_unique<bm::QueryReader>(*c, ("select * from " + QualifiedName(*c, *table)).toStdString(), 1000);
    if (auto *sql = dynamic_cast<const TrdbmsBatchMoveSQLReader *>(aDriver))
      return std::make_unique<bm::QueryReader>(*c, sql->fSQL.toStdString(), 1000);
  }
  return nullptr;
}

std::unique_ptr<bm::Writer> TrdbmsBatchMove::MakeWriter(const TrdbmsBatchMoveDriver *aDriver) {
  if (auto *csv = dynamic_cast<const TrdbmsBatchMoveCSVWriter *>(aDriver)) {
    bm::TextLayout layout;
    layout.format = bm::RecordFormat::Custom;
    layout.quote = QChar();  // values are quoted only when they would break the row
    layout.separator = csv->fFieldDelimiter;
    layout.lineEnd = bm::LineEnd::LF;
    layout.header = true;
    layout.trim = true;
    layout.encoding = EncodingOf(csv->fEncoding) == bm::Encoding::Default ? bm::Encoding::UTF8 : EncodingOf(csv->fEncoding);
    fBatchMove.ClearDest = csv->fFilemode == TrdbmsBatchMoveFileMode::fmCreate;
    return std::make_unique<bm::TextWriter>(csv->fFileName, layout);
  }
  if (auto *table = dynamic_cast<const TrdbmsBatchMoveTableReader *>(aDriver)) {
    dbc::Connection *c = NativeOf(table->fDataConnection ? table->fDataConnection : fDefaultExecutor);
    if (!c) return nullptr;
    return std::make_unique<bm::TableWriter>(*c, QualifiedName(*c, *table));
  }
  return nullptr;
}

void TrdbmsBatchMove::DoProgress(bm::Phase aPhase) {
  const auto phase = static_cast<std::int16_t>(aPhase);
  if (phase == fPayload->Status && QDateTime::currentDateTime() < fProgress->NextUpdate) return;
  fPayload->Status = phase;
  fPayload->StatusStr = TSQLTaskDataTransporterStatusText(phase);
  const std::uint64_t ms = fProgress->ElapsedMS.FromStartMS();
  if (ms != 0) fPayload->RecordPerSec = static_cast<std::int64_t>(double(fBatchMove.WriteCount()) / (double(ms) / 1000.0));
  fPayload->RecordCount = fBatchMove.WriteCount();
  fPayload->EndTime = QDateTime(QDate(1899, 12, 30), fProgress->ElapsedMS.FromStart());
  PostPayload();
  fProgress->NextUpdate = QDateTime::currentDateTime().addMSecs(ReportIntervalMs());
}

bool TrdbmsBatchMove::Execute(QString &aErrorMsg) {
  (void)aErrorMsg;
  if (!fAssignedBatchMoveDriverReader || !fAssignedBatchMoveDriverWriter) return false;
  fBatchMove.AbortFlag()->store(false);
  try {
    fBatchMove.Execute();
  } catch (const std::exception &e) {
    // The row of the monitor ends as failed, not at its last phase.
    fPayload->Status = TSQLTaskDataTransporterStatus::Error;
    fPayload->StatusStr = TSQLTaskDataTransporterStatusText(fPayload->Status);
    const auto *db = dynamic_cast<const dbc::Error *>(&e);
    fPayload->ErrMsg = db ? QString::fromStdString(db->message()) : QString::fromUtf8(e.what());
    fPayload->EndTime = QDateTime::currentDateTime();
    PostPayload();
    throw;
  }
  fPayload->Status = fBatchMove.Aborted() ? TSQLTaskDataTransporterStatus::Aborted : TSQLTaskDataTransporterStatus::Done;
  fPayload->StatusStr = TSQLTaskDataTransporterStatusText(fPayload->Status);
  fPayload->RecordCount = fBatchMove.WriteCount();
  fPayload->EndTime = QDateTime::currentDateTime();
  PostPayload();
  return fPayload->Status == TSQLTaskDataTransporterStatus::Done;
}
