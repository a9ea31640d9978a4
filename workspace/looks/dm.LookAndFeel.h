#pragma once
// Layout looks, the default edit font and the grid header style that forms share.
// Fonts follow the system's UI font family; the pixel sizes and weights are fixed.
#include "looks/dm.SkinController.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

#include <optional>

class QLabel;
class QLayout;

// Spacing and captions of one layout look. Offsets that are not set leave the
// layout's own values.
struct TLayoutLookAndFeel {
  QString Name;
  std::optional<QFont> CaptionFont;          // group and item captions
  std::optional<QColor> CaptionTextColor;    // group and item captions
  int ControlOffsetHorz = 0;                 // around each control inside its item
  int ControlOffsetVert = 0;
  std::optional<int> ItemOffset;             // between items
  std::optional<int> RootItemsAreaOffset;    // around all items
  bool ItemsWithoutControlBorder = false;
  int PixelsPerInch = 96;
  QString SkinName = QStringLiteral("TheBezier");

  // Spacing between items and the margin around them.
  void ApplyTo(QLayout *aLayout) const;
  // Font and colour of an item or group caption.
  void ApplyCaption(QLabel *aCaption) const;
};

// Named text styles of grids.
struct TStyleRepository {
  QFont stGridHeader;
};

class TdmLookAndFeel : public QObject {
  Q_OBJECT
 public:
  explicit TdmLookAndFeel(QObject *aOwner = nullptr);
  ~TdmLookAndFeel() override;

  TLayoutLookAndFeel lnfLayoutCtrl_DefaultOffset;
  TLayoutLookAndFeel lnfLayoutCtrl_NoOffset;
  TLayoutLookAndFeel infLayoutCtrl_SmallOffset;
  // The font of every edit control (text, combo and spin boxes, check boxes) made while
  // the module lives, unless the control sets its own.
  QFont DefaultEditStyleFont;
  TSkinSettings LookAndFeelController;
  TStyleRepository MainStyleRepository;

  // The system UI font's family at a fixed pixel size and weight.
  static QFont UIFont(int aPixelSize, QFont::Weight aWeight = QFont::Normal);
};

extern TdmLookAndFeel *dmLookAndFeel;
