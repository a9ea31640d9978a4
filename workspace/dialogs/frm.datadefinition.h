#pragma once
// The dialog in which the user creates, edits, deletes and saves the named data
// definitions. It edits the store's own definition objects in place; only "Save"
// writes the file.
#include <QDialog>

#include <vector>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QToolButton;
class QWidget;
class TDataDefinitionSettings;
class TSQLTaskDataTransporterDataDefinition;

class TfrmDataDefinition : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmDataDefinition(QWidget *aOwner = nullptr);
  // Works on another store than the program's (tests).
  TfrmDataDefinition(TDataDefinitionSettings &aStore, QWidget *aOwner);

  // Every field into its editor, then the editors are enabled.
  void Bind(const TSQLTaskDataTransporterDataDefinition &aDataDefinition);
  // Every editor back into the definition, then the editors are disabled. A combo
  // without a selection keeps the field's value; an empty one-character editor gives
  // character code 0.
  void Unbind(TSQLTaskDataTransporterDataDefinition &aDataDefinition);
  void NewDefinition();

  void btnDataDefinitionNewClick() { NewDefinition(); }
  void btnDataDefinitionSaveClick();
  void btnDataDefinitionDeleteClick();
  void btnDataDefinitionClearClick();
  void edtDataDefinitionNamePropertiesChange();
  void edtRecordFormatListPropertiesChange();

  // The definition of the selected name, or null.
  TSQLTaskDataTransporterDataDefinition *SelectedDefinition() const;

  QWidget *pnlToolBar;
  QComboBox *edtDataDefinitionName;
  QToolButton *btnDataDefinitionNew;
  QToolButton *btnDataDefinitionClear;
  QToolButton *btnDataDefinitionDelete;
  QToolButton *btnDataDefinitionSave;
  QWidget *lcDataLayout;
  QGroupBox *grpFormatSettings;
  QComboBox *edtRecordFormatList;
  QComboBox *edtSeparatorList;
  QComboBox *edtDelimiterList;
  QComboBox *edtEndOfLineList;
  QComboBox *edtEncodingList;
  QLineEdit *edtCurrencyString;
  QComboBox *edtCurrencyFormat;
  QLineEdit *edtCurrencyDecimals;
  QLineEdit *edtDateFormat;
  QLineEdit *edtDateSeparator;
  QLineEdit *edtTimeFormat;
  QLineEdit *edtTimeSeparator;
  QLineEdit *edtTimeAMString;
  QLineEdit *edtTimePMString;
  QLineEdit *edtThousandSeparator;
  QLineEdit *edtDecimalSeparator;

 private:
  void CreateControls();
  void CreateToolBar();         // pnlToolBar: the definition list and its buttons
  void CreateLayoutControls();  // lcDataLayout: the record layout and format settings
  void FormShow();
  void SetEditorsEnabled(bool aEnabled);
  void EmptyEditors();
  std::vector<QWidget *> Editors() const;

  TDataDefinitionSettings &fStore;
};
