/*
 * Enciphers stored values with AES-256-CBC under one 32-byte key, and computes SHA-256 digests.
 * The key comes from the constructor or, on the first use of Key(), from the password cipher key
 * setting, with the built-in key only when that setting is absent. Every enciphered value is a
 * fresh random IV followed by the PKCS#7-padded ciphertext, and the Base64 pair wraps that with
 * UTF-8 text on either side. Any failure raises EzyqCryptographyError, and plaintext buffers are
 * cleansed once used.
 */
#include "security/cryptography.h"

#include "app/app.settings.h"

#include <QIODevice>
#include <QStringDecoder>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace {

constexpr int kKeySize = 32;
constexpr int kBlockSize = 16;

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }  // also wipes the key schedule
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

struct DigestCtxDeleter {
  void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using DigestCtx = std::unique_ptr<EVP_MD_CTX, DigestCtxDeleter>;

// Overwrites the bytes before clearing them, so the freed buffer no longer holds the secret.
void Wipe(QByteArray &bytes) {
  if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
  bytes.clear();
}

[[noreturn]] void Fail(const char *message) { throw EzyqCryptographyError(message); }

// Runs one whole CBC pass; `encrypt` selects the direction. OpenSSL adds and checks
// the PKCS#7 padding, which is byte for byte the stored format's padding.
QByteArray RunCipher(bool encrypt, const QByteArray &key, const unsigned char *iv, const QByteArray &input) {
  // Keeps input size plus one block within int, the length type that EVP_CipherUpdate takes.
  if (input.size() > INT_MAX - kBlockSize) Fail("The value is too large to encipher");
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) Fail("The cipher could not be created");
  const auto *keyBytes = reinterpret_cast<const unsigned char *>(key.constData());
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, keyBytes, iv, encrypt ? 1 : 0) != 1)
    Fail("The cipher could not be initialised");
  // One block of spare room for the padding. For example, 20 input bytes encipher to 32, in a
  // 36-byte buffer that is then cut to 32.
  QByteArray output(input.size() + kBlockSize, '\0');
  auto *out = reinterpret_cast<unsigned char *>(output.data());
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), out, &written, reinterpret_cast<const unsigned char *>(input.constData()),
                       static_cast<int>(input.size())) != 1)
    Fail("The value could not be enciphered");
  int last = 0;
  // On deciphering, this is where a wrong key or damaged bytes show, as padding that does not
  // check. The partial output is wiped before raising.
  if (EVP_CipherFinal_ex(ctx.get(), out + written, &last) != 1) {
    Wipe(output);
    Fail("The stored value cannot be deciphered: it is damaged or was written with another key");
  }
  output.truncate(written + last);
  return output;
}

}  // namespace

TzyqCryptography::TzyqCryptography() = default;

// fKeyLoaded is set, so Key() never consults the setting for an object given its key.
TzyqCryptography::TzyqCryptography(const QByteArray &aKey) : FKey(aKey), fKeyLoaded(true) {
  if (FKey.size() != kKeySize) {
    Wipe(FKey);
    Fail("A cipher key must be 32 bytes long");
  }
}

TzyqCryptography::~TzyqCryptography() { Wipe(FKey); }

// The key that Key() falls back on when the setting is absent.
QByteArray TzyqCryptography::DefaultKey() {
  // Set byte by byte so that the key never stands as one piece in the program image.
  QByteArray key(kKeySize, '\0');
  key[0] = char(0x3a); key[1] = char(0x91); key[2] = char(0x5e); key[3] = char(0xc4);
  key[4] = char(0x07); key[5] = char(0xd2); key[6] = char(0x68); key[7] = char(0xbf);
  key[8] = char(0x14); key[9] = char(0xe9); key[10] = char(0x73); key[11] = char(0x2c);
  key[12] = char(0xa5); key[13] = char(0x0d); key[14] = char(0x86); key[15] = char(0xf1);
  key[16] = char(0x5b); key[17] = char(0x39); key[18] = char(0xc7); key[19] = char(0x42);
  key[20] = char(0xe0); key[21] = char(0x1f); key[22] = char(0x9a); key[23] = char(0x65);
  key[24] = char(0xd8); key[25] = char(0x23); key[26] = char(0x7e); key[27] = char(0xb6);
  key[28] = char(0x0c); key[29] = char(0x94); key[30] = char(0x51); key[31] = char(0xfa);
  return key;
}

namespace {

// The key setting's 32 bytes; empty when the setting is absent (the built-in key then).
// Raises when it is present in any form but 64 hexadecimal digits (a list, a typed
// value, a damaged text), and when it is absent from a file with lines that cannot be
// taken, one of which may have been meant to set it: neither means the built-in key.
QByteArray KeyFromSettings() {
  const QString name = QString::fromLatin1(zyq::settings::PasswordCipherKey);
  const zyq::TSettingLookUp setting = zyq::LookUpSetting(name);
  if (!setting.present) {
    // Absent and no unreadable lines: the empty result selects the built-in key.
    if (setting.unreadable.isEmpty()) return QByteArray();
    throw EzyqCryptographyError(std::string("The setting ") + zyq::settings::PasswordCipherKey +
                                " cannot be known (" + setting.unreadable.join(QStringLiteral("; ")).toStdString() +
                                " cannot be read), and the built-in key is not used in its place");
  }
  const QByteArray hex = setting.value.toLatin1();
  static const QByteArray hexDigits("0123456789abcdefABCDEF");
  // Both the length (64 characters, giving 32 bytes) and every character are checked before
  // fromHex, which would otherwise skip stray characters.
  bool valid = hex.size() == 2 * kKeySize;
  for (char c : hex) valid = valid && hexDigits.contains(c);
  if (!valid)
    throw EzyqCryptographyError(std::string("The setting ") + zyq::settings::PasswordCipherKey +
                                " must hold 64 hexadecimal digits");
  return QByteArray::fromHex(hex);
}

}  // namespace

