/*
 * Drives the connection-settings dialog and its schema chooser against a fake SQL worker. The
 * tests cover per-engine field layouts, the connection test, database and schema list requests,
 * reading fields back into a database record, Apply with its save to the connection file, and the
 * modal helper functions. The fixture adds one server to a temporary connection list. Each Open
 * then builds a dialog around a FakeWorker that shares the fixture's FakeWorkerLog, binds it,
 * shows it, pumps events and by default announces the worker. The dialog's posted requests are
 * recorded by message id in the log's history, and tests reply to them with Answer in the order
 * they were sent. ModalForms replaces modal runs with a lambda, and MessageBoxes collects
 * message-box texts so nothing blocks.
 */
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "dialogs/frm.connection.settings.h"
#include "dialogs/frm.connection.settings.schemas.h"
#include "workspace/dialogs/dialog_test_support.h"

namespace {

using namespace dialogs_test;
using sqlmsg::WM_SQLIPC_CONNECTION;
using sqlmsg::WM_SQLIPC_DATABASE_LIST;
using sqlmsg::WM_SQLIPC_DATABASE_SCHEMA_LIST;

// Colors the message label is expected to take: green after a successful test, red for failures
// and refused requests.
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);

// The server pointer is owned by list. The log is shared with every FakeWorker, so it can still be
// inspected after the dialog is destroyed, as the Apply test does after reset.
class ConnectionSettings : public ::testing::Test {
 protected:
  // Every test starts with one server, so Apply has somewhere to store databases and server->ID
  // can be compared with what a connect request carries.
  void SetUp() override { server = list.AddServer(QStringLiteral("db.example"), QStringLiteral("Main")); }

  // Opens the dialog for aDatabase as a caller does: bound, shown, worker announced.
  void Open(const TrdbmsConnectionParams_Database &aDatabase, bool aEditableDriver = true, bool aAnnounce = true) {
    // A new FakeWorker is built from the current log on each call. Tests that assign a fresh log
    // before Open therefore get a clean history, and the previous dialog is destroyed when the
    // unique_ptr is replaced.
    dialog = std::make_unique<TfrmConnectionSettings>(nullptr, std::make_unique<FakeWorker>(log));
    dialog->BindConnection(*server, aDatabase, aEditableDriver, true);
    dialog->show();
    // Pumping lets the show event run, and that is when the dialog asks for its worker (the first
    // test checks requestedFor right after this).
    Pump();
    // Skipping the announcement leaves the dialog with no worker, which the refusal test relies
    // on.
    if (aAnnounce) AnnounceWorker(*dialog);
  }
  // An empty driver and name give a new record; this overload always passes true for the
  // editable-driver flag.
  void Open(const QString &aDriver = QString(), const QString &aName = QString(), bool aAnnounce = true) {
    TrdbmsConnectionParams_Database db;
    db.DriverID = aDriver;
    db.Name = aName;
    Open(db, true, aAnnounce);
  }
  void SelectDriver(const QString &aDriverID) {
    // Drivers are found by their item data (the identifier), not by display text. A missing
    // identifier fails and returns at once instead of leaving index -1 selected.
    const int index = dialog->edtDriverID->findData(aDriverID);
    ASSERT_GE(index, 0) << aDriverID.toStdString();
    dialog->edtDriverID->setCurrentIndex(index);
  }
  // The dialog marks success or failure through the label's WindowText palette color.
  QColor MessageColor() const { return dialog->lblMessage->palette().color(QPalette::WindowText); }
  QString Message() const { return dialog->lblMessage->text(); }
  // Returns a copy of the message ids posted so far, in posting order.
  std::vector<std::uint32_t> Sent() const { return log->history; }

  TempConnectionList list;
  MessageBoxes boxes;
  TrdbmsConnectionParams_Server *server = nullptr;
  // Initialised before any dialog exists; a test that reassigns it must do so before the next Open
  // for the new worker to use it.
  std::shared_ptr<FakeWorkerLog> log = std::make_shared<FakeWorkerLog>();
  std::unique_ptr<TfrmConnectionSettings> dialog;
};

// A new record sits on item 0 while no worker has announced itself and switches to MSSQL once one
// does. The driver list is sorted ignoring case and carries an integer kind under UserRole + 1,
// which is 12 for NexusDB.
TEST_F(ConnectionSettings, ANewDatabaseShowsTheFirstDriverUntilItsWorkerComesThenSQLServer) {
  // Opened without announcing, so the state before the worker arrives can be checked.
  Open(TrdbmsConnectionParams_Database(), true, false);
  // Exactly one worker request so far, made for this dialog's window handle.
  ASSERT_EQ(log->requestedFor, std::vector<msg::WindowHandle>{dialog->WindowHandle()});
  QComboBox *drivers = dialog->edtDriverID;
  ASSERT_GE(drivers->count(), 2);
  EXPECT_EQ(drivers->currentIndex(), 0);
  // Each neighbouring pair is compared. For items A, b, C both compare(A, b) and compare(b, C)
  // must be <= 0, since case is ignored.
  for (int i = 1; i < drivers->count(); ++i)
    EXPECT_LE(drivers->itemText(i - 1).compare(drivers->itemText(i), Qt::CaseInsensitive), 0) << "not sorted at " << i;
  EXPECT_GE(drivers->findData(QStringLiteral("NexusDB")), 0);
  EXPECT_EQ(drivers->itemData(drivers->findData(QStringLiteral("NexusDB")), Qt::UserRole + 1).toInt(), 12);

  // Showing again asks for no second worker.
  dialog->hide();
  // A second show event must not start another worker request.
  dialog->show();
  Pump();
  EXPECT_EQ(log->requestedFor.size(), 1u);

  AnnounceWorker(*dialog);
  EXPECT_EQ(dialog->SQLWorkerID(), kFakeWorkerId);
  EXPECT_EQ(drivers->currentData().toString(), QStringLiteral("MSSQL"));
  EXPECT_FALSE(dialog->liCS_OSAuthentication->isHidden());
  EXPECT_TRUE(dialog->liCS_VendorLib->isHidden());
  // Selecting the default driver and its layout must not post anything to the worker.
  EXPECT_TRUE(Sent().empty()) << "filling the dialog sent a request";
}

