// Rows written through a query on the real engines: each value goes into the table
// column its result column reads, the query's text is one statement that is prepared
// and never run, and values of any length reach BLOB columns whole.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <random>

#include "support/test_targets.h"
#include "transfer/transfer_test_support.h"
#include "transporter/SQL.Tasks.DataTransporter.h"

namespace {

using zelqo_test::Cells;
using zelqo_test::Engine;
using TT = TSQLTaskDataTransporterType;
using TF = TSQLTaskDataTransporterFormat;
using Rows = std::vector<std::vector<std::string>>;

std::string Suffix() { return std::to_string(QCoreApplication::applicationPid()); }

class QueryTargets : public transfer_test::EngineTransferTest {
 protected:
  void SetUp() override {
    OpenEngine("targets.fdb");
    if (HasFatalFailure() || IsSkipped()) return;
    src_ = "qt_src_" + Suffix();
    dst_ = "qt_dst_" + Suffix();
    keep_ = "qt_keep_" + Suffix();
    DropQuietly({src_, dst_, keep_});
    const std::string columns = " (id integer not null primary key, a varchar(20), b varchar(20))";
    Run("create table " + src_ + columns);
    Run("create table " + dst_ + columns);
    Run("create table " + keep_ + " (id integer)");
    Run("insert into " + src_ + " values (1, 'A', 'B')");
    Run("insert into " + src_ + " values (2, 'A2', null)");
  }

  void TearDown() override {
    if (conn_ && conn_->connected()) DropQuietly({src_, dst_, keep_});
  }

  // Moves the rows of src_ into the target query (its "%d" stands for dst_).
  std::unique_ptr<TSQLTaskDataTransporterResponse> IntoQuery(const std::string &aQuery) {
    auto into = Side(TT::ttConnection, TF::tfConnectionQuery);
    into->SQL = QString::fromStdString(aQuery).replace(QLatin1String("%d"), QString::fromStdString(dst_));
    return transfer_test::RunTransfer(TableSide(src_), std::move(into));
  }

  Rows Stored() { return Cells(Select("select id, a, b from " + dst_ + " order by id")); }

