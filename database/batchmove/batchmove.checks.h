#pragma once
// What a batch move refuses before any of it runs, on every road that builds one: a
// query to read rows from that is not exactly one statement (reading rows never runs a
// statement nobody asked for), and a file side without a name (found only when the file
// is opened, after the source has run and drawn its sequences for nothing).
#include <QString>

#include <string>
#include <string_view>

#include "dbclient/dbc.script.h"

namespace bm {

// The one statement of a query text that rows are read with, read with the dialect's
// splitter: a closing ";" and the blanks and comments after it are no second statement.
// False, with the reason in words in aRefusal, for a text of none or of more than one.
bool SourceStatement(std::string_view aText, dbc::ScriptDialect aDialect, std::string &aStatement,
                     QString &aRefusal);

// Why aFileName cannot name the one file a side reads (aReading) or writes; empty when
// it can. A name of blanks only is a slip of the keyboard, not a file anyone meant.
QString FileNameRefusal(const QString &aFileName, bool aReading);

}  // namespace bm
