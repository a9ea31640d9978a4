// The editor's "Export > To file" on each engine, through to the transfer engine: a text
// of more than one statement is refused with a message before a file is asked for, and
// nothing of it runs; one statement (the whole text with its closing ";", or the
// selected one) is exported.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>

#include "app/application.dialogs.h"
#include "dialogs/frm.parameters.h"
#include "editor/frame.queryeditor.h"
#include "support/test_names.h"
#include "support/test_targets.h"
#include "transferwindows/workspace.transfers.h"
#include "transporter/SQL.Tasks.DataTransporter.h"

namespace {

using zelqo_test::Engine;
using TF = TSQLTaskDataTransporterFormat;

// Per engine, builds a three-row table and replaces the transfer submitter, message box and
// parameters dialog with recorders; TearDown puts the earlier hooks back.
class EditorExportSource : public ::testing::TestWithParam<zelqo_test::EngineCase> {
 protected:
  void SetUp() override {
    // Only Firebird gets a database file in the temporary folder; for other engines `fbFile_`
    // stays empty.
    if (GetParam().engine == Engine::FB) fbFile_ = dir_.file("export.fdb");
    zelqo_test::FillTestTarget(GetParam().name, server_, db_, fbFile_);
    connection_ = std::make_unique<dbc::Connection>(zelqo_test::EngineParams(GetParam().engine, fbFile_));
    try {
      connection_->open();
    } catch (const dbc::Error &e) {
      ZELQO_SERVER_UNREACHABLE(GetParam().name, e.message());
    }
    // The process id in the name keeps test processes running at the same time against one server
    // on separate tables.
    victim_ = "zq_export_victim_" + std::to_string(QCoreApplication::applicationPid());
    // Dropped quietly, so a table left by an earlier run cannot make the create fail, while a
    // missing table is no error.
    Run("drop table " + victim_, true);
    Run("create table " + victim_ + " (id integer, note varchar(20))");
    // Row 2 holds a ";" inside a string literal, so a splitter cutting at every ";" would see
    // extra statements; the export tests expect it whole.
    for (const char *row : {"(1, 'a')", "(2, 'b;c')", "(3, 'd')"}) Run("insert into " + victim_ + " values " + row);
    // Each transfer the editor hands over runs at once, as a transfer worker would run it.
    submitter_ = SetWorkspaceTransferSubmitter([this](std::unique_ptr<TSQLTaskDataTransporterRequest> aRequest) {
      ++submitted_;
      TSQLTaskDataTransporterResponse response;
      // Runs the request synchronously on this thread, so the output file is complete when the
      // click returns.
      TSQLTaskDataTransporter().Execute(*aRequest, response);
      EXPECT_TRUE(response.Success) << response.ErrMsg.toStdString();
    });
    boxes_ = SetMessageDialogRunner([this](QMessageBox &aBox) {
      messages_ << aBox.text();
      return int(mrOk);
    });
    // Fills both the object name and the file name so every format finds what it asks for, counts
    // each time it is asked, and accepts without showing the dialog.
    dialogs_ = SetParametersDialogRunner([this](TfrmParameters &aDialog) {
      ++asked_;
      aDialog.edtObjectname->setText(QStringLiteral("copy_of_victim"));
      aDialog.edtFilename->setText(QString::fromStdString(dir_.file("out.txt")));
      return int(QDialog::Accepted);
    });
  }

  void TearDown() override {
    SetParametersDialogRunner(dialogs_);
    SetMessageDialogRunner(boxes_);
    SetWorkspaceTransferSubmitter(submitter_);
    // The drop is attempted only while the connection is still open; a failure to drop is ignored.
    if (connection_ && connection_->connected()) Run("drop table " + victim_, true);
  }

  void Run(const std::string &aSQL, bool aQuietly = false) {
    dbc::Query query(*connection_);
    query.set_sql(aSQL);
    try {
      query.execute();
    } catch (const dbc::Error &) {
      // With `aQuietly` any dbc::Error is swallowed; otherwise it propagates to fail the test.
      if (!aQuietly) throw;
    }
  }

  int VictimRows() {
    dbc::Query query(*connection_);
    query.set_sql("select count(*) from " + victim_);
    query.open();
    // Reads `count(*)` from row 0, column 0; a result below 3 would mean the delete ran.
    return std::stoi(query.dataset().as_string(0, 0));
  }

  zelqo_test::TempDir dir_;
  std::string fbFile_, victim_;
  TrdbmsConnectionParams_Server server_;
  TrdbmsConnectionParams_Database db_;
  std::unique_ptr<dbc::Connection> connection_;
  TTransferSubmitter submitter_;
  TMessageDialogRunner boxes_;
  TParametersDialogRunner dialogs_;
  QStringList messages_;
  int submitted_ = 0, asked_ = 0;
};

TEST_P(EditorExportSource, ASecondStatementIsRefusedBeforeAFileIsAskedFor) {
  TframeQueryEditor editor;
  editor.BindData(server_, db_);
  // The second statement deletes every row, so it running at all would show in VictimRows.
  const QString text = QString::fromStdString("select * from " + victim_ + "; delete from " + victim_ + ";");
  editor.edtEditor->setText(text);
  for (const TF format : {TF::tfFileCSV, TF::tfSQLInsert, TF::tfFileJSON, TF::tfFileNamedBlob}) {
    SCOPED_TRACE(static_cast<int>(format));
    messages_.clear();
    editor.mniEditor_Export_ToFile_Click(format);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("more than one statement"))) << messages_[0].toStdString();
    EXPECT_EQ(asked_, 0);
    EXPECT_EQ(submitted_, 0);
    EXPECT_EQ(VictimRows(), 3);
  }
  // A selection of the first statement is one statement, and is exported.
  editor.edtEditor->setSelection(0, 0, 0, static_cast<int>(text.indexOf(u';')));
  editor.mniEditor_Export_ToFile_Click(TF::tfFileCSV);
  // Still 1 from the last loop pass (it is not cleared), so the selected export adds no message.
  EXPECT_EQ(messages_.size(), 1);
  EXPECT_EQ(submitted_, 1);
  QFile out(QString::fromStdString(dir_.file("out.txt")));
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // One header line with the column names plus one line for each of the three rows gives 4
  // newlines.
  EXPECT_EQ(out.readAll().count('\n'), 4);  // the names and three rows
  EXPECT_EQ(VictimRows(), 3);
}

TEST_P(EditorExportSource, OneStatementWithItsClosingSeparatorIsExported) {
  TframeQueryEditor editor;
  editor.BindData(server_, db_);
  // The closing ";" and a comment line after it must not count as a second statement.
  editor.edtEditor->setText(QString::fromStdString("select id, note from " + victim_ + " order by id;\n-- done\n"));
  editor.mniEditor_Export_ToFile_Click(TF::tfSQLInsert);
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();
  EXPECT_EQ(asked_, 1);
  EXPECT_EQ(submitted_, 1);
  QFile out(QString::fromStdString(dir_.file("out.txt")));
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  const QByteArray statements = out.readAll();
  EXPECT_TRUE(statements.contains("copy_of_victim")) << statements.toStdString();
  // The literal with the ";" arrives intact, so the split did not happen inside the string.
  EXPECT_TRUE(statements.contains("'b;c'")) << statements.toStdString();
  EXPECT_EQ(VictimRows(), 3);
}

// One instance per entry of `kEngineCases`, named by `EngineParamName`.
INSTANTIATE_TEST_SUITE_P(Engines, EditorExportSource, ::testing::ValuesIn(zelqo_test::kEngineCases),
                         zelqo_test::EngineParamName());

}  // namespace
