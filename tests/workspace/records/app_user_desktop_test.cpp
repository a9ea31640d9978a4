#include "records/app.UserDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>
#include <tuple>

#include "connection/rdbms.connection.parameters.helpers.h"
#include "security/cryptography.h"
#include "support/full_disk.h"
#include "support/test_helpers.h"
#include "support/test_servers.h"
#include "text/json.writer.h"
#include "workspace/workspace_test_support.h"

namespace {

const QByteArray TestKey(32, '\x5a');

QByteArray ReadFile(const QString &name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &name, const QByteArray &data) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
  file.write(data);
}

// What a restored window received, copied out of the record handed to the event.
struct Restored {
  TAppDesktopDataWindowtype type;
  QByteArray stream;
  QString desktopFile, userFile, linkedTo, schema, object;
  bool modified, floating;
  std::int32_t left, top, width, height;
  QString serverID, address, dbid, database, user, password;
  TSQLObjectType objectType;
  TRDBMSScopeKind scope;
};


// The text of window aIndex in the desktop of save aGeneration: long enough that a
// save takes a while, and telling exactly which save wrote it.
QByteArray CrashTestText(qint64 aGeneration, int aIndex) {
  QByteArray text = "-- save " + QByteArray::number(aGeneration) + " window " + QByteArray::number(aIndex) + "\n";
  return text.repeated(20000 + aIndex * 3000);
}

// Saves desktops of three windows over and over until it is killed; says "ready"
// once the first save is done.
ZELQO_TEST_HELPER(DesktopSaver) {
  TAppUserDesktop desktop(QString::fromLocal8Bit(qgetenv("ZELQO_DESKTOP_FOLDER")),
                          std::make_unique<TzyqCryptography>(TestKey));
  for (qint64 generation = qint64(::getpid()) * 1000000;; ++generation) {
    desktop.Clear();
    for (int i = 0; i < 3; ++i) {
      auto data = std::make_unique<TAppDesktopData>();
      data->fDatabase->Password = QStringLiteral("pw-%1").arg(generation);
      data->fDataStream = CrashTestText(generation, i);
      desktop.AddDesktopData(std::move(data));
    }
    desktop.DesktopSave();
    if (generation % 1000000 == 0) {
      std::fputs("ready\n", stdout);
      std::fflush(stdout);
    }
  }
}

class UserDesktop : public ::testing::Test {
 protected:
  zelqo_test::TempDir dir;
  QString folder = QString::fromStdString(dir.path()) + QStringLiteral("/zyq/Zelqo");

  std::unique_ptr<TAppUserDesktop> NewDesktop(const QByteArray &key = TestKey) {
    return std::make_unique<TAppUserDesktop>(folder, std::make_unique<TzyqCryptography>(key));
  }

  // Loads with an event that records every window and answers `accept` for it.
  std::vector<Restored> Load(TAppUserDesktop &desktop, QStringList *report = nullptr,
                             std::function<bool(const TAppDesktopData &)> accept = nullptr) {
    std::vector<Restored> windows;
    desktop.fOnRestoreDesktop = [&](TAppUserDesktop *sender, TAppDesktopData &d) {
      EXPECT_EQ(sender, &desktop);
      windows.push_back({d.fWindowType, d.fDataStream, d.fDesktopFile, d.fUserFilename, d.fLinkedTo,
                         d.fObjectSchemaName, d.fObjectName, d.fStreamModified, d.fIsFloating, d.fFloatingLeft,
                         d.fFloatingTop, d.fFloatingWidth, d.fFloatingHeight, d.fServer->ID, d.fServer->Address,
                         d.fDatabase->DBID, d.fDatabase->Name, d.fDatabase->Username, d.fDatabase->Password,
                         d.fObjectType, d.fObjectScopeKind});
      return accept ? accept(d) : true;
    };
    const QStringList lines = desktop.DesktopLoad();
    if (report) *report = lines;
    return windows;
  }

  QStringList FolderEntries() const {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
  }

