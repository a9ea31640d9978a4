// What the table writer asks a MySQL or MariaDB server about the table it writes into,
// and how it keeps statements of many rows exact on a table that does not roll back.
#include <QStringList>

#include "batchmove/batchmove.internal.h"
#include "dbclient/dbc.driver.mysql.h"

namespace bm {

std::optional<bool> MySqlTableRollsBack(dbc::Connection &aConnection, const QString &aTable) {
  try {
    // The server names the table the text means, as "database.table", without running
    // anything; a view names itself, and its engine is none.
    dbc::Query table(aConnection);
    table.set_sql(QStringLiteral("select * from %1").arg(aTable).toStdString());
    const std::vector<dbc::ColumnDescription> columns = table.describe();
    if (columns.empty()) return std::nullopt;
    const std::string &origin = columns.front().origin_table;
    const std::size_t dot = origin.find('.');
    if (dot == std::string::npos) return std::nullopt;
    dbc::Query engine(aConnection);
    engine.set_sql(
        "select e.TRANSACTIONS from information_schema.TABLES t join information_schema.ENGINES e "
        "on e.ENGINE = t.ENGINE where t.TABLE_SCHEMA = :p1 and t.TABLE_NAME = :p2");
    engine.params()[0].set(origin.substr(0, dot));
    engine.params()[1].set(origin.substr(dot + 1));
    engine.open();
    if (engine.dataset().row_count() != 1) return std::nullopt;
    return engine.dataset().as_string(0, 0) == "YES";
  } catch (const dbc::Error &) {
    return std::nullopt;
  }
}

bool MySqlNamesFailedRow(dbc::Connection &aConnection) {
  // GET DIAGNOSTICS gives ROW_NUMBER from MariaDB 10.7 on; older servers and MySQL
  // only name a row in some messages.
  return dbc::mariadb_at_least(aConnection.server_version(), 10, 7);
}

int MySqlFailedRow(dbc::Connection &aConnection) {
  try {
    // Read right after the failed statement, whose diagnostics the server still holds.
    dbc::Query diagnostics(aConnection);
    diagnostics.set_sql("get diagnostics condition 1 @zelqo_failed_row = ROW_NUMBER");
    diagnostics.execute();
    dbc::Query row(aConnection);
    row.set_sql("select @zelqo_failed_row");
    row.open();
    const dbc::Dataset &d = row.dataset();
    return d.row_count() == 1 && !d.is_null(0, 0) ? static_cast<int>(d.as_int64(0, 0)) : 0;
  } catch (const dbc::Error &) {
    return 0;
  }
}

std::optional<std::string> MySqlStrictForBatches(dbc::Connection &aConnection) {
  dbc::Query read(aConnection);
  read.set_sql("select @@session.sql_mode");
  read.open();
  const std::string mode = read.dataset().as_string(0, 0);
  const QStringList modes = QString::fromStdString(mode).split(QLatin1Char(','));
  if (!modes.contains(QLatin1String("STRICT_TRANS_TABLES")) || modes.contains(QLatin1String("STRICT_ALL_TABLES")))
    return std::nullopt;
  SetMySqlMode(aConnection, mode + ",STRICT_ALL_TABLES");
  return mode;
}

void SetMySqlMode(dbc::Connection &aConnection, const std::string &aMode) {
  dbc::Query set(aConnection);
  set.set_sql("set session sql_mode = :p1");
  set.params()[0].set(aMode);
  set.execute();
}

}  // namespace bm