  std::string src_, dst_, keep_;
};

TEST_P(QueryTargets, EachValueGoesIntoTheColumnItsResultColumnReads) {
  struct Case {
    const char *query;
    Rows stored;  // id, a, b of the table afterwards
  } cases[] = {
      // Read back through the query, the rows are the source's rows.
      {"select id, b as a, a as b from %d", {{"1", "B", "A"}, {"2", "<null>", "A2"}}},
      // The source's b goes into a; its a has no column in the query.
      {"select id, a as b from %d", {{"1", "B", "<null>"}, {"2", "<null>", "<null>"}}},
      {"select id, a, b from %d -- the rows go here", {{"1", "A", "B"}, {"2", "A2", "<null>"}}},
      {"select * from %d where id > 0;\n-- a closing comment", {{"1", "A", "B"}, {"2", "A2", "<null>"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.query);
    Run("delete from " + dst_);
    auto moved = IntoQuery(c.query);
    ASSERT_TRUE(moved->Success) << moved->ErrMsg.toStdString();
    EXPECT_EQ(Stored(), c.stored);
  }
  const std::string swapped = "select id, b as a, a as b from " + dst_;
  Run("delete from " + dst_);
  ASSERT_TRUE(IntoQuery(swapped)->Success);
  EXPECT_EQ(Cells(Select(swapped + " order by id")), Cells(Select("select id, a, b from " + src_ + " order by id")));

  // Through a view, the columns it shows are the ones written.
  const std::string view = "qt_view_" + Suffix();
  DropQuietly({view}, "view");
  Run("create view " + view + " as select id, a, b from " + dst_);
  Run("delete from " + dst_);
  auto throughView = IntoQuery("select id, b as a, a as b from " + view);
  DropQuietly({view}, "view");
  ASSERT_TRUE(throughView->Success) << throughView->ErrMsg.toStdString();
  EXPECT_EQ(Stored(), (Rows{{"1", "B", "A"}, {"2", "<null>", "A2"}}));
}

// Nothing is written through a query whose columns cannot take the values, that reads
// no table of its own, or whose text holds a second statement; and that statement never
// runs.
TEST_P(QueryTargets, ATargetThatCannotTakeItsRowsIsRefusedBeforeAnyRow) {
  struct Case {
    std::string query, why;
  };
  std::vector<Case> cases = {
      {"select id, upper(a) as a, b from %d", "is not a column of"},
      {"select id, a, a as b from %d", "both read the column"},
      {"select id, a, b from %d; drop table " + keep_, "more than one statement"},
      {"select id, a, b from %d where a = 'x;'; drop table " + keep_ + " -- '", "more than one statement"},
      // Named like the table, an expression or a derived table is read instead of it.
      {"with %d as (select id, b as a, a as b from " + src_ + ") select id, a, b from %d", "common table expression"},
      {"select id, a, b from (select id, b as a, a as b from " + src_ + ") %d", "subquery"},
  };
  if (GetParam().engine == Engine::PG) {
    cases.push_back({"select id, a, b from %d where a = $$'$$; drop table " + keep_ + "; --'", "more than one statement"});
    cases.push_back({"select id, a, b from %d where a = E'\\''; drop table " + keep_ + "; --'", "more than one statement"});
  }
  if (GetParam().engine == Engine::MySQL)
    cases.push_back({"select id, a, b from %d where a = 'x\\''; drop table " + keep_ + "; -- '", "more than one statement"});
  Run("delete from " + dst_);
  Run("insert into " + dst_ + " values (9, 'old', 'old')");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.query);
    auto refused = IntoQuery(c.query);
    EXPECT_FALSE(refused->Success);
    EXPECT_TRUE(refused->ErrMsg.contains(QString::fromStdString(c.why))) << refused->ErrMsg.toStdString();
    EXPECT_EQ(Stored(), (Rows{{"9", "old", "old"}}));
    EXPECT_NO_THROW(Select("select count(*) from " + keep_)) << "the hidden statement ran";
  }
}

// A long text and long bytes go into the engine's large columns exactly, beside short
// values, an empty text and NULL.
TEST_P(QueryTargets, ValuesOfAnyLengthReachLargeColumnsWhole) {
  const Engine e = GetParam().engine;
  const std::string big = "qt_big_" + Suffix();
  DropQuietly({big});
  Run("create table " + big +
      (e == Engine::PG      ? " (id integer primary key, tx text, bin bytea)"
       : e == Engine::MySQL ? " (id int primary key, tx longtext, bin longblob) character set utf8mb4"
                            : " (id integer not null primary key, tx blob sub_type text character set utf8,"
                              " bin blob sub_type binary)"));
  std::string text, bytes;
  std::mt19937 random(7);
  const char *const words[] = {"Grüße ", "☃ ", "日本 ", "plain ", "'q\" ", "\r\n", ";\t"};
  while (text.size() < (1u << 20)) text += words[random() % std::size(words)];
  while (bytes.size() < (1u << 20)) bytes += static_cast<char>(random() & 0xFF);

  dbc::Dataset rows(std::vector<dbc::FieldDef>{{"id", dbc::FieldType::ftInteger, 0, 0, 0, true, "int4"},
                                                {"tx", dbc::FieldType::ftWideMemo, 0, 0, 0, false, "text"},
                                                {"bin", dbc::FieldType::ftBlob, 0, 0, 0, false, "bytea"}});
  const auto add = [&rows](int id, const std::string *tx, const std::string *bin) {
    rows.append_int(0, id);
    tx ? rows.append_text(1, *tx) : rows.append_null(1);
    bin ? rows.append_text(2, *bin) : rows.append_null(2);
    rows.commit_row();
  };
  const std::string shortText = "short", shortBytes("\0\xff", 2), empty;
  add(1, &text, &bytes);
  add(2, &shortText, &shortBytes);
  add(3, &empty, nullptr);
  auto source = Side(TT::ttDataset, TF::tfConnectionTable);
  source->Dataset = std::make_unique<dbc::Dataset>(std::move(rows));
  auto moved = transfer_test::RunTransfer(std::move(source), TableSide(big));
  ASSERT_TRUE(moved->Success) << moved->ErrMsg.toStdString();

  const dbc::Dataset stored = Select("select id, tx, bin from " + big + " order by id");
  DropQuietly({big});
  ASSERT_EQ(stored.row_count(), 3);
  EXPECT_TRUE(stored.as_text(0, 1) == text) << "1 MiB of text changed on its way";
  EXPECT_TRUE(stored.as_text(0, 2) == bytes) << "1 MiB of bytes changed on its way";
  EXPECT_EQ(stored.as_text(1, 1), shortText);
  EXPECT_EQ(stored.as_text(1, 2), shortBytes);
  EXPECT_FALSE(stored.is_null(2, 1));
  EXPECT_EQ(stored.as_text(2, 1), "");
  EXPECT_TRUE(stored.is_null(2, 2));
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryTargets, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
