/*
 * Holds owned copies of either table items or column items, never both at once, and filters them
 * into fFilteredList by a case-insensitive substring match on the search text. The list model
 * stores only a row count and reads each row's text back from the form, and the delegate hands all
 * painting to the form's draw routine. An event filter on the search box takes navigation, Enter
 * and Escape keys, while text changes refilter the list. The show helpers set the input and
 * completion start before the list is assigned, because assigning seeds the search box from that
 * input and filters by it.
 */
#include "editor/frm.autocomplete.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "looks/dm.Images.h"

namespace {

// Shared by the model's size hint and the delegate so every row has the same height, as
// setUniformItemSizes assumes.
constexpr int kItemHeight = 15;
const QColor kSelectedBack(166, 210, 255);
const QColor kTextColor(48, 48, 48);
const QColor kTypeColor(144, 144, 144);

// The picture of an object kind in the object-type image list; -1 for none.
int ImageOfKind(int aKind) {
  // Kinds not listed give -1, and the draw routine then draws no picture but still indents the
  // text by the image width.
  switch (static_cast<TSQLObjectType>(aKind)) {
    case TSQLObjectType::otServer: return oiServer;
    case TSQLObjectType::otDatabase: return oiDatabase;
    case TSQLObjectType::otSystemTable:
    case TSQLObjectType::otUserTable: return oiTable;
    case TSQLObjectType::otSystemView:
    case TSQLObjectType::otUserView: return oiView;
    case TSQLObjectType::otColumn: return oiColumn;
    case TSQLObjectType::otPKName: return oiColumnPK;
    case TSQLObjectType::otProcedure:
    case TSQLObjectType::otFunction: return oiRoutine;
    case TSQLObjectType::otSequence: return oiSequence;
    default: return -1;
  }
}

}  // namespace

// ------------------------------------------------------------------ list model

TAutoCompleteListModel::TAutoCompleteListModel(TfrmAutoComplete *aForm) : QAbstractListModel(aForm), fForm(aForm) {}

// The list is flat: only the invisible root has rows. fCount changes only through Reset, so the
// model must be reset whenever fFilteredList is rebuilt.
int TAutoCompleteListModel::rowCount(const QModelIndex &aParent) const { return aParent.isValid() ? 0 : fCount; }

QVariant TAutoCompleteListModel::data(const QModelIndex &aIndex, int aRole) const {
  if (!aIndex.isValid() || aIndex.row() >= fCount) return {};
  // Display text is the possibly quoted form from lbAutocompleteData, the same text the selection
  // handler receives.
  if (aRole == Qt::DisplayRole) return fForm->lbAutocompleteData(aIndex.row());
  if (aRole == Qt::SizeHintRole) return QSize(0, kItemHeight);
  return {};
}

// The begin/end pair makes the view drop its old indexes and selection before it sees the new
// count.
void TAutoCompleteListModel::Reset(int aCount) {
  beginResetModel();
  fCount = aCount;
  endResetModel();
}

TAutoCompleteItemDelegate::TAutoCompleteItemDelegate(TfrmAutoComplete *aForm)
    : QStyledItemDelegate(aForm), fForm(aForm) {}

// The style is bypassed entirely; only the row and its selected state reach the form's drawing.
void TAutoCompleteItemDelegate::paint(QPainter *aPainter, const QStyleOptionViewItem &aOption,
                                      const QModelIndex &aIndex) const {
  fForm->lbAutocompleteDrawItem(aPainter, aOption.rect, aIndex.row(),
                                aOption.state.testFlag(QStyle::State_Selected));
}

QSize TAutoCompleteItemDelegate::sizeHint(const QStyleOptionViewItem &aOption, const QModelIndex &) const {
  return {aOption.rect.width(), kItemHeight};
}

// ------------------------------------------------------------------ form

