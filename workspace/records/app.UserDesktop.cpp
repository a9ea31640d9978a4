#include "records/app.UserDesktop.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "app/winapi.specialfolders.h"
#include "connection/rdbms.connection.parameters.helpers.h"
#include "files/files.private.h"
#include "security/cryptography.h"
#include "text/json.writer.h"

namespace {

[[noreturn]] void Raise(const QString &aText) { throw EAppUserDesktopError(aText.toStdString()); }

// The whole of aData into aFileName, readable by the user only, replacing it only once
// everything is written.
void WriteFileAtomically(const QString &aFileName, const QByteArray &aData) {
  QString why;
  if (!zyq::WritePrivateFile(aFileName, aData, why)) Raise(QStringLiteral("Cannot write %1: %2").arg(aFileName, why));
}

bool ReadWholeFile(const QString &aFileName, QByteArray &aData, QString &aWhy) {
  QFile file(aFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    aWhy = file.errorString();
    return false;
  }
  aData.clear();
  QByteArray buffer(TAppUserDesktop::CopyBufferSize, Qt::Uninitialized);
  for (;;) {
    const qint64 n = file.read(buffer.data(), buffer.size());
    if (n < 0) {
      aWhy = file.errorString();
      return false;
    }
    if (n == 0) return true;
    aData.append(buffer.constData(), n);
  }
}

bool RemoveFile(const QString &aFileName) { return !QFileInfo::exists(aFileName) || QFile::remove(aFileName); }

// Values of a desktop entry: a key of another type counts as absent.
bool ReadInt(const QJsonObject &aObject, const char *aKey, std::int32_t &aValue) {
  const QJsonValue v = aObject.value(QLatin1String(aKey));
  if (!v.isDouble()) return false;
  const double d = v.toDouble();
  if (d != std::floor(d) || d < std::numeric_limits<std::int32_t>::min() ||
      d > std::numeric_limits<std::int32_t>::max())
    return false;
  aValue = static_cast<std::int32_t>(d);
  return true;
}

void ReadBool(const QJsonObject &aObject, const char *aKey, bool &aValue) {
  const QJsonValue v = aObject.value(QLatin1String(aKey));
  if (v.isBool()) aValue = v.toBool();
}

bool ReadString(const QJsonObject &aObject, const char *aKey, QString &aValue) {
  const QJsonValue v = aObject.value(QLatin1String(aKey));
  if (!v.isString()) return false;
  aValue = v.toString();
  return true;
}

// An ordinal outside the enumeration keeps the default.
template <class Enum>
void ReadOrdinal(const QJsonObject &aObject, const char *aKey, int aCount, Enum &aValue) {
  std::int32_t ordinal = 0;
  if (ReadInt(aObject, aKey, ordinal) && ordinal >= 0 && ordinal < aCount) aValue = static_cast<Enum>(ordinal);
}

zyq::JsonValue ToJson(const TAppDesktopData &aData, TzyqCryptography &aCrypt) {
  zyq::JsonValue o = zyq::JsonValue::Object();
  o.Set(QStringLiteral("windowtype"), static_cast<std::int32_t>(aData.fWindowType));
  o.Set(QStringLiteral("server"), SaveToJSON(*aData.fServer, aCrypt));
  o.Set(QStringLiteral("database"), SaveToJSON(*aData.fDatabase, aCrypt));
  o.Set(QStringLiteral("objectschemaname"), aData.fObjectSchemaName);
  o.Set(QStringLiteral("objectname"), aData.fObjectName);
  o.Set(QStringLiteral("objectscopekind"), static_cast<int>(aData.fObjectScopeKind));
  o.Set(QStringLiteral("objecttype"), static_cast<int>(aData.fObjectType));
  o.Set(QStringLiteral("isfloating"), aData.fIsFloating);
  o.Set(QStringLiteral("floatingtop"), aData.fFloatingTop);
  o.Set(QStringLiteral("floatingheight"), aData.fFloatingHeight);
  o.Set(QStringLiteral("floatingleft"), aData.fFloatingLeft);
  o.Set(QStringLiteral("floatingwidth"), aData.fFloatingWidth);
  o.Set(QStringLiteral("linkedto"), aData.fLinkedTo);
  o.Set(QStringLiteral("userfilename"), aData.fUserFilename);
  o.Set(QStringLiteral("streammodified"), aData.fStreamModified);
  o.Set(QStringLiteral("desktopfile"), aData.fDesktopFile);
  return o;
}

}  // namespace

