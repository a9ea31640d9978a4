#include "dbclient/dbc.driver.pg.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <poll.h>
#include <sys/socket.h>

namespace dbc {

namespace {

// Type oids of the built-in types (pg_type.dat).
enum : Oid {
  kBool = 16,
  kBytea = 17,
  kChar = 18,
  kName = 19,
  kInt8 = 20,
  kInt2 = 21,
  kInt4 = 23,
  kText = 25,
  kOid = 26,
  kXid = 28,
  kCid = 29,
  kJson = 114,
  kXml = 142,
  kFloat4 = 700,
  kFloat8 = 701,
  kMoney = 790,
  kBpchar = 1042,
  kVarchar = 1043,
  kDate = 1082,
  kTime = 1083,
  kTimestamp = 1114,
  kTimestamptz = 1184,
  kInterval = 1186,
  kTimetz = 1266,
  kNumeric = 1700,
  kUuid = 2950,
  kJsonb = 3802,
};

constexpr int kCancelCheckRows = 256;

std::string trim_message(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string field_of(const PGresult *res, int code) {
  const char *v = PQresultErrorField(res, code);
  return v ? std::string(v) : std::string();
}

// The first "quoted" name of a message (relation "x" does not exist).
std::string quoted_name(const std::string &message) {
  const auto a = message.find('"');
  if (a == std::string::npos) return {};
  const auto b = message.find('"', a + 1);
  if (b == std::string::npos) return {};
  return message.substr(a + 1, b - a - 1);
}

Error error_from_result(const PGresult *res, PGconn *conn) {
  ErrorRecord r;
  r.sqlstate = field_of(res, PG_DIAG_SQLSTATE);
  std::string primary = field_of(res, PG_DIAG_MESSAGE_PRIMARY);
  if (primary.empty()) primary = trim_message(res ? PQresultErrorMessage(res) : PQerrorMessage(conn));
  if (primary.empty() && conn) primary = trim_message(PQerrorMessage(conn));
  if (primary.empty()) primary = "Unknown PostgreSQL error";
  std::string severity = field_of(res, PG_DIAG_SEVERITY);
  std::string message = severity.empty() ? primary : severity + ": " + primary;
  const std::string detail = field_of(res, PG_DIAG_MESSAGE_DETAIL);
  const std::string hint = field_of(res, PG_DIAG_MESSAGE_HINT);
  if (!detail.empty()) message += "\nDETAIL: " + detail;
  if (!hint.empty()) message += "\nHINT: " + hint;
  r.message = message;
  r.kind = error_kind_from_sqlstate(r.sqlstate);
  const std::string position = field_of(res, PG_DIAG_STATEMENT_POSITION);
  if (!position.empty()) r.offset = std::atoi(position.c_str());
  r.object_name = field_of(res, PG_DIAG_CONSTRAINT_NAME);
  if (r.object_name.empty()) r.object_name = field_of(res, PG_DIAG_TABLE_NAME);
  if (r.object_name.empty()) r.object_name = field_of(res, PG_DIAG_COLUMN_NAME);
  if (r.object_name.empty()) r.object_name = field_of(res, PG_DIAG_DATATYPE_NAME);
  if (r.object_name.empty() && r.kind == ErrorKind::ObjectNotExists) r.object_name = quoted_name(primary);
  if (r.sqlstate.empty() && conn && PQstatus(conn) != CONNECTION_OK) r.kind = ErrorKind::ServerGone;
  return Error(std::move(r));
}

Error connect_error(PGconn *conn) {
  ErrorRecord r;
  r.error_code = kErrorConnect;
  std::string m = trim_message(conn ? PQerrorMessage(conn) : "out of memory");
  if (m.empty()) m = "Cannot connect to the PostgreSQL server";
  r.message = m;
  if (m.find("password authentication failed") != std::string::npos ||
      m.find("no password supplied") != std::string::npos ||
      m.find("authentication failed") != std::string::npos) {
    r.kind = ErrorKind::UserPasswordInvalid;
    r.sqlstate = "28P01";
  } else if (m.find("database \"") != std::string::npos && m.find("does not exist") != std::string::npos) {
    r.kind = ErrorKind::ObjectNotExists;
    r.sqlstate = "3D000";
    r.object_name = quoted_name(m.substr(m.find("database \"")));
  } else {
    r.kind = ErrorKind::ServerGone;
    r.sqlstate = "08001";
  }
  return Error(std::move(r));
}

// The byte of every pair of hex digits, indexed by the pair's two characters (first in
// the low byte); 0x100 marks a pair that is not hex. One lookup per decoded byte.
const std::uint16_t *hex_pairs() {
  static const std::vector<std::uint16_t> table = [] {
    std::vector<std::uint16_t> t(65536, 0x100);
    auto value = [](int c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b)
        if (value(a) >= 0 && value(b) >= 0) t[static_cast<std::size_t>(a | (b << 8))] = static_cast<std::uint16_t>(value(a) << 4 | value(b));
    return t;
  }();
  return table.data();
}

// Decodes hex pairs into out; returns the bytes written (fewer at a non-hex character).
std::size_t decode_hex(const char *in, std::size_t pairs, char *out) {
  const std::uint16_t *table = hex_pairs();
  const auto *p = reinterpret_cast<const unsigned char *>(in);
  unsigned bad = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::uint16_t v = table[p[2 * i] | (p[2 * i + 1] << 8)];
    bad |= v;
    out[i] = static_cast<char>(v);
  }
  if (!(bad & 0x100)) return pairs;
  std::size_t i = 0;
  while (!(table[p[2 * i] | (p[2 * i + 1] << 8)] & 0x100)) ++i;
  return i;
}

class PgSession final : public Session {
 public:
  using Keywords = std::vector<std::pair<std::string, std::string>>;

