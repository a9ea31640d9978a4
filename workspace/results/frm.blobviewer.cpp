/*
 * Shows one cell value in a tool window three ways: as text, as a hex dump and as a picture.
 * LoadData fills all three pages. The text goes through TTextLineSource; the dump goes through
 * THexDumpLines, which formats each 16-byte line only when the view asks for it. The picture is
 * decoded on a detached thread and posted back to a message window, and a load counter drops
 * answers for earlier values. ShowBlobViewer makes, places and shows a window that deletes itself
 * on close; InstallBlobViewer hands it to the edit repository so a grid's BLOB button opens it.
 */
#include "results/frm.blobviewer.h"

#include <QCheckBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <thread>

#include "app/window.placement.h"
#include "messaging/msg.qt.h"
#include "results/dm.EditRepository.h"
#include "results/text.lineview.h"

namespace {

// Fixed pitch keeps the dump's columns aligned line under line.
QFont MemoFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(11);
  return font;
}

// Two upper-case digits per byte, blank-padded to 16 characters; and the same
// bytes as characters over eight middle dots.
void DumpGroup(const QByteArray &aBytes, qsizetype aFrom, QString &aHex, QString &aChars) {
  static const char digits[] = "0123456789ABCDEF";
  aHex.clear();
  aChars = QString(8, QChar(0x00B7));
  // Bytes 41 20 0A give hex "41200A" padded to 16, and chars "A·.·····"; positions past the end
  // keep their dots.
  for (qsizetype i = 0; i < 8 && aFrom + i < aBytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(aBytes[aFrom + i]);
    aHex += QLatin1Char(digits[byte >> 4]);
    aHex += QLatin1Char(digits[byte & 0x0F]);
    if (byte == 32) continue;  // a blank keeps its dot, so it stays visible
    aChars[i] = (byte > 32 && byte <= 126) ? QChar(byte) : QChar('.');
  }
  aHex = aHex.leftJustified(16, QLatin1Char(' '));
}

// A picture read from a value, on its way to the viewer.
struct TPicturePayload : msg::Payload {
  QImage Image;
};

// The dump of a value, one line of 16 bytes made when it is asked for.
class THexDumpLines : public TLineSource {
 public:
  explicit THexDumpLines(QByteArray aBytes) : fBytes(std::move(aBytes)) {}
  // Rounds up: 17 bytes make 2 lines, none make 0.
  qsizetype Count() const override { return (fBytes.size() + 15) / 16; }
  qsizetype Length(qsizetype aLine) const override {
    // The offset's digits (at least six), then the groups: " " 16 "-" 16 " " 8 " " 8.
    return std::max<qsizetype>(6, QString::number(aLine * 16).size()) + 52;
  }
  // The last line has the largest offset, so it is the longest.
  qsizetype MaxLength() const override { return Count() == 0 ? 0 : Length(Count() - 1); }
  QString Piece(qsizetype aLine, qsizetype aFrom, qsizetype aCount) const override {
    // Formats the whole line, then cuts the asked-for piece from it.
    return TfrmBlobViewer::DumpLine(fBytes, aLine * 16).mid(aFrom, aCount);
  }

 private:
  QByteArray fBytes;
};

}  // namespace

