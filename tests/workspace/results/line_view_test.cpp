// The line view: rows of wrapped lines, the place kept when wrapping changes, and a
// selection made with the mouse that copies exactly the text it covers.
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "results/text.lineview.h"

namespace {

// A view exactly ten cells wide and five rows high.
class LineViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFont font(QStringLiteral("Monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(12);
    view_.setFont(font);
    view_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_.setFrameShape(QFrame::NoFrame);
    const QFontMetricsF metrics(view_.font());
    cell_ = metrics.horizontalAdvance(QLatin1Char('M'));
    line_ = int(std::ceil(metrics.lineSpacing()));
    view_.resize(int(std::ceil(10.5 * cell_)), 5 * line_);
    view_.show();
  }

  void Show(const QString &aText, bool aWrap) {
    view_.SetLines(std::make_unique<TTextLineSource>(aText));
    view_.SetWordWrap(aWrap);
    ASSERT_EQ(view_.Columns(), aWrap ? 10 : view_.Lines().MaxLength());
  }

  QPoint Cell(int aColumn, int aRow) const {
    return QPoint(int(aColumn * cell_), aRow * line_ + line_ / 2);
  }

  void Drag(const QPoint &aFrom, const QPoint &aTo) {
    QWidget *target = view_.viewport();
    QMouseEvent press(QEvent::MouseButtonPress, aFrom, target->mapToGlobal(aFrom), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, aTo, target->mapToGlobal(aTo), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &move);
  }

  TLineView view_;
  qreal cell_ = 1;
  int line_ = 1;
};

TEST_F(LineViewTest, LongLinesWrapIntoRowsOfTheViewsWidth) {
  // Lines of 3, 25, 0 and 10 characters; a CR before a LF ends its line with it.
  const QString text =
      QStringLiteral("abc\r\n") + QString(25, QLatin1Char('x')) + QStringLiteral("\n\n0123456789");
  Show(text, true);
  EXPECT_EQ(view_.RowCount(), 1 + 3 + 1 + 1);
  const std::pair<qsizetype, qsizetype> starts[] = {{0, 0},  {1, 0}, {1, 10},
                                                    {1, 20}, {2, 0}, {3, 0}};
  for (qsizetype row = 0; row < 6; ++row)
    EXPECT_EQ(view_.RowStart(row), starts[row]) << "row " << row;

  // Unwrapped, a row is a line. The line shown at the top stays there as wrapping
  // changes (two rows high, the view scrolls far enough to show it).
  view_.resize(view_.width(), 2 * line_);
  view_.ScrollToRow(3);
  view_.SetWordWrap(false);
  EXPECT_EQ(view_.RowCount(), 4);
  EXPECT_EQ(view_.TopRow(), 1);
  view_.SetWordWrap(true);
  EXPECT_EQ(view_.TopRow(), 1);
  view_.ScrollToRow(4);
  view_.SetWordWrap(false);
  EXPECT_EQ(view_.TopRow(), 2);
  view_.SetWordWrap(true);
  EXPECT_EQ(view_.TopRow(), 4);
  EXPECT_EQ(view_.toPlainText(), QString(text).remove(QLatin1Char('\r')));
}

TEST_F(LineViewTest, ADraggedSelectionCopiesTheTextItCovers) {
  Show(QStringLiteral("first line\nsecond\tline, rather long\nthird"), true);
  // From "line" of the first line to the "r" of "rather" (the second line's third row).
  Drag(Cell(6, 0), Cell(4, 2));
  EXPECT_EQ(view_.SelectedText(), QStringLiteral("line\nsecond\tline, r"));
  view_.Copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line\nsecond\tline, r"));

  // Past the last row, a drag ends at the end of the text; Select All takes it all.
  Drag(Cell(0, 0), Cell(9, 40));
  EXPECT_EQ(view_.SelectedText(), QStringLiteral("first line\nsecond\tline, rather long\nthird"));
  view_.SetLines(std::make_unique<TTextLineSource>(QStringLiteral("a\nb")));
  EXPECT_TRUE(view_.SelectedText().isEmpty()) << "a new text starts without a selection";
  view_.SelectAll();
  EXPECT_EQ(view_.SelectedText(), QStringLiteral("a\nb"));
}

}  // namespace
