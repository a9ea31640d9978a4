/*
 * Implements the Firebird driver behind the dbc Session interface: FbSession attaches to an
 * embedded or remote database, prepares and runs one statement at a time, and copies result rows
 * from the client's message buffers into a Dataset. Each execute first discards the previous
 * statement, then either opens a cursor whose rows fetch_some reads later, runs a singleton into
 * out_buffer_, or records an affected-row count that next_result reports once. Work runs in a
 * lazily started auto-commit transaction that is committed when the statement finishes, unless a
 * SET TRANSACTION statement made an explicit transaction current, which lasts until COMMIT or
 * ROLLBACK. Engine failures become FirebirdError through firebird_error_from_status, after
 * discard_after_error has dropped the statement and rolled the auto-commit transaction back.
 */
#include "dbclient/dbc.driver.fb.h"
#include "dbclient/dbc.ascii.h"
#include "dbclient/dbc.driver.fb.internal.h"
#include "dbclient/dbc.scopeguard.h"

#include <firebird/Interface.h>
#include <iberror.h>
#include <signal.h>

#include <algorithm>
#include <csignal>
#include <charconv>
#include <cstring>
#include <mutex>
#include <utility>

namespace dbc {

namespace {

using fb::kCharsetOctets;
using fb::kCharsetUtf8;
using fb::master;
using fb::raise_usage;
using fb::Status;
using Firebird::FbException;
using Firebird::IAttachment;
using Firebird::IBlob;
using Firebird::IMessageMetadata;
using Firebird::IProvider;
using Firebird::IResultSet;
using Firebird::IStatement;
using Firebird::IStatus;
using Firebird::ITransaction;
using Firebird::IXpbBuilder;

// Passed to every prepare and to the parameter block, so statements are parsed with dialect 3
// rules.
constexpr unsigned kDialect = 3;
// Days from the Firebird date origin (1858-11-17) to 1970-01-01.
constexpr std::int64_t kFbEpochDays = 40587;

// Only spaces are trimmed, not tabs or other blanks; an all-space or empty input gives an empty
// view into the same storage.
std::string_view rtrim_view(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return s.substr(0, e);
}

// Owning copy of rtrim_view, used for metadata names, which the engine pads with spaces.
std::string rtrim_blanks(std::string_view s) { return std::string(rtrim_view(s)); }

// A scaled integer's decimal text into out (room for 24 + |scale| characters); its length.
std::size_t scaled_to_chars(std::int64_t value, int scale, char *out) {
  // Example: value -12345 with scale -2 gives digits "12345", n 5, s 2, whole 3, and writes
  // "-123", ".", "45" for "-123.45".
  const bool negative = value < 0;
  // Negating in unsigned arithmetic keeps the magnitude of INT64_MIN representable, where negating
  // the signed value would overflow.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  char digits[24];
  const auto n = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
  char *p = out;
  if (negative) *p++ = '-';
  if (scale >= 0) {
    std::memcpy(p, digits, n);
    p += n;
    // A zero value with a positive scale stays "0" rather than "00"; otherwise value 12 with scale
    // 2 gives "1200".
    if (magnitude != 0) {
      std::memset(p, '0', static_cast<std::size_t>(scale));
      p += scale;
    }
    return static_cast<std::size_t>(p - out);
  }
  const auto s = static_cast<std::size_t>(-scale);
  const std::size_t whole = n > s ? n - s : 0;
  // Fewer digits than the scale leave no whole part, so a single "0" is written before the point.
  if (whole == 0) {
    *p++ = '0';
  } else {
    std::memcpy(p, digits, whole);
    p += whole;
  }
  *p++ = '.';
  // Example: value 5 with scale -3 gives n 1 and s 3, so two zeros are padded after "0." and then
  // "5", making "0.005".
  if (n < s) {
    std::memset(p, '0', s - n);
    p += s - n;
  }
  std::memcpy(p, digits + whole, n - whole);
  p += n - whole;
  return static_cast<std::size_t>(p - out);
}

// Error codes whose next string argument names the object the error is about.
bool names_object(std::intptr_t code) {
  // Used by firebird_error_from_status to decide that the next string argument in the status
  // vector is an object name.
  switch (code) {
    case isc_dsql_relation_err:
    case isc_dsql_field_err:
    case isc_dsql_procedure_err:
    case isc_unique_key_violation:
    case isc_foreign_key:
    case isc_dsql_table_not_found:
    case isc_dsql_view_not_found:
    case isc_no_dup:
      return true;
    default:
      return false;
  }
}

// Maps one engine code to the driver's error kind; firebird_error_from_status keeps the first code
// that maps to something other than Other, and falls back to the SQLSTATE when none does.
ErrorKind kind_of_code(std::intptr_t code) {
  switch (code) {
    case isc_unique_key_violation:
    case isc_no_dup:
      return ErrorKind::UniqueKeyViolated;
    case isc_foreign_key:
      return ErrorKind::ForeignKeyViolated;
    case isc_dsql_relation_err:
    case isc_dsql_procedure_err:
    case isc_dsql_table_not_found:
    case isc_dsql_view_not_found:
      return ErrorKind::ObjectNotExists;
    case isc_login:
      return ErrorKind::UserPasswordInvalid;
    case isc_cancelled:
      return ErrorKind::CommandAborted;
    case isc_lock_conflict:
    case isc_deadlock:
    case isc_update_conflict:
      return ErrorKind::RecordLocked;
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_conn_lost:
    case isc_att_shutdown:
    case isc_shutdown:
      return ErrorKind::ServerGone;
    default:
      return ErrorKind::Other;
  }
}

bool is_server_gone(const Error &e) { return e.kind() == ErrorKind::ServerGone; }

// Converts a client exception into the driver's error type, carrying its whole status vector.
[[noreturn]] void raise_fb(const FbException &e) {
  throw firebird_error_from_status(e.getStatus()->getErrors());
}

// Database parameter block built through the client's own builder (length-prefixed
// items, so no value can change the meaning of another).
class Dpb {
 public:
  // A fresh Status per call collects the client's result for that one builder call.
  Dpb() {
    Status st;
    b_ = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
  }
  // The builder is owned by this object and disposed with it, which is why copying is deleted.
  ~Dpb() { b_->dispose(); }
  Dpb(const Dpb &) = delete;
  Dpb &operator=(const Dpb &) = delete;
  void str(unsigned char tag, const std::string &v) {
    Status st;
    b_->insertString(&st, tag, v.c_str());
  }
  void num(unsigned char tag, int v) {
    Status st;
    b_->insertInt(&st, tag, v);
  }
  unsigned length() {
    Status st;
    return b_->getBufferLength(&st);
  }
  const unsigned char *buffer() {
    Status st;
    return b_->getBuffer(&st);
  }

