// PostgreSQL behaviours beyond the shared contract: time zones, binary parameters,
// error details only PostgreSQL gives, and reopening after the server dropped us.
#include <gtest/gtest.h>

#include <algorithm>

#include "dbclient/dbc.connection.h"
#include "support/test_engines.h"
#include "support/test_servers.h"

namespace {

class PgDriver : public zelqo_test::LiveConnectionTest {
 protected:
  void SetUp() override { Open("PostgreSQL", zelqo_test::PostgresParams()); }
};

TEST_F(PgDriver, TimestampWithTimeZoneKeepsTheSessionOffset) {
  Run("set time zone 'Asia/Kolkata'");
  const dbc::Dataset ds = Select("select timestamptz '2024-07-28 12:00:00+00' as v");
  EXPECT_EQ(ds.field(0).data_type, dbc::FieldType::ftTimeStampOffset);
  EXPECT_EQ(ds.as_string(0, 0), "2024-07-28 17:30:00+05:30");
  EXPECT_EQ(ds.offset_seconds(0, 0), 5 * 3600 + 1800);
}

TEST_F(PgDriver, ExactAndBinaryParametersRoundTrip) {
  Run("create temporary table zq_pg_params(n numeric(40,22), b bytea, t text)");
  dbc::Query ins(*conn_);
  ins.set_sql("insert into zq_pg_params values (:n, :b, :t)");
  ins.param_by_name("n").set("123456789012345678.0000000000000000000001");
  ins.param_by_name("b").set(std::string("\x00\x01\xff'\\", 5));
  ins.param_by_name("b").data_type = dbc::FieldType::ftBlob;
  ins.param_by_name("t").set("$1 ; select 1");
  ins.execute();
  const dbc::Dataset ds = Select("select n, b, t from zq_pg_params");
  EXPECT_EQ(ds.as_string(0, 0), "123456789012345678.0000000000000000000001");
  EXPECT_EQ(ds.as_text(0, 1), std::string_view("\x00\x01\xff'\\", 5));
  EXPECT_EQ(ds.as_string(0, 2), "$1 ; select 1");
}

TEST_F(PgDriver, CommandResultsOfABatchAddUp) {
  Run("create temporary table zq_pg_cnt(id int)");
  dbc::Query q(*conn_);
  q.set_sql("insert into zq_pg_cnt values (1),(2); insert into zq_pg_cnt values (3); create temporary table zq_x(i int)");
  q.execute();
  EXPECT_EQ(q.rows_affected(), 3);
  // A failing statement in the middle: the rows before it are committed or not as the
  // server decides (one implicit transaction), and the error is the failing statement's.
  q.set_sql("select 1 as a; select 1/0 as b; select 3 as c");
  ASSERT_TRUE(q.open_or_execute());
  EXPECT_THROW(q.next_result_set(), dbc::Error);
  EXPECT_FALSE(q.next_result_set());
}

TEST_F(PgDriver, ErrorsNameTheConstraintAndThePosition) {
  Run("create temporary table zq_pg_parent(id int primary key)");
  Run("create temporary table zq_pg_child(pid int constraint zq_pg_child_fk references zq_pg_parent(id))");
  try {
    Run("insert into zq_pg_child values (42)");
    FAIL();
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.kind(), dbc::ErrorKind::ForeignKeyViolated);
    EXPECT_EQ(e.object_name(), "zq_pg_child_fk");
    EXPECT_EQ(e.sqlstate(), "23503");
    EXPECT_NE(e.message().find("DETAIL:"), std::string::npos) << e.message();
  }
  try {
    Select("select 1 fromm zq_pg_parent");
    FAIL();
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.sqlstate(), "42601");
    EXPECT_EQ(e.records().front().offset, 16);  // "fromm" is taken as an alias; the table name is the error
  }
}

