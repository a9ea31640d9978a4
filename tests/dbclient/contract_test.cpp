// The driver contract: the same behaviours against every engine of contract_engines.h.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dbclient/contract_engines.h"
#include "dbclient/dbc.ascii.h"
#include "support/test_names.h"
#include "support/test_servers.h"

namespace zelqo_contract {

// A function-local static is constructed on first call, so code that reaches it during static
// initialisation of other files still finds a constructed vector.
std::vector<EngineSpec> &engines() {
  static std::vector<EngineSpec> list;
  return list;
}

namespace {

using dbc::ErrorKind;
using dbc::FieldType;
using Clock = std::chrono::steady_clock;

// Each instance is parameterised by an index into engines(), and spec() looks the entry up on
// every call. Tests therefore share the spec and never copy it.
class Contract : public ::testing::TestWithParam<std::size_t> {
 protected:
  const EngineSpec &spec() const { return engines()[GetParam()]; }

  // If params fails, or open throws dbc::Error, the engine name and reason go to
  // ZELQO_SERVER_UNREACHABLE instead of failing the test on the raw error.
  void SetUp() override {
    std::string why;
    if (!spec().params(params_, why)) ZELQO_SERVER_UNREACHABLE(spec().name, why);
    conn_ = std::make_unique<dbc::Connection>(params_);
    try {
      conn_->open();
    } catch (const dbc::Error &e) {
      ZELQO_SERVER_UNREACHABLE(spec().name, e.message());
    }
  }

  // Runs one statement on a temporary query and discards any rows. A dbc::Error propagates to the
  // caller.
  void Run(const std::string &sql) {
    dbc::Query q(*conn_);
    q.set_sql(sql);
    q.execute();
  }

  // Drops first and ignores any error, so both a leftover table and no table end in a fresh one.
  // The create statements then run in their listed order.
  void CreateTable() {
    try {
      Run(spec().drop_table);
    } catch (const dbc::Error &) {
    }
    for (const std::string &sql : spec().create_table) Run(sql);
  }

  // Drops the table only for tests that set created_. Every error is swallowed so cleanup cannot
  // hide the test's own result; the connection is then released.
  void TearDown() override {
    if (conn_ && created_) {
      try {
        Run(spec().drop_table);
      } catch (...) {
      }
    }
    conn_.reset();
  }

  // Aborts through the token after `delay`, from another thread, while `body` runs.
  template <typename Body>
  void AbortDuring(std::chrono::milliseconds delay, Body body) {
    // The aborter thread captures the token by value, not conn_, and calls abort after the delay.
    auto token = conn_->cancel_token();
    std::thread aborter([token, delay] {
      std::this_thread::sleep_for(delay);
      token->abort();
    });
    // The thread is joined on both the throwing and the normal path. Destroying a joinable
    // std::thread calls std::terminate, so joining first lets the body's exception be rethrown.
    try {
      body();
    } catch (...) {
      aborter.join();
      throw;
    }
    aborter.join();
  }

