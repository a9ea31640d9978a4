/*
 * Edits one database entry of a server in the connection list, driving a per-dialog SQL worker
 * through a small task queue. BindConnection copies the server and database. The first show loads
 * the drivers and asks for the worker, whose start queues tskBindConnection so FillDialog runs
 * then. Test, entering the database field and the schema button queue tasks that RunQueue runs one
 * at a time; each posted request waits for its answer handler to run the queue again.
 * fFieldsVersion and fConnectVersion tell whether an answer still matches the fields. Apply reads
 * the fields back and saves them into ConnectionParams.
 */
#include "dialogs/frm.connection.settings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "app/application.dialogs.h"
#include "connection/rdbms.connection.parameters.h"
#include "connection/rdbms.options.h"
#include "dbclient/dbc.connection.h"
#include "dialogs/app.ContextHelp.h"
#include "dialogs/frm.connection.settings.schemas.h"
#include "dialogs/frm.modal.h"
#include "looks/dm.LookAndFeel.h"
#include "worker/rdbms.SQL.IPC.Classes.h"

namespace {

constexpr int kDriverValueRole = Qt::UserRole;    // driver identifier
constexpr int kDriverTagRole = Qt::UserRole + 1;  // RDBMS kind

// Result colours used by ShowResult: green for success, red for errors.
const QColor kSuccessColor(0, 128, 0);
const QColor kErrorColor(255, 0, 0);

// Compared case-insensitively with the driver id in ReadDialog and with the driver's shown text in
// ProtocolChanged.
const QString kNexusDB = QStringLiteral("nexusdb");

// Builds lines "description;id;kind" in the format LoadDriverList splits on ';'; ids the registry
// lists but cannot find are skipped.
QStringList RegistryDriverLines() {
  QStringList lines;
  dbc::DriverRegistry &registry = dbc::DriverRegistry::instance();
  for (const std::string &id : registry.ids()) {
    const std::shared_ptr<const dbc::Driver> driver = registry.find(id);
    if (!driver) continue;
    lines.append(QStringLiteral("%1;%2;%3")
                     .arg(QString::fromStdString(driver->description()), QString::fromStdString(id))
                     .arg(driver->rdbms_kind()));
  }
  return lines;
}

// The default vendor-library picker, used while no chooser has been set.
QString ChooseVendorLib(QWidget *aParent, const QString &aStart) {
  return ChooseFileName(aParent, false, QStringLiteral("Select the vendor library"), aStart,
                        QStringLiteral("Shared library (*.so *.so.*);;Any file (*)"));
}

// Function-local static hook, empty by default, in which case LoadDriverList reads the driver
// registry.
TfrmConnectionSettings::TDriverListSource &DriverListSource() {
  static TfrmConnectionSettings::TDriverListSource source;
  return source;
}

// Function-local static hook, empty by default, in which case ChooseVendorLib opens the file
// chooser.
TfrmConnectionSettings::TVendorLibChooser &VendorLibChooser() {
  static TfrmConnectionSettings::TVendorLibChooser chooser;
  return chooser;
}

// Selects the item whose text equals aText ignoring case; a text the list does not
// know is added, so that a stored value is never dropped by showing it.
void SelectOrAddText(QComboBox *aBox, const QString &aText) {
  int index = aBox->findText(aText, Qt::MatchFixedString);
  if (index < 0) {
    aBox->addItem(aText);
    index = aBox->count() - 1;
    // An added item gets its own text as value and tag -1.
    aBox->setItemData(index, aText, kOptionValueRole);
    aBox->setItemData(index, -1, kOptionTagRole);
  }
  aBox->setCurrentIndex(index);
}

// The item's text when it is enabled (with its item) and holds more than blanks.
QString EnabledText(const QWidget *aControl, const QString &aText) {
  // A control that the current layout has disabled reads as empty; for example, on SQL Server the
  // role row is disabled, so RoleName is stored empty.
  if (!aControl->isEnabled()) return {};
  return aText.trimmed();
}

}  // namespace

// Names are trimmed and matched ignoring case; "TCPIP" and "TCPv4" both give epTCPIP, and any
// other name gives epUnknown.
TrdbmsEngineProtocol EngineProtocolFromName(const QString &aName) {
  const QString name = aName.trimmed();
  auto is = [&name](const char *text) { return name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0; };
  if (is("Local")) return TrdbmsEngineProtocol::epLocal;
  if (is("TCPIP") || is("TCPv4")) return TrdbmsEngineProtocol::epTCPIP;
  if (is("NamedPipe")) return TrdbmsEngineProtocol::epNamedPipe;
  if (is("SharedMemory")) return TrdbmsEngineProtocol::epSharedMemory;
  if (is("Http")) return TrdbmsEngineProtocol::epHTTP;
  return TrdbmsEngineProtocol::epUnknown;
}

// Swaps in a new source and returns the old one so the caller can restore it; an empty function
// brings the registry back.
TfrmConnectionSettings::TDriverListSource TfrmConnectionSettings::SetDriverListSource(TDriverListSource aSource) {
  TDriverListSource previous = std::move(DriverListSource());
  DriverListSource() = std::move(aSource);
  return previous;
}

TfrmConnectionSettings::TVendorLibChooser TfrmConnectionSettings::SetVendorLibChooser(TVendorLibChooser aChooser) {
  TVendorLibChooser previous = std::move(VendorLibChooser());
  VendorLibChooser() = std::move(aChooser);
  return previous;
}

// ---------------------------------------------------------------- construction