 private:
  IXpbBuilder *b_;
};

// What another thread needs to cancel the running request: the attachment, valid
// while the session lives (cleared under the lock before it is detached).
struct CancelTarget {
  // Guards attachment so a cancel from another thread never uses the handle while or after the
  // session detaches it.
  std::mutex mutex;
  IAttachment *attachment = nullptr;
  void cancel() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!attachment) return;
    IStatus *status = master()->getStatus();
    Firebird::CheckStatusWrapper wrapper(status);
    // fb_cancel_raise asks the engine to interrupt the request running on the attachment; the
    // running call then fails with a cancellation error.
    attachment->cancelOperation(&wrapper, fb_cancel_raise);  // "nothing to cancel" is fine
    status->dispose();
  }
};

struct Column {
  unsigned type = 0;
  int sub_type = 0;
  int scale = 0;
  unsigned length = 0;
  unsigned charset = 0;
  unsigned offset = 0;
  unsigned null_offset = 0;
  FieldType field_type = FieldType::ftUnknown;
};

// At its first attachment the Firebird client puts handlers of its own in front of the
// process's for SIGINT and SIGTERM. On such a signal it then shuts the embedded engine
// down from a thread of its own and unloads it, while this process's threads may still
// be inside the engine (an end request during a first start's database creation jumped
// into the unloaded engine), and its threads see their waits interrupted. The process
// ends on those signals by itself, closing its attachments in order, so the handlers it
// had are put back at once: a first attachment that cannot succeed (no name, no engine,
// no server) lets the client put its own in place in a moment, where a real one would
// leave them in front for as long as it takes (a database creation for a second or
// more), and they are replaced right after.
void KeepProcessSignalHandlers(IProvider *aProvider) {
  // The client's handlers are installed once per process, so the probe attachment below runs only
  // on the first session.
  static std::once_flag once;
  std::call_once(once, [aProvider] {
    constexpr int signals[] = {SIGINT, SIGTERM};
    struct sigaction saved[std::size(signals)] {};
    // The current SIGINT and SIGTERM dispositions are saved before the client is touched.
    for (std::size_t i = 0; i < std::size(signals); ++i) ::sigaction(signals[i], nullptr, &saved[i]);
    try {
      Dpb dpb;
      // Restricting the probe to the remote provider keeps it from loading the embedded engine
      // just to fail.
      dpb.str(isc_dpb_config, "Providers=Remote");
      Status st;
      // The probe is not meant to succeed; should it return an attachment, that reference is
      // dropped at once.
      if (IAttachment *none = aProvider->attachDatabase(&st, "", dpb.length(), dpb.buffer())) none->release();
    } catch (...) {
      // Expected: there is no database without a name.
    }
    // Restoring the saved dispositions runs whether the probe threw or not, replacing whatever the
    // client installed.
    for (std::size_t i = 0; i < std::size(signals); ++i) ::sigaction(signals[i], &saved[i], nullptr);
  });
}

class FbSession final : public Session {
 public:
  // attach runs first and may throw, in which case no canceller has been registered with the
  // token.
  FbSession(const Params &params, const SessionContext &context) : cancel_(std::make_shared<CancelTarget>()) {
    attach(params);
    cancel_->attachment = attachment_;
    token_ = context.cancel;
    if (token_) {
      // The canceller holds only a weak reference, so a token that outlives the session finds the
      // target gone and does nothing.
      std::weak_ptr<CancelTarget> target = cancel_;
      token_->set_canceller([target] {
        if (auto t = target.lock()) t->cancel();
      });
    }
  }

  // Teardown order: the open statement is finished (committing the auto-commit transaction), the
  // kept statement freed, an explicit transaction rolled back, the cancel target cleared, and only
  // then the attachment detached.
  ~FbSession() override {
    discard();
    release_kept();
    if (explicit_tra_) {
      try {
        Status st;
        // A successful rollback also releases the handle; only on failure must the reference be
        // dropped by hand.
        explicit_tra_->rollback(&st);
      } catch (const FbException &) {
        explicit_tra_->release();
      }
      explicit_tra_ = nullptr;
    }
    {
      // Clearing the target under the lock means a concurrent cancel either completes before
      // detach or sees null and does nothing.
      std::lock_guard<std::mutex> lock(cancel_->mutex);
      cancel_->attachment = nullptr;
    }
    if (attachment_) {
      try {
        Status st;
        // As with rollback, a successful detach releases the attachment, and release is the
        // fallback when detach fails.
        attachment_->detach(&st);
      } catch (const FbException &) {
        attachment_->release();
      }
    }
  }

