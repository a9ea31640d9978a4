#include "app/application.instances.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <unistd.h>

#include "support/planted_instance.h"
#include "support/test_servers.h"

using namespace std::chrono_literals;

namespace {

const QString AppID = QStringLiteral("{361C6CF6-68C7-6530-7D94-2A2BC1E4E857}");
const char *ChildFolderVariable = "ZELQO_INSTANCE_CHILD_FOLDER";
const char *ChildHoldVariable = "ZELQO_INSTANCE_CHILD_HOLD";

// Runs f on another thread while this one keeps serving its events (the running
// instance's socket lives on this thread, as on the user-interface thread).
template <class F>
auto WhileServing(F f) {
  auto future = std::async(std::launch::async, std::move(f));
  while (future.wait_for(5ms) != std::future_status::ready) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return future.get();
}

// A later start, made the way the program block makes it.
bool StartAnother(const QString &folder, int maxInstances, const QString &command = QStringLiteral("WAKEUP"),
                  std::chrono::milliseconds startUpWait = 60s, QString *error = nullptr) {
  return WhileServing([&] {
    TSingleTrayApplicationInstance other(folder);
    other.SetStartUpWait(startUpWait);
    const bool ran = other.CanRun(AppID, command, maxInstances);
    if (error) *error = other.LastError();
    return ran;
  });
}

struct Receiver {
  QStringList texts;
  TApplicationInstanceReceiver callback() {
    return [this](const QString &text) {
      texts.append(text);
      return 2006;
    };
  }
};

class ApplicationInstance : public ::testing::Test {
 protected:
  zelqo_test::TempDir dir;
  QString folder = QString::fromStdString(dir.path());

