// The completion parser: table references of a script, and what the text before
// the caret asks for.
#include "sqlgen/rdbms.SQLParser.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Each reported reference as "catalog|schema|table|alias".
std::vector<std::string> Tables(TRDBMSSQLParser &parser, const QByteArray &sql) {
  // The lambda captures found and parser by reference, so it is only valid during this call; each
  // call installs a fresh handler before parsing.
  std::vector<std::string> found;
  parser.SetOnTableFound([&](TRDBMSSQLParser *sender, const QString &cat, const QString &sch, const QString &tab,
                             const QString &alias) {
    EXPECT_EQ(sender, &parser);
    // Missing parts stay empty between the bars. For example, "from s.t" gives an empty catalog,
    // schema s, table t and no alias, which reads "|s|t|".
    found.push_back((cat + '|' + sch + '|' + tab + '|' + alias).toStdString());
  });
  parser.ParseSQL(sql);
  return found;
}

using V = std::vector<std::string>;

TEST(SQLParser, ReportsTableReferences) {
  struct Case {
    const char *sql;
    V tables;
  };
  // Some cases show rules worth noting. For UPDATE, the alias field holds the table name even when
  // an alias such as x follows. "a..b" fills the catalog and the table. A four-part name reports
  // all parts empty.
  const Case cases[] = {
      {"select * from a x inner join b y on x.id = y.id where b.v = 1", {"||a|x", "||b|y"}},
      {"from c.s.t as z", {"c|s|t|z"}},
      {"from s.t", {"|s|t|"}},
      {"from t1, t2 t2a", {"||t1|", "||t2|t2a"}},
      {"from t1 full join t2", {"||t1|", "||t2|"}},
      {"from t1 natural join t2", {"||t1|", "||t2|"}},
      {"from t1 cross join t2", {"||t1|", "||t2|"}},
      {"SELECT 1 FROM a LEFT OUTER JOIN b ON a.id = b.id AND a.k = 2 RIGHT JOIN c ON 1 = 1 ORDER BY 1",
       {"||a|", "||b|", "||c|"}},
      {"update t set x = 1", {"||t|t"}},
      {"UPDATE s.t x SET y = 1", {"|s|t|t"}},
      // Quoted names are names, reported in their quotes.
      {"from \"t\"", {"||\"t\"|"}},
      {"from \"S\".\"My T\" as \"X\" join `u` y on 1 = 1", {"|\"S\"|\"My T\"|\"X\"", "||`u`|y"}},
      {"from [t]", {}},
      {"-- from x", {"||x|"}},
      {"/* from x */", {}},
      {"select 'from x' from y", {"||y|"}},
      // The first name after FROM is taken as it is, even a reserved word.
      {"from select", {"||select|"}},
      {"from a..b", {"a||b|"}},
      {"from a.b.c.d", {"|||"}},
      {"from a as", {"||a|"}},
      {"select * from a where x in (select y from b) union select * from c", {"||a|", "||b|", "||c|"}},
      {"insert into t select * from u; update v set w = 1", {"||u|", "||v|v"}},
      // Names are UTF-8.
      {"from a\xC3\xA7\xC3\xA3o c", {"||a\xC3\xA7\xC3\xA3o|c"}},
      // A byte from 128 to 255 at the start of a word ends the parse.
      {"from a; \xC3\xA9 from b", {"||a|"}},
      {"", {}},
      {"from", {}},
      {"from a,", {"||a|"}},
      {"from a join", {"||a|"}},
  };
  // One parser serves every case, so each case also checks that nothing from the previous parse
  // carries over.
  TRDBMSSQLParser parser;
  // QByteArray(const char*) stops at the first NUL. The streamed sql names the failing case.
  for (const Case &c : cases) EXPECT_EQ(Tables(parser, QByteArray(c.sql)), c.tables) << c.sql;
}

TEST(SQLParser, ReadsAStreamFromItsPositionAndCanParseAgain) {
  TRDBMSSQLParser parser;
  QByteArray sql("from skipped; select * from kept k");
  QBuffer buffer(&sql);
  buffer.open(QIODevice::ReadOnly);
  // "from skipped;" is 13 bytes long, so offset 13 is the blank after the semicolon and the first
  // statement lies before the stream's position.
  buffer.seek(13);
  std::vector<std::string> found;
  parser.SetOnTableFound([&](TRDBMSSQLParser *, const QString &, const QString &, const QString &tab,
                             const QString &alias) { found.push_back((tab + ' ' + alias).toStdString()); });
  // ParseSQL reads from the device's current position, not from its start.
  parser.ParseSQL(&buffer);
  EXPECT_EQ(found, V{"kept k"});
  // After rewinding, the same parser and buffer must report both statements. "skipped " ends in a
  // blank because its alias is empty.
  buffer.seek(0);
  found.clear();
  parser.ParseSQL(&buffer);
  EXPECT_EQ(found, (V{"skipped ", "kept k"}));
}

