// Table names the user types for statements made from rows: read as a dotted
// name in the dialect's quotes, never pasted into the text as they are.
#include "sqlgen/rdbms.SQLGenerator.h"

#include "dbclient/dbc.errors.h"
#include "dbclient/dbc.script.h"
#include "sqlgen/rdbms.SQLGenerator.shared.h"

#include <initializer_list>
#include <optional>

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

// A query's text as tokens at the level of its own clauses: enough to find the one
// table it reads, never a parser of the whole language.
struct TQueryToken {
  enum TKind { Word, Name, Symbol, Other, End };
  TKind Kind = End;
  QString Text;
  int Depth = 0;       // parentheses around it
  qsizetype Start = 0;  // where it begins in the text
};

class TQueryScanner {
public:
  TQueryScanner(TrdbmsRDBMSKind aKind, const QString &aText) : fKind(aKind), fText(aText) {}

  TQueryToken Next() {
    SkipBlanksAndComments();
    TQueryToken t;
    t.Start = fAt;
    t.Depth = fDepth;
    if (fAt >= fText.size()) return t;
    const QChar c = fText[fAt];
    const QChar close = ClosingQuote(fKind, c);
    const bool pg = fKind == rdbmsKind::PostgreSQL;
    if (pg && (c == u'e' || c == u'E') && fAt + 1 < fText.size() && fText[fAt + 1] == u'\'') {
      // E'...' reads backslash escapes.
      t.Kind = TQueryToken::Other;
      ++fAt;
      SkipQuoted(u'\'', true);
    } else if (pg && c == u'$' && SkipDollarQuoted()) {
      t.Kind = TQueryToken::Other;
    } else if (!close.isNull()) {
      t.Kind = TQueryToken::Name;
      SkipQuoted(close, false);
    } else if (c == u'\'' || c == u'"' || c == u'`') {
      // A text literal (MySQL reads "..." as one, too).
      t.Kind = TQueryToken::Other;
      SkipQuoted(c, fKind == rdbmsKind::MySQL);
    } else if (IsWordChar(c)) {
      t.Kind = TQueryToken::Word;
      while (fAt < fText.size() && IsWordChar(fText[fAt])) ++fAt;
    } else {
      t.Kind = TQueryToken::Symbol;
      ++fAt;
      if (c == u'(') ++fDepth;
      else if (c == u')' && fDepth > 0) --fDepth;
    }
    t.Text = fText.mid(t.Start, fAt - t.Start);
    return t;
  }

private:
  static bool IsWordChar(QChar c) { return c == u'_' || c == u'$' || c == u'#' || c.isLetterOrNumber(); }

  void SkipBlanksAndComments() {
    for (;;) {
      while (fAt < fText.size() && fText[fAt].isSpace()) ++fAt;
      if (fText.mid(fAt, 2) == QLatin1String("--") || (fKind == rdbmsKind::MySQL && fAt < fText.size() && fText[fAt] == u'#')) {
        while (fAt < fText.size() && fText[fAt] != u'\n') ++fAt;
      } else if (fText.mid(fAt, 2) == QLatin1String("/*")) {
        const qsizetype end = fText.indexOf(QLatin1String("*/"), fAt + 2);
        fAt = end < 0 ? fText.size() : end + 2;
      } else {
        return;
      }
    }
  }

  // A PostgreSQL dollar quote ($$...$$, $tag$...$tag$) from its opening tag on; false
  // (nothing read) when the "$" opens none.
  bool SkipDollarQuoted() {
    qsizetype end = fAt + 1;
    while (end < fText.size() && (fText[end] == u'_' || fText[end].isLetterOrNumber())) ++end;
    if (end >= fText.size() || fText[end] != u'$' || (end > fAt + 1 && fText[fAt + 1].isDigit())) return false;
    const QString tag = fText.mid(fAt, end + 1 - fAt);
    const qsizetype close = fText.indexOf(tag, end + 1);
    fAt = close < 0 ? fText.size() : close + tag.size();
    return true;
  }

  // From an opening quote to its closing one; a doubled closing quote stands for itself.
  void SkipQuoted(QChar aClose, bool aBackslashEscapes) {
    ++fAt;
    while (fAt < fText.size()) {
      const QChar c = fText[fAt++];
      if (aBackslashEscapes && c == u'\\') {
        ++fAt;
      } else if (c == aClose) {
        if (fAt < fText.size() && fText[fAt] == aClose) ++fAt;
        else return;
      }
    }
  }

  TrdbmsRDBMSKind fKind;
  const QString &fText;
  qsizetype fAt = 0;
  int fDepth = 0;
};