  // aReadTimeout: seconds the server may send nothing before a read gives up (0: no limit);
  // aServer names the server in that error.
  PgSession(PGconn *conn, Keywords keywords, const SessionContext &context, int aReadTimeout = 0,
            std::string aServer = {})
      : conn_(conn),
        keywords_(std::move(keywords)),
        context_(context),
        read_timeout_(aReadTimeout),
        server_(std::move(aServer)) {
    PQsetNoticeReceiver(conn_, &PgSession::notice_receiver, this);
    std::shared_ptr<PGcancel> cancel(PQgetCancel(conn_), [](PGcancel *c) {
      if (c) PQfreeCancel(c);
    });
    if (context_.cancel && cancel) {
      context_.cancel->set_canceller([cancel, cancels = cancels_]() {
        // PQcancel opens a connection of its own: off the caller's thread, so a Stop
        // button never hangs on an unreachable server.
        cancels.send([cancel]() {
          char err[256];
          PQcancel(cancel.get(), err, sizeof err);
        });
      });
    }
    // The socket stays open until PQfinish, which comes after the breaker is reset.
    if (context_.cancel && PQsocket(conn_) >= 0)
      context_.cancel->set_link_breaker([fd = PQsocket(conn_)]() { ::shutdown(fd, SHUT_RDWR); });
  }

  ~PgSession() override {
    if (context_.cancel) {
      context_.cancel->set_canceller(nullptr);
      context_.cancel->set_link_breaker(nullptr);
    }
    clear_pending();
    PQfinish(conn_);
  }

  void execute(const std::string &sql, const std::vector<const Param *> &params) override {
    send(sql, params, !params.empty());
  }

  // The extended protocol takes exactly one statement: the server refuses a text with
  // a second one ("cannot insert multiple commands into a prepared statement") before
  // running any of it.
  void execute_one(const std::string &sql, const std::vector<const Param *> &params) override {
    send(sql, params, true);
  }

