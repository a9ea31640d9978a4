#pragma once
// Column filtering and sorting of a result grid, as a layer over the grid's model: the
// rows the user sees, in the order the user sees them, mapped back to the result's
// Dataset rows. The base model stays as it is; this layer only chooses and orders rows.
#include <QAbstractProxyModel>
#include <QFrame>
#include <QHeaderView>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dbclient/dbc.dataset.h"
#include "messaging/msg.qt.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;

enum class TFilterOperator : std::uint8_t {
  foEquals,
  foNotEquals,
  foLess,
  foLessOrEqual,
  foGreater,
  foGreaterOrEqual,
  foContains,
  foNotContains,
  foBeginsWith,
  foBlank,     // NULL or empty text
  foNotBlank,
};

// The captions of the operators, in enumeration order.
const QStringList &FilterOperatorCaptions();

// One column's filter: a set of values (the texts the cells show; NULL apart), or a
// condition on the value. Numbers, dates and times compare as such, texts by text.
struct TColumnFilter {
  bool ByValues = false;
  std::set<std::string> Values;  // UTF-8, as the cell shows it
  bool Nulls = false;            // NULL passes a value filter
  TFilterOperator Operator = TFilterOperator::foEquals;
  QString Operand;

  static TColumnFilter OneValue(const QString &aText);
  static TColumnFilter Condition(TFilterOperator aOperator, const QString &aOperand = QString());
};

// A column's distinct values for its filter list, sorted as the column sorts.
struct TDistinctValues {
  QStringList Values;
  bool HasNulls = false;
  bool Truncated = false;  // more values than the cap
  bool Cancelled = false;
};

// Reads the distinct values of a column, at most aCap of them; reads no further once
// aCancel is set. Safe off the GUI thread while the dataset is not changed.
TDistinctValues DistinctColumnValues(const dbc::Dataset &aDataset, int aColumn, int aCap,
                                     const std::atomic<bool> *aCancel = nullptr);

// The filtered and sorted rows of a result grid.
class TResultRowsProxy : public QAbstractProxyModel {
  Q_OBJECT
 public:
  TResultRowsProxy(const dbc::Dataset *aDataset, QObject *aParent = nullptr);

  const dbc::Dataset *Dataset() const { return fDataset; }
  void setSourceModel(QAbstractItemModel *aSource) override;

  void SetColumnFilter(int aColumn, const TColumnFilter &aFilter);
  void ClearColumnFilter(int aColumn);
  void ClearFilters();
  bool IsFiltered(int aColumn) const { return fFilters.count(aColumn) > 0; }
  const std::map<int, TColumnFilter> &Filters() const { return fFilters; }
  int SortColumn() const { return fSortColumn; }
  Qt::SortOrder SortOrder() const { return fSortOrder; }

  // The Dataset row shown at a grid row.
  std::int64_t DatasetRow(int aRow) const { return fRows[static_cast<std::size_t>(aRow)]; }

  // A column of -1 gives back the result's own order.
  void sort(int aColumn, Qt::SortOrder aOrder = Qt::AscendingOrder) override;

  QModelIndex mapToSource(const QModelIndex &aProxyIndex) const override;
  QModelIndex mapFromSource(const QModelIndex &aSourceIndex) const override;
  QModelIndex index(int aRow, int aColumn, const QModelIndex &aParent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex &aChild) const override;
  int rowCount(const QModelIndex &aParent = QModelIndex()) const override;
  int columnCount(const QModelIndex &aParent = QModelIndex()) const override;
  QVariant headerData(int aSection, Qt::Orientation aOrientation, int aRole = Qt::DisplayRole) const override;

 private:
  void Rebuild();
  void SortRows();
  bool Accepts(std::int64_t aRow) const;

  const dbc::Dataset *fDataset;
  std::map<int, TColumnFilter> fFilters;
  int fSortColumn = -1;
  Qt::SortOrder fSortOrder = Qt::AscendingOrder;
  std::vector<std::int64_t> fRows;   // grid row -> Dataset row
  std::vector<int> fGridRowOf;       // Dataset row -> grid row, -1 when hidden
};

// The column header: a filter button in each section; a click elsewhere sorts.
class TFilterHeaderView : public QHeaderView {
  Q_OBJECT
 public:
  explicit TFilterHeaderView(QWidget *aParent = nullptr);
  QRect FilterButtonRect(int aLogicalIndex) const;

 signals:
  void FilterButtonClicked(int aLogicalIndex);

 protected:
  void paintSection(QPainter *aPainter, const QRect &aRect, int aLogicalIndex) const override;
  QSize sectionSizeFromContents(int aLogicalIndex) const override;
  void mousePressEvent(QMouseEvent *aEvent) override;
  void mouseReleaseEvent(QMouseEvent *aEvent) override;

 private:
  bool fPressedOnButton = false;
  int fPressedSection = -1;
  QPoint fPressedAt;
};

// The drop-down of a column's filter button: "(All)", "(Blanks)", "(Non blanks)", the
// column's distinct values (read off the GUI thread), and a custom condition.
class TColumnFilterPopup : public QFrame {
  Q_OBJECT
 public:
  // The most values the list shows; a column with more offers the condition.
  static constexpr int kValueCap = 1000;

  TColumnFilterPopup(TResultRowsProxy *aProxy, int aColumn, QWidget *aParent = nullptr);
  ~TColumnFilterPopup() override;

  // True once the value list is read.
  bool ValuesReady() const { return fReady; }
  QListWidget *lstValues;
  QComboBox *cmbOperator;
  QLineEdit *edtOperand;
  QPushButton *btnApply;

 private:
  void ShowValues(const TDistinctValues &aValues);
  void ItemChosen(int aRow);
  void ApplyCondition();

  TResultRowsProxy *fProxy;
  int fColumn;
  bool fReady = false;
  std::shared_ptr<std::atomic<bool>> fCancel;
  // The scan runs on a thread of its own and answers through a window message, like
  // every other background work of the program.
  std::unique_ptr<msg::QtWindow> fScanAnswer;
  std::thread fScan;
};

// Puts filtering and sorting on a result grid: a row layer over aModel (which reads
// aDataset) as the view's model, the filter header, and header clicks that sort. Returns the
// layer; the row commands map its rows back to the Dataset with DatasetRow.
TResultRowsProxy *InstallResultFiltering(QTableView *aView, QAbstractItemModel *aModel, const dbc::Dataset *aDataset);

// The Dataset rows behind a view's grid rows (the grid rows themselves when the view
// has no filtering layer).
std::int64_t DatasetRowOfView(const QTableView *aView, int aGridRow);