// A Tool window that frees itself on close, so ShowBlobViewer keeps no pointer to it.
TfrmBlobViewer::TfrmBlobViewer(QWidget *aParent) : QWidget(aParent, Qt::Tool) {
  setObjectName(QStringLiteral("frmBlobViewer"));
  setWindowTitle(QStringLiteral("BLOB viewer"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(640, 420);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pgBlobViewer = new QTabWidget(this);
  pgBlobViewer->setObjectName(QStringLiteral("pgBlobViewer"));
  layout->addWidget(pgBlobViewer);

  // Pages are made without a parent; addTab reparents them to the tab widget.
  tbsAsText = new QWidget;
  tbsAsText->setObjectName(QStringLiteral("tbsAsText"));
  auto *textLayout = new QVBoxLayout(tbsAsText);
  textLayout->setContentsMargins(2, 2, 2, 2);
  edtAsText = new TLineView(tbsAsText);
  edtAsText->setObjectName(QStringLiteral("edtAsText"));
  edtAsText->setFont(MemoFont());
  textLayout->addWidget(edtAsText);
  edtWordWrap = new QCheckBox(QStringLiteral("Word wrap"), tbsAsText);
  edtWordWrap->setObjectName(QStringLiteral("edtWordWrap"));
  edtWordWrap->setChecked(true);
  textLayout->addWidget(edtWordWrap);
  connect(edtWordWrap, &QCheckBox::toggled, this, [this] { edtWordWrapPropertiesChange(); });
  pgBlobViewer->addTab(tbsAsText, QStringLiteral("AsText"));

  tbaAsHex = new QWidget;
  tbaAsHex->setObjectName(QStringLiteral("tbaAsHex"));
  auto *hexLayout = new QVBoxLayout(tbaAsHex);
  hexLayout->setContentsMargins(2, 2, 2, 2);
  edtAsHex = new TLineView(tbaAsHex);
  edtAsHex->setObjectName(QStringLiteral("edtAsHex"));
  edtAsHex->setFont(MemoFont());
  edtAsHex->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  edtAsHex->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  hexLayout->addWidget(edtAsHex);
  pgBlobViewer->addTab(tbaAsHex, QStringLiteral("AsHex"));

  tbsAsImage = new QWidget;
  tbsAsImage->setObjectName(QStringLiteral("tbsAsImage"));
  auto *imageLayout = new QVBoxLayout(tbsAsImage);
  imageLayout->setContentsMargins(2, 2, 2, 2);
  fImageScroller = new QScrollArea(tbsAsImage);
  edtAsImage = new QLabel;
  edtAsImage->setObjectName(QStringLiteral("edtAsImage"));
  edtAsImage->setAlignment(Qt::AlignCenter);
  fImageScroller->setWidget(edtAsImage);
  fImageScroller->setWidgetResizable(true);
  imageLayout->addWidget(fImageScroller);
  pgBlobViewer->addTab(tbsAsImage, QStringLiteral("AsImage"));

  // The box was checked before the slot was connected, so the initial wrap and scroll policy are
  // applied here.
  edtWordWrapPropertiesChange();
}

TfrmBlobViewer::~TfrmBlobViewer() = default;

// Text goes in as UTF-8; numbers, dates and other types give no bytes, leaving the hex and picture
// pages empty.
QByteArray TfrmBlobViewer::ValueBytes(const QVariant &aValue) {
  if (aValue.isNull()) return {};
  switch (aValue.metaType().id()) {
    case QMetaType::QByteArray:
      return aValue.toByteArray();
    case QMetaType::QString:
      return aValue.toString().toUtf8();
    default:
      return {};
  }
}

QString TfrmBlobViewer::DumpLine(const QByteArray &aBytes, qsizetype aOffset) {
  QString hex1, chars1, hex2, chars2;
  DumpGroup(aBytes, aOffset, hex1, chars1);
  DumpGroup(aBytes, aOffset + 8, hex2, chars2);
  // The offset is decimal, padded to six digits: offset 32 shows as "000032".
  return QStringLiteral("%1 %2-%3 %4 %5")
      .arg(QString::number(aOffset).rightJustified(6, QLatin1Char('0')), hex1, hex2, chars1, chars2);
}

// Produces all at once the same lines THexDumpLines makes one at a time.
QStringList TfrmBlobViewer::BuildHexDump(const QVariant &aValue) {
  const QByteArray bytes = ValueBytes(aValue);
  QStringList lines;
  lines.reserve(int((bytes.size() + 15) / 16));
  for (qsizetype offset = 0; offset < bytes.size(); offset += 16) lines << DumpLine(bytes, offset);
  return lines;
}

void TfrmBlobViewer::LoadData(const QVariant &aValue) {
  // The text page shows what the value reads as: bytes as UTF-8 text.
  QString text;
  // A non-byte value still shows as text, for example 42 as "42", though its hex page stays empty.
  if (aValue.metaType().id() == QMetaType::QByteArray)
    text = QString::fromUtf8(aValue.toByteArray());
  else if (!aValue.isNull())
    text = aValue.toString();
  edtAsText->SetLines(std::make_unique<TTextLineSource>(std::move(text)));

  const QByteArray bytes = ValueBytes(aValue);
  edtAsHex->SetLines(std::make_unique<THexDumpLines>(bytes));
  LoadPicture(bytes);
}

void TfrmBlobViewer::LoadPicture(const QByteArray &aBytes) {
  edtAsImage->clear();
  // A picture still being read for an earlier value no longer counts when it arrives.
  ++fPictureLoad;
  fPictureLoading = !aBytes.isEmpty();
  if (!fPictureLoading) return;
  if (!fPictureAnswer) {
    // Made once per viewer and reused for every later value.
    fPictureAnswer = std::make_unique<msg::QtWindow>([this](msg::Message &aMessage) {
      if (aMessage.wParam != fPictureLoad) return;
      fPictureLoading = false;
      const auto picture = aMessage.take<TPicturePayload>();
      if (picture && !picture->Image.isNull()) edtAsImage->setPixmap(QPixmap::fromImage(picture->Image));
    });
  }
  // Counted from now, so that the program's wait for its threads at exit sees this one;
  // a viewer closed meanwhile refuses the post, and the picture is freed on the thread.
  auto live = std::make_unique<msg::LiveThreadToken>();
  // The thread holds a copy of the bytes, the window's handle and the load number, not the viewer
  // itself.
  std::thread([bytes = aBytes, window = fPictureAnswer->handle(), load = fPictureLoad, live = std::move(live)]() mutable {
    auto picture = std::make_unique<TPicturePayload>();
    picture->Image.loadFromData(bytes);
    msg::post_window(window, msg::WM_USER, load, 0, std::move(picture));
    live.reset();
  }).detach();
}

bool TfrmBlobViewer::PictureLoading() const { return fPictureLoading; }

void TfrmBlobViewer::edtWordWrapPropertiesChange() {
  const bool wrap = edtWordWrap->isChecked();
  edtAsText->SetWordWrap(wrap);
  // Wrapped text needs no scroll bars; unwrapped, they appear as needed.
  const Qt::ScrollBarPolicy bars = wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  edtAsText->setHorizontalScrollBarPolicy(bars);
  edtAsText->setVerticalScrollBarPolicy(bars);
}

void TfrmBlobViewer::showEvent(QShowEvent *aEvent) {
  // Each showing opens on the text page.
  pgBlobViewer->setCurrentIndex(0);
  QWidget::showEvent(aEvent);
}

TfrmBlobViewer *ShowBlobViewer(int aLeft, int aTop, const QString &aCaptionSuffix, const QVariant &aValue) {
  // No parent, so the viewer is a top-level window apart from the grid.
  auto *form = new TfrmBlobViewer(nullptr);
  if (!aCaptionSuffix.isEmpty()) form->setWindowTitle(QStringLiteral("BLOB viewer - ") + aCaptionSuffix);
  // At the cell, as far as the screen the cell is on lets the whole window be seen.
  PlaceAt(form, QPoint(aLeft, aTop));
  form->LoadData(aValue);
  form->show();
  return form;
}

void InstallBlobViewer(TdmEditRepository &aRepository) {
  // The returned pointer is dropped; the window deletes itself on close.
  aRepository.ShowBlobViewer = [](int aLeft, int aTop, const QString &aCaptionSuffix, const QVariant &aValue) {
    ShowBlobViewer(aLeft, aTop, aCaptionSuffix, aValue);
  };
}