// For each driver, exactly the listed optional rows are both visible and enabled, the always rows
// stay visible, and AllowCatalogRetrieve matches the catalog flag.
TEST_F(ConnectionSettings, EachEngineHasItsOwnLayout) {
  Open();
  struct Layout {
    const char *driver;
    std::set<QString> shown;
    bool catalog;
  };
  // Rows are matched by objectName, so these strings must equal the widgets' object names.
  const Layout layouts[] = {
      {"Ora", {"liCharacterSet", "liCS_Oracle_AuthMode", "liCS_DefaultSchema"}, false},
      {"MSSQL", {"liCS_OSAuthentication", "liCS_DefaultSchema"}, true},
      {"MySQL", {"liCharacterSet", "liCS_VendorLib"}, true},
      {"FB", {"liCS_Protocol", "liCS_Role", "liCharacterSet", "liCS_VendorLib"}, false},
      {"PG", {"liCharacterSet", "liCS_DefaultSchema", "liCS_VendorLib"}, true},
      {"NexusDB", {"liCS_Protocol"}, true},
  };
  const std::vector<QWidget *> optional = {dialog->liCS_OSAuthentication, dialog->liCS_Protocol, dialog->liCS_Role,
                                           dialog->liCharacterSet,        dialog->liCS_Oracle_AuthMode,
                                           dialog->liCS_DefaultSchema,    dialog->liCS_VendorLib};
  const std::vector<QWidget *> always = {dialog->liDriverID,   dialog->liDatabaseName, dialog->liUsername,
                                         dialog->liUserPassword, dialog->liServerPort,  dialog->liExpressInstance};
  for (const Layout &layout : layouts) {
    SCOPED_TRACE(layout.driver);
    SelectDriver(QString::fromLatin1(layout.driver));
    for (QWidget *item : optional) {
      // A row that is not listed must be both hidden and disabled. ReadDialog takes optional
      // fields only from enabled items, as a later test shows.
      const bool expected = layout.shown.count(item->objectName()) > 0;
      EXPECT_EQ(!item->isHidden(), expected) << item->objectName().toStdString();
      EXPECT_EQ(item->isEnabled(), expected) << item->objectName().toStdString();
    }
    for (QWidget *item : always) EXPECT_FALSE(item->isHidden()) << item->objectName().toStdString();
    EXPECT_EQ(dialog->AllowCatalogRetrieve(), layout.catalog);
  }

  // The engines' option lists with their defaults.
  SelectDriver(QStringLiteral("FB"));
  // FB offers four protocols with TCPIP preselected, and UTF8 as its charset.
  EXPECT_EQ(dialog->edtProtocol->count(), 4);
  EXPECT_EQ(dialog->edtProtocol->currentText(), QStringLiteral("TCPIP"));
  EXPECT_EQ(dialog->edtCharset->currentText(), QStringLiteral("UTF8"));
  SelectDriver(QStringLiteral("NexusDB"));
  EXPECT_EQ(dialog->edtProtocol->currentText(), QStringLiteral("TCPv4"));
  // For NexusDB, catalog retrieval depends on the chosen protocol as well as the driver.
  dialog->edtProtocol->setCurrentText(QStringLiteral("Local"));
  EXPECT_FALSE(dialog->AllowCatalogRetrieve()) << "a local NexusDB folder has no catalog to list";
  dialog->edtProtocol->setCurrentText(QStringLiteral("Http"));
  EXPECT_TRUE(dialog->AllowCatalogRetrieve());
}

// An identifier missing from the built-in driver list is still shown as current and survives
// ReadDialog unchanged.
TEST_F(ConnectionSettings, ADriverWithoutALayoutKeepsTheCurrentOneAndItsIdentifier) {
  TrdbmsConnectionParams_Database db;
  db.DriverID = QStringLiteral("ODBCX");
  db.Name = QStringLiteral("legacy");
  // The layout of the first driver stays: kind 0 has none of its own.
  Open(db);
  // The combo holds ODBCX as item data even though the list had no entry for it.
  EXPECT_EQ(dialog->edtDriverID->currentData().toString(), QStringLiteral("ODBCX"));
  TrdbmsConnectionParams_Database read;
  dialog->ReadDialog(read);
  EXPECT_EQ(read.DriverID, QStringLiteral("ODBCX")) << "an unlisted driver was lost on reading";
}

