// "Copy field and values as Where condition" as the user does it, on each engine: three
// rows selected in a query editor's result grid, the condition copied and run back in
// the same editor finds exactly those three rows, whatever they hold (NULLs, fractions
// of a second, a single-precision value, a backslash, a mixed-case and a reserved-word
// column, bytes that are no text, a PostgreSQL time with its zone read under another
// session time zone).
#include <QApplication>
#include <QClipboard>
#include <QTableView>
#include <gtest/gtest.h>

#include "editor/frame.queryeditor.h"
#include "results/results.messages.h"
#include "results/results.pane.h"
#include "support/test_names.h"
#include "workspace/engine_worker_fixture.h"
#include "workspace/workspace_test_support.h"

namespace {

using zelqo_test::Engine;

class WhereCopyEngines : public workspace_test::EngineWorkerTest {
 protected:
  void EndWindows() override { editor_.reset(); }

  // Runs a text with F5 and waits for the answer; true when nothing failed.
  bool Run(const QString &aSQL) {
    editor_->edtEditor->setText(aSQL);
    editor_->ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
    EXPECT_TRUE(workspace_test::PumpUntil([&] { return !editor_->Running(); })) << "the run never ended";
    return editor_->TabStatus() == TQueryEditorTabStatus::Done;
  }

  std::unique_ptr<TframeQueryEditor> editor_;
};

TEST_P(WhereCopyEngines, TheConditionOfThreeRowsFindsThoseRows) {
  // The table, its mixed-case and reserved-word columns as each engine writes them.
  // slash: the literal of O'Brien\ in the engine's strings.
  // bin, oct: a large and a short binary column; bytes: the literal of 00 27 5c ff
  // (a zero byte, a quote, a backslash, no UTF-8). zoned: PostgreSQL's time with zone.
  QString table, mixed, reserved, stamp, single, bin, oct, bytes, empty, slash = QStringLiteral("'O''Brien\\'");
  QString zoned, zonedValue = QStringLiteral(", null"), zonedNull = QStringLiteral(", null");
  switch (GetParam().engine) {
    case Engine::PG:
      table = QStringLiteral("zq_wc_%1").arg(getpid());
      mixed = QStringLiteral("\"eMail\" varchar(40)");
      reserved = QStringLiteral("\"order\" integer");
      stamp = QStringLiteral("timestamp");
      single = QStringLiteral("real");
      bin = QStringLiteral("bytea");
      oct = QStringLiteral("bytea");
      bytes = QStringLiteral("'\\x00275cff'::bytea");
      empty = QStringLiteral("''::bytea");
      zoned = QStringLiteral(", tz timestamptz");
      zonedValue = QStringLiteral(", '2024-07-28 13:05:09.25+02:00'");
      break;
    case Engine::MySQL:
      table = QStringLiteral("zq_wc_%1").arg(getpid());
      mixed = QStringLiteral("`eMail` varchar(40)");
      reserved = QStringLiteral("`order` int");
      stamp = QStringLiteral("datetime(6)");
      single = QStringLiteral("float");
      bin = QStringLiteral("blob");
      oct = QStringLiteral("varbinary(8)");
      bytes = QStringLiteral("x'00275cff'");
      empty = QStringLiteral("x''");
      slash = QStringLiteral("'O''Brien\\\\'");
      break;
    default:
      table = QStringLiteral("zq_wc");
      mixed = QStringLiteral("\"eMail\" varchar(40)");
      reserved = QStringLiteral("\"ORDER\" integer");
      stamp = QStringLiteral("timestamp");
      single = QStringLiteral("float");
      bin = QStringLiteral("blob sub_type 0");
      oct = QStringLiteral("char(6) character set octets");
      bytes = QStringLiteral("x'00275cff'");
      empty = QStringLiteral("x''");
      break;
  }
  if (zoned.isEmpty()) {
    zonedValue.clear();
    zonedNull.clear();
  }
  const QString fraction = GetParam().engine == Engine::FB ? QStringLiteral(".1234") : QStringLiteral(".123456");
  // Each of the first three rows holds something a careless condition loses: a
  // fraction of a second, NULLs, a single-precision value, a quote and a backslash,
  // bytes with a zero, a quote and a backslash, no bytes. The fourth is left out.
  const QStringList rows = {
      QStringLiteral("1, 'a@x.org', 1, '2024-07-28 13:05:09%1', 1.1, %2, %2%3").arg(fraction, bytes, zonedValue),
      QStringLiteral("2, null, null, '2024-07-28 00:00:00', 0.1, null, %1%2").arg(empty, zonedNull),
      QStringLiteral("3, %1, 3, null, null, %2, null%3").arg(slash, empty, zonedValue),
      QStringLiteral("4, 'a@x.org', 1, '2024-07-28 13:05:09', 1.1, %1, %1%2").arg(bytes, zonedValue),
  };
  std::string error;
  const QString create =
      QStringLiteral("create table %1 (id integer not null primary key, %2, %3, ts %4, f %5, bin %6, oct %7%8)")
          .arg(table, mixed, reserved, stamp, single, bin, oct, zoned);
  if (!Exec({QStringLiteral("drop table ") + table, create}, error)) ZELQO_SERVER_UNREACHABLE(GetParam().name, error);
  for (const QString &row : rows)
    if (!Exec({QStringLiteral("insert into %1 values (%2)").arg(table, row)}, error)) FAIL() << error;

  editor_ = std::make_unique<TframeQueryEditor>();
  editor_->BindData(server_, db_);
  editor_->RequestWorkerThread();
  ASSERT_TRUE(workspace_test::PumpUntil([&] { return editor_->Connected() || !editor_->mmMessages->toPlainText().isEmpty(); }));
  ASSERT_TRUE(editor_->Connected()) << editor_->mmMessages->toPlainText().toStdString();

  // The copies are made under one session time zone and run under another.
  const bool pg = GetParam().engine == Engine::PG;
  if (pg) ASSERT_TRUE(Run(QStringLiteral("set time zone 'Asia/Kolkata'")));
  ASSERT_TRUE(Run(QStringLiteral("select * from %1 where id <= 3 order by id").arg(table)))
      << editor_->mmMessages->toPlainText().toStdString();
  ASSERT_EQ(editor_->tsResult->Count(), 1);
  editor_->tsResult->View(0)->selectAll();
  editor_->tsResult->mniToClipboard_AsWhereConditionClick();
  const QString where = QApplication::clipboard()->text();
  editor_->tsResult->mniToClipboard_AsCSVClick();
  const QString csv = QApplication::clipboard()->text();
  EXPECT_TRUE(csv.contains(QStringLiteral("'2024-07-28 13:05:09") + fraction + u'\'')) << csv.toStdString();
  // Binary values as the text export writes them; the time with its offset.
  EXPECT_TRUE(csv.contains(QStringLiteral(";00275cff;"))) << csv.toStdString();
  if (pg) EXPECT_TRUE(csv.contains(QStringLiteral("'2024-07-28 16:35:09.25+05:30'"))) << csv.toStdString();

  if (pg) ASSERT_TRUE(Run(QStringLiteral("set time zone 'America/New_York'")));

  ASSERT_TRUE(Run(QStringLiteral("select count(*) from %1 where %2").arg(table, where)))
      << where.toStdString() << "\n" << editor_->mmMessages->toPlainText().toStdString();
  ASSERT_EQ(editor_->tsResult->Count(), 1);
  EXPECT_EQ(editor_->tsResult->View(0)->model()->index(0, 0).data().toString(), QStringLiteral("3"))
      << where.toStdString();
  Run(QStringLiteral("drop table ") + table);
}

INSTANTIATE_TEST_SUITE_P(Engines, WhereCopyEngines, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

}  // namespace
