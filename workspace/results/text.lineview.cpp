/*
 * A read-only, scrolling text view that shows a line source in fixed-width cells, with optional
 * word wrap and a character selection. TTextLineSource keeps the whole text and the offset at
 * which each line starts, and answers line lengths and slices from those offsets. TLineView maps
 * screen rows to (line, column) positions through fLongLines, a sorted list of each line that
 * wraps into several rows together with the extra rows before it. Relayout has to run after any
 * change of font, size, wrap mode or lines, because painting, hit testing and scrolling all rely
 * on the metrics, row count and scroll ranges it sets. The selection is the span between fAnchor
 * and fCursor, compared as (line, column) pairs.
 */
#include "results/text.lineview.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

TLineSource::~TLineSource() = default;

// ---------------------------------------------------------------- text lines

TTextLineSource::TTextLineSource(QString aText) : fText(std::move(aText)) {
  // Every '\n' starts a new line just after it, so a trailing newline yields a final empty line
  // and the source always has at least one line.
  fStarts.push_back(0);
  for (qsizetype at = fText.indexOf(QLatin1Char('\n')); at >= 0;
       at = fText.indexOf(QLatin1Char('\n'), at + 1))
    fStarts.push_back(at + 1);
  for (qsizetype line = 0; line < Count(); ++line) fMaxLength = std::max(fMaxLength, Length(line));
}

qsizetype TTextLineSource::Length(qsizetype aLine) const {
  if (aLine < 0 || aLine >= Count()) return 0;
  const bool last = aLine + 1 == Count();
  qsizetype end = last ? fText.size() : fStarts[size_t(aLine) + 1] - 1;
  if (!last && end > fStarts[size_t(aLine)] && fText[end - 1] == QLatin1Char('\r')) --end;
  return end - fStarts[size_t(aLine)];
}

QString TTextLineSource::Piece(qsizetype aLine, qsizetype aFrom, qsizetype aCount) const {
  const qsizetype length = Length(aLine);
  // A start at or past the line's end, or a non-positive count, gives an empty piece; otherwise
  // the count is clipped to the line, so asking 10 from column 3 of a 5-character line gives 2
  // characters.
  if (aFrom >= length || aCount <= 0) return {};
  return fText.mid(fStarts[size_t(aLine)] + aFrom, std::min(aCount, length - aFrom));
}

// ---------------------------------------------------------------- the view

namespace {

// What a cell shows for a character: a tab is a blank, other control characters a
// full stop, so every character keeps its one cell.
void MakeDrawable(QString &aText) {
  for (QChar &c : aText) {
    const char16_t u = c.unicode();
    if (u == u'\t')
      c = QLatin1Char(' ');
    else if (u < 0x20 || u == 0x7F)
      c = QLatin1Char('.');
  }
}

int ClampToInt(qsizetype aValue) {
  // Scroll bars take int values: a negative range such as text shorter than the view becomes 0,
  // and huge row counts stop at INT_MAX.
  return int(std::clamp<qsizetype>(aValue, 0, INT_MAX));
}

}  // namespace

TLineView::TLineView(QWidget *aParent)
    : QAbstractScrollArea(aParent), fLines(std::make_unique<TTextLineSource>(QString())) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  Relayout();
}

TLineView::~TLineView() = default;

void TLineView::SetLines(std::unique_ptr<TLineSource> aLines) {
  fLines = aLines ? std::move(aLines) : std::make_unique<TTextLineSource>(QString());
  fAnchor = fCursor = {0, 0};
  // With fRows at 0, Relayout starts the new lines from the top instead of mapping the old top
  // row.
  fRows = 0;
  fLongLines.clear();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  Relayout();
  viewport()->update();
}

void TLineView::SetWordWrap(bool aWrap) {
  if (aWrap == fWrap) return;
  // The top position must be read under the old layout, since RowStart depends on fWrap; Relayout
  // then scrolls to the row holding it in the new layout.
  const TPosition top = RowStart(TopRow());
  fWrap = aWrap;
  Relayout(top);
  viewport()->update();
}