TfrmAutoComplete::TfrmAutoComplete(QWidget *aParent)
    : QWidget(aParent, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmAutoComplete"));
  // close() therefore deletes the form, so a pointer returned by the show helpers must not be used
  // after it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(284, 329);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  GroupBox = new QGroupBox(this);
  outer->addWidget(GroupBox);
  auto *layout = new QVBoxLayout(GroupBox);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(0);

  edtSearchBox = new QLineEdit(GroupBox);
  edtSearchBox->setObjectName(QStringLiteral("edtSearchBox"));
  edtSearchBox->setFrame(false);
  layout->addWidget(edtSearchBox);

  fModel = new TAutoCompleteListModel(this);
  lbAutocomplete = new QListView(GroupBox);
  lbAutocomplete->setObjectName(QStringLiteral("lbAutocomplete"));
  lbAutocomplete->setModel(fModel);
  // The delegate is a child of the form, so it is destroyed with the form.
  lbAutocomplete->setItemDelegate(new TAutoCompleteItemDelegate(this));
  lbAutocomplete->setUniformItemSizes(true);
  lbAutocomplete->setSelectionMode(QAbstractItemView::SingleSelection);
  lbAutocomplete->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Typing stays in the search box; the list is driven from there.
  lbAutocomplete->setFocusPolicy(Qt::NoFocus);
  lbAutocomplete->setFrameShape(QFrame::NoFrame);
  lbAutocomplete->setStyleSheet(QStringLiteral("QListView { border-top: 1px solid palette(mid); }"));
  layout->addWidget(lbAutocomplete, 1);

  // The filter sees key presses before QLineEdit does, so arrows and Enter can drive the list.
  edtSearchBox->installEventFilter(this);
  connect(edtSearchBox, &QLineEdit::textChanged, this,
          [this](const QString &aValue) { edtSearchBoxPropertiesChange(aValue); });
  connect(lbAutocomplete, &QListView::doubleClicked, this, [this] { lbAutocompleteDblClick(); });
  // Focusing the form puts the caret in the search box.
  setFocusProxy(edtSearchBox);
}

TfrmAutoComplete::~TfrmAutoComplete() = default;

void TfrmAutoComplete::AssignObjectList(const TrdbmsSQLIPCCompletionTableList &aList) {
  // The filtered entries point into the owned lists, so they are dropped before those lists are
  // cleared.
  fFilteredList.clear();
  fFieldList.clear();
  fTableList.clear();
  for (const auto &item : aList)
    if (item) fTableList.push_back(item->Clone());
  // Blocking signals stops textChanged from filtering a second time; FilterList is called once
  // explicitly below.
  edtSearchBox->blockSignals(true);
  edtSearchBox->setText(FCurrentInput);
  edtSearchBox->blockSignals(false);
  FilterList(FCurrentInput.trimmed());
}

// Same as the table overload, but keeps only columns; null entries are skipped.
void TfrmAutoComplete::AssignObjectList(const TrdbmsSQLIPCCompletionFieldList &aList) {
  fFilteredList.clear();
  fTableList.clear();
  fFieldList.clear();
  for (const auto &item : aList)
    if (item) fFieldList.push_back(item->Clone());
  edtSearchBox->blockSignals(true);
  edtSearchBox->setText(FCurrentInput);
  edtSearchBox->blockSignals(false);
  FilterList(FCurrentInput.trimmed());
}

void TfrmAutoComplete::FilterList(const QString &aText) {
  fFilteredList.clear();
  const QString needle = aText.toLower();
  // An empty needle matches every name. For example, "cus" matches both "Customers" and
  // "MyCUSTOM".
  const auto matches = [&needle](const QString &aName) {
    return needle.isEmpty() || aName.toLower().contains(needle);
  };
  for (const auto &table : fTableList)
    if (matches(table->TableName)) fFilteredList.push_back({table->TableName, table.get(), nullptr});
  for (const auto &field : fFieldList)
    if (matches(field->FieldName)) fFilteredList.push_back({field->FieldName, nullptr, field.get()});
  // Tables read best in name order; columns keep the table's own order.
  if (!fTableList.empty())
    std::stable_sort(fFilteredList.begin(), fFilteredList.end(), [](const TFilteredItem &a, const TFilteredItem &b) {
      return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });
  fModel->Reset(Count());
  // The first match is preselected; an empty result leaves no selection, so Enter inserts nothing.
  if (Count() > 0) SetItemIndex(0);
}