  // A docked editor, a floating editor linked to it and a data viewer, as the main
  // window collects them.
  static void AddThreeWindows(TAppUserDesktop &desktop) {
    auto editor = std::make_unique<TAppDesktopData>();
    editor->fServer->Address = QStringLiteral("db.example");
    editor->fDatabase->Name = QStringLiteral("caf\u00e9");
    editor->fDatabase->Username = QStringLiteral("ann");
    editor->fDatabase->Password = QStringLiteral("s3cret-Pa55");
    editor->fUserFilename = QStringLiteral("/home/ann/q\u00e9.sql");
    editor->fLinkedTo = QStringLiteral("tab_zedera_0123456789ABCDEF0123456789ABCDEF");
    editor->fStreamModified = true;
    editor->fFloatingLeft = editor->fFloatingTop = editor->fFloatingWidth = editor->fFloatingHeight = -1;
    editor->fDataStream = QStringLiteral("select 'caf\u00e9' from t;\n").toUtf8();
    desktop.AddDesktopData(std::move(editor));

    auto floating = std::make_unique<TAppDesktopData>();
    floating->fIsFloating = true;
    floating->fLinkedTo = QStringLiteral("tab_zedera_0123456789ABCDEF0123456789ABCDEF");
    floating->fFloatingLeft = 10;
    floating->fFloatingTop = 20;
    floating->fFloatingWidth = 624;
    floating->fFloatingHeight = 350;
    floating->fDataStream = QByteArray();  // an empty editor
    desktop.AddDesktopData(std::move(floating));

    auto viewer = std::make_unique<TAppDesktopData>();
    viewer->fWindowType = TAppDesktopDataWindowtype::wtDataViewer;
    viewer->fObjectSchemaName = QStringLiteral("public");
    viewer->fObjectName = QStringLiteral("orders");
    viewer->fObjectType = TSQLObjectType::otUserTable;
    viewer->fObjectScopeKind = TRDBMSScopeKind::skMy;
    viewer->fDataStream = QByteArray("\x00\x01layout\xff", 9);
    desktop.AddDesktopData(std::move(viewer));
  }
};