  static std::pair<std::uint64_t, std::int32_t> Block(const TCustomApplicationInstance &instance) {
    std::uint64_t handle = 0;
    std::int32_t count = 0;
    EXPECT_TRUE(instance.ReadBlock(handle, count));
    return {handle, count};
  }
};

TEST_F(ApplicationInstance, OneInstanceAtATimeAndTheSecondStartWakesTheFirst) {
  Receiver receiver;
  {
    TSingleTrayApplicationInstance first(folder);
    ASSERT_TRUE(first.CanRun(AppID, QStringLiteral("WAKEUP"), 1)) << first.LastError().toStdString();
    EXPECT_TRUE(first.LastError().isEmpty());
    EXPECT_EQ(Block(first), std::make_pair(std::uint64_t(0), 1));

    ASSERT_TRUE(first.SetAppHandle(receiver.callback())) << first.LastError().toStdString();
    EXPECT_NE(Block(first).first, 0u);
    EXPECT_FALSE(StartAnother(folder, 1));
    EXPECT_EQ(receiver.texts, QStringList{QStringLiteral("WAKEUP")});

    // An empty command text sends nothing, and the start is still refused.
    EXPECT_FALSE(StartAnother(folder, 1, QString()));
    EXPECT_EQ(receiver.texts.size(), 1);
  }
  // Every instance has ended: the next start runs as the first.
  TSingleTrayApplicationInstance next(folder);
  EXPECT_TRUE(next.CanRun(AppID, QStringLiteral("WAKEUP"), 1));
  EXPECT_EQ(Block(next), std::make_pair(std::uint64_t(0), 1));
}

// A second start while the first is still starting (admitted, not yet listening):
// what it hands over arrives once the first listens; should the first end instead,
// the second runs in its place; should it never listen, the second says so.
TEST_F(ApplicationInstance, ASecondStartDuringTheFirstsStartUpIsNotLost) {
  enum class First { Listens, Ends, NeverListens };
  for (const First what : {First::Listens, First::Ends, First::NeverListens}) {
    SCOPED_TRACE(int(what));
    Receiver receiver;
    auto first = std::make_unique<TSingleTrayApplicationInstance>(folder);
    ASSERT_TRUE(first->CanRun(AppID, QStringLiteral("WAKEUP"), 1));
    QString error;
    auto second = std::async(std::launch::async, [&] {
      TSingleTrayApplicationInstance other(folder);
      other.SetStartUpWait(what == First::NeverListens ? 1500ms : 60s);
      const bool ran = other.CanRun(AppID, QStringLiteral("WAKEUP"), 1);
      error = other.LastError();
      return ran;
    });
    // The first is held before it listens for a while, long past the second's start.
    const auto hold = std::chrono::steady_clock::now() + 400ms;
    while (std::chrono::steady_clock::now() < hold) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(second.wait_for(0s), std::future_status::timeout) << "the second start did not wait";
    if (what == First::Listens) {
      ASSERT_TRUE(first->SetAppHandle(receiver.callback()));
    }
    if (what == First::Ends) first.reset();
    while (second.wait_for(5ms) != std::future_status::ready)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const bool ran = second.get();
    EXPECT_EQ(ran, what == First::Ends);
    EXPECT_EQ(receiver.texts, what == First::Listens ? QStringList{"WAKEUP"} : QStringList());
    EXPECT_EQ(error.isEmpty(), what != First::NeverListens) << error.toStdString();
  }
}

TEST_F(ApplicationInstance, AStartWhileTheFirstIsEndingRunsAsTheFirst) {
  Receiver receiver;
  TSingleTrayApplicationInstance first(folder);
  ASSERT_TRUE(first.CanRun(AppID, QStringLiteral("WAKEUP"), 1));
  ASSERT_TRUE(first.SetAppHandle(receiver.callback()));
  // Its window has closed; the process is still stopping its threads.
  first.Withdraw();
  EXPECT_FALSE(first.HasBlock());
  EXPECT_TRUE(StartAnother(folder, 1));
  EXPECT_TRUE(receiver.texts.isEmpty());
}

TEST_F(ApplicationInstance, WithTwoAllowedTheThirdStartWakesWhoeverPublishedLast) {
  Receiver firstReceiver, secondReceiver;
  TSingleTrayApplicationInstance first(folder), second(folder);
  ASSERT_TRUE(first.CanRun(AppID, QStringLiteral("WAKEUP"), 2));
  ASSERT_TRUE(first.SetAppHandle(firstReceiver.callback()));

  ASSERT_TRUE(second.CanRun(AppID, QStringLiteral("WAKEUP"), 2));
  EXPECT_EQ(Block(second), std::make_pair(std::uint64_t(0), 2));  // the stored receiver is cleared

  // The second is still starting: a third start waits for it, here in vain.
  QString error;
  EXPECT_FALSE(StartAnother(folder, 2, QStringLiteral("WAKEUP"), 200ms, &error));
  EXPECT_FALSE(error.isEmpty());
  ASSERT_TRUE(second.SetAppHandle(secondReceiver.callback()));
  EXPECT_FALSE(StartAnother(folder, 2));
  EXPECT_TRUE(firstReceiver.texts.isEmpty());
  EXPECT_EQ(secondReceiver.texts, QStringList{QStringLiteral("WAKEUP")});
  EXPECT_EQ(Block(first).second, 2);  // refused starts do not count
}

TEST_F(ApplicationInstance, NoRuntimeFolderStillLetsTheProgramRun) {
  // Neither folder can be made (a file stands where the fallback's parent would be).
  QFile blocker(folder + QStringLiteral("/file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  TSingleTrayApplicationInstance instance(folder + QStringLiteral("/missing"), folder + QStringLiteral("/file/private"));
  EXPECT_TRUE(instance.CanRun(AppID, QStringLiteral("WAKEUP"), 1));
  EXPECT_FALSE(instance.HasBlock());
  EXPECT_FALSE(instance.LastError().isEmpty());
  EXPECT_FALSE(instance.SetAppHandle(nullptr));
}

// Without a usable runtime folder the block lives in a private folder of the user's,
// and it still keeps a second start out.
TEST_F(ApplicationInstance, AnUnusableRuntimeFolderFallsBackToAPrivateFolder) {
  const QString fallback = folder + QStringLiteral("/cache/instances");
  TSingleTrayApplicationInstance first(folder + QStringLiteral("/missing"), fallback);
  ASSERT_TRUE(first.CanRun(AppID, QStringLiteral("WAKEUP"), 1));
  EXPECT_TRUE(first.HasBlock()) << first.LastError().toStdString();
  EXPECT_EQ(first.RuntimeFolder(), fallback);
  EXPECT_EQ(QFileInfo(fallback).permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
            QFile::Permissions());
  ASSERT_TRUE(first.SetAppHandle(nullptr));
  EXPECT_FALSE(WhileServing([&] {
    TSingleTrayApplicationInstance other(folder + QStringLiteral("/missing"), fallback);
    return other.CanRun(AppID, QStringLiteral("WAKEUP"), 1);
  }));
}

TEST_F(ApplicationInstance, FilesAndSocketBelongToTheUserAlone) {
  TSingleTrayApplicationInstance first(folder);
  ASSERT_TRUE(first.CanRun(AppID, QStringLiteral("WAKEUP"), 1));
  ASSERT_TRUE(first.SetAppHandle(nullptr));
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeOther;
  for (const QString &name : {folder + "/" + AppID + ".instance", folder + "/" + AppID + ".lock",
                              first.SocketName(Block(first).first)}) {
    const QFileInfo info(name);
    ASSERT_TRUE(info.exists()) << name.toStdString();
    EXPECT_EQ(info.permissions() & others, QFile::Permissions()) << name.toStdString();
  }
}

// The running instance reads exactly the record's length, whatever a peer sends.
TEST_F(ApplicationInstance, HandOverIsReadByItsLength) {
  Receiver receiver;
  TSingleTrayApplicationInstance first(folder);
  ASSERT_TRUE(first.CanRun(AppID, QStringLiteral("WAKEUP"), 1));
  first.SetSendTimeout(2s);
  ASSERT_TRUE(first.SetAppHandle(receiver.callback()));
  const QString socketName = first.SocketName(Block(first).first);

  auto record = [](const QByteArray &utf16, quint32 cbData) {
    QByteArray r(12, '\0');
    qToLittleEndian<quint32>(cbData, r.data() + 8);
    return r + utf16;
  };
  auto utf16 = [](const QString &text) {
    QByteArray bytes;
    for (QChar c : text) {
      char unit[2];
      qToLittleEndian<quint16>(c.unicode(), unit);
      bytes.append(unit, 2);
    }
    return bytes;
  };
  const QByteArray wakeup = utf16(QStringLiteral("WAKEUP"));
  struct Case {
    const char *what;
    QByteArray bytes;
    bool answered;
    QString received;
  } cases[] = {
      {"terminated, as the program sends it", record(wakeup + QByteArray(2, '\0'), 14), true, "WAKEUP"},
      {"no terminator", record(wakeup, 12), true, "WAKEUP"},
      {"length stops before the trailing bytes", record(wakeup + utf16("XYZ"), 12), true, "WAKEUP"},
      {"a 0 inside the length ends the text", record(utf16("WAKE") + QByteArray(2, '\0') + utf16("UP"), 14), true,
       "WAKE"},
      {"odd last byte is no character", record(wakeup + "X", 13), true, "WAKEUP"},
      {"other text is passed on unchanged", record(utf16(QStringLiteral("wakeup \u00e9")), 16), true,
       QStringLiteral("wakeup \u00e9")},
      {"a length beyond the limit is refused", record(wakeup, 0x7fffffff), false, QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    receiver.texts.clear();
    const bool answered = WhileServing([&] {
      QLocalSocket socket;
      socket.connectToServer(socketName);
      if (!socket.waitForConnected(2000)) return false;
      socket.write(c.bytes);
      socket.waitForBytesWritten(2000);
      while (socket.bytesAvailable() < 4)
        if (!socket.waitForReadyRead(2000)) return false;
      return qFromLittleEndian<qint32>(socket.read(4).constData()) == 2006;
    });
    EXPECT_EQ(answered, c.answered);
    EXPECT_EQ(receiver.texts, c.answered ? QStringList{c.received} : QStringList{});
  }

  // A peer that never finishes its record neither blocks the next hand-over.
  QLocalSocket idle;
  idle.connectToServer(socketName);
  ASSERT_TRUE(idle.waitForConnected(2000));
  idle.write(QByteArray(5, '\0'));
  idle.flush();
  receiver.texts.clear();
  EXPECT_FALSE(StartAnother(folder, 1));
  EXPECT_EQ(receiver.texts, QStringList{QStringLiteral("WAKEUP")});
}

// A lock, block or listener that another user left in the user's own folder is never
// believed: the start runs without the control and says which file is not its own,
// nothing is handed over, and the planted files stay as they are. With none of them
// another user's, the same planted instance is a running one: the start hands over.
TEST_F(ApplicationInstance, FilesOfAnotherUserAreNotTaken) {
  if (const QString why = zelqo_test::PlantedInstance::CannotPlant(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  struct Case {
    QStringList foreign;
    const char *named;  // the file the start names as not its own
  } cases[] = {
      {{}, nullptr},
      {{"lock"}, "instance lock"},
      {{"block"}, "instance block"},
      {{"socket"}, "instance socket"},
      {{"lock", "block", "socket"}, "instance lock"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.foreign.join(',').toStdString());
    zelqo_test::TempDir caseDir;
    const QString caseFolder = QString::fromStdString(caseDir.path());
    const std::uint64_t receiver = 0x1234;
    const QString socket = caseFolder + "/" + AppID + "-1234.sock";
    zelqo_test::PlantedInstance planted(caseFolder, AppID, receiver, socket, c.foreign);
    ASSERT_EQ(planted.Problem().toStdString(), "");
    QFile block(planted.BlockFile());
    ASSERT_TRUE(block.open(QIODevice::ReadOnly));
    const QByteArray blockBytes = block.readAll();

    QString error;
    const bool ran = StartAnother(caseFolder, 1, QStringLiteral("WAKEUP"), 60s, &error);
    const std::string told = planted.Finish().join(", ").toStdString();
    if (!c.named) {
      EXPECT_FALSE(ran) << "the planted instance is a running one";
      EXPECT_EQ(told, "connected, received 26");
      continue;
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(error.contains(QString::fromLatin1(c.named)) && error.contains("belongs to another user"))
        << error.toStdString();
    // The listener is met (its user is asked for on the connected socket), but told nothing.
    EXPECT_EQ(told, c.foreign == QStringList{"socket"} ? "connected" : "");
    for (const QString &file : {planted.LockFile(), planted.BlockFile(), socket}) {
      const QString name = QFileInfo(file).suffix();
      const bool foreign = c.foreign.contains(name == "instance" ? "block" : name == "sock" ? "socket" : "lock");
      EXPECT_EQ(QFileInfo(file).ownerId(), foreign ? zelqo_test::PlantedInstance::ForeignUser : ::geteuid())
          << file.toStdString();
    }
    ASSERT_TRUE(block.seek(0));
    EXPECT_EQ(block.readAll(), blockBytes) << "the planted block was written";
  }
}

// ---------------------------------------------------------------- other processes

// Body of the child process started by the tests below (disabled, so it runs only
// when asked for by name): one start of the program, reported on stdout; with the
// hold variable set, an admitted start then lives until it is killed.
TEST(ApplicationInstanceChild, DISABLED_Start) {
  const char *folder = std::getenv(ChildFolderVariable);
  if (!folder) GTEST_SKIP();
  TSingleTrayApplicationInstance instance(QString::fromLocal8Bit(folder));
  const bool ran = instance.CanRun(AppID, QStringLiteral("WAKEUP"), 1);
  if (ran) instance.SetAppHandle(nullptr);
  std::printf("zyq-instance-ran=%d\n", ran ? 1 : 0);
  std::fflush(stdout);
  if (ran && std::getenv(ChildHoldVariable))
    for (;;) std::this_thread::sleep_for(1s);
}

class ChildStart {
 public:
  ChildStart(const QString &folder, bool hold) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(ChildFolderVariable), folder);
    if (hold) env.insert(QString::fromLatin1(ChildHoldVariable), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=ApplicationInstanceChild.DISABLED_Start")});
  }
  ~ChildStart() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }
  // The child's answer; -1 when it gave none within the time. Serves this thread's
  // events meanwhile, since the child may be handing over to us.
  int Answer() {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      process.waitForReadyRead(5);
      output += process.readAllStandardOutput();
      const int at = output.indexOf("zyq-instance-ran=");
      if (at >= 0 && output.size() > at + 17) return output.at(at + 17) - '0';
      if (process.state() == QProcess::NotRunning && process.bytesAvailable() == 0) return -1;
    }
    return -1;
  }
  QProcess process;
  QByteArray output;
};

TEST_F(ApplicationInstance, SecondProgramHandsOverAndEnds) {
  Receiver receiver;
  TSingleTrayApplicationInstance first(folder);
  ASSERT_TRUE(first.CanRun(AppID, QStringLiteral("WAKEUP"), 1));
  ASSERT_TRUE(first.SetAppHandle(receiver.callback()));

  ChildStart second(folder, /*hold=*/true);
  EXPECT_EQ(second.Answer(), 0);
  EXPECT_TRUE(second.process.waitForFinished(60000));  // it does not wait to be killed
  EXPECT_EQ(second.process.exitCode(), 0);
  EXPECT_EQ(receiver.texts, QStringList{QStringLiteral("WAKEUP")});
}

TEST_F(ApplicationInstance, AKilledInstanceLeavesNothingThatStopsTheNextStart) {
  ChildStart holder(folder, /*hold=*/true);
  ASSERT_EQ(holder.Answer(), 1);
  {
    TSingleTrayApplicationInstance refused(folder);
    EXPECT_FALSE(refused.CanRun(AppID, QStringLiteral("WAKEUP"), 1));
  }
  holder.process.kill();  // SIGKILL: no clean-up of its own
  ASSERT_TRUE(holder.process.waitForFinished(10000));

  ASSERT_EQ(QDir(folder).entryList({AppID + "-*.sock"}, QDir::System).size(), 1);

  TSingleTrayApplicationInstance next(folder);
  EXPECT_TRUE(next.CanRun(AppID, QStringLiteral("WAKEUP"), 1));
  EXPECT_EQ(Block(next), std::make_pair(std::uint64_t(0), 1));
  EXPECT_EQ(QDir(folder).entryList({AppID + "-*.sock"}, QDir::System), QStringList())
      << "the killed instance's socket is left behind";
}

}  // namespace
