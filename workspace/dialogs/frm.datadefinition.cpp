/*
 * Shows the store's named data definitions in a name combo and edits the selected one through
 * sixteen editors: record format, separator, delimiter, end of line, encoding and a group of
 * format settings. Selecting a name runs Bind, which copies the definition into the editors and
 * enables them. Unbind copies the editors back and disables them; it runs on Save and on Clear.
 * Each combo line carries the address of the store's definition object as its data, so edits go
 * straight into the store's objects, while only Save writes the store out. The name combo's
 * signals are blocked wherever it is cleared or deselected, so no Bind runs on those changes.
 */
#include "dialogs/frm.datadefinition.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/application.dialogs.h"
#include "binding/control.binder.h"
#include "dialogs/frm.inputquery.h"
#include "looks/dm.Images.h"
#include "records/app.settings.datadefinitions.h"

namespace {

using RF = TSQLTaskDataTransporterDataDefinitionRecordFormat;

// A one-character field shows as a one-character text; code 0 is an empty editor.
QString CharText(QChar aChar) { return aChar.isNull() ? QString() : QString(aChar); }
// Only the first character of the text counts; an empty text gives character code 0.
QChar TextChar(const QString &aText) { return aText.isEmpty() ? QChar() : aText.at(0); }

// findData returns -1 for a value that is not among the items, which leaves the combo with no
// selection; Unbind then keeps the field's old value.
void SelectValue(QComboBox *aCombo, int aValue) { aCombo->setCurrentIndex(aCombo->findData(aValue)); }

// The selected item's value; without a selection the field keeps what it holds.
template <typename T>
void TakeValue(const QComboBox *aCombo, T &aField) {
  if (aCombo->currentIndex() < 0) return;
  // The item data is the int value given to BindControl, cast straight to the field's enum or
  // integer type.
  aField = static_cast<T>(aCombo->currentData().toInt());
}

void TakeValue(const QComboBox *aCombo, QChar &aField) {
  if (aCombo->currentIndex() < 0) return;
  // Separator and delimiter items carry character codes, so 59 becomes ';' and 0 (delimiter None)
  // becomes the null character.
  aField = QChar(char16_t(aCombo->currentData().toInt()));
}

}  // namespace

// Delegates to the other constructor with the program's store, DataDefinitions.
TfrmDataDefinition::TfrmDataDefinition(QWidget *aOwner) : TfrmDataDefinition(DataDefinitions, aOwner) {}

TfrmDataDefinition::TfrmDataDefinition(TDataDefinitionSettings &aStore, QWidget *aOwner)
    : QDialog(aOwner), fStore(aStore) {
  setObjectName(QStringLiteral("frmDataDefinition"));
  setWindowTitle(QStringLiteral("Data definition"));
  // A dialog border: no minimise or maximise buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The controls must exist before FormShow binds the combos and loads the names.
  CreateControls();
  FormShow();
}

void TfrmDataDefinition::CreateControls() {
  auto *main = new QVBoxLayout(this);
  main->setSizeConstraint(QLayout::SetFixedSize);  // sized to its layout
  CreateToolBar();
  main->addWidget(pnlToolBar);
  CreateLayoutControls();
  main->addWidget(lcDataLayout);

  // The signals are connected before FormShow runs, which is why FormShow and EmptyEditors block
  // the combos whose handlers would otherwise react to their resets.
  connect(btnDataDefinitionNew, &QToolButton::clicked, this, [this] { btnDataDefinitionNewClick(); });
  connect(btnDataDefinitionClear, &QToolButton::clicked, this, [this] { btnDataDefinitionClearClick(); });
  connect(btnDataDefinitionDelete, &QToolButton::clicked, this, [this] { btnDataDefinitionDeleteClick(); });
  connect(btnDataDefinitionSave, &QToolButton::clicked, this, [this] { btnDataDefinitionSaveClick(); });
  connect(edtDataDefinitionName, &QComboBox::currentIndexChanged, this,
          [this] { edtDataDefinitionNamePropertiesChange(); });
  connect(edtRecordFormatList, &QComboBox::currentIndexChanged, this,
          [this] { edtRecordFormatListPropertiesChange(); });
}

