#pragma once
// Runs one transfer request on an engine of the test's own, as a transfer worker would;
// and a fixture for transfers on each test engine in turn.
#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "support/test_targets.h"
#include "transporter/SQL.Tasks.DataTransporter.h"

namespace transfer_test {

// Where an engine posts its progress, as a worker's notification thread would receive it.
class ProgressQueue {
 public:
  ProgressQueue() : fQueue(std::make_shared<msg::MessageQueue>()), fThread(msg::register_thread(fQueue)) {}
  ~ProgressQueue() { msg::unregister_thread(fThread); }
  msg::ThreadId id() const { return fThread; }
  // The payloads posted since the last call, in order.
  std::vector<std::unique_ptr<TSQLTaskDataTransporterDataExchange>> Take() {
    std::vector<std::unique_ptr<TSQLTaskDataTransporterDataExchange>> out;
    msg::Message m;
    while (fQueue->pop(m)) out.push_back(m.take<TSQLTaskDataTransporterDataExchange>());
    return out;
  }

 private:
  std::shared_ptr<msg::MessageQueue> fQueue;
  msg::ThreadId fThread;
};

inline std::unique_ptr<TSQLTaskDataTransporterResponse> RunTransfer(
    std::unique_ptr<TSQLTaskDataTransporterParameters> aSource, std::unique_ptr<TSQLTaskDataTransporterParameters> aTarget,
    std::uint32_t aNotificationThread = 0, bool aAbort = false) {
  auto response = std::make_unique<TSQLTaskDataTransporterResponse>();
  response->Request = std::make_unique<TSQLTaskDataTransporterRequest>();
  response->Request->Source = std::move(aSource);
  response->Request->Target = std::move(aTarget);
  response->Request->NotificationThreadID = aNotificationThread;
  TSQLTaskDataTransporter engine;
  if (aAbort) engine.AbortFlag()->abort();
  engine.Execute(*response->Request, *response);
  return response;
}

// A test on the engine of its parameter, with an open connection to the test's database
// and the sides of a request that reach the same database.
class EngineTransferTest : public zelqo_test::LiveConnectionTest,
                           public ::testing::WithParamInterface<zelqo_test::EngineCase> {
 protected:
  using TT = TSQLTaskDataTransporterType;
  using TF = TSQLTaskDataTransporterFormat;

  // Firebird opens a new database file of this name in the test's folder.
  void OpenEngine(const char *aFirebirdFile) {
    if (GetParam().engine == zelqo_test::Engine::FB) fbFile_ = dir_.file(aFirebirdFile);
    Open(GetParam().name, zelqo_test::EngineParams(GetParam().engine, fbFile_));
  }

  // Drops tables (or views: aKind "view") that may not be there; Firebird knows no
  // "if exists".
  void DropQuietly(std::initializer_list<std::string> aNames, const char *aKind = "table") {
    for (const std::string &name : aNames) {
      try {
        Run(std::string("drop ") + aKind + " " + name);
      } catch (const dbc::Error &) {
      }
    }
  }

  // The table's name as the catalog spells it (Firebird keeps unquoted names upper-case).
  QString CatalogName(const std::string &aTable) const {
    const QString n = QString::fromStdString(aTable);
    return GetParam().engine == zelqo_test::Engine::FB ? n.toUpper() : n;
  }

  std::unique_ptr<TSQLTaskDataTransporterParameters> Side(TT aKind, TF aFormat) {
    auto p = std::make_unique<TSQLTaskDataTransporterParameters>();
    p->TransporterType = aKind;
    p->Format = aFormat;
    if (aKind == TT::ttConnection || aKind == TT::ttRawSQL)
      zelqo_test::FillTestTarget(GetParam().name, *p->Server, *p->Database, fbFile_);
    return p;
  }
  // The rows of a query of the test's database.
  std::unique_ptr<TSQLTaskDataTransporterParameters> QuerySide(const std::string &aSelect) {
    auto p = Side(TT::ttRawSQL, TF::tfConnectionQuery);
    p->SQL = QString::fromStdString(aSelect);
    return p;
  }
  // A table (or view) of the test's database.
  std::unique_ptr<TSQLTaskDataTransporterParameters> TableSide(const std::string &aTable) {
    auto p = Side(TT::ttConnection, TF::tfConnectionTable);
    p->Tablename = CatalogName(aTable);
    return p;
  }
  std::unique_ptr<TSQLTaskDataTransporterParameters> FileSide(TF aFormat, const QString &aFile) {
    auto p = Side(TT::ttFile, aFormat);
    p->Filename = aFile;
    return p;
  }

  zelqo_test::TempDir dir_;
  std::string fbFile_;
};

}  // namespace transfer_test
