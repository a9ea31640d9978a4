/*
 * Tests the lower-level helpers that work on one text rather than a whole script. split_statements
 * cuts only at separators outside strings, quoted names, comments and dollar quotes, and keeps
 * every piece with its blanks, empty pieces included. is_blank_or_comment decides whether a piece
 * has anything to run. single_statement returns the one statement a text holds, or nothing when a
 * second statement follows. Of the client commands, only those that change the terminator are
 * honoured, and only where a statement could begin.
 */
#include <gtest/gtest.h>

#include "dbclient/dbc.script.h"

// n top-level separators give n + 1 pieces, so ";;" yields three empty pieces and a final ";"
// leaves an empty last piece. Blanks after a separator begin the next piece, which is why " select
// 2" keeps its space. In PG, "set term ^ ; select 1" is ordinary SQL and is cut at its semicolon.
TEST(SplitStatements, TopLevelSeparatorsOnlyAndEveryPieceKept) {
  using dbc::ScriptDialect;
  struct Case {
    ScriptDialect dialect;
    const char *text;
    std::vector<std::string> pieces;
  } cases[] = {
      {ScriptDialect::PG, "select 1; select 2", {"select 1", " select 2"}},
      {ScriptDialect::PG, "select 1;", {"select 1", ""}},
      {ScriptDialect::PG, ";;", {"", "", ""}},
      {ScriptDialect::PG, "select 'a;b', \"c;d\" -- e;f\n; x", {"select 'a;b', \"c;d\" -- e;f\n", " x"}},
      {ScriptDialect::PG, "do $$ begin perform 1; end $$; y", {"do $$ begin perform 1; end $$", " y"}},
      {ScriptDialect::MySQL, "select 'it\\'s;' # c;\n; z", {"select 'it\\'s;' # c;\n", " z"}},
      {ScriptDialect::FB, "select 1 /* a; b */ from rdb$database; q", {"select 1 /* a; b */ from rdb$database", " q"}},
      // Of the client commands only those that change the terminator count, and only
      // before a statement: GO stays plain text.
      {ScriptDialect::MSSQL, "select 1\nGO\nselect 2; select 3", {"select 1\nGO\nselect 2", " select 3"}},
      {ScriptDialect::MySQL, "DELIMITER $$\ncreate procedure p() begin select 1; select 2; end$$\nDELIMITER ;\ncall p();",
       {"create procedure p() begin select 1; select 2; end", "call p()", ""}},
      {ScriptDialect::MySQL, "select 1 as delimiter;\nselect 2", {"select 1 as delimiter", "\nselect 2"}},
      {ScriptDialect::MySQL, "select\ndelimiter from t; x", {"select\ndelimiter from t", " x"}},
      // As the mariadb client: the word needs a blank after it, \d is the same command,
      // and one without an argument is refused (a piece of its own, for the server to refuse).
      {ScriptDialect::MySQL, "DELIMITER]x\nselect 1;\nselect 2", {"DELIMITER]x\nselect 1", "\nselect 2"}},
      {ScriptDialect::MySQL, "\\d //\nselect 1; select 2//\n\\d ;\nselect 3", {"select 1; select 2", "select 3"}},
      {ScriptDialect::MySQL, "select 0;\ndelimiter\nselect 1", {"select 0", "delimiter", "select 1"}},
      {ScriptDialect::FB, "set term ^ ;\ncreate procedure p as begin exit; end^\nset term ; ^\nselect 1 from rdb$database",
       {"\ncreate procedure p as begin exit; end", "\nselect 1 from rdb$database"}},
      {ScriptDialect::PG, "set term ^ ; select 1", {"set term ^ ", " select 1"}},
      {ScriptDialect::PG, "select 'unterminated; still", {"select 'unterminated; still"}},
      {ScriptDialect::PG, "create procedure p() begin atomic insert into t values (1); end; call p()",
       {"create procedure p() begin atomic insert into t values (1); end", " call p()"}},
  };
  // The text is streamed with the failure to identify which row failed.
  for (const Case &c : cases) EXPECT_EQ(dbc::split_statements(c.text, c.dialect), c.pieces) << c.text;
}

TEST(SplitStatements, BlankOrCommentPiecesAreToldApart) {
  using dbc::ScriptDialect;
  struct Case {
    ScriptDialect dialect;
    const char *text;
    // True when the piece holds nothing but whitespace and comments.
    bool blank;
  } cases[] = {
      {ScriptDialect::PG, "", true},
      {ScriptDialect::PG, " \n\t", true},
      {ScriptDialect::PG, " -- done\n /* a /* nested */ b */ ", true},
      {ScriptDialect::MySQL, "# note\n", true},
      {ScriptDialect::MySQL, "--x", false},  // MySQL needs a blank after "--"
      {ScriptDialect::PG, "-- c\nselect 1", false},
      {ScriptDialect::PG, "/* open comment", true},
      {ScriptDialect::FB, "''", false},
  };
  for (const Case &c : cases) EXPECT_EQ(dbc::is_blank_or_comment(c.text, c.dialect), c.blank) << c.text;
}

TEST(SplitStatements, ASingleStatementEndsAtItsClosingSeparator) {
  using dbc::ScriptDialect;
  struct Case {
    ScriptDialect dialect;
    const char *text;
    // nullopt is expected when a second statement follows the first separator. Otherwise the
    // statement comes back without its separator, with blanks before the separator kept, as in
    // "select 1 ".
    std::optional<std::string> statement;
  } cases[] = {
      {ScriptDialect::PG, "select * from t where id = 1", "select * from t where id = 1"},
      {ScriptDialect::PG, "select 1 ; -- done\n /* really */ ", "select 1 "},
      {ScriptDialect::PG, "select 'a;b' where x = $q$;$q$", "select 'a;b' where x = $q$;$q$"},
      {ScriptDialect::PG, "select * from t where id = 1; delete from t", std::nullopt},
      {ScriptDialect::PG, "select 1;;", "select 1"},
      {ScriptDialect::MySQL, "select * from t where c = 'it\\'s; fine' # x; y",
       "select * from t where c = 'it\\'s; fine' # x; y"},
      {ScriptDialect::MySQL, "select * from t where id = 1;\ndrop table t", std::nullopt},
      {ScriptDialect::FB, "select * from t where id = 1; execute block as begin end", std::nullopt},
      {ScriptDialect::Generic, "", ""},
  };
  // Trailing separators and comments are tolerated, so "select 1;;" gives "select 1". Empty text
  // gives an empty statement, not nullopt.
  for (const Case &c : cases) EXPECT_EQ(dbc::single_statement(c.text, c.dialect), c.statement) << c.text;
}
