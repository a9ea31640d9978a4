/*
 * Carries out one transfer request. Execute adopts the request's abort flag and ends an already
 * aborted request; otherwise RunRequest checks the request and picks one of three paths: INSERT
 * statements, blob columns written as files, or a batch move from a reader to a writer. Each path
 * builds a TRun on its stack and posts copies of its payload to the notification thread: kind 1 at
 * the start, kind 2 for progress throttled by ReportIntervalMs, kind 3 at the end. Failures are
 * thrown and caught in each path, then turned into an error or aborted end through EndFailed,
 * which sets the response and the monitor row alike.
 */
#include "transporter/SQL.Tasks.DataTransporter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "batchmove/batchmove.sqlwriter.h"
#include "connection/rdbms.connection.fireDac.h"
#include "connection/rdbms.connection.h"
#include "dbclient/dbc.errors.h"
#include "files/files.user.h"
#include "sqlgen/rdbms.SQLGenerator.h"
#include "transporter/SQL.Tasks.DataTransporter.Checks.h"

using TT = TSQLTaskDataTransporterType;
using TF = TSQLTaskDataTransporterFormat;
namespace St = TSQLTaskDataTransporterStatus;

namespace {

// The engine's own refusals are thrown as this type; the QString is stored as UTF-8 text in
// what().
class TTransferError : public std::runtime_error {
 public:
  explicit TTransferError(const QString &aText) : std::runtime_error(aText.toStdString()) {}
};

// An open connection for one side's settings; the caller owns it.
std::unique_ptr<TrdbmsConnection> OpenConnection(const TSQLTaskDataTransporterParameters &aSide) {
  return ConnectNativeClient(*aSide.Server, *aSide.Database);
}

dbc::Connection &Native(TrdbmsConnection &aConnection) {
  // Expects a TrdbmsConnectionFireDac, because the cast is not checked here; ExportSQLStatements
  // tests with dynamic_cast before it calls this.
  return *static_cast<TrdbmsConnectionFireDac &>(aConnection).GetConnection();
}

QString QuotedTable(TrdbmsConnection &aConnection, const TSQLTaskDataTransporterParameters &aSide) {
  // Schema and table are quoted for the RDBMS kind of the open connection, so a name with spaces
  // or keywords reaches the server intact.
  return TRDBMSSQLGenerator::QuoteQualifiedName(Native(aConnection).rdbms_kind(), aSide.SchemaName, aSide.Tablename);
}

// The monitor's EndTime field holds the elapsed time while a run is in progress, shown as a time
// of day on a fixed base date.
QDateTime ElapsedAsTime(const zyq::ElapsedTime &aWatch) { return QDateTime(QDate(1899, 12, 30), aWatch.FromStart()); }

// A run that failed: its row in the monitor ends as an error with the message, and so
// does the answer.
void EndWithError(TSQLTaskDataTransporterDataExchange &aProgress, TSQLTaskDataTransporterResponse &aResponse,
                  const QString &aMessage) {
  aResponse.Success = false;
  aProgress.Status = St::Error;
  aProgress.StatusStr = TSQLTaskDataTransporterStatusText(aProgress.Status);
  aProgress.ErrMsg = aMessage;
  aProgress.EndTime = QDateTime::currentDateTime();
  aResponse.ErrMsg = aMessage;
}

// A run the user aborted: the monitor's "Aborted" is the whole answer. The error of a
// statement the abort cancelled is only its echo.
void EndAborted(TSQLTaskDataTransporterDataExchange &aProgress, TSQLTaskDataTransporterResponse &aResponse) {
  aResponse.Success = false;
  aResponse.Aborted = true;
  // Cleared so that the error of the cancelled statement never reaches the caller.
  aResponse.ErrMsg.clear();
  aProgress.Status = St::Aborted;
  aProgress.StatusStr = TSQLTaskDataTransporterStatusText(aProgress.Status);
  aProgress.ErrMsg.clear();
  aProgress.EndTime = QDateTime::currentDateTime();
}

// A run that an error ended: after the user's abort the error is the cancelled
// statement's, and the run ends "Aborted".
void EndFailed(bool aAborted, TSQLTaskDataTransporterDataExchange &aProgress,
               TSQLTaskDataTransporterResponse &aResponse, const QString &aMessage) {
  if (aAborted) EndAborted(aProgress, aResponse);
  else EndWithError(aProgress, aResponse, aMessage);
}

// What a failed import says of the rows it leaves behind: those of the commits before
// the error stay in the table (and every row a table that does not roll back took).
QString RowsKeptText(std::int64_t aRows) {
  // Example: 1 gives "The table received 1 row before the error; it stays in it.", and 2500 gives
  // "The table received 2500 rows before the error; they stay in it."
  if (aRows == 0) return QStringLiteral("The table received none of the rows.");
  return QStringLiteral("The table received %1 %2 before the error; %3 in it.")
      .arg(aRows)
      .arg(aRows == 1 ? QStringLiteral("row") : QStringLiteral("rows"),
           aRows == 1 ? QStringLiteral("it stays") : QStringLiteral("they stay"));
}

}  // namespace

