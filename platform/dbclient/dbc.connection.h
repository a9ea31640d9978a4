#pragma once
// Connections, queries and the driver interface of the native database client.
//
// A driver is one class per engine (PG, MySQL, FB, MSSQL, Ora) that opens a Session
// on its client library. Everything engine-neutral lives here: parameter handling,
// the registry, reopening after an abort, the open / execute / open-or-execute
// rules, result-set stepping, parameter markers and the cancel token.
//
// Threads: a Connection and its Queries are used from one thread at a time. The
// only thing another thread may touch is the CancelToken (abort()).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.errors.h"

namespace dbc {

// ---------------------------------------------------------------- parameters

// Seconds a driver waits for a server to answer a connect when the parameters do not
// say ("LoginTimeout"): long enough for a slow network, short enough that a dead
// server never holds a window for long.
inline constexpr int kDefaultLoginTimeout = 5;

// "ReadTimeout" (seconds; absent or 0: no limit) is an idle limit on reading: a server
// that sends nothing at all for that long ends the running command with the error
// below, and the session is unusable from then on (the connection reopens for the next
// command). Every byte that arrives starts the wait afresh, so a slow server that keeps
// sending is waited for. Meant for reads a user waits on without a Stop button; a
// statement the user runs may rightly stay silent for as long as it works.
Error server_silent_error(const std::string &server, int seconds);

// The name=value connection parameter list (Server, Port, Database, User_Name,
// Password, OSAuthent, CharacterSet, RoleName, Protocol, DriverID, ...). Names are
// compared ignoring ASCII case. Never print or log it: it holds the password.
class Params {
 public:
  Params() = default;
  // From "name=value" lines; a line without "=" is a name with an empty value.
  static Params from_lines(const std::vector<std::string> &lines);
  std::string value(std::string_view name) const;  // "" when absent
  bool has(std::string_view name) const;
  int int_value(std::string_view name, int fallback = 0) const;
  bool bool_value(std::string_view name, bool fallback = false) const;  // Yes/True/1/On
  void set(std::string_view name, std::string value);  // replaces in place or appends
  void erase(std::string_view name);
  const std::vector<std::pair<std::string, std::string>> &items() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

// ---------------------------------------------------------------- cancel token

// Shared between a connection (which attaches its engine's cancel call while a
// session is open) and whoever may want to stop the running statement from another
// thread. The token outlives the connection: once the connection is gone it is
// detached and abort() does nothing.
//
// A server that does not answer the cancel in time (frozen, or the network broken) is
// left from the client side: the session's link is cut, so the statement waiting on it
// ends with an error, and the connection opens a new session for its next command.
class CancelToken : public std::enable_shared_from_this<CancelToken> {
 public:
  // How long a cancelled statement may take to end before its link is cut.
  static constexpr std::chrono::milliseconds kClientCloseAfter{2000};

  CancelToken() = default;
  CancelToken(const CancelToken &) = delete;
  CancelToken &operator=(const CancelToken &) = delete;

  // Sets the abort flag and asks the engine to cancel what runs now. Safe from any
  // thread at any time; returns false (and does nothing) when detached. The flag stays
  // until clear(): a stop is never forgotten before the run it meant has seen it.
  bool abort();
  bool aborted() const { return flag_.load(std::memory_order_acquire); }
  // Called when a run is handed over (and once it has ended): a stop from before is no
  // stop of this run.
  void clear();
  bool attached() const;
  // True once the session's link was cut; the connection then opens a new session.
  bool link_cut() const;

  // Connection side.
  void set_canceller(std::function<void()> canceller);
  // Cuts the session's link (never blocks, never frees it); set while the session
  // lives, reset before it closes its link.
  void set_link_breaker(std::function<void()> breaker);
  void detach();

 private:
  void watch_abort(std::uint64_t aEpoch);

