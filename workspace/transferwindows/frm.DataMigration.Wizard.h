#pragma once
// The data-migration wizard: a "Source" and a "Target" page, each with a
// data-provider frame. It collects input only and builds no transfer.
#include <QDialog>

#include <functional>

class QTabWidget;
class TframeDataProvider;

class TfrmDataMigrationWizard : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmDataMigrationWizard(QWidget *aParent = nullptr);

  QTabWidget *pgDataMIgrationWizard = nullptr;
  QWidget *tsDataMIgrationWizardSource = nullptr;
  QWidget *tsDataMIgrationWizardTarget = nullptr;
  TframeDataProvider *fProviderSrc = nullptr;
  TframeDataProvider *fProviderTrg = nullptr;
};

// Shows the wizard modally and frees it when it closes. The runner that shows it is
// replaceable (tests never block on it); returns the previous runner.
using TDataMigrationWizardRunner = std::function<void(TfrmDataMigrationWizard &)>;
TDataMigrationWizardRunner SetDataMigrationWizardRunner(TDataMigrationWizardRunner aRunner);
void ShowDataMigrationWizard();
