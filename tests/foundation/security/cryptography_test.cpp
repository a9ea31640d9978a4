#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include "app/app.settings.h"
#include "foundation/app/settings_file.h"
#include "security/cryptography.h"
#include "support/test_servers.h"

namespace {

QByteArray TestKey() { return QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"); }

}  // namespace

// Sizes of the stored form: IV + whole blocks, a full pad block for a multiple of 16.
TEST(Cryptography, StoredFormSizesAndRoundTrip) {
  struct Case {
    QString text;
    int bytes;
    int base64;
  } cases[] = {
      {QString(), 32, 44},
      {QString(15, QLatin1Char('a')), 32, 44},
      {QString(16, QLatin1Char('a')), 48, 64},
      {QStringLiteral("ça va, garçon"), 32, 44},            // 15 UTF-8 bytes
      {QStringLiteral("pässwörd-ünicode-€"), 48, 64},      // 23 UTF-8 bytes
      {QString::fromUtf8("\xF0\x9F\x94\x91 key/+="), 32, 44},  // a character outside the BMP
  };
  TzyqCryptography crypt(TestKey());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const QByteArray raw = crypt.EncryptCBC_AES256(c.text.toUtf8());
    EXPECT_EQ(raw.size(), c.bytes);
    const QString stored = crypt.EncryptCBC_AES256_ToBase64(c.text);
    EXPECT_EQ(stored.size(), c.base64);
    EXPECT_FALSE(stored.contains(QLatin1Char('\n')));
    EXPECT_EQ(crypt.DecryptCBC_AES256_FromBase64(stored), c.text);
    EXPECT_EQ(crypt.DecryptCBC_AES256(raw), c.text.toUtf8());
  }
}

TEST(Cryptography, SameTextTwiceGivesDifferentValues) {
  TzyqCryptography crypt(TestKey());
  const QString a = crypt.EncryptCBC_AES256_ToBase64(QStringLiteral("secret"));
  const QString b = crypt.EncryptCBC_AES256_ToBase64(QStringLiteral("secret"));
  EXPECT_NE(a, b);
  EXPECT_NE(a.left(22), b.left(22));  // the IVs differ
  EXPECT_EQ(crypt.DecryptCBC_AES256_FromBase64(a), QStringLiteral("secret"));
  EXPECT_EQ(crypt.DecryptCBC_AES256_FromBase64(b), QStringLiteral("secret"));
}

// Values made with `openssl enc -aes-256-cbc -K <key> -iv <iv>`, IV in front, pin the
// stored format and the built-in key: files written by earlier runs stay readable.
TEST(Cryptography, ReadsValuesMadeByAnotherImplementation) {
  TzyqCryptography fixed(TestKey());
  EXPECT_EQ(fixed.DecryptCBC_AES256_FromBase64(QStringLiteral("8ODQwLCgkIBwYFBAMCAQAK3iDGgpQaaYyypthYWfNDk=")),
            QStringLiteral("ça va"));
  TzyqCryptography builtIn(TzyqCryptography::DefaultKey());
  EXPECT_EQ(builtIn.DecryptCBC_AES256_FromBase64(QStringLiteral("AAECAwQFBgcICQoLDA0OD18Un7YvUeXsPr+vnJ/6rQk=")),
            QStringLiteral("secret"));
}

// Anything that is not a value written under this key is an error, never wrong text.
TEST(Cryptography, DamagedOrForeignValuesRaise) {
  TzyqCryptography crypt(TestKey());
  const QString good = crypt.EncryptCBC_AES256_ToBase64(QStringLiteral("secret"));
  QByteArray flipped = QByteArray::fromBase64(good.toLatin1());
  flipped[flipped.size() - 1] = char(flipped[flipped.size() - 1] ^ 0x5a);  // breaks the padding
  QByteArray otherKey = TestKey();
  otherKey[0] = 'x';

  const QString cases[] = {
      QString(),                                                   // nothing at all
      QString::fromLatin1(QByteArray(16, 'a').toBase64()),         // IV only
      QString::fromLatin1(QByteArray(8, 'a').toBase64()),          // shorter than an IV
      QString::fromLatin1(QByteArray(40, 'a').toBase64()),         // not IV plus whole blocks
      QString::fromLatin1(flipped.toBase64()),                     // damaged
      good.left(good.size() - 4),                                  // cut short
      QStringLiteral("not base64 at all!"),                        // not Base64
      good.left(10) + QStringLiteral("\xE9") + good.mid(11),       // a stray character
      TzyqCryptography(otherKey).EncryptCBC_AES256_ToBase64(QStringLiteral("secret")),  // another key
  };
  for (const QString &value : cases) {
    SCOPED_TRACE(value.toStdString());
    EXPECT_THROW(crypt.DecryptCBC_AES256_FromBase64(value), EzyqCryptographyError);
  }
  EXPECT_THROW(crypt.DecryptCBC_AES256(QByteArray(16, 'a')), EzyqCryptographyError);
  EXPECT_THROW(TzyqCryptography(QByteArray(31, 'k')), EzyqCryptographyError);
}