struct TSQLTaskDataTransporter::TRun {
  // Progress points at Payload in the same TRun, so a TRun must not be copied or moved. Each path
  // keeps it on its stack until the final report. The payload's ID is 0 when the request has no
  // data view.
  explicit TRun(std::uint32_t aNotify, std::uint32_t aID) : Progress(aNotify), Payload(aID) {
    Progress.DataExchange = &Payload;
  }
  TSQLTaskDataTransporterProgressInfo Progress;
  TSQLTaskDataTransporterDataExchange Payload;
  bm::BatchMove Move;
  // The run owns the connections it opened, so they close when the run ends.
  std::unique_ptr<TrdbmsConnection> SourceConnection, TargetConnection;
};

int &TSQLTaskDataTransporter::ReportIntervalMs() {
  // A function-local static shared by every engine on every thread, so a test that shortens it
  // shortens it for all of them.
  static int interval = 1000;
  return interval;
}

// Each engine starts with its own abort flag; Execute swaps in the request's flag when the request
// has one.
TSQLTaskDataTransporter::TSQLTaskDataTransporter() : fAbortJob(std::make_shared<dbc::JobAbort>()) {}
TSQLTaskDataTransporter::~TSQLTaskDataTransporter() = default;

void ApplyDataDefinition(const TSQLTaskDataTransporterDataDefinition &aDefinition, bm::TextLayout &aLayout) {
  using RF = TSQLTaskDataTransporterDataDefinitionRecordFormat;
  const TFormatSettings &f = aDefinition.FormatSettings;
  bm::ValueFormats &formats = aLayout.formats;
  // Currency formatting is switched on for every definition; the other values are copied from the
  // definition.
  formats.currency = true;
  formats.currencyFormat = f.CurrencyFormat;
  formats.currencyString = f.CurrencyString;
  formats.currencyDecimals = f.CurrencyDecimals;
  formats.dateFormat = f.ShortDateFormat;
  formats.timeFormat = f.ShortTimeFormat;
  formats.dateSeparator = f.DateSeparator;
  formats.timeSeparator = f.TimeSeparator;
  // Empty AM/PM texts fall back to "AM" and "PM", and a null decimal separator falls back to '.',
  // so a definition left blank still parses and writes times and numbers.
  formats.amText = f.TimeAMString.isEmpty() ? QStringLiteral("AM") : f.TimeAMString;
  formats.pmText = f.TimePMString.isEmpty() ? QStringLiteral("PM") : f.TimePMString;
  formats.thousandSeparator = f.ThousandSeparator;
  formats.decimalSeparator = f.DecimalSeparator.isNull() ? QChar('.') : f.DecimalSeparator;
  formats.negCurrFormat = f.NegCurrFormat;
  // The three preset formats fix separator and quote; only the custom one takes the
  // definition's own, which the editor leaves as they were for it.
  switch (aDefinition.RecordFormat) {
    case RF::ddrfCommaDoubleQuote: aLayout.SetFormat(bm::RecordFormat::CommaDoubleQuote); break;
    case RF::ddrfSemicolonDoubleQuote: aLayout.SetFormat(bm::RecordFormat::SemicolonDoubleQuote); break;
    case RF::ddrfTabDoubleQuote: aLayout.SetFormat(bm::RecordFormat::TabDoubleQuote); break;
    case RF::ddrfCustom:
      aLayout.format = bm::RecordFormat::Custom;
      aLayout.quote = aDefinition.Delimiter;
      // A null separator keeps the layout's current one; the quote is taken as given, even when it
      // is null.
      if (!aDefinition.Separator.isNull()) aLayout.separator = aDefinition.Separator;
      break;
    case RF::ddrfFixedLength: break;  // the caller's record format stays
  }
}

