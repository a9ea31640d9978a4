/*
 * Finds the tables a SQL script names and reports each one to fOnTableFound when that callback is
 * set. It also reads half-typed text backwards to tell whether a table list or a column list fits
 * at its end. The forward path runs from ParseSQL into ParseStatements, which on FROM or UPDATE
 * descends through ParseTableList, ParseTableReference, ParseQualifiedName and the join parsers.
 * All of these share the lexer's current token, and each leaves the first token it did not take as
 * current for its caller. ReadTokenBackwards feeds AnalyseExpression and ParseBackwards, and
 * ParseBackwards hands the text from a chosen keyword onward to the forward parser.
 */
#include "sqlgen/rdbms.SQLParser.h"

#include <QIODevice>
#include <QList>
#include <QLocale>
#include <QStringList>

#include <array>
#include <cstdint>

namespace {

// A word's position in this list becomes its reserved-word value in the constructor, and
// ReservedWordOf returns positions from its own list in the same order, so the two lists must stay
// aligned.
constexpr const char *kReservedWords =
    "select,from,update,join,where,group,having,order,union,minus,except,as,cross,left,right,full,inner,outer,"
    "natural,on";

// Ids given to the lexer's single-character symbols and tested with IsSymbol while parsing names
// and joins.
constexpr int kSymDot = 10;
constexpr int kSymComma = 11;
constexpr int kSymOpen = 12;
constexpr int kSymClose = 13;

// Tab, line feed, carriage return and space.
bool IsBackBlank(char16_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

bool IsBackOperator(char16_t c) {
  return (c >= '(' && c <= '/') || c == '<' || c == '=' || c == '>' || c == '[' || c == ']';
}

bool IsBackIdentifier(char16_t c) {
  return c == '$' || c == '.' || (c >= '0' && c <= '9') || (c >= '@' && c <= 'Z') || c == '_' ||
         (c >= 'a' && c <= 'z');
}

// Names in the script are UTF-8 while the lexer hands out one character per byte.
QString Decode(const QByteArray &aBytes) { return QString::fromUtf8(aBytes); }

// Raises the counter for as long as the guard lives, so every return from ParseJoinedTable lowers
// it again.
struct DepthGuard {
  int &depth;
  explicit DepthGuard(int &d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
};

}  // namespace

TRDBMSSQLParser::TRDBMSSQLParser() {
  // The separators are fixed after taking the locale, so numbers in a script lex the same whatever
  // the user's locale is.
  fFormatSettings = TZYQ_FormatSettings::FromLocale(QLocale());
  fFormatSettings.ThousandSeparator = QLatin1Char(',');
  fFormatSettings.DecimalSeparator = QLatin1Char('.');

  const QStringList words = QString::fromLatin1(kReservedWords).split(QLatin1Char(','));
  for (qsizetype i = 0; i < words.size(); ++i) {
    // Keys are lowercase so that IsReservedKeyWordEx can look a word up case-insensitively.
    fSQLReservedWords.insert(words[i].toLower(), static_cast<TRDBMSSQLParserReservedWord>(i));
  }

  const QList<TZYQ_LexerSymbols *> symbols = {
      new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("."), kSymDot),
      new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral(","), kSymComma),
      new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("("), kSymOpen),
      new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral(")"), kSymClose),
      new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("\""), QStringLiteral("\""), TRDBMSSQLParser::kSymDoubleQuoted),
      new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("'"), QStringLiteral("'"), 4),
      // MySQL's quoted names.
      new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("`"), QStringLiteral("`"), TRDBMSSQLParser::kSymBackQuoted),
      new TZYQ_LexerSymbols(ttDoubleSymbol, QStringLiteral("/*"), QStringLiteral("*/"), 1),
      new TZYQ_LexerSymbols(ttDoubleSymbol, QStringLiteral("--"), 2),
  };
  fLexer = std::make_unique<TZYQ_Lexer>(symbols, true, true);
}

TRDBMSSQLParser::~TRDBMSSQLParser() = default;

bool TRDBMSSQLParser::IsReservedKeyWord(const QString &aToken) const {
  TRDBMSSQLParserReservedWord word;
  return IsReservedKeyWordEx(aToken, word);
}

bool TRDBMSSQLParser::IsReservedKeyWordEx(const QString &aToken,
                                          TRDBMSSQLParserReservedWord &aTokenReservedWord) const {
  // On a miss, aTokenReservedWord is left as it was.
  auto it = fSQLReservedWords.constFind(aToken.toLower());
  if (it == fSQLReservedWords.constEnd()) return false;
  aTokenReservedWord = it.value();
  return true;
}

