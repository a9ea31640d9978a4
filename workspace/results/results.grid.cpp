/*
 * Turns a QTableView into a result grid: copying the selection, widening number columns and
 * assigning BLOB editors. GridSelection collects the selected rows and columns. GridSelectionText
 * builds the copied text from them, and the TGridCopy filter installed by InstallGridCopy calls it
 * on the copy key. TNumberWidening merges scroll, resize and show notices into one deferred
 * VisibleRows plus WidenForNumbers pass. Both helper objects are children of their view, so they
 * are deleted with it.
 */
#include "results/results.grid.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <set>
#include <vector>

#include "looks/dm.LookAndFeel.h"
#include "results/dm.EditRepository.h"
#include "results/results.model.h"

namespace {

// Reads the edit role, so the whole value is copied rather than the shortened start a cell paints.
// A byte array is decoded as UTF-8, and NULL becomes an empty text.
QString CellText(const QModelIndex &aIndex) {
  const QVariant value = aIndex.data(Qt::EditRole);
  if (value.isNull()) return {};
  if (value.typeId() == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
  return value.toString();
}

// Takes the copy key before any shortcut of the window can, so the grid copies its
// own selection wherever the key is bound elsewhere.
class TGridCopy : public QObject {
 public:
  explicit TGridCopy(QTableView *aView) : QObject(aView), fView(aView) {}

 protected:
  // Both ShortcutOverride and KeyPress are examined. Accepting the override stops a window
  // shortcut on the same key from firing. The key press that follows then does the copy and is
  // consumed, so the view's own copy handling never runs.
  bool eventFilter(QObject *, QEvent *aEvent) override {
    if (aEvent->type() != QEvent::ShortcutOverride && aEvent->type() != QEvent::KeyPress) return false;
    auto *key = static_cast<QKeyEvent *>(aEvent);
    if (!key->matches(QKeySequence::Copy)) return false;
    key->accept();
    if (aEvent->type() == QEvent::KeyPress) {
      const QString text = GridSelectionText(fView);
      if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
      return true;
    }
    return false;  // the accepted override brings the key here as a key press
  }

 private:
  QTableView *fView;
};

// Looks at the rows shown once the view has settled after a scroll, a resize or new
// rows: several changes in one pass of the event loop cost one look.
class TNumberWidening : public QObject {
 public:
  explicit TNumberWidening(QTableView *aView) : QObject(aView), fView(aView) {
    connect(aView->verticalScrollBar(), &QScrollBar::valueChanged, this, &TNumberWidening::Schedule);
    connect(aView->verticalScrollBar(), &QScrollBar::rangeChanged, this, &TNumberWidening::Schedule);
    aView->viewport()->installEventFilter(this);
    Schedule();
  }

 protected:
  bool eventFilter(QObject *, QEvent *aEvent) override {
    if (aEvent->type() == QEvent::Resize || aEvent->type() == QEvent::Show) Schedule();
    return false;
  }

 private:
  // fScheduled keeps a second request from queueing another timer before the first one runs. A
  // zero-delay single shot runs after the pending layout events, so it sees the settled scroll
  // position and viewport size.
  void Schedule() {
    if (fScheduled) return;
    fScheduled = true;
    QTimer::singleShot(0, this, [this] {
      fScheduled = false;
      const auto [first, last] = VisibleRows(fView);
      WidenForNumbers(fView, first, last);
    });
  }

  QTableView *fView;
  bool fScheduled = false;
};

}  // namespace

bool IsNumberText(const QString &aText) {
  bool number = false;
  aText.toDouble(&number);
  return number;
}

int CellTextWidth(const QTableView *aView, const QString &aText) {
  // The item's text margin on both sides, and a little room so that a value that fits
  // never touches the grid line.
  const int margin = aView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, aView) + 1;
  // Example: a focus-frame margin of 2 gives margin 3, so the width is the text's advance plus 6
  // plus 8 pixels.
  return aView->fontMetrics().horizontalAdvance(aText) + 2 * margin + 8;
}

