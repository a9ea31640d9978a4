/*
 * Runs database commands over pluggable drivers. A registry maps driver ids to Driver objects; a
 * Connection opens one Session from its driver and parameters and lends it to Query objects. A
 * Query rewrites ":name" markers into the engine's syntax, sends the statement and reads its
 * result sets whole or in row sets. Connection numbers each statement, so a Query can tell that a
 * later statement has discarded its unread rows. A shared CancelToken carries stop requests:
 * abort() sets a flag and calls the session's canceller, and a background watcher cuts the link if
 * the run does not end in time, after which the next session() call reopens. Background jobs are
 * counted so that process exit can wait for them briefly.
 */
#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.ascii.h"
#include "dbclient/dbc.scopeguard.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <unordered_map>

namespace dbc {

namespace {

// A driver whose client library does not exist on this platform: listed, never connects.
class UnavailableDriver final : public Driver {
 public:
  UnavailableDriver(std::string id, std::string description, int kind, std::string message)
      : id_(std::move(id)), description_(std::move(description)), kind_(kind), message_(std::move(message)) {}
  std::string id() const override { return id_; }
  std::string description() const override { return description_; }
  int rdbms_kind() const override { return kind_; }
  // Each connect throws a ServerGone error carrying the message, so the driver is listed in the
  // registry but every attempt to use it fails.
  std::unique_ptr<Session> connect(const Params &, const SessionContext &) const override {
    throw Error::make(kErrorNotAvailable, message_, ErrorKind::ServerGone);
  }

 private:
  std::string id_, description_;
  int kind_;
  std::string message_;
};

// Detached jobs count themselves here. Never destroyed: a job that ends while the
// process is already running its static destructors must still find the lock and
// the condition it notifies.
struct BackgroundJobs {
  std::mutex mutex;
  std::condition_variable done;
  // Jobs started by run_in_background and not yet finished; changed and read only under mutex.
  int running = 0;
};

BackgroundJobs &background_jobs() {
  static BackgroundJobs *jobs = new BackgroundJobs;
  return *jobs;
}

void wait_for_jobs(int timeout_ms);

// A cancel request still on its way when the process ends must not run into the
// static destructors: give it a moment first.
struct BackgroundDrain {
  // Runs among the static destructors and waits at most 3 s for the count to reach 0; jobs still
  // running after that keep their detached threads.
  ~BackgroundDrain() { wait_for_jobs(3000); }
} g_background_drain;

void wait_for_jobs(int timeout_ms) {
  BackgroundJobs &jobs = background_jobs();
  std::unique_lock<std::mutex> lock(jobs.mutex);
  // The predicate returns at once when nothing runs and guards against spurious wakeups; on
  // timeout the wait simply returns.
  jobs.done.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&jobs] { return jobs.running == 0; });
}

// Passed to fetch_all by first_column, so that internal fetch is not tied to any connection's
// cancel token.
const CancelToken &never_cancelled() {
  static CancelToken token;
  return token;
}

}  // namespace

// ---------------------------------------------------------------- Params

Params Params::from_lines(const std::vector<std::string> &lines) {
  // Splits each line at its first '=', so "a=b=c" sets a to "b=c" and a line without '=' sets an
  // empty value; set makes a later line with the same name, in any case, overwrite an earlier one.
  Params p;
  for (const std::string &line : lines) {
    const auto eq = line.find('=');
    if (eq == std::string::npos)
      p.set(line, {});
    else
      p.set(std::string_view(line).substr(0, eq), line.substr(eq + 1));
  }
  return p;
}

std::string Params::value(std::string_view name) const {
  // Returns the first case-insensitive match; an absent name and an empty value both give "".
  for (const auto &[n, v] : items_)
    if (ascii_iequals(n, name)) return v;
  return {};
}

bool Params::has(std::string_view name) const {
  return std::any_of(items_.begin(), items_.end(), [&](const auto &i) { return ascii_iequals(i.first, name); });
}

int Params::int_value(std::string_view name, int fallback) const {
  const std::string v = value(name);
  if (v.empty()) return fallback;
  try {
    // std::stoi also accepts leading digits followed by other text, so "12ab" reads as 12; only
    // text with no leading number, or one outside int range, falls back.
    return std::stoi(v);
  } catch (const std::logic_error &) {  // not a number, or out of range
    return fallback;                     // counts as unset, as an empty value does
  }
}

