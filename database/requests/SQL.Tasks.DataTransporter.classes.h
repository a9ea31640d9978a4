#pragma once
// Plain records of a data transfer: one side of a transfer, a request and its answer,
// the layout of a delimited or fixed-width text file, one row of the transfer
// monitor and the progress payloads. Nothing here locks: an object crosses threads
// only inside a posted message, and the receiver owns it from then on.
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <memory>
#include <sstream>

#include "connection/rdbms.connection.classes.h"
#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.jobabort.h"
#include "messaging/msg.h"
#include "text/utils.h"

enum class TSQLTaskDataTransporterType : std::uint8_t { ttRawSQL, ttStream, ttFile, ttDataset, ttConnection };
enum class TSQLTaskDataTransporterFormat : std::uint8_t {
  tfSQLInsert, tfSQLUpdate, tfSQLDelete, tfSQLDeleteSingleCondition, tfFileCSV, tfFileFixed, tfFileJSON,
  tfFileNamedBlob, tfConnectionTable, tfConnectionQuery
};
enum class TSQLTaskDataTransporterDataDefinitionRecordFormat : std::uint8_t {
  ddrfFixedLength, ddrfCommaDoubleQuote, ddrfSemicolonDoubleQuote, ddrfTabDoubleQuote, ddrfCustom
};
enum class TSQLTaskDataTransporterDataDefinitionEndOfLine : std::uint8_t { ddelCRLF, ddelCR, ddelLF };
// ddecUFT8 is spelled so in the stored vocabulary.
enum class TSQLTaskDataTransporterDataDefinitionEncoding : std::uint8_t { ddecUFT8, ddecUTF8bom, ddecANSI };

// The members of a locale's number, date and currency format that text files use.
struct TFormatSettings {
  QString CurrencyString;
  std::uint8_t CurrencyFormat = 0;
  std::uint8_t CurrencyDecimals = 2;
  QChar DateSeparator{'/'};
  QChar TimeSeparator{':'};
  QString ShortDateFormat;
  QString TimeAMString;
  QString TimePMString;
  QString ShortTimeFormat;
  QChar ThousandSeparator{','};
  QChar DecimalSeparator{'.'};
  std::uint8_t NegCurrFormat = 0;  // used by the writer, never stored

  // The settings of a locale (the thread's default locale when none is given).
  static TFormatSettings FromLocale(const QLocale &aLocale = QLocale());
};

// Layout of a text file. The store owns these; requests only point at them.
class TSQLTaskDataTransporterDataDefinition {
 public:
  TSQLTaskDataTransporterDataDefinition() { Clear(); }

  QString DefinitionName;  // its lower-case form is the store's key
  TSQLTaskDataTransporterDataDefinitionRecordFormat RecordFormat{};
  TFormatSettings FormatSettings;
  QChar Separator;
  QChar Delimiter;  // QChar(0): no quote character
  TSQLTaskDataTransporterDataDefinitionEndOfLine EndOfLine{};
  TSQLTaskDataTransporterDataDefinitionEncoding Encoding{};

  // Defaults: comma-separated, double quotes, CRLF, UTF-8, the locale's formats; the
  // name stays.
  void Clear();
  std::unique_ptr<TSQLTaskDataTransporterDataDefinition> Clone() const {
    return std::make_unique<TSQLTaskDataTransporterDataDefinition>(*this);
  }
};

// One side of a transfer.
class TSQLTaskDataTransporterParameters {
 public:
  TSQLTaskDataTransporterParameters();
  ~TSQLTaskDataTransporterParameters();
  TSQLTaskDataTransporterParameters(const TSQLTaskDataTransporterParameters &) = delete;
  TSQLTaskDataTransporterParameters &operator=(const TSQLTaskDataTransporterParameters &) = delete;

  TSQLTaskDataTransporterType TransporterType = TSQLTaskDataTransporterType::ttStream;
  TSQLTaskDataTransporterFormat Format = TSQLTaskDataTransporterFormat::tfSQLInsert;
  // Not owned: the data-definition store's object, which outlives the request.
  const TSQLTaskDataTransporterDataDefinition *DataDefinition = nullptr;
  // A copy of the definition that travels with the request once it is handed to a
  // transfer thread, so that editing the store meanwhile touches nothing in use.
  std::unique_ptr<TSQLTaskDataTransporterDataDefinition> DataDefinitionCopy;
  void KeepDataDefinitionCopy() {
    if (DataDefinition && DataDefinition != DataDefinitionCopy.get()) {
      DataDefinitionCopy = DataDefinition->Clone();
      DataDefinition = DataDefinitionCopy.get();
    }
  }
  std::unique_ptr<TrdbmsConnectionParams_Server> Server;
  std::unique_ptr<TrdbmsConnectionParams_Database> Database;
  std::unique_ptr<dbc::Dataset> Dataset;
  QString Tablename;
  // The table's schema when the table is known by its parts (a table of the object
  // browser); empty or "*": none. Schema and table are quoted each as a name.
  QString SchemaName;
  QString Filename;
  QString SQL;
  // An in-memory UTF-8 text; replacing it releases the previous one.
  std::unique_ptr<std::stringstream> Stream;
};

