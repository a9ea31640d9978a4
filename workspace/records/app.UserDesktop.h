#pragma once
// The user desktop: the open query editors and data viewers kept between runs.
//
// At close every window describes itself in a TAppDesktopData record; DesktopSave
// writes one raw data file per record ("dskdata_<n>.tmp") and the list itself
// ("desktop.json") into the per-user folder, all readable by the user only. The save
// is crash-safe: the data files get names no file has yet, the list is replaced in one
// step last, and the old data files go only after that. At the next start DesktopLoad
// reads them back and hands each record to the restore event; it deletes nothing but
// the temporary files of saves that were killed part-way, so a crash before the next
// save restores the same desktop again.
//
// Only files named dskdata_<n>.tmp directly inside the desktop folder are ever read
// or deleted, whatever desktop.json names. Text that cannot be given back to a
// window (the window could not be re-created, its entry could not be read) is copied
// beside the desktop as "unrestored-<time>-<n>.sql" (moved there when no copy can be
// made), and the load reports where.
//
// A file the load could not read at all (no read access, an I/O error) may still
// hold the user's text, so the saves of that run keep it: a data file that cannot be
// read stays, with its entry in every list saved, for a later start that can read it;
// a desktop.json that cannot be read is neither replaced nor deleted, and a save with
// windows to keep then fails, saying why, so the caller can keep them open.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QJsonObject;

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "connection/rdbms.connection.classes.h"
#include "metadata/SQL.Types.h"
#include "metadata/rdbms.schema.h"

class TzyqCryptography;

class EAppUserDesktopError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TAppDesktopDataWindowtype : std::int32_t { wtQueryWindow = 0, wtDataViewer = 1 };

// One saved window.
class TAppDesktopData {
 public:
  TAppDesktopData();
  ~TAppDesktopData();
  TAppDesktopData(const TAppDesktopData &) = delete;
  TAppDesktopData &operator=(const TAppDesktopData &) = delete;

  // Back to a new query window: type, data-file name, user file name, link, the
  // modified and floating flags and the data. Bounds, object fields and connection
  // settings keep their values.
  void Clear();

  TAppDesktopDataWindowtype fWindowType = TAppDesktopDataWindowtype::wtQueryWindow;
  // The window's own state: a query editor's text (UTF-8), a data viewer's layout.
  QByteArray fDataStream;
  // Full name of the data file; set by AddDesktopData, or by a load when the file is
  // one of the desktop's own (empty otherwise).
  QString fDesktopFile;
  bool fStreamModified = false;
  QString fUserFilename;
  bool fIsFloating = false;
  QString fLinkedTo;
  // -1 each for a docked editor: keep the default bounds.
  std::int32_t fFloatingTop = 0;
  std::int32_t fFloatingHeight = 0;
  std::int32_t fFloatingLeft = 0;
  std::int32_t fFloatingWidth = 0;
  const std::unique_ptr<TrdbmsConnectionParams_Database> fDatabase;
  const std::unique_ptr<TrdbmsConnectionParams_Server> fServer;
  TSQLObjectType fObjectType = TSQLObjectType::otNotApplicable;
  TRDBMSScopeKind fObjectScopeKind = TRDBMSScopeKind::skUnknown;
  QString fObjectSchemaName;
  QString fObjectName;
};

class TAppUserDesktop;

// Re-creates one saved window; true when it did. A false answer (or an exception)
// keeps the window's text, see above.
using TNotifyDesktopData = std::function<bool(TAppUserDesktop *aSender, TAppDesktopData &aDesktopData)>;

// Reads a saved file whole into aData; false with the reason in aWhy.
using TDesktopFileReader = std::function<bool(const QString &aFileName, QByteArray &aData, QString &aWhy)>;

class TAppUserDesktop {
 public:
  // The folder is aDesktopPath, or GetUserAppDataFolder("Zelqo") when empty; it is
  // created with its missing parents (EAppUserDesktopError when it cannot be). The
  // cipher reads and writes the stored passwords; the settings' key when null.
  explicit TAppUserDesktop(const QString &aDesktopPath = QString(), std::unique_ptr<TzyqCryptography> aCrypt = nullptr);
  ~TAppUserDesktop();
  TAppUserDesktop(const TAppUserDesktop &) = delete;
  TAppUserDesktop &operator=(const TAppUserDesktop &) = delete;

  // Takes the record and names its data file by its position: dskdata_<index>.tmp
  // (DesktopSave gives it a name of its own).
  void AddDesktopData(std::unique_ptr<TAppDesktopData> aDesktopData);
  // Frees the records (and drops a load under way).
  void Clear();

