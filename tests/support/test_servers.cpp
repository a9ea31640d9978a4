#include "support/test_servers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelqo_test {
namespace {

std::string env(const char *name, const char *fallback) {
  const char *value = std::getenv(name);
  return (value && *value) ? std::string(value) : std::string(fallback);
}

volatile std::sig_atomic_t gResumeNow = 0;
extern "C" void ResumeNow(int) { gResumeNow = 1; }

// The first number of a pid file, 0 when there is none.
int PidFromFile(const std::filesystem::path &file) {
  std::ifstream in(file);
  int pid = 0;
  in >> pid;
  return pid > 0 ? pid : 0;
}

// The whole of a small /proc file, empty when it cannot be read. A process can end
// between its directory being listed and its file being read, and the read then fails
// with ESRCH: the stream library would throw out of its buffer for that.
std::string ReadProcFile(const std::filesystem::path &file) {
  std::string text;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return text;
}

bool RunsProgram(int pid, const std::string &program) {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return !ec && exe.filename() == program;
}

// Processes whose parent is `parent`.
std::vector<int> ChildrenOf(int parent) {
  std::vector<int> children;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadProcFile(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

}  // namespace

FrozenServer::FrozenServer(const std::string &driver, int limitSeconds) {
  int main = 0;
  std::string program;
  if (driver == "PG") {
    const std::string socketDir = PostgresServer().socket;
    if (!socketDir.empty())
      main = PidFromFile(std::filesystem::path(socketDir).parent_path() / "data" / "postmaster.pid");
    program = "postgres";
  } else if (driver == "MySQL") {
    const std::string socket = MariaServer().socket;
    if (!socket.empty()) main = PidFromFile(std::filesystem::path(socket).parent_path() / "mariadbd.pid");
    program = "mariadbd";
  }
  if (main == 0 || !RunsProgram(main, program)) {
    error_ = "no " + driver + " test server of this environment found (are its variables set?)";
    return;
  }
  pids_.push_back(main);
  for (int child : ChildrenOf(main))
    if (RunsProgram(child, program)) pids_.push_back(child);

  // The watcher comes first: from now on the servers are resumed whatever happens here.
  const pid_t self = ::getpid();
  const pid_t watcher = ::fork();
  if (watcher < 0) {
    error_ = "no watcher process";
    pids_.clear();
    return;
  }
  if (watcher == 0) {
    // Only async-signal-safe calls from here on.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    struct sigaction resume {};
    resume.sa_handler = ResumeNow;
    ::sigaction(SIGTERM, &resume, nullptr);
    timespec limit{limitSeconds, 0};
    while (!gResumeNow && ::getppid() == self && ::nanosleep(&limit, &limit) != 0) {
    }
    for (int pid : pids_) ::kill(pid, SIGCONT);
    ::_exit(0);
  }
  watcher_ = watcher;
  for (int pid : pids_) ::kill(pid, SIGSTOP);
}

namespace {
// Whether every thread of the process is stopped ("T" in its stat line): a stop
// holds only once the last thread has taken it.
bool AllThreadsStopped(int pid) {
  std::error_code ec;
  bool any = false;
  for (const auto &task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    const std::string line = ReadProcFile(task.path() / "stat");
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'T') return false;
    any = true;
  }
  return any;
}
}  // namespace

bool FrozenServer::holds(int aWaitMs) const {
  if (pids_.empty()) return false;
  for (int waited = 0;; waited += 10) {
    bool all = true;
    for (int pid : pids_) all = all && AllThreadsStopped(pid);
    if (all) return true;
    if (waited >= aWaitMs) return false;
    ::usleep(10000);
  }
}

FrozenServer::~FrozenServer() {
  for (int pid : pids_) ::kill(pid, SIGCONT);
  if (watcher_ > 0) {
    ::kill(watcher_, SIGTERM);
    ::waitpid(watcher_, nullptr, 0);
  }
}

ServerConfig PostgresServer() {
  ServerConfig c;
  c.host = env("ZELQO_PG_HOST", "127.0.0.1");
  c.port = std::stoi(env("ZELQO_PG_PORT", "55432"));
  c.user = env("ZELQO_PG_USER", "zelqo");
  c.password = env("ZELQO_PG_PASSWORD", "zelqo-test-pw");
  c.database = env("ZELQO_PG_DATABASE", "zelqo_test");
  c.socket = env("ZELQO_PG_SOCKET_DIR", "");
  return c;
}

ServerConfig MariaServer() {
  ServerConfig c;
  c.host = env("ZELQO_MY_HOST", "127.0.0.1");
  c.port = std::stoi(env("ZELQO_MY_PORT", "53306"));
  c.user = env("ZELQO_MY_USER", "zelqo");
  c.password = env("ZELQO_MY_PASSWORD", "zelqo-test-pw");
  c.database = env("ZELQO_MY_DATABASE", "zelqo_test");
  c.socket = env("ZELQO_MY_SOCKET", "");
  return c;
}

bool ServersRequired() { return env("ZELQO_REQUIRE_SERVERS", "0") == "1"; }

bool DisplayRequired() { return env("ZELQO_REQUIRE_DISPLAY", "0") == "1"; }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelqo-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zelqo_test
