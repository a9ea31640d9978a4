#pragma once
// Update packages: one zlib-compressed program file with its name.
//
//   "ZEDAR" | kind (1 byte, 0) | N (int32, little-endian) | N bytes of UTF-8 name | zlib stream
//
// The stored name must be a plain file name: the file is unpacked only into the
// destination folder, under that name plus an extra extension, so the running
// program is never overwritten by the unpacking itself. The file is written under a
// private temporary name and appears under its own name only when the whole stream
// has been inflated and checked, so a failure never leaves a partial file behind.
#include <QString>

#include <cstdint>
#include <stdexcept>

class EzyqZDecompressError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True for a name that stays inside any folder it is joined to: not empty, not "."
// or "..", no "/" or "\", no control characters.
bool IsPlainFileName(const QString &aName);

class TzyqApplicationZDecompress {
 public:
  const QString &SingleZDecompress_DestinationFolder() const { return FSingleZDecompress_DestinationFolder; }
  void SetSingleZDecompress_DestinationFolder(const QString &v) { FSingleZDecompress_DestinationFolder = v; }
  const QString &SingleZDecompress_DestinationExtraExtension() const {
    return FSingleZDecompress_DestinationExtraExtension;
  }
  void SetSingleZDecompress_DestinationExtraExtension(const QString &v) {
    FSingleZDecompress_DestinationExtraExtension = v;
  }
  const QString &SingleZDecompress_DecompressFileName() const { return FSingleZDecompress_DecompressFileName; }
  // The most the unpacked file may grow to; larger content is refused.
  std::int64_t MaxOutputSize = std::int64_t(2) << 30;

  // False for another magic, another kind or no destination folder (nothing written);
  // EzyqZDecompressError for a package that cannot be read, a name that is not plain,
  // a damaged or cut-short stream, content over MaxOutputSize, or a target that cannot
  // be written. True when the file was written: its name is in
  // SingleZDecompress_DecompressFileName.
  bool DecompressZ(const QString &aFullCompressedFileName);

 private:
  QString FSingleZDecompress_DestinationFolder;
  QString FSingleZDecompress_DestinationExtraExtension;
  QString FSingleZDecompress_DecompressFileName;
};

// Writes a package of aSourceFile under aStoredName (the publishing side, tools and
// tests). EzyqZDecompressError on failure.
void CompressZ(const QString &aSourceFile, const QString &aStoredName, const QString &aPackageFile);