void TfrmDataDefinition::CreateToolBar() {
  pnlToolBar = new QWidget(this);
  pnlToolBar->setObjectName(QStringLiteral("pnlToolBar"));
  auto *bar = new QHBoxLayout(pnlToolBar);
  bar->setContentsMargins(0, 0, 0, 0);
  bar->addWidget(new QLabel(QStringLiteral("Select data definition"), pnlToolBar));
  edtDataDefinitionName = new QComboBox(pnlToolBar);
  edtDataDefinitionName->setObjectName(QStringLiteral("edtDataDefinitionName"));
  edtDataDefinitionName->setEditable(false);  // the text is always one of the lines
  edtDataDefinitionName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  edtDataDefinitionName->setMinimumContentsLength(20);
  bar->addWidget(edtDataDefinitionName, 1);
  // Each tool button shows only its icon; the caption serves as its text and its tool tip.
  auto button = [this, bar](const char *aName, const QString &aCaption, QIcon aIcon) {
    auto *b = new QToolButton(pnlToolBar);
    b->setObjectName(QLatin1String(aName));
    b->setText(aCaption);
    b->setToolTip(aCaption);
    b->setIcon(aIcon);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
  };
  QStyle *s = style();
  // Icons come from dmImages when it exists, and otherwise from the current style's standard
  // icons.
  btnDataDefinitionNew = button("btnDataDefinitionNew", QStringLiteral("New"),
                                dmImages ? dmImages->imgToolbarQueryEditor.Icon(qiQueryNew)
                                         : s->standardIcon(QStyle::SP_FileIcon));
  btnDataDefinitionClear = button("btnDataDefinitionClear", QStringLiteral("Clear"),
                                  dmImages ? dmImages->imgForm16.Icon(fiClear)
                                           : s->standardIcon(QStyle::SP_DialogResetButton));
  btnDataDefinitionDelete = button("btnDataDefinitionDelete", QStringLiteral("Delete"),
                                   dmImages ? dmImages->imgForm16.Icon(fiClose)
                                            : s->standardIcon(QStyle::SP_TrashIcon));
  btnDataDefinitionSave = button("btnDataDefinitionSave", QStringLiteral("Save"),
                                 dmImages ? dmImages->imgToolbarQueryEditor.Icon(qiQuerySave)
                                          : s->standardIcon(QStyle::SP_DialogSaveButton));
}

void TfrmDataDefinition::CreateLayoutControls() {
  lcDataLayout = new QWidget(this);
  lcDataLayout->setObjectName(QStringLiteral("lcDataLayout"));
  auto *form = new QFormLayout(lcDataLayout);
  form->setContentsMargins(0, 0, 0, 0);
  auto combo = [](QWidget *aParent, const char *aName) {
    auto *c = new QComboBox(aParent);
    c->setObjectName(QLatin1String(aName));
    return c;
  };
  // A positive aMaxLength limits the text and narrows the editor to the width of "MMM" plus 12
  // pixels; the one-character editors pass 1.
  auto text = [](QWidget *aParent, const char *aName, int aMaxLength = 0) {
    auto *e = new QLineEdit(aParent);
    e->setObjectName(QLatin1String(aName));
    if (aMaxLength > 0) {
      e->setMaxLength(aMaxLength);
      e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("MMM")) + 12);
    }
    return e;
  };
  edtRecordFormatList = combo(lcDataLayout, "edtRecordFormatList");
  edtSeparatorList = combo(lcDataLayout, "edtSeparatorList");
  edtDelimiterList = combo(lcDataLayout, "edtDelimiterList");
  edtEndOfLineList = combo(lcDataLayout, "edtEndOfLineList");
  edtEncodingList = combo(lcDataLayout, "edtEncodingList");
  form->addRow(QStringLiteral("Record format"), edtRecordFormatList);
  form->addRow(QStringLiteral("Separator"), edtSeparatorList);
  form->addRow(QStringLiteral("Delimiter"), edtDelimiterList);
  form->addRow(QStringLiteral("End of line"), edtEndOfLineList);
  form->addRow(QStringLiteral("Encoding"), edtEncodingList);

  grpFormatSettings = new QGroupBox(QStringLiteral("Format settings"), lcDataLayout);
  grpFormatSettings->setObjectName(QStringLiteral("grpFormatSettings"));
  auto *group = new QFormLayout(grpFormatSettings);
  QWidget *g = grpFormatSettings;
  edtCurrencyString = text(g, "edtCurrencyString");
  edtCurrencyFormat = combo(g, "edtCurrencyFormat");
  edtCurrencyDecimals = text(g, "edtCurrencyDecimals", 1);
  // The pattern allows zero or one digit, so the decimals range from 0 to 9 and the editor may be
  // left empty.
  edtCurrencyDecimals->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]?")), edtCurrencyDecimals));
  edtDateFormat = text(g, "edtDateFormat");
  edtDateSeparator = text(g, "edtDateSeparator", 1);
  edtTimeFormat = text(g, "edtTimeFormat");
  edtTimeSeparator = text(g, "edtTimeSeparator", 1);
  edtTimeAMString = text(g, "edtTimeAMString");
  edtTimePMString = text(g, "edtTimePMString");
  edtThousandSeparator = text(g, "edtThousandSeparator", 1);
  edtDecimalSeparator = text(g, "edtDecimalSeparator", 1);
  group->addRow(QStringLiteral("Currency string"), edtCurrencyString);
  group->addRow(QStringLiteral("Currency format"), edtCurrencyFormat);
  group->addRow(QStringLiteral("Currency decimals"), edtCurrencyDecimals);
  group->addRow(QStringLiteral("Date format"), edtDateFormat);
  group->addRow(QStringLiteral("Date separator"), edtDateSeparator);
  group->addRow(QStringLiteral("Time format"), edtTimeFormat);
  group->addRow(QStringLiteral("Time separator"), edtTimeSeparator);
  group->addRow(QStringLiteral("Time AM string"), edtTimeAMString);
  group->addRow(QStringLiteral("Time PM string"), edtTimePMString);
  group->addRow(QStringLiteral("Thousand separator"), edtThousandSeparator);
  group->addRow(QStringLiteral("Decimal separator"), edtDecimalSeparator);
  // The group spans both columns of the outer form as a single row.
  form->addRow(grpFormatSettings);
}