  // The simple protocol runs every statement of the text; the extended one exactly one.
  void send(const std::string &sql, const std::vector<const Param *> &params, bool extended) {
    cancels_.settle(CancelToken::kClientCloseAfter);
    discard();
    int ok;
    if (!extended) {
      ok = PQsendQuery(conn_, sql.c_str());
    } else {
      std::vector<const char *> values(params.size());
      std::vector<int> lengths(params.size());
      std::vector<int> formats(params.size());
      for (std::size_t i = 0; i < params.size(); ++i) {
        const Param *p = params[i];
        if (!p || p->is_null()) {
          values[i] = nullptr;
          continue;
        }
        values[i] = p->value->data();
        lengths[i] = static_cast<int>(p->value->size());
        const StorageKind kind = storage_kind_for(p->data_type);
        formats[i] = kind == StorageKind::Bytes ? 1 : 0;
      }
      ok = PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                             lengths.data(), formats.data(), 0);
    }
    if (!ok) throw error_from_result(nullptr, conn_);
    busy_ = true;
    PQsetSingleRowMode(conn_);
  }

  bool next_result(ResultHeader &header) override {
    header = ResultHeader();
    if (in_rows_) skip_rows();
    for (;;) {
      PGresult *res = pending_ ? pending_ : (busy_ ? get_result() : nullptr);
      pending_ = nullptr;
      if (!res) {
        busy_ = false;
        return false;
      }
      switch (PQresultStatus(res)) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK:
          header_of(res, header);
          pending_ = res;  // the first row (or the end of an empty row set) is read by fetch_all
          in_rows_ = true;
          return true;
        case PGRES_COMMAND_OK: {
          header.has_rows = false;
          const char *n = PQcmdTuples(res);
          header.rows_affected = (n && *n) ? std::atoll(n) : 0;
          PQclear(res);
          return true;
        }
        case PGRES_EMPTY_QUERY:
          header.has_rows = false;
          header.rows_affected = -1;
          PQclear(res);
          return true;
        case PGRES_COPY_IN:
        case PGRES_COPY_OUT:
        case PGRES_COPY_BOTH: {
          PQclear(res);
          end_copy();
          drain();
          throw Error::make(kErrorUsage, "COPY from or to the client is not supported here", ErrorKind::Other);
        }
        case PGRES_NONFATAL_ERROR:
          PQclear(res);
          continue;
        default: {
          Error e = error_from_result(res, conn_);
          PQclear(res);
          drain();
          throw e;
        }
      }
    }
  }

  void fetch_all(Dataset &into, const CancelToken &cancel) override { fetch_some(into, -1, cancel); }

  // Single-row mode hands the rows over one by one, so a step ends after any row.
  bool fetch_some(Dataset &into, std::int64_t max_rows, const CancelToken &cancel) override {
    if (!in_rows_) return false;
    std::int64_t taken = 0;
    const int ncols = into.field_count();
    std::vector<bool> bytea(static_cast<std::size_t>(ncols));
    for (int c = 0; c < ncols; ++c) bytea[static_cast<std::size_t>(c)] = into.field(c).type_name == "bytea";
    // Rows without bytea go to the result whole, as the server's texts; bytea is decoded
    // value by value.
    const bool whole_rows = std::find(bytea.begin(), bytea.end(), true) == bytea.end();
    RowTexts texts;
    if (whole_rows) texts.resize(ncols);
    bool aborting = false;
    int countdown = kCancelCheckRows;
    for (;;) {
      PGresult *res = pending_ ? pending_ : get_result();
      pending_ = nullptr;
      if (!res) {
        in_rows_ = false;
        busy_ = false;
        break;
      }
      const ExecStatusType st = PQresultStatus(res);
      if (st == PGRES_SINGLE_TUPLE || st == PGRES_TUPLES_OK) {
        if (!aborting) {
          const int rows = PQntuples(res);
          for (int r = 0; r < rows; ++r) {
            try {
              if (whole_rows)
                texts.append(into, res, r);
              else
                append_row(into, res, r, ncols, bytea);
            } catch (...) {
              into.rollback_row();
              PQclear(res);
              in_rows_ = false;
              drain();
              throw;
            }
          }
          taken += rows;
          if (--countdown == 0) {
            countdown = kCancelCheckRows;
            if (cancel.aborted()) aborting = true;  // keep reading until the server's cancel error
          }
        }
        PQclear(res);
        if (st == PGRES_TUPLES_OK) {
          in_rows_ = false;
          break;
        }
        if (!aborting && max_rows > 0 && taken >= max_rows) return true;
        continue;
      }
      in_rows_ = false;
      Error e = error_from_result(res, conn_);
      PQclear(res);
      drain();
      throw e;
    }
    if (aborting) throw Error::make(kErrorAborted, "Command aborted", ErrorKind::CommandAborted);
    return false;
  }

