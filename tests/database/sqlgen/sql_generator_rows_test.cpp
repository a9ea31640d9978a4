// The SQL generator's statements from dataset rows, character for character: INSERT,
// UPDATE and DELETE texts, their grouping, progress and the errors of bad keys.
#include <gtest/gtest.h>

#include <QBuffer>

#include <utility>
#include <vector>

#include "database/sqlgen/sql_generator_support.h"
#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.errors.h"
#include "sqlgen/rdbms.SQLGenerator.h"

namespace {

// ---------------------------------------------------------------- statements from dataset rows

struct RowsRun {
  // One entry per progress callback, in the order the generator raised them, so a test can compare
  // the whole sequence at once.
  std::vector<std::pair<TrdbmsExecutionProgressPhase, std::int64_t>> progress;
  // Holds whatever the generator wrote to the output buffer. It is kept for failed calls too, so a
  // test can check that nothing was written.
  QString text;
  QString error;
  bool ok = false;
};

// Selects which of the four dataset statement calls RunRows makes; Insert is the only one that
// reads no key text.
enum class RowOp { Insert, Update, Delete, DeleteSC };

// Runs one dataset call on a fresh generator and gathers its verdict, message, text and progress.
// The defaults are 1000 rows per group, PostgreSQL and table t. The key text goes in as a
// read-only buffer of its UTF-8 bytes, one name per line as these tests write it.
RowsRun RunRows(RowOp aOp, dbc::Dataset &aDataset, const QString &aKeys, int aCommitRows = 1000,
                TrdbmsRDBMSKind aKind = kPG, const QString &aTable = QStringLiteral("t")) {
  Generator g(aKind);
  RowsRun run;
  // The callback keeps a reference to run. g is a local destroyed at the end of this function, so
  // the callback cannot be raised once run has been returned.
  g.gen->SetOnNotifyProgress([&](TRDBMSSQLGenerator *, TrdbmsExecutionProgressPhase aPhase, std::int64_t aCount) {
    run.progress.emplace_back(aPhase, aCount);
  });
  // The byte array backs the QBuffer below, so both stay alive together until the function
  // returns.
  QByteArray keyBytes = aKeys.toUtf8();
  QBuffer keys(&keyBytes);
  keys.open(QIODevice::ReadOnly);
  QByteArray out;
  QBuffer output(&out);
  output.open(QIODevice::WriteOnly);
  switch (aOp) {
    case RowOp::Insert:
      run.ok = g.gen->GenerateSQL_InsertFromDataset(aDataset, aTable, aCommitRows, output, run.error);
      break;
    case RowOp::Update:
      run.ok = g.gen->GenerateSQL_UpdateWhereKeyFromDataset(aDataset, aTable, aCommitRows, keys, output, run.error);
      break;
    case RowOp::Delete:
      run.ok = g.gen->GenerateSQL_DeleteWhereKeyFromDataset(aDataset, aTable, aCommitRows, keys, output, run.error);
      break;
    case RowOp::DeleteSC:
      run.ok = g.gen->GenerateSQL_DeleteWhereKeySCFromDataset(aDataset, aTable, aCommitRows, keys, output, run.error);
      break;
  }
  run.text = QString::fromUtf8(out);
  return run;
}

// Builds a dataset of an integer id and a wide-string name. A null name pointer appends an SQL
// null, which the update and delete tests turn into "= null" or "is null".
dbc::Dataset IdNameRows(std::initializer_list<std::pair<int, const char *>> aRows) {
  dbc::Dataset ds({Def("id", FieldType::ftInteger), Def("name", FieldType::ftWideString)});
  for (const auto &[id, name] : aRows) {
    ds.append_int(0, id);
    if (name)
      ds.append_text(1, name);
    else
      ds.append_null(1);
    ds.commit_row();
  }
  return ds;
}

TEST(SQLGeneratorRows, InsertExampleAndEmptyDataset) {
  dbc::Dataset two = IdNameRows({{1, "a"}, {2, "b"}});
  RowsRun run = RunRows(RowOp::Insert, two, "");
  EXPECT_TRUE(run.ok);
  // " values(" right-aligned under the 14 characters of "insert into t(": seven blanks.
  EXPECT_EQ(run.text, "insert into t( id, name )\r\n       values( 1, 'a' ),\r\n             ( 2, 'b' );\r\n\r\n");
  // The call reads the dataset through to its end, which is why later tests call First() before
  // handing the same dataset over again.
  EXPECT_TRUE(two.Eof());

  // With no rows each kind still writes a fixed frame; these expectations pin those texts exactly.
  dbc::Dataset none = IdNameRows({});
  EXPECT_EQ(RunRows(RowOp::Insert, none, "").text, ";\r\n\r\n");
  EXPECT_EQ(RunRows(RowOp::Update, none, "id\n").text, "\r\n");
  EXPECT_EQ(RunRows(RowOp::DeleteSC, none, "id\n").text, "delete\r\n  from t\r\n where ;\r\n\r\n");
}

// 2500 rows at 1000 per group make three insert statements of 1000, 1000 and 500 rows.
TEST(SQLGeneratorRows, InsertGroupsRowsAndReportsProgress) {
  dbc::Dataset ds({Def("id", FieldType::ftInteger)});
  for (int i = 1; i <= 2500; ++i) {
    ds.append_int(0, i);
    ds.commit_row();
  }
  RowsRun run = RunRows(RowOp::Insert, ds, "", 1000);
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(run.text.count("insert into"), 3);
  // Splitting on the terminator with SkipEmptyParts drops the empty piece after the last
  // ";\r\n\r\n", so three pieces mean three statements.
  const QStringList statements = run.text.split(";\r\n\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(statements.size(), 3);
  EXPECT_EQ(statements[0].count("( "), 1001);  // the head's "values( " and one per row
  // The last statement holds rows 2001 to 2500, which is 500 rows.
  EXPECT_EQ(statements[2].count("( "), 501);
  EXPECT_TRUE(statements[2].endsWith("( 2500 )"));

  // The expected sequence is preparing and starting at 0, progress after the first row, then
  // progress at every 100th row, then finishing and unpreparing with the total of 2500.
  std::vector<std::pair<TrdbmsExecutionProgressPhase, std::int64_t>> expected = {
      {TrdbmsExecutionProgressPhase::psPreparing, 0}, {TrdbmsExecutionProgressPhase::psStarting, 0},
      {TrdbmsExecutionProgressPhase::psProgress, 1}};
  // n runs 100, 200, ..., 2500, giving 25 entries and 30 in all with the fixed ones.
  for (int n = 100; n <= 2500; n += 100) expected.emplace_back(TrdbmsExecutionProgressPhase::psProgress, n);
  expected.emplace_back(TrdbmsExecutionProgressPhase::psFinishing, 2500);
  expected.emplace_back(TrdbmsExecutionProgressPhase::psUnpreparing, 2500);
  EXPECT_EQ(run.progress, expected);

  // Rewinds after the insert above left the cursor at the end; copy_rows takes the rows at
  // positions 0, 1 and 2.
  ds.First();
  dbc::Dataset three = ds.copy_rows({0, 1, 2});
  // Firebird takes one row per VALUES clause.
  dbc::Dataset upper({Def("ID", FieldType::ftInteger)});
  for (int i = 1; i <= 3; ++i) {
    upper.append_int(0, i);
    upper.commit_row();
  }
  EXPECT_EQ(RunRows(RowOp::Insert, upper, "", 1000, kFB).text,
            "insert into t( ID )\r\n       values( 1 );\r\n\r\ninsert into t( ID )\r\n       values( 2 );\r\n\r\n"
            "insert into t( ID )\r\n       values( 3 );\r\n\r\n");
  EXPECT_EQ(RunRows(RowOp::Insert, three, "", 0).text.count("insert into"), 3);  // below one: one row each
  ds.First();
  // Makes 1001 copies of row 0. Even with 5000 allowed per group, SQL Server gets 1000 rows and
  // then a second statement with one.
  dbc::Dataset many = ds.copy_rows(std::vector<std::int64_t>(1001, 0));
  EXPECT_EQ(RunRows(RowOp::Insert, many, "", 5000, kMS).text.count("insert into"), 2);  // SQL Server: 1000 at most
}

TEST(SQLGeneratorRows, UpdateAndDeleteTexts) {
  dbc::Dataset ds = IdNameRows({{1, "a"}, {2, nullptr}});
  RowsRun update = RunRows(RowOp::Update, ds, "ID\r\n");  // other letter case, CR LF lines
  EXPECT_TRUE(update.ok);
  EXPECT_EQ(update.text, "update t\r\n   set name = 'a'\r\n where id=1;\r\n\r\nupdate t\r\n   set name = null\r\n"
                         " where id=2;\r\n\r\n");
  // Update reports a count of 0 in every progress event it raises, as pinned here.
  for (const auto &[phase, count] : update.progress) EXPECT_EQ(count, 0);

  ds.First();
  // With both columns named as keys the SET list would be empty, so the call fails with a message.
  RowsRun stacked = RunRows(RowOp::Update, ds, "id\nNAME\n");
  EXPECT_FALSE(stacked.ok);  // nothing left to assign
  EXPECT_FALSE(stacked.error.isEmpty());

  // Uses two key columns. Update puts each key condition on its own "and" line, the plain delete
  // joins them on one line, and DeleteSC groups each row in parentheses joined by "or".
  dbc::Dataset three({Def("id", FieldType::ftInteger), Def("line", FieldType::ftInteger), Def("v", FieldType::ftInteger)});
  for (int i = 1; i <= 2; ++i) {
    three.append_int(0, i);
    three.append_int(1, i);
    three.append_int(2, 10 * i);
    three.commit_row();
  }
  // The key text needs no final line break; both names are still read.
  EXPECT_EQ(RunRows(RowOp::Update, three, "id\nline").text,
            "update t\r\n   set v = 10\r\n where id=1\r\n   and line=1;\r\n\r\nupdate t\r\n   set v = 20\r\n"
            " where id=2\r\n   and line=2;\r\n\r\n");
  three.First();
  EXPECT_EQ(RunRows(RowOp::Delete, three, "id\nline").text,
            "delete from t where id=1 and line=1;\r\ndelete from t where id=2 and line=2;\r\n\r\n");
  three.First();
  EXPECT_EQ(RunRows(RowOp::DeleteSC, three, "id\nline\n").text,
            "delete\r\n  from t\r\n where (id=1 and line=1)\r\n    or (id=2 and line=2);\r\n\r\n");

  ds.First();
  // A key holding null is compared with "is null", not "= null".
  EXPECT_EQ(RunRows(RowOp::Delete, ds, "name").text,
            "delete from t where name='a';\r\ndelete from t where name is null;\r\n\r\n");
}

// The 25 values wrap after each tenth, and each wrapped line ends with ", " before CR LF.
TEST(SQLGeneratorRows, SingleConditionInListWrapsAfterTenValues) {
  dbc::Dataset ds({Def("k", FieldType::ftInteger)});
  for (int i = 1; i <= 25; ++i) {
    ds.append_int(0, i);
    ds.commit_row();
  }
  ds.SetRecNo(25);  // the single-condition form starts from the first row anyway
  // 14 is the length of " where k in ( ", so each wrapped line starts under the first value.
  const QString blanks(14, u' ');
  EXPECT_EQ(RunRows(RowOp::DeleteSC, ds, "K\n").text,
            "delete\r\n  from t\r\n where k in ( 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, \r\n" + blanks +
                "11, 12, 13, 14, 15, 16, 17, 18, 19, 20, \r\n" + blanks + "21, 22, 23, 24, 25 );\r\n\r\n");

  // Null key values leave the IN list and join it as "or name is null" inside parentheses. With
  // only nulls, the IN list is dropped entirely.
  dbc::Dataset withNull = IdNameRows({{1, "a"}, {2, nullptr}, {3, "c"}});
  EXPECT_EQ(RunRows(RowOp::DeleteSC, withNull, "name").text,
            "delete\r\n  from t\r\n where (name in ( 'a', 'c' ) or name is null);\r\n\r\n");
  dbc::Dataset onlyNull = IdNameRows({{2, nullptr}});
  EXPECT_EQ(RunRows(RowOp::DeleteSC, onlyNull, "name").text, "delete\r\n  from t\r\n where name is null;\r\n\r\n");
}

// Covers six combinations: each key-taking kind with empty keys and with an unknown field. Each
// must fail with a message before any where clause is written.
TEST(SQLGeneratorRows, BadKeysComeBackAsErrors) {
  for (RowOp op : {RowOp::Update, RowOp::Delete, RowOp::DeleteSC}) {
    for (const char *keys : {"", "nosuch\n"}) {
      // A fresh dataset is built each round, since a run reads its dataset to the end.
      dbc::Dataset ds = IdNameRows({{1, "a"}});
      RowsRun run = RunRows(op, ds, keys);
      EXPECT_FALSE(run.ok) << static_cast<int>(op) << " keys '" << keys << "'";
      EXPECT_FALSE(run.error.isEmpty());
      EXPECT_FALSE(run.text.contains("where"));
    }
  }
  dbc::Dataset ds = IdNameRows({{1, "a"}});
  EXPECT_EQ(RunRows(RowOp::Delete, ds, "nosuch").error, "Field 'nosuch' not found");
}

TEST(SQLGeneratorRows, KeyNamesWithBlanksStayWhole) {
  // The key "order id" matches the field "Order ID" regardless of letter case. The text uses the
  // field's own spelling, quoted because of its blank and capitals.
  dbc::Dataset ds({Def("Order ID", FieldType::ftInteger), Def("v", FieldType::ftInteger)});
  ds.append_int(0, 7);
  ds.append_int(1, 1);
  ds.commit_row();
  EXPECT_EQ(RunRows(RowOp::DeleteSC, ds, "order id\n").text,
            "delete\r\n  from t\r\n where \"Order ID\" in ( 7 );\r\n\r\n");
}

// Every row statement reads its table name as a typed name: a qualified name
// keeps its parts, a hostile one is quoted, text that is no name is an error and
// nothing is written.
TEST(SQLGeneratorRows, TheTypedTableNameIsReadNotPasted) {
  // For each kind, a qualified name passes through with its quoted part, and a MySQL name with a
  // semicolon is wrapped whole in backticks. A PostgreSQL name with a quote inside a part is
  // refused with nothing written.
  for (RowOp op : {RowOp::Insert, RowOp::Update, RowOp::Delete, RowOp::DeleteSC}) {
    SCOPED_TRACE(static_cast<int>(op));
    dbc::Dataset ds = IdNameRows({{1, "a"}});
    RowsRun qualified = RunRows(op, ds, "id\n", 1000, kPG, "dbo.\"My T\"");
    EXPECT_TRUE(qualified.ok) << qualified.error.toStdString();
    EXPECT_TRUE(qualified.text.contains(" dbo.\"My T\"")) << qualified.text.toStdString();
    // Rewinds before each reuse of the one-row dataset.
    ds.First();
    RowsRun hostile = RunRows(op, ds, "id\n", 1000, kMy, "x;drop table other");
    EXPECT_TRUE(hostile.text.contains(" `x;drop table other`")) << hostile.text.toStdString();
    ds.First();
    RowsRun refused = RunRows(op, ds, "id\n", 1000, kPG, "t\"; drop table other; --");
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error.startsWith("The table name")) << refused.error.toStdString();
    EXPECT_TRUE(refused.text.isEmpty());
  }
}

}  // namespace
