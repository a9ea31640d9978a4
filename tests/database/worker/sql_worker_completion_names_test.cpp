// Completion finds a table's columns however its name is written: a bare name or alias
// in the other letter case (folded as the engine folds names), a quoted mixed-case
// name (taken as written), after SELECT and after a join's ON.
#include <gtest/gtest.h>

#include "database/worker/sql_worker_fixture.h"
#include "support/test_names.h"

namespace {

using namespace sqlworker_test;

class WorkerCompletionNames : public Worker {
 protected:
  void TearDown() override {
    for (const QString &sql : drops_) Query(sql);
    Worker::TearDown();
  }
  // The columns offered at the "|" of aScript, or the error when none are.
  QString Columns(const QString &aScript) {
    auto request = std::make_unique<TrdbmsSQLIPCAutoCompletion>();
    request->CaretIndex = static_cast<int>(aScript.indexOf(u'|'));
    request->Script = QString(aScript).remove(u'|').toUtf8();
    auto answer = Call(window_, worker_, WM_SQLIPC_AUTOCOMPLETION, std::move(request));
    if (!answer) return QStringLiteral("no answer");
    if (!answer->Success) return answer->ErrorMessage;
    if (answer->CompletionType != TrdbmsSQLIPCCompletionType::ctTableColumnList) return QStringLiteral("no columns");
    QStringList names;
    for (const auto &field : answer->CompletionFieldList) names << field->FieldName.toLower();
    return names.join(u',');
  }
  QStringList drops_;
};

TEST_P(WorkerCompletionNames, BareNamesFoldAsTheEngineFoldsThemQuotedOnesStayAsWritten) {
  const Engine engine = GetParam().engine;
  const QString plain = Unique("zq_cn_plain"), mixed = Unique("Zq_Cn_Mixed");
  const QString q = engine == Engine::MySQL ? QStringLiteral("`") : QStringLiteral("\"");
  const QString quoted = q + mixed + q;
  drops_ << QStringLiteral("drop table %1").arg(plain) << QStringLiteral("drop table %1").arg(quoted);
  for (const QString &sql : drops_) Query(sql);
  Run(QStringLiteral("create table %1 (id integer not null primary key, name varchar(20))").arg(plain));
  Run(QStringLiteral("create table %1 (%2MixedId%2 integer, other integer)").arg(quoted, q));

  // An alias as the engine stores it, and how a bare name in the other case reads it.
  const bool upper = engine == Engine::FB;
  const QString stored = upper ? QStringLiteral("M") : QStringLiteral("m");
  const QString typed = engine == Engine::MySQL ? stored : upper ? QStringLiteral("m") : QStringLiteral("M");
  const QString plainColumns = QStringLiteral("*,id,name"), mixedColumns = QStringLiteral("*,mixedid,other");
  struct Case {
    QString script, columns;
  };
  const Case cases[] = {
      {QStringLiteral("select * from %1 c join %2 o on o.|").arg(plain.toUpper(), plain), plainColumns},
      {QStringLiteral("select * from %1 c join %2 o on c.id = o.|").arg(plain.toUpper(), plain), plainColumns},
      {QStringLiteral("select c.| from %1 c").arg(plain.toUpper()), plainColumns},
      {QStringLiteral("select m.| from %1 m").arg(quoted), mixedColumns},
      {QStringLiteral("select %1.| from %1").arg(quoted), mixedColumns},
      {QStringLiteral("select %1.| from %2 %3%4%3").arg(typed, quoted, q, stored), mixedColumns},
  };
  for (const Case &c : cases) EXPECT_EQ(Columns(c.script), c.columns) << c.script.toStdString();

  // On an engine that folds, an alias quoted in the case it does not fold to is another
  // name than the bare one.
  if (engine != Engine::MySQL) {
    const QString other = upper ? QStringLiteral("m") : QStringLiteral("M");
    const QString script = QStringLiteral("select %1.| from %2 %3%1%3").arg(other, quoted, q);
    EXPECT_EQ(Columns(script), QStringLiteral("Table not found: ") + stored) << script.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, WorkerCompletionNames, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

}  // namespace