TEST_F(UserDesktop, SavedWindowsComeBackInTheirOrder) {
  auto desktop = NewDesktop();
  EXPECT_EQ(desktop->DesktopFullPath(), folder + QStringLiteral("/desktop.json"));
  AddThreeWindows(*desktop);
  const QString serverID = (*desktop)[0].fServer->ID, dbid = (*desktop)[0].fDatabase->DBID;
  const QByteArray editorText = (*desktop)[0].fDataStream;
  desktop->DesktopSave();

  EXPECT_EQ(FolderEntries(), (QStringList{"desktop.json", "dskdata_0.tmp", "dskdata_1.tmp", "dskdata_2.tmp"}));
  EXPECT_EQ(ReadFile(folder + "/dskdata_0.tmp"), editorText);
  EXPECT_EQ(ReadFile(folder + "/dskdata_1.tmp"), QByteArray());
  EXPECT_EQ(ReadFile(folder + "/dskdata_2.tmp"), QByteArray("\x00\x01layout\xff", 9));

  // The file form: ASCII only, keys in their order, the password only enciphered.
  const QByteArray json = ReadFile(desktop->DesktopFullPath());
  EXPECT_TRUE(json.startsWith("[{\"windowtype\":0,\"server\":{"));
  for (char c : json) ASSERT_TRUE(c >= 32 && c < 127);
  EXPECT_TRUE(json.contains("caf\\u00E9"));
  EXPECT_FALSE(json.contains("s3cret"));
  const char *keys[] = {"\"windowtype\"",     "\"server\"",        "\"database\"",       "\"objectschemaname\"",
                        "\"objectname\"",     "\"objectscopekind\"", "\"objecttype\"",    "\"isfloating\"",
                        "\"floatingtop\"",    "\"floatingheight\"",  "\"floatingleft\"",  "\"floatingwidth\"",
                        "\"linkedto\"",       "\"userfilename\"",    "\"streammodified\"", "\"desktopfile\""};
  const qsizetype lastElementStart = json.lastIndexOf("{\"windowtype\"");
  qsizetype at = lastElementStart;
  for (const char *key : keys) {
    const qsizetype next = json.indexOf(key, at);
    ASSERT_GT(next, at - 1) << key;
    at = next;
  }
  const QJsonArray parsed = QJsonDocument::fromJson(json).array();
  ASSERT_EQ(parsed.size(), 3);
  EXPECT_EQ(parsed[0].toObject()["desktopfile"].toString(), folder + "/dskdata_0.tmp");
  EXPECT_EQ(parsed[2].toObject()["windowtype"].toInt(), 1);

  auto next = NewDesktop();
  QStringList report;
  const auto windows = Load(*next, &report);
  EXPECT_TRUE(report.isEmpty()) << report.join('\n').toStdString();
  ASSERT_EQ(windows.size(), 3u);

  const Restored &e = windows[0];
  EXPECT_EQ(e.type, TAppDesktopDataWindowtype::wtQueryWindow);
  EXPECT_EQ(e.stream, editorText);
  EXPECT_TRUE(e.modified);
  EXPECT_FALSE(e.floating);
  EXPECT_EQ(e.userFile, QStringLiteral("/home/ann/q\u00e9.sql"));
  EXPECT_EQ(e.linkedTo, QStringLiteral("tab_zedera_0123456789ABCDEF0123456789ABCDEF"));
  EXPECT_EQ(std::vector<int>({e.left, e.top, e.width, e.height}), std::vector<int>({-1, -1, -1, -1}));
  EXPECT_EQ(e.serverID, serverID);
  EXPECT_EQ(e.address, QStringLiteral("db.example"));
  EXPECT_EQ(e.dbid, dbid);
  EXPECT_EQ(e.database, QStringLiteral("caf\u00e9"));
  EXPECT_EQ(e.user, QStringLiteral("ann"));
  EXPECT_EQ(e.password, QStringLiteral("s3cret-Pa55"));

  const Restored &f = windows[1];
  EXPECT_TRUE(f.floating);
  EXPECT_FALSE(f.modified);
  EXPECT_EQ(f.linkedTo, e.linkedTo);
  EXPECT_EQ(std::vector<int>({f.left, f.top, f.width, f.height}), std::vector<int>({10, 20, 624, 350}));
  EXPECT_TRUE(f.stream.isEmpty());

  const Restored &v = windows[2];
  EXPECT_EQ(v.type, TAppDesktopDataWindowtype::wtDataViewer);
  EXPECT_EQ(v.stream, QByteArray("\x00\x01layout\xff", 9));
  EXPECT_EQ(v.schema, QStringLiteral("public"));
  EXPECT_EQ(v.object, QStringLiteral("orders"));
  EXPECT_EQ(v.objectType, TSQLObjectType::otUserTable);
  EXPECT_EQ(v.scope, TRDBMSScopeKind::skMy);

  // Restoring deletes nothing: a crash before the next save restores the same again.
  EXPECT_EQ(next->Count(), 0);
  EXPECT_EQ(FolderEntries(), (QStringList{"desktop.json", "dskdata_0.tmp", "dskdata_1.tmp", "dskdata_2.tmp"}));
  EXPECT_EQ(Load(*NewDesktop()).size(), 3u);

  // The next save writes new data files beside the old ones, then removes the old.
  next->AddDesktopData(std::make_unique<TAppDesktopData>());
  (*next)[0].fDataStream = "select 2";
  next->DesktopSave();
  EXPECT_EQ(FolderEntries(), (QStringList{"desktop.json", "dskdata_3.tmp"}));
  const auto again = Load(*NewDesktop());
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].stream, QByteArray("select 2"));
}

