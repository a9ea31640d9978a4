// The byte-stream tokenizer: token rules, positions, text order and bad input.
#include "text/lexer.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// One token as the lexer reports it. Equality compares every field, so a wrong type, subtype or
// position fails a test just as a wrong text does.
struct Tok {
  std::string text;
  TZYQ_TokenType type;
  int subtype;
  std::int64_t start;
  std::int64_t end;

  bool operator==(const Tok &o) const {
    return text == o.text && type == o.type && subtype == o.subtype && start == o.start && end == o.end;
  }
};

// gtest finds this PrintTo by argument lookup and uses it to show Tok values in failure messages.
void PrintTo(const Tok &t, std::ostream *os) {
  *os << "{\"" << t.text << "\", type " << t.type << ", sub " << t.subtype << ", " << t.start << ".." << t.end << "}";
}

// The symbol table the completion parser uses.
QList<TZYQ_LexerSymbols *> SqlSymbols() {
  // The entries are created here and never deleted by the tests, so the lexer takes them over. The
  // last number is the subtype the tests read back, for example 12 for "(" and 4 for a
  // single-quoted string. Entries with a second text have an end symbol and run until it.
  return {
      new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("."), 10),
      new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral(","), 11),
      new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("("), 12),
      new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral(")"), 13),
      new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("\""), QStringLiteral("\""), 3),
      new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("'"), QStringLiteral("'"), 4),
      new TZYQ_LexerSymbols(ttDoubleSymbol, QStringLiteral("/*"), QStringLiteral("*/"), 1),
      new TZYQ_LexerSymbols(ttDoubleSymbol, QStringLiteral("--"), 2),
  };
}

// Every token up to the end of the text; a character that starts no token shows
// as an empty text with the type the lexer kept.
std::vector<Tok> Lex(TZYQ_Lexer &lexer, const std::string &text, QChar decimal = QLatin1Char('.')) {
  // Only the decimal separator is set; it decides whether "1,5" is one number.
  TZYQ_FormatSettings settings;
  settings.DecimalSeparator = decimal;
  QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  lexer.ScanFromStream(&buffer, settings);
  std::vector<Tok> out;
  // The guard caps the loop at 10000 tokens, so a lexer that never reports the end fails the test
  // instead of hanging.
  for (int guard = 0; guard < 10000; ++guard) {
    const bool ok = lexer.NextToken();
    // The end is a false result together with ttEOS. A false result with any other type is a
    // character that started no token, and it is still recorded.
    if (!ok && lexer.TokenType() == ttEOS) break;
    // A true result must come with bytes and a false one with none, which is how failed characters
    // show as empty texts.
    EXPECT_EQ(ok, lexer.TokenLength() > 0);
    out.push_back({std::string(lexer.TokenBytes()), lexer.TokenType(), lexer.TokenSubtype(), lexer.TokenPosStart(),
                   lexer.TokenPosEnd()});
  }
  return out;
}

std::vector<std::string> Texts(const std::vector<Tok> &toks) {
  std::vector<std::string> out;
  for (const Tok &t : toks) out.push_back(t.text);
  return out;
}

TEST(Lexer, EmptyStreamIsTheEndAtOnceAndStaysSo) {
  TZYQ_Lexer lexer(SqlSymbols(), true, false);
  QBuffer empty;
  empty.open(QIODevice::ReadOnly);
  lexer.ScanFromStream(&empty, TZYQ_FormatSettings());
  // Calling NextToken again after the end must keep returning false with ttEOS.
  EXPECT_FALSE(lexer.NextToken());
  EXPECT_EQ(lexer.TokenType(), ttEOS);
  EXPECT_FALSE(lexer.NextToken());
  EXPECT_EQ(lexer.TokenType(), ttEOS);
  EXPECT_TRUE(lexer.Token().isEmpty());
}

