/*
 * Builds the plain records of a data transfer and converts between them: a locale's formats become
 * a file layout's settings, and an engine's progress payload updates one row of the transfer
 * monitor. The monitor copies a payload into its row only when the IDs match. It also takes the
 * payload's shared abort handle, so an abort from the monitor reaches the running engine.
 * Destructors release owned members in a fixed order, and status numbers map to display texts.
 */
#include "requests/SQL.Tasks.DataTransporter.classes.h"

TFormatSettings TFormatSettings::FromLocale(const QLocale &aLocale) {
  TFormatSettings s;
  s.CurrencyString = aLocale.currencySymbol();
  // The position of the symbol: 0 before without blank ... 3 after with blank.
  const QString sample = aLocale.toCurrencyString(1.0);
  // QString::endsWith returns true for an empty suffix, so without the isEmpty check a locale with
  // no currency symbol would count as "after".
  const bool after = sample.endsWith(s.CurrencyString) && !s.CurrencyString.isEmpty();
  // Any blank in the sample counts, including a no-break space (0xA0). It does not have to sit
  // next to the symbol.
  const bool blank = sample.contains(QChar(' ')) || sample.contains(QChar(0xA0));
  // A sample "$1.00" gives 0 + 0 = 0; "1,00 €" with a no-break space gives 1 + 2 = 3.
  s.CurrencyFormat = std::uint8_t((after ? 1 : 0) + (blank ? 2 : 0));
  s.CurrencyDecimals = 2;
  const QString date = aLocale.dateFormat(QLocale::ShortFormat);
  s.ShortDateFormat = date;
  // The first non-letter of the short date format is taken as the separator, so "dd.MM.yy" gives
  // '.'. A format made only of letters keeps the default '/'.
  for (QChar c : date) {
    if (!c.isLetter()) {
      s.DateSeparator = c;
      break;
    }
  }
  const QString time = aLocale.timeFormat(QLocale::ShortFormat);
  s.ShortTimeFormat = time;
  for (QChar c : time) {
    // Spaces are skipped here, unlike in the date loop, so "h:mm AP" gives ':' and not the blank
    // before the AM/PM marker.
    if (!c.isLetter() && !c.isSpace()) {
      s.TimeSeparator = c;
      break;
    }
  }
  s.TimeAMString = aLocale.amText();
  s.TimePMString = aLocale.pmText();
  const QString group = aLocale.groupSeparator();
  const QString decimal = aLocale.decimalPoint();
  // Separators longer than one character cannot fit in a QChar, so the defaults ',' and '.' stay.
  if (group.size() == 1) s.ThousandSeparator = group.at(0);
  if (decimal.size() == 1) s.DecimalSeparator = decimal.at(0);
  return s;
}

void TSQLTaskDataTransporterDataDefinition::Clear() {
  // The separator and quote set below match this record format; DefinitionName is left as it was.
  RecordFormat = TSQLTaskDataTransporterDataDefinitionRecordFormat::ddrfCommaDoubleQuote;
  FormatSettings = TFormatSettings::FromLocale();
  Separator = QChar(',');
  Delimiter = QChar('"');
  EndOfLine = TSQLTaskDataTransporterDataDefinitionEndOfLine::ddelCRLF;
  Encoding = TSQLTaskDataTransporterDataDefinitionEncoding::ddecUFT8;
}

// Dataset starts empty; the other three members always exist after construction.
TSQLTaskDataTransporterParameters::TSQLTaskDataTransporterParameters()
    : Server(std::make_unique<TrdbmsConnectionParams_Server>()),
      Database(std::make_unique<TrdbmsConnectionParams_Database>()),
      Stream(std::make_unique<std::stringstream>()) {}

TSQLTaskDataTransporterParameters::~TSQLTaskDataTransporterParameters() {
  // The order the records are released in: stream, settings, then the dataset.
  Stream.reset();
  Server.reset();
  Database.reset();
  Dataset.reset();
}

