// The script splitter: where commands begin and end in each engine's dialect.
#include <gtest/gtest.h>

#include "dbclient/dbc.script.h"

#include <cctype>
#include <string>
#include <vector>

using dbc::ScriptDialect;

namespace {

struct SplitCase {
  // Printed with every failure and turned into the test's parameter name by CaseName. gtest
  // rejects a parameter name that is empty or used twice, so each row's name must hold a letter or
  // digit and must stay distinct after CaseName has reduced it.
  const char *name;
  // Selects the quoting, comment and terminator rules the splitter applies to script.
  ScriptDialect dialect;
  std::string script;
  // Expected texts in order, without their terminators and surrounding blanks, with refused lines
  // written the way texts() writes them.
  std::vector<std::string> commands;
};

// A line the client refuses reads "refused: " and its text.
std::vector<std::string> texts(const std::vector<dbc::ScriptCommand> &cmds) {
  // Projects each command to one comparable string and ignores line and repeat, which the
  // ScriptSplit tests below check on their own.
  std::vector<std::string> out;
  // A non-empty error marks a refused line, so the table can list refused lines in order among
  // ordinary commands.
  for (const auto &c : cmds) out.push_back(c.error.empty() ? c.text : "refused: " + c.text);
  return out;
}

// This empty fixture exists only so that TEST_P can read a SplitCase through GetParam.
class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, Commands) {
  const SplitCase &c = GetParam();
  // Comparing whole vectors checks the count, order and text of the commands at once, and c.name
  // labels the failing row.
  EXPECT_EQ(texts(dbc::split_script(c.script, c.dialect)), c.commands) << c.name;
}

