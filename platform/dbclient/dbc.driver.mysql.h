#pragma once
// MySQL / MariaDB driver ("MySQL") on libmariadb.
//
// Texts without parameters go as they are, with multi-statements and multi-results on,
// and each row set is streamed (mysql_use_result) into the dataset, so the client never
// holds a whole result twice. Texts with parameters go through a prepared statement;
// values are bound, never spliced. A running statement is stopped with KILL QUERY sent
// on a short side connection from a background thread, so the caller never waits on
// the network. Warnings of a text's last statement arrive as notices.
//
// Parameters read: Server (empty: localhost), Port, Database, User_Name, Password,
// LoginTimeout (seconds, default 15), ReadTimeout (see dbc.connection.h; the library's
// read timeout, which is an idle limit per read). The character set is always utf8mb4, because
// datasets hold UTF-8 text.
#include <string>
#include <string_view>

#include "dbclient/dbc.connection.h"

namespace dbc {

// Field definition from a column's protocol description.
FieldDef mysql_field_def(const std::string &name, int type, unsigned int flags, unsigned long length,
                         unsigned int decimals, unsigned int charsetnr);

// The kind and object name of a server error number and message.
ErrorRecord mysql_error_record(unsigned int error_number, const std::string &message, const std::string &sqlstate);

// Whether a server's version text (server_version()) names MariaDB of at least
// want_major.want_minor; false for MySQL. Features of the catalog and of diagnostics that only
// newer MariaDB servers have are asked for by this.
bool mariadb_at_least(std::string_view version, int want_major, int want_minor);

}  // namespace dbc