bool Params::bool_value(std::string_view name, bool fallback) const {
  const std::string v = value(name);
  if (v.empty()) return fallback;
  // Any other non-empty value, "no" or a misspelling alike, reads as false rather than as the
  // fallback.
  return ascii_iequals(v, "yes") || ascii_iequals(v, "true") || v == "1" || ascii_iequals(v, "on");
}

void Params::set(std::string_view name, std::string value) {
  // An existing name keeps its place and its original spelling and only gets the new value; an
  // unknown name is appended.
  for (auto &item : items_) {
    if (ascii_iequals(item.first, name)) {
      item.second = std::move(value);
      return;
    }
  }
  items_.emplace_back(std::string(name), std::move(value));
}

void Params::erase(std::string_view name) {
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const auto &i) { return ascii_iequals(i.first, name); }),
               items_.end());
}

// ---------------------------------------------------------------- CancelToken

bool CancelToken::abort() {
  // Only the flag and copies of what is needed are handled under the lock; the canceller and the
  // watch run after it is released.
  std::function<void()> canceller;
  bool watch = false;
  std::uint64_t epoch = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A detached token ignores stops, so a connection being destroyed gets no cancel calls.
    if (detached_) return false;
    // Release order pairs with reads of the flag in aborted(), so a thread that sees it set also
    // sees everything written before it.
    flag_.store(true, std::memory_order_release);
    canceller = canceller_;
    // One watch per run: a second Stop does not start another.
    watch = watched_epoch_ != epoch_;
    // epoch_ changes with each clear(); recording it here means a second Stop in the same run
    // finds watched_epoch_ equal and starts no second watcher.
    watched_epoch_ = epoch_;
    epoch = epoch_;
  }
  // Outside the lock: a canceller holds what it needs by shared ownership, so it
  // stays valid even when the session closes meanwhile.
  if (canceller) {
    try {
      canceller();
    } catch (...) {
      // A cancel that cannot reach the server changes nothing; the watch below ends it.
    }
  }
  // Starts the watcher only on the first stop of this run; it cuts the link if the run has not
  // ended by the deadline.
  if (watch) watch_abort(epoch);
  return true;
}

