/*
 * Wraps OpenSSL's EVP interface for Ed25519. It covers verifying and signing with raw 32-byte
 * keys, generating key pairs, and getting raw keys from PEM text or from a private key. Each
 * OpenSSL object is held in a unique_ptr with its matching free function, so every early return
 * releases it. Failure is reported as false or an empty QByteArray, never as an exception.
 */
#include "security/signatures.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

const unsigned char *Bytes(const QByteArray &a) { return reinterpret_cast<const unsigned char *>(a.constData()); }

// Copies the raw key into a 32-byte buffer. On entry, size holds the buffer length; on return, it
// holds the length written. Anything other than success with exactly 32 bytes gives an empty
// array.
QByteArray RawKey(EVP_PKEY *key, bool isPrivate) {
  std::size_t size = 32;
  QByteArray out(32, '\0');
  const int ok = isPrivate ? EVP_PKEY_get_raw_private_key(key, reinterpret_cast<unsigned char *>(out.data()), &size)
                           : EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(out.data()), &size);
  return ok == 1 && size == 32 ? out : QByteArray();
}

}  // namespace

bool VerifyEd25519(const QByteArray &aMessage, const QByteArray &aSignature, const QByteArray &aPublicKey) {
  // Wrong lengths are refused before OpenSSL sees them, so a 31-byte key gives false rather than
  // an error.
  if (aSignature.size() != 64 || aPublicKey.size() != 32) return false;
  PKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(aPublicKey), 32), &EVP_PKEY_free);
  MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 signs the message itself, so no digest is named here, and the one-shot
  // EVP_DigestVerify is used instead of update calls.
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), Bytes(aSignature), 64, Bytes(aMessage), std::size_t(aMessage.size())) == 1;
}

QByteArray SignEd25519(const QByteArray &aMessage, const QByteArray &aPrivateKey) {
  if (aPrivateKey.size() != 32) return {};
  PKey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, Bytes(aPrivateKey), 32), &EVP_PKEY_free);
  MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return {};
  QByteArray signature(64, '\0');
  std::size_t size = 64;
  // The signature buffer is 64 bytes because an Ed25519 signature always has that length; any
  // other reported size is treated as failure.
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size, Bytes(aMessage),
                     std::size_t(aMessage.size())) != 1 || size != 64)
    return {};
  return signature;
}

bool GenerateEd25519(QByteArray &aPrivateKey, QByteArray &aPublicKey) {
  EVP_PKEY *raw = nullptr;
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                   &EVP_PKEY_CTX_free);
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1) return false;
  // The generated key is owned by key only after keygen has succeeded, so it is released on every
  // path that follows.
  PKey key(raw, &EVP_PKEY_free);
  aPrivateKey = RawKey(key.get(), true);
  aPublicKey = RawKey(key.get(), false);
  return !aPrivateKey.isEmpty() && !aPublicKey.isEmpty();
}

QByteArray Ed25519PrivateKeyFromPem(const QByteArray &aPem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(aPem.constData(), int(aPem.size())), &BIO_free);
  if (!bio) return {};
  PKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
  // A valid PEM key of another algorithm is refused in the same way as unreadable text.
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return {};
  return RawKey(key.get(), true);
}

QByteArray Ed25519PublicKey(const QByteArray &aPrivateKey) {
  if (aPrivateKey.size() != 32) return {};
  PKey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, Bytes(aPrivateKey), 32), &EVP_PKEY_free);
  return key ? RawKey(key.get(), false) : QByteArray();
}
