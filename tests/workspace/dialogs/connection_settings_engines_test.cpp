// The connection-settings dialog against the real engines, through the program's own
// SQL manager and workers: a database added through the dialog connects, is saved,
// and connects again from the reloaded connection list.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dialogs/frm.connection.settings.h"
#include "dialogs/frm.connection.settings.schemas.h"
#include "support/test_engines.h"
#include "support/test_names.h"
#include "threads/threads.h"
#include "worker/rdbms.SQL.manager.h"
#include "workspace/dialogs/dialog_test_support.h"

namespace {

using namespace dialogs_test;

struct EngineCase {
  const char *driver;
  const char *name;
};

class ConnectionSettingsEngines : public ::testing::TestWithParam<EngineCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(SQLManager, 0u) << "another SQL manager is running";
    StartSQLManager(main_.handle());
  }
  void TearDown() override {
    const msg::ThreadId manager = SQLManager;
    StopSQLManager();
    for (int i = 0; i < 5000 && TzyqThread::IsAlive(manager); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(TzyqThread::IsAlive(manager)) << "the SQL manager did not end";
    SQLManager = 0;
  }

  bool IsFirebird() const { return QLatin1String(GetParam().driver) == QLatin1String("FB"); }

  // Opens a dialog on the real workers and waits until its worker has come.
  std::unique_ptr<TfrmConnectionSettings> OpenDialog(const TrdbmsConnectionParams_Server &aServer,
                                                     const TrdbmsConnectionParams_Database &aDatabase) {
    auto dialog = std::make_unique<TfrmConnectionSettings>();
    dialog->BindConnection(aServer, aDatabase, true, true);
    dialog->show();
    EXPECT_TRUE(PumpUntil([&] { return dialog->SQLWorkerID() != 0; })) << "no worker came";
    Pump();
    return dialog;
  }

  // Presses Test and waits for the end of the run; the text shown.
  static QString RunTest(TfrmConnectionSettings &aDialog) {
    aDialog.btnTestConnectionClick();
    PumpUntil([&] { return !aDialog.IsBusy(); }, 60000);
    Pump();
    return aDialog.lblMessage->text();
  }

  // The test server of the case's driver (PostgreSQL or MariaDB).
  zelqo_test::ServerConfig Server() const {
    return QLatin1String(GetParam().driver) == QLatin1String("PG") ? zelqo_test::PostgresServer()
                                                                    : zelqo_test::MariaServer();
  }

  // Skips the test (or fails it when servers are required) when the server cannot be reached.
  void Probe(const zelqo_test::ServerConfig &aConfig) {
    try {
      dbc::Connection probe(zelqo_test::ServerParams(GetParam().driver, aConfig));
      probe.open();
    } catch (const dbc::Error &e) {
      ZELQO_SERVER_UNREACHABLE(GetParam().name, e.message());
    }
  }

  // The case's driver chosen and the server's login entered, as a user does.
  void EnterLogin(TfrmConnectionSettings &aDialog, const zelqo_test::ServerConfig &aConfig, int aPort) const {
    aDialog.edtDriverID->setCurrentIndex(aDialog.edtDriverID->findData(QString::fromLatin1(GetParam().driver)));
    aDialog.edtServerPort->setValue(aPort);
    aDialog.edtUsername->setText(QString::fromStdString(aConfig.user));
    aDialog.edtPassword->setText(QString::fromStdString(aConfig.password));
  }

  // Enters the database field, which fetches the server's databases; the names listed.
  static QStringList ListDatabases(TfrmConnectionSettings &aDialog) {
    aDialog.edtDatabaseEnter();
    PumpUntil([&] { return !aDialog.IsBusy(); }, 60000);
    Pump();
    QStringList names;
    for (int i = 0; i < aDialog.edtDatabase->count(); ++i) names.append(aDialog.edtDatabase->itemText(i));
    return names;
  }

  msg::QueueWindow main_;
};