  dbc::Params params_;
  std::unique_ptr<dbc::Connection> conn_;
  // Tests that call CreateTable set this so TearDown drops the table.
  bool created_ = false;
};

// Runs each type case as its own query, and SCOPED_TRACE names the expression in any failure.
TEST_P(Contract, TypesNullsAndExactNumerics) {
  for (const TypeCase &tc : spec().types) {
    SCOPED_TRACE(tc.expr);
    dbc::Query q(*conn_);
    q.set_sql(spec().select_one(tc.expr));
    ASSERT_NO_THROW(q.open());
    const dbc::Dataset &ds = q.dataset();
    ASSERT_EQ(ds.field_count(), 1);
    ASSERT_EQ(ds.row_count(), 1);
    // Type names are compared instead of enum values, so a mismatch prints readable names.
    EXPECT_EQ(dbc::field_type_name(ds.field(0).data_type), std::string(dbc::field_type_name(tc.type)));
    // A negative precision or scale means the case does not check it.
    if (tc.precision >= 0) {
      EXPECT_EQ(ds.field(0).precision, tc.precision);
    }
    if (tc.scale >= 0) {
      EXPECT_EQ(ds.field(0).scale, tc.scale);
    }
    // An empty optional means the cell must be NULL. Otherwise it must be non-null and read back
    // as exactly that text.
    if (tc.text) {
      EXPECT_FALSE(ds.is_null(0, 0));
      EXPECT_EQ(ds.as_string(0, 0), *tc.text);
    } else {
      EXPECT_TRUE(ds.is_null(0, 0));
    }
  }
}

// Starting from rows 1, 2 and 3, the update with id >= 2 touches two rows and deleting id 3
// touches one. The final select then sees two rows, the second named "x".
TEST_P(Contract, OpenExecuteAndRowsAffected) {
  CreateTable();
  created_ = true;
  dbc::Query q(*conn_);
  q.set_sql("insert into zq_contract(id, name) values (1, 'a')");
  q.execute();
  EXPECT_EQ(q.rows_affected(), 1);
  Run("insert into zq_contract(id, name) values (2, 'b')");
  Run("insert into zq_contract(id, name) values (3, '')");

  // A command opened as a query still runs, then says it has no result set.
  q.set_sql("update zq_contract set name = 'x' where id >= 2");
  // open() on an UPDATE must run it and then throw kErrorNoResultSet. rows_affected of 2
  // afterwards proves it ran.
  try {
    q.open();
    FAIL() << "open() of an UPDATE must raise the no-result-set error";
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.error_code(), dbc::kErrorNoResultSet);
  }
  EXPECT_FALSE(q.active());
  EXPECT_EQ(q.rows_affected(), 2);

  q.set_sql("delete from zq_contract where id = 3");
  // open_or_execute returns false for a statement without rows and true when a result set is open.
  EXPECT_FALSE(q.open_or_execute());
  EXPECT_EQ(q.rows_affected(), 1);

