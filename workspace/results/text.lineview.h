#pragma once
// A read-only view of text of any size: it lays out only the rows it shows, so a value
// of a hundred megabytes on one line opens, scrolls and wraps as fast as a short one.
// The text comes from a line source, which may make its lines only when they are asked
// for (a hexadecimal dump). Characters take one cell each of a fixed-pitch font;
// wrapping cuts a line every so many cells, as many as the view's width holds.
#include <QAbstractScrollArea>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

// The lines a view shows. Lengths and positions count UTF-16 code units.
class TLineSource {
 public:
  virtual ~TLineSource();
  virtual qsizetype Count() const = 0;
  virtual qsizetype Length(qsizetype aLine) const = 0;
  // The longest line's length.
  virtual qsizetype MaxLength() const = 0;
  // At most aCount characters of a line from aFrom on.
  virtual QString Piece(qsizetype aLine, qsizetype aFrom, qsizetype aCount) const = 0;
};

// A text cut into lines at its line feeds; a carriage return before one belongs to the
// line end. The text is held as it is (shared, not copied).
class TTextLineSource : public TLineSource {
 public:
  explicit TTextLineSource(QString aText);
  qsizetype Count() const override { return qsizetype(fStarts.size()); }
  qsizetype Length(qsizetype aLine) const override;
  qsizetype MaxLength() const override { return fMaxLength; }
  QString Piece(qsizetype aLine, qsizetype aFrom, qsizetype aCount) const override;

 private:
  QString fText;
  std::vector<qsizetype> fStarts;  // where each line starts
  qsizetype fMaxLength = 0;
};

class TLineView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // A place in the text: a line and a character of it.
  using TPosition = std::pair<qsizetype, qsizetype>;

  explicit TLineView(QWidget *aParent = nullptr);
  ~TLineView() override;

  void SetLines(std::unique_ptr<TLineSource> aLines);
  const TLineSource &Lines() const { return *fLines; }
  void SetWordWrap(bool aWrap);
  bool WordWrap() const { return fWrap; }
  bool isReadOnly() const { return true; }

  // The whole text, lines joined by line feeds.
  QString toPlainText() const;
  QString SelectedText() const;
  void SelectAll();
  void Copy() const;

  // Rows the text takes at the view's width, cells a row holds, and the first row shown.
  qsizetype RowCount() const { return fRows; }
  qsizetype Columns() const;
  qsizetype TopRow() const;
  void ScrollToRow(qsizetype aRow);
  // The line and first character of a row.
  TPosition RowStart(qsizetype aRow) const;
  // Characters measured and drawn by the last paint: what one screen holds, whatever
  // the text's size.
  qsizetype PaintedCharacters() const { return fPainted; }

 protected:
  void paintEvent(QPaintEvent *aEvent) override;
  void resizeEvent(QResizeEvent *aEvent) override;
  void changeEvent(QEvent *aEvent) override;
  void keyPressEvent(QKeyEvent *aEvent) override;
  void mousePressEvent(QMouseEvent *aEvent) override;
  void mouseMoveEvent(QMouseEvent *aEvent) override;
  void contextMenuEvent(QContextMenuEvent *aEvent) override;

 private:
  // Counts the rows again when the text, the width, the font or wrapping change, and
  // scrolls to the row that now shows the place at the top (aTop; by default the one
  // shown now).
  void Relayout();
  void Relayout(TPosition aTop);
  qsizetype RowsOf(qsizetype aLine) const;
  TPosition PositionAt(const QPoint &aPoint) const;
  void DrawRow(QPainter &aPainter, qsizetype aRow, qreal aY, qsizetype aFirstColumn,
               qsizetype aColumns);

  std::unique_ptr<TLineSource> fLines;
  bool fWrap = false;
  qreal fCellWidth = 1;
  int fLineHeight = 1;
  int fAscent = 0;
  qsizetype fColumns = 1;  // cells per row while wrapping
  qsizetype fRows = 0;
  // Lines that wrap to more than one row, in order, each with the rows of the lines
  // before it beyond one each: the row of any line follows from a binary search.
  std::vector<std::pair<qsizetype, qsizetype>> fLongLines;
  TPosition fAnchor{0, 0};
  TPosition fCursor{0, 0};
  qsizetype fPainted = 0;
};
