#pragma once
// Source texts of stored routines and views, read on a native-client connection.
// Names are always bound as parameters. On Oracle the names are sent upper-cased,
// as the server stores unquoted names; elsewhere the name is sent as the catalog
// spells it first, then (when nothing was found) upper-cased and lower-cased, for
// an unquoted name typed in the other case on an engine that folds names
// (Firebird to upper case, PostgreSQL to lower case). A quoted mixed-case name is
// found by its own spelling, which blanket upper-casing would miss.
#include <QString>
#include <QStringList>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.errors.h"

// Raised for an engine that has no source query.
class ENotSupportedException : public dbc::Exception {
public:
  using dbc::Exception::Exception;
};

// Runs a text with its values bound to the parameters in marker order and returns
// the first column of every row, joined, trimmed of blanks at both ends ("" for no
// row or a null). Opens the connection when it is closed.
QString QueryText(dbc::Connection &aConnection, const QString &aSQL, const QStringList &aValues);

// A routine's source is a text that recreates it when run as it stands (to change it),
// in the query editor with F5 or F8 and in the engine's own client, the routine
// existing or not: the engine's own definition where it keeps one, else its parameter
// and return lists read from the catalog around the stored body. MySQL and Firebird
// bodies hold ";", so their statement stands behind the client's terminator command
// (DELIMITER, SET TERM).
QString GetFunctionSource(dbc::Connection &aConnection, const QString &aSchemaName, const QString &aObjectName);
QString GetProcedureSource(dbc::Connection &aConnection, const QString &aSchemaName, const QString &aObjectName);
QString GetViewSource(dbc::Connection &aConnection, const QString &aSchemaName, const QString &aObjectName);