qsizetype TLineView::Columns() const {
  return fWrap ? fColumns : std::max(fLines->MaxLength(), qsizetype(1));
}

qsizetype TLineView::RowsOf(qsizetype aLine) const {
  if (!fWrap) return 1;
  const qsizetype length = fLines->Length(aLine);
  // Ceiling division: with 10 columns a 25-character line takes 3 rows and an empty line still
  // takes 1.
  return length <= fColumns ? 1 : (length + fColumns - 1) / fColumns;
}

void TLineView::Relayout() {
  Relayout(fRows > 0 ? RowStart(TopRow()) : TPosition{0, 0});
}

void TLineView::Relayout(TPosition aTop) {
  const QFontMetricsF metrics(font());
  // Cells are the width of 'M', kept at least 1 so the divisions by fCellWidth and fLineHeight
  // never divide by zero.
  fCellWidth = std::max<qreal>(1.0, metrics.horizontalAdvance(QLatin1Char('M')));
  fLineHeight = std::max(1, int(std::ceil(metrics.lineSpacing())));
  fAscent = int(std::ceil(metrics.ascent()));
  const qsizetype shownColumns =
      std::max<qsizetype>(1, qsizetype(viewport()->width() / fCellWidth));
  const qsizetype shownRows = std::max(1, viewport()->height() / fLineHeight);
  fColumns = shownColumns;

  // Only lines longer than a row add rows; with none, a row is a line and nothing is
  // counted however many lines there are.
  fLongLines.clear();
  qsizetype extra = 0;
  if (fWrap && fLines->MaxLength() > fColumns) {
    for (qsizetype line = 0; line < fLines->Count(); ++line) {
      const qsizetype rows = RowsOf(line);
      if (rows == 1) continue;
      // Each entry is (line, extra rows before it). With 10 columns and line lengths 5, 25, 3, 12
      // this gives (1, 0) and (3, 2), extra ends at 3 and fRows at 7.
      fLongLines.emplace_back(line, extra);
      extra += rows - 1;
    }
  }
  fRows = fLines->Count() + extra;

  QScrollBar *vertical = verticalScrollBar();
  vertical->setRange(0, ClampToInt(fRows - shownRows));
  vertical->setPageStep(ClampToInt(shownRows));
  vertical->setSingleStep(1);
  QScrollBar *horizontal = horizontalScrollBar();
  // Unwrapped, the range lets one cell past the longest line scroll into view; wrapped, there is
  // nothing to scroll sideways.
  horizontal->setRange(0, fWrap ? 0 : ClampToInt(fLines->MaxLength() + 1 - shownColumns));
  horizontal->setPageStep(ClampToInt(shownColumns));
  horizontal->setSingleStep(1);

  // The row that now holds the place shown before.
  const auto next =
      std::lower_bound(fLongLines.begin(), fLongLines.end(), aTop.first,
                       [](const auto &aLong, qsizetype aLine) { return aLong.first < aLine; });
  // The extra rows of every long line before aTop's line; if aTop's line is itself long, its
  // column picks the row within it. For aTop (3, 10) above, row = 3 + 2 + 1 = 6.
  const qsizetype before = next == fLongLines.end() ? extra : next->second;
  qsizetype row = aTop.first + before;
  if (next != fLongLines.end() && next->first == aTop.first) row += aTop.second / fColumns;
  ScrollToRow(row);
}

qsizetype TLineView::TopRow() const {
  return verticalScrollBar()->value();
}

void TLineView::ScrollToRow(qsizetype aRow) {
  verticalScrollBar()->setValue(ClampToInt(aRow));
}

TLineView::TPosition TLineView::RowStart(qsizetype aRow) const {
  // The last long line that starts at or before the row.
  const auto after = std::upper_bound(
      fLongLines.begin(), fLongLines.end(), aRow,
      [](qsizetype aRowAt, const auto &aLong) { return aRowAt < aLong.first + aLong.second; });
  if (after == fLongLines.begin()) return {aRow, 0};
  const auto &[line, extraBefore] = *(after - 1);
  const qsizetype first = line + extraBefore;
  const qsizetype rows = RowsOf(line);
  if (aRow < first + rows) return {line, (aRow - first) * fColumns};
  // Rows past the text give a line at or beyond Count, which every caller checks.
  return {line + 1 + (aRow - first - rows), 0};
}