  // Writes the data files and "desktop.json" (none for an empty list; an old one is
  // deleted), each atomically, then removes the old data files. The entries whose data
  // file the last load could not read are saved again at their places, naming the same
  // files. EAppUserDesktopError on a file error, and when the last load could not read
  // desktop.json and there are windows to save; the saved desktop is then the old one.
  void DesktopSave();
  // Restores a saved desktop. Never raises: what could not be read or restored is
  // returned as one line each, for the caller to report.
  QStringList DesktopLoad();
  // The same in steps, so that a caller stays responsive while many windows come back:
  // DesktopLoadBegin reads the saved list, each DesktopRestoreNext re-creates the next
  // window (false once none is left), and DesktopLoadEnd returns the report and
  // empties the list. A load left part-way is dropped by Clear, reporting nothing and
  // keeping nothing aside: the saved desktop is still there.
  void DesktopLoadBegin();
  bool DesktopRestoreNext();
  QStringList DesktopLoadEnd();
  // The windows read by DesktopLoadBegin that are not restored yet.
  int RestoresLeft() const { return static_cast<int>(fList.size() - fNextRestore); }
  void DesktopDeleteFile();

  int Count() const { return static_cast<int>(fList.size()); }
  TAppDesktopData &operator[](int aIndex) const { return *fList.at(aIndex); }

  const QString &DesktopPath() const { return fDesktopPath; }
  const QString &DesktopFileName() const { return fDesktopFileName; }
  const QString &DesktopFullPath() const { return fDesktopFullPath; }

  TNotifyDesktopData fOnRestoreDesktop;
  // How the saved files are read: whole, from the disk, unless replaced. Replaceable so
  // that a read that fails can be tried at will: an I/O error cannot be brought about
  // from outside, and root is never denied access.
  TDesktopFileReader fReadFile;

  // Whether aFileName is one of the desktop's own data files: dskdata_<digits>.tmp
  // directly inside the desktop folder, and no symbolic link.
  bool IsDesktopDataFile(const QString &aFileName) const;

  static constexpr qint64 CopyBufferSize = 1024 * 1024;

 private:
  // A copy of aDataFile under a name of its own beside the desktop, or, when no copy
  // can be made (the disk is full), the file itself moved there: the next save would
  // otherwise delete the only text there is. The name; empty when neither could be done.
  QString KeepUnrestored(const QString &aDataFile, int aIndex, const QString &aStamp);
  QStringList KeepEverything(const QString &aWhy);
  // One window of the saved list; null, with the reason and whether its text is
  // worth keeping, when it gives nothing back.
  std::unique_ptr<TAppDesktopData> ReadDesktopEntry(const QJsonObject &aElement, const QString &aDataFile,
                                                    QString &aWhy, bool &aKeepText) const;
  // Reads a saved file through fReadFile.
  bool ReadSavedFile(const QString &aFileName, QByteArray &aData, QString &aWhy) const;
  // The desktop's own data files now in the folder.
  QStringList DataFilesInFolder() const;
  // Removes the temporary files of saves that were interrupted.
  void RemoveStaleSaveFiles() const;
  // The desktop folder, made private to the user; EAppUserDesktopError when it cannot be.
  void MakeDesktopFolder() const;

  // A saved window that gives nothing back: its place in the saved list, its data file
  // and whether that holds text worth keeping.
  struct TUnrestored {
    int Position;
    QString DataFile;
    bool KeepText;
    QString Why;
    // The data file could not be read: it stays where it is, saved again with its entry.
    bool Stays = false;
  };
  // An entry whose data file could not be read, with its place in the saved list.
  struct TStaying {
    int Position;
    std::unique_ptr<TAppDesktopData> Data;
  };

  std::vector<std::unique_ptr<TAppDesktopData>> fList;
  // A load under way: the saved place of each record of fList, the next to restore,
  // and what could not be read or restored so far.
  std::vector<int> fPositions;
  std::size_t fNextRestore = 0;
  std::vector<TUnrestored> fUnrestored;
  QStringList fLoadReport;
  // What the last load could not read: why desktop.json could not be (empty when it
  // was read or there was none), and the entries whose data file could not be. Both
  // hold until the next load, whatever is saved meanwhile.
  QString fUnreadList;
  std::vector<TStaying> fStaying;
  QString fDesktopPath;
  QString fDesktopFileName;
  QString fDesktopFullPath;
  std::unique_ptr<TzyqCryptography> fzyqCrypt;
};
