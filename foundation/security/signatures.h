#pragma once
// Ed25519 detached signatures: how the program knows that an update package comes
// from its publisher. Keys are the raw 32-byte forms; the private key of a publisher
// may also be read from a PEM file (as "openssl genpkey -algorithm ed25519" writes).
#include <QByteArray>
#include <QString>

namespace zyq::settings {
// The publisher's Ed25519 public key as 64 hexadecimal digits. Without it no
// downloaded package is ever installed.
inline constexpr const char *UpdateSigningPublicKey = "Update/SigningPublicKey";
}  // namespace zyq::settings

// True only when aSignature (64 bytes) is aPublicKey's (32 bytes) signature of aMessage.
bool VerifyEd25519(const QByteArray &aMessage, const QByteArray &aSignature, const QByteArray &aPublicKey);
// The signature of aMessage under a raw 32-byte private key; empty on failure.
QByteArray SignEd25519(const QByteArray &aMessage, const QByteArray &aPrivateKey);
// A new key pair (raw forms); false on failure.
bool GenerateEd25519(QByteArray &aPrivateKey, QByteArray &aPublicKey);
// The raw private key of a PEM private-key text, and the public key that belongs to a
// raw private key; empty on failure.
QByteArray Ed25519PrivateKeyFromPem(const QByteArray &aPem);
QByteArray Ed25519PublicKey(const QByteArray &aPrivateKey);
