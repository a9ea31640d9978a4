// The Firebird driver on the embedded engine: a database file made by the test, no server.
#include <gtest/gtest.h>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.driver.fb.h"
#include "dbclient/dbc.script.h"
#include "support/test_engines.h"

#include <firebird/Interface.h>
#include <iberror.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {

using dbc::Connection;
using dbc::FieldType;
using dbc::Query;

using zelqo_test::PrepareEmbeddedFirebird;

// Passes straight to the shared fixture, which also sets up the private lock folder. The default
// mode reuses an existing file; tests that must find a file already made pass "Open".
dbc::Params FbParams(const std::string &file, const char *mode = "OpenOrCreate") {
  return zelqo_test::EmbeddedFirebirdParams(file, mode);
}

// Each test gets its own temporary folder and a new database file, opened in SetUp. dir_ is
// declared before conn_, so conn_ is destroyed first and the connection closes before its folder
// goes.
class Firebird : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must run before the first Connection so FIREBIRD_LOCK is set before the engine reads it.
    // FbParams calls it again; the static inside makes the later calls do nothing.
    PrepareEmbeddedFirebird();
    conn_ = std::make_unique<Connection>(FbParams(dir_.file("test.fdb")));
    conn_->open();
  }

  // For statements without a result set. The Query is local, so it is released when Exec returns.
  void Exec(const std::string &sql) {
    Query q(*conn_);
    q.set_sql(sql);
    q.execute();
  }

  // take_dataset moves the rows out of the query, so the result outlives the local Query that
  // fetched them.
  dbc::Dataset Open(const std::string &sql) {
    Query q(*conn_);
    q.set_sql(sql);
    q.open();
    return q.take_dataset();
  }

  // Runs `sql` and returns the error it raised (fails the test when none).
  template <typename E = dbc::Error>
  E ErrorOf(const std::string &sql) {
    // Only E is caught. Any other exception leaves the helper and fails the test where it is
    // thrown.
    try {
      Query q(*conn_);
      q.set_sql(sql);
      q.execute();
    } catch (const E &e) {
      return e;
    }
    // When no error came, the test is failed here, and a blank error built from an empty record is
    // returned so the caller's own checks can still run.
    ADD_FAILURE() << "no error from: " << sql;
    return E(dbc::ErrorRecord{});
  }

  zelqo_test::TempDir dir_;
  std::unique_ptr<Connection> conn_;
};

