#include "dbclient/dbc.script.h"
#include "dbclient/dbc.ascii.h"

#include "dbclient/dbc.connection.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

namespace dbc {

namespace {

bool is_ident_char(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// True when `text` at `pos` starts with the keyword `word` (case ignored) followed by a
// non-identifier character or the end.
bool keyword_at(std::string_view text, size_t pos, std::string_view word) {
  if (pos + word.size() > text.size()) return false;
  if (!ascii_iequals(text.substr(pos, word.size()), word)) return false;
  size_t end = pos + word.size();
  return end == text.size() || !is_ident_char(text[end]);
}

size_t skip_blanks(std::string_view text, size_t pos) {
  while (pos < text.size() && is_blank(text[pos]) && text[pos] != '\n') ++pos;
  return pos;
}

size_t line_end(std::string_view text, size_t pos) {
  size_t e = text.find('\n', pos);
  return e == std::string_view::npos ? text.size() : e;
}

// The words of `text` (identifier-like runs), upper-cased, at most `limit` of them;
// comments are not expected here because commands are trimmed of leading ones.
std::vector<std::string> leading_words(std::string_view text, size_t limit) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size() && words.size() < limit) {
    while (i < text.size() && !is_ident_char(text[i])) {
      if (!is_blank(text[i])) return words;
      ++i;
    }
    size_t b = i;
    while (i < text.size() && is_ident_char(text[i])) ++i;
    if (i == b) break;
    std::string w(text.substr(b, i - b));
    for (char &c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    words.push_back(std::move(w));
  }
  return words;
}

// An Oracle PL/SQL unit holds ";" inside its body and ends only at a "/" line.
bool is_plsql_block(std::string_view command) {
  auto w = leading_words(command, 6);
  if (w.empty()) return false;
  if (w[0] == "BEGIN" || w[0] == "DECLARE") return true;
  if (w[0] != "CREATE") return false;
  size_t i = 1;
  if (i + 1 < w.size() && w[i] == "OR" && w[i + 1] == "REPLACE") i += 2;
  if (i < w.size() && (w[i] == "EDITIONABLE" || w[i] == "NONEDITIONABLE")) ++i;
  if (i >= w.size()) return false;
  const std::string &k = w[i];
  return k == "PROCEDURE" || k == "FUNCTION" || k == "PACKAGE" || k == "TRIGGER" ||
         k == "TYPE" || k == "LIBRARY";
}

class Splitter {
 public:
  Splitter(std::string_view text, ScriptDialect d) : t_(text), d_(d) {
    term_ = d == ScriptDialect::MSSQL ? std::string() : std::string(";");
  }

  // Every ";" outside quotes, comments and dollar quotes ends a piece; pieces are
  // kept as they stand, empty ones included. Of the client commands only those that
  // change the terminator count here (MySQL's DELIMITER, Firebird's SET TERM, each
  // standing before a statement): a routine written out for those clients, with its
  // ";" inside a body, then runs as one statement, and the command is no piece.
  std::vector<std::string> pieces() {
    pieces_ = true;
    term_.assign(1, ';');  // not term_ = ";": GCC 12 reports a false overlap there
    while (pos_ < t_.size()) {
      if (!piece_started_ && terminator_command()) {
        // A DELIMITER the client refuses is a piece of its own: the server refuses it
        // in its turn, and the statement after it runs.
        if (refused_) piece_out_.emplace_back(*std::exchange(refused_, std::nullopt));
        piece_start_ = pos_;
        continue;
      }
      step();
    }
    piece_out_.emplace_back(t_.substr(piece_start_));
    return std::move(piece_out_);
  }

  // True when something other than blanks and comments stands in the text.
  bool significant() {
    pieces_ = true;
    term_.assign(1, ';');
    while (pos_ < t_.size()) step();
    return started_;
  }

  std::vector<ScriptCommand> run() {
    while (pos_ < t_.size()) {
      if (pos_ == 0 || t_[pos_ - 1] == '\n') {
        if (line_command()) continue;
      }
      if (!started_ && !is_blank(t_[pos_]) && (boundary_command() || delimiter_command(false))) continue;
      step();
    }
    finish(t_.size(), 1);
    return std::move(out_);
  }