  mutable std::mutex mutex_;
  std::function<void()> canceller_;
  std::function<void()> breaker_;
  bool detached_ = false;
  static constexpr std::uint64_t kNoEpoch = ~std::uint64_t(0);
  bool link_cut_ = false;
  std::uint64_t epoch_ = 0;  // counts clear()s
  std::uint64_t watched_epoch_ = kNoEpoch;
  std::atomic<bool> flag_{false};
};

// ---------------------------------------------------------------- driver interface

// A statement parameter: bound by name (":name" markers) or by position.
struct Param {
  std::string name;
  std::optional<std::string> value;  // text form (bytes for binary); nullopt is NULL
  FieldType data_type = FieldType::ftWideString;
  void set(std::string v) { value = std::move(v); }
  void set_int(std::int64_t v) { value = std::to_string(v); data_type = FieldType::ftLargeint; }
  void clear() { value.reset(); }
  bool is_null() const { return !value.has_value(); }
};

// What a result is, as the engine describes it before its rows are read.
struct ResultHeader {
  bool has_rows = false;            // a row set (possibly empty); false: a command result
  std::int64_t rows_affected = -1;  // of a command result; -1 unknown
  std::vector<FieldDef> fields;
};

// A column of a statement's row set, as the engine describes it before it runs.
struct ColumnDescription {
  FieldDef field;
  // The table column it reads, as keys the engine gives (PostgreSQL: the table's oid and
  // the column's number; MySQL: database.table and the column's own name; Firebird:
  // relation and field). Both empty for a computed column. Two columns described on one
  // connection read the same table column exactly when both keys are equal.
  std::string origin_table, origin_column;
};

// The engine side of one open connection. Used from one thread at a time.
class Session {
 public:
  virtual ~Session();

  // Sends a text. Without parameters it may hold several statements (each gives its
  // own results); with parameters it is one statement whose markers are the
  // engine's own (already rewritten by the core, see ParamStyle).
  virtual void execute(const std::string &sql, const std::vector<const Param *> &params) = 0;
  // Sends a text that must be one statement: an engine that can tell refuses a second
  // one itself, before any of the text runs, so a text that should only read cannot
  // carry a statement that writes. Engines that run one statement per call anyway, and
  // those that cannot tell, send it as execute() does.
  virtual void execute_one(const std::string &sql, const std::vector<const Param *> &params) {
    execute(sql, params);
  }
  // Moves to the next result of the running text (the first after execute). Unread
  // rows of the current row set are discarded. False when there is none left. Raises
  // the error of a failing statement; the results before it stay valid.
  virtual bool next_result(ResultHeader &header) = 0;
  // Reads every row of the current row set into `into` (made from the header's fields).
  // Checks `cancel` between rows; an abort raises the engine's cancel error.
  virtual void fetch_all(Dataset &into, const CancelToken &cancel) = 0;
  // Reads at most `max_rows` rows of the current row set into `into` and returns true
  // when the row set may hold more (call again), false once it is read to its end.
  // Engines that cannot stop part-way read everything and return false.
  virtual bool fetch_some(Dataset &into, std::int64_t max_rows, const CancelToken &cancel) {
    (void)max_rows;
    fetch_all(into, cancel);
    return false;
  }
  // Drops whatever is left of the running text so the session can take a new one.
  virtual void discard() = 0;
  // True while the link is usable; false after the server went away.
  virtual bool alive() const = 0;

  // Catalog (database) names of the server, schema names of a catalog (empty: the
  // connected one) and the current schema. Engines without schemas give none.
  virtual std::vector<std::string> catalog_names();
  virtual std::vector<std::string> schema_names(const std::string &catalog);
  virtual std::string current_schema();
  virtual std::string server_version() { return {}; }

  // Loading rows in bulk where the engine has a way for it (PostgreSQL's COPY ...
  // FROM STDIN): `copy_in_begin` runs the statement that starts the load, the data
  // follows in pieces of any size, and `copy_in_end` finishes it and gives the rows
  // loaded, or raises the server's error (its record's `row` is the line of the data
  // where the server stopped, when the server says). With `failure` the load is
  // given up and the server rolls it back. Engines without such a way raise.
  virtual bool can_copy_in() const { return false; }
  virtual void copy_in_begin(const std::string &sql);
  virtual void copy_in_data(std::string_view data);
  virtual std::int64_t copy_in_end(const char *failure = nullptr);
  // Prepares a text as one statement without running it and gives the columns of its
  // row set (none for a statement without rows), with the table column each one reads.
  // The engine refuses a text of more than one statement, so nothing in it can run.
  // Engines without such a way raise.
  virtual bool can_describe() const { return false; }
  virtual std::vector<ColumnDescription> describe(const std::string &sql);
  // Runs one text and returns the first column of its first row set as texts.
  std::vector<std::string> first_column(const std::string &sql, const std::vector<const Param *> &params = {});
};

// How a driver wants parameter markers: the core rewrites ":name" markers to these.
enum class ParamStyle {
  Dollar,    // $1, $2 ... (PostgreSQL); one number per distinct name
  Question,  // ? (MySQL, Firebird, ODBC); one per marker
};

// The lexical rules the marker rewriter must honour for an engine.
struct MarkerSyntax {
  ParamStyle style = ParamStyle::Question;
  bool backslash_escapes = false;  // '\'' inside strings (MySQL)
  bool hash_comments = false;      // # to end of line (MySQL)
  bool backquotes = false;         // `identifiers` (MySQL)
  bool dollar_quotes = false;      // $tag$ ... $tag$ (PostgreSQL)
  bool brackets = false;           // [identifiers] (SQL Server)
};

using NoticeHandler = std::function<void(const std::string &text)>;

// What a session gets from its connection when it opens.
struct SessionContext {
  std::shared_ptr<CancelToken> cancel;  // set_canceller() it while the session lives
  NoticeHandler notices;                // server notices ("ServerOutput" lines); may be empty
};

// One engine. A driver is stateless: connect() builds a session from the parameters.
class Driver {
 public:
  virtual ~Driver();
  virtual std::string id() const = 0;           // "PG", "MySQL", "FB", "MSSQL", "Ora"
  virtual std::string description() const = 0;  // "PostgreSQL", ...
  virtual int rdbms_kind() const = 0;            // 1 Ora, 2 MSSQL, 4 MySQL, 9 FB, 11 PG
  virtual MarkerSyntax marker_syntax() const { return {}; }
  // Opens a session. Raises dbc::Error with the server's message (never the
  // password or a connection string) when it cannot.
  virtual std::unique_ptr<Session> connect(const Params &params, const SessionContext &context) const = 0;
};

// ---------------------------------------------------------------- registry

// The drivers of the process, looked up by id ignoring case. The built-in drivers
// are registered on first use; tests may add their own.
class DriverRegistry {
 public:
  static DriverRegistry &instance();
  void add(std::shared_ptr<const Driver> driver);  // replaces a driver of the same id
  std::shared_ptr<const Driver> find(std::string_view id) const;
  std::vector<std::string> ids() const;