  void execute(const std::string &sql, const std::vector<const Param *> &params) override {
    on_new_statement([&] { run(sql, params); });
  }

  // Each execute yields at most one result; pending_ is cleared so a second call returns false.
  // Rows and an affected count are exclusive in the header.
  bool next_result(ResultHeader &header) override {
    if (!pending_) return false;
    pending_ = false;
    header = ResultHeader{};
    if (has_rows_) {
      header.has_rows = true;
      header.fields = fields_;
    } else {
      header.rows_affected = rows_affected_;
    }
    return true;
  }

  // A negative limit means no limit in fetch_some.
  void fetch_all(Dataset &into, const CancelToken &cancel) override { fetch_some(into, -1, cancel); }

  // Returns true only when max_rows stopped the read with the cursor still open, leaving has_rows_
  // set so the next call continues; false once the rows are exhausted or there were none.
  bool fetch_some(Dataset &into, std::int64_t max_rows, const CancelToken &cancel) override {
    if (!has_rows_) return false;
    try {
      // A singleton's only row was written into out_buffer_ by execute in run, so there is nothing
      // to fetch.
      if (singleton_) {
        append_row(into, out_buffer_.data());
      } else {
        Status st;
        std::int64_t taken = 0;
        while (cursor_) {
          // Cancellation is checked before every row, so at most the row being fetched is lost;
          // the statement is dropped and the auto-commit transaction rolled back.
          if (cancel.aborted()) {
            discard_after_error();
            throw Error::make(kErrorAborted, "Operation was cancelled", ErrorKind::CommandAborted);
          }
          // Example: with max_rows 100, the loop returns after the hundredth append, before asking
          // the cursor for a 101st row.
          if (max_rows > 0 && taken >= max_rows) return true;
          // Any result other than RESULT_OK, including no more data, ends the loop.
          if (cursor_->fetchNext(&st, out_buffer_.data()) != IStatus::RESULT_OK) break;
          append_row(into, out_buffer_.data());
          ++taken;
        }
      }
      has_rows_ = false;
      // Once all rows are read the cursor and statement are closed and the auto-commit transaction
      // committed.
      finish_statement(true);
    } catch (const FbException &e) {
      // Drops the partly appended row so the dataset holds only whole rows before the error is
      // raised.
      into.rollback_row();
      discard_after_error();
      note_error(firebird_error_from_status(e.getStatus()->getErrors()));
    } catch (...) {
      into.rollback_row();
      discard_after_error();
      throw;
    }
    return false;
  }

  // Unread rows are abandoned, but the auto-commit transaction is still committed; if closing
  // fails, everything is dropped and rolled back instead, without raising.
  void discard() override {
    pending_ = false;
    has_rows_ = false;
    try {
      finish_statement(true);
    } catch (const FbException &) {
      discard_after_error();
    }
  }

  // gone_ is set by note_error when an error classed as ServerGone passes through, after which the
  // session reports itself dead.
  bool alive() const override { return attachment_ != nullptr && !gone_; }

  bool can_describe() const override { return true; }

  // A prepared statement is one statement; it is freed unrun.
  std::vector<ColumnDescription> describe(const std::string &sql) override {
    // Preparing inside transaction() may start the auto-commit transaction, which finish_statement
    // commits again before returning.
    return on_new_statement([&] {
      Status st;
      stmt_ = attachment_->prepare(&st, transaction(), static_cast<unsigned>(sql.size()), sql.c_str(), kDialect,
                                   IStatement::PREPARE_PREFETCH_METADATA);
      out_meta_ = stmt_->getOutputMetadata(&st);
      // The vector is sized from the output count so each entry lines up with the fields_ that
      // describe_output fills.
      std::vector<ColumnDescription> columns(out_meta_->getCount(&st));
      if (!columns.empty()) describe_output();
      for (unsigned i = 0; i < columns.size(); ++i) {
        ColumnDescription &c = columns[i];
        c.field = fields_[i];
        // A computed column belongs to no relation.
        c.origin_table = rtrim_blanks(out_meta_->getRelation(&st, i));
        // The origin column is looked up only when the column has a relation.
        if (!c.origin_table.empty()) c.origin_column = rtrim_blanks(out_meta_->getField(&st, i));
      }
      finish_statement(true);
      return columns;
    });
  }

  // Firebird has neither catalogs nor schemas: one database, objects unqualified.
  std::vector<std::string> catalog_names() override { return {}; }
  std::vector<std::string> schema_names(const std::string &) override { return {}; }
  std::string current_schema() override { return {}; }
  std::string server_version() override {
    auto v = first_column("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database");
    // No row gives an empty string.
    return v.empty() ? std::string() : v.front();
  }

