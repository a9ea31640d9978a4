#pragma once
// The user's named data definitions (layouts of text files), kept in one store for
// the whole program and saved as one JSON file beside the program. Transfer requests
// point at the store's own definitions, so a definition lives until it is removed
// or replaced here.
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

#include "requests/SQL.Tasks.DataTransporter.classes.h"

// A list of names, each with the definition it stands for (not owned).
using TDataDefinitionList = std::vector<std::pair<QString, TSQLTaskDataTransporterDataDefinition *>>;

class TDataDefinitionSettings {
 public:
  // Empty; the file is the program's full name with ".def" in place of its extension.
  TDataDefinitionSettings();
  TDataDefinitionSettings(const TDataDefinitionSettings &) = delete;
  TDataDefinitionSettings &operator=(const TDataDefinitionSettings &) = delete;

  const QString &FileName() const;
  void SetFileName(const QString &aFileName) { fFileName = aFileName; }

  // Keyed by the lower-case name; an entry with the same key is replaced (and freed).
  void DataDefinitionAdd(std::unique_ptr<TSQLTaskDataTransporterDataDefinition> aDataDefinition);
  void DataDefinitionDelete(const QString &aDataDefinitionName);
  bool DataDefinitionExists(const QString &aDataDefinitionName) const;
  // Clears the list, then one entry per definition in the store's order.
  void DataDefinitionGetList(TDataDefinitionList &aList) const;
  // Replaces an existing entry of the same name; otherwise nothing happens (and the
  // definition is freed).
  void DataDefinitionUpdate(std::unique_ptr<TSQLTaskDataTransporterDataDefinition> aDataDefinition);
  // The definition stored under exactly this key, or null.
  TSQLTaskDataTransporterDataDefinition *GetDataDefinition(const QString &aIndex) const;
  int Count() const { return int(fDict.size()); }
  void Clear() { fDict.clear(); }

  // A missing file changes nothing. Otherwise the store is emptied and refilled;
  // a file that cannot be read, or text that is not a JSON array of objects, raises
  // std::runtime_error (the store stays empty).
  void Load();
  // Writes the file atomically ("[]" for an empty store), keeping the mode the file
  // had; raises std::runtime_error when it cannot be written, and the old file is
  // then left as it was. After a load that did not take the whole file, the file is
  // first kept as "<file>.bak" (and nothing is written when that copy cannot be made).
  void Save();
  // Whether the last load of the file raised or left something out, and no save has
  // replaced the file since.
  bool LoadIncomplete() const;
  // What the last load left out, one text each ("definition 2: key \"separator\" ...");
  // a value left out keeps its default. Empty after a load that raised.
  const QStringList &LoadProblems() const { return fLoadProblems; }

 private:
  void Store(std::unique_ptr<TSQLTaskDataTransporterDataDefinition> aDataDefinition, bool aAppend);
  std::vector<std::pair<QString, std::unique_ptr<TSQLTaskDataTransporterDataDefinition>>> fDict;
  mutable QString fFileName;
  QString fIncompleteLoad;  // the absolute name of the file whose last load was incomplete
  QStringList fLoadProblems;
};

class TDataDefinitionSettingsJSON {
 public:
  // New definitions read from the text; raises std::runtime_error when it is not an
  // array of objects. A key that is not known, a value that cannot be taken (its field
  // keeps the default) and a name that a later definition takes again are noted in
  // aProblems when given.
  static std::vector<std::unique_ptr<TSQLTaskDataTransporterDataDefinition>> FromJSString(
      const QByteArray &aJSArray, QStringList *aProblems = nullptr);
  static QByteArray ToJSString(const std::vector<const TSQLTaskDataTransporterDataDefinition *> &aDataDefinition);
};

// The program's store.
extern TDataDefinitionSettings DataDefinitions;
