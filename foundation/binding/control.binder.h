#pragma once
// Ties editors, grid views, tree lists and lookup combos to data by naming convention:
// a control's field name comes from the control's own object name (edtName edits the
// field Name; a column tvOrders_Total of the view tvOrders shows the field Total), so a
// form whose controls are named after their fields is bound in one call.
#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <vector>

class QComboBox;
class QDataWidgetMapper;
class QTableView;
class QTreeView;
class QWidget;
namespace dbc {
class Dataset;
}

class EzyqBinderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The rows of a dataset (not owned) as a read-only table whose columns are its fields,
// with a current row that the bound editors show.
class TzyqDataSource : public QObject {
  Q_OBJECT
 public:
  explicit TzyqDataSource(dbc::Dataset *aDataSet = nullptr, QObject *aParent = nullptr);
  ~TzyqDataSource() override;

  dbc::Dataset *DataSet() const { return fDataSet; }
  // Rebinds every view and editor of this source to another dataset.
  void SetDataSet(dbc::Dataset *aDataSet);
  // The column of a field, -1 when the dataset has none of that name.
  int FieldIndex(const QString &aFieldName) const;
  QAbstractItemModel *Model() const { return fModel; }
  // Moves the bound editors to a row (the dataset's cursor follows).
  void SetRecNo(std::int64_t aRow);
  QDataWidgetMapper *Mapper() const { return fMapper; }

 private:
  dbc::Dataset *fDataSet = nullptr;
  QAbstractItemModel *fModel = nullptr;
  QDataWidgetMapper *fMapper = nullptr;
};

// The columns of a grid view or tree list: each has the object name its field is
// derived from and shows that field of the data source once bound (nothing before).
// With a key and a parent field the rows form a tree: a row hangs under the row whose
// key equals its parent value; rows without such a parent are at the top.
class TzyqBoundColumns : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TzyqBoundColumns(QStringList aColumnNames, QObject *aParent = nullptr);

  const QStringList &ColumnNames() const { return fNames; }
  // The field a column shows, empty while it is unbound.
  QString ColumnField(int aColumn) const;
  void BindColumn(int aColumn, const QString &aFieldName);
  TzyqDataSource *DataSource() const { return fSource; }
  void SetDataSource(TzyqDataSource *aSource);
  const QString &KeyField() const { return fKeyField; }
  const QString &ParentField() const { return fParentField; }
  void SetKeyField(const QString &aField);
  void SetParentField(const QString &aField);

  QModelIndex index(int aRow, int aColumn, const QModelIndex &aParent = {}) const override;
  QModelIndex parent(const QModelIndex &aChild) const override;
  int rowCount(const QModelIndex &aParent = {}) const override;
  int columnCount(const QModelIndex &aParent = {}) const override;
  QVariant data(const QModelIndex &aIndex, int aRole = Qt::DisplayRole) const override;
  QVariant headerData(int aSection, Qt::Orientation aOrientation, int aRole = Qt::DisplayRole) const override;

 private:
  void Rebuild();
  QStringList fNames;
  std::vector<int> fFields;  // dataset column per view column, -1 unbound
  QStringList fFieldNames;
  TzyqDataSource *fSource = nullptr;
  QString fKeyField, fParentField;
  // Tree shape: children of each dataset row (index 0 is the top level, row r is r+1),
  // parent slot and position of each row.
  std::vector<std::vector<std::int64_t>> fChildren;
  std::vector<std::int64_t> fParentOf;
  std::vector<int> fPosition;
};

class TzyqDevXHelperBinder {
 public:
  TzyqDevXHelperBinder() = delete;

  // Replaces the combo's items by one (text, value) item per text, in order; the value
  // is kept as the item's data. Raises EzyqBinderError when there are fewer values than
  // texts.
  static void BindControl(QComboBox *aImageComboBox, const QStringList &aTexts, const std::vector<std::int32_t> &aValues);

  // Binds the control's value (its user property) to a field: aFieldName, or the
  // object name without its first three characters when that is empty. Controls
  // without a user property, and fields the dataset does not have, are left alone.
  // Returns whether the control was bound.
  static bool BindDBControl(TzyqDataSource *aDataSource, QWidget *aDBControl, const QString &aFieldName = {});
  static void BindDBControls(TzyqDataSource *aDataSource, std::initializer_list<QWidget *> aDBControls);
  // The view's model must be a TzyqBoundColumns (its data controller). Each column whose
  // name, after the view's name and one separator (at most 255 characters), is a field
  // of the dataset is bound to that field.
  static void BindDBGridView(TzyqDataSource *aDatasource, QTableView *aDBGridView);
  // The data source lists its rows in the combo: the first field is the key (the item's
  // data), the second the text; no grid lines, whole-row selection, no header.
  static void BindDBListSource(TzyqDataSource *aDataSource, QComboBox *aDBControl);
  // Columns as in BindDBGridView (no length limit), then the key field, the parent
  // field and the data source, in one update of the tree.
  static void BindDBTreeList(TzyqDataSource *aDatasource, QTreeView *aDBTreeList, const QString &aParentFieldName,
                             const QString &aKeyFieldName);

  // A text editor takes the value's text, a date editor its date; others are left alone.
  static void BindEditor(QWidget *aEditor, const QVariant &aValue);
  // The text of a text editor or the date of a date editor; an empty value otherwise.
  // The property's value always comes from the editor itself.
  static QVariant UpdateObject(QWidget *aEditor, const QString &aProperty = {});
  // Every editor modified since it got the focus hands its value on now, as it would
  // when it lost the focus.
  static void PostEditorsValues(std::initializer_list<QWidget *> aControls);
};
