/*
 * Connects to SQL Server through the ODBC driver manager and runs texts on one statement handle,
 * turning driver diagnostics into thrown errors. A driver object builds the connection string from
 * the parameters for each connect; the session sends each text with SQLExecDirect, binds every
 * parameter value as character or binary data, and walks its results with SQLMoreResults. Callers
 * must go in order: execute, then next_result for each result, with fetch_all after each header
 * that has rows. The session and the cancel token's canceller share a small target object, so a
 * cancel from another thread reaches the live statement handle under a mutex.
 */
#include "dbclient/dbc.driver.odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace dbc {

namespace {

// SQL Server's own column types and diagnostic fields (FreeTDS reports them too).
constexpr SQLSMALLINT kSsTime2 = -154;
constexpr SQLSMALLINT kSsTimestampOffset = -155;
constexpr SQLSMALLINT kSsXml = -152;
constexpr SQLSMALLINT kSsVariant = -150;
constexpr SQLSMALLINT kDiagSsMsgState = -1150;
constexpr SQLSMALLINT kDiagSsSeverity = -1151;
constexpr SQLSMALLINT kDiagSsSrvName = -1152;
constexpr SQLSMALLINT kDiagSsProcName = -1153;
constexpr SQLSMALLINT kDiagSsLine = -1154;

// Success with info counts as success here; callers that want its informational records check
// SQL_SUCCESS_WITH_INFO on their own.
bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The diagnostic records of a handle. Texts come from the driver and the server; the
// connection string is never part of them.
std::vector<ErrorRecord> diagnostics(SQLSMALLINT handle_type, SQLHANDLE handle) {
  std::vector<ErrorRecord> records;
  // Record numbers start at 1; the loop stops at the first record the driver cannot return
  // (SQL_NO_DATA past the last one) or after 63 records.
  for (SQLSMALLINT i = 1; i < 64; ++i) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[2048] = {};
    SQLSMALLINT text_len = 0;
    if (!ok(SQLGetDiagRec(handle_type, handle, i, state, &native, text, sizeof text, &text_len))) break;
    ErrorRecord r;
    r.sqlstate = reinterpret_cast<const char *>(state);
    r.error_code = static_cast<int>(native);
    r.message = reinterpret_cast<const char *>(text);
    r.kind = error_kind_from_sqlstate(r.sqlstate);
    SQLINTEGER n = 0;
    // Each SQL Server field is read on its own; when a driver does not report it, the record keeps
    // that member's default.
    if (ok(SQLGetDiagField(handle_type, handle, i, kDiagSsMsgState, &n, SQL_IS_INTEGER, nullptr))) r.message_state = n;
    n = 0;
    if (ok(SQLGetDiagField(handle_type, handle, i, kDiagSsSeverity, &n, SQL_IS_INTEGER, nullptr))) r.severity = n;
    n = 0;
    if (ok(SQLGetDiagField(handle_type, handle, i, kDiagSsLine, &n, SQL_IS_INTEGER, nullptr))) r.line = n;
    SQLCHAR name[512] = {};
    SQLSMALLINT name_len = 0;
    if (ok(SQLGetDiagField(handle_type, handle, i, kDiagSsSrvName, name, sizeof name, &name_len)))
      r.server_name = reinterpret_cast<const char *>(name);
    // The buffer is emptied so the procedure name read starts fresh rather than after the server
    // name.
    name[0] = 0;
    if (ok(SQLGetDiagField(handle_type, handle, i, kDiagSsProcName, name, sizeof name, &name_len)))
      r.procedure_name = reinterpret_cast<const char *>(name);
    records.push_back(std::move(r));
  }
  return records;
}

// Always throws; the message is that of the first non-informational record, or the fallback text
// when the driver gave no record at all.
[[noreturn]] void raise_diag(SQLSMALLINT handle_type, SQLHANDLE handle, const char *fallback) {
  auto records = diagnostics(handle_type, handle);
  // Informational records (class 01) come before the real error in some drivers.
  std::stable_partition(records.begin(), records.end(),
                        [](const ErrorRecord &r) { return r.sqlstate.rfind("01", 0) != 0; });
  if (records.empty()) {
    ErrorRecord r;
    r.message = fallback;
    records.push_back(std::move(r));
  }
  std::string message = records.front().message;
  throw MssqlError(std::move(message), std::move(records));
}

