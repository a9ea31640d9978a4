#pragma once
// The SQL writer: rows go into the one table a query reads, as the query names it,
// and only into the table columns the query's result columns read.
#include <QString>

#include <memory>

#include "batchmove/batchmove.h"

namespace bm {

// Fails, naming the reason and the query, when the text is not one statement or the
// query does not read exactly one table (a join, a list of tables, a subquery after
// FROM, a UNION and the like).
std::unique_ptr<Writer> MakeSQLWriter(dbc::Connection &aConnection, const QString &aSQL);

}  // namespace bm
