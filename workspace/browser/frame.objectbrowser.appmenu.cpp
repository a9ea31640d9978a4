// The browser's menu button: the program's own commands (update check, about box).
#include <QBoxLayout>
#include <QMenu>
#include <QToolButton>

#include "browser/frame.objectbrowser.h"
#include "dialogs/frm.about.h"
#include "dialogs/frm.datadefinition.h"
#include "dialogs/frm.modal.h"
#include "looks/dm.Images.h"

// Builds the menu button at the right end of aRow; its popup holds the two program commands. Icons
// are set only when the image module exists, so the menu still works without pictures.
void TframeObjectBrowser::CreateApplicationMenu(QBoxLayout *aRow) {
  btnMenu = new QToolButton(pnlButtons);
  btnMenu->setObjectName(QStringLiteral("btnMenu"));
  btnMenu->setAutoRaise(true);
  btnMenu->setFixedSize(20, 27);
  btnMenu->setCursor(Qt::PointingHandCursor);
  btnMenu->setAccessibleName(QStringLiteral("New SQL Editor"));
  // InstantPopup opens the menu on any press. The style sheet hides the drop-down arrow, so only
  // the menu icon shows.
  btnMenu->setPopupMode(QToolButton::InstantPopup);
  btnMenu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
  pmMenu = new QMenu(this);
  pmMenu->setObjectName(QStringLiteral("pmMenu"));
  mniCheckforUpdates = pmMenu->addAction(QStringLiteral("Check for updates"));
  mniCheckforUpdates->setObjectName(QStringLiteral("mniCheckforUpdates"));
  mniAbout = pmMenu->addAction(QStringLiteral("About"));
  mniAbout->setObjectName(QStringLiteral("mniAbout"));
  if (dmImages) {
    btnMenu->setIcon(dmImages->imgToolbarObjectBrowser.Icon(biMenu));
    mniCheckforUpdates->setIcon(dmImages->imgToolbarObjectBrowser.Icon(biCheckForUpdates));
    mniAbout->setIcon(dmImages->imgToolbarObjectBrowser.Icon(biAbout));
  }
  btnMenu->setMenu(pmMenu);
  aRow->addWidget(btnMenu);
  connect(mniCheckforUpdates, &QAction::triggered, this, [this] { mniCheckforUpdatesClick(); });
  connect(mniAbout, &QAction::triggered, this, [this] { mniAboutClick(); });
}

// The item is disabled first so that a second click cannot start another check while one runs. It
// is enabled again here only when no handler is set or the handler reports that no check started.
void TframeObjectBrowser::mniCheckforUpdatesClick() {
  mniCheckforUpdates->setEnabled(false);
  // Without an update thread to answer, the check has ended already.
  if (!fOnCheckForUpdates || !fOnCheckForUpdates()) mniCheckforUpdates->setEnabled(true);
}

void TframeObjectBrowser::mniAboutClick() {
  // The about box lives on the stack and is destroyed when ShowModalForm returns.
  TfrmAbout about(this);
  ShowModalForm(about);
}

void TframeObjectBrowser::btnToolsClick() {
  // The data-definition form is shown modally in the same way; nothing is read back from it here.
  TfrmDataDefinition form(this);
  ShowModalForm(form);
}
