#include "resources.h"
#include "shellapi.h"
#include "winapi.specialfolders.h"

#include "test_servers.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char *name_;
  std::optional<std::string> old_;
};

TEST(UserAppDataFolder, IsTheProductFolderUnderTheUserDataFolder) {
  zelqo_test::TempDir dir;
  ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
  EXPECT_EQ(GetUserAppDataFolder(QStringLiteral("Zelqo")), QString::fromStdString(dir.path()) + "/zyq/Zelqo");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path()) + "/zyq"));  // not created here
  EXPECT_EQ(GetUserAppDataFolder(QStringLiteral("Zelqo Beta")), QString::fromStdString(dir.path()) + "/zyq/Zelqo Beta");
}

TEST(UserAppDataFolder, DefaultsToTheHomeDataFolder) {
  zelqo_test::TempDir home;
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv homeEnv("HOME", home.path().c_str());
  EXPECT_EQ(GetUserAppDataFolder(QStringLiteral("Zelqo")),
            QString::fromStdString(home.path()) + "/.local/share/zyq/Zelqo");
}

TEST(UserAppDataFolder, NamesThatAreNoPathPartFail) {
  EXPECT_THROW(GetUserAppDataFolder(QStringLiteral("a/b")), std::invalid_argument);
  EXPECT_THROW(GetUserAppDataFolder(QString(QChar(0)) + "x"), std::invalid_argument);
}

class ShowFileInExplorerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetShowInFileManager([this](const QString &file) {
      shown_ << file;
      return answer_;
    });
  }
  void TearDown() override { SetShowInFileManager(previous_); }

  QStringList shown_;
  bool answer_ = true;
  TShowInFileManager previous_;
};

TEST_F(ShowFileInExplorerTest, ExistingFileIsShownByItsFullName) {
  zelqo_test::TempDir dir;
  const QString file = QString::fromStdString(dir.file("query, one.sql"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_TRUE(ShowFileInExplorer(file));
  answer_ = false;
  EXPECT_FALSE(ShowFileInExplorer(file));  // the file manager's answer is passed on
  EXPECT_EQ(shown_, (QStringList{file, file}));
}

TEST_F(ShowFileInExplorerTest, MissingFileAnswersFalseAndOpensNothing) {
  zelqo_test::TempDir dir;
  const QString file = QString::fromStdString(dir.file("deleted.sql"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  ASSERT_TRUE(QFile::remove(file));
  EXPECT_FALSE(ShowFileInExplorer(file));
  EXPECT_FALSE(ShowFileInExplorer(QString()));
  EXPECT_TRUE(shown_.isEmpty());
}

TEST(Logo, IsA32PixelPictureWithTransparentCorners) {
  const QImage &logo = LogoImage();
  ASSERT_FALSE(logo.isNull());
  EXPECT_EQ(logo.size(), QSize(32, 32));
  EXPECT_TRUE(logo.hasAlphaChannel());
  EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(logo.pixel(16, 16)), 255);
  EXPECT_EQ(&LogoImage(), &logo);  // one picture for the process
}

}  // namespace