 private:
  bool uses(ScriptDialect a) const { return d_ == a; }
  bool generic() const { return d_ == ScriptDialect::Generic; }

  int line_of(size_t index) {
    while (line_pos_ < index && line_pos_ < t_.size()) {
      if (t_[line_pos_] == '\n') ++line_;
      ++line_pos_;
    }
    return line_;
  }

  void mark_significant(size_t index) {
    piece_started_ = true;
    if (!started_) {
      started_ = true;
      start_ = index;
    }
  }

  // Ends the current command at `end` (exclusive), to be run `repeat` times.
  void finish(size_t end, int repeat) {
    end_statement();
    if (started_ && end > start_) {
      std::string_view body = trim_blanks(t_.substr(start_, end - start_));
      if (!body.empty()) out_.push_back({std::string(body), line_of(start_), {}, repeat});
    }
    started_ = false;
  }

  struct GoLine {
    int count = 1;
    const char *error = nullptr;  // set for a GO line that cannot be read
  };

  // "GO", then a count, then a comment, each but the word optional, on a line of their
  // own (SQL Server). A line whose word GO is followed by anything else ("go from t",
  // "GO;") is no GO line but SQL. A count is a whole number from 1 to 2,147,483,647:
  // any other, or text after it that is no comment, is never guessed at: the line is
  // an error, and the script is not run.
  static std::optional<GoLine> go_line(std::string_view line) {
    if (!keyword_at(line, 0, "GO")) return std::nullopt;
    std::string_view rest = trim_blanks(line.substr(2));
    auto digit_at = [&](size_t i) { return i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])); };
    const bool comment = rest.starts_with("--") || rest.starts_with("/*");
    const bool signed_count = (rest.starts_with('-') || rest.starts_with('+')) && digit_at(1);
    if (!rest.empty() && !comment && !digit_at(0) && !signed_count) return std::nullopt;

