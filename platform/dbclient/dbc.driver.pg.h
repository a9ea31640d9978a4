#pragma once
// PostgreSQL driver ("PG") on libpq.
//
// Rows arrive in single-row mode and go straight into the dataset's column store, so
// a large result never sits in libpq's memory as a whole. Values travel in text form
// (exact for numeric, and every type has one); the session is set to ISO dates and
// round-trip float digits. A running statement is cancelled with PQcancel.
//
// Parameters read: Server (empty: the local socket), Port, Database, User_Name,
// Password, OSAuthent (Yes: neither user nor password is sent, the server identifies
// the operating-system user), LoginTimeout (seconds, default 15), ReadTimeout (see
// dbc.connection.h; the socket is polled between pieces of input), ApplicationName. The client encoding is
// always UTF8 because datasets hold UTF-8 text.
#include <string>

#include "dbclient/dbc.connection.h"

namespace dbc {

// The field definition of a PostgreSQL column: type oid and type modifier to field
// type, size, precision and scale.
FieldDef pg_field_def(const std::string &name, unsigned int type_oid, int type_modifier);

}  // namespace dbc