// One row holds each type's edge or exact value. A second row holds empty texts and a third holds
// nulls. Each column's field type, name and first value are then checked in order.
TEST_F(Firebird, TypesMapToFieldTypesAndValuesStayExact) {
  Exec("create table t (i16 smallint, i32 integer, i64 bigint, n18 numeric(18,4), n4 numeric(4,2), "
       "d9 decimal(9,3), f float, dp double precision, b boolean, dt date, tm time, ts timestamp, "
       "c char(5), vc varchar(10), memo blob sub_type text, bin blob sub_type binary, "
       "guid char(16) character set octets)");
  // Edge values: the smallint minimum, the integer maximum, the bigint minimum, an 18-digit
  // numeric, a negative fraction below one, a leap day, a time with four fractional digits, and a
  // UTF-8 two-byte letter.
  Exec("insert into t values (-32768, 2147483647, -9223372036854775808, 12345678901234.5678, -0.05, "
       "-123456.789, 1.5, 0.1, true, '2024-02-29', '13:05:09.1234', '1899-12-30 23:59:59.9999', "
       "'ab', 'h\xC3\xA9llo', 'long text', x'00FF00', x'000102030405060708090A0B0C0D0E0F')");
  Exec("insert into t (vc, c) values ('', '')");
  Exec("insert into t (i16) values (null)");

  // The order fixes the rows. -32768 comes first. Both other rows have a null i16, so vc decides:
  // '' comes before null. The empty-text row is therefore row 1 and the all-null row is row 2.
  dbc::Dataset ds = Open("select * from t order by i16 nulls last, vc nulls last");
  // first is row 0's expected text. nullptr skips the text check, used for the binary column,
  // which is compared byte for byte further down.
  struct Expect {
    const char *name;
    FieldType type;
    const char *first;
  } expected[] = {
      {"I16", FieldType::ftSmallint, "-32768"},
      {"I32", FieldType::ftInteger, "2147483647"},
      {"I64", FieldType::ftLargeint, "-9223372036854775808"},
      {"N18", FieldType::ftFMTBcd, "12345678901234.5678"},
      {"N4", FieldType::ftFMTBcd, "-0.05"},
      {"D9", FieldType::ftFMTBcd, "-123456.789"},
      {"F", FieldType::ftSingle, "1.5"},
      {"DP", FieldType::ftFloat, "0.1"},
      {"B", FieldType::ftBoolean, "True"},
      {"DT", FieldType::ftDate, "2024-02-29"},
      {"TM", FieldType::ftTime, "13:05:09.1234"},
      {"TS", FieldType::ftTimeStamp, "1899-12-30 23:59:59.9999"},
      {"C", FieldType::ftWideString, "ab"},
      {"VC", FieldType::ftWideString, "h\xC3\xA9llo"},
      {"MEMO", FieldType::ftWideMemo, "long text"},
      {"BIN", FieldType::ftBlob, nullptr},
      {"GUID", FieldType::ftGuid, "00010203-0405-0607-0809-0A0B0C0D0E0F"},
  };
  // Seventeen columns in the table's order, and three rows.
  ASSERT_EQ(ds.field_count(), static_cast<int>(std::size(expected)));
  ASSERT_EQ(ds.row_count(), 3);
  for (int c = 0; c < ds.field_count(); ++c) {
    const Expect &e = expected[c];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(ds.field(c).name, e.name);
    // On failure the actual type's name is printed, not just its number.
    EXPECT_EQ(ds.field(c).data_type, e.type) << dbc::field_type_name(ds.field(c).data_type);
    EXPECT_FALSE(ds.is_null(0, c));
    if (e.first) {
      EXPECT_EQ(ds.as_string(0, c), e.first);
    }
  }
  // Field 3 is N18, declared numeric(18,4).
  EXPECT_EQ(ds.field(3).precision, 18);
  EXPECT_EQ(ds.field(3).scale, 4);
  // Field 12 is C, char(5). Its size is 5 even though the value 'ab' reads back as "ab" without
  // padding.
  EXPECT_EQ(ds.field(12).size, 5);
  // Column 15 is BIN. The expected bytes are given with an explicit length of 3, because the zero
  // bytes would end a plain C string early.
  EXPECT_EQ(ds.as_text(0, 15), std::string_view("\x00\xFF\x00", 3));
  // Column 16 is the octets GUID. Its text must equal the engine's own uuid_to_char of the same 16
  // bytes.
  EXPECT_EQ(Open("select uuid_to_char(guid) from t where guid is not null").as_string(0, 0), ds.as_string(0, 16));
  Query by_guid(*conn_);
  by_guid.set_sql("select i16 from t where guid = :g");
  // The GUID text is bound as ftGuid. Finding exactly one row shows it reaches the octets column
  // as the same 16 bytes.
  by_guid.param_by_name("g").set(ds.as_string(0, 16));
  by_guid.param_by_name("g").data_type = FieldType::ftGuid;
  by_guid.open();
  EXPECT_EQ(by_guid.dataset().row_count(), 1);

  // Row 2: empty texts are not null; row 3: nulls everywhere but i16 too.
  EXPECT_FALSE(ds.is_null(1, 12));
  // Row 1 was inserted with '' for c and vc. Both read back as empty and not null.
  EXPECT_EQ(ds.as_string(1, 12), "");
  EXPECT_FALSE(ds.is_null(1, 13));
  EXPECT_EQ(ds.as_string(1, 13), "");
  // Row 1 set only vc and c, so its i16 is null.
  EXPECT_TRUE(ds.is_null(1, 0));
  // Row 2 was inserted with only i16, and that as null, so every column is null.
  for (int c = 0; c < ds.field_count(); ++c) EXPECT_TRUE(ds.is_null(2, c)) << c;
}