TEST_P(ConnectionSettingsEngines, ADatabaseAddedThroughTheDialogConnectsIsSavedAndReloads) {
  TempConnectionList list;
  MessageBoxes boxes;
  zelqo_test::TempDir dir;
  zelqo_test::ServerConfig config;
  QString address, databaseName;
  if (IsFirebird()) {
    const std::string file = dir.file("dialog.fdb");
    dbc::Connection creator(zelqo_test::EmbeddedFirebirdParams(file, "Create"));
    creator.open();
    creator.close();
    databaseName = QString::fromStdString(file);
  } else {
    config = Server();
    address = QString::fromStdString(config.host);
    databaseName = QString::fromStdString(config.database);
  }
  TrdbmsConnectionParams_Server *server = list.AddServer(address, QStringLiteral("Engines"));
  ConnectionParams.SaveToFile();

  TrdbmsConnectionParams_Database fresh;
  std::unique_ptr<TfrmConnectionSettings> dialog = OpenDialog(*server, fresh);
  const int driver = dialog->edtDriverID->findData(QString::fromLatin1(GetParam().driver));
  ASSERT_GE(driver, 0);
  if (IsFirebird()) {
    dialog->edtDriverID->setCurrentIndex(driver);
    dialog->edtUsername->setText(QStringLiteral("SYSDBA"));
  } else {
    EnterLogin(*dialog, config, config.port);
  }

  if (!IsFirebird()) {
    // The server's databases, fetched when the field is entered. PostgreSQL needs a
    // database to connect to even for the list; without one libpq takes the user's name.
    dialog->edtDatabase->setCurrentText(databaseName);
    const QStringList names = ListDatabases(*dialog);
    if (dialog->ConnectionError()) ZELQO_SERVER_UNREACHABLE(GetParam().name, dialog->lblMessage->text().toStdString());
    EXPECT_TRUE(names.contains(databaseName)) << names.join(QLatin1Char(',')).toStdString();
  }
  dialog->edtDatabase->setCurrentText(databaseName);

  const QString result = RunTest(*dialog);
  if (!IsFirebird() && dialog->ConnectionError()) ZELQO_SERVER_UNREACHABLE(GetParam().name, result.toStdString());
  ASSERT_EQ(result, QStringLiteral("Connected successfully"));
  EXPECT_TRUE(dialog->btnApply->isEnabled());

  if (QLatin1String(GetParam().driver) == QLatin1String("PG")) {
    // The schemas of the database, through the worker, into the schemas dialog.
    ModalForms forms([](QDialog &form) {
      auto &choose = static_cast<TfrmConnectionSettingsSchemas &>(form);
      const auto found = choose.edtSchemaList->findItems(QStringLiteral("public"), Qt::MatchExactly);
      EXPECT_EQ(found.size(), 1);
      if (found.isEmpty()) return int(QDialog::Rejected);
      choose.edtSchemaList->setCurrentItem(found[0]);
      choose.btnSetAsDefaultSchemaClick();
      choose.btnApplyClick();
      return choose.result();
    });
    dialog->edtDefaultMetaSchemaButtonClick();
    PumpUntil([&] { return forms.count > 0 && !dialog->IsBusy(); }, 60000);
    EXPECT_EQ(dialog->edtDefaultMetaSchema->text(), QStringLiteral("public")) << dialog->lblMessage->text().toStdString();
  }

  dialog->btnApplyClick();
  ASSERT_EQ(dialog->result(), QDialog::Accepted) << boxes.texts.join(QLatin1Char('\n')).toStdString();
  const QString dbid = dialog->Database().DBID;
  dialog.reset();

  // A restart: the list read back from its file, and the database tested from it.
  TrdbmsConnectionParams reloaded;
  reloaded.LoadFromFile(list.file);
  TrdbmsConnectionParams_Database *saved = nullptr;
  ASSERT_TRUE(reloaded.FindDatabaseByID(server->ID, dbid, saved));
  EXPECT_EQ(saved->Name, databaseName);
  EXPECT_EQ(saved->DriverID, QString::fromLatin1(GetParam().driver));
  EXPECT_EQ(saved->FriendlyName, QStringLiteral("%1 [%2]").arg(databaseName, QLatin1String(GetParam().driver)));
  EXPECT_EQ(saved->EngineType, TrdbmsEngineType::etFireDAC);
  if (!IsFirebird()) {
    EXPECT_EQ(saved->Password, QString::fromStdString(config.password));
    EXPECT_EQ(saved->Port, config.port);
  }
  if (QLatin1String(GetParam().driver) == QLatin1String("PG")) {
    EXPECT_EQ(saved->MetaSchemaList, QStringList{QStringLiteral("public")});
  }

  std::unique_ptr<TfrmConnectionSettings> again =
      OpenDialog(*reloaded.FindServerByID(server->ID), *saved);
  EXPECT_EQ(RunTest(*again), QStringLiteral("Connected successfully"));
}