void CancelToken::watch_abort(std::uint64_t aEpoch) {
  std::weak_ptr<CancelToken> weak = weak_from_this();
  // weak_from_this is empty when the token is not owned by a shared_ptr; Connection creates its
  // token with make_shared, so its tokens get a watch.
  if (weak.expired()) return;  // not shared: nobody could cut the link anyway
  run_in_background([weak, aEpoch] {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed when the watch starts; after that the token is polled every 20 ms.
    const auto deadline = Clock::now() + kClientCloseAfter;
    for (;;) {
      {
        // Locked anew on each poll so that the watcher never keeps the token alive; once the token
        // is destroyed, the watch ends.
        const auto self = weak.lock();
        if (!self) return;
        std::lock_guard<std::mutex> lock(self->mutex_);
        // Taken back (the run saw the stop, or a new run started) or gone: nothing to do.
        if (self->detached_ || self->epoch_ != aEpoch || !self->aborted()) return;
        if (Clock::now() >= deadline) {
          // Reset so that a further abort() in this same epoch starts a fresh watch.
          self->watched_epoch_ = kNoEpoch;  // a later Stop watches again
          if (self->breaker_) {
            self->breaker_();
            // Set only when a breaker exists; Connection::session() reads it through link_cut()
            // and reopens.
            self->link_cut_ = true;
          }
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
}

void CancelToken::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  flag_.store(false, std::memory_order_release);
  // Bumping the epoch ends a watcher that is still polling for the previous run on its next poll.
  ++epoch_;
}

bool CancelToken::attached() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !detached_;
}

bool CancelToken::link_cut() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return link_cut_;
}

void CancelToken::set_canceller(std::function<void()> canceller) {
  std::lock_guard<std::mutex> lock(mutex_);
  canceller_ = std::move(canceller);
}

void CancelToken::set_link_breaker(std::function<void()> breaker) {
  std::lock_guard<std::mutex> lock(mutex_);
  breaker_ = std::move(breaker);
  // A new breaker belongs to a new session, so a cut recorded against the previous one is
  // forgotten.
  link_cut_ = false;
}

// After this, abort() returns false and watchers stop; the callbacks are dropped so that whatever
// they hold by shared ownership is released.
void CancelToken::detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  detached_ = true;
  canceller_ = nullptr;
  breaker_ = nullptr;
}

// ---------------------------------------------------------------- Session / Driver

Session::~Session() = default;
Driver::~Driver() = default;

// Defaults for engines without catalogs or schemas: empty lists and an empty current schema.
std::vector<std::string> Session::catalog_names() { return {}; }
std::vector<std::string> Session::schema_names(const std::string &) { return {}; }
std::string Session::current_schema() { return {}; }

namespace {
[[noreturn]] void no_copy_in() {
  throw Error::make(kErrorUsage, "This engine cannot load rows in bulk", ErrorKind::Other);
}
}  // namespace

std::vector<ColumnDescription> Session::describe(const std::string &) {
  throw Error::make(kErrorUsage, "This engine cannot describe a statement without running it", ErrorKind::Other);
}

// The bulk-load defaults all throw; no_copy_in is [[noreturn]], which lets copy_in_end, with its
// non-void return, end in that call.
void Session::copy_in_begin(const std::string &) { no_copy_in(); }
void Session::copy_in_data(std::string_view) { no_copy_in(); }
std::int64_t Session::copy_in_end(const char *) { no_copy_in(); }

// Reads the first column of the first result set that has rows and at least one field, as text;
// later result sets are still stepped through with next_result but not fetched.
std::vector<std::string> Session::first_column(const std::string &sql, const std::vector<const Param *> &params) {
  std::vector<std::string> out;
  execute(sql, params);
  ResultHeader header;
  bool got = false;
  while (next_result(header)) {
    if (!header.has_rows || got || header.fields.empty()) continue;
    Dataset ds(header.fields);
    fetch_all(ds, never_cancelled());
    for (std::int64_t r = 0; r < ds.row_count(); ++r) out.push_back(ds.as_string(r, 0));
    got = true;
  }
  return out;
}

// ---------------------------------------------------------------- registry

DriverRegistry::DriverRegistry() {
  // Each make_* function is either a real driver or one of the UnavailableDriver versions below,
  // depending on which DBC_HAVE_* macros the build defines; the order here is the order ids()
  // reports.
  drivers_.push_back(make_ora_driver());
  drivers_.push_back(make_mssql_driver());
  drivers_.push_back(make_mysql_driver());
  drivers_.push_back(make_fb_driver());
  drivers_.push_back(make_pg_driver());
}

DriverRegistry &DriverRegistry::instance() {
  // Function-local static, created on first use; the language makes that first construction
  // thread-safe.
  static DriverRegistry registry;
  return registry;
}

// A driver whose id matches an existing one, in any case, replaces it in the same slot; callers
// that hold the old shared_ptr from find keep a working object.
void DriverRegistry::add(std::shared_ptr<const Driver> driver) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto &d : drivers_) {
    if (ascii_iequals(d->id(), driver->id())) {
      d = std::move(driver);
      return;
    }
  }
  drivers_.push_back(std::move(driver));
}

// Returns nullptr for an unknown id; Connection keeps that and only fails in open().
std::shared_ptr<const Driver> DriverRegistry::find(std::string_view id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto &d : drivers_)
    if (ascii_iequals(d->id(), id)) return d;
  return nullptr;
}

std::vector<std::string> DriverRegistry::ids() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const auto &d : drivers_) out.push_back(d->id());
  return out;
}

// Uses the same kind numbers as the drivers below and the catalog's folder table; IB maps to 8,
// though the registry constructor adds no driver for it, and any other id gives 0.
int rdbms_kind_of(std::string_view id) {
  if (ascii_iequals(id, "Ora")) return 1;
  if (ascii_iequals(id, "MSSQL")) return 2;
  if (ascii_iequals(id, "MySQL")) return 4;
  if (ascii_iequals(id, "IB")) return 8;
  if (ascii_iequals(id, "FB")) return 9;
  if (ascii_iequals(id, "PG")) return 11;
  return 0;
}

