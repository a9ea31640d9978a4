#pragma once
// A text panel of a status bar that gives way when the bar is narrow: it asks for its
// usual width (or its text's, when that is wider) but shrinks to a small minimum, cuts its text with an ellipsis where the
// text does not fit, and then shows the whole text as its tool tip. Neighbouring panels
// of a narrow window thereby share the width instead of drawing over each other.
#include <QLabel>
#include <QString>

class TStatusPanel : public QLabel {
  Q_OBJECT
 public:
  // aWidth: the least width the panel asks for; aElide: where a text that does not fit is
  // cut (Qt::ElideMiddle keeps both ends of a path in view).
  TStatusPanel(const QString &aText, int aWidth, Qt::Alignment aAlignment, QWidget *aParent,
               Qt::TextElideMode aElide = Qt::ElideRight);

  // The text as the panel draws it at its present width.
  QString ShownText() const;
  // What the panel's tool tip says: the whole text while it is cut, otherwise the
  // tool tip set on the panel, if any.
  QString TipText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *aEvent) override;
  bool event(QEvent *aEvent) override;

 private:
  int fWidth;
  Qt::TextElideMode fElide;
};
