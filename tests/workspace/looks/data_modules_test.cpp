#include "looks/dm.Images.h"
#include "looks/dm.LookAndFeel.h"
#include "looks/dm.SkinController.h"
#include "results/dm.EditRepository.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <set>

namespace {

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

TEST(SkinController, EveryLaterWidgetGetsTheSkin) {
  TdmSkinController skin;
  EXPECT_EQ(skin.SkinController.SkinName, QStringLiteral("TheBezier"));
  auto *style = qobject_cast<QProxyStyle *>(QApplication::style());
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->baseStyle()->name().toLower(), QStringLiteral("fusion"));
  EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(0, 114, 198));

  QTreeWidget tree;  // a view made after the module scrolls smoothly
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
    ASSERT_EQ(list.Count(), expected[i].count);

    // Every picture is there at the list's size, is visible, and differs from every
    // other picture of its list.
    std::set<QByteArray> seen;
    for (int index = 0; index < list.Count(); ++index) {
      const QImage image = list.Pixmap(index).toImage().convertToFormat(QImage::Format_ARGB32);
      ASSERT_EQ(image.size(), QSize(expected[i].size, expected[i].size)) << "index " << index;
      int opaque = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128;
      EXPECT_GT(opaque, expected[i].size) << "index " << index << " is almost empty";
      const QByteArray bytes(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
      EXPECT_TRUE(seen.insert(bytes).second) << "index " << index << " repeats an earlier picture";
    }
    // -1 and anything past the end mean no image.
    EXPECT_TRUE(list.Icon(-1).isNull());
    EXPECT_TRUE(list.Icon(list.Count()).isNull());
    EXPECT_TRUE(list.Pixmap(-1).isNull());
  }
}

TEST(Images, HighDensityScreensGetSharpPictures) {
  TdmImages images;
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
  looks.lnfLayoutCtrl_NoOffset.ApplyTo(layout);
  EXPECT_EQ(layout->spacing(), 0);
  EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
  looks.lnfLayoutCtrl_DefaultOffset.ApplyTo(layout);
  EXPECT_EQ(layout->spacing(), 3);
  EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));  // left as it was

  QLabel caption(QStringLiteral("Server"));
  looks.lnfLayoutCtrl_DefaultOffset.ApplyCaption(&caption);
  EXPECT_EQ(caption.palette().color(QPalette::WindowText), QColor(85, 85, 85));
  EXPECT_EQ(caption.font().pixelSize(), 12);

  EXPECT_EQ(looks.DefaultEditStyleFont.pixelSize(), 12);
  EXPECT_EQ(looks.MainStyleRepository.stGridHeader.pixelSize(), 12);
  EXPECT_EQ(looks.MainStyleRepository.stGridHeader.weight(), QFont::DemiBold);
  EXPECT_EQ(looks.LookAndFeelController.SkinName, QStringLiteral("TheBezier"));
}

// A result grid whose BLOB column uses the repository's editor.
class BlobEditorTest : public ::testing::Test {
 protected:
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
  auto *editor = qobject_cast<TBlobCellEditor *>(view_.indexWidget(cell));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->EditValue().toByteArray(), QByteArray("AB\0C", 4));

  editor->Button()->click();
  ASSERT_EQ(calls_.size(), 1u);
  const QPoint expected = editor->parentWidget()->mapToGlobal(editor->pos());
  EXPECT_EQ(calls_[0].left, expected.x());
  EXPECT_EQ(calls_[0].top, expected.y());
  EXPECT_TRUE(calls_[0].suffix.isEmpty());
  EXPECT_EQ(calls_[0].value.toByteArray(), QByteArray("AB\0C", 4));

  // Read-only: closing the editor writes nothing back.
  view_.closePersistentEditor(cell);
  EXPECT_EQ(model_.data(cell, Qt::EditRole).toByteArray(), QByteArray("AB\0C", 4));
}

TEST_F(BlobEditorTest, CellsShowASummaryAndNullStaysEmpty) {
  const auto *item = repository_.EditRepositoryDefaultBlobView;
  EXPECT_EQ(item->displayText(model_.index(0, 1).data(), QLocale::c()), QStringLiteral("(BLOB)"));
  EXPECT_EQ(item->displayText(model_.index(1, 1).data(), QLocale::c()), QString());
  EXPECT_EQ(item->BlobEditKind, bekBlob);
  EXPECT_TRUE(item->ReadOnly);

  view_.openPersistentEditor(model_.index(1, 1));
  auto *editor = qobject_cast<TBlobCellEditor *>(view_.indexWidget(model_.index(1, 1)));
  ASSERT_NE(editor, nullptr);
  editor->Button()->click();
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_TRUE(calls_[0].value.isNull());
}

TEST_F(BlobEditorTest, WithoutAViewerTheButtonDoesNothing) {
  repository_.ShowBlobViewer = nullptr;
  view_.openPersistentEditor(model_.index(0, 1));
  auto *editor = qobject_cast<TBlobCellEditor *>(view_.indexWidget(model_.index(0, 1)));
  ASSERT_NE(editor, nullptr);
  editor->Button()->click();  // must not crash
  EXPECT_TRUE(calls_.empty());
}

}  // namespace