int TfrmAutoComplete::ItemIndex() const {
  const QModelIndex current = lbAutocomplete->currentIndex();
  // The current index can outlive a clearSelection, so it counts only while it is also selected;
  // otherwise -1.
  return current.isValid() && lbAutocomplete->selectionModel()->isSelected(current) ? current.row() : -1;
}

void TfrmAutoComplete::SetItemIndex(int aIndex) {
  // Out-of-range values, including -1, clear the selection rather than failing.
  if (aIndex < 0 || aIndex >= Count()) {
    lbAutocomplete->clearSelection();
    return;
  }
  const QModelIndex index = fModel->index(aIndex, 0);
  // ClearAndSelect makes the row both current and the only selected one, and scrollTo keeps it
  // visible.
  lbAutocomplete->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  lbAutocomplete->scrollTo(index);
}

void TfrmAutoComplete::SelectItem() {
  const int index = ItemIndex();
  if (!fOnSelected || index < 0) return;
  // The replaced length is that of the input the form was opened with, not of later search-box
  // text. Input "cus" gives length 3.
  fOnSelected(this, lbAutocompleteData(index), fCompletionStart, int(FCurrentInput.size()));
}

bool TfrmAutoComplete::edtSearchBoxKeyDown(int aKey) {
  switch (aKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter closes the pop-up even when nothing is selected, in which case SelectItem does
      // nothing.
      SelectItem();
      close();
      return true;
    case Qt::Key_Escape:
      close();
      return true;
    case Qt::Key_Up:
      // Returning true for these keys keeps them from moving the search box's cursor.
      if (ItemIndex() > 0) SetItemIndex(ItemIndex() - 1);
      return true;
    case Qt::Key_Down:
      // With no selection ItemIndex is -1, so Down selects row 0; with an empty list -1 < -1 fails
      // and nothing happens.
      if (ItemIndex() < Count() - 1) SetItemIndex(ItemIndex() + 1);
      return true;
    default:
      return false;
  }
}

void TfrmAutoComplete::edtSearchBoxPropertiesChange(const QString &aValue) {
  // An emptied box is non-null, so it still refilters and shows every item.
  if (!aValue.isNull()) FilterList(aValue.trimmed());
}

// Closing also deletes the form, because of WA_DeleteOnClose.
void TfrmAutoComplete::FormDeactivate() { close(); }

QString TfrmAutoComplete::lbAutocompleteData(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count()) return {};
  const QString &name = fFilteredList[std::size_t(aIndex)].Name;
  // A name with a blank only works quoted in SQL.
  return name.contains(QLatin1Char(' ')) ? QStringLiteral("\"%1\"").arg(name) : name;
}

const TfrmAutoComplete::TFilteredItem *TfrmAutoComplete::lbAutocompleteDataObject(int aIndex) const {
  // The pointer stays valid only until the next FilterList or AssignObjectList.
  return aIndex >= 0 && aIndex < Count() ? &fFilteredList[std::size_t(aIndex)] : nullptr;
}

void TfrmAutoComplete::lbAutocompleteDblClick() {
  if (ItemIndex() < 0) return;
  SelectItem();
  close();
}

