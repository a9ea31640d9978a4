/*
 * Installs a Fusion-based proxy style with a fixed palette on the whole application as soon as a
 * TdmSkinController is constructed, using the settings in its const SkinController member.
 * ApplySkin builds a TSkinStyle from those settings and hands it to QApplication. It then sets the
 * application palette to that style's standardPalette, so the style and the palette agree. With
 * NativeStyle set, nothing is installed. The global dmSkinController points at the live controller
 * and is cleared when that controller is destroyed.
 */
#include "looks/dm.SkinController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

TdmSkinController *dmSkinController = nullptr;

namespace {

QPalette SkinPalette() {
  QPalette pal;
  const QColor window(245, 246, 248), base(255, 255, 255), text(32, 32, 32), button(236, 238, 241);
  const QColor highlight(0, 114, 198), disabledText(150, 150, 150);
  pal.setColor(QPalette::Window, window);
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::Base, base);
  pal.setColor(QPalette::AlternateBase, QColor(247, 249, 252));
  pal.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  pal.setColor(QPalette::ToolTipText, text);
  pal.setColor(QPalette::PlaceholderText, disabledText);
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::Button, button);
  pal.setColor(QPalette::ButtonText, text);
  pal.setColor(QPalette::BrightText, Qt::white);
  pal.setColor(QPalette::Highlight, highlight);
  pal.setColor(QPalette::HighlightedText, Qt::white);
  pal.setColor(QPalette::Link, highlight);
  pal.setColor(QPalette::Light, Qt::white);
  pal.setColor(QPalette::Midlight, QColor(225, 227, 230));
  pal.setColor(QPalette::Mid, QColor(190, 193, 198));
  pal.setColor(QPalette::Dark, QColor(160, 163, 168));
  pal.setColor(QPalette::Shadow, QColor(100, 100, 100));
  // Only these three text roles get their own disabled colour. Every other role set above applies
  // to all colour groups, since setColor without a group sets each of them.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    pal.setColor(QPalette::Disabled, role, disabledText);
  pal.setColor(QPalette::Disabled, QPalette::Highlight, QColor(200, 200, 200));
  return pal;
}

// Fusion with the skin's palette; item views scroll by pixels when the skin asks for
// smooth scrolling.
class TSkinStyle : public QProxyStyle {
 public:
  explicit TSkinStyle(const TSkinSettings &aSkin)
      : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), fSmooth(aSkin.ScrollMode == scmSmooth) {
    setObjectName(aSkin.SkinName);
  }
  QPalette standardPalette() const override { return SkinPalette(); }
  void polish(QWidget *aWidget) override {
    QProxyStyle::polish(aWidget);
    if (auto *view = qobject_cast<QAbstractItemView *>(aWidget); view && fSmooth) {
      view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
      view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
  }
  using QProxyStyle::polish;

 private:
  bool fSmooth;
};

}  // namespace

TdmSkinController::TdmSkinController(QObject *aOwner) : QObject(aOwner) {
  setObjectName(QStringLiteral("dmSkinController"));
  // SkinController is const with no other initialiser, so the skin applied here is always built
  // from the struct's default values.
  ApplySkin(SkinController);
  dmSkinController = this;
}

TdmSkinController::~TdmSkinController() {
  if (dmSkinController == this) dmSkinController = nullptr;
}

void TdmSkinController::ApplySkin(const TSkinSettings &aSkin) {
  if (aSkin.NativeStyle) return;  // the platform's own look
  auto *style = new TSkinStyle(aSkin);  // the application takes it over
  QApplication::setStyle(style);
  QApplication::setPalette(style->standardPalette());
}