 private:
  void attach(const Params &params) {
    const std::string server = params.value("Server");
    const std::string database = params.value("Database");
    // A missing database name is refused before any client call.
    if (database.empty()) raise_usage("No Firebird database given");
    std::string target;
    // Without a server the database name is used as is; with one, the target becomes
    // "server[/port]:database", for example Server "host", Port 3051 and Database "/data/x.fdb"
    // give "host/3051:/data/x.fdb". A port of 0 or below is left out.
    if (server.empty()) {
      target = database;
    } else {
      target = server;
      int port = params.int_value("Port", 0);
      if (port > 0) target += "/" + std::to_string(port);
      target += ":" + database;
    }
    std::string user = params.value("User_Name");
    if (user.empty() && server.empty()) user = "SYSDBA";  // the embedded engine trusts the name

    Dpb dpb;
    if (!user.empty()) dpb.str(isc_dpb_user_name, user);
    const std::string password = params.value("Password");
    if (!password.empty()) dpb.str(isc_dpb_password, password);
    const std::string role = params.value("RoleName");
    if (!role.empty()) dpb.str(isc_dpb_sql_role_name, role);
    // The connection character set is always UTF8, so text arrives as UTF-8 bytes and
    // describe_output counts four bytes per character for UTF8 columns.
    dpb.str(isc_dpb_lc_ctype, "UTF8");
    dpb.num(isc_dpb_sql_dialect, static_cast<int>(kDialect));
    // A local file is opened in this process; never hand it to a server by chance.
    if (server.empty()) dpb.str(isc_dpb_config, "Providers=Engine12");
    else dpb.num(isc_dpb_connect_timeout, params.int_value("LoginTimeout", kDefaultLoginTimeout));

    const std::string mode = params.value("OpenMode");
    // OpenMode "Create" always creates, "OpenOrCreate" creates only when opening fails because the
    // file is missing, and any other value only opens.
    bool create = ascii_iequals(mode, "Create");
    bool open_or_create = ascii_iequals(mode, "OpenOrCreate");

    IProvider *provider = master()->getDispatcher();
    KeepProcessSignalHandlers(provider);
    try {
      Status st;
      if (!create) {
        try {
          attachment_ = provider->attachDatabase(&st, target.c_str(), dpb.length(), dpb.buffer());
        } catch (const FbException &e) {
          // Any other failure, or a missing file in plain open mode, propagates to the outer
          // handler.
          if (!open_or_create || !missing_file(e.getStatus()->getErrors())) throw;
          create = true;
        }
      }
      if (create) {
        // Page size and database character set are added only for creation, to the same block used
        // for the attach attempt; the character set defaults to UTF8.
        int page_size = params.int_value("PageSize", 0);
        if (page_size > 0) dpb.num(isc_dpb_page_size, page_size);
        std::string charset = params.value("CharacterSet");
        dpb.str(isc_dpb_set_db_charset, charset.empty() ? std::string("UTF8") : charset);
        attachment_ = provider->createDatabase(&st, target.c_str(), dpb.length(), dpb.buffer());
      }
    } catch (const FbException &e) {
      // The dispatcher reference is released on both the failure and the success path.
      provider->release();
      raise_fb(e);
    }
    provider->release();
  }

  // Walks the status vector looking for an I/O error code anywhere in it; a null vector counts as
  // not missing.
  static bool missing_file(const std::intptr_t *v) {
    for (const std::intptr_t *p = v; p && *p != isc_arg_end;) {
      if (*p == isc_arg_gds && p[1] == isc_io_error) return true;
      // Most items are a tag and one value, but a counted string is a tag, a length and a pointer,
      // so it takes three slots.
      p += (*p == isc_arg_cstring) ? 3 : 2;
    }
    return false;
  }

  // Runs the work of a new statement once the last one is dropped; a failure drops what
  // the work left behind and raises the engine's error.
  template <typename Work>
  auto on_new_statement(Work work) -> decltype(work()) {
    // Discarding first closes any previous cursor and statement and commits the auto-commit
    // transaction, so only one statement is ever open.
    discard();
    try {
      return work();
    } catch (const FbException &e) {
      discard_after_error();
      // note_error never returns, so no value needs to follow for the templated return type.
      note_error(firebird_error_from_status(e.getStatus()->getErrors()));
    } catch (...) {
      discard_after_error();
      throw;
    }
  }

  [[noreturn]] void note_error(FirebirdError error) {
    // The flag is set before throwing so alive() reflects a lost server at once.
    if (is_server_gone(error)) gone_ = true;
    throw error;
  }

