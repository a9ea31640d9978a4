// The update thread against a real HTTPS server and, for its timing, a fake clock and
// downloader.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' runtime answers this (their headers do not come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "foundation/update/https_server.h"
#include "security/obfuscators.h"
#include "security/signatures.h"
#include "update/application.update.h"
#include "update/application.zcompress.h"
#include "update/http.downloader.INET.h"

namespace {

constexpr const char *kAppID = "7D2E94A1C08B35F6E71D4A9C02B86F3E";
const std::string kControlPath = std::string("/downloads/ucfiles/") + kAppID;
constexpr std::int64_t kNewer = 0x3E000001;  // 0.62.0.1; the program is 0.61.0.3254 (0x3D000CB6)

void WriteFile(const QString &file, const QByteArray &data, QFile::Permissions permissions = {}) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
  f.close();
  if (permissions) f.setPermissions(permissions);
}

// A program file that names its version. The marker is put together at run time:
// written whole here, it would stand in this test's own program, whose version the
// tests of the version reader read from the first marker they find.
QByteArray ProgramNamed(const char *version, const QByteArray &rest = {}) {
  return QByteArray("#!/bin/sh\n# ZELQO_FILE_") + "VERSION=" + version + ";\n" + rest;
}

QByteArray ReadFile(const QString &file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray ControlFile(const QString &name, qint64 version, int updateType = 0, int packageType = 0,
                       const QString &address = "@default", const char *extra = "") {
  return QString::fromUtf8(R"({"NetworkType":0,"PackageType":%1,"UpdateType":%2,"UpdateMode":0,)"
                        R"("ReleaseDate":"2024-07-28T10:20:30.123Z","UpdateAddress":"%3","FileName":"%4",)"
                        R"("FileVersionStr":"0.62 build-1","FileVersionInt":%5%6})")
      .arg(packageType)
      .arg(updateType)
      .arg(ObfuscateHexText(address), ObfuscateHexText(name))
      .arg(version)
      .arg(QString::fromLatin1(extra))
      .toUtf8();
}

// Waits for notices until `last` arrives or nothing comes for a while. Progress
// notices are left out; a finished forced check shows as -1.
std::vector<std::int64_t> Notices(msg::QueueWindow &window, std::int64_t last,
                                  std::chrono::milliseconds quiet = std::chrono::milliseconds(8000)) {
  std::vector<std::int64_t> states;
  msg::Message m;
  while (window.next(m, quiet)) {
    if (m.msg == WM_APPUPDATE_STATE) states.push_back(m.lParam);
    if (m.msg == WM_APPUPDATE_CHECKED) states.push_back(-1);
    if (!states.empty() && states.back() == last) break;
  }
  return states;
}

class UpdateThread : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(GenerateEd25519(privateKey, publicKey));
    program = dir.filePath("app/zelqo-explorer");
    QDir().mkpath(dir.filePath("app"));
    QDir().mkpath(dir.filePath("tmp"));
    WriteFile(program, ProgramNamed("0.61.0.3254"),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    newProgram = ProgramNamed("0.62.0.1", "echo new\n");
  }
  void TearDown() override {
    if (thread) {
      TzyqThread::Die(thread);
      for (int i = 0; i < 500 && TzyqThread::IsAlive(thread); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  TzyqApplicationUpdateOptions Options() {
    TzyqApplicationUpdateOptions o;
    o.baseAddress = server.base();
    o.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    const QString certificates = server.certificateFile();
    o.downloaderFactory = [certificates](qint64 cap) -> std::unique_ptr<IzyqHttpDownloader> {
      TzyqHttpDownloaderOptions d;
      d.certificateFile = certificates;
      d.stallSeconds = 1;
      d.maxBodyBytes = cap;
      return std::make_unique<TzyqHttpDownloaderINET>(d);
    };
    o.tempFolder = dir.filePath("tmp");
    o.publicKey = publicKey;
    o.timerInterval = std::chrono::milliseconds(20);
    return o;
  }

  void Start(TzyqApplicationUpdateOptions o) {
    thread = TzyqThread::Create<TzyqApplicationUpdate>(QString(kAppID), program,
                                                        std::make_shared<std::atomic<msg::WindowHandle>>(window.handle()),
                                                        std::move(o));
  }
  void Start() { Start(Options()); }

  // Publishes `content` as package `name` with its signature, and the control file.
  void Publish(const QString &name, const QByteArray &content, int updateType = 0, int packageType = 0) {
    const QString source = dir.filePath("source.bin");
    WriteFile(source, content);
    const QString package = dir.filePath("package.dat");
    CompressZ(source, "zelqo-explorer", package);
    const QByteArray bytes = ReadFile(package);
    const std::string path = "/downloads/ucfiles/ucdata/" + name.toStdString() + ".dat";
    server.set(path, Route(200, bytes));
    server.set(path + ".sig", Route(200, SignEd25519(bytes, privateKey)));
    server.set(kControlPath, Route(200, ControlFile(name, kNewer, updateType, packageType)));
  }

  void Check() { msg::post_thread(thread, WM_APPUPDATE_CHECK, 0, 1); }
  void DownloadInstall() { msg::post_thread(thread, WM_APPUPDATE_DOWNLOADINSTALL); }

  QStringList TempFiles() { return QDir(dir.filePath("tmp")).entryList(QDir::Files | QDir::Hidden); }

  HttpsServer server;
  QTemporaryDir dir;
  QByteArray privateKey, publicKey;
  QString program;
  QByteArray newProgram;
  msg::QueueWindow window;
  msg::ThreadId thread = 0;
};

TEST_F(UpdateThread, FindsDownloadsVerifiesAndInstallsANewerProgram) {
  Publish("zelqo-0.62", newProgram);
  Start();
  Check();
  EXPECT_EQ(Notices(window, -1), (std::vector<std::int64_t>{ausAvailable, -1}));
  DownloadInstall();
  EXPECT_EQ(Notices(window, ausRestart),
            (std::vector<std::int64_t>{ausDownloading, ausDownloaded, ausCopying, ausCopied, ausRestart}));
  EXPECT_EQ(ReadFile(program), newProgram);
  EXPECT_TRUE(QFileInfo(program).isExecutable());
  EXPECT_TRUE(QFileInfo::exists(program + ".old"));
  EXPECT_TRUE(TempFiles().isEmpty());  // the package is gone
  EXPECT_EQ(server.requests().back(), "/downloads/ucfiles/ucdata/zelqo-0.62.dat.sig");
  // A second request after the replacement does nothing: the old program stays kept.
  const QByteArray old = ReadFile(program + ".old");
  DownloadInstall();
  msg::Message m;
  EXPECT_FALSE(window.next(m, std::chrono::milliseconds(300)));
  EXPECT_EQ(ReadFile(program + ".old"), old);
}

TEST_F(UpdateThread, ReleasesForAFolderOrAsProgramsAreNotInstalledInPlace) {
  Publish("to-folder", newProgram, uatDownloadToFolder);
  Start();
  Check();
  Notices(window, -1);
  DownloadInstall();
  EXPECT_EQ(Notices(window, ausCopied, std::chrono::milliseconds(1500)),
            (std::vector<std::int64_t>{ausDownloading, ausDownloaded, ausCopying, ausCopied}));
  EXPECT_EQ(ReadFile(dir.filePath("app/update/zelqo-explorer.new")), newProgram);
  EXPECT_NE(ReadFile(program), newProgram);
  msg::Message m;
  EXPECT_FALSE(window.next(m, std::chrono::milliseconds(300)));  // no restart notice

  Publish("as-exe", newProgram, uatSelf, uptEXE);
  Check();
  Notices(window, -1);
  DownloadInstall();
  EXPECT_EQ(Notices(window, ausCopied),
            (std::vector<std::int64_t>{ausDownloading, ausDownloaded, ausCopying, ausCopied}));
  EXPECT_EQ(TempFiles().size(), 1);  // the package stays, nothing is run
  EXPECT_NE(ReadFile(program), newProgram);
}

TEST_F(UpdateThread, RefusesWhatDoesNotHoldUpAndStaysAlive) {
  const QByteArray original = ReadFile(program);
  const std::string package = "/downloads/ucfiles/ucdata/pkg.dat";
  struct Case {
    const char *what;
    std::function<void()> arrange;
    std::vector<std::int64_t> notices;
  };
  const std::vector<std::int64_t> downloadFails{ausDownloading, ausDownloaded};
  const std::vector<std::int64_t> installFails{ausDownloading, ausDownloaded, ausCopying, ausAvailable};
  Case cases[] = {
      {"bad signature", [&] { server.set(package + ".sig", Route(200, QByteArray(64, 'x'))); }, downloadFails},
      {"missing signature", [&] { server.set(package + ".sig", Route(404)); }, downloadFails},
      {"redirect to http",
       [&] {
         server.set(package, Route(302, "", QStringLiteral("http://127.0.0.1:%1/p").arg(server.port()).toLatin1()));
       },
       downloadFails},
      {"longer than its length",
       [&] {
         Route r{200, ReadFile(dir.filePath("package.dat")) + "tail"};
         r.declaredLength = r.body.size() - 4;
         const QByteArray signedBody = r.body;
         server.set(package, r);
         server.set(package + ".sig", Route(200, SignEd25519(signedBody, privateKey)));
       },
       downloadFails},
      {"stalling server",
       [&] {
         Route r{200, ReadFile(dir.filePath("package.dat"))};
         r.stallAfter = 0;
         server.set(package, r);
       },
       downloadFails},
      {"truncated stream",
       [&] {
         const QByteArray cut = ReadFile(dir.filePath("package.dat")).chopped(40);
         server.set(package, Route(200, cut));
         server.set(package + ".sig", Route(200, SignEd25519(cut, privateKey)));
       },
       installFails},
      // Releases the publisher really signed, announced as newer than they are.
      {"an older program", [&] { Publish("pkg", ProgramNamed("0.60.9.1")); }, installFails},
      {"the running version again", [&] { Publish("pkg", ReadFile(program)); }, installFails},
      {"a file that names no version", [&] { Publish("pkg", "#!/bin/sh\necho which\n"); }, installFails},
      {"an older program for the update folder",
       [&] { Publish("pkg", ProgramNamed("0.9.0.0"), uatDownloadToFolder); }, installFails},
  };
  Start();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Publish("pkg", newProgram);
    c.arrange();
    Check();
    ASSERT_EQ(Notices(window, -1), (std::vector<std::int64_t>{ausAvailable, -1}));
    DownloadInstall();
    EXPECT_EQ(Notices(window, c.notices.back(), std::chrono::milliseconds(8000)), c.notices);
    EXPECT_EQ(ReadFile(program), original);
    EXPECT_TRUE(TempFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(program + ".old"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("app/zelqo-explorer.new")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("app/update/zelqo-explorer.new")));
  }
  // Names that would leave their folders, as the package's own name or the stored one.
  for (const char *name : {"../evil", "a/b", ".."}) {
    SCOPED_TRACE(name);
    Publish("pkg", newProgram);
    server.set(kControlPath, Route(200, ControlFile(name, kNewer)));
    Check();
    Notices(window, -1);
    DownloadInstall();
    EXPECT_EQ(Notices(window, ausDownloaded), downloadFails);
    EXPECT_EQ(ReadFile(program), original);
  }
  // Control files that do not read: no notice, only the end of the check.
  for (const QByteArray &control :
       {QByteArray("[1,2]"), QByteArray("\"text\""), QByteArray("not json"), ControlFile("", kNewer),
        ControlFile("pkg", kNewer).replace("2024-07-28T10:20:30.123Z", "2024-07-28"),
        ControlFile("pkg", kNewer).replace(QByteArray::number(kNewer), "99999999999999999999"),
        ControlFile("pkg", kNewer).replace(QByteArray::number(kNewer), "-1")}) {  // never "newer than all"
    SCOPED_TRACE(control.toStdString());
    server.set(kControlPath, Route(200, control));
    Check();
    EXPECT_EQ(Notices(window, -1), std::vector<std::int64_t>{-1});
  }
  EXPECT_TRUE(TzyqThread::IsAlive(thread));
}

// What a forced check told the window when it ended.
std::unique_ptr<TzyqApplicationUpdateCheckResult> CheckResult(msg::QueueWindow &window) {
  msg::Message m;
  while (window.next(m, std::chrono::milliseconds(8000)))
    if (m.msg == WM_APPUPDATE_CHECKED) return m.take<TzyqApplicationUpdateCheckResult>();
  return nullptr;
}

TEST_F(UpdateThread, AForcedCheckSaysWhatItFoundOrWhyItFoundNothing) {
  struct Case {
    const char *what;
    std::function<void(TzyqApplicationUpdateOptions &)> arrange;
    bool available;
    const char *words;  // in the error text; empty: no error
  };
  const Case cases[] = {
      {"a newer release", [&](auto &) { server.set(kControlPath, Route(200, ControlFile("pkg", kNewer))); }, true, ""},
      {"the same release", [&](auto &) { server.set(kControlPath, Route(200, ControlFile("pkg", 0x3D000CB6))); },
       false, ""},
      {"the placeholder address", [&](auto &o) { o.baseAddress = kDefaultUpdateServiceAddress; }, false,
       "No update service is set up"},
      {"nobody listening",
       [&](auto &o) { o.baseAddress = QStringLiteral("https://127.0.0.1:1"); }, false, "could not be reached"},
      {"no such file", [&](auto &) { server.set(kControlPath, Route(404)); }, false, "status 404"},
      {"not release information", [&](auto &) { server.set(kControlPath, Route(200, "<html>")); }, false,
       "cannot be read"},
      {"a list", [&](auto &) { server.set(kControlPath, Route(200, "[1,2]")); }, false, "cannot be read"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TzyqApplicationUpdateOptions options = Options();
    c.arrange(options);
    Start(std::move(options));
    Check();
    const auto result = CheckResult(window);
    ASSERT_NE(result, nullptr) << "the check ended without telling why";
    EXPECT_EQ(result->Available, c.available);
    if (c.available) {
      EXPECT_EQ(result->Version, QStringLiteral("0.62"));
    }
    if (*c.words)
      EXPECT_TRUE(result->ErrorText.contains(QLatin1String(c.words))) << result->ErrorText.toStdString();
    else
      EXPECT_TRUE(result->ErrorText.isEmpty()) << result->ErrorText.toStdString();
    TzyqThread::Die(thread);
    for (int i = 0; i < 500 && TzyqThread::IsAlive(thread); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    thread = 0;
    msg::Message m;
    while (window.next(m, std::chrono::milliseconds(0))) {
    }
  }
}

// The bytes this process holds allocated on its heap now. Under the sanitizers this
// is their allocator's count of live blocks: the resident size would also count the
// freed blocks they keep back to catch late uses.
qint64 LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return qint64(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = mallinfo2();
  return qint64(info.uordblks + info.hblkhd);
#endif
}

// A package past the cap is cut off there, whatever length its server announces, and
// one below it is verified from its file: neither is ever read whole into memory.
TEST_F(UpdateThread, APackagePastTheCapStopsThereAndIsNeverHeldInMemory) {
  constexpr qint64 kCap = qint64(32) << 20;
  constexpr qint64 kHuge = qint64(768) << 20;
  TzyqApplicationUpdateOptions o = Options();
  o.maxPackageBytes = kCap;
  Start(std::move(o));
  const std::string package = "/downloads/ucfiles/ucdata/pkg.dat";
  const std::vector<std::int64_t> downloadFails{ausDownloading, ausDownloaded};
  for (const bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "announced length" : "no length");
    Publish("pkg", newProgram);
    Route huge = Route(200).Filler(kHuge);
    if (!announced) huge.NoLength();
    server.set(package, huge);
    Check();
    ASSERT_EQ(Notices(window, -1), (std::vector<std::int64_t>{ausAvailable, -1}));
    const qint64 sentBefore = server.bodyBytesSent();
    DownloadInstall();
    EXPECT_EQ(Notices(window, ausDownloaded, std::chrono::milliseconds(30000)), downloadFails);
    // What the server got out before the client stopped reading: the cap and what
    // the sockets buffer, far from the whole answer.
    EXPECT_LT(server.bodyBytesSent() - sentBefore, 2 * kCap);
    EXPECT_TRUE(TempFiles().isEmpty());
  }

  // Below the cap, with a signature that does not match: refused after a check that
  // maps the file instead of reading it.
  Publish("pkg", newProgram);
  constexpr qint64 kBody = qint64(24) << 20;
  server.set(package, Route(200).Filler(kBody));
  Check();
  ASSERT_EQ(Notices(window, -1), (std::vector<std::int64_t>{ausAvailable, -1}));
  const qint64 before = LiveHeapBytes();
  std::atomic<bool> sampling{true};
  std::atomic<qint64> peak{before};
  std::thread sampler([&] {
    while (sampling) {
      peak = std::max(peak.load(), LiveHeapBytes());
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  DownloadInstall();
  EXPECT_EQ(Notices(window, ausDownloaded, std::chrono::milliseconds(30000)), downloadFails);
  sampling = false;
  sampler.join();
  EXPECT_TRUE(TempFiles().isEmpty());
  EXPECT_LT(peak - before, kBody / 4) << "the package was read into memory";
}

// --- timing, with a fake clock and downloader --------------------------------

struct FakeService {
  std::atomic<std::int64_t> now{1'000'000'000};
  std::atomic<int> reads{0};
  std::mutex mutex;
  std::vector<std::int64_t> requestTimes;
  QByteArray control;
};

class FakeDownloader : public IzyqHttpDownloader {
 public:
  explicit FakeDownloader(FakeService &s) : service(s) {}
  bool DownloadFile(const QString &, const QString &, std::uint64_t, msg::WindowHandle) override { return false; }
  bool DownloadFile(const QString &, QIODevice &stream, std::uint64_t, msg::WindowHandle) override {
    std::lock_guard lock(service.mutex);
    service.requestTimes.push_back(service.now);
    stream.write(service.control);
    return true;
  }
  FakeService &service;
};

TEST_F(UpdateThread, ChecksAMinuteAfterTheStartThenEverySixHours) {
  auto service = std::make_shared<FakeService>();
  service->control = ControlFile("pkg", 0x3D000CB6);  // the running version
  TzyqApplicationUpdateOptions o = Options();
  o.clock = [service] {
    ++service->reads;
    return service->now.load();
  };
  o.downloaderFactory = [service](qint64) { return std::make_unique<FakeDownloader>(*service); };
  const std::int64_t start = service->now;
  Start(std::move(o));
  // The schedule starts when the thread has started: wait for its first look at the clock.
  for (int i = 0; i < 500 && service->reads == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto requests = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // several timer ticks
    std::lock_guard lock(service->mutex);
    return service->requestTimes;
  };
  // A check that is not forced and not due does nothing.
  msg::post_thread(thread, WM_APPUPDATE_CHECK, 0, 0);
  service->now = start + 60'000;
  EXPECT_TRUE(requests().empty());
  service->now = start + 60'001;
  EXPECT_EQ(requests(), std::vector<std::int64_t>{start + 60'001});
  service->now = start + 60'001 + 21'600'000;
  EXPECT_EQ(requests().size(), 1u);
  service->now = start + 60'002 + 21'600'000;
  EXPECT_EQ(requests().size(), 2u);
  msg::Message m;
  EXPECT_FALSE(window.next(m, std::chrono::milliseconds(0)));  // an equal version is no news
  // A forced check of the same version says so.
  Check();
  EXPECT_EQ(Notices(window, -1), (std::vector<std::int64_t>{ausNotAvailable, -1}));
}

}  // namespace
