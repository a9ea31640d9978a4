#pragma once
// The main window's tab control of query editors and data viewers.
//
// Qt's tab bar lays out all of its tabs again each time one is added, measuring every
// caption, so adding many tabs costs the square of their number. While the bar is out
// of sight (the saved desktop's windows coming back behind a notice) nothing of that
// layout is seen: the bar then measures nothing and lays its tabs out once, properly,
// as it is shown. In sight it is a plain tab bar.
#include <QTabBar>
#include <QTabWidget>

class TExplorerTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit TExplorerTabBar(QWidget *aParent = nullptr) : QTabBar(aParent) {}

 protected:
  QSize tabSizeHint(int aIndex) const override;
  QSize minimumTabSizeHint(int aIndex) const override;
  void initStyleOption(QStyleOptionTab *aOption, int aIndex) const override;
  void showEvent(QShowEvent *aEvent) override;
};

class TExplorerTabs : public QTabWidget {
  Q_OBJECT
 public:
  explicit TExplorerTabs(QWidget *aParent = nullptr);
};