 private:
  DriverRegistry();
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<const Driver>> drivers_;
};

// The RDBMS kind of a driver id without connecting (1 Ora, 2 MSSQL, 4 MySQL, 8 IB,
// 9 FB, 11 PG; 0 otherwise), ignoring case.
int rdbms_kind_of(std::string_view driver_id);

// Factories of the built-in engines, one per driver unit.
std::shared_ptr<const Driver> make_pg_driver();
std::shared_ptr<const Driver> make_mysql_driver();
std::shared_ptr<const Driver> make_fb_driver();
std::shared_ptr<const Driver> make_mssql_driver();
std::shared_ptr<const Driver> make_ora_driver();

// Runs a short job of a driver (a cancel request that goes over the network) on a
// thread of its own, so that the thread asking for it never waits on the network.
void run_in_background(std::function<void()> job);
// Waits (bounded) for background jobs to end; call before the process exits.
void wait_for_background_work(int timeout_ms);

// A session's cancel requests still on their way to the server. A Stop that comes just
// as a statement ends sends a cancel that may land after the next statement has begun;
// the session waits for its cancels to arrive before it sends a statement, so a cancel
// never hits a statement it was not meant for. Copies share their count.
class CancelsInFlight {
 public:
  // Runs aSend in the background (run_in_background), counted until it returns.
  void send(std::function<void()> aSend) const;
  // Returns once none is on its way, or after aLimit (a cancel that cannot reach an
  // unreachable server must not hold the next statement for long).
  void settle(std::chrono::milliseconds aLimit) const;

 private:
  struct State;
  std::shared_ptr<State> state_ = make_state();
  static std::shared_ptr<State> make_state();
};

// ---------------------------------------------------------------- connection

class Connection {
 public:
  // The driver comes from the DriverID parameter, or from `driver_id` when given.
  explicit Connection(Params params, std::string driver_id = {});
  ~Connection();
  Connection(const Connection &) = delete;
  Connection &operator=(const Connection &) = delete;

  void open();   // raises dbc::Error when it cannot connect
  void close();  // never raises
  bool connected() const { return session_ != nullptr; }

  const Params &params() const { return params_; }
  void set_params(Params params);  // takes effect on the next open (a DriverID in it too)
  const std::string &driver_id() const { return driver_id_; }
  std::shared_ptr<const Driver> driver() const { return driver_; }
  int rdbms_kind() const;

  std::shared_ptr<CancelToken> cancel_token() const { return cancel_; }
  void abort_job() { cancel_->abort(); }

  // Server notices (PG NOTICE/RAISE, ...) reach this handler on the connection's thread.
  void set_notice_handler(NoticeHandler handler);

  std::vector<std::string> catalog_names();
  std::vector<std::string> schema_names(const std::string &catalog = {});
  std::string current_schema();
  std::string server_version();

  // The open session; opens (or reopens after an abort or a lost server) first.
  Session &session();
  // True while a session is open and its link usable (never opens one).
  bool session_usable() const { return session_ && !cancel_->link_cut() && session_->alive(); }
  // Called by queries when a statement failed in a way that leaves the session
  // unusable (aborted mid-fetch, server gone): the next command reopens.
  void drop_session();