namespace {

// The layout of a delimited or fixed-width file side; its definition, when it has one,
// gives the separators, the line ends and the formats of values.
bm::TextLayout FileLayout(const TSQLTaskDataTransporterParameters &aSide) {
  bm::TextLayout layout;
  // The first line holds the column names, both for files read here and for files written here.
  layout.header = true;
  // Only tfFileFixed starts fixed-width. Every other format starts as Custom, which a definition
  // may switch to one of the presets.
  layout.format = aSide.Format == TF::tfFileFixed ? bm::RecordFormat::FixedLength : bm::RecordFormat::Custom;
  if (const TSQLTaskDataTransporterDataDefinition *d = aSide.DataDefinition) {
    // Without a definition, lineEnd keeps TextLayout's default; with one, anything other than CRLF
    // gives LF.
    layout.lineEnd = d->EndOfLine == TSQLTaskDataTransporterDataDefinitionEndOfLine::ddelCRLF ? bm::LineEnd::CRLF
                                                                                               : bm::LineEnd::LF;
    ApplyDataDefinition(*d, layout);
  }
  return layout;
}

}  // namespace

void TSQLTaskDataTransporter::Post(TRun &aRun, std::int64_t aKind) {
  // Every report carries the stop, so the monitor offers Abort from the first one on.
  aRun.Payload.AbortJob = fAbortJob;
  // The receiver owns the clone; a post to a thread that is gone frees it here.
  std::unique_ptr<msg::Payload> clone = aRun.Payload.Clone();
  // The kinds used in this file are 1 (start), 2 (progress) and 3 (end).
  msg::post_thread(aRun.Progress.NotifyThreadID, WM_DATATRANSPORTER_STATUS, 0, aKind, std::move(clone));
}

void TSQLTaskDataTransporter::Execute(TSQLTaskDataTransporterRequest &aRequest,
                                      TSQLTaskDataTransporterResponse &aResponse) {
  // A queued request carries the stop its monitor row offers from the start.
  if (aRequest.DataView && aRequest.DataView->ptrAbortJob) fAbortJob = aRequest.DataView->ptrAbortJob;
  // Aborted while it waited: nothing of it runs.
  if (fAbortJob->aborted()) EndBeforeRun(aRequest, aResponse, QString());
  else RunRequest(aRequest, aResponse);
}

void TSQLTaskDataTransporter::EndBeforeRun(TSQLTaskDataTransporterRequest &aRequest,
                                           TSQLTaskDataTransporterResponse &aResponse, const QString &aRefusal) {
  // The monitor still shows the transfer, and how it ended.
  TRun run(aRequest.NotificationThreadID, aRequest.DataView ? aRequest.DataView->ID : 0);
  run.Payload.StartTime = QDateTime::currentDateTime();
  // Start and end reports are posted back to back, so the row appears and closes at once.
  Post(run, 1);
  if (aRefusal.isEmpty()) EndAborted(run.Payload, aResponse);
  else EndWithError(run.Payload, aResponse, aRefusal);
  Post(run, 3);
}

