#pragma once
// The server dialog ("Server properties"): address, display name and type of one
// server entry of the connection list, or a new one. Apply writes straight into the
// process-wide connection list and saves its file.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TrdbmsConnectionParams_Server;

class TfrmConnectionServer : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmConnectionServer(QWidget *aOwner = nullptr);
  ~TfrmConnectionServer() override;

  // Edits this entry of the connection list (not owned).
  void BindConnection(TrdbmsConnectionParams_Server *aServer);
  // Creates a new entry on Apply.
  void NewServer();

  bool IsNewServer() const { return fNewServer; }
  // The bound entry; for a new server, the entry Apply added (null before).
  TrdbmsConnectionParams_Server *ServerConnection() const { return fServerConnection; }

  // Stores the fields and closes with OK, or warns and stays open when the address
  // belongs to another server.
  void btnApplyClick();
  // Looks the typed address up by reverse DNS; a found host name becomes the name.
  void edtServerAddressButtonClick();

  QWidget *layoutConnectionSettings = nullptr;
  QComboBox *edtServerType = nullptr;
  QLineEdit *edtServerAddress = nullptr;
  QToolButton *edtServerAddressButton = nullptr;
  QLineEdit *edtServerName = nullptr;
  QWidget *pnlApply = nullptr;
  QPushButton *btnApply = nullptr;
  QProgressBar *busyActivity = nullptr;

 protected:
  void showEvent(QShowEvent *aEvent) override;

 private:
  void FillFields();
  void DnsLookupDone(int aLookupId, const QString &aHostName, bool aFound);

  bool fNewServer = false;
  TrdbmsConnectionParams_Server *fServerConnection = nullptr;
  int fLookupId = -1;  // the reverse look-up still running, -1 for none
};

// Edits a listed server entry; true when the dialog closed with OK (the entry and the
// list file are then updated).
bool ShowServerDialog(TrdbmsConnectionParams_Server &aServer);
// Creates a server entry; on OK aServer is the entry Apply added to the list, else null.
bool ShowNewServerDialog(TrdbmsConnectionParams_Server *&aServer);