  ITransaction *transaction() {
    // An explicit transaction takes precedence; the auto-commit one is started lazily and stays
    // current until finish_auto or discard_after_error ends it.
    if (explicit_tra_) return explicit_tra_;
    if (!auto_tra_) {
      // Read-committed with record versions, writable and waiting on locks.
      static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                          isc_tpb_rec_version, isc_tpb_wait};
      Status st;
      auto_tra_ = attachment_->startTransaction(&st, sizeof tpb, tpb);
    }
    return auto_tra_;
  }

  void run(const std::string &sql, const std::vector<const Param *> &params) {
    Status st;
    ITransaction *tra = transaction();
    // A kept statement is reused only for the identical SQL text; any other text frees it first.
    if (kept_ && sql != kept_sql_) release_kept();
    if (kept_) {
      stmt_ = kept_;
      kept_ = nullptr;
    } else {
      stmt_ = attachment_->prepare(&st, tra, static_cast<unsigned>(sql.size()), sql.c_str(), kDialect,
                                   IStatement::PREPARE_PREFETCH_METADATA);
    }
    const unsigned type = stmt_->getType(&st);

    std::vector<unsigned char> in_buffer;
    // The input metadata returned here is released by MetaRelease on every exit from run,
    // including a throw.
    IMessageMetadata *in_meta = fb::bind_params(attachment_, stmt_, params, in_buffer, tra);
    struct MetaRelease {
      IMessageMetadata *m;
      ~MetaRelease() {
        if (m) m->release();
      }
    } in_release{in_meta};

    switch (type) {
      // SET TRANSACTION runs with no transaction and returns the new one, which becomes the
      // explicit transaction; an open auto-commit transaction is committed first, and a second
      // explicit one is refused.
      case isc_info_sql_stmt_start_trans:
        if (explicit_tra_) raise_usage("A transaction is already active");
        finish_auto(true);
        explicit_tra_ = stmt_->execute(&st, nullptr, in_meta, in_buffer.data(), nullptr, nullptr);
        release_statement();
        command_result(0);
        return;
      case isc_info_sql_stmt_commit:
      // COMMIT and ROLLBACK are not executed as SQL: the statement is dropped and the matching
      // call is made on the explicit transaction, or on the auto-commit one when there is none.
      case isc_info_sql_stmt_rollback:
        release_statement();
        if (explicit_tra_) {
          ITransaction *t = explicit_tra_;
          // The member is cleared before commit or rollback so a failing call does not leave it
          // set.
          explicit_tra_ = nullptr;
          if (type == isc_info_sql_stmt_commit) t->commit(&st);
          else t->rollback(&st);
        } else {
          finish_auto(type == isc_info_sql_stmt_commit);
        }
        command_result(0);
        return;
      default:
        break;
    }

    out_meta_ = stmt_->getOutputMetadata(&st);
    const unsigned out_count = out_meta_->getCount(&st);
    if (out_count > 0) describe_output();

    // Only select types with output columns get a cursor; the auto-commit transaction stays open
    // until fetching ends.
    if (out_count > 0 && (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd)) {
      cursor_ = stmt_->openCursor(&st, tra, in_meta, in_buffer.data(), out_meta_, 0);
      has_rows_ = true;
      singleton_ = false;
      pending_ = true;
      return;
    }
    if (out_count > 0) {
      // EXECUTE PROCEDURE and INSERT ... RETURNING give one row of output values.
      stmt_->execute(&st, tra, in_meta, in_buffer.data(), out_meta_, out_buffer_.data());
      has_rows_ = true;
      singleton_ = true;
      pending_ = true;
      return;
    }
    // Statements with no output columns run once; the affected count is asked for only for the
    // listed types and is 0 for the others.
    stmt_->execute(&st, tra, in_meta, in_buffer.data(), nullptr, nullptr);
    std::int64_t affected = 0;
    if (type == isc_info_sql_stmt_insert || type == isc_info_sql_stmt_update ||
        type == isc_info_sql_stmt_delete || type == isc_info_sql_stmt_exec_procedure) {
      affected = static_cast<std::int64_t>(stmt_->getAffectedRecords(&st));
    }
    // Rows written one statement at a time in a transaction (a table being filled) run
    // the same text again and again: it stays prepared until another text runs or the
    // transaction ends, never longer, so it holds no table beyond the transaction.
    if (explicit_tra_ && (type == isc_info_sql_stmt_insert || type == isc_info_sql_stmt_update ||
                          type == isc_info_sql_stmt_delete)) {
      // The output metadata is released and stmt_ cleared so the finish_statement call below does
      // not free the kept statement.
      if (out_meta_) {
        out_meta_->release();
        out_meta_ = nullptr;
      }
      kept_ = stmt_;
      kept_sql_ = sql;
      stmt_ = nullptr;
    }
    finish_statement(true);
    command_result(affected);
  }

  void command_result(std::int64_t affected) {
    has_rows_ = false;
    rows_affected_ = affected;
    pending_ = true;
  }

  // Rebuilds columns_ and fields_ for the current output and sizes out_buffer_ to one message,
  // which execute and fetchNext then write into.
  void describe_output() {
    Status st;
    const unsigned count = out_meta_->getCount(&st);
    columns_.assign(count, Column{});
    fields_.assign(count, FieldDef{});
    for (unsigned i = 0; i < count; ++i) {
      Column &c = columns_[i];
      FieldDef &f = fields_[i];
      // The lowest bit of a Firebird SQL type marks a nullable column; clearing it leaves the type
      // the switch compares against.
      c.type = out_meta_->getType(&st, i) & ~1u;
      c.sub_type = out_meta_->getSubType(&st, i);
      c.scale = out_meta_->getScale(&st, i);
      c.length = out_meta_->getLength(&st, i);
      c.charset = out_meta_->getCharSet(&st, i);
      c.offset = out_meta_->getOffset(&st, i);
      c.null_offset = out_meta_->getNullOffset(&st, i);
      f.name = rtrim_blanks(out_meta_->getAlias(&st, i));
      if (f.name.empty()) f.name = rtrim_blanks(out_meta_->getField(&st, i));
      f.required = !out_meta_->isNullable(&st, i);
      // Character columns report their length in bytes, so UTF8 lengths are divided by four: a
      // 40-byte column has size 10.
      const unsigned bytes_per_char = c.charset == kCharsetUtf8 ? 4 : 1;
      switch (c.type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
          if (c.scale < 0) {
            f.data_type = FieldType::ftFMTBcd;
            // Precision follows the integer width holding the scaled value: 4 for SMALLINT, 9 for
            // INTEGER, 18 for BIGINT storage.
            f.precision = c.type == SQL_SHORT ? 4 : c.type == SQL_LONG ? 9 : 18;
            f.scale = -c.scale;
            f.type_name = c.sub_type == 2 ? "DECIMAL" : "NUMERIC";
          } else {
            f.data_type = c.type == SQL_SHORT  ? FieldType::ftSmallint
                          : c.type == SQL_LONG ? FieldType::ftInteger
                                               : FieldType::ftLargeint;
            f.type_name = c.type == SQL_SHORT ? "SMALLINT" : c.type == SQL_LONG ? "INTEGER" : "BIGINT";
          }
          break;
        case SQL_FLOAT:
          f.data_type = FieldType::ftSingle;
          f.type_name = "FLOAT";
          break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
          f.data_type = FieldType::ftFloat;
          f.type_name = "DOUBLE PRECISION";
          break;
        case SQL_BOOLEAN:
          f.data_type = FieldType::ftBoolean;
          f.type_name = "BOOLEAN";
          break;
        case SQL_TYPE_DATE:
          f.data_type = FieldType::ftDate;
          f.type_name = "DATE";
          break;
        case SQL_TYPE_TIME:
          f.data_type = FieldType::ftTime;
          f.type_name = "TIME";
          break;
        case SQL_TIMESTAMP:
          f.data_type = FieldType::ftTimeStamp;
          f.type_name = "TIMESTAMP";
          break;
        case SQL_TEXT:
          if (c.charset == kCharsetOctets) {
            f.data_type = c.length == 16 ? FieldType::ftGuid : FieldType::ftBytes;
            f.size = c.length == 16 ? 38 : static_cast<int>(c.length);
          } else {
            f.data_type = FieldType::ftWideString;
            f.size = static_cast<int>(c.length / bytes_per_char);
          }
          f.type_name = "CHAR";
          break;
        case SQL_VARYING:
          if (c.charset == kCharsetOctets) {
            f.data_type = FieldType::ftVarBytes;
            f.size = static_cast<int>(c.length);
          } else {
            f.data_type = FieldType::ftWideString;
            f.size = static_cast<int>(c.length / bytes_per_char);
          }
          f.type_name = "VARCHAR";
          break;
        case SQL_BLOB:
          f.data_type = c.sub_type == 1 ? FieldType::ftWideMemo : FieldType::ftBlob;
          f.type_name = c.sub_type == 1 ? "BLOB SUB_TYPE TEXT" : "BLOB";
          break;
        case SQL_NULL:
          f.data_type = FieldType::ftWideString;
          f.type_name = "NULL";
          break;
        default:  // arrays and types this client does not know come as null bytes
          f.data_type = FieldType::ftBytes;
          f.type_name = c.type == SQL_ARRAY ? "ARRAY" : "UNKNOWN";
          break;
      }
    }
    // One zeroed buffer of the full message length holds a single row at a time.
    out_buffer_.assign(out_meta_->getMessageLength(&st), 0);
  }

  // memcpy reads a value from any offset without alignment or aliasing concerns.
  template <typename T>
  static T read(const unsigned char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }

  void append_row(Dataset &into, const unsigned char *msg) {
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Column &c = columns_[i];
      const int col = static_cast<int>(i);
      // Each column has a short null indicator at its own offset; nonzero means NULL and the value
      // bytes are not read.
      if (read<short>(msg + c.null_offset) != 0) {
        into.append_null(col);
        continue;
      }
      const unsigned char *p = msg + c.offset;
      switch (c.type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
          std::int64_t v = c.type == SQL_SHORT  ? read<std::int16_t>(p)
                           : c.type == SQL_LONG ? read<std::int32_t>(p)
                                                : read<std::int64_t>(p);
          if (c.scale < 0) {
            char text[64];
            // Scales down to -30 need at most 24 + 30 characters, which fit the 64-byte stack
            // buffer; smaller scales go through the sized string.
            if (c.scale >= -30) into.append_text(col, std::string_view(text, scaled_to_chars(v, c.scale, text)));
            else into.append_text(col, firebird_scaled_to_text(v, c.scale));
          } else {
            into.append_int(col, v);
          }
          break;
        }
        case SQL_FLOAT:
          into.append_double(col, read<float>(p));
          break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
          into.append_double(col, read<double>(p));
          break;
        case SQL_BOOLEAN:
          into.append_bool(col, *p != 0);
          break;
        case SQL_TYPE_DATE:
          // The stored day count is shifted to days since 1970, so a stored 40587 becomes day 0.
          into.append_date(col, static_cast<std::int32_t>(read<ISC_DATE>(p) - kFbEpochDays));
          break;
        case SQL_TYPE_TIME:
          // ISC_TIME counts ten-thousandths of a second, so multiplying by 100 gives microseconds.
          into.append_time(col, static_cast<std::int64_t>(read<ISC_TIME>(p)) * 100);
          break;
        case SQL_TIMESTAMP: {
          auto ts = read<ISC_TIMESTAMP>(p);
          std::int64_t days = static_cast<std::int64_t>(ts.timestamp_date) - kFbEpochDays;
          // Example: date 40588 and time 36000000 give one day plus 3600 seconds, 90000000000
          // microseconds.
          into.append_timestamp(col, days * 86400000000LL + static_cast<std::int64_t>(ts.timestamp_time) * 100);
          break;
        }
        case SQL_TEXT: {
          std::string_view s(reinterpret_cast<const char *>(p), c.length);
          // CHAR values come padded to the byte length of the widest characters.
          if (c.charset == kCharsetOctets && c.length == 16) into.append_text(col, uuid_text(p));
          else if (c.charset == kCharsetOctets) into.append_text(col, s);
          else into.append_text(col, rtrim_view(s));
          break;
        }
        case SQL_VARYING: {
          // A VARCHAR value is a two-byte length followed by that many bytes.
          auto n = read<std::uint16_t>(p);
          into.append_text(col, std::string_view(reinterpret_cast<const char *>(p + 2), n));
          break;
        }
        case SQL_BLOB:
          append_blob(into, col, read<ISC_QUAD>(p));
          break;
        default:
          into.append_null(col);
          break;
      }
    }
    // The row is committed only after every column was appended; a throw before this leaves a
    // partial row that fetch_some rolls back.
    into.commit_row();
  }

  // A CHAR(16) OCTETS value is the engine's UUID: shown as UUID_TO_CHAR shows it.
  static std::string uuid_text(const unsigned char *p) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
      if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
      out += hex[p[i] >> 4];
      out += hex[p[i] & 0x0F];
    }
    return out;
  }

  // Reads an open blob to its end and closes it (released on failure).
  static std::string read_open_blob(IBlob *blob) {
    Status st;
    std::string out;
    // A successful close also releases the blob, so the guard releases it only when a call throws
    // before that.
    ScopeGuard release([blob] { blob->release(); });
    char buf[32768];
    for (;;) {
      unsigned got = 0;
      int rc = blob->getSegment(&st, sizeof buf, buf, &got);
      // RESULT_SEGMENT means the segment did not fit in the buffer and more of it follows; either
      // way the bytes read are kept.
      if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) out.append(buf, got);
      else break;
    }
    blob->close(&st);
    release.dismiss();
    return out;
  }

  // A blob is read straight into the dataset's store: its length first, then its segments.
  void append_blob(Dataset &into, int col, ISC_QUAD id) {
    Status st;
    // The blob is opened in the transaction the row was read in, the explicit one or the still
    // open auto-commit one.
    IBlob *blob = attachment_->openBlob(&st, transaction(), &id, 0, nullptr);
    // Released on failure unless handed over to read_open_blob, which then owns it.
    ScopeGuard release([&blob] {
      if (blob) blob->release();
    });
    const unsigned char items[] = {isc_info_blob_total_length};
    unsigned char info[32] = {};
    // The reply is an item tag, a two-byte length low byte first, and that many value bytes low
    // byte first.
    blob->getInfo(&st, sizeof items, items, sizeof info, info);
    std::size_t total = 0;
    bool known = false;
    if (info[0] == isc_info_blob_total_length) {
      const unsigned len = static_cast<unsigned>(info[1] | (info[2] << 8));
      // A missing tag or a length outside 1 to 8 bytes leaves the size unknown, and the blob is
      // read into a growing string instead.
      if (len > 0 && len <= 8) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < len; ++i) v |= static_cast<std::uint64_t>(info[3 + i]) << (8 * i);
        total = static_cast<std::size_t>(v);
        known = true;
      }
    }
    if (!known) {
      // Ownership moves to read_open_blob; clearing blob keeps this guard from releasing it a
      // second time.
      IBlob *open = std::exchange(blob, nullptr);
      into.append_text(col, read_open_blob(open));
      return;
    }
    // With the size known, space for the whole value is reserved in the dataset and the segments
    // are read straight into it.
    char *out = into.append_text_space(col, total);
    std::size_t got_total = 0;
    while (got_total < total) {
      unsigned got = 0;
      // Each request asks for at most 65535 bytes, since a segment length is 16 bits: a
      // 100000-byte blob is read as 65535 and then 34465.
      const unsigned want = static_cast<unsigned>(std::min<std::size_t>(total - got_total, 65535));
      const int rc = blob->getSegment(&st, want, out + got_total, &got);
      if (rc != IStatus::RESULT_OK && rc != IStatus::RESULT_SEGMENT) break;
      got_total += got;
    }
    // A blob that yields fewer bytes than announced is cut to what was read.
    if (got_total != total) into.shrink_last_text(col, got_total);
    blob->close(&st);
    release.dismiss();
  }

  // Frees the kept statement on the server; a successful free releases the handle, and release is
  // the fallback. Nothing is thrown.
  void release_kept() noexcept {
    if (!kept_) return;
    IStatement *s = kept_;
    kept_ = nullptr;
    kept_sql_.clear();
    try {
      Status st;
      s->free(&st);
    } catch (const FbException &) {
      s->release();
    }
  }

  // Drops local references to the kept statement, cursor, metadata and statement without closing
  // or freeing them on the server; used before a transaction ends and after errors.
  void release_statement() {
    release_kept();
    if (cursor_) {
      cursor_->release();
      cursor_ = nullptr;
    }
    if (out_meta_) {
      out_meta_->release();
      out_meta_ = nullptr;
    }
    if (stmt_) {
      stmt_->release();
      stmt_ = nullptr;
    }
  }

  // The member is cleared before commit or rollback so a failure neither leaves it set nor ends it
  // twice; on failure the guard releases the handle and the error propagates.
  void finish_auto(bool commit) {
    if (!auto_tra_) return;
    ITransaction *t = auto_tra_;
    auto_tra_ = nullptr;
    Status st;
    ScopeGuard release([t] { t->release(); });
    if (commit) t->commit(&st);
    else t->rollback(&st);
    release.dismiss();
  }

  // Closes the cursor and statement and commits the auto-commit transaction.
  void finish_statement(bool commit) {
    // close releases the cursor on success; the guard releases it only when close throws.
    if (cursor_) {
      IResultSet *c = cursor_;
      cursor_ = nullptr;
      Status st;
      ScopeGuard release([c] { c->release(); });
      c->close(&st);
      release.dismiss();
    }
    if (stmt_) {
      IStatement *s = stmt_;
      stmt_ = nullptr;
      // Metadata belongs to the statement being freed, so it is dropped with it.
      if (out_meta_) {
        out_meta_->release();
        out_meta_ = nullptr;
      }
      Status st;
      ScopeGuard release([s] { s->release(); });
      s->free(&st);
      release.dismiss();
    }
    finish_auto(commit);
  }

  // After a failure: drop the statement and roll the auto-commit transaction back;
  // a further failure here (server gone) leaves nothing behind but released handles.
  void discard_after_error() noexcept {
    // Runs only non-throwing steps, so it can be called from handlers; the explicit transaction is
    // left alone and stays current.
    pending_ = false;
    has_rows_ = false;
    release_statement();
    if (auto_tra_) {
      ITransaction *t = auto_tra_;
      auto_tra_ = nullptr;
      try {
        Status st;
        t->rollback(&st);
      } catch (const FbException &) {
        t->release();
      }
    }
  }

  // Shared with the token's canceller, which holds only a weak reference.
  std::shared_ptr<CancelTarget> cancel_;
  std::shared_ptr<CancelToken> token_;
  IAttachment *attachment_ = nullptr;
  // Started on demand by transaction() and ended after each statement; null while an explicit
  // transaction is current.
  ITransaction *auto_tra_ = nullptr;
  ITransaction *explicit_tra_ = nullptr;
  IStatement *stmt_ = nullptr;
  IStatement *kept_ = nullptr;  // the last insert, update or delete of the transaction, still prepared
  std::string kept_sql_;
  IResultSet *cursor_ = nullptr;
  IMessageMetadata *out_meta_ = nullptr;
  std::vector<unsigned char> out_buffer_;
  std::vector<Column> columns_;
  std::vector<FieldDef> fields_;
  // Set when execute produced a result not yet returned by next_result.
  bool pending_ = false;
  bool has_rows_ = false;
  // True when the single output row is already in out_buffer_ and no cursor exists.
  bool singleton_ = false;
  bool gone_ = false;
  // Affected count of the last command; execute sets it, and rows-returning statements leave it
  // unchanged.
  std::int64_t rows_affected_ = -1;
};

