// The layout of text files, the text of a value, and the run that moves rows from a
// reader to a writer. The readers and writers have files of their own.
#include "batchmove/batchmove.h"

#include "batchmove/batchmove.internal.h"

namespace bm {

void AppendHex(std::string &out, std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  const std::size_t at = out.size();
  out.resize(at + bytes.size() * 2);
  char *p = out.data() + at;
  for (unsigned char c : bytes) {
    *p++ = digits[c >> 4];
    *p++ = digits[c & 15];
  }
}

void TextLayout::SetFormat(RecordFormat aFormat) {
  format = aFormat;
  switch (aFormat) {
    case RecordFormat::CommaDoubleQuote:
      quote = QChar('"');
      separator = QChar(',');
      break;
    case RecordFormat::SemicolonDoubleQuote:
      quote = QChar('"');
      separator = QChar(';');
      break;
    case RecordFormat::TabDoubleQuote:
      quote = QChar('"');
      separator = QChar('\t');
      break;
    default:
      break;
  }
}

// A quote character that is also the separator would end a quoted value at every
// separator inside it, and open one at every empty value: no file of such a layout
// reads back as it was written.
void TextLayout::Check() const {
  if (format != RecordFormat::FixedLength && !quote.isNull() && quote == separator)
    Fail(QStringLiteral("The separator and the quote character are both %1: a file in this layout cannot be "
                        "read back. Choose another separator or quote character.")
             .arg(quote));
}

int FixedWidthOf(const dbc::FieldDef &aField) {
  using K = dbc::StorageKind;
  const K kind = dbc::storage_kind_for(aField.data_type);
  // A sign, a point and a digit more than the precision: Firebird keeps a NUMERIC(18,4)
  // in 64 bits, which hold 19 digits.
  if (IsExactDecimal(aField.data_type)) return aField.precision > 0 ? aField.precision + 3 : 40;
  switch (kind) {
    case K::Bool: return 5;
    case K::Int32: return 11;
    case K::Int64: return 20;
    case K::Double: return 24;
    case K::Date: return 13;
    case K::Time: return 16;
    case K::Timestamp: return 29;
    case K::TimestampOffset: return 35;
    case K::Bytes: return aField.size > 0 ? aField.size * 2 : 512;
    case K::Text: return aField.size > 0 ? aField.size : 255;
  }
  return 255;
}

void AppendValueText(std::string &aOut, const dbc::Dataset &aData, std::int64_t aRow, int aColumn) {
  if (aData.is_null(aRow, aColumn)) return;
  if (aData.storage(aColumn) == dbc::StorageKind::Bytes) AppendHex(aOut, aData.as_text(aRow, aColumn));
  else aData.append_string(aRow, aColumn, aOut);
}

std::string ValueText(const dbc::Dataset &aData, std::int64_t aRow, int aColumn) {
  std::string out;
  AppendValueText(out, aData, aRow, aColumn);
  return out;
}

QString ErrorMessage(const std::exception &aError) {
  if (const auto *db = dynamic_cast<const dbc::Error *>(&aError)) return QString::fromStdString(db->message());
  return QString::fromUtf8(aError.what());
}

Reader::~Reader() = default;

void Reader::ReadOnOwnSession() {
  Fail(QStringLiteral("The reader cannot read apart from the writer's connection, and a connection serves one "
                      "statement at a time: the rows not read before the first write would be lost"));
}

Writer::~Writer() = default;

std::string_view Writer::SourceText(std::string_view aText, const dbc::FieldDef &aTarget, std::string &aBuffer) const {
  if (!fSourceFormats || !ValueFormats::Applies(aTarget.data_type)) return aText;
  if (!fSourceFormats->ToIso(aText, aTarget.data_type, aBuffer))
    Fail(QStringLiteral("Row %1, column %2: \"%3\" does not match the file's %4")
             .arg(fRowsWritten)
             .arg(QString::fromStdString(aTarget.name), QString::fromUtf8(aText.data(), static_cast<qsizetype>(aText.size())),
                  fSourceFormats->Describe(aTarget.data_type)));
  return aBuffer;
}

// ------------------------------------------------------------------ the run

void BatchMove::Notify(Phase aPhase) {
  fPhase = aPhase;
  if (OnProgress) OnProgress(aPhase);
}

void BatchMove::Execute() {
  if (!reader) Fail(QStringLiteral("The batch move has no reader"));
  if (!writer) Fail(QStringLiteral("The batch move has no writer"));
  fReadCount = fInsertCount = 0;
  bool writerOpen = false;
  try {
    Notify(Phase::Preparing);
    // A connection runs one statement at a time: the writer's first statement would drop
    // the rows of a streamed result not read yet (a whole result fetched first could
    // outgrow memory), so the reader takes a session of its own.
    if (reader->SourceConnection() && reader->SourceConnection() == writer->TargetConnection())
      reader->ReadOnOwnSession();
    // A stop reaches the statement running on either side (a source query that takes
    // its time before the first row, a write that waits for a lock), not only the next
    // row. The local copy keeps the stop alive as long as its attachments.
    const std::shared_ptr<dbc::JobAbort> abort = fAbort;
    dbc::JobAbort::Attachment onSource, onTarget;
    if (const dbc::Connection *c = reader->SourceConnection()) onSource = abort->attach(c->cancel_token());
    if (const dbc::Connection *c = writer->TargetConnection()) onTarget = abort->attach(c->cancel_token());
    reader->Open();
    writer->SetSourceFormats(reader->Formats());
    writer->Open(reader->Fields(), ClearDest);
    writerOpen = true;
    Notify(Phase::Starting);
    Notify(Phase::Progress);
    bool stop = Aborted();
    while (!stop) {
      const dbc::Dataset *rows = reader->NextRows(RowsetSize);
      if (!rows) break;
      const std::int64_t n = rows->row_count();
      for (std::int64_t r = 0; r < n; ++r) {
        if (Aborted()) {
          stop = true;
          break;
        }
        ++fReadCount;
        writer->WriteRow(*rows, r);
        ++fInsertCount;
        if (CommitCount > 0 && fInsertCount % CommitCount == 0) writer->Commit();
        if (StatisticsInterval > 0 && fReadCount % StatisticsInterval == 0) Notify(Phase::Progress);
      }
      stop = stop || Aborted();
    }
    Notify(Phase::Finishing);
    if (Aborted()) reader->Cancel();
    if (Aborted()) writer->Abandon();
    else writer->Finish();
    writerOpen = false;
    reader->Close();
    Notify(Phase::Unpreparing);
  } catch (...) {
    if (writerOpen) writer->Abandon();
    try {
      reader->Close();
    } catch (const std::exception &) {
      // The failure that stopped the move is the one to report; closing after it
      // may well fail for the same reason.
    }
    throw;
  }
}

}  // namespace bm
