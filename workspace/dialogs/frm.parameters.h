#pragma once
// One general modal input dialog whose parts are switched on by display options: an
// object name, a file name with a save or open button, a check list of names with
// ordering and selection buttons, and a drop-down list.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "records/app.settings.datadefinitions.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

enum TDisplayParameter : std::uint8_t { dpObjectName, dpFileName, dpCheckListBox, dpComboBox, dpExport, dpImport };
using TDisplayParameterOptions = std::uint32_t;  // bit set of TDisplayParameter
constexpr TDisplayParameterOptions DisplayOption(TDisplayParameter p) { return TDisplayParameterOptions(1) << p; }

// The caller's values: read when the dialog is shown, written back on OK.
class TParametersValues {
 public:
  static std::unique_ptr<TParametersValues> New(const QString &aObjectNameCaption, const QString &aObjectName,
                                                const QString &aFileNameCaption, const QString &aFileName,
                                                const QString &aListCaption, QStringList *aList,
                                                const QString &aComboBoxCaption, const QString &aComboBoxItem,
                                                TDataDefinitionList *aComboBoxList);
  QString Objectname;
  QString Filename;
  QStringList *List = nullptr;  // the caller's; on OK the ticked names
  QString ComboBoxItem;
  TDataDefinitionList *ComboBoxList = nullptr;  // the caller's
  TSQLTaskDataTransporterDataDefinition *ComboBoxItemObject = nullptr;
  QString ObjectNameCaption, FileNameCaption, ListCaption, ComboBoxCaption;
};

class TfrmParameters : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmParameters(QWidget *aParent = nullptr);

  void SetDisplayParameters(TDisplayParameterOptions aOptions);
  void SetParameterValues(TParametersValues *aValues);
  void DoUpdateValues();

  // The check-list buttons.
  void btnUpClick();
  void btnDownClick();
  void btnSelectAllClick();
  void btnSelectInvertClick();
  void btnSelectNoneClick();
  // Button 0 of the file field: save or open dialog by the options.
  void edtFilenamePropertiesButtonClick();
  // Apply, also by Return: refused, with a message, while the file field is shown and empty.
  void accept() override;

  QWidget *lcSelection;
  QFormLayout *lcLayout;
  QLabel *liObjectname;
  QLineEdit *edtObjectname;
  QLabel *liFilename;
  QLineEdit *edtFilename;
  QWidget *miCheckListBox;
  QLabel *liCheckListBox;
  QListWidget *edtCheckListBox;
  QToolButton *btnUp, *btnDown, *btnSelectAll, *btnSelectInvert, *btnSelectNone;
  QLabel *liComboBox;
  QComboBox *edtComboBox;
  QWidget *pnlSelection;
  QPushButton *btnApply;

 protected:
  void showEvent(QShowEvent *aEvent) override;

 private:
  void MoveSelected(int aDelta);
  TParametersValues *fParameterValues = nullptr;
  TDisplayParameterOptions fDisplayParameters = 0;
};

// The file name with the extension of the chosen filter (1 ".txt", 2 ".csv",
// 3 ".sql", 4 ".json") in place of its own last one.
QString ParametersFileNameForFilter(const QString &aFileName, int aFilterIndex);

// Shows a configured dialog and returns its result (QDialog::Accepted or Rejected).
// The default runs it modally; tests install their own.
using TParametersDialogRunner = std::function<int(TfrmParameters &)>;
TParametersDialogRunner SetParametersDialogRunner(TParametersDialogRunner aRunner);
// Asks for a file name: (dialog, save?, current name, out filter index 1-based);
// empty when cancelled.
using TParametersFileDialog = std::function<QString(QWidget *, bool, const QString &, int &)>;
TParametersFileDialog SetParametersFileDialog(TParametersFileDialog aDialog);

// Creates, configures and shows the dialog; on OK the answers go into aValues.
bool ShowParametersDialog(const QString &aCaption, TDisplayParameterOptions aOptions, TParametersValues *aValues);