#ifndef DBC_HAVE_PG_DRIVER
std::shared_ptr<const Driver> make_pg_driver() {
  // Compiled only when the build lacks DBC_HAVE_PG_DRIVER; the other four drivers below follow the
  // same pattern.
  return std::make_shared<UnavailableDriver>("PG", "PostgreSQL", 11, "The PostgreSQL driver is not part of this build");
}
#endif
#ifndef DBC_HAVE_MYSQL_DRIVER
std::shared_ptr<const Driver> make_mysql_driver() {
  return std::make_shared<UnavailableDriver>("MySQL", "MySQL / MariaDB", 4, "The MySQL driver is not part of this build");
}
#endif
#ifndef DBC_HAVE_FB_DRIVER
std::shared_ptr<const Driver> make_fb_driver() {
  return std::make_shared<UnavailableDriver>("FB", "Firebird", 9, "The Firebird driver is not part of this build");
}
#endif
#ifndef DBC_HAVE_MSSQL_DRIVER
std::shared_ptr<const Driver> make_mssql_driver() {
  return std::make_shared<UnavailableDriver>("MSSQL", "Microsoft SQL Server", 2,
                                             "The SQL Server driver is not part of this build");
}
#endif
#ifndef DBC_HAVE_ORA_DRIVER
std::shared_ptr<const Driver> make_ora_driver() {
  return std::make_shared<UnavailableDriver>("Ora", "Oracle", 1,
                                             "Oracle client library is not available on this platform");
}
#endif

// Counts the job before its thread starts, so a wait that begins right away already sees it;
// finished() lowers the count under the lock and wakes every waiter.
void run_in_background(std::function<void()> job) {
  auto finished = [] {
    BackgroundJobs &jobs = background_jobs();
    std::lock_guard<std::mutex> lock(jobs.mutex);
    --jobs.running;
    jobs.done.notify_all();
  };
  {
    BackgroundJobs &jobs = background_jobs();
    std::lock_guard<std::mutex> lock(jobs.mutex);
    ++jobs.running;
  }
  try {
    // The job is moved into the thread, and whatever it throws is swallowed so that finished()
    // always runs.
    std::thread([job = std::move(job), finished]() {
      try {
        job();
      } catch (...) {
        // A cancel request that fails leaves the statement running; nothing to report.
      }
      finished();
    }).detach();
  } catch (...) {
    // std::thread's constructor throws when no thread can be started; the count is restored, and
    // the job is dropped without running.
    finished();  // no thread to be had: the cancel is lost, the caller goes on
  }
}

void wait_for_background_work(int timeout_ms) { wait_for_jobs(timeout_ms); }

// Shared by every copy of a CancelsInFlight and by each Arrival still pending, so the counter
// outlives whichever of them ends first.
struct CancelsInFlight::State {
  std::mutex mutex;
  std::condition_variable settled;
  int sending = 0;
};

std::shared_ptr<CancelsInFlight::State> CancelsInFlight::make_state() { return std::make_shared<State>(); }

// Counts the send, then lets Arrival's destructor uncount it; because several shared_ptr copies
// hold the Arrival, the count falls exactly once, when the last holder drops, whether the job ran,
// threw, or was never started.
void CancelsInFlight::send(std::function<void()> aSend) const {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    ++state_->sending;
  }
  // Counted down however the job ends, also when no thread could be had for it.
  struct Arrival {
    std::shared_ptr<State> state;
    ~Arrival() {
      std::lock_guard<std::mutex> lock(state->mutex);
      --state->sending;
      state->settled.notify_all();
    }
  };
  std::shared_ptr<Arrival> arrival(new Arrival{state_});
  run_in_background([send = std::move(aSend), arrival]() mutable {
    send();
    // Dropped right after send() returns, so the count falls when the send is done rather than
    // whenever the thread's lambda is destroyed.
    arrival.reset();
  });
}

void CancelsInFlight::settle(std::chrono::milliseconds aLimit) const {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // Waits at most aLimit; sends still going after that are left to finish on their own.
  state_->settled.wait_for(lock, aLimit, [this] { return state_->sending == 0; });
}

// ---------------------------------------------------------------- Connection

Connection::Connection(Params params, std::string driver_id)
    : params_(std::move(params)),
      driver_id_(driver_id.empty() ? params_.value("DriverID") : std::move(driver_id)),
      cancel_(std::make_shared<CancelToken>()),
      notices_(std::make_shared<NoticeHandler>()) {
  // May be null for an unknown id; the error is raised by open(), and rdbms_kind() then falls back
  // to the id's name.
  driver_ = DriverRegistry::instance().find(driver_id_);
}