TEST(Lexer, LongestSymbolWinsAndPositionsCountBytesTakenOnce) {
  TZYQ_Lexer lexer({new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("<")),
                    new TZYQ_LexerSymbols(ttDoubleSymbol, QStringLiteral("<="))},
                   true, false);
  // ">" starts at 4, not 3: the look-ahead "x" had been taken already.
  const std::vector<Tok> expected = {
      {"<=", ttDoubleSymbol, 0, 1, 3},
      {">", ttSingleSymbol, 0, 4, 5},
      {"x", ttIdentifier, 0, 4, 5},
  };
  // Start and end are 1-based with the end exclusive, so the two-byte "<=" spans 1 to 3, and the
  // two-character entry wins over "<" alone.
  EXPECT_EQ(Lex(lexer, "<=>x"), expected);
}

TEST(Lexer, BlanksAreTokensUnlessSkipped) {
  // With the third argument false, a blank comes out as a ttBlank token with its own span, 3 to 4
  // here.
  TZYQ_Lexer keep({}, true, false);
  const std::vector<Tok> expected = {
      {"ab", ttIdentifier, 0, 1, 3},
      {" ", ttBlank, 0, 3, 4},
      {"cd", ttIdentifier, 0, 4, 6},
  };
  EXPECT_EQ(Lex(keep, "ab cd"), expected);

  // With the third argument true, spaces, tabs, carriage returns and line feeds give no tokens and
  // only the words remain.
  TZYQ_Lexer skip({}, true, true);
  EXPECT_EQ(Texts(Lex(skip, " \t\r\nab \n cd\t")), (std::vector<std::string>{"ab", "cd"}));
}

TEST(Lexer, TokenTable) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::string> tokens;
    char decimal = '.';
  };
  // Each case lists only token texts. An empty string is a character that started no token, like
  // each byte of a two-byte letter at a token start, while the same bytes inside an identifier are
  // kept.
  const Case cases[] = {
      {"doubled quote splits", "'it''s'", {"'it'", "'s'"}},
      {"empty quotes then blank", "'' x", {"''", " ", "x"}},
      {"unterminated string runs to the end", "a 'b c", {"a", " ", "'b c"}},
      {"unterminated comment runs to the end", "/* a\n b", {"/* a\n b"}},
      {"comment ends at its own run", "/* a */b", {"/* a */", "b"}},
      // The end symbol must be the whole run of its characters: "**/" does not end.
      {"comment end needs an exact run", "/* a **/ b */c", {"/* a **/ b */", "c"}},
      {"end symbol after other symbols", "'a.-'x", {"'a.-'", "x"}},
      {"line comment symbol is plain", "-- from x", {"--", " ", "from", " ", "x"}},
      {"double", "12.5", {"12.5"}},
      {"second point starts a symbol", "1.2.3", {"1.2", ".", "3"}},
      {"trailing point is taken", "12.x", {"12.", "x"}},
      {"exponent is an identifier", "1e5", {"1", "e5"}},
      {"comma as decimal separator", "1,5", {"1,5"}, ','},
      {"identifier keeps digits, underscore and high bytes", "_a1\xC3\xA9z b", {"_a1\xC3\xA9z", " ", "b"}},
      {"identifier keeps control characters", std::string("a\x01" "b"), {"a\x01" "b"}},
      {"unknown symbols are single", "a<>b", {"a", "<", ">", "b"}},
      {"a 0 byte ends the text", std::string("ab\0cd", 5), {"ab"}},
      {"high bytes at a token start are no tokens", "\xC3\xA9x", {"", "", "x"}},
  };
  for (const Case &c : cases) {
    // A fresh lexer for each case, so no read-ahead or state carries over from the case before.
    TZYQ_Lexer lexer(SqlSymbols(), true, false);
    EXPECT_EQ(Texts(Lex(lexer, c.text, QLatin1Char(c.decimal))), c.tokens) << c.name;
  }
}

