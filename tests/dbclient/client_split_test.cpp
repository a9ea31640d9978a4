// Scripts cut where the engines' own clients cut them: the install scripts that ship with
// the PostgreSQL and MariaDB server packages are split here and by psql or the mariadb
// client, and both must give the same statements in the same order.
//
// The clients are made to run nothing: psql sends every statement into a transaction
// that has already failed (and is rolled back), and the mariadb client runs as the test
// user without a database, whom the scripts' objects are all refused to.
#include <gtest/gtest.h>

#include "dbclient/dbc.script.h"
#include "support/test_clients.h"
#include "support/test_servers.h"

#include <strings.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using dbc::ScriptDialect;

// A statement's text without comments, with each run of blanks as one blank and no
// final ";": the clients drop comments (mariadb) or leading ones (psql) before sending.
std::string Normal(std::string_view s, ScriptDialect dialect) {
  const bool mysql = dialect == ScriptDialect::MySQL;
  std::string out;
  bool blank = false;
  auto put = [&](char c) {
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  };
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '-' && s.substr(i, 2) == "--" && (!mysql || i + 2 >= s.size() || std::isspace(static_cast<unsigned char>(s[i + 2])))) {
      while (i < s.size() && s[i] != '\n') ++i;
      blank = true;
    } else if ((c == '#' && mysql)) {
      while (i < s.size() && s[i] != '\n') ++i;
      blank = true;
    } else if (s.substr(i, 2) == "/*") {
      const auto end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
      blank = true;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      blank = true;
      ++i;
    } else if (c == '\'' || c == '"' || (c == '`' && mysql)) {
      // Quoted text goes over as it stands.
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != c) j += (mysql && s[j] == '\\') ? 2 : 1;
      const std::size_t end = std::min(j + 1, s.size());
      for (std::size_t k = i; k < end; ++k) put(s[k]), blank = false;
      i = end;
    } else if (c == '$' && !mysql && (i == 0 || !std::isalnum(static_cast<unsigned char>(s[i - 1])))) {
      // A dollar-quoted body: "$tag$" up to the same tag.
      const auto close = s.find('$', i + 1);
      const std::string_view tag = s.substr(i, close == std::string_view::npos ? 1 : close - i + 1);
      const auto end = tag.size() > 1 && !std::isdigit(static_cast<unsigned char>(tag[1])) ? s.find(tag, i + tag.size())
                                                                                             : std::string_view::npos;
      const std::size_t stop = end == std::string_view::npos ? i + 1 : end + tag.size();
      for (std::size_t k = i; k < stop; ++k) put(s[k]), blank = false;
      i = stop;
    } else {
      put(c);
      ++i;
    }
  }
  while (!out.empty() && (out.back() == ';' || out.back() == ' ')) out.pop_back();
  return out;
}

// What the splitter sends; a line it refuses, as the client does, is sent by neither.
std::vector<std::string> Ours(const std::string &script, ScriptDialect dialect) {
  std::vector<std::string> out;
  for (const dbc::ScriptCommand &c : dbc::split_script(script, dialect))
    if (c.error.empty()) out.push_back(Normal(c.text, dialect));
  return out;
}

// The lines refused on the client's side, as "line: message" (the client writes
// "ERROR at line N: message"; a server's error has its code after ERROR).
std::vector<std::string> OurRefusals(const std::string &script) {
  std::vector<std::string> out;
  for (const dbc::ScriptCommand &c : dbc::split_script(script, ScriptDialect::MySQL))
    if (!c.error.empty()) out.push_back(std::to_string(c.line) + ": " + c.error);
  return out;
}
std::vector<std::string> ClientRefusals(const std::string &stderrText) {
  std::vector<std::string> out;
  const std::string head = "ERROR at line ";
  for (std::size_t at = stderrText.find(head); at != std::string::npos; at = stderrText.find(head, at + 1)) {
    const std::size_t end = stderrText.find('\n', at);
    out.push_back(stderrText.substr(at + head.size(), end == std::string::npos ? std::string::npos : end - at - head.size()));
  }
  return out;
}

// The texts between two marker lines in a client's echo.
std::vector<std::string> Between(const std::string &echo, const std::string &open, const std::string &close,
                                 ScriptDialect dialect) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = echo.find(open, at)) != std::string::npos) {
    const std::size_t start = at + open.size();
    const std::size_t end = echo.find(close, start);
    if (end == std::string::npos) break;
    out.push_back(Normal(std::string_view(echo).substr(start, end - start), dialect));
    at = end + close.size();
  }
  return out;
}

void ExpectSameStatements(const std::vector<std::string> &ours, const std::vector<std::string> &client,
                          const std::string &script) {
  EXPECT_EQ(ours.size(), client.size()) << script;
  for (std::size_t i = 0; i < std::min(ours.size(), client.size()); ++i) {
    if (ours[i] != client[i]) {
      ADD_FAILURE() << script << ": statement " << i + 1 << " differs\n  ours:   " << ours[i].substr(0, 300)
                    << "\n  client: " << client[i].substr(0, 300);
      return;
    }
  }
}

