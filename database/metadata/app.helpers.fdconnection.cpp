#include "metadata/app.helpers.fdconnection.h"

#include <QRegularExpression>

#include "dbclient/dbc.metainfo.h"
#include "metadata/rdbms.schema.h"

namespace {

constexpr int kOracle = 1;

QString AsciiUpperCase(const QString &aText) {
  QString out = aText;
  for (QChar &c : out)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
  return out;
}

QString JoinFirstColumn(const dbc::Dataset &aRows) {
  QString text;
  if (aRows.field_count() == 0) return text;
  for (std::int64_t row = 0; row < aRows.row_count(); ++row)
    if (!aRows.is_null(row, 0)) text += QString::fromStdString(aRows.as_string(row, 0));
  return text.trimmed();
}

constexpr int kMySQL = 4;
constexpr int kFirebird = 9;

// Runs a look-up by an object's name as the header describes: the name as given,
// then upper- and lower-cased until one finds something. aFound gets the spelling
// that did.
template <typename Run>
QString ByName(int aKind, const QString &aSchemaName, const QString &aObjectName, Run aRun, QString *aFound = nullptr) {
  const auto attempt = [&](const QString &schema, const QString &name) {
    QString text = aRun(schema, name);
    if (aFound && !text.isEmpty()) *aFound = name;
    return text;
  };
  if (aKind == kOracle) return attempt(AsciiUpperCase(aSchemaName), AsciiUpperCase(aObjectName));
  QString text = attempt(aSchemaName, aObjectName);
  const QString upper = AsciiUpperCase(aObjectName);
  if (text.isEmpty() && upper != aObjectName) text = attempt(aSchemaName, upper);
  const QString lower = AsciiLowerCase(aObjectName);
  if (text.isEmpty() && lower != aObjectName) text = attempt(aSchemaName, lower);
  return text;
}

QString SourceOf(dbc::Connection &aConnection, dbc::SourceKind aKind, const QString &aSchemaName,
                 const QString &aObjectName, QString *aFound = nullptr) {
  const int kind = aConnection.rdbms_kind();
  const auto run = [&](const QString &schema, const QString &name) {
    dbc::CatalogStatement statement;
    try {
      statement = dbc::source_statement(kind, aKind, schema.toStdString(), name.toStdString());
    } catch (const dbc::NotSupported &e) {
      throw ENotSupportedException(e.message());
    }
    return JoinFirstColumn(dbc::run_catalog_query(aConnection, statement));
  };
  return ByName(kind, aSchemaName, aObjectName, run, aFound);
}

// A name as a dialect-3 identifier: plain upper-case names stay bare, others are quoted.
QString FirebirdName(const QString &aName) {
  static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
  if (plain.match(aName).hasMatch()) return aName;
  QString quoted = aName;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The declared type of a parameter row of procedure_parameters.sql.
QString FirebirdType(const dbc::Dataset &aRows, std::int64_t aRow) {
  const QString domain = QString::fromStdString(aRows.as_string(aRow, 7));
  const bool typeOf = !aRows.is_null(aRow, 8) && aRows.as_int64(aRow, 8) == 1;
  // A parameter declared with a domain names it; the engine's own fields start with RDB$.
  if (!domain.isEmpty() && !domain.startsWith(QStringLiteral("RDB$")))
    return (typeOf ? QStringLiteral("TYPE OF ") : QString()) + FirebirdName(domain);
  const std::int64_t type = aRows.as_int64(aRow, 2), subType = aRows.as_int64(aRow, 3);
  const std::int64_t length = aRows.as_int64(aRow, 4), precision = aRows.as_int64(aRow, 5);
  const std::int64_t scale = aRows.as_int64(aRow, 6);
  const QString charset = QString::fromStdString(aRows.as_string(aRow, 11));
  const QString withCharset = charset.isEmpty() ? QString() : QStringLiteral(" CHARACTER SET ") + charset;
  const auto exact = [&](const char *integer) {
    if (subType == 1 || subType == 2 || scale < 0)
      return QStringLiteral("%1(%2,%3)")
          .arg(subType == 2 ? "DECIMAL" : "NUMERIC")
          .arg(precision > 0 ? precision : 18)
          .arg(-scale);
    return QString::fromLatin1(integer);
  };
  switch (type) {
    case 7: return exact("SMALLINT");
    case 8: return exact("INTEGER");
    case 16: return exact("BIGINT");
    case 26: return exact("INT128");
    case 10: return QStringLiteral("FLOAT");
    case 27: return QStringLiteral("DOUBLE PRECISION");
    case 12: return QStringLiteral("DATE");
    case 13: return QStringLiteral("TIME");
    case 28: return QStringLiteral("TIME WITH TIME ZONE");
    case 35: return QStringLiteral("TIMESTAMP");
    case 29: return QStringLiteral("TIMESTAMP WITH TIME ZONE");
    case 23: return QStringLiteral("BOOLEAN");
    case 24: return QStringLiteral("DECFLOAT(16)");
    case 25: return QStringLiteral("DECFLOAT(34)");
    case 14: return QStringLiteral("CHAR(%1)").arg(length) + withCharset;
    case 37: return QStringLiteral("VARCHAR(%1)").arg(length) + withCharset;
    case 261:
      return subType == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT") + withCharset
                          : QStringLiteral("BLOB SUB_TYPE %1").arg(subType);
    default: return QStringLiteral("BLOB");
  }
}

// The statement that recreates a Firebird routine: its parameter and return lists,
// read from the catalog, around the stored source (which starts after "AS").
QString FirebirdRoutine(dbc::Connection &aConnection, bool aFunction, const QString &aName, const QString &aSource) {
  dbc::CatalogStatement statement;
  try {
    statement = dbc::catalog_statement(kFirebird, aFunction ? "function_arguments" : "procedure_parameters",
                                       {{"Name", aName.toStdString()}});
  } catch (const dbc::NotSupported &e) {
    throw ENotSupportedException(e.message());
  }
  const dbc::Dataset rows = dbc::run_catalog_query(aConnection, statement);
  QStringList inputs, outputs;
  for (std::int64_t row = 0; row < rows.row_count(); ++row) {
    const bool output = rows.as_int64(row, 1) == 1;
    QString declared = FirebirdType(rows, row);
    if (!rows.is_null(row, 9) && rows.as_int64(row, 9) == 1) declared += QStringLiteral(" NOT NULL");
    if (!output && !rows.is_null(row, 10))
      declared += QLatin1Char(' ') + QString::fromStdString(rows.as_string(row, 10)).trimmed();
    if (aFunction && output) {
      outputs << declared;
      continue;
    }
    (output ? outputs : inputs) << FirebirdName(QString::fromStdString(rows.as_string(row, 0))) + QLatin1Char(' ') + declared;
  }
  QString text = QStringLiteral("CREATE OR ALTER %1 %2")
                     .arg(aFunction ? "FUNCTION" : "PROCEDURE", FirebirdName(aName));
  if (!inputs.isEmpty() || aFunction) text += QStringLiteral(" (") + inputs.join(QStringLiteral(", ")) + QLatin1Char(')');
  if (aFunction)
    text += QStringLiteral("\nRETURNS ") + outputs.value(0);
  else if (!outputs.isEmpty())
    text += QStringLiteral("\nRETURNS (") + outputs.join(QStringLiteral(", ")) + QLatin1Char(')');
  return text + QStringLiteral("\nAS\n") + aSource;
}

// The first terminator of aChoices that the text does not hold.
QString UnusedTerminator(const QString &aText, std::initializer_list<const char *> aChoices) {
  for (const char *choice : aChoices)
    if (!aText.contains(QLatin1String(choice))) return QLatin1String(choice);
  return QStringLiteral("$$$$%1$$$$").arg(aText.size());  // long enough to be absent
}

// The routine's name as the catalog statement wrote it after "CREATE PROCEDURE " or
// "CREATE FUNCTION ": backquoted parts joined by a period.
QString MySQLQuotedName(const QString &aStatement, qsizetype aFrom) {
  qsizetype i = aFrom;
  while (i < aStatement.size() && aStatement[i] == QLatin1Char('`')) {
    for (++i; i < aStatement.size(); ++i) {
      if (aStatement[i] != QLatin1Char('`')) continue;
      if (i + 1 < aStatement.size() && aStatement[i + 1] == QLatin1Char('`')) {
        ++i;
        continue;
      }
      break;
    }
    ++i;  // past the closing quote
    if (i < aStatement.size() && aStatement[i] == QLatin1Char('.')) ++i;
    else break;
  }
  return aStatement.mid(aFrom, i - aFrom);
}

// A MySQL or MariaDB routine as its client runs it, with the routine already there:
// MariaDB replaces it in one statement, MySQL drops it first. The body's ";" stay in
// the statement behind a DELIMITER, which the editor's run commands honour as the
// client does.
QString MySQLRoutine(dbc::Connection &aConnection, bool aFunction, const QString &aStatement) {
  const QString create = aFunction ? QStringLiteral("CREATE FUNCTION ") : QStringLiteral("CREATE PROCEDURE ");
  if (!aStatement.startsWith(create)) return aStatement;
  const QString term = UnusedTerminator(aStatement, {"$$", "//", ";;", "@@"});
  QString statement;
  if (QString::fromStdString(aConnection.server_version()).contains(QLatin1String("MariaDB"), Qt::CaseInsensitive)) {
    statement = QStringLiteral("CREATE OR REPLACE ") + aStatement.mid(7);
  } else {
    statement = QStringLiteral("DROP %1 IF EXISTS %2%3\n")
                    .arg(aFunction ? "FUNCTION" : "PROCEDURE", MySQLQuotedName(aStatement, create.size()), term) +
                aStatement;
  }
  return QStringLiteral("DELIMITER %1\n%2\n%1\nDELIMITER ;\n").arg(term, statement);
}

// A Firebird routine behind SET TERM, as isql runs it and the editor's run commands too.
QString FirebirdScript(const QString &aStatement) {
  const QString term = UnusedTerminator(aStatement, {"^", "!!", "#;#"});
  return QStringLiteral("SET TERM %1 ;\n%2\n%1\nSET TERM ; %1\n").arg(term, aStatement);
}

QString RoutineSource(dbc::Connection &aConnection, bool aFunction, const QString &aSchemaName,
                      const QString &aObjectName) {
  QString found;
  const QString source = SourceOf(aConnection, aFunction ? dbc::SourceKind::Function : dbc::SourceKind::Procedure,
                                  aSchemaName, aObjectName, &found);
  if (source.isEmpty()) return source;
  switch (aConnection.rdbms_kind()) {
    case kFirebird: return FirebirdScript(FirebirdRoutine(aConnection, aFunction, found, source));
    case kMySQL: return MySQLRoutine(aConnection, aFunction, source);
    default: return source;  // PostgreSQL's own text quotes its body in dollars
  }
}

}  // namespace

QString QueryText(dbc::Connection &aConnection, const QString &aSQL, const QStringList &aValues) {
  dbc::Query query(aConnection);
  query.set_sql(aSQL.toStdString());
  // The values go to the parameters in marker order; sized by the value, never cut.
  std::vector<dbc::Param> &params = query.params();
  for (qsizetype i = 0; i < aValues.size() && i < static_cast<qsizetype>(params.size()); ++i)
    params[static_cast<std::size_t>(i)].set(aValues[i].toStdString());
  dbc::count_catalog_statement(aConnection);
  query.open();
  const dbc::Dataset rows = query.take_dataset();
  query.close();
  return JoinFirstColumn(rows);
}

QString GetFunctionSource(dbc::Connection &aConnection, const QString &aSchemaName, const QString &aObjectName) {
  return RoutineSource(aConnection, true, aSchemaName, aObjectName);
}

QString GetProcedureSource(dbc::Connection &aConnection, const QString &aSchemaName, const QString &aObjectName) {
  return RoutineSource(aConnection, false, aSchemaName, aObjectName);
}

QString GetViewSource(dbc::Connection &aConnection, const QString &aSchemaName, const QString &aObjectName) {
  return SourceOf(aConnection, dbc::SourceKind::View, aSchemaName, aObjectName);
}