void TSQLTaskDataTransporter::RunRequest(TSQLTaskDataTransporterRequest &aRequest,
                                         TSQLTaskDataTransporterResponse &aResponse) {
  // This case posts nothing, so no monitor row appears; only the response carries the error.
  if (!aRequest.Source || !aRequest.Target) {
    aResponse.Success = false;
    aResponse.ErrMsg = QStringLiteral("The transfer has no source or no target");
    return;
  }
  // Refused before anything is opened or sent.
  if (const QString refusal = TransferRequestRefusal(aRequest); !refusal.isEmpty()) {
    EndBeforeRun(aRequest, aResponse, refusal);
    return;
  }
  const TT kind = aRequest.Target->TransporterType;
  const TF format = aRequest.Target->Format;
  // File or stream targets whose format comes before tfFileCSV get SQL statements, and those with
  // tfFileNamedBlob get blob files. Every other target goes through the batch move, including
  // connection and dataset targets and CSV, fixed-width or JSON files.
  if ((kind == TT::ttStream || kind == TT::ttFile) && format < TF::tfFileCSV) ExportSQLStatements(aRequest, aResponse);
  else if ((kind == TT::ttStream || kind == TT::ttFile) && format == TF::tfFileNamedBlob) ExportNamedBlobs(aRequest, aResponse);
  else ExecuteBatchMove(aRequest, aResponse);
}

void TSQLTaskDataTransporter::AssignReader(TRun &aRun, TSQLTaskDataTransporterRequest &aRequest) {
  TSQLTaskDataTransporterParameters &s = *aRequest.Source;
  switch (s.TransporterType) {
    case TT::ttRawSQL:
      aRun.SourceConnection = OpenConnection(s);
      aRun.Move.reader =
          std::make_unique<bm::QueryReader>(Native(*aRun.SourceConnection), SourceStatement(s), aRequest.CommitRows);
      break;
    case TT::ttFile: {
      if (s.Format == TF::tfFileJSON) {
        // JSON files need no text layout and no format guess.
        aRun.Move.reader = std::make_unique<bm::JsonReader>(s.Filename);
        break;
      }
      bm::TextLayout layout = FileLayout(s);
      // Values read from text are trimmed and decoded with the default encoding; the text writer
      // always writes UTF-8.
      layout.trim = true;
      layout.encoding = bm::Encoding::Default;
      auto reader = std::make_unique<bm::TextReader>(s.Filename, layout);
      // What the definition gives is used as given: the guess fills in only a separator
      // and quote it leaves open. The names are in the first line, where every file
      // written here has them, also when they look like values ("2024").
      const bool delimitersGiven = s.DataDefinition && s.DataDefinition->RecordFormat !=
                                                           TSQLTaskDataTransporterDataDefinitionRecordFormat::ddrfFixedLength;
      if (!delimitersGiven) reader->GuessFormat(bm::TextReader::taDelimSep);
      aRun.Move.reader = std::move(reader);
      break;
    }
    case TT::ttDataset:
      if (!s.Dataset) throw TTransferError(QStringLiteral("The source has no dataset"));
      aRun.Move.reader = std::make_unique<bm::DatasetReader>(*s.Dataset);
      break;
    case TT::ttConnection: {
      aRun.SourceConnection = OpenConnection(s);
      // The table format reads every column through select * on the quoted name; the other formats
      // run the side's own statement.
      const std::string sql = s.Format == TF::tfConnectionTable
                                  ? (QStringLiteral("select * from ") + QuotedTable(*aRun.SourceConnection, s)).toStdString()
                                  : SourceStatement(s);
      aRun.Move.reader = std::make_unique<bm::QueryReader>(Native(*aRun.SourceConnection), sql, aRequest.CommitRows);
      break;
    }
    case TT::ttStream:
      break;  // no reader: the run fails with the batch move's own error
  }
}

