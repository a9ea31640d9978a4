/*
 * Shows BLOB and text cells of result grids as one-line summaries and opens a viewer for the full
 * value. The delegate, TEditRepositoryBlobItem, paints a "..." button on the view's current cell.
 * It turns a left click on that button, or a double click anywhere on the cell, into
 * ViewRequested. Its in-place editor, TBlobCellEditor, is read-only and raises ButtonClick from
 * its own button. TdmEditRepository owns the one delegate, passes both signals to the
 * ShowBlobViewer callback with screen coordinates, and registers itself in dmEditRepository while
 * it lives.
 */
#include "results/dm.EditRepository.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

#include <algorithm>

#include "results/results.model.h"

TdmEditRepository *dmEditRepository = nullptr;

// The read-only text takes the editor's focus. The button never takes focus, so clicking it does
// not move focus away from the cell.
TBlobCellEditor::TBlobCellEditor(QWidget *aParent)
    : QWidget(aParent), fText(new QLineEdit(this)), fButton(new QToolButton(this)) {
  setObjectName(QStringLiteral("EditRepositoryDefaultBlobViewEditor"));
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  fText->setReadOnly(true);
  fText->setFrame(false);
  fButton->setObjectName(QStringLiteral("btnBlobView"));
  fButton->setText(QStringLiteral("..."));
  fButton->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(fText, 1);
  layout->addWidget(fButton);
  setFocusProxy(fText);
  setAutoFillBackground(true);
  // The editor itself is passed on, so a receiver can read its value and position.
  connect(fButton, &QToolButton::clicked, this, [this] { emit ButtonClick(this); });
}

void TBlobCellEditor::SetEditValue(const QVariant &aValue) {
  fValue = aValue;
  // The full value is kept for the viewer; the text shows only the summary.
  fText->setText(TEditRepositoryBlobItem::BlobSummary(aValue));
}

TEditRepositoryBlobItem::TEditRepositoryBlobItem(QObject *aParent) : QStyledItemDelegate(aParent) {
  setObjectName(QStringLiteral("EditRepositoryDefaultBlobView"));
}

QString TEditRepositoryBlobItem::BlobSummary(const QVariant &aValue) {
  // NULL shows nothing, and a byte array shows "(BLOB)" whatever its size. For example, a
  // 250-character text shows its first 200 characters and an ellipsis, and "a\nb" shows "a b".
  if (aValue.isNull()) return {};
  if (aValue.typeId() == QMetaType::QByteArray) return QStringLiteral("(BLOB)");
  // A cell is one line: line breaks and tabs become blanks, and a long text is cut
  // (the button shows all of it).
  constexpr qsizetype kMaxShown = 200;
  QString text = aValue.toString();
  const bool cut = text.size() > kMaxShown;
  if (cut) text.truncate(kMaxShown);
  for (QChar &c : text)
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
  if (cut) text += QChar(0x2026);
  return text;
}

QString TEditRepositoryBlobItem::displayText(const QVariant &aValue, const QLocale &) const {
  return BlobSummary(aValue);
}

QRect TEditRepositoryBlobItem::ButtonRect(const QRect &aCell) {
  // The button is the cell's height plus 4 wide, never wider than the cell, and sits at the right
  // edge. For a cell at x 100..199 with height 20, it is 24 wide and starts at 176.
  const int width = std::min(aCell.height() + 4, aCell.width());
  return {aCell.right() - width + 1, aCell.top(), width, aCell.height()};
}

namespace {

bool HasValue(const QModelIndex &aIndex) {
  // An invalid IsNullRole value means the model does not answer that role.
  const QVariant isNull = aIndex.data(TResultDatasetModel::IsNullRole);
  // Models other than a result's say nothing of NULL: their display value tells.
  return isNull.isValid() ? !isNull.toBool() : !aIndex.data(Qt::DisplayRole).isNull();
}

}  // namespace