TfrmConnectionSettings::TfrmConnectionSettings(QWidget *aOwner, std::unique_ptr<ISQLWorkerChannel> aWorker)
    : QDialog(aOwner),
      fWorker(std::make_unique<TSQLWorkerClient>(std::move(aWorker))),
      fServer(std::make_unique<TrdbmsConnectionParams_Server>()),
      fDatabase(std::make_unique<TrdbmsConnectionParams_Database>()) {
  setWindowTitle(QStringLiteral("Database connection settings"));
  // All handlers are set before the first request is posted, so no answer can arrive unhandled.
  fWorker->OnWorkerStarted = [this](msg::ThreadId) { WorkerStarted(); };
  fWorker->OnWorkerFailed = [this](const QString &aReason) { WorkerUnavailable(aReason); };
  fWorker->OnConnected = [this](auto aAnswer) { ConnectAnswer(std::move(aAnswer)); };
  fWorker->OnDatabaseList = [this](auto aAnswer) { DatabaseListAnswer(std::move(aAnswer)); };
  fWorker->OnSchemaList = [this](auto aAnswer) { SchemaListAnswer(std::move(aAnswer)); };
  fWorker->OnOtherMessage = [this](msg::Message &m) {
    // Of the other messages only this one is handled; RunQueue posts it to the dialog's own handle
    // for tskTestSuccess, so the success shows after the current queue step returns.
    if (m.msg == WM_CONNECTION_TEST_SUCCESS) TestSucceeded();
  };

  // The order is needed: the panes place the field widget, ConnectFields needs the help label and
  // Apply button, and the validations need the tooltips' controls.
  CreateFields();
  CreatePanes();
  ConnectFields();
  ValidateDriver();
  ValidateDatabase();
  // Apply starts disabled; a database name (ValidateDatabase) or a successful test (TestSucceeded)
  // enables it.
  btnApply->setEnabled(false);
}

