#pragma once
// Moving rows in bulk: a reader hands over rows in steps, a writer takes them one
// by one, and BatchMove drives the two with counters, progress phases, commits
// every CommitCount rows and an abort that takes effect at the next row.
//
// Readers: a dataset, a query on a connection (read in steps, so a large result
// never sits in memory as a whole; when the writer writes on the same connection, the
// query runs on a session of its own, since the writer's statements would drop the
// rows not read yet), a delimited or fixed-width text file (read a piece at a time),
// a JSON file. Writers: a dataset, a table on a connection (rows
// sent in batches where the engine allows), a delimited or fixed-width text file, a
// JSON file.
//
// Text forms of values in files: the dataset's display text (ISO dates and times,
// numbers with "." and round-trip precision, booleans True/False), or dates, times
// and numbers in a layout's own formats; binary values as hexadecimal digits. A
// table writer, or a dataset writer with typed columns, turns such texts back into
// the column's type with the formats of the file they came from, so a file written
// here reads back into the same rows.
#include <QString>
#include <QStringEncoder>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.jobabort.h"

namespace bm {

enum class Phase { Preparing, Starting, Progress, Finishing, Unpreparing };

enum class RecordFormat { FixedLength, CommaDoubleQuote, SemicolonDoubleQuote, TabDoubleQuote, Custom };
enum class LineEnd { CRLF, LF };
enum class Encoding { Default, UTF8, UTF16, ANSI };

// How dates, times and numbers are written in a text file (batchmove.formats.cpp).
// Empty patterns and "." as decimal separator: the ISO forms.
struct ParsedPatterns;

struct ValueFormats {
  QString dateFormat;  // "d MMM yyyy"
  QString timeFormat;  // "HH:mm:ss"
  QChar dateSeparator{'-'};  // stands for "/" in dateFormat
  QChar timeSeparator{':'};  // stands for ":" in timeFormat
  QString amText{QStringLiteral("AM")}, pmText{QStringLiteral("PM")};
  QChar decimalSeparator{'.'};
  // Values of a currency column, once a data definition gives them: currencyDecimals
  // decimals, groups of three digits parted by thousandSeparator (none when it is null
  // or the decimal separator), and currencyString placed by currencyFormat (0 "$1",
  // 1 "1$", 2 "$ 1", 3 "1 $") or, for a negative value, by negCurrFormat (0 to 15:
  // "($1)" "-$1" "$-1" "$1-" "(1$)" "-1$" "1-$" "1$-" "-1 $" "-$ 1" "1 $-" "$ 1-" "$ -1"
  // "1- $" "($ 1)" "(1 $)").
  bool currency = false;
  QString currencyString;
  int currencyFormat = 0, negCurrFormat = 0, currencyDecimals = 2;
  QChar thousandSeparator;

  bool IsIso() const;
  // Whether values of this type are written in these formats (else as ValueText).
  static bool Applies(dbc::FieldType aType);
  // The file text of a value whose ISO text (ValueText) is aIso.
  std::string Format(const dbc::Dataset &aData, std::int64_t aRow, int aColumn, const std::string &aIso) const;
  // A file text back in the ISO form of a column of aType; false when it matches
  // neither these formats nor the ISO form.
  bool ToIso(std::string_view aText, dbc::FieldType aType, std::string &aIso) const;
  // "date format \"d MMM yyyy\"": for messages about a value of aType.
  QString Describe(dbc::FieldType aType) const;
  // Characters the longest date and time text takes.
  int WidestText() const;

 private:
  // The date and time patterns as tokens: read once for every value of a file, and
  // again only when a pattern or separator has changed since.
  const ParsedPatterns &Parsed() const;
  mutable std::shared_ptr<const ParsedPatterns> fParsed;
};

// Layout of a text file.
struct TextLayout {
  RecordFormat format = RecordFormat::CommaDoubleQuote;
  // QChar(0): no quote character; a value the layout then cannot hold (one with the
  // separator, a line break, or blanks the reader would trim) stops the writer.
  QChar quote{'"'};
  // With a quote character: only values that need it are quoted, not every text.
  bool quoteWhenNeeded = false;
  QChar separator{','};
  LineEnd lineEnd = LineEnd::CRLF;
  bool header = true;  // field names in the first line
  bool trim = true;    // unquoted values lose their outer blanks when read
  Encoding encoding = Encoding::UTF8;
  bool byteOrderMark = false;  // written before the first line (UTF-8 and UTF-16)
  ValueFormats formats;

