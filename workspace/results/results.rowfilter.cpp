/*
 * Filters and sorts the rows of a result grid without copying the dataset. TResultRowsProxy sits
 * between the grid and the dataset model and keeps fRows, the dataset row numbers that pass every
 * column filter, in sort order, plus fGridRowOf, the reverse map; each filter or sort change
 * rebuilds both. TFilterHeaderView draws a drop-down button in every header section and emits
 * FilterButtonClicked for it. InstallResultFiltering wires view, proxy and header together and
 * opens a TColumnFilterPopup on that signal. The popup reads the column's distinct values on its
 * own thread, gets them back as a message on its window, and joins that thread before it goes.
 */
#include "results/results.rowfilter.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "app/wait.cursor.h"
#include "results/results.model.h"

namespace {

using dbc::StorageKind;

// Decimal columns are stored as text but count as numbers for filtering and sorting.
bool IsDecimalText(const dbc::Dataset &aDataset, int aColumn) {
  const dbc::FieldType t = aDataset.field(aColumn).data_type;
  return t == dbc::FieldType::ftBCD || t == dbc::FieldType::ftFMTBcd;
}

// Date, time and binary columns land in default and so are compared as strings by Passes; a Bool
// counts as the number 1 or 0.
bool IsNumber(const dbc::Dataset &aDataset, int aColumn) {
  switch (aDataset.storage(aColumn)) {
    case StorageKind::Bool:
    case StorageKind::Int32:
    case StorageKind::Int64:
    case StorageKind::Double:
      return true;
    case StorageKind::Text:
      return IsDecimalText(aDataset, aColumn);
    default:
      return false;
  }
}

// Text reaches default; strtod reads the leading number and gives 0 when the text does not start
// with one.
double NumberAt(const dbc::Dataset &aDataset, std::int64_t aRow, int aColumn) {
  switch (aDataset.storage(aColumn)) {
    case StorageKind::Bool:
      return aDataset.as_bool(aRow, aColumn) ? 1 : 0;
    case StorageKind::Int32:
    case StorageKind::Int64:
      return double(aDataset.as_int64(aRow, aColumn));
    case StorageKind::Double:
      return aDataset.as_double(aRow, aColumn);
    default: {
      const std::string text(aDataset.as_text(aRow, aColumn));
      return std::strtod(text.c_str(), nullptr);
    }
  }
}

std::optional<double> ParseNumber(const QString &aText) {
  bool ok = false;
  double v = aText.trimmed().toDouble(&ok);  // "." whatever the locale
  if (!ok) v = QLocale().toDouble(aText.trimmed(), &ok);
  return ok ? std::optional<double>(v) : std::nullopt;
}

// NaN after every number, so the order stays strict.
bool NumberLess(double a, double b) {
  // Two NaNs are neither less than the other, so a stable sort keeps them in their order.
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

// A filter made ready for a whole pass over the rows.
struct PreparedFilter {
  int column = 0;
  // Points into the proxy's filter map; it is only read during the one Rebuild pass.
  const TColumnFilter *filter = nullptr;
  bool number = false;
  // Empty when the operand is no number; a number column is then compared as text.
  std::optional<double> operandNumber;
  std::string operandText;
  // Passed with Qt::CaseInsensitive by Passes, so contains and begins with ignore case.
  QString operandFolded;
};

// Maps a three-way order (-1, 0, 1) to the operator's answer; operators that compare no order
// (contains, blank) give false here.
bool Compare(TFilterOperator aOp, int aOrder) {
  switch (aOp) {
    case TFilterOperator::foEquals:
      return aOrder == 0;
    case TFilterOperator::foNotEquals:
      return aOrder != 0;
    case TFilterOperator::foLess:
      return aOrder < 0;
    case TFilterOperator::foLessOrEqual:
      return aOrder <= 0;
    case TFilterOperator::foGreater:
      return aOrder > 0;
    case TFilterOperator::foGreaterOrEqual:
      return aOrder >= 0;
    default:
      return false;
  }
}

// Tests run in a fixed order: a value list first, then blank tests, where NULL counts as blank,
// then text tests, then numeric order when both column and operand are numbers, and otherwise text
// order. Example: an Int32 value 10 against operand "9" compares numerically and is greater;
// against "abc" it compares as text and is less.
bool Passes(const dbc::Dataset &aDataset, std::int64_t aRow, const PreparedFilter &aFilter) {
  const int c = aFilter.column;
  const TColumnFilter &f = *aFilter.filter;
  const bool null = aDataset.is_null(aRow, c);
  // A value list matches the exact as_string text; NULL passes only when Nulls is set.
  if (f.ByValues) return null ? f.Nulls : f.Values.count(aDataset.as_string(aRow, c)) > 0;
  switch (f.Operator) {
    case TFilterOperator::foBlank:
      return null || aDataset.as_text(aRow, c).empty();
    case TFilterOperator::foNotBlank:
      return !null && !aDataset.as_text(aRow, c).empty();
    default:
      break;
  }
  // Past the blank tests a NULL fails every operator, does not equal and does not contain
  // included.
  if (null) return false;
  switch (f.Operator) {
    case TFilterOperator::foContains:
    case TFilterOperator::foNotContains:
    case TFilterOperator::foBeginsWith: {
      const QString text = QString::fromStdString(aDataset.as_string(aRow, c));
      if (f.Operator == TFilterOperator::foBeginsWith)
        return text.startsWith(aFilter.operandFolded, Qt::CaseInsensitive);
      const bool contains = text.contains(aFilter.operandFolded, Qt::CaseInsensitive);
      return f.Operator == TFilterOperator::foContains ? contains : !contains;
    }
    default:
      break;
  }
  if (aFilter.number && aFilter.operandNumber) {
    const double v = NumberAt(aDataset, aRow, c);
    const double o = *aFilter.operandNumber;
    return Compare(f.Operator, v < o ? -1 : (v > o ? 1 : 0));
  }
  // Byte-wise and case-sensitive, so as text "10" sorts before "9".
  const int order = aDataset.as_string(aRow, c).compare(aFilter.operandText);
  return Compare(f.Operator, order < 0 ? -1 : (order > 0 ? 1 : 0));
}

// Sorts the rows by a key read once per row; NULL first, equal keys keep their order.
template <class Key, class Get, class Less>
void SortRowsBy(std::vector<std::int64_t> &aRows, const dbc::Dataset &aDataset, int aColumn, bool aDescending,
                Get aGet, Less aLess) {
  // Each key is read from the dataset once per row, not once per comparison.
  struct Item {
    bool null;
    Key key;
    std::int64_t row;
  };
  std::vector<Item> items;
  items.reserve(aRows.size());
  for (std::int64_t r : aRows) {
    const bool null = aDataset.is_null(r, aColumn);
    // A NULL row gets a default key that the comparator never reads.
    items.push_back({null, null ? Key{} : aGet(r), r});
  }
  // NULLs go before every value; two NULLs count as equal and so keep their order.
  auto less = [&](const Item &a, const Item &b) {
    if (a.null != b.null) return a.null;
    return !a.null && aLess(a.key, b.key);
  };
  // Descending swaps the arguments, which also moves the NULLs to the end.
  if (aDescending)
    std::stable_sort(items.begin(), items.end(), [&](const Item &a, const Item &b) { return less(b, a); });
  else
    std::stable_sort(items.begin(), items.end(), less);
  // items holds one entry per row, so aRows is rewritten in place with the same size.
  for (std::size_t i = 0; i < items.size(); ++i) aRows[i] = items[i].row;
}

}  // namespace

// The popup turns a combo index into TFilterOperator by position, so this order has to follow the
// operator values.
const QStringList &FilterOperatorCaptions() {
  static const QStringList captions{
      QStringLiteral("equals"),        QStringLiteral("does not equal"),
      QStringLiteral("is less than"),  QStringLiteral("is less than or equal to"),
      QStringLiteral("is greater than"), QStringLiteral("is greater than or equal to"),
      QStringLiteral("contains"),      QStringLiteral("does not contain"),
      QStringLiteral("begins with"),   QStringLiteral("is blank"),
      QStringLiteral("is not blank")};
  return captions;
}

// Stored as std::string, the form Passes looks values up in; Nulls keeps its default.
TColumnFilter TColumnFilter::OneValue(const QString &aText) {
  TColumnFilter f;
  f.ByValues = true;
  f.Values.insert(aText.toStdString());
  return f;
}

TColumnFilter TColumnFilter::Condition(TFilterOperator aOperator, const QString &aOperand) {
  TColumnFilter f;
  f.Operator = aOperator;
  f.Operand = aOperand;
  return f;
}

namespace {
// The distinct values of one column, from the scan's thread to the popup.
struct TDistinctValuesAnswer : msg::Payload {
  // Moved from the scan thread into the message and taken out again on the popup's thread.
  TDistinctValues Values;
};
}  // namespace

// Collects up to aCap distinct texts of a column, noting NULLs apart. Example with aCap 3 over a,
// b, c, a, d: seen holds a, b, c, the repeated a adds nothing and d sets Truncated. A column out
// of range gives an empty answer.
TDistinctValues DistinctColumnValues(const dbc::Dataset &aDataset, int aColumn, int aCap,
                                     const std::atomic<bool> *aCancel) {
  TDistinctValues result;
  if (aColumn < 0 || aColumn >= aDataset.field_count()) return result;
  const bool bytes = aDataset.storage(aColumn) == StorageKind::Bytes;
  std::unordered_set<std::string> seen;
  const std::int64_t rows = aDataset.row_count();
  for (std::int64_t r = 0; r < rows; ++r) {
    // The cancel flag is checked every 4096 rows (rows 0, 4096, 8192, ...); a cancelled answer
    // carries no values.
    if ((r & 4095) == 0 && aCancel && aCancel->load(std::memory_order_relaxed)) {
      result.Cancelled = true;
      return result;
    }
    if (aDataset.is_null(r, aColumn)) {
      result.HasNulls = true;
      continue;
    }
    // After truncation, and for binary columns, rows are only checked for NULLs, so HasNulls still
    // covers the whole column.
    if (bytes || result.Truncated) continue;  // binary values are no list entries
    // emplace ignores a repeated value, so only new texts grow the set towards the cap.
    if (seen.size() < static_cast<std::size_t>(aCap))
      seen.emplace(aDataset.as_string(r, aColumn));
    else if (!seen.count(aDataset.as_string(r, aColumn)))
      result.Truncated = true;
  }
  std::vector<std::string> values(seen.begin(), seen.end());
  // Number columns sort by the value their text parses to, so "9" comes before "10".
  if (IsNumber(aDataset, aColumn))
    std::sort(values.begin(), values.end(), [](const std::string &a, const std::string &b) {
      return NumberLess(std::strtod(a.c_str(), nullptr), std::strtod(b.c_str(), nullptr));
    });
  else
    std::sort(values.begin(), values.end());
  result.Values.reserve(qsizetype(values.size()));
  for (const std::string &v : values) result.Values << QString::fromStdString(v);
  return result;
}

// ------------------------------------------------------------------ rows layer

TResultRowsProxy::TResultRowsProxy(const dbc::Dataset *aDataset, QObject *aParent)
    : QAbstractProxyModel(aParent), fDataset(aDataset) {}

// The whole swap happens inside one reset. Connections from the old source to this proxy are
// dropped first, so a replaced model no longer drives it.
void TResultRowsProxy::setSourceModel(QAbstractItemModel *aSource) {
  beginResetModel();
  if (sourceModel()) disconnect(sourceModel(), nullptr, this, nullptr);
  QAbstractProxyModel::setSourceModel(aSource);
  if (aSource) {
    connect(aSource, &QAbstractItemModel::modelReset, this, [this] {
      beginResetModel();
      Rebuild();
      endResetModel();
    });
    // Which grid row a changed cell sits on is not worked out: the whole range is announced, and
    // the row set stays as it is.
    connect(aSource, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &) {
              // Values read again: the grid repaints what it shows.
              if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
            });
    connect(aSource, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
  }
  Rebuild();
  endResetModel();
}

// Replaces any filter the column already had; the reset makes views drop indexes into the old row
// set.
void TResultRowsProxy::SetColumnFilter(int aColumn, const TColumnFilter &aFilter) {
  const TWaitCursor wait;
  beginResetModel();
  fFilters[aColumn] = aFilter;
  Rebuild();
  endResetModel();
}

void TResultRowsProxy::ClearColumnFilter(int aColumn) {
  // No filter on the column: nothing happens, and no reset clears the selection.
  if (!fFilters.count(aColumn)) return;
  const TWaitCursor wait;
  beginResetModel();
  fFilters.erase(aColumn);
  Rebuild();
  endResetModel();
}

// Unlike the single-column methods, this shows no wait cursor.
void TResultRowsProxy::ClearFilters() {
  if (fFilters.empty()) return;
  beginResetModel();
  fFilters.clear();
  Rebuild();
  endResetModel();
}

// A layout change rather than a reset keeps the selection and current cell: persistent indexes are
// noted by dataset row and mapped back after the sort. Clearing the indicator calls this with -1,
// which passes the check and restores the result's own order.
void TResultRowsProxy::sort(int aColumn, Qt::SortOrder aOrder) {
  if (!fDataset || aColumn >= fDataset->field_count()) return;
  const TWaitCursor wait;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList persistent = persistentIndexList();
  std::vector<std::int64_t> persistentRows;
  persistentRows.reserve(std::size_t(persistent.size()));
  // An invalid persistent index is noted as -1 and stays invalid.
  for (const QModelIndex &i : persistent) persistentRows.push_back(i.isValid() ? DatasetRow(i.row()) : -1);
  fSortColumn = aColumn;
  fSortOrder = aOrder;
  SortRows();
  QModelIndexList moved;
  moved.reserve(persistent.size());
  for (qsizetype i = 0; i < persistent.size(); ++i) {
    const std::int64_t row = persistentRows[std::size_t(i)];
    // Sorting keeps the same rows, so a remembered row always has a grid row in fGridRowOf.
    moved << (row < 0 ? QModelIndex() : index(fGridRowOf[std::size_t(row)], persistent[i].column()));
  }
  changePersistentIndexList(persistent, moved);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// A row is kept when it passes every filter (an AND); filters on columns the model does not have
// are skipped. Sorting follows, so the current sort survives a filter change.
void TResultRowsProxy::Rebuild() {
  fRows.clear();
  const int columns = sourceModel() ? sourceModel()->columnCount() : 0;
  // Only rows that both the dataset and the model know are scanned.
  const std::int64_t total = fDataset && sourceModel() ? std::min<std::int64_t>(fDataset->row_count(), sourceModel()->rowCount()) : 0;
  std::vector<PreparedFilter> prepared;
  for (const auto &[column, filter] : fFilters) {
    if (column < 0 || column >= columns) continue;
    PreparedFilter p;
    p.column = column;
    p.filter = &filter;
    // Column kind and operand are worked out once here, not once per row.
    p.number = IsNumber(*fDataset, column);
    p.operandNumber = ParseNumber(filter.Operand);
    p.operandText = filter.Operand.toStdString();
    p.operandFolded = filter.Operand;
    prepared.push_back(std::move(p));
  }
  fRows.reserve(std::size_t(total));
  for (std::int64_t r = 0; r < total; ++r) {
    bool pass = true;
    for (const PreparedFilter &p : prepared)
      if (!Passes(*fDataset, r, p)) {
        pass = false;
        break;
      }
    if (pass) fRows.push_back(r);
  }
  SortRows();
}

// Sorts fRows by the sort column with a key type chosen by storage kind, then rebuilds fGridRowOf.
// Without a valid sort column the rows go back to ascending dataset order.
void TResultRowsProxy::SortRows() {
  if (fSortColumn >= 0 && fDataset && fSortColumn < fDataset->field_count()) {
    const dbc::Dataset &ds = *fDataset;
    const int c = fSortColumn;
    const bool desc = fSortOrder == Qt::DescendingOrder;
    auto less = [](const auto &a, const auto &b) { return a < b; };
    switch (ds.storage(c)) {
      case StorageKind::Bool:
      case StorageKind::Int32:
      case StorageKind::Int64:
        // Bool and integer columns share this case, so the storage kind picks the reader per row.
        SortRowsBy<std::int64_t>(fRows, ds, c, desc, [&](std::int64_t r) { return ds.storage(c) == StorageKind::Bool ? std::int64_t(ds.as_bool(r, c)) : ds.as_int64(r, c); }, less);
        break;
      case StorageKind::Double:
        SortRowsBy<double>(fRows, ds, c, desc, [&](std::int64_t r) { return ds.as_double(r, c); }, NumberLess);
        break;
      case StorageKind::Date:
        SortRowsBy<std::int64_t>(fRows, ds, c, desc, [&](std::int64_t r) { return std::int64_t(ds.as_date(r, c)); }, less);
        break;
      case StorageKind::Time:
        SortRowsBy<std::int64_t>(fRows, ds, c, desc, [&](std::int64_t r) { return ds.as_time(r, c); }, less);
        break;
      case StorageKind::Timestamp:
      case StorageKind::TimestampOffset:
        SortRowsBy<std::int64_t>(fRows, ds, c, desc, [&](std::int64_t r) { return ds.as_timestamp(r, c); }, less);
        break;
      // Decimal text sorts by its numeric value; other text falls through to byte-wise order.
      case StorageKind::Text:
        if (IsDecimalText(ds, c)) {
          SortRowsBy<double>(fRows, ds, c, desc, [&](std::int64_t r) { return NumberAt(ds, r, c); }, NumberLess);
          break;
        }
        [[fallthrough]];
      case StorageKind::Bytes:
        // The views point into the dataset and are used only during this sort.
        SortRowsBy<std::string_view>(fRows, ds, c, desc, [&](std::int64_t r) { return ds.as_text(r, c); }, less);
        break;
    }
  } else {
    std::sort(fRows.begin(), fRows.end());
  }
  // One entry per dataset row: its grid row, or -1 when a filter hides it.
  fGridRowOf.assign(fDataset ? std::size_t(fDataset->row_count()) : 0, -1);
  for (std::size_t i = 0; i < fRows.size(); ++i) fGridRowOf[std::size_t(fRows[i])] = int(i);
}

// A grid row past the kept rows maps to no source index.
QModelIndex TResultRowsProxy::mapToSource(const QModelIndex &aProxyIndex) const {
  if (!aProxyIndex.isValid() || !sourceModel() || aProxyIndex.row() >= int(fRows.size())) return {};
  return sourceModel()->index(int(fRows[std::size_t(aProxyIndex.row())]), aProxyIndex.column());
}

// A dataset row hidden by a filter maps to an invalid index.
QModelIndex TResultRowsProxy::mapFromSource(const QModelIndex &aSourceIndex) const {
  if (!aSourceIndex.isValid() || aSourceIndex.row() >= int(fGridRowOf.size())) return {};
  const int row = fGridRowOf[std::size_t(aSourceIndex.row())];
  return row < 0 ? QModelIndex() : index(row, aSourceIndex.column());
}

// A flat table: any index with a parent, or out of range, is invalid.
QModelIndex TResultRowsProxy::index(int aRow, int aColumn, const QModelIndex &aParent) const {
  if (aParent.isValid() || aRow < 0 || aColumn < 0 || aRow >= rowCount() || aColumn >= columnCount()) return {};
  return createIndex(aRow, aColumn);
}

QModelIndex TResultRowsProxy::parent(const QModelIndex &) const { return {}; }

int TResultRowsProxy::rowCount(const QModelIndex &aParent) const {
  return aParent.isValid() ? 0 : int(fRows.size());
}

int TResultRowsProxy::columnCount(const QModelIndex &aParent) const {
  return aParent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

// Row headers are looked up by dataset row, so a row keeps its header through filtering and
// sorting.
QVariant TResultRowsProxy::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const {
  if (!sourceModel()) return {};
  if (aOrientation == Qt::Horizontal) return sourceModel()->headerData(aSection, aOrientation, aRole);
  if (aSection < 0 || aSection >= rowCount()) return {};
  return sourceModel()->headerData(int(fRows[std::size_t(aSection)]), aOrientation, aRole);
}

// ------------------------------------------------------------------ header

TFilterHeaderView::TFilterHeaderView(QWidget *aParent) : QHeaderView(Qt::Horizontal, aParent) {
  setObjectName(QStringLiteral("hdrResultsFilter"));
}

// Up to 16 pixels at the section's right end, leaving at least 4 for the caption, in viewport
// coordinates. Example: a 30-pixel section gets a 16-wide button starting 13 pixels in; a 12-pixel
// one gets 8.
QRect TFilterHeaderView::FilterButtonRect(int aLogicalIndex) const {
  const int width = std::min(16, std::max(0, sectionSize(aLogicalIndex) - 4));
  const int left = sectionViewportPosition(aLogicalIndex) + sectionSize(aLogicalIndex) - width - 1;
  return QRect(left, 1, width, height() - 2);
}

// The caption is painted in the section narrowed by the button width, computed as in
// FilterButtonRect, and the button area then gets its own section background and arrow.
void TFilterHeaderView::paintSection(QPainter *aPainter, const QRect &aRect, int aLogicalIndex) const {
  const int button = std::min(16, std::max(0, aRect.width() - 4));
  QHeaderView::paintSection(aPainter, aRect.adjusted(0, 0, -button, 0), aLogicalIndex);
  if (button <= 0) return;
  const QRect area(aRect.right() - button + 1, aRect.top(), button, aRect.height());
  QStyleOptionHeader section;
  initStyleOption(&section);
  section.rect = area;
  section.section = aLogicalIndex;
  aPainter->save();
  aPainter->setClipRect(area);
  style()->drawControl(QStyle::CE_HeaderSection, &section, aPainter, this);
  // The header may show a model other than the proxy; its buttons then never show as filtered.
  const auto *proxy = qobject_cast<const TResultRowsProxy *>(model());
  QColor ink = palette().color(QPalette::ButtonText);
  if (proxy && proxy->IsFiltered(aLogicalIndex)) {
    // A filtered column's button stands out in the selection colour.
    aPainter->fillRect(area.adjusted(1, 2, -1, -2), palette().color(QPalette::Highlight));
    ink = palette().color(QPalette::HighlightedText);
  }
  // A small triangle pointing down, centred in the button.
  const QPointF mid = QRectF(area).center();
  const QPolygonF arrow{{mid.x() - 3.5, mid.y() - 2}, {mid.x() + 3.5, mid.y() - 2}, {mid.x(), mid.y() + 2.5}};
  aPainter->setRenderHint(QPainter::Antialiasing);
  aPainter->setPen(Qt::NoPen);
  aPainter->setBrush(ink);
  aPainter->drawPolygon(arrow);
  aPainter->restore();
}

QSize TFilterHeaderView::sectionSizeFromContents(int aLogicalIndex) const {
  // Room for the button beside the caption, so that a best fit shows the whole caption.
  return QHeaderView::sectionSizeFromContents(aLogicalIndex) + QSize(16, 0);
}

// A left click on the button is consumed and never reaches QHeaderView, so it neither sorts, moves
// nor resizes. Any other press notes section and point for the release.
void TFilterHeaderView::mousePressEvent(QMouseEvent *aEvent) {
  const int section = logicalIndexAt(aEvent->position().toPoint());
  if (aEvent->button() == Qt::LeftButton && section >= 0 &&
      FilterButtonRect(section).contains(aEvent->position().toPoint())) {
    fPressedOnButton = true;
    aEvent->accept();
    emit FilterButtonClicked(section);
    return;
  }
  fPressedSection = aEvent->button() == Qt::LeftButton ? section : -1;
  fPressedAt = aEvent->position().toPoint();
  QHeaderView::mousePressEvent(aEvent);
}

void TFilterHeaderView::mouseReleaseEvent(QMouseEvent *aEvent) {
  // Swallows the release that belongs to a button press.
  if (fPressedOnButton) {
    fPressedOnButton = false;
    aEvent->accept();
    return;
  }
  // The indicator is noted before the base class handles the release, so a release that left it
  // unchanged can be seen.
  const int indicator = sortIndicatorSection();
  const Qt::SortOrder order = sortIndicatorOrder();
  QHeaderView::mouseReleaseEvent(aEvent);
  // A plain click on a movable section can end as a move that went nowhere, and then
  // the header leaves the sort alone: the click still sorts.
  const int section = logicalIndexAt(aEvent->position().toPoint());
  const bool click = section >= 0 && section == fPressedSection &&
                     (aEvent->position().toPoint() - fPressedAt).manhattanLength() < QApplication::startDragDistance();
  fPressedSection = -1;
  // Example: column 2 sorted ascending and clicked again turns descending; a click on column 5
  // sorts it ascending.
  if (click && isSortIndicatorShown() && sortIndicatorSection() == indicator && sortIndicatorOrder() == order)
    setSortIndicator(section, section == indicator && order == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                   : Qt::AscendingOrder);
}

// ------------------------------------------------------------------ drop-down

TColumnFilterPopup::TColumnFilterPopup(TResultRowsProxy *aProxy, int aColumn, QWidget *aParent)
    : QFrame(aParent, Qt::Popup), fProxy(aProxy), fColumn(aColumn), fCancel(std::make_shared<std::atomic<bool>>(false)) {
  setObjectName(QStringLiteral("frmColumnFilter"));
  // Closing deletes the popup, and its destructor stops the scan.
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameShape(QFrame::StyledPanel);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  lstValues = new QListWidget(this);
  lstValues->setObjectName(QStringLiteral("lstValues"));
  lstValues->setUniformItemSizes(true);
  // Rows 0 to 2 are these fixed entries; ItemChosen relies on their positions.
  for (const char *fixed : {"(All)", "(Blanks)", "(Non blanks)"}) lstValues->addItem(QString::fromLatin1(fixed));
  // Row 3, disabled so it cannot be chosen; ShowValues removes it.
  auto *loading = new QListWidgetItem(QStringLiteral("(reading values...)"), lstValues);
  loading->setFlags(Qt::NoItemFlags);
  layout->addWidget(lstValues, 1);
  auto *custom = new QHBoxLayout;
  cmbOperator = new QComboBox(this);
  cmbOperator->setObjectName(QStringLiteral("cmbOperator"));
  cmbOperator->addItems(FilterOperatorCaptions());
  edtOperand = new QLineEdit(this);
  edtOperand->setObjectName(QStringLiteral("edtOperand"));
  btnApply = new QPushButton(QStringLiteral("Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  custom->addWidget(cmbOperator);
  custom->addWidget(edtOperand, 1);
  custom->addWidget(btnApply);
  layout->addLayout(custom);
  resize(420, 320);

  // The current condition, when the column has one, is what the user starts from.
  const auto current = aProxy->Filters().find(aColumn);
  // A value-list filter leaves the operator and operand at their defaults.
  if (current != aProxy->Filters().end() && !current->second.ByValues) {
    cmbOperator->setCurrentIndex(int(current->second.Operator));
    edtOperand->setText(current->second.Operand);
  }
  connect(lstValues, &QListWidget::itemClicked, this, [this](QListWidgetItem *aItem) { ItemChosen(lstValues->row(aItem)); });
  connect(btnApply, &QPushButton::clicked, this, [this] { ApplyCondition(); });
  connect(edtOperand, &QLineEdit::returnPressed, this, [this] { ApplyCondition(); });

  // A large result takes a while to read: the list fills in when the values are in.
  const dbc::Dataset *dataset = aProxy->Dataset();
  // Without a dataset no scan starts and the list keeps its reading entry.
  if (!dataset) return;
  // The thread holds its own share of the flag, and the destructor sets it before joining.
  auto cancel = fCancel;
  // Receives the scan's message on the popup's thread, so the list is filled on that thread only.
  fScanAnswer = std::make_unique<msg::QtWindow>([this](msg::Message &aMessage) {
    if (auto values = aMessage.take<TDistinctValuesAnswer>()) ShowValues(values->Values);
  });
  // The thread captures the dataset, the column, the flag and the window handle, not the popup
  // itself.
  fScan = std::thread([dataset, aColumn, cancel, answer = fScanAnswer->handle()] {
    auto values = std::make_unique<TDistinctValuesAnswer>();
    values->Values = DistinctColumnValues(*dataset, aColumn, kValueCap, cancel.get());
    msg::post_window(answer, msg::WM_USER, 0, 0, std::move(values));
  });
}

TColumnFilterPopup::~TColumnFilterPopup() {
  // The scan reads the result: it ends before the popup (and so the grid) goes.
  fCancel->store(true);
  if (fScan.joinable()) fScan.join();
}

// Drops the reading entry at row 3, so the values follow the three fixed rows.
void TColumnFilterPopup::ShowValues(const TDistinctValues &aValues) {
  if (aValues.Cancelled) return;
  delete lstValues->takeItem(3);
  // An entry shows the start of a long value, as the grid does; choosing it filters by
  // the whole value.
  for (const QString &v : aValues.Values) {
    // The entry shows the shortened text; the whole value sits in UserRole.
    auto *item = new QListWidgetItem(TResultDatasetModel::ShownText(v), lstValues);
    item->setData(Qt::UserRole, v);
  }
  if (aValues.Truncated) {
    auto *more = new QListWidgetItem(QStringLiteral("(more values: use a condition)"), lstValues);
    more->setFlags(Qt::NoItemFlags);
  }
  fReady = true;
}

// Row 0 clears the column's filter, rows 1 and 2 test for blank, any later row filters by that one
// value. Disabled entries (reading, more values) do nothing.
void TColumnFilterPopup::ItemChosen(int aRow) {
  if (aRow < 0) return;
  QListWidgetItem *item = lstValues->item(aRow);
  if (!item || !(item->flags() & Qt::ItemIsEnabled)) return;
  if (aRow == 0)
    fProxy->ClearColumnFilter(fColumn);
  else if (aRow == 1)
    fProxy->SetColumnFilter(fColumn, TColumnFilter::Condition(TFilterOperator::foBlank));
  else if (aRow == 2)
    fProxy->SetColumnFilter(fColumn, TColumnFilter::Condition(TFilterOperator::foNotBlank));
  else
    fProxy->SetColumnFilter(fColumn, TColumnFilter::OneValue(item->data(Qt::UserRole).toString()));
  // Closing deletes the popup, so nothing of it is used after this.
  close();
}

// The operator follows the combo's position. An operand that parses as no number is compared as
// text, so equals with an empty operand keeps the non-NULL values whose text is empty.
void TColumnFilterPopup::ApplyCondition() {
  fProxy->SetColumnFilter(fColumn,
                          TColumnFilter::Condition(TFilterOperator(cmbOperator->currentIndex()), edtOperand->text()));
  close();
}

// ------------------------------------------------------------------ installing

TResultRowsProxy *InstallResultFiltering(QTableView *aView, QAbstractItemModel *aModel, const dbc::Dataset *aDataset) {
  // Proxy and header belong to the view. The indicator is cleared before sorting is enabled, so
  // enabling it sorts by -1, which keeps the result's order.
  auto *proxy = new TResultRowsProxy(aDataset, aView);
  proxy->setSourceModel(aModel);
  auto *header = new TFilterHeaderView(aView);
  aView->setHorizontalHeader(header);
  aView->setModel(proxy);
  header->setSectionsMovable(true);
  header->setSectionsClickable(true);
  header->setHighlightSections(true);
  header->setSortIndicator(-1, Qt::AscendingOrder);  // the result's own order until a click
  aView->setSortingEnabled(true);
  // Opens the popup under the section's left edge, kept inside the screen's available width.
  QObject::connect(header, &TFilterHeaderView::FilterButtonClicked, aView, [aView, proxy, header](int aColumn) {
    auto *popup = new TColumnFilterPopup(proxy, aColumn, aView);
    QPoint at = header->mapToGlobal(QPoint(header->sectionViewportPosition(aColumn), header->height()));
    if (const QScreen *screen = header->screen()) {
      const QRect room = screen->availableGeometry();
      at.setX(std::max(room.left(), std::min(at.x(), room.right() - popup->width())));
    }
    popup->move(at);
    popup->show();
    // Repaints the header so the button's look follows the popup.
    header->viewport()->update();
  });
  // A filter change resets the proxy; the repaint makes the buttons show which columns are
  // filtered.
  QObject::connect(proxy, &QAbstractItemModel::modelReset, header, [header] { header->viewport()->update(); });
  return proxy;
}

// Without the proxy a grid row is the dataset row itself.
std::int64_t DatasetRowOfView(const QTableView *aView, int aGridRow) {
  if (const auto *proxy = aView ? qobject_cast<const TResultRowsProxy *>(aView->model()) : nullptr)
    return proxy->DatasetRow(aGridRow);
  return aGridRow;
}