// Secrets and texts are the user's alone: the folder, the list and the data files.
TEST_F(UserDesktop, FilesAndFolderAreReadableByTheUserOnly) {
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
  // A temporary file of a save that was killed, holding enciphered passwords.
  WriteFile(folder + "/desktop.json.saving-a1B2c3", "[{\"database\":{}}]");
  WriteFile(folder + "/dskdata_4.tmp.saving-Zz9yX0", "select 'a window text of a killed save'");
  auto desktop = NewDesktop();
  AddThreeWindows(*desktop);
  desktop->DesktopSave();
  const auto modeOf = [](const QString &name) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(name).constData(), &st), 0) << name.toStdString();
    return st.st_mode & 07777;
  };
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(FolderEntries(), (QStringList{"desktop.json", "dskdata_0.tmp", "dskdata_1.tmp", "dskdata_2.tmp"}));
  for (const QString &name : FolderEntries()) EXPECT_EQ(modeOf(folder + "/" + name), 0600u) << name.toStdString();
}

TEST_F(UserDesktop, AnEmptyDesktopLeavesNoListAndRemovesAnOldOne) {
  auto desktop = NewDesktop();
  AddThreeWindows(*desktop);
  desktop->DesktopSave();
  desktop->Clear();
  desktop->DesktopSave();
  EXPECT_FALSE(QFileInfo::exists(desktop->DesktopFullPath()));
  EXPECT_TRUE(Load(*desktop).empty());
}

TEST_F(UserDesktop, SavingRemakesItsFolderAndRaisesOnAFileError) {
  auto desktop = NewDesktop();
  AddThreeWindows(*desktop);
  desktop->DesktopSave();
  // A folder removed while the program runs is made again.
  ASSERT_TRUE(QDir(folder).removeRecursively());
  desktop->DesktopSave();
  EXPECT_TRUE(QFileInfo::exists(desktop->DesktopFullPath()));

  // A save that fails leaves the saved desktop as it was, and nothing of its own.
  const QStringList before = FolderEntries();
  ASSERT_TRUE(QFile::remove(desktop->DesktopFullPath()));
  ASSERT_TRUE(QDir().mkpath(desktop->DesktopFullPath() + "/x"));  // cannot become a file
  EXPECT_THROW(desktop->DesktopSave(), EAppUserDesktopError);
  EXPECT_EQ(FolderEntries(), before);
}

// desktop.json can be edited by anyone who can write the folder: the paths in it are
// read and deleted only when they are the desktop's own data files.
TEST_F(UserDesktop, DataFilesOutsideTheDesktopAreNeitherReadNorDeleted) {
  auto desktop = NewDesktop();
  zelqo_test::TempDir elsewhere;
  const QString outside = QString::fromStdString(elsewhere.file("dskdata_0.tmp"));
  const QString victim = QString::fromStdString(elsewhere.file("precious.txt"));
  WriteFile(outside, "outside");
  WriteFile(victim, "precious");
  WriteFile(folder + "/notes.txt", "notes");
  WriteFile(folder + "/dskdata_5.tmp", "own data");
  std::filesystem::create_symlink(victim.toStdString(), (folder + "/dskdata_7.tmp").toStdString());

  const QString names[] = {
      outside,                                                          // another folder
      folder + "/../../" + QFileInfo(outside).fileName(),               // climbing out
      QString::fromStdString(dir.path()) + "/zyq/Zelqo/../dskdata_0.tmp",  // beside the folder
      folder + "/dskdata_7.tmp",                                        // a link to elsewhere
      folder + "/notes.txt",                                            // not a data file name
      victim,                                                           // any file at all
      QStringLiteral("dskdata_5.tmp"),                                  // relative
      folder + "/dskdata_5.tmp",                                        // the desktop's own
  };
  QJsonArray elements;
  for (const QString &name : names)
    elements.append(QJsonObject{{"windowtype", 1}, {"desktopfile", name}});
  WriteFile(desktop->DesktopFullPath(), QJsonDocument(elements).toJson());

  QStringList report;
  const auto windows = Load(*desktop, &report);
  ASSERT_EQ(windows.size(), std::size(names));
  for (std::size_t i = 0; i + 1 < windows.size(); ++i) {
    SCOPED_TRACE(names[i].toStdString());
    EXPECT_TRUE(windows[i].stream.isEmpty());
    EXPECT_TRUE(windows[i].desktopFile.isEmpty());
  }
  EXPECT_EQ(windows.back().stream, QByteArray("own data"));
  EXPECT_TRUE(report.isEmpty()) << report.join('\n').toStdString();

  EXPECT_EQ(ReadFile(outside), QByteArray("outside"));
  EXPECT_EQ(ReadFile(victim), QByteArray("precious"));
  EXPECT_EQ(ReadFile(folder + "/notes.txt"), QByteArray("notes"));
  EXPECT_TRUE(QFileInfo(folder + "/dskdata_7.tmp").isSymLink());
  EXPECT_TRUE(QFileInfo::exists(folder + "/dskdata_5.tmp"));

  // A save removes the desktop's own old data file, never the link's target.
  desktop->DesktopSave();
  EXPECT_FALSE(QFileInfo::exists(folder + "/dskdata_5.tmp"));
  EXPECT_TRUE(QFileInfo(folder + "/dskdata_7.tmp").isSymLink());
  EXPECT_EQ(ReadFile(victim), QByteArray("precious"));
}

