// The "SQL code" menu against real PostgreSQL, MariaDB and embedded Firebird: every
// text it writes for a fixture table runs on the engine it was written for, once the
// user has filled in what the text leaves open (parameter values, the placeholders of
// "Add column", the source of "Insert into select").
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include "connection/rdbms.connection.fireDac.h"
#include "connection/rdbms.connection.parameters.h"
#include "database/metadata/metadata_fixture.h"
#include "dbclient/dbc.connection.h"
#include "dbclient/dbc.dataset.h"
#include "dialogs/frm.parameters.h"
#include "support/test_names.h"
#include "workspace/browser/object_browser_fake.h"

using namespace obtest;
using NT = TObjectBrowserNodetype;

namespace {

// The child for an object named as the test wrote it: the engine may keep the name in
// its own letter case.
QTreeWidgetItem *ChildNamed(const QTreeWidgetItem *aNode, const QString &aName) {
  return ChildByObject(aNode, aName, Qt::CaseInsensitive);
}

// Ticks the named columns (letter case ignored) and keeps the proposed name.
class TickColumns {
 public:
  TickColumns() {
    previous_ = SetParametersDialogRunner([this](TfrmParameters &aDialog) {
      for (int i = 0; i < aDialog.edtCheckListBox->count(); ++i) {
        QListWidgetItem *item = aDialog.edtCheckListBox->item(i);
        if (tick.contains(item->text(), Qt::CaseInsensitive)) item->setCheckState(Qt::Checked);
      }
      proposed = aDialog.edtObjectname->text();
      return int(QDialog::Accepted);
    });
  }
  ~TickColumns() { SetParametersDialogRunner(std::move(previous_)); }
  QStringList tick;
  QString proposed;