  void discard() override {
    in_rows_ = false;
    clear_pending();
    drain();
  }

  bool can_describe() const override { return true; }

  // The text becomes the unnamed prepared statement, which the server keeps only until
  // the next statement with parameters replaces it; a text of two statements cannot be
  // prepared.
  std::vector<ColumnDescription> describe(const std::string &sql) override {
    cancels_.settle(CancelToken::kClientCloseAfter);
    discard();
    if (!PQsendPrepare(conn_, "", sql.c_str(), 0, nullptr)) throw error_from_result(nullptr, conn_);
    busy_ = true;
    only_result();
    if (!PQsendDescribePrepared(conn_, "")) throw error_from_result(nullptr, conn_);
    busy_ = true;
    const auto res = only_result();
    std::vector<ColumnDescription> columns(static_cast<std::size_t>(PQnfields(res.get())));
    for (int i = 0; i < PQnfields(res.get()); ++i) {
      ColumnDescription &c = columns[static_cast<std::size_t>(i)];
      c.field = pg_field_def(PQfname(res.get(), i), PQftype(res.get(), i), PQfmod(res.get(), i));
      // A computed column comes from no table.
      if (const Oid table = PQftable(res.get(), i); table != InvalidOid) {
        c.origin_table = std::to_string(table);
        c.origin_column = std::to_string(PQftablecol(res.get(), i));
      }
    }
    return columns;
  }

  bool can_copy_in() const override { return true; }

  void copy_in_begin(const std::string &sql) override {
    cancels_.settle(CancelToken::kClientCloseAfter);
    discard();
    if (!PQsendQuery(conn_, sql.c_str())) throw error_from_result(nullptr, conn_);
    busy_ = true;
    PGresult *res = get_result();
    if (!res) {
      busy_ = false;
      throw Error::make(kErrorUsage, "The statement started no copy", ErrorKind::Other);
    }
    const ExecStatusType st = PQresultStatus(res);
    if (st == PGRES_COPY_IN) {
      PQclear(res);
      return;
    }
    Error e = st == PGRES_FATAL_ERROR ? error_from_result(res, conn_)
                                      : Error::make(kErrorUsage, "The statement started no copy from the client",
                                                    ErrorKind::Other);
    PQclear(res);
    drain();
    throw e;
  }

  void copy_in_data(std::string_view data) override {
    // The server keeps reading (and dropping) the data after an error of its own, which
    // copy_in_end reports; only a broken link fails here.
    if (PQputCopyData(conn_, data.data(), static_cast<int>(data.size())) != 1) throw error_from_result(nullptr, conn_);
  }

  std::int64_t copy_in_end(const char *failure) override {
    if (PQputCopyEnd(conn_, failure) != 1) {
      Error e = error_from_result(nullptr, conn_);
      drain();
      throw e;
    }
    std::int64_t rows = 0;
    std::optional<Error> error;
    while (PGresult *res = get_result()) {
      const ExecStatusType st = PQresultStatus(res);
      if (st == PGRES_COMMAND_OK) {
        const char *n = PQcmdTuples(res);
        rows = n && *n ? std::atoll(n) : 0;
      } else if (!error && st != PGRES_NONFATAL_ERROR) {
        error = error_from_result(res, conn_);
        // "COPY t, line 3, column n: ..." names the line of the data that failed.
        const std::string context = field_of(res, PG_DIAG_CONTEXT);
        const auto at = context.find(", line ");
        if (at != std::string::npos && !error->records().empty())
          error->records().front().row = std::atoi(context.c_str() + at + 7);
      }
      PQclear(res);
      if (PQstatus(conn_) != CONNECTION_OK) break;
    }
    busy_ = false;
    if (error) throw *error;
    return rows;
  }

