/*
 * Builds one general parameters dialog whose form rows are shown or hidden by a bit set of display
 * options: an object name, a file name, a check list and a drop-down. The rows are filled from a
 * caller-owned TParametersValues, and they are written back into it only when the dialog is
 * accepted. ShowParametersDialog fixes the order of calls: options first, then values, then the
 * run, then DoUpdateValues. Both the run and the file chooser go through replaceable functions
 * held in function-local statics, so tests can answer them without blocking. The filter chosen in
 * the file chooser replaces the chosen name's extension.
 */
#include "dialogs/frm.parameters.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/application.dialogs.h"
#include "app/window.placement.h"
#include "dialogs/frm.modal.h"
#include "looks/dm.Images.h"
#include "looks/dm.LookAndFeel.h"

namespace {

// The installed dialog runner. It is empty until SetParametersDialogRunner installs one, and while
// empty ShowParametersDialog runs the dialog modally over its owner.
TParametersDialogRunner &Runner() {
  static TParametersDialogRunner runner;
  return runner;
}
// The installed file-name function. While it is empty, RunFileDialog falls back to ChooseFileName.
TParametersFileDialog &FileDialog() {
  static TParametersFileDialog dialog;
  return dialog;
}

// The order of these four filters must match the extensions table in ParametersFileNameForFilter,
// because the 1-based filter position indexes that table.
const char *const kFilter = "Text file (*.txt);;CSV file (*.csv);;SQL file (*.sql);;JSON file (*.json)";

// aFilterIndex is filled by whichever chooser runs. The caption is left empty, and aName serves as
// both the start folder and the file to preselect.
QString RunFileDialog(QWidget *aParent, bool aSave, const QString &aName, int &aFilterIndex) {
  if (FileDialog()) return FileDialog()(aParent, aSave, aName, aFilterIndex);
  return ChooseFileName(aParent, aSave, QString(), aName, QString::fromLatin1(kFilter), &aFilterIndex);
}

// Builds one borderless tool button for the check-list column. The object name is what lets tests
// find the button.
QToolButton *MakeButton(QWidget *aParent, const char *aName, int aImage, const QString &aHint) {
  auto *b = new QToolButton(aParent);
  b->setObjectName(QString::fromLatin1(aName));
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  // Without the image module the button simply has no icon.
  if (dmImages) b->setIcon(dmImages->imgForm16.Icon(aImage));
  b->setToolTip(aHint);
  return b;
}

}  // namespace

TParametersDialogRunner SetParametersDialogRunner(TParametersDialogRunner aRunner) {
  // std::exchange stores the new runner and hands back the old one, so a test can restore it
  // afterwards.
  return std::exchange(Runner(), std::move(aRunner));
}
TParametersFileDialog SetParametersFileDialog(TParametersFileDialog aDialog) {
  return std::exchange(FileDialog(), std::move(aDialog));
}

// Copies every caption and value into a fresh object. List and ComboBoxList stay pointers to the
// caller's containers and are not owned, and ComboBoxItemObject starts null.
std::unique_ptr<TParametersValues> TParametersValues::New(const QString &aObjectNameCaption,
                                                          const QString &aObjectName,
                                                          const QString &aFileNameCaption, const QString &aFileName,
                                                          const QString &aListCaption, QStringList *aList,
                                                          const QString &aComboBoxCaption,
                                                          const QString &aComboBoxItem,
                                                          TDataDefinitionList *aComboBoxList) {
  auto v = std::make_unique<TParametersValues>();
  v->ObjectNameCaption = aObjectNameCaption;
  v->Objectname = aObjectName;
  v->FileNameCaption = aFileNameCaption;
  v->Filename = aFileName;
  v->ListCaption = aListCaption;
  v->List = aList;
  v->ComboBoxCaption = aComboBoxCaption;
  v->ComboBoxItem = aComboBoxItem;
  v->ComboBoxList = aComboBoxList;
  return v;
}

// Replaces the last extension with the filter's own. Filter 2 turns "data.txt" into "data.csv",
// and filter 4 turns "archive.tar.gz" into "archive.tar.json". Filter 0, a number above 4, or an
// empty name returns the name unchanged.
QString ParametersFileNameForFilter(const QString &aFileName, int aFilterIndex) {
  static const char *const extensions[] = {".txt", ".csv", ".sql", ".json"};
  if (aFilterIndex < 1 || aFilterIndex > 4 || aFileName.isEmpty()) return aFileName;
  const QFileInfo info(aFileName);
  QString name = aFileName;
  const QString suffix = info.suffix();
  // A name starting with a dot, such as ".profile", keeps its whole text, and with filter 1 it
  // becomes ".profile.txt". A name without a suffix only gains the extension.
  if (!suffix.isEmpty() && !info.fileName().startsWith(QChar('.'))) name.chop(suffix.size() + 1);
  return name + QString::fromLatin1(extensions[aFilterIndex - 1]);
}