    GoLine go;
    if (!comment && !rest.empty()) {
      const bool negative = rest.front() == '-';
      size_t i = signed_count ? 1 : 0;
      std::uint64_t value = 0;
      for (; digit_at(i); ++i) value = std::min<std::uint64_t>(value * 10 + std::uint64_t(rest[i] - '0'), 1ull << 32);
      if (negative || value < 1 || value > std::uint64_t(std::numeric_limits<int>::max()))
        return GoLine{1, "The count after GO must be a whole number from 1 to 2147483647"};
      go.count = static_cast<int>(value);
      rest = trim_blanks(rest.substr(i));
    }
    // Nothing but comments may follow: "--" to the line's end, "/* */" closed on the line.
    while (!rest.empty()) {
      if (rest.starts_with("--")) break;
      const size_t close = rest.starts_with("/*") ? rest.find("*/", 2) : std::string_view::npos;
      if (close == std::string_view::npos) return GoLine{1, "Only a comment may follow GO and its count"};
      rest = trim_blanks(rest.substr(close + 2));
    }
    return go;
  }

  // Line-oriented client commands: GO (SQL Server), "/" (Oracle), DELIMITER (MySQL).
  bool line_command() {
    size_t b = skip_blanks(t_, pos_);
    size_t e = line_end(t_, b);
    std::string_view line = trim_blanks(t_.substr(b, e - b));
    size_t next = e < t_.size() ? e + 1 : e;
    if (uses(ScriptDialect::MSSQL) || generic()) {
      if (const std::optional<GoLine> go = go_line(line)) {
        finish(pos_, go->error ? 1 : go->count);
        if (go->error) out_.push_back({std::string(line), line_of(b), go->error, 1, true});
        pos_ = next;
        return true;
      }
    }
    if (uses(ScriptDialect::Ora) && line == "/") {
      finish(pos_, 1);
      pos_ = next;
      return true;
    }
    return !started_ && (delimiter_command(true) || use_command());
  }

  // Whether a client command's word, ending at w, is the command's (MySQL): the client
  // takes it only with a blank, the line's end (e) or the current delimiter after it.
  bool word_stands_alone(size_t w, size_t e) const {
    return w >= e || is_blank(t_[w]) || t_.compare(w, term_.size(), term_) == 0;
  }

  // A client command the client refuses: an error line in a script, a piece of its own
  // in query mode.
  void refuse(size_t aBegin, size_t aEnd, const char *aError) {
    std::string_view line = trim_blanks(t_.substr(aBegin, aEnd - aBegin));
    if (pieces_) refused_ = std::string(line);
    else out_.push_back({std::string(line), line_of(aBegin), aError});
  }

  // DELIMITER <text> on a line of its own, or \d <text> wherever a statement may start
  // (MySQL). The client takes the word DELIMITER only with a blank, the line's end or
  // the current delimiter after it ("DELIMITER]x" is SQL); \d needs nothing after it.
  bool delimiter_command(bool aLineStart) {
    if (!(uses(ScriptDialect::MySQL) || generic())) return false;
    size_t b = skip_blanks(t_, pos_);
    size_t w = b;
    bool word = false;
    if (uses(ScriptDialect::MySQL) && t_.compare(b, 2, "\\d") == 0) {
      w += 2;
    } else if (aLineStart && keyword_at(t_, b, "DELIMITER")) {
      w += 9;
      word = true;
    } else {
      return false;
    }
    // Only once the command stands here: this is asked at every statement start, and a
    // line of many statements must not be scanned to its end each time.
    size_t e = line_end(t_, b);
    if (word && !word_stands_alone(w, e)) return false;
    size_t a = skip_blanks(t_, w);
    pos_ = e < t_.size() ? e + 1 : e;
    // "delimiter" alone, or with the delimiter itself right after the word.
    if (a >= e || (a == w && t_.compare(w, term_.size(), term_) == 0)) {
      refuse(b, e, "DELIMITER must be followed by a 'delimiter' character or string");
      return true;
    }
    // The client takes the argument up to a blank, or the text inside quotes; one it
    // refuses (unclosed quote, empty, a backslash) leaves the delimiter as it was.
    if (std::optional<std::string> delimiter = delimiter_argument(t_.substr(a, e - a))) term_ = *delimiter;
    return true;
  }

  // USE <database> at a line's start (MySQL): the client runs it up to the delimiter,
  // or to the line's end when the line holds none.
  bool use_command() {
    if (!uses(ScriptDialect::MySQL)) return false;
    size_t b = skip_blanks(t_, pos_);
    if (!keyword_at(t_, b, "USE")) return false;
    size_t e = line_end(t_, b);
    size_t w = b + 3;
    if (!word_stands_alone(w, e)) return false;
    size_t a = skip_blanks(t_, w);
    size_t stop = t_.substr(0, e).find(term_, w);
    if (a >= e || a == stop) {
      pos_ = stop == std::string_view::npos ? (e < t_.size() ? e + 1 : e) : stop + term_.size();
      refuse(b, stop == std::string_view::npos ? e : stop, "USE must be followed by a database name");
      return true;
    }
    mark_significant(b);
    if (stop == std::string_view::npos) {
      finish(e, 1);
      pos_ = e;
    } else {
      finish(stop, 1);
      pos_ = stop + term_.size();
    }
    return true;
  }

  // A command that changes the terminator, at a line's start for DELIMITER; blanks
  // before SET TERM are skipped first, as comments are by the caller's steps.
  bool terminator_command() {
    if ((pos_ == 0 || t_[pos_ - 1] == '\n') && delimiter_command(true)) return true;
    return !is_blank(t_[pos_]) && (boundary_command() || delimiter_command(false));
  }

  static std::optional<std::string> delimiter_argument(std::string_view text) {
    std::string out;
    const char quote = text.front();
    if (quote == '\'' || quote == '"' || quote == '`') {
      size_t i = 1;
      for (; i < text.size(); ++i) {
        if (text[i] != quote) {
          out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
          out += quote;
          ++i;
        } else {
          break;
        }
      }
      if (i >= text.size()) return std::nullopt;
    } else {
      size_t z = 0;
      while (z < text.size() && !is_blank(text[z])) ++z;
      out = text.substr(0, z);
    }
    if (out.empty() || out.find('\\') != std::string::npos) return std::nullopt;
    return out;
  }

  // SET TERM <new> <current>: a Firebird client command, itself ended by the current terminator.
  bool boundary_command() {
    if (!(uses(ScriptDialect::FB) || generic())) return false;
    if (!keyword_at(t_, pos_, "SET")) return false;
    size_t p = pos_ + 3;
    while (p < t_.size() && is_blank(t_[p])) ++p;
    if (!keyword_at(t_, p, "TERM")) return false;
    p += 4;
    while (p < t_.size() && is_blank(t_[p])) ++p;
    size_t a = p;
    while (p < t_.size() && !is_blank(t_[p]) &&
           (p == a || term_.empty() || t_.compare(p, term_.size(), term_) != 0))
      ++p;
    if (p == a) return false;
    std::string next_term(t_.substr(a, p - a));
    while (p < t_.size() && is_blank(t_[p])) ++p;
    if (!term_.empty() && t_.compare(p, term_.size(), term_) == 0) p += term_.size();
    term_ = std::move(next_term);
    pos_ = p;
    return true;
  }

  // PostgreSQL's client keeps a ";" inside parentheses, and inside the BEGIN ... END body
  // of a CREATE [OR REPLACE] FUNCTION or PROCEDURE (BEGIN ATOMIC), in the statement.
  bool inside_pg_block() const { return uses(ScriptDialect::PG) && (pg_.parens > 0 || pg_.begins > 0); }

  // The client's heuristic: the statement's first words tell whether it creates a
  // routine; within one, BEGIN opens a body, CASE (inside a body) and END pair up.
  void pg_word(std::string_view word) {
    auto is = [&](std::string_view w) { return ascii_iequals(word, w); };
    if (pg_.words < sizeof pg_.head &&
        (is("create") || is("function") || is("procedure") || is("or") || is("replace")))
      pg_.head[pg_.words] = ascii_lower(word.front());
    ++pg_.words;
    const char *h = pg_.head;
    const bool routine = h[0] == 'c' && (h[1] == 'f' || h[1] == 'p' ||
                                         (h[1] == 'o' && h[2] == 'r' && (h[3] == 'f' || h[3] == 'p')));
    if (!routine || pg_.parens > 0) return;
    if (is("begin")) ++pg_.begins;
    else if (is("case") && pg_.begins > 0) ++pg_.begins;
    else if (is("end") && pg_.begins > 0) --pg_.begins;
  }

  void end_statement() { pg_ = PgState(); }

  // The terminator stands here and ends a statement (a ";" inside a PostgreSQL block does not).
  bool at_terminator() const {
    return !term_.empty() && t_.compare(pos_, term_.size(), term_) == 0 && !(term_ == ";" && inside_pg_block());
  }

  void step() {
    char c = t_[pos_];
    if (pieces_ && at_terminator()) {
      piece_out_.emplace_back(t_.substr(piece_start_, pos_ - piece_start_));
      pos_ += term_.size();
      piece_start_ = pos_;
      piece_started_ = false;
      end_statement();
      return;
    }
    if (at_terminator()) {
      if (!(uses(ScriptDialect::Ora) && term_ == ";" && started_ &&
            is_plsql_block(t_.substr(start_, pos_ - start_)))) {
        finish(pos_, 1);
        pos_ += term_.size();
        return;
      }
    }
    if (c == '-' && pos_ + 1 < t_.size() && t_[pos_ + 1] == '-' &&
        (!uses(ScriptDialect::MySQL) || pos_ + 2 >= t_.size() || is_blank(t_[pos_ + 2]))) {
      pos_ = line_end(t_, pos_);
      return;
    }
    if (c == '#' && uses(ScriptDialect::MySQL)) {
      pos_ = line_end(t_, pos_);
      return;
    }
    if (c == '/' && pos_ + 1 < t_.size() && t_[pos_ + 1] == '*') {
      block_comment();
      return;
    }
    if (is_blank(c)) {
      ++pos_;
      return;
    }
    mark_significant(pos_);
    switch (c) {
      case '\'': {
        bool backslash = uses(ScriptDialect::MySQL) ||
                         (uses(ScriptDialect::PG) && pos_ > 0 && ascii_lower(t_[pos_ - 1]) == 'e' &&
                          (pos_ < 2 || !is_ident_char(t_[pos_ - 2])));
        quoted('\'', backslash);
        return;
      }
      case '"':
        quoted('"', uses(ScriptDialect::MySQL));
        return;
      case '`':
        if (uses(ScriptDialect::MySQL)) {
          quoted('`', false);
          return;
        }
        break;
      case '[':
        if (uses(ScriptDialect::MSSQL)) {
          quoted(']', false);
          return;
        }
        break;
      case '$':
        if (uses(ScriptDialect::PG) && dollar_quote()) return;
        break;
      case '(':
        if (uses(ScriptDialect::PG)) ++pg_.parens;
        break;
      case ')':
        if (uses(ScriptDialect::PG) && pg_.parens > 0) --pg_.parens;
        break;
      default:
        if (uses(ScriptDialect::PG) && is_ident_char(c) && c != '$' &&
            !std::isdigit(static_cast<unsigned char>(c)) && (pos_ == 0 || !is_ident_char(t_[pos_ - 1]))) {
          size_t e = pos_;
          while (e < t_.size() && is_ident_char(t_[e])) ++e;
          pg_word(t_.substr(pos_, e - pos_));
          pos_ = e;
          return;
        }
        break;
    }
    ++pos_;
  }

  // From an opening quote at pos_ to after its closing one; a doubled closing quote
  // stays inside. Unterminated runs to the end of the script.
  void quoted(char close, bool backslash) {
    ++pos_;
    while (pos_ < t_.size()) {
      char c = t_[pos_];
      if (backslash && c == '\\') {
        pos_ += 2;
        continue;
      }
      if (c == close) {
        if (pos_ + 1 < t_.size() && t_[pos_ + 1] == close) {
          pos_ += 2;
          continue;
        }
        ++pos_;
        return;
      }
      ++pos_;
    }
    pos_ = t_.size();
  }

  void block_comment() {
    bool nested = uses(ScriptDialect::PG);
    int depth = 0;
    while (pos_ < t_.size()) {
      if (t_.compare(pos_, 2, "/*") == 0 && (depth == 0 || nested)) {
        ++depth;
        pos_ += 2;
      } else if (t_.compare(pos_, 2, "*/") == 0) {
        pos_ += 2;
        if (--depth == 0) return;
      } else {
        ++pos_;
      }
    }
  }

  // $tag$ ... $tag$, where the tag is empty or an identifier that does not start with a
  // digit ($1 is a parameter) and the opening "$" does not continue an identifier.
  bool dollar_quote() {
    if (pos_ > 0 && is_ident_char(t_[pos_ - 1])) return false;
    size_t p = pos_ + 1;
    if (p < t_.size() && std::isdigit(static_cast<unsigned char>(t_[p]))) return false;
    while (p < t_.size() && t_[p] != '$' && is_ident_char(t_[p])) ++p;
    if (p >= t_.size() || t_[p] != '$') return false;
    std::string_view tag = t_.substr(pos_, p - pos_ + 1);
    size_t close = t_.find(tag, p + 1);
    pos_ = close == std::string_view::npos ? t_.size() : close + tag.size();
    return true;
  }

  std::string_view t_;
  ScriptDialect d_;
  std::string term_;
  size_t pos_ = 0;
  bool started_ = false;
  size_t start_ = 0;
  size_t line_pos_ = 0;
  int line_ = 1;
  std::vector<ScriptCommand> out_;
  bool pieces_ = false;
  bool piece_started_ = false;  // something other than blanks and comments since the last piece
  size_t piece_start_ = 0;
  std::vector<std::string> piece_out_;
  std::optional<std::string> refused_;  // a client command the client refuses, due as a piece
  struct PgState {
    int parens = 0;
    int begins = 0;
    std::size_t words = 0;
    char head[4] = {0, 0, 0, 0};  // first letters of the leading routine words
  } pg_;
};

}  // namespace

