/*
 * Shows a query run's answer in tabs: one grid per result dataset, and a message line for each
 * result without data. BindWorker routes the worker's answers here. OnQueryAnswer passes through
 * ShowQueryAnswer and ShowQueryResults to AddView or AddResultMessage, then reports a TShown to
 * the run-ended callback. fViewDataList owns each grid's data and dataset, and each view reaches
 * its data only through a raw pointer kept in its "viewData" property. The context menu copies the
 * selection as CSV or a WHERE condition, or sends the selected rows to the worker for statement
 * generation, with the answer arriving in OnDatasetCode.
 */
#include "results/results.pane.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

#include "batchmove/batchmove.h"
#include "dialogs/SQL.Tasks.dialogs.h"
#include "records/main.window.messages.h"
#include "execution/rdbms.utils.h"
#include "results/dm.EditRepository.h"
#include "results/results.grid.h"
#include "results/results.messages.h"
#include "results/results.rowfilter.h"
#include "sqlgen/rdbms.SQLGenerator.h"

namespace {

// Doubles each single quote inside the text and wraps it in quotes, so O'Neil becomes 'O''Neil'.
QString QuoteSQL(const QString &aText) {
  QString t = aText;
  return QChar('\'') + t.replace(QChar('\''), QStringLiteral("''")) + QChar('\'');
}

// ".fff" with the microseconds' digits that are not trailing zeros; nothing for none.
QString Fraction(std::int64_t aMicros) {
  // Example: 1500000 microseconds leaves us = 500000, giving "500000", then ".5" once the zeros
  // are chopped. Callers pass only non-negative values here.
  int us = static_cast<int>(aMicros % 1000000);
  if (us == 0) return {};
  QString digits = QString::asprintf("%06d", us);
  while (digits.endsWith(QChar('0'))) digits.chop(1);
  return QChar('.') + digits;
}

// Maps the unknown count to -1, the value TgrdResultViewData uses for no count.
std::int64_t CountOf(const TExecutionResultDataset &aResult) {
  return aResult.RecordCount == TExecutionResultDataset::kUnknownCount ? -1
                                                                        : static_cast<std::int64_t>(aResult.RecordCount);
}

}  // namespace

