// The script runner on the PostgreSQL and MariaDB test servers: each engine's own
// separators, server output, and the stop at the first failing command.
#include <gtest/gtest.h>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.script.h"
#include "support/test_engines.h"
#include "support/test_names.h"
#include "support/test_servers.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Kind = dbc::ScriptOutputKind;

// Object names carry the process id ("zq_script_t_<pid>" for "zq_script_t_@"), so test
// processes running side by side on the same server do not meet.
std::string Named(std::string text) {
  // Every '@' becomes the same process id. The search restarts just past the inserted digits, so
  // for pid 4321 "t_@ and u_@" becomes "t_4321 and u_4321".
  const std::string suffix = std::to_string(::getpid());
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + suffix.size()))
    text.replace(at, 1, suffix);
  return text;
}

// One engine's case: which driver and test server to use, the script under test, and the queries
// that check what it left behind.
struct EngineScript {
  const char *name;
  const char *driver;
  // A function, called in SetUp, so the server settings are read when each test runs.
  zelqo_test::ServerConfig (*server)();
  // Run in listed order, each through Named; a drop of a missing object fails quietly.
  std::vector<std::string> cleanup;  // run before and after, errors ignored
  std::string script;                // 4 commands run, the 4th fails, a 5th never runs
  std::string sum_sql;               // the rows the commands wrote: 3
  std::string never_sql;             // counts the object the 5th command would make: 0
  // Only PostgreSQL sets it; nullptr turns the ServerOutput check off.
  const char *server_output;         // expected ServerOutput text, or nullptr
};

class ScriptRun : public ::testing::TestWithParam<EngineScript> {
 protected:
  // Cleanup runs before the test as well, so objects left behind under the same names cannot make
  // the first create fail.
  void SetUp() override {
    const EngineScript &e = GetParam();
    conn_ = std::make_unique<dbc::Connection>(zelqo_test::ServerParams(e.driver, e.server()));
    try {
      conn_->open();
    } catch (const dbc::Error &err) {
      ZELQO_SERVER_UNREACHABLE(e.name, err.message());
    }
    Cleanup();
  }
  // Cleans up only on a live connection, since a connection that never opened has nothing to drop.
  void TearDown() override {
    if (conn_ && conn_->connected()) Cleanup();
  }
  // Each statement gets its own Query and its own catch, so one failing drop does not stop the
  // rest.
  void Cleanup() {
    for (const std::string &sql : GetParam().cleanup) {
      try {
        dbc::Query q(*conn_);
        q.set_sql(Named(sql));
        q.execute();
      } catch (const dbc::Error &) {
      }
    }
  }
  // Returns row 0, column 0 as an integer; the text goes through Named, so it may use '@'.
  std::int64_t Scalar(const std::string &sql) {
    dbc::Query q(*conn_);
    q.set_sql(Named(sql));
    q.open();
    return q.dataset().as_int64(0, 0);
  }

  std::unique_ptr<dbc::Connection> conn_;
};

// The fourth command inserts into a table that does not exist, so the one error is
// ObjectNotExists. With break_on_error left as it is, the fifth never runs, and the failing
// command still counts among the four run.
TEST_P(ScriptRun, StopsAtFirstErrorAndReportsEveryKind) {
  const EngineScript &e = GetParam();
  dbc::Script script(*conn_);
  std::vector<std::pair<Kind, std::string>> lines;
  std::vector<dbc::ErrorKind> errors;
  script.callbacks().console = [&](Kind k, const std::string &t) { lines.emplace_back(k, t); };
  script.callbacks().error = [&](const dbc::Error &err) { errors.push_back(err.kind()); };

  EXPECT_FALSE(script.execute(Named(e.script)));
  EXPECT_EQ(script.commands_run(), 4);
  EXPECT_EQ(script.errors(), 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], dbc::ErrorKind::ObjectNotExists);

  // Console lines are tallied by kind: one Command echo per command run, the failing one included,
  // and one Error line.
  int commands = 0, error_lines = 0;
  bool output = false;
  for (const auto &[kind, text] : lines) {
    if (kind == Kind::Command) ++commands;
    if (kind == Kind::Error) ++error_lines;
    // The notice text has a semicolon from inside the $$ body, so finding it whole shows the
    // function was sent as one command.
    if (kind == Kind::ServerOutput && e.server_output && text.find(e.server_output) != std::string::npos)
      output = true;
  }
  EXPECT_EQ(commands, 4);
  EXPECT_EQ(error_lines, 1);
  if (e.server_output) {
    EXPECT_TRUE(output) << "no ServerOutput line with: " << e.server_output;
  }

  // The function or procedure inserted 1 and 2, so the sum is 3; the never-created table counts 0.
  EXPECT_EQ(Scalar(e.sum_sql), 3);
  EXPECT_EQ(Scalar(e.never_sql), 0);
}