// A number given as text for a float or double column is stored as the nearest value,
// read back as the same text: digits the engine would read as a neighbour (17 of them,
// a power of ten beyond 10^22, the largest float's shortest digits beyond it) as well.
TEST_F(Firebird, NumbersForFloatColumnsKeepTheirValue) {
  // Each row holds a float text and a double text. The id keeps the insertion order for the
  // read-back.
  Exec("create table t (id integer, f float, d double precision)");
  // Pairs of float and double text. Among them are the extremes of both types, the smallest float
  // step, a sum with 17 significant digits, and a negative zero, which must read back as "-0".
  const char *const values[][2] = {
      {"3.4028235e+38", "909.2974268256817"},
      {"-3.4028235e+38", "0.30000000000000004"},
      {"1e-45", "1.2345678901234568e-300"},
      {"1.1", "-1.7976931348623157e+308"},
      {"-0", "0.1"},
  };
  Query ins(*conn_);
  ins.set_sql("insert into t values (:id, :f, :d)");
  // One prepared insert runs again with new values. The id i (0 to 4) is the order used when
  // reading back.
  for (std::size_t i = 0; i < std::size(values); ++i) {
    ins.param_by_name("id").set_int(static_cast<std::int64_t>(i));
    ins.param_by_name("f").set(values[i][0]);
    ins.param_by_name("d").set(values[i][1]);
    ins.execute();
  }
  const dbc::Dataset ds = Open("select f, d from t order by id");
  ASSERT_EQ(ds.row_count(), static_cast<std::int64_t>(std::size(values)));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    // Each value must come back as exactly the text it was given, for example 0.30000000000000004
    // and not 0.3.
    EXPECT_EQ(ds.as_string(static_cast<std::int64_t>(i), 0), values[i][0]);
    EXPECT_EQ(ds.as_string(static_cast<std::int64_t>(i), 1), values[i][1]);
  }
  // A text that is no number still reaches the engine, which refuses it.
  ins.param_by_name("d").set("twelve");
  // The id and f parameters still hold the last row's values, so only the non-numeric d can cause
  // the refusal.
  EXPECT_THROW(ins.execute(), dbc::Error);
}

// Inside a transaction an insert run again stays prepared; it is let go when the
// transaction ends, so the table can be dropped then.
TEST_F(Firebird, AnInsertRunAgainInATransactionIsLetGoWhenItEnds) {
  Exec("create table kept (id integer, v varchar(10))");
  // Starts an explicit transaction. Later statements stay in it until commit or rollback.
  Exec("set transaction");
  Query ins(*conn_);
  ins.set_sql("insert into kept (id, v) values (:id, :v)");
  for (int i = 1; i <= 3; ++i) {
    ins.param_by_name("id").set_int(i);
    ins.param_by_name("v").set("v" + std::to_string(i));
    // The same statement runs three times inside the transaction, each time inserting one row.
    ins.execute();
    EXPECT_EQ(ins.rows_affected(), 1);
  }
  // Ending the transaction releases the insert still prepared against the table. The drop below
  // succeeds only if that happened.
  Exec("commit");
  EXPECT_EQ(Open("select count(*) from kept").as_string(0, 0), "3");
  EXPECT_NO_THROW(Exec("drop table kept"));
}

TEST_F(Firebird, BlobsOfManySegmentsArriveWhole) {
  // An empty binary blob joined to ten 8000-character strings, for letters 'a' to 'j'. That gives
  // 80,000 bytes, which the engine returns in several segments.
  std::string sql = "select cast('' as blob sub_type binary)";
  std::string want;
  for (char ch = 'a'; ch < 'k'; ++ch) {
    sql += std::string(" || lpad('', 8000, '") + ch + "')";
    want += std::string(8000, ch);
  }
  dbc::Dataset ds = Open(sql + " from rdb$database");
  ASSERT_EQ(ds.row_count(), 1);
  EXPECT_EQ(ds.as_text(0, 0).size(), want.size());
  // EXPECT_TRUE is used so a failure does not print both 80,000-byte strings.
  EXPECT_TRUE(ds.as_text(0, 0) == want);
}

