// The ODBC session behind the SQL Server driver, run through PostgreSQL's ODBC driver
// against the PostgreSQL test server (no SQL Server exists here). This checks the
// engine-neutral ODBC work: result sets and command results, values fetched in parts,
// NULL against empty, diagnostics into error records, and cancel.
#include <gtest/gtest.h>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.driver.odbc.h"
#include "support/test_servers.h"

#include <chrono>
#include <thread>

namespace {

// psqlODBC takes braces as part of a value, so the test's own (plain, known) values go
// unbraced here; the braced SQL Server string has its own tests.
std::string PgOdbcString(const dbc::Params &p) {
  return "DRIVER={PostgreSQL ANSI};SERVER=" + p.value("Server") + ";PORT=" + p.value("Port") +
         ";DATABASE=" + p.value("Database") + ";UID=" + p.value("User_Name") + ";PWD=" + p.value("Password");
}

class OdbcSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const zelqo_test::ServerConfig c = zelqo_test::PostgresServer();
    params_.set("Server", c.host);
    params_.set("Port", std::to_string(c.port));
    params_.set("Database", c.database);
    params_.set("User_Name", c.user);
    params_.set("Password", c.password);
    context_.cancel = token_;
    context_.notices = [this](const std::string &t) { notices_.push_back(t); };
    try {
      session_ = dbc::make_odbc_driver_with(PgOdbcString)->connect(params_, context_);
    } catch (const dbc::Error &e) {
      ZELQO_SERVER_UNREACHABLE("PostgreSQL (through ODBC)", e.message());
    }
  }

  // Every result of one text: datasets for row sets, -2 - n for a command of n rows.
  struct Result {
    bool rows = false;
    std::int64_t affected = -1;
    dbc::Dataset data;
  };
  std::vector<Result> RunAll(const std::string &sql) {
    std::vector<Result> out;
    session_->execute(sql, {});
    dbc::ResultHeader h;
    while (session_->next_result(h)) {
      Result r;
      r.rows = h.has_rows;
      r.affected = h.rows_affected;
      if (h.has_rows) {
        r.data = dbc::Dataset(h.fields);
        session_->fetch_all(r.data, *token_);
      }
      out.push_back(std::move(r));
      h = dbc::ResultHeader();
    }
    return out;
  }

  dbc::Params params_;
  std::shared_ptr<dbc::CancelToken> token_ = std::make_shared<dbc::CancelToken>();
  dbc::SessionContext context_;
  std::vector<std::string> notices_;
  std::unique_ptr<dbc::Session> session_;
};

TEST_F(OdbcSession, RowSetsCommandResultsAndLongValues) {
  RunAll("create temporary table zq_odbc (id int, name text)");
  auto results = RunAll(
      "insert into zq_odbc values (1, 'a'), (2, ''), (3, null); "
      "select id, name, repeat('x', 20000) as long_text, cast(12345678901234567890.125 as numeric(30,3)) as n, "
      "date '2024-02-29' as d from zq_odbc order by id");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(results[0].rows);
  EXPECT_EQ(results[0].affected, 3);
  ASSERT_TRUE(results[1].rows);
  const dbc::Dataset &ds = results[1].data;
  ASSERT_EQ(ds.row_count(), 3);
  EXPECT_EQ(ds.field(0).data_type, dbc::FieldType::ftInteger);
  EXPECT_EQ(ds.field(3).data_type, dbc::FieldType::ftFMTBcd);
  EXPECT_EQ(ds.field(4).data_type, dbc::FieldType::ftDate);
  EXPECT_EQ(ds.as_int64(0, 0), 1);
  EXPECT_EQ(ds.as_string(0, 1), "a");
  EXPECT_FALSE(ds.is_null(1, 1));
  EXPECT_EQ(ds.as_string(1, 1), "");
  EXPECT_TRUE(ds.is_null(2, 1));
  EXPECT_EQ(ds.as_string(0, 2), std::string(20000, 'x'));
  EXPECT_EQ(ds.as_string(0, 3), "12345678901234567890.125");
  EXPECT_EQ(ds.as_string(0, 4), "2024-02-29");

  auto none = RunAll("delete from zq_odbc where id > 100");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].affected, 0);
}

TEST_F(OdbcSession, DiagnosticsBecomeErrorRecords) {
  try {
    RunAll("select * from zq_odbc_no_such_table");
    FAIL() << "no error";
  } catch (const dbc::MssqlError &e) {
    ASSERT_FALSE(e.records().empty());
    EXPECT_EQ(e.records().front().sqlstate, "42P01");
    EXPECT_EQ(e.kind(), dbc::ErrorKind::ObjectNotExists);
    EXPECT_NE(e.message().find("zq_odbc_no_such_table"), std::string::npos) << e.message();
  }
  // The session takes the next text.
  auto again = RunAll("select 7");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].data.as_int64(0, 0), 7);
}

TEST_F(OdbcSession, InformationalMessagesReachTheNoticeHandler) {
  RunAll("do $$ begin raise notice 'odbc says hello'; end $$");
  bool found = false;
  for (const auto &n : notices_) found = found || n.find("odbc says hello") != std::string::npos;
  EXPECT_TRUE(found) << ::testing::PrintToString(notices_);
}

TEST_F(OdbcSession, CancelStopsTheRunningStatement) {
  std::thread aborter([token = token_] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    token->abort();
  });
  const auto start = std::chrono::steady_clock::now();
  try {
    RunAll("select pg_sleep(30)");
    ADD_FAILURE() << "not cancelled";
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.kind(), dbc::ErrorKind::CommandAborted) << e.message();
  }
  aborter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  token_->clear();
  auto again = RunAll("select 8");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].data.as_int64(0, 0), 8);
}

}  // namespace
