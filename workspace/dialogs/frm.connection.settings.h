#pragma once
// The connection-settings dialog ("Database connection settings"): engine driver,
// database, credentials, port, vendor library and the engine's own options of one
// database of a server. Its layout follows the chosen driver. It tests the settings,
// lists the server's databases and a database's schemas through an SQL worker of its
// own, and on Apply stores the settings in the connection list and saves the file.
#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "messaging/msg.h"
#include "worker/sql.worker.client.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QFormLayout;
class TrdbmsConnectionParams_Database;
class TrdbmsConnectionParams_Server;
enum class TrdbmsEngineProtocol : std::uint8_t;


// The work items of the dialog, run one after the other.
enum class TOperationalTask : int {
  tskNone,
  tskSetConnection,
  tskExtractDatabases,
  tskGetDatabaseSchemas,
  tskBindConnection,
  tskTestSuccess,
};

// The dialog posts this to itself when a test succeeded.
inline constexpr std::uint32_t WM_CONNECTION_TEST_SUCCESS = msg::WM_USER + 10;  // 0x40A

// The protocol a protocol combo text stands for: "Local", "TCPIP" (Firebird), "TCPv4"
// (NexusDB), "NamedPipe", "SharedMemory", "Http"; epUnknown for any other text.
TrdbmsEngineProtocol EngineProtocolFromName(const QString &aName);

class TfrmConnectionSettings : public QDialog {
  Q_OBJECT
 public:
  static constexpr int HelpContextID = 100;

  // A null channel uses the program's SQL workers.
  explicit TfrmConnectionSettings(QWidget *aOwner = nullptr, std::unique_ptr<ISQLWorkerChannel> aWorker = nullptr);
  ~TfrmConnectionSettings() override;

  // The dialog edits copies (identifiers kept): the server with its databases, and the
  // database.
  void BindConnection(const TrdbmsConnectionParams_Server &aServer, const TrdbmsConnectionParams_Database &aDatabase,
                      bool aIsEditableDriver, bool aIsEditableDatabase);

  // The settings the dialog edits; after OK, what was stored.
  const TrdbmsConnectionParams_Database &Database() const { return *fDatabase; }
  const TrdbmsConnectionParams_Server &Server() const { return *fServer; }
  msg::WindowHandle WindowHandle() const;
  msg::ThreadId SQLWorkerID() const { return fWorker->Worker(); }
  bool ConnectionAssigned() const { return fConnectionAssigned; }
  bool ConnectionError() const { return fConnectionError; }
  bool AllowCatalogRetrieve() const { return fAllowCatalogRetrieve; }
  bool IsBusy() const { return fIsBusy; }

  // Reads the fields into a settings object (before every connect and on Apply).
  void ReadDialog(TrdbmsConnectionParams_Database &aDatabase) const;

  // User actions.
  void btnTestConnectionClick();
  void btnApplyClick();
  void edtDatabaseEnter();
  void edtDefaultMetaSchemaButtonClick();
  void edtVendorLibButtonClick();

  // Where the list of drivers comes from: lines "description;driver id;RDBMS kind".
  // The default reads the database client's driver registry.
  using TDriverListSource = std::function<QStringList()>;
  static TDriverListSource SetDriverListSource(TDriverListSource aSource);
  // Picks the vendor library: (dialog, start file or folder) -> chosen file, or empty.
  using TVendorLibChooser = std::function<QString(QWidget *, const QString &)>;
  static TVendorLibChooser SetVendorLibChooser(TVendorLibChooser aChooser);

  QWidget *LayoutConnectionSettings = nullptr;
  QComboBox *edtDriverID = nullptr;
  QSpinBox *edtServerPort = nullptr;
  QComboBox *edtUseOSAuthentication = nullptr;
  QComboBox *edtExpressInstance = nullptr;
  QComboBox *edtDatabase = nullptr;
  QLineEdit *edtDefaultMetaSchema = nullptr;
  QLineEdit *edtUsername = nullptr;
  QLineEdit *edtPassword = nullptr;
  QComboBox *edtProtocol = nullptr;
  QLineEdit *edtCS_Firebird_Rolename = nullptr;
  QComboBox *edtCharset = nullptr;
  QComboBox *edtCS_Oracle_AuthMode = nullptr;
  QLineEdit *edtVendorLib = nullptr;
  QLabel *lblHelp = nullptr;
  QLabel *lblMessage = nullptr;
  QWidget *pnlApply = nullptr;
  QPushButton *btnApply = nullptr;
  QPushButton *btnTestConnection = nullptr;
  QProgressBar *busyActivity = nullptr;

