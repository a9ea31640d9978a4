// What the table writer asks a server about the table it writes into.
#include "batchmove/batchmove.internal.h"

namespace bm {

bool MySqlTableRollsBack(dbc::Connection &aConnection, const QString &aTable) {
  try {
    // The server names the table the text means, as "database.table", without running
    // anything; a view names itself, and its engine is none.
    dbc::Query table(aConnection);
    table.set_sql(QStringLiteral("select * from %1").arg(aTable).toStdString());
    const std::vector<dbc::ColumnDescription> columns = table.describe();
    if (columns.empty()) return false;
    const std::string &origin = columns.front().origin_table;
    const std::size_t dot = origin.find('.');
    if (dot == std::string::npos) return false;
    dbc::Query engine(aConnection);
    engine.set_sql(
        "select e.TRANSACTIONS from information_schema.TABLES t join information_schema.ENGINES e "
        "on e.ENGINE = t.ENGINE where t.TABLE_SCHEMA = :p1 and t.TABLE_NAME = :p2");
    engine.params()[0].set(origin.substr(0, dot));
    engine.params()[1].set(origin.substr(dot + 1));
    engine.open();
    return engine.dataset().row_count() == 1 && engine.dataset().as_string(0, 0) == "YES";
  } catch (const dbc::Error &) {
    // A table that cannot be told is taken as one that does not roll back: its rows
    // then go one statement each, which is slower but never writes a row twice.
    return false;
  }
}

}  // namespace bm