  // Sets quote and separator for the three fixed record formats.
  void SetFormat(RecordFormat aFormat);
  // Fails, saying why, for a layout whose files could not be read back.
  void Check() const;
};

// The text of an error of a run: a database error's own message, else what().
QString ErrorMessage(const std::exception &aError);

// Characters of a fixed-width column when the field gives no size.
int FixedWidthOf(const dbc::FieldDef &aField);

// The text of a value in a file ("" for null, hexadecimal digits for binary).
std::string ValueText(const dbc::Dataset &aData, std::int64_t aRow, int aColumn);
// The same text appended to aOut.
void AppendValueText(std::string &aOut, const dbc::Dataset &aData, std::int64_t aRow, int aColumn);

class Reader {
 public:
  virtual ~Reader();
  // Opens the source; the fields are known from here on.
  virtual void Open() = 0;
  virtual const std::vector<dbc::FieldDef> &Fields() const = 0;
  // The next rows (at most aMaxRows); nullptr when none is left. The dataset stays
  // valid until the next call.
  virtual const dbc::Dataset *NextRows(std::int64_t aMaxRows) = 0;
  virtual void Close() {}
  // Asks the source to stop sending rows (an abort); never raises.
  virtual void Cancel() noexcept {}
  // The formats of a source whose values are texts in its own formats, else null.
  virtual const ValueFormats *Formats() const { return nullptr; }
  // The connection the rows are read from, if any.
  virtual const dbc::Connection *SourceConnection() const { return nullptr; }
  // Called before Open when the writer writes on SourceConnection(): the reader then
  // reads on a session of its own with the same settings. Fails for a reader that
  // cannot.
  virtual void ReadOnOwnSession();
};

class Writer {
 public:
  virtual ~Writer();
  // Prepares the target for rows with these fields; aClear empties it first.
  virtual void Open(const std::vector<dbc::FieldDef> &aFields, bool aClear) = 0;
  virtual void WriteRow(const dbc::Dataset &aData, std::int64_t aRow) = 0;
  // Makes the rows written so far permanent (a transaction's commit).
  virtual void Commit() {}
  // The last rows are written and the target is closed.
  virtual void Finish() = 0;
  // After an error or an abort: what is not committed is dropped; never raises.
  virtual void Abandon() noexcept {}
  // Rows of this run that stay in the target should the rest of it fail or be aborted:
  // a table's committed rows, or every row a target that does not roll back took. A
  // file is replaced only when finished, so its writer keeps none and answers 0.
  virtual std::int64_t RowsKept() const { return 0; }
  // The formats of the texts the reader hands over (null: ISO forms); set before Open.
  void SetSourceFormats(const ValueFormats *aFormats) { fSourceFormats = aFormats && !aFormats->IsIso() ? aFormats : nullptr; }
  // The connection the rows are written on, if any.
  virtual const dbc::Connection *TargetConnection() const { return nullptr; }

 protected:
  // A source text for a column of aTarget's type, in ISO form. Fails naming the row
  // and the column when the text does not match the source's formats.
  std::string_view SourceText(std::string_view aText, const dbc::FieldDef &aTarget, std::string &aBuffer) const;
  const ValueFormats *fSourceFormats = nullptr;
  std::int64_t fRowsWritten = 0;  // rows written so far in this run, for messages
};

// ---- readers

class DatasetReader : public Reader {
 public:
  explicit DatasetReader(const dbc::Dataset &aDataset) : fDataset(aDataset) {}
  void Open() override { fDone = false; }
  const std::vector<dbc::FieldDef> &Fields() const override { return fDataset.fields(); }
  const dbc::Dataset *NextRows(std::int64_t aMaxRows) override;