// The test button posts one connect request carrying the server and the typed fields, and shows
// Running... with a busy override cursor. Success turns the text green, enables Apply and marks
// the connection assigned. Repeating with unchanged fields posts nothing, while each edit clears
// the message and forces a new connect.
TEST_F(ConnectionSettings, TestShowsRunningThenSuccessAndAChangedFieldNeedsANewTest) {
  Open(QStringLiteral("PG"), QStringLiteral("sales"));
  dialog->edtUsername->setText(QStringLiteral("alice"));
  dialog->edtPassword->setText(QStringLiteral("secret"));

  dialog->btnTestConnectionClick();
  EXPECT_EQ(Message(), QStringLiteral("Running..."));
  EXPECT_TRUE(dialog->IsBusy());
  EXPECT_EQ(QApplication::overrideCursor() != nullptr, true);
  // Last fetches the newest recorded request with that id as its payload type; it is checked
  // against null before use.
  auto *connect = log->Last<TrdbmsSQLIPCConnection>(WM_SQLIPC_CONNECTION);
  ASSERT_NE(connect, nullptr);
  EXPECT_EQ(connect->Server->Address, QStringLiteral("db.example"));
  EXPECT_EQ(connect->Server->ID, server->ID);
  EXPECT_EQ(connect->Database->Name, QStringLiteral("sales"));
  EXPECT_EQ(connect->Database->Username, QStringLiteral("alice"));
  EXPECT_EQ(connect->Database->Password, QStringLiteral("secret"));

  // Delivers the reply to the pending connect; true means success.
  Answer<TrdbmsSQLIPCConnection>(*dialog, *log, true);
  EXPECT_EQ(Message(), QStringLiteral("Connected successfully"));
  EXPECT_EQ(MessageColor(), kGreen);
  EXPECT_TRUE(dialog->btnApply->isEnabled());
  EXPECT_FALSE(dialog->IsBusy());
  // The override cursor must be restored when the run ends, not only when the dialog closes.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor stayed";
  EXPECT_TRUE(dialog->ConnectionAssigned());

  // Again, with nothing changed: success at once, no second connect.
  dialog->lblMessage->clear();
  dialog->btnTestConnectionClick();
  Pump();
  EXPECT_EQ(Message(), QStringLiteral("Connected successfully"));
  // The history still holds only the first connect.
  EXPECT_EQ(Sent().size(), 1u);

  // Any connection field changed: the earlier test no longer counts.
  const std::vector<std::function<void()>> changes = {
      [&] { dialog->edtPassword->setText(QStringLiteral("other")); },
      [&] { dialog->edtServerPort->setValue(5433); },
      [&] { dialog->edtDatabase->setCurrentText(QStringLiteral("sales2")); },
      [&] { dialog->edtCharset->setCurrentText(QStringLiteral("LATIN1")); },
      [&] { dialog->edtVendorLib->setText(QStringLiteral("/opt/pg/libpq.so")); },
  };
  // Changes accumulate, so after change i there have been 2 + i connects. For example, the third
  // change (i = 2) expects four: the original one plus one each for changes 0, 1 and 2.
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    changes[i]();
    EXPECT_FALSE(dialog->ConnectionAssigned());
    EXPECT_TRUE(Message().isEmpty()) << "the old success stayed on screen";
    dialog->btnTestConnectionClick();
    // ASSERT stops the loop if no connect was posted, so Answer is never called with nothing
    // pending.
    ASSERT_EQ(Sent().size(), 2 + i) << "no new connect after a change";
    Answer<TrdbmsSQLIPCConnection>(*dialog, *log, true);
    EXPECT_TRUE(dialog->ConnectionAssigned());
  }
}

// An edit made after the connect was posted but before its reply voids the success, and the next
// test sends the edited user.
TEST_F(ConnectionSettings, AFieldChangedWhileConnectingIsNotTakenAsTested) {
  Open(QStringLiteral("PG"), QStringLiteral("sales"));
  dialog->btnTestConnectionClick();
  dialog->edtUsername->setText(QStringLiteral("bob"));
  Answer<TrdbmsSQLIPCConnection>(*dialog, *log, true);
  EXPECT_FALSE(dialog->ConnectionAssigned());
  dialog->btnTestConnectionClick();
  // Two connects in all: the answered one and a new one carrying the edited field.
  EXPECT_EQ(Sent().size(), 2u);
  ASSERT_NE(log->Last<TrdbmsSQLIPCConnection>(WM_SQLIPC_CONNECTION), nullptr);
  EXPECT_EQ(log->Last<TrdbmsSQLIPCConnection>(WM_SQLIPC_CONNECTION)->Database->Username, QStringLiteral("bob"));
}

// A failed connect ends the run, sets ConnectionError and shows the server's text in red.
TEST_F(ConnectionSettings, AFailedConnectStaysInRedAfterTheRunEnds) {
  Open(QStringLiteral("MySQL"), QStringLiteral("shop"));
  dialog->btnTestConnectionClick();
  Answer<TrdbmsSQLIPCConnection>(*dialog, *log, false, QStringLiteral("Access denied for user 'shop'"));
  EXPECT_FALSE(dialog->IsBusy());
  EXPECT_TRUE(dialog->ConnectionError());
  EXPECT_FALSE(dialog->ConnectionAssigned());
  EXPECT_EQ(Message(), QStringLiteral("Access denied for user 'shop'"));
  EXPECT_EQ(MessageColor(), kRed);
}

// A successful test with no database name leaves Apply disabled. Entering the database field then
// reuses the connection and sends only the list request, and its reply fills the combo and selects
// the first name.
TEST_F(ConnectionSettings, EnteringTheDatabaseFieldListsTheServersDatabases) {
  Open(QStringLiteral("MSSQL"));
  dialog->edtUsername->setText(QStringLiteral("sa"));
  dialog->btnTestConnectionClick();
  Answer<TrdbmsSQLIPCConnection>(*dialog, *log, true);
  EXPECT_EQ(Message(), QStringLiteral("Connected successfully"));
  EXPECT_FALSE(dialog->btnApply->isEnabled()) << "a successful test enabled Apply without a database name";

  // Over the connection already made: only the list request.
  dialog->edtDatabaseEnter();
  EXPECT_EQ(Sent(), (std::vector<std::uint32_t>{WM_SQLIPC_CONNECTION, WM_SQLIPC_DATABASE_LIST}));
  Answer<TrdbmsSQLIPCConnection>(*dialog, *log, true, QString(), [](TrdbmsSQLIPCConnection &r) {
    r.List = QStringList{QStringLiteral("master"), QStringLiteral("sales")};
  });
  EXPECT_EQ(dialog->edtDatabase->count(), 2);
  // No name was typed, so the first listed name becomes current.
  EXPECT_EQ(dialog->edtDatabase->currentText(), QStringLiteral("master"));
  EXPECT_FALSE(dialog->IsBusy());

  // A list is there: entering again fetches nothing.
  dialog->edtDatabaseEnter();
  EXPECT_EQ(Sent().size(), 2u);
}

