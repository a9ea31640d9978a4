#include "support/full_disk.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zelqo_test {

namespace {

constexpr const char *kFiller = "/.filler";

bool MountTmpfs(const std::string &aPath, std::string &aWhy) {
  if (::mount("tmpfs", aPath.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=256k,mode=0755") == 0) return true;
  aWhy = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  return false;
}

}  // namespace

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

FullDisk::FullDisk(Kind aKind) : kind_(aKind) {
  if (kind_ == Kind::Tmpfs) mounted_ = MountTmpfs(dir_.path(), error_);
}

FullDisk::~FullDisk() {
  Free();
  if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

const char *FullDisk::name() const { return kind_ == Kind::Tmpfs ? "a full tmpfs" : "a file-size limit"; }

std::string FullDisk::reason() const { return std::strerror(kind_ == Kind::Tmpfs ? ENOSPC : EFBIG); }

bool FullDisk::Fill(long aRoom) {
  if (!error_.empty()) return false;
  if (kind_ == Kind::FileSizeLimit) {
    if (!limited_ && ::getrlimit(RLIMIT_FSIZE, &oldLimit_) != 0) {
      error_ = std::string("cannot read the file-size limit: ") + std::strerror(errno);
      return false;
    }
    // A write past the limit would otherwise end the process.
    if (!limited_) oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = oldLimit_;
    limit.rlim_cur = rlim_t(aRoom);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      error_ = std::string("cannot set the file-size limit: ") + std::strerror(errno);
      std::signal(SIGXFSZ, oldHandler_);
      return false;
    }
    limited_ = true;
    return true;
  }
  // The filler takes all the room but aRoom.
  struct statvfs fs {};
  if (::statvfs(dir_.path().c_str(), &fs) != 0) {
    error_ = std::string("cannot read the tmpfs's room: ") + std::strerror(errno);
    return false;
  }
  const long free = long(fs.f_bavail * fs.f_frsize);
  const int fd = ::open((dir_.path() + kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    error_ = std::string("cannot make the filler: ") + std::strerror(errno);
    return false;
  }
  const std::string block(4096, 'f');
  for (long left = free - aRoom; left > 0;) {
    const ssize_t n = ::write(fd, block.data(), size_t(std::min<long>(left, long(block.size()))));
    if (n <= 0) break;
    left -= n;
  }
  ::close(fd);
  if (::statvfs(dir_.path().c_str(), &fs) != 0 || long(fs.f_bavail * fs.f_frsize) != aRoom) {
    error_ = "the tmpfs could not be filled to the room asked for";
    return false;
  }
  return true;
}

void FullDisk::Free() {
  if (limited_) {
    ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
    std::signal(SIGXFSZ, oldHandler_);
    limited_ = false;
  }
  if (mounted_) ::unlink((dir_.path() + kFiller).c_str());
}

}  // namespace zelqo_test