  q.set_sql("select id, name from zq_contract order by id");
  ASSERT_TRUE(q.open_or_execute());
  ASSERT_EQ(q.dataset().row_count(), 2);
  EXPECT_EQ(q.dataset().as_string(1, 1), "x");
  // With only one result set, asking for the next returns false and leaves the query inactive.
  EXPECT_FALSE(q.next_result_set());
  EXPECT_FALSE(q.active());
}

// A statement described without running it gives its columns and the table columns they
// read; a text of two statements is refused whole, so neither of them runs.
TEST_P(Contract, DescribeNamesTheColumnsAQueryReadsAndRunsNothing) {
  CreateTable();
  created_ = true;
  Run("insert into zq_contract(id, name) values (1, 'a')");
  dbc::Query q(*conn_);
  // Describing is required of every engine, so the test stops here if a session cannot do it.
  ASSERT_TRUE(conn_->session().can_describe());
  q.set_sql("select * from zq_contract");
  const std::vector<dbc::ColumnDescription> table = q.describe();
  ASSERT_EQ(table.size(), 2u);
  // The aliases swap the names, so result column "id" reads table column name and must have its
  // type. The trailing -- comment must not disturb describing.
  q.set_sql("select name as id, id as name, id + 1 as next_id from zq_contract -- closing words");
  const std::vector<dbc::ColumnDescription> shape = q.describe();
  ASSERT_EQ(shape.size(), 3u);
  EXPECT_EQ(shape[0].field.data_type, table[1].field.data_type);
  EXPECT_TRUE(dbc::ascii_iequals(shape[0].field.name, "id")) << shape[0].field.name;
  // Pairs (0,1) and (1,0): result column r reads table column t, so their origins must match
  // crosswise.
  for (const auto &[r, t] : {std::pair{0, 1}, std::pair{1, 0}}) {
    EXPECT_FALSE(shape[r].origin_table.empty());
    EXPECT_EQ(shape[r].origin_table, table[t].origin_table);
    EXPECT_EQ(shape[r].origin_column, table[t].origin_column);
  }
  EXPECT_NE(table[0].origin_column, table[1].origin_column);
  // The computed id + 1 reads no single table column, so both origin fields must be empty.
  EXPECT_TRUE(shape[2].origin_table.empty() && shape[2].origin_column.empty());

  // The third text hides a semicolon inside a string literal. After each describe, the count of 1
  // shows that no delete ran.
  for (const char *text : {"delete from zq_contract", "select id from zq_contract; delete from zq_contract",
                           "select id from zq_contract where name = 'a;'; delete from zq_contract"}) {
    SCOPED_TRACE(text);
    q.set_sql(text);
    // Describing may return no columns or throw. Either way the following count must still find
    // the one row.
    try {
      EXPECT_TRUE(q.describe().empty()) << "a statement without rows has no columns";
    } catch (const dbc::Error &) {
      // Two statements cannot be prepared as one.
    }
    dbc::Query count(*conn_);
    count.set_sql("select count(*) from zq_contract");
    count.open();
    EXPECT_EQ(count.dataset().as_string(0, 0), "1");
  }
  // A two-statement text must throw, not just return an empty description.
  q.set_sql("select id from zq_contract; delete from zq_contract");
  EXPECT_THROW(q.describe(), dbc::Error);
}

// The placeholders bind by name ignoring case ("NAME"). The quote, backslash and semicolon in
// nasty must be stored verbatim, and empty and NULL must read back differently.
TEST_P(Contract, NullIsNotEmptyAndParametersAreNeverSpliced) {
  CreateTable();
  created_ = true;
  const std::string nasty = "O'Brien\\'; drop table zq_contract; --";
  dbc::Query ins(*conn_);
  ins.set_sql("insert into zq_contract(id, name) values (:id, :name)");
  ins.param_by_name("id").set_int(1);
  ins.param_by_name("NAME").set(nasty);
  ins.execute();
  ins.param_by_name("id").set_int(2);
  ins.param_by_name("name").set("");
  ins.execute();
  ins.param_by_name("id").set_int(3);
  // clear() makes the parameter NULL, so row 3 must read as null, not as an empty string.
  ins.param_by_name("name").clear();
  ins.execute();
  EXPECT_EQ(ins.rows_affected(), 1);

  dbc::Query q(*conn_);
  q.set_sql("select id, name from zq_contract where id >= :low order by id");
  // The placeholder :low is bound by position here, index 0.
  q.param(0).set_int(1);
  q.open();
  const dbc::Dataset &ds = q.dataset();
  ASSERT_EQ(ds.row_count(), 3);
  EXPECT_EQ(ds.as_string(0, 1), nasty);
  EXPECT_FALSE(ds.is_null(1, 1));
  EXPECT_EQ(ds.as_string(1, 1), "");
  EXPECT_TRUE(ds.is_null(2, 1));

  // Generator-style cursor over the same rows.
  dbc::Dataset copy = q.take_dataset();
  int seen = 0;
  for (copy.First(); !copy.Eof(); copy.Next()) {
    EXPECT_EQ(copy.FieldByName("ID").AsInteger(), ++seen);
  }
  EXPECT_EQ(seen, 3);
}

// A row set read in steps whose rest another statement on the connection dropped says
// so at the next step, rather than end as if it were complete.
TEST_P(Contract, AStepAfterAnotherStatementDroppedTheRestRaises) {
  CreateTable();
  created_ = true;
  // Five rows with a rowset size of 2: open reads 1 and 2, and the first fetch reads 3 and 4. The
  // other query then drops row 5, so the next fetch must throw.
  for (int i = 1; i <= 5; ++i) Run("insert into zq_contract(id, name) values (" + std::to_string(i) + ", 'n')");
  dbc::Query rows(*conn_);
  rows.set_sql("select id from zq_contract order by id");
  rows.set_rowset_size(2);
  rows.open();
  ASSERT_EQ(rows.dataset().row_count(), 2);
  ASSERT_TRUE(rows.fetch_next_rows());
  EXPECT_EQ(rows.dataset().as_string(0, 0), "3");

  dbc::Query other(*conn_);
  other.set_sql(spec().select_one("7"));
  other.open();
  EXPECT_EQ(other.dataset().as_string(0, 0), "7");
  try {
    rows.fetch_next_rows();
    FAIL() << "the dropped rows were not reported";
  } catch (const dbc::Error &e) {
    EXPECT_NE(e.message().find("dropped"), std::string::npos) << e.message();
  }
  EXPECT_FALSE(rows.active());
  // After the error the row set is closed, and further fetches return false rather than throw
  // again.
  EXPECT_FALSE(rows.fetch_next_rows());
  // Read to its end, a row set has nothing more to say.
  rows.open();
  while (rows.fetch_next_rows()) {
  }
  other.open();
  EXPECT_FALSE(rows.fetch_next_rows());
}

TEST_P(Contract, MultipleResultSetsKeepResultsBeforeAnError) {
  // Engines whose spec has no two-statement batch skip this test.
  if (spec().two_sets_sql.empty()) GTEST_SKIP() << spec().name << " has no multi-statement batches";
  CreateTable();
  created_ = true;
  Run("insert into zq_contract(id, name) values (1, 'a')");
  dbc::Query q(*conn_);
  q.set_sql(spec().two_sets_sql);
  ASSERT_TRUE(q.open_or_execute());
  EXPECT_EQ(q.dataset().field(0).name, "a");
  EXPECT_EQ(q.dataset().as_string(0, 0), "1");
  ASSERT_TRUE(q.next_result_set());  // the UPDATE between them is skipped
  EXPECT_EQ(q.dataset().field(0).name, "b");
  EXPECT_EQ(q.dataset().as_string(0, 0), "2");
  // rows_affected reports the update between the two selects: one row.
  EXPECT_EQ(q.rows_affected(), 1);
  EXPECT_FALSE(q.next_result_set());

  q.set_sql(spec().set_then_error_sql);
  q.open();
  ASSERT_EQ(q.dataset().row_count(), 1);
  // The first set is taken out before the failing step, so its value can still be checked once
  // next_result_set has thrown.
  const dbc::Dataset first = q.take_dataset();
  try {
    q.next_result_set();
    FAIL() << "the failing second statement must raise";
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.kind(), ErrorKind::ObjectNotExists) << e.message();
  }
  EXPECT_EQ(first.as_string(0, 0), "1");
  EXPECT_FALSE(q.active());

