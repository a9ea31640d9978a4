#pragma once
// The real program in a home of its own on the X display: a copy of it in a folder with
// fresh home, data, runtime and Firebird lock folders, so a start is a first start and
// touches nothing of the developer's; and what a test waits for from it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <filesystem>
#include <memory>

#include <grp.h>
#include <unistd.h>

#include "display/x_windows.h"
#include "support/test_servers.h"
#include "workspace/workspace_test_support.h"

#ifdef ZELQO_EXPLORER_PROGRAM
namespace display_test {

const QString MainTitle = QStringLiteral("zyq Zelqo Explorer");
// Long enough for a sanitizer build's first start to make the sample database.
constexpr int StartLimitMs = 90000;

class ProgramHome {
 public:
  ProgramHome() {
    QDir root(Path());
    for (const char *folder : {"run", "fb"}) {
      root.mkdir(QString::fromLatin1(folder));
      QFile::setPermissions(root.filePath(QString::fromLatin1(folder)),
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QFile::copy(QStringLiteral(ZELQO_EXPLORER_PROGRAM), Program());
  }
  QString Path() const { return QString::fromStdString(dir_.path()); }
  QString Program() const { return Path() + QStringLiteral("/zelqo-explorer"); }
  QString ConnectionList() const { return Program() + QStringLiteral(".cnn.cfg"); }
  QString DesktopFolder() const { return Path() + QStringLiteral("/data/zyq/Zelqo"); }

  // From now on the program runs as aUser (root may start it so), in a home that becomes
  // that user's with all it holds: files the test then gives back to root stand for
  // those another user left there.
  void RunAs(uid_t aUser) {
    user_ = aUser;
    const std::filesystem::path root(dir_.path());
    [[maybe_unused]] int ignored = ::lchown(root.c_str(), aUser, aUser);
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root))
      ignored = ::lchown(entry.path().c_str(), aUser, aUser);
  }

  // A run of the program; its error output is kept for the sanitizers' reports.
  std::unique_ptr<QProcess> Start() const {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), Path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), Path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path() + QStringLiteral("/run"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), Path() + QStringLiteral("/fb"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
#if defined(__SANITIZE_THREAD__)
    // The thread checker ignores what the embedded Firebird engine does inside itself
    // and stops the process when the engine is unloaded, which Firebird does when its
    // last attachment ends: loaded from the start, the engine stays for the whole run.
    env.insert(QStringLiteral("LD_PRELOAD"),
               QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/plugins/libEngine12.so"));
#endif
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardOutputFile(QProcess::nullDevice());
    if (user_ != uid_t(-1))
      process->setChildProcessModifier([user = user_] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(126);
      });
    process->start(Program(), {});
    process->waitForStarted(10000);
    return process;
  }

 private:
  zelqo_test::TempDir dir_;
  uid_t user_ = uid_t(-1);
};

// The first window of the process whose title starts with aTitle, once it is there (id
// 0 when it does not come in time).
inline xwin::TopLevel WaitForWindow(const QProcess &aProcess, const QString &aTitle, int aLimitMs = StartLimitMs) {
  xwin::TopLevel window;
  workspace_test::PumpUntil([&] { return (window = xwin::WindowOf(aProcess.processId(), aTitle)).id != 0; },
                            aLimitMs);
  return window;
}

inline bool Ends(QProcess &aProcess, int aLimitMs = 30000) {
  if (aProcess.state() == QProcess::NotRunning) return true;
  return aProcess.waitForFinished(aLimitMs);
}

// What the process wrote to its error output that a sanitizer reports.
inline QString SanitizerReport(QProcess &aProcess) {
  const QString errors = QString::fromLocal8Bit(aProcess.readAllStandardError());
  return errors.contains(QStringLiteral("Sanitizer")) || errors.contains(QStringLiteral("runtime error:"))
             ? errors
             : QString();
}

// The process ends within aLimitMs, by itself and with status 0, and no sanitizer spoke.
inline void ExpectCleanEnd(QProcess &aProcess, const char *aWhat, int aLimitMs = 30000) {
  ASSERT_TRUE(Ends(aProcess, aLimitMs)) << aWhat << ": the program runs on";
  EXPECT_EQ(aProcess.exitStatus(), QProcess::NormalExit) << aWhat;
  EXPECT_EQ(aProcess.exitCode(), 0) << aWhat;
  EXPECT_EQ(SanitizerReport(aProcess).toStdString(), "") << aWhat;
}

}  // namespace display_test
#endif
