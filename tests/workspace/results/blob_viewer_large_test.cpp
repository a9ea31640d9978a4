// The BLOB viewer on one-line values of 10 MB (a text) and 100 MB (bytes): every page
// opens and shows the value's start and end, the text wraps and unwraps, and each paint
// draws no more than one screen holds, whatever the value's size. How long the window
// took to open and the longest pause of the event loop meanwhile are recorded as test
// properties (figures, not asserted: the machines are shared).
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "results/frm.blobviewer.h"
#include "results/text.lineview.h"
#include "workspace/workspace_test_support.h"

namespace {

// The longest time between two ticks of a timer that asks for one every 5 ms.
class EventLoopPauses {
 public:
  EventLoopPauses() {
    clock_.start();
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longest_ = std::max(longest_, clock_.elapsed() - last_);
      last_ = clock_.elapsed();
    });
    timer_.start();
  }
  qint64 Longest() const { return std::max(longest_, clock_.elapsed() - last_); }

 private:
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

long ResidentMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
  return -1;
}

// Paints the view as the screen would and checks that it drew something, and no more
// than its cells.
void ExpectOneScreenPainted(TLineView *aView) {
  aView->grab();
  const qsizetype cells =
      qsizetype(aView->viewport()->width() + 1) * (aView->viewport()->height() + 1);
  EXPECT_GT(aView->PaintedCharacters(), 0);
  EXPECT_LE(aView->PaintedCharacters(), cells) << "a paint laid out more than it shows";
}

TEST(BlobViewerLarge, OneLineValuesOfTenAndAHundredMegabytesOpenOnEveryPage) {
  struct Case {
    const char *name;
    QVariant value;
    qsizetype size;
  };
  const Case cases[] = {
      {"text_10MB", QVariant(QString(10'000'000, QLatin1Char('x'))), 10'000'000},
      {"bytes_100MB", QVariant(QByteArray(100'000'000, 'x')), 100'000'000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const long memoryBefore = ResidentMegabytes();
    EventLoopPauses pauses;
    QElapsedTimer clock;
    clock.start();
    QPointer<TfrmBlobViewer> viewer = ShowBlobViewer(0, 0, QString(), c.value);
    ASSERT_FALSE(viewer.isNull());
    viewer->resize(640, 420);
    TLineView *text = viewer->edtAsText;
    ExpectOneScreenPainted(text);
    const qint64 openMs = clock.elapsed();

    // Wrapped: as many rows as the width cuts the line into; the last holds its end.
    ASSERT_TRUE(viewer->edtWordWrap->isChecked());
    const qsizetype columns = text->Columns();
    EXPECT_EQ(text->RowCount(), (c.size + columns - 1) / columns);
    EXPECT_EQ(text->Lines().Piece(0, 0, 3), QStringLiteral("xxx"));
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(text->TopRow(), text->verticalScrollBar()->maximum());
    EXPECT_EQ(text->RowStart(text->RowCount() - 1),
              std::make_pair(qsizetype(0), (text->RowCount() - 1) * columns));
    ExpectOneScreenPainted(text);

    // Unwrapped: one row, scrolled along to its end.
    viewer->edtWordWrap->setChecked(false);
    EXPECT_EQ(text->RowCount(), 1);
    QTest::keyClick(text, Qt::Key_End);
    EXPECT_GE(text->horizontalScrollBar()->value(), c.size - text->viewport()->width());
    ExpectOneScreenPainted(text);

    // The dump: a line per 16 bytes, the last one made when it is shown.
    viewer->pgBlobViewer->setCurrentIndex(1);
    TLineView *hex = viewer->edtAsHex;
    const qsizetype lines = (c.size + 15) / 16;
    EXPECT_EQ(hex->RowCount(), lines);
    QTest::keyClick(hex, Qt::Key_End, Qt::ControlModifier);
    ExpectOneScreenPainted(hex);
    const qsizetype last = lines - 1;
    EXPECT_TRUE(hex->Lines()
                    .Piece(last, 0, 100)
                    .startsWith(QString::number(last * 16) + QStringLiteral(" 7878")));

    // No picture in it, found out away from the event loop.
    viewer->pgBlobViewer->setCurrentIndex(2);
    ASSERT_TRUE(workspace_test::PumpUntil([&] { return !viewer->PictureLoading(); }, 120000));
    EXPECT_TRUE(viewer->edtAsImage->pixmap().isNull());

    const qint64 totalMs = clock.elapsed();
    const long memoryAfter = ResidentMegabytes();
    ::testing::Test::RecordProperty(std::string(c.name) + "_open_ms", int(openMs));
    ::testing::Test::RecordProperty(std::string(c.name) + "_all_pages_ms", int(totalMs));
    ::testing::Test::RecordProperty(std::string(c.name) + "_longest_event_loop_pause_ms",
                                    int(pauses.Longest()));
    ::testing::Test::RecordProperty(std::string(c.name) + "_memory_added_mb",
                                    int(memoryAfter - memoryBefore));
    std::printf(
        "%s: open %lld ms, all pages %lld ms, longest event-loop pause %lld ms, memory +%ld MB\n",
        c.name, static_cast<long long>(openMs), static_cast<long long>(totalMs),
        static_cast<long long>(pauses.Longest()), memoryAfter - memoryBefore);
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());
  }
}

}  // namespace
