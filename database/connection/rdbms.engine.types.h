#pragma once
// What kind of engine serves a saved database, what kind of server entry holds it,
// and which transport a NexusDB connection takes. The ordinals are stored in the
// connection-list file, in the connection parameter list and in worker requests:
// they must never change. Values read from files are not range-checked, so an
// enumeration may hold an ordinal outside its names; every switch needs a default.
#include <QString>
#include <QStringList>

#include <cstdint>

enum class TrdbmsEngineType : std::uint8_t {
  etUnknown = 0,  // no engine chosen: the default of a new database setting
  etNexusDB = 1,
  etFireDAC = 2,  // the native client layer (Oracle, SQL Server, MySQL, Firebird, PostgreSQL)
};

enum class TrdbmsServerType : std::uint8_t {
  stInternal = 0,  // an in-process NexusDB engine opens the database from a folder path
  stLocal = 1,     // reached by database name; treated like stRemote
  stRemote = 2,    // reached by database name; also every server of the legacy file layout
};

enum class TrdbmsEngineProtocol : std::uint8_t {
  epUnknown = 0,
  epLocal = 1,
  epTCPIP = 2,
  epNamedPipe = 3,
  epSharedMemory = 4,
  epHTTP = 5,
};

// The server types as the user sees them ("Internal", "Local", "Remote": the
// identifiers without their two-letter prefix), in ordinal order, so that an item's
// index is its ordinal.
QStringList ServerTypeNames();
// "Internal", "Local", "Remote"; the ordinal as a number for a value outside them.
QString ServerTypeName(TrdbmsServerType aType);

// The NexusDB transport name of a protocol: "Local", "TCPv4", "NamedPipe",
// "SharedMemory", "Http"; "TCPv4" for epUnknown and for any value outside the names.
QString EngineProtocolTransportName(TrdbmsEngineProtocol aProtocol);

template <typename E>
constexpr int Ord(E value) {
  return static_cast<int>(value);
}

// Which SQL dialect a connection speaks, in the client layer's numbering of database
// kinds. Any other value stands for an engine no dialect switch supports.
using TrdbmsRDBMSKind = int;
namespace rdbmsKind {
inline constexpr TrdbmsRDBMSKind Oracle = 1;
inline constexpr TrdbmsRDBMSKind MSSQL = 2;
inline constexpr TrdbmsRDBMSKind MySQL = 4;
inline constexpr TrdbmsRDBMSKind InterBase = 8;
inline constexpr TrdbmsRDBMSKind Firebird = 9;
inline constexpr TrdbmsRDBMSKind PostgreSQL = 11;
inline constexpr TrdbmsRDBMSKind NexusDB = 12;
}  // namespace rdbmsKind

static_assert(sizeof(TrdbmsEngineType) == 1 && sizeof(TrdbmsServerType) == 1 && sizeof(TrdbmsEngineProtocol) == 1);