 private:
  const dbc::Dataset &fDataset;
  bool fDone = false;
};

// One statement on a connection (not owned), sent so that only it can run, read in
// steps of the rowset size.
class QueryReader : public Reader {
 public:
  QueryReader(dbc::Connection &aConnection, std::string aSQL, std::int64_t aRowsetSize);
  ~QueryReader() override;
  void Open() override;
  const std::vector<dbc::FieldDef> &Fields() const override { return fQuery->dataset().fields(); }
  const dbc::Dataset *NextRows(std::int64_t aMaxRows) override;
  void Close() override;
  void Cancel() noexcept override;
  const dbc::Connection *SourceConnection() const override { return fConnection; }
  // Opens a connection of its own with the given one's settings; the statement sees
  // what that session sees: committed rows, and none of the given session's
  // temporary tables.
  void ReadOnOwnSession() override;

 private:
  dbc::Connection *fConnection;
  std::unique_ptr<dbc::Connection> fOwnConnection;  // declared before the query that uses it
  std::unique_ptr<dbc::Query> fQuery;
  std::string fSQL;
  std::int64_t fRowsetSize;
  bool fFirst = true;
};

// Reads the file a piece at a time, so memory stays flat however large it is; each
// piece is decoded once.
class TextReader : public Reader {
 public:
  TextReader(QString aFileName, TextLayout aLayout);
  ~TextReader() override;
  // The parts of the layout GuessFormat may fill in; the others stay as given.
  enum GuessPart : unsigned { taDelimSep = 1, taHeader = 2 };
  // Guesses separator and quote (taDelimSep) and whether the first line holds the names
  // (taHeader) from the file's first lines.
  void GuessFormat(unsigned aParts = taDelimSep | taHeader);
  const TextLayout &Layout() const { return fLayout; }
  void Open() override;
  const std::vector<dbc::FieldDef> &Fields() const override { return fFields; }
  const dbc::Dataset *NextRows(std::int64_t aMaxRows) override;
  void Close() override;
  const ValueFormats *Formats() const override { return &fLayout.formats; }
  void SetHeader(bool aHeader) { fLayout.header = aHeader; }

 private:
  struct Source;
  // Drops the text before fPos and appends the next piece of the file; false at its end.
  bool Refill();
  // The next line without its line end; false at the end of the file.
  bool NextLine(QString &aLine);
  bool NextRecord(QStringList &aValues);
  QString fFileName;
  TextLayout fLayout;
  std::unique_ptr<Source> fSource;
  QString fText;  // the piece of the file being read
  qsizetype fPos = 0;
  std::int64_t fLine = 1;        // the line of the file at fPos
  std::int64_t fRecordLine = 1;  // the line the last record began on
  bool fAtEnd = false;           // the last line or record ended with the file, not with a line end
  std::vector<dbc::FieldDef> fFields;
  std::vector<int> fStarts;  // fixed width: the character (code point) each column begins at
  dbc::Dataset fRows;
  QStringEncoder fUtf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

// An array of flat objects; every value is taken as text, keys in first-seen order.
class JsonReader : public Reader {
 public:
  explicit JsonReader(QString aFileName) : fFileName(std::move(aFileName)) {}
  void Open() override;
  const std::vector<dbc::FieldDef> &Fields() const override { return fFields; }
  const dbc::Dataset *NextRows(std::int64_t aMaxRows) override;

 private:
  QString fFileName;
  std::vector<dbc::FieldDef> fFields;
  dbc::Dataset fAll;
  std::int64_t fNext = 0;
  dbc::Dataset fRows;
};

// ---- writers

// Appends to a dataset (not owned). An empty dataset takes the reader's fields.
class DatasetWriter : public Writer {
 public:
  explicit DatasetWriter(dbc::Dataset &aDataset) : fDataset(aDataset) {}
  void Open(const std::vector<dbc::FieldDef> &aFields, bool aClear) override;
  void WriteRow(const dbc::Dataset &aData, std::int64_t aRow) override;
  void Finish() override {}
  // Appended rows stay: a dataset has no transaction to drop them with.
  std::int64_t RowsKept() const override { return fDataset.row_count() - fRowsBefore; }