// rowAt gives -1 for a pixel below the last row. Example: 5 rows in a viewport taller than they
// need, so rowAt(height-1) is -1 and last becomes 4.
std::pair<int, int> VisibleRows(const QTableView *aView) {
  const QAbstractItemModel *model = aView ? aView->model() : nullptr;
  if (!model || model->rowCount() == 0) return {-1, -1};
  const int first = aView->rowAt(0);
  if (first < 0) return {-1, -1};
  int last = aView->rowAt(aView->viewport()->height() - 1);
  if (last < 0) last = model->rowCount() - 1;
  return {first, last};
}

// aLast is clamped to the model's last row. Only visible cells whose display text parses as a
// double are measured, and a column is set only when it would grow.
void WidenForNumbers(QTableView *aView, int aFirst, int aLast) {
  const QAbstractItemModel *model = aView ? aView->model() : nullptr;
  if (!model || aFirst < 0) return;
  aLast = std::min(aLast, model->rowCount() - 1);
  for (int c = 0; c < model->columnCount(); ++c) {
    if (aView->isColumnHidden(c)) continue;
    int needed = 0;
    for (int r = aFirst; r <= aLast; ++r) {
      if (aView->isRowHidden(r)) continue;
      const QString text = model->index(r, c).data(Qt::DisplayRole).toString();
      if (IsNumberText(text)) needed = std::max(needed, CellTextWidth(aView, text));
    }
    if (needed > aView->columnWidth(c)) aView->setColumnWidth(c, needed);
  }
}

void InstallNumberWidening(QTableView *aView) { new TNumberWidening(aView); }

// A null delegate gives a column back the view's default delegate. Without an edit repository,
// every column gets that default.
void InstallBlobColumns(QTableView *aView, const dbc::Dataset &aDataset) {
  QAbstractItemDelegate *blob = dmEditRepository ? dmEditRepository->EditRepositoryDefaultBlobView : nullptr;
  for (int c = 0; c < aDataset.field_count(); ++c)
    aView->setItemDelegateForColumn(c, blob && TResultDatasetModel::IsBlobField(aDataset.field(c)) ? blob : nullptr);
}

// Rows are de-duplicated by sort and unique, and columns by the set. Columns are then ordered by
// header visual index, so after the user drags section 2 before section 0 the order is 2, 0.
void GridSelection(const QTableView *aView, std::vector<int> &aRows, std::vector<int> &aColumns) {
  aRows.clear();
  aColumns.clear();
  const QItemSelectionModel *selection = aView ? aView->selectionModel() : nullptr;
  if (!selection) return;
  std::set<int> columns;
  for (const QItemSelectionRange &range : selection->selection()) {
    for (int r = range.top(); r <= range.bottom(); ++r) aRows.push_back(r);
    for (int c = range.left(); c <= range.right(); ++c) columns.insert(c);
  }
  std::sort(aRows.begin(), aRows.end());
  aRows.erase(std::unique(aRows.begin(), aRows.end()), aRows.end());
  aColumns.assign(columns.begin(), columns.end());
  const QHeaderView *header = aView->horizontalHeader();
  std::sort(aColumns.begin(), aColumns.end(),
            [header](int a, int b) { return header->visualIndex(a) < header->visualIndex(b); });
}

// Builds a rectangle from every collected row and column. Example: selecting only (0,0) holding
// "a" and (2,1) holding "b" gives "a\t" then "\tb", because the two cells outside the selection
// are empty.
QString GridSelectionText(const QTableView *aView) {
  const QItemSelectionModel *selection = aView ? aView->selectionModel() : nullptr;
  if (!selection || !aView->model()) return {};
  std::vector<int> rows, columns;
  GridSelection(aView, rows, columns);
  if (rows.empty()) return {};

  QStringList lines;
  lines.reserve(qsizetype(rows.size()));
  for (int r : rows) {
    QStringList cells;
    for (int c : columns) {
      const QModelIndex index = aView->model()->index(r, c);
      cells << (selection->isSelected(index) ? CellText(index) : QString());
    }
    lines << cells.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n'));
}

// The filter is parented to the view, which owns and deletes it.
void InstallGridCopy(QTableView *aView) { aView->installEventFilter(new TGridCopy(aView)); }

void ApplyGridHeaderStyle(QTableView *aView) {
  if (dmLookAndFeel) aView->horizontalHeader()->setFont(dmLookAndFeel->MainStyleRepository.stGridHeader);
}