ScriptDialect script_dialect_for_driver(std::string_view driver_id) {
  if (ascii_iequals(driver_id, "PG")) return ScriptDialect::PG;
  if (ascii_iequals(driver_id, "MySQL")) return ScriptDialect::MySQL;
  if (ascii_iequals(driver_id, "FB")) return ScriptDialect::FB;
  if (ascii_iequals(driver_id, "MSSQL")) return ScriptDialect::MSSQL;
  if (ascii_iequals(driver_id, "Ora")) return ScriptDialect::Ora;
  return ScriptDialect::Generic;
}

ScriptDialect script_dialect_for_kind(int rdbms_kind) {
  switch (rdbms_kind) {
    case 11: return ScriptDialect::PG;
    case 4: return ScriptDialect::MySQL;
    case 8:
    case 9: return ScriptDialect::FB;
    case 2: return ScriptDialect::MSSQL;
    case 1: return ScriptDialect::Ora;
    default: return ScriptDialect::Generic;
  }
}

std::vector<std::string> split_statements(std::string_view text, ScriptDialect dialect) {
  return Splitter(text, dialect).pieces();
}

std::vector<std::string> significant_statements(std::string_view text, ScriptDialect dialect) {
  std::vector<std::string> pieces = split_statements(text, dialect);
  std::erase_if(pieces, [dialect](const std::string &piece) { return is_blank_or_comment(piece, dialect); });
  return pieces;
}

