/*
 * Builds three shared layout looks, a default edit font and a grid header font, and publishes the
 * module through the global dmLookAndFeel while it lives. Forms pass a layout or caption label to
 * a look's ApplyTo or ApplyCaption. Each of these copies only the optional values that are set, so
 * an unset offset, font or colour keeps the widget's own.
 */
#include "looks/dm.LookAndFeel.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>

// Null before the constructor runs. The destructor clears it only while it still points at the
// instance being destroyed, so a later module that replaced it stays published.
TdmLookAndFeel *dmLookAndFeel = nullptr;

void TLayoutLookAndFeel::ApplyTo(QLayout *aLayout) const {
  if (!aLayout) return;
  // The test is whether the optional holds a value, not its number, so a set ItemOffset of 0 still
  // sets the spacing to 0.
  if (ItemOffset) aLayout->setSpacing(*ItemOffset);
  if (RootItemsAreaOffset) {
    const int m = *RootItemsAreaOffset;
    aLayout->setContentsMargins(m, m, m, m);
  }
}

void TLayoutLookAndFeel::ApplyCaption(QLabel *aCaption) const {
  if (!aCaption) return;
  if (CaptionFont) aCaption->setFont(*CaptionFont);
  if (CaptionTextColor) {
    QPalette pal = aCaption->palette();
    pal.setColor(QPalette::WindowText, *CaptionTextColor);
    aCaption->setPalette(pal);
  }
}

QFont TdmLookAndFeel::UIFont(int aPixelSize, QFont::Weight aWeight) {
  QFont font = QApplication::font();
  font.setPixelSize(aPixelSize);
  font.setWeight(aWeight);
  return font;
}

TdmLookAndFeel::TdmLookAndFeel(QObject *aOwner) : QObject(aOwner) {
  setObjectName(QStringLiteral("dmLookAndFeel"));
  const QColor captionGrey(85, 85, 85);

  lnfLayoutCtrl_DefaultOffset.Name = QStringLiteral("lnfLayoutCtrl_DefaultOffset");
  lnfLayoutCtrl_DefaultOffset.CaptionFont = UIFont(12);
  lnfLayoutCtrl_DefaultOffset.CaptionTextColor = captionGrey;
  lnfLayoutCtrl_DefaultOffset.ControlOffsetHorz = 1;
  lnfLayoutCtrl_DefaultOffset.ControlOffsetVert = 1;
  lnfLayoutCtrl_DefaultOffset.ItemOffset = 3;

  lnfLayoutCtrl_NoOffset.Name = QStringLiteral("lnfLayoutCtrl_NoOffset");
  lnfLayoutCtrl_NoOffset.CaptionTextColor = captionGrey;
  lnfLayoutCtrl_NoOffset.ItemsWithoutControlBorder = true;
  lnfLayoutCtrl_NoOffset.ItemOffset = 0;
  lnfLayoutCtrl_NoOffset.RootItemsAreaOffset = 0;

  infLayoutCtrl_SmallOffset.Name = QStringLiteral("infLayoutCtrl_SmallOffset");
  infLayoutCtrl_SmallOffset.ControlOffsetHorz = 2;
  infLayoutCtrl_SmallOffset.ControlOffsetVert = 2;
  infLayoutCtrl_SmallOffset.ItemOffset = 2;
  infLayoutCtrl_SmallOffset.RootItemsAreaOffset = 2;

  DefaultEditStyleFont = UIFont(12);
  // Qt matches the class name by inheritance, so subclasses such as the spin boxes derived from
  // QAbstractSpinBox get this font too.
  for (const char *editor : {"QLineEdit", "QComboBox", "QAbstractSpinBox", "QCheckBox"})
    QApplication::setFont(DefaultEditStyleFont, editor);
  MainStyleRepository.stGridHeader = UIFont(12, QFont::DemiBold);
  dmLookAndFeel = this;
}

TdmLookAndFeel::~TdmLookAndFeel() {
  if (dmLookAndFeel == this) dmLookAndFeel = nullptr;
}
