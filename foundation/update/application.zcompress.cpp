/*
 * Packs one file into a ZEDAR package and unpacks it again: a magic, a kind byte, a little-endian
 * name length, the UTF-8 name and a zlib stream. DecompressZ checks the header, then the name, and
 * streams the inflated data into a QSaveFile inside the destination folder, publishing the file
 * only after the whole stream has been inflated. CompressZ writes the same layout from a file held
 * in memory. IsPlainFileName guards the stored name on both sides, and the update code also uses
 * it for package names.
 */
#include "update/application.zcompress.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>

#include <zlib.h>

#include <cstring>
#include <vector>

#include "files/files.user.h"

namespace {

constexpr char kMagic[5] = {'Z', 'E', 'D', 'A', 'R'};
constexpr int kChunk = 32768;
constexpr std::int32_t kMaxNameBytes = 4096;

[[noreturn]] void Fail(const QString &text) { throw EzyqZDecompressError(text.toStdString()); }

}  // namespace

bool IsPlainFileName(const QString &aName) {
  if (aName.isEmpty() || aName == u"." || aName == u"..") return false;
  for (const QChar c : aName)
    if (c == u'/' || c == u'\\' || c.unicode() < 32 || c.unicode() == 127) return false;
  return true;
}

bool TzyqApplicationZDecompress::DecompressZ(const QString &aFullCompressedFileName) {
  QFile package(aFullCompressedFileName);
  if (!package.open(QIODevice::ReadOnly)) Fail("Cannot open the package " + aFullCompressedFileName);
  char magic[sizeof kMagic];
  // Another magic returns false rather than throwing, so the caller can treat the file as a
  // different package type; nothing is written.
  if (package.read(magic, sizeof magic) != qint64(sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0)
    return false;
  char kind = 1;
  // The kind starts nonzero, so a failed read cannot pass as kind 0.
  if (package.read(&kind, 1) != 1 || kind != 0) return false;
  FSingleZDecompress_DecompressFileName.clear();
  if (FSingleZDecompress_DestinationFolder.isEmpty()) return false;

  // With no extra extension set, the file gets ".new"; a setting of "bak" becomes ".bak".
  QString extension = FSingleZDecompress_DestinationExtraExtension.isEmpty()
                          ? QStringLiteral(".new")
                          : FSingleZDecompress_DestinationExtraExtension;
  if (!extension.startsWith(u'.')) extension.prepend(u'.');

  unsigned char length[4];
  if (package.read(reinterpret_cast<char *>(length), 4) != 4) Fail("The package is cut short");
  // The name length is little-endian: the bytes 05 00 00 00 give 5.
  const std::int32_t n = std::int32_t(std::uint32_t(length[0]) | std::uint32_t(length[1]) << 8 |
                                      std::uint32_t(length[2]) << 16 | std::uint32_t(length[3]) << 24);
  // A set high bit makes the length negative and is refused, as is a length over 4096 or one
  // longer than the rest of the file.
  if (n < 0 || n > kMaxNameBytes || n > package.bytesAvailable()) Fail("The package's file name is out of range");
  const QString name = QString::fromUtf8(package.read(n));
  if (!IsPlainFileName(name + extension) || !IsPlainFileName(name))
    Fail("The package's file name is not a plain name: " + name);

  QString folder = FSingleZDecompress_DestinationFolder;
  if (!folder.endsWith(u'/')) folder += u'/';
  const QString target = folder + name + extension;

  QSaveFile out(target);  // renamed into place by commit(); dropped on any failure
  if (!out.open(QIODevice::WriteOnly)) Fail("Cannot create " + target + ": " + out.errorString());

  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) Fail("The decompressor cannot start");
  std::vector<unsigned char> in(kChunk), buffer(kChunk);
  std::int64_t written = 0;
  int status = Z_OK;
  {
    // The decompressor is ended on every way out; a file not wholly written is dropped.
    const auto end = qScopeGuard([&zs] { inflateEnd(&zs); });
    // Cancelling the save file on an early exit discards everything written so far.
    auto drop = qScopeGuard([&out] { out.cancelWriting(); });
    while (status != Z_STREAM_END) {
      const qint64 got = package.read(reinterpret_cast<char *>(in.data()), kChunk);
      if (got < 0) Fail("Cannot read the package: " + package.errorString());
      // The input ran out before zlib reported the end of the stream.
      if (got == 0) Fail("The package's data is cut short");
      zs.next_in = in.data();
      zs.avail_in = uInt(got);
      do {
        zs.next_out = buffer.data();
        zs.avail_out = kChunk;
        status = inflate(&zs, Z_NO_FLUSH);
        // No progress without more input; the loop reads the next chunk.
        if (status == Z_BUF_ERROR) break;  // no progress without more input
        if (status != Z_OK && status != Z_STREAM_END) Fail("The package's data is damaged");
        const qint64 produced = kChunk - zs.avail_out;
        written += produced;
        // The total is checked chunk by chunk, so oversized content stops once it passes
        // MaxOutputSize (2 GiB by default), before it is fully written.
        if (written > MaxOutputSize) Fail("The package's content is larger than allowed");
        if (produced > 0 && out.write(reinterpret_cast<const char *>(buffer.data()), produced) != produced)
          Fail("Cannot write " + target + ": " + out.errorString());
      } while (zs.avail_out == 0 && status != Z_STREAM_END);
      // Resets the status so the outer loop keeps reading input.
      if (status == Z_BUF_ERROR) status = Z_OK;
    }
    // The stream ended completely, so the output is kept and committed.
    drop.dismiss();
  }
  QString why;
  if (!zyq::CommitSaveFile(out, why)) Fail("Cannot write " + target + ": " + why);
  FSingleZDecompress_DecompressFileName = target;
  return true;
}

void CompressZ(const QString &aSourceFile, const QString &aStoredName, const QString &aPackageFile) {
  if (!IsPlainFileName(aStoredName)) Fail("Not a plain file name: " + aStoredName);
  QFile source(aSourceFile);
  if (!source.open(QIODevice::ReadOnly)) Fail("Cannot open " + aSourceFile);
  // The whole source is held in memory and compressed in one call into a buffer of compressBound's
  // size.
  const QByteArray content = source.readAll();
  uLongf size = compressBound(uLong(content.size()));
  QByteArray compressed(qsizetype(size), '\0');
  if (compress2(reinterpret_cast<Bytef *>(compressed.data()), &size,
                reinterpret_cast<const Bytef *>(content.constData()), uLong(content.size()), Z_BEST_COMPRESSION) != Z_OK)
    Fail("Cannot compress " + aSourceFile);
  compressed.truncate(qsizetype(size));
  const QByteArray name = aStoredName.toUtf8();
  QByteArray package(kMagic, sizeof kMagic);
  package.append('\0');
  const std::uint32_t n = std::uint32_t(name.size());
  // The name length is written least significant byte first, matching how DecompressZ reads it.
  for (int i = 0; i < 4; ++i) package.append(char((n >> (8 * i)) & 0xFF));
  package += name + compressed;
  QString why;
  if (!zyq::WriteUserFile(aPackageFile, package, why)) Fail("Cannot write " + aPackageFile + ": " + why);
}
