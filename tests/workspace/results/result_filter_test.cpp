// The row layer of result grids: column filters, typed sorting, the distinct values
// of a column and the filter drop-down, on a Dataset fixture.
#include <QAbstractTableModel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <gtest/gtest.h>

#include "results/results.rowfilter.h"
#include "workspace/workspace_test_support.h"

using workspace_test::Pump;
using workspace_test::PumpUntil;

namespace {

// The smallest model over a Dataset: each cell's text.
class TextModel : public QAbstractTableModel {
 public:
  // Keeps the Dataset pointer without owning it; the Dataset must outlive the model.
  explicit TextModel(const dbc::Dataset *aDataset) : fDataset(aDataset) {}
  int rowCount(const QModelIndex & = QModelIndex()) const override { return int(fDataset->row_count()); }
  int columnCount(const QModelIndex & = QModelIndex()) const override { return fDataset->field_count(); }
  QVariant data(const QModelIndex &aIndex, int aRole) const override {
    // Only DisplayRole answers. A NULL cell gives an invalid QVariant, unlike row 5's empty name,
    // which gives an empty string.
    if (aRole != Qt::DisplayRole || fDataset->is_null(aIndex.row(), aIndex.column())) return {};
    return QString::fromStdString(fDataset->as_string(aIndex.row(), aIndex.column()));
  }

