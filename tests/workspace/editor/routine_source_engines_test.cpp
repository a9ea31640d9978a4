// "Modify" on a routine, as the user does it: the source comes into a query editor from
// a real worker, is changed there and run with the editor's own commands (F5 as a query,
// F8 as a script) over the routine that exists, and calling the routine then gives the
// changed result.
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

}  // namespace