Connection::~Connection() {
  // Closing first and then detaching stops late aborts and watchers from calling into a session
  // that no longer exists.
  close();
  cancel_->detach();
}

void Connection::open() {
  if (session_) return;
  if (!driver_) {
    throw Error::make(kErrorUsage, "Unknown database driver \"" + driver_id_ + "\"", ErrorKind::Other);
  }
  SessionContext context;
  context.cancel = cancel_;
  // The session's callback holds the handler weakly, and set_notice_handler replaces what that
  // same shared object holds, so a new handler takes effect without reconnecting.
  std::weak_ptr<NoticeHandler> weak = notices_;
  context.notices = [weak](const std::string &text) {
    // Forwards only when the handler object still exists and holds a callable.
    if (auto handler = weak.lock(); handler && *handler) (*handler)(text);
  };
  session_ = driver_->connect(params_, context);
  statement_open_ = false;
}

void Connection::close() {
  if (!session_) return;
  // Cleared before the session is destroyed, so a concurrent abort() no longer reaches into it.
  cancel_->set_canceller(nullptr);
  try {
    session_.reset();
  } catch (...) {
    session_.release();  // a destructor that throws has already given up its resources
  }
  statement_open_ = false;
}

void Connection::set_params(Params params) {
  params_ = std::move(params);
  // A changed DriverID takes effect on the next open, like every other setting.
  std::string id = params_.value("DriverID");
  // An empty or unchanged DriverID keeps the open session; the other parameters apply from the
  // next open.
  if (!id.empty() && id != driver_id_) {
    close();
    driver_id_ = std::move(id);
    driver_ = DriverRegistry::instance().find(driver_id_);
  }
}

int Connection::rdbms_kind() const { return driver_ ? driver_->rdbms_kind() : rdbms_kind_of(driver_id_); }

void Connection::set_notice_handler(NoticeHandler handler) { *notices_ = std::move(handler); }

Error server_silent_error(const std::string &server, int seconds) {
  return Error::make(kErrorServerSilent,
                     "The server " + server + " sent nothing for " + std::to_string(seconds) +
                         " s; the connection was closed",
                     ErrorKind::ServerGone);
}

Session &Connection::session() {
  // Reopens when a watcher cut the link or the session reports it is no longer alive; open() can
  // throw from the driver's connect.
  if (session_ && (cancel_->link_cut() || !session_->alive())) close();
  if (!session_) open();
  return *session_;
}

void Connection::drop_session() { close(); }

std::uint64_t Connection::begin_statement() {
  Session &s = session();
  if (statement_open_) {
    try {
      // Throws away what the previous statement has not read yet; a session that cannot do so is
      // replaced by a fresh one.
      s.discard();
    } catch (const Error &) {
      close();
      session();
    }
  }
  statement_open_ = true;
  // Each new statement supersedes the old: if Query A holds id 5 and another command begins 6, A's
  // is_current_statement(5) fails and its pending rows are treated as dropped.
  return ++statement_id_;
}

std::vector<std::string> Connection::catalog_names() {
  // Beginning a statement first discards any pending result set of a Query, so the catalog call
  // starts on a session at rest.
  begin_statement();
  return session().catalog_names();
}

std::vector<std::string> Connection::schema_names(const std::string &catalog) {
  begin_statement();
  return session().schema_names(catalog);
}

std::string Connection::current_schema() {
  begin_statement();
  return session().current_schema();
}

// Does not begin a statement, so a Query's pending rows stay readable.
std::string Connection::server_version() { return session().server_version(); }

// ---------------------------------------------------------------- markers