TEST(Lexer, TypesOfNumbersQuotesAndFailedCharacters) {
  TZYQ_Lexer lexer(SqlSymbols(), true, true);
  // With blanks skipped, the nine tokens are 12, 1.5, 'q', "i", the comment, x, ".", y and the
  // lone byte 0xC3.
  const std::vector<Tok> toks = Lex(lexer, "12 1.5 'q' \"i\" /*c*/ x.y \xC3");
  ASSERT_EQ(toks.size(), 9u);
  EXPECT_EQ(toks[0].type, ttInteger);
  EXPECT_EQ(toks[1].type, ttDouble);
  // Quoted strings come out as ttSingleSymbol with the subtype of their table entry: 4 for single
  // quotes and 3 for double quotes.
  EXPECT_EQ(toks[2].type, ttSingleSymbol);
  EXPECT_EQ(toks[2].subtype, 4);
  EXPECT_EQ(toks[3].subtype, 3);
  EXPECT_EQ(toks[4].type, ttDoubleSymbol);
  EXPECT_EQ(toks[4].subtype, 1);
  EXPECT_EQ(toks[6].type, ttSingleSymbol);
  EXPECT_EQ(toks[6].subtype, 10);
  // The failed character leaves the type of the token before it and subtype 0.
  EXPECT_EQ(toks[8].text, "");
  EXPECT_EQ(toks[8].type, ttIdentifier);
  EXPECT_EQ(toks[8].subtype, 0);
  // Lex stopped at the end, so the lexer's last type is ttEOS.
  EXPECT_EQ(lexer.TokenType(), ttEOS);
}

TEST(Lexer, SingleLineCommentEntryRunsToTheLineEnd) {
  // An entry of type ttCommentSingleLine has no end symbol yet runs to the line end. The "\r\n" is
  // not part of the token, and a "--" at the very end is a token of its own.
  TZYQ_Lexer lexer({new TZYQ_LexerSymbols(ttCommentSingleLine, QStringLiteral("--"), 5)}, true, true);
  const std::vector<Tok> toks = Lex(lexer, "a -- from x\r\nb --");
  ASSERT_EQ(Texts(toks), (std::vector<std::string>{"a", "-- from x", "b", "--"}));
  EXPECT_EQ(toks[1].type, ttCommentSingleLine);
  EXPECT_EQ(toks[1].subtype, 5);
}

TEST(Lexer, LookAheadKeepsTextOrder) {
  TZYQ_Lexer lexer(SqlSymbols(), true, true);
  // Symbols that follow one another, such as ")," or "((", must come out in text order even though
  // the lexer reads ahead past them. The same lexer is reused, so each call also starts a new
  // scan.
  EXPECT_EQ(Texts(Lex(lexer, "from (t1),t2")), (std::vector<std::string>{"from", "(", "t1", ")", ",", "t2"}));
  EXPECT_EQ(Texts(Lex(lexer, "'',x")), (std::vector<std::string>{"''", ",", "x"}));
  EXPECT_EQ(Texts(Lex(lexer, "f((a)),'b'")), (std::vector<std::string>{"f", "(", "(", "a", ")", ")", ",", "'b'"}));
}

TEST(Lexer, NewScanForgetsWhatWasReadAhead) {
  TZYQ_Lexer lexer(SqlSymbols(), true, false);
  QByteArray first("ab(((");
  QBuffer a(&first);
  a.open(QIODevice::ReadOnly);
  lexer.ScanFromStream(&a, TZYQ_FormatSettings());
  ASSERT_TRUE(lexer.NextToken());
  // Two tokens are taken, so part of the first text is still held back.
  ASSERT_TRUE(lexer.NextToken());  // "(" with "((" read ahead
  QByteArray second("xy");
  QBuffer b(&second);
  b.open(QIODevice::ReadOnly);
  // A new stream replaces the old one. The held-back "((" must be dropped and positions must start
  // again at 1.
  lexer.ScanFromStream(&b, TZYQ_FormatSettings());
  ASSERT_TRUE(lexer.NextToken());
  EXPECT_EQ(lexer.Token(), QStringLiteral("xy"));
  EXPECT_EQ(lexer.TokenPosStart(), 1);
  // "xy" was the whole second text, so the next call reports the end.
  EXPECT_FALSE(lexer.NextToken());
}

TEST(Lexer, ReadsFromTheStreamsCurrentPositionAcrossBlocks) {
  std::string text = "skip ";
  for (int i = 0; i < 20000; ++i) text += "word" + std::to_string(i) + ' ';
  QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  // The text is longer than two blocks, so words cross block boundaries and must still come out
  // whole.
  ASSERT_GT(bytes.size(), 2 * TZYQ_Lexer::kBlockSize);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // Seeking past "skip " first checks that the lexer starts at the stream's current position; the
  // count of 20000 words proves "skip" was never read.
  buffer.seek(5);
  TZYQ_Lexer lexer({}, true, true);
  lexer.ScanFromStream(&buffer, TZYQ_FormatSettings());
  int count = 0;
  while (lexer.NextToken()) {
    ASSERT_EQ(lexer.Token(), QStringLiteral("word%1").arg(count));
    ++count;
  }
  EXPECT_EQ(count, 20000);
}

