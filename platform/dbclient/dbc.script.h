#pragma once
// Script runner: splits a multi-command SQL script into the commands a server
// accepts one at a time, and runs them on a connection with console and error
// callbacks. Splitting is pure text and knows each engine's lexical rules, so a
// separator inside a string, identifier, comment or dollar-quoted body never
// cuts a command in two.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbc {

class Connection;
class Error;

// The script console's output kinds, in the order the callers index their names.
enum class ScriptOutputKind : int {
  Separator = 0,
  Echo = 1,
  Script = 2,
  Info = 3,
  Error = 4,
  Connect = 5,
  ServerOutput = 6,
  UserOutput = 7,
  Command = 8,
  Macro = 9,
  Data = 10,
  Parameter = 11,
};
inline constexpr int kScriptOutputKindCount = 12;

// Lexical rules of the engine the script is written for.
//   Generic: ANSI quotes and comments; ";" separates; SET TERM, DELIMITER and GO are understood.
//   PG:      adds dollar quotes, E'' strings and nested block comments.
//   MySQL:   adds backquoted identifiers, "#" comments, backslash escapes, "-- " needs a blank.
//   FB:      SET TERM changes the terminator.
//   MSSQL:   a batch ends only at a line holding GO; [bracketed] identifiers.
//   Ora:     PL/SQL blocks end at a line holding "/".
enum class ScriptDialect { Generic, PG, MySQL, FB, MSSQL, Ora };

// The script dialect of a driver id ("PG", "MySQL", "FB", "MSSQL", "Ora"; case ignored).
ScriptDialect script_dialect_for_driver(std::string_view driver_id);
// The script dialect of an RDBMS kind (1 Ora, 2 MSSQL, 4 MySQL, 8 IB, 9 FB, 11 PG).
ScriptDialect script_dialect_for_kind(int rdbms_kind);

struct ScriptCommand {
  std::string text;  // trimmed, without its terminator; comments inside are kept
  int line = 0;      // 1-based line where the command starts
  // Set for a client command the engine's client refuses (MySQL's DELIMITER or USE
  // without an argument): the line is reported as this error and never sent.
  std::string error;
  // How many times in a row the command runs: "GO n" after a batch repeats it n times
  // (1 to 2,147,483,647), kept as a count so that a script's size stays its own.
  int repeat = 1;
  // With an error: the line refuses the whole script (a GO line that cannot be read),
  // which is reported before anything runs, and nothing of it is sent.
  bool refuses_script = false;
};

// Splits `script` into commands. Client-side commands (SET TERM, DELIMITER, GO)
// are consumed (GO n sets the batch's repeat count; a comment may follow it); commands
// that hold nothing but blanks and comments are dropped. A GO line whose count is not
// from 1 to 2,147,483,647, or with text after it that is no comment, is a command that
// refuses the script.
// MySQL text is cut as the mariadb client cuts it: DELIMITER (or \d) changes the
// terminator, USE at a line's start ends at that line's end.
std::vector<ScriptCommand> split_script(std::string_view script, ScriptDialect dialect);

// Splits `text` at every ";" outside quotes, comments and dollar quotes: n separators
// give n+1 pieces, empty ones included, each exactly as it stands (not trimmed). A
// DELIMITER or \d (MySQL) or SET TERM (Firebird) command before a statement changes the
// separator from there on and is no piece itself; a DELIMITER without its argument,
// which the client refuses, is a piece of its own.
std::vector<std::string> split_statements(std::string_view text, ScriptDialect dialect);

// True for a text that holds nothing but blanks and comments (a piece after a final ";").
bool is_blank_or_comment(std::string_view text, ScriptDialect dialect);

// The one statement `text` holds, exactly as it stands up to a closing separator (which,
// with the blanks and comments after it, is left out); nullopt when a second statement
// follows the first. For text that must run as one statement, refused before any of it
// is sent.
std::optional<std::string> single_statement(std::string_view text, ScriptDialect dialect);

// The pieces of split_statements that are more than blanks and comments: a text meant
// as one statement is one exactly when this gives one piece.
std::vector<std::string> significant_statements(std::string_view text, ScriptDialect dialect);

// True for a command that only Firebird's interactive tool understands and that this
// runner's connection already behaves as (SET SQL DIALECT, SET NAMES, SET AUTODDL and
// the display settings): the runner reports it and does not send it to the server.
bool is_client_only_command(std::string_view command, ScriptDialect dialect);

struct ScriptCallbacks {
  // Console lines of every kind; the receiver picks the kinds it shows.
  std::function<void(ScriptOutputKind kind, const std::string &text)> console;
  // One call per failed command, with the error the command raised.
  std::function<void(const Error &error)> error;
};

struct ScriptOptions {
  bool break_on_error = true;  // stop at the first failed command
};

// Runs a script on an open (or auto-reopening) connection. Each command is echoed
// as a Command line (once, also when GO n repeats it), its server notices arrive as
// ServerOutput lines, a row count as an Info line, and a failure goes to the error
// callback (and an Error line). A script holding a line that refuses it runs nothing:
// each such line is echoed and reported with its line number, and the run fails.
// While it runs, the connection's notice handler is the script's; it is cleared after.
// The cancel token is cleared when a run starts; an abort during the run stops it.
// Returns true when every command that ran succeeded. Errors of commands are
// reported through the callbacks and never thrown; errors of the callbacks propagate.
class Script {
 public:
  explicit Script(Connection &connection) : connection_(connection) {}

  ScriptOptions &options() { return options_; }
  ScriptCallbacks &callbacks() { return callbacks_; }

  bool execute(std::string_view script);
  bool execute(const std::vector<std::string> &lines);

  // Commands run, each repetition of a GO n batch counted.
  std::int64_t commands_run() const { return commands_run_; }
  int errors() const { return errors_; }

 private:
  void out(ScriptOutputKind kind, const std::string &text);

  Connection &connection_;
  ScriptOptions options_;
  ScriptCallbacks callbacks_;
  // Runs one command once; false when it failed.
  bool run_command(const std::string &text);

  std::int64_t commands_run_ = 0;
  int errors_ = 0;
};

}  // namespace dbc