// A BLOB parameter goes as a BLOB of its own: longer than any text parameter can be,
// converted to the column's character set like text, and bytes as they are.
TEST_F(Firebird, BlobParametersOfAnyLengthGoInWhole) {
  // One UTF-8 text blob, one WIN1252 text blob, one binary blob, and a short VARCHAR used at the
  // end.
  Exec("create table b (id integer, memo blob sub_type text character set utf8,"
       " latin blob sub_type text character set win1252, bin blob sub_type binary, vc varchar(10))");
  std::string memo, latin, bin;
  // Over 100,000 bytes of text with multi-byte UTF-8 characters, far longer than any text
  // parameter.
  for (int i = 0; memo.size() < 100000; ++i) memo += "Grüße ☃ " + std::to_string(i) + "\n";
  while (latin.size() < 40000) latin += "Grüße ";
  // 70,000 bytes. Because 7 and 256 share no factor, each run of 256 covers every byte value, zero
  // included.
  for (int i = 0; i < 70000; ++i) bin += static_cast<char>(i * 7 % 256);
  Query q(*conn_);
  q.set_sql("insert into b (id, memo, latin, bin) values (:id, :memo, :latin, :bin)");
  // A null pointer clears the parameter, so that column is stored as null. An empty string is
  // stored as an empty, non-null blob.
  const auto insert = [&q](int id, const std::string *memo, const std::string *latin, const std::string *bin) {
    q.param_by_name("id").set_int(id);
    const std::pair<const char *, const std::string *> values[] = {{"memo", memo}, {"latin", latin}, {"bin", bin}};
    for (const auto &[name, value] : values) {
      dbc::Param &p = q.param_by_name(name);
      // The type is set before the value, so text goes as a text blob and bin goes as raw bytes.
      p.data_type = std::string_view(name) == "bin" ? FieldType::ftBlob : FieldType::ftWideMemo;
      if (value) p.set(*value);
      else p.clear();
    }
    q.execute();
  };
  const std::string empty;
  insert(1, &memo, &latin, &bin);
  // Row 2 holds an empty memo and an empty bin, and a null latin.
  insert(2, &empty, nullptr, &empty);
  const dbc::Dataset ds = Open("select memo, latin, bin from b order by id");
  ASSERT_EQ(ds.row_count(), 2);
  EXPECT_TRUE(ds.as_text(0, 0) == memo);
  EXPECT_TRUE(ds.as_text(0, 1) == latin);
  EXPECT_TRUE(ds.as_text(0, 2) == bin);
  EXPECT_EQ(ds.as_text(1, 0), "");
  EXPECT_FALSE(ds.is_null(1, 0));
  EXPECT_TRUE(ds.is_null(1, 1));
  EXPECT_EQ(ds.as_text(1, 2), "");
  // A text column still takes no more than a text parameter holds, and says so.
  q.set_sql("insert into b (vc) values (:vc)");
  // A 40,000-byte value for varchar(10) must fail with a message that contains "too long".
  q.param_by_name("vc").set(std::string(40000, 'x'));
  try {
    q.execute();
    ADD_FAILURE() << "a 40,000-byte text went into a VARCHAR parameter";
  } catch (const dbc::Error &e) {
    EXPECT_NE(e.message().find("too long"), std::string::npos) << e.message();
  }
}

TEST_F(Firebird, PaddedNamesAreTrimmed) {
  // The engine stores relation names padded with blanks. A quoted name with a blank inside must
  // come back trimmed only at the end.
  Exec("create table \"Mixed Name\" (\"a b\" integer)");
  dbc::Dataset ds = Open("select rdb$relation_name as \"Rel Name\" from rdb$relations "
                         "where rdb$relation_name = 'Mixed Name'");
  ASSERT_EQ(ds.row_count(), 1);
  EXPECT_EQ(ds.field(0).name, "Rel Name");
  EXPECT_EQ(ds.as_string(0, 0), "Mixed Name");
  // Column names from a select also come back without padding.
  EXPECT_EQ(Open("select * from \"Mixed Name\"").field(0).name, "a b");
}