void TfrmConnectionSettings::CreateFields() {
  LayoutConnectionSettings = new QWidget(this);
  LayoutConnectionSettings->setObjectName(QStringLiteral("LayoutConnectionSettings"));
  fForm = new QFormLayout(LayoutConnectionSettings);
  // The look-and-feel module may be absent, in which case the form keeps Qt's spacing.
  if (dmLookAndFeel) dmLookAndFeel->lnfLayoutCtrl_DefaultOffset.ApplyTo(fForm);

  edtDriverID = new QComboBox;
  edtDriverID->setObjectName(QStringLiteral("edtDriverID"));
  liDriverID = AddItem(QStringLiteral("liDriverID"), QStringLiteral("SQL Server Engine"), edtDriverID);

  edtServerPort = new QSpinBox;
  edtServerPort->setObjectName(QStringLiteral("edtServerPort"));
  // The range matches the uint16 cast in ReadDialog; 0 asks for the engine's default port.
  edtServerPort->setRange(0, 65535);
  liServerPort = AddItem(QStringLiteral("liServerPort"), QStringLiteral("Server port"), edtServerPort);

  edtUseOSAuthentication = new QComboBox;
  edtUseOSAuthentication->setObjectName(QStringLiteral("edtUseOSAuthentication"));
  // The item data "No" and "Yes" is compared as text in UpdateUserEnabled, CatalogFieldsFilled and
  // ReadDialog.
  edtUseOSAuthentication->addItem(QStringLiteral("No"), QStringLiteral("No"));
  edtUseOSAuthentication->addItem(QStringLiteral("Yes"), QStringLiteral("Yes"));
  liCS_OSAuthentication =
      AddItem(QStringLiteral("liCS_OSAuthentication"), QStringLiteral("OS Authentication"), edtUseOSAuthentication);

  edtExpressInstance = new QComboBox;
  edtExpressInstance->setObjectName(QStringLiteral("edtExpressInstance"));
  // ReadDialog sets ExpressInstance only when the data is 1.
  edtExpressInstance->addItem(QStringLiteral("No"), 0);
  edtExpressInstance->addItem(QStringLiteral("Yes"), 1);
  liExpressInstance = AddItem(QStringLiteral("liExpressInstance"), QStringLiteral("Express Instance"), edtExpressInstance);

  edtDatabase = new QComboBox;
  edtDatabase->setObjectName(QStringLiteral("edtDatabase"));
  edtDatabase->setEditable(true);
  // With NoInsert, typed names are not added to the list, so the count stays 0 until a database
  // list arrives; edtDatabaseEnter depends on that.
  edtDatabase->setInsertPolicy(QComboBox::NoInsert);
  liDatabaseName = AddItem(QStringLiteral("liDatabaseName"), QStringLiteral("Database"), edtDatabase);

  edtDefaultMetaSchema = new QLineEdit;
  edtDefaultMetaSchema->setObjectName(QStringLiteral("edtDefaultMetaSchema"));
  // Only the schemas dialog fills this field, through SchemaListAnswer.
  edtDefaultMetaSchema->setReadOnly(true);
  QAction *schemaButton = edtDefaultMetaSchema->addAction(style()->standardIcon(QStyle::SP_FileDialogListView),
                                                          QLineEdit::TrailingPosition);
  schemaButton->setObjectName(QStringLiteral("edtDefaultMetaSchemaButton"));
  schemaButton->setToolTip(QStringLiteral("Choose the schemas to show"));
  liCS_DefaultSchema = AddItem(QStringLiteral("liCS_DefaultSchema"), QStringLiteral("Default Schema"), edtDefaultMetaSchema);

  edtUsername = new QLineEdit;
  edtUsername->setObjectName(QStringLiteral("edtUsername"));
  liUsername = AddItem(QStringLiteral("liUsername"), QStringLiteral("Username"), edtUsername);

  edtPassword = new QLineEdit;
  edtPassword->setObjectName(QStringLiteral("edtPassword"));
  edtPassword->setEchoMode(QLineEdit::Password);
  QAction *reveal = edtPassword->addAction(style()->standardIcon(QStyle::SP_DialogYesButton),
                                           QLineEdit::TrailingPosition);
  reveal->setObjectName(QStringLiteral("edtPasswordReveal"));
  reveal->setCheckable(true);
  reveal->setToolTip(QStringLiteral("Show the password"));
  liUserPassword = AddItem(QStringLiteral("liUserPassword"), QStringLiteral("Password"), edtPassword);

  edtProtocol = new QComboBox;
  edtProtocol->setObjectName(QStringLiteral("edtProtocol"));
  liCS_Protocol = AddItem(QStringLiteral("liCS_Protocol"), QStringLiteral("Protocol"), edtProtocol);

  edtCS_Firebird_Rolename = new QLineEdit;
  edtCS_Firebird_Rolename->setObjectName(QStringLiteral("edtCS_Firebird_Rolename"));
  liCS_Role = AddItem(QStringLiteral("liCS_Role"), QStringLiteral("Role"), edtCS_Firebird_Rolename);

  edtCharset = new QComboBox;
  edtCharset->setObjectName(QStringLiteral("edtCharset"));
  liCharacterSet = AddItem(QStringLiteral("liCharacterSet"), QStringLiteral("CharSet"), edtCharset);

  edtCS_Oracle_AuthMode = new QComboBox;
  edtCS_Oracle_AuthMode->setObjectName(QStringLiteral("edtCS_Oracle_AuthMode"));
  liCS_Oracle_AuthMode = AddItem(QStringLiteral("liCS_Oracle_AuthMode"), QStringLiteral("AuthMode"), edtCS_Oracle_AuthMode);

  edtVendorLib = new QLineEdit;
  edtVendorLib->setObjectName(QStringLiteral("edtVendorLib"));
  edtVendorLib->setPlaceholderText(
      QStringLiteral("Leave it blank to use the default installation, or specify the complete path to the library "
                     "or DLL file"));
  QAction *vendorButton = edtVendorLib->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                  QLineEdit::TrailingPosition);
  vendorButton->setObjectName(QStringLiteral("edtVendorLibButton"));
  vendorButton->setToolTip(QStringLiteral("Select the vendor library"));
  liCS_VendorLib = AddItem(QStringLiteral("liCS_VendorLib"), QStringLiteral("Vendor lib"), edtVendorLib);

  connect(reveal, &QAction::toggled, this, [this](bool shown) {
    edtPassword->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  connect(schemaButton, &QAction::triggered, this, [this] { edtDefaultMetaSchemaButtonClick(); });
  connect(vendorButton, &QAction::triggered, this, [this] { edtVendorLibButtonClick(); });
}

void TfrmConnectionSettings::CreatePanes() {
  auto *helpGroup = new QGroupBox(QStringLiteral("Description"), this);
  auto *helpBox = new QVBoxLayout(helpGroup);
  lblHelp = new QLabel(helpGroup);
  lblHelp->setObjectName(QStringLiteral("lblHelp"));
  lblHelp->setWordWrap(true);
  lblHelp->setTextFormat(Qt::RichText);
  // Five lines of minimum height give the longer texts, such as the Oracle database text, room
  // without resizing.
  lblHelp->setMinimumHeight(lblHelp->fontMetrics().lineSpacing() * 5);
  lblHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  helpBox->addWidget(lblHelp);

  auto *resultGroup = new QGroupBox(QStringLiteral("Test results"), this);
  auto *resultBox = new QVBoxLayout(resultGroup);
  lblMessage = new QLabel(resultGroup);
  lblMessage->setObjectName(QStringLiteral("lblMessage"));
  lblMessage->setWordWrap(true);
  lblMessage->setTextFormat(Qt::PlainText);
  lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The box keeps its height whatever it says, so the fields above never move under
  // the mouse; a longer text shows whole in its tool tip.
  lblMessage->setFixedHeight(lblMessage->fontMetrics().lineSpacing() * 4);
  resultBox->addWidget(lblMessage);

  pnlApply = new QWidget(this);
  pnlApply->setObjectName(QStringLiteral("pnlApply"));
  auto *applyRow = new QHBoxLayout(pnlApply);
  btnTestConnection = new QPushButton(QStringLiteral("Test"), pnlApply);
  btnTestConnection->setObjectName(QStringLiteral("btnTestConnection"));
  busyActivity = new QProgressBar(pnlApply);
  busyActivity->setObjectName(QStringLiteral("busyActivity"));
  busyActivity->setTextVisible(false);
  // The 0..1 range is an idle bar; SetBusy switches to 0..0 for the busy animation.
  busyActivity->setRange(0, 1);
  busyActivity->setMaximumWidth(80);
  QSizePolicy keepSpace = busyActivity->sizePolicy();
  // The hidden bar keeps its space, so the Test and Apply buttons do not move when it shows.
  keepSpace.setRetainSizeWhenHidden(true);
  busyActivity->setSizePolicy(keepSpace);
  busyActivity->setVisible(false);
  btnApply = new QPushButton(QStringLiteral("Apply"), pnlApply);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->setEnabled(false);
  applyRow->addWidget(btnTestConnection);
  applyRow->addWidget(busyActivity);
  applyRow->addStretch(1);
  applyRow->addWidget(btnApply);

  auto *main = new QVBoxLayout(this);
  main->addWidget(LayoutConnectionSettings);
  main->addWidget(helpGroup);
  main->addWidget(resultGroup);
  main->addWidget(pnlApply);
  main->addStretch(1);
}

void TfrmConnectionSettings::ConnectFields() {
  // The ids pair with the controls by position; the two lists must stay the same length or
  // AssignContextHelpID throws. Ids 1008 to 1011 get no text.
  AppContextHelp().AssignContextHelpID(
      {edtDriverID, edtUseOSAuthentication, edtServerPort, edtVendorLib, edtProtocol, edtCS_Firebird_Rolename,
       edtCharset, edtUsername, edtPassword, edtCS_Oracle_AuthMode, edtDatabase, edtDefaultMetaSchema},
      {1000, 1001, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013});
  // focusChanged fires for the whole application; the connection is kept so the destructor can cut
  // it, and UpdateHelp ignores other windows.
  fFocusConnection =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { UpdateHelp(now); });

  // Entering the database field (its own box or the line edit inside it).
  edtDatabase->installEventFilter(this);
  // In an editable combo box, focus lands on its line edit, so both are watched.
  if (edtDatabase->lineEdit()) edtDatabase->lineEdit()->installEventFilter(this);

  // The layout is applied before validation. Help is refreshed because its text depends on the
  // driver kind even when focus did not move.
  connect(edtDriverID, &QComboBox::currentIndexChanged, this, [this] {
    ApplyDriverLayout();
    ValidateDriver();
    ConnectionFieldChanged();
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) UpdateHelp(focused);
  });
  connect(edtProtocol, &QComboBox::currentIndexChanged, this, [this] {
    ProtocolChanged();
    ConnectionFieldChanged();
  });
  connect(edtUseOSAuthentication, &QComboBox::currentIndexChanged, this, [this] {
    OSAuthenticationChanged();
    ConnectionFieldChanged();
  });
  connect(edtDatabase, &QComboBox::currentTextChanged, this, [this] {
    ValidateDatabase();
    ConnectionFieldChanged();
  });
  // These fields affect only the connection, so a change just invalidates the last test.
  for (QComboBox *box : {edtExpressInstance, edtCharset, edtCS_Oracle_AuthMode})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { ConnectionFieldChanged(); });
  for (QLineEdit *edit : {edtUsername, edtPassword, edtCS_Firebird_Rolename, edtVendorLib})
    connect(edit, &QLineEdit::textChanged, this, [this] { ConnectionFieldChanged(); });
  connect(edtServerPort, &QSpinBox::valueChanged, this, [this] { ConnectionFieldChanged(); });
  connect(btnTestConnection, &QPushButton::clicked, this, [this] { btnTestConnectionClick(); });
  connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
}

