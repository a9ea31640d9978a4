#include "execution/rdbms.connection.DatabaseObjects.firedac.h"

#include "connection/rdbms.connection.fireDac.h"
#include "connection/rdbms.connection.h"
#include "dbclient/dbc.script.h"
#include "sqlgen/rdbms.SQLGenerator.h"
#include "text/utils.strings.h"

namespace {

QString Text(const std::string &s) { return QString::fromStdString(s); }

QString FetchErrorText(const QString &aStep, const QString &aMessage) {
  return QStringLiteral("Error in GetRecordSet - %1 : %2 ").arg(aStep, aMessage);
}

const QString kEmptyQuery = QStringLiteral("Empty Query");
const QString kQueryAborted = QStringLiteral("Query aborted");

}  // namespace

std::unique_ptr<TrdbmsConnectionDatabaseObjects> NewDatabaseObjects(TrdbmsEngineType aEngine,
                                                                    TrdbmsConnection *aConnection) {
  if (aEngine == TrdbmsEngineType::etNexusDB) return std::make_unique<TrdbmsConnectionDatabaseObjects>(aConnection);
  return std::make_unique<TrdbmsConnectionDatabaseObjectsFiredac>(aConnection);
}

TrdbmsConnectionDatabaseObjectsFiredac::TrdbmsConnectionDatabaseObjectsFiredac(TrdbmsConnection *aConnection)
    : TrdbmsConnectionDatabaseObjects(aConnection) {
  InitConnection();
}

void TrdbmsConnectionDatabaseObjectsFiredac::InitConnection() {
  auto *connection = dynamic_cast<TrdbmsConnectionFireDac *>(fConnection);
  fDatabase = connection ? connection->GetConnection() : nullptr;
}

dbc::Connection &TrdbmsConnectionDatabaseObjectsFiredac::Driver() {
  if (!fDatabase) throw dbc::Exception("The connection has no database driver");
  return *fDatabase;
}

// ------------------------------------------------------------------ GetRecordSet

void TrdbmsConnectionDatabaseObjectsFiredac::AppendResults(TrdbmsQueryExecution &aQueryExecution,
                                                           TNestedDatasetInfoList &aList, std::uint64_t aElapsed) {
  for (TNestedDatasetInfo &raw : aList) {
    aQueryExecution.AddInfo(std::move(raw.Dataset), raw.Success, static_cast<std::uint64_t>(raw.RecordCount),
                            aElapsed, raw.ErrorMsg);
  }
  aList.clear();
}

namespace {

// A stop from before a run was taken back when the run was handed to the worker, so
// one pressed while the run waited for it counts. A run takes back one that came too
// late to matter when it ends. In between, every stop counts: each statement checks
// the flag before its text goes out, also after the session reopened.
class TRunAbortScope {
 public:
  explicit TRunAbortScope(TrdbmsConnection &aConnection) : fConnection(aConnection) {}
  ~TRunAbortScope() { fConnection.ClearAbortFlag(); }
  TRunAbortScope(const TRunAbortScope &) = delete;
  TRunAbortScope &operator=(const TRunAbortScope &) = delete;

 private:
  TrdbmsConnection &fConnection;
};

}  // namespace

