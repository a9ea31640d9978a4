/*
 * Tests for TfrmBlobViewer. BuildHexDump turns a byte or text value into dump lines, and
 * ShowBlobViewer opens a free-standing window with text, hex and picture pages for one value. Each
 * window test closes the viewer and then runs the posted deferred deletions, so a QPointer that
 * turns null proves the window freed itself.
 */
#include "results/frm.blobviewer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "results/text.lineview.h"
#include "workspace/workspace_test_support.h"

namespace {

// Eight filler characters: the character column of a dump line's second half when that half holds
// no byte.
const QString kDots8 = QString(8, QChar(0x00B7));

QString Dots(int aCount) { return QString(aCount, QChar(0x00B7)); }

TEST(BlobViewerHexDump, LinesByValue) {
  struct Case {
    const char *name;
    QVariant value;
    QStringList lines;
  };
  QByteArray seventeen;
  for (int i = 0; i < 17; ++i) seventeen.append(char(0x30 + i));  // "0".."9", ":" .. "@"
  // A dump line is a six-digit decimal offset, the first eight bytes in hex, a dash, the next
  // eight bytes, then sixteen characters in two groups of eight. Missing bytes leave blanks in the
  // hex and filler characters in the text. Empty bytes, a null and a number give no lines.
  const Case cases[] = {
      {"three bytes",
       QVariant(QByteArray("AB\0", 3)),
       {QStringLiteral("000000 414200          -                 AB.") + Dots(5) + " " + kDots8}},
      {"seventeen bytes",
       QVariant(seventeen),
       {QStringLiteral("000000 3031323334353637-38393A3B3C3D3E3F 01234567 89:;<=>?"),
        QStringLiteral("000016 40              -                 @") + Dots(7) + " " + kDots8}},
      // A blank keeps its dot; bytes outside 32..126 show as ".".
      {"blank, tilde, DEL and high bytes",
       QVariant(QByteArray("a b~\x7F\x80\xFF\x1F", 8)),
       {QStringLiteral("000000 6120627E7F80FF1F-                 a") + QChar(0x00B7) + "b~.... " + kDots8}},
      // Text is dumped as its UTF-8 bytes.
      {"text outside ASCII",
       QVariant(QStringLiteral("A\u00E9")),
       {QStringLiteral("000000 41C3A9          -                 A..") + Dots(5) + " " + kDots8}},
      {"empty bytes", QVariant(QByteArray()), {}},
      {"null", QVariant(), {}},
      {"a number is no BLOB", QVariant(42), {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TfrmBlobViewer::BuildHexDump(c.value), c.lines);
  }
}

TEST(BlobViewerHexDump, OffsetsKeepSixDigitsAndGrowBeyond) {
  // 1000016 bytes make 1000016 / 16 = 62501 lines. The last line starts at 62500 * 16 = 1000000,
  // which needs seven digits, so the offset widens instead of being cut.
  const QStringList lines = TfrmBlobViewer::BuildHexDump(QVariant(QByteArray(1000016, 'x')));
  ASSERT_EQ(lines.size(), 62501);
  EXPECT_TRUE(lines[1].startsWith("000016 "));
  EXPECT_TRUE(lines.last().startsWith("1000000 7878"));
}

// Encodes a 3 by 2 red image as PNG, so the picture page has real image bytes to load.
QByteArray PngBytes() {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST(BlobViewer, OpensAsOwnWindowWithThreePagesAndFreesItselfWhenClosed) {
  // The arguments are the position asked for, a caption suffix (empty here) and the value.
  QPointer<TfrmBlobViewer> viewer = ShowBlobViewer(40, 50, QString(), QVariant(QByteArray("AB\0", 3)));
  ASSERT_FALSE(viewer.isNull());
  EXPECT_EQ(viewer->windowTitle(), QStringLiteral("BLOB viewer"));
  EXPECT_TRUE(viewer->isVisible());
  EXPECT_TRUE(viewer->isWindow());
  EXPECT_EQ(viewer->parentWidget(), nullptr);
  EXPECT_EQ(viewer->pos(), QPoint(40, 50));
  ASSERT_EQ(viewer->pgBlobViewer->count(), 3);
  EXPECT_EQ(viewer->pgBlobViewer->tabText(0), QStringLiteral("AsText"));
  EXPECT_EQ(viewer->pgBlobViewer->tabText(1), QStringLiteral("AsHex"));
  EXPECT_EQ(viewer->pgBlobViewer->tabText(2), QStringLiteral("AsImage"));
  EXPECT_EQ(viewer->pgBlobViewer->currentIndex(), 0);
  EXPECT_TRUE(viewer->edtAsText->isReadOnly());
  EXPECT_EQ(viewer->edtAsHex->toPlainText(),
            QStringLiteral("000000 414200          -                 AB.") + Dots(5) + " " + kDots8);
  EXPECT_TRUE(viewer->edtAsImage->pixmap().isNull());

  viewer->close();
  // Running the posted DeferredDelete events carries out the deletion that closing set off, so the
  // QPointer can be checked at once.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(viewer.isNull());
}

TEST(BlobViewer, OpensWhollyOnTheScreenOfItsCell) {
  // Uses the usable area of the primary screen; a window asked for near its corner, or beyond its
  // top left, must be moved to lie within it.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // A cell near the screen's bottom right corner, and one left of and above it.
  for (const QPoint &cell : {screen.bottomRight() - QPoint(10, 10), screen.topLeft() - QPoint(30, 30)}) {
    QPointer<TfrmBlobViewer> viewer = ShowBlobViewer(cell.x(), cell.y(), QString(), QVariant(QStringLiteral("x")));
    ASSERT_FALSE(viewer.isNull());
    const QRect placed(viewer->pos(), viewer->size() + QSize(16, 48));  // with room for a frame
    EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                         << placed.height();
    viewer->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(BlobViewer, ShowsTextPictureAndCaptionSuffix) {
  QPointer<TfrmBlobViewer> text = ShowBlobViewer(0, 0, QStringLiteral("notes"), QVariant(QStringLiteral("hello")));
  EXPECT_EQ(text->windowTitle(), QStringLiteral("BLOB viewer - notes"));
  EXPECT_EQ(text->edtAsText->toPlainText(), QStringLiteral("hello"));

  QPointer<TfrmBlobViewer> picture = ShowBlobViewer(0, 0, QString(), QVariant(PngBytes()));
  // The picture loads away from this call, so the test pumps events until loading ends before
  // checking the pixmap's size.
  ASSERT_TRUE(workspace_test::PumpUntil([&] { return !picture->PictureLoading(); }));
  EXPECT_EQ(picture->edtAsImage->pixmap().size(), QSize(3, 2));
  // Several viewers live side by side.
  EXPECT_TRUE(text->isVisible());
  EXPECT_TRUE(picture->isVisible());

  // Showing again starts on the text page.
  picture->pgBlobViewer->setCurrentIndex(2);
  picture->hide();
  picture->show();
  EXPECT_EQ(picture->pgBlobViewer->currentIndex(), 0);

  text->close();
  picture->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(text.isNull());
  EXPECT_TRUE(picture.isNull());
}

TEST(BlobViewer, WordWrapSwitchesWrappingAndScrollBars) {
  // Built directly rather than through ShowBlobViewer, so it is never shown. The word-wrap box
  // starts checked, and while wrapping is on, both scroll bars of the text page stay off.
  TfrmBlobViewer viewer;
  ASSERT_TRUE(viewer.edtWordWrap->isChecked());
  EXPECT_TRUE(viewer.edtAsText->WordWrap());
  EXPECT_EQ(viewer.edtAsText->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(viewer.edtAsText->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  // Unchecking the box turns wrapping off and lets both scroll bars appear as needed.
  viewer.edtWordWrap->setChecked(false);
  EXPECT_FALSE(viewer.edtAsText->WordWrap());
  EXPECT_EQ(viewer.edtAsText->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(viewer.edtAsText->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

}  // namespace