TEST_F(UserDesktop, UnreadableValuesKeepTheirDefaultsAndEntriesWithoutATypeAreDropped) {
  auto desktop = NewDesktop();
  WriteFile(folder + "/dskdata_0.tmp", "kept text");
  const QByteArray json = R"([
    {"desktopfile": ")" + (folder + "/dskdata_0.tmp").toUtf8() + R"("},
    {"windowtype": "0"},
    {"windowtype": 2},
    {"windowtype": 0.5},
    "not an object",
    {"windowtype": 1, "objectname": "orders", "objecttype": 6, "objectscopekind": 2},
    {"windowtype": 0, "isfloating": "yes", "floatingtop": 1.5, "floatingleft": 12, "floatingwidth": 1e12,
     "objecttype": 99, "objectscopekind": -1, "linkedto": 7, "userfilename": null, "streammodified": 1,
     "server": "db.example", "database": [1]}
  ])";
  WriteFile(desktop->DesktopFullPath(), json);

  QStringList report;
  const auto windows = Load(*desktop, &report);
  ASSERT_EQ(windows.size(), 2u);
  const Restored &viewer = windows[0];
  EXPECT_EQ(viewer.type, TAppDesktopDataWindowtype::wtDataViewer);
  EXPECT_TRUE(viewer.stream.isEmpty());  // no data file: no saved layout
  EXPECT_EQ(viewer.object, QStringLiteral("orders"));
  EXPECT_EQ(viewer.objectType, TSQLObjectType::otUserTable);
  EXPECT_EQ(viewer.scope, TRDBMSScopeKind::akOther);

  const Restored &editor = windows[1];
  EXPECT_EQ(editor.type, TAppDesktopDataWindowtype::wtQueryWindow);
  EXPECT_FALSE(editor.floating);
  EXPECT_FALSE(editor.modified);
  EXPECT_EQ(std::vector<int>({editor.left, editor.top, editor.width, editor.height}), std::vector<int>({12, 0, 0, 0}));
  EXPECT_EQ(editor.objectType, TSQLObjectType::otNotApplicable);
  EXPECT_EQ(editor.scope, TRDBMSScopeKind::skUnknown);
  EXPECT_TRUE(editor.linkedTo.isEmpty());
  EXPECT_TRUE(editor.userFile.isEmpty());
  EXPECT_TRUE(editor.address.isEmpty());

  // Five entries were dropped; the one that named a data file kept its text.
  EXPECT_EQ(report.size(), 5) << report.join('\n').toStdString();
  const QStringList kept = QDir(folder).entryList({"unrestored-*.sql"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(ReadFile(folder + "/" + kept[0]), QByteArray("kept text"));
  EXPECT_TRUE(report[0].contains(kept[0])) << report[0].toStdString();
  EXPECT_TRUE(QFileInfo::exists(desktop->DesktopFullPath()));
}

TEST_F(UserDesktop, AnEntryWhosePasswordCannotBeDecipheredIsSkippedAlone) {
  auto desktop = NewDesktop();
  // The first window was saved under another key (the key setting changed since).
  TzyqCryptography otherKey(QByteArray(32, '\x11')), keyInUse(TestKey);
  TrdbmsConnectionParams_Database first, second;
  first.Password = QStringLiteral("pw1");
  second.Password = QStringLiteral("pw2");
  zyq::JsonValue list = zyq::JsonValue::Array();
  for (auto [database, crypt, n] : {std::tuple(&first, &otherKey, 0), std::tuple(&second, &keyInUse, 1)}) {
    const QString dataFile = folder + QStringLiteral("/dskdata_%1.tmp").arg(n);
    WriteFile(dataFile, QByteArray("select ") + QByteArray::number(n + 1));
    zyq::JsonValue o = zyq::JsonValue::Object();
    o.Set("windowtype", 0);
    o.Set("database", SaveToJSON(*database, *crypt));
    o.Set("desktopfile", dataFile);
    list.Append(std::move(o));
  }
  WriteFile(folder + "/desktop.json", zyq::WriteJson(list));

  QStringList report;
  const auto windows = Load(*desktop, &report);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].password, QStringLiteral("pw2"));
  EXPECT_EQ(windows[0].stream, QByteArray("select 2"));
  ASSERT_EQ(report.size(), 1);
  EXPECT_TRUE(report[0].startsWith("Saved window 1 was not restored")) << report[0].toStdString();
  EXPECT_FALSE(report[0].contains("pw1"));
  const QStringList kept = QDir(folder).entryList({"unrestored-*.sql"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(ReadFile(folder + "/" + kept[0]), QByteArray("select 1"));
  EXPECT_EQ(FolderEntries(), QStringList({"desktop.json", "dskdata_0.tmp", "dskdata_1.tmp"}) + kept);
}

TEST_F(UserDesktop, AWindowThatCannotBeRecreatedKeepsItsText) {
  auto desktop = NewDesktop();
  AddThreeWindows(*desktop);
  (*desktop)[1].fDataStream = "floating text";
  desktop->DesktopSave();

  // The floating editor fails by answer, the viewer by an exception: only the
  // editor's text is worth keeping, a grid layout is not.
  QStringList report;
  const auto windows = Load(*NewDesktop(), &report, [](const TAppDesktopData &d) {
    if (d.fWindowType == TAppDesktopDataWindowtype::wtDataViewer) throw std::runtime_error("no such table");
    return !d.fIsFloating;
  });
  EXPECT_EQ(windows.size(), 3u);
  ASSERT_EQ(report.size(), 2) << report.join('\n').toStdString();
  EXPECT_TRUE(report[0].startsWith("Saved window 2 was not restored"));
  EXPECT_TRUE(report[1].contains("no such table"));
  const QStringList kept = QDir(folder).entryList({"unrestored-*.sql"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(ReadFile(folder + "/" + kept[0]), QByteArray("floating text"));
  // The next save keeps only the copy.
  desktop->Clear();
  desktop->DesktopSave();
  EXPECT_EQ(FolderEntries(), kept);
}

TEST_F(UserDesktop, AListThatCannotBeParsedIsSetAsideWithItsTexts) {
  auto desktop = NewDesktop();
  AddThreeWindows(*desktop);
  desktop->DesktopSave();
  const QByteArray json = ReadFile(desktop->DesktopFullPath());
  WriteFile(desktop->DesktopFullPath(), json.left(json.size() / 2));  // cut short

  QStringList report;
  EXPECT_TRUE(Load(*desktop, &report).empty());
  ASSERT_FALSE(report.isEmpty());
  EXPECT_TRUE(report[0].contains("desktop.json.bad")) << report[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(desktop->DesktopFullPath()));
  EXPECT_EQ(ReadFile(desktop->DesktopFullPath() + ".bad"), json.left(json.size() / 2));
  // The two non-empty data files are kept; the empty one has nothing to keep.
  EXPECT_EQ(QDir(folder).entryList({"unrestored-*.sql"}, QDir::Files).size(), 2);
  EXPECT_EQ(QDir(folder).entryList({"dskdata_*"}, QDir::Files).size(), 3);

  // The next close saves as usual.
  AddThreeWindows(*desktop);
  EXPECT_NO_THROW(desktop->DesktopSave());
  EXPECT_EQ(Load(*NewDesktop()).size(), 3u);
}


// A list the start could not read may name every window the user had: the saves of
// that run neither replace nor delete it or its data files, and say why when they
// have windows to save.
TEST_F(UserDesktop, AListThatCannotBeReadStaysThroughTheSavesOfThatRun) {
  auto first = NewDesktop();
  AddThreeWindows(*first);
  (*first)[1].fDataStream = "floating text";
  first->DesktopSave();
  const QMap<QString, QByteArray> saved = workspace_test::FolderFiles(folder);

  auto desktop = NewDesktop();
  desktop->fReadFile = workspace_test::ReadsFailingFor({"desktop.json"});
  QStringList report;
  EXPECT_TRUE(Load(*desktop, &report).empty());
  ASSERT_EQ(report.size(), 1);
  EXPECT_TRUE(report[0].startsWith("Cannot read the saved desktop " + desktop->DesktopFullPath() +
                                   ": Input/output error"))
      << report[0].toStdString();
  EXPECT_TRUE(report[0].contains("stays where it is")) << report[0].toStdString();

  // Without windows there is nothing to save and nothing is touched.
  EXPECT_NO_THROW(desktop->DesktopSave());
  EXPECT_EQ(workspace_test::FolderFiles(folder), saved);
  // With windows the save fails and says why, and still touches nothing.
  AddThreeWindows(*desktop);
  try {
    desktop->DesktopSave();
    ADD_FAILURE() << "a save over a list that could not be read";
  } catch (const EAppUserDesktopError &e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(desktop->DesktopFullPath() + " could not be read"))
        << e.what();
  }
  EXPECT_EQ(FolderEntries(), QStringList(saved.keys()));
  EXPECT_EQ(workspace_test::FolderFiles(folder), saved);

  const auto windows = Load(*NewDesktop());
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[1].stream, QByteArray("floating text"));
}

// A data file the start could not read stays with its entry, at its place in the
// list, through every save of that run, until a start can read it.
TEST_F(UserDesktop, ADataFileThatCannotBeReadStaysWithItsEntryThroughTheSavesOfThatRun) {
  auto first = NewDesktop();
  AddThreeWindows(*first);
  first->DesktopSave();
  const QString unreadable = (*first)[0].fDesktopFile;
  const QByteArray text = ReadFile(unreadable);
  ASSERT_FALSE(text.isEmpty());

  auto desktop = NewDesktop();
  desktop->fReadFile = workspace_test::ReadsFailingFor({QFileInfo(unreadable).fileName()});
  QStringList report;
  const auto restored = Load(*desktop, &report);
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_TRUE(restored[0].floating);
  ASSERT_EQ(report.size(), 1);
  EXPECT_TRUE(report[0].startsWith("Saved window 1 was not restored: cannot read " + unreadable +
                                   ": Input/output error"))
      << report[0].toStdString();
  EXPECT_TRUE(report[0].contains("stays where it is")) << report[0].toStdString();
  EXPECT_TRUE(QDir(folder).entryList({"unrestored-*"}).isEmpty());

  // The run closes with the floating editor it got back and a new editor, twice over.
  for (int save = 0; save < 2; ++save) {
    desktop->Clear();
    auto floating = std::make_unique<TAppDesktopData>();
    floating->fIsFloating = true;
    floating->fDataStream = "select 'floating'";
    desktop->AddDesktopData(std::move(floating));
    auto added = std::make_unique<TAppDesktopData>();
    added->fDataStream = "select 'new'";
    desktop->AddDesktopData(std::move(added));
    desktop->DesktopSave();
    EXPECT_EQ(ReadFile(unreadable), text);
  }

  const auto windows = Load(*NewDesktop());
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0].stream, text);
  EXPECT_EQ(windows[0].desktopFile, unreadable);
  EXPECT_EQ(windows[0].password, QStringLiteral("s3cret-Pa55"));
  EXPECT_EQ(windows[0].address, QStringLiteral("db.example"));
  EXPECT_TRUE(windows[0].modified);
  EXPECT_EQ(windows[1].stream, QByteArray("select 'floating'"));
  EXPECT_EQ(windows[2].stream, QByteArray("select 'new'"));
}