bool Reachable(const std::string &probe) {
  return std::system((probe + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(ClientSplit, PostgresInstallScriptsSplitAsPsqlSplitsThem) {
  const zelqo_test::ServerConfig server = zelqo_test::PostgresServer();
  const std::string psql = zelqo_test::PsqlCommand(server);
  if (!Reachable(psql + " -c 'select 1'")) ZELQO_SERVER_UNREACHABLE("PostgreSQL", "psql cannot connect");
  zelqo_test::TempDir dir;
  // The server package's own scripts: SQL-standard bodies (BEGIN ATOMIC), dollar quotes,
  // nested comments.
  const std::string folder = "/usr/share/postgresql/15/";
  for (const char *name : {"information_schema.sql", "system_functions.sql", "system_views.sql"}) {
    const std::string path = folder + name;
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " comes with the postgresql server package";
    const std::string log = dir.file(std::string(name) + ".log");
    zelqo_test::CommandOutput(psql + " -q -v ON_ERROR_STOP=0 -L " + log +
                              " -c 'begin' -c 'select 1/0' -f " + path + " -c 'rollback' >/dev/null 2>&1; true");
    std::vector<std::string> sent = Between(zelqo_test::ReadTextFile(log), "********* QUERY **********\n",
                                            "\n**************************\n", ScriptDialect::PG);
    ASSERT_GE(sent.size(), 3u) << "psql sent nothing of " << path;
    // Leave out what the test sent around the script.
    sent.erase(sent.begin(), sent.begin() + 2);
    sent.pop_back();
    ExpectSameStatements(Ours(zelqo_test::ReadTextFile(path), ScriptDialect::PG), sent, path);
  }
}

TEST(ClientSplit, MariaDbScriptsSplitAsTheMariadbClientSplitsThem) {
  const zelqo_test::ServerConfig server = zelqo_test::MariaServer();
  const std::string mariadb = zelqo_test::MariadbCommand(server);
  if (!Reachable(mariadb + " -e 'select 1'")) ZELQO_SERVER_UNREACHABLE("MariaDB", "the mariadb client cannot connect");
  zelqo_test::TempDir dir;
  // Delimiters in quotes, as the client's own tests write them.
  const std::string quoted = dir.file("quoted_delimiters.sql");
  zelqo_test::WriteTextFile(quoted,
                            "select 1;\n"
                            "delimiter ':'\nselect 2:\nselect 3 : \n"
                            "DELIMITER \"$$\"\nselect 4; select 5$$\n"
                            "delimiter `//`\nselect 6 // select 7 //\n"
                            "delimiter ;\nselect 8;\n");
  // The client's own command forms: USE ends at its line's end; DELIMITER (or \d) with
  // no argument is refused; the word needs a blank after it, else the line is SQL. The
  // client joins a line that starts with the word to the next one without its line
  // break: a blank at the end of those lines keeps the words apart in both.
  const std::string forms = dir.file("client_command_forms.sql");
  zelqo_test::WriteTextFile(forms,
                            "use zq_no_such_database\nselect 1;\n"
                            "select 2;\ndelimiter\nselect 3;\n"
                            "\\d //\nselect 4; select 5//\nselect 6 // \\d ;\nselect 7;\n\\d\nselect 8;\n"
                            "DELIMITER]x \nselect 9;\nselect 10;\n"
                            "DELIMITER( \nselect 11;\nselect 12;\n");
  std::vector<std::string> scripts = {quoted, forms};
  // The server package's own scripts: DELIMITER $$ around stored routines, long data.
  for (const char *name : {"mysql_sys_schema.sql", "mysql_system_tables.sql", "fill_help_tables.sql",
                           "maria_add_gis_sp_bootstrap.sql"}) {
    const std::string path = std::string("/usr/share/mysql/") + name;
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " comes with the mariadb server package";
    scripts.push_back(path);
  }
  for (const std::string &path : scripts) {
    // -v echoes each statement between two lines of dashes before it runs.
    const std::string errors = dir.file("client.err");
    const std::string echo = zelqo_test::CommandOutput(mariadb + " --force -v < " + path + " 2>" + errors + "; true");
    const std::string dashes = "--------------\n";
    const std::vector<std::string> sent = Between(echo, dashes, "\n" + dashes, ScriptDialect::MySQL);
    ASSERT_FALSE(sent.empty()) << "the client sent nothing of " << path;
    // The client runs USE itself (and echoes nothing); the program sends it to the server.
    std::vector<std::string> ours = Ours(zelqo_test::ReadTextFile(path), ScriptDialect::MySQL);
    std::erase_if(ours, [](const std::string &s) { return s.size() > 4 && strncasecmp(s.c_str(), "use ", 4) == 0; });
    ExpectSameStatements(ours, sent, path);
    EXPECT_EQ(OurRefusals(zelqo_test::ReadTextFile(path)), ClientRefusals(zelqo_test::ReadTextFile(errors))) << path;
  }
}

}  // namespace