TSQLTaskDataTransporterDataView::TSQLTaskDataTransporterDataView(std::uint32_t aID, QString aSource,
                                                                 QString aSourceHint, QString aTarget,
                                                                 QString aTargetHint)
    : ID(aID),
      Source(std::move(aSource)),
      SourceHint(std::move(aSourceHint)),
      Target(std::move(aTarget)),
      TargetHint(std::move(aTargetHint)) {}

void TSQLTaskDataTransporterDataView::AbortJob() {
  // Does nothing until a payload has handed over an abort handle.
  if (ptrAbortJob) ptrAbortJob->abort();
}

void TSQLTaskDataTransporterDataView::Assign(const TSQLTaskDataTransporterDataExchange &aDataExchange) {
  // A payload meant for another row is ignored whole, so progress posted for one transfer never
  // lands on another.
  if (aDataExchange.ID != ID) return;
  StartTime = aDataExchange.StartTime;
  EndTime = aDataExchange.EndTime;
  Status = aDataExchange.Status;
  StatusStr = aDataExchange.StatusStr;
  ErrMsg = aDataExchange.ErrMsg;
  RecordCount = aDataExchange.RecordCount;
  RecordPerSec = aDataExchange.RecordPerSec;
  // Shares the engine's handle, so AbortJob can stop that transfer. Elapsedms is not touched here.
  ptrAbortJob = aDataExchange.AbortJob;
}

void TSQLTaskDataTransporterDataView::Assign(const TSQLTaskDataTransporterDataView &aDataView) {
  // ID and ptrAbortJob are left alone, so the row keeps its identity and its link to its own
  // engine.
  Source = aDataView.Source;
  SourceHint = aDataView.SourceHint;
  Target = aDataView.Target;
  TargetHint = aDataView.TargetHint;
  Status = aDataView.Status;
  StatusStr = aDataView.StatusStr;
  ErrMsg = aDataView.ErrMsg;
  StartTime = aDataView.StartTime;
  EndTime = aDataView.EndTime;
  Elapsedms = aDataView.Elapsedms;
  RecordCount = aDataView.RecordCount;
  RecordPerSec = aDataView.RecordPerSec;
}

std::unique_ptr<TSQLTaskDataTransporterDataView> TSQLTaskDataTransporterDataView::Clone() const {
  // The copy gets the same ID, but Elapsedms starts at 0 and ptrAbortJob is empty, so the clone
  // cannot abort the transfer.
  auto v = std::make_unique<TSQLTaskDataTransporterDataView>(ID, Source, SourceHint, Target, TargetHint);
  v->Status = Status;
  v->StartTime = StartTime;
  v->EndTime = EndTime;
  v->RecordCount = RecordCount;
  v->StatusStr = StatusStr;
  v->ErrMsg = ErrMsg;
  v->RecordPerSec = RecordPerSec;
  return v;
}

TSQLTaskDataTransporterRequest::~TSQLTaskDataTransporterRequest() {
  // Releases the monitor row first, then the source side, then the target side.
  DataView.reset();
  Source.reset();
  Target.reset();
}

TSQLTaskDataTransporterProgressInfo::TSQLTaskDataTransporterProgressInfo(std::uint32_t aNotifyThreadID)
    : NotifyThreadID(aNotifyThreadID), NextUpdate(QDateTime::currentDateTime()) {
  ElapsedMS.Reset();
}

// The cases match the TSQLTaskDataTransporterStatus constants. Values 7, 8 and anything out of
// range give an empty string.
QString TSQLTaskDataTransporterStatusText(std::int16_t aStatus) {
  switch (aStatus) {
    case 0: return QStringLiteral("Preparing");
    case 1: return QStringLiteral("Starting");
    case 2: return QStringLiteral("Progress");
    case 3: return QStringLiteral("Finishing");
    case 4: return QStringLiteral("Unpreparing");
    case 5: return QStringLiteral("Done");
    case 6: return QStringLiteral("Aborted");
    case 9: return QStringLiteral("Error");
    default: return {};
  }
}