  // The connection takes the next command as usual.
  q.set_sql(spec().select_one("7"));
  q.open();
  EXPECT_EQ(q.dataset().as_string(0, 0), "7");
}

// A text that must be one statement (a read around a condition the user typed) never
// runs a second one: the engine refuses the whole text, its first statement too. The
// connection then runs several statements in one text again when asked to.
TEST_P(Contract, AOneStatementTextWithASecondIsRefusedWhole) {
  CreateTable();
  created_ = true;
  Run("insert into zq_contract(id, name) values (1, 'a')");
  Run("insert into zq_contract(id, name) values (2, 'b')");
  // Counts on a separate query so q's own state is not touched.
  const auto count = [this] {
    dbc::Query rows(*conn_);
    rows.set_sql("select count(*) from zq_contract");
    rows.open();
    return rows.dataset().as_string(0, 0);
  };
  dbc::Query q(*conn_);
  // Marks the text as one statement. A text holding a second statement must then be refused before
  // either part runs.
  q.set_single_statement(true);
  q.set_sql("select id from zq_contract where id = 1; delete from zq_contract where id = 2");
  EXPECT_THROW(q.open(), dbc::Error);
  EXPECT_FALSE(q.active());
  // A count still at 2 shows the delete after the semicolon never ran.
  EXPECT_EQ(count(), "2") << "the second statement ran";

  q.set_sql("select name from zq_contract where id = 2");
  q.open();
  ASSERT_EQ(q.dataset().row_count(), 1);
  EXPECT_EQ(q.dataset().as_string(0, 0), "b");

  // A batch run after the single-statement query must again yield its second result set.
  if (spec().two_sets_sql.empty()) return;  // the engine runs one statement per text anyway
  dbc::Query batch(*conn_);
  batch.set_sql(spec().two_sets_sql);
  ASSERT_TRUE(batch.open_or_execute());
  EXPECT_TRUE(batch.next_result_set()) << "a batch after a single statement lost its second statement";
}