// ---------------------------------------------------------------- TAppDesktopData

TAppDesktopData::TAppDesktopData()
    : fDatabase(std::make_unique<TrdbmsConnectionParams_Database>()),
      fServer(std::make_unique<TrdbmsConnectionParams_Server>()) {
  Clear();
}

TAppDesktopData::~TAppDesktopData() = default;

void TAppDesktopData::Clear() {
  fWindowType = TAppDesktopDataWindowtype::wtQueryWindow;
  fDesktopFile.clear();
  fUserFilename.clear();
  fLinkedTo.clear();
  fStreamModified = false;
  fIsFloating = false;
  fDataStream.clear();
}

// ---------------------------------------------------------------- TAppUserDesktop

TAppUserDesktop::TAppUserDesktop(const QString &aDesktopPath, std::unique_ptr<TzyqCryptography> aCrypt)
    : fDesktopPath(aDesktopPath.isEmpty() ? GetUserAppDataFolder(QStringLiteral("Zelqo")) : aDesktopPath),
      fDesktopFileName(QStringLiteral("desktop.json")),
      fzyqCrypt(aCrypt ? std::move(aCrypt) : std::make_unique<TzyqCryptography>()) {
  while (fDesktopPath.size() > 1 && fDesktopPath.endsWith(QLatin1Char('/'))) fDesktopPath.chop(1);
  fDesktopFullPath = fDesktopPath + QLatin1Char('/') + fDesktopFileName;
  MakeDesktopFolder();
}

TAppUserDesktop::~TAppUserDesktop() = default;

void TAppUserDesktop::MakeDesktopFolder() const {
  QString why;
  if (!zyq::MakePrivateFolder(fDesktopPath, &why))
    Raise(QStringLiteral("Cannot use the folder %1 for the user desktop: %2").arg(fDesktopPath, why));
}

void TAppUserDesktop::AddDesktopData(std::unique_ptr<TAppDesktopData> aDesktopData) {
  aDesktopData->fDesktopFile =
      fDesktopPath + QLatin1Char('/') + QStringLiteral("dskdata_%1.tmp").arg(static_cast<qulonglong>(fList.size()));
  fList.push_back(std::move(aDesktopData));
}

void TAppUserDesktop::Clear() {
  fList.clear();
  fUnrestored.clear();
  fPositions.clear();
  fLoadReport.clear();
  fNextRestore = 0;
}

void TAppUserDesktop::DesktopDeleteFile() {
  if (!RemoveFile(fDesktopFullPath)) Raise(QStringLiteral("Cannot delete %1").arg(fDesktopFullPath));
}

bool TAppUserDesktop::IsDesktopDataFile(const QString &aFileName) const {
  static const QRegularExpression dataFileName(QStringLiteral("^dskdata_[0-9]{1,9}\\.tmp$"));
  const QFileInfo info(aFileName);
  if (!info.isAbsolute() || !dataFileName.match(info.fileName()).hasMatch() || info.isSymLink()) return false;
  const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
  return !folder.isEmpty() && folder == QFileInfo(fDesktopPath).canonicalFilePath();
}

bool TAppUserDesktop::ReadSavedFile(const QString &aFileName, QByteArray &aData, QString &aWhy) const {
  return fReadFile ? fReadFile(aFileName, aData, aWhy) : ReadWholeFile(aFileName, aData, aWhy);
}

QStringList TAppUserDesktop::DataFilesInFolder() const {
  QStringList files;
  const QStringList names =
      QDir(fDesktopPath).entryList({QStringLiteral("dskdata_*.tmp")}, QDir::Files | QDir::System, QDir::Name);
  for (const QString &name : names) {
    const QString file = fDesktopPath + QLatin1Char('/') + name;
    if (IsDesktopDataFile(file)) files << file;
  }
  return files;
}

