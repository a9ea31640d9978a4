/*
 * A QLabel whose painting, size hints and tool tip all derive from one elided form of its text.
 * ShownText elides the text to the current contents width, and paintEvent draws that string.
 * TipText compares the shown string with the full text to decide whether the tool tip carries the
 * whole text. sizeHint and minimumSizeHint let the layout shrink the panel below its text width.
 */
#include "looks/status.panel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

TStatusPanel::TStatusPanel(const QString &aText, int aWidth, Qt::Alignment aAlignment, QWidget *aParent,
                           Qt::TextElideMode aElide)
    : QLabel(aText, aParent), fWidth(aWidth), fElide(aElide) {
  setAlignment(aAlignment);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString TStatusPanel::ShownText() const {
  // The width is clamped at 0, so a negative contents width is never passed to the elision.
  return fontMetrics().elidedText(text(), fElide, std::max(0, contentsRect().width()));
}

QString TStatusPanel::TipText() const {
  return !text().isEmpty() && ShownText() != text() ? text() : toolTip();
}

QSize TStatusPanel::sizeHint() const {
  // Where there is room the whole text is shown, however long.
  const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + 2 * margin() + 8;
  return {std::max(fWidth, textWidth), QLabel::sizeHint().height()};
}

QSize TStatusPanel::minimumSizeHint() const {
  // Room for an ellipsis and a character or two: a panel never vanishes entirely.
  return {std::min(fWidth, fontMetrics().horizontalAdvance(QStringLiteral("W\u2026")) + 4),
          QLabel::minimumSizeHint().height()};
}

void TStatusPanel::paintEvent(QPaintEvent *aEvent) {
  if (text().isEmpty()) {
    QLabel::paintEvent(aEvent);  // a picture, or nothing
    return;
  }
  QPainter painter(this);
  drawFrame(&painter);
  style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                        ShownText(), foregroundRole());
}

bool TStatusPanel::event(QEvent *aEvent) {
  if (aEvent->type() == QEvent::ToolTip) {
    const QString tip = TipText();
    auto *help = static_cast<QHelpEvent *>(aEvent);
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, this);
    return true;
  }
  return QLabel::event(aEvent);
}
