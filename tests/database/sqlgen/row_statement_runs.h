#pragma once
// The row statements the generator makes, run back on a server as the editor's query
// mode would run them, for the tests of what those statements change.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.script.h"
#include "sqlgen/rdbms.SQLGenerator.h"

namespace zelqo_test {

// A row statement keyed by a list of column names (UPDATE or DELETE, one statement a
// row or one for them all).
using KeyedRowStatement = bool (TRDBMSSQLGenerator::*)(dbc::Dataset &, const QString &, int, QIODevice &,
                                                        QIODevice &, QString &);

// What aStatement makes of aRows for aTable, keyed by aKeys (a name a line); a refusal
// fails the test.
inline QByteArray KeyedStatements(TRDBMSSQLGenerator &aGenerator, KeyedRowStatement aStatement, dbc::Dataset &aRows,
                                  const QString &aTable, QByteArray aKeys) {
  QByteArray text;
  QBuffer keys(&aKeys);
  keys.open(QIODevice::ReadOnly);
  QBuffer out(&text);
  out.open(QIODevice::WriteOnly);
  QString error;
  EXPECT_TRUE((aGenerator.*aStatement)(aRows, aTable, 1000, keys, out, error)) << error.toStdString();
  return text;
}

// Each statement of aText as the editor's query mode cuts it, run on aConnection; the
// rows each touched.
inline std::vector<std::int64_t> RunEachStatement(dbc::Connection &aConnection, const QByteArray &aText,
                                                  dbc::ScriptDialect aDialect) {
  std::vector<std::int64_t> counts;
  for (const std::string &piece : dbc::significant_statements(aText.toStdString(), aDialect)) {
    SCOPED_TRACE(piece);
    dbc::Query q(aConnection);
    q.set_sql(piece);
    q.execute();
    counts.push_back(q.rows_affected());
  }
  return counts;
}

}  // namespace zelqo_test