bool is_blank_or_comment(std::string_view text, ScriptDialect dialect) { return !Splitter(text, dialect).significant(); }

std::optional<std::string> single_statement(std::string_view text, ScriptDialect dialect) {
  std::vector<std::string> pieces = significant_statements(text, dialect);
  if (pieces.size() > 1) return std::nullopt;
  return pieces.empty() ? std::string() : std::move(pieces.front());
}

std::vector<ScriptCommand> split_script(std::string_view script, ScriptDialect dialect) {
  return Splitter(script, dialect).run();
}

bool is_client_only_command(std::string_view command, ScriptDialect dialect) {
  if (dialect != ScriptDialect::FB) return false;
  auto w = leading_words(command, 3);
  if (w.size() < 2 || w[0] != "SET") return false;
  if (w[1] == "SQL") return w.size() > 2 && w[2] == "DIALECT";
  static const char *const kSettings[] = {"NAMES", "AUTODDL", "ECHO", "BAIL", "LIST", "STATS", "PLAN",
                                          "PLANONLY", "COUNT", "HEADING", "WIDTH", "BLOB", "BLOBDISPLAY",
                                          "TIME", "WARNINGS", "WNG", "ROWCOUNT", "EXPLAIN", "PER_TABLE_STATS"};
  return std::find(std::begin(kSettings), std::end(kSettings), w[1]) != std::end(kSettings);
}

