/*
 * Checks the program's shared data modules through what they change in the running application.
 * Each module sets a global pointer to itself while it lives. The skin module installs an
 * application style and palette that widgets made later pick up, and the image module hands out
 * square image lists in a fixed order. The look-and-feel module sets layout offsets and fonts on
 * windows built while it exists, and the edit repository gives a read-only BLOB delegate whose
 * button passes the cell's position and value to a replaceable viewer callback. Each test builds
 * its module first, then the widgets it checks.
 */
#include "looks/dm.Images.h"
#include "looks/dm.LookAndFeel.h"
#include "looks/dm.SkinController.h"
#include "dialogs/frm.connection.settings.h"
#include "dialogs/frm.parameters.h"
#include "results/dm.EditRepository.h"
#include "results/frame.dataviewer.h"
#include "results/results.messages.h"
#include "results/results.pane.h"
#include "worker/rdbms.SQL.IPC.Classes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <set>

namespace {

// Each constructor sets its global and each destructor sets it back to null. Leaving the inner
// block destroys all four in reverse order, so every global must read null after it.
TEST(DataModules, GlobalInstancesLiveWithTheirModules) {
  {
    TdmSkinController skin;
    TdmImages images;
    TdmLookAndFeel looks;
    TdmEditRepository editors;
    EXPECT_EQ(dmSkinController, &skin);
    EXPECT_EQ(dmImages, &images);
    EXPECT_EQ(dmLookAndFeel, &looks);
    EXPECT_EQ(dmEditRepository, &editors);
  }
  EXPECT_EQ(dmSkinController, nullptr);
  EXPECT_EQ(dmImages, nullptr);
  EXPECT_EQ(dmLookAndFeel, nullptr);
  EXPECT_EQ(dmEditRepository, nullptr);
}

// The checks read application-wide style and palette rather than the module itself, so they show
// what any widget made afterwards inherits.
TEST(SkinController, EveryLaterWidgetGetsTheSkin) {
  TdmSkinController skin;
  EXPECT_EQ(skin.SkinController.SkinName, QStringLiteral("TheBezier"));
  auto *style = qobject_cast<QProxyStyle *>(QApplication::style());
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->baseStyle()->name().toLower(), QStringLiteral("fusion"));
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(0, 114, 198));

  QTreeWidget tree;  // a view made after the module scrolls smoothly
  // ensurePolished runs the style's polish step without showing the tree, so the scroll modes
  // checked next are those the installed style set.
  tree.ensurePolished();
  EXPECT_EQ(tree.verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
  EXPECT_EQ(tree.horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
}

TEST(Images, ListsHaveTheirNamesSizesAndCounts) {
  TdmImages images;
  struct Expect {
    const char *name;
    int size, count;
  };
  // Lists() returns the lists in a fixed order, so each entry here is matched by position. Every
  // list is square: both width and height equal size.
  const Expect expected[] = {
      {"imgMainMenuBar24", 24, 4}, {"imgToolbarQueryEditor", 16, 19}, {"imgToolbarDataViewer", 16, 4},
      {"imgForm16", 16, 17},       {"imgStatusBar", 16, 7},           {"imgSQLObjectType", 16, 15},
      {"imgToolbarObjectBrowser", 24, 7},
  };
  const auto lists = images.Lists();
  ASSERT_EQ(lists.size(), std::size(expected));
  for (size_t i = 0; i < lists.size(); ++i) {
    const TImageList &list = *lists[i];
    SCOPED_TRACE(list.Name().toStdString());
    EXPECT_EQ(list.Name(), QLatin1String(expected[i].name));
    EXPECT_EQ(list.Width(), expected[i].size);
    EXPECT_EQ(list.Height(), expected[i].size);
    // ASSERT rather than EXPECT, because the loop below walks up to Count(); a wrong count ends
    // the whole test here.
    ASSERT_EQ(list.Count(), expected[i].count);

    // Every picture is there at the list's size, is visible, and differs from every
    // other picture of its list.
    std::set<QByteArray> seen;
    for (int index = 0; index < list.Count(); ++index) {
      // Converting to ARGB32 gives every picture the same four-byte pixel layout, so the alpha
      // count and the byte comparison do not depend on how the list stored it.
      const QImage image = list.Pixmap(index).toImage().convertToFormat(QImage::Format_ARGB32);
      ASSERT_EQ(image.size(), QSize(expected[i].size, expected[i].size)) << "index " << index;
      int opaque = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
      EXPECT_GT(opaque, expected[i].size) << "index " << index << " is almost empty";
      // The raw bits are the key, so two pictures count as the same only when every byte matches;
      // insert then returns false on the repeat.
      const QByteArray bytes(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
      EXPECT_TRUE(seen.insert(bytes).second) << "index " << index << " repeats an earlier picture";
    }
    // -1 and anything past the end mean no image.
    EXPECT_TRUE(list.Icon(-1).isNull());
    // Count() is one past the last index. For the query editor toolbar list, valid indexes run 0
    // to 18 and 19 must give a null icon.
    EXPECT_TRUE(list.Icon(list.Count()).isNull());
    EXPECT_TRUE(list.Pixmap(-1).isNull());
  }
}

TEST(Images, HighDensityScreensGetSharpPictures) {
  TdmImages images;
  // Asking for a 16x16 pixmap at device pixel ratio 2.0 must give 32x32 real pixels that still lay
  // out at 16x16.
  const QPixmap pixmap = images.imgSQLObjectType.Icon(oiDatabaseConnected).pixmap(QSize(16, 16), 2.0);
  EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(16, 16));
  EXPECT_EQ(pixmap.size(), QSize(32, 32));
}

TEST(LookAndFeel, LayoutLooksAndStyles) {
  TdmLookAndFeel looks;
  QWidget host;
  auto *layout = new QGridLayout(&host);
  looks.infLayoutCtrl_SmallOffset.ApplyTo(layout);
  EXPECT_EQ(layout->spacing(), 2);
  EXPECT_EQ(layout->contentsMargins(), QMargins(2, 2, 2, 2));
  // The three offsets are applied to the same layout in turn. The default offset changes only the
  // spacing, so the zero margins it is checked for come from the no-offset call before it.
  looks.lnfLayoutCtrl_NoOffset.ApplyTo(layout);
  EXPECT_EQ(layout->spacing(), 0);
  EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
  looks.lnfLayoutCtrl_DefaultOffset.ApplyTo(layout);
  EXPECT_EQ(layout->spacing(), 3);
  EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));  // left as it was

  EXPECT_EQ(looks.LookAndFeelController.SkinName, QStringLiteral("TheBezier"));
}