// The key is a setting; without the file or the key the built-in key is used.
TEST(Cryptography, KeyComesFromTheSettings) {
  const QString builtInValue = TzyqCryptography(TzyqCryptography::DefaultKey()).EncryptCBC_AES256_ToBase64("pw");
  {
    zyq::SetSettingsFileName(QStringLiteral("/nonexistent/zelqo.ini"));
    TzyqCryptography crypt;
    EXPECT_EQ(crypt.DecryptCBC_AES256_FromBase64(builtInValue), QStringLiteral("pw"));
    zyq::SetSettingsFileName(QString());
  }
  {
    SettingsFile settings("[Other]\nX=1\n");
    TzyqCryptography crypt;
    EXPECT_EQ(crypt.DecryptCBC_AES256_FromBase64(builtInValue), QStringLiteral("pw"));
  }
  {
    SettingsFile settings("[Security]\nPasswordCipherKey=" + TestKey().toHex() + "\n");
    TzyqCryptography crypt;
    EXPECT_EQ(crypt.DecryptCBC_AES256_FromBase64(crypt.EncryptCBC_AES256_ToBase64("pw")), QStringLiteral("pw"));
    EXPECT_THROW(crypt.DecryptCBC_AES256_FromBase64(builtInValue), EzyqCryptographyError);
    EXPECT_EQ(TzyqCryptography(TestKey()).DecryptCBC_AES256_FromBase64(crypt.EncryptCBC_AES256_ToBase64("pw")),
              QStringLiteral("pw"));
  }
  EXPECT_TRUE(TzyqCryptography::KeySettingError().isEmpty());
  // A key present in any other form is an error, never the built-in key.
  const QByteArray hex = TestKey().toHex();
  for (const QByteArray &value : std::initializer_list<QByteArray>{QByteArray("0011zz"), QByteArray(""), hex.left(32) + "," + hex.mid(32),
                                  hex + ",", "@ByteArray(" + hex + ")", QByteArray("@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)"),
                                  "@Invalid()"}) {
    SCOPED_TRACE(value.toStdString());
    SettingsFile settings("[Security]\nPasswordCipherKey=" + value + "\n");
    const char *expected = "The setting Security/PasswordCipherKey must hold 64 hexadecimal digits";
    EXPECT_EQ(TzyqCryptography::KeySettingError(), QString::fromLatin1(expected));
    TzyqCryptography crypt;
    try {
      crypt.EncryptCBC_AES256_ToBase64("pw");
      ADD_FAILURE() << "a malformed key setting must not be used";
    } catch (const EzyqCryptographyError &e) {
      EXPECT_STREQ(e.what(), expected);
    }
  }
}

TEST(Cryptography, Sha256Helpers) {
  const QByteArray abcDigest =
      QByteArray::fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(TzyqCryptography::EncodeSHA256(QByteArray("abc")), abcDigest);
  EXPECT_EQ(TzyqCryptography::EncodeSHA256Base64(QStringLiteral("abc")), QString::fromLatin1(abcDigest.toBase64()));

  // The stream form reads from the current position to the end, across 4,096-byte blocks.
  QByteArray data(10000, 'x');
  data.prepend("skip");
  QBuffer buffer(&data);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  buffer.seek(4);
  EXPECT_EQ(TzyqCryptography::EncodeSHA256(buffer), TzyqCryptography::EncodeSHA256(QByteArray(10000, 'x')));
}