class TSQLTaskDataTransporterDataExchange;

// One row of the transfer monitor.
class TSQLTaskDataTransporterDataView : public msg::Payload {
 public:
  TSQLTaskDataTransporterDataView(std::uint32_t aID, QString aSource, QString aSourceHint, QString aTarget,
                                  QString aTargetHint);

  std::uint32_t ID = 0;
  QString Source, SourceHint, Target, TargetHint;
  std::int16_t Status = 0;
  QString StatusStr, ErrMsg;
  QDateTime StartTime, EndTime;  // null: not set
  std::int64_t Elapsedms = 0;
  std::int64_t RecordCount = 0;
  std::int64_t RecordPerSec = 0;
  // The transfer's stop, from the moment it is queued: shared, so a late abort after
  // the engine ended touches nothing that is gone.
  std::shared_ptr<dbc::JobAbort> ptrAbortJob;

  void AbortJob();
  // Takes the progress of a payload with the same ID; another ID changes nothing.
  void Assign(const TSQLTaskDataTransporterDataExchange &aDataExchange);
  // Copies the texts, state, times and counts; keeps its own ID and abort flag.
  void Assign(const TSQLTaskDataTransporterDataView &aDataView);
  // Without the elapsed time and the abort flag.
  std::unique_ptr<TSQLTaskDataTransporterDataView> Clone() const;
};

// Progress payload an engine posts.
class TSQLTaskDataTransporterDataExchange : public msg::Payload {
 public:
  explicit TSQLTaskDataTransporterDataExchange(std::uint32_t aID) : ID(aID) {}
  std::uint32_t ID = 0;
  QDateTime StartTime, EndTime;
  std::int16_t Status = 0;
  QString StatusStr, ErrMsg;
  std::int64_t RecordCount = 0;
  std::int64_t RecordPerSec = 0;
  std::shared_ptr<dbc::JobAbort> AbortJob;
  std::unique_ptr<TSQLTaskDataTransporterDataExchange> Clone() const {
    return std::make_unique<TSQLTaskDataTransporterDataExchange>(*this);
  }
};

class TSQLTaskDataTransporterRequest : public msg::Payload {
 public:
  TSQLTaskDataTransporterRequest() = default;
  ~TSQLTaskDataTransporterRequest() override;

  msg::WindowHandle RequestHandler = 0;
  std::uint32_t NotificationThreadID = 0;
  std::unique_ptr<TSQLTaskDataTransporterParameters> Source;
  std::int32_t CommitRows = 1000;
  std::unique_ptr<TSQLTaskDataTransporterParameters> Target;
  std::unique_ptr<TSQLTaskDataTransporterDataView> DataView;
};

class TSQLTaskDataTransporterResponse : public msg::Payload {
 public:
  std::unique_ptr<TSQLTaskDataTransporterRequest> Request;
  bool Success = false;
  QString ErrMsg;
  // Ended by the user's abort: the monitor's "Aborted" says so, and there is no error.
  bool Aborted = false;
};

class TSQLTaskDataTransporterProgressInfo {
 public:
  explicit TSQLTaskDataTransporterProgressInfo(std::uint32_t aNotifyThreadID);
  std::uint32_t NotifyThreadID = 0;
  TSQLTaskDataTransporterDataExchange *DataExchange = nullptr;  // not owned
  zyq::ElapsedTime ElapsedMS;
  QDateTime NextUpdate;
};

// Status values of data views and data exchanges.
namespace TSQLTaskDataTransporterStatus {
constexpr std::int16_t Preparing = 0, Starting = 1, Progress = 2, Finishing = 3, Unpreparing = 4, Done = 5,
                       Aborted = 6, Error = 9;
}
// "Preparing" ... "Error" for the values above; empty for others.
QString TSQLTaskDataTransporterStatusText(std::int16_t aStatus);
