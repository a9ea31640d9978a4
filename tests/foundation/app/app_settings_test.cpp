#include "app/app.settings.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include "foundation/app/settings_file.h"
#include "security/cryptography.h"

namespace {

const QByteArray Key = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

}  // namespace

// Settings files are read as INI files are where their format comes from: names in
// any letter case. A line that cannot be taken never leaves the built-in password key
// in force without a word: when the key is not found, the key is in error; and the
// start-up names the line in any case.
TEST(AppSettings, SpellingsOfTheSettingsFile) {
  struct Case {
    const char *what;
    QByteArray content;
    bool keyInForce;  // the key of the file enciphers
    bool keyError;    // the key setting cannot be used
    bool fileError;   // the start-up names lines it could not take
  } cases[] = {
      {"as written", "[Security]\nPasswordCipherKey=" + Key + "\n", true, false, false},
      {"lower case", "[security]\npasswordcipherkey=" + Key + "\n", true, false, false},
      {"upper case, blanks, CR LF", "[ SECURITY ]\r\n  PASSWORDCIPHERKEY = " + Key + "  \r\n", true, false, false},
      {"byte-order mark and quotes", "\xEF\xBB\xBF[Security]\nPasswordCipherKey=\"" + Key + "\"\n", true, false, false},
      {"comments, and the first of two lines counts",
       "; keys\n[Security] ; the cipher\n# PasswordCipherKey=00\nPasswordCipherKey=" + Key + "\npasswordcipherkey=00\n",
       true, false, false},
      {"another section's key", "[Other]\nPasswordCipherKey=" + Key + "\n", false, false, false},
      {"a value that is no key", "[Security]\nPasswordCipherKey=" + Key.left(62) + "\n", false, true, false},
      {"undecodable bytes in the key line", "[Security]\nPasswordCipherKey=" + Key + "\xff\n", false, true, true},
      {"undecodable bytes before the name", "[Security]\n\xc3PasswordCipherKey=" + Key + "\n", false, true, true},
      {"undecodable section line", "[Secu\xffrity]\nPasswordCipherKey=" + Key + "\n", false, true, true},
      {"broken section line", "[Security\nPasswordCipherKey=" + Key + "\n", false, true, true},
      {"no equals sign", "[Security]\nPasswordCipherKey " + Key + "\n", false, true, true},
      {"a bad line elsewhere, the key itself fine",
       "[Security]\nPasswordCipherKey=" + Key + "\n[Update]\nServiceAddress \xfe\n", true, false, true},
  };
  const QString builtIn = TzyqCryptography(TzyqCryptography::DefaultKey()).EncryptCBC_AES256_ToBase64("pw");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SettingsFile settings(c.content);
    EXPECT_EQ(!TzyqCryptography::KeySettingError().isEmpty(), c.keyError) << TzyqCryptography::KeySettingError().toStdString();
    EXPECT_EQ(!zyq::SettingsFileError().isEmpty(), c.fileError) << zyq::SettingsFileError().toStdString();
    TzyqCryptography crypt;
    if (c.keyError) {
      EXPECT_THROW(crypt.DecryptCBC_AES256_FromBase64(builtIn), EzyqCryptographyError);
    } else if (c.keyInForce) {
      EXPECT_EQ(TzyqCryptography(QByteArray::fromHex(Key)).DecryptCBC_AES256_FromBase64(crypt.EncryptCBC_AES256_ToBase64("pw")),
                QStringLiteral("pw"));
    } else {
      EXPECT_EQ(crypt.DecryptCBC_AES256_FromBase64(builtIn), QStringLiteral("pw"));
    }
  }

  // Every setting reads so; a missing one keeps its default.
  SettingsFile settings("[update]\nserviceADDRESS = https://updates.example.test\nStallSeconds=\n");
  EXPECT_EQ(zyq::ReadSetting("Update/ServiceAddress", "x").toString(), "https://updates.example.test");
  EXPECT_EQ(zyq::ReadSetting("Update/StallSeconds", "60").toString(), "");
  EXPECT_EQ(zyq::ReadSetting("Update/CertificateFile", "none").toString(), "none");
  EXPECT_TRUE(zyq::SettingsFileError().isEmpty());
}

// The file is read once and again only when it changed, however little: a rewrite
// of the same size, one in the same instant as the last, or a replacement.
TEST(AppSettings, TheFileIsReadAgainOnlyWhenItChanged) {
  SettingsFile settings("[Cache]\nValue=aaaa\n");
  const auto value = [] { return zyq::ReadSetting(QStringLiteral("Cache/Value"), QString()).toString(); };
  const auto rewrite = [&](const QByteArray &content) {
    QFile f(settings.name);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));  // in place: the inode stays
    f.write(content);
    f.resize(content.size());
  };
  // A file last modified long ago: its stamp alone tells whether it changed.
  const QDateTime longAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
  const auto age = [&] {
    QFile f(settings.name);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(longAgo, QFileDevice::FileModificationTime));
  };
  age();

  std::uint64_t reads = zyq::SettingsFileContentReads();
  EXPECT_EQ(value(), "aaaa");
  EXPECT_EQ(zyq::SettingsFileContentReads(), reads + 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(value(), "aaaa");
  EXPECT_TRUE(zyq::SettingsFileError().isEmpty());
  EXPECT_EQ(zyq::SettingsFileContentReads(), reads + 1) << "unchanged: not read again";

  // The same size and the old modification time put back: the change time moved.
  rewrite("[Cache]\nValue=bbbb\n");
  age();
  EXPECT_EQ(value(), "bbbb");

  // Rewrites of the same size straight after each other, faster than the file
  // system's clock ticks: the content is compared while the modification is recent.
  for (const char *v : {"cccc", "dddd", "eeee"}) {
    rewrite(QByteArray("[Cache]\nValue=") + v + "\n");
    EXPECT_EQ(value(), v);
  }

  // Replaced by another file under the same name.
  const QString other = settings.name + ".new";
  {
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Cache]\nValue=ffff\n");
  }
  ASSERT_TRUE(QFile::remove(settings.name));
  ASSERT_TRUE(QFile::rename(other, settings.name));
  EXPECT_EQ(value(), "ffff");

  // Gone, and back.
  ASSERT_TRUE(QFile::remove(settings.name));
  EXPECT_EQ(value(), "");
  rewrite("[Cache]\nValue=gggg\n");
  EXPECT_EQ(value(), "gggg");
  age();
  reads = zyq::SettingsFileContentReads();
  EXPECT_EQ(value(), "gggg");
  EXPECT_EQ(value(), "gggg");
  EXPECT_EQ(zyq::SettingsFileContentReads(), reads + 1);
}
