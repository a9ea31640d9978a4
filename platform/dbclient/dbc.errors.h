#pragma once
// The one exception family of the whole system, and the database errors the
// drivers raise. A database error keeps every detail the server gave (codes,
// SQLSTATE, object name, position) as a list of records, so that callers can
// print them record by record. No error text ever holds a password or a
// connection string: drivers build messages from server diagnostics only.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace dbc {

// Base of every exception the system raises on purpose: a message text.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  ~Exception() override;
  const char *what() const noexcept override { return message_.c_str(); }
  const std::string &message() const { return message_; }
  void set_message(std::string message) { message_ = std::move(message); }

 private:
  std::string message_;
};

// The command error kinds, in the order their display names are indexed.
enum class ErrorKind : int {
  Other = 0,
  NoDataFound = 1,
  TooManyRows = 2,
  RecordLocked = 3,
  UniqueKeyViolated = 4,
  ForeignKeyViolated = 5,
  ObjectNotExists = 6,
  UserPasswordInvalid = 7,
  UserPasswordExpired = 8,
  UserPasswordWillExpire = 9,
  CommandAborted = 10,
  ServerGone = 11,
  ServerOutput = 12,
  ArrayExecutionError = 13,
  InvalidParameters = 14,
};
inline constexpr int kErrorKindCount = 15;

// Display name of a kind ("Unique Key Violated", ...); "Other" for a value out of range.
const char *error_kind_name(ErrorKind kind);
const char *error_kind_name(int kind);

// The kind a SQLSTATE stands for (23505 unique, 23503 foreign key, 42P01 object
// missing, 28xxx password, 57014 aborted, 08xxx server gone, ...); Other when unknown.
ErrorKind error_kind_from_sqlstate(std::string_view sqlstate);

// Error codes of our own (not a server's).
inline constexpr int kErrorNoResultSet = 308;   // open() on a statement without a result set
inline constexpr int kErrorConnect = 1001;       // connecting failed before the server answered
inline constexpr int kErrorNotAvailable = 1002;  // the engine's client library is not available
inline constexpr int kErrorAborted = 1003;       // the statement was aborted on our side
inline constexpr int kErrorUsage = 1004;         // the layer was used wrongly (unknown parameter, no driver...)
inline constexpr int kErrorServerSilent = 1005;  // the server sent nothing for the read timeout

// One diagnostic record. Only the fields an engine gives are set; numbers are 0
// and texts empty otherwise, so text builders can skip them.
struct ErrorRecord {
  int error_code = 0;       // the engine's native error number
  std::string message;      // the server's message
  ErrorKind kind = ErrorKind::Other;
  int row = 0;              // row of an array execution, 0 when none
  int offset = 0;           // 1-based position in the command text, 0 when unknown
  std::string object_name;  // table, constraint or other object the error is about
  std::string sqlstate;

  // Firebird status fields.
  int sql_code = 0;
  int exception_code = 0;
  int line = 0;  // also SQL Server's line
  int column = 0;
  int facility = 0;
  int error_class = 0;

  // SQL Server diagnostic fields.
  int message_state = 0;
  int severity = 0;
  std::string server_name;
  std::string procedure_name;
};

// A database error: the first record's code, message and object name, plus all records.
class Error : public Exception {
 public:
  explicit Error(ErrorRecord record);
  Error(std::string message, std::vector<ErrorRecord> records);
  ~Error() override;

  int error_code() const { return error_code_; }
  const std::string &object_name() const { return object_name_; }
  ErrorKind kind() const;
  std::string sqlstate() const;
  const std::vector<ErrorRecord> &records() const { return records_; }
  std::vector<ErrorRecord> &records() { return records_; }

  // Builds a plain error of our own with a code and kind.
  static Error make(int code, std::string message, ErrorKind kind = ErrorKind::Other);

 private:
  int error_code_ = 0;
  std::string object_name_;
  std::vector<ErrorRecord> records_;
};

// A Firebird error: records carry the status vector's fields.
class FirebirdError : public Error {
 public:
  using Error::Error;
  ~FirebirdError() override;
};

// A SQL Server error: records carry the diagnostic fields.
class MssqlError : public Error {
 public:
  using Error::Error;
  ~MssqlError() override;
};

}  // namespace dbc
