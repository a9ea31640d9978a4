#pragma once
// The main window: the object browser on the left, the tabs of query editors and data
// viewers on the right with the status bar below them. It owns the frame factory and
// the user desktop, starts the SQL manager when it is first shown and stops it when it
// closes, and receives what editors, floating windows and a later start of the program
// send it.
//
// Start-up steps that fail are reported and the later steps still run, so a damaged
// connection list never costs the user the saved desktop, and the window always
// publishes itself for a later start to wake.
//
// The start-up lasts from the first show until the saved desktop is back. Its windows
// come back a few at a time between the events of the application, with the tabs held
// out of sight, so the window paints and an end request is heard however many there
// are. A close asked for meanwhile (an end request while a start-up question is open)
// waits until the start-up is over and leaves the rest of it out. The desktop is saved
// at close only once it was wholly restored: a window that closes before that leaves
// the saved one as it was.
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "messaging/msg.h"
#include "messaging/msg.qt.h"
#include "records/SQL.Tasks.VersionInfo.h"
#include "records/classes.FrameRequest.h"
#include "records/main.window.messages.h"
#include "update/application.update.h"

class QLabel;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;
class TAppDesktopData;
class TAppUpdate;
class TAppUserDesktop;
class TFrameFactory;
class TframeObjectBrowser;
class TframeQueryEditor;

// The status-bar area under the mouse.
enum class TStatusBarArea : std::uint8_t {
  sbaNone, sbaApplicationUpdate, sbaEditorLine, sbaEditorColumn, sbaEditorSelectedChars, sbaClipboard
};

class TfrmMain : public QMainWindow {
  Q_OBJECT
 public:
  // aConnectionListFile: the connection list (empty: the one beside the program);
  // aDesktopPath: the user-desktop folder (empty: the per-user folder).
  explicit TfrmMain(const QString &aConnectionListFile = QString(), const QString &aDesktopPath = QString(),
                    QWidget *aParent = nullptr);
  ~TfrmMain() override;

  // An end request from outside (a signal, a logout): closes the window as the user
  // would, at once or once the start-up is over. When the user keeps the program open
  // (a modified floating editor, a desktop that cannot be saved) aOnKept runs.
  void RequestEnd();
  void SetOnEndKept(std::function<void()> aOnKept) { fOnEndKept = std::move(aOnKept); }
  bool Starting() const { return fStarting; }
  bool DesktopRestored() const { return fDesktopRestored; }
  bool IsClosed() const { return fClosed; }

  msg::WindowHandle Handle() const { return fWindow ? fWindow->handle() : 0; }
  TFrameFactory *FrameFactory() const { return fFrameFactory; }
  TframeObjectBrowser *ObjectBrowser() const { return fFrameObjectBrowser; }
  TAppUserDesktop *Desktop() const { return fAppDesktop.get(); }
  TAppUpdate *AppUpdate() const { return fAppUpdate.get(); }

  // The query editor of the active tab (exactly that class), or null.
  TframeQueryEditor *GetActiveFrame() const;
  // Generated SQL goes to the active query editor at its cursor, or into a new editor
  // tab when no query editor is active. The request stays the caller's.
  void InsertGeneratedSQL(QObject *aSender, TQueryEditorRequest *aRequest);
  // Re-creates one saved window; true when it was made.
  bool RestoreDesktopWindow(TAppUserDesktop *aSender, TAppDesktopData &aDesktopData);
  // Collects the tabs in page order, then the floating windows, and saves them. When
  // the save fails, or there are windows and the desktop could not be opened at the
  // start, the user is asked whether to close anyway (No is the default); false when
  // the program is to stay open.
  bool SaveUserDesktop();
  // Brings the saved windows back: a first share at once, the others a share at a time
  // from the event loop; the start-up ends once they are all back.
  void RestoreUserDesktop();

  // The closing sequence. Every floating editor whose text is modified is asked about
  // first, and a desktop that cannot be saved next; false when the user keeps the
  // program open, and then nothing has ended.
  bool CloseQuery();

