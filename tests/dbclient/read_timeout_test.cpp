// The idle read limit ("ReadTimeout") on the PostgreSQL and MariaDB test servers: a
// statement that keeps the server silent for longer ends with the silent-server error
// and the connection works again for the next command; rows that keep coming slowly are
// all read; without the limit a silent statement is waited for.
#include <gtest/gtest.h>

#include <string>

#include "dbclient/dbc.connection.h"
#include "support/test_engines.h"

namespace {

using zelqo_test::LiveConnectionTest;

struct SilenceCase {
  const char *name;
  const char *server;
  bool maria;
  const char *silent_sql;   // keeps the server silent for about 6 s
  const char *trickle_sql;  // four large rows, one a second
};

const SilenceCase kCases[] = {
    {"PostgreSQL", "PostgreSQL", false, "select pg_sleep(6)",
     "select g, repeat('x', 100000), pg_sleep(1)::text from generate_series(1, 4) g"},
    {"MariaDB", "MariaDB", true, "select sleep(6)", "select seq, repeat('x', 100000), sleep(1) from seq_1_to_4"},
};

class ReadTimeoutTest : public LiveConnectionTest, public ::testing::WithParamInterface<SilenceCase> {
 protected:
  void OpenWithLimit(const char *aSeconds) {
    dbc::Params p = GetParam().maria ? zelqo_test::MariaParams() : zelqo_test::PostgresParams();
    if (aSeconds) p.set("ReadTimeout", aSeconds);
    Open(GetParam().server, p);
  }

  // The error of a text that should time out; fails the test when it ran to its end.
  dbc::Error SilentError(const std::string &aSql) {
    try {
      Select(aSql);
    } catch (const dbc::Error &e) {
      return e;
    }
    ADD_FAILURE() << "the silent statement ended without an error: " << aSql;
    return dbc::Error::make(0, "");
  }
};

TEST_P(ReadTimeoutTest, SilentServerEndsWithClearErrorAndTheNextCommandReconnects) {
  OpenWithLimit("2");
  if (!conn_ || !conn_->connected()) return;
  const dbc::Error e = SilentError(GetParam().silent_sql);
  EXPECT_EQ(e.error_code(), dbc::kErrorServerSilent) << e.message();
  EXPECT_EQ(e.kind(), dbc::ErrorKind::ServerGone);
  EXPECT_NE(e.message().find("sent nothing for 2 s"), std::string::npos) << e.message();
  EXPECT_NE(e.message().find(std::to_string(params_.int_value("Port"))), std::string::npos) << e.message();
  // The timed-out session is given up; the next command opens a fresh one.
  EXPECT_EQ(Select("select 41 + 1").as_string(0, 0), "42");
}

TEST_P(ReadTimeoutTest, SilentStatementWithBoundParametersTimesOutToo) {
  OpenWithLimit("2");
  if (!conn_ || !conn_->connected()) return;
  dbc::Query q(*conn_);
  q.set_sql(GetParam().maria ? "select sleep(:s)" : "select pg_sleep(cast(:s as int))");
  q.param_by_name("s").set("6");
  try {
    q.open();
    ADD_FAILURE() << "the silent statement ended without an error";
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.error_code(), dbc::kErrorServerSilent) << e.message();
  }
  EXPECT_EQ(Select("select 7").as_string(0, 0), "7");
}

TEST_P(ReadTimeoutTest, SlowServerThatKeepsSendingIsWaitedFor) {
  OpenWithLimit("2");
  if (!conn_ || !conn_->connected()) return;
  const dbc::Dataset rows = Select(GetParam().trickle_sql);
  ASSERT_EQ(rows.row_count(), 4);
  EXPECT_EQ(rows.as_string(3, 0), "4");
  EXPECT_EQ(rows.as_string(3, 1).size(), 100000u);
}

TEST_P(ReadTimeoutTest, WithoutTheLimitASilentStatementIsWaitedFor) {
  OpenWithLimit(nullptr);
  if (!conn_ || !conn_->connected()) return;
  const std::string sql = GetParam().maria ? "select sleep(3), 5" : "select pg_sleep(3)::text, 5";
  EXPECT_EQ(Select(sql).as_string(0, 1), "5");
}

INSTANTIATE_TEST_SUITE_P(Engines, ReadTimeoutTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SilenceCase> &aInfo) { return aInfo.param.name; });

}  // namespace