void Script::out(ScriptOutputKind kind, const std::string &text) {
  if (callbacks_.console) callbacks_.console(kind, text);
}

bool Script::execute(const std::vector<std::string> &lines) {
  std::string text;
  for (const auto &line : lines) {
    text += line;
    text += '\n';
  }
  return execute(text);
}

namespace {

std::string count_text(std::int64_t n, const char *what) {
  return std::to_string(n) + (n == 1 ? " row " : " rows ") + what;
}

// Leaves the connection ready for the next command after a failed one: an aborted or
// broken link is dropped (the next command reopens it), otherwise the rest of the
// failed text is discarded.
void recover(Connection &connection) {
  if (connection.cancel_token()->aborted()) {
    connection.drop_session();
    return;
  }
  if (!connection.connected()) return;
  try {
    Session &s = connection.session();
    if (!s.alive()) connection.drop_session();
    else s.discard();
  } catch (const std::exception &) {
    // The script's own error has been reported; a session that cannot be brought
    // back to rest after it is dropped, and the next command opens a new one.
    connection.drop_session();
  }
}

// Clears the notice handler the run installed, also when a callback throws.
struct NoticeScope {
  Connection &connection;
  ~NoticeScope() { connection.set_notice_handler(nullptr); }
};

}  // namespace

