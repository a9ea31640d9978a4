/*
 * Edits or creates one server entry of the process-wide ConnectionParams list. BindConnection or
 * NewServer picks the target, and showEvent refills the fields from it. Apply refuses an address
 * held by another server, writes the fields into the entry (adding it first for a new server) and
 * saves the list file. If the save throws, Apply takes the change back. The "..." button starts an
 * asynchronous reverse DNS look-up, and its result fills the name only if it is still the latest
 * look-up.
 */
#include "dialogs/frm.connection.server.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <vector>

#include "app/application.dialogs.h"
#include "connection/rdbms.connection.parameters.h"
#include "dialogs/frm.modal.h"

TfrmConnectionServer::TfrmConnectionServer(QWidget *aOwner) : QDialog(aOwner) {
  setWindowTitle(QStringLiteral("Server properties"));

  layoutConnectionSettings = new QWidget(this);
  layoutConnectionSettings->setObjectName(QStringLiteral("layoutConnectionSettings"));
  auto *form = new QFormLayout(layoutConnectionSettings);

  edtServerType = new QComboBox(layoutConnectionSettings);
  edtServerType->setObjectName(QStringLiteral("edtServerType"));
  // Item index, value and tag are the type's ordinal.
  const QStringList types = ServerTypeNames();
  // Index, item data and the extra role all hold the ordinal, and FillFields relies on this when
  // it selects by Ord(ServerType).
  for (int i = 0; i < types.size(); ++i) {
    edtServerType->addItem(types[i], i);
    edtServerType->setItemData(i, i, Qt::UserRole + 1);
  }

  edtServerAddress = new QLineEdit(layoutConnectionSettings);
  edtServerAddress->setObjectName(QStringLiteral("edtServerAddress"));
  edtServerAddressButton = new QToolButton(layoutConnectionSettings);
  edtServerAddressButton->setObjectName(QStringLiteral("edtServerAddressButton"));
  edtServerAddressButton->setText(QStringLiteral("..."));
  edtServerAddressButton->setToolTip(QStringLiteral("Look up the host name of this address"));
  auto *addressBox = new QHBoxLayout;
  addressBox->setContentsMargins(0, 0, 0, 0);
  addressBox->addWidget(edtServerAddress, 1);
  addressBox->addWidget(edtServerAddressButton);

  // Type and address side by side, the name below.
  auto *topRow = new QHBoxLayout;
  topRow->addWidget(edtServerType);
  topRow->addSpacing(8);
  auto *addressForm = new QFormLayout;
  addressForm->setContentsMargins(0, 0, 0, 0);
  addressForm->addRow(QStringLiteral("Address"), addressBox);
  topRow->addLayout(addressForm, 1);
  form->addRow(QStringLiteral("Type"), topRow);

  edtServerName = new QLineEdit(layoutConnectionSettings);
  edtServerName->setObjectName(QStringLiteral("edtServerName"));
  form->addRow(QStringLiteral("Name"), edtServerName);

  pnlApply = new QWidget(this);
  pnlApply->setObjectName(QStringLiteral("pnlApply"));
  auto *applyRow = new QHBoxLayout(pnlApply);
  busyActivity = new QProgressBar(pnlApply);
  busyActivity->setObjectName(QStringLiteral("busyActivity"));
  busyActivity->setTextVisible(false);
  busyActivity->setRange(0, 1);  // never started
  busyActivity->setMaximumWidth(80);
  busyActivity->hide();
  btnApply = new QPushButton(QStringLiteral("Apply"), pnlApply);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnApply->setDefault(true);
  applyRow->addWidget(busyActivity);
  applyRow->addStretch(1);
  applyRow->addWidget(btnApply);

  auto *main = new QVBoxLayout(this);
  main->addWidget(layoutConnectionSettings);
  main->addWidget(pnlApply);
  // The dialog takes the size its layout asks for, and the user cannot resize it.
  main->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
  connect(edtServerAddressButton, &QToolButton::clicked, this, [this] { edtServerAddressButtonClick(); });
}

TfrmConnectionServer::~TfrmConnectionServer() {
  // Stops a look-up still running so its answer does not come back for a dialog that is gone.
  if (fLookupId >= 0) QHostInfo::abortHostLookup(fLookupId);
}

void TfrmConnectionServer::BindConnection(TrdbmsConnectionParams_Server *aServer) {
  fServerConnection = aServer;
  FillFields();
}

void TfrmConnectionServer::NewServer() {
  fNewServer = true;
  fServerConnection = nullptr;
  FillFields();
}

