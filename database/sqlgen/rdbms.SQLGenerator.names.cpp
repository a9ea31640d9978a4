// Table names the user types for statements made from rows: read as a dotted
// name in the dialect's quotes, never pasted into the text as they are.
#include "sqlgen/rdbms.SQLGenerator.h"

#include "dbclient/dbc.errors.h"
#include "sqlgen/rdbms.SQLGenerator.shared.h"

using namespace sqlgen;

namespace {

// The closing quote for an opening one of the dialect, or a null character.
QChar ClosingQuote(TrdbmsRDBMSKind aKind, QChar aOpen) {
  switch (aKind) {
    case rdbmsKind::MySQL:
      return aOpen == u'`' ? QChar(u'`') : QChar();
    case rdbmsKind::MSSQL:
      // SQL Server reads "..." as a name too (QUOTED_IDENTIFIER is on for every client we use).
      if (aOpen == u'[') return QChar(u']');
      return aOpen == u'"' ? QChar(u'"') : QChar();
    default:
      return aOpen == u'"' ? QChar(u'"') : QChar();
  }
}

bool IsQuoteLike(QChar c) { return c == u'"' || c == u'`' || c == u'[' || c == u']'; }

struct TNameError {
  QString Message;
};

class TNameReader {
public:
  TNameReader(TrdbmsRDBMSKind aKind, const QString &aText) : fKind(aKind), fText(aText.trimmed()) {}

  bool Read(QString &aSQL, QString &aError) {
    try {
      aSQL = ReadAll();
      return true;
    } catch (const TNameError &e) {
      aError = e.Message;
      return false;
    }
  }

private:
  [[noreturn]] void Fail(const QString &aWhy) const {
    throw TNameError{QStringLiteral("The table name \"%1\" %2").arg(fText, aWhy)};
  }

  void SkipBlanks() {
    while (fAt < fText.size() && fText[fAt] == u' ') ++fAt;
  }

  QString ReadAll() {
    if (fText.isEmpty()) throw TNameError{QStringLiteral("No table name was given")};
    for (QChar c : fText)
      if (c.unicode() < 0x20 || c.unicode() == 0x7f) Fail(QStringLiteral("holds a control character"));
    QStringList parts;
    for (;;) {
      SkipBlanks();
      if (fAt >= fText.size()) Fail(QStringLiteral("has an empty part"));
      const QChar close = ClosingQuote(fKind, fText[fAt]);
      parts.append(close.isNull() ? BarePart() : QuotedPart(close));
      SkipBlanks();
      if (fAt >= fText.size()) break;
      if (fText[fAt] != u'.') Fail(QStringLiteral("has text after a quoted part"));
      ++fAt;
    }
    // catalog.schema.table at most
    if (parts.size() > 3) Fail(QStringLiteral("has more than three parts"));
    return parts.join(u'.');
  }

  // A part in the dialect's quotes stays as written: the user quoted it on purpose.
  QString QuotedPart(QChar aClose) {
    const qsizetype start = fAt;
    for (qsizetype i = start + 1; i < fText.size(); ++i) {
      if (fText[i] != aClose) continue;
      if (i + 1 < fText.size() && fText[i + 1] == aClose) {
        ++i;  // a doubled quote stands for itself
        continue;
      }
      if (i == start + 1) Fail(QStringLiteral("has an empty quoted part"));
      fAt = i + 1;
      return fText.mid(start, fAt - start);
    }
    Fail(QStringLiteral("has a quote that is not closed"));
  }

  // A bare part is a name: quoted where its characters need it, letter case left
  // to the engine as in any statement the user writes.
  QString BarePart() {
    const qsizetype start = fAt;
    while (fAt < fText.size() && fText[fAt] != u'.') ++fAt;
    const QString part = fText.mid(start, fAt - start).trimmed();
    if (part.isEmpty()) Fail(QStringLiteral("has an empty part"));
    // A stray quote or bracket is a typing error or a quote of another dialect;
    // guessing what was meant could name another table.
    for (QChar c : part)
      if (IsQuoteLike(c))
        Fail(QStringLiteral("has a quote or bracket inside a part; write such a part quoted, like %1")
                 .arg(QuoteAlways(fKind, QStringLiteral("my table"))));
    return TRDBMSSQLGenerator::QuoteTypedIdentifier(fKind, part);
  }

  TrdbmsRDBMSKind fKind;
  QString fText;
  qsizetype fAt = 0;
};

}  // namespace

QString TRDBMSSQLGenerator::QuoteQualifiedName(TrdbmsRDBMSKind aKind, const QString &aSchema, const QString &aName) {
  const QString name = QuoteIdentifier(aKind, aName);
  const QString schema = SchemaPart(aSchema);
  return schema.isEmpty() ? name : QuoteIdentifier(aKind, schema) + u'.' + name;
}

bool TRDBMSSQLGenerator::QuoteTypedQualifiedName(TrdbmsRDBMSKind aKind, const QString &aText, QString &aSQL,
                                                 QString &aError) {
  aSQL.clear();
  aError.clear();
  return TNameReader(aKind, aText).Read(aSQL, aError);
}

QString TRDBMSSQLGenerator::TypedTableName(const QString &aText) const {
  QString sql, error;
  if (!QuoteTypedQualifiedName(Kind(), aText, sql, error)) throw dbc::Exception(error.toStdString());
  return sql;
}
