#include "nexusdb/nx.h"

#include <QDir>

#include <mutex>

namespace nx {
namespace {

// Guards engineFactory so that a test's SetEngineFactory cannot race a CreateEngine.
std::mutex factoryMutex;
EngineFactory engineFactory;

// For the in-process engine, serverName and port are ignored.
std::unique_ptr<ServerEngine> defaultEngine(EngineKind kind, const QString &serverName, int port) {
  if (kind == EngineKind::InProcess) return std::make_unique<InProcessEngine>();
  auto remote = std::make_unique<RemoteEngine>();
  remote->Transport->ServerName = serverName;
  remote->Transport->Port = port;
  return remote;
}

}  // namespace

void InProcessEngine::OpenDatabase(const Database &database) {
  // The empty-path check comes first, so the error names the alias rather than reporting an empty
  // path.
  if (database.AliasPath.isEmpty()) throw Error(QStringLiteral("Alias not found: ") + database.AliasName);
  if (!QDir(database.AliasPath).exists()) throw Error(QStringLiteral("Alias path not found: ") + database.AliasPath);
}

RowSet InProcessEngine::Execute(const Database &, const QString &, const QMap<QString, QString> &) {
  throw Error(QStringLiteral("SQL engine not available"));
}

void RemoteEngine::OpenSession() {
  throw Error(QStringLiteral("NexusDB remote server engine is not available on this platform"));
}

void RemoteEngine::OpenDatabase(const Database &) { OpenSession(); }

RowSet RemoteEngine::Execute(const Database &, const QString &, const QMap<QString, QString> &) {
  OpenSession();
  return {};
}

std::unique_ptr<ServerEngine> CreateEngine(EngineKind kind, const QString &serverName, int port) {
  std::lock_guard<std::mutex> lock(factoryMutex);
  // The factory runs under factoryMutex, so it must not call CreateEngine or SetEngineFactory
  // itself.
  return engineFactory ? engineFactory(kind, serverName, port) : defaultEngine(kind, serverName, port);
}

void SetEngineFactory(EngineFactory factory) {
  std::lock_guard<std::mutex> lock(factoryMutex);
  engineFactory = std::move(factory);
}

void Session::Open() {
  if (fConnected) return;
  if (!Engine) throw Error(QStringLiteral("Session has no server engine"));
  Engine->OpenSession();
  // The flag is set only after OpenSession returns, so an engine that throws leaves the session
  // closed and the next Open tries again.
  fConnected = true;
}

void Database::Open() {
  if (fActive) return;
  if (!DBSession) throw Error(QStringLiteral("Database has no session"));
  DBSession->Open();
  // Engine is non-null here because Session::Open throws when it is missing.
  DBSession->Engine->OpenDatabase(*this);
  fActive = true;
}

void Query::Open() {
  if (!fDatabase) throw Error(QStringLiteral("Query has no database"));
  if (SQL.trimmed().isEmpty()) throw Error(QStringLiteral("Query has no SQL text"));
  fDatabase->Open();
  // Each Open runs the statement again and replaces the previous rows; the cursor restarts at the
  // first row.
  fRows = fDatabase->DBSession->Engine->Execute(*fDatabase, SQL, fParams);
  fRow = 0;
}

void Query::Close() {
  fRows = RowSet{};
  fRow = 0;
}

QVariant Query::FieldByName(const QString &name) const {
  if (Eof()) return {};
  // The search is linear and case-insensitive, so with duplicate field names the first one wins.
  for (int i = 0; i < fRows.fields.size(); ++i) {
    if (fRows.fields[i].compare(name, Qt::CaseInsensitive) == 0) return Field(i);
  }
  return {};
}

QVariant Query::Field(int index) const {
  // Bounds are checked against the current row's own length, which may be shorter than the fields
  // list. For example, with 3 fields and a 2-value row, Field(2) returns a null QVariant.
  if (Eof() || index < 0 || index >= static_cast<int>(fRows.rows[fRow].size())) return {};
  return fRows.rows[fRow][index];
}

}  // namespace nx