TEST_F(Firebird, RowsAffectedAndOpenOfACommand) {
  Exec("create table t (id integer primary key, v varchar(5))");
  Query q(*conn_);
  // Copies the engine's own rows for one field name, so the row count is unknown in advance. The
  // test only asks that it is above 3.
  q.set_sql("insert into t select rdb$type, 'x' from rdb$types where rdb$field_name = 'RDB$TRIGGER_TYPE'");
  q.execute();
  const std::int64_t inserted = q.rows_affected();
  EXPECT_GT(inserted, 3);

  q.set_sql("update t set v = 'y' where id < 3");
  q.execute();
  // The update's count must equal what a select counts for the same condition.
  EXPECT_EQ(q.rows_affected(), Open("select count(*) from t where id < 3").as_int64(0, 0));

  // open() of a command still runs it, then reports "no result set" (code 308).
  q.set_sql("delete from t");
  try {
    // The delete runs even though open() then throws for the missing result set.
    q.open();
    FAIL() << "open of a delete returned rows";
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.error_code(), dbc::kErrorNoResultSet);
  }
  // The deleted count equals the inserted count, which shows the delete ran in full before the
  // error.
  EXPECT_EQ(q.rows_affected(), inserted);
  EXPECT_EQ(Open("select count(*) from t").as_int64(0, 0), 0);
}

TEST_F(Firebird, ParametersAreBoundNotSpliced) {
  Exec("create table t (id integer, name varchar(40), amount numeric(12,2), data blob)");
  Query q(*conn_);
  q.set_sql("insert into t values (:id, :name, :amount, :data)");
  q.param_by_name("id").set_int(7);
  // Quote, parenthesis, semicolon and comment marker are all bound as a value, so they must be
  // stored as written and the table must survive.
  q.param_by_name("name").set("O'Brien'); drop table t; --");
  q.param_by_name("amount").set("1234567890.25");
  // A cleared parameter inserts null into the blob column.
  q.param_by_name("data").clear();
  q.execute();
  EXPECT_EQ(q.rows_affected(), 1);

  // The same Query is used again with new SQL. Its parameters are rebuilt from the new text, so
  // only id is set.
  q.set_sql("select name, amount, data from t where id = :id");
  q.param_by_name("id").set_int(7);
  q.open();
  const dbc::Dataset &ds = q.dataset();
  ASSERT_EQ(ds.row_count(), 1);
  EXPECT_EQ(ds.as_string(0, 0), "O'Brien'); drop table t; --");
  EXPECT_EQ(ds.as_string(0, 1), "1234567890.25");
  EXPECT_TRUE(ds.is_null(0, 2));
}

// Without parameter markers the text goes as written: a routine body's ":v" is the
// engine's variable, where a parameter marker in its place is refused.
TEST_F(Firebird, WithoutMarkersAColonNameIsTheEnginesOwn) {
  const std::string block = "execute block returns (r integer) as declare v integer = 41; begin r = :v + 1; suspend; end";
  Query q(*conn_);
  q.set_sql(block);
  // With markers on, ":v" is taken as a parameter, and the engine refuses the block.
  EXPECT_THROW(q.open(), dbc::Error);
  // With markers off and the text set again, the query has no parameters. The engine reads :v as
  // the block's variable, giving 41 + 1 = 42.
  q.set_param_markers(false);
  q.set_sql(block);
  q.open();
  EXPECT_TRUE(q.params().empty());
  EXPECT_EQ(q.dataset().as_int64(0, 0), 42);
}