void TEditRepositoryBlobItem::paint(QPainter *aPainter, const QStyleOptionViewItem &aOption,
                                    const QModelIndex &aIndex) const {
  QStyledItemDelegate::paint(aPainter, aOption, aIndex);
  // The button sits on the grid's current cell, as an in-place editor's would; a
  // column of buttons would leave little room for the values.
  const auto *view = qobject_cast<const QAbstractItemView *>(aOption.widget);
  // No button is drawn outside an item view, off the current cell, or on NULL.
  if (!view || view->currentIndex() != aIndex || !HasValue(aIndex)) return;
  QStyleOptionButton button;
  button.rect = ButtonRect(aOption.rect);
  button.text = QStringLiteral("...");
  button.state = QStyle::State_Enabled | QStyle::State_Raised;
  button.palette = aOption.palette;
  const QWidget *widget = aOption.widget;
  QStyle *style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_PushButton, &button, aPainter, widget);
}

bool TEditRepositoryBlobItem::editorEvent(QEvent *aEvent, QAbstractItemModel *aModel,
                                          const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) {
  const bool release = aEvent->type() == QEvent::MouseButtonRelease;
  // A left double click anywhere on the cell opens the viewer, but a release only does so inside
  // the button. Returning true stops the default editing; presses and other events go to the base
  // class.
  if ((release || aEvent->type() == QEvent::MouseButtonDblClick) && HasValue(aIndex)) {
    const auto *mouse = static_cast<QMouseEvent *>(aEvent);
    if (mouse->button() == Qt::LeftButton &&
        (!release || ButtonRect(aOption.rect).contains(mouse->position().toPoint()))) {
      const auto *view = qobject_cast<const QAbstractItemView *>(aOption.widget);
      // The option's rect is in viewport coordinates, so it is mapped from the viewport.
      const QWidget *surface = view ? view->viewport() : aOption.widget;
      const QPoint at = surface ? surface->mapToGlobal(aOption.rect.topLeft()) : aOption.rect.topLeft();
      emit ViewRequested(at, aIndex.data(Qt::EditRole));
      return true;
    }
  }
  return QStyledItemDelegate::editorEvent(aEvent, aModel, aOption, aIndex);
}

QWidget *TEditRepositoryBlobItem::createEditor(QWidget *aParent, const QStyleOptionViewItem &,
                                               const QModelIndex &) const {
  auto *editor = new TBlobCellEditor(aParent);
  // The connection ends when the editor is destroyed.
  connect(editor, &TBlobCellEditor::ButtonClick, this, &TEditRepositoryBlobItem::ButtonClick);
  return editor;
}

void TEditRepositoryBlobItem::setEditorData(QWidget *aEditor, const QModelIndex &aIndex) const {
  if (auto *editor = qobject_cast<TBlobCellEditor *>(aEditor)) editor->SetEditValue(aIndex.data(Qt::EditRole));
}

// Left empty: the editor never writes back, so the model's value is not changed through it.
void TEditRepositoryBlobItem::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const {}

TdmEditRepository::TdmEditRepository(QObject *aOwner)
    : QObject(aOwner), EditRepositoryDefaultBlobView(new TEditRepositoryBlobItem(this)) {
  setObjectName(QStringLiteral("dmEditRepository"));
  connect(EditRepositoryDefaultBlobView, &TEditRepositoryBlobItem::ButtonClick, this,
          [this](TBlobCellEditor *aSender) { EditRepositoryDefaultBlobViewPropertiesButtonClick(aSender); });
  connect(EditRepositoryDefaultBlobView, &TEditRepositoryBlobItem::ViewRequested, this,
          [this](const QPoint &aAt, const QVariant &aValue) {
            // Does nothing while no viewer callback is set. The title is passed empty.
            if (ShowBlobViewer) ShowBlobViewer(aAt.x(), aAt.y(), QString(), aValue);
          });
  dmEditRepository = this;
}

TdmEditRepository::~TdmEditRepository() {
  // The global is cleared only if it still points here, so a newer repository stays registered.
  if (dmEditRepository == this) dmEditRepository = nullptr;
}

void TdmEditRepository::EditRepositoryDefaultBlobViewPropertiesButtonClick(QWidget *aSender) {
  auto *editor = qobject_cast<TBlobCellEditor *>(aSender);
  if (!editor || !ShowBlobViewer) return;
  // pos() is relative to the parent, so it is mapped from the parent to get global coordinates.
  const QPoint topLeft =
      editor->parentWidget() ? editor->parentWidget()->mapToGlobal(editor->pos()) : editor->mapToGlobal(QPoint(0, 0));
  // Copy the value: the viewer outlives the cell editor.
  const QVariant value = editor->EditValue();
  ShowBlobViewer(topLeft.x(), topLeft.y(), QString(), value);
}
