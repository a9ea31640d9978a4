#include "app/app.settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <cstdint>
#include <ctime>
#include <mutex>

#include <sys/stat.h>

namespace zyq {

namespace {

std::mutex settingsMutex;
QString injectedFileName;  // guarded by settingsMutex

// Call with settingsMutex held.
QString SettingsFileNameLocked() {
  return injectedFileName.isEmpty() ? ProgramSideFileName(QStringLiteral(".ini")) : injectedFileName;
}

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

IniFile ParseIniFile(const QString &aFileName, QByteArray content) {
  IniFile ini;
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

// What identifies one state of the file without reading it. A write changes the
// change time and the size or modification time; a replacement the inode.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileStamp Of(const QString &aFileName) {
    FileStamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(aFileName).constData(), &st) != 0) return stamp;
    stamp = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return stamp;
  }

  bool operator==(const FileStamp &o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

// The file as last read, kept until it changes (guarded by settingsMutex). File
// systems stamp times from a coarse clock (ticks of some milliseconds, whole seconds
// on some), so a rewrite of the same size within the tick of the last write leaves
// the stamp as it was. While the last modification is that recent, the content
// itself is read again; once it is older, a new write must move the stamp.
struct CachedIniFile {
  QString fileName;
  FileStamp stamp;
  timespec verifiedAt{};    // when the content was last read
  IniFile ini;
  bool valid = false;
};
CachedIniFile cachedIni;
std::uint64_t contentReads = 0;

// Longer than any file system's time stamp granularity.
constexpr std::int64_t kStampGranularityNs = 2'000'000'000;

std::int64_t Nanoseconds(const timespec &t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

QByteArray ReadContent(const QString &aFileName, QString &aError) {
  QFile file(aFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    aError = file.errorString().toLower();
    return {};
  }
  ++contentReads;
  return file.readAll();
}

// The settings file's lines, read again only when the file changed. Call with
// settingsMutex held.
const IniFile &CurrentIniFile() {
  const QString fileName = SettingsFileNameLocked();
  const FileStamp stamp = FileStamp::Of(fileName);
  CachedIniFile &cache = cachedIni;
  const bool sameStamp = cache.valid && cache.fileName == fileName && cache.stamp == stamp;
  if (sameStamp &&
      (!stamp.exists || Nanoseconds(stamp.modified) < Nanoseconds(cache.verifiedAt) - kStampGranularityNs))
    return cache.ini;

  cache.valid = false;
  cache.fileName = fileName;
  cache.stamp = stamp;
  cache.verifiedAt = Now();
  if (!stamp.exists) {
    cache.ini = IniFile();
    cache.valid = true;
    return cache.ini;
  }
  QString error;
  const QByteArray content = ReadContent(fileName, error);
  if (!error.isEmpty()) {  // tried again at the next look-up
    cache.ini = IniFile();
    cache.ini.unreadable << QStringLiteral("%1, %2").arg(fileName, error);
    return cache.ini;
  }
  cache.ini = ParseIniFile(fileName, content);
  cache.valid = true;
  return cache.ini;
}

}  // namespace

std::uint64_t SettingsFileContentReads() {
  std::lock_guard lock(settingsMutex);
  return contentReads;
}

QString ProgramSideFileName(const QString &suffix) {
  return QCoreApplication::applicationFilePath() + suffix;
}

QString SettingsFileName() {
  std::lock_guard lock(settingsMutex);
  return SettingsFileNameLocked();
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
  std::lock_guard lock(settingsMutex);
  const IniFile &ini = CurrentIniFile();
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
  QStringList unreadable;
  {
    std::lock_guard lock(settingsMutex);
    unreadable = CurrentIniFile().unreadable;
  }
  if (unreadable.isEmpty()) return QString();
  return QStringLiteral("Some settings cannot be read (%1): the program's built-in values stand in their place")
      .arg(unreadable.join(QStringLiteral("; ")));
}

}  // namespace zyq