// Lives in a shared_ptr so the canceller closure can reach it; the mutex keeps a cancel from
// another thread from using the handle while cleanup clears it.
struct CancelTarget {
  std::mutex mutex;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  void cancel() {
    std::lock_guard<std::mutex> lock(mutex);
    if (stmt != SQL_NULL_HSTMT) SQLCancel(stmt);
  }
};

class OdbcSession final : public Session {
 public:
  // Steps run in order: environment, ODBC 3 version, connection handle, login timeout, connect,
  // statement handle, canceller. A failure at any step frees what was made before throwing,
  // because the destructor does not run for a constructor that throws.
  OdbcSession(std::string conn, const SessionContext &context, int login_timeout = kDefaultLoginTimeout)
      : cancel_(std::make_shared<CancelTarget>()), notices_(context.notices) {
    if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
      env_ = SQL_NULL_HENV;
      throw Error::make(kErrorConnect, "The ODBC driver manager could not be initialised");
    }
    // The version attribute is set before the connection handle is allocated, as ODBC requires.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!ok(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
      dbc_ = SQL_NULL_HDBC;
      cleanup();
      throw Error::make(kErrorConnect, "The ODBC driver manager could not make a connection handle");
    }
    SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(login_timeout)), 0);
    SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR *>(conn.data()),
                                    static_cast<SQLSMALLINT>(conn.size()), nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
    // The connection string holds the password; this by-value copy is overwritten once the connect
    // call has used it.
    std::fill(conn.begin(), conn.end(), '\0');
    if (!ok(rc)) {
      try {
        raise_diag(SQL_HANDLE_DBC, dbc_, "Could not connect to SQL Server");
      } catch (...) {
        cleanup();
        throw;
      }
    }
    // From here on cleanup also calls SQLDisconnect.
    connected_ = true;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt_))) {
      stmt_ = SQL_NULL_HSTMT;
      try {
        raise_diag(SQL_HANDLE_DBC, dbc_, "Could not make a statement handle");
      } catch (...) {
        cleanup();
        throw;
      }
    }
    cancel_->stmt = stmt_;
    token_ = context.cancel;
    if (token_) {
      // The closure holds only a weak pointer, so after the session is gone the lock fails and a
      // cancel does nothing.
      std::weak_ptr<CancelTarget> target = cancel_;
      token_->set_canceller([target] {
        if (auto t = target.lock()) t->cancel();
      });
    }
  }

  ~OdbcSession() override { cleanup(); }

  // discard closes any earlier cursor and unbinds old parameters before new ones are bound. first_
  // makes the next next_result report the first result without calling SQLMoreResults.
  void execute(const std::string &sql, const std::vector<const Param *> &params) override {
    discard();
    bind(params);
    SQLRETURN rc = SQLExecDirect(stmt_, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql.c_str())),
                                 static_cast<SQLINTEGER>(sql.size()));
    first_ = true;
    handle_rc(rc);
  }

  // Returns false once results are done or nothing is running; SQL_NO_DATA from SQLMoreResults
  // closes the cursor. A result with columns is a row set, any other reports a row count. Example:
  // an UPDATE whose WHERE matches nothing makes SQLExecDirect return SQL_NO_DATA, so the first
  // header gives rows_affected 0 without calling SQLRowCount.
  bool next_result(ResultHeader &header) override {
    if (!running_) return false;
    if (!first_) {
      SQLRETURN rc = SQLMoreResults(stmt_);
      if (rc == SQL_NO_DATA) {
        finish();
        return false;
      }
      handle_rc(rc);
    }
    first_ = false;
    header = ResultHeader{};
    SQLSMALLINT cols = 0;
    SQLNumResultCols(stmt_, &cols);
    if (cols > 0) {
      header.has_rows = true;
      header.fields = describe(cols);
      // fetch_all reads the column kinds from this copy; clearing it for a count-only result makes
      // fetch_all return at once.
      fields_ = header.fields;
    } else {
      // Stays -1 when SQLRowCount fails.
      SQLLEN count = -1;
      if (!no_data_) SQLRowCount(stmt_, &count);
      header.rows_affected = no_data_ ? 0 : static_cast<std::int64_t>(count);
      fields_.clear();
    }
    no_data_ = false;
    return true;
  }

  // Checks the token before every fetch; on abort the cursor is dropped and CommandAborted is
  // thrown. Columns are read with SQLGetData in ascending order; binary and wide text values are
  // stored as read, every other kind is parsed from its text form.
  void fetch_all(Dataset &into, const CancelToken &cancel) override {
    if (fields_.empty()) return;
    std::string value;
    for (;;) {
      if (cancel.aborted()) {
        discard();
        throw Error::make(kErrorAborted, "Operation was cancelled", ErrorKind::CommandAborted);
      }
      SQLRETURN rc = SQLFetch(stmt_);
      if (rc == SQL_NO_DATA) break;
      // Passing the dataset lets fail roll back a row that is only partly appended.
      if (!ok(rc)) fail(SQL_HANDLE_STMT, stmt_, &into);
      for (int c = 0; c < static_cast<int>(fields_.size()); ++c) {
        bool binary = is_binary(fields_[static_cast<size_t>(c)].data_type);
        bool is_null = false;
        if (!get_data(c + 1, binary, value, is_null)) fail(SQL_HANDLE_STMT, stmt_, &into);
        if (is_null) into.append_null(c);
        else if (binary || fields_[static_cast<size_t>(c)].data_type == FieldType::ftWideString ||
                 fields_[static_cast<size_t>(c)].data_type == FieldType::ftWideMemo)
          into.append_text(c, value);
        else into.append_from_text(c, value);
      }
      into.commit_row();
    }
    // Cleared so a second fetch_all on the same result does nothing.
    fields_.clear();
  }

  // SQL_CLOSE drops the cursor and any pending results; SQL_RESET_PARAMS unbinds, so bound_ can be
  // reassigned by the next bind.
  void discard() override {
    if (stmt_ != SQL_NULL_HSTMT) {
      SQLFreeStmt(stmt_, SQL_CLOSE);
      SQLFreeStmt(stmt_, SQL_RESET_PARAMS);
    }
    running_ = false;
    fields_.clear();
  }

  // False after cleanup or after an error of kind ServerGone; if the driver cannot report the
  // dead-connection attribute, the connection counts as alive.
  bool alive() const override {
    if (!connected_ || gone_) return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (ok(SQLGetConnectAttr(dbc_, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))) return dead != SQL_CD_TRUE;
    return true;
  }

  std::vector<std::string> catalog_names() override { return first_column("select name from sys.databases order by name"); }
  std::vector<std::string> schema_names(const std::string &catalog) override {
    // An empty catalog lists the schemas of the current database.
    if (catalog.empty()) return first_column("select name from sys.schemas order by name");
    Param p;
    p.set(catalog);
    // The catalog name goes in as a value; the bracketed name is built by the server.
    return first_column(
        "declare @sql nvarchar(max) = N'select name from ' + quotename(?) + N'.sys.schemas order by name'; "
        "exec sp_executesql @sql",
        {&p});
  }
  std::string current_schema() override {
    auto v = first_column("select schema_name()");
    // An empty string when the query returned no row.
    return v.empty() ? std::string() : v.front();
  }
  std::string server_version() override {
    auto v = first_column("select cast(serverproperty('ProductVersion') as nvarchar(128))");
    return v.empty() ? std::string() : v.front();
  }

 private:
  static bool is_binary(FieldType t) {
    return t == FieldType::ftBytes || t == FieldType::ftVarBytes || t == FieldType::ftBlob;
  }

  // SQL_NO_DATA is not an error: the statement ran and touched no row, which next_result turns
  // into rows_affected 0.
  void handle_rc(SQLRETURN rc) {
    if (rc == SQL_NO_DATA) {  // a searched UPDATE or DELETE that touched no row
      running_ = true;
      no_data_ = true;
      return;
    }
    if (!ok(rc)) fail(SQL_HANDLE_STMT, stmt_, nullptr);
    if (rc == SQL_SUCCESS_WITH_INFO) pass_notices();
    running_ = true;
  }

  // The error raised from the diagnostics is rethrown unchanged; ServerGone marks the session dead
  // for alive(), and the cursor is closed so the handle can run again.
  [[noreturn]] void fail(SQLSMALLINT type, SQLHANDLE handle, Dataset *half_row) {
    if (half_row) half_row->rollback_row();
    try {
      raise_diag(type, handle, "SQL Server command failed");
    } catch (const Error &e) {
      if (e.kind() == ErrorKind::ServerGone) gone_ = true;
      running_ = false;
      SQLFreeStmt(stmt_, SQL_CLOSE);
      throw;
    }
  }

  // PRINT and RAISERROR with a low severity arrive as informational records.
  void pass_notices() {
    // Every record of the statement, informational or not, goes to the handler as its message
    // text.
    if (!notices_) return;
    for (const auto &r : diagnostics(SQL_HANDLE_STMT, stmt_)) notices_(r.message);
  }

  // bound_ is sized once before the loop so the length addresses handed to the driver do not move
  // while they are bound. Each value goes as character or binary data. An empty value still
  // declares column size 1 with length 0; a missing value binds a null pointer with indicator
  // SQL_NULL_DATA.
  void bind(const std::vector<const Param *> &params) {
    bound_.assign(params.size(), 0);
    for (size_t i = 0; i < params.size(); ++i) {
      const Param *p = params[i];
      const bool binary = is_binary(p->data_type);
      SQLLEN size = p->value ? static_cast<SQLLEN>(p->value->size()) : 0;
      bound_[i] = p->value ? size : SQL_NULL_DATA;
      SQLRETURN rc = SQLBindParameter(
          stmt_, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, binary ? SQL_C_BINARY : SQL_C_CHAR,
          binary ? SQL_VARBINARY : SQL_VARCHAR, static_cast<SQLULEN>(std::max<SQLLEN>(size, 1)), 0,
          p->value ? const_cast<char *>(p->value->data()) : nullptr, size, &bound_[i]);
      if (!ok(rc)) fail(SQL_HANDLE_STMT, stmt_, nullptr);
    }
  }

  // Maps each column's ODBC type to a field kind; unknown types and sql_variant fall back to wide
  // string. Decimal precision comes from the column size and scale from the digits.
  std::vector<FieldDef> describe(SQLSMALLINT cols) {
    std::vector<FieldDef> out(static_cast<size_t>(cols));
    for (SQLSMALLINT i = 1; i <= cols; ++i) {
      SQLCHAR name[512] = {};
      SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
      SQLULEN size = 0;
      SQLDescribeCol(stmt_, static_cast<SQLUSMALLINT>(i), name, sizeof name, &name_len, &type, &size, &digits, &nullable);
      FieldDef &f = out[static_cast<size_t>(i - 1)];
      f.name = reinterpret_cast<const char *>(name);
      f.required = nullable == SQL_NO_NULLS;
      // A size of 0 or above 8000 marks a max-length column: varchar(max) reporting 0 becomes
      // ftWideMemo with size 0, while nvarchar(50) becomes ftWideString with size 50.
      const bool unbounded = size == 0 || size > 8000;
      switch (type) {
        case SQL_CHAR: case SQL_VARCHAR: case SQL_WCHAR: case SQL_WVARCHAR:
          f.data_type = unbounded ? FieldType::ftWideMemo : FieldType::ftWideString;
          f.size = unbounded ? 0 : static_cast<int>(size);
          break;
        case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR: case kSsXml:
          f.data_type = FieldType::ftWideMemo;
          break;
        case SQL_TINYINT: f.data_type = FieldType::ftByte; break;
        case SQL_SMALLINT: f.data_type = FieldType::ftSmallint; break;
        case SQL_INTEGER: f.data_type = FieldType::ftInteger; break;
        case SQL_BIGINT: f.data_type = FieldType::ftLargeint; break;
        case SQL_BIT: f.data_type = FieldType::ftBoolean; break;
        case SQL_DECIMAL: case SQL_NUMERIC:
          f.data_type = FieldType::ftFMTBcd;
          f.precision = static_cast<int>(size);
          f.scale = digits;
          break;
        case SQL_REAL: f.data_type = FieldType::ftSingle; break;
        case SQL_FLOAT: case SQL_DOUBLE: f.data_type = FieldType::ftFloat; break;
        case SQL_TYPE_DATE: f.data_type = FieldType::ftDate; break;
        case SQL_TYPE_TIME: case kSsTime2: f.data_type = FieldType::ftTime; break;
        case SQL_TYPE_TIMESTAMP: f.data_type = FieldType::ftTimeStamp; break;
        case kSsTimestampOffset: f.data_type = FieldType::ftTimeStampOffset; break;
        case SQL_GUID: f.data_type = FieldType::ftGuid; break;
        case SQL_BINARY: f.data_type = FieldType::ftBytes; f.size = static_cast<int>(size); break;
        case SQL_VARBINARY:
          f.data_type = unbounded ? FieldType::ftBlob : FieldType::ftVarBytes;
          f.size = unbounded ? 0 : static_cast<int>(size);
          break;
        case SQL_LONGVARBINARY: f.data_type = FieldType::ftBlob; break;
        case kSsVariant: default: f.data_type = FieldType::ftWideString; break;
      }
      SQLCHAR type_name[128] = {};
      SQLSMALLINT tn_len = 0;
      // The driver's type name is kept only when it can be read; otherwise it stays empty.
      if (ok(SQLColAttribute(stmt_, static_cast<SQLUSMALLINT>(i), SQL_DESC_TYPE_NAME, type_name, sizeof type_name, &tn_len, nullptr)))
        f.type_name = reinterpret_cast<const char *>(type_name);
    }
    return out;
  }

  // Reads a whole value in pieces (long texts and binaries come in several parts).
  bool get_data(int column, bool binary, std::string &value, bool &is_null) {
    value.clear();
    is_null = false;
    char buf[8192];
    for (;;) {
      SQLLEN ind = 0;
      SQLRETURN rc = SQLGetData(stmt_, static_cast<SQLUSMALLINT>(column), binary ? SQL_C_BINARY : SQL_C_CHAR, buf,
                                sizeof buf, &ind);
      if (rc == SQL_NO_DATA) return true;
      if (!ok(rc)) return false;
      if (ind == SQL_NULL_DATA) {
        is_null = true;
        return true;
      }
      const size_t room = binary ? sizeof buf : sizeof buf - 1;  // text parts end in a NUL
      // The indicator gives the length still to come or SQL_NO_TOTAL, so the bytes taken are
      // capped at the room in the buffer.
      size_t got = (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room) ? room : static_cast<size_t>(ind);
      value.append(buf, got);
      if (rc == SQL_SUCCESS) return true;
    }
  }

  void finish() {
    running_ = false;
    SQLFreeStmt(stmt_, SQL_CLOSE);
  }

  // Clears the cancel target under its mutex first, then frees the statement, the connection
  // (disconnecting only if connected) and the environment. Calling it again does nothing, as each
  // handle is reset to null.
  void cleanup() noexcept {
    {
      std::lock_guard<std::mutex> lock(cancel_->mutex);
      cancel_->stmt = SQL_NULL_HSTMT;
    }
    if (stmt_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
    stmt_ = SQL_NULL_HSTMT;
    if (dbc_ != SQL_NULL_HDBC) {
      if (connected_) SQLDisconnect(dbc_);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    }
    dbc_ = SQL_NULL_HDBC;
    connected_ = false;
    if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    env_ = SQL_NULL_HENV;
  }

  std::shared_ptr<CancelTarget> cancel_;
  std::shared_ptr<CancelToken> token_;
  NoticeHandler notices_;
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
  bool connected_ = false;
  bool gone_ = false;
  // True from a successful execute until the last result is read, discarded or fails.
  bool running_ = false;
  bool first_ = false;
  // Set when the statement returned SQL_NO_DATA; next_result reads it once, for the first header,
  // and clears it.
  bool no_data_ = false;
  std::vector<FieldDef> fields_;
  // Length indicators for the bound parameters, which the driver reads when the statement is
  // executed.
  std::vector<SQLLEN> bound_;
};

