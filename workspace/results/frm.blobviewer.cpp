#include "results/frm.blobviewer.h"

#include <QCheckBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/window.placement.h"
#include "results/dm.EditRepository.h"

namespace {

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
  for (qsizetype i = 0; i < 8 && aFrom + i < aBytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(aBytes[aFrom + i]);
    aHex += QLatin1Char(digits[byte >> 4]);
    aHex += QLatin1Char(digits[byte & 0x0F]);
    if (byte == 32) continue;  // a blank keeps its dot, so it stays visible
    aChars[i] = (byte > 32 && byte <= 126) ? QChar(byte) : QChar('.');
  }
  aHex = aHex.leftJustified(16, QLatin1Char(' '));
}

}  // namespace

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

  tbsAsText = new QWidget;
  tbsAsText->setObjectName(QStringLiteral("tbsAsText"));
  auto *textLayout = new QVBoxLayout(tbsAsText);
  textLayout->setContentsMargins(2, 2, 2, 2);
  edtAsText = new QPlainTextEdit(tbsAsText);
  edtAsText->setObjectName(QStringLiteral("edtAsText"));
  edtAsText->setReadOnly(true);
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
  edtAsHex = new QPlainTextEdit(tbaAsHex);
  edtAsHex->setObjectName(QStringLiteral("edtAsHex"));
  edtAsHex->setFont(MemoFont());
  edtAsHex->setLineWrapMode(QPlainTextEdit::NoWrap);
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

  edtWordWrapPropertiesChange();
}

TfrmBlobViewer::~TfrmBlobViewer() = default;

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

QStringList TfrmBlobViewer::BuildHexDump(const QVariant &aValue) {
  const QByteArray bytes = ValueBytes(aValue);
  QStringList lines;
  lines.reserve(int((bytes.size() + 15) / 16));
  QString hex1, chars1, hex2, chars2;
  for (qsizetype offset = 0; offset < bytes.size(); offset += 16) {
    DumpGroup(bytes, offset, hex1, chars1);
    DumpGroup(bytes, offset + 8, hex2, chars2);
    lines << QStringLiteral("%1 %2-%3 %4 %5")
                 .arg(QString::number(offset).rightJustified(6, QLatin1Char('0')), hex1, hex2, chars1, chars2);
  }
  return lines;
}

void TfrmBlobViewer::LoadData(const QVariant &aValue) {
  // The text page shows what the value reads as: bytes as UTF-8 text.
  QString text;
  if (aValue.metaType().id() == QMetaType::QByteArray)
    text = QString::fromUtf8(aValue.toByteArray());
  else if (!aValue.isNull())
    text = aValue.toString();
  edtAsText->setPlainText(text);

  QImage image;
  const QByteArray bytes = ValueBytes(aValue);
  if (!bytes.isEmpty() && image.loadFromData(bytes))
    edtAsImage->setPixmap(QPixmap::fromImage(image));
  else
    edtAsImage->clear();

  const QStringList lines = BuildHexDump(aValue);
  edtAsHex->setUpdatesEnabled(false);
  // One block per dump line; copying the text gives the lines back.
  edtAsHex->setPlainText(lines.join(QLatin1Char('\n')));
  edtAsHex->setUpdatesEnabled(true);
}

void TfrmBlobViewer::edtWordWrapPropertiesChange() {
  const bool wrap = edtWordWrap->isChecked();
  edtAsText->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  const Qt::ScrollBarPolicy bars = wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  edtAsText->setHorizontalScrollBarPolicy(bars);
  edtAsText->setVerticalScrollBarPolicy(bars);
}

void TfrmBlobViewer::showEvent(QShowEvent *aEvent) {
  pgBlobViewer->setCurrentIndex(0);
  QWidget::showEvent(aEvent);
}

TfrmBlobViewer *ShowBlobViewer(int aLeft, int aTop, const QString &aCaptionSuffix, const QVariant &aValue) {
  auto *form = new TfrmBlobViewer(nullptr);
  if (!aCaptionSuffix.isEmpty()) form->setWindowTitle(QStringLiteral("BLOB viewer - ") + aCaptionSuffix);
  // At the cell, as far as the screen the cell is on lets the whole window be seen.
  PlaceAt(form, QPoint(aLeft, aTop));
  form->LoadData(aValue);
  form->show();
  return form;
}

void InstallBlobViewer(TdmEditRepository &aRepository) {
  aRepository.ShowBlobViewer = [](int aLeft, int aTop, const QString &aCaptionSuffix, const QVariant &aValue) {
    ShowBlobViewer(aLeft, aTop, aCaptionSuffix, aValue);
  };
}
