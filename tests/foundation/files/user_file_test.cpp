// A file the user chose is replaced whole or not at all: a full disk leaves the old
// bytes and says why, and a file keeps the mode it had.
#include "files/files.kept.h"
#include "files/files.user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "support/full_disk.h"
#include "support/test_servers.h"

namespace {

QByteArray ReadAll(const std::string &aName) {
  QFile f(QString::fromStdString(aName));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void Write(const std::string &aName, const QByteArray &aBytes) {
  QFile f(QString::fromStdString(aName));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(aBytes);
}

mode_t ModeOf(const std::string &aName) {
  struct stat st {};
  return ::stat(aName.c_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

QStringList Entries(const std::string &aFolder) {
  return QDir(QString::fromStdString(aFolder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(UserFile, KeepsTheModeFollowsLinksAndRefusesAFolder) {
  zelqo_test::TempDir dir;
  const QByteArray text("select 1;\n");
  QString why;

  const mode_t umaskWas = ::umask(027);
  EXPECT_TRUE(zyq::WriteUserFile(QString::fromStdString(dir.file("new.sql")), text, why)) << why.toStdString();
  ::umask(umaskWas);
  EXPECT_EQ(ModeOf(dir.file("new.sql")), mode_t(0640)) << "a new file takes the mode the umask leaves";

  for (const mode_t mode : {mode_t(0644), mode_t(0600), mode_t(0664)}) {
    Write(dir.file("shared.sql"), "old");
    ASSERT_EQ(::chmod(dir.file("shared.sql").c_str(), mode), 0);
    ASSERT_TRUE(zyq::WriteUserFile(QString::fromStdString(dir.file("shared.sql")), text, why)) << why.toStdString();
    EXPECT_EQ(ReadAll(dir.file("shared.sql")), text);
    EXPECT_EQ(ModeOf(dir.file("shared.sql")), mode) << std::oct << mode;
  }

  // Saving through a link replaces the file it points at; the link stays.
  ASSERT_TRUE(QDir().mkdir(QString::fromStdString(dir.file("real"))));
  Write(dir.file("real/target.sql"), "old");
  ASSERT_EQ(::symlink("real/target.sql", dir.file("link.sql").c_str()), 0);
  ASSERT_TRUE(zyq::WriteUserFile(QString::fromStdString(dir.file("link.sql")), text, why)) << why.toStdString();
  EXPECT_TRUE(QFileInfo(QString::fromStdString(dir.file("link.sql"))).isSymLink());
  EXPECT_EQ(ReadAll(dir.file("real/target.sql")), text);

  EXPECT_FALSE(zyq::WriteUserFile(QString::fromStdString(dir.file("real")), text, why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_FALSE(zyq::WriteUserFile(QString::fromStdString(dir.file("none/x.sql")), text, why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_EQ(Entries(dir.path()), QStringList({"link.sql", "new.sql", "real", "shared.sql"})) << "nothing left over";
}

// The old file keeps its bytes whether the disk is full from the first byte or fills
// part-way through the new text, held back in a buffer or written straight through,
// and the reason is the system's own.
TEST(UserFile, AFullDiskLeavesTheOldFileAndSaysWhy) {
  const struct {
    long room;
    int size;
  } cases[] = {{0, 3 * 1024}, {4096, 10 * 1024}, {8192, 40 * 1024}};
  for (const auto kind : zelqo_test::FullDisk::Kinds()) {
    for (const auto [room, size] : cases) {
      zelqo_test::FullDisk disk(kind);
      SCOPED_TRACE(std::string(disk.name()) + ", room " + std::to_string(room));
      const std::string name = disk.file("q.sql");
      const QByteArray old(47, 'o');
      Write(name, old);
      const QByteArray text(size, 'n');
      ASSERT_TRUE(disk.Fill(room)) << disk.error();
      QString why;
      EXPECT_FALSE(zyq::WriteUserFile(QString::fromStdString(name), text, why));
      EXPECT_EQ(why.toStdString(), disk.reason());
      if (room == 0) {  // a copy kept before a save meets the same disk
        EXPECT_FALSE(zyq::KeepBackupCopy(QString::fromStdString(name), why));
        EXPECT_EQ(why.toStdString(), disk.reason());
      }
      disk.Free();
      EXPECT_EQ(ReadAll(name), old);
      QStringList left = Entries(disk.path());
      left.removeAll(".filler");
      EXPECT_EQ(left, QStringList({"q.sql"})) << "no half-written file is left";
      // With room again the same save goes through.
      EXPECT_TRUE(zyq::WriteUserFile(QString::fromStdString(name), text, why)) << why.toStdString();
      EXPECT_EQ(ReadAll(name), text);
    }
  }
}

}  // namespace