bool Script::run_command(const std::string &text) {
  // Kept as the exception itself: a copy into Error would lose the engine's subclass
  // (Firebird and SQL Server records are printed by their own formats).
  std::exception_ptr failure;
  try {
    connection_.begin_statement();
    Session &session = connection_.session();
    // Commands go to the engine as written: a script's ":name" is the engine's own
    // syntax (PSQL variables, host variables), never a parameter of ours.
    session.execute(text, {});
    ResultHeader header;
    while (session.next_result(header)) {
      if (header.has_rows) {
        Dataset rows(header.fields);
        session.fetch_all(rows, *connection_.cancel_token());
        out(ScriptOutputKind::Info, count_text(rows.row_count(), "fetched"));
      } else if (header.rows_affected >= 0) {
        out(ScriptOutputKind::Info, count_text(header.rows_affected, "affected"));
      }
      header = ResultHeader();
    }
  } catch (const Error &) {
    failure = std::current_exception();
  } catch (const Exception &e) {
    failure = std::make_exception_ptr(Error::make(0, e.message()));
  }
  if (!failure) return true;
  recover(connection_);
  ++errors_;
  try {
    std::rethrow_exception(failure);
  } catch (const Error &e) {
    out(ScriptOutputKind::Error, e.message());
    if (callbacks_.error) callbacks_.error(e);
  }
  return false;
}

bool Script::execute(std::string_view script) {
  commands_run_ = 0;
  errors_ = 0;
  const ScriptDialect dialect = script_dialect_for_driver(connection_.driver_id());
  const auto commands = split_script(script, dialect);
  // A stop already set stops the script before its first command: the caller takes
  // back an old one when it hands the run over, so one that came since is meant for it.
  auto token = connection_.cancel_token();
  // Stopped between two commands, or between two runs of a repeated one: the rest
  // does not run.
  auto stopped = [&] {
    if (!token->aborted()) return false;
    ++errors_;
    const Error stop = Error::make(kErrorAborted, "Script aborted", ErrorKind::CommandAborted);
    out(ScriptOutputKind::Error, stop.message());
    if (callbacks_.error) callbacks_.error(stop);
    return true;
  };
  // A line that refuses the script is told before anything is sent: a script half run
  // up to a line that cannot be read would leave its work half done.
  bool refused = false;
  for (const ScriptCommand &command : commands) {
    if (!command.refuses_script) continue;
    refused = true;
    ++errors_;
    out(ScriptOutputKind::Command, command.text);
    const Error refusal = Error::make(
        0, "Line " + std::to_string(command.line) + ": " + command.error + ". Nothing of the script was run.");
    out(ScriptOutputKind::Error, refusal.message());
    if (callbacks_.error) callbacks_.error(refusal);
  }
  if (refused) return false;
  connection_.set_notice_handler([this](const std::string &text) { out(ScriptOutputKind::ServerOutput, text); });
  NoticeScope scope{connection_};
  for (const ScriptCommand &command : commands) {
    if (stopped()) return false;
    out(ScriptOutputKind::Command, command.text);
    if (!command.error.empty()) {
      // Refused by the client, as the engine's own client refuses it: never sent.
      ++commands_run_;
      ++errors_;
      const Error refused = Error::make(0, command.error);
      out(ScriptOutputKind::Error, refused.message());
      if (callbacks_.error) callbacks_.error(refused);
      if (options_.break_on_error) return false;
      continue;
    }
    if (is_client_only_command(command.text, dialect)) {
      ++commands_run_;
      out(ScriptOutputKind::Info, "Client setting, not sent to the server");
      continue;
    }
    for (int run = 0; run < command.repeat; ++run) {
      if (run > 0 && stopped()) return false;
      ++commands_run_;
      if (!run_command(command.text) && (options_.break_on_error || token->aborted())) return false;
    }
  }
  return errors_ == 0;
}

}  // namespace dbc
