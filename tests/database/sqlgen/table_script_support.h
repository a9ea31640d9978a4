#pragma once
// The table script as the script generator makes it through the catalog, and a script
// run statement by statement, for the round-trip tests of the table script.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "database/metadata/metadata_fixture.h"
#include "sqlgen/rdbms.ScriptGenerator.h"
#include "support/test_clients.h"
#include "support/test_servers.h"

namespace zelqo_test {

// The creating parts of the script of tables (table, key, indexes).
inline QString TableScript(MetadataFixture &f, const QString &aSchema, const QStringList &aTables,
                           TrdbmsNamingConvention aNaming = TrdbmsNamingConvention::ncSchemaName) {
  using P = TrdbmsCreateTablePart;
  TScriptTableGenerateOptions options;
  options.Connection = f.connection->Clone();
  options.SchemaName = aSchema;
  options.NamingConvention = aNaming;
  options.CreateParts = {P::tpCreateTable, P::tpCreatePrimaryKey, P::tpCreateIndexes};
  return GenerateTableScript(options, aTables);
}

// Runs a script on the fixture's connection, one statement at a time.
inline void RunScript(MetadataFixture &f, const QString &aScript) {
  for (QString statement : aScript.split(QStringLiteral(";\r\n"), Qt::SkipEmptyParts)) {
    // Banners are comments; the engines are given the statements alone.
    QStringList lines = statement.split(QStringLiteral("\r\n"));
    lines.removeIf([](const QString &aLine) { return aLine.startsWith(QStringLiteral("/*")); });
    statement = lines.join(QStringLiteral("\r\n")).trimmed();
    if (statement.isEmpty()) continue;
    SCOPED_TRACE(statement.toStdString());
    f.Exec(statement.toStdString());
  }
}

// The lines of a dump that describe objects, blank lines and comments left out, with
// the names the engine makes itself (Firebird's RDB$12, INTEG_7) made alike.
inline QString DumpLines(const std::string &aDump, const QStringList &aLeaveOut = {}) {
  static const QRegularExpression systemNames(QStringLiteral("\\b(RDB\\$|INTEG_)[0-9]+\\b"));
  QStringList lines;
  for (QString line : QString::fromStdString(aDump).split(u'\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QStringLiteral("--")) || line.startsWith(QStringLiteral("/*")) ||
        line.startsWith(QStringLiteral("SET ")) || line.startsWith(QStringLiteral("SELECT pg_catalog.set_config")) ||
        // pg_dump's guard against a dump run as psql script, with a key of its own each time
        line.startsWith(QStringLiteral("\\restrict ")) || line.startsWith(QStringLiteral("\\unrestrict ")) ||
        line.contains(QStringLiteral(" OWNER TO ")))
      continue;
    if (std::any_of(aLeaveOut.cbegin(), aLeaveOut.cend(), [&](const QString &aText) { return line.contains(aText); }))
      continue;
    lines.append(line.replace(systemNames, QStringLiteral("\\1n")));
  }
  return lines.join(u'\n');
}

// pg_dump's text of the schema only, for the objects the options choose ("-n schema",
// "-t 'schema.table'").
inline QString PgDump(const std::string &aSelection) {
  const ServerConfig server = PostgresServer();
  setenv("PGPASSWORD", server.password.c_str(), 1);
  return DumpLines(CommandOutput("pg_dump --schema-only --no-owner -h " + server.host + " -p " +
                                 std::to_string(server.port) + " -U " + server.user + " " + aSelection + " " +
                                 server.database));
}

}  // namespace zelqo_test
