/*
 * Makes a folder whose writes fail for lack of room, either by mounting a 512 KiB tmpfs on it and
 * filling that, or by lowering the file-size limit of the process that writes. Kinds probes once
 * whether mounting works, the constructor prepares the folder and mount or ignores SIGXFSZ, and
 * FillFor then takes away all but aRoom bytes. Free gives the room back and may be called any
 * number of times; the destructor frees, unmounts and restores the old SIGXFSZ handler, in that
 * order.
 */
#include "support/full_disk.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zelqo_test {

namespace {

// Appended to path_, so the filler sits at the root of the mounted tmpfs.
constexpr const char *kFiller = "/.filler";

// Big enough for what a test writes before the disk is filled; user-only, as the
// folders the program keeps its files in must be.
bool MountTmpfs(const std::string &aPath, std::string &aWhy) {
  if (::mount("tmpfs", aPath.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=512k,mode=0700") == 0) return true;
  aWhy = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  return false;
}

}  // namespace

// The probe mounts and unmounts a throwaway folder once; the static keeps that answer for the rest
// of the process.
std::vector<FullDisk::Kind> FullDisk::Kinds() {
  static const bool canMount = [] {
    TempDir probe;
    std::string why;
    if (!MountTmpfs(probe.path(), why)) return false;
    ::umount2(probe.path().c_str(), MNT_DETACH);
    return true;
  }();
  if (canMount) return {Kind::Tmpfs, Kind::FileSizeLimit};
  return {Kind::FileSizeLimit};
}

FullDisk::FullDisk(Kind aKind) : FullDisk(aKind, std::string()) {}

// Any error stops the setup here, so error() must be checked before FillFor, which refuses to run
// once error_ is set.
FullDisk::FullDisk(Kind aKind, const std::string &aFolder) : kind_(aKind) {
  if (aFolder.empty()) {
    own_.emplace();
    path_ = own_->path();
  } else {
    path_ = aFolder;
    if (::mkdir(path_.c_str(), 0700) != 0 && errno != EEXIST) {
      error_ = "cannot make " + path_ + ": " + std::strerror(errno);
      return;
    }
  }
  if (kind_ == Kind::Tmpfs) {
    mounted_ = MountTmpfs(path_, error_);
  } else {  // a write past the limit would otherwise end the writer
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ignoring_ = true;
  }
}

FullDisk::~FullDisk() {
  Free();
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  if (ignoring_) std::signal(SIGXFSZ, oldHandler_);
}

const char *FullDisk::name() const { return kind_ == Kind::Tmpfs ? "a full tmpfs" : "a file-size limit"; }

std::string FullDisk::reason() const { return std::strerror(kind_ == Kind::Tmpfs ? ENOSPC : EFBIG); }

bool FullDisk::FillFor(pid_t aWriter, long aRoom) {
  if (!error_.empty()) return false;
  // Undoes an earlier fill first, so a second call replaces the first rather than adding to it.
  Free();
  if (kind_ == Kind::FileSizeLimit) {
    // prlimit with pid 0 acts on this process; the old limit is kept so that Free can put it back.
    if (::prlimit(aWriter, RLIMIT_FSIZE, nullptr, &oldLimit_) != 0) {
      error_ = std::string("cannot read the file-size limit: ") + std::strerror(errno);
      return false;
    }
    rlimit limit = oldLimit_;
    // Only the soft limit is lowered; the hard limit stays as it was.
    limit.rlim_cur = rlim_t(aRoom);
    if (::prlimit(aWriter, RLIMIT_FSIZE, &limit, nullptr) != 0) {
      error_ = std::string("cannot set the file-size limit: ") + std::strerror(errno);
      return false;
    }
    writer_ = aWriter;
    limited_ = true;
    return true;
  }
  // The filler takes all the room but aRoom.
  struct statvfs fs {};
  if (::statvfs(path_.c_str(), &fs) != 0) {
    error_ = std::string("cannot read the tmpfs's room: ") + std::strerror(errno);
    return false;
  }
  // The blocks an unprivileged writer may use, turned into bytes.
  const long free = long(fs.f_bavail * fs.f_frsize);
  const int fd = ::open((path_ + kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_ = std::string("cannot make the filler: ") + std::strerror(errno);
    return false;
  }
  const std::string block(4096, 'f');
  // With 524288 bytes free and aRoom 8192, left starts at 516096 and takes 126 full 4096-byte
  // blocks.
  for (long left = free - aRoom; left > 0;) {
    const ssize_t n = ::write(fd, block.data(), size_t(std::min<long>(left, long(block.size()))));
    // A short or failed write ends the filling; the check after it tells whether the room came out
    // exactly right.
    if (n <= 0) break;
    left -= n;
  }
  ::close(fd);
  // The check demands exactly aRoom bytes left, which is why aRoom has to be a multiple of the
  // page size.
  if (::statvfs(path_.c_str(), &fs) != 0 || long(fs.f_bavail * fs.f_frsize) != aRoom) {
    error_ = "the tmpfs could not be filled to the room asked for";
    return false;
  }
  return true;
}

void FullDisk::Free() {
  if (limited_) {
    // Fails harmlessly where the writer has ended.
    ::prlimit(writer_, RLIMIT_FSIZE, &oldLimit_, nullptr);
    limited_ = false;
  }
  // Removing the filler frees its blocks; the tmpfs itself stays mounted until the destructor.
  if (mounted_) ::unlink((path_ + kFiller).c_str());
}

}  // namespace zelqo_test