// The text of a window that cannot be re-created is copied aside; on a full disk,
// where no copy can be made, the file itself goes aside, for the next save would
// delete it.
TEST_F(UserDesktop, AnUnrestoredTextThatCannotBeCopiedIsMovedAside) {
  ASSERT_TRUE(QDir().mkpath(folder));
  zelqo_test::FullDisk disk(zelqo_test::FullDisk::Kinds().front(), folder.toStdString());
  SCOPED_TRACE(disk.name());
  auto first = NewDesktop();
  AddThreeWindows(*first);
  first->DesktopSave();
  const QByteArray text = ReadFile((*first)[0].fDesktopFile);

  auto desktop = NewDesktop();
  desktop->fOnRestoreDesktop = [](TAppUserDesktop *, TAppDesktopData &d) {
    return d.fIsFloating || d.fWindowType == TAppDesktopDataWindowtype::wtDataViewer;
  };
  desktop->DesktopLoadBegin();
  while (desktop->DesktopRestoreNext()) {
  }
  ASSERT_TRUE(disk.Fill()) << disk.error();
  const QStringList report = desktop->DesktopLoadEnd();
  disk.Free();
  const QStringList kept = QDir(folder).entryList({"unrestored-*.sql"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(ReadFile(folder + "/" + kept[0]), text);
  ASSERT_EQ(report.size(), 1);
  EXPECT_TRUE(report[0].contains(kept[0])) << report[0].toStdString();

  desktop->DesktopSave();
  EXPECT_EQ(FolderEntries(), kept);
  EXPECT_EQ(ReadFile(folder + "/" + kept[0]), text);
}


// A process killed at any moment of a save leaves the old desktop or the new one,
// whole: never none, never texts of two saves mixed.
TEST_F(UserDesktop, AKillDuringASaveLeavesTheOldOrTheNewDesktop) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  int rounds = 0;
  while (rounds < 3 || std::chrono::steady_clock::now() < end) {
    ++rounds;
    QProcess saver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZELQO_TEST_HELPER", "DesktopSaver");
    environment.insert("ZELQO_DESKTOP_FOLDER", folder);
    saver.setProcessEnvironment(environment);
    saver.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(saver.waitForStarted());
    ASSERT_TRUE(saver.waitForReadyRead(30000)) << "the saving helper did not start";
    QThread::msleep(QRandomGenerator::global()->bounded(1, 120));
    ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
    ASSERT_TRUE(saver.waitForFinished(10000));

    std::vector<QByteArray> texts;
    QStringList passwords;
    TAppUserDesktop loader(folder, std::make_unique<TzyqCryptography>(TestKey));
    loader.fOnRestoreDesktop = [&](TAppUserDesktop *, TAppDesktopData &d) {
      texts.push_back(d.fDataStream);
      passwords << d.fDatabase->Password;
      return true;
    };
    const QStringList report = loader.DesktopLoad();
    SCOPED_TRACE(rounds);
    ASSERT_TRUE(report.isEmpty()) << report.join('\n').toStdString();
    ASSERT_EQ(texts.size(), 3u);
    const QByteArray first = texts[0].left(texts[0].indexOf(' ', 8));
    const qint64 generation = first.mid(8).toLongLong();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(texts[i], CrashTestText(generation, i)) << i;
    EXPECT_EQ(passwords, QStringList(3, QStringLiteral("pw-%1").arg(generation)));
    // The next start leaves no temporary file of the killed save behind.
    EXPECT_EQ(QDir(folder).entryList({"*.saving-*"}, QDir::Files | QDir::Hidden), QStringList());
  }
}

}  // namespace