TEST_P(Contract, ErrorsCarryCodeStateObjectAndKind) {
  CreateTable();
  created_ = true;
  Run("insert into zq_contract(id, name) values (1, 'a')");
  // An empty object_part means the object name is not checked for that case.
  struct Case {
    std::string sql;
    ErrorKind kind;
    std::string object_part;
  };
  // The second insert repeats id 1, which was inserted just before, so it must violate the primary
  // key.
  const Case cases[] = {
      {"select * from zq_nosuch_table", ErrorKind::ObjectNotExists, "zq_nosuch_table"},
      {"insert into zq_contract(id, name) values (1, 'b')", ErrorKind::UniqueKeyViolated, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    dbc::Query q(*conn_);
    q.set_sql(c.sql);
    try {
      q.open_or_execute();
      ADD_FAILURE() << "no error";
    } catch (const dbc::Error &e) {
      EXPECT_EQ(e.kind(), c.kind) << e.message();
      ASSERT_FALSE(e.records().empty());
      EXPECT_FALSE(e.message().empty());
      EXPECT_FALSE(e.records().front().sqlstate.empty()) << e.message();
      if (!c.object_part.empty()) {
        std::string lower = e.object_name();
        // The object name is lowercased before searching, so a name reported in another case still
        // matches.
        for (char &ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(lower.find(c.object_part), std::string::npos) << "object name: " << e.object_name();
      }
    }
  }
  dbc::Query q(*conn_);
  q.set_sql("select * from zq_nosuch_table");
  try {
    q.open();
  } catch (const dbc::Error &e) {
    // The SQLSTATE is compared only for engines whose spec names one.
    if (!spec().expected_error_sqlstate_missing_table.empty()) {
      EXPECT_EQ(e.sqlstate(), spec().expected_error_sqlstate_missing_table);
    }
  }
  // After the errors, the connection must still run a plain query.
  q.set_sql(spec().select_one("1"));
  EXPECT_NO_THROW(q.open());
}

TEST_P(Contract, LoginFailuresAreCleanAndNeverShowThePassword) {
  // wrong_password is required for the test to run, while wrong_port and wrong_database add cases
  // only when the spec has them.
  if (!spec().wrong_password) GTEST_SKIP() << spec().name << " has no login";
  struct Case {
    const char *what;
    dbc::Params params;
    ErrorKind kind;
  };
  std::vector<Case> cases = {{"wrong password", spec().wrong_password(), ErrorKind::UserPasswordInvalid}};
  if (spec().wrong_port) cases.push_back({"wrong port", spec().wrong_port(), ErrorKind::ServerGone});
  if (spec().wrong_database) {
    cases.push_back({"wrong database", spec().wrong_database(), spec().wrong_database_kind});
  }
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The password comes from the failing parameters themselves, and the error message must not
    // contain it.
    const std::string password = c.params.value("Password");
    dbc::Connection bad(c.params);
    try {
      bad.open();
      ADD_FAILURE() << "connected";
    } catch (const dbc::Error &e) {
      EXPECT_EQ(e.kind(), c.kind) << e.message();
      EXPECT_FALSE(e.message().empty());
      EXPECT_EQ(e.message().find(password), std::string::npos) << e.message();
    }
    // A failed open must leave the connection reporting that it is not connected.
    EXPECT_FALSE(bad.connected());
  }
}

TEST_P(Contract, CancelWhileTheServerExecutes) {
  if (spec().sleep_sql.empty()) GTEST_SKIP();
  dbc::Query q(*conn_);
  q.set_sql(spec().sleep_sql);
  const auto start = Clock::now();
  try {
    AbortDuring(std::chrono::milliseconds(300), [&] { q.open_or_execute(); });
    FAIL() << "the aborted statement ended without an error";
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.kind(), ErrorKind::CommandAborted) << e.message();
  }
  // Ended by the abort, not by running out (the statement takes a minute).
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));

  // The stop stays set until cleared, so it is cleared before the next statement.
  conn_->cancel_token()->clear();
  q.set_sql(spec().select_one("5"));
  q.open();
  EXPECT_EQ(q.dataset().as_string(0, 0), "5");
}

