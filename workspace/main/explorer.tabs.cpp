#include "main/explorer.tabs.h"

#include <QStyleOptionTab>

namespace {

// Any size will do for a tab nobody sees; one that is the same for every tab keeps the
// layout of hidden tabs to plain arithmetic.
constexpr QSize UnseenTabSize(1, 1);

}  // namespace

QSize TExplorerTabBar::tabSizeHint(int aIndex) const {
  return isVisible() ? QTabBar::tabSizeHint(aIndex) : UnseenTabSize;
}

QSize TExplorerTabBar::minimumTabSizeHint(int aIndex) const {
  return isVisible() ? QTabBar::minimumTabSizeHint(aIndex) : UnseenTabSize;
}

void TExplorerTabBar::initStyleOption(QStyleOptionTab *aOption, int aIndex) const {
  if (isVisible()) {
    QTabBar::initStyleOption(aOption, aIndex);
    return;
  }
  // Only the close buttons' places are worked out from it meanwhile; they are placed
  // again when the bar is shown.
  aOption->rect = tabRect(aIndex);
  aOption->shape = shape();
}

void TExplorerTabBar::showEvent(QShowEvent *aEvent) {
  QTabBar::showEvent(aEvent);
  // The tabs were laid out unmeasured while the bar was out of sight: setting a
  // property to its own value lays them out again, now with their real sizes.
  setIconSize(iconSize());
}

TExplorerTabs::TExplorerTabs(QWidget *aParent) : QTabWidget(aParent) { setTabBar(new TExplorerTabBar(this)); }