// Calls the builder on every connect, so the same session code serves both a built SQL Server
// string and any string a caller supplies.
class MssqlDriver final : public Driver {
 public:
  explicit MssqlDriver(std::function<std::string(const Params &)> build) : build_(std::move(build)) {}
  std::string id() const override { return "MSSQL"; }
  std::string description() const override { return "Microsoft SQL Server"; }
  int rdbms_kind() const override { return 2; }
  MarkerSyntax marker_syntax() const override {
    MarkerSyntax s;
    s.style = ParamStyle::Question;
    s.brackets = true;
    return s;
  }
  std::unique_ptr<Session> connect(const Params &params, const SessionContext &context) const override {
    // LoginTimeout is in seconds and becomes the handle's login timeout attribute.
    return std::make_unique<OdbcSession>(build_(params), context,
                                         params.int_value("LoginTimeout", kDefaultLoginTimeout));
  }

 private:
  std::function<std::string(const Params &)> build_;
};

}  // namespace

// Wraps a value in braces and doubles each closing brace: a}b becomes {a}}b}.
std::string odbc_braced(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '{';
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  out += '}';
  return out;
}

// With Server empty, Port 1433, User_Name u and Password p the result is
// DRIVER={name};SERVER={localhost};PORT=1433;UID={u};PWD={p};TDS_Version=7.4;ClientCharset=UTF-8.
// A server such as host\inst leaves out PORT.
std::string mssql_connection_string(const Params &params, std::string_view odbc_driver) {
  const std::string server = params.value("Server");
  const std::string database = params.value("Database");
  const std::string user = params.value("User_Name");
  const std::string password = params.value("Password");
  const bool os_auth = params.bool_value("OSAuthent", false);
  const int port = params.int_value("Port", 0);
  for (const std::string *v : {&server, &database, &user, &password}) {
    if (v->find('\0') != std::string::npos)
      throw Error::make(kErrorUsage, "A connection value holds a NUL character");
  }
  if (odbc_driver.find('\0') != std::string_view::npos)
    throw Error::make(kErrorUsage, "The ODBC driver name holds a NUL character");

  std::string s = "DRIVER=" + odbc_braced(odbc_driver);
  s += ";SERVER=" + odbc_braced(server.empty() ? std::string("localhost") : server);
  // A named instance is found through the server browser; a port would override it.
  // The port is a number we format ourselves; some drivers do not unbrace numbers.
  if (port > 0 && server.find('\\') == std::string::npos) s += ";PORT=" + std::to_string(port);
  if (!database.empty()) s += ";DATABASE=" + odbc_braced(database);
  // Our own fixed settings go unbraced: FreeTDS takes the braces of some keys
  // (ClientCharset) as part of the value, and these texts hold nothing to escape.
  if (os_auth) {
    s += ";Trusted_Connection=Yes";
  } else {
    s += ";UID=" + odbc_braced(user);
    s += ";PWD=" + odbc_braced(password);
  }
  s += ";TDS_Version=7.4;ClientCharset=UTF-8";
  return s;
}

// The driver name is copied into the builder, so the driver does not depend on the caller's
// string.
std::shared_ptr<const Driver> make_mssql_driver_with(std::string odbc_driver) {
  return std::make_shared<MssqlDriver>(
      [odbc_driver](const Params &params) { return mssql_connection_string(params, odbc_driver); });
}

// Any builder works, but sessions still read SQL Server diagnostic fields and run SQL Server
// catalog queries.
std::shared_ptr<const Driver> make_odbc_driver_with(std::function<std::string(const Params &)> build) {
  return std::make_shared<MssqlDriver>(std::move(build));
}

// Uses the default ODBC driver name.
std::shared_ptr<const Driver> make_mssql_driver() { return make_mssql_driver_with(kDefaultMssqlOdbcDriver); }

}  // namespace dbc