void TfrmDataDefinition::FormShow() {
  using B = TzyqDevXHelperBinder;
  // Each combo gets its captions with the values kept as item data, in the same order; SelectValue
  // and TakeValue work on those values.
  B::BindControl(edtRecordFormatList,
                 {QStringLiteral("Fixed length"), QStringLiteral("Double quoted comma separated"),
                  QStringLiteral("Double quoted semicolon separated"), QStringLiteral("Double quoted tab separated"),
                  QStringLiteral("Custom")},
                 {0, 1, 2, 3, 4});
  // Separator and delimiter values are character codes: 59 ';', 44 ',', 9 tab, 124 '|', 34 double
  // quote, 39 apostrophe, and 0 for None.
  B::BindControl(edtSeparatorList,
                 {QStringLiteral("Semicolon"), QStringLiteral("Comma"), QStringLiteral("Tab"), QStringLiteral("Pipe")},
                 {59, 44, 9, 124});
  B::BindControl(edtDelimiterList,
                 {QStringLiteral("Double quote"), QStringLiteral("Single quotes"), QStringLiteral("None")}, {34, 39, 0});
  B::BindControl(edtEndOfLineList, {QStringLiteral("CRLF"), QStringLiteral("CR"), QStringLiteral("LF")}, {0, 1, 2});
  B::BindControl(edtEncodingList, {QStringLiteral("UTF8"), QStringLiteral("ANSI")}, {0, 2});
  B::BindControl(edtCurrencyFormat,
                 {QStringLiteral("$0.00"), QStringLiteral("0.00$"), QStringLiteral("$ 0.00"), QStringLiteral("0.00 $")},
                 {0, 1, 2, 3});
  // The editors start empty and end up disabled until a name is selected.
  EmptyEditors();
  {
    const QSignalBlocker quiet(edtDataDefinitionName);
    edtDataDefinitionName->clear();
    TDataDefinitionList list;
    fStore.DataDefinitionGetList(list);
    for (const auto &[name, definition] : list)
      edtDataDefinitionName->addItem(name, QVariant::fromValue(quintptr(definition)));
    // No line is current at first, so nothing is bound until the user picks a name.
    edtDataDefinitionName->setCurrentIndex(-1);
  }
  SetEditorsEnabled(false);
}

std::vector<QWidget *> TfrmDataDefinition::Editors() const {
  // SetEditorsEnabled and EmptyEditors both walk this list, so a new editor must be added here
  // too.
  return {edtRecordFormatList, edtSeparatorList,  edtDelimiterList, edtEndOfLineList,     edtEncodingList,
          edtCurrencyString,   edtCurrencyFormat, edtCurrencyDecimals, edtDateFormat,     edtDateSeparator,
          edtTimeFormat,       edtTimeSeparator,  edtTimeAMString,  edtTimePMString,      edtThousandSeparator,
          edtDecimalSeparator};
}