  bool alive() const override { return !silent_ && PQstatus(conn_) == CONNECTION_OK; }

  std::vector<std::string> catalog_names() override {
    return first_column(
        "select datname from pg_catalog.pg_database where datallowconn and not datistemplate order by datname");
  }

  std::vector<std::string> schema_names(const std::string &catalog) override {
    // Temporary and toast schemas are noise.
    static const char *const kSql =
        "select nspname from pg_catalog.pg_namespace where nspname not like 'pg\\_temp\\_%' and "
        "nspname not like 'pg\\_toast%' order by nspname";
    const char *current = PQdb(conn_);
    if (catalog.empty() || (current && catalog == current)) return first_column(kSql);
    // A server's other databases can only be read through a connection of their own.
    Keywords kw = keywords_;
    bool replaced = false;
    for (auto &[k, v] : kw) {
      if (k == "dbname") {
        v = catalog;
        replaced = true;
      }
    }
    if (!replaced) kw.emplace_back("dbname", catalog);
    PGconn *other = open_conn(kw);
    // A session of its own, so the read has this one's limit on a silent server; it
    // takes no part in this session's cancelling.
    SessionContext side_context = context_;
    side_context.cancel = nullptr;
    PgSession side(other, std::move(kw), side_context, read_timeout_, server_);
    return side.first_column(kSql);
  }

  // An open connection, or the connect error.
  static PGconn *open_conn(const Keywords &kv) {
    std::vector<const char *> keys, values;
    for (const auto &[k, v] : kv) {
      keys.push_back(k.c_str());
      values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: a database name is only ever a name, never a connection string.
    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
      Error e = connect_error(conn);
      if (conn) PQfinish(conn);
      throw e;
    }
    return conn;
  }

  std::string current_schema() override {
    auto v = first_column("select coalesce(current_schema(), '')");
    return v.empty() ? std::string() : v.front();
  }

  std::string server_version() override {
    const char *v = PQparameterStatus(conn_, "server_version");
    return v ? v : "";
  }

 private:
  static void notice_receiver(void *arg, const PGresult *res) {
    auto *self = static_cast<PgSession *>(arg);
    if (!self->context_.notices) return;
    std::string primary = field_of(res, PG_DIAG_MESSAGE_PRIMARY);
    if (primary.empty()) primary = trim_message(PQresultErrorMessage(res));
    const std::string severity = field_of(res, PG_DIAG_SEVERITY);
    self->context_.notices(severity.empty() ? primary : severity + ": " + primary);
  }