TEST_F(Firebird, ErrorsCarryStatusFields) {
  Exec("create table t (id integer constraint pk_t primary key)");
  // A user exception with its own message, raised by the block further down.
  Exec("create exception boom 'it went boom'");
  // Id 1 now exists, so inserting it again breaks PK_T.
  Exec("insert into t values (1)");

  struct Case {
    const char *sql;
    dbc::ErrorKind kind;
    const char *object;
    int sql_code;
    const char *sqlstate;
  } cases[] = {
      {"select * from nosuch", dbc::ErrorKind::ObjectNotExists, "NOSUCH", -204, "42S02"},
      {"insert into t values (1)", dbc::ErrorKind::UniqueKeyViolated, "PK_T", -803, "23000"},
      {"select nocolumn from t", dbc::ErrorKind::Other, "NOCOLUMN", -206, "42S22"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    // Catching dbc::FirebirdError, not the base class, shows that errors keep the driver's class.
    auto e = ErrorOf<dbc::FirebirdError>(c.sql);
    ASSERT_FALSE(e.records().empty());
    const auto &r = e.records().front();
    EXPECT_EQ(e.kind(), c.kind);
    EXPECT_EQ(e.object_name(), c.object);
    EXPECT_EQ(r.sql_code, c.sql_code);
    EXPECT_EQ(r.sqlstate, c.sqlstate);
    EXPECT_GT(r.error_code, 335544000);
    EXPECT_FALSE(e.message().empty());
  }
  auto syntax = ErrorOf<dbc::FirebirdError>("select 1\nfrom rdb$database where where");
  EXPECT_EQ(syntax.records().front().line, 2);
  EXPECT_GT(syntax.records().front().column, 1);

  auto user = ErrorOf<dbc::FirebirdError>("execute block as begin exception boom; end");
  // An exception raised by the user is reported with its exception number and its own message
  // text.
  EXPECT_GT(user.records().front().exception_code, 0);
  EXPECT_NE(user.message().find("it went boom"), std::string::npos);

  // The session is still usable after every failure.
  EXPECT_EQ(Open("select count(*) from t").as_int64(0, 0), 1);
}

TEST_F(Firebird, ExplicitTransactionLastsUntilRollback) {
  Exec("create table t (id integer)");
  // Starts an explicit transaction. The insert and the first count both see row 1 before the
  // rollback removes it.
  Exec("set transaction");
  Exec("insert into t values (1)");
  EXPECT_EQ(Open("select count(*) from t").as_int64(0, 0), 1);
  Exec("rollback");
  EXPECT_EQ(Open("select count(*) from t").as_int64(0, 0), 0);
  Exec("insert into t values (2)");  // auto-commit again
  Exec("commit");                    // nothing open: harmless
  EXPECT_EQ(Open("select count(*) from t").as_int64(0, 0), 1);
}

// Each case must end with CommandAborted. One case is stopped while the statement executes, the
// other while rows are fetched. The session must still work afterwards.
TEST_F(Firebird, CancelDuringExecutionAndDuringFetch) {
  struct Case {
    const char *phase;
    const char *sql;
  } cases[] = {
      {"execution", "execute block as declare i bigint = 0; begin while (i < 2000000000) do i = i + 1; end"},
      {"fetch", "select a.rdb$type from rdb$types a, rdb$types b, rdb$types c, rdb$types d"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.phase);
    // The token belongs to the connection. It is cleared first so a stop left over from the
    // previous case does not end this one at once.
    auto token = conn_->cancel_token();
    token->clear();
    std::promise<void> started;
    // Another thread waits until the statement is about to run, waits 400 ms more, then raises the
    // stop.
    auto canceller = std::async(std::launch::async, [&] {
      started.get_future().wait();
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      token->abort();
    });
    const auto t0 = std::chrono::steady_clock::now();
    Query q(*conn_);
    q.set_sql(c.sql);
    // Released only just before the statement runs, so the 400 ms count from its start and not
    // from thread start-up.
    started.set_value();
    try {
      q.open_or_execute();
      ADD_FAILURE() << "statement was not cancelled";
    } catch (const dbc::Error &e) {
      EXPECT_EQ(e.kind(), dbc::ErrorKind::CommandAborted) << e.message();
    }
    // Waits for the other thread and passes on any exception it threw.
    canceller.get();
    // Generous bound: only proves the statement did not run to its end.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(60));
    // The stop stays raised until cleared. Without this, the check below and the next case would
    // be stopped too.
    token->clear();
    EXPECT_EQ(Open("select 1 from rdb$database").as_int64(0, 0), 1);
  }
}

// The token outlives its connection. Aborting after the close must report false and touch nothing.
TEST_F(Firebird, LateAbortAfterCloseDoesNothing) {
  auto token = conn_->cancel_token();
  conn_.reset();
  EXPECT_FALSE(token->abort());
}

// A script with a changed terminator and a procedure. It stops at the failed insert, so "never" is
// not created. Calling the procedure with 10 inserts 10 and 11, and their sum is 21.
TEST_F(Firebird, ScriptWithSetTermStopsAtFirstError) {
  dbc::Script script(*conn_);
  std::vector<std::pair<dbc::ScriptOutputKind, std::string>> lines;
  std::vector<std::string> errors;
  script.callbacks().console = [&](dbc::ScriptOutputKind k, const std::string &t) { lines.emplace_back(k, t); };
  script.callbacks().error = [&](const dbc::Error &e) {
    errors.push_back(e.message());
    // The error passed to the callback must still be a FirebirdError, not a copy narrowed to the
    // base class.
    EXPECT_NE(dynamic_cast<const dbc::FirebirdError *>(&e), nullptr) << "the error keeps its class";
  };
  const bool ok = script.execute(std::vector<std::string>{
      "SET SQL DIALECT 3;",
      "SET NAMES UTF8;",
      "create table t (id integer);",
      "set term ^ ;",
      "create procedure p (x integer) as",
      "begin",
      "  insert into t values (:x);",
      "  insert into t values (:x + 1);",
      "end^",
      "set term ; ^",
      "execute procedure p(10);",
      "insert into nosuch values (1);",
      "create table never (id integer);",
  });
  EXPECT_FALSE(ok);
  // Six commands are counted as run, the failed insert included. The console reports the same six.
  EXPECT_EQ(script.commands_run(), 6);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("NOSUCH"), std::string::npos);
  int commands = 0;
  for (const auto &[kind, text] : lines)
    if (kind == dbc::ScriptOutputKind::Command) ++commands;
  EXPECT_EQ(commands, 6);
  EXPECT_EQ(Open("select sum(id) from t").as_int64(0, 0), 21);
  EXPECT_EQ(Open("select count(*) from rdb$relations where rdb$relation_name = 'NEVER'").as_int64(0, 0), 0);
}

