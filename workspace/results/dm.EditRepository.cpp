#include "results/dm.EditRepository.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TdmEditRepository *dmEditRepository = nullptr;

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
  connect(fButton, &QToolButton::clicked, this, [this] { emit ButtonClick(this); });
}

void TBlobCellEditor::SetEditValue(const QVariant &aValue) {
  fValue = aValue;
  fText->setText(TEditRepositoryBlobItem::BlobSummary(aValue));
}

TEditRepositoryBlobItem::TEditRepositoryBlobItem(QObject *aParent) : QStyledItemDelegate(aParent) {
  setObjectName(QStringLiteral("EditRepositoryDefaultBlobView"));
}

QString TEditRepositoryBlobItem::BlobSummary(const QVariant &aValue) {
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

QWidget *TEditRepositoryBlobItem::createEditor(QWidget *aParent, const QStyleOptionViewItem &,
                                               const QModelIndex &) const {
  auto *editor = new TBlobCellEditor(aParent);
  connect(editor, &TBlobCellEditor::ButtonClick, this, &TEditRepositoryBlobItem::ButtonClick);
  return editor;
}

void TEditRepositoryBlobItem::setEditorData(QWidget *aEditor, const QModelIndex &aIndex) const {
  if (auto *editor = qobject_cast<TBlobCellEditor *>(aEditor)) editor->SetEditValue(aIndex.data(Qt::EditRole));
}

void TEditRepositoryBlobItem::setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const {}

TdmEditRepository::TdmEditRepository(QObject *aOwner)
    : QObject(aOwner), EditRepositoryDefaultBlobView(new TEditRepositoryBlobItem(this)) {
  setObjectName(QStringLiteral("dmEditRepository"));
  connect(EditRepositoryDefaultBlobView, &TEditRepositoryBlobItem::ButtonClick, this,
          [this](TBlobCellEditor *aSender) { EditRepositoryDefaultBlobViewPropertiesButtonClick(aSender); });
  dmEditRepository = this;
}

TdmEditRepository::~TdmEditRepository() {
  if (dmEditRepository == this) dmEditRepository = nullptr;
}

void TdmEditRepository::EditRepositoryDefaultBlobViewPropertiesButtonClick(QWidget *aSender) {
  auto *editor = qobject_cast<TBlobCellEditor *>(aSender);
  if (!editor || !ShowBlobViewer) return;
  const QPoint topLeft =
      editor->parentWidget() ? editor->parentWidget()->mapToGlobal(editor->pos()) : editor->mapToGlobal(QPoint(0, 0));
  // Copy the value: the viewer outlives the cell editor.
  const QVariant value = editor->EditValue();
  ShowBlobViewer(topLeft.x(), topLeft.y(), QString(), value);
}
