#include "connection/rdbms.connection.parameters.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringDecoder>

#include <cstring>

#include "connection/rdbms.connection.parameters.helpers.h"
#include "files/files.kept.h"
#include "files/files.private.h"
#include "text/json.writer.h"

TrdbmsConnectionParams ConnectionParams;

namespace {

QString AbsoluteName(const QString &fileName) { return QFileInfo(fileName).absoluteFilePath(); }

[[noreturn]] void Raise(const QString &message) { throw ErdbmsConnectionParamsError(message.toStdString()); }

// Files this program writes are pure ASCII. A hand-edited file may carry a UTF-8
// byte-order mark or bytes that are not UTF-8 at all: the mark is dropped, and text
// that does not decode as UTF-8 is taken as Latin-1.
QByteArray DecodeFileText(QByteArray bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return bytes;
  return QString::fromLatin1(bytes).toUtf8();
}

enum class Parsed { NotJson, NotObject, Object };

Parsed ParseJson(const QByteArray &text, QJsonObject &object) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  if (error.error == QJsonParseError::NoError) {
    if (!doc.isObject()) return Parsed::NotObject;
    object = doc.object();
    return Parsed::Object;
  }
  // The document parser takes only objects and arrays at the top. A lone scalar is
  // still valid JSON (and so a wrong shape, not "no JSON"): it parses inside brackets
  // as exactly one element.
  const QJsonDocument wrapped = QJsonDocument::fromJson("[" + text + "]", &error);
  if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1) return Parsed::NotObject;
  return Parsed::NotJson;
}

// QJsonDocument keeps one value of a key given twice in an object, so a key given
// twice is found in the text itself. The text has already parsed as JSON. Each key
// met again in the same object is noted where it stands: "server 2, database 1: key
// ...". (The same key in other letter cases stays apart in the parsed object; the
// readers note it.)
class TwiceGivenKeys {
 public:
  TwiceGivenKeys(const QByteArray &text, QStringList &problems) : text_(text), problems_(problems) {}

  void Scan() {
    SkipSpace();
    Value(QString(), Level::Top);
  }

 private:
  // What an object's entries are: the list's top, a server, a database, or other.
  enum class Level { Top, Server, Database, Other };

  void Value(const QString &where, Level level) {
    if (pos_ >= text_.size()) return;
    const char c = text_[pos_];
    if (c == '{') {
      Object(where, level);
    } else if (c == '[') {
      ++pos_;
      Level inner = Level::Other;
      if (level == Level::Server || level == Level::Database) inner = level;  // set by the enclosing key
      int index = 0;
      for (SkipSpace(); pos_ < text_.size() && text_[pos_] != ']';) {
        ++index;
        QString elementWhere = where;
        if (inner == Level::Server) elementWhere = QStringLiteral("server %1").arg(index);
        if (inner == Level::Database) elementWhere = where + QStringLiteral(", database %1").arg(index);
        Value(elementWhere, inner);
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
        SkipSpace();
      }
      ++pos_;
    } else if (c == '"') {
      String();
    } else {  // a number or a literal
      while (pos_ < text_.size() && !std::strchr(",]} \t\r\n", text_[pos_])) ++pos_;
    }
  }

  void Object(const QString &where, Level level) {
    ++pos_;
    QSet<QString> seen;
    for (SkipSpace(); pos_ < text_.size() && text_[pos_] != '}';) {
      const QString key = String();
      if (seen.contains(key)) {
        const QString problem = QStringLiteral("key \"%1\" is given twice").arg(key);
        problems_.append(where.isEmpty() ? problem : where + QStringLiteral(": ") + problem);
      }
      seen.insert(key);
      const QString folded = key.toLower();
      SkipSpace();
      ++pos_;  // ':'
      SkipSpace();
      // Arrays under these keys hold the entries that the problems are placed in.
      Level inner = Level::Other;
      if (level == Level::Top && folded == QLatin1String("servers")) inner = Level::Server;
      if (level == Level::Server && folded == QLatin1String("databases")) inner = Level::Database;
      const bool entries = inner != Level::Other && pos_ < text_.size() && text_[pos_] == '[';
      Value(where, entries ? inner : Level::Other);
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
      SkipSpace();
    }
    ++pos_;
  }

