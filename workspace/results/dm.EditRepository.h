#pragma once
// Shared cell editors of result grids: the read-only BLOB editor whose button opens
// the BLOB viewer at the cell with the cell's value.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QStyledItemDelegate>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLineEdit;
class QToolButton;

enum TBlobEditKind : std::uint8_t { bekAuto, bekMemo, bekPict, bekOle, bekBlob };
enum TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// The in-cell editor: the value's summary and a button that asks for the viewer.
class TBlobCellEditor : public QWidget {
  Q_OBJECT
 public:
  explicit TBlobCellEditor(QWidget *aParent = nullptr);
  const QVariant &EditValue() const { return fValue; }
  void SetEditValue(const QVariant &aValue);
  QToolButton *Button() const { return fButton; }

 signals:
  void ButtonClick(TBlobCellEditor *aSender);

 private:
  QVariant fValue;
  QLineEdit *fText;
  QToolButton *fButton;
};

// The repository item result grids give their BLOB columns. Read-only: the editor
// never writes back to the model.
class TEditRepositoryBlobItem : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TEditRepositoryBlobItem(QObject *aParent = nullptr);

  TBlobEditKind BlobEditKind = bekBlob;
  TScrollStyle MemoScrollBars = ssBoth;
  QString PictureGraphicClassName = QStringLiteral("TdxSmartImage");
  bool ReadOnly = true;

  // "(BLOB)" for a binary value; a text shows itself on one line, shortened; nothing
  // for NULL (the grid's model gives its own NULL mark).
  static QString BlobSummary(const QVariant &aValue);

  // Where a value cell draws the button that opens the viewer: at its right edge.
  static QRect ButtonRect(const QRect &aCell);

  QString displayText(const QVariant &aValue, const QLocale &aLocale) const override;
  // The current cell, when it has a value, shows the button; a click on it, or a
  // double-click anywhere on a cell with a value, asks for the viewer (ViewRequested).
  void paint(QPainter *aPainter, const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override;
  bool editorEvent(QEvent *aEvent, QAbstractItemModel *aModel, const QStyleOptionViewItem &aOption,
                   const QModelIndex &aIndex) override;
  QWidget *createEditor(QWidget *aParent, const QStyleOptionViewItem &aOption,
                        const QModelIndex &aIndex) const override;
  void setEditorData(QWidget *aEditor, const QModelIndex &aIndex) const override;
  void setModelData(QWidget *aEditor, QAbstractItemModel *aModel, const QModelIndex &aIndex) const override;

 signals:
  void ButtonClick(TBlobCellEditor *aSender);
  // aAt: the cell's top-left corner on the screen.
  void ViewRequested(const QPoint &aAt, const QVariant &aValue);
};

// Opens the BLOB viewer at a screen position with a caption suffix and a value.
using TShowBlobViewerProc =
    std::function<void(int aLeft, int aTop, const QString &aCaptionSuffix, const QVariant &aValue)>;

class TdmEditRepository : public QObject {
  Q_OBJECT
 public:
  explicit TdmEditRepository(QObject *aOwner = nullptr);
  ~TdmEditRepository() override;

  TEditRepositoryBlobItem *EditRepositoryDefaultBlobView;
  // The BLOB viewer the button opens; set by whoever provides the viewer. Unset, the
  // button does nothing.
  TShowBlobViewerProc ShowBlobViewer;

  // Opens the viewer at the editor's top-left corner on the screen with its value.
  void EditRepositoryDefaultBlobViewPropertiesButtonClick(QWidget *aSender);
};

extern TdmEditRepository *dmEditRepository;