bool TrdbmsConnectionDatabaseObjectsFiredac::GetRecordSet(TrdbmsQueryExecution &aQueryExecution) {
  const TRunAbortScope run(*fConnection);
  QString step;
  std::uint64_t elapsed = 0;
  TNestedDatasetInfoList raw;
  try {
    if (aQueryExecution.Mode == TrdbmsQueryExecutionMode::qemQuery) {
      step = QStringLiteral("Parsing SQL expression");
      // Only a ";" outside strings, quoted names, comments and dollar quotes ends a
      // statement, so a separator inside a literal never cuts it in two.
      const auto dialect = dbc::script_dialect_for_driver(Driver().driver_id());
      const std::vector<std::string> pieces = dbc::split_statements(aQueryExecution.SQL.toStdString(), dialect);
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        // A stop pressed between two statements ends the run like one pressed during one.
        if (fConnection->AbortFlag()) {
          fConnection->ClearAbortFlag();
          aQueryExecution.AddInfo(nullptr, false, 0, elapsed, kQueryAborted);
          return false;
        }
        // Blanks and comments alone (the rest after a final ";") are no statement: they
        // neither run nor count as a failure.
        if (dbc::is_blank_or_comment(pieces[i], dialect)) continue;
        const QString piece = TzyqUtilsStrings::TrimControls(Text(pieces[i]));
        step = QStringLiteral("Executing Query %1 - %2").arg(i).arg(piece);
        RunStatement(TrdbmsQueryExecutionMode::qemQuery, piece, raw, elapsed);
        const bool aborted = !raw.empty() && raw.back().ErrorMsg == kQueryAborted && !raw.back().Success;
        AppendResults(aQueryExecution, raw, elapsed);
        // After a stop the rest of the text does not run.
        if (aborted) return false;
      }
      // A text with nothing to run at all still says so.
      if (aQueryExecution.Info.empty()) aQueryExecution.AddInfo(nullptr, false, 0, elapsed, kEmptyQuery);
      return true;
    }

    step = QStringLiteral("preparing batch execution");
    if (!TzyqUtilsStrings::TrimControls(aQueryExecution.SQL).isEmpty()) {
      RunStatement(TrdbmsQueryExecutionMode::qemBatch, aQueryExecution.SQL, raw, elapsed,
                   aQueryExecution.OneStatement);
      AppendResults(aQueryExecution, raw, elapsed);
    } else {
      aQueryExecution.AddInfo(nullptr, false, 0, elapsed, kEmptyQuery);
    }
    return false;
  } catch (const dbc::Exception &e) {
    aQueryExecution.AddInfo(nullptr, false, 0, elapsed, step + QStringLiteral(" - ") + Text(e.message()));
    return false;
  }
}

void TrdbmsConnectionDatabaseObjectsFiredac::AbortCleanup() {
  // The statement was stopped: close the link (the next command reopens it) and
  // take the stop back. The connection's Connected flag stays as it was.
  Driver().close();
  fConnection->ClearAbortFlag();
}

void TrdbmsConnectionDatabaseObjectsFiredac::FetchResultSets(dbc::Query &aQuery, TNestedDatasetInfoList &aList,
                                                             QString &aStep) {
  while (aQuery.active()) {
    aList.emplace_back();
    const int n = static_cast<int>(aList.size());
    try {
      aStep = QStringLiteral("Assigning dataset %1").arg(n);
      auto dataset = std::make_unique<dbc::Dataset>(aQuery.take_dataset());
      aStep = QStringLiteral("Creating result structure %1").arg(n);
      aList.back().Success = true;
      aList.back().RecordCount = static_cast<std::int64_t>(dataset->row_count());
      aList.back().Dataset = std::move(dataset);
      aStep = QStringLiteral("Checking next result set %1").arg(n);
      aQuery.next_result_set();
    } catch (const dbc::Exception &e) {
      // The next result set failing is the next statement's error: the result already
      // read stays, and the error gets a result of its own.
      const bool readAlready = aList.back().Success;
      if (readAlready) aList.emplace_back();
      TNestedDatasetInfo &failed = aList.back();
      failed = TNestedDatasetInfo{};
      if (fConnection->AbortFlag()) {
        failed.ErrorMsg = kQueryAborted;
        AbortCleanup();
        return;
      }
      failed.ErrorMsg = FetchErrorText(aStep, Text(e.message()));
      // Never fetch the same result set twice: a query left on it ends here.
      if (!readAlready) aQuery.close();
    }
  }
}

bool TrdbmsConnectionDatabaseObjectsFiredac::RunStatement(TrdbmsQueryExecutionMode aMode, const QString &aSQL,
                                                          TNestedDatasetInfoList &aList, std::uint64_t &aElapsed,
                                                          bool aOneStatement) {
  aList.clear();
  const auto started = std::chrono::steady_clock::now();
  struct StopWatch {
    std::chrono::steady_clock::time_point started;
    std::uint64_t &elapsed;
    ~StopWatch() {
      elapsed = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count());
    }
  } stopWatch{started, aElapsed};

  QString step;
  std::unique_ptr<dbc::Query> query;
  try {
    query = std::make_unique<dbc::Query>(Driver());
    // The editor gives no parameter values: a ":name" in what the user runs is the
    // engine's own (a variable in a Firebird routine's body), as in a script.
    query->set_param_markers(false);
    query->set_single_statement(aOneStatement);
    query->set_sql(aSQL.toStdString());
    step = QStringLiteral("Opening query");
    if (aMode == TrdbmsQueryExecutionMode::qemQuery) {
      query->open();
    } else if (!query->open_or_execute() && query->rows_affected() != -1) {
      step = QStringLiteral("Batch has no result set");
      TNestedDatasetInfo &info = aList.emplace_back();
      info.Success = true;
      info.RecordCount = query->rows_affected();
    }
    step = QStringLiteral("Fetching result sets...");
    FetchResultSets(*query, aList, step);
    return true;
  } catch (const dbc::Error &e) {
    TNestedDatasetInfo &info = aList.emplace_back();
    if (fConnection->AbortFlag()) {
      info.ErrorMsg = kQueryAborted;
      AbortCleanup();
      return false;
    }
    if (e.error_code() == dbc::kErrorNoResultSet) {
      // A statement without rows opened as a query: it ran, and its count stands.
      info.Success = true;
      info.RecordCount = -1;
      if (query && !query->active() && query->rows_affected() != -1) info.RecordCount = query->rows_affected();
      return false;
    }
    info.ErrorCode = e.error_code();
    QString errorText;
    if (!e.object_name().empty())
      errorText = QStringLiteral("Object : ") + Text(e.object_name()) + QStringLiteral(" with error :");
    errorText += Text(e.message());
    info.ErrorMsg = FetchErrorText(step, errorText);
    return false;
  } catch (const dbc::Exception &e) {
    TNestedDatasetInfo &info = aList.emplace_back();
    info.ErrorMsg = step + QStringLiteral(" - ") + Text(e.message());
    return false;
  }
}