// With no connection yet, entering the field posts a connect first and holds the list request
// back. The list request is still posted after the connect fails, and it is the list's own failure
// that ends in red.
TEST_F(ConnectionSettings, AFailedConnectStillSendsTheQueuedListRequest) {
  Open(QStringLiteral("PG"));
  dialog->edtUsername->setText(QStringLiteral("alice"));
  dialog->edtDatabaseEnter();
  // Only the connect so far; the list request waits for the connect's answer.
  EXPECT_EQ(Sent(), std::vector<std::uint32_t>{WM_SQLIPC_CONNECTION});
  Answer<TrdbmsSQLIPCConnection>(*dialog, *log, false, QStringLiteral("could not connect"));
  EXPECT_EQ(Sent(), (std::vector<std::uint32_t>{WM_SQLIPC_CONNECTION, WM_SQLIPC_DATABASE_LIST}));
  Answer<TrdbmsSQLIPCConnection>(*dialog, *log, false, QStringLiteral("not connected"));
  EXPECT_EQ(Message(), QStringLiteral("not connected"));
  EXPECT_EQ(MessageColor(), kRed);
  EXPECT_FALSE(dialog->IsBusy());
}

// For engines with users, a blank or whitespace-only username blocks the list request, while MSSQL
// can instead be unblocked by switching on OS authentication. Each case starts a new log so
// histories do not mix.
TEST_F(ConnectionSettings, TheDatabaseListWaitsForTheFieldsTheServerNeeds) {
  struct Case {
    const char *driver;
    std::function<void(TfrmConnectionSettings &)> fill;  // makes the list worth asking for
  };
  const Case cases[] = {
      {"MySQL", [](TfrmConnectionSettings &d) { d.edtUsername->setText(QStringLiteral("root")); }},
      {"PG", [](TfrmConnectionSettings &d) { d.edtUsername->setText(QStringLiteral("alice")); }},
      {"MSSQL", [](TfrmConnectionSettings &d) { d.edtUseOSAuthentication->setCurrentIndex(1); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.driver);
    log = std::make_shared<FakeWorkerLog>();
    Open(QString::fromLatin1(c.driver));
    // Three spaces count as no user, so the name is trimmed before this check.
    dialog->edtUsername->setText(QStringLiteral("   "));
    dialog->edtDatabaseEnter();
    EXPECT_TRUE(Sent().empty()) << "the list was asked for without a user";
    EXPECT_FALSE(dialog->IsBusy());
    // Supplies whatever the engine needs before the second attempt.
    c.fill(*dialog);
    dialog->edtDatabaseEnter();
    // Only the connect: the list request is queued behind it.
    EXPECT_EQ(Sent(), std::vector<std::uint32_t>{WM_SQLIPC_CONNECTION});
  }
  // NexusDB has no users: its list needs nothing more.
  log = std::make_shared<FakeWorkerLog>();
  // NexusDB needs no user, so entering the field connects straight away.
  Open(QStringLiteral("NexusDB"));
  dialog->edtDatabaseEnter();
  EXPECT_EQ(Sent(), std::vector<std::uint32_t>{WM_SQLIPC_CONNECTION});
}

// An error clears as soon as a field is edited. A failure reply to a request sent before an edit
// is not shown at all.
TEST_F(ConnectionSettings, AnErrorGoesWhenTheFieldsThatCausedItAreEdited) {
  Open(QStringLiteral("MySQL"));
  dialog->edtUsername->setText(QStringLiteral("root"));
  dialog->btnTestConnectionClick();
  Answer<TrdbmsSQLIPCConnection>(*dialog, *log, false, QStringLiteral("Access denied for user 'root'"));
  EXPECT_EQ(Message(), QStringLiteral("Access denied for user 'root'"));
  // The full text is also put in the tooltip, so a long error can be read whole.
  EXPECT_EQ(dialog->lblMessage->toolTip(), Message()) << "a long error can be read whole";
  dialog->edtUsername->setText(QStringLiteral("shop"));
  EXPECT_TRUE(Message().isEmpty()) << "the error stayed while the user fixed its cause";
  EXPECT_FALSE(dialog->ConnectionError());

  // An answer to settings edited while it was on its way is no longer about the fields.
  dialog->edtDatabase->setCurrentText(QStringLiteral("shop"));
  dialog->btnTestConnectionClick();
  // Edited after the click, so the failure on its way no longer describes the current fields.
  dialog->edtPassword->setText(QStringLiteral("right one"));
  Answer<TrdbmsSQLIPCConnection>(*dialog, *log, false, QStringLiteral("Access denied for user 'shop'"));
  EXPECT_TRUE(Message().isEmpty()) << Message().toStdString();
  EXPECT_FALSE(dialog->IsBusy());
}

// A name typed before the list arrives stays current when the list contains it.
TEST_F(ConnectionSettings, TheListKeepsANameTheUserTyped) {
  Open(QStringLiteral("MySQL"));
  dialog->edtUsername->setText(QStringLiteral("root"));
  dialog->edtDatabase->setCurrentText(QStringLiteral("shop"));
  dialog->edtDatabaseEnter();
  // The first Answer is for the connect and the second for the queued list request.
  Answer<TrdbmsSQLIPCConnection>(*dialog, *log, true);
  Answer<TrdbmsSQLIPCConnection>(*dialog, *log, true, QString(), [](TrdbmsSQLIPCConnection &r) {
    r.List = QStringList{QStringLiteral("mysql"), QStringLiteral("shop"), QStringLiteral("test")};
  });
  EXPECT_EQ(dialog->edtDatabase->count(), 3);
  EXPECT_EQ(dialog->edtDatabase->currentText(), QStringLiteral("shop"));
}

// Neither Running... nor a long wrapping error may move the password field or the test button.
// Positions are compared in dialog coordinates before and after.
TEST_F(ConnectionSettings, TheFieldsStayWhereTheyAreWhateverTheResultSays) {
  Open(QStringLiteral("PG"), QStringLiteral("sales"));
  dialog->adjustSize();
  Pump();
  // mapTo with the origin gives the field's top-left corner in the dialog's coordinates.
  const auto where = [&] { return dialog->edtPassword->mapTo(dialog.get(), QPoint()); };
  const QPoint before = where();
  const QPoint button = dialog->btnTestConnection->mapTo(dialog.get(), QPoint());
  dialog->btnTestConnectionClick();
  Pump();
  EXPECT_EQ(where(), before) << "\"Running...\" moved the fields";
  Answer<TrdbmsSQLIPCConnection>(*dialog, *log, false,
                                 QStringLiteral("connection to server at \"db.example\", port 5432 failed: FATAL: "
                                                "password authentication failed for user \"alice\" and a long tail "
                                                "of words that wraps over several lines of the box"));
  Pump();
  EXPECT_EQ(where(), before) << "a long error moved the fields";
  EXPECT_EQ(dialog->btnTestConnection->mapTo(dialog.get(), QPoint()), button);
}

// For FB and Ora, entering the database field posts nothing; these are also the two layouts whose
// catalog flag is false.
TEST_F(ConnectionSettings, EnteringTheDatabaseFieldOfFirebirdOrOracleFetchesNothing) {
  for (const char *driver : {"FB", "Ora"}) {
    // The log is shared across both iterations, which works only because the first posts nothing.
    Open(QString::fromLatin1(driver));
    dialog->edtDatabaseEnter();
    EXPECT_TRUE(Sent().empty()) << driver;
  }
}

// Each field set on a record comes back equal from ReadDialog. DriverName is filled, EngineType is
// NexusDB only for that identifier, and FriendlyName is built as the name plus the driver in
// brackets, e.g. sales [PG].
TEST_F(ConnectionSettings, EveryFieldIsReadBackAsFilled) {
  struct Case {
    const char *driver;
    std::function<void(TrdbmsConnectionParams_Database &)> set;
  };
  const Case cases[] = {
      {"PG",
       [](TrdbmsConnectionParams_Database &d) {
         d.Charset = QStringLiteral("EUC_JIS_2004");  // not in the list: kept
         d.MetaDefSchema = QStringLiteral("public");
         d.VendorLib = QStringLiteral("/usr/lib/libpq.so.5");
       }},
      {"MSSQL",
       [](TrdbmsConnectionParams_Database &d) {
         d.OSAuthent = true;
         d.ExpressInstance = true;
         d.MetaDefSchema = QStringLiteral("dbo");
       }},
      {"FB",
       [](TrdbmsConnectionParams_Database &d) {
         d.Protocol = TrdbmsEngineProtocol::epLocal;
         d.RoleName = QStringLiteral("RDB$ADMIN");
         d.Charset = QStringLiteral("WIN1252");
       }},
      {"Ora",
       [](TrdbmsConnectionParams_Database &d) {
         d.Charset = QStringLiteral("NLS_LANG");
         d.AuthMode = QStringLiteral("SysDBA");
       }},
      {"MySQL", [](TrdbmsConnectionParams_Database &d) { d.Charset = QStringLiteral("Latin1"); }},
      {"NexusDB", [](TrdbmsConnectionParams_Database &d) { d.Protocol = TrdbmsEngineProtocol::epNamedPipe; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.driver);
    TrdbmsConnectionParams_Database db;
    db.DriverID = QString::fromLatin1(c.driver);
    db.Name = QStringLiteral("sales");
    db.Username = QStringLiteral("alice");
    // A password with separator and brace characters must be read back verbatim.
    db.Password = QStringLiteral("p;w={x}");
    db.Port = 6543;
    db.MetaSchemaList = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    c.set(db);
    Open(db);
    TrdbmsConnectionParams_Database read;
    read.MetaSchemaList = db.MetaSchemaList;
    dialog->ReadDialog(read);
    EXPECT_EQ(read.DriverID, db.DriverID);
    EXPECT_FALSE(read.DriverName.isEmpty());
    // Every identifier except NexusDB maps to the FireDAC engine type.
    EXPECT_EQ(read.EngineType, db.DriverID == QStringLiteral("NexusDB") ? TrdbmsEngineType::etNexusDB
                                                                         : TrdbmsEngineType::etFireDAC);
    EXPECT_EQ(read.Name, db.Name);
    EXPECT_EQ(read.FriendlyName, QStringLiteral("sales [%1]").arg(db.DriverID));
    EXPECT_EQ(read.Username, db.Username);
    EXPECT_EQ(read.Password, db.Password);
    EXPECT_EQ(read.Port, db.Port);
    EXPECT_EQ(read.OSAuthent, db.OSAuthent);
    EXPECT_EQ(read.ExpressInstance, db.ExpressInstance);
    EXPECT_EQ(read.MetaDefSchema, db.MetaDefSchema);
    EXPECT_EQ(read.VendorLib, db.VendorLib);
    EXPECT_EQ(read.Protocol, db.Protocol);
    EXPECT_EQ(read.RoleName, db.RoleName);
    EXPECT_EQ(read.AuthMode, db.AuthMode);
    EXPECT_EQ(read.Charset, db.Charset);
  }
}

TEST_F(ConnectionSettings, OptionalFieldsAreReadOnlyFromEnabledItemsAndTrimmed) {
  Open(QStringLiteral("FB"), QStringLiteral("emp"));
  // Surrounding spaces are expected to be trimmed on reading.
  dialog->edtCS_Firebird_Rolename->setText(QStringLiteral("  manager  "));
  dialog->edtProtocol->setCurrentText(QStringLiteral("NetBEUI"));
  TrdbmsConnectionParams_Database read;
  dialog->ReadDialog(read);
  EXPECT_EQ(read.RoleName, QStringLiteral("manager"));
  // NetBEUI is offered in the combo but has no engine protocol, so it reads as epUnknown.
  EXPECT_EQ(read.Protocol, TrdbmsEngineProtocol::epUnknown) << "a protocol with no counterpart";
  dialog->edtProtocol->setCurrentText(QStringLiteral("TCPIP"));
  // The same record is read into again, so each call overwrites the earlier values.
  dialog->ReadDialog(read);
  EXPECT_EQ(read.Protocol, TrdbmsEngineProtocol::epTCPIP);

  // PostgreSQL hides role and protocol: neither is read from the hidden items.
  SelectDriver(QStringLiteral("PG"));
  dialog->edtCharset->setCurrentIndex(0);  // the empty entry
  dialog->ReadDialog(read);
  EXPECT_TRUE(read.RoleName.isEmpty());
  EXPECT_EQ(read.Protocol, TrdbmsEngineProtocol::epUnknown);
  EXPECT_TRUE(read.Charset.isEmpty());
  // The name is still emp from the bound record, so the friendly name follows the new driver: emp
  // [PG].
  EXPECT_EQ(read.FriendlyName, QStringLiteral("emp [PG]"));

  // An empty database name leaves name and friendly name as they were.
  dialog->edtDatabase->setCurrentText(QString());
  dialog->ReadDialog(read);
  // With the field empty, read keeps the name and friendly name from the previous call.
  EXPECT_EQ(read.Name, QStringLiteral("emp"));
  EXPECT_EQ(read.FriendlyName, QStringLiteral("emp [PG]"));

  // A lower-case NexusDB identifier is still the NexusDB engine.
  TrdbmsConnectionParams_Database nexus;
  nexus.DriverID = QStringLiteral("nexusdb");
  // Replaces the dialog; read still holds the earlier values, but EngineType is rewritten from the
  // driver.
  Open(nexus);
  dialog->ReadDialog(read);
  EXPECT_EQ(read.EngineType, TrdbmsEngineType::etNexusDB);
}

// TCPIP and TCPv4 both map to epTCPIP, while unlisted names and the empty string give epUnknown.
TEST_F(ConnectionSettings, ProtocolNamesMapToTheEngineProtocols) {
  const std::map<QString, TrdbmsEngineProtocol> names = {
      {QStringLiteral("Local"), TrdbmsEngineProtocol::epLocal},
      {QStringLiteral("TCPIP"), TrdbmsEngineProtocol::epTCPIP},
      {QStringLiteral("TCPv4"), TrdbmsEngineProtocol::epTCPIP},
      {QStringLiteral("NamedPipe"), TrdbmsEngineProtocol::epNamedPipe},
      {QStringLiteral("SharedMemory"), TrdbmsEngineProtocol::epSharedMemory},
      {QStringLiteral("Http"), TrdbmsEngineProtocol::epHTTP},
      {QStringLiteral("NetBEUI"), TrdbmsEngineProtocol::epUnknown},
      {QStringLiteral("SPX"), TrdbmsEngineProtocol::epUnknown},
      {QString(), TrdbmsEngineProtocol::epUnknown},
  };
  for (const auto &[name, protocol] : names) EXPECT_EQ(EngineProtocolFromName(name), protocol) << name.toStdString();
}

// Apply is enabled only while the database name is non-empty, with a tooltip explaining why.
// Applying accepts the dialog, stores the record under the server with its DBID and writes the
// list file, so a fresh load sees it.
TEST_F(ConnectionSettings, ApplyNeedsADatabaseNameThenStoresAndSaves) {
  TrdbmsConnectionParams_Database db;
  db.DriverID = QStringLiteral("PG");
  Open(db);
  EXPECT_FALSE(dialog->btnApply->isEnabled());
  EXPECT_EQ(dialog->edtDatabase->toolTip(), QStringLiteral("A Database name must be selected"));
  dialog->edtDatabase->setCurrentText(QStringLiteral("sales"));
  EXPECT_TRUE(dialog->btnApply->isEnabled());
  dialog->edtDatabase->setCurrentText(QString());
  EXPECT_FALSE(dialog->btnApply->isEnabled());
  dialog->edtDatabase->setCurrentText(QStringLiteral("sales"));

  dialog->btnApplyClick();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  ASSERT_EQ(server->Databases.Count(), 1);
  EXPECT_EQ(server->Databases[0]->DBID, db.DBID);
  EXPECT_EQ(server->Databases[0]->FriendlyName, QStringLiteral("sales [PG]"));
  TrdbmsConnectionParams reloaded;
  // Loading from the file proves Apply saved to disk, not only in memory.
  reloaded.LoadFromFile(list.file);
  ASSERT_EQ(reloaded.ServerList().size(), 1u);
  ASSERT_EQ(reloaded.ServerList()[0]->Databases.Count(), 1);
  EXPECT_EQ(reloaded.ServerList()[0]->Databases[0]->Name, QStringLiteral("sales"));

  // Closing the dialog ends its worker.
  dialog.reset();
  EXPECT_EQ(log->ended, std::vector<msg::ThreadId>{kFakeWorkerId});
}

// If the bound server is gone from the global server list, Apply does not accept and shows exactly
// one explanatory message box.
TEST_F(ConnectionSettings, ApplyForAServerNoLongerListedStoresNothingAndSaysSo) {
  Open(QStringLiteral("PG"), QStringLiteral("sales"));
  ConnectionParams.ServerList().clear();
  dialog->btnApplyClick();
  EXPECT_NE(dialog->result(), QDialog::Accepted);
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("no longer in the connection list")));
}