// With break_on_error off, the fifth command runs after the error, so five commands ran and the
// table exists (count 1), yet execute still returns false.
TEST_P(ScriptRun, WithoutBreakOnErrorRunsToTheEnd) {
  const EngineScript &e = GetParam();
  dbc::Script script(*conn_);
  script.options().break_on_error = false;
  EXPECT_FALSE(script.execute(Named(e.script)));
  EXPECT_EQ(script.commands_run(), 5);
  EXPECT_EQ(script.errors(), 1);
  EXPECT_EQ(Scalar(e.never_sql), 1);
}

// Semicolons inside the $$ body, inside the DELIMITER // block and in the "# one; two" comment
// must not split commands; in both scripts five commands reach the server.
const EngineScript kEngines[] = {
    {"PG",
     "PG",
     &zelqo_test::PostgresServer,
     {"drop table if exists zq_script_never_@", "drop function if exists zq_script_f_@()",
      "drop table if exists zq_script_t_@"},
     "create table zq_script_t_@ (id int);\n"
     "create function zq_script_f_@() returns int as $$\n"
     "begin\n"
     "  raise notice 'hello; from f';\n"
     "  insert into zq_script_t_@ values (1); insert into zq_script_t_@ values (2);\n"
     "  return 1;\n"
     "end $$ language plpgsql;\n"
     "select zq_script_f_@();\n"
     "insert into zq_script_nosuch values (1);\n"
     "create table zq_script_never_@ (id int);\n",
     "select sum(id) from zq_script_t_@",
     "select count(*) from pg_tables where tablename = 'zq_script_never_@'",
     "hello; from f"},
    {"MySQL",
     "MySQL",
     &zelqo_test::MariaServer,
     {"drop table if exists zq_script_never_@", "drop procedure if exists zq_script_p_@",
      "drop table if exists zq_script_t_@"},
     "create table zq_script_t_@ (id int);\n"
     "DELIMITER //\n"
     "create procedure zq_script_p_@()\n"
     "begin\n"
     "  insert into zq_script_t_@ values (1); # one; two\n"
     "  insert into zq_script_t_@ values (2);\n"
     "end//\n"
     "DELIMITER ;\n"
     "call zq_script_p_@();\n"
     "insert into zq_script_nosuch values (1);\n"
     "create table zq_script_never_@ (id int);\n",
     "select sum(id) from zq_script_t_@",
     "select count(*) from information_schema.tables where table_schema = database() "
     "and table_name = 'zq_script_never_@'",
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Engines, ScriptRun, ::testing::ValuesIn(kEngines), zelqo_test::EngineParamName());

// A DELIMITER line without its argument is refused as the mariadb client refuses it:
// reported as an error and never sent; the run stops there, and goes on without the stop.
TEST(ScriptRunMaria, ARefusedClientLineIsAnErrorNotSQL) {
  dbc::Connection connection(zelqo_test::MariaParams());
  try {
    connection.open();
  } catch (const dbc::Error &err) {
    ZELQO_SERVER_UNREACHABLE("MariaDB", err.message());
  }
  const std::string table = Named("zq_script_refused_@");
  // Each run first drops and recreates the table. When stopping, the insert after the bare
  // "delimiter" line never runs (count 0); otherwise it does (count 1).
  for (bool stop : {true, false}) {
    dbc::Script script(connection);
    script.options().break_on_error = stop;
    std::vector<std::string> errors;
    script.callbacks().error = [&](const dbc::Error &err) { errors.push_back(err.message()); };
    EXPECT_FALSE(script.execute("drop table if exists " + table + ";\ncreate table " + table + " (id int);\n" +
                                "delimiter\ninsert into " + table + " values (1);\n"));
    // Exactly one error in both runs: the refused line is never sent, so no server error is added.
    EXPECT_EQ(errors, std::vector<std::string>{"DELIMITER must be followed by a 'delimiter' character or string"});
    dbc::Query q(connection);
    q.set_sql("select count(*) from " + table);
    q.open();
    EXPECT_EQ(q.dataset().as_int64(0, 0), stop ? 0 : 1);
  }
  // Not wrapped in try, so a failing final drop fails the test.
  dbc::Query drop(connection);
  drop.set_sql("drop table if exists " + table);
  drop.execute();
}

}  // namespace
