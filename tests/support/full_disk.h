#pragma once
// A folder whose file system has no room left, for the tests of saves that must be
// whole or not at all. As root a small tmpfs is mounted on the folder and filled to its
// end: every write there fails with ENOSPC, as on any full disk, whoever writes. Where
// mounting is not allowed, the file-size limit of the process that is to write (this
// one, or a program the test started while this object lived) stands in: its writes
// past the limit fail with EFBIG, through the same calls and at the same moments, and
// root, whom a read-only folder does not stop, is stopped by it. The signal that limit
// raises is ignored while this object lives, here and in the processes started meanwhile.
#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_servers.h"

namespace zelqo_test {

class FullDisk {
 public:
  enum class Kind { Tmpfs, FileSizeLimit };
  // The kinds this process can have, the one nearest a real full disk first: a tmpfs
  // only where it may mount one.
  static std::vector<Kind> Kinds();

  // A fresh folder of its own.
  explicit FullDisk(Kind aKind);
  // aFolder, made when missing (its parent must exist); mounted over, it shows nothing
  // of what it held until this object goes.
  FullDisk(Kind aKind, const std::string &aFolder);
  ~FullDisk();
  FullDisk(const FullDisk &) = delete;
  FullDisk &operator=(const FullDisk &) = delete;

  // Empty when the folder is ready; otherwise why it is not.
  const std::string &error() const { return error_; }
  // "a full tmpfs" or "a file-size limit", for the tests' messages.
  const char *name() const;
  // The system's text for the error a write meets ("No space left on device").
  std::string reason() const;
  const std::string &path() const { return path_; }
  std::string file(const std::string &aName) const { return path_ + "/" + aName; }

  // From here on a file written in the folder gets at most aRoom bytes (a multiple of
  // the page size) before its writes fail. False with error() when it cannot be done.
  bool Fill(long aRoom = 0) { return FillFor(0, aRoom); }
  // The same where aWriter (0: this process) is the one to write: under a file-size
  // limit it is that process's limit that is set.
  bool FillFor(pid_t aWriter, long aRoom = 0);
  // Room again.
  void Free();

 private:
  std::optional<TempDir> own_;
  std::string path_;
  Kind kind_;
  bool mounted_ = false;
  bool limited_ = false;
  pid_t writer_ = 0;
  rlimit oldLimit_{};
  bool ignoring_ = false;
  void (*oldHandler_)(int) = nullptr;
  std::string error_;
};

}  // namespace zelqo_test
