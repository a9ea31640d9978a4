#pragma once
// Widget tests that run on each engine through a real SQL manager: the test target's
// server and database, the manager started on a window of the test's own and stopped
// (and waited for) at the end, and statements run on a connection of the test's own.
#include <QString>
#include <QThread>
#include <gtest/gtest.h>

#include <exception>
#include <initializer_list>
#include <string>

#include "dbclient/dbc.connection.h"
#include "messaging/msg.h"
#include "support/test_engines.h"
#include "support/test_servers.h"
#include "support/test_targets.h"
#include "threads/threads.h"
#include "worker/rdbms.SQL.manager.h"

namespace workspace_test {

class EngineWorkerTest : public ::testing::TestWithParam<zelqo_test::EngineCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(SQLManager, 0u) << "another SQL manager is running";
    if (GetParam().engine == zelqo_test::Engine::FB) fbFile_ = dir_.file("engine.fdb");
    zelqo_test::FillTestTarget(GetParam().name, server_, db_, fbFile_);
    StartSQLManager(main_.handle());
  }

  // Windows that hold workers go first (EndWindows), so the manager has nothing left
  // to serve when it is asked to end.
  void TearDown() override {
    EndWindows();
    const msg::ThreadId manager = SQLManager;
    StopSQLManager();
    for (int i = 0; i < 5000 && TzyqThread::IsAlive(manager); ++i) QThread::msleep(2);
    EXPECT_FALSE(TzyqThread::IsAlive(manager)) << "the SQL manager did not end";
    SQLManager = 0;
  }
  virtual void EndWindows() {}

  dbc::Params Params() const { return zelqo_test::EngineParams(GetParam().engine, fbFile_); }

  // Runs statements on a connection of the test's own, closed before the windows under
  // test connect (the embedded engine's file is then free). A failing "drop" is taken
  // as nothing to drop.
  bool Exec(std::initializer_list<QString> aStatements, std::string &aError) {
    try {
      dbc::Connection connection(Params());
      connection.open();
      for (const QString &sql : aStatements) {
        dbc::Query query(connection);
        query.set_sql(sql.toStdString());
        try {
          query.execute();
        } catch (const std::exception &) {
          if (!sql.startsWith(QStringLiteral("drop"))) throw;
        }
      }
      return true;
    } catch (const std::exception &e) {
      aError = e.what();
      return false;
    }
  }

  zelqo_test::TempDir dir_;
  std::string fbFile_;
  TrdbmsConnectionParams_Server server_;
  TrdbmsConnectionParams_Database db_;
  msg::QueueWindow main_;
};

}  // namespace workspace_test