void TfrmDataDefinition::SetEditorsEnabled(bool aEnabled) {
  for (QWidget *editor : Editors()) editor->setEnabled(aEnabled);
}

void TfrmDataDefinition::EmptyEditors() {
  // Resetting the record format would otherwise run its handler, which presets the separator and
  // the delimiter that are being emptied.
  const QSignalBlocker quiet(edtRecordFormatList);
  for (QWidget *editor : Editors()) {
    if (auto *c = qobject_cast<QComboBox *>(editor)) c->setCurrentIndex(-1);
    else if (auto *e = qobject_cast<QLineEdit *>(editor)) e->clear();
  }
}

TSQLTaskDataTransporterDataDefinition *TfrmDataDefinition::SelectedDefinition() const {
  if (edtDataDefinitionName->currentIndex() < 0) return nullptr;
  return reinterpret_cast<TSQLTaskDataTransporterDataDefinition *>(
      edtDataDefinitionName->currentData().value<quintptr>());
}

void TfrmDataDefinition::Bind(const TSQLTaskDataTransporterDataDefinition &aDataDefinition) {
  const TFormatSettings &f = aDataDefinition.FormatSettings;
  // The record format goes first: choosing one presets the separator and the delimiter,
  // which the definition's own values then replace.
  SelectValue(edtRecordFormatList, int(aDataDefinition.RecordFormat));
  // The character fields are looked up by their codes, which match the values bound in FormShow.
  SelectValue(edtSeparatorList, aDataDefinition.Separator.unicode());
  SelectValue(edtDelimiterList, aDataDefinition.Delimiter.unicode());
  SelectValue(edtEndOfLineList, int(aDataDefinition.EndOfLine));
  SelectValue(edtEncodingList, int(aDataDefinition.Encoding));
  edtCurrencyString->setText(f.CurrencyString);
  SelectValue(edtCurrencyFormat, f.CurrencyFormat);
  // The editor holds one digit, so only the last digit shows: a value of 12 decimals shows as "2".
  edtCurrencyDecimals->setText(QString::number(f.CurrencyDecimals % 10));
  edtDateFormat->setText(f.ShortDateFormat);
  edtDateSeparator->setText(CharText(f.DateSeparator));
  edtTimeFormat->setText(f.ShortTimeFormat);
  edtTimeSeparator->setText(CharText(f.TimeSeparator));
  edtTimeAMString->setText(f.TimeAMString);
  edtTimePMString->setText(f.TimePMString);
  edtThousandSeparator->setText(CharText(f.ThousandSeparator));
  edtDecimalSeparator->setText(CharText(f.DecimalSeparator));
  // Enabling the editors marks the definition as open for editing; Unbind disables them again.
  SetEditorsEnabled(true);
}

void TfrmDataDefinition::Unbind(TSQLTaskDataTransporterDataDefinition &aDataDefinition) {
  TFormatSettings &f = aDataDefinition.FormatSettings;
  TakeValue(edtRecordFormatList, aDataDefinition.RecordFormat);
  TakeValue(edtSeparatorList, aDataDefinition.Separator);
  TakeValue(edtDelimiterList, aDataDefinition.Delimiter);
  TakeValue(edtEndOfLineList, aDataDefinition.EndOfLine);
  TakeValue(edtEncodingList, aDataDefinition.Encoding);
  f.CurrencyString = edtCurrencyString->text();
  TakeValue(edtCurrencyFormat, f.CurrencyFormat);
  // An emptied digit editor keeps the number of decimals there was.
  if (!edtCurrencyDecimals->text().isEmpty()) f.CurrencyDecimals = std::uint8_t(edtCurrencyDecimals->text().toInt());
  f.ShortDateFormat = edtDateFormat->text();
  f.DateSeparator = TextChar(edtDateSeparator->text());
  f.ShortTimeFormat = edtTimeFormat->text();
  f.TimeSeparator = TextChar(edtTimeSeparator->text());
  f.TimeAMString = edtTimeAMString->text();
  f.TimePMString = edtTimePMString->text();
  f.ThousandSeparator = TextChar(edtThousandSeparator->text());
  f.DecimalSeparator = TextChar(edtDecimalSeparator->text());
  SetEditorsEnabled(false);
}