// ShowConnectionSettingsDialog returns true on OK and copies the stored settings into the caller's
// record, keeping its DBID. On cancel it returns false and leaves the record untouched.
TEST_F(ConnectionSettings, ShowConnectionSettingsDialogHandsBackTheStoredSettingsOnOK) {
  TrdbmsConnectionParams_Database db;
  db.DriverID = QStringLiteral("MySQL");
  db.Name = QStringLiteral("shop");
  const QString id = db.DBID;
  // The helper builds its own dialog, so this lambda posts the worker-started message to that form
  // directly before editing it.
  ModalForms forms([](QDialog &form) {
    auto &settings = static_cast<TfrmConnectionSettings &>(form);
    settings.show();
    Pump();
    msg::post_window(settings.WindowHandle(), sqlmsg::WM_SQLMANAGER_WORKER_STARTED, 0, kFakeWorkerId);
    Pump();
    settings.edtUsername->setText(QStringLiteral("shopper"));
    settings.btnApplyClick();
    return settings.result();
  });
  ASSERT_TRUE(ShowConnectionSettingsDialog(*server, db));
  EXPECT_EQ(db.DBID, id);
  EXPECT_EQ(db.Username, QStringLiteral("shopper"));
  EXPECT_EQ(db.FriendlyName, QStringLiteral("shop [MySQL]"));
  ASSERT_EQ(server->Databases.Count(), 1);
  EXPECT_EQ(server->Databases[0]->Username, QStringLiteral("shopper"));

  // From here on every modal form is rejected without being touched.
  forms.run = [](QDialog &) { return int(QDialog::Rejected); };
  TrdbmsConnectionParams_Database untouched;
  EXPECT_FALSE(ShowConnectionSettingsDialog(*server, untouched));
  EXPECT_TRUE(untouched.Name.isEmpty());
}

