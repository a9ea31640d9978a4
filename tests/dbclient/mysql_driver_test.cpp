// MariaDB behaviours beyond the shared contract: column types only MySQL has, prepared
// statements with long and binary values, error object names, a killed session.
#include <gtest/gtest.h>
#include <unistd.h>

#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.driver.mysql.h"
#include "support/test_engines.h"
#include "support/test_servers.h"

namespace {

// Every test here starts from a connection opened under the driver name "MariaDB" with the
// parameters below; Run, Select and conn_ come from LiveConnectionTest.
class MyDriver : public zelqo_test::LiveConnectionTest {
 protected:
  // Static, so tests can build a second connection with the same settings, and the address test
  // can change only "Server".
  static dbc::Params Params() { return zelqo_test::MariaParams(); }

  void SetUp() override { Open("MariaDB", Params()); }
};

TEST_F(MyDriver, ColumnTypesMapToTheirFieldTypes) {
  // An empty sql_mode lets the zero date and zero datetime below be stored; a mode with
  // NO_ZERO_DATE would turn them into errors or warnings.
  Run("set session sql_mode = ''");
  Run("create temporary table zq_my_types(flag tinyint(1), bit1 bit(1), bits bit(12), u bigint unsigned, "
      "d date, dt datetime, e enum('a','b'), j json, bl blob, tx text, c char(3) not null, tiny tinyint unsigned)");
  Run("insert into zq_my_types values (1, b'1', b'101010101010', 18446744073709551615, '0000-00-00', "
      "'0000-00-00 00:00:00', 'b', '{\"k\": [1]}', x'00ff', 'long text', 'ab', 255)");
  const dbc::Dataset ds = Select("select * from zq_my_types");
  struct Expect {
    const char *name;
    dbc::FieldType type;
    std::string text;
  };
  // bit(12) b'101010101010' is 2048+512+128+32+8+2 = 2730. 18446744073709551615 is past the signed
  // 64-bit range, so it is expected as ftFMTBcd. The blob text is built with an explicit length so
  // its leading NUL byte stays in the string.
  const Expect expects[] = {
      {"flag", dbc::FieldType::ftBoolean, "True"},
      {"bit1", dbc::FieldType::ftBoolean, "True"},
      {"bits", dbc::FieldType::ftLargeint, "2730"},
      {"u", dbc::FieldType::ftFMTBcd, "18446744073709551615"},
      {"d", dbc::FieldType::ftDate, "0000-00-00"},
      {"dt", dbc::FieldType::ftTimeStamp, "0000-00-00 00:00:00"},
      {"e", dbc::FieldType::ftWideString, "b"},
      {"j", dbc::FieldType::ftWideMemo, "{\"k\": [1]}"},
      {"bl", dbc::FieldType::ftBlob, std::string("\x00\xff", 2)},
      {"tx", dbc::FieldType::ftWideMemo, "long text"},
      {"c", dbc::FieldType::ftWideString, "ab"},
      {"tiny", dbc::FieldType::ftByte, "255"},
  };
  for (const Expect &x : expects) {
    SCOPED_TRACE(x.name);
    const int c = ds.field_index(x.name);
    ASSERT_GE(c, 0);
    // Compares type names rather than enum values so a failure prints both readable names.
    EXPECT_EQ(dbc::field_type_name(ds.field(c).data_type), std::string(dbc::field_type_name(x.type)));
    EXPECT_EQ(ds.as_string(0, c), x.text);
  }
  // The not null char(3) column must come back as required with size 3, and its value "ab" must
  // have no trailing pad.
  EXPECT_TRUE(ds.field(ds.field_index("c")).required);
  EXPECT_EQ(ds.field(ds.field_index("c")).size, 3);
}

TEST_F(MyDriver, PreparedParametersCarryLongBinaryAndNullValues) {
  Run("create temporary table zq_my_params(id int, t longtext, b longblob, n decimal(30,10))");
  // A 100000-character text and six bytes holding a NUL, a 0xff, a quote, a backslash and a double
  // quote; any truncation or escaping error shows as a mismatch on read.
  const std::string long_text(100000, 'x');
  const std::string binary("\x00\x01\xff'\\\"", 6);
  dbc::Query ins(*conn_);
  ins.set_sql("insert into zq_my_params values (:id, :t, :b, :n)");
  ins.param_by_name("id").set_int(1);
  ins.param_by_name("t").set(long_text);
  ins.param_by_name("b").set(binary);
  // Marks the binary parameter as a blob so it is bound as bytes rather than as text.
  ins.param_by_name("b").data_type = dbc::FieldType::ftBlob;
  ins.param_by_name("n").set("12345678901234567890.0123456789");
  ins.execute();
  EXPECT_EQ(ins.rows_affected(), 1);
  ins.param_by_name("id").set_int(2);
  ins.param_by_name("t").clear();
  ins.param_by_name("b").clear();
  ins.param_by_name("n").clear();
  ins.execute();

  dbc::Query q(*conn_);
  // The :low parameter makes this read a prepared statement's result rather than a plain query's.
  q.set_sql("select id, t, b, n from zq_my_params where id >= :low order by id");
  q.param_by_name("low").set_int(1);
  q.open();
  const dbc::Dataset &ds = q.dataset();
  ASSERT_EQ(ds.row_count(), 2);
  EXPECT_EQ(ds.as_string(0, 1), long_text);
  // as_text is compared with the raw bytes, so the NUL and 0xff in the value must survive.
  EXPECT_EQ(ds.as_text(0, 2), binary);
  EXPECT_EQ(ds.as_string(0, 3), "12345678901234567890.0123456789");
  for (int c = 1; c < 4; ++c) EXPECT_TRUE(ds.is_null(1, c)) << c;
}

// An insert run again stays prepared for the next run: a change of its table in
// between is followed, and the table can be dropped from another session meanwhile.
TEST_F(MyDriver, AnInsertRunAgainFollowsItsTableAndDoesNotHoldIt) {
  // The process id in the name keeps parallel runs on one server apart; the table is permanent
  // because another session must be able to drop it.
  const std::string table = "zq_my_kept_" + std::to_string(::getpid());
  Run("drop table if exists " + table);
  Run("create table " + table + " (id int)");
  dbc::Query ins(*conn_);
  ins.set_sql("insert into " + table + " (id) values (:id)");
  ins.param_by_name("id").set_int(1);
  ins.execute();
  // Between two runs of the same insert the table gains a column; the second run must still
  // succeed, and both rows take the default 'd'.
  Run("alter table " + table + " add column v varchar(10) default 'd'");
  ins.param_by_name("id").set_int(2);
  ins.execute();
  EXPECT_EQ(zelqo_test::Cells(Select("select id, v from " + table + " order by id")),
            (std::vector<std::vector<std::string>>{{"1", "d"}, {"2", "d"}}));
  // Runs once more so the statement is prepared again before another session tries to drop the
  // table.
  ins.execute();
  dbc::Connection other(Params());
  other.open();
  dbc::Query drop(other);
  // With a 5 second lock_wait_timeout the drop fails rather than waiting if ins still holds the
  // table; it also removes the table, so no cleanup follows.
  drop.set_sql("set session lock_wait_timeout = 5; drop table " + table);
  EXPECT_NO_THROW(drop.execute());
}

// A statement with parameters reads its rows in the binary protocol, one without in
// the text protocol: both must give every value the same, at every integer type's ends.
TEST_F(MyDriver, PreparedResultsReadAsPlainOnes) {
  // Empty sql_mode keeps the insert going where a column must adjust a value, such as 16777217
  // (2^24+1) in a float or 9007199254740993 (2^53+1) in a double, neither of which is exact there.
  Run("set session sql_mode = ''");
  Run("create temporary table zq_my_ints(id int, ti tinyint, tu tinyint unsigned, flag tinyint(1), "
      "si smallint, su smallint unsigned, mi mediumint, mu mediumint unsigned, i int, iu int unsigned, "
      "bi bigint, bu bigint unsigned, y year, iz int(5) zerofill, bz bigint unsigned zerofill, "
      "f float, d double, fd double(12,4))");
  // Row 1 holds each type's minimum, row 2 its maximum, row 3 values just past the signed limits
  // in the unsigned columns (128, 32768, 8388608, 2147483648, 9223372036854775808), row 4 only
  // nulls.
  Run("insert into zq_my_ints values "
      "(1, -128, 0, 0, -32768, 0, -8388608, 0, -2147483648, 0, -9223372036854775808, 0, 1901, 0, 0, "
      "-3.4028234e38, 2.2250738585072014e-308, -99999999.9999), "
      "(2, 127, 255, 1, 32767, 65535, 8388607, 16777215, 2147483647, 4294967295, 9223372036854775807, "
      "18446744073709551615, 2155, 42, 42, 16777217, 9007199254740993, 0.00005), "
      "(3, -1, 128, 1, -1, 32768, -1, 8388608, -1, 2147483648, -1, 9223372036854775808, 0, 123456, "
      "9223372036854775807, 0.1, 0.30000000000000004, 1e-4), "
      "(4, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null)");
  const std::string select = "select * from zq_my_ints";
  // Both reads sort by id, so row r of plain and of prepared is the same table row.
  const dbc::Dataset plain = Select(select + " order by id");
  dbc::Query q(*conn_);
  q.set_sql(select + " where id >= :low order by id");
  q.param_by_name("low").set_int(1);
  q.open();
  const dbc::Dataset &prepared = q.dataset();
  ASSERT_EQ(prepared.field_count(), plain.field_count());
  ASSERT_EQ(prepared.row_count(), 4);
  ASSERT_EQ(plain.row_count(), 4);
  for (int c = 0; c < plain.field_count(); ++c) {
    SCOPED_TRACE(plain.field(c).name);
    EXPECT_EQ(prepared.field(c).data_type, plain.field(c).data_type);
    for (std::int64_t r = 0; r < plain.row_count(); ++r) {
      EXPECT_EQ(prepared.is_null(r, c), plain.is_null(r, c)) << r;
      EXPECT_EQ(prepared.as_string(r, c), plain.as_string(r, c)) << r;
    }
  }
  // The ends themselves, so that a fault both paths share still shows.
  struct Expect {
    const char *name;
    std::int64_t row;
    const char *text;
  };
  // bz is bigint zerofill, 20 digits wide, so 42 must read as 18 zeros then 42; year 2155 is the
  // top of its range.
  const Expect expects[] = {
      {"ti", 0, "-128"}, {"tu", 1, "255"}, {"flag", 1, "True"}, {"su", 1, "65535"}, {"mi", 0, "-8388608"},
      {"mu", 1, "16777215"}, {"i", 0, "-2147483648"}, {"iu", 1, "4294967295"},
      {"bi", 0, "-9223372036854775808"}, {"bi", 1, "9223372036854775807"}, {"bu", 1, "18446744073709551615"},
      {"bu", 2, "9223372036854775808"}, {"y", 1, "2155"}, {"y", 2, "0"}, {"iz", 1, "42"},
      {"bz", 1, "00000000000000000042"}, {"d", 2, "0.30000000000000004"},
  };
  for (const Expect &x : expects) {
    SCOPED_TRACE(std::string(x.name) + " row " + std::to_string(x.row));
    const int c = prepared.field_index(x.name);
    ASSERT_GE(c, 0);
    EXPECT_EQ(prepared.as_string(x.row, c), x.text);
  }
}

TEST_F(MyDriver, ErrorsNameTheKeyAndTheConstraint) {
  // The child goes first because its foreign key would block dropping the parent; these drops
  // clear leftovers of a run that stopped early.
  Run("drop table if exists zq_my_child");
  Run("drop table if exists zq_my_parent");
  Run("create table zq_my_parent(id int primary key) engine=InnoDB");
  Run("create table zq_my_child(pid int, constraint zq_my_child_fk foreign key (pid) references zq_my_parent(id)) "
      "engine=InnoDB");
  struct Case {
    const char *sql;
    dbc::ErrorKind kind;
    const char *object;
    int code;
  };
  // Parent row 1 exists once, so the first case repeats its key, and 42 in the child has no
  // parent.
  Run("insert into zq_my_parent values (1)");
  const Case cases[] = {
      {"insert into zq_my_parent values (1)", dbc::ErrorKind::UniqueKeyViolated, "PRIMARY", 1062},
      {"insert into zq_my_child values (42)", dbc::ErrorKind::ForeignKeyViolated, "zq_my_child_fk", 1452},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      Run(c.sql);
      // Reaching this line means the statement raised no error.
      ADD_FAILURE();
    } catch (const dbc::Error &e) {
      EXPECT_EQ(e.kind(), c.kind);
      EXPECT_EQ(e.object_name(), c.object);
      EXPECT_EQ(e.error_code(), c.code);
      EXPECT_EQ(e.sqlstate(), "23000");
    }
  }
  // EXPECT failures do not abort, so these drops run unless something other than a dbc::Error was
  // thrown.
  Run("drop table zq_my_child");
  Run("drop table zq_my_parent");
}

