/*
 * Tests the server dialog against the process-wide ConnectionParams list, which TempConnectionList
 * empties and points at a temporary file for each test. Calls through ShowNewServerDialog and
 * ShowServerDialog reach a ModalForms runner whose lambda fills the fields and calls
 * btnApplyClick. The dialog's result then tells the caller whether Apply accepted. The tests check
 * that addresses are unique ignoring case, that only accepted changes reach the list and the file,
 * and that a failed save leaves both as they were. The last test checks that the address button
 * looks up a name for an IP address only.
 */
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "dialogs/frm.connection.server.h"
#include "workspace/dialogs/dialog_test_support.h"

namespace {

using namespace dialogs_test;

// The exact message shown when an address clashes with another entry.
const QString kDuplicate = QStringLiteral("Server address already exists. Cannot store duplicate server address.");

TEST(ServerDialog, NewServerStartsEmptyAsRemoteAndEditShowsTheEntry) {
  TempConnectionList list;
  TfrmConnectionServer fresh;
  fresh.NewServer();
  EXPECT_TRUE(fresh.IsNewServer());
  EXPECT_TRUE(fresh.edtServerAddress->text().isEmpty());
  EXPECT_TRUE(fresh.edtServerName->text().isEmpty());
  EXPECT_EQ(fresh.edtServerType->currentText(), QStringLiteral("Remote"));
  // Three types with "Internal" first; a new server defaults to "Remote".
  EXPECT_EQ(fresh.edtServerType->count(), 3);
  EXPECT_EQ(fresh.edtServerType->itemText(0), QStringLiteral("Internal"));

  // A server without a stored name shows its address as the name.
  TrdbmsConnectionParams_Server *server = list.AddServer(QStringLiteral("db1.example"), QString(),
                                                          TrdbmsServerType::stLocal);
  TfrmConnectionServer edit;
  // The shown name falls back to the address because no name was stored.
  edit.BindConnection(server);
  edit.show();
  EXPECT_EQ(edit.edtServerAddress->text(), QStringLiteral("db1.example"));
  EXPECT_EQ(edit.edtServerName->text(), QStringLiteral("db1.example"));
  EXPECT_EQ(edit.edtServerType->currentText(), QStringLiteral("Local"));
}

TEST(ServerDialog, NewServerIsAddedAndSavedOrRefusedAsADuplicateIgnoringCase) {
  TempConnectionList list;
  MessageBoxes boxes;
  // Stored in mixed case so the duplicate check below must ignore case.
  list.AddServer(QStringLiteral("Db1.Example"));

  {
    // Apply with a clashing address shows the duplicate message and leaves the dialog open, so its
    // result is not Accepted and ShowNewServerDialog returns false.
    ModalForms forms([](QDialog &form) {
      auto &dialog = static_cast<TfrmConnectionServer &>(form);
      dialog.edtServerAddress->setText(QStringLiteral("db1.EXAMPLE"));
      dialog.btnApplyClick();
      EXPECT_NE(dialog.result(), QDialog::Accepted) << "the dialog closed on a duplicate";
      return dialog.result();
    });
    // A non-null dummy value proves that a refused dialog resets the out pointer to null.
    TrdbmsConnectionParams_Server *added = reinterpret_cast<TrdbmsConnectionParams_Server *>(1);
    EXPECT_FALSE(ShowNewServerDialog(added));
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(boxes.texts, QStringList{kDuplicate});
    EXPECT_EQ(ConnectionParams.ServerList().size(), 1u);
  }

  ModalForms forms([](QDialog &form) {
    auto &dialog = static_cast<TfrmConnectionServer &>(form);
    dialog.edtServerAddress->setText(QStringLiteral("10.0.0.7"));
    dialog.edtServerName->setText(QStringLiteral("Reports"));
    // Index 1 of the type list is expected back as stLocal.
    dialog.edtServerType->setCurrentIndex(1);
    dialog.btnApplyClick();
    return dialog.result();
  });
  TrdbmsConnectionParams_Server *added = nullptr;
  ASSERT_TRUE(ShowNewServerDialog(added));
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(ConnectionParams.ServerList().size(), 2u);
  // The new server is appended at the end, and the out pointer is that entry.
  EXPECT_EQ(ConnectionParams.ServerList()[1].get(), added);
  EXPECT_EQ(added->Address, QStringLiteral("10.0.0.7"));
  EXPECT_EQ(added->Name(), QStringLiteral("Reports"));
  EXPECT_EQ(added->ServerType, TrdbmsServerType::stLocal);

  // A separate list read from the file shows that the name and ID were saved.
  TrdbmsConnectionParams reloaded;
  reloaded.LoadFromFile(list.file);
  ASSERT_EQ(reloaded.ServerList().size(), 2u);
  EXPECT_EQ(reloaded.ServerList()[1]->Name(), QStringLiteral("Reports"));
  EXPECT_EQ(reloaded.ServerList()[1]->ID, added->ID);
}

TEST(ServerDialog, EditKeepsItsOwnAddressButCannotTakeAnotherServers) {
  TempConnectionList list;
  MessageBoxes boxes;
  TrdbmsConnectionParams_Server *first = list.AddServer(QStringLiteral("alpha"), QStringLiteral("A"));
  TrdbmsConnectionParams_Server *second = list.AddServer(QStringLiteral("beta"), QStringLiteral("B"));

  TfrmConnectionServer dialog;
  dialog.BindConnection(second);
  // Another entry's address in a different case must be refused without touching either entry.
  dialog.edtServerAddress->setText(QStringLiteral("ALPHA"));
  dialog.edtServerName->setText(QStringLiteral("hijack"));
  dialog.btnApplyClick();
  EXPECT_EQ(boxes.texts, QStringList{kDuplicate});
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(first->Name(), QStringLiteral("A")) << "another server's entry was overwritten";
  EXPECT_EQ(second->Address, QStringLiteral("beta"));

  // Its own address (in another case), and a new address, are both accepted.
  dialog.edtServerAddress->setText(QStringLiteral("BETA"));
  dialog.edtServerName->setText(QStringLiteral("Beta box"));
  // The entry's own address in another case is no clash, so Apply accepts and stores the new
  // spelling.
  dialog.btnApplyClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(second->Address, QStringLiteral("BETA"));
  EXPECT_EQ(second->Name(), QStringLiteral("Beta box"));

  ModalForms forms([](QDialog &form) {
    auto &edit = static_cast<TfrmConnectionServer &>(form);
    edit.edtServerAddress->setText(QStringLiteral("gamma"));
    // Type index 0 is expected back as stInternal, and the accepted edit is also saved to the
    // file.
    edit.edtServerType->setCurrentIndex(0);
    edit.btnApplyClick();
    return edit.result();
  });
  ASSERT_TRUE(ShowServerDialog(*second));
  EXPECT_EQ(second->Address, QStringLiteral("gamma"));
  EXPECT_EQ(second->ServerType, TrdbmsServerType::stInternal);
  // Still only the one duplicate message from earlier.
  EXPECT_EQ(boxes.texts.size(), 1);
  TrdbmsConnectionParams reloaded;
  reloaded.LoadFromFile(list.file);
  ASSERT_EQ(reloaded.ServerList().size(), 2u);
  EXPECT_EQ(reloaded.ServerList()[1]->Address, QStringLiteral("gamma"));
}

TEST(ServerDialog, CancelChangesNothing) {
  TempConnectionList list;
  TrdbmsConnectionParams_Server *server = list.AddServer(QStringLiteral("alpha"), QStringLiteral("A"));
  // Text typed into a rejected dialog must not reach the entry, and with nothing saved no file
  // appears.
  ModalForms forms([](QDialog &form) {
    static_cast<TfrmConnectionServer &>(form).edtServerName->setText(QStringLiteral("changed"));
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(ShowServerDialog(*server));
  EXPECT_EQ(server->Name(), QStringLiteral("A"));
  TrdbmsConnectionParams_Server *added = nullptr;
  EXPECT_FALSE(ShowNewServerDialog(added));
  EXPECT_EQ(added, nullptr);
  EXPECT_EQ(ConnectionParams.ServerList().size(), 1u);
  EXPECT_FALSE(QFile::exists(list.file)) << "a cancelled dialog saved the list";
}

TEST(ServerDialog, AFailedSaveLeavesTheListAsItsFileHoldsIt) {
  TempConnectionList list;
  MessageBoxes boxes;
  TrdbmsConnectionParams_Server *kept = list.AddServer(QStringLiteral("alpha"), QStringLiteral("A"));
  // The parent folders of this path do not exist, so a save there fails.
  const QString unwritable = list.file + QStringLiteral("/missing-folder/list.cfg");

  // A new server whose save fails, then Cancel: nothing of it stays behind to be
  // written by the next save of the list.
  ConnectionParams.SetFilename(unwritable);
  {
    ModalForms forms([](QDialog &form) {
      auto &dialog = static_cast<TfrmConnectionServer &>(form);
      dialog.edtServerAddress->setText(QStringLiteral("delta"));
      dialog.btnApplyClick();
      EXPECT_NE(dialog.result(), QDialog::Accepted);
      return int(QDialog::Rejected);
    });
    TrdbmsConnectionParams_Server *added = nullptr;
    // Apply fails to save with one "Cannot write" message; after Cancel the list still holds only
    // "alpha", so the new entry is taken out again.
    EXPECT_FALSE(ShowNewServerDialog(added));
    EXPECT_EQ(added, nullptr);
  }
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("Cannot write"))) << boxes.texts[0].toStdString();
  EXPECT_EQ(ConnectionParams.ServerList().size(), 1u) << "the failed server stayed in the list, hidden";

  // An edit whose save fails keeps the entry's values.
  TfrmConnectionServer edit;
  edit.BindConnection(kept);
  edit.edtServerAddress->setText(QStringLiteral("omega"));
  edit.edtServerName->setText(QStringLiteral("O"));
  edit.btnApplyClick();
  // The failed save leaves the address and stored name as they were.
  EXPECT_EQ(kept->Address, QStringLiteral("alpha"));
  EXPECT_EQ(kept->StoredName(), QStringLiteral("A"));

  ConnectionParams.SetFilename(list.file);
  // Saving to the writable file shows that nothing from the failed attempts remains to be written.
  ConnectionParams.SaveToFile();
  TrdbmsConnectionParams reloaded;
  reloaded.LoadFromFile(list.file);
  ASSERT_EQ(reloaded.ServerList().size(), 1u);
  EXPECT_EQ(reloaded.ServerList()[0]->Address, QStringLiteral("alpha"));

  // A retry once the file can be written stores the server once.
  TfrmConnectionServer dialog;
  dialog.NewServer();
  dialog.edtServerAddress->setText(QStringLiteral("delta"));
  ConnectionParams.SetFilename(unwritable);
  dialog.btnApplyClick();
  ConnectionParams.SetFilename(list.file);
  // The first Apply fails to write and adds one message. The second, after the path is fixed,
  // shows nothing and must not meet its own earlier entry as a duplicate, so the list gains
  // exactly one server.
  dialog.btnApplyClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(boxes.texts.size(), 3) << "the retry met its own entry as a duplicate";
  EXPECT_EQ(ConnectionParams.ServerList().size(), 2u);
  EXPECT_EQ(dialog.ServerConnection(), ConnectionParams.ServerList()[1].get());
}

TEST(ServerDialog, ReverseLookupNamesAnAddressAndIgnoresHostNames) {
  TfrmConnectionServer dialog;
  dialog.NewServer();
  dialog.edtServerAddress->setText(QStringLiteral("localhost"));
  dialog.edtServerName->setText(QStringLiteral("kept"));
  // For a host name such as "localhost" no look-up starts, so the typed name stays.
  dialog.edtServerAddressButtonClick();
  Pump();
  EXPECT_EQ(dialog.edtServerName->text(), QStringLiteral("kept")) << "a host name started a look-up";

  dialog.edtServerAddress->setText(QStringLiteral("127.0.0.1"));
  dialog.edtServerAddressButtonClick();
  // The look-up answers asynchronously, so events are pumped for up to 10 seconds.
  ASSERT_TRUE(PumpUntil([&] { return dialog.edtServerName->text() != QStringLiteral("kept"); }, 10000))
      << "no name for 127.0.0.1";
  EXPECT_FALSE(dialog.edtServerName->text().isEmpty());
  // The name must be a real name, not the address echoed back.
  EXPECT_NE(dialog.edtServerName->text(), QStringLiteral("127.0.0.1"));
}

}  // namespace