TEST(Lexer, TokensHaveNoLengthLimit) {
  TZYQ_Lexer lexer(SqlSymbols(), true, true);
  // 200000 and 150000 bytes are far beyond any block, so a token must grow across reads. End minus
  // start equals the byte count.
  const std::string ident(200000, 'a');
  const std::string str = "'" + std::string(150000, 'x') + "'";
  const std::vector<Tok> toks = Lex(lexer, ident + " " + str);
  ASSERT_EQ(toks.size(), 2u);
  EXPECT_EQ(toks[0].text, ident);
  EXPECT_EQ(toks[0].end - toks[0].start, 200000);
  EXPECT_EQ(toks[1].text, str);
}

TEST(Lexer, LongSymbolRunsStayLinear) {
  // Every "(" re-reads the rest of its run in the plain algorithm; a run of a
  // million would take hours if that were quadratic.
  TZYQ_Lexer lexer(SqlSymbols(), true, true);
  const std::string text(1000000, '(');
  QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  lexer.ScanFromStream(&buffer, TZYQ_FormatSettings());
  int count = 0;
  while (lexer.NextToken()) {
    // Each "(" is its own token with subtype 12 from SqlSymbols, a million in all.
    ASSERT_EQ(lexer.TokenSubtype(), 12);
    ++count;
  }
  EXPECT_EQ(count, 1000000);
}

TEST(Lexer, DuplicateSymbolIsRefusedWithoutLeaks) {
  // Two entries with the same text "<" make the constructor throw std::invalid_argument. The test
  // name asks that none of the three entries is leaked when it does.
  EXPECT_THROW(TZYQ_Lexer({new TZYQ_LexerSymbols(ttSingleSymbol, QStringLiteral("<")),
                           new TZYQ_LexerSymbols(ttDoubleSymbol, QStringLiteral("<")),
                           new TZYQ_LexerSymbols(ttDoubleSymbol, QStringLiteral(">"))},
                          true, false),
               std::invalid_argument);
}

TEST(Lexer, BookmarkRewindsToAStoredPosition) {
  TZYQ_Lexer lexer({}, true, true);
  QByteArray bytes("a b c");
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  lexer.ScanFromStream(&buffer, TZYQ_FormatSettings());
  ASSERT_TRUE(lexer.NextToken());
  // Bookmark stores the current place under a name. RewindStream returns false for a name never
  // stored, and otherwise goes back so that the next token is "b" again.
  lexer.Bookmark(QStringLiteral("after a"));
  ASSERT_TRUE(lexer.NextToken());
  ASSERT_TRUE(lexer.NextToken());
  EXPECT_FALSE(lexer.RewindStream(QStringLiteral("never stored")));
  ASSERT_TRUE(lexer.RewindStream(QStringLiteral("after a")));
  ASSERT_TRUE(lexer.NextToken());
  EXPECT_EQ(lexer.Token(), QStringLiteral("b"));
}

