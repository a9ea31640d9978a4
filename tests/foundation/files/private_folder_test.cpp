// Private folders are made only where nobody else can swap them: never through a link
// or into a folder of another user, and with nothing outside them changed. The
// single-instance control that needs one runs without it and says why.
#include "files/files.private.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "app/application.instances.h"
#include "support/test_servers.h"

namespace {

const QString AppID = QStringLiteral("{361C6CF6-68C7-6530-7D94-2A2BC1E4E857}");

mode_t ModeOf(const QString &aPath) {
  struct stat st {};
  return ::lstat(QFile::encodeName(aPath).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

bool MakeFolder(const QString &aPath, mode_t aMode) {
  return QDir().mkpath(aPath) && ::chmod(QFile::encodeName(aPath).constData(), aMode) == 0;
}

class PrivateFolder : public ::testing::Test {
 protected:
  QString Path(const QString &aName) const { return QString::fromStdString(dir_.file(aName.toStdString())); }

  // Someone else's folder: as root one made here and given away, otherwise one of the
  // system's (which this user cannot change anyway). Empty when there is none.
  QString ForeignFolder() {
    if (::geteuid() == 0) {
      const QString folder = Path(QStringLiteral("theirs"));
      if (MakeFolder(folder, 0777) && ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0) return folder;
      return {};
    }
    for (const char *system : {"/usr/share", "/usr/lib", "/etc"})
      if (QFileInfo(QString::fromLatin1(system)).ownerId() == 0) return QString::fromLatin1(system);
    return {};
  }

  zelqo_test::TempDir dir_;
};

TEST_F(PrivateFolder, IsMadeOrTakenOnlyWhereNobodyElseCanSwapIt) {
  // What a planted link points at, and a folder of another user: neither may change.
  const QString outside = Path(QStringLiteral("outside"));
  ASSERT_TRUE(MakeFolder(outside, 0755));
  const QString foreign = ForeignFolder();
  ASSERT_FALSE(foreign.isEmpty()) << "no folder of another user to plant";
  const mode_t foreignMode = ModeOf(foreign);

  struct Case {
    const char *what;
    std::function<QString()> plant;  // the folder asked for, with whatever stands in its place
    bool made;
    const char *why;  // part of the reason given when refused
  };
  const Case cases[] = {
      {"new, with missing parents", [&] { return Path(QStringLiteral("a/b/private")); }, true, ""},
      {"own folder open to others",
       [&] {
         MakeFolder(Path(QStringLiteral("mine")), 0755);
         return Path(QStringLiteral("mine"));
       },
       true, ""},
      {"in a shared sticky folder",
       [&] {
         MakeFolder(Path(QStringLiteral("sticky")), 01777);
         return Path(QStringLiteral("sticky/private"));
       },
       true, ""},
      {"a link planted in its place",
       [&] {
         QFile::link(outside, Path(QStringLiteral("link")));
         return Path(QStringLiteral("link"));
       },
       false, "symbolic link"},
      {"a folder of another user in its place", [&] { return foreign; }, false, "another user"},
      {"in a folder everyone may write to",
       [&] {
         MakeFolder(Path(QStringLiteral("open")), 0777);
         return Path(QStringLiteral("open/private"));
       },
       false, "Other users could replace"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = c.plant();
    QString why;
    EXPECT_EQ(zyq::MakePrivateFolder(path, &why), c.made) << why.toStdString();
    if (c.made) {
      EXPECT_EQ(ModeOf(path), mode_t(0700));
    } else {
      EXPECT_TRUE(why.contains(QString::fromLatin1(c.why))) << why.toStdString();
    }
  }
  EXPECT_EQ(ModeOf(outside), mode_t(0755)) << "the link's target was changed";
  EXPECT_EQ(ModeOf(foreign), foreignMode) << "the other user's folder was changed";
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("link"))).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("open/private"))));
}

// A desktop's new data file never lands on what someone put under its name.
TEST_F(PrivateFolder, ANewFileIsWrittenOnlyWhereNothingStands) {
  const QString target = Path(QStringLiteral("target"));
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
  }
  ASSERT_TRUE(QFile::link(target, Path(QStringLiteral("planted"))));
  QString why;
  EXPECT_FALSE(zyq::WriteNewPrivateFile(Path(QStringLiteral("planted")), "text", why));
  EXPECT_FALSE(zyq::WriteNewPrivateFile(target, "text", why));
  QFile kept(target);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("keep"));

  ASSERT_TRUE(zyq::WriteNewPrivateFile(Path(QStringLiteral("new")), "text", why)) << why.toStdString();
  EXPECT_EQ(ModeOf(Path(QStringLiteral("new"))), mode_t(0600));
  EXPECT_TRUE(zyq::SyncFileSystem(Path(QStringLiteral("new")), why)) << why.toStdString();
}

// With no usable runtime folder and the fallback folder taken over by someone else,
// the program still runs, changes nothing there, and has the reason to tell.
TEST_F(PrivateFolder, ASingleInstanceFolderTakenOverIsRefusedAndTheReasonKept) {
  const QString outside = Path(QStringLiteral("outside"));
  ASSERT_TRUE(MakeFolder(outside, 0755));
  const QString link = Path(QStringLiteral("zyq-instances"));
  ASSERT_TRUE(QFile::link(outside, link));
  const QString foreign = ForeignFolder();
  ASSERT_FALSE(foreign.isEmpty());
  const mode_t foreignMode = ModeOf(foreign);

  for (const QString &fallback : {link, foreign}) {
    SCOPED_TRACE(fallback.toStdString());
    TSingleTrayApplicationInstance instance(Path(QStringLiteral("missing")), fallback);
    EXPECT_TRUE(instance.CanRun(AppID, QStringLiteral("WAKEUP"), 1));
    EXPECT_FALSE(instance.HasBlock());
    EXPECT_TRUE(instance.LastError().startsWith(QStringLiteral("No private folder can hold the instance lock: ")))
        << instance.LastError().toStdString();
  }
  EXPECT_EQ(ModeOf(outside), mode_t(0755));
  EXPECT_EQ(QDir(outside).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
  EXPECT_EQ(ModeOf(foreign), foreignMode);
}

}  // namespace
