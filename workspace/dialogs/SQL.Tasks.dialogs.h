#pragma once
// Four ready-made questions built on the parameters dialog. Each returns true on OK
// and leaves every value as it was when the user cancels.
#include <QString>
#include <QStringList>

#include "requests/SQL.Tasks.DataTransporter.classes.h"

class TSQLTasksDialogs {
 public:
  // An object name.
  bool Ask(const QString &aFormCaption, const QString &aObjectCaption, QString &aObjectName);
  // An object name and the columns to keep (aColumnList is rewritten to the ticked ones).
  bool Ask(const QString &aFormCaption, const QString &aObjectCaption, const QString &aListCaption,
           QString &aObjectName, QStringList &aColumnList);
  // Any of an object name, a file (to save when aIsExport, else to open) and a data
  // definition of the store; a part is asked for only when its caption is not empty.
  bool Ask(const QString &aFormCaption, const QString &aObjectCaption, const QString &aFileCaption,
           const QString &aDataDefinitionCaption, bool aIsExport, QString &aObjectName, QString &aFullFileName,
           const TSQLTaskDataTransporterDataDefinition *&aDataDefinition);
  // A file and a data definition.
  bool Ask(const QString &aFormCaption, const QString &aFileCaption, bool aIsExport, QString &aFullFileName,
           const TSQLTaskDataTransporterDataDefinition *&aDataDefinition);
};

extern TSQLTasksDialogs SQLTasksDialogs;
