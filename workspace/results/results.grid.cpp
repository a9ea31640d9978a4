#include "results/results.grid.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>

#include <algorithm>
#include <set>
#include <vector>

#include "results/dm.EditRepository.h"
#include "results/results.model.h"

namespace {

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

}  // namespace

void InstallBlobColumns(QTableView *aView, const dbc::Dataset &aDataset) {
  QAbstractItemDelegate *blob = dmEditRepository ? dmEditRepository->EditRepositoryDefaultBlobView : nullptr;
  for (int c = 0; c < aDataset.field_count(); ++c)
    aView->setItemDelegateForColumn(c, blob && TResultDatasetModel::IsBlobField(aDataset.field(c)) ? blob : nullptr);
}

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

void InstallGridCopy(QTableView *aView) { aView->installEventFilter(new TGridCopy(aView)); }