 private:
  TParametersDialogRunner previous_;
};

class SQLCodeOnEngines : public ::testing::TestWithParam<const char *> {
 protected:
  void TearDown() override { ConnectionParams.ServerList().clear(); }
};

TEST_P(SQLCodeOnEngines, TheMenuTextsRun) {
  const std::string engine = GetParam();
  ZELQO_METADATA_FIXTURE(f, engine);
  DialogRecorder dialogs;
  TickColumns answers;
  zelqo_test::TempDir dir;
  ConnectionParams.ServerList().clear();
  TframeObjectBrowser frame(nullptr, QString::fromStdString(dir.file("absent.cnn.cfg")));

  f->database.FriendlyName = QStringLiteral("fixture");
  f->database.MetaSchemaList = {f->schemaA};
  TObjectBrowserTreeNode *server = frame.RowSet().AddServer(std::make_unique<TrdbmsConnection>(f->server, nullptr));
  TObjectBrowserTreeNode *db = frame.RowSet().AddDatabase(server, CreateConnection(f->server, &f->database));
  Open(db);
  QTreeWidgetItem *schema =
      f->schemaA == QLatin1String("*") ? db : Open(ChildNamed(db, f->schemaA));
  ASSERT_NE(schema, nullptr);
  QTreeWidgetItem *tables = Open(Child(schema, QStringLiteral("Tables")));
  QTreeWidgetItem *customers = ChildNamed(tables, f->customers);
  ASSERT_NE(customers, nullptr) << dialogs.Texts.join('\n').toStdString();

  // The texts run on the tree's own session, as an editor on that database would.
  auto *native = dynamic_cast<TrdbmsConnectionFireDac *>(NodeData(db)->Connection());
  ASSERT_NE(native, nullptr);
  dbc::Connection &client = *native->GetConnection();
  if (engine == "PG") {
    // Some texts name the table without its schema, as the editor's default schema would.
    dbc::Query path(client);
    path.set_sql("set search_path to " + f->schemaA.toStdString());
    path.execute();
  }

  QStringList sent;
  frame.SetOnSQLGenerated([&](QObject *, TQueryEditorRequest *aRequest) { sent << aRequest->Content; });
  auto generate = [&](QTreeWidgetItem *aNode, QAction *aItem) {
    sent.clear();
    frame.tlObjectBrowser->setCurrentItem(aNode);
    frame.pmContextMenuPopup();
    EXPECT_TRUE(aItem->isVisible()) << aItem->objectName().toStdString();
    aItem->trigger();
    EXPECT_TRUE(dialogs.Texts.isEmpty()) << dialogs.Texts.join('\n').toStdString();
    dialogs.Texts.clear();
    return sent.value(0);
  };
  // Runs a text with id = 1 and the given name; every other parameter stays NULL.
  // Returns the rows of a row set, else the rows affected.
  auto run = [&](QString aText, const std::string &aName = "n1") -> std::int64_t {
    SCOPED_TRACE(aText.toStdString());
    aText = aText.trimmed();
    while (aText.endsWith(QLatin1Char(';'))) aText.chop(1);
    dbc::Query q(client);
    q.set_sql(aText.toStdString());
    for (dbc::Param &p : q.params()) {
      const QString name = QString::fromStdString(p.name).toLower();
      if (name == QLatin1String("pid")) p.set_int(1);
      if (name == QLatin1String("pname")) p.set(aName);
    }
    std::int64_t count = -1;
    EXPECT_NO_THROW({
      if (q.open_or_execute()) {
        std::int64_t rows = 0;
        for (; q.active(); q.next_result_set()) rows += q.dataset().row_count();
        count = rows;
      } else {
        count = q.rows_affected();
      }
    });
    return count;
  };
  auto refresh = [&](QTreeWidgetItem *aNode) {
    frame.tlObjectBrowser->setCurrentItem(aNode);
    frame.mniRefreshDataClick();
  };

  // Rows in and out.
  EXPECT_EQ(run(generate(customers, frame.mniSQLCode_Insertintovalues)), 1);
  EXPECT_EQ(run(generate(customers, frame.mniSQLCode_SelectAsterix)), 1);
  EXPECT_EQ(run(generate(customers, frame.mniSQLCode_SelectCountAsterix)), 1);
  EXPECT_EQ(run(generate(customers, frame.mniSQLCode_SelectAllFields)), 1);
  EXPECT_EQ(run(generate(customers, frame.mniSQLCode_Selectallfieldswherekey)), 1);
  EXPECT_EQ(run(generate(customers, frame.mniSQLCode_selectAllFieldswhereAllFIelds)), 0) << "NULL compares to nothing";
  answers.tick = {QStringLiteral("id"), QStringLiteral("name")};
  EXPECT_EQ(run(generate(customers, frame.mniSQLCode_SelectSomeFields)), 1);
  EXPECT_EQ(run(generate(customers, frame.mniSQLCode_SelectSomeFieldsWhereKey)), 1);
  Open(customers);
  QTreeWidgetItem *indexes = Child(customers, QStringLiteral("Indexes"));
  ASSERT_NE(indexes, nullptr);
  EXPECT_EQ(
      run(generate(ChildNamed(indexes, f->plainIndex), frame.mniSQLCode_Selectallfieldswherekey)),
      1)
      << "the index's column (name) takes 'n1'";
  // The user names the source of "Insert into select".
  const QString insertSelect = generate(customers, frame.mniSQLCode_Insertintoselect);
  EXPECT_TRUE(insertSelect.endsWith(QStringLiteral("from \r\n"))) << insertSelect.toStdString();
  EXPECT_EQ(run(insertSelect.trimmed() + QLatin1Char(' ') + f->customers + QStringLiteral(" where 1 = 0")), 0);
  // A new name, so that engines counting changed rows only count it too.
  EXPECT_EQ(run(generate(customers, frame.mniSQLCode_UpdateWhereKey), "n2"), 1);
  EXPECT_EQ(run(generate(customers, frame.mniSQLCode_DeleteWhereKey)), 1);

  // A view takes the same statements, its columns found like a table's; it has no key
  // to update or delete by, so those two write nothing.
  QTreeWidgetItem *views = Open(Child(schema, QStringLiteral("Views")));
  QTreeWidgetItem *view = ChildNamed(views, f->view);
  ASSERT_NE(view, nullptr) << Captions(views).join(", ").toStdString();
  EXPECT_EQ(run(generate(view, frame.mniSQLCode_Insertintovalues)), 1) << "the view writes through to its table";
  const QString allFields = generate(view, frame.mniSQLCode_SelectAllFields);
  EXPECT_TRUE(allFields.contains(QStringLiteral("name"), Qt::CaseInsensitive)) << allFields.toStdString();
  EXPECT_EQ(run(allFields), 1);
  EXPECT_EQ(run(generate(view, frame.mniSQLCode_SelectAsterix)), 1);
  EXPECT_EQ(run(generate(view, frame.mniSQLCode_SelectCountAsterix)), 1);
  EXPECT_EQ(run(generate(view, frame.mniSQLCode_selectAllFieldswhereAllFIelds)), 1) << "id 1 and name n1 both match";
  answers.tick = {QStringLiteral("name")};
  EXPECT_EQ(run(generate(view, frame.mniSQLCode_SelectSomeFields)), 1);
  const QString insertFromView = generate(view, frame.mniSQLCode_Insertintoselect);
  EXPECT_EQ(run(insertFromView.trimmed() + QLatin1Char(' ') + f->view + QStringLiteral(" where 1 = 0")), 0);
  EXPECT_TRUE(generate(view, frame.mniSQLCode_UpdateWhereKey).isEmpty());
  EXPECT_TRUE(generate(view, frame.mniSQLCode_DeleteWhereKey).isEmpty());
  run(QStringLiteral("delete from ") + f->customers);

  // Table DDL: a column, an index and the primary key, each added and dropped again.
  QString addColumn = generate(customers, frame.mniSQLCode_TableAddColumn);
  run(addColumn.replace(QStringLiteral("{NewColumn}"), QStringLiteral("added_col"))
          .replace(QStringLiteral("{DataType}"), QStringLiteral("integer")));
  refresh(customers);
  QTreeWidgetItem *added =
      ChildNamed(Child(customers, QStringLiteral("Columns")), QStringLiteral("added_col"));
  ASSERT_NE(added, nullptr);
  run(generate(added, frame.mniSQLCode_TableDropColumn));

  answers.tick = {QStringLiteral("score")};
  indexes = Child(customers, QStringLiteral("Indexes"));
  const QString createIndex = generate(indexes, frame.mniSQLCode_TableAddIndex);
  EXPECT_EQ(answers.proposed, QStringLiteral("ix_%1_02").arg(f->customers)) << "after the two indexes shown";
  run(createIndex);
  refresh(customers);
  QTreeWidgetItem *created =
      ChildNamed(Child(customers, QStringLiteral("Indexes")), answers.proposed);
  ASSERT_NE(created, nullptr) << Captions(Child(customers, QStringLiteral("Indexes"))).join(", ").toStdString();
  run(generate(created, frame.mniSQLCode_TableDropIndex));

  QTreeWidgetItem *key = Child(customers, QStringLiteral("PrimaryKey"));
  ASSERT_NE(key, nullptr);
  run(generate(key->child(0), frame.mniSQLCode_TableDropPrimaryKey));
  answers.tick = {QStringLiteral("id")};
  run(generate(customers, frame.mniSQLCode_TableAddPrimaryKey));
  refresh(customers);
  key = Child(customers, QStringLiteral("PrimaryKey"));
  ASSERT_NE(key, nullptr) << "the key is back";
  EXPECT_EQ(Captions(key->child(0)).join(',').toLower(), QStringLiteral("id"));
  EXPECT_TRUE(dialogs.Texts.isEmpty()) << dialogs.Texts.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, SQLCodeOnEngines, ::testing::Values("PG", "MySQL", "FB"), zelqo_test::EngineParamName());

}  // namespace