  static void header_of(const PGresult *res, ResultHeader &header) {
    header.has_rows = true;
    header.rows_affected = -1;
    const int n = PQnfields(res);
    header.fields.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) header.fields.push_back(pg_field_def(PQfname(res, i), PQftype(res, i), PQfmod(res, i)));
  }

  // The result of a command that gives one (a prepare, a describe), read to its end;
  // raises the server's error.
  std::unique_ptr<PGresult, void (*)(PGresult *)> only_result() {
    std::unique_ptr<PGresult, void (*)(PGresult *)> kept(nullptr, &PQclear);
    std::optional<Error> error;
    while (PGresult *res = get_result()) {
      const ExecStatusType st = PQresultStatus(res);
      if (st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE) {
        if (!error) error = error_from_result(res, conn_);
        PQclear(res);
      } else if (!kept && st != PGRES_NONFATAL_ERROR) {
        kept.reset(res);
      } else {
        PQclear(res);
      }
      if (PQstatus(conn_) != CONNECTION_OK) break;
    }
    busy_ = false;
    if (!error && !kept) error = error_from_result(nullptr, conn_);
    if (error) throw *error;
    return kept;
  }

  // A row without bytea values goes to the dataset whole, read as the server's texts.
  struct RowTexts {
    std::vector<const char *> values;
    std::vector<unsigned long> lengths;
    void resize(int n) {
      values.resize(static_cast<std::size_t>(n));
      lengths.resize(static_cast<std::size_t>(n));
    }
    void append(Dataset &into, const PGresult *res, int r) {
      for (std::size_t c = 0; c < values.size(); ++c) {
        const int i = static_cast<int>(c);
        // Only an empty text can be a null.
        const int len = PQgetlength(res, r, i);
        values[c] = len == 0 && PQgetisnull(res, r, i) ? nullptr : PQgetvalue(res, r, i);
        lengths[c] = static_cast<unsigned long>(len);
      }
      into.append_row_from_texts(values.data(), lengths.data());
    }
  };

  static void append_row(Dataset &into, const PGresult *res, int r, int ncols, const std::vector<bool> &bytea) {
    for (int c = 0; c < ncols; ++c) {
      if (PQgetisnull(res, r, c)) {
        into.append_null(c);
        continue;
      }
      const char *v = PQgetvalue(res, r, c);
      const int len = PQgetlength(res, r, c);
      if (bytea[static_cast<std::size_t>(c)]) {
        append_bytea(into, c, v, len);
      } else {
        into.append_from_text(c, std::string_view(v, static_cast<std::size_t>(len)));
      }
    }
    into.commit_row();
  }

  // bytea arrives as "\\x" and hex pairs: decoded straight into the dataset's store.
  static void append_bytea(Dataset &into, int c, const char *v, int len) {
    if (len >= 2 && v[0] == '\\' && v[1] == 'x') {
      const auto pairs = static_cast<std::size_t>(len - 2) / 2;
      char *out = into.append_text_space(c, pairs);
      const std::size_t got = decode_hex(v + 2, pairs, out);
      if (got != pairs) into.shrink_last_text(c, got);
      return;
    }
    std::size_t n = 0;
    unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &n);
    if (!raw) throw Error::make(kErrorUsage, "Out of memory decoding a bytea value", ErrorKind::Other);
    into.append_text(c, std::string_view(reinterpret_cast<const char *>(raw), n));
    PQfreemem(raw);
  }

  void skip_rows() {
    for (;;) {
      PGresult *res = pending_ ? pending_ : get_result();
      pending_ = nullptr;
      if (!res) {
        busy_ = false;
        break;
      }
      const ExecStatusType st = PQresultStatus(res);
      if (st == PGRES_SINGLE_TUPLE) {
        PQclear(res);
        continue;
      }
      if (st == PGRES_TUPLES_OK) {
        PQclear(res);
        break;
      }
      pending_ = res;  // an error ends the row set; next_result reports it
      break;
    }
    in_rows_ = false;
  }

  // The next result, waiting at most the read timeout for each piece of input.
  PGresult *get_result() {
    if (read_timeout_ > 0) await_input();
    return PQgetResult(conn_);
  }

  // Reads input until a whole result is there. libpq's own wait has no limit, so the
  // socket is polled here; any byte that arrives starts the wait afresh.
  void await_input() {
    if (silent_) throw server_silent_error(server_, read_timeout_);
    const int fd = PQsocket(conn_);
    if (fd < 0) return;
    using Clock = std::chrono::steady_clock;
    const std::chrono::seconds limit(read_timeout_);
    Clock::time_point deadline = Clock::now() + limit;
    while (PQisBusy(conn_)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        // Whatever the server still sends belongs to a command nobody waits for: the
        // session is given up, and nothing of it is read again.
        silent_ = true;
        busy_ = false;
        in_rows_ = false;
        clear_pending();
        throw server_silent_error(server_, read_timeout_);
      }
      pollfd waiting{fd, POLLIN, 0};
      const int ready = ::poll(&waiting, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return;
      if (ready == 0) continue;
      if (!PQconsumeInput(conn_)) return;  // the link broke: PQgetResult reports it
      deadline = Clock::now() + limit;
    }
  }

  void end_copy() {
    if (PQisnonblocking(conn_)) PQsetnonblocking(conn_, 0);
    char *buf = nullptr;
    while (PQgetCopyData(conn_, &buf, 0) > 0) PQfreemem(buf);
    PQputCopyEnd(conn_, "COPY is not supported by this client");
  }

  void drain() {
    clear_pending();
    if (!busy_ || silent_) return;
    while (PGresult *res = get_result()) {
      const ExecStatusType st = PQresultStatus(res);
      PQclear(res);
      if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH) end_copy();
      if (PQstatus(conn_) != CONNECTION_OK) break;
    }
    busy_ = false;
  }

  void clear_pending() {
    if (pending_) {
      PQclear(pending_);
      pending_ = nullptr;
    }
  }

  PGconn *conn_;
  Keywords keywords_;  // to reach the server's other databases (holds the password: never printed)
  SessionContext context_;
  CancelsInFlight cancels_;  // cancels of this session on their way to the server
  PGresult *pending_ = nullptr;
  int read_timeout_ = 0;  // seconds; 0: wait as long as it takes
  std::string server_;    // "host:port (PostgreSQL)", for the read-timeout error
  bool silent_ = false;   // a read timed out: the session is unusable
  bool busy_ = false;     // results of the last text may still come
  bool in_rows_ = false;  // a row set is open
};

