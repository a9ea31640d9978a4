/*
 * Keeps the program's data definitions in one ordered list keyed by lower-case name, and moves
 * them to and from a JSON file. Load reads the file whole, parses it with FromJSString and folds
 * repeated names, so a later definition replaces the earlier one in the earlier one's place. Save
 * turns the list into text with ToJSString and writes it with WriteUserFile. The two share
 * fIncompleteLoad: Load sets it before reading and clears it only when nothing was left out, and
 * Save then keeps a backup copy first, so text a load could not take survives. KeyReader checks
 * each JSON key for the expected kind and range, and notes every key it was not asked for.
 */
#include "records/app.settings.datadefinitions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <stdexcept>

#include "files/files.kept.h"
#include "files/files.user.h"
#include "text/json.writer.h"

// The name of its file is only worked out when FileName is first asked while an application object
// exists.
TDataDefinitionSettings DataDefinitions;

TDataDefinitionSettings::TDataDefinitionSettings() = default;

// The name is cached in the mutable fFileName, so the first call that finds an application object
// fixes it. Before such a call the name stays empty: Load then does nothing and Save raises.
const QString &TDataDefinitionSettings::FileName() const {
  if (fFileName.isEmpty() && QCoreApplication::instance()) {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString suffix = program.suffix();
    QString base = program.absoluteFilePath();
    // The suffix and its dot are chopped. For example, "/opt/tool/app.exe" has the suffix "exe",
    // so 4 characters go and "/opt/tool/app.def" results. A program with no suffix just gets
    // ".def" appended.
    if (!suffix.isEmpty()) base.chop(suffix.size() + 1);
    fFileName = base + QStringLiteral(".def");
  }
  return fFileName;
}

// Replaces the definition of the same name (names are matched without regard to case);
// a new name is appended only when aAppend.
void TDataDefinitionSettings::Store(std::unique_ptr<TSQLTaskDataTransporterDataDefinition> aDataDefinition,
                                    bool aAppend) {
  // A null definition is ignored, even when aAppend is set.
  if (!aDataDefinition) return;
  const QString key = aDataDefinition->DefinitionName.toLower();
  // The search is linear. A replaced entry keeps its place in the list. Its old definition is
  // freed by the unique_ptr assignment, so pointers to it from DataDefinitionGetList or
  // GetDataDefinition are no longer valid.
  for (auto &entry : fDict) {
    if (entry.first == key) {
      entry.second = std::move(aDataDefinition);
      return;
    }
  }
  if (aAppend) fDict.emplace_back(key, std::move(aDataDefinition));
}

void TDataDefinitionSettings::DataDefinitionAdd(std::unique_ptr<TSQLTaskDataTransporterDataDefinition> aDataDefinition) {
  Store(std::move(aDataDefinition), /*aAppend=*/true);
}

void TDataDefinitionSettings::DataDefinitionDelete(const QString &aDataDefinitionName) {
  // Only the first match is erased. Store and Load never let two entries share a key, so there is
  // no second one.
  const QString key = aDataDefinitionName.toLower();
  for (auto it = fDict.begin(); it != fDict.end(); ++it) {
    if (it->first == key) {
      fDict.erase(it);
      return;
    }
  }
}

bool TDataDefinitionSettings::DataDefinitionExists(const QString &aDataDefinitionName) const {
  // Only this method lowercases the name. GetDataDefinition compares exactly, so its callers must
  // pass the lower-case key themselves.
  return GetDataDefinition(aDataDefinitionName.toLower()) != nullptr;
}

void TDataDefinitionSettings::DataDefinitionGetList(TDataDefinitionList &aList) const {
  aList.clear();
  // Each name keeps the letter case the definition has, not the lower-case key. The pointers stay
  // owned by the store.
  for (const auto &entry : fDict) aList.emplace_back(entry.second->DefinitionName, entry.second.get());
}

void TDataDefinitionSettings::DataDefinitionUpdate(
    std::unique_ptr<TSQLTaskDataTransporterDataDefinition> aDataDefinition) {
  Store(std::move(aDataDefinition), /*aAppend=*/false);
}

TSQLTaskDataTransporterDataDefinition *TDataDefinitionSettings::GetDataDefinition(const QString &aIndex) const {
  for (const auto &entry : fDict)
    if (entry.first == aIndex) return entry.second.get();
  return nullptr;
}