 private:
  dbc::Dataset &fDataset;
  std::int64_t fRowsBefore = 0;
  std::vector<int> fSourceOf;  // source column per dataset column, -1 none
  bool fSameShape = false;
  std::string fBuffer;
};

// Rows go into a table in transactions that are committed every CommitCount rows.
// Columns are matched by name, ignoring case; reader columns the table lacks are
// skipped. Through a query on the table, the reader's columns are matched with the
// query's result columns, and each value goes into the table column its result column
// reads, so the rows read back through the query as they came; a matched result
// column that reads no column of the table (computed), or one that another matched
// column reads too, refuses the run before anything is written. The rows travel in
// batches where the engine allows: PostgreSQL loads them with COPY FROM STDIN, MySQL
// takes INSERT statements of many rows with bound values; other engines get one
// prepared INSERT per row. A failing row is named by its number in the run wherever
// the server says which one it was.
class TableWriter : public Writer {
 public:
  // aTable is the table's name as the SQL text needs it (quoted where needed). With
  // aShapeSQL, one statement that queries that table, only the columns it reads are
  // written; the statement is prepared, never run.
  TableWriter(dbc::Connection &aConnection, QString aTable, QString aShapeSQL = QString());
  ~TableWriter() override;
  void Open(const std::vector<dbc::FieldDef> &aFields, bool aClear) override;
  void WriteRow(const dbc::Dataset &aData, std::int64_t aRow) override;
  void Commit() override;
  void Finish() override;
  void Abandon() noexcept override;
  std::int64_t RowsKept() const override { return fKept; }
  const dbc::Connection *TargetConnection() const override { return &fConnection; }