TfrmConnectionSettings::~TfrmConnectionSettings() {
  // The base classes still move focus and destroy the controls after this body: none
  // of that may reach the handlers of a dialog that is half gone.
  disconnect(fFocusConnection);
  // Signals of every child are blocked so the controls' destruction reaches no handler.
  for (QObject *child : findChildren<QObject *>()) child->blockSignals(true);
  // Pops the cursor SetBusy pushed; otherwise the busy cursor would stay for the whole
  // application.
  if (fIsBusy) QApplication::restoreOverrideCursor();
  // The worker holds a connection made for this dialog; nobody else will use it.
  fWorker.reset();
}

// The handle RunQueue posts WM_CONNECTION_TEST_SUCCESS to.
msg::WindowHandle TfrmConnectionSettings::WindowHandle() const { return fWorker->Handle(); }

// Each control sits in its own row widget, and SetItemShown hides and disables that widget. The
// caption is the form's label, so labelForField finds it, and its buddy gives focus to the
// control.
QWidget *TfrmConnectionSettings::AddItem(const QString &aName, const QString &aCaption, QWidget *aControl) {
  auto *item = new QWidget(LayoutConnectionSettings);
  item->setObjectName(aName);
  auto *box = new QHBoxLayout(item);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(aControl);
  auto *caption = new QLabel(aCaption, LayoutConnectionSettings);
  caption->setObjectName(aName + QStringLiteral("Caption"));
  if (dmLookAndFeel) dmLookAndFeel->lnfLayoutCtrl_DefaultOffset.ApplyCaption(caption);
  caption->setBuddy(aControl);
  fForm->addRow(caption, item);
  return item;
}

void TfrmConnectionSettings::SetItemShown(QWidget *aItem, bool aShown, bool aEnabled) {
  aItem->setEnabled(aEnabled);
  // The caption is enabled or disabled with its row, so a disabled row looks disabled as a whole.
  if (QWidget *caption = fForm->labelForField(aItem)) caption->setEnabled(aEnabled);
  fForm->setRowVisible(aItem, aShown);
}

void TfrmConnectionSettings::BindConnection(const TrdbmsConnectionParams_Server &aServer,
                                            const TrdbmsConnectionParams_Database &aDatabase, bool aIsEditableDriver,
                                            bool aIsEditableDatabase) {
  // The dialog works on the objects Clone returns, so the caller's server and database are
  // untouched until Apply or ShowConnectionSettingsDialog writes them back.
  fServer = aServer.Clone();
  fServer->Assign(aServer, true, true);
  fDatabase = aDatabase.Clone();
  fIsEditableDriver = aIsEditableDriver;
  fIsEditableDatabase = aIsEditableDatabase;
}

// ---------------------------------------------------------------- showing

void TfrmConnectionSettings::showEvent(QShowEvent *aEvent) {
  // Shown once per dialog: a second show (after a minimise, say) must not ask for a
  // second worker or reset the driver the user chose.
  if (!fShownOnce) {
    fShownOnce = true;
    // Enabled here; FillDialog then sets them from the OS authentication and editability.
    edtUsername->setEnabled(true);
    edtPassword->setEnabled(true);
    LoadDriverList();
    // Sized once, after the driver list has chosen its first layout.
    adjustSize();
  }
  QDialog::showEvent(aEvent);
  // The worker is asked for after the base show. A false return means none is available, and Sent
  // uses fNoWorker to choose its message.
  if (!fWorkerRequested) {
    fWorkerRequested = true;
    fNoWorker = !fWorker->RequestWorker();
  }
}

