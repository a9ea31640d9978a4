/*
 * Wraps the shared parameters dialog in four Ask overloads. Each overload packs its captions and
 * current values into a TParametersValues and shows ShowParametersDialog with a set of display
 * options. Answers are copied back to the caller only when the dialog returns true. The last
 * overload forwards to the third with no object name and a fixed data-definition caption.
 * SQLTasksDialogs is the instance the header declares extern.
 */
#include "dialogs/SQL.Tasks.dialogs.h"

#include "dialogs/frm.parameters.h"
#include "records/app.settings.datadefinitions.h"

TSQLTasksDialogs SQLTasksDialogs;

bool TSQLTasksDialogs::Ask(const QString &aFormCaption, const QString &aObjectCaption, QString &aObjectName) {
  auto values = TParametersValues::New(aObjectCaption, aObjectName, QString(), QString(), QString(), nullptr,
                                       QString(), QString(), nullptr);
  // dpObjectName alone shows only the name field; aObjectName is written after the check, so a
  // cancel leaves it as it was.
  if (!ShowParametersDialog(aFormCaption, DisplayOption(dpObjectName), values.get())) return false;
  aObjectName = values->Objectname;
  return true;
}

bool TSQLTasksDialogs::Ask(const QString &aFormCaption, const QString &aObjectCaption, const QString &aListCaption,
                           QString &aObjectName, QStringList &aColumnList) {
  // The dialog writes into a copy, so a cancel leaves the caller's list whole.
  QStringList columns = aColumnList;
  auto values = TParametersValues::New(aObjectCaption, aObjectName, QString(), QString(), aListCaption, &columns,
                                       QString(), QString(), nullptr);
  // The two flags are OR-ed, so one dialog shows both the name field and the tickable column list
  // built from the copy.
  if (!ShowParametersDialog(aFormCaption, DisplayOption(dpObjectName) | DisplayOption(dpCheckListBox),
                            values.get()))
    return false;
  aObjectName = values->Objectname;
  aColumnList = columns;
  return true;
}

bool TSQLTasksDialogs::Ask(const QString &aFormCaption, const QString &aObjectCaption, const QString &aFileCaption,
                           const QString &aDataDefinitionCaption, bool aIsExport, QString &aObjectName,
                           QString &aFullFileName, const TSQLTaskDataTransporterDataDefinition *&aDataDefinition) {
  // The combo box offers the data definitions currently in the DataDefinitions store.
  TDataDefinitionList list;
  DataDefinitions.DataDefinitionGetList(list);
  // Options start empty and grow only for non-empty captions; with an empty object caption, as the
  // four-argument overload passes, dpObjectName stays off and aObjectName is never written.
  TDisplayParameterOptions options = 0;
  if (!aObjectCaption.isEmpty()) options |= DisplayOption(dpObjectName);
  // The export or import flag is added only together with the file field and chosen by aIsExport.
  if (!aFileCaption.isEmpty())
    options |= DisplayOption(dpFileName) | DisplayOption(aIsExport ? dpExport : dpImport);
  if (!aDataDefinitionCaption.isEmpty()) options |= DisplayOption(dpComboBox);
  auto values = TParametersValues::New(aObjectCaption, aObjectName, aFileCaption, aFullFileName, QString(), nullptr,
                                       aDataDefinitionCaption, QString(), &list);
  if (!ShowParametersDialog(aFormCaption, options, values.get())) return false;
  // Each output is copied only when its part was shown, so hidden parts keep the caller's values
  // even on OK.
  if (options & DisplayOption(dpObjectName)) aObjectName = values->Objectname;
  if (options & DisplayOption(dpFileName)) aFullFileName = values->Filename;
  if (options & DisplayOption(dpComboBox)) aDataDefinition = values->ComboBoxItemObject;
  return true;
}

bool TSQLTasksDialogs::Ask(const QString &aFormCaption, const QString &aFileCaption, bool aIsExport,
                           QString &aFullFileName, const TSQLTaskDataTransporterDataDefinition *&aDataDefinition) {
  // Receives nothing, because the empty object caption keeps the name part hidden.
  QString objectName;
  return Ask(aFormCaption, QString(), aFileCaption, QStringLiteral("Data Definition"), aIsExport, objectName,
             aFullFileName, aDataDefinition);
}