void TAppUserDesktop::DesktopSave() {
  if (!fUnreadList.isEmpty()) {
    // The list may name windows of the user's that this run never saw: nothing is
    // written over it, and windows of this run that would be lost are not passed over
    // in silence.
    if (fList.empty()) return;
    Raise(QStringLiteral("%1 could not be read when the program started (%2); it is kept for a later start, and "
                         "the windows of this run are not saved over it")
              .arg(fDesktopFullPath, fUnreadList));
  }
  // The folder may have been removed while the program ran; the windows still count.
  MakeDesktopFolder();
  RemoveStaleSaveFiles();

  // The windows whose data file could not be read are saved again at their places,
  // naming the same files, unless a file was removed since.
  std::vector<const TAppDesktopData *> saved;
  for (const auto &data : fList) saved.push_back(data.get());
  std::set<QString> staying;
  for (const TStaying &s : fStaying) {
    if (!QFileInfo::exists(s.Data->fDesktopFile)) continue;
    const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(s.Position - 1), saved.size());
    saved.insert(saved.begin() + static_cast<std::ptrdiff_t>(at), s.Data.get());
    staying.insert(s.Data->fDesktopFile);
  }

  // The saved desktop stays whole until the new one is: the new texts go into files of
  // names no file has now, the list is replaced in one step, and only then do the old
  // data files go. A crash at any moment leaves the old desktop or the new one.
  const QStringList oldFiles = DataFilesInFolder();
  std::set<QString> taken;
  for (const QString &name : QDir(fDesktopPath).entryList(QDir::AllEntries | QDir::System | QDir::Hidden))
    taken.insert(name);
  std::vector<QString> newFiles;
  qulonglong next = 0;
  for (std::size_t i = 0; i < fList.size(); ++i) {
    QString name;
    do name = QStringLiteral("dskdata_%1.tmp").arg(next++);
    while (taken.count(name));
    newFiles.push_back(fDesktopPath + QLatin1Char('/') + name);
  }

  // Should a step fail, the old desktop stands; what this save wrote names nothing.
  auto discard = qScopeGuard([&newFiles] {
    for (const QString &file : newFiles) RemoveFile(file);
  });
  // The data files are new, so each is written in place; they reach the disk together
  // before the list that names them does.
  QString why;
  for (std::size_t i = 0; i < fList.size(); ++i) {
    if (!zyq::WriteNewPrivateFile(newFiles[i], fList[i]->fDataStream, why))
      Raise(QStringLiteral("Cannot write %1: %2").arg(newFiles[i], why));
    fList[i]->fDesktopFile = newFiles[i];
  }
  if (!newFiles.empty() && !zyq::SyncFileSystem(fDesktopPath, why))
    Raise(QStringLiteral("Cannot write the user desktop to the disk: %1").arg(why));
  zyq::JsonValue desktop = zyq::JsonValue::Array();
  for (const TAppDesktopData *data : saved) desktop.Append(ToJson(*data, *fzyqCrypt));
  if (desktop.size() > 0)
    WriteFileAtomically(fDesktopFullPath, zyq::WriteJson(desktop));
  else
    DesktopDeleteFile();
  discard.dismiss();
  std::set<QString> kept(newFiles.begin(), newFiles.end());
  kept.insert(staying.begin(), staying.end());
  for (const QString &file : oldFiles)
    if (!kept.count(file)) RemoveFile(file);
}

void TAppUserDesktop::RemoveStaleSaveFiles() const {
  // What saves killed part-way left: their texts and enciphered passwords would
  // otherwise pile up for ever. No save runs now, as only one instance runs at a time.
  zyq::RemoveStaleSaveFiles(fDesktopFullPath);
  zyq::RemoveStaleSaveFiles(fDesktopPath + QStringLiteral("/dskdata_*.tmp"));
}