void TfrmConnectionSettings::LoadDriverList() {
  QStringList lines = DriverListSource() ? DriverListSource()() : RegistryDriverLines();
  // NexusDB is always listed, with kind 12, whatever the registry holds.
  lines.append(QStringLiteral("NexusDB;NexusDB;12"));
  // Each line starts with the description, so the list is ordered by description ignoring case.
  std::sort(lines.begin(), lines.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  {
    // The blocker keeps clear and addItem from firing layout and change handlers for each item.
    const QSignalBlocker block(edtDriverID);
    edtDriverID->clear();
    for (const QString &line : lines) {
      const QStringList parts = line.split(QLatin1Char(';'));
      edtDriverID->addItem(parts.value(0));
      const int index = edtDriverID->count() - 1;
      edtDriverID->setItemData(index, parts.value(1), kDriverValueRole);
      edtDriverID->setItemData(index, parts.value(2).toInt(), kDriverTagRole);
    }
    // Resetting to -1 makes the following setCurrentIndex(0) a real change, which fires once the
    // blocker is gone.
    edtDriverID->setCurrentIndex(-1);
  }
  // Selecting the first driver applies its layout.
  if (edtDriverID->count() > 0) edtDriverID->setCurrentIndex(0);
}

void TfrmConnectionSettings::SelectDriver(const QString &aDriverID) {
  int index = -1;
  // Takes the first item whose id matches ignoring case.
  for (int i = 0; i < edtDriverID->count() && index < 0; ++i)
    if (edtDriverID->itemData(i, kDriverValueRole).toString().compare(aDriverID, Qt::CaseInsensitive) == 0) index = i;
  if (index < 0) {
    // A driver this program does not list (a file from elsewhere): shown under its own
    // identifier so that Apply keeps it.
    edtDriverID->addItem(aDriverID);
    index = edtDriverID->count() - 1;
    edtDriverID->setItemData(index, aDriverID, kDriverValueRole);
    // The kind of an unlisted driver comes from dbc::rdbms_kind_of on its id.
    edtDriverID->setItemData(index, dbc::rdbms_kind_of(aDriverID.toStdString()), kDriverTagRole);
  }
  edtDriverID->setCurrentIndex(index);
}

int TfrmConnectionSettings::DriverKind() const {
  const int index = edtDriverID->currentIndex();
  // No selection gives kind 0, which the help treats as "no driver chosen".
  return index < 0 ? 0 : edtDriverID->itemData(index, kDriverTagRole).toInt();
}

void TfrmConnectionSettings::ApplyDriverLayout() {
  if (edtDriverID->currentIndex() < 0) return;
  const int kind = DriverKind();
  switch (kind) {
    case 1: case 2: case 4: case 8: case 9: case 11: case 12: break;
    default: return;  // an engine without a layout of its own keeps the current one
  }
  // Drawing is paused while many rows are toggled at once.
  LayoutConnectionSettings->setUpdatesEnabled(false);
  // Catalog retrieval is allowed by default, turned off for Oracle, InterBase and Firebird, and
  // decided by ProtocolChanged for NexusDB.
  fAllowCatalogRetrieve = true;
  // Every optional row is hidden and disabled first, so each case shows only its own. Port, user,
  // password, express and database rows are not in this list and stay as they are.
  for (QWidget *item : {liCS_OSAuthentication, liCS_Protocol, liCS_Role, liCharacterSet, liCS_Oracle_AuthMode,
                        liCS_DefaultSchema, liCS_VendorLib})
    SetItemShown(item, false, false);
  // Cleared so engines without a protocol leave it empty; ReadDialog then stores epUnknown.
  edtProtocol->clear();
  switch (kind) {
    case 1:  // Oracle
      fAllowCatalogRetrieve = false;
      TRDBMSOracleOptions::LoadComboCharacterSet(edtCharset);
      TRDBMSOracleOptions::LoadComboAuthMode(edtCS_Oracle_AuthMode);
      for (QWidget *item : {liCharacterSet, liCS_Oracle_AuthMode, liCS_DefaultSchema}) SetItemShown(item, true, true);
      break;
    case 2:  // SQL Server
      for (QWidget *item : {liCS_OSAuthentication, liCS_DefaultSchema}) SetItemShown(item, true, true);
      break;
    case 4:  // MySQL
      TRDBMSMySQLOptions::LoadComboCharacterSet(edtCharset);
      for (QWidget *item : {liCharacterSet, liCS_VendorLib}) SetItemShown(item, true, true);
      break;
    case 8:  // InterBase
    case 9:  // Firebird
      fAllowCatalogRetrieve = false;
      TRDBMSFirebirdOptions::LoadComboProtocol(edtProtocol);
      TRDBMSFirebirdOptions::LoadComboCharacterSet(edtCharset);
      for (QWidget *item : {liCS_Protocol, liCS_Role, liCharacterSet, liCS_VendorLib}) SetItemShown(item, true, true);
      break;
    case 11:  // PostgreSQL
      TRDBMSPostGreSQLOptions::LoadComboCharacterSet(edtCharset);
      for (QWidget *item : {liCharacterSet, liCS_DefaultSchema, liCS_VendorLib}) SetItemShown(item, true, true);
      break;
    case 12:  // NexusDB
      TRDBMSNexusDBOptions::LoadComboProtocol(edtProtocol);
      SetItemShown(liCS_Protocol, true, true);
      // Sets the catalog flag from the protocol just loaded.
      ProtocolChanged();
      break;
  }
  LayoutConnectionSettings->setUpdatesEnabled(true);
  // Refits only a shown dialog; the first show sizes itself in showEvent.
  if (isVisible()) adjustSize();
}

void TfrmConnectionSettings::ProtocolChanged() {
  const QString driver = edtDriverID->currentIndex() < 0 ? QString() : edtDriverID->currentText();
  // Only NexusDB is affected: its "local" protocol turns catalog retrieval off, and every other
  // protocol turns it on.
  if (driver.compare(kNexusDB, Qt::CaseInsensitive) == 0)
    fAllowCatalogRetrieve = edtProtocol->currentText().compare(QStringLiteral("local"), Qt::CaseInsensitive) != 0;
}

void TfrmConnectionSettings::OSAuthenticationChanged() { UpdateUserEnabled(); }

void TfrmConnectionSettings::UpdateUserEnabled() {
  // Credentials are needed unless OS authentication is "Yes".
  const bool credentials = edtUseOSAuthentication->currentData().toString() != QStringLiteral("Yes");
  // Read-only settings stay read-only whatever the authentication says.
  const bool editable = !fBound || fIsEditableDatabase;
  edtUsername->setEnabled(credentials && editable);
  edtPassword->setEnabled(credentials && editable);
}

void TfrmConnectionSettings::ConnectionFieldChanged() {
  // Bumped on every change; ConnectAnswer and ShowFailure compare it with fConnectVersion.
  ++fFieldsVersion;
  // A test is good only for the settings it tried, and an error only for the settings
  // that caused it: any change needs a new test and takes the old answer away.
  fConnectionAssigned = false;
  // While busy, the box shows "Running..." and an answer is pending; ShowFailure decides what to
  // show when it arrives.
  if (!fIsBusy) {
    fConnectionError = false;
    ClearResult();
  }
}

bool TfrmConnectionSettings::CatalogFieldsFilled() const {
  if (DriverKind() == 12) return true;  // NexusDB knows no users
  // OS authentication counts only while its row is shown and enabled, as in the SQL Server layout.
  // For example, MySQL with no username gives false, so entering the database field asks for
  // nothing.
  const bool osAuthentication = !liCS_OSAuthentication->isHidden() && liCS_OSAuthentication->isEnabled() &&
                                edtUseOSAuthentication->currentData().toString() == QStringLiteral("Yes");
  return osAuthentication || !edtUsername->text().trimmed().isEmpty();
}

void TfrmConnectionSettings::ValidateDriver() {
  // Either no selection or an item with an empty id counts as no driver.
  const bool empty = edtDriverID->currentIndex() < 0 || edtDriverID->currentData(kDriverValueRole).toString().isEmpty();
  const QString error = empty ? QStringLiteral("A SQL driver must be selected") : QString();
  edtDriverID->setToolTip(error);
  edtDriverID->setProperty("validationError", error);
}

void TfrmConnectionSettings::ValidateDatabase() {
  const bool empty = edtDatabase->currentText().isEmpty();
  const QString error = empty ? QStringLiteral("A Database name must be selected") : QString();
  edtDatabase->setToolTip(error);
  edtDatabase->setProperty("validationError", error);
  // Apply follows whether a database name is given.
  btnApply->setEnabled(!empty);
}

void TfrmConnectionSettings::UpdateHelp(QWidget *aFocused) {
  if (!aFocused || !isAncestorOf(aFocused)) return;  // another window's focus
  QWidget *control = aFocused;
  while (control && control != this && TAppContextHelp::HelpContextOf(control) == 0) control = control->parentWidget();
  if (!control || control == this) {
    lblHelp->clear();
    return;
  }
  lblHelp->setText(ContextHelpToHtml(
      AppContextHelp().GetHelpUsingDriver(HelpContextID, TAppContextHelp::HelpContextOf(control), DriverKind())));
}

bool TfrmConnectionSettings::eventFilter(QObject *aWatched, QEvent *aEvent) {
  if (aEvent->type() == QEvent::FocusIn && (aWatched == edtDatabase || aWatched == edtDatabase->lineEdit())) {
    const auto *focus = static_cast<QFocusEvent *>(aEvent);
    // Only the user entering the field, not the dialog handing focus back to itself.
    if (focus->reason() != Qt::ActiveWindowFocusReason && focus->reason() != Qt::PopupFocusReason) edtDatabaseEnter();
  }
  return QDialog::eventFilter(aWatched, aEvent);
}

// ---------------------------------------------------------------- fill and read

void TfrmConnectionSettings::FillDialog() {
  const TrdbmsConnectionParams_Database &db = *fDatabase;
  fBound = true;
  // The driver is selected first so ApplyDriverLayout loads the charset, auth mode and protocol
  // lists that the lines below select in. An empty id defaults to MSSQL, and SelectDriver adds it
  // if the list lacks it.
  SelectDriver(db.DriverID.isEmpty() ? QStringLiteral("MSSQL") : db.DriverID);
  edtDatabase->setCurrentText(db.Name);
  edtUsername->setText(db.Username);
  edtPassword->setText(db.Password);
  edtExpressInstance->setCurrentIndex(db.ExpressInstance ? 1 : 0);
  edtUseOSAuthentication->setCurrentIndex(db.OSAuthent ? 1 : 0);
  edtDefaultMetaSchema->setText(db.MetaDefSchema);
  edtServerPort->setValue(db.Port);
  edtVendorLib->setText(db.VendorLib);
  // Editability is applied after the values are set; UpdateUserEnabled then sees both fBound and
  // the authentication choice.
  edtDatabase->setEnabled(fIsEditableDatabase);
  edtUseOSAuthentication->setEnabled(fIsEditableDatabase);
  UpdateUserEnabled();
  edtDriverID->setEnabled(fIsEditableDriver);
  // Empty stored values leave the defaults the layout loaded.
  if (!db.RoleName.isEmpty()) edtCS_Firebird_Rolename->setText(db.RoleName);
  if (!db.Charset.isEmpty()) SelectOrAddText(edtCharset, db.Charset);
  if (!db.AuthMode.isEmpty()) SelectOrAddText(edtCS_Oracle_AuthMode, db.AuthMode);
  if (db.Protocol != TrdbmsEngineProtocol::epUnknown) {
    // Picks the first item whose name maps to the stored protocol; no match keeps the current
    // item.
    for (int i = 0; i < edtProtocol->count(); ++i) {
      if (EngineProtocolFromName(edtProtocol->itemText(i)) == db.Protocol) {
        edtProtocol->setCurrentIndex(i);
        break;
      }
    }
  }
}

void TfrmConnectionSettings::ReadDialog(TrdbmsConnectionParams_Database &aDatabase) const {
  const int driverIndex = edtDriverID->currentIndex();
  aDatabase.DriverID = driverIndex < 0 ? QString() : edtDriverID->itemData(driverIndex, kDriverValueRole).toString();
  aDatabase.DriverName = driverIndex < 0 ? QString() : edtDriverID->itemText(driverIndex);
  // Only the id "nexusdb", ignoring case, gives etNexusDB; every other id gives etFireDAC.
  aDatabase.EngineType = aDatabase.DriverID.compare(kNexusDB, Qt::CaseInsensitive) == 0
                             ? TrdbmsEngineType::etNexusDB
                             : TrdbmsEngineType::etFireDAC;
  aDatabase.ExpressInstance = edtExpressInstance->currentData().toInt() == 1;
  aDatabase.Port = static_cast<std::uint16_t>(edtServerPort->value());
  aDatabase.VendorLib = edtVendorLib->text();
  const QString name = edtDatabase->currentText();
  // An empty name keeps the entry's previous Name and FriendlyName. A name "Sales" with id "PG"
  // gives "Sales [PG]".
  if (!name.isEmpty()) {
    aDatabase.Name = name;
    aDatabase.FriendlyName = QStringLiteral("%1 [%2]").arg(name, aDatabase.DriverID);
  }
  aDatabase.Username = edtUsername->text();
  aDatabase.Password = edtPassword->text();
  aDatabase.OSAuthent = edtUseOSAuthentication->currentData().toString() == QStringLiteral("Yes");
  aDatabase.MetaDefSchema = edtDefaultMetaSchema->text();
  // Disabled rows read empty through EnabledText, giving epUnknown and empty strings.
  const QString protocol = EnabledText(edtProtocol, edtProtocol->currentText());
  aDatabase.Protocol = protocol.isEmpty() ? TrdbmsEngineProtocol::epUnknown : EngineProtocolFromName(protocol);
  aDatabase.RoleName = EnabledText(edtCS_Firebird_Rolename, edtCS_Firebird_Rolename->text());
  aDatabase.Charset = EnabledText(edtCharset, edtCharset->currentText());
  aDatabase.AuthMode = EnabledText(edtCS_Oracle_AuthMode, edtCS_Oracle_AuthMode->currentText());
}

// ---------------------------------------------------------------- messages

void TfrmConnectionSettings::WorkerStarted() {
  // Binding waits for the worker's start and then runs through the queue like any other task.
  QueueTask(TOperationalTask::tskBindConnection);
  RunQueue();
}

void TfrmConnectionSettings::ConnectAnswer(std::unique_ptr<TrdbmsSQLIPCConnection> answer) {
  // A null answer is ignored, and the queue keeps waiting.
  if (!answer) return;
  fAwaitingAnswer = false;
  fConnectionError = !answer->Success;
  if (answer->Success) {
    // Fields changed while the worker connected: the connection is not the one they
    // describe, so the next test connects again.
    fConnectionAssigned = fConnectVersion == fFieldsVersion;
    // Success is reported through tskTestSuccess, which posts the message that calls
    // TestSucceeded.
    QueueTask(TOperationalTask::tskTestSuccess);
    RunQueue();
  } else {
    RunQueue();
    ShowFailure(answer->ErrorMessage);
  }
}

void TfrmConnectionSettings::DatabaseListAnswer(std::unique_ptr<TrdbmsSQLIPCConnection> answer) {
  if (!answer) return;
  fAwaitingAnswer = false;
  fConnectionError = !answer->Success;
  if (answer->Success) {
    // A name the user typed stays; with none, the first database is offered.
    const QString typed = edtDatabase->currentText();
    // The list is replaced whole; the typed text is put back after, because clear() empties the
    // edit text too.
    edtDatabase->clear();
    edtDatabase->addItems(answer->List);
    if (typed.isEmpty() && edtDatabase->count() > 0)
      edtDatabase->setCurrentIndex(0);
    else
      edtDatabase->setEditText(typed);
  } else {
    ShowFailure(answer->ErrorMessage);
  }
  RunQueue();
}

void TfrmConnectionSettings::SchemaListAnswer(std::unique_ptr<TrdbmsSQLIPCDatabaseSchemaList> answer) {
  if (!answer) return;
  fAwaitingAnswer = false;
  fConnectionError = !answer->Success;
  // The queue runs on before the modal schemas dialog opens, so with nothing else queued the busy
  // cursor is gone while the user chooses.
  RunQueue();
  if (answer->Success) {
    // The default schema goes through a local copy, so a cancel leaves fDatabase and the field
    // unchanged.
    QString defaultSchema = fDatabase->MetaDefSchema;
    if (ShowSchemasDialog(this, answer->SchemaList, fDatabase->MetaSchemaList, defaultSchema)) {
      fDatabase->MetaDefSchema = defaultSchema;
      edtDefaultMetaSchema->setText(defaultSchema);
    }
  } else {
    ShowFailure(answer->ErrorMessage);
  }
}

void TfrmConnectionSettings::TestSucceeded() {
  // Apply needs a database name whatever the test says: a nameless entry could never
  // be opened again.
  btnApply->setEnabled(!edtDatabase->currentText().isEmpty());
  ShowResult(QStringLiteral("Connected successfully"), false);
}

// ---------------------------------------------------------------- task queue

void TfrmConnectionSettings::RunQueue() {
  // A request is with the worker: its answer runs the queue on.
  if (fAwaitingAnswer) return;
  // Each run goes busy; an empty queue then reads as tskNone and ends the busy state.
  if (!fIsBusy) SetBusy(true);
  const TOperationalTask task = fQueueTask.empty() ? TOperationalTask::tskNone : fQueueTask.front();
  if (!fQueueTask.empty()) fQueueTask.pop_front();
  switch (task) {
    case TOperationalTask::tskNone: SetBusy(false); break;
    case TOperationalTask::tskSetConnection:
      // When the worker already holds a connection for the current fields, the step is skipped and
      // the next task runs.
      if (!fConnectionAssigned) {
        fConnectionError = false;
        // The fields are read into fDatabase first so the request carries them, and
        // fConnectVersion records the version they came from.
        ReadDialog(*fDatabase);
        fConnectVersion = fFieldsVersion;
        auto request = std::make_unique<TrdbmsSQLIPCConnection>();
        request->Server = fServer->Clone();
        request->Server->Assign(*fServer, true, true);
        request->Database = fDatabase->Clone();
        Sent(fWorker->Connect(std::move(request)));
      } else {
        RunQueue();
      }
      break;
    // Uses fDatabase as last read, which comes from the tskSetConnection queued before it or from
    // an earlier connection that matched the fields.
    case TOperationalTask::tskExtractDatabases: {
      auto request = std::make_unique<TrdbmsSQLIPCConnection>();
      request->Server = fServer->Clone();
      request->Server->Assign(*fServer, true, true);
      request->Database = fDatabase->Clone();
      Sent(fWorker->ListDatabases(std::move(request)));
      break;
    }
    case TOperationalTask::tskGetDatabaseSchemas: {
      auto request = std::make_unique<TrdbmsSQLIPCDatabaseSchemaList>();
      // Only the database name is sent; the worker uses the connection it already holds.
      request->DatabaseName = edtDatabase->currentText();
      Sent(fWorker->ListSchemas(std::move(request)));
      break;
    }
    case TOperationalTask::tskBindConnection:
      FillDialog();
      RunQueue();
      break;
    case TOperationalTask::tskTestSuccess:
      // Posted rather than called, so TestSucceeded runs later from the message loop.
      msg::post_window(WindowHandle(), WM_CONNECTION_TEST_SUCCESS);
      RunQueue();
      break;
  }
}

bool TfrmConnectionSettings::Sent(TSQLWorkerPost aPost) {
  // Posted marks a request in flight; the other two outcomes end the run through
  // WorkerUnavailable.
  switch (aPost) {
    case TSQLWorkerPost::Posted:
      fAwaitingAnswer = true;
      return true;
    case TSQLWorkerPost::NoWorker:
      WorkerUnavailable(fNoWorker ? QStringLiteral("No SQL worker is available: the SQL manager is not running.")
                                  : QStringLiteral("The SQL worker of this dialog has not started yet. Please try again."));
      return false;
    case TSQLWorkerPost::WorkerGone:
      WorkerUnavailable(QStringLiteral("The SQL worker of this dialog has ended; the request was not sent."));
      return false;
  }
  return false;
}

void TfrmConnectionSettings::WorkerUnavailable(const QString &aText) {
  // Nothing will answer: the run ends here, with the reason in red.
  fQueueTask.clear();
  fConnectionError = true;
  SetBusy(false);
  ShowResult(aText, true);
}

void TfrmConnectionSettings::SetBusy(bool aBusy) {
  // Repeated calls do nothing, so the override cursor is pushed and popped once each, as the
  // destructor expects.
  if (aBusy == fIsBusy) return;
  fIsBusy = aBusy;
  if (aBusy) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    lblMessage->setText(QStringLiteral("Running..."));
    // The default palette drops the red or green of the last result.
    lblMessage->setPalette(QPalette());
    // A 0..0 range makes the bar animate without a value.
    busyActivity->setRange(0, 0);
    busyActivity->setVisible(true);
  } else {
    QApplication::restoreOverrideCursor();
    // An error stays on screen after the busy state ends; anything else is cleared.
    if (!fConnectionError) ClearResult();
    busyActivity->setRange(0, 1);
    busyActivity->setVisible(false);
  }
}

