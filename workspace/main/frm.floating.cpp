#include "main/frm.floating.h"

#include <QCloseEvent>

#include <memory>

#include "app/application.dialogs.h"
#include "editor/frame.queryeditor.h"
#include "records/main.window.messages.h"

TfrmFloating::TfrmFloating(QWidget *aOwner) : QWidget(aOwner, Qt::Window) {
  setObjectName(QStringLiteral("frmFloating"));
  setWindowTitle(QStringLiteral("Floating form"));
  resize(624, 350);
  setAttribute(Qt::WA_DeleteOnClose);
}

TfrmFloating::~TfrmFloating() = default;

bool TfrmFloating::ConfirmDiscard(TframeQueryEditor *aFrame) {
  return !aFrame || aFrame->ConfirmDiscard(QStringLiteral("Close it"));
}

void TfrmFloating::BringToFront() {
  if (isMinimized())
    showNormal();
  else
    show();
  raise();
  activateWindow();
}

bool TfrmFloating::AskAndClose() {
  if (!fDiscardAgreed) {
    // The window is not the main window's own: the window manager may keep it behind
    // the main window, and the user would be asked about a text they cannot see.
    BringToFront();
    if (!ConfirmDiscard(Frame)) return false;
    fDiscardAgreed = true;
  }
  close();
  return true;
}

void TfrmFloating::closeEvent(QCloseEvent *aEvent) {
  if (!fDiscardAgreed && !ConfirmDiscard(Frame)) {
    aEvent->ignore();
    return;
  }
  aEvent->accept();
  auto notice = std::make_unique<TFloatingClosedNotice>();
  notice->LinkData = fLinkData;
  notice->Form = this;
  PostMainWindow(qemsg::WM_MAIN_FLOATING_CLOSED, 0, 0, std::move(notice));
}
