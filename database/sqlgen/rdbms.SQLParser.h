#pragma once
// What completion needs to know about an SQL text.
//
// ParseSQL reads a whole script forward and reports every table reference of its
// FROM lists (joins included) and every UPDATE target through OnTableFound.
// AnalyseExpression reads the text before the caret backwards and decides whether
// a list of tables or the columns of a named table or alias are wanted.
//
// This recognises those few constructs only; everything else in the script is
// skipped token by token.
#include "connection/rdbms.engine.types.h"
#include "text/lexer.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

enum class TRDBMSSQLParserObjectType : int {
  orUndefined = 0,
  otTableList = 1,
  otColumnList = 2,
};

class TRDBMSSQLParser {
public:
  enum TRDBMSSQLParserReservedWord : int {
    sRW_select = 0,
    sRW_from,
    sRW_update,
    sRW_join,
    sRW_where,
    sRW_group,
    sRW_having,
    sRW_order,
    sRW_union,
    sRW_minus,
    sRW_except,
    sRW_as,
    sRW_cross,
    sRW_left,
    sRW_right,
    sRW_full,
    sRW_inner,
    sRW_outer,
    sRW_natural,
    sRW_on = 19,
  };

  using TRDBMSSQLParserTableFound =
      std::function<void(TRDBMSSQLParser *aSender, const QString &aCatalogName, const QString &aSchemaName,
                          const QString &aTableName, const QString &aCorrelationName)>;

  // Nesting of joined tables (parentheses, chained joins) followed at most;
  // deeper text is skipped, so no input can exhaust the stack.
  static constexpr int kMaxJoinDepth = 200;

  TRDBMSSQLParser();
  ~TRDBMSSQLParser();
  TRDBMSSQLParser(const TRDBMSSQLParser &) = delete;
  TRDBMSSQLParser &operator=(const TRDBMSSQLParser &) = delete;

  // Reads aExpression (UTF-8 text) from its current position to its end.
  void ParseSQL(QIODevice *aExpression);
  void ParseSQL(const QByteArray &aExpression);

  // aObjectType becomes otTableList or otColumnList; aObjectName the table,
  // alias or schema typed before the last dot (a quoted one in its quotes), or empty.
  void AnalyseExpression(const QString &aSQLExpression, QString &aObjectName,
                         TRDBMSSQLParserObjectType &aObjectType) const;

  bool IsReservedKeyWord(const QString &aToken) const;
  bool IsReservedKeyWordEx(const QString &aToken, TRDBMSSQLParserReservedWord &aTokenReservedWord) const;

  // Parses the text from the last occurrence of aUntilKeyword to the end.
  void ParseBackwards(const QString &aExpression, TRDBMSSQLParserReservedWord aUntilKeyword);

  // A name as the script writes it (a table, alias or schema of OnTableFound or
  // AnalyseExpression) as the engine stores it: a quoted name is the text inside its
  // quotes ("..."; MySQL `...` too), a bare one is folded as the engine folds names
  // (Firebird, InterBase and Oracle to upper case, PostgreSQL to lower case).
  static QString NameAsStored(TrdbmsRDBMSKind aKind, const QString &aName);

  // Reads one token leftwards from the 1-based position aPos (the last character
  // not yet read), which moves left; aKind gets a TZYQ_TokenType. False when no
  // token could be read there.
  static bool ReadTokenBackwards(const QString &aText, qsizetype &aPos, QString &aToken, TZYQ_TokenType &aKind);

  const TRDBMSSQLParserTableFound &OnTableFound() const { return fOnTableFound; }
  void SetOnTableFound(TRDBMSSQLParserTableFound aHandler) { fOnTableFound = std::move(aHandler); }
  void *Data() const { return fData; }
  void SetData(void *aData) { fData = aData; }

private:
  // The lexer's subtypes of quoted names.
  static constexpr int kSymDoubleQuoted = 3;
  static constexpr int kSymBackQuoted = 5;

  struct TableName {
    QByteArray Catalog, Schema, Table, Alias;
  };

  // Reads a token from the lexer; a byte that starts no token ends the text.
  bool LexNext();
  bool NextSQLToken();
  void ParseStatements();
  void ParseTableList();
  bool ParseTableReference(TableName &aName, bool &aPlain);
  bool ParseQualifiedName(TableName &aName);
  void ParseCorrelationName(TableName &aName);
  bool ParseJoinedTable();
  bool ParseCrossJoin();
  bool ParseQualifiedJoin();
  bool ParseJoinType();
  void SkipJoinCondition();
  void ParseUpdateTable();
  void DoTableFound(const TableName &aName);

  bool IsWord(TRDBMSSQLParserReservedWord aWord) const {
    return fLexer->TokenType() == ttReservedWord && fLexer->TokenSubtype() == aWord;
  }
  bool IsSymbol(int aSubtype) const {
    const TZYQ_TokenType t = fLexer->TokenType();
    return (t == ttSingleSymbol || t == ttDoubleSymbol || t == ttTripleSymbol) && fLexer->TokenSubtype() == aSubtype;
  }
  // A bare or a quoted name ("..." or `...`, kept with its quotes: only bare names are
  // folded by whoever looks them up).
  bool IsName() const {
    return fLexer->TokenType() == ttIdentifier ||
           (fLexer->TokenType() == ttSingleSymbol &&
            (fLexer->TokenSubtype() == kSymDoubleQuoted || fLexer->TokenSubtype() == kSymBackQuoted));
  }
  // The reserved word spelled by aBytes in any case, or -1.
  static int ReservedWordOf(std::string_view aBytes);

  QHash<QString, TRDBMSSQLParserReservedWord> fSQLReservedWords;
  std::unique_ptr<TZYQ_Lexer> fLexer;
  TRDBMSSQLParserTableFound fOnTableFound;
  TZYQ_FormatSettings fFormatSettings;
  void *fData = nullptr;
  int fJoinDepth = 0;
};