// Without a database name, the schema button only shows a message. With one, it connects, asks for
// that database's schemas, opens the chooser with them and stores the chosen default in both the
// field and the dialog's record.
TEST_F(ConnectionSettings, TheSchemaButtonListsSchemasAndStoresTheChoice) {
  Open(QStringLiteral("PG"));
  dialog->edtDefaultMetaSchemaButtonClick();
  EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Please select a database.")});
  EXPECT_TRUE(Sent().empty());

  dialog->edtDatabase->setCurrentText(QStringLiteral("sales"));
  dialog->edtDefaultMetaSchemaButtonClick();
  // Answers the connect; the schema request is posted after it.
  Answer<TrdbmsSQLIPCConnection>(*dialog, *log, true);
  auto *schemas = log->Last<TrdbmsSQLIPCDatabaseSchemaList>(WM_SQLIPC_DATABASE_SCHEMA_LIST);
  ASSERT_NE(schemas, nullptr);
  EXPECT_EQ(schemas->DatabaseName, QStringLiteral("sales"));

  // Installed before the schema reply because that reply is what opens the chooser.
  ModalForms forms([](QDialog &form) {
    auto &choose = static_cast<TfrmConnectionSettingsSchemas &>(form);
    EXPECT_EQ(choose.edtSchemaList->count(), 3);
    // Row 2 is sales, and setting it as default also ticks it, so the stored selection is that
    // single name.
    choose.edtSchemaList->setCurrentRow(2);
    choose.btnSetAsDefaultSchemaClick();
    choose.btnApplyClick();
    return choose.result();
  });
  Answer<TrdbmsSQLIPCDatabaseSchemaList>(*dialog, *log, true, QString(), [](TrdbmsSQLIPCDatabaseSchemaList &r) {
    r.SchemaList = QStringList{QStringLiteral("audit"), QStringLiteral("public"), QStringLiteral("sales")};
  });
  EXPECT_EQ(forms.count, 1);
  EXPECT_EQ(dialog->edtDefaultMetaSchema->text(), QStringLiteral("sales"));
  EXPECT_EQ(dialog->Database().MetaDefSchema, QStringLiteral("sales"));
  EXPECT_EQ(dialog->Database().MetaSchemaList, QStringList{QStringLiteral("sales")});
  EXPECT_FALSE(dialog->IsBusy());

  // With the connection made, a second look asks only for the schemas.
  dialog->edtDefaultMetaSchemaButtonClick();
  EXPECT_EQ(log->history.back(), WM_SQLIPC_DATABASE_SCHEMA_LIST);
  EXPECT_EQ(log->history.size(), 3u);
}