 private:
  const dbc::Dataset *fDataset;
};

// id, name, price, amount (decimal text), at; NULLs in every column but id.
std::unique_ptr<dbc::Dataset> Fixture() {
  auto ds = std::make_unique<dbc::Dataset>(std::vector<dbc::FieldDef>{
      {"id", dbc::FieldType::ftInteger, 0, 0, 0, true, "int4"},
      {"name", dbc::FieldType::ftWideString, 20, 0, 0, false, "varchar"},
      {"price", dbc::FieldType::ftFloat, 0, 0, 0, false, "float8"},
      {"amount", dbc::FieldType::ftFMTBcd, 0, 10, 2, false, "numeric"},
      {"day", dbc::FieldType::ftDate, 0, 0, 0, false, "date"}});
  const struct {
    int id;
    const char *name;
    double price;
    const char *amount;
    int day;
  } rows[] = {{1, "pear", 10, "10.00", 3}, {2, "Apple", 2, "9.50", 1}, {3, nullptr, 2, nullptr, -1},
              {4, "apple pie", -1, "100.25", 2}, {5, "", 0, "-3", 5}};
  for (const auto &r : rows) {
    ds->append_int(0, r.id);
    if (r.name) ds->append_text(1, r.name); else ds->append_null(1);
    // Row 3's price is stored as NULL by its id, so the 2 in its row entry is never used.
    if (r.id == 3) ds->append_null(2); else ds->append_double(2, r.price);
    if (r.amount) ds->append_text(3, r.amount); else ds->append_null(3);
    // A day of -1 marks NULL; the other rows are stored as 19000 plus day, so the dates keep the
    // order of day: rows 2, 4, 1, 5.
    if (r.day < 0) ds->append_null(4); else ds->append_date(4, 19000 + r.day);
    ds->commit_row();
  }
  return ds;
}

// Maps each proxy row back to its dataset row through DatasetRow and reads the id column, so a
// check shows both which rows passed and in what order.
std::vector<std::int64_t> Ids(const TResultRowsProxy &aProxy) {
  std::vector<std::int64_t> ids;
  for (int r = 0; r < aProxy.rowCount(); ++r) ids.push_back(aProxy.Dataset()->as_int64(aProxy.DatasetRow(r), 0));
  return ids;
}

// Member order matters: ds is built before model and proxy, which take its pointer, and is
// destroyed after them.
struct Layer {
  std::unique_ptr<dbc::Dataset> ds = Fixture();
  TextModel model{ds.get()};
  TResultRowsProxy proxy{ds.get()};
  // The proxy reads ds for filtering and sorting; the model is its source for indexes and data().
  Layer() { proxy.setSourceModel(&model); }
};

TEST(ResultFilter, ConditionsKeepTheMatchingRows) {
  using Op = TFilterOperator;
  const struct {
    int column;
    Op op;
    const char *operand;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {2, Op::foEquals, "2.0", {2}},                 // numbers compare as numbers; NULL never matches
      {2, Op::foGreater, "1.5", {1, 2}},
      {2, Op::foLessOrEqual, "0", {4, 5}},
      {3, Op::foGreater, "9.5", {1, 4}},             // decimal text as a number: 100.25 > 9.5
      {2, Op::foNotEquals, "2", {1, 4, 5}},
      {1, Op::foContains, "APPLE", {2, 4}},          // contains ignores case
      {1, Op::foNotContains, "apple", {1, 5}},
      {1, Op::foBeginsWith, "app", {2, 4}},
      {1, Op::foEquals, "apple", {}},                // equals is exact
      {1, Op::foLess, "b", {2, 4, 5}},               // text order: "" < "Apple" < "apple pie" < "b"
      {1, Op::foBlank, "", {3, 5}},                  // NULL and empty text
      {1, Op::foNotBlank, "", {1, 2, 4}},
      {4, Op::foGreaterOrEqual, "2022-01-10", {1, 4, 5}},  // dates by their text form
      {2, Op::foEquals, "not a number", {}},
  };
  // A fresh Layer for each case, so no filter carries over from an earlier case.
  for (const auto &c : cases) {
    Layer l;
    // The operand is passed as text and compared according to the column, as the cases' notes
    // show.
    l.proxy.SetColumnFilter(c.column, TColumnFilter::Condition(c.op, QString::fromLatin1(c.operand)));
    EXPECT_EQ(Ids(l.proxy), c.ids) << "column " << c.column << " op " << int(c.op) << " " << c.operand;
  }
}

TEST(ResultFilter, FiltersCombineAndSortingKeepsThem) {
  Layer l;
  l.proxy.SetColumnFilter(1, TColumnFilter::Condition(TFilterOperator::foNotBlank));
  TColumnFilter values;
  values.ByValues = true;
  values.Values = {"pear", "Apple", "gone"};
  l.proxy.SetColumnFilter(1, values);  // replaces the column's condition
  // Value matching is exact: "gone" matches no row and "apple pie" is not "Apple", so only ids 1
  // and 2 remain.
  EXPECT_EQ(Ids(l.proxy), (std::vector<std::int64_t>{1, 2}));
  l.proxy.SetColumnFilter(2, TColumnFilter::Condition(TFilterOperator::foGreater, "5"));
  // Filters on different columns must all hold: Apple's price of 2 fails "> 5", leaving pear.
  EXPECT_EQ(Ids(l.proxy), (std::vector<std::int64_t>{1}));
  EXPECT_TRUE(l.proxy.IsFiltered(1) && l.proxy.IsFiltered(2) && !l.proxy.IsFiltered(0));
  l.proxy.ClearColumnFilter(2);
  // With only the name filter left, sorting by price puts Apple (2) before pear (10).
  l.proxy.sort(2, Qt::AscendingOrder);
  EXPECT_EQ(Ids(l.proxy), (std::vector<std::int64_t>{2, 1}));
  l.proxy.ClearFilters();  // the sort stays
  // Unfiltered ascending price: NULL (3), -1 (4), 0 (5), 2 (2), 10 (1).
  EXPECT_EQ(Ids(l.proxy), (std::vector<std::int64_t>{3, 4, 5, 2, 1}));
  EXPECT_EQ(l.proxy.data(l.proxy.index(4, 1)).toString(), QStringLiteral("pear"));
  // data() and mapFromSource follow the sorted order: source row 0 (pear) is now proxy row 4.
  EXPECT_EQ(l.proxy.mapFromSource(l.model.index(0, 1)).row(), 4);
}

TEST(ResultFilter, SortingIsTypedNullFirstAndStable) {
  Layer l;
  const struct {
    int column;
    Qt::SortOrder order;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {2, Qt::AscendingOrder, {3, 4, 5, 2, 1}},   // NULL, -1, 0, 2, 10; ties keep the result's order
      {2, Qt::DescendingOrder, {1, 2, 5, 4, 3}},  // 10 before 2: numbers, not texts
      {3, Qt::AscendingOrder, {3, 5, 2, 1, 4}},   // decimal texts: -3 < 9.50 < 10.00 < 100.25
      {1, Qt::AscendingOrder, {3, 5, 2, 4, 1}},
      {4, Qt::DescendingOrder, {5, 1, 4, 2, 3}},
      {-1, Qt::AscendingOrder, {1, 2, 3, 4, 5}},  // back to the result's own order
  };
  // One Layer for all cases: each sort replaces the one before it, and column -1 returns to the
  // dataset's order.
  for (const auto &c : cases) {
    l.proxy.sort(c.column, c.order);
    EXPECT_EQ(Ids(l.proxy), c.ids) << "column " << c.column;
  }
}

TEST(ResultFilter, DistinctValuesAreSortedCappedAndCancellable) {
  auto ds = Fixture();
  // The third argument caps the count. Values are distinct and in numeric order, with 2 listed
  // once; NULL is reported through HasNulls, not as a value.
  TDistinctValues prices = DistinctColumnValues(*ds, 2, 100);
  EXPECT_EQ(prices.Values, (QStringList{"-1", "0", "2", "10"}));
  EXPECT_TRUE(prices.HasNulls);
  EXPECT_FALSE(prices.Truncated);
  // A cap of 2 on the name column, which holds more distinct values, keeps two and sets Truncated.
  TDistinctValues names = DistinctColumnValues(*ds, 1, 2);
  EXPECT_EQ(names.Values.size(), 2);
  EXPECT_TRUE(names.Truncated);
  // The flag is already set when the call starts, so the scan reports Cancelled.
  std::atomic<bool> cancel{true};
  EXPECT_TRUE(DistinctColumnValues(*ds, 1, 100, &cancel).Cancelled);
}

TEST(ResultFilter, DropDownListsTheValuesAndAppliesAChoiceOrACondition) {
  Layer l;
  QTableView view;
  // Parented to the view, which owns it; its values arrive later, so the test waits for
  // ValuesReady.
  auto *popup = new TColumnFilterPopup(&l.proxy, 1, &view);
  ASSERT_TRUE(PumpUntil([&] { return popup->ValuesReady(); }));
  QStringList items;
  for (int i = 0; i < popup->lstValues->count(); ++i) items << popup->lstValues->item(i)->text();
  // Three fixed entries first, then the distinct names in text order with the empty name first;
  // NULL appears only through "(Blanks)".
  EXPECT_EQ(items, (QStringList{"(All)", "(Blanks)", "(Non blanks)", "", "Apple", "apple pie", "pear"}));
  // Item 5 is "apple pie"; clicking a value keeps exactly the rows that hold it.
  emit popup->lstValues->itemClicked(popup->lstValues->item(5));
  EXPECT_EQ(Ids(l.proxy), (std::vector<std::int64_t>{4}));
  Pump();  // the drop-down closed and went

  popup = new TColumnFilterPopup(&l.proxy, 2, &view);
  // The combo's index is the operator's enum value.
  popup->cmbOperator->setCurrentIndex(int(TFilterOperator::foGreaterOrEqual));
  popup->edtOperand->setText(QStringLiteral("-1"));
  popup->btnApply->click();
  // Price >= -1 adds to the name filter that the first drop-down left, so row 4 still passes.
  EXPECT_EQ(Ids(l.proxy), (std::vector<std::int64_t>{4})) << "both columns filter";
  popup = new TColumnFilterPopup(&l.proxy, 1, &view);  // closed before its values are in
  // "(All)", clicked before the values arrive, clears the name filter. Price >= -1 alone drops
  // only row 3, whose price is NULL.
  emit popup->lstValues->itemClicked(popup->lstValues->item(0));
  EXPECT_EQ(Ids(l.proxy), (std::vector<std::int64_t>{1, 2, 4, 5}));
  Pump();
}

}  // namespace