// The console callback raises the stop on the first Info output, that is after the first command's
// result, so the second create never runs.
TEST_F(Firebird, AbortBetweenScriptCommandsStopsTheRest) {
  dbc::Script script(*conn_);
  std::vector<dbc::ErrorKind> errors;
  auto token = conn_->cancel_token();
  script.callbacks().console = [&](dbc::ScriptOutputKind k, const std::string &) {
    if (k == dbc::ScriptOutputKind::Info) token->abort();  // after the first command's result
  };
  script.callbacks().error = [&](const dbc::Error &e) { errors.push_back(e.kind()); };
  EXPECT_FALSE(script.execute("create table t (id integer); create table never (id integer);"));
  EXPECT_EQ(script.commands_run(), 1);
  EXPECT_EQ(errors, std::vector<dbc::ErrorKind>{dbc::ErrorKind::CommandAborted});
  // The stop stays until whoever hands over the next run takes it back: a script
  // started before that runs nothing.
  EXPECT_FALSE(script.execute("create table never (id integer);"));
  EXPECT_EQ(script.commands_run(), 0);
  token->clear();
  // T exists and NEVER does not, so exactly one of the two names is found.
  EXPECT_EQ(Open("select count(*) from rdb$relations where rdb$relation_name in ('T', 'NEVER')").as_int64(0, 0), 1);
}

