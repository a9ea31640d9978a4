/*
 * Defines the out-of-line destructors of the exception family, turns error kinds into display
 * names and SQLSTATE codes into kinds, and builds `Error` objects. An error's code, object name,
 * kind and SQLSTATE all come from its first record.
 */
#include "dbclient/dbc.errors.h"

#include <array>

namespace dbc {

Exception::~Exception() = default;
Error::~Error() = default;
FirebirdError::~FirebirdError() = default;
MssqlError::~MssqlError() = default;

namespace {

// Indexed by the integer value of `ErrorKind`, so its entries must stay in the enum's order.
constexpr std::array<const char *, kErrorKindCount> kKindNames = {
    "Other",
    "No data found",
    "Too many rows",
    "Record locked",
    "Unique Key Violated",
    "Foreign key Violated",
    "Object do not exists",
    "Invalid user password",
    " User password expired",
    "User password will expire",
    "Command aborted",
    "Server gone",
    "Server output",
    "Array execution error",
    "Invalid parameters",
};

}  // namespace

const char *error_kind_name(int kind) {
  // A value outside 0..14, such as -1 or 15, gets the name at index 0, "Other".
  if (kind < 0 || kind >= kErrorKindCount) return kKindNames[0];
  return kKindNames[static_cast<std::size_t>(kind)];
}

const char *error_kind_name(ErrorKind kind) { return error_kind_name(static_cast<int>(kind)); }

ErrorKind error_kind_from_sqlstate(std::string_view s) {
  // Exact codes are tested before two-character classes, so "42P01" is ObjectNotExists, "28P01"
  // falls to the "28" class check and "02000" to the "02" class check.
  if (s.size() != 5) return ErrorKind::Other;
  const std::string_view cls = s.substr(0, 2);
  if (s == "23505") return ErrorKind::UniqueKeyViolated;
  if (s == "23503") return ErrorKind::ForeignKeyViolated;
  if (s == "42P01" || s == "42704" || s == "42883" || s == "3F000" || s == "3D000" ||
      s == "42S02" || s == "42S12")
    return ErrorKind::ObjectNotExists;
  if (cls == "28") return ErrorKind::UserPasswordInvalid;
  if (s == "57014" || s == "70100" || s == "HY008") return ErrorKind::CommandAborted;
  if (cls == "08" || s == "57P01" || s == "57P02" || s == "57P03") return ErrorKind::ServerGone;
  if (s == "55P03" || s == "40P01" || s == "40001") return ErrorKind::RecordLocked;
  if (cls == "02") return ErrorKind::NoDataFound;
  if (s == "21000") return ErrorKind::TooManyRows;
  if (s == "07001" || s == "07002" || s == "08P01" || s == "HY009") return ErrorKind::InvalidParameters;
  return ErrorKind::Other;
}

// The code and object name are copied before the record is moved into the list.
Error::Error(ErrorRecord record) : Exception(record.message) {
  error_code_ = record.error_code;
  object_name_ = record.object_name;
  records_.push_back(std::move(record));
}

Error::Error(std::string message, std::vector<ErrorRecord> records)
    : Exception(std::move(message)), records_(std::move(records)) {
  // With no records the code stays 0 and the object name empty; `kind()` then reports Other and
  // `sqlstate()` an empty text.
  if (!records_.empty()) {
    error_code_ = records_.front().error_code;
    object_name_ = records_.front().object_name;
  }
}

ErrorKind Error::kind() const {
  return records_.empty() ? ErrorKind::Other : records_.front().kind;
}

std::string Error::sqlstate() const {
  return records_.empty() ? std::string() : records_.front().sqlstate;
}

// Gives a single-record error whose SQLSTATE and object name are empty.
Error Error::make(int code, std::string message, ErrorKind kind) {
  ErrorRecord r;
  r.error_code = code;
  r.message = std::move(message);
  r.kind = kind;
  return Error(std::move(r));
}

}  // namespace dbc
