#include "app/app.settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <mutex>

namespace zyq {

namespace {

std::mutex settingsMutex;
QString injectedFileName;  // guarded by settingsMutex

struct IniLine {
  QString section;
  QString key;
  QString value;
};

// The file read the way the platform's own INI reader reads it: "[section]" lines,
// "key=value" lines with blanks trimmed round both and a value's surrounding quotes
// dropped, ";" and "#" comment lines, blank lines. Names are compared without regard
// to letter case by the look-up. A line that is none of these, or whose bytes are no
// UTF-8, is listed in aUnreadable; a key after a section line that could not be
// taken belongs to no section, so it is never taken for a key of the section before.
struct IniFile {
  std::vector<IniLine> lines;
  QStringList unreadable;
};

QString Unquoted(const QString &aValue) {
  if (aValue.size() >= 2 && (aValue.front() == u'"' || aValue.front() == u'\'') && aValue.back() == aValue.front())
    return aValue.mid(1, aValue.size() - 2);
  return aValue;
}

IniFile ReadIniFile(const QString &aFileName) {
  IniFile ini;
  QFile file(aFileName);
  if (!file.exists()) return ini;
  if (!file.open(QIODevice::ReadOnly)) {
    ini.unreadable << QStringLiteral("%1, %2").arg(aFileName, file.errorString().toLower());
    return ini;
  }
  QByteArray content = file.readAll();
  if (content.startsWith("\xEF\xBB\xBF")) content.remove(0, 3);
  QString section;
  bool sectionKnown = true;
  int number = 0;
  for (const QByteArray &raw : content.split('\n')) {
    ++number;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString line = QString(utf8.decode(raw)).trimmed();
    const auto fail = [&] { ini.unreadable << QStringLiteral("line %1 of %2").arg(number).arg(aFileName); };
    if (utf8.hasError()) {
      fail();
      if (raw.trimmed().startsWith('[')) sectionKnown = false;
      continue;
    }
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[')) {
      const qsizetype close = line.indexOf(u']');
      const QString rest = close < 0 ? QString() : line.mid(close + 1).trimmed();
      sectionKnown = close > 0 && (rest.isEmpty() || rest.startsWith(u';') || rest.startsWith(u'#'));
      if (sectionKnown)
        section = line.mid(1, close - 1).trimmed();
      else
        fail();
      continue;
    }
    const qsizetype equals = line.indexOf(u'=');
    const QString key = equals < 0 ? QString() : line.left(equals).trimmed();
    if (key.isEmpty()) {
      fail();
      continue;
    }
    if (sectionKnown) ini.lines.push_back({section, key, Unquoted(line.mid(equals + 1).trimmed())});
  }
  return ini;
}

}  // namespace

QString ProgramSideFileName(const QString &suffix) {
  return QCoreApplication::applicationFilePath() + suffix;
}

QString SettingsFileName() {
  {
    std::lock_guard lock(settingsMutex);
    if (!injectedFileName.isEmpty()) return injectedFileName;
  }
  return ProgramSideFileName(QStringLiteral(".ini"));
}

void SetSettingsFileName(const QString &fileName) {
  std::lock_guard lock(settingsMutex);
  injectedFileName = fileName;
}

TSettingLookUp LookUpSetting(const QString &key) {
  TSettingLookUp result;
  const qsizetype slash = key.indexOf(u'/');
  const QString section = slash < 0 ? QString() : key.left(slash);
  const QString name = slash < 0 ? key : key.mid(slash + 1);
  const IniFile ini = ReadIniFile(SettingsFileName());
  result.unreadable = ini.unreadable;
  // The first line that names the key counts, as with the platform's reader.
  for (const IniLine &line : ini.lines) {
    if (line.section.compare(section, Qt::CaseInsensitive) == 0 && line.key.compare(name, Qt::CaseInsensitive) == 0) {
      result.present = true;
      result.value = line.value;
      break;
    }
  }
  return result;
}

QVariant ReadSetting(const QString &key, const QVariant &defaultValue) {
  const TSettingLookUp found = LookUpSetting(key);
  return found.present ? QVariant(found.value) : defaultValue;
}


QString SettingsFileError() {
  const QStringList unreadable = ReadIniFile(SettingsFileName()).unreadable;
  if (unreadable.isEmpty()) return QString();
  return QStringLiteral("Some settings cannot be read (%1): the program's built-in values stand in their place")
      .arg(unreadable.join(QStringLiteral("; ")));
}

}  // namespace zyq
