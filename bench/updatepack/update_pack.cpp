// Packs a program file into an update package and signs it with the publisher's
// Ed25519 private key (a PEM file, e.g. from "openssl genpkey -algorithm ed25519").
// Writes <package> and <package>.sig (the 64 signature bytes), then prints the public
// key for the program's "Update/SigningPublicKey" setting and the package's name in
// the control file's form.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "security/obfuscators.h"
#include "security/signatures.h"
#include "update/application.zcompress.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 5) {
    std::fprintf(stderr, "usage: %s <program file> <stored name> <private key.pem> <package.dat>\n", argv[0]);
    return 2;
  }
  const QString &program = args[1], &storedName = args[2], &keyFile = args[3], &packageFile = args[4];
  QFile key(keyFile);
  if (!key.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(keyFile));
    return 1;
  }
  const QByteArray privateKey = Ed25519PrivateKeyFromPem(key.readAll());
  if (privateKey.isEmpty()) {
    std::fprintf(stderr, "%s holds no Ed25519 private key\n", qPrintable(keyFile));
    return 1;
  }
  try {
    CompressZ(program, storedName, packageFile);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  QFile package(packageFile);
  QFile signature(packageFile + ".sig");
  const QByteArray bytes = package.open(QIODevice::ReadOnly) ? package.readAll() : QByteArray();
  const QByteArray sig = SignEd25519(bytes, privateKey);
  if (bytes.isEmpty() || sig.isEmpty() || !signature.open(QIODevice::WriteOnly) || signature.write(sig) != sig.size()) {
    std::fprintf(stderr, "cannot sign %s\n", qPrintable(packageFile));
    return 1;
  }
  QString name = QFileInfo(packageFile).fileName();
  if (name.endsWith(".dat")) name.chop(4);
  std::printf("package:    %s\nsignature:  %s.sig\npublic key: %s\nFileName:   %s\n", qPrintable(packageFile),
              qPrintable(packageFile), Ed25519PublicKey(privateKey).toHex().constData(),
              qPrintable(ObfuscateHexText(name)));
  return 0;
}