// Lays out the form rows, the check-list column with its buttons, and the Apply panel. The dialog
// starts with every row hidden.
TfrmParameters::TfrmParameters(QWidget *aParent) : QDialog(aParent) {
  setObjectName(QStringLiteral("frmParameters"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto *outer = new QVBoxLayout(this);
  lcSelection = new QWidget(this);
  lcSelection->setObjectName(QStringLiteral("lcSelection"));
  lcLayout = new QFormLayout(lcSelection);

  liObjectname = new QLabel(QStringLiteral("Tablename"), lcSelection);
  liObjectname->setObjectName(QStringLiteral("liObjectname"));
  edtObjectname = new QLineEdit(lcSelection);
  edtObjectname->setObjectName(QStringLiteral("edtObjectname"));
  lcLayout->addRow(liObjectname, edtObjectname);

  liFilename = new QLabel(QStringLiteral("Filename"), lcSelection);
  liFilename->setObjectName(QStringLiteral("liFilename"));
  edtFilename = new QLineEdit(lcSelection);
  edtFilename->setObjectName(QStringLiteral("edtFilename"));
  // The trailing icon inside the file field acts as the browse button.
  QAction *browse = edtFilename->addAction(dmImages ? dmImages->imgForm16.Icon(fiVendorLibrary) : QIcon(),
                                           QLineEdit::TrailingPosition);
  browse->setText(QStringLiteral("..."));
  connect(browse, &QAction::triggered, this, &TfrmParameters::edtFilenamePropertiesButtonClick);
  lcLayout->addRow(liFilename, edtFilename);

  miCheckListBox = new QWidget(lcSelection);
  miCheckListBox->setObjectName(QStringLiteral("miCheckListBox"));
  auto *group = new QHBoxLayout(miCheckListBox);
  group->setContentsMargins(0, 0, 0, 0);
  auto *listColumn = new QVBoxLayout;
  liCheckListBox = new QLabel(QStringLiteral("Select columns"), miCheckListBox);
  liCheckListBox->setObjectName(QStringLiteral("liCheckListBox"));
  edtCheckListBox = new QListWidget(miCheckListBox);
  edtCheckListBox->setObjectName(QStringLiteral("edtCheckListBox"));
  listColumn->addWidget(liCheckListBox);
  listColumn->addWidget(edtCheckListBox);
  group->addLayout(listColumn);
  auto *buttons = new QVBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  btnUp = MakeButton(miCheckListBox, "btnUp", fiUp, QString());
  btnDown = MakeButton(miCheckListBox, "btnDown", fiDown, QString());
  btnSelectAll = MakeButton(miCheckListBox, "btnSelectAll", fiSelectAll, QStringLiteral("Select all"));
  btnSelectInvert = MakeButton(miCheckListBox, "btnSelectInvert", fiSelectInvert, QStringLiteral("Invert selection"));
  btnSelectNone = MakeButton(miCheckListBox, "btnSelectNone", fiSelectNone, QStringLiteral("Select none"));
  // The buttons are stacked in this order above a stretch, so they sit at the top of the column.
  for (QToolButton *b : {btnUp, btnDown, btnSelectAll, btnSelectInvert, btnSelectNone}) buttons->addWidget(b);
  buttons->addStretch();
  group->addLayout(buttons);
  lcLayout->addRow(miCheckListBox);
  connect(btnUp, &QToolButton::clicked, this, &TfrmParameters::btnUpClick);
  connect(btnDown, &QToolButton::clicked, this, &TfrmParameters::btnDownClick);
  connect(btnSelectAll, &QToolButton::clicked, this, &TfrmParameters::btnSelectAllClick);
  connect(btnSelectInvert, &QToolButton::clicked, this, &TfrmParameters::btnSelectInvertClick);
  connect(btnSelectNone, &QToolButton::clicked, this, &TfrmParameters::btnSelectNoneClick);

  liComboBox = new QLabel(QStringLiteral("ComboBox"), lcSelection);
  liComboBox->setObjectName(QStringLiteral("liComboBox"));
  edtComboBox = new QComboBox(lcSelection);
  edtComboBox->setObjectName(QStringLiteral("edtComboBox"));
  lcLayout->addRow(liComboBox, edtComboBox);
  outer->addWidget(lcSelection);
  // The look-and-feel module is optional. Without it the layouts keep Qt's default spacing.
  if (dmLookAndFeel) {
    dmLookAndFeel->lnfLayoutCtrl_DefaultOffset.ApplyTo(lcLayout);
    for (QLabel *caption : {liObjectname, liFilename, liCheckListBox, liComboBox})
      dmLookAndFeel->lnfLayoutCtrl_DefaultOffset.ApplyCaption(caption);
    dmLookAndFeel->lnfLayoutCtrl_NoOffset.ApplyTo(buttons);
  }

  pnlSelection = new QWidget(this);
  pnlSelection->setObjectName(QStringLiteral("pnlSelection"));
  auto *panel = new QHBoxLayout(pnlSelection);
  panel->addStretch();
  // A push button, as only such a button answers Return from anywhere in the dialog.
  btnApply = new QPushButton(QStringLiteral("Apply"), pnlSelection);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->setDefault(true);
  panel->addWidget(btnApply);
  connect(btnApply, &QPushButton::clicked, this, &QDialog::accept);
  outer->addWidget(pnlSelection);
  // Hides all four rows until a caller chooses which ones to show.
  SetDisplayParameters(0);
}

// Only the four row bits change what is visible. dpExport and dpImport are read only by the browse
// button.
void TfrmParameters::SetDisplayParameters(TDisplayParameterOptions aOptions) {
  fDisplayParameters = aOptions;
  lcLayout->setRowVisible(edtObjectname, aOptions & DisplayOption(dpObjectName));
  lcLayout->setRowVisible(edtFilename, aOptions & DisplayOption(dpFileName));
  lcLayout->setRowVisible(miCheckListBox, aOptions & DisplayOption(dpCheckListBox));
  lcLayout->setRowVisible(edtComboBox, aOptions & DisplayOption(dpComboBox));
}

// Only rows switched on by the current options are filled, so SetDisplayParameters must come
// first. The pointer is kept for DoUpdateValues, and null leaves the widgets as they are.
void TfrmParameters::SetParameterValues(TParametersValues *aValues) {
  fParameterValues = aValues;
  if (!aValues) return;
  if (fDisplayParameters & DisplayOption(dpObjectName)) {
    edtObjectname->setText(aValues->Objectname);
    liObjectname->setText(aValues->ObjectNameCaption);
  }
  if (fDisplayParameters & DisplayOption(dpFileName)) {
    edtFilename->setText(aValues->Filename);
    liFilename->setText(aValues->FileNameCaption);
  }
  if (fDisplayParameters & DisplayOption(dpCheckListBox)) {
    edtCheckListBox->clear();
    if (aValues->List) {
      for (const QString &name : *aValues->List) {
        // Every name starts unticked, whatever the caller's list held before.
        auto *item = new QListWidgetItem(name, edtCheckListBox);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
      }
    }
    liCheckListBox->setText(aValues->ListCaption);
  }
  if (fDisplayParameters & DisplayOption(dpComboBox)) {
    liComboBox->setText(aValues->ComboBoxCaption);
    edtComboBox->clear();
    int selected = -1;
    if (aValues->ComboBoxList) {
      for (const auto &[name, object] : *aValues->ComboBoxList) {
        // The first entry whose name equals ComboBoxItem becomes current. With no match, index -1
        // leaves the drop-down with no current item.
        if (selected < 0 && name == aValues->ComboBoxItem) selected = edtComboBox->count();
        // The definition pointer travels as a void pointer in the item data, and DoUpdateValues
        // casts it back.
        edtComboBox->addItem(name, QVariant::fromValue(static_cast<void *>(object)));
      }
    }
    edtComboBox->setCurrentIndex(selected);
  }
}

// Writes the widgets back into the values given to SetParameterValues, again only for the rows
// that are switched on.
void TfrmParameters::DoUpdateValues() {
  TParametersValues *v = fParameterValues;
  if (!v) return;
  if (fDisplayParameters & DisplayOption(dpObjectName)) v->Objectname = edtObjectname->text();
  if (fDisplayParameters & DisplayOption(dpFileName)) v->Filename = edtFilename->text();
  if ((fDisplayParameters & DisplayOption(dpCheckListBox)) && v->List) {
    // The caller's list is replaced by the ticked names only, in their current order in the list,
    // including any moves made with Up and Down.
    v->List->clear();
    for (int i = 0; i < edtCheckListBox->count(); ++i)
      if (edtCheckListBox->item(i)->checkState() == Qt::Checked) v->List->append(edtCheckListBox->item(i)->text());
  }
  if (fDisplayParameters & DisplayOption(dpComboBox)) {
    // Cleared first, so a drop-down with nothing chosen leaves an empty name and a null object.
    v->ComboBoxItem.clear();
    v->ComboBoxItemObject = nullptr;
    const int index = edtComboBox->currentIndex();
    if (index >= 0) {
      v->ComboBoxItem = edtComboBox->itemText(index);
      v->ComboBoxItemObject =
          static_cast<TSQLTaskDataTransporterDataDefinition *>(edtComboBox->itemData(index).value<void *>());
    }
  }
}

// Moves the current item by aDelta rows, but only while it is also selected. A move past either
// end is ignored.
void TfrmParameters::MoveSelected(int aDelta) {
  const int from = edtCheckListBox->currentRow();
  if (from < 0 || !edtCheckListBox->currentItem() || !edtCheckListBox->currentItem()->isSelected()) return;
  const int to = from + aDelta;
  if (to < 0 || to >= edtCheckListBox->count()) return;
  // After takeItem the count drops by one, yet "to" is still a valid insert position. From row 0
  // down, to is 1, and the taken item lands after the former row 1.
  QListWidgetItem *item = edtCheckListBox->takeItem(from);
  edtCheckListBox->insertItem(to, item);
  // Making the moved row current keeps it selected, so repeated clicks keep moving the same item.
  edtCheckListBox->setCurrentRow(to);
}

void TfrmParameters::btnUpClick() { MoveSelected(-1); }
void TfrmParameters::btnDownClick() { MoveSelected(1); }

void TfrmParameters::btnSelectAllClick() {
  for (int i = 0; i < edtCheckListBox->count(); ++i) edtCheckListBox->item(i)->setCheckState(Qt::Checked);
}
void TfrmParameters::btnSelectNoneClick() {
  for (int i = 0; i < edtCheckListBox->count(); ++i) edtCheckListBox->item(i)->setCheckState(Qt::Unchecked);
}
void TfrmParameters::btnSelectInvertClick() {
  for (int i = 0; i < edtCheckListBox->count(); ++i) {
    QListWidgetItem *item = edtCheckListBox->item(i);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

// With dpExport the browse button offers a save chooser, otherwise with dpImport an open chooser.
// If neither option is set, it does nothing. Export wins when both are set.
void TfrmParameters::edtFilenamePropertiesButtonClick() {
  bool save;
  if (fDisplayParameters & DisplayOption(dpExport))
    save = true;
  else if (fDisplayParameters & DisplayOption(dpImport))
    save = false;
  else
    return;
  // Starts at 0, so if the chooser leaves it unset, ParametersFileNameForFilter keeps the chosen
  // name as it is.
  int filter = 0;
  const QString chosen = RunFileDialog(this, save, edtFilename->text(), filter);
  // A cancelled chooser leaves the field unchanged.
  if (chosen.isEmpty()) return;
  edtFilename->setText(ParametersFileNameForFilter(chosen, filter));
}

// A transfer without a file would read every row only to fail at the end: the dialog
// stays open until the file is named.
void TfrmParameters::accept() {
  // A name of blanks only counts as empty.
  if ((fDisplayParameters & DisplayOption(dpFileName)) && edtFilename->text().trimmed().isEmpty()) {
    // The message quotes the row's current caption, which SetParameterValues may have replaced.
    ShowInformation(QStringLiteral("Please enter a file name for \"%1\"").arg(liFilename->text()));
    edtFilename->setFocus();
    return;
  }
  QDialog::accept();
}

// The hidden and shown rows change the needed size, so the form and then the dialog are fitted
// before they appear.
void TfrmParameters::showEvent(QShowEvent *aEvent) {
  lcSelection->adjustSize();
  adjustSize();
  QDialog::showEvent(aEvent);
}

// The dialog has no parent and lives only for this call. aValues is filled only when the result is
// Accepted.
bool ShowParametersDialog(const QString &aCaption, TDisplayParameterOptions aOptions, TParametersValues *aValues) {
  TfrmParameters dialog;
  dialog.setWindowTitle(aCaption);
  dialog.SetDisplayParameters(aOptions);
  dialog.SetParameterValues(aValues);
  // An installed runner decides the result. Otherwise the dialog runs modally over its owner.
  const int result = Runner() ? Runner()(dialog) : ExecOverOwner(dialog);
  if (result != QDialog::Accepted) return false;
  dialog.DoUpdateValues();
  return true;
}