// Lets a caller check the setting without catching anything. The result is empty when the setting
// is valid or absent, and otherwise it is the message Key() would raise.
QString TzyqCryptography::KeySettingError() {
  try {
    KeyFromSettings();
    return QString();
  } catch (const EzyqCryptographyError &e) {
    return QString::fromUtf8(e.what());
  }
}

// The key is loaded once. If the setting raises, fKeyLoaded stays false and the next call reads
// the setting again.
const QByteArray &TzyqCryptography::Key() {
  if (!fKeyLoaded) {
    const QByteArray key = KeyFromSettings();
    FKey = key.isEmpty() ? DefaultKey() : key;
    fKeyLoaded = true;
  }
  return FKey;
}

QByteArray TzyqCryptography::EncryptCBC_AES256(const QByteArray &aBytes) {
  const QByteArray &key = Key();
  unsigned char iv[kBlockSize];
  // A new IV for every value, so equal plaintexts encipher differently.
  if (RAND_bytes(iv, kBlockSize) != 1) Fail("No random initialisation vector could be made");
  // The IV travels in the clear ahead of the ciphertext. For example, a 5-byte value gives 16 + 16
  // = 32 bytes.
  QByteArray result(reinterpret_cast<const char *>(iv), kBlockSize);
  result += RunCipher(true, key, iv, aBytes);
  return result;
}

QByteArray TzyqCryptography::DecryptCBC_AES256(const QByteArray &aBytes) {
  const QByteArray &key = Key();
  // There must be an IV plus at least one whole block. For example, 32 bytes pass, while 16 or 40
  // are rejected before the cipher runs.
  if (aBytes.size() <= kBlockSize || (aBytes.size() - kBlockSize) % kBlockSize != 0)
    Fail("The stored value cannot be deciphered: its length is not that of an enciphered value");
  const auto *iv = reinterpret_cast<const unsigned char *>(aBytes.constData());
  return RunCipher(false, key, iv, aBytes.mid(kBlockSize));
}

QString TzyqCryptography::UnprotectResource(const QByteArray &aBytes) {
  QByteArray plain = DecryptCBC_AES256(aBytes);
  // Strict UTF-8 decoding. Bytes that a wrong key produces can still pass the padding check, so
  // invalid text is reported as a wrong key or damage.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(plain);
  const bool bad = decoder.hasError();
  // The plaintext is wiped before any raise, so it is cleansed on both paths.
  Wipe(plain);
  if (bad) Fail("The stored value cannot be deciphered: it is damaged or was written with another key");
  return text;
}

QString TzyqCryptography::EncryptCBC_AES256_ToBase64(const QString &aData) {
  QByteArray plain = aData.toUtf8();
  QByteArray cipher = EncryptCBC_AES256(plain);
  Wipe(plain);
  return QString::fromLatin1(cipher.toBase64());
}

QString TzyqCryptography::DecryptCBC_AES256_FromBase64(const QString &aData) {
  // Strict decoding: a lenient decoder would skip stray characters and hand damaged
  // bytes to the cipher.
  const auto decoded = QByteArray::fromBase64Encoding(aData.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // Strict decoding alone does not demand the trailing '=' padding. The length check does, so
  // "QUJD" passes and "QUJDRA" fails.
  if (!decoded || aData.size() % 4 != 0)
    Fail("The stored value cannot be deciphered: it is not Base64 text");
  return UnprotectResource(decoded.decoded);
}

QByteArray TzyqCryptography::EncodeSHA256(const QByteArray &aData) {
  // The buffer is sized for any digest; SHA-256 fills 32 bytes of it and sets length to 32.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(aData.constData(), static_cast<size_t>(aData.size()), digest, &length, EVP_sha256(), nullptr) != 1)
    Fail("The SHA-256 digest could not be computed");
  return QByteArray(reinterpret_cast<const char *>(digest), static_cast<qsizetype>(length));
}

// Reads from the device's current position in 4096-byte blocks until read returns 0. A read error
// raises rather than digesting part of the data.
QByteArray TzyqCryptography::EncodeSHA256(QIODevice &aData) {
  DigestCtx ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) Fail("The SHA-256 digest could not be computed");
  char block[4096];
  for (;;) {
    const qint64 n = aData.read(block, sizeof block);
    if (n < 0) Fail("The data could not be read for its SHA-256 digest");
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), block, static_cast<size_t>(n)) != 1) Fail("The SHA-256 digest could not be computed");
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) Fail("The SHA-256 digest could not be computed");
  return QByteArray(reinterpret_cast<const char *>(digest), static_cast<qsizetype>(length));
}

// The text's UTF-8 bytes are digested, and the 32-byte digest becomes 44 Base64 characters.
QString TzyqCryptography::EncodeSHA256Base64(const QString &aData) {
  return QString::fromLatin1(EncodeSHA256(aData.toUtf8()).toBase64());
}
