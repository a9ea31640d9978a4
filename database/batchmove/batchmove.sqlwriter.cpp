/*
 * Turns a query into a table writer: the SQL generator finds the single table the query reads, or
 * the call fails with its reason.
 */
#include "batchmove/batchmove.sqlwriter.h"

#include "batchmove/batchmove.internal.h"
#include "sqlgen/rdbms.SQLGenerator.h"

namespace bm {

std::unique_ptr<Writer> MakeSQLWriter(dbc::Connection &aConnection, const QString &aSQL) {
  QString table, query, why;
  if (!TRDBMSSQLGenerator::TableOfQuery(aConnection.rdbms_kind(), aSQL, table, query, why))
    Fail(QStringLiteral("The SQL writer's query must read exactly one table (%1): %2").arg(why, aSQL));
  // The writer gets both the table and the query text the generator returned.
  return std::make_unique<TableWriter>(aConnection, table, query);
}

}  // namespace bm