// Three refusals, each shown without a busy state: no worker announced yet, a worker whose posts
// fail, and no SQL manager running.
TEST_F(ConnectionSettings, ARequestWithNoWorkerToTakeItIsRefusedInRed) {
  Open(QStringLiteral("PG"), QStringLiteral("sales"), false);
  // Before the worker announced itself.
  dialog->btnTestConnectionClick();
  EXPECT_FALSE(dialog->IsBusy());
  EXPECT_TRUE(Message().contains(QStringLiteral("has not started yet")));
  EXPECT_EQ(MessageColor(), kRed);

  AnnounceWorker(*dialog);
  // From now on posting to the worker fails, as if it had ended.
  log->refusePosts = true;
  dialog->btnTestConnectionClick();
  EXPECT_FALSE(dialog->IsBusy());
  EXPECT_TRUE(Message().contains(QStringLiteral("has ended")));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // A fresh log with noManager is set before Open so the new worker uses it.
  log = std::make_shared<FakeWorkerLog>();
  log->noManager = true;
  Open(QStringLiteral("PG"), QStringLiteral("sales"), false);
  dialog->btnTestConnectionClick();
  EXPECT_TRUE(Message().contains(QStringLiteral("SQL manager is not running")));
}

// The help label shows text for the focused widget, and that text depends on the engine. With no
// driver selected every field asks for the engine, and the test button has no help.
TEST_F(ConnectionSettings, TheDescriptionFollowsTheFocusedFieldAndTheEngine) {
  Open(QStringLiteral("MSSQL"), QStringLiteral("sales"));
  // Focus changes are only processed in an active window, so the dialog is activated first.
  QApplication::setActiveWindow(dialog.get());
  auto focus = [&](QWidget *w) {
    w->setFocus(Qt::OtherFocusReason);
    Pump();
    return dialog->lblHelp->text();
  };
  EXPECT_EQ(focus(dialog->edtDefaultMetaSchema), QStringLiteral("Select the default database schema. Ex: dbo."));
  // Focus lands on the combo's inner line edit, which must still map to the database help.
  EXPECT_EQ(focus(dialog->edtDatabase), QStringLiteral("Enter (or select) the database to connect to"))
      << "the inner line edit of the combo did not lead to its help";
  SelectDriver(QStringLiteral("Ora"));
  const QString oracle = focus(dialog->edtDatabase);
  EXPECT_TRUE(oracle.contains(QStringLiteral("<b>TNS Names:</b>"))) << oracle.toStdString();
  // Index -1 leaves no driver selected.
  dialog->edtDriverID->setCurrentIndex(-1);
  EXPECT_EQ(focus(dialog->edtPassword), QStringLiteral("Select the SQL Engine first!"));
  EXPECT_TRUE(focus(dialog->btnTestConnection).isEmpty());
}