  QString String() {
    QString result;
    ++pos_;  // the opening quote
    qsizetype run = pos_;
    auto flush = [&] { result += QString::fromUtf8(text_.constData() + run, pos_ - run); };
    while (pos_ < text_.size() && text_[pos_] != '"') {
      if (text_[pos_] != '\\') {
        ++pos_;
        continue;
      }
      flush();
      const char e = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\\';
      pos_ += 2;
      switch (e) {
        case 'b': result += QLatin1Char('\b'); break;
        case 'f': result += QLatin1Char('\f'); break;
        case 'n': result += QLatin1Char('\n'); break;
        case 'r': result += QLatin1Char('\r'); break;
        case 't': result += QLatin1Char('\t'); break;
        case 'u':
          result += QChar(char16_t(text_.mid(pos_, 4).toUShort(nullptr, 16)));
          pos_ += 4;
          break;
        default: result += QLatin1Char(e); break;
      }
      run = pos_;
    }
    flush();
    ++pos_;  // the closing quote
    return result;
  }

  void SkipSpace() {
    while (pos_ < text_.size() && std::strchr(" \t\r\n", text_[pos_]) && text_[pos_] != '\0') ++pos_;
  }

  const QByteArray &text_;
  QStringList &problems_;
  qsizetype pos_ = 0;
};

// The list holds enciphered passwords: readable by the user only, and replaced in one
// step. Temporary files of a save that was killed are removed first.
void WriteFileAtomically(const QString &fileName, const QByteArray &content) {
  zyq::RemoveStaleSaveFiles(fileName);
  QString why;
  if (!zyq::WritePrivateFile(fileName, content, why))
    Raise(QStringLiteral("Cannot write the connection list %1: %2").arg(fileName, why));
}

}  // namespace

TrdbmsConnectionParams::TrdbmsConnectionParams() : fzyqCrypt(std::make_unique<TzyqCryptography>()) {}

TrdbmsConnectionParams::TrdbmsConnectionParams(std::unique_ptr<TzyqCryptography> aCrypt)
    : fzyqCrypt(std::move(aCrypt)) {}

TrdbmsConnectionParams::~TrdbmsConnectionParams() = default;

QString TrdbmsConnectionParams::FileNameOrDefault(const QString &aFileName) const {
  const QString name = aFileName.isEmpty() ? fFilename : aFileName;
  if (name.isEmpty()) Raise(QStringLiteral("No file name was given for the connection list"));
  return name;
}

bool TrdbmsConnectionParams::LoadIncomplete(const QString &aFileName) const {
  const QString name = aFileName.isEmpty() ? fFilename : aFileName;
  return !name.isEmpty() && fIncompleteLoads.count(AbsoluteName(name)) > 0;
}

void TrdbmsConnectionParams::LoadFromFile(const QString &aFileName) {
  const QString name = FileNameOrDefault(aFileName);
  const QString key = AbsoluteName(name);
  // Marked first, cleared only when every entry was read in full: any way out of
  // here before that leaves the file to be kept on the next save.
  fIncompleteLoads.insert(key);
  fLoadProblems.clear();

  QFile file(name);
  if (!file.open(QIODevice::ReadOnly))
    Raise(QStringLiteral("Cannot read the connection list %1: %2").arg(name, file.errorString()));
  const QByteArray text = DecodeFileText(file.readAll());
  file.close();

  QJsonObject top;
  switch (ParseJson(text, top)) {
    case Parsed::NotJson:  // loads nothing
      fLoadProblems.append(QStringLiteral("the text is not JSON"));
      return;
    case Parsed::NotObject:
      Raise(QStringLiteral("Invalid class typecast: the connection list %1 is not a JSON object").arg(name));
    case Parsed::Object: break;
  }
  TwiceGivenKeys(text, fLoadProblems).Scan();

  // The one key of the top level, in any letter case.
  QJsonValue servers(QJsonValue::Undefined);
  for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
    if (it.key().compare(QLatin1String("servers"), Qt::CaseInsensitive) != 0)
      fLoadProblems.append(QStringLiteral("key \"%1\" is not known").arg(it.key()));
    else if (!servers.isUndefined())
      fLoadProblems.append(QStringLiteral("key \"%1\" is given twice").arg(it.key()));
    else
      servers = it.value();
  }
  if (!servers.isArray()) {  // nothing to load
    fLoadProblems.append(QStringLiteral("there is no list under key \"servers\""));
    return;
  }

  const QJsonArray entries = servers.toArray();
  for (qsizetype i = 0; i < entries.size(); ++i) {
    fServerList.push_back(std::make_unique<TrdbmsConnectionParams_Server>());
    QStringList problems;
    LoadFromJSON(*fServerList.back(), *fzyqCrypt, entries.at(i), &problems);
    // "server 2: key ..." for the server's own keys, "server 2, database 1: key ..." for its databases'.
    for (const QString &problem : problems)
      fLoadProblems.append(QStringLiteral("server %1").arg(i + 1) +
                           (problem.startsWith(QLatin1String("database ")) ? QStringLiteral(", ")
                                                                            : QStringLiteral(": ")) +
                           problem);
  }
  if (fLoadProblems.isEmpty()) fIncompleteLoads.erase(key);
}

