#include "app.helpers.fdconnection.h"

#include "dbc.metainfo.h"
#include "rdbms.schema.h"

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

QString SourceOf(dbc::Connection &aConnection, dbc::SourceKind aKind, const QString &aSchemaName,
                 const QString &aObjectName) {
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
  if (kind == kOracle) return run(AsciiUpperCase(aSchemaName), AsciiUpperCase(aObjectName));
  QString text = run(aSchemaName, aObjectName);
  const QString upper = AsciiUpperCase(aObjectName);
  if (text.isEmpty() && upper != aObjectName) text = run(aSchemaName, upper);
  const QString lower = AsciiLowerCase(aObjectName);
  if (text.isEmpty() && lower != aObjectName) text = run(aSchemaName, lower);
  return text;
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
  return SourceOf(aConnection, dbc::SourceKind::Function, aSchemaName, aObjectName);
}

QString GetProcedureSource(dbc::Connection &aConnection, const QString &aSchemaName, const QString &aObjectName) {
  return SourceOf(aConnection, dbc::SourceKind::Procedure, aSchemaName, aObjectName);
}

QString GetViewSource(dbc::Connection &aConnection, const QString &aSchemaName, const QString &aObjectName) {
  return SourceOf(aConnection, dbc::SourceKind::View, aSchemaName, aObjectName);
}