// The rows expect commands to be trimmed and their terminator dropped. Empty and comment-only
// commands vanish, and leading comments are cut while inner ones stay. Client commands such as
// DELIMITER, \d, SET TERM and GO yield no command of their own. For example, "select 1 -- not
// here; \n+ 1" keeps its comment and newline because that semicolon lies inside the line comment.
const SplitCase kCases[] = {
    {"plain", ScriptDialect::Generic, "select 1; select 2;", {"select 1", "select 2"}},
    {"no final terminator", ScriptDialect::PG, "select 1;\nselect 2", {"select 1", "select 2"}},
    {"empty and comment-only commands dropped", ScriptDialect::PG,
     ";;  ; -- nothing\n/* still nothing */;\n", {}},
    {"semicolon in string", ScriptDialect::PG,
     "insert into m(sql) values('create table a(x int); drop table users;');select 2",
     {"insert into m(sql) values('create table a(x int); drop table users;')", "select 2"}},
    {"doubled quote stays inside", ScriptDialect::FB, "select 'it''s; here' from rdb$database; x",
     {"select 'it''s; here' from rdb$database", "x"}},
    {"quoted identifier", ScriptDialect::PG, "select 1 as \"a;b\"; select 2",
     {"select 1 as \"a;b\"", "select 2"}},
    {"line comment hides terminator", ScriptDialect::PG, "select 1 -- not here; \n+ 1; select 2",
     {"select 1 -- not here; \n+ 1", "select 2"}},
    {"block comment hides terminator", ScriptDialect::Generic, "select /* ; */ 1; select 2",
     {"select /* ; */ 1", "select 2"}},
    {"leading comment is not part of the command", ScriptDialect::PG,
     "-- make it\ncreate table t(x int);", {"create table t(x int)"}},
    {"PG nested block comment", ScriptDialect::PG, "select /* a /* b */ ; */ 1; select 2",
     {"select /* a /* b */ ; */ 1", "select 2"}},
    {"PG anonymous dollar quote", ScriptDialect::PG,
     "do $$ begin perform 1; perform 2; end $$; select 1",
     {"do $$ begin perform 1; perform 2; end $$", "select 1"}},
    {"PG tagged dollar quote holding $$", ScriptDialect::PG,
     "create function f() returns text as $fn$ select '$$;'; $fn$ language sql; select 2",
     {"create function f() returns text as $fn$ select '$$;'; $fn$ language sql", "select 2"}},
    {"PG positional parameter is no dollar quote", ScriptDialect::PG,
     "prepare p as select $1; select 2", {"prepare p as select $1", "select 2"}},
    {"PG E string with backslash quote", ScriptDialect::PG, "select E'a\\';b'; select 2",
     {"select E'a\\';b'", "select 2"}},
    {"PG standard string keeps backslash literal", ScriptDialect::PG, "select 'a\\'; select 2",
     {"select 'a\\'", "select 2"}},
    {"MySQL backslash escape", ScriptDialect::MySQL, "select 'a\\';b'; select 2",
     {"select 'a\\';b'", "select 2"}},
    {"MySQL backquote and hash comment", ScriptDialect::MySQL,
     "select `a;b` from t # no; split\n; select 2", {"select `a;b` from t # no; split", "select 2"}},
    {"MySQL -- needs a blank", ScriptDialect::MySQL, "select 1--1; select 2",
     {"select 1--1", "select 2"}},
    {"MySQL DELIMITER", ScriptDialect::MySQL,
     "DELIMITER //\ncreate procedure p() begin select 1; select 2; end//\nDELIMITER ;\nselect 3;",
     {"create procedure p() begin select 1; select 2; end", "select 3"}},
    {"MySQL DELIMITER in quotes means the text inside", ScriptDialect::MySQL,
     "delimiter ':'\nselect 1:\nDELIMITER \"$$\"\nselect 2; select 3$$\ndelimiter `a``b`\nselect 4a`b\n"
     "delimiter ;\nselect 5;",
     {"select 1", "select 2; select 3", "select 4", "select 5"}},
    {"MySQL DELIMITER the client refuses keeps the old one", ScriptDialect::MySQL,
     "delimiter 'open\nselect 1;\ndelimiter \\\\\nselect 2;", {"select 1", "select 2"}},
    {"MySQL USE ends at its line's end or its delimiter", ScriptDialect::MySQL,
     "use db1\nselect 1;\nUSE db2; select 2;\n  use\tdb3\nselect 3;\nusex db\nselect 4;\nselect 5\nuse db4;",
     {"use db1", "select 1", "USE db2", "select 2", "use\tdb3", "select 3", "usex db\nselect 4",
      "select 5\nuse db4"}},
    {"MySQL USE and DELIMITER without an argument are refused lines", ScriptDialect::MySQL,
     "select 0;\ndelimiter\nselect 1;\ndelimiter;\nuse\nselect 2;",
     {"select 0", "refused: delimiter", "select 1", "refused: delimiter;", "refused: use", "select 2"}},
    {"MySQL \\d is DELIMITER, also after a statement", ScriptDialect::MySQL,
     "\\d //\nselect 1; select 2//\n\\d ;\nselect 3; \\d$$\nselect 4$$\n\\d\nselect 5$$",
     {"select 1; select 2", "select 3", "select 4", "refused: \\d", "select 5"}},
    {"MySQL DELIMITER needs a blank after it", ScriptDialect::MySQL,
     "DELIMITER]x\nselect 1;\nDELIMITER(\nselect 2;\nselect 3;",
     {"DELIMITER]x\nselect 1", "DELIMITER(\nselect 2", "select 3"}},
    {"PG BEGIN ATOMIC body is one statement", ScriptDialect::PG,
     "CREATE OR REPLACE FUNCTION f(a int) RETURNS int LANGUAGE sql\nBEGIN ATOMIC\n  SELECT 1;\n"
     "  SELECT CASE WHEN a > 0 THEN a END;\nEND;\nselect 2;",
     {"CREATE OR REPLACE FUNCTION f(a int) RETURNS int LANGUAGE sql\nBEGIN ATOMIC\n  SELECT 1;\n"
      "  SELECT CASE WHEN a > 0 THEN a END;\nEND",
      "select 2"}},
    {"PG BEGIN outside a routine is a statement of its own", ScriptDialect::PG,
     "begin; select case when true then 1 end; end; create table t(x int);",
     {"begin", "select case when true then 1 end", "end", "create table t(x int)"}},
    {"PG semicolon inside parentheses", ScriptDialect::PG,
     "create rule r as on insert to t do also (insert into a values (1); insert into b values (2)); select 1",
     {"create rule r as on insert to t do also (insert into a values (1); insert into b values (2))",
      "select 1"}},
    {"Firebird SET TERM", ScriptDialect::FB,
     "set term ^ ;\ncreate procedure p as begin exit; end^\nset term ; ^\nselect 1 from rdb$database;",
     {"create procedure p as begin exit; end", "select 1 from rdb$database"}},
    {"Firebird SET TERM without blank before old terminator", ScriptDialect::FB,
     "SET TERM !!;\nexecute block as begin end!!\nSET TERM ;!!\nselect 1;",
     {"execute block as begin end", "select 1"}},
    {"SQL Server GO", ScriptDialect::MSSQL,
     "create procedure p as begin select 1; select 2; end\nGO\nselect [a;b] from t\n  go  \n",
     {"create procedure p as begin select 1; select 2; end", "select [a;b] from t"}},
    {"SQL Server GO with count", ScriptDialect::MSSQL, "insert t values(1)\nGO 3\n", {"insert t values(1)"}},
    {"SQL Server GO inside a string does not split", ScriptDialect::MSSQL,
     "select 'x\nGO\ny'\nGO", {"select 'x\nGO\ny'"}},
    {"GOTO is not GO", ScriptDialect::MSSQL, "begin\nGOTO l\nend\nGO", {"begin\nGOTO l\nend"}},
    {"Oracle PL/SQL block ends at slash", ScriptDialect::Ora,
     "create or replace procedure p as begin null; end;\n/\nselect 1 from dual;",
     {"create or replace procedure p as begin null; end;", "select 1 from dual"}},
    {"unterminated string runs to the end", ScriptDialect::PG, "select 1; select 'oops; x",
     {"select 1", "select 'oops; x"}},
};

