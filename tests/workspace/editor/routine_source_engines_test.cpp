// "Modify" on a routine, as the user does it: the source comes into a query editor from
// a real worker, is changed there and run with the editor's own commands (F5 as a query,
// F8 as a script) over the routine that exists, and calling the routine then gives the
// changed result.
#include <QTableView>
#include <gtest/gtest.h>

#include "editor/frame.queryeditor.h"
#include "main/app.FirstStart.h"
#include "results/results.messages.h"
#include "results/results.pane.h"
#include "support/test_names.h"
#include "workspace/engine_worker_fixture.h"
#include "workspace/workspace_test_support.h"

namespace {

using zelqo_test::Engine;

class RoutineSourceEngines : public workspace_test::EngineWorkerTest {
 protected:
  void EndWindows() override { editor_.reset(); }

  // Runs the editor's whole text with F5 (query) or F8 (script); true when the run
  // ended without a failure.
  bool Run(bool aAsScript) {
    editor_->edtEditor->selectAll(false);
    if (aAsScript)
      editor_->ExecuteScript();
    else
      editor_->ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
    EXPECT_TRUE(workspace_test::PumpUntil([&] { return !editor_->Running(); })) << "the run never ended";
    return editor_->TabStatus() == TQueryEditorTabStatus::Done;
  }

  // The first cell of the result of one statement run in the editor.
  QString Call(const QString &aSQL) {
    editor_->edtEditor->setText(aSQL);
    if (!Run(false) || editor_->tsResult->Count() == 0) return editor_->mmMessages->toPlainText();
    return editor_->tsResult->View(0)->model()->index(0, 0).data().toString();
  }

  std::unique_ptr<TframeQueryEditor> editor_;
};

TEST_P(RoutineSourceEngines, ModifiedSourceRunsWithF5AndF8OverTheExistingRoutine) {
  // Bodies with ";" inside, as real routines have.
  std::string create, schema;
  QString name, call;
  switch (GetParam().engine) {
    case Engine::PG:
      create = "create or replace function zq_rs_f(a integer) returns integer language plpgsql as "
               "$$ declare b integer; begin b := a + 1; return b; end $$";
      name = QStringLiteral("zq_rs_f");
      schema = "public";
      call = QStringLiteral("select zq_rs_f(1)");
      break;
    case Engine::MySQL:
      create = "create or replace function zq_rs_f(a int) returns int deterministic "
               "begin declare b int; set b = a + 1; return b; end";
      name = QStringLiteral("zq_rs_f");
      schema = db_.Name.toStdString();
      call = QStringLiteral("select zq_rs_f(1)");
      break;
    default:
      create = "create or alter function zq_rs_f(a integer) returns integer as "
               "declare b integer; begin b = a + 1; return b; end";
      name = QStringLiteral("ZQ_RS_F");
      call = QStringLiteral("select zq_rs_f(1) from rdb$database");
      break;
  }
  std::string error;
  if (!Exec({QString::fromStdString(create)}, error)) ZELQO_SERVER_UNREACHABLE(GetParam().name, error);

  editor_ = std::make_unique<TframeQueryEditor>();
  editor_->BindData(server_, db_);
  editor_->LoadObjectCode(QString::fromStdString(schema), name, TRDBMSScopeKind::skMy, TSQLObjectType::otFunction);
  editor_->RequestWorkerThread();
  ASSERT_TRUE(workspace_test::PumpUntil([&] { return !editor_->EditorText().trimmed().isEmpty(); }))
      << "no source came: " << editor_->mmMessages->toPlainText().toStdString();
  const QString source = editor_->EditorText();
  ASSERT_TRUE(source.contains(QStringLiteral("a + 1"))) << source.toStdString();

  // F5 over the routine that exists, then F8 over it once more.
  const struct {
    bool script;
    const char *body, *result;
  } runs[] = {{false, "a + 2", "3"}, {true, "a + 3", "4"}};
  for (const auto &r : runs) {
    SCOPED_TRACE(r.script ? "F8" : "F5");
    QString changed = source;
    changed.replace(QStringLiteral("a + 1"), QString::fromLatin1(r.body));
    editor_->edtEditor->setText(changed);
    EXPECT_TRUE(Run(r.script)) << changed.toStdString() << "\n" << editor_->mmMessages->toPlainText().toStdString();
    EXPECT_EQ(Call(call), QString::fromLatin1(r.result));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, RoutineSourceEngines, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

// Every routine of the sample database the first start makes: its "Modify" text run
// with F5 and with F8, each time after the routine was dropped, makes it again, and
// the routine then reads the same as before.
class SampleRoutines : public RoutineSourceEngines {
 protected:
  // The "Modify" text of a routine, as a fresh editor gets it.
  QString ModifyText(const QString &aName, TSQLObjectType aType) {
    editor_ = std::make_unique<TframeQueryEditor>();
    editor_->BindData(server_, db_);
    editor_->LoadObjectCode(QString(), aName, TRDBMSScopeKind::skMy, aType);
    editor_->RequestWorkerThread();
    EXPECT_TRUE(workspace_test::PumpUntil([&] { return !editor_->EditorText().trimmed().isEmpty(); }))
        << "no source came: " << editor_->mmMessages->toPlainText().toStdString();
    return editor_->EditorText();
  }
};

TEST_P(SampleRoutines, ModifyTextRecreatesEveryRoutineWithF5AndF8) {
  const QString sample = QString::fromStdString(dir_.file("sample.fdb"));
  QString error;
  ASSERT_TRUE(CreateSampleDatabase(sample, error)) << error.toStdString();
  db_.Name = sample;
  fbFile_ = sample.toStdString();

  std::vector<std::pair<QString, TSQLObjectType>> routines;
  {
    dbc::Connection connection(Params());
    connection.open();
    for (const auto &[sql, type] :
         {std::pair{"select trim(rdb$procedure_name) from rdb$procedures where coalesce(rdb$system_flag, 0) = 0",
                    TSQLObjectType::otProcedure},
          std::pair{"select trim(rdb$function_name) from rdb$functions where coalesce(rdb$system_flag, 0) = 0",
                    TSQLObjectType::otFunction}}) {
      dbc::Query query(connection);
      query.set_sql(sql);
      query.open();
      for (std::int64_t r = 0; r < query.dataset().row_count(); ++r)
        routines.emplace_back(QString::fromStdString(query.dataset().as_string(r, 0)), type);
    }
  }
  ASSERT_FALSE(routines.empty());
  for (const auto &[name, type] : routines) {
    SCOPED_TRACE(name.toStdString());
    const QString source = ModifyText(name, type);
    const QString drop = (type == TSQLObjectType::otProcedure ? QStringLiteral("drop procedure ")
                                                              : QStringLiteral("drop function ")) + name;
    for (bool script : {false, true}) {
      SCOPED_TRACE(script ? "F8" : "F5");
      editor_->edtEditor->setText(drop);
      ASSERT_TRUE(Run(false)) << editor_->mmMessages->toPlainText().toStdString();
      editor_->edtEditor->setText(source);
      EXPECT_TRUE(Run(script)) << source.toStdString() << "\n" << editor_->mmMessages->toPlainText().toStdString();
      EXPECT_EQ(ModifyText(name, type), source);
    }
  }
  EXPECT_EQ(Call(QStringLiteral("select total from customer_total(1)")), QStringLiteral("80.90"));
}

INSTANTIATE_TEST_SUITE_P(Sample, SampleRoutines, ::testing::Values(zelqo_test::kEngineCases[2]),
                         zelqo_test::EngineParamName());

}  // namespace
