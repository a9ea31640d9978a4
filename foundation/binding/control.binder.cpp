/*
 * Binds dataset fields to Qt widgets and views. TzyqDataSource wraps a dataset in a flat read-only
 * table model and a QDataWidgetMapper kept on the dataset's current record. TzyqBoundColumns is a
 * tree model whose named columns each bind to a field of a data source, with rows nested through a
 * key field and a parent field. The binder's helpers match widget and column names to fields, map
 * editors onto a data source and fill combo boxes. They also push edited text back out through
 * editingFinished.
 */
#include "binding/control.binder.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDate>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

#include <unordered_map>

#include "dbclient/dbc.dataset.h"

namespace {

// Nulls become an invalid QVariant and the typed storage kinds become typed values; every other
// kind is read as the dataset's text.
QVariant CellValue(const dbc::Dataset &aData, std::int64_t aRow, int aColumn) {
  if (aData.is_null(aRow, aColumn)) return {};
  switch (aData.storage(aColumn)) {
    case dbc::StorageKind::Bool: return aData.as_bool(aRow, aColumn);
    case dbc::StorageKind::Int32:
    case dbc::StorageKind::Int64: return qlonglong(aData.as_int64(aRow, aColumn));
    case dbc::StorageKind::Double: return aData.as_double(aRow, aColumn);
    case dbc::StorageKind::Date: {
      const std::int32_t days = aData.as_date(aRow, aColumn);
      // Dates are day counts from 1970-01-01; for example, 31 gives 1970-02-01. Values not
      // strictly between kDateText and kDateInfinity fall through to text.
      if (days > dbc::kDateText && days < dbc::kDateInfinity) return QDate(1970, 1, 1).addDays(days);
      break;  // the sentinels keep their text
    }
    default: break;
  }
  return QString::fromStdString(aData.as_string(aRow, aColumn));
}

// The dataset's rows and fields as a read-only table.
class TDatasetModel : public QAbstractTableModel {
 public:
  explicit TDatasetModel(QObject *aParent) : QAbstractTableModel(aParent) {}
  void Reset(dbc::Dataset *aData) {
    beginResetModel();
    fData = aData;
    endResetModel();
  }
  int rowCount(const QModelIndex &aParent = {}) const override {
    // A flat table, so only the invisible root has rows or columns.
    return aParent.isValid() || !fData ? 0 : int(fData->row_count());
  }
  int columnCount(const QModelIndex &aParent = {}) const override {
    return aParent.isValid() || !fData ? 0 : fData->field_count();
  }
  QVariant data(const QModelIndex &aIndex, int aRole) const override {
    if (!fData || !aIndex.isValid() || (aRole != Qt::DisplayRole && aRole != Qt::EditRole)) return {};
    return CellValue(*fData, aIndex.row(), aIndex.column());
  }
  QVariant headerData(int aSection, Qt::Orientation aOrientation, int aRole) const override {
    // Column headers are field names; every other header uses the base class default.
    if (fData && aOrientation == Qt::Horizontal && aRole == Qt::DisplayRole && aSection < fData->field_count())
      return QString::fromStdString(fData->field(aSection).name);
    return QAbstractTableModel::headerData(aSection, aOrientation, aRole);
  }

 private:
  dbc::Dataset *fData = nullptr;
};

// The field a column's name stands for: what follows the owner's name and one separator.
QString ColumnFieldName(const QString &aColumnName, const QString &aOwnerName, int aMaxLength) {
  // Example: owner "grdOrders" with column "grdOrders_Total" gives "Total". A length of -1 takes
  // the rest of the name, and 255 caps it at 255 characters.
  return aColumnName.mid(aOwnerName.length() + 1, aMaxLength);
}

TzyqBoundColumns *ColumnsOf(QAbstractItemView *aView) {
  auto *columns = qobject_cast<TzyqBoundColumns *>(aView ? aView->model() : nullptr);
  // Throws when there is no view or its model is not a TzyqBoundColumns.
  if (!columns)
    throw EzyqBinderError("The view " + (aView ? aView->objectName() : QStringLiteral("(none)")).toStdString() +
                          " has no named columns to bind");
  return columns;
}

void BindColumns(TzyqDataSource *aSource, TzyqBoundColumns &aColumns, const QString &aOwnerName, int aMaxLength) {
  for (int c = 0; c < aColumns.ColumnNames().size(); ++c) {
    const QString field = ColumnFieldName(aColumns.ColumnNames()[c], aOwnerName, aMaxLength);
    // Columns whose field the source lacks stay as they were, as does every column when there is
    // no source.
    if (aSource && aSource->FieldIndex(field) >= 0) aColumns.BindColumn(c, field);
  }
}

}  // namespace

