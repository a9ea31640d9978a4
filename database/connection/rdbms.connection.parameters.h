#pragma once
// The connection list: the saved servers with their databases, kept in one JSON file
// beside the program ("<program>.cnn.cfg", see zyq::ProgramSideFileName). Passwords
// are stored enciphered with the program's password cipher.
//
// The file is always replaced atomically. When the last load of a file failed or
// stopped part-way (not JSON, wrong shape, a value of the wrong type, a password that
// cannot be deciphered, a key given twice or not known), the file is copied to
// "<file>.bak" before the first save overwrites it, so a hand-edited or damaged list
// is never lost.
#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <vector>

#include "connection/rdbms.connection.classes.h"
#include "security/cryptography.h"

using TrdbmsServerList = std::vector<std::unique_ptr<TrdbmsConnectionParams_Server>>;

class TrdbmsConnectionParams {
 public:
  TrdbmsConnectionParams();  // the cipher takes its key from the settings
  explicit TrdbmsConnectionParams(std::unique_ptr<TzyqCryptography> aCrypt);
  ~TrdbmsConnectionParams();
  TrdbmsConnectionParams(const TrdbmsConnectionParams &) = delete;
  TrdbmsConnectionParams &operator=(const TrdbmsConnectionParams &) = delete;

  // The saved servers in file order (owned).
  TrdbmsServerList &ServerList() { return fServerList; }
  const TrdbmsServerList &ServerList() const { return fServerList; }
  TzyqCryptography &Crypt() { return *fzyqCrypt; }

  // The file used when a load or save is given no name.
  const QString &Filename() const { return fFilename; }
  void SetFilename(const QString &aFilename) { fFilename = aFilename; }

  // Appends the file's servers (the list is not emptied first). Text that is not JSON
  // loads nothing and raises nothing. Raises ErdbmsConnectionParamsError when the file
  // cannot be read, its top level or an entry is not an object, or a password cannot
  // be deciphered; servers appended before the error stay.
  void LoadFromFile(const QString &aFileName = QString());
  // Writes the whole list, replacing the file atomically; raises
  // ErdbmsConnectionParamsError on failure (the list in memory is unchanged).
  void SaveToFile(const QString &aFilename = QString());
  // Whether the last load of the file failed or stopped part-way and no save has
  // replaced it since (its next save first keeps a ".bak").
  bool LoadIncomplete(const QString &aFileName = QString()) const;
  // What the last load could not take, one text each naming the key and where it
  // stands ("server 2, database 1: key \"Port\" is given twice"); keys are matched
  // without regard to letter case. Any problem leaves the load incomplete. Empty
  // after a load that raised on an error before it read anything.
  const QStringList &LoadProblems() const { return fLoadProblems; }

  // The index of the first server whose Address equals aServerAddress ignoring ASCII
  // case, else -1.
  int ServerExists(const QString &aServerAddress) const;
  TrdbmsConnectionParams_Server *FindServer(const QString &aAddress) const;
  // Identifiers compare exactly (case-sensitive).
  TrdbmsConnectionParams_Server *FindServerByID(const QString &aServerID) const;
  bool FindDatabaseByID(const QString &aServerID, const QString &aDatabaseID,
                        TrdbmsConnectionParams_Database *&aDatabase) const;
  // Whether aServer has a database with aDatabase's Name and DriverID (ASCII case ignored).
  bool DatabaseExists(const TrdbmsConnectionParams_Server &aServer,
                      const TrdbmsConnectionParams_Database &aDatabase) const;

  // A new address: the list takes aServer (left empty) and aIsNewServer is true.
  // A known address: the existing server is returned and aServer stays with the caller.
  TrdbmsConnectionParams_Server *AddServer(std::unique_ptr<TrdbmsConnectionParams_Server> &aServer,
                                           bool &aIsNewServer);
  // A new address: a new server with these values is appended. A known address: the
  // existing server, unchanged. Neither overload saves.
  TrdbmsConnectionParams_Server *AddServer(const QString &aAddress, const QString &aServerName,
                                           TrdbmsServerType aServerType, bool &aIsNewServer);
  // The list's server with aServer's ID (none: false). A database of it with
  // aDatabase's DBID takes all of aDatabase's settings: true, nothing saved. Otherwise a
  // Clone of aDatabase is appended, the list is saved to Filename, and the result is false.
  bool UpdateServerDatabases(const TrdbmsConnectionParams_Server &aServer,
                             const TrdbmsConnectionParams_Database &aDatabase);
  // Removes (and frees) the first database with aDatabase's DBID from every server
  // with aServer's ID. No save.
  void UnregisterDatabase(const TrdbmsConnectionParams_Server &aServer,
                          const TrdbmsConnectionParams_Database &aDatabase);

 private:
  QString FileNameOrDefault(const QString &aFileName) const;

  TrdbmsServerList fServerList;
  std::unique_ptr<TzyqCryptography> fzyqCrypt;
  QString fFilename;
  std::set<QString> fIncompleteLoads;  // absolute names of files whose last load failed
  QStringList fLoadProblems;
};

// The process's connection list (used on the user-interface thread only).
extern TrdbmsConnectionParams ConnectionParams;
