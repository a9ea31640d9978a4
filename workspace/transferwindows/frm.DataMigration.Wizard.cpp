/*
 * Builds a dialog with two tabs, "Source" then "Target", each page filled by one provider frame
 * kept in fProviderSrc or fProviderTrg. ShowDataMigrationWizard makes the dialog on the stack over
 * the active window. It hands the dialog to the installed runner, or to ExecOverOwner when none is
 * set, and the dialog is destroyed when that call returns.
 */
#include "transferwindows/frm.DataMigration.Wizard.h"

#include <QApplication>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/window.placement.h"
#include "transferwindows/frame.DataProvider.h"

namespace {
TDataMigrationWizardRunner &Runner() {
  // A function-local static, so the runner exists from its first use and starts empty.
  static TDataMigrationWizardRunner runner;
  return runner;
}

TframeDataProvider *ProviderOn(QWidget *aPage, const char *aName) {
  // A margin-free layout holding the new frame lets the frame fill the whole page.
  auto *layout = new QVBoxLayout(aPage);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *frame = new TframeDataProvider(aPage);
  frame->setObjectName(QLatin1String(aName));
  layout->addWidget(frame);
  return frame;
}
}  // namespace

TfrmDataMigrationWizard::TfrmDataMigrationWizard(QWidget *aParent) : QDialog(aParent) {
  setObjectName(QStringLiteral("frmDataMigrationWizard"));
  setWindowTitle(QStringLiteral("Data migration Wizard"));
  resize(624, 441);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  pgDataMIgrationWizard = new QTabWidget(this);
  pgDataMIgrationWizard->setObjectName(QStringLiteral("pgDataMIgrationWizard"));
  tsDataMIgrationWizardSource = new QWidget(pgDataMIgrationWizard);
  tsDataMIgrationWizardSource->setObjectName(QStringLiteral("tsDataMIgrationWizardSource"));
  tsDataMIgrationWizardTarget = new QWidget(pgDataMIgrationWizard);
  tsDataMIgrationWizardTarget->setObjectName(QStringLiteral("tsDataMIgrationWizardTarget"));
  pgDataMIgrationWizard->addTab(tsDataMIgrationWizardSource, QStringLiteral("Source"));
  pgDataMIgrationWizard->addTab(tsDataMIgrationWizardTarget, QStringLiteral("Target"));
  pgDataMIgrationWizard->setCurrentIndex(0);
  layout->addWidget(pgDataMIgrationWizard);
  fProviderSrc = ProviderOn(tsDataMIgrationWizardSource, "frameProviderSrc");
  fProviderTrg = ProviderOn(tsDataMIgrationWizardTarget, "frameProviderTrg");
}

TDataMigrationWizardRunner SetDataMigrationWizardRunner(TDataMigrationWizardRunner aRunner) {
  // std::exchange stores the new runner and returns the old one, so a caller can put it back
  // later.
  return std::exchange(Runner(), std::move(aRunner));
}

void ShowDataMigrationWizard() {
  TfrmDataMigrationWizard wizard(QApplication::activeWindow());
  if (Runner()) Runner()(wizard);
  else ExecOverOwner(wizard);
}
