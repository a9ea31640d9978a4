#include "transporter/SQL.Tasks.DataTransporter.Checks.h"

#include <optional>

#include "dbclient/dbc.errors.h"
#include "dbclient/dbc.script.h"
#include "requests/SQL.Tasks.DataTransporter.classes.h"

using TT = TSQLTaskDataTransporterType;
using TF = TSQLTaskDataTransporterFormat;

namespace {

bool ReadsQuery(const TSQLTaskDataTransporterParameters &aSide) {
  return aSide.TransporterType == TT::ttRawSQL ||
         (aSide.TransporterType == TT::ttConnection && aSide.Format == TF::tfConnectionQuery);
}

// Every file source reads one file the request names; a target does when it is written
// as statements, a text layout or JSON (a named-BLOB target takes its file names from the
// rows, and a file target of another format has no writer at all).
bool NamesOneFile(const TSQLTaskDataTransporterParameters &aSide, bool aIsTarget) {
  if (aSide.TransporterType != TT::ttFile) return false;
  return !aIsTarget || aSide.Format <= TF::tfFileJSON;
}

QString DriverOf(const TSQLTaskDataTransporterParameters &aSide) {
  return aSide.Database ? aSide.Database->DriverID : QString();
}

}  // namespace

bool QuerySourceStatement(const QString &aSQL, const QString &aDriverID, std::string &aStatement,
                          QString &aRefusal) {
  aStatement.clear();
  aRefusal.clear();
  // The same reading as the engine's own client gives the text: a ";" inside quotes,
  // dollar quotes or comments ends nothing.
  std::optional<std::string> one =
      dbc::single_statement(aSQL.toStdString(), dbc::script_dialect_for_driver(aDriverID.toStdString()));
  if (!one) {
    aRefusal = QStringLiteral(
        "The query holds more than one statement, and an export reads the rows of one statement only: nothing "
        "was run. Select the statement to export and try again.");
    return false;
  }
  if (one->empty()) {
    aRefusal = QStringLiteral("The query holds no statement to export.");
    return false;
  }
  aStatement = std::move(*one);
  return true;
}

std::string SourceStatement(const TSQLTaskDataTransporterParameters &aSide) {
  std::string statement;
  QString refusal;
  if (!QuerySourceStatement(aSide.SQL, DriverOf(aSide), statement, refusal))
    throw dbc::Error::make(0, refusal.toStdString(), dbc::ErrorKind::Other);
  return statement;
}

QString TransferRequestRefusal(const TSQLTaskDataTransporterRequest &aRequest) {
  if (!aRequest.Source || !aRequest.Target) return QStringLiteral("The transfer has no source or no target");
  const TSQLTaskDataTransporterParameters &source = *aRequest.Source, &target = *aRequest.Target;
  // A name of blanks only is a slip of the keyboard, not a file anyone meant.
  if (NamesOneFile(source, false) && source.Filename.trimmed().isEmpty())
    return QStringLiteral("No file name was given to import from: nothing was run.");
  if (NamesOneFile(target, true) && target.Filename.trimmed().isEmpty())
    return QStringLiteral("No file name was given to export into: nothing was run.");
  std::string statement;
  QString refusal;
  if (ReadsQuery(source)) QuerySourceStatement(source.SQL, DriverOf(source), statement, refusal);
  return refusal;
}
