/*
 * Tests three shell helpers. GetUserAppDataFolder only builds a path under XDG_DATA_HOME, or under
 * HOME/.local/share when that is unset, and throws for names that are not a single path part.
 * ShowFileInExplorer refuses missing files, then hands the file either to a replaceable show hook
 * or, by default, to a dbus-send request whose failure falls back to opening the containing
 * folder. LogoImage gives one 32-pixel picture. Environment variables and hooks are swapped only
 * for a scope or fixture and are put back afterwards, so the tests do not affect each other.
 */
#include "app/resources.h"
#include "app/shellapi.h"
#include "app/winapi.specialfolders.h"

#include "support/test_servers.h"

#include <QFile>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // An unset variable leaves old_ empty, so the destructor unsets it again, and a null value
  // unsets it here. Only the name pointer is kept, so the name must outlive the object; string
  // literals do.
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
  // With XDG_DATA_HOME set to the temporary folder, the result is predictable: that folder, then
  // "zyq", then the product name.
  ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
  EXPECT_EQ(GetUserAppDataFolder(QStringLiteral("Zelqo")), QString::fromStdString(dir.path()) + "/zyq/Zelqo");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path()) + "/zyq"));  // not created here
  EXPECT_EQ(GetUserAppDataFolder(QStringLiteral("Zelqo Beta")), QString::fromStdString(dir.path()) + "/zyq/Zelqo Beta");
}

TEST(UserAppDataFolder, DefaultsToTheHomeDataFolder) {
  zelqo_test::TempDir home;
  // XDG_DATA_HOME is unset first so that HOME decides the base folder.
  ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  ScopedEnv homeEnv("HOME", home.path().c_str());
  EXPECT_EQ(GetUserAppDataFolder(QStringLiteral("Zelqo")),
            QString::fromStdString(home.path()) + "/.local/share/zyq/Zelqo");
}

TEST(UserAppDataFolder, NamesThatAreNoPathPartFail) {
  // "a/b" would be two path parts, and a NUL character is also refused; both throw
  // invalid_argument.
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
  // The comma and space are kept: the hook receives the full name unchanged.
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
  // A removed file and an empty name both return false before the hook is reached, so shown_ stays
  // empty.
  EXPECT_FALSE(ShowFileInExplorer(file));
  EXPECT_FALSE(ShowFileInExplorer(QString()));
  EXPECT_TRUE(shown_.isEmpty());
}

// The default request, with a stand-in for dbus-send: a script that writes its
// arguments one a line and ends with the exit code the test gives it.
class DefaultFileManagerRequest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // An empty show hook makes ShowFileInExplorer take its default route through the file-manager
    // calls set below.
    previousShow_ = SetShowInFileManager({});
    script_ = QString::fromStdString(dir_.file("dbus-send"));
    argsFile_ = QString::fromStdString(dir_.file("args"));
    QFile f(script_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes each argument on its own line to argsFile_ and exits with ZELQO_FAKE_EXIT,
    // so the test parameter decides whether the request succeeds.
    f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\nexit $ZELQO_FAKE_EXIT\n")
                .arg(argsFile_)
                .toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The pair is the sender program and a folder-opening fallback; here the fallback only records
    // the folder it was given.
    previousCalls_ = SetFileManagerCalls({script_, [this](const QString &folder) {
                                            opened_ << folder;
                                            return true;
                                          }});
  }
  void TearDown() override {
    SetFileManagerCalls(previousCalls_);
    SetShowInFileManager(previousShow_);
  }
  // Runs events until the stand-in has written its arguments and ended, or the
  // fallback opened a folder.
  void WaitFor(const std::function<bool()> &done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
  }
  QString MakeFile(const char *name) {
    const QString file = QString::fromStdString(dir_.file(name));
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return file;
  }

  zelqo_test::TempDir dir_;
  QString script_, argsFile_;
  QStringList opened_;
  TShowInFileManager previousShow_;
  TFileManagerCalls previousCalls_;
};

TEST_P(DefaultFileManagerRequest, AsksTheFileManagerAndOpensTheFolderWhenItFails) {
  const int exitCode = GetParam();
  qputenv("ZELQO_FAKE_EXIT", QByteArray::number(exitCode));
  const QString file = MakeFile("a, b%.sql");
  // The call returns true once the request is under way; the script's output and any fallback
  // arrive later through events.
  ASSERT_TRUE(ShowFileInExplorer(file));
  QStringList args;
  WaitFor([&] {
    QFile f(argsFile_);
    if (f.open(QIODevice::ReadOnly)) args = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // Eight lines mean the script has written every argument. When it fails, the test also waits
    // for the fallback to open the folder.
    return args.size() == 8 && (exitCode == 0 || !opened_.isEmpty());
  });
  qunsetenv("ZELQO_FAKE_EXIT");
  ASSERT_EQ(args, FileManagerShowItemsArguments(file));
  EXPECT_EQ(args[2], "--dest=org.freedesktop.FileManager1");
  EXPECT_EQ(args[5], "org.freedesktop.FileManager1.ShowItems");
  // One array item: the comma is encoded, and the URL reads back as the file.
  ASSERT_TRUE(args[6].startsWith("array:string:file://"));
  EXPECT_FALSE(args[6].contains(','));
  // mid(13) drops "array:string:" and leaves the file URL, whose percent-encoding of the comma and
  // "%" must decode back to the file.
  EXPECT_EQ(QUrl(args[6].mid(13)).toLocalFile(), QFileInfo(file).absoluteFilePath());
  EXPECT_EQ(opened_, exitCode == 0 ? QStringList() : QStringList{QFileInfo(file).absolutePath()});
}

INSTANTIATE_TEST_SUITE_P(ExitCodes, DefaultFileManagerRequest, ::testing::Values(0, 1),
                         [](const auto &info) { return info.param == 0 ? "Answered" : "Failed"; });

class DefaultFileManagerFallback : public DefaultFileManagerRequest {};

TEST_F(DefaultFileManagerFallback, ASenderThatCannotStartOpensTheFolder) {
  // The sender program does not exist, so it cannot start, yet the call still returns true and the
  // fallback opens the folder.
  SetFileManagerCalls({QString::fromStdString(dir_.file("no-such-program")), [this](const QString &folder) {
                         opened_ << folder;
                         return true;
                       }});
  const QString file = MakeFile("x.sql");
  EXPECT_TRUE(ShowFileInExplorer(file));
  WaitFor([&] { return !opened_.isEmpty(); });
  EXPECT_EQ(opened_, QStringList{QFileInfo(file).absolutePath()});
}

TEST(Logo, IsA32PixelPictureWithTransparentCorners) {
  const QImage &logo = LogoImage();
  ASSERT_FALSE(logo.isNull());
  EXPECT_EQ(logo.size(), QSize(32, 32));
  EXPECT_TRUE(logo.hasAlphaChannel());
  // The corner pixel is fully transparent and the centre pixel fully opaque.
  EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(logo.pixel(16, 16)), 255);
  // The same address on a second call shows the picture is made once and then shared.
  EXPECT_EQ(&LogoImage(), &logo);  // one picture for the process
}

}  // namespace