// Keeps letters and digits and turns each run of other characters into one underscore, never a
// leading one. For example, "MySQL -- needs a blank" becomes "MySQL_needs_a_blank": the blank
// after "MySQL" adds "_", and the following "--" and blank add nothing because the name already
// ends in "_".
std::string CaseName(const ::testing::TestParamInfo<SplitCase> &info) {
  std::string name;
  for (const char *p = info.param.name; *p; ++p) {
    // The cast to unsigned char is needed because std::isalnum is undefined for negative values,
    // which a plain char holding a non-ASCII byte can have.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (std::isalnum(c)) name += static_cast<char>(c);
    else if (!name.empty() && name.back() != '_') name += '_';
  }
  return name;
}

// Each row runs as Dialects/SplitTable.Commands/<CaseName>.
INSTANTIATE_TEST_SUITE_P(Dialects, SplitTable, ::testing::ValuesIn(kCases), CaseName);

// line is the 1-based line where a command's text begins. Blank lines and leading comments are
// skipped, and the SET TERM line, which yields no command, still counts.
TEST(ScriptSplit, LineNumbersPointAtCommandStart) {
  auto cmds = dbc::split_script("select 1;\n\n-- c\nselect\n 2;\nset term ^ ;\nx^", ScriptDialect::FB);
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].line, 1);
  EXPECT_EQ(cmds[1].line, 4);
  EXPECT_EQ(cmds[2].line, 7);
}

// "GO n" keeps one copy of its batch and the count: what the split holds grows with
// the script, not with the counts (a 4 KiB script of GO 999999 lines once held 2 GB).
TEST(ScriptSplit, GoCountsAreKeptNotCopied) {
  std::string script;
  std::size_t batches = 0;
  // Each batch is 19 bytes (9 for "select 1\n" and 10 for "GO 999999\n"). After 215 batches the
  // script is 4085 bytes, still below 4096, so a 216th batch makes it 4104 bytes.
  for (; script.size() < 4096; ++batches) script += "select 1\nGO 999999\n";
  // Both dialects read GO lines.
  for (ScriptDialect dialect : {ScriptDialect::MSSQL, ScriptDialect::Generic}) {
    const auto cmds = dbc::split_script(script, dialect);
    // One command per batch shows that the count is stored in repeat rather than expanded into
    // copies.
    ASSERT_EQ(cmds.size(), batches);
    std::size_t held = 0;
    for (const dbc::ScriptCommand &c : cmds) {
      EXPECT_EQ(c.repeat, 999999);
      held += c.text.size();
    }
    // 216 copies of "select 1" hold 1728 bytes, under the script's 4104. Expanding every count
    // into copies would hold about 1.7 GB.
    EXPECT_LT(held, script.size());
  }
}

