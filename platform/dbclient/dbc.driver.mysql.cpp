#include "dbclient/dbc.driver.mysql.h"
#include "dbclient/dbc.scopeguard.h"

#include <mysql.h>
#include <mysqld_error.h>
#include <errmsg.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include <sys/socket.h>

namespace dbc {

namespace {

constexpr int kCancelCheckRows = 256;
constexpr unsigned int kBinaryCharset = 63;

std::once_flag g_library_once;

void init_library() {
  std::call_once(g_library_once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// Text between the first pair of `open`/`close` characters after `from`.
std::string between(const std::string &s, char open, char close, std::size_t from = 0) {
  const auto a = s.find(open, from);
  if (a == std::string::npos) return {};
  const auto b = s.find(close, a + 1);
  if (b == std::string::npos) return {};
  return s.substr(a + 1, b - a - 1);
}

// The last '...' of a message (Duplicate entry '1' for key 'PRIMARY').
std::string last_quoted(const std::string &s) {
  const auto b = s.rfind('\'');
  if (b == std::string::npos || b == 0) return {};
  const auto a = s.rfind('\'', b - 1);
  if (a == std::string::npos) return {};
  return s.substr(a + 1, b - a - 1);
}

// A read that ran into MYSQL_OPT_READ_TIMEOUT ends as a lost connection, with the
// system's timeout error left behind by the library's wait: it is said as what it is.
// aSystemError: errno as the failed call left it.
std::optional<Error> silent_server_error(MYSQL *conn, unsigned int number, int system_error) {
  if (!conn || number != CR_SERVER_LOST || system_error != ETIMEDOUT) return std::nullopt;
  unsigned int seconds = 0;
  if (mysql_get_option(conn, MYSQL_OPT_READ_TIMEOUT, &seconds) != 0 || seconds == 0) return std::nullopt;
  std::string server = conn->unix_socket && *conn->unix_socket ? conn->unix_socket
                       : conn->host                             ? conn->host
                                                                : "localhost";
  if (conn->port > 0 && !(conn->unix_socket && *conn->unix_socket)) server += ":" + std::to_string(conn->port);
  return server_silent_error(server + " (MySQL)", static_cast<int>(seconds));
}

Error conn_error(MYSQL *conn) {
  const int system_error = errno;
  const unsigned int number = mysql_errno(conn);
  if (auto silent = silent_server_error(conn, number, system_error)) return *silent;
  return Error(mysql_error_record(number, mysql_error(conn), mysql_sqlstate(conn)));
}

Error stmt_error(MYSQL_STMT *stmt) {
  const int system_error = errno;
  const unsigned int number = mysql_stmt_errno(stmt);
  if (auto silent = silent_server_error(stmt->mysql, number, system_error)) return *silent;
  return Error(mysql_error_record(number, mysql_stmt_error(stmt), mysql_stmt_sqlstate(stmt)));
}

// What the side connection needs to stop a statement.
struct KillTarget {
  std::string host, user, password, socket;
  unsigned int port = 0;
  unsigned long thread_id = 0;

  // Only a path names a local socket. A port means TCP to that host and port, also for
  // "localhost", which the client library would otherwise take for its default socket.
  void assign_address(const std::string &server, int given_port) {
    port = given_port > 0 ? static_cast<unsigned int>(given_port) : 0;
    if (!server.empty() && server.front() == '/') {
      socket = server;
      host = "localhost";
    } else {
      host = server.empty() ? std::string("localhost") : server;
    }
  }
  bool tcp() const { return socket.empty() && port > 0; }
  const char *socket_or_null() const { return socket.empty() ? nullptr : socket.c_str(); }
  void apply_protocol(MYSQL *conn) const {
    unsigned int protocol = tcp() ? MYSQL_PROTOCOL_TCP : socket.empty() ? MYSQL_PROTOCOL_DEFAULT : MYSQL_PROTOCOL_SOCKET;
    if (protocol != MYSQL_PROTOCOL_DEFAULT) mysql_options(conn, MYSQL_OPT_PROTOCOL, &protocol);
  }
};

void kill_query(std::shared_ptr<const KillTarget> target, const CancelsInFlight &cancels) {
  cancels.send([target]() {
    MYSQL *side = mysql_init(nullptr);
    if (side) {
      unsigned int timeout = 5;
      mysql_options(side, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
      mysql_options(side, MYSQL_OPT_READ_TIMEOUT, &timeout);
      mysql_options(side, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
      target->apply_protocol(side);
      if (mysql_real_connect(side, target->host.c_str(), target->user.c_str(), target->password.c_str(), nullptr,
                             target->port, target->socket_or_null(), 0)) {
        const std::string sql = "KILL QUERY " + std::to_string(target->thread_id);
        mysql_real_query(side, sql.data(), sql.size());
      }
      mysql_close(side);
    }
    mysql_thread_end();
  });
}

// A statement result column as the server sends it.
struct WireColumn {
  int type;
  unsigned int flags;
};

enum class ColumnRead : std::uint8_t { Text, Signed, Unsigned };

// The buffers one result column is fetched into.
struct BoundColumn {
  ColumnRead read = ColumnRead::Text;
  std::uint64_t number = 0;
  std::string text;
  unsigned long length = 0;
  my_bool null = 0;
  my_bool error = 0;
};

class MySession final : public Session {
 public:
  MySession(MYSQL *conn, std::shared_ptr<const KillTarget> target, const SessionContext &context)
      : conn_(conn), context_(context) {
    if (context_.cancel)
      context_.cancel->set_canceller([target, cancels = cancels_]() { kill_query(target, cancels); });
    // The socket stays open until mysql_close, which comes after the breaker is reset.
    const my_socket fd = mysql_get_socket(conn_);
    if (context_.cancel && fd >= 0) context_.cancel->set_link_breaker([fd]() { ::shutdown(fd, SHUT_RDWR); });
  }

  ~MySession() override {
    if (context_.cancel) {
      context_.cancel->set_canceller(nullptr);
      context_.cancel->set_link_breaker(nullptr);
    }
    free_result();
    close_stmt();
    close_kept();
    mysql_close(conn_);
  }

  void execute(const std::string &sql, const std::vector<const Param *> &params) override {
    send(sql, params, false);
  }

  // A text without parameters goes to the server with multi-statements switched off for
  // it, so the server's parser refuses a second statement before it runs any of the
  // text. A text with parameters is a prepared statement, which is one statement anyway.
  void execute_one(const std::string &sql, const std::vector<const Param *> &params) override {
    send(sql, params, true);
  }

  void send(const std::string &sql, const std::vector<const Param *> &params, bool one) {
    cancels_.settle(CancelToken::kClientCloseAfter);
    discard();
    warnings_ = 0;
    if (params.empty()) {
      allow_many_statements(!one);
      if (mysql_real_query(conn_, sql.data(), sql.size())) throw conn_error(conn_);
      first_ = true;
      busy_ = true;
      return;
    }
    Kept *kept = nullptr;
    for (Kept &k : kept_)
      if (k.stmt && k.sql == sql) kept = &k;
    if (kept) {
      // The text moves back with its statement: a batch's text is long, and runs often.
      stmt_ = std::exchange(kept->stmt, nullptr);
      stmt_sql_ = std::exchange(kept->sql, {});
    } else {
      stmt_ = mysql_stmt_init(conn_);
      if (!stmt_) throw conn_error(conn_);
      if (mysql_stmt_prepare(stmt_, sql.data(), sql.size())) {
        Error e = stmt_error(stmt_);
        close_stmt();
        throw e;
      }
      stmt_sql_ = sql;
    }
    const unsigned long expected = mysql_stmt_param_count(stmt_);
    if (expected != params.size()) {
      close_stmt();
      throw Error::make(kErrorUsage, "The statement expects " + std::to_string(expected) + " parameters, " +
                                         std::to_string(params.size()) + " given", ErrorKind::InvalidParameters);
    }
    std::vector<MYSQL_BIND> binds(params.size());
    std::vector<unsigned long> lengths(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
      MYSQL_BIND &b = binds[i];
      std::memset(&b, 0, sizeof b);
      const Param *p = params[i];
      if (!p || p->is_null()) {
        b.buffer_type = MYSQL_TYPE_NULL;
        continue;
      }
      b.buffer_type = storage_kind_for(p->data_type) == StorageKind::Bytes ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
      b.buffer = const_cast<char *>(p->value->data());
      lengths[i] = p->value->size();
      b.buffer_length = lengths[i];
      b.length = &lengths[i];
    }
    if ((!binds.empty() && mysql_stmt_bind_param(stmt_, binds.data())) || mysql_stmt_execute(stmt_)) {
      Error e = stmt_error(stmt_);
      close_stmt();
      throw e;
    }
    first_ = true;
    busy_ = true;
  }

  bool next_result(ResultHeader &header) override {
    header = ResultHeader();
    free_result();
    if (!busy_) return false;
    return stmt_ ? next_stmt_result(header) : next_text_result(header);
  }

  void fetch_all(Dataset &into, const CancelToken &cancel) override { fetch_some(into, -1, cancel); }

  // Text results are read row by row off the wire and can stop part-way; statement
  // results (with parameters) are read whole.
  bool fetch_some(Dataset &into, std::int64_t max_rows, const CancelToken &cancel) override {
    if (stmt_) {
      fetch_stmt(into, cancel);
      return false;
    }
    if (!result_) return false;
    const std::vector<bool> bits = bit_columns(into);
    const bool any_bits = std::find(bits.begin(), bits.end(), true) != bits.end();
    // Rows are read in runs up to the next cancel check or to max_rows, so that between
    // them a row costs its read off the wire and its append alone.
    int countdown = kCancelCheckRows;
    bool aborting = false;
    std::int64_t taken = 0;
    for (;;) {
      const std::int64_t run = max_rows > 0 ? std::min<std::int64_t>(countdown, max_rows - taken) : countdown;
      ScopeGuard drop([&] {
        into.rollback_row();
        free_result();
        discard();
      });
      const std::int64_t got = any_bits ? append_rows<true>(into, run, bits) : append_rows<false>(into, run, bits);
      drop.dismiss();
      if (got < run) break;  // the result's end, or an error the connection holds
      taken += got;
      countdown -= static_cast<int>(got);
      if (countdown == 0) {
        countdown = kCancelCheckRows;
        if (cancel.aborted()) {
          // Once aborted, rows are only read off the wire until KILL QUERY's error arrives.
          aborting = true;
          while (mysql_fetch_row(result_)) {
          }
          break;
        }
      }
      if (max_rows > 0 && taken >= max_rows) return true;
    }
    const unsigned int err = mysql_errno(conn_);
    if (err) {
      Error e = conn_error(conn_);
      note_dead(e);
      free_result();
      busy_ = false;
      throw e;
    }
    free_result();
    warnings_ = mysql_warning_count(conn_);
    if (aborting) throw Error::make(kErrorAborted, "Command aborted", ErrorKind::CommandAborted);
    return false;
  }

  void discard() override {
    free_result();
    if (stmt_) {
      close_stmt();
      busy_ = false;
      return;
    }
    while (busy_ && mysql_more_results(conn_)) {
      if (mysql_next_result(conn_) != 0) break;
      if (MYSQL_RES *r = mysql_use_result(conn_)) mysql_free_result(r);
    }
    busy_ = false;
    first_ = false;
  }

  bool can_describe() const override { return true; }

  // A prepared statement is one statement: a text of more is refused as it is prepared.
  std::vector<ColumnDescription> describe(const std::string &sql) override {
    cancels_.settle(CancelToken::kClientCloseAfter);
    discard();
    MYSQL_STMT *stmt = mysql_stmt_init(conn_);
    if (!stmt) throw conn_error(conn_);
    ScopeGuard close([stmt] { mysql_stmt_close(stmt); });
    if (mysql_stmt_prepare(stmt, sql.data(), sql.size())) {
      Error e = stmt_error(stmt);
      note_dead(e);
      throw e;
    }
    std::vector<ColumnDescription> columns;
    MYSQL_RES *meta = mysql_stmt_result_metadata(stmt);
    if (!meta) return columns;
    const unsigned int n = mysql_num_fields(meta);
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
    for (unsigned int i = 0; i < n; ++i) {
      const MYSQL_FIELD &f = fields[i];
      ColumnDescription &c = columns.emplace_back();
      c.field = field_def_of(f);
      // A computed column has no original table or name.
      if (f.org_table_length > 0 && f.org_name_length > 0) {
        c.origin_table.assign(f.db, f.db_length).append(1, '.').append(f.org_table, f.org_table_length);
        c.origin_column.assign(f.org_name, f.org_name_length);
      }
    }
    mysql_free_result(meta);
    return columns;
  }

  bool alive() const override {
    const unsigned int e = mysql_errno(conn_);
    return !dead_ && e != CR_SERVER_GONE_ERROR && e != CR_SERVER_LOST;
  }

  std::vector<std::string> catalog_names() override { return first_column("show databases"); }
  std::vector<std::string> schema_names(const std::string &) override { return {}; }
  std::string current_schema() override { return {}; }
  std::string server_version() override { return mysql_get_server_info(conn_); }

 private:
  bool next_text_result(ResultHeader &header) {
    if (first_) {
      first_ = false;
    } else {
      warnings_ = mysql_warning_count(conn_);
      const int r = mysql_next_result(conn_);
      if (r < 0) {
        busy_ = false;
        report_warnings_if_last(true);
        return false;
      }
      if (r > 0) {
        Error e = conn_error(conn_);
        note_dead(e);
        busy_ = false;
        throw e;
      }
    }
    result_ = mysql_use_result(conn_);
    if (!result_) {
      if (mysql_field_count(conn_) != 0) {
        Error e = conn_error(conn_);
        note_dead(e);
        discard();
        throw e;
      }
      header.has_rows = false;
      const my_ulonglong n = mysql_affected_rows(conn_);
      header.rows_affected = n == static_cast<my_ulonglong>(-1) ? -1 : static_cast<std::int64_t>(n);
      warnings_ = mysql_warning_count(conn_);
      return true;
    }
    header_of(result_, header);
    return true;
  }

  bool next_stmt_result(ResultHeader &header) {
    if (first_) {
      first_ = false;
    } else {
      const int r = mysql_stmt_next_result(stmt_);
      if (r != 0) {
        if (r > 0) {
          Error e = stmt_error(stmt_);
          close_stmt();
          busy_ = false;
          throw e;
        }
        // A statement without rows (rows going into a table, batch after batch) stays
        // prepared for the same text to come again; the server holds no lock for it.
        if (mysql_stmt_field_count(stmt_) == 0) keep_stmt();
        close_stmt();
        busy_ = false;
        return false;
      }
    }
    MYSQL_RES *meta = mysql_stmt_result_metadata(stmt_);
    if (!meta) {
      header.has_rows = false;
      const my_ulonglong n = mysql_stmt_affected_rows(stmt_);
      header.rows_affected = n == static_cast<my_ulonglong>(-1) ? -1 : static_cast<std::int64_t>(n);
      return true;
    }
    header_of(meta, header);
    wire_columns(meta);
    mysql_free_result(meta);
    stmt_rows_ = true;
    return true;
  }

  void wire_columns(MYSQL_RES *meta) {
    const unsigned int n = mysql_num_fields(meta);
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
    stmt_wire_.clear();
    stmt_wire_.reserve(n);
    for (unsigned int i = 0; i < n; ++i) stmt_wire_.push_back({fields[i].type, fields[i].flags});
  }

  // Integers are bound as the numbers the binary protocol carries: bound as text, the
  // client library would print each one for the Dataset to parse it back. Everything
  // else is bound as text, which the library prints as the text protocol does.
  void fetch_stmt(Dataset &into, const CancelToken &) {
    if (!stmt_rows_) return;
    stmt_rows_ = false;
    const int ncols = into.field_count();
    const auto n = static_cast<std::size_t>(ncols);
    std::vector<MYSQL_BIND> binds(n);
    std::vector<BoundColumn> columns(n);
    for (std::size_t i = 0; i < n; ++i) {
      BoundColumn &col = columns[i];
      MYSQL_BIND &b = binds[i];
      std::memset(&b, 0, sizeof(MYSQL_BIND));
      b.length = &col.length;
      b.is_null = &col.null;
      b.error = &col.error;
      col.read = i < stmt_wire_.size() ? read_for(stmt_wire_[i], into, static_cast<int>(i)) : ColumnRead::Text;
      if (col.read == ColumnRead::Text) {
        col.text.assign(256, '\0');
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = col.text.data();
        b.buffer_length = col.text.size();
      } else {
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &col.number;
        b.buffer_length = sizeof col.number;
        b.is_unsigned = col.read == ColumnRead::Unsigned;
      }
    }
    if (n && mysql_stmt_bind_result(stmt_, binds.data())) throw stmt_error(stmt_);
    // Read off the wire in one go: fetching row by row, with each row converted before
    // the next is asked for, leaves the server waiting on the client for every packet.
    if (mysql_stmt_store_result(stmt_)) throw stmt_error(stmt_);
    const std::vector<bool> bits = bit_columns(into);
    for (;;) {
      const int rc = mysql_stmt_fetch(stmt_);
      if (rc == MYSQL_NO_DATA) break;
      if (rc == 1) throw stmt_error(stmt_);
      ScopeGuard rollback([&into] { into.rollback_row(); });
      for (std::size_t i = 0; i < n; ++i) {
        const int c = static_cast<int>(i);
        const BoundColumn &col = columns[i];
        if (col.null)
          into.append_null(c);
        else if (col.read != ColumnRead::Text)
          append_integer(into, c, col.number, col.read == ColumnRead::Unsigned);
        else if (col.length > col.text.size())
          append_long_text(into, c, col.length, bits);
        else
          append_value(into, c, col.text.data(), col.length, bits);
      }
      rollback.dismiss();
      into.commit_row();
    }
  }

  // A text value longer than its column's buffer, fetched again whole.
  void append_long_text(Dataset &into, int c, unsigned long length, const std::vector<bool> &bits) {
    std::string big(length, '\0');
    MYSQL_BIND one;
    std::memset(&one, 0, sizeof one);
    one.buffer_type = MYSQL_TYPE_STRING;
    one.buffer = big.data();
    one.buffer_length = big.size();
    unsigned long len = 0;
    one.length = &len;
    if (mysql_stmt_fetch_column(stmt_, &one, static_cast<unsigned int>(c), 0)) throw stmt_error(stmt_);
    append_value(into, c, big.data(), len, bits);
  }

  // How a column is read: as a number where the Dataset keeps it as one, or as text the
  // Dataset can make from the number exactly as the library would have printed it
  // (not zero-filled, which only the library's text knows the width of).
  static ColumnRead read_for(const WireColumn &wire, const Dataset &into, int c) {
    switch (wire.type) {
      case MYSQL_TYPE_TINY:
      case MYSQL_TYPE_SHORT:
      case MYSQL_TYPE_INT24:
      case MYSQL_TYPE_LONG:
      case MYSQL_TYPE_LONGLONG:
      case MYSQL_TYPE_YEAR: break;
      default: return ColumnRead::Text;
    }
    switch (into.storage(c)) {
      case StorageKind::Int32:
      case StorageKind::Int64:
      case StorageKind::Bool: break;
      case StorageKind::Text:
        if (wire.flags & ZEROFILL_FLAG) return ColumnRead::Text;
        break;
      default: return ColumnRead::Text;
    }
    return (wire.flags & UNSIGNED_FLAG) ? ColumnRead::Unsigned : ColumnRead::Signed;
  }

  static void append_integer(Dataset &into, int c, std::uint64_t raw, bool is_unsigned) {
    const auto value = static_cast<std::int64_t>(raw);
    switch (into.storage(c)) {
      case StorageKind::Int32:
      case StorageKind::Int64:
        // An unsigned value beyond the signed range keeps its bits, as its text would.
        into.append_int(c, value);
        return;
      case StorageKind::Bool:
        if (raw <= 1) {
          into.append_bool(c, raw != 0);
          return;
        }
        break;
      default: break;
    }
    // Text, and a boolean column holding another number: what the text would have read.
    char text[24];
    const auto end = is_unsigned ? std::to_chars(text, text + sizeof text, raw).ptr
                                 : std::to_chars(text, text + sizeof text, value).ptr;
    into.append_from_text(c, std::string_view(text, static_cast<std::size_t>(end - text)));
  }

  // Appends up to n rows of the text result: fewer at its end or at an error, which the
  // connection then holds. A row that fails raises its error with the row half-built.
  // Apart from fetch_some, so that the loop keeps its few values in registers.
  template <bool AnyBits>
  [[gnu::noinline]] std::int64_t append_rows(Dataset &into, std::int64_t n, const std::vector<bool> &bits) {
    MYSQL_RES *const result = result_;
    std::int64_t k = 0;
    for (; k < n; ++k) {
      MYSQL_ROW row = mysql_fetch_row(result);
      if (!row) break;
      const unsigned long *lengths = mysql_fetch_lengths(result);
      if constexpr (AnyBits) {
        for (int c = 0; c < into.field_count(); ++c) append_value(into, c, row[c], lengths[c], bits);
        into.commit_row();
      } else {
        into.append_row_from_texts(row, lengths);
      }
    }
    return k;
  }

  static std::vector<bool> bit_columns(const Dataset &into) {
    std::vector<bool> bits(static_cast<std::size_t>(into.field_count()));
    for (int c = 0; c < into.field_count(); ++c) bits[static_cast<std::size_t>(c)] = into.field(c).type_name == "BIT";
    return bits;
  }

  static void append_value(Dataset &into, int c, const char *v, unsigned long len, const std::vector<bool> &bits) {
    if (!v) {
      into.append_null(c);
      return;
    }
    if (bits[static_cast<std::size_t>(c)]) {
      // BIT values arrive as big-endian bytes.
      std::uint64_t x = 0;
      for (unsigned long i = 0; i < len; ++i) x = (x << 8) | static_cast<unsigned char>(v[i]);
      if (into.storage(c) == StorageKind::Bool)
        into.append_bool(c, x != 0);
      else if (into.storage(c) == StorageKind::Text)
        into.append_text(c, std::to_string(x));  // BIT(64): beyond the signed range
      else
        into.append_int(c, static_cast<std::int64_t>(x));
      return;
    }
    into.append_from_text(c, std::string_view(v, len));
  }

  static void header_of(MYSQL_RES *res, ResultHeader &header) {
    header.has_rows = true;
    header.rows_affected = -1;
    const unsigned int n = mysql_num_fields(res);
    MYSQL_FIELD *fields = mysql_fetch_fields(res);
    header.fields.reserve(n);
    for (unsigned int i = 0; i < n; ++i) header.fields.push_back(field_def_of(fields[i]));
  }

  static FieldDef field_def_of(const MYSQL_FIELD &f) {
    return mysql_field_def(std::string(f.name, f.name_length), f.type, f.flags, f.length, f.decimals, f.charsetnr);
  }

  // The session opens with multi-statements on; the option is sent only when it changes.
  void allow_many_statements(bool aMany) {
    if (aMany == many_statements_) return;
    if (mysql_set_server_option(conn_, aMany ? MYSQL_OPTION_MULTI_STATEMENTS_ON : MYSQL_OPTION_MULTI_STATEMENTS_OFF))
      throw conn_error(conn_);
    many_statements_ = aMany;
  }

  // Warnings of the last statement of a text become notices; they can only be asked
  // for once no result of the text is pending.
  void report_warnings_if_last(bool last) {
    if (!last || warnings_ == 0 || !context_.notices) return;
    warnings_ = 0;
    const char *sql = "SHOW WARNINGS";
    if (mysql_real_query(conn_, sql, std::strlen(sql))) return;
    MYSQL_RES *res = mysql_store_result(conn_);
    if (!res) return;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
      if (mysql_num_fields(res) < 3) break;
      context_.notices(std::string(row[0] ? row[0] : "") + ": " + (row[2] ? row[2] : "") + " (" +
                       (row[1] ? row[1] : "") + ")");
    }
    mysql_free_result(res);
  }

  void note_dead(const Error &e) {
    if (e.error_code() == CR_SERVER_GONE_ERROR || e.error_code() == CR_SERVER_LOST ||
        e.error_code() == kErrorServerSilent)
      dead_ = true;
  }

  void free_result() {
    if (result_) {
      // Read unread rows off the wire first: the end packet carries the warning count.
      while (mysql_errno(conn_) == 0 && mysql_fetch_row(result_)) {
      }
      mysql_free_result(result_);
      result_ = nullptr;
    }
  }

  void close_stmt() {
    if (stmt_) {
      mysql_stmt_close(stmt_);
      stmt_ = nullptr;
    }
    stmt_rows_ = false;
  }

  // Keeps stmt_ in place of the kept statement that ran longest ago.
  void keep_stmt() {
    Kept *slot = &kept_[0];
    for (Kept &k : kept_)
      if (!k.stmt || k.used < slot->used) slot = &k;
    if (slot->stmt) mysql_stmt_close(slot->stmt);
    slot->stmt = stmt_;
    slot->sql = std::move(stmt_sql_);
    slot->used = ++kept_clock_;
    stmt_ = nullptr;
  }

  void close_kept() {
    for (Kept &k : kept_) {
      if (k.stmt) mysql_stmt_close(k.stmt);
      k.stmt = nullptr;
      k.sql.clear();
    }
  }

  MYSQL *conn_;
  SessionContext context_;
  CancelsInFlight cancels_;  // KILL QUERY requests of this session on their way
  MYSQL_RES *result_ = nullptr;
  MYSQL_STMT *stmt_ = nullptr;
  std::string stmt_sql_;
  // The last statements without rows, still prepared: a table filled in batches runs
  // a statement for a full batch and one for the rows left before a commit.
  struct Kept {
    MYSQL_STMT *stmt = nullptr;
    std::string sql;
    std::uint64_t used = 0;
  };
  std::array<Kept, 2> kept_;
  std::uint64_t kept_clock_ = 0;
  bool stmt_rows_ = false;
  std::vector<WireColumn> stmt_wire_;  // the current statement result's columns
  bool first_ = false;
  bool busy_ = false;
  bool dead_ = false;
  bool many_statements_ = true;  // the server takes several statements in one text
  unsigned int warnings_ = 0;
};

class MyDriver final : public Driver {
 public:
  std::string id() const override { return "MySQL"; }
  std::string description() const override { return "MySQL / MariaDB"; }
  int rdbms_kind() const override { return 4; }
  MarkerSyntax marker_syntax() const override {
    MarkerSyntax s;
    s.style = ParamStyle::Question;
    s.backslash_escapes = true;
    s.hash_comments = true;
    s.backquotes = true;
    return s;
  }

  std::unique_ptr<Session> connect(const Params &params, const SessionContext &context) const override {
    init_library();
    auto target = std::make_shared<KillTarget>();
    target->assign_address(params.value("Server"), params.int_value("Port", 0));
    target->user = params.value("User_Name");
    target->password = params.value("Password");
    const std::string database = params.value("Database");

    MYSQL *conn = mysql_init(nullptr);
    if (!conn) throw Error::make(kErrorConnect, "Out of memory", ErrorKind::Other);
    unsigned int timeout = static_cast<unsigned int>(params.int_value("LoginTimeout", kDefaultLoginTimeout));
    mysql_options(conn, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // The library's read timeout is an idle limit per read, as ReadTimeout asks.
    if (const int read_timeout = params.int_value("ReadTimeout", 0); read_timeout > 0) {
      const auto seconds = static_cast<unsigned int>(read_timeout);
      mysql_options(conn, MYSQL_OPT_READ_TIMEOUT, &seconds);
      mysql_options(conn, MYSQL_OPT_WRITE_TIMEOUT, &seconds);
    }
    mysql_options(conn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    my_bool no = 0;
    mysql_options(conn, MYSQL_OPT_LOCAL_INFILE, &no);
    target->apply_protocol(conn);
    const unsigned long flags = CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;
    if (!mysql_real_connect(conn, target->host.c_str(), target->user.c_str(), target->password.c_str(),
                            database.empty() ? nullptr : database.c_str(), target->port, target->socket_or_null(),
                            flags)) {
      ErrorRecord r = mysql_error_record(mysql_errno(conn), mysql_error(conn), mysql_sqlstate(conn));
      // Client-side failures (2000 and up): no server answered.
      if (r.kind == ErrorKind::Other && r.error_code >= 2000) r.kind = ErrorKind::ServerGone;
      mysql_close(conn);
      throw Error(std::move(r));
    }
    target->thread_id = mysql_thread_id(conn);
    return std::make_unique<MySession>(conn, target, context);
  }
};

}  // namespace

// The plain column types: name, type, and type when unsigned.
struct MySqlType {
  int type;
  const char *name;
  FieldType data_type;
  FieldType unsigned_type;
};
constexpr MySqlType kMySqlTypes[] = {
    {MYSQL_TYPE_TINY, "TINYINT", FieldType::ftShortint, FieldType::ftByte},
    {MYSQL_TYPE_SHORT, "SMALLINT", FieldType::ftSmallint, FieldType::ftWord},
    {MYSQL_TYPE_INT24, "MEDIUMINT", FieldType::ftInteger, FieldType::ftInteger},
    {MYSQL_TYPE_LONG, "INT", FieldType::ftInteger, FieldType::ftLongWord},
    // Beyond the signed range: an unsigned value stays exact as a decimal.
    {MYSQL_TYPE_LONGLONG, "BIGINT", FieldType::ftLargeint, FieldType::ftFMTBcd},
    {MYSQL_TYPE_YEAR, "YEAR", FieldType::ftSmallint, FieldType::ftSmallint},
    {MYSQL_TYPE_FLOAT, "FLOAT", FieldType::ftSingle, FieldType::ftSingle},
    {MYSQL_TYPE_DOUBLE, "DOUBLE", FieldType::ftFloat, FieldType::ftFloat},
    {MYSQL_TYPE_DECIMAL, "DECIMAL", FieldType::ftFMTBcd, FieldType::ftFMTBcd},
    {MYSQL_TYPE_NEWDECIMAL, "DECIMAL", FieldType::ftFMTBcd, FieldType::ftFMTBcd},
    {MYSQL_TYPE_DATE, "DATE", FieldType::ftDate, FieldType::ftDate},
    {MYSQL_TYPE_NEWDATE, "DATE", FieldType::ftDate, FieldType::ftDate},
    {MYSQL_TYPE_TIME, "TIME", FieldType::ftTime, FieldType::ftTime},
    {MYSQL_TYPE_TIME2, "TIME", FieldType::ftTime, FieldType::ftTime},
    {MYSQL_TYPE_DATETIME, "DATETIME", FieldType::ftTimeStamp, FieldType::ftTimeStamp},
    {MYSQL_TYPE_DATETIME2, "DATETIME", FieldType::ftTimeStamp, FieldType::ftTimeStamp},
    {MYSQL_TYPE_TIMESTAMP, "TIMESTAMP", FieldType::ftTimeStamp, FieldType::ftTimeStamp},
    {MYSQL_TYPE_TIMESTAMP2, "TIMESTAMP", FieldType::ftTimeStamp, FieldType::ftTimeStamp},
    {MYSQL_TYPE_BIT, "BIT", FieldType::ftLargeint, FieldType::ftLargeint},
    {MYSQL_TYPE_JSON, "JSON", FieldType::ftWideMemo, FieldType::ftWideMemo},
    {MYSQL_TYPE_GEOMETRY, "GEOMETRY", FieldType::ftBlob, FieldType::ftBlob},
};

FieldDef mysql_field_def(const std::string &name, int type, unsigned int flags, unsigned long length,
                         unsigned int decimals, unsigned int charsetnr) {
  FieldDef f;
  f.name = name;
  f.required = (flags & NOT_NULL_FLAG) != 0;
  const bool is_unsigned = (flags & UNSIGNED_FLAG) != 0;
  const bool binary = charsetnr == kBinaryCharset;
  // Lengths of character columns are in bytes of the utf8mb4 connection character set.
  const int chars = static_cast<int>(length / 4);
  f.type_name = "NULL";
  f.data_type = FieldType::ftWideString;
  for (const MySqlType &t : kMySqlTypes)
    if (t.type == type) {
      f.type_name = t.name;
      f.data_type = is_unsigned ? t.unsigned_type : t.data_type;
    }
  switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_BIT:
      if (length == 1) f.data_type = FieldType::ftBoolean;
      // A 64-bit BIT with its top bit set is no signed integer: an exact decimal, as
      // BIGINT UNSIGNED.
      if (type == MYSQL_TYPE_BIT && length > 63) {
        f.data_type = FieldType::ftFMTBcd;
        f.precision = 20;
      }
      break;
    case MYSQL_TYPE_LONGLONG:
      if (is_unsigned) f.precision = 20;
      break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      f.scale = static_cast<int>(decimals);
      f.precision = static_cast<int>(length) - (decimals > 0 ? 1 : 0) - (is_unsigned ? 0 : 1);
      if (f.precision < f.scale) f.precision = f.scale;
      break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
      f.type_name = binary ? "BLOB" : "TEXT";
      f.data_type = binary ? FieldType::ftBlob : FieldType::ftWideMemo;
      break;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
      if (binary) {
        f.type_name = type == MYSQL_TYPE_STRING ? "BINARY" : "VARBINARY";
        f.data_type = FieldType::ftBlob;
        f.size = static_cast<int>(length);
      } else {
        f.type_name = (flags & ENUM_FLAG) ? "ENUM" : (flags & SET_FLAG) ? "SET" : type == MYSQL_TYPE_STRING ? "CHAR" : "VARCHAR";
        f.data_type = FieldType::ftWideString;
        f.size = chars;
      }
      break;
    default:
      break;
  }
  return f;
}

bool mariadb_at_least(std::string_view version, int want_major, int want_minor) {
  if (version.find("MariaDB") == std::string_view::npos) return false;
  // Old clients were shown the version behind a "5.5.5-" that kept them working.
  if (version.starts_with("5.5.5-")) version.remove_prefix(6);
  int parts[2] = {0, 0};
  const char *at = version.data(), *end = version.data() + version.size();
  for (int &part : parts) {
    const auto [next, error] = std::from_chars(at, end, part);
    if (error != std::errc()) return false;
    at = next < end && *next == '.' ? next + 1 : next;
  }
  return parts[0] > want_major || (parts[0] == want_major && parts[1] >= want_minor);
}

ErrorRecord mysql_error_record(unsigned int number, const std::string &message, const std::string &sqlstate) {
  ErrorRecord r;
  r.error_code = static_cast<int>(number);
  r.message = message.empty() ? std::string("Unknown MySQL error") : message;
  r.sqlstate = sqlstate == "00000" ? std::string() : sqlstate;
  switch (number) {
    case ER_DUP_ENTRY:
    case ER_DUP_KEY:
      r.kind = ErrorKind::UniqueKeyViolated;
      r.object_name = last_quoted(message);
      break;
    case ER_ROW_IS_REFERENCED:
    case ER_NO_REFERENCED_ROW:
    case ER_ROW_IS_REFERENCED_2:
    case ER_NO_REFERENCED_ROW_2:
      r.kind = ErrorKind::ForeignKeyViolated;
      r.object_name = between(message, '`', '`', message.find("CONSTRAINT"));
      break;
    case ER_NO_SUCH_TABLE:
    case ER_BAD_TABLE_ERROR:
    case ER_BAD_DB_ERROR:
    case ER_SP_DOES_NOT_EXIST:
    case ER_UNKNOWN_TABLE:
      r.kind = ErrorKind::ObjectNotExists;
      r.object_name = between(message, '\'', '\'');
      break;
    case ER_ACCESS_DENIED_ERROR:
      r.kind = ErrorKind::UserPasswordInvalid;
      break;
    case ER_DBACCESS_DENIED_ERROR:
      // A database the user may not use, or one that does not exist: the server
      // does not say which. The login itself was fine.
      r.kind = ErrorKind::Other;
      r.object_name = last_quoted(message);
      break;
    case ER_MUST_CHANGE_PASSWORD:
    case ER_MUST_CHANGE_PASSWORD_LOGIN:
      r.kind = ErrorKind::UserPasswordExpired;
      break;
    case ER_QUERY_INTERRUPTED:
    case ER_STATEMENT_TIMEOUT:
      r.kind = ErrorKind::CommandAborted;
      break;
    case ER_LOCK_WAIT_TIMEOUT:
    case ER_LOCK_DEADLOCK:
      r.kind = ErrorKind::RecordLocked;
      break;
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_CONN_HOST_ERROR:
    case CR_CONNECTION_ERROR:
    case CR_UNKNOWN_HOST:
      r.kind = ErrorKind::ServerGone;
      break;
    case ER_BAD_FIELD_ERROR:
      r.kind = ErrorKind::Other;
      r.object_name = between(message, '\'', '\'');
      break;
    default:
      r.kind = error_kind_from_sqlstate(r.sqlstate);
      break;
  }
  return r;
}

std::shared_ptr<const Driver> make_mysql_driver() { return std::make_shared<MyDriver>(); }

}  // namespace dbc
