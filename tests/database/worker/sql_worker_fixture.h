/*
 * A test fixture that starts a worker thread under a fake manager, connects it to the engine named
 * by the test parameter, and sends every request through Call with a queue window as the reply
 * address. Tests then use Query, Run, Script and One on that live connection, and TearDown ends
 * the worker. Firebird works on a database file in the fixture's own temporary directory and uses
 * no password; a failure to reach a server engine goes through the unreachable-server macro.
 * Object names carry the process id, so parallel runs do not collide.
 */
#pragma once
// A worker connected to one of the real engines, driven through the message
// protocol with a queue receiver as its window.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "database/worker/sql_worker_support.h"
#include "support/test_servers.h"
#include "support/test_targets.h"
#include "worker/rdbms.SQL.IPC.Classes.h"
#include "worker/rdbms.SQL.manager.h"

namespace sqlworker_test {

using namespace std::chrono_literals;
using namespace sqlmsg;

using zelqo_test::Engine;
using zelqo_test::EngineCase;

// A name of this process's own, so parallel test runs do not meet.
inline QString Unique(const char *stem) {
  // Unique("bm_src") in process 4242 gives "bm_src_4242"; the stem is read as Latin-1.
  return QStringLiteral("%1_%2").arg(QLatin1String(stem)).arg(QCoreApplication::applicationPid());
}

class Worker : public ::testing::TestWithParam<EngineCase> {
 protected:
  void SetUp() override {
    // The worker is created with the fake manager's id, and awaitStarted must report this same
    // thread id before anything is sent to it.
    worker_ = TzyqThread::Create<TrdbmsSQLWorker>(manager_.id());
    ASSERT_EQ(manager_.awaitStarted(), worker_);
    // fbFile_ must be set before Connect, because ConnectRequest passes it to FillTestTarget.
    if (GetParam().engine == Engine::FB) fbFile_ = dir_.file("worker.fdb");
    auto answer = Connect(GetParam().engine == Engine::FB ? QString() : QString::fromStdString(Config().password));
    ASSERT_TRUE(answer);
    // A Firebird failure always fails the test. For the server engines, the outcome is left to the
    // unreachable-server macro, given the engine's name and the error.
    if (!answer->Success) {
      if (GetParam().engine == Engine::FB) FAIL() << answer->ErrorMessage.toStdString();
      ZELQO_SERVER_UNREACHABLE(GetParam().name, answer->ErrorMessage.toStdString());
    }
    token_ = answer->AbortToken;
  }

  // Derived fixtures call this last, after their own cleanup queries, since those still need the
  // live worker.
  void TearDown() override { EXPECT_TRUE(manager_.endWorker(worker_)); }

  zelqo_test::ServerConfig Config() const {
    // Any engine other than PostgreSQL gets the MariaDB config, Firebird included. Firebird only
    // reads it where a caller asks, never for its password.
    return GetParam().engine == Engine::PG ? zelqo_test::PostgresServer() : zelqo_test::MariaServer();
  }

  std::unique_ptr<TrdbmsSQLIPCConnection> ConnectRequest(const QString &password) const {
    auto request = std::make_unique<TrdbmsSQLIPCConnection>();
    TrdbmsConnectionParams_Database &db = *request->Database;
    zelqo_test::FillTestTarget(GetParam().name, *request->Server, db, fbFile_);
    if (GetParam().engine != Engine::FB) {
      db.Password = password;
      // The default schema is public on PostgreSQL and the database's name elsewhere; with
      // withDefaultSchema_ false, MetaDefSchema is not set at all.
      if (withDefaultSchema_) db.MetaDefSchema = GetParam().engine == Engine::PG ? QStringLiteral("public") : db.Name;
    }
    return request;
  }

  std::unique_ptr<TrdbmsSQLIPCConnection> Connect(const QString &password) {
    return Call(window_, worker_, WM_SQLIPC_CONNECTION, ConnectRequest(password));
  }

  std::unique_ptr<TrdbmsSQLIPCQueryExecution> Query(const QString &sql,
                                                    TrdbmsQueryExecutionMode mode = TrdbmsQueryExecutionMode::qemQuery) {
    auto request = std::make_unique<TrdbmsSQLIPCQueryExecution>();
    request->Execution->Mode = mode;
    request->Execution->SQL = sql;
    return Call(window_, worker_, WM_SQLIPC_QUERY_EXECUTION, std::move(request));
  }

  // A statement of the test's setup, which must succeed.
  void Run(const QString &sql) {
    auto answer = Query(sql);
    // A fatal assert returns only from Run itself, so a caller that must stop on a failed setup
    // has to check HasFatalFailure.
    ASSERT_TRUE(answer && answer->Success) << sql.toStdString() << ": "
                                           << (answer ? answer->ErrorMessage.toStdString() : "");
  }

  std::unique_ptr<TrdbmsSQLIPCScriptExecution> Script(const QStringList &lines) {
    auto request = std::make_unique<TrdbmsSQLIPCScriptExecution>();
    request->Script = lines;
    return Call(window_, worker_, WM_SQLIPC_SCRIPT_EXECUTION, std::move(request));
  }

  QString One(const QString &expr) const {
    // fromDual is appended right after the alias v, so any non-empty text it holds needs its own
    // leading space.
    return QStringLiteral("select %1 as v%2").arg(expr, QLatin1String(GetParam().fromDual));
  }

  bool withDefaultSchema_ = true;  // false: the connection names no default schema, as a new one
  zelqo_test::TempDir dir_;
  std::string fbFile_;
  FakeManager manager_;
  msg::ThreadId worker_ = 0;
  msg::QueueWindow window_;
  std::shared_ptr<dbc::CancelToken> token_;
};

}  // namespace sqlworker_test