TEST_F(MyDriver, ReopensOnTheNextCommandAfterTheSessionWasKilled) {
  // The fixture session's id, which the second connection then kills.
  const std::string id = Select("select connection_id() as id").as_string(0, 0);
  dbc::Connection other(Params());
  dbc::Query kill(other);
  kill.set_sql("kill " + id);
  kill.execute();
  // The first command after the kill may succeed or fail; if it throws a dbc::Error, its kind must
  // be ServerGone.
  try {
    Select("select 1 as v");
  } catch (const dbc::Error &e) {
    EXPECT_EQ(e.kind(), dbc::ErrorKind::ServerGone) << e.message();
  }
  // Whatever happened above, the next command must work on the same fixture connection.
  EXPECT_EQ(Select("select 9 as v").as_string(0, 0), "9");
}

}  // namespace

namespace {

TEST_F(MyDriver, DatesTheServerAllowsButTheCalendarDoesNotAreKeptAsText) {
  // ALLOW_INVALID_DATES lets a zero month and day and Feb 30 be stored; they must read back as the
  // stored text, alongside the valid leap day 2024-02-29.
  Run("set session sql_mode = 'ALLOW_INVALID_DATES'");
  Run("create temporary table zq_my_dates(d date, dt datetime)");
  Run("insert into zq_my_dates values ('2024-00-00', '2024-02-30 10:00:00'), ('2024-02-29', '2024-02-29 10:00:00')");
  const dbc::Dataset ds = Select("select d, dt from zq_my_dates");
  ASSERT_EQ(ds.row_count(), 2);
  EXPECT_EQ(ds.as_string(0, 0), "2024-00-00");
  EXPECT_EQ(ds.as_string(0, 1), "2024-02-30 10:00:00");
  EXPECT_EQ(ds.as_string(1, 0), "2024-02-29");
  EXPECT_EQ(ds.as_string(1, 1), "2024-02-29 10:00:00");
}

// Rows read in steps arrive once each and in order, whatever the step's size beside the
// rows read between two checks for a cancel.
TEST_F(MyDriver, RowsReadInStepsArriveOnceEachAndInOrder) {
  // Steps on each side of 256, one equal to the 700 rows and one above them; seq_1_to_700 yields 1
  // to 700.
  for (const std::int64_t step : {1, 100, 255, 256, 257, 700, 1000}) {
    SCOPED_TRACE(step);
    dbc::Query q(*conn_);
    q.set_sql("select seq from seq_1_to_700");
    q.set_rowset_size(step);
    q.open();
    std::int64_t next = 1;
    do {
      const dbc::Dataset &ds = q.dataset();
      // No batch may exceed the step; next counts the expected value, so a skipped or repeated row
      // fails, and 701 at the end means all 700 arrived.
      ASSERT_LE(ds.row_count(), step);
      for (std::int64_t r = 0; r < ds.row_count(); ++r) ASSERT_EQ(ds.as_int64(r, 0), next++);
    } while (q.fetch_next_rows());
    EXPECT_EQ(next, 701);
  }
}

// The fixture's own connection shows the server is there; each address then must connect.
TEST_F(MyDriver, LocalhostWithAPortGoesOverTcpAndAPathIsASocket) {
  // Both "localhost" and the configured server are expected over TCP; a socket path from
  // ZELQO_MY_SOCKET adds a case that must not be.
  std::vector<std::pair<std::string, bool>> cases = {{"localhost", true}, {Params().value("Server"), true}};
  if (const char *socket = std::getenv("ZELQO_MY_SOCKET")) cases.emplace_back(socket, false);
  for (const auto &[server, tcp] : cases) {
    SCOPED_TRACE(server);
    dbc::Params params = Params();
    params.set("Server", server);
    dbc::Connection conn(params);
    ASSERT_NO_THROW(conn.open());
    dbc::Query q(conn);
    // The process list shows "host:port" for a TCP client and the bare host for a socket.
    q.set_sql("select host from information_schema.processlist where id = connection_id()");
    q.open();
    const std::string host = q.take_dataset().as_string(0, 0);
    // A colon in the host column marks a TCP client.
    EXPECT_EQ(host.find(':') != std::string::npos, tcp) << host;
  }
}

}  // namespace