 private:
  enum class Way { Copy, ManyRows, OneRow };
  // fSource and fTarget for the reader's fields aFields: by the table's column names,
  // or by the columns the shape query reads.
  void MatchTableColumns(const std::vector<dbc::FieldDef> &aFields);
  void MatchQueryColumns(const std::vector<dbc::FieldDef> &aFields);
  void Run(const std::string &aSQL);
  void BeginTransaction();
  // The text (or bytes) parameter i of a row goes to the engine as; false for NULL.
  bool Value(const dbc::Dataset &aData, std::int64_t aRow, std::size_t i, std::string_view &aValue, bool &aBinary);
  void CopyRow(const dbc::Dataset &aData, std::int64_t aRow);
  void HoldRow(const dbc::Dataset &aData, std::int64_t aRow);
  // Sends the rows held or copied so far.
  void Flush();
  void FlushHeld();
  // Waits for the batch on its way (aAsync false: runs it here) and reports its error.
  void AwaitSent(bool aAsync = true);
  // An insert of aRows rows.
  std::unique_ptr<dbc::Query> NewInsert(std::int64_t aRows);
  // A server's error about the rows from aFirst on, its message naming the row.
  [[noreturn]] void RowError(const dbc::Error &aError, std::int64_t aFirst, std::int64_t aLast, int aRowInBatch);
  dbc::Connection &fConnection;
  QString fTable;
  QString fShapeSQL;
  Way fWay = Way::OneRow;
  std::string fColumns;  // "(a, b, c)"
  int fKind = 0;  // the connection's engine, read once: a batch may be on its way on another thread
  // Statements of fBatchRows rows: the next rows go into one while the server runs the other.
  std::unique_ptr<dbc::Query> fInsert, fSpare;
  std::vector<int> fSource;  // per parameter: the source column
  std::vector<dbc::FieldDef> fTarget;  // per parameter: the table's column
  // Whether the target drops what a failed statement or an uncommitted transaction
  // wrote. One that does not (a MySQL table of MyISAM, Aria or MEMORY) takes its rows
  // outside a transaction and keeps those a failed statement of many wrote before its
  // bad row: they are never sent again. It takes statements of many rows only where
  // the server says which row that was, else one statement each, so a failure leaves
  // exactly the rows before it.
  bool fRollsBack = false;
  bool fInTransaction = false;
  std::int64_t fKept = 0;  // RowsKept
  // The session's SQL mode before the run made it strict for batches, to give back.
  std::optional<std::string> fModeToRestore;
  void RestoreMode();
  std::string fScratch, fBytes;
  // COPY: the data not sent yet, and whether a copy is running.
  std::string fCopyData;
  bool fCopying = false;
  // Many rows: the rows held in fInsert's parameters (whose texts keep their room
  // from batch to batch), and their bytes.
  std::int64_t fHeldRows = 0;
  std::size_t fHeldBytes = 0;
  std::int64_t fBatchRows = 1;  // rows one statement takes at most
  // Rows of this run that went into the running COPY or batch: the first one's number.
  std::int64_t fBatchFirst = 1;
  // The batch on its way, run by a thread of its own while the next one is filled; it
  // is declared last so that it ends before the statements go.
  struct Sent {
    dbc::Query *insert = nullptr;
    std::unique_ptr<dbc::Query> fewer;  // when it holds fewer rows than a batch
    std::int64_t first = 0, rows = 0;
    std::future<void> done;
  };
  Sent fSent;
};

class TextWriter : public Writer {
 public:
  TextWriter(QString aFileName, TextLayout aLayout);
  ~TextWriter() override;
  void Open(const std::vector<dbc::FieldDef> &aFields, bool aClear) override;
  void WriteRow(const dbc::Dataset &aData, std::int64_t aRow) override;
  void Finish() override;
  void Abandon() noexcept override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

class JsonWriter : public Writer {
 public:
  explicit JsonWriter(QString aFileName);
  ~JsonWriter() override;
  void Open(const std::vector<dbc::FieldDef> &aFields, bool aClear) override;
  void WriteRow(const dbc::Dataset &aData, std::int64_t aRow) override;
  void Finish() override;
  void Abandon() noexcept override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// ---- the run

class BatchMove {
 public:
  std::unique_ptr<Reader> reader;
  std::unique_ptr<Writer> writer;
  std::int64_t CommitCount = 10000;       // 0: one commit at the end
  std::int64_t StatisticsInterval = 1000;  // progress after so many rows read; 0: never
  std::int64_t RowsetSize = 1000;         // rows asked from the reader at once
  bool ClearDest = false;
  // Called at each phase change and every StatisticsInterval rows (phase Progress).
  std::function<void(Phase)> OnProgress;

  // Moves every row. An error of the reader or the writer leaves as it came, with
  // the uncommitted rows dropped; an abort stops before the next row, and cancels the
  // statement that runs on the reader's or the writer's connection meanwhile (the
  // source query, a write waiting for a lock), which then ends in its error.
  void Execute();
  // Safe from any thread.
  void AbortJob() { fAbort->abort(); }
  bool Aborted() const { return fAbort->aborted(); }
  // The stop AbortJob sets; a holder of it may set it after the run has ended.
  std::shared_ptr<dbc::JobAbort> AbortFlag() const { return fAbort; }
  void SetAbortFlag(std::shared_ptr<dbc::JobAbort> aFlag) { fAbort = std::move(aFlag); }

  std::int64_t ReadCount() const { return fReadCount; }
  std::int64_t InsertCount() const { return fInsertCount; }
  std::int64_t WriteCount() const { return fInsertCount; }
  // Rows that stay in the target, also after a failed or aborted run (Writer::RowsKept).
  std::int64_t KeptCount() const { return writer ? writer->RowsKept() : 0; }
  Phase CurrentPhase() const { return fPhase; }

 private:
  void Notify(Phase aPhase);
  std::shared_ptr<dbc::JobAbort> fAbort = std::make_shared<dbc::JobAbort>();
  std::int64_t fReadCount = 0, fInsertCount = 0;
  Phase fPhase = Phase::Preparing;
};

}  // namespace bm