// --- TzyqDataSource

TzyqDataSource::TzyqDataSource(dbc::Dataset *aDataSet, QObject *aParent)
    : QObject(aParent), fModel(new TDatasetModel(this)), fMapper(new QDataWidgetMapper(this)) {
  fMapper->setModel(fModel);
  // ManualSubmit keeps widget edits out of the model until submit is called.
  fMapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
  SetDataSet(aDataSet);
}

TzyqDataSource::~TzyqDataSource() = default;

void TzyqDataSource::SetDataSet(dbc::Dataset *aDataSet) {
  fDataSet = aDataSet;
  // The model reset tells attached views and the mapper that the shape changed, before the mapper
  // is moved to the dataset's record.
  static_cast<TDatasetModel *>(fModel)->Reset(aDataSet);
  fMapper->setCurrentIndex(aDataSet ? int(aDataSet->RecNo()) : 0);
}

int TzyqDataSource::FieldIndex(const QString &aFieldName) const {
  if (!fDataSet || aFieldName.isEmpty()) return -1;
  for (int c = 0; c < fDataSet->field_count(); ++c)
    if (QString::fromStdString(fDataSet->field(c).name).compare(aFieldName, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

void TzyqDataSource::SetRecNo(std::int64_t aRow) {
  if (!fDataSet) return;
  fDataSet->SetRecNo(aRow);
  // RecNo is read back rather than using aRow, so the mapper follows whatever row the dataset
  // settled on.
  fMapper->setCurrentIndex(int(fDataSet->RecNo()));
}

// --- TzyqBoundColumns

TzyqBoundColumns::TzyqBoundColumns(QStringList aColumnNames, QObject *aParent)
    : QAbstractItemModel(aParent), fNames(std::move(aColumnNames)), fFields(fNames.size(), -1) {
  // One empty name per column keeps fFieldNames the same length as fNames and fFields; fFields
  // starts at -1, meaning unbound.
  for (int i = 0; i < fNames.size(); ++i) fFieldNames << QString();
  Rebuild();
}

QString TzyqBoundColumns::ColumnField(int aColumn) const { return fFieldNames.value(aColumn); }

void TzyqBoundColumns::BindColumn(int aColumn, const QString &aFieldName) {
  // Out-of-range columns are ignored. Every setter calls Rebuild, which resets the whole model.
  if (aColumn < 0 || aColumn >= fNames.size()) return;
  fFieldNames[aColumn] = aFieldName;
  Rebuild();
}

void TzyqBoundColumns::SetDataSource(TzyqDataSource *aSource) {
  fSource = aSource;
  Rebuild();
}

void TzyqBoundColumns::SetKeyField(const QString &aField) {
  fKeyField = aField;
  Rebuild();
}

void TzyqBoundColumns::SetParentField(const QString &aField) {
  fParentField = aField;
  Rebuild();
}

// Tree layout: slot 0 is the root and slot r+1 is dataset row r. fChildren[slot] lists child rows
// in display order, fParentOf[r] holds the parent's slot and fPosition[r] holds the row's index
// among its siblings. Field indexes are looked up again by name on each call, so a new dataset
// rebinds.
void TzyqBoundColumns::Rebuild() {
  beginResetModel();
  const dbc::Dataset *data = fSource ? fSource->DataSet() : nullptr;
  for (std::size_t c = 0; c < fFields.size(); ++c) fFields[c] = fSource ? fSource->FieldIndex(fFieldNames[int(c)]) : -1;
  const std::int64_t rows = data ? data->row_count() : 0;
  fChildren.assign(std::size_t(rows + 1), {});
  fParentOf.assign(std::size_t(rows), 0);
  fPosition.assign(std::size_t(rows), 0);
  const int key = fSource ? fSource->FieldIndex(fKeyField) : -1;
  const int parent = fSource ? fSource->FieldIndex(fParentField) : -1;
  std::unordered_map<std::string, std::int64_t> byKey;
  if (key >= 0 && parent >= 0)
    for (std::int64_t r = 0; r < rows; ++r)
      if (!data->is_null(r, key)) byKey.emplace(data->as_string(r, key), r + 1);
  for (std::int64_t r = 0; r < rows; ++r) {
    std::int64_t slot = 0;
    // Without both a key and a parent field, or with a null parent, the row stays at the top; a
    // parent key that no row has leaves it there too.
    if (key >= 0 && parent >= 0 && !data->is_null(r, parent)) {
      const auto it = byKey.find(data->as_string(r, parent));
      // A row that names itself as its parent would hang nowhere: keep it at the top.
      if (it != byKey.end() && it->second != r + 1) slot = it->second;
    }
    fParentOf[std::size_t(r)] = slot;
  }
  // A cycle of parents (a under b under a) would leave its rows unreachable: such rows
  // go to the top level instead.
  for (std::int64_t r = 0; r < rows; ++r) {
    std::int64_t p = fParentOf[std::size_t(r)];
    for (std::int64_t steps = 0; p != 0; ++steps) {
      // Example: row 0 has parent slot 2 (row 1) and row 1 has parent slot 1 (row 0). Walking from
      // row 0 reaches slot 1, which is row 0 itself, so row 0 moves to the top; row 1 then hangs
      // under row 0. The steps bound ends a walk that loops without passing back through r.
      if (p == r + 1 || steps > rows) {
        fParentOf[std::size_t(r)] = 0;
        break;
      }
      p = fParentOf[std::size_t(p - 1)];
    }
  }
  for (std::int64_t r = 0; r < rows; ++r) {
    // Rows are appended in dataset order, so siblings keep that order.
    auto &siblings = fChildren[std::size_t(fParentOf[std::size_t(r)])];
    fPosition[std::size_t(r)] = int(siblings.size());
    siblings.push_back(r);
  }
  endResetModel();
}

QModelIndex TzyqBoundColumns::index(int aRow, int aColumn, const QModelIndex &aParent) const {
  // An index's internal id is its dataset row, so that row's children are found in slot id+1.
  const std::size_t slot = aParent.isValid() ? std::size_t(aParent.internalId()) + 1 : 0;
  if (slot >= fChildren.size() || aRow < 0 || aRow >= int(fChildren[slot].size()) || aColumn < 0 ||
      aColumn >= fNames.size())
    return {};
  return createIndex(aRow, aColumn, quintptr(fChildren[slot][std::size_t(aRow)]));
}

QModelIndex TzyqBoundColumns::parent(const QModelIndex &aChild) const {
  if (!aChild.isValid()) return {};
  const std::int64_t slot = fParentOf[std::size_t(aChild.internalId())];
  if (slot == 0) return {};
  // slot - 1 is the parent's dataset row, and that row's position among its own siblings is the
  // parent index's row.
  return createIndex(fPosition[std::size_t(slot - 1)], 0, quintptr(slot - 1));
}

int TzyqBoundColumns::rowCount(const QModelIndex &aParent) const {
  // Only column 0 carries children, as tree views expect.
  if (aParent.isValid() && aParent.column() != 0) return 0;
  const std::size_t slot = aParent.isValid() ? std::size_t(aParent.internalId()) + 1 : 0;
  return slot < fChildren.size() ? int(fChildren[slot].size()) : 0;
}

int TzyqBoundColumns::columnCount(const QModelIndex &) const { return int(fNames.size()); }

QVariant TzyqBoundColumns::data(const QModelIndex &aIndex, int aRole) const {
  if (!aIndex.isValid() || (aRole != Qt::DisplayRole && aRole != Qt::EditRole) || !fSource || !fSource->DataSet())
    return {};
  const int field = fFields[std::size_t(aIndex.column())];
  // Columns whose field was not found show nothing.
  if (field < 0) return {};
  return CellValue(*fSource->DataSet(), std::int64_t(aIndex.internalId()), field);
}

QVariant TzyqBoundColumns::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const {
  if (aOrientation == Qt::Horizontal && aRole == Qt::DisplayRole && aSection >= 0 && aSection < fNames.size())
    return fFieldNames[aSection].isEmpty() ? fNames[aSection] : fFieldNames[aSection];
  return QAbstractItemModel::headerData(aSection, aOrientation, aRole);
}

// --- TzyqDevXHelperBinder

void TzyqDevXHelperBinder::BindControl(QComboBox *aImageComboBox, const QStringList &aTexts,
                                       const std::vector<std::int32_t> &aValues) {
  if (!aImageComboBox) throw EzyqBinderError("No combo box to fill");
  // Extra values beyond the texts are allowed and simply go unused.
  if (aValues.size() < std::size_t(aTexts.size()))
    throw EzyqBinderError("The combo box " + aImageComboBox->objectName().toStdString() + " has " +
                          std::to_string(aTexts.size()) + " texts but only " + std::to_string(aValues.size()) +
                          " values");
  aImageComboBox->clear();
  // Each item's value is stored as its user data, readable with itemData.
  for (int i = 0; i < aTexts.size(); ++i) aImageComboBox->addItem(aTexts[i], QVariant(aValues[std::size_t(i)]));
}

bool TzyqDevXHelperBinder::BindDBControl(TzyqDataSource *aDataSource, QWidget *aDBControl, const QString &aFieldName) {
  // QDataWidgetMapper reads and writes a widget's USER property, so widgets without one cannot be
  // mapped.
  if (!aDataSource || !aDBControl || !aDBControl->metaObject()->userProperty().isValid()) return false;
  // Without a field name, the object name minus its first three characters is used; for example,
  // "edtName" binds the field "Name".
  const QString field = aFieldName.isEmpty() ? aDBControl->objectName().mid(3) : aFieldName;
  const int column = aDataSource->FieldIndex(field);
  if (column < 0) return false;
  aDataSource->Mapper()->addMapping(aDBControl, column);
  // revert loads the current record into every mapped widget.
  aDataSource->Mapper()->revert();
  return true;
}

void TzyqDevXHelperBinder::BindDBControls(TzyqDataSource *aDataSource, std::initializer_list<QWidget *> aDBControls) {
  for (QWidget *control : aDBControls) BindDBControl(aDataSource, control);
}

void TzyqDevXHelperBinder::BindDBGridView(TzyqDataSource *aDatasource, QTableView *aDBGridView) {
  TzyqBoundColumns *columns = ColumnsOf(aDBGridView);
  columns->SetDataSource(aDatasource);
  // Grid column names are cut to 255 characters after the owner prefix.
  BindColumns(aDatasource, *columns, aDBGridView->objectName(), 255);
}

void TzyqDevXHelperBinder::BindDBListSource(TzyqDataSource *aDataSource, QComboBox *aDBControl) {
  if (!aDataSource || !aDBControl) return;
  auto *list = new QTableView(aDBControl);
  list->setShowGrid(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->horizontalHeader()->hide();
  list->verticalHeader()->hide();
  aDBControl->setModel(aDataSource->Model());
  aDBControl->setView(list);  // after the model: the view takes the combo's model
  // Key = the first field, text = the second (the first when there is only one).
  const int fields = aDataSource->Model()->columnCount();
  aDBControl->setModelColumn(fields > 1 ? 1 : 0);
  list->horizontalHeader()->setStretchLastSection(true);
}

void TzyqDevXHelperBinder::BindDBTreeList(TzyqDataSource *aDatasource, QTreeView *aDBTreeList,
                                          const QString &aParentFieldName, const QString &aKeyFieldName) {
  TzyqBoundColumns *columns = ColumnsOf(aDBTreeList);
  // Each bound column and each setter resets the model, so repainting is paused until all are
  // done.
  aDBTreeList->setUpdatesEnabled(false);
  BindColumns(aDatasource, *columns, aDBTreeList->objectName(), -1);
  columns->SetKeyField(aKeyFieldName);
  columns->SetParentField(aParentFieldName);
  // The source is set last, so the earlier rebuilds run without a source and the tree is built
  // once with every column, key and parent in place.
  columns->SetDataSource(aDatasource);
  aDBTreeList->setUpdatesEnabled(true);
}

void TzyqDevXHelperBinder::BindEditor(QWidget *aEditor, const QVariant &aValue) {
  // QDateTimeEdit is tested first, and only its date part is set; widgets of any other type are
  // left alone.
  if (auto *date = qobject_cast<QDateTimeEdit *>(aEditor)) date->setDate(aValue.toDate());
  else if (auto *line = qobject_cast<QLineEdit *>(aEditor)) line->setText(aValue.toString());
  else if (auto *plain = qobject_cast<QPlainTextEdit *>(aEditor)) plain->setPlainText(aValue.toString());
  else if (auto *rich = qobject_cast<QTextEdit *>(aEditor)) rich->setPlainText(aValue.toString());
}

// The field name is not used, and widgets of other types give an invalid QVariant.
QVariant TzyqDevXHelperBinder::UpdateObject(QWidget *aEditor, const QString &) {
  if (auto *date = qobject_cast<QDateTimeEdit *>(aEditor)) return date->date();
  if (auto *line = qobject_cast<QLineEdit *>(aEditor)) return line->text();
  if (auto *plain = qobject_cast<QPlainTextEdit *>(aEditor)) return plain->toPlainText();
  if (auto *rich = qobject_cast<QTextEdit *>(aEditor)) return rich->toPlainText();
  return {};
}

void TzyqDevXHelperBinder::PostEditorsValues(std::initializer_list<QWidget *> aControls) {
  for (QWidget *control : aControls) {
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(control)) {
      // interpretText commits the typed text into the spin box's value and emits its change
      // signals.
      spin->interpretText();
    } else if (auto *line = qobject_cast<QLineEdit *>(control); line && line->isModified()) {
      // The flag is cleared first so a later call does not emit again for the same text; emitting
      // editingFinished lets the connected handlers take the value.
      line->setModified(false);
      Q_EMIT line->editingFinished();
    }
  }
}
