// "Import data" of the object browser loads a CSV file into a table of embedded
// Firebird through the transfer manager: on a table node into that table, on the
// Tables folder into the table the user names (asked again while the name is empty).
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "connection/rdbms.connection.parameters.h"
#include "database/metadata/metadata_fixture.h"
#include "dialogs/frm.parameters.h"
#include "transferwindows/workspace.transfers.h"
#include "transporter/SQL.Tasks.DataTransporter.Mngr.h"
#include "workspace/browser/object_browser_fake.h"
#include "workspace/workspace_test_support.h"

using namespace obtest;
using workspace_test::PumpUntil;

namespace {

// Counts the table's rows through the fixture's own client, not through the browser's connection,
// so it sees what the import has committed.
std::int64_t Count(const zelqo_test::MetadataFixture &aFixture) {
  dbc::Query q(aFixture.Client());
  q.set_sql("select count(*) from ZQ_IMPORT");
  q.open();
  return q.dataset().as_int64(0, 0);
}

// QFile closes when f goes out of scope at the return, so the text is on disk before the path is
// used.
QString WriteCsv(const zelqo_test::TempDir &aDir, const char *aName, const char *aText) {
  const QString file = QString::fromStdString(aDir.file(aName));
  QFile f(file);
  f.open(QIODevice::WriteOnly);
  f.write(aText);
  return file;
}

}  // namespace

// Runs "Import data" twice, once on the table node and once on the Tables folder, and waits each
// time until the expected row count or an error box appears.
TEST(ObjectBrowserImport, ImportDataLoadsACsvFileIntoTheTableOfTheNodeOrTheOneNamed) {
  ZELQO_METADATA_FIXTURE(f, "FB");
  // The drop is registered before the create, so the table is removed even if a later check fails.
  f->drops.push_back("drop table ZQ_IMPORT");
  f->ExecAll({"create table ZQ_IMPORT (id integer not null primary key, name varchar(20))"});

  DialogRecorder boxes;
  zelqo_test::TempDir dir;
  ConnectionParams.ServerList().clear();
  TframeObjectBrowser frame(nullptr, QString::fromStdString(dir.file("absent.cnn.cfg")));
  QTreeWidgetItem *tables = OpenTablesOf(frame, f->server, f->database);
  ASSERT_NE(tables, nullptr) << boxes.Texts.join(u'\n').toStdString();
  QTreeWidgetItem *table = ChildByObject(tables, QStringLiteral("ZQ_IMPORT"));
  ASSERT_NE(table, nullptr);

  // Requests go straight to SubmitDataTransporterRequest. The previous submitter is kept so it can
  // be restored at the end.
  auto submitter = SetWorkspaceTransferSubmitter(
      [](std::unique_ptr<TSQLTaskDataTransporterRequest> r) { SubmitDataTransporterRequest(std::move(r)); });
  QStringList asked;  // caption | table label: table name | file
  QString tableName, file;
  // Each call records what the dialog offered (the name label only when the name field is
  // visible), then fills in tableName and file. tableName is set to ZQ_IMPORT after filling, so a
  // second dialog in the same run gets that name.
  auto runner = SetParametersDialogRunner([&](TfrmParameters &aDialog) {
    asked << QStringLiteral("%1 | %2: %3 | %4")
                 .arg(aDialog.windowTitle(), aDialog.edtObjectname->isVisibleTo(&aDialog) ? aDialog.liObjectname->text() : QString(),
                      aDialog.edtObjectname->text(), aDialog.edtFilename->text());
    aDialog.edtObjectname->setText(tableName);
    aDialog.edtFilename->setText(file);
    tableName = QStringLiteral("ZQ_IMPORT");  // given the second time
    return int(QDialog::Accepted);
  });

  {
    SCOPED_TRACE("on the table's node");
    // The quoted "two, too" keeps its comma, so the file holds exactly two rows.
    file = WriteCsv(dir, "first.csv", "id,name\n1,one\n2,\"two, too\"\n");
    frame.tlObjectBrowser->setCurrentItem(table);
    frame.mniImportData->trigger();
    // On the table node the name field is hidden and empty, so the recorded line has an empty
    // label and an empty name.
    ASSERT_TRUE(PumpUntil([&] { return Count(*f) == 2 || !boxes.Texts.isEmpty(); }));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'\n').toStdString();
    EXPECT_EQ(asked, QStringList{"Import to \"ZQ_IMPORT\" | :  | "});
  }
  {
    // With tableName emptied, the first dialog gets no name, a box asks for one, and the second
    // dialog gets ZQ_IMPORT together with the file already entered. The count goes from 2 to 3.
    SCOPED_TRACE("on the Tables folder, with the name given only when asked again");
    asked.clear();
    tableName.clear();
    file = WriteCsv(dir, "second.csv", "id,name\n3,three\n");
    frame.tlObjectBrowser->setCurrentItem(tables);
    frame.mniImportData->trigger();
    ASSERT_TRUE(PumpUntil([&] { return Count(*f) == 3 || boxes.Texts.size() > 1; }));
    EXPECT_EQ(boxes.Texts, QStringList{"Please enter the name of the table to import into"});
    EXPECT_EQ(asked, (QStringList{"Import data | Tablename:  | ", "Import data | Tablename:  | " + file}));
  }
  // The previous runners are restored, so later tests see the dialogs and submitter unchanged.
  SetParametersDialogRunner(runner);
  SetWorkspaceTransferSubmitter(submitter);
  ConnectionParams.ServerList().clear();
}