QString TAppUserDesktop::KeepUnrestored(const QString &aDataFile, int aIndex, const QString &aStamp) {
  const QString base = QStringLiteral("%1/unrestored-%2-%3").arg(fDesktopPath, aStamp).arg(aIndex);
  for (int attempt = 1; attempt < 100; ++attempt) {
    const QString name = base + (attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt)) + QStringLiteral(".sql");
    if (QFileInfo::exists(name)) continue;
    // A copy: restoring deletes nothing, and the next save removes the data file.
    QByteArray text;
    QString why;
    if (ReadSavedFile(aDataFile, text, why) && zyq::WriteNewPrivateFile(name, text, why)) return name;
    // No copy can be made (a full disk): the file itself goes aside.
    return QFile::rename(aDataFile, name) ? name : QString();
  }
  return QString();
}

QStringList TAppUserDesktop::KeepEverything(const QString &aWhy) {
  QStringList report;
  const QString aside = fDesktopFullPath + QStringLiteral(".bad");
  RemoveFile(aside);
  report << (QFile::rename(fDesktopFullPath, aside)
                 ? QStringLiteral("%1; it was kept as %2").arg(aWhy, aside)
                 : QStringLiteral("%1; it could not be moved aside").arg(aWhy));
  // Which data file belongs to what is unknown now, so every one is kept.
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  int index = 0;
  for (const QString &file : DataFilesInFolder()) {
    if (QFileInfo(file).size() == 0) continue;
    const QString kept = KeepUnrestored(file, index++, stamp);
    if (!kept.isEmpty()) report << QStringLiteral("A saved window's text is kept in %1").arg(kept);
  }
  return report;
}

std::unique_ptr<TAppDesktopData> TAppUserDesktop::ReadDesktopEntry(const QJsonObject &aElement,
                                                                   const QString &aDataFile, QString &aWhy,
                                                                   bool &aKeepText) const {
  aKeepText = true;
  std::int32_t windowType = -1;
  if (!ReadInt(aElement, "windowtype", windowType) || windowType < 0 || windowType > 1) {
    aWhy = QStringLiteral("no known window type");
    return nullptr;
  }
  auto data = std::make_unique<TAppDesktopData>();
  data->fWindowType = static_cast<TAppDesktopDataWindowtype>(windowType);
  aKeepText = data->fWindowType != TAppDesktopDataWindowtype::wtDataViewer;
  try {
    const QJsonValue server = aElement.value(QLatin1String("server"));
    if (server.isObject()) LoadFromJSON(*data->fServer, *fzyqCrypt, server);
    const QJsonValue database = aElement.value(QLatin1String("database"));
    if (database.isObject()) LoadFromJSON(*data->fDatabase, *fzyqCrypt, database);
  } catch (const std::exception &e) {
    // Most likely a password saved under another key: this entry only.
    aWhy = QString::fromStdString(e.what());
    return nullptr;
  }
  ReadString(aElement, "objectschemaname", data->fObjectSchemaName);
  ReadString(aElement, "objectname", data->fObjectName);
  ReadOrdinal(aElement, "objectscopekind", 4, data->fObjectScopeKind);
  ReadOrdinal(aElement, "objecttype", SQLObjectTypeCount, data->fObjectType);
  ReadBool(aElement, "isfloating", data->fIsFloating);
  ReadInt(aElement, "floatingtop", data->fFloatingTop);
  ReadInt(aElement, "floatingheight", data->fFloatingHeight);
  ReadInt(aElement, "floatingleft", data->fFloatingLeft);
  ReadInt(aElement, "floatingwidth", data->fFloatingWidth);
  ReadString(aElement, "linkedto", data->fLinkedTo);
  ReadString(aElement, "userfilename", data->fUserFilename);
  ReadBool(aElement, "streammodified", data->fStreamModified);
  data->fDesktopFile = aDataFile;
  return data;
}

QStringList TAppUserDesktop::DesktopLoad() {
  DesktopLoadBegin();
  while (DesktopRestoreNext()) {
  }
  return DesktopLoadEnd();
}