std::string rewrite_param_markers(std::string_view sql, const MarkerSyntax &syn, std::vector<std::string> &names) {
  // Rewrites ":name" markers into the engine's style while copying quoted text, comments, dollar
  // quotes and "::" unchanged; names receives every marker in text order, duplicates included.
  names.clear();
  std::string out;
  out.reserve(sql.size() + 8);
  std::vector<std::string> distinct;
  const std::size_t n = sql.size();
  std::size_t i = 0;
  auto is_name_start = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  auto is_name_char = [&](char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '$'; };
  // Copies from the opening quote through the closing one; a doubled closing quote is taken as an
  // escape, a backslash escapes only inside single quotes when the syntax allows it, and an
  // unterminated quote copies to the end.
  auto copy_quoted = [&](char close) {
    out += sql[i++];
    while (i < n) {
      const char c = sql[i];
      if (syn.backslash_escapes && close == '\'' && c == '\\' && i + 1 < n) {
        out += c;
        out += sql[i + 1];
        i += 2;
        continue;
      }
      out += c;
      ++i;
      if (c == close) {
        if (i < n && sql[i] == close) {  // doubled quote
          out += sql[i++];
          continue;
        }
        return;
      }
    }
  };
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || (c == '`' && syn.backquotes)) {
      copy_quoted(c);
    } else if (c == '[' && syn.brackets) {
      copy_quoted(']');
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      // Stops before the newline, which the main loop then copies as ordinary text.
      const std::size_t e = sql.find('\n', i);
      const std::size_t end = e == std::string_view::npos ? n : e;
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '#' && syn.hash_comments) {
      const std::size_t e = sql.find('\n', i);
      const std::size_t end = e == std::string_view::npos ? n : e;
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const std::size_t e = sql.find("*/", i + 2);
      const std::size_t end = e == std::string_view::npos ? n : e + 2;
      out.append(sql.substr(i, end - i));
      i = end;
    } else if (c == '$' && syn.dollar_quotes && (i == 0 || !is_name_char(sql[i - 1]))) {
      // $tag$ ... $tag$ (tag may be empty); a lone $1 is a positional marker, not a quote.
      std::size_t j = i + 1;
      while (j < n && is_name_char(sql[j]) && sql[j] != '$') ++j;
      // The tag must be empty or begin with a letter or underscore: "$$" and "$a$" open quotes,
      // while "$1" has a digit after '$' and is copied one character at a time.
      if (j < n && sql[j] == '$' && (j == i + 1 || is_name_start(sql[i + 1]))) {
        const std::string_view tag = sql.substr(i, j - i + 1);
        const std::size_t e = sql.find(tag, j + 1);
        const std::size_t end = e == std::string_view::npos ? n : e + tag.size();
        out.append(sql.substr(i, end - i));
        i = end;
      } else {
        out += c;
        ++i;
      }
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      // Both colons are taken together, so in "x::int" the second colon is never seen as a marker.
      out += "::";
      i += 2;
    } else if (c == ':' && i + 1 < n && is_name_start(sql[i + 1]) && (i == 0 || !is_name_char(sql[i - 1]))) {
      std::size_t j = i + 1;
      while (j < n && is_name_char(sql[j])) ++j;
      std::string name(sql.substr(i + 1, j - i - 1));
      // Dollar style numbers distinct names case-insensitively: ":a, :b, :A" becomes "$1, $2, $1";
      // other styles put '?' for each occurrence.
      if (syn.style == ParamStyle::Dollar) {
        std::size_t k = 0;
        while (k < distinct.size() && !ascii_iequals(distinct[k], name)) ++k;
        if (k == distinct.size()) distinct.push_back(name);
        out += '$';
        out += std::to_string(k + 1);
      } else {
        out += '?';
      }
      names.push_back(std::move(name));
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// ---------------------------------------------------------------- Query

Query::Query(Connection &connection) : connection_(connection) {}

Query::~Query() {
  try {
    close();
  } catch (const std::exception &) {
    // No error may leave a destructor; a session that would not close has been
    // dropped by close() already, so nothing is left to report or undo.
  }
}

void Query::set_sql(std::string sql) {
  // Ends any run of the old text before the parameters are dropped; prepare() rebuilds them for
  // the new text.
  close();
  sql_ = std::move(sql);
  prepared_ = false;
  params_.clear();
  marker_params_.clear();
}

void Query::prepare() {
  if (prepared_) return;
  MarkerSyntax syntax;
  if (auto d = connection_.driver()) syntax = d->marker_syntax();
  std::vector<std::string> names;
  // With markers turned off, names stays empty and the text goes to the engine as written.
  if (param_markers_) engine_sql_ = rewrite_param_markers(sql_, syntax, names);
  std::vector<Param> fresh;
  marker_params_.clear();
  // Names to their parameter: a statement of many rows has tens of thousands of markers.
  std::unordered_map<std::string, std::size_t> index;
  for (const std::string &name : names) {
    std::string key = name;
    for (char &c : key) c = ascii_lower(c);
    // One Param for each distinct name in any case, with marker_params_ giving each marker's
    // index: ":id, :name, :ID" yields params [id, name] and marker_params_ [0, 1, 0].
    const auto [at, added] = index.emplace(std::move(key), fresh.size());
    const std::size_t k = at->second;
    if (added) {
      Param p;
      p.name = name;
      // Keep a value that was set before the text was parsed.
      for (const Param &old : params_)
        if (ascii_iequals(old.name, name)) p = old;
      fresh.push_back(std::move(p));
    }
    marker_params_.push_back(k);
  }
  if (names.empty()) engine_sql_ = sql_;
  params_ = std::move(fresh);
  prepared_ = true;
}

std::vector<Param> &Query::params() {
  prepare();
  return params_;
}

Param &Query::param(std::size_t index) {
  prepare();
  // The index counts distinct parameters, not marker positions.
  if (index >= params_.size())
    throw Error::make(kErrorUsage, "Parameter index " + std::to_string(index) + " out of range",
                      ErrorKind::InvalidParameters);
  return params_[index];
}

Param &Query::param_by_name(std::string_view name) {
  prepare();
  for (Param &p : params_)
    if (ascii_iequals(p.name, name)) return p;
  throw Error::make(kErrorUsage, "Parameter '" + std::string(name) + "' not found", ErrorKind::InvalidParameters);
}

void Query::fail_cleanup() {
  running_ = false;
  active_ = false;
  auto token = connection_.cancel_token();
  // An abort is checked first: even a session that seems usable is dropped, because the engine was
  // cut off mid-statement.
  if (token->aborted()) {
    // The engine was interrupted mid-statement: start the next command on a fresh link.
    connection_.drop_session();
    return;
  }
  if (!connection_.connected()) return;
  // A lost or silent server is not reconnected to here: that could hold the caller for
  // another connect timeout, and the next command reopens anyway.
  if (!connection_.session_usable()) {
    connection_.drop_session();
    return;
  }
  Session &s = connection_.session();
  try {
    s.discard();
  } catch (const std::exception &) {
    // A session that cannot be brought back to rest is dropped: the server forgets
    // what it held, and the next command opens a new one.
    connection_.drop_session();
  }
}

void Query::throw_if_aborted() {
  // Some engines end an interrupted statement without an error (MariaDB's SLEEP()
  // returns 1): a stop the user asked for still counts as an abort.
  if (connection_.cancel_token()->aborted())
    throw Error::make(kErrorAborted, "Command aborted", ErrorKind::CommandAborted);
}

void Query::start_statement(const std::function<void(Session &)> &send) {
  prepare();
  // Ends this query's own earlier run before begin_statement discards whatever another statement
  // left pending.
  close();
  dataset_ = Dataset();
  rows_affected_ = -1;
  statement_id_ = connection_.begin_statement();
  // If the session cannot be had, the abort check throws, or send fails, fail_cleanup resets the
  // flags and brings the session to rest or drops it.
  ScopeGuard cleanup([this] { fail_cleanup(); });
  Session &session = connection_.session();
  // A stop that came before the text went out (also while the session reopened)
  // stops it all the same.
  throw_if_aborted();
  send(session);
  cleanup.dismiss();
}

void Query::run() {
  start_statement([this](Session &session) {
    std::vector<const Param *> bound;
    bound.reserve(marker_params_.size());
    // Dollar style binds each distinct parameter once, in $n order; other styles bind one per
    // marker in text order: for the example above, [id, name] against [id, name, id].
    if (auto d = connection_.driver(); d && d->marker_syntax().style == ParamStyle::Dollar) {
      for (const Param &p : params_) bound.push_back(&p);
    } else {
      for (std::size_t k : marker_params_) bound.push_back(&params_[k]);
    }
    if (single_statement_)
      session.execute_one(engine_sql_, bound);
    else
      session.execute(engine_sql_, bound);
  });
  // Set only after a successful send, so a failed send leaves nothing for close() to discard.
  running_ = true;
}

bool Query::advance_to_rows() {
  active_ = false;
  // The statement was superseded, so its results are gone and the query ends quietly instead of
  // reading another statement's results.
  if (!running_ || !connection_.is_current_statement(statement_id_)) {
    running_ = false;
    return false;
  }
  Session &s = connection_.session();
  ScopeGuard cleanup([this] {
    dataset_ = Dataset();
    fail_cleanup();
  });
  for (;;) {
    ResultHeader header;
    if (!s.next_result(header)) {
      running_ = false;
      cleanup.dismiss();
      return false;
    }
    if (!header.has_rows) {
      // -1 means no count was reported; counts of 3 and then 2 add up to 5.
      if (header.rows_affected >= 0) rows_affected_ = (rows_affected_ < 0 ? 0 : rows_affected_) + header.rows_affected;
      continue;
    }
    dataset_ = Dataset(header.fields);
    // With a row-set size, only the first piece is fetched here and the rest comes through
    // fetch_next_rows; without one, the whole set is read.
    if (rowset_size_ > 0) {
      more_rows_ = s.fetch_some(dataset_, rowset_size_, *connection_.cancel_token());
    } else {
      s.fetch_all(dataset_, *connection_.cancel_token());
      more_rows_ = false;
    }
    dataset_.shrink_to_fit();
    // Checked after the fetch because some engines end an interrupted fetch without an error.
    throw_if_aborted();
    active_ = true;
    cleanup.dismiss();
    return true;
  }
}

bool Query::fetch_next_rows() {
  if (!active_ || !more_rows_) {
    more_rows_ = false;
    // Keeps the columns and drops the rows, so a caller still sees the shape of an exhausted set.
    dataset_ = dataset_.clone_structure();
    return false;
  }
  if (!connection_.is_current_statement(statement_id_)) {
    // Another statement on the connection (or a new session) dropped the rows not read
    // yet: ending here as if the row set were complete would lose them unseen.
    dataset_ = Dataset();
    active_ = false;
    more_rows_ = false;
    running_ = false;
    throw_if_aborted();
    throw Error::make(kErrorUsage,
                      "The rest of the row set was dropped: another statement ran on the connection before "
                      "its rows were all read",
                      ErrorKind::Other);
  }
  Session &s = connection_.session();
  ScopeGuard cleanup([this] {
    dataset_ = Dataset();
    active_ = false;
    more_rows_ = false;
    fail_cleanup();
  });
  // Each piece replaces the previous rows, so only one row set is held at a time.
  dataset_ = dataset_.clone_structure();
  more_rows_ = s.fetch_some(dataset_, rowset_size_, *connection_.cancel_token());
  throw_if_aborted();
  cleanup.dismiss();
  // True when this piece has rows, or is empty but more are still to come.
  return dataset_.row_count() > 0 || more_rows_;
}

void Query::open() {
  run();
  if (!advance_to_rows()) {
    // The statement has already run by the time this is thrown; only the missing result set makes
    // open() fail.
    throw Error::make(kErrorNoResultSet, "Cannot open a command that does not return a result set",
                      ErrorKind::Other);
  }
}

void Query::execute() {
  run();
  Session &s = connection_.session();
  ScopeGuard cleanup([this] { fail_cleanup(); });
  ResultHeader header;
  // Row-returning results are stepped over without fetching; only the counts of the other results
  // are added up.
  while (s.next_result(header)) {
    if (!header.has_rows && header.rows_affected >= 0)
      rows_affected_ = (rows_affected_ < 0 ? 0 : rows_affected_) + header.rows_affected;
    header = ResultHeader();
  }
  throw_if_aborted();
  running_ = false;
  cleanup.dismiss();
}

std::vector<ColumnDescription> Query::describe() {
  std::vector<ColumnDescription> columns;
  // Goes through start_statement, so pending results are discarded and a stop is honoured first;
  // running_ stays false, leaving close() nothing to discard.
  start_statement([&](Session &session) { columns = session.describe(engine_sql_); });
  return columns;
}

bool Query::open_or_execute() {
  run();
  return advance_to_rows();
}

bool Query::next_result_set() { return advance_to_rows(); }

void Query::close() {
  active_ = false;
  // Discards only while this query's statement is still current; a later statement has already
  // discarded its results.
  if (running_ && connection_.is_current_statement(statement_id_)) {
    try {
      connection_.session().discard();
    } catch (const std::exception &) {
      connection_.drop_session();  // as in recovering after an error: a new session next time
    }
  }
  running_ = false;
}

Dataset Query::take_dataset() {
  Dataset out = std::move(dataset_);
  // The query is left with an empty dataset, so take_dataset hands the rows over exactly once.
  dataset_ = Dataset();
  return out;
}

}  // namespace dbc