  // Status bar.
  void ClearStatusBar();
  void UpdateClipboardIcon(bool aBlink);
  void tmTimerNotifyClipboardTimer();
  void sbSQLExplorerMouseMove(int aPanel);
  QString PanelText(int aPanel) const;
  // Reads the lock indicators and the focused editor's overtype state into the keyboard panel.
  void UpdateKeyboardPanel();
  // The image a panel shows; -1 for none.
  int PanelImage(int aPanel) const;
  // The hint the status bar gives over a panel (empty: the panel's own).
  QString StatusBarHint() const;
  TStatusBarArea HintArea() const { return fsbExplorerHintArea; }
  // Update notices: the state, its icon on panel 0 (blinking while busy) and the
  // double-click on that panel that starts the download.
  TzyqApplicationUpdateState ApplicationUpdateState() const { return FApplicationUpdateState; }
  void ApplicationUpdateStateChanged(TzyqApplicationUpdateState aState);
  // The end of a forced check: the command is offered again and its outcome is shown.
  void UpdateCheckFinished(std::unique_ptr<TzyqApplicationUpdateCheckResult> aResult);
  void UpdateApplicationUpdateIcon(int aTick);
  void sbSQLExplorerDblClick(int aPanel);
  // The image index of a tab (1 done, 2 running, 3 failed); -1 when there is none.
  int TabImage(int aIndex) const;

  // What a later start of the program hands over; the answer goes back to it.
  std::int32_t ReceiveHandOver(const QString &aData);

 signals:
  // The window has closed for good: the program ends with it, whatever other windows
  // are open.
  void WindowClosed();

 public:

  // Components.
  QSplitter *cxSplitter1;
  QWidget *dpObjectNavigator;
  QWidget *pnlSQLExplorer;
  QTabWidget *pcSQLExplorer;
  QStatusBar *sbSQLExplorer;
  QLabel *fPanels[6];
  QTimer *tmTimerNotifyClipboard;
  QTimer *tmTimer;  // drives the update icon

 protected:
  void showEvent(QShowEvent *aEvent) override;
  void closeEvent(QCloseEvent *aEvent) override;
  void resizeEvent(QResizeEvent *aEvent) override;
  void moveEvent(QMoveEvent *aEvent) override;
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

 private:
  void DoShow();
  void CreateObjectBrowser();
  void HandleMessage(msg::Message &m);
  void UpdateStatusBarPanel(std::uint64_t aPanel, std::int64_t aValue);
  void SetPanelImage(int aPanel, int aImage);
  void pcSQLExplorerChange(int aIndex);
  void RepositionActiveFindReplace();
  void StopThreads();
  void ScheduleKeyboardPanel();
  void ContinueDesktopRestore();
  void FinishDesktopRestore();
  void FinishStartUp();
  // Holds the tabs out of sight while windows come back, saying so in their place.
  void HideTabsForRestore();
  void ShowTabs();

  std::unique_ptr<msg::QtWindow> fWindow;
  TFrameFactory *fFrameFactory;
  TframeObjectBrowser *fFrameObjectBrowser = nullptr;
  std::unique_ptr<TAppUserDesktop> fAppDesktop;
  QString fDesktopError;  // why the desktop could not be opened at the start
  std::unique_ptr<TAppUpdate> fAppUpdate;
  TzyqApplicationUpdateState FApplicationUpdateState = ausNone;
  QString FApplicationUpdateHint;
  int fUpdateTicks = 0;
  const QEvent *fLastDblClick = nullptr;  // compared, never used
  quint64 fLastDblClickTime = 0;
  QString fConnectionListFile;
  QString fClipboardHint;
  TStatusBarArea fsbExplorerHintArea = TStatusBarArea::sbaNone;
  int fPanelImages[6] = {-1, -1, -1, -1, -1, -1};
  int fClipboardTicks = 0;
  QTimer *fKeyboardTimer = nullptr;
  bool fKeyboardPanelDue = false;
  QPointer<QWidget> fLastPage;
  bool fShown = false;
  bool fStarting = false;
  bool fEndWhenStarted = false;
  bool fDesktopRestored = false;
  bool fClosed = false;
  std::function<void()> fOnEndKept;
  QLabel *fRestoreNotice = nullptr;
  msg::ThreadId fSQLManager = 0;
};