// The vendor-library chooser starts at the field's file when it exists and otherwise at its
// folder. The picked path is stored as the plain full name.
TEST_F(ConnectionSettings, TheVendorLibraryButtonStartsAtTheFieldsFileOrFolder) {
  zelqo_test::TempDir dir;
  const QString folder = QString::fromStdString(dir.path());
  QStringList starts;
  QString pick;
  // Swaps in a chooser that records each start path and returns pick, which is empty on the first
  // click; the previous chooser is restored at the end.
  const auto previous = TfrmConnectionSettings::SetVendorLibChooser([&](QWidget *, const QString &start) {
    starts.append(start);
    return pick;
  });
  Open(QStringLiteral("MySQL"), QStringLiteral("shop"));
  EXPECT_TRUE(dialog->edtVendorLib->isEnabled()) << "the vendor library cannot be edited where it is shown";

  dialog->edtVendorLib->setText(folder + QStringLiteral("/libmariadb.so.3"));  // no such file, but its folder
  dialog->edtVendorLibButtonClick();
  QFile file(folder + QStringLiteral("/libmysqlclient.so"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  dialog->edtVendorLib->setText(file.fileName());
  // A path through .. that names the same file, so the stored text must come out without the
  // detour.
  pick = folder + QStringLiteral("/../") + QFileInfo(folder).fileName() + QStringLiteral("/libmysqlclient.so");
  dialog->edtVendorLibButtonClick();
  EXPECT_EQ(starts, (QStringList{folder, file.fileName()}));
  EXPECT_EQ(dialog->edtVendorLib->text(), file.fileName()) << "the chosen file is stored by its full name";
  TfrmConnectionSettings::SetVendorLibChooser(previous);
}

// Apply in the schema dialog checks, in order, that a default is set, that at least one box is
// ticked and that the default is ticked. Each failure adds a message box, and the dialog is not
// accepted.
TEST(SchemasDialog, ApplyChecksDefaultAndTicksInOrder) {
  MessageBoxes boxes;
  TfrmConnectionSettingsSchemas dialog;
  const QStringList names = {QStringLiteral("dbo"), QStringLiteral("Sales"), QStringLiteral("SYS")};
  // The selection sales ticks Sales, showing that matching ignores case.
  dialog.LoadSchemas(names, QStringList{QStringLiteral("sales")});
  ASSERT_EQ(dialog.edtSchemaList->count(), 3);
  EXPECT_EQ(dialog.edtSchemaList->item(1)->checkState(), Qt::Checked) << "the selection is matched ignoring case";
  EXPECT_EQ(dialog.edtSchemaList->item(0)->checkState(), Qt::Unchecked);

  // No default yet: the first message.
  dialog.btnApplyClick();
  dialog.edtSchemaList->item(1)->setCheckState(Qt::Unchecked);
  dialog.edtDefaultSchema->setText(QStringLiteral("dbo"));
  // Default dbo but nothing ticked: the second message.
  dialog.btnApplyClick();
  dialog.edtSchemaList->item(1)->setCheckState(Qt::Checked);
  // Sales is ticked but dbo is not: the third message.
  dialog.btnApplyClick();
  EXPECT_EQ(boxes.texts, (QStringList{QStringLiteral("A default schema must be set"),
                                      QStringLiteral("You must check at least one schema."),
                                      QStringLiteral("Default schema must be checked ")}));
  EXPECT_NE(dialog.result(), QDialog::Accepted);

  // Nothing selected: the button does nothing. Selected: default and ticked.
  dialog.edtSchemaList->clearSelection();
  // With no row selected, the button leaves the default as it was.
  dialog.btnSetAsDefaultSchemaClick();
  EXPECT_EQ(dialog.edtDefaultSchema->text(), QStringLiteral("dbo"));
  dialog.edtSchemaList->setCurrentRow(0);
  // Row 0 becomes the default and is ticked, so the next Apply passes all three checks.
  dialog.btnSetAsDefaultSchemaClick();
  EXPECT_EQ(dialog.edtSchemaList->item(0)->checkState(), Qt::Checked);
  dialog.btnApplyClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  QStringList selection = {QStringLiteral("old")};
  // Replaces the old list with the ticked names in list order.
  dialog.UpdateSelection(selection);
  EXPECT_EQ(selection, (QStringList{QStringLiteral("dbo"), QStringLiteral("Sales")}));
}

// Cancel returns false and leaves both the selection and the default as passed, even though a box
// was unticked in the form.
TEST(SchemasDialog, CancelLeavesSelectionAndDefaultAlone) {
  ModalForms forms([](QDialog &form) {
    auto &dialog = static_cast<TfrmConnectionSettingsSchemas &>(form);
    dialog.edtSchemaList->item(0)->setCheckState(Qt::Unchecked);
    return int(QDialog::Rejected);
  });
  QStringList selection = {QStringLiteral("a")};
  QString defaultSchema = QStringLiteral("a");
  EXPECT_FALSE(ShowSchemasDialog(nullptr, {QStringLiteral("a"), QStringLiteral("b")}, selection, defaultSchema));
  EXPECT_EQ(selection, QStringList{QStringLiteral("a")});
  EXPECT_EQ(defaultSchema, QStringLiteral("a"));
}

}  // namespace
