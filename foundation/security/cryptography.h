#pragma once
// The password cipher: AES-256 in CBC mode with a fresh random 16-byte IV in front
// of the cipher text, PKCS#7 padding and the Base64 text form. Every stored password
// of the connection list and the user desktop goes through it, so the stored form
// (Base64 of IV + cipher text, no line breaks) must never change.
//
// The key is the setting zyq::settings::PasswordCipherKey (64 hexadecimal digits);
// without it the program's built-in key is used. A setting in any other form is an
// error, never the built-in key. Values written under one key cannot
// be read under another: decrypting checks the padding and the UTF-8 text, so a wrong
// key or a damaged value raises EzyqCryptographyError instead of giving wrong text.
#include <QByteArray>
#include <QString>

#include <stdexcept>

class QIODevice;

class EzyqCryptographyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TzyqCryptography {
 public:
  // The key comes from the settings, read when it is first needed.
  TzyqCryptography();
  // A fixed key of 32 bytes (tests, tools).
  explicit TzyqCryptography(const QByteArray &aKey);
  ~TzyqCryptography();
  TzyqCryptography(const TzyqCryptography &) = delete;
  TzyqCryptography &operator=(const TzyqCryptography &) = delete;

  // The UTF-8 bytes of aData, enciphered, as Base64 text.
  QString EncryptCBC_AES256_ToBase64(const QString &aData);
  // The reverse; raises EzyqCryptographyError for anything that is not a value
  // written under this key.
  QString DecryptCBC_AES256_FromBase64(const QString &aData);

  // IV (16 bytes) followed by the cipher text.
  QByteArray EncryptCBC_AES256(const QByteArray &aBytes);
  // The plain bytes; raises EzyqCryptographyError for a value of 16 bytes or fewer, a
  // length that is not IV plus whole blocks, or padding that does not check out.
  QByteArray DecryptCBC_AES256(const QByteArray &aBytes);
  // Decrypts and decodes as UTF-8.
  QString UnprotectResource(const QByteArray &aBytes);

  static QByteArray EncodeSHA256(const QByteArray &aData);
  // The digest of the device's data from its current position to its end.
  static QByteArray EncodeSHA256(QIODevice &aData);
  // SHA-256 of the UTF-8 bytes, as Base64.
  static QString EncodeSHA256Base64(const QString &aData);

  // The built-in key (the default of the key setting).
  static QByteArray DefaultKey();
  // Why the key setting cannot be used; empty when it can (or is absent). For the
  // start-up, so that the user learns of it before any password is read or written.
  static QString KeySettingError();

 private:
  const QByteArray &Key();

  QByteArray FKey;  // 32 bytes once loaded
  bool fKeyLoaded = false;
};
