#pragma once
// The completion pop-up of the query editor: a borderless list of table or column
// names below the caret, filtered by what is typed into its search box. Choosing a
// name hands it to the selection handler; the pop-up closes on Enter, Escape, a
// double-click or a click elsewhere, and frees itself when closed.
#include <QAbstractListModel>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "worker/rdbms.SQL.IPC.Classes.h"

class QGroupBox;
class QLineEdit;
class QListView;
class QPainter;
class TfrmAutoComplete;

// Sender, the chosen list text, the completion start (1-based column, 0 for none)
// and the length of the word it replaces.
using TNotifyAutocompleteSelection =
    std::function<void(QObject *aSender, const QString &aSelectedText, int aCompletionStart, int aCompletionLength)>;

// The list's rows are the form's filtered names.
class TAutoCompleteListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TAutoCompleteListModel(TfrmAutoComplete *aForm);
  int rowCount(const QModelIndex &aParent = QModelIndex()) const override;
  QVariant data(const QModelIndex &aIndex, int aRole = Qt::DisplayRole) const override;
  void Reset(int aCount);

 private:
  TfrmAutoComplete *fForm;
  int fCount = 0;
};

// Draws each row through the form's own drawing.
class TAutoCompleteItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TAutoCompleteItemDelegate(TfrmAutoComplete *aForm);
  void paint(QPainter *aPainter, const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override;
  QSize sizeHint(const QStyleOptionViewItem &aOption, const QModelIndex &aIndex) const override;

 private:
  TfrmAutoComplete *fForm;
};

class TfrmAutoComplete : public QWidget {
  Q_OBJECT
 public:
  // One shown name and the item it comes from (exactly one of the two is set).
  struct TFilteredItem {
    QString Name;
    const TrdbmsSQLIPCCompletionTable *Table = nullptr;
    const TrdbmsSQLIPCCompletionField *Field = nullptr;
  };

  explicit TfrmAutoComplete(QWidget *aParent = nullptr);
  ~TfrmAutoComplete() override;

  void AssignObjectList(const TrdbmsSQLIPCCompletionTableList &aList);
  void AssignObjectList(const TrdbmsSQLIPCCompletionFieldList &aList);
  void FilterList(const QString &aText);
  void SelectItem();

  void SetCurrentInput(const QString &aValue) { FCurrentInput = aValue; }
  const QString &CurrentInput() const { return FCurrentInput; }
  void SetCompletionStart(int aValue) { fCompletionStart = aValue; }
  int CompletionStart() const { return fCompletionStart; }
  void SetOnSelected(TNotifyAutocompleteSelection aHandler) { fOnSelected = std::move(aHandler); }

  // The list: its filtered rows, their text and items, the selected row (-1: none).
  int Count() const { return int(fFilteredList.size()); }
  const std::vector<TFilteredItem> &FilteredList() const { return fFilteredList; }
  int ItemIndex() const;
  void SetItemIndex(int aIndex);

  // Handlers of the form's controls.
  // True when the key was handled (and is not to reach the search box).
  bool edtSearchBoxKeyDown(int aKey);
  void edtSearchBoxPropertiesChange(const QString &aValue);
  void FormDeactivate();
  QString lbAutocompleteData(int aIndex) const;
  const TFilteredItem *lbAutocompleteDataObject(int aIndex) const;
  int lbAutocompleteDataFind(const QString &) const { return -1; }
  void lbAutocompleteDblClick();
  void lbAutocompleteDrawItem(QPainter *aPainter, const QRect &aRect, int aIndex, bool aSelected);

  // Components.
  QGroupBox *GroupBox;
  QLineEdit *edtSearchBox;
  QListView *lbAutocomplete;

 protected:
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;
  void changeEvent(QEvent *aEvent) override;

 private:
  std::vector<std::unique_ptr<TrdbmsSQLIPCCompletionTable>> fTableList;
  std::vector<std::unique_ptr<TrdbmsSQLIPCCompletionField>> fFieldList;
  std::vector<TFilteredItem> fFilteredList;
  TNotifyAutocompleteSelection fOnSelected;
  QString FCurrentInput;
  int fCompletionStart = 0;
  bool fWasActive = false;
  TAutoCompleteListModel *fModel;
};

// Shows a pop-up at a screen point with copies of the items, filtered by the current
// input; nothing when the list is empty. The pop-up is not modal and frees itself
// when closed; null when nothing was shown.
TfrmAutoComplete *ShowAutoCompleteTables(int aX, int aY, const QString &aCurrentInput, int aCompletionStart,
                                         const TrdbmsSQLIPCCompletionTableList &aList,
                                         TNotifyAutocompleteSelection aOnSelected);
TfrmAutoComplete *ShowAutoCompleteFields(int aX, int aY, const QString &aCurrentInput, int aCompletionStart,
                                         const TrdbmsSQLIPCCompletionFieldList &aList,
                                         TNotifyAutocompleteSelection aOnSelected);