// The styles reach the windows made while the module lives: the column headers of result
// grids and of the data viewer, the item captions of the dialogs that use the default
// look, and every edit control.
TEST(LookAndFeel, StylesReachTheWindowsThatUseThem) {
  // The module is made first, so the result grid, viewer, dialogs and edit controls below are all
  // created while it lives.
  TdmLookAndFeel looks;
  TMessagesView messages;
  TResultsPane results(nullptr, &messages);
  TrdbmsSQLIPCQueryExecution answer;
  answer.Success = true;
  // One wide-string column and one committed row holding "x". ShowQueryResults builds result grid
  // 0 from it, which View(0) then returns.
  auto rows = std::make_unique<dbc::Dataset>(
      std::vector<dbc::FieldDef>{{"name", dbc::FieldType::ftWideString, 20, 0, 0, false, "varchar"}});
  rows->append_text(0, "x");
  rows->commit_row();
  answer.Execution->AddInfo(std::move(rows), true, 1, 0, QString());
  results.ShowQueryResults(answer);
  TframeDataViewer viewer;
  ASSERT_NE(results.View(0), nullptr);
  for (QTableView *grid : {results.View(0), viewer.grdDataViewerDBTableView}) {
    SCOPED_TRACE(grid->objectName().toStdString());
    const QFont header = grid->horizontalHeader()->font();
    EXPECT_EQ(header.weight(), QFont::DemiBold);
    EXPECT_EQ(header.pixelSize(), 12);
    EXPECT_EQ(grid->font().weight(), QFont::Normal) << "the cells keep the grid's own font";
  }

  TfrmConnectionSettings connection;
  TfrmParameters parameters;
  // The settings dialog's caption is looked up by object name, while the parameters dialog exposes
  // its label as a member; either being null stops the test.
  for (const QLabel *caption : {connection.findChild<QLabel *>(QStringLiteral("liDriverIDCaption")),
                                parameters.liObjectname}) {
    ASSERT_NE(caption, nullptr);
    SCOPED_TRACE(caption->objectName().toStdString());
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(85, 85, 85));
    EXPECT_EQ(caption->font().pixelSize(), 12);
  }

  QLineEdit edit;
  QComboBox combo;
  QCheckBox check;
  // Free-standing controls and the viewer's own filter box must all get the same 12-pixel font.
  for (QWidget *editor : std::initializer_list<QWidget *>{&edit, &combo, &check, viewer.fFilterBox}) {
    editor->ensurePolished();  // as before it is first shown
    EXPECT_EQ(editor->font().pixelSize(), 12) << editor->metaObject()->className();
  }
}