  // Statement ownership: a query that starts a text gets a new id, and the session's
  // unread results of an earlier text (of any query) are dropped first.
  std::uint64_t begin_statement();
  bool is_current_statement(std::uint64_t id) const { return session_ && id == statement_id_; }

 private:
  Params params_;
  std::string driver_id_;
  std::shared_ptr<const Driver> driver_;
  std::shared_ptr<CancelToken> cancel_;
  std::shared_ptr<NoticeHandler> notices_;
  std::unique_ptr<Session> session_;
  std::uint64_t statement_id_ = 0;
  bool statement_open_ = false;
};

// ---------------------------------------------------------------- query

// One SQL text on a connection. Results are read completely into Datasets.
class Query {
 public:
  explicit Query(Connection &connection);
  ~Query();

  void set_sql(std::string sql);
  const std::string &sql() const { return sql_; }

  // ":name" markers in the text (outside quotes and comments, not "::") are
  // parameters; the same name used twice is one parameter. Values are sent apart
  // from the text, never spliced into it.
  std::vector<Param> &params();
  Param &param(std::size_t index);
  Param &param_by_name(std::string_view name);  // raises when the text has no such marker
  // On by default. Off, the text goes to the engine as written and has no parameters:
  // a ":name" in it is the engine's own syntax (a Firebird PSQL variable).
  void set_param_markers(bool on) {
    param_markers_ = on;
    prepared_ = false;
  }
  // On, the text is sent as one statement (Session::execute_one): the engine refuses a
  // second one where it can. Off by default, as a script or a batch holds several.
  void set_single_statement(bool on) { single_statement_ = on; }

  // The connection's abort flag is the caller's to clear when its run starts: a set
  // flag stops every statement until then, also one whose text has not gone out yet.
  // An abort ends the statement with an error of kind CommandAborted (or the error of
  // the link cut from the client side), and the next command opens a fresh session.
  //
  // Runs the text and opens its first row set (skipping command results). A text
  // without any row set still runs, then raises dbc::Error code 308 "no result set";
  // rows_affected() then holds its count.
  void open();
  // Runs the text to its end, reading and dropping every row set.
  void execute();
  // The columns the text's row set would have, without running it (Session::describe):
  // the text must be one statement.
  std::vector<ColumnDescription> describe();
  // Runs the text; true with the first row set open, false when it had none.
  bool open_or_execute();
  // Moves to the next row set, skipping command results; false (and inactive) at the
  // end. Raises the error of a later statement that failed.
  bool next_result_set();
  void close();

  // Rows read per step when a row set is read in steps (0, the default: the whole
  // row set at once). With a size, the dataset holds one step of rows at a time and
  // fetch_next_rows() replaces it with the next step, so a large result never sits
  // in memory as a whole.
  void set_rowset_size(std::int64_t rows) { rowset_size_ = rows < 0 ? 0 : rows; }
  // The next step of the current row set; false (dataset empty) once it is read.
  // Raises when another statement on the connection has dropped the rows still unread
  // (a connection runs one text at a time): the row set is then not whole.
  bool fetch_next_rows();

  bool active() const { return active_; }
  // The current row set (valid while active()).
  const Dataset &dataset() const { return dataset_; }
  Dataset take_dataset();
  // Rows affected by the command results read so far; -1 when none was known.
  std::int64_t rows_affected() const { return rows_affected_; }

 private:
  void prepare();
  void run();
  // Readies the text, drops what the last one left and hands the session to `send` as
  // this query's new statement; a failure in it leaves the connection clean.
  void start_statement(const std::function<void(Session &)> &send);
  bool advance_to_rows();
  void fail_cleanup();
  void throw_if_aborted();

  Connection &connection_;
  std::string sql_;
  std::string engine_sql_;
  std::vector<Param> params_;
  std::vector<std::size_t> marker_params_;  // per marker: index into params_
  bool prepared_ = false;
  bool param_markers_ = true;
  bool single_statement_ = false;
  bool running_ = false;  // the session still has results of this text
  std::uint64_t statement_id_ = 0;
  bool active_ = false;
  Dataset dataset_;
  std::int64_t rows_affected_ = -1;
  std::int64_t rowset_size_ = 0;
  bool more_rows_ = false;  // the current row set has unread rows
};

// Rewrites ":name" markers to the engine's style. Quotes, comments, dollar quotes and
// "::" casts are left alone, as the syntax says. `names` receives the
// marker names in order (one entry per marker).
std::string rewrite_param_markers(std::string_view sql, const MarkerSyntax &syntax,
                                  std::vector<std::string> &names);

}  // namespace dbc
