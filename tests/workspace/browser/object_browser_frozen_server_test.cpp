// A frozen PostgreSQL server behind the object browser: the backend process of the
// tree's own connection is stopped (SIGSTOP, always resumed), a level is opened, and
// the read must end with a clear error instead of holding the window until the server
// wakes up; opening the level again after the server is back connects afresh.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTreeWidget>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <signal.h>
#include <sys/types.h>

#include "connection/rdbms.connection.fireDac.h"
#include "connection/rdbms.connection.parameters.h"
#include "database/metadata/metadata_fixture.h"
#include "workspace/browser/object_browser_fake.h"

using namespace obtest;

namespace {

// Stops a process until Resume() or destruction. A watchdog resumes it after
// kWatchdog whatever the test does, so a read that waits for the server cannot hang
// the test; ResumedByWatchdog() then says the read was not given up in time.
class StoppedProcess {
 public:
  static constexpr std::chrono::seconds kWatchdog{30};

  explicit StoppedProcess(pid_t aPid) : fPid(aPid) {
    if (::kill(fPid, SIGSTOP) != 0) {
      fError = std::strerror(errno);
      return;
    }
    fStopped = true;
    fWatchdog = std::thread([this] {
      std::unique_lock<std::mutex> lock(fMutex);
      if (!fWake.wait_for(lock, kWatchdog, [this] { return fResumed; })) {
        fByWatchdog = true;
        ::kill(fPid, SIGCONT);
        fResumed = true;
      }
    });
  }
  ~StoppedProcess() { Resume(); }

  bool Stopped() const { return fStopped; }
  const std::string &Error() const { return fError; }
  bool ResumedByWatchdog() const { return fByWatchdog; }

  void Resume() {
    if (!fStopped) return;
    {
      std::lock_guard<std::mutex> lock(fMutex);
      if (!fResumed) ::kill(fPid, SIGCONT);
      fResumed = true;
    }
    fWake.notify_all();
    if (fWatchdog.joinable()) fWatchdog.join();
  }

 private:
  pid_t fPid;
  bool fStopped = false;
  std::string fError;
  std::mutex fMutex;
  std::condition_variable fWake;
  bool fResumed = false;
  std::atomic<bool> fByWatchdog{false};
  std::thread fWatchdog;
};

bool HasObject(const QTreeWidgetItem *aNode, const QString &aObjectName) {
  return ChildByObject(aNode, aObjectName) != nullptr;
}

// The server process that serves the tree's connection of a database node.
pid_t BackendPid(TObjectBrowserTreeNode *aDatabase) {
  auto *native = dynamic_cast<TrdbmsConnectionFireDac *>(aDatabase->Data()->Connection());
  if (!native || !native->GetConnection()) return 0;
  dbc::Query query(*native->GetConnection());
  query.set_sql("select pg_backend_pid()");
  query.open();
  return static_cast<pid_t>(std::stol(query.dataset().as_string(0, 0)));
}

TEST(ObjectBrowserFrozenServer, OpeningALevelOfAFrozenServerEndsWithAClearErrorAndRetries) {
  ZELQO_METADATA_FIXTURE(f, "PG");
  DialogRecorder dialogs;
  zelqo_test::TempDir dir;
  ConnectionParams.ServerList().clear();
  TframeObjectBrowser frame(nullptr, QString::fromStdString(dir.file("absent.cnn.cfg")));
  f->database.MetaSchemaList = {f->schemaA};
  TObjectBrowserTreeNode *server = frame.RowSet().AddServer(std::make_unique<TrdbmsConnection>(f->server, nullptr));
  TObjectBrowserTreeNode *db = frame.RowSet().AddDatabase(server, CreateConnection(f->server, &f->database));
  QTreeWidgetItem *schema = Open(ChildByObject(Open(db), f->schemaA));
  ASSERT_NE(schema, nullptr) << dialogs.Texts.join(u'\n').toStdString();
  QTreeWidgetItem *tables = Child(schema, QStringLiteral("Tables"));
  ASSERT_NE(tables, nullptr);

  const pid_t backend = BackendPid(db);
  ASSERT_GT(backend, 0);
  {
    StoppedProcess frozen(backend);
    if (!frozen.Stopped()) GTEST_SKIP() << "the server process cannot be stopped here: " << frozen.Error();
    QElapsedTimer clock;
    clock.start();
    Open(tables);
    const qint64 waited = clock.elapsed();
    EXPECT_FALSE(frozen.ResumedByWatchdog()) << "the read waited " << waited << " ms, until the server was resumed";
    ASSERT_EQ(dialogs.Texts.size(), 1) << dialogs.Texts.join(u'\n').toStdString();
    EXPECT_TRUE(dialogs.Texts[0].contains(QStringLiteral("sent nothing for 5 s"))) << dialogs.Texts[0].toStdString();
    EXPECT_TRUE(dialogs.Texts[0].contains(f->server.Address)) << "names the server";
    // The session is given up: the database shows as closed and the folder can be
    // opened again.
    EXPECT_FALSE(db->Data()->Connection()->Connected());
    EXPECT_FALSE(tables->isExpanded());
    EXPECT_GT(tables->childCount(), 0) << "keeps its expand button";
  }

  // The server is back: opening the folder again connects afresh and reads it.
  dialogs.Texts.clear();
  Open(tables);
  EXPECT_TRUE(dialogs.Texts.isEmpty()) << dialogs.Texts.join(u'\n').toStdString();
  EXPECT_TRUE(db->Data()->Connection()->Connected());
  EXPECT_TRUE(HasObject(tables, f->customers));
  ConnectionParams.ServerList().clear();
}

}  // namespace