// A result grid whose BLOB column uses the repository's editor.
class BlobEditorTest : public ::testing::Test {
 protected:
  // Row 0 holds four bytes with a zero byte inside, given with an explicit length so the bytes
  // after it are kept. Row 1's item has no data and stands for a NULL BLOB. Only column 1 uses the
  // repository's delegate.
  void SetUp() override {
    model_.setColumnCount(2);
    auto *id = new QStandardItem(QStringLiteral("1"));
    auto *blob = new QStandardItem();
    blob->setData(QByteArray("AB\0C", 4), Qt::EditRole);
    auto *nullBlob = new QStandardItem();
    model_.appendRow({id, blob});
    model_.appendRow({new QStandardItem(QStringLiteral("2")), nullBlob});
    view_.setModel(&model_);
    view_.setItemDelegateForColumn(1, repository_.EditRepositoryDefaultBlobView);
    view_.resize(400, 200);
    view_.move(30, 40);
    view_.show();
    // Replaces the viewer with a recorder, so each button click appends its position, suffix and
    // value to calls_.
    repository_.ShowBlobViewer = [this](int left, int top, const QString &suffix, const QVariant &value) {
      calls_.push_back({left, top, suffix, value});
    };
  }

  struct Call {
    int left, top;
    QString suffix;
    QVariant value;
  };
  TdmEditRepository repository_;
  QStandardItemModel model_;
  QTableView view_;
  std::vector<Call> calls_;
};

TEST_F(BlobEditorTest, ButtonOpensTheViewerAtTheEditorWithTheCellValue) {
  const QModelIndex cell = model_.index(0, 1);
  view_.openPersistentEditor(cell);
  // openPersistentEditor makes the delegate create its editor widget. The cast gives null if the
  // delegate made a different kind of widget.
  auto *editor = qobject_cast<TBlobCellEditor *>(view_.indexWidget(cell));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->EditValue().toByteArray(), QByteArray("AB\0C", 4));

  editor->Button()->click();
  ASSERT_EQ(calls_.size(), 1u);
  // The expected position is the editor's top-left corner, mapped to screen coordinates through
  // its parent.
  const QPoint expected = editor->parentWidget()->mapToGlobal(editor->pos());
  EXPECT_EQ(calls_[0].left, expected.x());
  EXPECT_EQ(calls_[0].top, expected.y());
  EXPECT_TRUE(calls_[0].suffix.isEmpty());
  EXPECT_EQ(calls_[0].value.toByteArray(), QByteArray("AB\0C", 4));

  // Read-only: closing the editor writes nothing back.
  view_.closePersistentEditor(cell);
  // The model still holds the original four bytes after the editor closes.
  EXPECT_EQ(model_.data(cell, Qt::EditRole).toByteArray(), QByteArray("AB\0C", 4));
}

TEST_F(BlobEditorTest, CellsShowASummaryAndNullStaysEmpty) {
  const auto *item = repository_.EditRepositoryDefaultBlobView;
  // The C locale keeps the text independent of the machine. A stored value shows a fixed summary,
  // and the empty row shows an empty string.
  EXPECT_EQ(item->displayText(model_.index(0, 1).data(), QLocale::c()), QStringLiteral("(BLOB)"));
  EXPECT_EQ(item->displayText(model_.index(1, 1).data(), QLocale::c()), QString());
  EXPECT_EQ(item->BlobEditKind, bekBlob);
  EXPECT_TRUE(item->ReadOnly);

  view_.openPersistentEditor(model_.index(1, 1));
  auto *editor = qobject_cast<TBlobCellEditor *>(view_.indexWidget(model_.index(1, 1)));
  ASSERT_NE(editor, nullptr);
  // Clicking in the NULL row still calls the viewer, passing a null value.
  editor->Button()->click();
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_TRUE(calls_[0].value.isNull());
}

TEST_F(BlobEditorTest, WithoutAViewerTheButtonDoesNothing) {
  // With the callback cleared, a click must neither crash nor record anything.
  repository_.ShowBlobViewer = nullptr;
  view_.openPersistentEditor(model_.index(0, 1));
  auto *editor = qobject_cast<TBlobCellEditor *>(view_.indexWidget(model_.index(0, 1)));
  ASSERT_NE(editor, nullptr);
  editor->Button()->click();  // must not crash
  EXPECT_TRUE(calls_.empty());
}

}  // namespace
