// The editor's "Export > To file" dialogs refuse an empty file name the moment the user
// presses Return: the dialog stays open with a message, and no transfer is handed over;
// once a file is named the same Return starts it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "app/application.dialogs.h"
#include "dialogs/frm.parameters.h"
#include "editor/frame.queryeditor.h"
#include "transferwindows/workspace.transfers.h"

namespace {

using TF = TSQLTaskDataTransporterFormat;

TEST(ExportFileName, AnEmptyFileNameIsRefusedBeforeAnyTransferStarts) {
  TframeQueryEditor editor;
  TrdbmsConnectionParams_Server server;
  TrdbmsConnectionParams_Database database;
  editor.BindData(server, database);
  editor.edtEditor->setText(QStringLiteral("select * from t"));
  QStringList messages;
  // Every message box is recorded and answered with OK at once, so the refusal can be checked
  // without a box blocking the test.
  const TMessageDialogRunner boxes = SetMessageDialogRunner([&](QMessageBox &aBox) {
    messages << aBox.text();
    return int(mrOk);
  });
  int submitted = 0;
  // Counts the transfers handed over; only the one started after the real name is entered should
  // arrive, so its target file must be the second name.
  const auto submitter = SetWorkspaceTransferSubmitter([&](std::unique_ptr<TSQLTaskDataTransporterRequest> aRequest) {
    ++submitted;
    EXPECT_EQ(aRequest->Target->Filename, QStringLiteral("/tmp/named.out"));
  });
  for (const TF format : {TF::tfSQLInsert, TF::tfFileCSV, TF::tfFileJSON}) {
    SCOPED_TRACE(static_cast<int>(format));
    messages.clear();
    submitted = 0;
    bool refused = false;
    // For the SQL insert format, Return is pressed in the object-name box, and that box is filled,
    // so the blank file name is the only thing left to refuse; "  " shows that blanks alone count
    // as empty.
    const auto runner = SetParametersDialogRunner([&](TfrmParameters &aDialog) {
      aDialog.show();
      QWidget *field = format == TF::tfSQLInsert ? aDialog.edtObjectname : aDialog.edtFilename;
      if (format == TF::tfSQLInsert) aDialog.edtObjectname->setText(QStringLiteral("target"));
      aDialog.edtFilename->setText(QStringLiteral("  "));
      QTest::keyClick(field, Qt::Key_Return);
      // Taken right after the first Return: the dialog must still be shown, not accepted, and
      // nothing submitted yet.
      refused = aDialog.isVisible() && aDialog.result() != QDialog::Accepted && submitted == 0;
      aDialog.edtFilename->setText(QStringLiteral("/tmp/named.out"));
      QTest::keyClick(aDialog.edtFilename, Qt::Key_Return);
      return aDialog.result();
    });
    editor.mniEditor_Export_ToFile_Click(format);
    // Put back at once because the installed lambda captures `format` and `refused` from this loop
    // pass by reference.
    SetParametersDialogRunner(runner);
    EXPECT_TRUE(refused);
    // Only the refusal speaks; the second Return, with a name, adds no message.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Please enter a file name for \""))) << messages[0].toStdString();
    EXPECT_EQ(submitted, 1);
  }
  SetWorkspaceTransferSubmitter(submitter);
  SetMessageDialogRunner(boxes);
}

}  // namespace
