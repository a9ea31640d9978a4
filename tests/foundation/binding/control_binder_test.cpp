/*
 * Tests for the control binder, the layer that ties a dataset to Qt widgets. Most tests build the
 * same three-row Orders dataset and wrap it in a TzyqDataSource. They then bind combo boxes, line
 * edits, table and tree views to it and read back what the widgets show. Binding by name relies on
 * each widget's objectName, so every test sets a name before it binds. The last test covers
 * writing plain values into editors, reading them back, and posting only the edits that are marked
 * as modified.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

#include "binding/control.binder.h"
#include "dbclient/dbc.dataset.h"

namespace {

using B = TzyqDevXHelperBinder;

// Orders: Id, CustomerName, Total, ParentId; rows 1 "Ann" 10.5 null, 2 "Bob" 7 1, 3 "Cy" 1 2.
dbc::Dataset Orders() {
  // The fields sit in this order, so the append calls below address Id, CustomerName, Total and
  // ParentId as columns 0 to 3.
  dbc::Dataset d({{"Id", dbc::FieldType::ftInteger, 0, 0, 0, false, ""},
                  {"CustomerName", dbc::FieldType::ftString, 0, 0, 0, false, ""},
                  {"Total", dbc::FieldType::ftFloat, 0, 0, 0, false, ""},
                  {"ParentId", dbc::FieldType::ftInteger, 0, 0, 0, false, ""}});
  const struct {
    int id;
    const char *name;
    double total;
    int parent;  // 0: none
  } rows[] = {{1, "Ann", 10.5, 0}, {2, "Bob", 7, 1}, {3, "Cy", 1, 2}};
  for (const auto &r : rows) {
    d.append_int(0, r.id);
    d.append_text(1, r.name);
    d.append_double(2, r.total);
    // A parent of 0 is stored as null rather than 0, which makes Ann the single root in the
    // tree-list test.
    if (r.parent) d.append_int(3, r.parent);
    else d.append_null(3);
    // Every column of the row must be appended before commit_row closes it.
    d.commit_row();
  }
  return d;
}

// Each entry is joined as text=data, so one comparison checks the texts, the values and how they
// are paired.
QStringList Items(const QComboBox &aCombo) {
  QStringList out;
  for (int i = 0; i < aCombo.count(); ++i) out << aCombo.itemText(i) + "=" + aCombo.itemData(i).toString();
  return out;
}

TEST(ControlBinder, BindControlReplacesTheItemsAndChecksTheValues) {
  QComboBox combo;
  combo.setObjectName("edtList");
  combo.addItem("old", 1);
  // This call drops the "old" item, so only the new pairs remain.
  B::BindControl(&combo, {"A", "B"}, {5, 7});
  EXPECT_EQ(Items(combo), (QStringList{"A=5", "B=7"}));
  B::BindControl(&combo, {"A"}, {5, 7});  // spare values are ignored
  EXPECT_EQ(Items(combo), QStringList{"A=5"});

  // The error message quotes the object name set above, along with both counts.
  try {
    B::BindControl(&combo, {"A", "B", "C"}, {5, 7});
    FAIL() << "fewer values than texts must fail";
  } catch (const EzyqBinderError &e) {
    EXPECT_STREQ(e.what(), "The combo box edtList has 3 texts but only 2 values");
  }
  EXPECT_EQ(Items(combo), QStringList{"A=5"});  // untouched by the refused call
}

TEST(ControlBinder, EditorsBindByTheirNames) {
  dbc::Dataset data = Orders();
  TzyqDataSource source(&data);
  QLineEdit edtCustomerName, edtNoSuchField, other;
  edtCustomerName.setObjectName("edtCustomerName");
  edtNoSuchField.setObjectName("edtNoSuchField");
  other.setObjectName("xyzWhatever");
  QLabel lblTotal;  // no bindable value
  lblTotal.setObjectName("lblTotal");

  // The field comes from the editor's name, so edtCustomerName shows CustomerName and
  // edtNoSuchField finds nothing to bind.
  EXPECT_TRUE(B::BindDBControl(&source, &edtCustomerName));
  EXPECT_FALSE(B::BindDBControl(&source, &edtNoSuchField));
  EXPECT_TRUE(B::BindDBControl(&source, &other, "Total"));  // an explicit field wins over the name
  EXPECT_FALSE(B::BindDBControl(&source, &lblTotal));
  EXPECT_EQ(edtCustomerName.text(), "Ann");
  EXPECT_EQ(other.text(), "10.5");
  EXPECT_TRUE(edtNoSuchField.text().isEmpty());

  // Records are counted from zero, so 1 is Bob. Moving the source also moves the dataset and
  // refreshes the bound editor.
  source.SetRecNo(1);
  EXPECT_EQ(edtCustomerName.text(), "Bob");
  EXPECT_EQ(data.RecNo(), 1);
}

TEST(ControlBinder, GridColumnsBindAfterTheViewsName) {
  dbc::Dataset data = Orders();
  TzyqDataSource source(&data);
  QTableView tvOrders;
  tvOrders.setObjectName("tvOrders");
  // Columns are named after the view, an underscore and a field. The view is passed as the model's
  // parent.
  auto *columns = new TzyqBoundColumns({"tvOrders_Total", "tvOrders_Discount", "tvOrders_CustomerName"}, &tvOrders);
  tvOrders.setModel(columns);
  B::BindDBGridView(&source, &tvOrders);

  EXPECT_EQ(columns->ColumnField(0), "Total");
  EXPECT_EQ(columns->ColumnField(1), "");  // no such field: unbound, empty cells
  EXPECT_EQ(columns->ColumnField(2), "CustomerName");
  ASSERT_EQ(columns->rowCount(), 3);
  // Row 1 is Bob, and column 0 is bound to Total, which is 7 for him.
  EXPECT_EQ(columns->index(1, 0).data().toDouble(), 7);
  // A column with no field yields an invalid QVariant, not an empty string.
  EXPECT_FALSE(columns->index(1, 1).data().isValid());
  EXPECT_EQ(columns->index(2, 2).data().toString(), "Cy");

  QTableView plain;  // a view without named columns cannot be bound
  EXPECT_THROW(B::BindDBGridView(&source, &plain), EzyqBinderError);
}

TEST(ControlBinder, TreeListHangsRowsUnderTheirParents) {
  dbc::Dataset data = Orders();
  TzyqDataSource source(&data);
  QTreeView tlOrders;
  tlOrders.setObjectName("tlOrders");
  auto *columns = new TzyqBoundColumns({"tlOrders_CustomerName"}, &tlOrders);
  tlOrders.setModel(columns);
  // A row goes under the row whose Id equals its ParentId. Ann's parent is null, so she is the
  // only top-level row, with Bob under her and Cy under Bob.
  B::BindDBTreeList(&source, &tlOrders, "ParentId", "Id");

  ASSERT_EQ(columns->rowCount(), 1);
  const QModelIndex ann = columns->index(0, 0);
  EXPECT_EQ(ann.data().toString(), "Ann");
  const QModelIndex bob = columns->index(0, 0, ann);
  EXPECT_EQ(bob.data().toString(), "Bob");
  EXPECT_EQ(columns->parent(bob), ann);
  EXPECT_EQ(columns->index(0, 0, bob).data().toString(), "Cy");
}

TEST(ControlBinder, TreeListKeepsRowsOfAParentCycleAtTheTop) {
  dbc::Dataset data({{"Id", dbc::FieldType::ftInteger, 0, 0, 0, false, ""},
                     {"ParentId", dbc::FieldType::ftInteger, 0, 0, 0, false, ""}});
  // Rows 1 and 2 name each other as parent, and row 3 names itself.
  for (auto [id, parent] : {std::pair{1, 2}, {2, 1}, {3, 3}}) {
    data.append_int(0, id);
    data.append_int(1, parent);
    data.commit_row();
  }
  TzyqDataSource source(&data);
  QTreeView tl;
  tl.setObjectName("tl");
  auto *columns = new TzyqBoundColumns({"tl_Id"}, &tl);
  tl.setModel(columns);
  B::BindDBTreeList(&source, &tl, "ParentId", "Id");
  int reachable = 0;
  // The walk recurses through std::function, and counts every row it reaches under the given
  // parent.
  std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &p) {
    for (int r = 0; r < columns->rowCount(p); ++r) {
      ++reachable;
      walk(columns->index(r, 0, p));
    }
  };
  walk({});
  // Three rows in all means each row is reached exactly once, even though none of them has a
  // parent outside the cycle.
  EXPECT_EQ(reachable, 3);
}

TEST(ControlBinder, ListSourceKeysOnTheFirstFieldAndShowsTheSecond) {
  dbc::Dataset data = Orders();
  TzyqDataSource source(&data);
  QComboBox lookup;
  B::BindDBListSource(&source, &lookup);
  ASSERT_EQ(lookup.count(), 3);
  EXPECT_EQ(lookup.itemText(1), "Bob");
  // itemText gives Bob while model column 0 holds his Id, 2. The combo therefore shows a different
  // column from the key.
  EXPECT_EQ(lookup.model()->index(1, 0).data().toInt(), 2);
}

TEST(ControlBinder, EditorValuesInAndOut) {
  QLineEdit text;
  QDateEdit date;
  QSpinBox spin;
  B::BindEditor(&text, 42);
  B::BindEditor(&date, QDate(2024, 2, 29));
  B::BindEditor(&spin, 9);  // not a text or date editor: left alone
  // The int 42 comes back as the text "42".
  EXPECT_EQ(B::UpdateObject(&text), QVariant("42"));
  EXPECT_EQ(B::UpdateObject(&date), QVariant(QDate(2024, 2, 29)));
  EXPECT_FALSE(B::UpdateObject(&spin).isValid());
  EXPECT_EQ(spin.value(), 0);

  int posted = 0;
  QObject::connect(&text, &QLineEdit::editingFinished, [&] { ++posted; });
  // Only the line edit is marked modified. A count of 1 after two posts shows that posting clears
  // that mark.
  text.setModified(true);
  B::PostEditorsValues({&text, &date});
  B::PostEditorsValues({&text});  // nothing modified since: nothing posted
  EXPECT_EQ(posted, 1);
}

}  // namespace
