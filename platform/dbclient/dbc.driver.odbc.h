#pragma once
// SQL Server driver ("MSSQL") through ODBC with the FreeTDS driver.
//
// The ODBC connection string is built here from the parameter list with every value
// in braces and every "}" doubled, so that no value (a password holding ";DRIVER=...")
// can add or replace an attribute. VendorLib is never loaded.
//
// Parameters read: Server (a "host\instance" name is resolved by the server browser,
// so no port is sent with it), Port, Database, User_Name, Password, OSAuthent.
#include <functional>
#include <string>
#include <string_view>

#include "dbclient/dbc.connection.h"

namespace dbc {

// The ODBC driver name or library path used when none is given: the name FreeTDS
// registers in odbcinst.ini.
inline constexpr const char *kDefaultMssqlOdbcDriver = "FreeTDS";

// "{value}" with every "}" doubled.
std::string odbc_braced(std::string_view value);

// The whole connection string for SQL Server; every text taken from the parameters is
// braced, only numbers we format (the port) and our own fixed settings are not. Raises dbc::Error (usage) when a value
// holds a NUL character, which no connection string can carry. The result holds the
// password: never show or log it.
std::string mssql_connection_string(const Params &params, std::string_view odbc_driver = kDefaultMssqlOdbcDriver);

// A driver that connects through the given ODBC driver name or library path.
std::shared_ptr<const Driver> make_mssql_driver_with(std::string odbc_driver);

// A driver whose sessions connect with the string `build` makes from the parameters:
// lets tests run the ODBC session through another engine's ODBC driver.
std::shared_ptr<const Driver> make_odbc_driver_with(std::function<std::string(const Params &)> build);

}  // namespace dbc
