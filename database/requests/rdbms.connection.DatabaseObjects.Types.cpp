/*
 * Turns executor codes and error records into display text. Phase and script-output names come
 * from fixed tables through a bounds-checked lookup that returns empty for any index outside the
 * table. An error record is rendered according to its database kind, which KindOf picks from the
 * error's dynamic type. Assign then appends only the fields that carry a value. AddInfo collects
 * one statement's result into the execution in arrival order.
 */
#include "requests/rdbms.connection.DatabaseObjects.Types.h"

namespace {

template <std::size_t N>
QString NameAt(const std::array<const char *, N> &aNames, int aIndex) {
  // A negative index or one at N or above yields an empty string rather than reading past the
  // array.
  return aIndex >= 0 && aIndex < static_cast<int>(N) ? QString::fromLatin1(aNames[aIndex]) : QString();
}

}  // namespace

QString ExecutionProgressPhaseName(TrdbmsExecutionProgressPhase aPhase) {
  // The order follows TrdbmsExecutionProgressPhase, psPreparing (0) to psUnpreparing (4).
  static const std::array<const char *, 5> names{"Preparing", "Starting", "Progress", "Finishing", "Unpreparing"};
  return NameAt(names, static_cast<int>(aPhase));
}

void TrdbmsQueryExecution::AddInfo(std::unique_ptr<dbc::Dataset> aDataset, bool aSuccess, std::uint64_t aRecordCount,
                                   std::uint64_t aElapsedTime, const QString &aMessage) {
  // The result takes ownership of aDataset, and the execution owns the result from then on.
  auto info = std::make_unique<TExecutionResultDataset>();
  info->Data = std::move(aDataset);
  info->Success = aSuccess;
  info->RecordCount = aRecordCount;
  info->ElapsedTime = aElapsedTime;
  info->Message = aMessage;
  Info.push_back(std::move(info));
}

QString ScriptOutputKindName(int aKind) {
  // Index 0 is "Separator" and index 11 is "Parameter"; any other index gives an empty string.
  static const std::array<const char *, 12> names{"Separator", "Echo",         "Script",     "Info",
                                                  "Error",     "Connect",      "ServerOutput", "UserOutput",
                                                  "Command",   "Macro",        "Data",       "Parameter"};
  return NameAt(names, aKind);
}

QString CommandErrorKindName(int aKind) { return QString::fromLatin1(dbc::error_kind_name(aKind)); }

bool TrdbmsExecutionDBError::AddNumber(const QString &aFormat, std::int64_t aValue) {
  // A 0 is treated as "no value" and adds nothing, so a real zero code is never shown.
  if (aValue == 0) return false;
  fError += aFormat.arg(aValue);
  return true;
}

bool TrdbmsExecutionDBError::AddText(const QString &aFormat, const QString &aValue) {
  if (aValue.isEmpty()) return false;
  fError += aFormat.arg(aValue);
  return true;
}

// Pieces are appended to whatever fError already holds, and Assign itself never clears it.
void TrdbmsExecutionDBErrorFD::Assign(const dbc::ErrorRecord &aRecord, RecordKind aKind) {
  auto text = [](const std::string &s) { return QString::fromStdString(s); };
  switch (aKind) {
    case RecordKind::Mssql:
      // Only the fields that are set appear. Msg 208, severity 16 and message "Invalid object"
      // give "Msg 208, Severity 16\r\nInvalid object".
      AddNumber(QStringLiteral("Msg %1"), aRecord.message_state);
      AddText(QStringLiteral(", state %1"), text(aRecord.sqlstate));
      AddNumber(QStringLiteral(", Severity %1"), aRecord.severity);
      AddNumber(QStringLiteral(", Line %1"), aRecord.line);
      AddText(QStringLiteral(", Servername: %1"), text(aRecord.server_name));
      AddText(QStringLiteral(", ProcName: %1"), text(aRecord.procedure_name));
      AddText(QStringLiteral("\r\n%1"), text(aRecord.message));
      break;
    case RecordKind::Firebird:
      AddNumber(QStringLiteral("Error code: %1 "), aRecord.error_code);
      AddNumber(QStringLiteral("SQL code: %1 "), aRecord.sql_code);
      AddText(QStringLiteral("SQLState: %1. "), text(aRecord.sqlstate));
      AddNumber(QStringLiteral("Exception code: %1"), aRecord.exception_code);
      AddNumber(QStringLiteral("LineNo: %1"), aRecord.line);
      AddNumber(QStringLiteral("ColNo : %1"), aRecord.column);
      AddNumber(QStringLiteral("Facility : %1"), aRecord.facility);
      AddNumber(QStringLiteral("Error Class : %1 "), aRecord.error_class);
      break;
    case RecordKind::General:
      AddNumber(QStringLiteral("Error code: %1. "), aRecord.error_code);
      AddText(QStringLiteral("Message: %1. "), text(aRecord.message));
      // The error kind always has a name, so this piece is always present in the general form.
      AddText(QStringLiteral("Error kind: %1. "), CommandErrorKindName(static_cast<int>(aRecord.kind)));
      AddNumber(QStringLiteral("Row: %1 "), aRecord.row);
      AddNumber(QStringLiteral("OffSet: %1 "), aRecord.offset);
      AddText(QStringLiteral("Object name: %1"), text(aRecord.object_name));
      break;
  }
}

QString TrdbmsExecutionDBErrorFD::OutputError(const dbc::ErrorRecord &aRecord, RecordKind aKind) {
  Assign(aRecord, aKind);
  return AsString();
}

TrdbmsExecutionDBErrorFD::RecordKind TrdbmsExecutionDBErrorFD::KindOf(const dbc::Error &aError) {
  // The Firebird test runs first. Any error that is neither of the two types gets the general
  // form.
  if (dynamic_cast<const dbc::FirebirdError *>(&aError)) return RecordKind::Firebird;
  if (dynamic_cast<const dbc::MssqlError *>(&aError)) return RecordKind::Mssql;
  return RecordKind::General;
}