void TDataDefinitionSettings::Load() {
  const QString name = FileName();
  // A missing file or an empty name returns before anything is touched, so the store, the problems
  // and the incomplete mark all keep their values.
  if (name.isEmpty() || !QFileInfo::exists(name)) return;
  // The store is emptied before anything can raise, so a failed read leaves it empty.
  fDict.clear();
  // Marked first, cleared only when the whole file was taken: any way out of here
  // before that keeps the file at the next save.
  fIncompleteLoad = QFileInfo(name).absoluteFilePath();
  fLoadProblems.clear();
  QFile file(name);
  // Both a failed open and a failed read raise with Qt's error text. The incomplete mark stays
  // set.
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(name, file.errorString()).toStdString());
  const QByteArray text = file.readAll();
  // readAll can stop short without failing the open. The error is checked so that a partial text
  // is not parsed as if it were whole.
  if (file.error() != QFileDevice::NoError)
    throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(name, file.errorString()).toStdString());
  QStringList problems;
  // FromJSString raises on text that is not an array of objects. The problems stay empty (cleared
  // above) and the store stays empty.
  auto list = TDataDefinitionSettingsJSON::FromJSString(text, &problems);
  // As DataDefinitionAdd would, a later definition of a name replacing the earlier in
  // its place; looked up by name here, so that a long file loads in time linear in it.
  QHash<QString, std::size_t> at;
  for (auto &definition : list) {
    if (!definition) continue;
    QString key = definition->DefinitionName.toLower();
    if (const auto found = at.constFind(key); found != at.constEnd()) {
      fDict[*found].second = std::move(definition);
      continue;
    }
    // The index is taken before emplace_back, so it is the new entry's position.
    at.insert(key, fDict.size());
    fDict.emplace_back(std::move(key), std::move(definition));
  }
  fLoadProblems = problems;
  // Any noted problem, even one unknown key, keeps the file marked incomplete, so the next save
  // backs it up first.
  if (fLoadProblems.isEmpty()) fIncompleteLoad.clear();
}

bool TDataDefinitionSettings::LoadIncomplete() const {
  // Comparing with the current absolute name makes the mark apply only while FileName still names
  // the file that was loaded. Setting the name back makes it apply again.
  return !fIncompleteLoad.isEmpty() && fIncompleteLoad == QFileInfo(FileName()).absoluteFilePath();
}

void TDataDefinitionSettings::Save() {
  const QString name = FileName();
  // With no name, the method raises before anything is written or copied.
  if (name.isEmpty()) throw std::runtime_error("The data definitions have no file name");
  std::vector<const TSQLTaskDataTransporterDataDefinition *> list;
  for (const auto &entry : fDict) list.push_back(entry.second.get());
  const QByteArray content = TDataDefinitionSettingsJSON::ToJSString(list);
  QString why;
  // Without a copy nothing is written: the file holds what the last load could not take.
  if (LoadIncomplete() && !zyq::KeepBackupCopy(name, why))
    throw std::runtime_error(
        QStringLiteral("Cannot keep a copy of the data definitions %1: %2").arg(name, why).toStdString());
  // A failed write raises and leaves the incomplete mark set, so the next save makes the backup
  // again.
  if (!zyq::WriteUserFile(name, content, why))
    throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(name, why).toStdString());
  // The file now holds the whole store, so later saves write no backup.
  fIncompleteLoad.clear();
}

namespace {

// Reads the keys of one JSON object into fields. A key it is not asked for, and a value
// of the wrong kind or out of range (whose field keeps its default), is noted as a
// problem "<where>: key ...".
class KeyReader {
 public:
  // The reader keeps a reference to aObject, which must outlive it. A null aProblems drops every
  // note.
  KeyReader(const QJsonObject &aObject, QString aWhere, QStringList *aProblems)
      : fObject(aObject), fWhere(std::move(aWhere)), fProblems(aProblems) {}