TEST(SQLParser, HostileTextEndsWithoutCrashing) {
  TRDBMSSQLParser parser;
  // Nesting 100000 parentheses deep must still return, and the expected result is that neither t
  // nor u is reported.
  const std::string open(100000, '(');
  const std::string close(100000, ')');
  EXPECT_EQ(Tables(parser, QByteArray::fromStdString("select * from " + open + "t" + close + " , u")), V{});

  std::string joins = "from a ";
  // 50000 JOIN keywords in a row; only the first reference is checked.
  for (int i = 0; i < 50000; ++i) joins += "join ";
  joins += "b";
  EXPECT_EQ(Tables(parser, QByteArray::fromStdString(joins)).front(), "||a|");

  std::string cross = "from a ";
  // Each repetition opens a parenthesis that is never closed.
  for (int i = 0; i < 50000; ++i) cross += "cross join (";
  EXPECT_EQ(Tables(parser, QByteArray::fromStdString(cross)).front(), "||a|");

  // Unterminated quotes and comments, NUL and random bytes.
  EXPECT_EQ(Tables(parser, QByteArray("from a 'unterminated from b")), V{"||a|"});
  // An unterminated comment swallows the rest of the text, so b is never reported.
  EXPECT_EQ(Tables(parser, QByteArray("from a /* from b")), V{"||a|"});
  // The explicit length 14 keeps the NUL inside the array, and the expected result stops at it.
  EXPECT_EQ(Tables(parser, QByteArray("from a\0 from b", 14)), V{"||a|"});
  // The fixed seed makes all 300 texts the same on every run, so a failure can be reproduced.
  std::mt19937 rng(7);
  const char *words[] = {"from ", "join ", "cross ", "(", ")", ",", ".", "on ", "update ", "a ", "\xC3", "'", "/*"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
      // About one piece in four is a raw byte from 0 to 255, which includes NUL and the 0xC3 lead
      // byte. The other pieces come from words.
      if (rng() % 4 == 0) text.push_back(static_cast<char>(rng() % 256));
      else text += words[rng() % (sizeof(words) / sizeof(words[0]))];
    }
    // The result is ignored; the parse only has to return.
    Tables(parser, QByteArray::fromStdString(text));
  }
}

TEST(SQLParser, AnalysesTheTextBeforeTheCaret) {
  struct Case {
    const char *text;
    TRDBMSSQLParserObjectType type;
    const char *name;
  };
  using T = TRDBMSSQLParserObjectType;
  // The cases show that "update t set t." and "SELECT t.col" ask for tables, not columns. A quoted
  // text such as 'q' is no name, so its dot asks for tables with an empty name.
  const Case cases[] = {
      {"select t.", T::otColumnList, "t"},
      {"select * from ", T::otTableList, ""},
      {"select a.x, b.", T::otColumnList, "b"},
      {"update t set t.", T::otTableList, "t"},
      {"select * from t;", T::otTableList, ""},
      {"select * from s.", T::otTableList, "s"},
      {"select * from a join s.", T::otTableList, "s"},
      {"select x from t where t.a = y.", T::otColumnList, "y"},
      {"select (a + b), t.", T::otColumnList, "t"},
      {"SELECT t.col", T::otTableList, ""},
      // After ON, GROUP BY, HAVING and ORDER BY a name with a dot is a table's or alias's.
      {"select * from a c join b o on o.", T::otColumnList, "o"},
      {"select * from a c join b o on c.id = o.", T::otColumnList, "o"},
      {"select x from t group by t.", T::otColumnList, "t"},
      {"select x from t group by x having t.", T::otColumnList, "t"},
      {"select x from t order by t.", T::otColumnList, "t"},
      // A quoted name stays in its quotes; a quoted text is no name.
      {"select \"q\".", T::otColumnList, "\"q\""},
      {"select `My q`.", T::otColumnList, "`My q`"},
      {"select * from \"Sales\".", T::otTableList, "\"Sales\""},
      {"select 'q'.", T::otTableList, ""},
      {"\"q\".", T::otTableList, "\"q\""},
      {"", T::otTableList, ""},
      {"   ", T::otTableList, ""},
      {"select /* a*b/c */ t.", T::otColumnList, "t"},
  };
  TRDBMSSQLParser parser;
  for (const Case &c : cases) {
    // The name and type are preset to "stale" and orUndefined, so a case passes only if
    // AnalyseExpression writes both, even when the expected name is empty.
    QString name = QStringLiteral("stale");
    T type = T::orUndefined;
    parser.AnalyseExpression(QString::fromUtf8(c.text), name, type);
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.text;
  }
}