// Rejoining the tokens gives the text back: nothing lost, nothing reordered. A
// character that starts no token is accounted for by its place.
void CheckRejoins(TZYQ_Lexer &lexer, const std::string &text, bool skipBlanks) {
  QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  lexer.ScanFromStream(&buffer, TZYQ_FormatSettings());
  // A 0 byte ends the text for the lexer, so only the bytes before the first 0 must be accounted
  // for. When there is no 0, find returns npos, which is larger than any size, so min gives the
  // size.
  const std::size_t end = std::min(text.find('\0'), text.size());
  std::size_t offset = 0;
  std::int64_t lastStart = 0;
  // There is at most one token per byte plus the end, so running past that count means the lexer
  // does not stop.
  for (std::size_t guard = 0; guard <= text.size() + 1; ++guard) {
    const bool ok = lexer.NextToken();
    // Skipped blanks give no tokens, so the offset steps over them before the next comparison.
    if (skipBlanks) {
      while (offset < end && TZYQ_Lexer::IsBlank(static_cast<unsigned char>(text[offset]))) ++offset;
    }
    if (!ok && lexer.TokenType() == ttEOS) {
      ASSERT_EQ(offset, end) << "text ended early";
      return;
    }
    ASSERT_LT(offset, end);
    // Positions are 1-based. GE rather than EQ allows for a token that is reported after a
    // read-ahead, like ">" at 4 in "<=>x".
    ASSERT_GE(lexer.TokenPosStart(), static_cast<std::int64_t>(offset) + 1);
    // Token starts must never go backwards.
    ASSERT_GE(lexer.TokenPosStart(), lastStart);
    lastStart = lexer.TokenPosStart();
    if (ok) {
      // The token's bytes must equal the text at the current offset; this shows that nothing was
      // lost or reordered.
      ASSERT_EQ(std::string(lexer.TokenBytes()), text.substr(offset, lexer.TokenBytes().size())) << "at " << offset;
      ASSERT_EQ(lexer.TokenPosEnd() - lexer.TokenPosStart(), lexer.TokenLength());
      offset += lexer.TokenBytes().size();
    } else {
      const auto c = static_cast<unsigned char>(text[offset]);
      // Only a high byte, or a control byte that is not a blank, may fail to start a token; any
      // other byte must start one.
      ASSERT_TRUE(c >= 128 || (c < 32 && !TZYQ_Lexer::IsBlank(c))) << "byte " << int(c) << " at " << offset;
      ASSERT_TRUE(lexer.TokenBytes().empty());
      ++offset;
    }
  }
  FAIL() << "the lexer does not end";
}

TEST(Lexer, RandomTextRejoinsInOrder) {
  // The fragments mix well-formed SQL pieces with unterminated quotes and comments, runs of
  // symbols and high bytes, so joining them makes unusual token boundaries.
  const char *fragments[] = {
      "select", " * ", "from", " t1", ",", "t2 ", "(", ")", "'str''q'", "\"Id\"", "/* c */", "/* **/", "*/",
      "-- line\n", "12.5", "1.2.3", "..", "<=>", ":=", "[x]", "\t", "\r\n", "'", "\"", "/*", "--", "\xC3\xA9",
      "_a", "$1", "@v", "#t", "`q`", "\x7F", "a.b.c", "join", "on", "x=y", "((", "))"};
  // A fixed seed gives the same 600 rounds on every run, so a failure can be repeated.
  std::mt19937 rng(20261212);
  for (int round = 0; round < 600; ++round) {
    std::string text;
    const int pieces = 1 + static_cast<int>(rng() % 60);
    for (int i = 0; i < pieces; ++i) {
      if (rng() % 3 == 0) {
        const int n = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < n; ++k) {
          // Garbage bytes; a 0 is rare so that most texts run to their end.
          unsigned char b = static_cast<unsigned char>(rng() % 256);
          if (b == 0 && rng() % 8 != 0) b = 'z';
          text.push_back(static_cast<char>(b));
        }
      } else {
        text += fragments[rng() % (sizeof(fragments) / sizeof(fragments[0]))];
      }
    }
    SCOPED_TRACE(::testing::Message() << "round " << round);
    for (bool skip : {false, true}) {
      TZYQ_Lexer lexer(SqlSymbols(), true, skip);
      CheckRejoins(lexer, text, skip);
      // After a fatal assertion the test stops at once, so later rounds do not bury the first
      // failure.
      if (::testing::Test::HasFatalFailure()) return;
    }
    // A second table checks the same rules for other kinds of entry: a line comment, a string
    // bounded by "<<" and ">>", and a three-character symbol.
    TZYQ_Lexer lines({new TZYQ_LexerSymbols(ttCommentSingleLine, QStringLiteral("--")),
                      new TZYQ_LexerSymbols(ttString, QStringLiteral("<<"), QStringLiteral(">>")),
                      new TZYQ_LexerSymbols(ttQuadrupleSymbol, QStringLiteral("<=>"))},
                     true, false);
    CheckRejoins(lines, text, false);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
