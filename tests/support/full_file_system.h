#pragma once
// A folder whose file system can be made full while a test runs. Where the test may
// mount one (root with the capability to), the folder becomes a small tmpfs of its
// own, filled to its end by Fill: every write there then fails with ENOSPC, whoever
// writes. Elsewhere Fill sets the file-size limit of the process that is to write (this
// one, or a program the test started while this object lived) to nothing, so that
// every write to a file fails with EFBIG: root is not stopped by a read-only folder,
// but it is by that limit. The signal that limit raises is ignored meanwhile, here and
// in the processes started meanwhile.
#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelqo_test {

class FullFileSystem {
 public:
  // aFolder is made when missing (its parent must exist); mounted over, it shows
  // nothing of what it held.
  explicit FullFileSystem(const std::string &aFolder) : folder_(aFolder) {
    ::mkdir(folder_.c_str(), 0700);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k,mode=0700") == 0;
    if (!mounted_) previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FullFileSystem() {
    Empty();
    if (mounted_)
      ::umount2(folder_.c_str(), MNT_DETACH);
    else
      std::signal(SIGXFSZ, previousHandler_);
  }
  FullFileSystem(const FullFileSystem &) = delete;
  FullFileSystem &operator=(const FullFileSystem &) = delete;

  // The reason every write fails while full, as the system words it.
  std::string FullError() const { return std::strerror(mounted_ ? ENOSPC : EFBIG); }

  // From now on nothing more can be written (by aWriter, 0 for this process, where
  // there is no file system of its own).
  void Fill(pid_t aWriter = 0) {
    if (full_) return;
    full_ = true;
    if (mounted_) {
      const std::string filler = folder_ + "/.filler";
      const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      const std::vector<char> block(4096, 'f');
      while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
      }
      if (fd >= 0) ::close(fd);
      return;
    }
    writer_ = aWriter;
    ::prlimit(writer_, RLIMIT_FSIZE, nullptr, &previousLimit_);
    rlimit none = previousLimit_;
    none.rlim_cur = 0;
    ::prlimit(writer_, RLIMIT_FSIZE, &none, nullptr);
  }
  // Room again.
  void Empty() {
    if (!full_) return;
    full_ = false;
    if (mounted_)
      ::unlink((folder_ + "/.filler").c_str());
    else
      ::prlimit(writer_, RLIMIT_FSIZE, &previousLimit_, nullptr);  // fails harmlessly once it ended
  }

 private:
  std::string folder_;
  bool mounted_ = false;
  bool full_ = false;
  pid_t writer_ = 0;
  rlimit previousLimit_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

}  // namespace zelqo_test