class FbDriver final : public Driver {
 public:
  std::string id() const override { return "FB"; }
  std::string description() const override { return "Firebird"; }
  int rdbms_kind() const override { return 9; }
  // Each call attaches a new session; attach failures throw out of the constructor.
  std::unique_ptr<Session> connect(const Params &params, const SessionContext &context) const override {
    return std::make_unique<FbSession>(params, context);
  }
};

}  // namespace

std::string firebird_scaled_to_text(std::int64_t value, int scale) {
  // Sized as scaled_to_chars requires, 24 plus the absolute scale, and then cut to the length
  // written.
  std::string out(static_cast<std::size_t>(24 + (scale < 0 ? -scale : scale)), '\0');
  out.resize(scaled_to_chars(value, scale, out.data()));
  return out;
}

// Walks the status vector once for codes and arguments, then asks the client library for the
// message text, SQLCODE and SQLSTATE.
FirebirdError firebird_error_from_status(const std::intptr_t *vector) {
  ErrorRecord rec;
  ErrorKind kind = ErrorKind::Other;
  bool want_object = false;
  std::intptr_t previous = 0;
  for (const std::intptr_t *p = vector; p && *p != isc_arg_end;) {
    const std::intptr_t tag = *p;
    if (tag == isc_arg_gds) {
      const std::intptr_t code = p[1];
      // Only the first error code sets error_code, facility and class; later codes can still
      // supply the kind and object name.
      if (rec.error_code == 0) {
        rec.error_code = static_cast<int>(code);
        // Status codes carry the facility (engine part) and class (error, warning, info).
        rec.facility = static_cast<int>((static_cast<std::uint32_t>(code) >> 16) & 0x1F);
        rec.error_class = static_cast<int>(static_cast<std::uint32_t>(code) >> 30);
      }
      if (kind == ErrorKind::Other) kind = kind_of_code(code);
      // An object-naming code is honoured only while no object name is set, so the first named
      // object wins.
      if (names_object(code) && rec.object_name.empty()) want_object = true;
      previous = code;
      p += 2;
    } else if (tag == isc_arg_string || tag == isc_arg_interpreted) {
      // Interpreted strings are skipped; only a plain string argument is taken as the object name.
      if (want_object && tag == isc_arg_string) {
        rec.object_name = rtrim_blanks(reinterpret_cast<const char *>(p[1]));
        want_object = false;
      }
      p += 2;
    } else if (tag == isc_arg_cstring) {
      if (want_object) {
        // A counted string is a length followed by a pointer, so the name is not assumed to be
        // terminated.
        rec.object_name = rtrim_blanks(std::string_view(reinterpret_cast<const char *>(p[2]), static_cast<size_t>(p[1])));
        want_object = false;
      }
      p += 3;
    } else if (tag == isc_arg_number) {
      // Numbers are read by the code before them: after isc_except the first one is the exception
      // number, after the line-and-column codes the first is the line and the second the column.
      if (previous == isc_except && rec.exception_code == 0) rec.exception_code = static_cast<int>(p[1]);
      if (previous == isc_dsql_line_col_error || previous == isc_dsql_token_unk_err) {
        if (rec.line == 0) rec.line = static_cast<int>(p[1]);
        else if (rec.column == 0) rec.column = static_cast<int>(p[1]);
      }
      p += 2;
    } else {
      p += 2;
    }
  }

  std::string message;
  char buffer[1024];
  const ISC_STATUS *cursor = reinterpret_cast<const ISC_STATUS *>(vector);
  // fb_interpret advances cursor through the vector and returns each message in turn; the messages
  // are joined by newlines.
  while (vector && fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
    if (!message.empty()) message += "\n";
    message += buffer;
  }
  // When the client gives no text, the message falls back to the numeric error code.
  if (message.empty()) message = "Firebird error " + std::to_string(rec.error_code);
  rec.message = message;
  if (vector) {
    rec.sql_code = static_cast<int>(isc_sqlcode(reinterpret_cast<const ISC_STATUS *>(vector)));
    char state[6] = {};
    fb_sqlstate(state, reinterpret_cast<const ISC_STATUS *>(vector));
    rec.sqlstate = state;
  }
  // SQLSTATE decides the kind only when no engine code mapped to one.
  if (kind == ErrorKind::Other) kind = error_kind_from_sqlstate(rec.sqlstate);
  rec.kind = kind;
  return FirebirdError(std::move(rec));
}

std::shared_ptr<const Driver> make_fb_driver() { return std::make_shared<FbDriver>(); }

}  // namespace dbc
