#pragma once
// A folder whose file system has no room left, for the tests of saves that must be
// whole or not at all. As root a small tmpfs is mounted on a fresh folder and filled to
// its end, and writes fail with ENOSPC as on any full disk. Where mounting is not
// allowed, the process's file-size limit stands in: writes past it fail with EFBIG,
// through the same calls and at the same moments.
#include <sys/resource.h>

#include <string>
#include <vector>

#include "support/test_servers.h"

namespace zelqo_test {

class FullDisk {
 public:
  enum class Kind { Tmpfs, FileSizeLimit };
  // The kinds this process can have: a tmpfs only where it may mount one.
  static std::vector<Kind> Kinds();

  explicit FullDisk(Kind aKind);
  ~FullDisk();
  FullDisk(const FullDisk &) = delete;
  FullDisk &operator=(const FullDisk &) = delete;

  // Empty when the folder is ready; otherwise why it is not.
  const std::string &error() const { return error_; }
  // "a full tmpfs" or "a file-size limit", for the tests' messages.
  const char *name() const;
  // The system's text for the error a write meets ("No space left on device").
  std::string reason() const;
  std::string path() const { return dir_.path(); }
  std::string file(const std::string &aName) const { return dir_.file(aName); }

  // From here on a file written in the folder gets at most aRoom bytes (a multiple of
  // the page size) before its writes fail. False with error() when it cannot be done.
  bool Fill(long aRoom = 0);
  // Room again.
  void Free();

 private:
  TempDir dir_;
  Kind kind_;
  bool mounted_ = false;
  bool limited_ = false;
  rlimit oldLimit_{};
  void (*oldHandler_)(int) = nullptr;
  std::string error_;
};

}  // namespace zelqo_test