void TfrmDataDefinition::NewDefinition() {
  QString name;
  // When InputQuery returns false (cancel), the method ends here and nothing changes.
  if (!InputQuery(this, QStringLiteral("New data definition"), QStringLiteral("Name"), name)) return;
  // A name the store already has is refused, so the store never gets a second definition with that
  // name from here.
  if (fStore.DataDefinitionExists(name)) {
    ShowInformation(QStringLiteral("Data definition \"%1\" already exists").arg(name));
    return;
  }
  auto definition = std::make_unique<TSQLTaskDataTransporterDataDefinition>();
  definition->DefinitionName = name;
  TSQLTaskDataTransporterDataDefinition *added = definition.get();
  // The store takes ownership, and added still points at the object that the combo line will
  // carry.
  fStore.DataDefinitionAdd(std::move(definition));
  // The lookup matches the exact, case-sensitive text, which is the spelling the new line would
  // show.
  int line = edtDataDefinitionName->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (line < 0) {
    edtDataDefinitionName->addItem(name, QVariant::fromValue(quintptr(added)));
    line = edtDataDefinitionName->count() - 1;
  } else {
    // A line left over for the same name must not point at a definition that is gone.
    edtDataDefinitionName->setItemData(line, QVariant::fromValue(quintptr(added)));
  }
  // When the current line changes, the name combo's signal already binds the definition; the
  // explicit Bind below covers the case where the line was already current and no signal fires.
  edtDataDefinitionName->setCurrentIndex(line);
  Bind(*added);
}

void TfrmDataDefinition::btnDataDefinitionSaveClick() {
  if (QWidget *focused = focusWidget()) focused->clearFocus();
  TSQLTaskDataTransporterDataDefinition *definition = SelectedDefinition();
  // Without a selected name only the store is saved; with one, its editors are first written back
  // and disabled.
  if (definition) Unbind(*definition);
  try {
    fStore.Save();
  } catch (const std::exception &e) {
    // The exception text is read as UTF-8.
    ShowError(QString::fromUtf8(e.what()));
    // Nothing was saved: the definition stays open for another try.
    if (definition) SetEditorsEnabled(true);
  }
}

void TfrmDataDefinition::btnDataDefinitionClearClick() {
  TSQLTaskDataTransporterDataDefinition *definition = SelectedDefinition();
  // With no name selected there is nothing to write back.
  if (!definition) return;
  // The edits are kept in the definition, not discarded, and the disabled editors go on showing
  // them.
  Unbind(*definition);
  const QSignalBlocker quiet(edtDataDefinitionName);
  // The signals are blocked so the deselection runs no Bind.
  edtDataDefinitionName->setCurrentIndex(-1);
}

void TfrmDataDefinition::btnDataDefinitionDeleteClick() {
  const int line = edtDataDefinitionName->currentIndex();
  if (line < 0) return;  // nothing selected: nothing to delete
  const QString name = edtDataDefinitionName->currentText();
  if (!ShowConfirmation(QStringLiteral("Delete data definition \"%1\"").arg(name))) return;
  // The store deletes by name, and the line, which holds the object's address, is removed just
  // after.
  fStore.DataDefinitionDelete(name);
  {
    // Removing the current line would select (and bind) its neighbour.
    const QSignalBlocker quiet(edtDataDefinitionName);
    edtDataDefinitionName->removeItem(line);
    edtDataDefinitionName->setCurrentIndex(-1);
  }
  // The editors still show the deleted definition, so they are emptied and disabled as at start.
  EmptyEditors();
  SetEditorsEnabled(false);
}

void TfrmDataDefinition::edtDataDefinitionNamePropertiesChange() {
  // A change to no selection (-1) binds nothing, so the editors keep their state.
  if (TSQLTaskDataTransporterDataDefinition *definition = SelectedDefinition()) Bind(*definition);
}

void TfrmDataDefinition::edtRecordFormatListPropertiesChange() {
  int separator = 0;
  // Only the three double-quoted formats preset anything; every other format leaves the separator
  // and the delimiter as they are.
  switch (RF(edtRecordFormatList->currentData().toInt())) {
    case RF::ddrfCommaDoubleQuote: separator = ','; break;
    case RF::ddrfSemicolonDoubleQuote: separator = ';'; break;
    case RF::ddrfTabDoubleQuote: separator = '\t'; break;
    default: return;
  }
  // With no record format selected, the preset is skipped as well.
  if (edtRecordFormatList->currentIndex() < 0) return;
  // Example: for ddrfTabDoubleQuote, the separator line with value 9 (Tab) and the delimiter line
  // with value 34 (Double quote) become current.
  SelectValue(edtSeparatorList, separator);
  SelectValue(edtDelimiterList, '"');
}
