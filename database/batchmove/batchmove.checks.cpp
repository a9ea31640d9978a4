/*
 * Checks made before a batch move starts: SourceStatement cuts a query text down to its one
 * statement with the dialect's splitter, and FileNameRefusal turns down an empty or blank file
 * name, each giving the reason in words.
 */
#include "batchmove/batchmove.checks.h"

#include <optional>

namespace bm {

bool SourceStatement(std::string_view aText, dbc::ScriptDialect aDialect, std::string &aStatement,
                     QString &aRefusal) {
  // Both outputs are cleared first, so a caller that reuses them never keeps a previous statement
  // or refusal.
  aStatement.clear();
  aRefusal.clear();
  // Read as the engine's own client reads it: a ";" inside quotes, dollar quotes or
  // comments ends nothing.
  std::optional<std::string> one = dbc::single_statement(aText, aDialect);
  // A null optional stands for more than one statement; an empty string stands for none.
  if (!one) {
    aRefusal = QStringLiteral(
        "The query holds more than one statement, and an export reads the rows of one statement only: nothing "
        "was run. Select the statement to export and try again.");
    return false;
  }
  if (one->empty()) {
    aRefusal = QStringLiteral("The query holds no statement to export.");
    return false;
  }
  aStatement = std::move(*one);
  return true;
}

QString FileNameRefusal(const QString &aFileName, bool aReading) {
  // trimmed() makes a name of blanks only count as empty.
  if (!aFileName.trimmed().isEmpty()) return {};
  return aReading ? QStringLiteral("No file name was given to import from: nothing was run.")
                  : QStringLiteral("No file name was given to export into: nothing was run.");
}

}  // namespace bm