void TSQLTaskDataTransporter::AssignWriter(TRun &aRun, TSQLTaskDataTransporterRequest &aRequest) {
  TSQLTaskDataTransporterParameters &t = *aRequest.Target;
  switch (t.TransporterType) {
    case TT::ttFile: {
      aRun.Move.ClearDest = true;
      if (t.Format == TF::tfFileCSV || t.Format == TF::tfFileFixed) {
        bm::TextLayout layout = FileLayout(t);
        layout.encoding = bm::Encoding::UTF8;
        aRun.Move.writer = std::make_unique<bm::TextWriter>(t.Filename, layout);
      } else if (t.Format == TF::tfFileJSON) {
        aRun.Move.writer = std::make_unique<bm::JsonWriter>(t.Filename);
      }
      break;
    }
    case TT::ttDataset:
      // A dataset is created when the side has none, so the caller finds the rows in t.Dataset
      // after the run.
      if (!t.Dataset) t.Dataset = std::make_unique<dbc::Dataset>();
      aRun.Move.writer = std::make_unique<bm::DatasetWriter>(*t.Dataset);
      break;
    case TT::ttConnection:
      aRun.TargetConnection = OpenConnection(t);
      if (t.Format == TF::tfConnectionTable)
        aRun.Move.writer = std::make_unique<bm::TableWriter>(Native(*aRun.TargetConnection),
                                                             QuotedTable(*aRun.TargetConnection, t));
      else if (t.Format == TF::tfConnectionQuery)
        aRun.Move.writer = bm::MakeSQLWriter(Native(*aRun.TargetConnection), t.SQL);
      else
        throw TTransferError(QStringLiteral("Rows can be written into a table or the table of a query only"));
      break;
    default:
      break;
  }
}

void TSQLTaskDataTransporter::DoBatchMoveProgress(TRun &aRun, bm::Phase aPhase) {
  TSQLTaskDataTransporterDataExchange &p = aRun.Payload;
  const std::int16_t phase = static_cast<std::int16_t>(aPhase);
  const QDateTime now = QDateTime::currentDateTime();
  // A change of phase is reported at once; a report in the same phase waits until NextUpdate has
  // passed.
  if (phase == p.Status && now < aRun.Progress.NextUpdate) return;
  p.Status = phase;
  p.StatusStr = TSQLTaskDataTransporterStatusText(phase);
  const std::uint64_t ms = aRun.Progress.ElapsedMS.FromStartMS();
  // Rows written divided by elapsed seconds: for example, 15000 rows after 3000 ms gives 5000. The
  // rate is skipped at 0 ms, where it would divide by zero.
  if (ms != 0) p.RecordPerSec = static_cast<std::int64_t>(double(aRun.Move.WriteCount()) / (double(ms) / 1000.0));
  p.RecordCount = aRun.Move.WriteCount();
  p.AbortJob = fAbortJob;
  // During a run EndTime carries the elapsed time; the final status replaces it with the clock
  // time.
  p.EndTime = ElapsedAsTime(aRun.Progress.ElapsedMS);
  Post(aRun, 2);
  // The next due time counts from after the post, so a slow post does not lead to back-to-back
  // reports.
  aRun.Progress.NextUpdate = QDateTime::currentDateTime().addMSecs(ReportIntervalMs());
}

void TSQLTaskDataTransporter::ExecuteBatchMove(TSQLTaskDataTransporterRequest &aRequest,
                                               TSQLTaskDataTransporterResponse &aResponse) {
  TRun run(aRequest.NotificationThreadID, aRequest.DataView ? aRequest.DataView->ID : 0);
  // Given to the batch move so that an abort can stop it between rows.
  run.Move.SetAbortFlag(fAbortJob);
  TSQLTaskDataTransporterDataExchange &p = run.Payload;
  // Decided before the try, so the catch and the final row count can tell whether a table was
  // written.
  const bool intoTable = aRequest.Target->TransporterType == TT::ttConnection;
  try {
    AssignReader(run, aRequest);
    AssignWriter(run, aRequest);
    p.StartTime = QDateTime::currentDateTime();
    p.AbortJob = fAbortJob;
    // Posted only after the reader and writer exist, so a failure while building them leads to the
    // final report alone.
    Post(run, 1);
    // The lambda holds run by reference, which is valid because run outlives Execute in this
    // scope.
    run.Move.OnProgress = [this, &run](bm::Phase phase) { DoBatchMoveProgress(run, phase); };
    run.Move.StatisticsInterval = 1000;
    run.Move.CommitCount = 7500;
    // Rows per fetch: CommitRows when it is positive, otherwise 1000.
    run.Move.RowsetSize = aRequest.CommitRows > 0 ? aRequest.CommitRows : 1000;
    run.Move.Execute();
    p.RecordCount = run.Move.WriteCount();
    // An abort can stop Execute without an exception, so the flag is checked here as well as in
    // the catch.
    if (fAbortJob->aborted()) {
      EndAborted(p, aResponse);
    } else {
      aResponse.Success = true;
      p.Status = St::Done;
      p.StatusStr = TSQLTaskDataTransporterStatusText(p.Status);
      p.EndTime = QDateTime::currentDateTime();
    }
  } catch (const std::exception &e) {
    QString message = QStringLiteral("Error after reading line %1").arg(run.Move.ReadCount()) +
                      QStringLiteral("\r\n") + bm::ErrorMessage(e);
    if (intoTable) message += QStringLiteral("\r\n") + RowsKeptText(run.Move.KeptCount());
    EndFailed(fAbortJob->aborted(), p, aResponse, message);
  }
  // An import that did not end "Done" counts what stays in the table, not what it sent.
  if (intoTable && !aResponse.Success) p.RecordCount = run.Move.KeptCount();
  Post(run, 3);
}