void TrdbmsConnectionParams::SaveToFile(const QString &aFilename) {
  const QString name = FileNameOrDefault(aFilename);
  const QString key = AbsoluteName(name);

  zyq::JsonValue servers = zyq::JsonValue::Array();
  for (const auto &server : fServerList) servers.Append(SaveToJSON(*server, *fzyqCrypt));
  zyq::JsonValue top = zyq::JsonValue::Object();
  top.Set(QStringLiteral("servers"), std::move(servers));
  const QByteArray content = zyq::WriteJson(top);

  // Without a copy the list is not written at all: the file holds what the last load
  // could not read.
  QString why;
  if (fIncompleteLoads.count(key) && !zyq::KeepBackupCopy(name, why))
    Raise(QStringLiteral("Cannot keep a copy of the connection list %1: %2").arg(name, why));
  WriteFileAtomically(name, content);
  fIncompleteLoads.erase(key);
}

int TrdbmsConnectionParams::ServerExists(const QString &aServerAddress) const {
  for (std::size_t i = 0; i < fServerList.size(); ++i)
    if (SameTextASCII(fServerList[i]->Address, aServerAddress)) return static_cast<int>(i);
  return -1;
}

TrdbmsConnectionParams_Server *TrdbmsConnectionParams::FindServer(const QString &aAddress) const {
  const int index = ServerExists(aAddress);
  return index < 0 ? nullptr : fServerList[index].get();
}

TrdbmsConnectionParams_Server *TrdbmsConnectionParams::FindServerByID(const QString &aServerID) const {
  for (const auto &server : fServerList)
    if (server->ID == aServerID) return server.get();
  return nullptr;
}

bool TrdbmsConnectionParams::FindDatabaseByID(const QString &aServerID, const QString &aDatabaseID,
                                              TrdbmsConnectionParams_Database *&aDatabase) const {
  for (const auto &server : fServerList) {
    if (server->ID != aServerID) continue;
    for (const auto &db : server->Databases) {
      if (db->DBID == aDatabaseID) {
        aDatabase = db.get();
        return true;
      }
    }
  }
  return false;
}

bool TrdbmsConnectionParams::DatabaseExists(const TrdbmsConnectionParams_Server &aServer,
                                            const TrdbmsConnectionParams_Database &aDatabase) const {
  for (const auto &db : aServer.Databases)
    if (SameTextASCII(db->Name, aDatabase.Name) && SameTextASCII(db->DriverID, aDatabase.DriverID)) return true;
  return false;
}

TrdbmsConnectionParams_Server *TrdbmsConnectionParams::AddServer(std::unique_ptr<TrdbmsConnectionParams_Server> &aServer,
                                                                 bool &aIsNewServer) {
  if (TrdbmsConnectionParams_Server *existing = FindServer(aServer->Address)) {
    aIsNewServer = false;
    return existing;
  }
  aIsNewServer = true;
  fServerList.push_back(std::move(aServer));
  return fServerList.back().get();
}

TrdbmsConnectionParams_Server *TrdbmsConnectionParams::AddServer(const QString &aAddress, const QString &aServerName,
                                                                 TrdbmsServerType aServerType, bool &aIsNewServer) {
  if (TrdbmsConnectionParams_Server *existing = FindServer(aAddress)) {
    aIsNewServer = false;
    return existing;
  }
  auto server = std::make_unique<TrdbmsConnectionParams_Server>();
  server->SetName(aServerName);
  server->Address = aAddress;
  server->ServerType = aServerType;
  aIsNewServer = true;
  fServerList.push_back(std::move(server));
  return fServerList.back().get();
}

bool TrdbmsConnectionParams::UpdateServerDatabases(const TrdbmsConnectionParams_Server &aServer,
                                                   const TrdbmsConnectionParams_Database &aDatabase) {
  TrdbmsConnectionParams_Server *server = FindServerByID(aServer.ID);
  if (!server) return false;
  for (const auto &db : server->Databases) {
    if (db->DBID == aDatabase.DBID) {
      db->Assign(aDatabase, true);
      return true;
    }
  }
  server->Databases.Add(aDatabase.Clone());
  SaveToFile(fFilename);
  return false;
}

void TrdbmsConnectionParams::UnregisterDatabase(const TrdbmsConnectionParams_Server &aServer,
                                                const TrdbmsConnectionParams_Database &aDatabase) {
  // Copied first: aDatabase may be the very entry that is removed.
  const QString serverID = aServer.ID, databaseID = aDatabase.DBID;
  for (const auto &server : fServerList) {
    if (server->ID != serverID) continue;
    for (int i = 0; i < server->Databases.Count(); ++i) {
      if (server->Databases[i]->DBID == databaseID) {
        server->Databases.Delete(i);
        break;
      }
    }
  }
}
