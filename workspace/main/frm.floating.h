#pragma once
// A query editor in a window of its own. It may be linked to a tab of the main window:
// it is then shown while that tab is shown and hidden while another editor tab is.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>

#include "messaging/msg.h"

class TframeQueryEditor;

// The notice a floating window sends to the main window as it closes. The window is
// gone by the time the notice is read, so it names the window only as a key.
class TFloatingClosedNotice : public msg::Payload {
 public:
  QString LinkData;
  const void *Form = nullptr;
};

class TfrmFloating : public QWidget {
  Q_OBJECT
 public:
  // aOwner: the main window's tab control, whose destruction takes the window along.
  explicit TfrmFloating(QWidget *aOwner);
  ~TfrmFloating() override;

  // The tab the window belongs to; empty when unlinked.
  QString fLinkData;
  // The editor inside (the form's Tag).
  QPointer<TframeQueryEditor> Frame;

  // Asks before a modified text is thrown away (through the common confirmation
  // box); true when there is nothing to lose or the user agrees.
  static bool ConfirmDiscard(TframeQueryEditor *aFrame);
  // Asks once whether the modified text may go, with the window brought to the front,
  // and closes the window when it may; false when the user keeps it. A window closed
  // this way asks nothing more.
  bool AskAndClose();

 protected:
  void closeEvent(QCloseEvent *aEvent) override;

 private:
  // Shows the window before all others and makes it the active one, restoring it when
  // it is minimised.
  void BringToFront();

  bool fDiscardAgreed = false;
};