// A GO line is read one way: the word, a count from 1 to 2,147,483,647 and a comment,
// all but the word optional. Any other count, or other text after it, is an error line
// that refuses the script; a line where GO is followed by anything else is SQL.
TEST(ScriptSplit, GoLinesAreReadOneWay) {
  struct Case {
    // Script text run through both dialects that read GO lines.
    const char *script;
    // Each command as "<repeat>x <text>", or "refuses: <line> <text>".
    std::vector<std::string> commands;
  } cases[] = {
      {"a\nGO\n", {"1x a"}},
      {"a\ngo 2\n", {"2x a"}},
      {"a\n  Go\t7  \r\n", {"7x a"}},
      {"a\nGO 3 -- three times\n", {"3x a"}},
      {"a\nGO 3 /* three */ -- times\n", {"3x a"}},
      {"a\nGO -- once\nb\nGO /* once */\n", {"1x a", "1x b"}},
      {"a\nGO 2147483647\n", {"2147483647x a"}},
      {"a\nGO 007\n", {"7x a"}},
      {"a\nGO 0\nb\nGO\n", {"1x a", "refuses: 2 GO 0", "1x b"}},
      {"a\nGO -1\n", {"1x a", "refuses: 2 GO -1"}},
      {"a\nGO 99999999999\n", {"1x a", "refuses: 2 GO 99999999999"}},
      {"a\nGO 2147483648\n", {"1x a", "refuses: 2 GO 2147483648"}},
      {"a\nGO 3 times\n", {"1x a", "refuses: 2 GO 3 times"}},
      {"a\nGO 3x\n", {"1x a", "refuses: 2 GO 3x"}},
      {"a\nGO 3 /* unclosed\n*/\n", {"1x a", "refuses: 2 GO 3 /* unclosed", "1x */"}},
      {"select a,\ngo from t\nGO\n", {"1x select a,\ngo from t"}},
      {"a\nGO = 1\nGO\n", {"1x a\nGO = 1"}},
      {"a\nGO - 1\nGO\n", {"1x a\nGO - 1"}},
  };
  for (const Case &c : cases) {
    for (ScriptDialect dialect : {ScriptDialect::MSSQL, ScriptDialect::Generic}) {
      std::vector<std::string> got;
      for (const dbc::ScriptCommand &command : dbc::split_script(c.script, dialect)) {
        // A refusal must always carry an error and an ordinary command never, so refuses_script
        // and error cannot disagree.
        EXPECT_EQ(command.refuses_script, !command.error.empty()) << c.script;
        // Refused lines are identified by line number and text, ordinary ones by their repeat
        // count and text, so a count that moved onto the wrong batch shows up.
        got.push_back(command.refuses_script ? "refuses: " + std::to_string(command.line) + " " + command.text
                                             : std::to_string(command.repeat) + "x " + command.text);
      }
      EXPECT_EQ(got, c.commands) << c.script;
    }
  }
}

TEST(ScriptSplit, FirebirdToolSettingsAreClientOnly) {
  struct Case {
    const char *command;
    ScriptDialect dialect;
    bool client_only;
  } cases[] = {
      {"SET SQL DIALECT 3", ScriptDialect::FB, true},
      {"set names UTF8", ScriptDialect::FB, true},
      {"SET AUTODDL ON", ScriptDialect::FB, true},
      {"SET TRANSACTION", ScriptDialect::FB, false},
      {"SET GENERATOR g TO 5", ScriptDialect::FB, false},
      {"SET STATISTICS INDEX ix", ScriptDialect::FB, false},
      {"SET NAMES utf8mb4", ScriptDialect::MySQL, false},
  };
  // Only the Firebird tool settings, SQL DIALECT, NAMES and AUTODDL, matched without regard to
  // case, stay in the client. SET TRANSACTION, GENERATOR and STATISTICS go to the server, and SET
  // NAMES under MySQL is not client-only.
  for (const Case &c : cases) EXPECT_EQ(dbc::is_client_only_command(c.command, c.dialect), c.client_only) << c.command;
}

// Driver ids match without regard to case, and any id not listed falls back to Generic.
TEST(ScriptSplit, DialectOfDriverIgnoresCase) {
  EXPECT_EQ(dbc::script_dialect_for_driver("pg"), ScriptDialect::PG);
  EXPECT_EQ(dbc::script_dialect_for_driver("MYSQL"), ScriptDialect::MySQL);
  EXPECT_EQ(dbc::script_dialect_for_driver("fb"), ScriptDialect::FB);
  EXPECT_EQ(dbc::script_dialect_for_driver("mssql"), ScriptDialect::MSSQL);
  EXPECT_EQ(dbc::script_dialect_for_driver("ORA"), ScriptDialect::Ora);
  EXPECT_EQ(dbc::script_dialect_for_driver("other"), ScriptDialect::Generic);
}

}  // namespace