class PgDriver final : public Driver {
 public:
  std::string id() const override { return "PG"; }
  std::string description() const override { return "PostgreSQL"; }
  int rdbms_kind() const override { return 11; }
  MarkerSyntax marker_syntax() const override {
    MarkerSyntax s;
    s.style = ParamStyle::Dollar;
    s.dollar_quotes = true;
    return s;
  }

  std::unique_ptr<Session> connect(const Params &params, const SessionContext &context) const override {
    PgSession::Keywords kv;
    const std::string server = params.value("Server");
    if (!server.empty()) kv.emplace_back("host", server);
    const int port = params.int_value("Port", 0);
    if (port > 0) kv.emplace_back("port", std::to_string(port));
    const std::string database = params.value("Database");
    // OSAuthent: the server knows the user from the operating system (peer, GSSAPI),
    // so no user name or password is sent.
    const bool os_auth = params.bool_value("OSAuthent");
    const std::string user = params.value("User_Name");
    if (!user.empty() && !os_auth) kv.emplace_back("user", user);
    const std::string password = params.value("Password");
    if (!password.empty() && !os_auth) kv.emplace_back("password", password);
    kv.emplace_back("connect_timeout", std::to_string(params.int_value("LoginTimeout", kDefaultLoginTimeout)));
    kv.emplace_back("client_encoding", "UTF8");
    const std::string app = params.value("ApplicationName");
    kv.emplace_back("application_name", app.empty() ? std::string("zyq Zelqo Explorer") : app);
    // Fixed value formats the row parser relies on.
    kv.emplace_back("options", "-c DateStyle=ISO,YMD -c IntervalStyle=postgres -c extra_float_digits=3 "
                               "-c bytea_output=hex");
    const int read_timeout = std::max(0, params.int_value("ReadTimeout", 0));
    const std::string label = (server.empty() ? std::string("local socket") : server) +
                              (port > 0 ? ":" + std::to_string(port) : std::string()) + " (PostgreSQL)";
    if (!database.empty()) {
      kv.emplace_back("dbname", database);
      return std::make_unique<PgSession>(PgSession::open_conn(kv), std::move(kv), context, read_timeout, label);
    }
    // No database named yet (a new connection whose databases are to be listed): libpq
    // would take the user's name, which is seldom a database. The server's maintenance
    // database is there to be connected to; template1 where postgres was dropped.
    std::optional<Error> first;
    for (const char *maintenance : {"postgres", "template1"}) {
      PgSession::Keywords attempt = kv;
      attempt.emplace_back("dbname", maintenance);
      try {
        PGconn *conn = PgSession::open_conn(attempt);
        return std::make_unique<PgSession>(conn, std::move(attempt), context, read_timeout, label);
      } catch (const Error &e) {
        if (!first) first = e;
        if (e.sqlstate() != "3D000") break;  // only a missing database is worth the next try
      }
    }
    throw *first;
  }

};

}  // namespace