  // Layout items: each holds one control with its caption; hiding or disabling an
  // item hides or disables its control.
  QWidget *liDriverID = nullptr;
  QWidget *liServerPort = nullptr;
  QWidget *liCS_OSAuthentication = nullptr;
  QWidget *liExpressInstance = nullptr;
  QWidget *liDatabaseName = nullptr;
  QWidget *liCS_DefaultSchema = nullptr;
  QWidget *liUsername = nullptr;
  QWidget *liUserPassword = nullptr;
  QWidget *liCS_Protocol = nullptr;
  QWidget *liCS_Role = nullptr;
  QWidget *liCharacterSet = nullptr;
  QWidget *liCS_Oracle_AuthMode = nullptr;
  QWidget *liCS_VendorLib = nullptr;

 protected:
  void showEvent(QShowEvent *aEvent) override;
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

 private:
  // The driver's fields, the description and test-result panes, and the fields' signals.
  void CreateFields();
  void CreatePanes();
  void ConnectFields();
  QWidget *AddItem(const QString &aName, const QString &aCaption, QWidget *aControl);
  void SetItemShown(QWidget *aItem, bool aShown, bool aEnabled);
  void LoadDriverList();
  void SelectDriver(const QString &aDriverID);
  int DriverKind() const;
  void ApplyDriverLayout();
  void ProtocolChanged();
  void OSAuthenticationChanged();
  void UpdateUserEnabled();
  void ConnectionFieldChanged();
  // Whether the fields an engine needs to list its databases are filled: a user name,
  // unless the operating system tells the server who the user is.
  bool CatalogFieldsFilled() const;
  void ValidateDriver();
  void ValidateDatabase();
  void UpdateHelp(QWidget *aFocused);
  void FillDialog();

  void WorkerStarted();
  void ConnectAnswer(std::unique_ptr<TrdbmsSQLIPCConnection> aAnswer);
  void DatabaseListAnswer(std::unique_ptr<TrdbmsSQLIPCConnection> aAnswer);
  void SchemaListAnswer(std::unique_ptr<TrdbmsSQLIPCDatabaseSchemaList> aAnswer);
  void TestSucceeded();

  void QueueTask(TOperationalTask aTask) { fQueueTask.push_back(aTask); }
  void RunQueue();
  bool Sent(TSQLWorkerPost aPost);
  void WorkerUnavailable(const QString &aText);
  void SetBusy(bool aBusy);
  void ShowResult(const QString &aText, bool aError);
  // A failed answer, shown unless the fields it was made from have been edited since.
  void ShowFailure(const QString &aText);
  void ClearResult();

  std::unique_ptr<TSQLWorkerClient> fWorker;
  QFormLayout *fForm = nullptr;
  QMetaObject::Connection fFocusConnection;

  std::unique_ptr<TrdbmsConnectionParams_Server> fServer;
  std::unique_ptr<TrdbmsConnectionParams_Database> fDatabase;
  bool fConnectionError = false;
  bool fIsEditableDriver = false;
  bool fIsEditableDatabase = false;
  bool fConnectionAssigned = false;
  std::deque<TOperationalTask> fQueueTask;
  bool fIsBusy = false;
  bool fAllowCatalogRetrieve = false;

  bool fShownOnce = false;
  bool fBound = false;             // filled from the settings
  bool fWorkerRequested = false;
  bool fNoWorker = false;          // nobody could be asked for a worker
  bool fAwaitingAnswer = false;    // a request is with the worker; its answer runs the queue on
  std::uint64_t fFieldsVersion = 0;     // counts changes of the connection fields
  std::uint64_t fConnectVersion = 0;    // the fields' version the last connect request was read from
};

// Edits aDatabase of aServer (driver and database editable); on OK aDatabase takes the
// stored settings, identifier included. True on OK.
bool ShowConnectionSettingsDialog(const TrdbmsConnectionParams_Server &aServer,
                                  TrdbmsConnectionParams_Database &aDatabase);
