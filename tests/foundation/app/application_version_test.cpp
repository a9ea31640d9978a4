#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "app/application.version.h"
#include "support/test_servers.h"

TEST(ApplicationVersion, TextAndNumber) {
  struct Case {
    std::uint16_t major, minor, release, build;
    const char *text;
    std::int64_t number;
  } cases[] = {
      {0, 61, 0, 3254, "0.61", 1'023'413'430},
      {1, 5, 3, 7, "1.05c", 4'379'049'991},
      {2, 123, 26, 0, "2.123z", (2ll << 32) + (123ll << 24) + (26ll << 16)},
      {1, 0, 27, 0, "1.00A", (1ll << 32) + (27ll << 16)},
      {1, 0, 29, 0, "1.00Ab", (1ll << 32) + (29ll << 16)},
      {1, 0, 701, 0, "1.00Zx", 0x1002bd0000ll},
      // Past Z the letters go on as column names do, never into punctuation.
      {1, 0, 702, 0, "1.00AA", 0x1002be0000ll},
      {1, 0, 731, 0, "1.00ABb", 0x1002db0000ll},
      {1, 0, 65535, 0, "1.00CRXn", 0x100ffff0000ll},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(VersionText(c.major, c.minor, c.release).toStdString(), c.text);
    EXPECT_EQ(VersionToInt64(c.major, c.minor, c.release, c.build), c.number) << c.text;
  }
  // A minor word of 256 widens its field, so the formula no longer holds.
  EXPECT_EQ(VersionToInt64(0, 256, 0, 0), 0x0100000000ll);
}

TEST(ApplicationVersion, ReadsTheMarkerOfAProgramFile) {
  std::uint16_t major, minor, release, build;
  GetFileVersion(QCoreApplication::applicationFilePath(), major, minor, release, build);
  std::uint16_t amajor, aminor, arelease, abuild;
  GetApplicationVersion(amajor, aminor, arelease, abuild);
  EXPECT_EQ(major, amajor);
  EXPECT_EQ(minor, aminor);
  EXPECT_EQ(release, arelease);
  EXPECT_EQ(build, abuild);

  zelqo_test::TempDir dir;
  QFile plain(QString::fromStdString(dir.file("plain.bin")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.write("no version here ZELQO_FILE_VERSION=1.2;");
  plain.close();
  for (const QString &name : {plain.fileName(), QString::fromStdString(dir.file("missing"))}) {
    GetFileVersion(name, major, minor, release, build);
    EXPECT_EQ(VersionToInt64(major, minor, release, build), 0) << name.toStdString();
  }

  // A large file is read in pieces: a marker is found wherever a piece ends, also
  // after a false one that straddles the same boundary.
  // (The markers are put together at run time, or this test's own program would
  // carry them.)
  const QByteArray key = QByteArray("ZELQO_FILE_") + "VERSION=";
  for (const int offset : {0, 10, 25, 40}) {
    SCOPED_TRACE(offset);
    QFile big(QString::fromStdString(dir.file("big.bin")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
    big.write(QByteArray((1 << 20) - offset - 20, 'x') + key + "9;");
    big.write(key + "3.4.5.6;" + QByteArray(100, 'y'));
    big.close();
    GetFileVersion(big.fileName(), major, minor, release, build);
    EXPECT_EQ(VersionToInt64(major, minor, release, build), VersionToInt64(3, 4, 5, 6));
  }
}