void TfrmConnectionSettings::ShowResult(const QString &aText, bool aError) {
  QPalette palette = lblMessage->palette();
  palette.setColor(QPalette::WindowText, aError ? kErrorColor : kSuccessColor);
  lblMessage->setPalette(palette);
  lblMessage->setText(aText);
  lblMessage->setToolTip(aText);
}

void TfrmConnectionSettings::ShowFailure(const QString &aText) {
  // Example: Test records version 5 and the password is then edited (version 6) before the error
  // arrives, so the error is dropped.
  if (fConnectVersion != fFieldsVersion) {
    // The user has edited the settings the request was made from: its error is no
    // longer about what the fields say.
    fConnectionError = false;
    if (!fIsBusy) ClearResult();
    return;
  }
  ShowResult(aText, true);
}

void TfrmConnectionSettings::ClearResult() {
  lblMessage->clear();
  lblMessage->setToolTip(QString());
  lblMessage->setPalette(QPalette());
}

// ---------------------------------------------------------------- user actions

void TfrmConnectionSettings::btnTestConnectionClick() {
  // Test drops pending tasks; an already-assigned connection goes straight to success.
  fQueueTask.clear();
  QueueTask(fConnectionAssigned ? TOperationalTask::tskTestSuccess : TOperationalTask::tskSetConnection);
  RunQueue();
}