TLineView::TPosition TLineView::PositionAt(const QPoint &aPoint) const {
  if (fLines->Count() == 0) return {0, 0};
  const qsizetype row = TopRow() + std::max(0, aPoint.y()) / fLineHeight;
  const auto [line, first] = RowStart(row);
  // A point below the text lands at the end of the last line.
  if (line >= fLines->Count()) return {fLines->Count() - 1, fLines->Length(fLines->Count() - 1)};
  const qsizetype left = fWrap ? first : horizontalScrollBar()->value();
  // Rounding to the nearest cell boundary puts a click on the right half of a character after it.
  const qsizetype cell = qsizetype(std::lround(std::max(0, aPoint.x()) / fCellWidth));
  const qsizetype length = fLines->Length(line);
  const qsizetype last = fWrap ? std::min(length, first + fColumns) : length;
  // The column is kept within the clicked row; min(first, length) keeps an empty line at column 0.
  return {line, std::clamp(left + cell, std::min(first, length), last)};
}

void TLineView::DrawRow(QPainter &aPainter, qsizetype aRow, qreal aY, qsizetype aFirstColumn,
                        qsizetype aColumns) {
  const auto [line, start] = RowStart(aRow);
  if (line >= fLines->Count()) return;
  const qsizetype from = fWrap ? start : aFirstColumn;
  // Wrapped, the piece is exactly the row's slice of its line; unwrapped, it starts at the
  // horizontal scroll offset.
  QString text = fLines->Piece(line, from, fWrap ? fColumns : aColumns);
  fPainted += text.size();
  MakeDrawable(text);

  // The selected part of this row, in its characters.
  const TPosition low = std::min(fAnchor, fCursor), high = std::max(fAnchor, fCursor);
  qsizetype selFrom = 0, selTo = 0;
  if (low != high && line >= low.first && line <= high.first) {
    // Selection ends are made relative to the piece and clamped to it, so a line wholly inside the
    // selection covers the whole piece and a row outside the selected columns gets an empty run.
    selFrom = std::clamp<qsizetype>((line == low.first ? low.second : 0) - from, 0, text.size());
    selTo = std::clamp<qsizetype>((line == high.first ? high.second : from + text.size()) - from, 0,
                                  text.size());
  }
  const qreal baseline = aY + fAscent;
  const QPalette &colours = palette();
  // Each run is drawn at its own cells, so the selected one lines up with the rest.
  const auto run = [&](qsizetype aFrom, qsizetype aTo, QPalette::ColorRole aRole) {
    if (aTo <= aFrom) return;
    aPainter.setPen(colours.color(aRole));
    aPainter.drawText(QPointF(aFrom * fCellWidth, baseline), text.mid(aFrom, aTo - aFrom));
  };
  if (selTo <= selFrom) {
    run(0, text.size(), QPalette::Text);
    return;
  }
  aPainter.fillRect(QRectF(selFrom * fCellWidth, aY, (selTo - selFrom) * fCellWidth, fLineHeight),
                    colours.brush(QPalette::Highlight));
  run(0, selFrom, QPalette::Text);
  run(selFrom, selTo, QPalette::HighlightedText);
  run(selTo, text.size(), QPalette::Text);
}

void TLineView::paintEvent(QPaintEvent *) {
  QPainter painter(viewport());
  painter.setFont(font());
  fPainted = 0;
  const qsizetype first = TopRow();
  // One row and one column more than fit are drawn so partly visible ones at the bottom and right
  // edge still show.
  const qsizetype shown = viewport()->height() / fLineHeight + 1;
  const qsizetype columns = qsizetype(viewport()->width() / fCellWidth) + 1;
  const qsizetype left = fWrap ? 0 : horizontalScrollBar()->value();
  for (qsizetype i = 0; i < shown && first + i < fRows; ++i)
    DrawRow(painter, first + i, qreal(i * fLineHeight), left, columns);
}