void TfrmAutoComplete::lbAutocompleteDrawItem(QPainter *aPainter, const QRect &aRect, int aIndex, bool aSelected) {
  QString text, dataType;
  // Without an item the row keeps empty text and kind 0 but still gets its background.
  int kind = 0;
  bool bold = false;
  try {
    const TFilteredItem *item = lbAutocompleteDataObject(aIndex);
    if (item && item->Table) {
      text = item->Table->TableName;
      kind = int(item->Table->ObjectType);
    } else if (item && item->Field) {
      text = item->Field->FieldName;
      // A key column gets the key picture, and a required column is drawn in bold.
      kind = int(item->Field->FieldIsPK ? TSQLObjectType::otPKName : TSQLObjectType::otColumn);
      dataType = item->Field->FieldDataType;
      bold = item->Field->FieldRequired;
    }
  } catch (const std::exception &) {
    // A std::exception while reading the item only retitles the window; the row is still painted
    // with what was gathered.
    setWindowTitle(QStringLiteral("Error"));
  }

  aPainter->save();
  aPainter->fillRect(aRect, aSelected ? kSelectedBack : lbAutocomplete->palette().color(QPalette::Base));
  const int image = ImageOfKind(kind);
  // Falls back to 16 pixels without the image list so the text column stays aligned.
  const int imageWidth = dmImages ? dmImages->imgSQLObjectType.Width() : 16;
  if (dmImages && image >= 0) aPainter->drawPixmap(aRect.topLeft(), dmImages->imgSQLObjectType.Pixmap(image));

  QFont font = lbAutocomplete->font();
  font.setBold(bold);
  aPainter->setFont(font);
  aPainter->setPen(kTextColor);
  const QRect textRect = aRect.adjusted(imageWidth + 2, 0, 0, 0);
  QRect drawn;
  aPainter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text, &drawn);
  if (!dataType.isEmpty()) {
    font.setBold(false);
    aPainter->setFont(font);
    aPainter->setPen(kTypeColor);
    // The type starts 8 pixels after the name's drawn box. With a row right edge of 283 and a name
    // ending at 120, the type box starts at 129 and is 155 wide; the width never goes below 0.
    const QRect typeRect(drawn.right() + 1 + 8, aRect.top(), std::max(0, aRect.right() - drawn.right() - 8),
                         aRect.height());
    aPainter->drawText(typeRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, dataType);
  }
  aPainter->restore();
}

bool TfrmAutoComplete::eventFilter(QObject *aWatched, QEvent *aEvent) {
  if (aWatched == edtSearchBox && aEvent->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(aEvent);
    // Keys not handled by edtSearchBoxKeyDown fall through to the base class and then reach the
    // line edit.
    if (edtSearchBoxKeyDown(key->key())) return true;
  }
  return QWidget::eventFilter(aWatched, aEvent);
}

void TfrmAutoComplete::changeEvent(QEvent *aEvent) {
  // Only a pop-up that was active closes on losing it; showing may report a change
  // before the window ever became active.
  if (aEvent->type() == QEvent::ActivationChange) {
    if (isActiveWindow())
      fWasActive = true;
    else if (fWasActive && isVisible())
      FormDeactivate();
  }
  QWidget::changeEvent(aEvent);
}

// ------------------------------------------------------------------ showing

namespace {

template <class TList>
TfrmAutoComplete *ShowAutoComplete(int aX, int aY, const QString &aCurrentInput, int aCompletionStart,
                                   const TList &aList, TNotifyAutocompleteSelection aOnSelected) {
  // An empty list creates no form and returns null.
  if (aList.empty()) return nullptr;
  auto *form = new TfrmAutoComplete(nullptr);
  form->move(aX, aY);
  form->SetCompletionStart(aCompletionStart);
  // Must precede AssignObjectList, which copies this input into the search box and filters by it.
  form->SetCurrentInput(aCurrentInput);
  form->AssignObjectList(aList);
  form->SetOnSelected(std::move(aOnSelected));
  form->show();
  // Typing goes straight to the search box once the pop-up is shown.
  form->edtSearchBox->setFocus();
  return form;
}

}  // namespace

// Table completion: rows are sorted by name and show object-kind pictures.
TfrmAutoComplete *ShowAutoCompleteTables(int aX, int aY, const QString &aCurrentInput, int aCompletionStart,
                                         const TrdbmsSQLIPCCompletionTableList &aList,
                                         TNotifyAutocompleteSelection aOnSelected) {
  return ShowAutoComplete(aX, aY, aCurrentInput, aCompletionStart, aList, std::move(aOnSelected));
}

// Column completion: rows keep their given order and show data types, with required columns in
// bold.
TfrmAutoComplete *ShowAutoCompleteFields(int aX, int aY, const QString &aCurrentInput, int aCompletionStart,
                                         const TrdbmsSQLIPCCompletionFieldList &aList,
                                         TNotifyAutocompleteSelection aOnSelected) {
  return ShowAutoComplete(aX, aY, aCurrentInput, aCompletionStart, aList, std::move(aOnSelected));
}