TEST_F(PgDriver, ReopensOnTheNextCommandAfterTheServerDroppedTheSession) {
  try {
    Run("select pg_terminate_backend(pg_backend_pid())");
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.kind(), dbc::ErrorKind::ServerGone) << e.message();
  }
  const dbc::Dataset ds = Select("select 8 as v");
  EXPECT_EQ(ds.as_string(0, 0), "8");
}

TEST_F(PgDriver, AnUnreadResultIsDroppedWhenTheNextTextRuns) {
  dbc::Query first(*conn_);
  first.set_sql("select 1 as a; select 2 as b");
  ASSERT_TRUE(first.open_or_execute());
  dbc::Query second(*conn_);
  second.set_sql("select 3 as c");
  second.open();
  EXPECT_EQ(second.dataset().as_string(0, 0), "3");
  // The first text's second row set was dropped for the second text.
  EXPECT_FALSE(first.next_result_set());
}

}  // namespace

namespace {

TEST_F(PgDriver, SchemasOfAnotherDatabaseOfTheServer) {
  const std::string other = zelqo_test::PostgresServer().database + "2";
  const auto catalogs = conn_->catalog_names();
  if (std::find(catalogs.begin(), catalogs.end(), other) == catalogs.end()) {
    GTEST_SKIP() << "the test server has no second database " << other;
  }
  const auto schemas = conn_->schema_names(other);
  EXPECT_NE(std::find(schemas.begin(), schemas.end(), "public"), schemas.end()) << ::testing::PrintToString(schemas);
  EXPECT_EQ(std::find(schemas.begin(), schemas.end(), "pg_toast"), schemas.end());
  try {
    conn_->schema_names("zq_no_such_database");
    FAIL();
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.kind(), dbc::ErrorKind::ObjectNotExists) << e.message();
  }
  // The connection itself still stands where it was.
  EXPECT_EQ(conn_->current_schema(), "public");
}

}  // namespace

namespace {

TEST_F(PgDriver, CopyThroughTheClientIsRefusedAndTheSessionGoesOn) {
  Run("create temporary table zq_pg_copy(i int)");
  for (const char *sql : {"copy (select 1) to stdout", "copy zq_pg_copy from stdin"}) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(Run(sql), dbc::Error);
    EXPECT_EQ(Select("select count(*) as n from zq_pg_copy").as_string(0, 0), "0");
  }
}

// Rows loaded in bulk: the data arrives as sent, a refused line is named, and a load
// given up half-way (an abort) leaves the session ready for the next command.
TEST_F(PgDriver, BulkLoadCarriesItsRowsNamesARefusedLineAndCanBeGivenUp) {
  Run("create temporary table zq_pg_load(i int, t text)");
  dbc::Session &session = conn_->session();
  ASSERT_TRUE(session.can_copy_in());
  conn_->begin_statement();
  session.copy_in_begin("copy zq_pg_load (i, t) from stdin");
  session.copy_in_data("1\ta\\tb\n2\t\\\\N\n");  // a tab written as \t, a text \N, and a NULL
  session.copy_in_data("3\t\\N\n");
  EXPECT_EQ(session.copy_in_end(), 3);
  EXPECT_EQ(zelqo_test::Cells(Select("select i, t from zq_pg_load order by i")),
            (std::vector<std::vector<std::string>>{{"1", "a\tb"}, {"2", "\\N"}, {"3", "<null>"}}));

  conn_->begin_statement();
  session.copy_in_begin("copy zq_pg_load (i, t) from stdin");
  session.copy_in_data("4\tx\nfive\ty\n");
  try {
    session.copy_in_end();
    ADD_FAILURE() << "the second line is no number";
  } catch (const dbc::Error &e) {
    ASSERT_FALSE(e.records().empty());
    EXPECT_EQ(e.records().front().row, 2) << e.message();
  }

  conn_->begin_statement();
  session.copy_in_begin("copy zq_pg_load (i, t) from stdin");
  session.copy_in_data("6\tgiven up\n");
  Run("select 1");  // the next command ends the load first
  EXPECT_EQ(Select("select count(*) as n from zq_pg_load").as_string(0, 0), "3");
}

}  // namespace