void TfrmConnectionServer::FillFields() {
  if (fServerConnection) {
    edtServerAddress->setText(fServerConnection->Address);
    edtServerName->setText(fServerConnection->Name());
    const int type = Ord(fServerConnection->ServerType);
    // An ordinal past the list leaves no selection instead of an index out of range.
    edtServerType->setCurrentIndex(type < edtServerType->count() ? type : -1);
  } else {
    edtServerAddress->clear();
    edtServerName->clear();
    // A new server starts as stRemote with empty fields.
    edtServerType->setCurrentIndex(Ord(TrdbmsServerType::stRemote));
  }
}

void TfrmConnectionServer::showEvent(QShowEvent *aEvent) {
  // Refilled on every show, so fields bound before the dialog appears are shown.
  FillFields();
  QDialog::showEvent(aEvent);
  edtServerAddress->setFocus();
}

void TfrmConnectionServer::btnApplyClick() {
  const QString address = edtServerAddress->text();
  const QString name = edtServerName->text();
  // std::max turns "no selection" (-1) into ordinal 0.
  const auto type = static_cast<TrdbmsServerType>(std::max(0, edtServerType->currentIndex()));
  const int found = ConnectionParams.ServerExists(address);
  // An address may belong to one server only: a new server, or an edited one whose
  // address was changed to another server's, is refused and the dialog stays open.
  const bool takenByOther =
      found >= 0 && (fNewServer || ConnectionParams.ServerList()[found].get() != fServerConnection);
  if (takenByOther) {
    ShowWarning(QStringLiteral("Server address already exists. Cannot store duplicate server address."));
    return;
  }
  // The list in memory stays what its file holds: when the save fails, the change is
  // taken back, so that neither a Cancel nor the next save of the list keeps it.
  TrdbmsConnectionParams_Server *entry = fServerConnection;
  if (fNewServer) {
    bool isNew = false;
    // For a new server the entry is added before the save, so the saved file includes it.
    entry = ConnectionParams.AddServer(address, name, type, isNew);
  }
  // The old values are kept only for the rollback below; a new entry is erased there instead of
  // restored.
  const QString oldAddress = entry ? entry->Address : QString();
  const QString oldName = entry ? entry->StoredName() : QString();
  const TrdbmsServerType oldType = entry ? entry->ServerType : type;
  if (entry) {
    entry->Address = address;
    entry->SetName(name);
    entry->ServerType = type;
  }
  try {
    ConnectionParams.SaveToFile();
  } catch (const std::exception &e) {
    if (fNewServer) {
      // Removes the added entry by pointer identity, so the list is left as the file still holds
      // it.
      std::erase_if(ConnectionParams.ServerList(), [entry](const auto &aServer) { return aServer.get() == entry; });
    } else if (entry) {
      entry->Address = oldAddress;
      entry->SetName(oldName);
      entry->ServerType = oldType;
    }
    ShowError(QString::fromStdString(e.what()));
    return;
  }
  if (fNewServer) {
    // From now on the dialog refers to the saved entry, which ShowNewServerDialog returns.
    fServerConnection = entry;
    fNewServer = false;
  }
  accept();
}

void TfrmConnectionServer::edtServerAddressButtonClick() {
  const QString address = edtServerAddress->text().trimmed();
  // A reverse look-up needs an IP address; a host name would start a forward look-up.
  if (QHostAddress(address).isNull()) return;
  if (fLookupId >= 0) QHostInfo::abortHostLookup(fLookupId);
  // The id is stored so a later click can abort this look-up and DnsLookupDone can tell a replaced
  // answer apart.
  fLookupId = QHostInfo::lookupHost(address, this, [this, address](const QHostInfo &info) {
    // An address without a name comes back as its own text: nothing was found.
    DnsLookupDone(info.lookupId(), info.hostName(),
                  info.error() == QHostInfo::NoError && info.hostName() != address);
  });
}

void TfrmConnectionServer::DnsLookupDone(int aLookupId, const QString &aHostName, bool aFound) {
  if (aLookupId != fLookupId) return;  // an earlier look-up that was replaced
  // Cleared so the destructor does not abort a finished look-up.
  fLookupId = -1;
  // A failed or empty answer leaves the typed name alone.
  if (aFound && !aHostName.isEmpty()) edtServerName->setText(aHostName);
}

bool ShowServerDialog(TrdbmsConnectionParams_Server &aServer) {
  TfrmConnectionServer form;
  form.BindConnection(&aServer);
  // The dialog is accepted only by a successful Apply, so true means the entry and the file were
  // both updated.
  return ShowModalForm(form) == QDialog::Accepted;
}

bool ShowNewServerDialog(TrdbmsConnectionParams_Server *&aServer) {
  // Set to null first, so a cancel hands back null.
  aServer = nullptr;
  TfrmConnectionServer form;
  form.NewServer();
  const bool ok = ShowModalForm(form) == QDialog::Accepted;
  if (ok) aServer = form.ServerConnection();
  return ok;
}
