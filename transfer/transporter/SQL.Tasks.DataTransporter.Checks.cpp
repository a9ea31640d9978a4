#include "transporter/SQL.Tasks.DataTransporter.Checks.h"

#include "batchmove/batchmove.checks.h"
#include "dbclient/dbc.errors.h"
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
  return bm::SourceStatement(aSQL.toStdString(), dbc::script_dialect_for_driver(aDriverID.toStdString()), aStatement,
                             aRefusal);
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
  if (NamesOneFile(source, false))
    if (QString refusal = bm::FileNameRefusal(source.Filename, true); !refusal.isEmpty()) return refusal;
  if (NamesOneFile(target, true))
    if (QString refusal = bm::FileNameRefusal(target.Filename, false); !refusal.isEmpty()) return refusal;
  std::string statement;
  QString refusal;
  if (ReadsQuery(source)) QuerySourceStatement(source.SQL, DriverOf(source), statement, refusal);
  return refusal;
}