void TAppUserDesktop::DesktopLoadBegin() {
  Clear();
  fUnreadList.clear();
  fStaying.clear();
  RemoveStaleSaveFiles();
  if (!QFileInfo::exists(fDesktopFullPath)) return;

  QByteArray text;
  QString why;
  if (!ReadSavedFile(fDesktopFullPath, text, why)) {
    // Left in place, and saved over by no one until a start can read it.
    fUnreadList = why.isEmpty() ? QStringLiteral("unknown error") : why;
    fLoadReport << QStringLiteral("Cannot read the saved desktop %1: %2.\nIt stays where it is: this run saves no "
                                  "desktop over it, and a start that can read it restores its windows.")
                       .arg(fDesktopFullPath, fUnreadList);
    return;
  }
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(text, &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) {
    fLoadReport = KeepEverything(QStringLiteral("The saved desktop %1 cannot be read (%2)")
                                     .arg(fDesktopFullPath, error.error != QJsonParseError::NoError
                                                                ? error.errorString()
                                                                : QStringLiteral("not a list of windows")));
    return;
  }

  const QJsonArray elements = document.array();
  for (qsizetype i = 0; i < elements.size(); ++i) {
    const int position = static_cast<int>(i) + 1;
    const QJsonObject element = elements.at(i).toObject();
    QString dataFile;
    if (!ReadString(element, "desktopfile", dataFile) || !IsDesktopDataFile(dataFile)) dataFile.clear();

    QString reason;
    bool keepText = true;
    std::unique_ptr<TAppDesktopData> data = ReadDesktopEntry(element, dataFile, reason, keepText);
    if (!data) {
      fUnrestored.push_back({position, dataFile, keepText, reason});
      continue;
    }
    if (!dataFile.isEmpty() && QFileInfo(dataFile).isFile() && !ReadSavedFile(dataFile, data->fDataStream, why)) {
      // The text may be whole on the disk: the file and its entry stay for a start
      // that can read them.
      fUnrestored.push_back(
          {position, dataFile, keepText, QStringLiteral("cannot read %1: %2").arg(dataFile, why), true});
      data->fDataStream.clear();
      fStaying.push_back({position, std::move(data)});
      continue;
    }
    fList.push_back(std::move(data));
    fPositions.push_back(position);
  }
}

bool TAppUserDesktop::DesktopRestoreNext() {
  if (fNextRestore >= fList.size()) return false;
  const std::size_t i = fNextRestore++;
  if (!fOnRestoreDesktop) return true;
  TAppDesktopData &data = *fList[i];
  QString failure;
  try {
    if (!fOnRestoreDesktop(this, data)) failure = QStringLiteral("the window could not be re-created");
  } catch (const std::exception &e) {
    failure = QString::fromStdString(e.what());
  } catch (...) {
    failure = QStringLiteral("the window could not be re-created");
  }
  if (!failure.isEmpty())
    fUnrestored.push_back({fPositions[i], data.fDesktopFile,
                           data.fWindowType != TAppDesktopDataWindowtype::wtDataViewer, failure});
  return true;
}

QStringList TAppUserDesktop::DesktopLoadEnd() {
  QStringList report = std::exchange(fLoadReport, {});
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (const TUnrestored &u : fUnrestored) {
    if (u.Stays) {
      report << QStringLiteral("Saved window %1 was not restored: %2.\nThe file stays where it is, and the window "
                               "comes back at a start that can read it.")
                    .arg(u.Position)
                    .arg(u.Why);
      continue;
    }
    QString kept;
    if (u.KeepText && !u.DataFile.isEmpty() && QFileInfo(u.DataFile).size() > 0)
      kept = KeepUnrestored(u.DataFile, u.Position, stamp);
    report << (kept.isEmpty()
                   ? QStringLiteral("Saved window %1 was not restored: %2").arg(u.Position).arg(u.Why)
                   : QStringLiteral("Saved window %1 was not restored: %2; its text is kept in %3")
                         .arg(u.Position)
                         .arg(u.Why, kept));
  }
  // The saved desktop stays until the next save replaces it: a crash before then
  // restores it again.
  Clear();
  return report;
}