FieldDef pg_field_def(const std::string &name, unsigned int oid, int mod) {
  FieldDef f;
  f.name = name;
  switch (oid) {
    case kBool: f.data_type = FieldType::ftBoolean; f.type_name = "bool"; break;
    case kInt2: f.data_type = FieldType::ftSmallint; f.type_name = "int2"; break;
    case kInt4: f.data_type = FieldType::ftInteger; f.type_name = "int4"; break;
    case kInt8: f.data_type = FieldType::ftLargeint; f.type_name = "int8"; break;
    case kOid: f.data_type = FieldType::ftLongWord; f.type_name = "oid"; break;
    case kXid: f.data_type = FieldType::ftLongWord; f.type_name = "xid"; break;
    case kCid: f.data_type = FieldType::ftLongWord; f.type_name = "cid"; break;
    case kFloat4: f.data_type = FieldType::ftSingle; f.type_name = "float4"; break;
    case kFloat8: f.data_type = FieldType::ftFloat; f.type_name = "float8"; break;
    case kNumeric:
      f.data_type = FieldType::ftFMTBcd;
      f.type_name = "numeric";
      if (mod >= 4) {
        f.precision = ((mod - 4) >> 16) & 0xffff;
        f.scale = (mod - 4) & 0xffff;
      }
      break;
    case kMoney: f.data_type = FieldType::ftWideString; f.type_name = "money"; break;
    case kChar: f.data_type = FieldType::ftWideString; f.size = 1; f.type_name = "char"; break;
    case kName: f.data_type = FieldType::ftWideString; f.size = 63; f.type_name = "name"; break;
    case kBpchar:
      f.data_type = FieldType::ftWideString;
      f.size = mod >= 4 ? mod - 4 : 0;
      f.type_name = "bpchar";
      break;
    case kVarchar:
      f.data_type = mod >= 4 ? FieldType::ftWideString : FieldType::ftWideMemo;
      f.size = mod >= 4 ? mod - 4 : 0;
      f.type_name = "varchar";
      break;
    case kText: f.data_type = FieldType::ftWideMemo; f.type_name = "text"; break;
    case kJson: f.data_type = FieldType::ftWideMemo; f.type_name = "json"; break;
    case kJsonb: f.data_type = FieldType::ftWideMemo; f.type_name = "jsonb"; break;
    case kXml: f.data_type = FieldType::ftWideMemo; f.type_name = "xml"; break;
    case kBytea: f.data_type = FieldType::ftBlob; f.type_name = "bytea"; break;
    case kDate: f.data_type = FieldType::ftDate; f.type_name = "date"; break;
    case kTime: f.data_type = FieldType::ftTime; f.type_name = "time"; break;
    case kTimetz: f.data_type = FieldType::ftWideString; f.type_name = "timetz"; break;
    case kTimestamp: f.data_type = FieldType::ftTimeStamp; f.type_name = "timestamp"; break;
    case kTimestamptz: f.data_type = FieldType::ftTimeStampOffset; f.type_name = "timestamptz"; break;
    case kInterval: f.data_type = FieldType::ftWideString; f.type_name = "interval"; break;
    case kUuid: f.data_type = FieldType::ftGuid; f.size = 36; f.type_name = "uuid"; break;
    default:
      // Arrays, ranges, enums, network and geometric types and user types: their text form.
      f.data_type = FieldType::ftWideString;
      f.type_name = "oid " + std::to_string(oid);
      break;
  }
  return f;
}

std::shared_ptr<const Driver> make_pg_driver() { return std::make_shared<PgDriver>(); }

}  // namespace dbc