void TfrmConnectionSettings::edtDatabaseEnter() {
  // Before the worker is there, entering the field asks for nothing.
  // Nor before the fields the server needs are filled: a list read with half the
  // settings only ends in an error about the half that is missing.
  if (fWorker->Worker() == 0 || edtDatabase->count() != 0 || !fAllowCatalogRetrieve || !CatalogFieldsFilled()) return;
  fQueueTask.clear();
  QueueTask(TOperationalTask::tskSetConnection);
  QueueTask(TOperationalTask::tskExtractDatabases);
  RunQueue();
}

void TfrmConnectionSettings::edtDefaultMetaSchemaButtonClick() {
  if (edtDatabase->currentText().isEmpty()) {
    ShowInformation(QStringLiteral("Please select a database."));
    return;
  }
  // A connection is made first only when the worker has none for the current fields.
  if (!fConnectionAssigned) QueueTask(TOperationalTask::tskSetConnection);
  QueueTask(TOperationalTask::tskGetDatabaseSchemas);
  RunQueue();
}

void TfrmConnectionSettings::edtVendorLibButtonClick() {
  if (!edtVendorLib->isEnabled()) return;
  const QString current = edtVendorLib->text();
  QString start;
  // The chooser starts at the current file if it exists, else at its folder if that exists, else
  // with no start.
  if (!current.isEmpty()) {
    const QFileInfo info(current);
    if (info.exists() && info.isFile())
      start = info.absoluteFilePath();
    else if (QDir(info.absolutePath()).exists())
      start = info.absolutePath();
  }
  const QString chosen = VendorLibChooser() ? VendorLibChooser()(this, start) : ChooseVendorLib(this, start);
  // A cancelled choice comes back empty and leaves the field; a chosen file is stored as an
  // absolute path.
  if (!chosen.isEmpty()) edtVendorLib->setText(QFileInfo(chosen).absoluteFilePath());
}

void TfrmConnectionSettings::btnApplyClick() {
  try {
    ReadDialog(*fDatabase);
    // The server may have left the list since the dialog opened, so it is looked up by ID before
    // storing.
    if (!ConnectionParams.FindServerByID(fServer->ID)) {
      ShowError(QStringLiteral("The server \"%1\" is no longer in the connection list; the database was not stored.")
                    .arg(fServer->Name()));
      return;
    }
    // An exception from either the update or the save shows the error and keeps the dialog open.
    ConnectionParams.UpdateServerDatabases(*fServer, *fDatabase);
    ConnectionParams.SaveToFile();
  } catch (const std::exception &e) {
    ShowError(QString::fromStdString(e.what()));
    return;
  }
  accept();
}

bool ShowConnectionSettingsDialog(const TrdbmsConnectionParams_Server &aServer,
                                  TrdbmsConnectionParams_Database &aDatabase) {
  TfrmConnectionSettings form;
  form.BindConnection(aServer, aDatabase, true, true);
  if (ShowModalForm(form) != QDialog::Accepted) return false;
  // The caller's database is written only after an OK close.
  aDatabase.Assign(form.Database(), true);
  return true;
}