// What a server's version text says of the MariaDB features asked for by version: the
// prefix old clients were shown is passed over, and MySQL is never MariaDB.
TEST(MariaDBVersion, IsReadFromTheServersVersionText) {
  struct Case {
    const char *version;
    int major, minor;
    bool atLeast;
  };
  // Needs no server. 10.11 against 10.7 is true, so parts compare as numbers, not text.
  // "5.5.5-10.4.1" is false for 10.6, so the leading 5.5.5 is not taken as the version. "8.0.36"
  // lacks MariaDB and is false even for 5.0, and a bare "MariaDB" with no number is false.
  const Case cases[] = {
      {"10.11.19-MariaDB-0+deb12u1", 10, 7, true},  {"10.11.19-MariaDB-0+deb12u1", 10, 12, false},
      {"10.6.1-MariaDB", 10, 6, true},              {"10.5.22-MariaDB-log", 10, 6, false},
      {"5.5.5-10.7.3-MariaDB", 10, 7, true},        {"5.5.5-10.4.1-MariaDB", 10, 6, false},
      {"11.4.2-MariaDB", 10, 7, true},              {"8.0.36", 5, 0, false},
      {"MariaDB", 10, 6, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(dbc::mariadb_at_least(c.version, c.major, c.minor), c.atLeast) << c.version << " " << c.major << "." << c.minor;
}