TEST(SQLParser, NamesAreTakenAsTheEngineStoresThem) {
  struct Case {
    TrdbmsRDBMSKind kind;
    const char *typed, *stored;
  };
  // Firebird, Oracle and InterBase fold unquoted names to upper case and PostgreSQL to lower case.
  // Quotes are dropped and a doubled quote becomes one. MySQL and MSSQL keep the case. Backticks
  // are removed only for MySQL. A lone quote and the empty string pass through unchanged.
  const Case cases[] = {
      {rdbmsKind::Firebird, "orders", "ORDERS"},        {rdbmsKind::Firebird, "\"Orders\"", "Orders"},
      {rdbmsKind::Oracle, "Orders_1$", "ORDERS_1$"},    {rdbmsKind::InterBase, "o", "O"},
      {rdbmsKind::PostgreSQL, "ORDERS", "orders"},      {rdbmsKind::PostgreSQL, "\"Or\"\"ders\"", "Or\"ders"},
      {rdbmsKind::PostgreSQL, "\xC3\x84pfel", "\xC3\x84pfel"},  // only ASCII letters fold
      {rdbmsKind::MySQL, "Orders", "Orders"},           {rdbmsKind::MySQL, "`My ``T```", "My `T`"},
      {rdbmsKind::PostgreSQL, "`t`", "`t`"},            {rdbmsKind::MSSQL, "Orders", "Orders"},
      {rdbmsKind::Firebird, "\"", "\""},                {rdbmsKind::Firebird, "", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TRDBMSSQLParser::NameAsStored(c.kind, QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored))
        << c.kind << " " << c.typed;
}

TEST(SQLParser, ReadsTokensBackwards) {
  struct Case {
    const char *text;
    const char *token;
    TZYQ_TokenType kind;
    qsizetype pos;  // where the reading stops
  };
  // pos is where the token starts. For example, in "a <=" reading starts at 4 and "<=" begins at
  // 2. In "x 'it'" it stops at 2, the opening quote, and the token comes back without its quotes.
  const Case cases[] = {
      {"x /* a*b/c */", "/*", ttCommentMultiLine, 2},
      {"/**/", "/*", ttCommentMultiLine, 0},
      {"/*/", "", ttCommentMultiLine, 1},
      {"f(a, (b))", "(a, (b))", ttExpression, 1},
      {"a))", "a))", ttExpression, 0},
      {"x 'it'", "it", ttString, 2},
      {"x \"Id\"  ", "Id", ttString, 2},
      {"a <=", "<=", ttDoubleSymbol, 2},
      {"a.b.c", "a.b.c", ttIdentifier, 0},
      {"a;", "", ttIdentifier, 2},
      {"", "", ttIdentifier, 0},
  };
  for (const Case &c : cases) {
    const QString text = QString::fromUtf8(c.text);
    // Reading starts at the end of the text, and ReadTokenBackwards moves pos in place.
    qsizetype pos = text.size();
    QString token;
    // ttEOS is not expected in any case, so the check shows that a kind was written.
    TZYQ_TokenType kind = ttEOS;
    // The return value is expected to be true exactly when the expected token is not empty.
    EXPECT_EQ(TRDBMSSQLParser::ReadTokenBackwards(text, pos, token, kind), *c.token != 0) << c.text;
    EXPECT_EQ(token, QString::fromUtf8(c.token)) << c.text;
    EXPECT_EQ(kind, c.kind) << c.text;
    EXPECT_EQ(pos, c.pos) << c.text;
  }
}

TEST(SQLParser, AnalysisOfHugeTextsEnds) {
  TRDBMSSQLParser parser;
  QString name;
  TRDBMSSQLParserObjectType type;
  // 200000 open parentheses before "x." must still yield a column list for x.
  const QString deep = QStringLiteral("select ") + QString(200000, QLatin1Char('(')) + QStringLiteral("x.");
  parser.AnalyseExpression(deep, name, type);
  EXPECT_EQ(type, TRDBMSSQLParserObjectType::otColumnList);
  EXPECT_EQ(name, QStringLiteral("x"));
  // Only the type is checked for runs of closing parentheses, and for 100000 quotes followed by
  // asterisks.
  parser.AnalyseExpression(QString(200000, QLatin1Char(')')), name, type);
  EXPECT_EQ(type, TRDBMSSQLParserObjectType::otTableList);
  parser.AnalyseExpression(QString(100000, QLatin1Char('\'')) + QString(100000, QLatin1Char('*')), name, type);
  EXPECT_EQ(type, TRDBMSSQLParserObjectType::otTableList);
}

TEST(SQLParser, ParseBackwardsStartsAtTheLastKeyword) {
  TRDBMSSQLParser parser;
  std::vector<std::string> found;
  parser.SetOnTableFound([&](TRDBMSSQLParser *, const QString &, const QString &, const QString &tab,
                             const QString &) { found.push_back(tab.toStdString()); });
  // Parsing starts at the last FROM, so only b is reported and the earlier statement's a is not.
  parser.ParseBackwards(QStringLiteral("select * from a; select * from b where"), TRDBMSSQLParser::sRW_from);
  EXPECT_EQ(found, V{"b"});
  found.clear();
  // The text holds no UPDATE, so nothing is reported.
  parser.ParseBackwards(QStringLiteral("select * from a"), TRDBMSSQLParser::sRW_update);
  EXPECT_TRUE(found.empty());
  // Keywords are matched regardless of case here: NATURAL counts as reserved, "and" does not.
  EXPECT_TRUE(parser.IsReservedKeyWord(QStringLiteral("NATURAL")));
  EXPECT_FALSE(parser.IsReservedKeyWord(QStringLiteral("and")));
}

}  // namespace