bool IsWord(const TQueryToken &aToken, std::initializer_list<const char *> aWords) {
  if (aToken.Kind != TQueryToken::Word) return false;
  for (const char *w : aWords)
    if (aToken.Text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool IsSymbol(const TQueryToken &aToken, char aSymbol) {
  return aToken.Kind == TQueryToken::Symbol && aToken.Text == QLatin1Char(aSymbol);
}

// Words that may follow the one table of a query: the clauses of a single-table select.
bool IsClauseAfterTable(const TQueryToken &aToken) {
  return IsWord(aToken, {"where", "group", "having", "order", "limit", "offset", "fetch", "for", "window", "plan",
                         "rows", "lock"});
}

bool IsSetOperator(const TQueryToken &aToken) {
  return IsWord(aToken, {"union", "intersect", "except", "minus"});
}

// The first token at the statement's own level (outside every parenthesis) after the
// current one.
TQueryToken NextAtTop(TQueryScanner &aScanner) {
  TQueryToken t = aScanner.Next();
  while (t.Kind != TQueryToken::End && t.Depth > 0) t = aScanner.Next();
  return t;
}

// The names a statement's WITH clause gives its common table expressions: each stands
// after WITH, RECURSIVE or a comma and before AS or its column list (a comma of a SEARCH
// or CYCLE clause is followed by a column name, and that by neither).
QStringList CommonTableExpressionNames(TrdbmsRDBMSKind aKind, const QString &aSQL) {
  QStringList names;
  TQueryScanner scanner(aKind, aSQL);
  TQueryToken before = NextAtTop(scanner);
  if (!IsWord(before, {"with"})) return names;
  TQueryToken t = NextAtTop(scanner);
  while (t.Kind != TQueryToken::End && !IsWord(t, {"select", "values", "table"})) {
    const TQueryToken after = NextAtTop(scanner);
    if ((t.Kind == TQueryToken::Word || t.Kind == TQueryToken::Name) &&
        (IsWord(before, {"with", "recursive"}) || IsSymbol(before, ',')) &&
        (IsWord(after, {"as"}) || IsSymbol(after, '(')))
      names << t.Text;
    before = t;
    t = after;
  }
  return names;
}

// A name as it is meant, its quotes taken off; compared without regard to letter case,
// so a name that only might be an expression's counts as one.
QString BareName(TrdbmsRDBMSKind aKind, const QString &aName) {
  const QChar close = aName.isEmpty() ? QChar() : ClosingQuote(aKind, aName.front());
  if (close.isNull() || aName.size() < 2) return aName.toLower();
  return aName.mid(1, aName.size() - 2).replace(QString(2, close), QString(close)).toLower();
}

}  // namespace

bool TRDBMSSQLGenerator::TableOfQuery(TrdbmsRDBMSKind aKind, const QString &aSQL, QString &aTable, QString &aQuery,
                                      QString &aError) {
  aTable.clear();
  aQuery.clear();
  aError.clear();
  // Only a ";" outside the dialect's quotes, dollar quotes and comments ends a statement.
  const std::optional<std::string> statement =
      dbc::single_statement(aSQL.toStdString(), dbc::script_dialect_for_kind(aKind));
  if (!statement || statement->empty()) {
    aError = statement ? QStringLiteral("it holds no statement") : QStringLiteral("it holds more than one statement");
    return false;
  }
  aQuery = QString::fromStdString(*statement);
  const QString &sql = aQuery;
  TQueryScanner scanner(aKind, sql);
  const QString manyQueries = QStringLiteral("it joins the rows of more than one query");
  TQueryToken t = scanner.Next();
  while (t.Kind != TQueryToken::End && !(t.Depth == 0 && (IsWord(t, {"from"}) || IsSetOperator(t))))
    t = scanner.Next();
  if (!IsWord(t, {"from"})) {
    aError = t.Kind == TQueryToken::End ? QStringLiteral("it names no table after FROM") : manyQueries;
    return false;
  }
  // The name as written, dotted parts in the dialect's quotes or bare.
  t = scanner.Next();
  const qsizetype nameStart = t.Start;
  qsizetype nameEnd = nameStart;
  int parts = 0;
  for (;;) {
    if (t.Kind != TQueryToken::Word && t.Kind != TQueryToken::Name) {
      aError = IsSymbol(t, '(') ? QStringLiteral("it reads a subquery or a joined table, not a table")
                                : QStringLiteral("no table name follows its FROM");
      return false;
    }
    nameEnd = t.Start + t.Text.size();
    ++parts;
    t = scanner.Next();
    if (!IsSymbol(t, '.')) break;
    t = scanner.Next();
  }
  // A bare name that one of the statement's common table expressions has is read from
  // the expression, not from the table of that name: the engine may still name the table
  // as the columns' origin (MariaDB does), and rows would go where the query reads none.
  const QString name = sql.mid(nameStart, nameEnd - nameStart);
  if (parts == 1) {
    for (const QString &expression : CommonTableExpressionNames(aKind, sql))
      if (BareName(aKind, expression) == BareName(aKind, name)) {
        aError = QStringLiteral("it reads the common table expression %1 of its WITH clause, not a table").arg(name);
        return false;
      }
  }
  // A correlation name.
  if (IsWord(t, {"as"})) t = scanner.Next();
  if ((t.Kind == TQueryToken::Word && !IsClauseAfterTable(t) && !IsSetOperator(t)) || t.Kind == TQueryToken::Name)
    t = scanner.Next();
  if (!(t.Kind == TQueryToken::End || IsClauseAfterTable(t))) {
    aError = IsSetOperator(t) ? manyQueries : QStringLiteral("it reads more than one table");
    return false;
  }
  // Other tables in the clauses that follow sit in subqueries: they filter, the rows
  // still come from this one.
  while (t.Kind != TQueryToken::End) {
    if (t.Depth == 0 && IsSetOperator(t)) {
      aError = manyQueries;
      return false;
    }
    t = scanner.Next();
  }
  return QuoteTypedQualifiedName(aKind, name, aTable, aError);
}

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
