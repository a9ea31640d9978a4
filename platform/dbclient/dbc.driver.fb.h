#pragma once
// Firebird driver ("FB") on libfbclient's object interface.
//
// An empty Server opens the Database as a local file through the embedded engine
// (no server needed); otherwise "Server[/Port]:Database" goes through the remote
// provider. Every statement runs in its own transaction that is committed once the
// statement's rows are read (auto-commit), unless the script started one with SET
// TRANSACTION, which then lasts until COMMIT or ROLLBACK.
//
// Parameters read: Server, Port, Database, User_Name, Password, RoleName, and the
// Firebird options OpenMode ("Open", "Create", "OpenOrCreate") and PageSize used when
// the file is created. The client character set is always UTF8, because datasets hold
// UTF-8 text; CharacterSet only sets the default character set of a created database.
#include <cstdint>
#include <string>

#include "dbclient/dbc.connection.h"

namespace dbc {

// Builds the error of a Firebird status vector: one record with the first error code,
// the SQL code, the SQLSTATE, the interpreted message lines, the object named by the
// error (table, field, procedure, constraint), the user exception number and the
// line/column of a syntax error; the kind comes from the error codes.
FirebirdError firebird_error_from_status(const std::intptr_t *status_vector);

// The exact decimal text of a scaled integer (value 12345, scale -2 gives "123.45").
std::string firebird_scaled_to_text(std::int64_t value, int scale);

}  // namespace dbc
