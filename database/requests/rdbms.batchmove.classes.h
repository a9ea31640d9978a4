#pragma once
// Descriptors of the two sides of an SQL worker's batch move: which reader and
// writer to build, with the few settings each needs.
#include <QString>

#include <cstdint>
#include <memory>

#include "connection/rdbms.connection.classes.h"

class TrdbmsConnectionDatabaseObjects;

enum class TrdbmsBatchMoveTextEncoding : std::uint8_t { ecDefault, ecUTF8, ecUTF16, ecANSI };
enum class TrdbmsBatchMoveFileMode : std::uint8_t { fmCreateNew, fmCreate, fmOpen, fmOpenOrCreate, fmTruncate, fmAppend };

class TrdbmsBatchMoveParameters {
 public:
  TrdbmsBatchMoveParameters() { Clear(); }
  void Clear() { fCommitCount = 5000; }
  std::int32_t fCommitCount = 5000;
};

class TrdbmsBatchMoveDriver {
 public:
  virtual ~TrdbmsBatchMoveDriver() = default;
};

class TrdbmsBatchMoveTextDriver : public TrdbmsBatchMoveDriver {
 public:
  QString fFileName;
  TrdbmsBatchMoveTextEncoding fEncoding = TrdbmsBatchMoveTextEncoding::ecDefault;
  TrdbmsBatchMoveFileMode fFilemode = TrdbmsBatchMoveFileMode::fmOpen;
};

// A side on a connection: its own executor when it has one; else a connection the
// batch move opens from the settings the side carries (so a task sent to the SQL
// manager, whose new worker has no connection, can name its databases); else the
// worker's own connection.
class TrdbmsBatchMoveEngineDriver : public TrdbmsBatchMoveDriver {
 public:
  TrdbmsConnectionDatabaseObjects *fDataConnection = nullptr;  // not owned
  std::unique_ptr<TrdbmsConnectionParams_Server> fServer;       // owned copies, or none
  std::unique_ptr<TrdbmsConnectionParams_Database> fDatabase;

  // The side connects with copies of these settings.
  void SetConnectionSettings(const TrdbmsConnectionParams_Server &aServer,
                             const TrdbmsConnectionParams_Database &aDatabase) {
    fServer = aServer.Clone();
    fDatabase = aDatabase.Clone();
  }
};

class TrdbmsBatchMoveTableDriver : public TrdbmsBatchMoveEngineDriver {
 public:
  QString fTablename;
  QString fSchemaName;
};

class TrdbmsBatchMoveSQLDriver : public TrdbmsBatchMoveEngineDriver {
 public:
  QString fSQL;
};

class TrdbmsBatchMoveCSVDriver : public TrdbmsBatchMoveTextDriver {
 public:
  QString fEOLDelimiter;
  QChar fFieldDelimiter;
};

class TrdbmsBatchMoveCSVReader : public TrdbmsBatchMoveCSVDriver {};

class TrdbmsBatchMoveCSVWriter : public TrdbmsBatchMoveCSVDriver {
 public:
  TrdbmsBatchMoveCSVWriter() {
    fFieldDelimiter = QChar(';');
    fEOLDelimiter = QStringLiteral("\r\n");
    fFilemode = TrdbmsBatchMoveFileMode::fmCreate;
  }
};

// Also the table descriptor of the writing side: there is no table-writer class.
class TrdbmsBatchMoveTableReader : public TrdbmsBatchMoveTableDriver {};
class TrdbmsBatchMoveSQLReader : public TrdbmsBatchMoveSQLDriver {};
class TrdbmsBatchMoveSQLWriter : public TrdbmsBatchMoveSQLDriver {};