TResultsPane::TResultsPane(QWidget *aParent, TMessagesView *aMessages) : QWidget(aParent), fMessages(aMessages) {
  setObjectName(QStringLiteral("tsResult"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  grdResults = new QTabWidget(this);
  grdResults->setObjectName(QStringLiteral("grdResults"));
  layout->addWidget(grdResults);
  connect(grdResults, &QTabWidget::currentChanged, this, &TResultsPane::ActiveTabChanged);
  // Called after grdResults exists, because the menu's handlers act on its active tab.
  CreateResultsMenu();
}

void TResultsPane::CreateResultsMenu() {
  pmResults = new QMenu(this);
  pmResults->setObjectName(QStringLiteral("pmResults"));
  auto add = [this](const char *aName, const char *aCaption, void (TResultsPane::*aHandler)()) {
    QAction *a = pmResults->addAction(QString::fromLatin1(aCaption));
    a->setObjectName(QString::fromLatin1(aName));
    connect(a, &QAction::triggered, this, aHandler);
  };
  add("mniToClipboard_AsCSV", "Copy values as CSV", &TResultsPane::mniToClipboard_AsCSVClick);
  add("mniToClipboard_AsCSVwithFields", "Copy values as CSV ( with fields )",
      &TResultsPane::mniToClipboard_AsCSVwithFieldsClick);
  add("mniToClipboard_AsWhereCondition", "Copy field and values as Where condition",
      &TResultsPane::mniToClipboard_AsWhereConditionClick);
  pmResults->addSeparator();
  add("mniToEditor_AsSQLInsert", "Copy selected records as SQL Insert", &TResultsPane::mniToEditor_AsSQLInsertClick);
  add("mniToEditor_AsSQLUpdateWhereFields", "Copy selected records as SQL Update where {fields}",
      &TResultsPane::mniToEditor_AsSQLUpdateWhereFieldsClick);
  add("mniToEditor_AsSQLDeleteWhereFields", "Copy selected records as SQL Delete where {Fields}",
      &TResultsPane::mniToEditor_AsSQLDeleteWhereFieldsClick);
  add("mniToEditor_AsSQLDeleteWhereFieldsSinglecondition",
      "Copy selected records as SQL Delete where {Fields} Single condition",
      &TResultsPane::mniToEditor_AsSQLDeleteWhereFieldsSingleconditionClick);
  pmResults->addSeparator();
  add("mniViewselectedcellasBLOB", "View selected cell as BLOB", &TResultsPane::mniViewselectedcellasBLOBClick);
}

void TResultsPane::BindWorker(TSQLWorkerClient *aWorker, TRunEnded aRunEnded) {
  fWorker = aWorker;
  fRunEnded = std::move(aRunEnded);
  if (!fWorker) return;
  // The callbacks capture this, so the worker must not call them after the pane is gone. With a
  // null worker, only the run-ended callback is kept.
  fWorker->OnQueryExecuted = [this](auto aAnswer) { OnQueryAnswer(std::move(aAnswer)); };
  fWorker->OnDatasetCode = [this](auto aAnswer) { OnDatasetCode(std::move(aAnswer)); };
}

void TResultsPane::OnQueryAnswer(std::unique_ptr<TrdbmsSQLIPCQueryExecution> aRequest) {
  // A null answer still reports to fRunEnded, with a default TShown.
  const TShown shown = aRequest ? ShowQueryAnswer(*aRequest) : TShown{};
  if (fRunEnded) fRunEnded(shown);
}

TResultsPane::TShown TResultsPane::ShowQueryAnswer(TrdbmsSQLIPCQueryExecution &aRequest) {
  // Each answer replaces the messages of the previous one.
  fMessages->ClearMessages();
  TShown shown;
  if (aRequest.Success) {
    shown = ShowQueryResults(aRequest);
  } else {
    fMessages->AddErrorMessage(aRequest.ErrorMessage);
    shown.RunSucceeded = false;
  }
  shown.Answered = true;
  shown.RunElapsedTime = aRequest.ElapsedTime;
  return shown;
}

TResultsPane::~TResultsPane() { Clear(); }

void TResultsPane::Clear() {
  // Views first: they read the datasets that the view data own.
  while (grdResults->count() > 0) {
    QWidget *page = grdResults->widget(grdResults->count() - 1);
    grdResults->removeTab(grdResults->count() - 1);
    delete page;
  }
  fViewDataList.clear();
}

int TResultsPane::Count() const { return grdResults->count(); }

QTableView *TResultsPane::View(int aIndex) const { return qobject_cast<QTableView *>(grdResults->widget(aIndex)); }

TgrdResultViewData *TResultsPane::ViewData(int aIndex) const {
  QTableView *view = View(aIndex);
  // Casts back the pointer AddView stored. It stays valid while fViewDataList holds the
  // unique_ptr, which ends in Clear.
  return view ? static_cast<TgrdResultViewData *>(view->property("viewData").value<void *>()) : nullptr;
}

QTableView *TResultsPane::ActiveView() const { return View(grdResults->currentIndex()); }
TgrdResultViewData *TResultsPane::ActiveViewData() const { return ViewData(grdResults->currentIndex()); }

TResultsPane::TShown TResultsPane::ShowQueryResults(TrdbmsSQLIPCQueryExecution &aRequest) {
  TShown shown;
  QString step;
  // fShowingResults mutes ActiveResultChanged while tabs are added. addTab can change the current
  // tab, and the signal would otherwise fire for a half-built view.
  grdResults->setUpdatesEnabled(false);
  fShowingResults = true;
  try {
    // step names the stage in progress, so a thrown exception is reported with it, for example
    // "Creating datasource ...: " plus the exception text. Results added before the throw stay
    // shown.
    for (auto &result : aRequest.Execution->Info) {
      step = QStringLiteral("Check result dataset");
      if (result->Data) {
        AddView(*result, step);
        ++shown.Views;
      } else {
        AddResultMessage(*result, shown.Failed, step);
      }
    }
    if (!aRequest.Execution->Info.empty()) {
      step = QStringLiteral("Displaying elapsed time and record count");
      const auto &first = aRequest.Execution->Info.front();
      // The elapsed time and record count come from the first result only, even when it has no
      // dataset.
      shown.HasResults = true;
      shown.ElapsedTime = first->ElapsedTime;
      shown.RecordCount = CountOf(*first);
    }
  } catch (const std::exception &e) {
    fMessages->AddErrorMessage(step + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    shown.Completed = false;
  }
  fShowingResults = false;
  grdResults->setUpdatesEnabled(true);
  return shown;
}

void TResultsPane::AddView(TExecutionResultDataset &aResult, QString &aStep) {
  aStep = QStringLiteral("Dataset has data. Creating data view...");
  auto *view = new QTableView;
  auto data = std::make_unique<TgrdResultViewData>();
  TgrdResultViewData *viewData = data.get();
  // The unique_ptr is stored before anything else can throw, so the view's raw pointer always has
  // an owner.
  fViewDataList.push_back(std::move(data));
  view->setProperty("viewData", QVariant::fromValue(static_cast<void *>(viewData)));
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectItems);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->horizontalHeader()->setSectionsMovable(true);

  aStep = QStringLiteral("Creating datasource ...");
  // This moves the dataset out of the result, so the grid data becomes its only owner.
  viewData->Dataset = std::move(aResult.Data);
  viewData->RecordCount = CountOf(aResult);
  viewData->ElapsedTime = aResult.ElapsedTime;
  viewData->Success = aResult.Success;
  viewData->Message = aResult.Message;
  // The model is parented to the view, so deleting the page in Clear frees it.
  auto *model = new TResultDatasetModel(viewData->Dataset.get(), view);

  aStep = QStringLiteral("Cheking blob fields");
  const dbc::Dataset &ds = *viewData->Dataset;
  aStep = QStringLiteral("Creating all columns");
  InstallResultFiltering(view, model, viewData->Dataset.get());
  InstallGridCopy(view);
  InstallNumberWidening(view);
  ApplyGridHeaderStyle(view);
  aStep = QStringLiteral("Formatting blobs columns");
  InstallBlobColumns(view, ds);
  aStep = QStringLiteral("Formating regular columns");
  const QFontMetrics fm = view->fontMetrics();
  for (int c = 0; c < ds.field_count(); ++c) {
    const dbc::FieldDef &f = ds.field(c);
    // Starting width in characters: the longer of the name and the declared size, capped at 80, or
    // 12 when no size is declared. Example: field "id" with size 0 gives 12 zero-widths plus 16,
    // which then goes through LimitColumnWidth.
    const int chars = std::max<int>(int(f.name.size()), f.size > 0 ? std::min(f.size, 80) : 12);
    view->setColumnWidth(c, LimitColumnWidth(fm.horizontalAdvance(QChar('0')) * chars + 16));
  }
  aStep = QStringLiteral("Preparing layout");
  const int index = grdResults->addTab(view, QString());
  // Tab captions are 1-based.
  grdResults->setTabText(index, QStringLiteral("Query %1").arg(index + 1));
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QTableView::customContextMenuRequested, this,
          [this, view](const QPoint &p) { pmResults->popup(view->viewport()->mapToGlobal(p)); });
}

void TResultsPane::AddResultMessage(const TExecutionResultDataset &aResult, bool &aFailed, QString &aStep) {
  aStep = QStringLiteral("No dataset");
  if (aResult.Success) {
    // With an unknown count, the affected-rows figure is left out.
    if (aResult.RecordCount == TExecutionResultDataset::kUnknownCount)
      fMessages->AddInfoMessage(QStringLiteral("Executed Successfully."));
    else
      fMessages->AddInfoMessage(QStringLiteral("Executed Successfully. Affected rows = %1").arg(aResult.RecordCount));
  } else {
    aStep = QStringLiteral("Displaying SQL error");
    // aFailed is only ever set, never cleared, so one failed statement marks the whole run.
    aFailed = true;
    fMessages->AddErrorMessage(aResult.Message.isEmpty() ? QStringLiteral("Unknown error") : aResult.Message);
  }
}

void TResultsPane::ActiveTabChanged(int aIndex) {
  // Best fit is requested on every tab change, but ApplyBestFitOnce fits each grid only once.
  if (!fShowingResults) emit ActiveResultChanged(ViewData(aIndex));
  RequestBestFit();
}

void TResultsPane::RequestBestFit() {
  // Measured once the grid in front has its size: queued behind the events that lay
  // it out, as a message to the window would be.
  QTimer::singleShot(0, this, &TResultsPane::ApplyBestFitOnce);
}

void TResultsPane::ApplyBestFitOnce() {
  const TgrdResultViewData *data = ActiveViewData();
  // BestFitApplied makes the first showing of a grid the only automatic fit, so widths the user
  // sets later are kept.
  if (!data || data->BestFitApplied) return;
  ApplyBestFit();
}

void TResultsPane::ApplyBestFit() {
  QTableView *view = ActiveView();
  TgrdResultViewData *data = ActiveViewData();
  if (!view || !data) return;
  // Unlike ApplyBestFitOnce, this ignores the flag, so calling it directly fits the active grid
  // again.
  data->BestFitApplied = true;
  BestFitColumns(view);
}

void TResultsPane::BestFitColumns(QTableView *aView) {
  const QAbstractItemModel *model = aView->model();
  if (!model) return;
  // Enough rows to find the widest value of any real result without stalling the
  // window on a huge one, and the rows shown, wherever the user has scrolled to.
  constexpr int kMeasuredRows = 20000;
  // More characters than fit in the widest column a text gets (400 pixels).
  constexpr qsizetype kMeasuredChars = 256;
  const int rows = std::min(model->rowCount(), kMeasuredRows);
  // Visible rows below the first kMeasuredRows are measured too. Raising firstShown to rows skips
  // visible rows already measured. Example: with rows 30000 to 30040 visible, rows 0 to 19999 and
  // 30000 to 30040 are measured. With rows 100 to 140 visible, the second loop runs zero times.
  auto [firstShown, lastShown] = VisibleRows(aView);
  firstShown = std::max(firstShown, rows);
  for (int c = 0; c < model->columnCount(); ++c) {
    // Qt's own fit, which includes the header text, is the lower bound the measured cells can only
    // raise.
    aView->resizeColumnToContents(c);
    int widest = aView->columnWidth(c);
    int widestNumber = 0;
    auto measure = [&](int aRow) {
      QString text = model->data(model->index(aRow, c), Qt::DisplayRole).toString();
      const bool number = IsNumberText(text);
      // A text is cut to the widest column best fit gives anyway, so a long value
      // costs no more than a short one; a number is measured whole.
      if (!number && text.size() > kMeasuredChars) text.truncate(kMeasuredChars);
      const int width = CellTextWidth(aView, text);
      widest = std::max(widest, width);
      if (number) widestNumber = std::max(widestNumber, width);
    };
    for (int r = 0; r < rows; ++r) measure(r);
    for (int r = firstShown; r <= lastShown; ++r) measure(r);
    // Only text widths are capped by LimitColumnWidth, and a wider number overrides the cap.
    aView->setColumnWidth(c, std::max(LimitColumnWidth(widest), widestNumber));
  }
}

// ------------------------------------------------------------------ row commands

QString TResultsPane::VariantToSQLText(const dbc::Dataset &aDataset, std::int64_t aRow, int aColumn,
                                            bool aQuote) {
  // NULL is the bare word in every case, even when aQuote is set.
  if (aDataset.is_null(aRow, aColumn)) return QStringLiteral("null");
  auto quoted = [aQuote](const QString &t) { return aQuote ? QuoteSQL(t) : t; };
  switch (aDataset.storage(aColumn)) {
    case dbc::StorageKind::Bool:
    case dbc::StorageKind::Int32:
    case dbc::StorageKind::Int64:
      return QString::fromStdString(aDataset.as_string(aRow, aColumn));
    case dbc::StorageKind::Double: {
      // NaN and the infinities are words: bare, a server reads them as column names.
      const QString text = QString::fromStdString(aDataset.as_string(aRow, aColumn));
      return std::isfinite(aDataset.as_double(aRow, aColumn)) ? text : quoted(text);
    }
    case dbc::StorageKind::Date:
      return quoted(QString::fromStdString(aDataset.as_string(aRow, aColumn)));
    case dbc::StorageKind::Time: {
      const std::int64_t us = aDataset.as_time(aRow, aColumn);
      // A time outside 0 up to 24 hours falls back to the dataset's text. Example: 3723500000 µs
      // gives s = 3723, so '01:02:03.5'.
      if (us < 0 || us >= 86400000000LL) return quoted(QString::fromStdString(aDataset.as_string(aRow, aColumn)));
      const std::int64_t s = us / 1000000;
      return quoted(QString::asprintf("%02d:%02d:%02d", int(s / 3600), int((s / 60) % 60), int(s % 60)) +
                    Fraction(us));
    }
    case dbc::StorageKind::TimestampOffset:
      // Always with its clock and offset: the same text without the offset names
      // another instant under another session time zone.
      return quoted(QString::fromStdString(aDataset.as_string(aRow, aColumn)));
    case dbc::StorageKind::Timestamp: {
      const std::int64_t us = aDataset.as_timestamp(aRow, aColumn);
      if (us == dbc::kTimestampInfinity || us == dbc::kTimestampMinusInfinity || us == dbc::kTimestampZero ||
          us == dbc::kTemporalText)
        return quoted(QString::fromStdString(aDataset.as_string(aRow, aColumn)));
      constexpr std::int64_t day = 86400000000LL;
      // Floor division keeps the time part non-negative before the epoch. Example: us = -1 gives
      // days -1 and rem 86399999999, which is the previous day at 23:59:59.999999. A value at
      // exactly midnight gives the date alone.
      std::int64_t days = us / day, rem = us % day;
      if (rem < 0) {
        rem += day;
        --days;
      }
      QString text = QString::fromStdString(dbc::format_date(std::int32_t(days)));
      if (rem != 0) {
        const std::int64_t s = rem / 1000000;
        // The fraction too: without it the text names another instant, and a
        // condition made from it finds no row.
        text += QString::asprintf(" %02d:%02d:%02d", int(s / 3600), int((s / 60) % 60), int(s % 60)) + Fraction(rem);
      }
      return quoted(text);
    }
    case dbc::StorageKind::Text:
      if (TResultDatasetModel::IsNumericField(aDataset.field(aColumn).data_type)) {
        const std::string text = aDataset.as_string(aRow, aColumn);
        // Decimal text is written bare. Any other text in a numeric field is quoted.
        return TRDBMSSQLGenerator::IsDecimalText(text) ? QString::fromStdString(text)
                                                       : quoted(QString::fromStdString(text));
      }
      return quoted(QString::fromUtf8(aDataset.as_text(aRow, aColumn)));
    case dbc::StorageKind::Bytes:
      // As the text export writes binary values: raw bytes are no text (a zero byte
      // ends it, invalid UTF-8 is lost).
      return QString::fromStdString(bm::ValueText(aDataset, aRow, aColumn));
  }
  return {};
}

QString TResultsPane::CSVText(const dbc::Dataset &aDataset, const std::vector<std::int64_t> &aRows,
                                   const std::vector<int> &aColumns, bool aWithFields) {
  // Fields are separated by ";" and lines end in CRLF. Values use the same SQL text as the
  // statements, so strings are quoted and NULL is null. Empty rows or columns give an empty text,
  // with no header.
  QString out;
  if (aRows.empty() || aColumns.empty()) return out;
  if (aWithFields) {
    for (std::size_t i = 0; i < aColumns.size(); ++i) {
      if (i > 0) out += QChar(';');
      out += QString::fromStdString(aDataset.field(aColumns[i]).name);
    }
    out += QStringLiteral("\r\n");
  }
  for (std::int64_t row : aRows) {
    for (std::size_t i = 0; i < aColumns.size(); ++i) {
      if (i > 0) out += QChar(';');
      out += VariantToSQLText(aDataset, row, aColumns[i], true);
    }
    out += QStringLiteral("\r\n");
  }
  return out;
}

QString TResultsPane::WhereConditionText(const dbc::Dataset &aDataset, const std::vector<std::int64_t> &aRows,
                                         const std::vector<int> &aColumns, TrdbmsRDBMSKind aKind) {
  QString out;
  // One row gives "(c1) and (c2)". Several rows wrap each row's conditions in parentheses and join
  // rows with " or " and a line break. Example: two rows of one column give "((C1)) or
  // \r\n((C2))", where C is each value's condition.
  const bool many = aRows.size() > 1;
  for (std::size_t r = 0; r < aRows.size(); ++r) {
    for (std::size_t c = 0; c < aColumns.size(); ++c) {
      const bool first = c == 0, last = c + 1 == aColumns.size();
      if (first && many) out += QChar('(');
      if (!first) out += QStringLiteral(" and ");
      // The condition must find the row it was copied from: the column's name in the
      // dialect's quotes where it needs them, NULL and values tested as the row
      // statements test them ("= null" matches nothing; a single-precision value in its
      // own type, a type without "=" as the text the server sends), bytes as the
      // dialect's binary literal, a UUID as its column keeps it, text escaped as the
      // dialect reads it.
      const dbc::FieldDef &field = aDataset.field(aColumns[c]);
      const QString column = TRDBMSSQLGenerator::QuoteIdentifier(aKind, QString::fromStdString(field.name));
      out += QChar('(');
      if (aDataset.is_null(aRows[r], aColumns[c])) {
        out += TRDBMSSQLGenerator::NullCondition(aKind, field, column) + QChar(')');
      } else if (aDataset.storage(aColumns[c]) == dbc::StorageKind::Bytes) {
        const std::string_view bytes = aDataset.as_text(aRows[r], aColumns[c]);
        out += column + QStringLiteral(" = ") + TRDBMSSQLGenerator::BinaryLiteral(aKind, bytes) + QChar(')');
      } else if (field.data_type == dbc::FieldType::ftGuid) {
        const QString text = QString::fromUtf8(aDataset.as_text(aRows[r], aColumns[c]));
        out += TRDBMSSQLGenerator::ValueCondition(aKind, field, column, TRDBMSSQLGenerator::GuidLiteral(aKind, text),
                                                  QStringLiteral(" = ")) +
               QChar(')');
      } else {
        QString value = VariantToSQLText(aDataset, aRows[r], aColumns[c], true);
        // A backslash escapes in MySQL's strings.
        if (aKind == rdbmsKind::MySQL) value.replace(QChar('\\'), QStringLiteral("\\\\"));
        out += TRDBMSSQLGenerator::ValueCondition(aKind, field, column, value, QStringLiteral(" = ")) + QChar(')');
      }
      if (last && many) {
        out += QChar(')');
        if (r + 1 < aRows.size()) out += QStringLiteral(" or \r\n");
      }
    }
  }
  return out;
}

bool TResultsPane::SelectedCells(std::vector<std::int64_t> &aRows, std::vector<int> &aColumns) const {
  aRows.clear();
  aColumns.clear();
  QTableView *view = ActiveView();
  if (!view || !view->selectionModel() || !ActiveViewData()) return false;
  std::vector<int> rows;
  // The grid's view rows become dataset rows through DatasetRowOfView, in view order. The dataset
  // row can differ from the view row, and only the dataset row reads the value.
  GridSelection(view, rows, aColumns);
  // In the order the grid shows them, as the Dataset's rows.
  for (int r : rows) aRows.push_back(DatasetRowOfView(view, r));
  return !aRows.empty() && !aColumns.empty();
}

QString TResultsPane::SelectionAsCSV(bool aWithFields) const {
  std::vector<std::int64_t> rows;
  std::vector<int> columns;
  if (!SelectedCells(rows, columns)) return {};
  // SelectedCells returning true guarantees that the active view data exists.
  return CSVText(*ActiveViewData()->Dataset, rows, columns, aWithFields);
}

QString TResultsPane::SelectionAsWhereCondition() const {
  std::vector<std::int64_t> rows;
  std::vector<int> columns;
  if (!SelectedCells(rows, columns)) return {};
  return WhereConditionText(*ActiveViewData()->Dataset, rows, columns, fRDBMSKind);
}

std::unique_ptr<dbc::Dataset> TResultsPane::CopySelectedRowsToDataset() const {
  TgrdResultViewData *data = ActiveViewData();
  if (!data || !data->Dataset || data->Dataset->row_count() == 0) return nullptr;
  std::vector<std::int64_t> rows;
  std::vector<int> columns;
  // The result is ignored: whole rows are copied with all their columns, and an empty selection
  // gives an empty copy, not nullptr.
  SelectedCells(rows, columns);
  auto copy = TRDBMSUtils::CreateEmptyDataset(*data->Dataset);
  for (std::int64_t row : rows) copy->append_row_from(*data->Dataset, row);
  // The copy's cursor is put back on its first row after the appends.
  copy->First();
  return copy;
}

std::unique_ptr<TrdbmsSQLIPCDatasetCodeGen> TResultsPane::DatasetCodeRequest(
    TrdbmsSQLIPCDatasetCodeGenType aGenType, TrdbmsSQLIPCDatasetCodeGenSubType aSubType, const QString &aTableName,
    const QStringList *aColumns) const {
  auto request = std::make_unique<TrdbmsSQLIPCDatasetCodeGen>();
  request->Dataset = CopySelectedRowsToDataset();
  request->TableName = aTableName;
  request->GenType = aGenType;
  request->GenSubType = aSubType;
  if (aColumns) request->Columns = *aColumns;
  return request;
}

void TResultsPane::AskDatasetCode(TrdbmsSQLIPCDatasetCodeGenType aGenType,
                                  TrdbmsSQLIPCDatasetCodeGenSubType aSubType, const QString &aCaption,
                                  const QString &aNameLabel, const QString &aColumnsLabel) {
  TgrdResultViewData *data = ActiveViewData();
  if (!data || !data->Dataset) return;
  // "#data" is the table name offered in the dialog.
  QString table = QStringLiteral("#data");
  // An empty columns label means the generation needs no column choice, so the simpler dialog is
  // used.
  if (aColumnsLabel.isEmpty()) {
    if (SQLTasksDialogs.Ask(aCaption, aNameLabel, table)) RequestDatasetCode(aGenType, aSubType, table, nullptr);
    return;
  }
  QStringList columns;
  // The column list offered starts with every field of the result.
  for (const dbc::FieldDef &f : data->Dataset->fields()) columns << QString::fromStdString(f.name);
  if (SQLTasksDialogs.Ask(aCaption, aNameLabel, aColumnsLabel, table, columns))
    RequestDatasetCode(aGenType, aSubType, table, &columns);
}

void TResultsPane::RequestDatasetCode(TrdbmsSQLIPCDatasetCodeGenType aGenType,
                                      TrdbmsSQLIPCDatasetCodeGenSubType aSubType, const QString &aTableName,
                                      const QStringList *aColumns) {
  auto request = DatasetCodeRequest(aGenType, aSubType, aTableName, aColumns);
  // Without a worker this is reported as NoWorker, so the user gets an error line. An accepted
  // request is answered later in OnDatasetCode.
  fMessages->PostAccepted(fWorker ? fWorker->GenerateDatasetCode(std::move(request)) : TSQLWorkerPost::NoWorker);
}

void TResultsPane::OnDatasetCode(std::unique_ptr<TrdbmsSQLIPCDatasetCodeGen> aRequest) {
  if (!aRequest) return;
  // A failed generation says why and leaves whatever the clipboard held.
  if (!aRequest->Success) {
    fMessages->AddErrorMessage(aRequest->ErrorMessage.isEmpty() ? QStringLiteral("Unknown error")
                                                                : aRequest->ErrorMessage);
    return;
  }
  QGuiApplication::clipboard()->setText(aRequest->Output);
  // Only a successful generation reaches this point.
  PostMainWindow(qemsg::WM_MAIN_STATUSBAR, 3, 1);  // the clipboard icon blinks
}

void TResultsPane::CopyToClipboard(const QString &aText) {
  // An empty selection leaves the clipboard alone and posts nothing to the main window.
  if (aText.isEmpty()) return;
  QGuiApplication::clipboard()->setText(aText);
  PostMainWindow(qemsg::WM_MAIN_STATUSBAR, 3, 1);
}

void TResultsPane::mniToClipboard_AsCSVClick() { CopyToClipboard(SelectionAsCSV(false)); }
void TResultsPane::mniToClipboard_AsCSVwithFieldsClick() { CopyToClipboard(SelectionAsCSV(true)); }
void TResultsPane::mniToClipboard_AsWhereConditionClick() { CopyToClipboard(SelectionAsWhereCondition()); }

void TResultsPane::mniToEditor_AsSQLInsertClick() {
  AskDatasetCode(TrdbmsSQLIPCDatasetCodeGenType::gtSQLInsert, TrdbmsSQLIPCDatasetCodeGenSubType::stIgnore,
                 QStringLiteral("Generate SQL Insert"), QStringLiteral("Insert into table:"), QString());
}
void TResultsPane::mniToEditor_AsSQLUpdateWhereFieldsClick() {
  // Update uses the single-condition subtype, while Delete has a variant for each subtype.
  AskDatasetCode(TrdbmsSQLIPCDatasetCodeGenType::gtSQLUpdate, TrdbmsSQLIPCDatasetCodeGenSubType::stSingleCondition,
                 QStringLiteral("Generate SQL Update"), QStringLiteral("Update tablename:"),
                 QStringLiteral("Key fields"));
}
void TResultsPane::mniToEditor_AsSQLDeleteWhereFieldsClick() {
  AskDatasetCode(TrdbmsSQLIPCDatasetCodeGenType::gtSQLDelete, TrdbmsSQLIPCDatasetCodeGenSubType::stIgnore,
                 QStringLiteral("Generate SQL Delete"), QStringLiteral("Delete from table:"),
                 QStringLiteral("Where fields"));
}
void TResultsPane::mniToEditor_AsSQLDeleteWhereFieldsSingleconditionClick() {
  AskDatasetCode(TrdbmsSQLIPCDatasetCodeGenType::gtSQLDelete, TrdbmsSQLIPCDatasetCodeGenSubType::stSingleCondition,
                 QStringLiteral("Generate SQL Delete single condition"), QStringLiteral("Delete from table:"),
                 QStringLiteral("Where fields"));
}

void TResultsPane::mniViewselectedcellasBLOBClick() {
  QTableView *view = ActiveView();
  // The viewer opens for the current cell, not the selection, and only when the edit repository
  // provides ShowBlobViewer.
  if (!view || !view->currentIndex().isValid() || !dmEditRepository || !dmEditRepository->ShowBlobViewer) return;
  const QModelIndex index = view->currentIndex();
  // The viewer opens at the cell's top-left corner in screen coordinates.
  const QPoint at = view->viewport()->mapToGlobal(view->visualRect(index).topLeft());
  // The edit role gives the whole value, bytes included. The display role of a binary cell is
  // empty.
  dmEditRepository->ShowBlobViewer(at.x(), at.y(), QString(), index.data(Qt::EditRole));
}