  // An ordinal is taken only when it names a value of its enumeration.
  template <typename E>
  void Ordinal(const char *aKey, E &aField, int aCount) {
    // The valid range is 0 to aCount - 1. For recordformat, aCount is 5, so 0..4 is taken; 5 or
    // 2.5 is refused and the field keeps its value.
    int value = 0;
    if (Whole(aKey, 0, aCount - 1, value)) aField = E(value);
  }
  void Byte(const char *aKey, std::uint8_t &aField) {
    int value = 0;
    if (Whole(aKey, 0, 255, value)) aField = std::uint8_t(value);
  }
  void Char(const char *aKey, QChar &aField) {
    const QJsonValue v = Take(aKey);
    // A missing key is silent. Only a string of exactly one UTF-16 unit is taken; "" and "ab" are
    // refused.
    if (v.isUndefined()) return;
    if (v.isString() && v.toString().size() == 1)
      aField = v.toString().at(0);
    else
      Refuse(aKey);
  }
  void String(const char *aKey, QString &aField) {
    const QJsonValue v = Take(aKey);
    if (v.isUndefined()) return;
    if (v.isString())
      aField = v.toString();
    else
      Refuse(aKey);
  }
  // The value of a key that is read elsewhere (undefined when it is not there).
  QJsonValue Take(const char *aKey) {
    // The key is marked as asked for even when it is absent, so NoteUnknownKeys never reports it.
    fRead.insert(QLatin1String(aKey));
    return fObject.value(QLatin1String(aKey));
  }
  void Refuse(const char *aKey) { Note(QStringLiteral("key \"%1\" has a value that cannot be taken").arg(aKey)); }
  // After every key was read: the keys nobody asked for.
  void NoteUnknownKeys() {
    // Call this only after every read. Keys are matched exactly, so a top-level "Separator" counts
    // as unknown.
    for (auto it = fObject.constBegin(); it != fObject.constEnd(); ++it)
      if (!fRead.contains(it.key())) Note(QStringLiteral("key \"%1\" is not known").arg(it.key()));
  }

 private:
  bool Whole(const char *aKey, int aLow, int aHigh, int &aValue) {
    const QJsonValue v = Take(aKey);
    if (v.isUndefined()) return false;
    const double d = v.toDouble();
    if (v.isDouble() && d >= aLow && d <= aHigh && d == double(int(d))) {
      aValue = int(d);
      return true;
    }
    Refuse(aKey);
    return false;
  }
  void Note(const QString &aProblem) {
    // Notes are prefixed with where they are, for example "definition 2, format settings: key
    // ...".
    if (fProblems) fProblems->append(fWhere + QStringLiteral(": ") + aProblem);
  }

  const QJsonObject &fObject;
  const QString fWhere;
  QStringList *fProblems;
  QSet<QString> fRead;
};

}  // namespace