TEST_F(Firebird, ReopensAnExistingFileAndHasNoCatalogs) {
  Exec("create table t (id integer)");
  Exec("insert into t values (5)");
  // The first connection is closed so the file can be opened again in "Open" mode, which needs the
  // file to exist.
  conn_.reset();
  Connection again(FbParams(dir_.file("test.fdb"), "Open"));
  Query q(again);
  q.set_sql("select id from t");
  q.open();
  EXPECT_EQ(q.dataset().as_int64(0, 0), 5);
  // A Firebird database has no catalogs or schemas, so these lists are empty and the current
  // schema is "".
  EXPECT_TRUE(again.catalog_names().empty());
  EXPECT_TRUE(again.schema_names().empty());
  EXPECT_EQ(again.current_schema(), "");
}

TEST(FirebirdConnect, FailuresAreCleanAndHoldNoPassword) {
  PrepareEmbeddedFirebird();
  zelqo_test::TempDir dir;
  struct Case {
    const char *name;
    const char *server;
    const char *port;
  } cases[] = {
      {"missing file", "", ""},
      {"closed port", "127.0.0.1", "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dbc::Params p = FbParams(dir.file("missing.fdb"), "Open");
    p.set("Server", c.server);
    p.set("Port", c.port);
    p.set("User_Name", "SYSDBA");
    p.set("Password", "s3cret-Pa55");
    Connection conn(p);
    try {
      conn.open();
      FAIL() << "connected";
    } catch (const dbc::Error &e) {
      // The password must not appear anywhere in what(), even though it was one of the parameters.
      EXPECT_EQ(std::string(e.what()).find("s3cret-Pa55"), std::string::npos) << e.what();
      EXPECT_FALSE(e.message().empty());
    }
    // A failed open leaves the connection marked as not connected.
    EXPECT_FALSE(conn.connected());
  }
}

// The text is value × 10^scale, exact. For example 12345 with scale -2 gives "123.45", -5 gives
// "-0.05" with its leading zero, and scale 0 has no point. INT64_MIN must not overflow when made
// positive.
TEST(FirebirdText, ScaledIntegersAreExact) {
  struct Case {
    std::int64_t value;
    int scale;
    const char *text;
  } cases[] = {
      {12345, -2, "123.45"}, {-5, -2, "-0.05"}, {0, -3, "0.000"}, {7, 0, "7"},
      {INT64_MIN, -4, "-922337203685477.5808"}, {INT64_MAX, -18, "9.223372036854775807"},
  };
  for (const Case &c : cases) EXPECT_EQ(dbc::firebird_scaled_to_text(c.value, c.scale), c.text);
}

TEST(FirebirdText, StatusVectorBecomesOneRecord) {
  // Padded with blanks the way the engine pads names. The record's object name must come out
  // trimmed to "ORDERS".
  const char *table = "ORDERS  ";
  // The status vector is a list of tag and value pairs ended by isc_arg_end. The string argument
  // is passed as a pointer stored in the integer slot.
  const std::intptr_t vector[] = {isc_arg_gds, isc_dsql_error,
                                  isc_arg_gds, isc_sqlerr, isc_arg_number, -204,
                                  isc_arg_gds, isc_dsql_relation_err,
                                  isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<std::intptr_t>(table),
                                  isc_arg_gds, isc_dsql_line_col_error, isc_arg_number, 3, isc_arg_number, 14,
                                  isc_arg_end};
  dbc::FirebirdError e = dbc::firebird_error_from_status(vector);
  ASSERT_EQ(e.records().size(), 1u);
  const auto &r = e.records().front();
  EXPECT_EQ(r.error_code, isc_dsql_error);
  EXPECT_EQ(r.sql_code, -204);
  EXPECT_EQ(r.object_name, "ORDERS");
  EXPECT_EQ(r.line, 3);
  EXPECT_EQ(r.column, 14);
  EXPECT_EQ(r.facility, 0);  // the engine's own messages; 13 would be the SQL layer's
  // Element 12 is the isc_arg_gds that begins the line and column error, so parsing from there
  // yields a record of facility 13.
  EXPECT_EQ(dbc::firebird_error_from_status(vector + 12).records().front().facility, 13);
  EXPECT_EQ(e.kind(), dbc::ErrorKind::ObjectNotExists);
  EXPECT_NE(e.message().find("Table unknown"), std::string::npos) << e.message();
}

}  // namespace