int TRDBMSSQLParser::ReservedWordOf(std::string_view aBytes) {
  // Called for every identifier of the script: no allocation, no hashing, and
  // most identifiers are turned away by their length or first letter.
  static const std::array<std::string_view, 20> words = {
      "select", "from",  "update", "join",  "where", "group", "having", "order", "union",   "minus",
      "except", "as",    "cross",  "left",  "right", "full",  "inner",  "outer", "natural", "on"};
  static const std::array<std::uint32_t, 26> firstLetters = [] {
    std::array<std::uint32_t, 26> m{};
    for (std::size_t i = 0; i < words.size(); ++i) m[words[i][0] - 'a'] |= 1u << i;
    return m;
  }();
  // The words are two ("as", "on") to seven ("natural") letters long, so any other length cannot
  // match.
  if (aBytes.size() < 2 || aBytes.size() > 7) return -1;
  // Setting bit 0x20 lowercases an ASCII letter; '@', '[', digits and bytes from 128 on still fall
  // outside a to z.
  const char first = static_cast<char>(aBytes[0] | 0x20);
  if (first < 'a' || first > 'z') return -1;
  // Each set bit is a word with this first letter; for 'o' these are bits 7, 17 and 19 (order,
  // outer, on).
  std::uint32_t candidates = firstLetters[first - 'a'];
  while (candidates) {
    // Takes the lowest remaining candidate, and the next line clears it. For "FROM", 'f' gives
    // bits 1 and 15, and "from" at bit 1 matches by length and letters.
    const int i = __builtin_ctz(candidates);
    candidates &= candidates - 1;
    const std::string_view word = words[i];
    if (word.size() != aBytes.size()) continue;
    bool same = true;
    // The first letter already matched through the mask, so the comparison starts at index 1,
    // folding only ASCII capitals.
    for (std::size_t k = 1; k < word.size() && same; ++k) {
      const char c = aBytes[k];
      same = ((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c) == word[k];
    }
    if (same) return i;
  }
  return -1;
}

bool TRDBMSSQLParser::LexNext() {
  if (fLexer->NextToken()) return true;
  // A character that starts no token (a byte from 128 to 255 at the start of a
  // word) ends the parse here.
  if (fLexer->TokenType() != ttEOS) fLexer->ReClassifyToken(ttEOS, 0);
  return false;
}

bool TRDBMSSQLParser::NextSQLToken() {
  if (fLexer->TokenType() == ttEOS) return false;
  if (!LexNext()) return false;
  if (fLexer->TokenType() == ttIdentifier) {
    const int word = ReservedWordOf(fLexer->TokenBytes());
    // The position returned is used as the token's reserved-word value, the same value the
    // constructor's map holds for that word.
    if (word >= 0) fLexer->ReClassifyToken(ttReservedWord, word);
  }
  return true;
}

void TRDBMSSQLParser::ParseSQL(QIODevice *aExpression) {
  fLexer->ScanFromStream(aExpression, fFormatSettings);
  // Each parse starts without nesting, so the join depth limit counts only this script.
  fJoinDepth = 0;
  ParseStatements();
}

void TRDBMSSQLParser::ParseSQL(const QByteArray &aExpression) {
  fLexer->ScanFromBytes(std::string_view(aExpression.constData(), static_cast<std::size_t>(aExpression.size())),
                        fFormatSettings);
  fJoinDepth = 0;
  ParseStatements();
}

void TRDBMSSQLParser::ParseStatements() {
  while (NextSQLToken()) {
    // These are two separate tests, so the token on which a table list stopped is still checked
    // for UPDATE before the loop reads past it.
    if (IsWord(sRW_from)) ParseTableList();
    if (IsWord(sRW_update)) ParseUpdateTable();
  }
}

void TRDBMSSQLParser::ParseTableList() {
  // The first name is read unclassified, so a table named like a reserved word
  // directly after FROM is still a name.
  if (fLexer->TokenType() != ttEOS) LexNext();
  for (;;) {
    TableName name;
    bool plain = false;
    if (!ParseTableReference(name, plain)) return;
    // Tables inside a joined table are reported by the join parsers themselves, so only a plain
    // name is reported here.
    if (plain) DoTableFound(name);
    if (IsSymbol(kSymComma)) {
      NextSQLToken();
      continue;
    }
    if (IsWord(sRW_join) || IsWord(sRW_cross) || IsWord(sRW_left) || IsWord(sRW_right) || IsWord(sRW_full) ||
        IsWord(sRW_inner) || IsWord(sRW_natural)) {
      // The join word is not consumed here: the next ParseTableReference fails to read it as a
      // name and passes it to ParseJoinedTable, which consumes it.
      continue;
    }
    return;
  }
}

bool TRDBMSSQLParser::ParseTableReference(TableName &aName, bool &aPlain) {
  if (ParseQualifiedName(aName)) {
    ParseCorrelationName(aName);
    aPlain = true;
    return true;
  }
  aPlain = false;
  // A joined table reports its own tables, so aPlain stays false to keep them from being reported
  // twice.
  return ParseJoinedTable();
}

bool TRDBMSSQLParser::ParseQualifiedName(TableName &aName) {
  aName = TableName();
  // The name's parts as the text "a.b..c" split at its points would give them;
  // the views stay valid while the lexer scans the same text.
  std::array<std::string_view, 3> parts;
  std::size_t count = 0;
  auto addPart = [&](std::string_view part) {
    if (count < parts.size()) parts[count] = part;
    ++count;
  };
  for (;;) {
    // A dot followed by something other than a name fails the whole reference, after the tokens
    // read so far have been consumed.
    if (!IsName()) return false;
    addPart(fLexer->TokenBytes());
    NextSQLToken();
    if (!IsSymbol(kSymDot)) break;
    NextSQLToken();
    if (IsSymbol(kSymDot)) {
      // Two dots in a row leave an empty middle part; "db..t" gives Catalog "db", an empty Schema
      // and Table "t".
      addPart(std::string_view());
      NextSQLToken();
    }
  }
  auto bytes = [](std::string_view v) { return QByteArray(v.data(), static_cast<qsizetype>(v.size())); };
  switch (count) {
    case 1: aName.Table = bytes(parts[0]); break;
    case 2:
      aName.Schema = bytes(parts[0]);
      aName.Table = bytes(parts[1]);
      break;
    case 3:
      aName.Catalog = bytes(parts[0]);
      aName.Schema = bytes(parts[1]);
      aName.Table = bytes(parts[2]);
      break;
    // More than three parts still count as a name, but every field stays empty.
    default: break;
  }
  return true;
}

void TRDBMSSQLParser::ParseCorrelationName(TableName &aName) {
  aName.Alias.clear();
  // After an AS with no name following it, the alias stays empty.
  if (IsWord(sRW_as)) NextSQLToken();
  if (IsName()) {
    const std::string_view token = fLexer->TokenBytes();
    aName.Alias = QByteArray(token.data(), static_cast<qsizetype>(token.size()));
    NextSQLToken();
  }
}

bool TRDBMSSQLParser::ParseJoinedTable() {
  // Every path that nests (parentheses, a join inside a join) comes through here.
  if (fJoinDepth >= kMaxJoinDepth) return false;
  DepthGuard guard(fJoinDepth);
  if (ParseCrossJoin()) return true;
  if (ParseQualifiedJoin()) return true;
  // When the current token is no join word, the two attempts above consume nothing, so this test
  // still sees the same token.
  if (IsSymbol(kSymOpen)) {
    NextSQLToken();
    if (!ParseJoinedTable()) return false;
    if (!IsSymbol(kSymClose)) return false;
    NextSQLToken();
    return true;
  }
  return false;
}

bool TRDBMSSQLParser::ParseCrossJoin() {
  // Once CROSS is seen, the attempt succeeds even when JOIN does not follow.
  if (!IsWord(sRW_cross)) return false;
  NextSQLToken();
  if (IsWord(sRW_join)) {
    NextSQLToken();
    TableName name;
    bool plain = false;
    if (ParseTableReference(name, plain) && plain) DoTableFound(name);
  }
  return true;
}

bool TRDBMSSQLParser::ParseQualifiedJoin() {
  if (IsWord(sRW_natural)) NextSQLToken();
  ParseJoinType();
  if (!IsWord(sRW_join)) return false;
  NextSQLToken();
  TableName name;
  bool plain = false;
  if (ParseTableReference(name, plain)) {
    if (plain) DoTableFound(name);
    SkipJoinCondition();
  }
  return true;
}

bool TRDBMSSQLParser::ParseJoinType() {
  // UNION before JOIN is taken as a join type, like INNER.
  if (IsWord(sRW_inner) || IsWord(sRW_union)) {
    NextSQLToken();
    return true;
  }
  if (IsWord(sRW_left) || IsWord(sRW_right) || IsWord(sRW_full)) {
    NextSQLToken();
    if (IsWord(sRW_outer)) NextSQLToken();
    return true;
  }
  return false;
}

void TRDBMSSQLParser::SkipJoinCondition() {
  if (!IsWord(sRW_on)) return;
  // Skips the condition up to the next reserved word, such as WHERE or another JOIN, which stays
  // current for ParseTableList's join test; the end of the text also stops it.
  while (NextSQLToken() && fLexer->TokenType() != ttReservedWord) {
  }
}

void TRDBMSSQLParser::ParseUpdateTable() {
  NextSQLToken();
  TableName name;
  if (ParseQualifiedName(name)) {
    // The table's own name serves as its alias.
    name.Alias = name.Table;
    DoTableFound(name);
  }
}

void TRDBMSSQLParser::DoTableFound(const TableName &aName) {
  if (fOnTableFound) {
    fOnTableFound(this, Decode(aName.Catalog), Decode(aName.Schema), Decode(aName.Table), Decode(aName.Alias));
  }
}

bool TRDBMSSQLParser::ReadTokenBackwards(const QString &aText, qsizetype &aPos, QString &aToken,
                                         TZYQ_TokenType &aKind) {
  // aPos is the 1-based position of the last character still to read, and 0 means all was read; on
  // return it is just before the token.
  aToken.clear();
  aKind = ttIdentifier;
  if (aPos > aText.size()) aPos = aText.size();
  const QChar *text = aText.constData();
  // The character at the 1-based position p, when there is one.
  auto at = [&](qsizetype p) -> char16_t { return text[p - 1].unicode(); };
  auto here = [&](char16_t c) { return aPos >= 1 && at(aPos) == c; };

  // 2. blanks
  if (aPos >= 1 && IsBackBlank(at(aPos))) {
    while (aPos >= 1 && IsBackBlank(at(aPos))) --aPos;
  }
  // 3. and 4. quoted texts (and MySQL's quoted names): the token is what lies between
  // the quotes
  for (char16_t quote : {u'"', u'\'', u'`'}) {
    if (!here(quote)) continue;
    aKind = ttString;
    // end is the position just before the closing quote. When the opening quote is found at aPos,
    // mid(aPos, end - aPos) takes what lies between. For `x "ab"`, aPos goes 6 to 3, the token is
    // "ab", and aPos ends at 2. With no opening quote, aPos ends at -1.
    const qsizetype end = --aPos;
    while (aPos >= 1 && at(aPos) != quote) --aPos;
    aToken.prepend(aText.mid(aPos, end - aPos));
    --aPos;
  }
  // 5. a bracketed expression, through its matching opening bracket
  if (here(u')')) {
    aKind = ttExpression;
    const qsizetype end = aPos;
    int depth = 0;
    // Scans left, counting nested closing brackets, until the unmatched '('. In "f(a(b))", the
    // token is "(a(b))" and aPos becomes 1.
    qsizetype p = aPos - 1;
    for (; p >= 1; --p) {
      const char16_t c = at(p);
      if (c == u')') {
        ++depth;
      } else if (c == u'(') {
        if (depth == 0) break;
        --depth;
      }
    }
    if (p >= 1) {
      aToken = aText.mid(p - 1, end - p + 1);
      aPos = p - 1;
    } else {
      // With no matching '(', everything up to the bracket is the token.
      aToken = aText.left(end);
      aPos = 0;
    }
  }
  // 6. operators, and the end of a bracketed comment
  if (aPos >= 1 && IsBackOperator(at(aPos))) {
    aKind = ttSingleSymbol;
    const qsizetype end = aPos;
    const qsizetype before = aToken.size();
    while (aPos >= 1 && IsBackOperator(at(aPos))) {
      --aPos;
      if (end - aPos + before == 2 && (aText.mid(aPos, end - aPos) + aToken) == QLatin1String("*/")) {
        aKind = ttCommentMultiLine;
        break;
      }
    }
    aToken.prepend(aText.mid(aPos, end - aPos));
    if (aKind == ttCommentMultiLine) {
      aToken.clear();
      while (aPos >= 2 && !(at(aPos) == u'*' && at(aPos - 1) == u'/')) --aPos;
      if (aPos >= 2) {
        aPos -= 2;
        aToken = QStringLiteral("/*");
      }
    } else if (aToken.size() == 2) {
      // The length counts the whole token, including anything taken by an earlier step.
      aKind = ttDoubleSymbol;
    } else if (aToken.size() == 3) {
      aKind = ttTripleSymbol;
    }
  }
  // 7. identifiers, qualified names read as one token
  if (aKind == ttIdentifier) {
    // A character that no step takes, such as ';' or a non-ASCII letter, leaves the token empty.
    // That ends the loops in AnalyseExpression and ParseBackwards.
    const qsizetype end = aPos;
    while (aPos >= 1 && IsBackIdentifier(at(aPos))) --aPos;
    aToken.prepend(aText.mid(aPos, end - aPos));
  }
  return !aToken.isEmpty();
}

void TRDBMSSQLParser::AnalyseExpression(const QString &aSQLExpression, QString &aObjectName,
                                        TRDBMSSQLParserObjectType &aObjectType) const {
  aObjectType = TRDBMSSQLParserObjectType::otTableList;
  aObjectName.clear();
  qsizetype pos = aSQLExpression.size();
  bool dot = false;
  QString token;
  TZYQ_TokenType kind;
  // Walks back from the end of the text. For "select * from t where t.", the '.' sets dot, "t"
  // becomes the object name, and WHERE gives otColumnList. For "from sch.", FROM keeps otTableList
  // with the name "sch".
  while (ReadTokenBackwards(aSQLExpression, pos, token, kind)) {
    if (kind == ttIdentifier) {
      TRDBMSSQLParserReservedWord word;
      if (IsReservedKeyWordEx(token, word)) {
        // A name and a dot where an expression stands ask for that table's columns.
        if (word == sRW_select || word == sRW_where || word == sRW_on || word == sRW_group ||
            word == sRW_having || word == sRW_order) {
          if (!aObjectName.isEmpty()) aObjectType = TRDBMSSQLParserObjectType::otColumnList;
        } else if (word == sRW_from || word == sRW_join) {
          aObjectType = TRDBMSSQLParserObjectType::otTableList;
        }
        // The nearest reserved word decides the outcome, so reading stops at any of them.
        return;
      }
      if (dot) {
        aObjectName = token;
        dot = false;
      }
    } else if (kind == ttString && dot) {
      // A quoted name before the dot, kept in its quotes: it is taken as written, where
      // a bare one is folded as the engine folds names. A single-quoted text is no name.
      const QChar quote = pos >= 0 && pos < aSQLExpression.size() ? aSQLExpression.at(pos) : QChar();
      // Inner quotes are doubled, so NameAsStored can strip the quotes and undo the doubling; a
      // name read as "My Tab" comes out with its quotes around it.
      if (quote == u'"' || quote == u'`') aObjectName = quote + QString(token).replace(quote, QString(2, quote)) + quote;
      dot = false;
    } else if (kind == ttSingleSymbol) {
      if (token == QLatin1String(".")) {
        dot = true;
      } else if (!aObjectName.isEmpty()) {
        aObjectType = TRDBMSSQLParserObjectType::otColumnList;
        return;
      }
    }
  }
}

QString TRDBMSSQLParser::NameAsStored(TrdbmsRDBMSKind aKind, const QString &aName) {
  if (aName.size() >= 2) {
    const QChar quote = aName.front();
    // A double-quoted name is stripped for every engine, a back-quoted one only for MySQL;
    // `"a""b"` becomes `a"b`.
    if ((quote == u'"' || (quote == u'`' && aKind == rdbmsKind::MySQL)) && aName.back() == quote)
      return aName.mid(1, aName.size() - 2).replace(QString(2, quote), QString(quote));
  }
  QString name = aName;
  // The engines fold ASCII letters only (PostgreSQL with UTF-8 names); a bare name in
  // another engine keeps its case.
  const bool upper = aKind == rdbmsKind::Firebird || aKind == rdbmsKind::InterBase || aKind == rdbmsKind::Oracle;
  const bool lower = aKind == rdbmsKind::PostgreSQL;
  for (QChar &c : name) {
    if (upper && c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    if (lower && c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
  }
  return name;
}

void TRDBMSSQLParser::ParseBackwards(const QString &aExpression, TRDBMSSQLParserReservedWord aUntilKeyword) {
  qsizetype pos = aExpression.size();
  QString token;
  TZYQ_TokenType kind;
  while (ReadTokenBackwards(aExpression, pos, token, kind)) {
    TRDBMSSQLParserReservedWord word;
    if (kind == ttIdentifier && IsReservedKeyWordEx(token, word) && word == aUntilKeyword) {
      // pos is the 0-based index where the keyword starts, so the text handed on starts one
      // character before it. In "select a from t" with FROM, pos is 9 and " from t" is parsed. The
      // text is re-encoded as UTF-8, which DoTableFound decodes. If the keyword is never found,
      // nothing is parsed.
      ParseSQL(aExpression.mid(std::max<qsizetype>(pos, 1) - 1).toUtf8());
      return;
    }
  }
}
