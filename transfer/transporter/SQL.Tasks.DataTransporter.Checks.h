#pragma once
// What the transfer engine refuses before any part of a request runs, whatever road
// brings the request: a query side that is not exactly one statement (an export reads
// rows, and never runs a statement nobody asked it to export), and a file side without a
// name (found at the end, it would have run the source and drawn its sequences for
// nothing).
#include <QString>

#include <string>

class TSQLTaskDataTransporterParameters;
class TSQLTaskDataTransporterRequest;

// The one statement of a query text, read with the splitter of the dialect of the
// driver aDriverID names; a closing ";" and the blanks and comments after it are no second
// statement. False, with the reason in words in aRefusal, for a text of none or of more
// than one.
bool QuerySourceStatement(const QString &aSQL, const QString &aDriverID, std::string &aStatement,
                          QString &aRefusal);

// The statement a side that reads a query sends (to be sent so that only it can run);
// raises with the reason for a text QuerySourceStatement refuses.
std::string SourceStatement(const TSQLTaskDataTransporterParameters &aSide);

// Why the request cannot run, found without running or opening anything; empty when it
// can.
QString TransferRequestRefusal(const TSQLTaskDataTransporterRequest &aRequest);