void TLineView::resizeEvent(QResizeEvent *aEvent) {
  QAbstractScrollArea::resizeEvent(aEvent);
  Relayout();
}

void TLineView::changeEvent(QEvent *aEvent) {
  QAbstractScrollArea::changeEvent(aEvent);
  if (aEvent->type() == QEvent::FontChange) Relayout();
}

QString TLineView::toPlainText() const {
  QString text;
  for (qsizetype line = 0; line < fLines->Count(); ++line) {
    if (line > 0) text += QLatin1Char('\n');
    // Lines are joined by '\n' alone, so the "\r\n" breaks of the source come back as "\n".
    text += fLines->Piece(line, 0, fLines->Length(line));
  }
  return text;
}

QString TLineView::SelectedText() const {
  const TPosition low = std::min(fAnchor, fCursor), high = std::max(fAnchor, fCursor);
  QString text;
  for (qsizetype line = low.first; line <= high.first && line < fLines->Count(); ++line) {
    if (line > low.first) text += QLatin1Char('\n');
    const qsizetype from = line == low.first ? low.second : 0;
    const qsizetype to = line == high.first ? high.second : fLines->Length(line);
    // Each selected line contributes from its start column (or 0) to its end column (or its
    // length), joined by '\n'.
    text += fLines->Piece(line, from, to - from);
  }
  return text;
}

void TLineView::SelectAll() {
  fAnchor = {0, 0};
  const qsizetype last = std::max<qsizetype>(0, fLines->Count() - 1);
  fCursor = {last, fLines->Length(last)};
  viewport()->update();
}

void TLineView::Copy() const {
  const QString text = SelectedText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TLineView::keyPressEvent(QKeyEvent *aEvent) {
  if (aEvent->matches(QKeySequence::SelectAll)) {
    SelectAll();
  } else if (aEvent->matches(QKeySequence::Copy)) {
    Copy();
  } else if (aEvent->matches(QKeySequence::MoveToStartOfDocument)) {
    ScrollToRow(0);
  } else if (aEvent->matches(QKeySequence::MoveToEndOfDocument)) {
    // Only scrolls; the scroll bar clamps fRows to its maximum. The cursor and selection stay as
    // they are.
    ScrollToRow(fRows);
  } else if (aEvent->matches(QKeySequence::MoveToStartOfLine)) {
    horizontalScrollBar()->setValue(0);
  } else if (aEvent->matches(QKeySequence::MoveToEndOfLine)) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
  } else {
    QAbstractScrollArea::keyPressEvent(aEvent);
    return;
  }
  aEvent->accept();
}

void TLineView::mousePressEvent(QMouseEvent *aEvent) {
  if (aEvent->button() != Qt::LeftButton) return;
  fCursor = PositionAt(aEvent->position().toPoint());
  // Shift keeps the anchor, so the click extends the existing selection.
  if (!(aEvent->modifiers() & Qt::ShiftModifier)) fAnchor = fCursor;
  viewport()->update();
}

void TLineView::mouseMoveEvent(QMouseEvent *aEvent) {
  if (!(aEvent->buttons() & Qt::LeftButton)) return;
  const QPoint at = aEvent->position().toPoint();
  // Dragging past the top or the bottom carries the text along.
  if (at.y() < 0)
    ScrollToRow(TopRow() - 1);
  else if (at.y() > viewport()->height())
    ScrollToRow(TopRow() + 1);
  fCursor = PositionAt(at);
  viewport()->update();
}

void TLineView::contextMenuEvent(QContextMenuEvent *aEvent) {
  QMenu menu(this);
  QAction *copy = menu.addAction(QStringLiteral("Copy"), this, &TLineView::Copy);
  copy->setShortcut(QKeySequence::Copy);
  // Copy is offered only when the selection is not empty; the keys shown beside the actions are
  // also handled in keyPressEvent.
  copy->setEnabled(fAnchor != fCursor);
  QAction *all = menu.addAction(QStringLiteral("Select All"), this, &TLineView::SelectAll);
  all->setShortcut(QKeySequence::SelectAll);
  menu.exec(aEvent->globalPos());
}
