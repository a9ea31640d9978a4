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

#include "msg.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QFormLayout;
namespace msg {
class QtWindow;
}
class TrdbmsConnectionParams_Database;
class TrdbmsConnectionParams_Server;
enum class TrdbmsEngineProtocol : std::uint8_t;

// What the dialog needs of the SQL workers: one worker of its own, requests posted to
// it, and its end when the dialog closes. Tests plug in a fake one.
class ISQLWorkerChannel {
 public:
  virtual ~ISQLWorkerChannel() = default;
  // Asks for a worker for aWindow; it announces itself there with
  // WM_SQLMANAGER_WORKER_STARTED. False when there is nobody to ask.
  virtual bool RequestWorker(msg::WindowHandle aWindow) = 0;
  // Posts a request to the worker; false when the worker is gone (aRequest then still
  // holds the request).
  virtual bool Post(msg::ThreadId aWorker, std::uint32_t aMessage, std::unique_ptr<msg::Payload> &aRequest) = 0;
  // The window no longer needs its worker.
  virtual void EndWorker(msg::ThreadId aWorker) = 0;
};

// The program's SQL manager and workers.
std::unique_ptr<ISQLWorkerChannel> NewSQLWorkerChannel();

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
  msg::ThreadId SQLWorkerID() const { return fSQLWorkerID; }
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
  void ValidateDriver();
  void ValidateDatabase();
  void UpdateHelp(QWidget *aFocused);
  void FillDialog();

  void HandleMessage(msg::Message &aMessage);
  void WorkerStarted(msg::ThreadId aWorker);
  void ConnectAnswer(msg::Message &aMessage);
  void DatabaseListAnswer(msg::Message &aMessage);
  void SchemaListAnswer(msg::Message &aMessage);
  void TestSucceeded();

  void QueueTask(TOperationalTask aTask) { fQueueTask.push_back(aTask); }
  void RunQueue();
  bool SendRequest(std::uint32_t aMessage, std::unique_ptr<msg::Payload> aRequest);
  void WorkerUnavailable(const QString &aText);
  void SetBusy(bool aBusy);
  void ShowResult(const QString &aText, bool aError);
  void ClearResult();

  std::unique_ptr<ISQLWorkerChannel> fWorker;
  msg::QtWindow *fWindow = nullptr;
  QFormLayout *fForm = nullptr;
  QMetaObject::Connection fFocusConnection;

  std::unique_ptr<TrdbmsConnectionParams_Server> fServer;
  std::unique_ptr<TrdbmsConnectionParams_Database> fDatabase;
  bool fConnectionError = false;
  bool fIsEditableDriver = false;
  bool fIsEditableDatabase = false;
  msg::ThreadId fSQLWorkerID = 0;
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