// ------------------------------------------------------------------ RunScript

bool TrdbmsConnectionDatabaseObjectsFiredac::RunScript(const QStringList &aScript, TrdbmsExecutionInfoList &aExecInfo) {
  const TRunAbortScope run(*fConnection);
  TrdbmsExecutionProgress progress;
  try {
    dbc::Script script(Driver());
    script.options().break_on_error = true;
    script.callbacks().console = [&progress](dbc::ScriptOutputKind kind, const std::string &text) {
      switch (kind) {
        case dbc::ScriptOutputKind::ServerOutput:
        case dbc::ScriptOutputKind::UserOutput:
        case dbc::ScriptOutputKind::Command:
          progress.Info.push_back(std::make_unique<TrdbmsExecutionInfo>(
              true, QStringLiteral("[%1] %2").arg(ScriptOutputKindName(static_cast<int>(kind)), Text(text))));
          break;
        default:
          break;
      }
    };
    script.callbacks().error = [&progress](const dbc::Error &error) {
      TrdbmsExecutionDBErrorFD builder;
      const auto kind = TrdbmsExecutionDBErrorFD::KindOf(error);
      for (const dbc::ErrorRecord &record : error.records()) {
        builder.Clear();
        progress.Info.push_back(std::make_unique<TrdbmsExecutionInfo>(false, builder.OutputError(record, kind)));
      }
    };
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(aScript.size()));
    for (const QString &line : aScript) lines.push_back(line.toStdString());
    script.execute(lines);
  } catch (const dbc::Exception &) {
    // A failure of the script run itself is dropped; the messages so far stand.
  }
  bool result = true;
  for (const auto &info : progress.Info) {
    aExecInfo.push_back(info->Clone());
    result = result && info->Success;
  }
  return result;
}

// ------------------------------------------------------------------ the rest

std::unique_ptr<dbc::Query> TrdbmsConnectionDatabaseObjectsFiredac::CreateBMDataset(const QString &aSchemaname,
                                                                                    const QString &aTablename,
                                                                                    QString &aErrMsg) {
  // The names come from the catalog or the user: always quoted as names, never spliced.
  return CreateBMQuery(QStringLiteral("select * from ") +
                           TRDBMSSQLGenerator::QuoteQualifiedName(Driver().rdbms_kind(), aSchemaname, aTablename),
                       aErrMsg);
}

std::unique_ptr<dbc::Query> TrdbmsConnectionDatabaseObjectsFiredac::CreateBMQuery(const QString &aSQL, QString &) {
  auto query = std::make_unique<dbc::Query>(Driver());
  query->set_sql(aSQL.toStdString());
  return query;
}

QString TrdbmsConnectionDatabaseObjectsFiredac::GetDefaultSchema() { return Text(Driver().current_schema()); }

bool TrdbmsConnectionDatabaseObjectsFiredac::GetDatabases(QStringList &aList) {
  for (const std::string &name : Driver().catalog_names()) aList << Text(name);
  return true;
}

bool TrdbmsConnectionDatabaseObjectsFiredac::GetAllSchemas(const QString &aDatabaseName, QStringList &aList) {
  try {
    for (const std::string &name : Driver().schema_names(aDatabaseName.toStdString())) aList << Text(name);
    return true;
  } catch (const dbc::Exception &) {
    return false;
  }
}