void TSQLTaskDataTransporter::ExportNamedBlobs(TSQLTaskDataTransporterRequest &aRequest,
                                               TSQLTaskDataTransporterResponse &aResponse) {
  // Only a raw SQL source is handled; any other source returns without setting the response or
  // posting anything.
  if (aRequest.Source->TransporterType != TT::ttRawSQL) return;
  TRun run(aRequest.NotificationThreadID, aRequest.DataView ? aRequest.DataView->ID : 0);
  TSQLTaskDataTransporterDataExchange &p = run.Payload;
  QStringList errors;
  std::int64_t count = 0;
  p.StartTime = QDateTime::currentDateTime();
  // A due time equal to the start makes the first row post a progress report.
  run.Progress.NextUpdate = p.StartTime;
  Post(run, 1);
  try {
    run.SourceConnection = OpenConnection(*aRequest.Source);
    // An abort cancels the query also while the server works on it, before any row.
    const dbc::JobAbort::Attachment onSource = fAbortJob->attach(Native(*run.SourceConnection).cancel_token());
    dbc::Query query(Native(*run.SourceConnection));
    query.set_sql(SourceStatement(*aRequest.Source));
    query.set_single_statement(true);
    query.set_rowset_size(aRequest.CommitRows > 0 ? aRequest.CommitRows : 1000);
    query.open();
    // Column 0 must hold the full file name and column 1 the content. Any other column count
    // throws before any file is created.
    if (query.dataset().field_count() != 2)
      throw TTransferError(QStringLiteral(
          "Invalid query. Only two fields allowed: Fullfilename (with path, filename and extension) and Blob field. "
          "Destination directory must exists!"));
    p.Status = St::Progress;
    p.StatusStr = TSQLTaskDataTransporterStatusText(p.Status);
    bool aborted = false;
    do {
      const dbc::Dataset &rows = query.dataset();
      for (std::int64_t r = 0; r < rows.row_count() && !aborted; ++r) {
        const QString name = QString::fromStdString(rows.as_string(r, 0));
        // Written under a temporary name and swapped in whole: an error or an abort
        // leaves the file that was there, never part of a new one.
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly))
          throw TTransferError(QStringLiteral("Cannot create file \"%1\": %2").arg(name, file.errorString()));
        std::string other;
        // Bytes and Text columns are viewed in place. Other kinds are converted into other, which
        // has to outlive data. A null value gives an empty file.
        const bool raw = rows.storage(1) == dbc::StorageKind::Bytes || rows.storage(1) == dbc::StorageKind::Text;
        if (!raw && !rows.is_null(r, 1)) other = rows.as_string(r, 1);
        const std::string_view data = raw && !rows.is_null(r, 1) ? rows.as_text(r, 1) : std::string_view(other);
        // A short write is only recorded here; the file is still committed or rejected below.
        bool written = file.write(data.data(), static_cast<qint64>(data.size())) == static_cast<qint64>(data.size());
        if (QDateTime::currentDateTime() >= run.Progress.NextUpdate) {
          // Rows since the previous report, not a rate per elapsed time: a count of 1200 after a
          // report at 900 gives 300.
          p.RecordPerSec = count - p.RecordCount;
          p.RecordCount = count;
          p.AbortJob = fAbortJob;
          p.EndTime = ElapsedAsTime(run.Progress.ElapsedMS);
          Post(run, 2);
          run.Progress.NextUpdate = QDateTime::currentDateTime().addMSecs(ReportIntervalMs());
          // The abort flag is checked only when a report is due, and again after each rowset.
          if (fAbortJob->aborted()) {
            aborted = true;  // this row's file is not swapped in
            break;
          }
        }
        QString why = file.errorString();
        written = written && zyq::CommitSaveFile(file, why);
        // A file that failed is listed and the loop goes on; count still includes it.
        if (!written) errors << QStringLiteral("Error writing \"%1\": %2").arg(name, why);
        ++count;
      }
      if (fAbortJob->aborted()) aborted = true;
    } while (!aborted && query.fetch_next_rows());
    // Cancels the statement so the server stops producing rows that will never be read.
    if (aborted) Native(*run.SourceConnection).cancel_token()->abort();
    query.close();
    p.RecordCount = count;
    // Success stays true even when some files failed; ErrMsg then names each of them.
    aResponse.Success = !aborted;
    aResponse.Aborted = aborted;
    p.Status = aborted ? St::Aborted : St::Done;
    p.StatusStr = TSQLTaskDataTransporterStatusText(p.Status);
    p.EndTime = QDateTime::currentDateTime();
    // Files that could not be written are named, not dropped.
    if (!errors.isEmpty()) aResponse.ErrMsg = p.ErrMsg = errors.join(QStringLiteral("\r\n"));
  } catch (const std::exception &e) {
    // Files committed before the error stay on disk.
    EndFailed(fAbortJob->aborted(), p, aResponse, bm::ErrorMessage(e));
  }
  Post(run, 3);
}

