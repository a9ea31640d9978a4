#pragma once
// Descriptors of the two sides of an SQL worker's batch move: which reader and
// writer to build, with the few settings each needs.
#include <QString>

#include <cstdint>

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

// A side on a connection. Without an executor of its own, the worker's serves it.
class TrdbmsBatchMoveEngineDriver : public TrdbmsBatchMoveDriver {
 public:
  TrdbmsConnectionDatabaseObjects *fDataConnection = nullptr;  // not owned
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