std::vector<std::unique_ptr<TSQLTaskDataTransporterDataDefinition>> TDataDefinitionSettingsJSON::FromJSString(
    const QByteArray &aJSArray, QStringList *aProblems) {
  // Bad JSON and a top-level value that is not an array both raise, and nothing is returned.
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(aJSArray, &error);
  if (error.error != QJsonParseError::NoError)
    throw std::runtime_error("Data definitions: " + error.errorString().toStdString());
  if (!doc.isArray()) throw std::runtime_error("Data definitions: the file holds no JSON array");
  std::vector<std::unique_ptr<TSQLTaskDataTransporterDataDefinition>> result;
  const QJsonArray elements = doc.array();
  // Maps each lower-case name to the index in result of the latest definition with that name.
  QHash<QString, qsizetype> latestOfName;  // the latest definition of each lower-case name
  for (qsizetype i = 0; i < elements.size(); ++i) {
    const QJsonValue element = elements.at(i);
    // A single element that is not an object aborts the whole read.
    if (!element.isObject()) throw std::runtime_error("Data definitions: an element is not a JSON object");
    const QJsonObject o = element.toObject();
    // Positions in the notes count from 1.
    const QString where = QStringLiteral("definition %1").arg(i + 1);
    KeyReader read(o, where, aProblems);
    auto d = std::make_unique<TSQLTaskDataTransporterDataDefinition>();
    // Cleared first, so a definition without "definitionname" gets an empty name.
    d->DefinitionName.clear();
    read.String("definitionname", d->DefinitionName);
    read.Ordinal("recordformat", d->RecordFormat, 5);
    TFormatSettings &fs = d->FormatSettings;
    // The texts are emptied so that, inside a format-settings object, a missing text key reads as
    // empty. The byte and character fields keep their defaults.
    fs.CurrencyString.clear();
    fs.ShortDateFormat.clear();
    fs.TimeAMString.clear();
    fs.TimePMString.clear();
    fs.ShortTimeFormat.clear();
    // Take marks the key as read, so the top-level NoteUnknownKeys does not report it.
    const QJsonValue fsValue = read.Take("formatsettings");
    if (fsValue.isObject()) {
      const QJsonObject f = fsValue.toObject();
      // The nested object has its own reader and its own unknown-key check. Its keys are
      // capitalised, unlike the top-level keys.
      KeyReader format(f, where + QStringLiteral(", format settings"), aProblems);
      format.String("CurrencyString", fs.CurrencyString);
      format.Byte("CurrencyFormat", fs.CurrencyFormat);
      format.Byte("CurrencyDecimals", fs.CurrencyDecimals);
      format.Char("DateSeparator", fs.DateSeparator);
      format.Char("TimeSeparator", fs.TimeSeparator);
      format.String("ShortDateFormat", fs.ShortDateFormat);
      format.String("TimeAMString", fs.TimeAMString);
      format.String("TimePMString", fs.TimePMString);
      format.String("ShortTimeFormat", fs.ShortTimeFormat);
      format.Char("ThousandSeparator", fs.ThousandSeparator);
      format.Char("DecimalSeparator", fs.DecimalSeparator);
      format.NoteUnknownKeys();
    } else {
      // A value of the wrong kind is noted, then the locale's settings are used, as for a missing
      // key.
      if (!fsValue.isUndefined()) read.Refuse("formatsettings");
      // Without the object the locale's texts stay as the defaults gave them.
      fs = TFormatSettings::FromLocale();
    }
    read.Char("separator", d->Separator);
    read.Char("delimiter", d->Delimiter);
    read.Ordinal("endofline", d->EndOfLine, 3);
    read.Ordinal("encoding", d->Encoding, 3);
    read.NoteUnknownKeys();
    // The store keeps one definition of a name in any letter case: the later one.
    const auto earlier = latestOfName.constFind(d->DefinitionName.toLower());
    if (earlier != latestOfName.constEnd() && aProblems)
      aProblems->append(QStringLiteral("definition %1: name \"%2\" is given again by %3, which replaces it")
                            .arg(*earlier + 1)
                            .arg(result[*earlier]->DefinitionName, where));
    // insert overwrites the index, so a third use of a name is reported against the second. Every
    // definition is still returned; Load does the folding.
    latestOfName.insert(d->DefinitionName.toLower(), qsizetype(result.size()));
    result.push_back(std::move(d));
  }
  return result;
}

QByteArray TDataDefinitionSettingsJSON::ToJSString(
    const std::vector<const TSQLTaskDataTransporterDataDefinition *> &aDataDefinition) {
  // Writes every key that FromJSString reads, with the enumerations as ints and the characters as
  // one-character strings, so reading the text back notes no problems.
  zyq::JsonValue array = zyq::JsonValue::Array();
  for (const auto *d : aDataDefinition) {
    const TFormatSettings &fs = d->FormatSettings;
    zyq::JsonValue f = zyq::JsonValue::Object();
    f.Set("CurrencyString", fs.CurrencyString);
    f.Set("CurrencyFormat", int(fs.CurrencyFormat));
    f.Set("CurrencyDecimals", int(fs.CurrencyDecimals));
    f.Set("DateSeparator", QString(fs.DateSeparator));
    f.Set("TimeSeparator", QString(fs.TimeSeparator));
    f.Set("ShortDateFormat", fs.ShortDateFormat);
    f.Set("TimeAMString", fs.TimeAMString);
    f.Set("TimePMString", fs.TimePMString);
    f.Set("ShortTimeFormat", fs.ShortTimeFormat);
    f.Set("ThousandSeparator", QString(fs.ThousandSeparator));
    f.Set("DecimalSeparator", QString(fs.DecimalSeparator));
    zyq::JsonValue o = zyq::JsonValue::Object();
    o.Set("definitionname", d->DefinitionName);
    o.Set("recordformat", int(d->RecordFormat));
    o.Set("formatsettings", std::move(f));
    o.Set("separator", QString(d->Separator));
    o.Set("delimiter", QString(d->Delimiter));
    o.Set("endofline", int(d->EndOfLine));
    o.Set("encoding", int(d->Encoding));
    array.Append(std::move(o));
  }
  return zyq::WriteJson(array);
}