void TSQLTaskDataTransporter::ExportSQLStatements(TSQLTaskDataTransporterRequest &aRequest,
                                                  TSQLTaskDataTransporterResponse &aResponse) {
  TSQLTaskDataTransporterParameters &t = *aRequest.Target;
  TRun run(aRequest.NotificationThreadID, aRequest.DataView ? aRequest.DataView->ID : 0);
  TSQLTaskDataTransporterDataExchange &p = run.Payload;
  // Both are reset up front, so only the outcome below sets them.
  aResponse.ErrMsg.clear();
  aResponse.Success = false;
  p.StartTime = QDateTime::currentDateTime();
  p.AbortJob = fAbortJob;
  Post(run, 1);
  const QString table = t.Tablename.isEmpty() ? QStringLiteral("#Data") : t.Tablename;
  // Declared outside the try so that the catch can discard the unfinished file.
  std::unique_ptr<QSaveFile> file;
  try {
    // Update and delete statements need key columns that no request carries: refused
    // before any file is touched.
    if (t.Format != TF::tfSQLInsert)
      throw TTransferError(QStringLiteral("Only INSERT statements can be exported"));
    QBuffer memory;
    QIODevice *out = nullptr;
    if (t.TransporterType == TT::ttFile) {
      file = std::make_unique<QSaveFile>(t.Filename);
      if (!file->open(QIODevice::WriteOnly))
        throw TTransferError(QStringLiteral("Cannot create file \"%1\": %2").arg(t.Filename, file->errorString()));
      if (file->write("\xEF\xBB\xBF", 3) != 3)
        throw TTransferError(QStringLiteral("Cannot write file \"%1\": %2").arg(t.Filename, file->errorString()));
      out = file.get();
    } else {
      // A stream target gets a new stringstream. Statements are first written into a QBuffer and
      // then copied into it, one dataset at a time.
      t.Stream = std::make_unique<std::stringstream>();
      memory.open(QIODevice::WriteOnly);
      out = &memory;
    }
    // Emptying the buffer after each dataset keeps at most one batch in memory. For a file target
    // this does nothing.
    auto flushMemory = [&] {
      if (out != &memory) return;
      t.Stream->write(memory.data().constData(), memory.data().size());
      memory.buffer().clear();
      memory.seek(0);
    };
    // The connection is created but not connected; only the raw SQL branch calls DoConnect. The
    // generator uses it for a dataset source too.
    run.SourceConnection = CreateConnection(*aRequest.Source->Server, aRequest.Source->Database.get());
    TRDBMSSQLGenerator generator(run.SourceConnection.get());
    p.Status = St::Progress;
    p.StatusStr = TSQLTaskDataTransporterStatusText(p.Status);
    run.Progress.NextUpdate = QDateTime::currentDateTime();
    QString error;
    std::int64_t count = 0;
    auto writeRows = [&](dbc::Dataset &rows) {
      // The dataset is rewound first, so the generator starts at its first row even if the dataset
      // was read before.
      rows.First();
      if (!generator.GenerateSQL_InsertFromDataset(rows, table, aRequest.CommitRows, *out, error))
        throw TTransferError(error);
      flushMemory();
      count += rows.row_count();
      p.RecordCount = count;
      if (QDateTime::currentDateTime() >= run.Progress.NextUpdate) {
        const std::uint64_t ms = run.Progress.ElapsedMS.FromStartMS();
        // The same rate as the batch move: rows so far divided by elapsed seconds, skipped at 0
        // ms.
        if (ms) p.RecordPerSec = static_cast<std::int64_t>(double(count) / (double(ms) / 1000.0));
        p.EndTime = ElapsedAsTime(run.Progress.ElapsedMS);
        Post(run, 2);
        run.Progress.NextUpdate = QDateTime::currentDateTime().addMSecs(ReportIntervalMs());
      }
    };
    bool aborted = false;
    if (aRequest.Source->TransporterType == TT::ttRawSQL) {
      // Native casts without checking, so the class is tested first.
      if (!dynamic_cast<TrdbmsConnectionFireDac *>(run.SourceConnection.get()))
        throw TTransferError(QStringLiteral("The connection's engine cannot transfer data"));
      if (!run.SourceConnection->DoConnect(error)) throw TTransferError(error);
      const dbc::JobAbort::Attachment onSource = fAbortJob->attach(Native(*run.SourceConnection).cancel_token());
      dbc::Query query(Native(*run.SourceConnection));
      query.set_sql(SourceStatement(*aRequest.Source));
      query.set_single_statement(true);
      query.set_rowset_size(aRequest.CommitRows > 0 ? aRequest.CommitRows : 1000);
      query.open();
      do {
        // The abort is checked before each rowset. A rowset already fetched is still written
        // before the next check.
        if (fAbortJob->aborted()) {
          aborted = true;
          Native(*run.SourceConnection).cancel_token()->abort();
          break;
        }
        // Copied out of the query, because writeRows needs a dataset it can rewind.
        dbc::Dataset rows = query.dataset();
        writeRows(rows);
      } while (query.fetch_next_rows());
      query.close();
    } else if (aRequest.Source->TransporterType == TT::ttDataset && aRequest.Source->Dataset) {
      // A dataset source is written in a single call.
      writeRows(*aRequest.Source->Dataset);
    } else {
      throw TTransferError(QStringLiteral("Statements can be made from a query or a dataset only"));
    }
    if (aborted || fAbortJob->aborted()) {
      // Discarding the temporary file leaves any earlier file of that name as it was.
      if (file) file->cancelWriting();
      p.Status = St::Aborted;
      aResponse.Aborted = true;
    } else {
      QString why;
      // The commit swaps the new file in whole; a failure is thrown to the catch and ends the run
      // as an error.
      if (file && !zyq::CommitSaveFile(*file, why))
        throw TTransferError(QStringLiteral("Cannot write file \"%1\": %2").arg(t.Filename, why));
      p.Status = St::Done;
      aResponse.Success = true;
    }
    p.RecordCount = count;
    p.StatusStr = TSQLTaskDataTransporterStatusText(p.Status);
    p.EndTime = QDateTime::currentDateTime();
  } catch (const std::exception &e) {
    // On any error the partial file is discarded as well.
    if (file) file->cancelWriting();
    EndFailed(fAbortJob->aborted(), p, aResponse, bm::ErrorMessage(e));
  }
  Post(run, 3);
}