TEST_P(ConnectionSettingsEngines, TheServersDatabasesAreListedBeforeOneIsNamed) {
  if (IsFirebird()) GTEST_SKIP() << "Firebird has no list of databases: a database is a file";
  TempConnectionList list;
  MessageBoxes boxes;
  const zelqo_test::ServerConfig config = Server();
  Probe(config);
  if (HasFatalFailure() || IsSkipped()) return;
  TrdbmsConnectionParams_Server *server = list.AddServer(QString::fromStdString(config.host), QStringLiteral("Engines"));
  TrdbmsConnectionParams_Database fresh;
  std::unique_ptr<TfrmConnectionSettings> dialog = OpenDialog(*server, fresh);
  EnterLogin(*dialog, config, config.port);

  // The database field entered with no name in it, as a new user does.
  const QStringList names = ListDatabases(*dialog);
  EXPECT_FALSE(dialog->ConnectionError()) << dialog->lblMessage->text().toStdString();
  EXPECT_TRUE(names.contains(QString::fromStdString(config.database))) << names.join(QLatin1Char(',')).toStdString();

  // A wrong password is still told as such, not as a missing database.
  dialog->edtDatabase->clear();
  dialog->edtPassword->setText(QStringLiteral("not the password"));
  ListDatabases(*dialog);
  EXPECT_TRUE(dialog->ConnectionError());
  EXPECT_FALSE(dialog->lblMessage->text().contains(QStringLiteral("does not exist")))
      << dialog->lblMessage->text().toStdString();
}

// A server saved as "host:port" lists its databases and connects through that port,
// whatever the port field says.
TEST_P(ConnectionSettingsEngines, AnAddressWithAPortListsTheDatabases) {
  if (IsFirebird()) GTEST_SKIP() << "Firebird has no list of databases: a database is a file";
  TempConnectionList list;
  MessageBoxes boxes;
  const zelqo_test::ServerConfig config = Server();
  Probe(config);
  if (HasFatalFailure() || IsSkipped()) return;
  const QString address = QStringLiteral("%1:%2").arg(QString::fromStdString(config.host)).arg(config.port);
  TrdbmsConnectionParams_Server *server = list.AddServer(address, QStringLiteral("Engines"));
  for (const int portField : {0, 1}) {
    SCOPED_TRACE(portField);
    TrdbmsConnectionParams_Database fresh;
    std::unique_ptr<TfrmConnectionSettings> dialog = OpenDialog(*server, fresh);
    EnterLogin(*dialog, config, portField);

    const QStringList names = ListDatabases(*dialog);
    EXPECT_FALSE(dialog->ConnectionError()) << dialog->lblMessage->text().toStdString();
    EXPECT_TRUE(names.contains(QString::fromStdString(config.database))) << names.join(QLatin1Char(',')).toStdString();

    dialog->edtDatabase->setCurrentText(QString::fromStdString(config.database));
    EXPECT_EQ(RunTest(*dialog), QStringLiteral("Connected successfully"));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ConnectionSettingsEngines, ::testing::Values(EngineCase{"PG", "PostgreSQL"}, EngineCase{"MySQL", "MariaDB"},
                                           EngineCase{"FB", "Firebird"}), zelqo_test::EngineParamName());

}  // namespace