TEST_P(Contract, CancelWhileRowsAreFetched) {
  if (spec().many_rows_sql.empty()) GTEST_SKIP();
  dbc::Query q(*conn_);
  q.set_sql(spec().many_rows_sql);
  const auto start = Clock::now();
  try {
    AbortDuring(std::chrono::milliseconds(500), [&] { q.open(); });
    FAIL() << "the aborted fetch ended without an error";
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.kind(), ErrorKind::CommandAborted) << e.message();
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  // A query aborted during the fetch must not stay active.
  EXPECT_FALSE(q.active());

  conn_->cancel_token()->clear();
  q.set_sql(spec().select_one("6"));
  q.open();
  EXPECT_EQ(q.dataset().as_string(0, 0), "6");
}

// A stop is kept until the caller's next run takes it back: one that lands before a
// statement's text goes out (here while the session reopens) stops that statement.
TEST_P(Contract, AStopBeforeTheTextGoesOutIsNotLost) {
  if (spec().sleep_sql.empty()) GTEST_SKIP();
  dbc::Query q(*conn_);
  q.set_sql(spec().sleep_sql);
  // Closing first makes the stop land while no session exists. open_or_execute must reopen and
  // still fail with CommandAborted within 10 seconds, not sleep for 60.
  conn_->close();
  conn_->cancel_token()->abort();
  const auto start = Clock::now();
  try {
    q.open_or_execute();
    FAIL() << "the statement ran although a stop was pending";
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.kind(), ErrorKind::CommandAborted) << e.message();
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  conn_->cancel_token()->clear();
  q.set_sql(spec().select_one("7"));
  q.open();
  EXPECT_EQ(q.dataset().as_string(0, 0), "7");
}

TEST_P(Contract, AbortAfterTheConnectionIsGoneDoesNothing) {
  // The token is held apart from the connection and is attached while the connection lives.
  auto token = conn_->cancel_token();
  EXPECT_TRUE(token->attached());
  conn_.reset();
  // With the connection gone, abort returns false and leaves the token not aborted.
  EXPECT_FALSE(token->abort());
  EXPECT_FALSE(token->aborted());
}

TEST_P(Contract, NoticesReachTheHandler) {
  if (spec().notice_sql.empty()) GTEST_SKIP() << spec().name << " sends no notices";
  std::vector<std::string> lines;
  // The handler captures lines by reference, and lines outlives every Run in this test.
  conn_->set_notice_handler([&](const std::string &text) { lines.push_back(text); });
  Run(spec().notice_sql);
  bool found = false;
  for (const std::string &l : lines) found = found || l.find(spec().notice_text) != std::string::npos;
  EXPECT_TRUE(found) << "notices: " << ::testing::PrintToString(lines);
}

TEST_P(Contract, CatalogAndSchemaNames) {
  // An empty catalog_of_test_db skips the catalog check.
  if (!spec().catalog_of_test_db.empty()) {
    const auto catalogs = conn_->catalog_names();
    EXPECT_NE(std::find(catalogs.begin(), catalogs.end(), spec().catalog_of_test_db), catalogs.end())
        << ::testing::PrintToString(catalogs);
  }
  // current_schema is optional. An empty string is still compared, but it is not searched for
  // among the schemas.
  if (spec().current_schema) {
    EXPECT_EQ(conn_->current_schema(), *spec().current_schema);
    if (!spec().current_schema->empty()) {
      const auto schemas = conn_->schema_names();
      EXPECT_NE(std::find(schemas.begin(), schemas.end(), *spec().current_schema), schemas.end());
    }
  }
}

// Test names come from the engine names, passed through EngineTestName.
std::string EngineName(const ::testing::TestParamInfo<std::size_t> &info) {
  return zelqo_test::EngineTestName(engines()[info.param].name);
}

// Returns the indexes 0 to n-1 of engines(), one test instance per registered spec.
std::vector<std::size_t> EngineIndexes() {
  std::vector<std::size_t> v;
  for (std::size_t i = 0; i < engines().size(); ++i) v.push_back(i);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Engines, Contract, ::testing::ValuesIn(EngineIndexes()), EngineName);

}  // namespace
}  // namespace zelqo_contract
