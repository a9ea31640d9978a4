#include "main/frm.main.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <exception>
#include <vector>

#include "app/application.dialogs.h"
#include "app/application.version.h"
#include "app/shellapi.h"
#include "browser/frame.objectbrowser.h"
#include "connection/rdbms.connection.parameters.h"
#include "editor/frame.queryeditor.h"
#include "looks/dm.Images.h"
#include "main/app.instance.h"
#include "main/app.update.h"
#include "main/classes.FrameFactory.h"
#include "main/explorer.tabs.h"
#include "main/frm.floating.h"
#include "main/keyboard.locks.h"
#include "records/app.UserDesktop.h"
#include "records/app.settings.datadefinitions.h"
#include "results/frame.dataviewer.h"
#include "tools/frm.ScriptGenerator.h"
#include "worker/rdbms.SQL.manager.h"

#include <Qsci/qsciscintilla.h>

namespace {

enum : int { pnlUpdate = 0, pnlLine = 1, pnlColumn = 2, pnlSelected = 3, pnlKeyboard = 4, pnlClipboard = 5 };
constexpr int ClipboardImage = 6;

// The overtype state of the text editor that holds the focus (or whose part does);
// anything else types in insert mode.
bool FocusedEditorOvertypes() {
  for (QWidget *w = QApplication::focusWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
    if (const auto *sci = qobject_cast<QsciScintilla *>(w)) return sci->overwriteMode();
    if (const auto *plain = qobject_cast<QPlainTextEdit *>(w)) return plain->overwriteMode();
    if (const auto *rich = qobject_cast<QTextEdit *>(w)) return rich->overwriteMode();
  }
  return false;
}

using zyq::ErrorText;

// Runs one step of a sequence that must go on when a step fails: the failure is
// reported with what was being done.
template <class F>
void RunStep(const QString &aWhat, F &&aStep) {
  try {
    aStep();
  } catch (const std::exception &e) {
    ShowError(aWhat + QStringLiteral(": ") + ErrorText(e));
  } catch (...) {
    ShowError(aWhat + QStringLiteral(": unknown error"));
  }
}

// A definitions file that was not read whole is reported with what was left out; the
// file itself is kept (its next save leaves a ".bak").
void LoadDataDefinitions() {
  zyq::LoadKeptList(QStringLiteral("The data definitions file"), DataDefinitions.FileName(), [] {
    DataDefinitions.Load();
    return DataDefinitions.LoadProblems();
  });
}

// Holds back a widget's painting until the end of a scope, also when it is left by
// an exception.
class DrawingLock {
 public:
  explicit DrawingLock(QWidget *aWidget) : fWidget(aWidget), fWasEnabled(aWidget->updatesEnabled()) {
    if (fWasEnabled) fWidget->setUpdatesEnabled(false);
  }
  ~DrawingLock() {
    if (fWasEnabled) fWidget->setUpdatesEnabled(true);
  }
  DrawingLock(const DrawingLock &) = delete;
  DrawingLock &operator=(const DrawingLock &) = delete;

 private:
  QWidget *fWidget;
  bool fWasEnabled;
};

std::unique_ptr<TAppDesktopData> QueryEditorRecord(const TframeQueryEditor &aFrame) {
  TQueryEditorDesktopData info;
  aFrame.GetDesktopInfo(info);
  auto record = std::make_unique<TAppDesktopData>();
  record->fWindowType = TAppDesktopDataWindowtype::wtQueryWindow;
  if (info.Server) record->fServer->Assign(*info.Server, true, false);
  if (info.Database) record->fDatabase->Assign(*info.Database, true);
  record->fUserFilename = info.UserFileName;
  record->fLinkedTo = info.LinkedTo;
  record->fIsFloating = info.Floating;
  record->fFloatingLeft = info.Left;
  record->fFloatingTop = info.Top;
  record->fFloatingWidth = info.Width;
  record->fFloatingHeight = info.Height;
  record->fStreamModified = info.Modified;
  record->fDataStream = info.Data;
  return record;
}

std::unique_ptr<TAppDesktopData> DataViewerRecord(const TframeDataViewer &aViewer) {
  auto record = std::make_unique<TAppDesktopData>();
  aViewer.GetDesktopInfo(*record);
  return record;
}

}  // namespace

TfrmMain::TfrmMain(const QString &aConnectionListFile, const QString &aDesktopPath, QWidget *aParent)
    : QMainWindow(aParent), fConnectionListFile(aConnectionListFile) {
  setObjectName(QStringLiteral("frmMain"));
  fWindow = std::make_unique<msg::QtWindow>([this](msg::Message &m) { HandleMessage(m); });
  SetMainWindowHandle(Handle());

  cxSplitter1 = new QSplitter(Qt::Horizontal, this);
  cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
  cxSplitter1->setHandleWidth(10);
  cxSplitter1->setChildrenCollapsible(false);
  setCentralWidget(cxSplitter1);

  dpObjectNavigator = new QWidget(cxSplitter1);
  dpObjectNavigator->setObjectName(QStringLiteral("dpObjectNavigator"));
  auto *navigatorLayout = new QVBoxLayout(dpObjectNavigator);
  navigatorLayout->setContentsMargins(0, 0, 0, 0);

  pnlSQLExplorer = new QWidget(cxSplitter1);
  pnlSQLExplorer->setObjectName(QStringLiteral("pnlSQLExplorer"));
  auto *explorerLayout = new QVBoxLayout(pnlSQLExplorer);
  explorerLayout->setContentsMargins(0, 0, 0, 0);
  explorerLayout->setSpacing(0);
  pcSQLExplorer = new TExplorerTabs(pnlSQLExplorer);
  pcSQLExplorer->setObjectName(QStringLiteral("pcSQLExplorer"));
  pcSQLExplorer->setTabsClosable(true);
  pcSQLExplorer->setMovable(false);
  pcSQLExplorer->setDocumentMode(true);
  explorerLayout->addWidget(pcSQLExplorer, 1);

  sbSQLExplorer = new QStatusBar(pnlSQLExplorer);
  sbSQLExplorer->setObjectName(QStringLiteral("sbSQLExplorer"));
  sbSQLExplorer->setFixedHeight(20);
  sbSQLExplorer->setSizeGripEnabled(false);
  const int widths[6] = {24, 65, 65, 65, 0, 24};
  for (int i = 0; i < 6; ++i) {
    fPanels[i] = new QLabel(sbSQLExplorer);
    fPanels[i]->setObjectName(QStringLiteral("sbSQLExplorerPanel%1").arg(i));
    if (widths[i] > 0) fPanels[i]->setFixedWidth(widths[i]);
    fPanels[i]->installEventFilter(this);
    sbSQLExplorer->addWidget(fPanels[i], i == pnlKeyboard ? 1 : 0);
  }
  fPanels[pnlUpdate]->setMinimumWidth(17);
  fPanels[pnlKeyboard]->setText(QStringLiteral("INS"));
  // The lock keys can change in any window, so the indicators are read on a short
  // timer as well as after every key in this program.
  fKeyboardTimer = new QTimer(this);
  fKeyboardTimer->setInterval(300);
  connect(fKeyboardTimer, &QTimer::timeout, this, [this] { UpdateKeyboardPanel(); });
  fKeyboardTimer->start();
  explorerLayout->addWidget(sbSQLExplorer);

  cxSplitter1->setStretchFactor(0, 0);
  cxSplitter1->setStretchFactor(1, 1);
  cxSplitter1->setSizes({233, 1024 - 233 - 10});

  tmTimerNotifyClipboard = new QTimer(this);
  tmTimerNotifyClipboard->setObjectName(QStringLiteral("tmTimerNotifyClipboard"));
  tmTimerNotifyClipboard->setInterval(500);
  connect(tmTimerNotifyClipboard, &QTimer::timeout, this, [this] { tmTimerNotifyClipboardTimer(); });
  tmTimer = new QTimer(this);
  tmTimer->setObjectName(QStringLiteral("tmTimer"));
  tmTimer->setInterval(500);
  connect(tmTimer, &QTimer::timeout, this, [this] { UpdateApplicationUpdateIcon(++fUpdateTicks); });
  tmTimer->start();

  // Creation, in order. The grids show dates as yyyy-MM-dd by themselves, so there is
  // no process-wide date format to set first.
  fFrameFactory = new TFrameFactory(this);
  setWindowTitle(ApplicationTitle + QStringLiteral(" v") + GetApplicationVersionText());
  RunStep(QStringLiteral("Error loading the data definitions"), [] { LoadDataDefinitions(); });
  RunStep(QStringLiteral("Error opening the user desktop"), [&] {
    try {
      fAppDesktop = std::make_unique<TAppUserDesktop>(aDesktopPath);
    } catch (const std::exception &e) {
      fDesktopError = ErrorText(e);  // told again at close, should there be windows to keep
      throw;
    }
  });
  fAppUpdate = std::make_unique<TAppUpdate>();  // started when the window is shown
  if (fAppDesktop)
    fAppDesktop->fOnRestoreDesktop = [this](TAppUserDesktop *aSender, TAppDesktopData &aData) {
      return RestoreDesktopWindow(aSender, aData);
    };

  connect(pcSQLExplorer, &QTabWidget::currentChanged, this, [this](int aIndex) { pcSQLExplorerChange(aIndex); });
  connect(pcSQLExplorer, &QTabWidget::tabCloseRequested, this, [this](int aIndex) { fFrameFactory->ClosePage(aIndex); });
  qApp->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this] { ScheduleKeyboardPanel(); });
  UpdateKeyboardPanel();

  resize(1024, 569);
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect available = screen->availableGeometry();
    move(available.center() - rect().center());
  }
}

TfrmMain::~TfrmMain() {
  qApp->removeEventFilter(this);
  disconnect(qApp, nullptr, this, nullptr);  // focus changes while the widgets go
  // No message may reach a window that is going.
  if (MainWindowHandle() == Handle()) SetMainWindowHandle(0);
  fWindow.reset();
  StopThreads();
  // The tabs, frames and floating windows go before the desktop and the factory they
  // refer to; the object browser closes its connections as its tree goes.
  disconnect(pcSQLExplorer, nullptr, this, nullptr);
  // From the last tab, with the first one current: the tab bar then lays out none of
  // the others again for each tab that goes. Nobody hears of the changes.
  const QSignalBlocker quiet(pcSQLExplorer);
  pcSQLExplorer->setCurrentIndex(0);
  while (pcSQLExplorer->count() > 0) {
    const int last = pcSQLExplorer->count() - 1;
    QWidget *page = pcSQLExplorer->widget(last);
    pcSQLExplorer->removeTab(last);
    delete page;
  }
  for (TfrmFloating *form : fFrameFactory->FloatingForms()) delete form;
  delete fFrameObjectBrowser;
  fFrameObjectBrowser = nullptr;
  fAppDesktop.reset();
}

void TfrmMain::StopThreads() {
  if (fAppUpdate) fAppUpdate->Stop();
  // Only the manager this window started; a later window may have started its own.
  if (fSQLManager != 0 && SQLManager == fSQLManager) {
    StopSQLManager();
    SQLManager = 0;
  }
  fSQLManager = 0;
}

// ------------------------------------------------------------------ showing

void TfrmMain::showEvent(QShowEvent *aEvent) {
  // Restoring from minimised shows the window again: the start-up runs only once.
  if (!fShown) {
    fShown = true;
    DoShow();
  }
  QMainWindow::showEvent(aEvent);
}

void TfrmMain::DoShow() {
  fStarting = true;
  DrawingLock lock(this);
  ClearStatusBar();
  // A close asked for while a step's question was open comes once it is answered: the
  // steps after it are left out.
  const auto step = [this](const QString &aWhat, auto &&aStep) {
    if (!fEndWhenStarted) RunStep(aWhat, aStep);
  };
  step(QStringLiteral("Error starting the update check"), [this] { fAppUpdate->Start(Handle()); });
  fFrameFactory->AssignContainer(pcSQLExplorer);
  step(QStringLiteral("Error starting the SQL manager"), [this] { fSQLManager = StartSQLManager(Handle()); });
  step(QStringLiteral("Error creating the object browser"), [this] { CreateObjectBrowser(); });
  // A window that is going to close is not published: a later start would hand over to
  // it and end, leaving the user with no window.
  if (!fEndWhenStarted && ApplicationInstance && ApplicationInstance->HasBlock())
    ApplicationInstance->SetAppHandle([this](const QString &aData) { return ReceiveHandOver(aData); });
  if (fEndWhenStarted) {
    FinishStartUp();
    return;
  }
  RestoreUserDesktop();
}

void TfrmMain::CreateObjectBrowser() {
  // The list is read afresh from its file for this window.
  ConnectionParams.ServerList().clear();
  fFrameObjectBrowser = new TframeObjectBrowser(dpObjectNavigator, fConnectionListFile);
  fFrameObjectBrowser->SetOnCheckForUpdates([this] {
    if (fAppUpdate && fAppUpdate->CheckForUpdate()) return true;
    // Nothing will answer: the user who asked is told so at once.
    ShowWarning(QStringLiteral("Updates cannot be checked now: the update service of this program is not running."));
    return false;
  });
  fFrameObjectBrowser->SetOnGenerateScript(
      [this](QObject *, TObjectBrowserNodeData *aNodeData) { ShowScriptGenerator(aNodeData, this); });
  dpObjectNavigator->layout()->addWidget(fFrameObjectBrowser);
  // A window that cannot be made is reported; the error never leaves through the tree.
  TFrameFactory *factory = fFrameFactory;
  fFrameObjectBrowser->SetOnBrowseData([factory](QObject *aSender, TObjectBrowserNodeData *aData) {
    RunStep(QStringLiteral("Error opening a data viewer"), [&] { factory->event_NotifyBrowseData(aSender, aData); });
  });
  fFrameObjectBrowser->SetOnNewSQLEditor([factory](QObject *aSender, TQueryEditorRequest *aRequest) {
    RunStep(QStringLiteral("Error opening a query editor"),
            [&] { factory->event_NotifyNewSQLEditor(aSender, aRequest); });
  });
  fFrameObjectBrowser->SetOnExtractObjectCode([factory](QObject *aSender, TQueryEditorRequest *aRequest) {
    RunStep(QStringLiteral("Error opening a query editor"),
            [&] { factory->event_NotifyNewScriptEditor(aSender, aRequest); });
  });
  fFrameObjectBrowser->SetOnSQLGenerated([this](QObject *aSender, TQueryEditorRequest *aRequest) {
    RunStep(QStringLiteral("Error inserting the generated SQL"), [&] { InsertGeneratedSQL(aSender, aRequest); });
  });
}

void TfrmMain::RestoreUserDesktop() {
  if (!fAppDesktop) {
    // The folder could not be opened (reported): there is nothing to restore.
    fDesktopRestored = true;
    FinishStartUp();
    return;
  }
  try {
    fAppDesktop->DesktopLoadBegin();
  } catch (const std::exception &e) {
    ShowError(QStringLiteral("Error restoring the user desktop: ") + ErrorText(e));
    FinishStartUp();
    return;
  }
  // The tab bar lays out every tab again for each tab added while it is shown.
  if (fAppDesktop->RestoresLeft() > 0) HideTabsForRestore();
  ContinueDesktopRestore();
}

void TfrmMain::ContinueDesktopRestore() {
  // A share of the windows per turn of the event loop: enough that a short desktop
  // comes back before the window first paints, little enough that the window stays
  // responsive and an end request is heard while a long one comes back.
  constexpr qint64 SliceMs = 50;
  QElapsedTimer slice;
  slice.start();
  try {
    while (!fEndWhenStarted && fAppDesktop->DesktopRestoreNext()) {
      if (slice.elapsed() < SliceMs || fAppDesktop->RestoresLeft() == 0) continue;
      if (fRestoreNotice)
        fRestoreNotice->setText(QStringLiteral("Restoring the desktop: %1 windows to go ...")
                                    .arg(fAppDesktop->RestoresLeft()));
      QTimer::singleShot(0, this, [this] { ContinueDesktopRestore(); });
      return;
    }
  } catch (const std::exception &e) {
    // Never from a window of its own (the desktop reports those); the rest is left out.
    ShowError(QStringLiteral("Error restoring the user desktop: ") + ErrorText(e));
    fAppDesktop->Clear();
    FinishStartUp();
    return;
  }
  if (fEndWhenStarted) {
    // Left part-way: the windows not back yet are still in the saved desktop, which
    // this run does not save over.
    fAppDesktop->Clear();
    FinishStartUp();
    return;
  }
  FinishDesktopRestore();
}

void TfrmMain::FinishDesktopRestore() {
  const QStringList problems = fAppDesktop->DesktopLoadEnd();
  fDesktopRestored = true;
  ShowTabs();
  if (QWidget *page = pcSQLExplorer->currentWidget()) {
    fFrameFactory->ActivateLinkedForms(page->objectName());
    if (TframeQueryEditor *editor = GetActiveFrame()) editor->edtEditor->setFocus();
  }
  if (!problems.isEmpty()) ShowError(problems.join(QLatin1Char('\n')));
  FinishStartUp();
}

void TfrmMain::FinishStartUp() {
  ShowTabs();
  fStarting = false;
  // From the event loop: the close may ask about floating editors, and the show that
  // started all this may still be on its way.
  if (fEndWhenStarted) QTimer::singleShot(0, this, [this] { RequestEnd(); });
}

void TfrmMain::HideTabsForRestore() {
  if (!fRestoreNotice) {
    fRestoreNotice = new QLabel(pnlSQLExplorer);
    fRestoreNotice->setObjectName(QStringLiteral("lblRestoringDesktop"));
    fRestoreNotice->setAlignment(Qt::AlignCenter);
    static_cast<QBoxLayout *>(pnlSQLExplorer->layout())->insertWidget(0, fRestoreNotice, 1);
  }
  fRestoreNotice->setText(QStringLiteral("Restoring the desktop ..."));
  fRestoreNotice->show();
  pcSQLExplorer->hide();
  // Changing the shown page turns painting off and on again for every page there is,
  // and the tab bar places every close button again for each tab added: neither
  // happens while the windows come back, and each is done once at the end.
  pcSQLExplorer->setUpdatesEnabled(false);
  pcSQLExplorer->setTabsClosable(false);
}

void TfrmMain::ShowTabs() {
  if (!fRestoreNotice || fRestoreNotice->isHidden()) return;
  fRestoreNotice->hide();
  pcSQLExplorer->setTabsClosable(true);
  pcSQLExplorer->setUpdatesEnabled(true);
  pcSQLExplorer->show();
}

bool TfrmMain::RestoreDesktopWindow(TAppUserDesktop *, TAppDesktopData &aDesktopData) {
  switch (aDesktopData.fWindowType) {
    case TAppDesktopDataWindowtype::wtQueryWindow:
      if (aDesktopData.fIsFloating)
        fFrameFactory->RestoreQueryWindowFloating(aDesktopData);
      else
        fFrameFactory->RestoreQueryWindow(aDesktopData);
      return true;
    case TAppDesktopDataWindowtype::wtDataViewer:
      fFrameFactory->RestoreDataViewer(aDesktopData);
      return true;
  }
  return false;
}

// ------------------------------------------------------------------ closing

void TfrmMain::closeEvent(QCloseEvent *aEvent) {
  if (fStarting && !fClosed) {
    fEndWhenStarted = true;
    aEvent->ignore();
    return;
  }
  if (!CloseQuery()) {
    aEvent->ignore();
    return;
  }
  aEvent->accept();
  emit WindowClosed();
}

void TfrmMain::RequestEnd() {
  // Ended, or ending once the start-up is over.
  if (close() || fEndWhenStarted) return;
  if (fOnEndKept) fOnEndKept();
}

bool TfrmMain::CloseQuery() {
  if (fClosed) return true;
  // The floating editors are asked before anything ends, once each: a "No" keeps the
  // program as it was, a "Yes" closes that editor at once, so the saved desktop holds
  // only the windows that are still there.
  for (TfrmFloating *form : fFrameFactory->FloatingForms()) {
    if (!form->Frame || !form->Frame->edtEditor->isModified()) continue;
    // An editor that follows a tab is hidden while another tab is shown: its own tab is
    // shown first, so the editor is there to see while it is asked about.
    if (form->isHidden() && !form->fLinkData.isEmpty())
      for (int i = 0; i < pcSQLExplorer->count(); ++i)
        if (pcSQLExplorer->widget(i)->objectName() == form->fLinkData) pcSQLExplorer->setCurrentIndex(i);
    if (!form->AskAndClose()) return false;
    fFrameFactory->RemoveLink(form->fLinkData, form);
  }
  // A window that never got its desktop back whole must not save over it. Nothing has
  // ended before the save: a user who keeps the program open finds it as it was.
  if (fDesktopRestored && !SaveUserDesktop()) return false;
  fClosed = true;
  StopThreads();
  return true;
}

bool TfrmMain::SaveUserDesktop() {
  try {
    std::vector<std::unique_ptr<TAppDesktopData>> records;
    for (int i = 0; i < pcSQLExplorer->count(); ++i) {
      QWidget *frame = TFrameFactory::FrameOfPage(pcSQLExplorer->widget(i));
      if (const auto *editor = qobject_cast<const TframeQueryEditor *>(frame))
        records.push_back(QueryEditorRecord(*editor));
      else if (const auto *viewer = qobject_cast<const TframeDataViewer *>(frame))
        records.push_back(DataViewerRecord(*viewer));
    }
    for (TfrmFloating *form : fFrameFactory->FloatingForms())
      if (form->Frame) records.push_back(QueryEditorRecord(*form->Frame));
    if (!fAppDesktop) {
      // The folder could not be used at the start, so the windows of this run have
      // nowhere to go: they are not let go in silence. Nor is the folder tried again
      // now, as it may hold a desktop this run never read.
      if (records.empty()) return true;
      throw EAppUserDesktopError(
          (fDesktopError.isEmpty() ? QStringLiteral("the folder for it could not be used when the program started")
                                   : fDesktopError)
              .toStdString());
    }
    fAppDesktop->Clear();
    for (auto &record : records) fAppDesktop->AddDesktopData(std::move(record));
    fAppDesktop->DesktopSave();
    return true;
  } catch (const std::exception &e) {
    // The windows hold the only copy of what was typed since it was last saved to a
    // file: the user decides whether that may go.
    QString why = ErrorText(e);
    if (!why.endsWith(QLatin1Char('.'))) why += QLatin1Char('.');
    return ShowConfirmation(QStringLiteral("The user desktop could not be saved: %1\n\n"
                                           "If the program closes now, its windows do not come back at the next "
                                           "start, and text not saved to a file is lost.\n\n"
                                           "Close the program anyway? Choose No to keep it open and save your "
                                           "text elsewhere.")
                                .arg(why),
                            this);
  }
}

// ------------------------------------------------------------------ editors

TframeQueryEditor *TfrmMain::GetActiveFrame() const {
  QWidget *page = pcSQLExplorer->currentWidget();
  if (!page) return nullptr;
  QWidget *frame = TFrameFactory::FrameOfPage(page);
  if (!frame) {
    // A page not made by the factory: its first child.
    const QList<QWidget *> children = page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    frame = children.isEmpty() ? nullptr : children.first();
  }
  if (frame && frame->metaObject() == &TframeQueryEditor::staticMetaObject) return static_cast<TframeQueryEditor *>(frame);
  return nullptr;
}

void TfrmMain::InsertGeneratedSQL(QObject *, TQueryEditorRequest *aRequest) {
  if (!aRequest) return;
  if (TframeQueryEditor *editor = GetActiveFrame()) {
    editor->InsertGeneratedSQLAtCursorPos(aRequest->Content);
    return;
  }
  // The request is the sender's: it gets its content type back whatever happens.
  const auto restore = qScopeGuard([aRequest, contentType = aRequest->ContentType] {
    aRequest->ContentType = contentType;
  });
  aRequest->ContentType = TQueryEditorRequestContentType::ctScript;
  fFrameFactory->CreateNewQueryEditor(*aRequest);
}

void TfrmMain::pcSQLExplorerChange(int aIndex) {
  // The page left behind hides its find box; the page shown brings its own back.
  if (auto *old = qobject_cast<TframeQueryEditor *>(TFrameFactory::FrameOfPage(fLastPage)))
    old->HideFindReplaceForm();
  fLastPage = aIndex >= 0 ? pcSQLExplorer->widget(aIndex) : nullptr;
  if (TframeQueryEditor *editor = GetActiveFrame()) {
    editor->ShowFindReplaceForm();
    editor->UpdateSQLEplorerStatusBar();
  } else {
    // A data viewer or no tab at all has no caret: the panels say nothing rather
    // than what the last editor said.
    for (int panel : {pnlLine, pnlColumn, pnlSelected}) fPanels[panel]->clear();
  }
}

void TfrmMain::RepositionActiveFindReplace() {
  if (TframeQueryEditor *editor = GetActiveFrame()) editor->RepositionFindReplaceForm();
}

void TfrmMain::resizeEvent(QResizeEvent *aEvent) {
  QMainWindow::resizeEvent(aEvent);
  RepositionActiveFindReplace();
}

void TfrmMain::moveEvent(QMoveEvent *aEvent) {
  QMainWindow::moveEvent(aEvent);
  RepositionActiveFindReplace();
}

// ------------------------------------------------------------------ messages

void TfrmMain::HandleMessage(msg::Message &m) {
  switch (m.msg) {
    case qemsg::WM_MAIN_NEW_QUERY_EDITOR: {
      const auto request = m.take<TQueryEditorRequest>();
      if (!request) return;
      RunStep(QStringLiteral("Error opening a query editor"), [&] {
        if (m.lParam == 0)
          fFrameFactory->event_NotifyNewSQLEditor(nullptr, request.get());
        else
          fFrameFactory->event_NotifyNewSQLEditorFloating(nullptr, request.get());
      });
      return;
    }
    case qemsg::WM_MAIN_SHOW_FILE_IN_FOLDER: {
      if (const auto request = m.take<TQueryEditorRequest>()) ShowFileInExplorer(request->Content);
      return;
    }
    case qemsg::WM_MAIN_FLOATING_CLOSED: {
      if (const auto notice = m.take<TFloatingClosedNotice>()) fFrameFactory->RemoveLink(notice->LinkData, notice->Form);
      return;
    }
    case qemsg::WM_MAIN_STATUSBAR:
      UpdateStatusBarPanel(m.wParam, m.lParam);
      return;
    case WM_APPUPDATE_STATE:
      ApplicationUpdateStateChanged(TzyqApplicationUpdateState(m.lParam));
      return;
    case WM_APPUPDATE_CHECKED:
      UpdateCheckFinished(m.take<TzyqApplicationUpdateCheckResult>());
      return;
    default:
      return;  // the SQL manager's status notices, among others, change nothing here
  }
}

std::int32_t TfrmMain::ReceiveHandOver(const QString &aData) {
  if (aData == ApplicationWakeUpCommand) {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
  }
  return ApplicationHandOverAnswer;
}

// ------------------------------------------------------------------ status bar

void TfrmMain::ClearStatusBar() {
  fPanels[pnlColumn]->clear();
  fPanels[pnlLine]->clear();
  fPanels[pnlSelected]->clear();
  fClipboardHint.clear();
  FApplicationUpdateHint.clear();
  FApplicationUpdateState = ausNone;
  SetPanelImage(pnlUpdate, -1);
}

void TfrmMain::ApplicationUpdateStateChanged(TzyqApplicationUpdateState aState) {
  FApplicationUpdateState = aState;
  if (aState == ausDownloading) {
    fUpdateTicks = 0;
    tmTimer->start();
  } else if (aState == ausCopied) {
    tmTimer->stop();
  } else if (aState == ausRestart) {
    ShowInformation(QStringLiteral("Update completed. Please restart"));
  } else if (aState == ausNotAvailable) {
    ShowInformation(QStringLiteral("You are using the latest version"));
    if (fFrameObjectBrowser && fFrameObjectBrowser->mniCheckforUpdates)
      fFrameObjectBrowser->mniCheckforUpdates->setEnabled(true);
  }
  UpdateApplicationUpdateIcon(0);
}

void TfrmMain::UpdateCheckFinished(std::unique_ptr<TzyqApplicationUpdateCheckResult> aResult) {
  if (fFrameObjectBrowser && fFrameObjectBrowser->mniCheckforUpdates)
    fFrameObjectBrowser->mniCheckforUpdates->setEnabled(true);
  // The user asked: every outcome is said. "None newer" came with its own notice.
  if (!aResult) return;
  if (!aResult->ErrorText.isEmpty()) {
    ShowWarning(QStringLiteral("The check for updates did not succeed. ") + aResult->ErrorText);
  } else if (aResult->Available) {
    const QString release = aResult->Version.isEmpty() ? QStringLiteral("A new version")
                                                       : QStringLiteral("Version %1").arg(aResult->Version);
    ShowInformation(release + QStringLiteral(" is available. Double-click the update icon at the left of the "
                                             "status bar to download and install it."));
  }
}

void TfrmMain::UpdateApplicationUpdateIcon(int aTick) {
  const bool odd = aTick % 2 == 1;
  switch (FApplicationUpdateState) {
    case ausNone: SetPanelImage(pnlUpdate, -1); break;
    // A critical release shows the same icon: its hint asks for a double-click there.
    case ausAvailable:
    case ausAvailableCritical: SetPanelImage(pnlUpdate, 4); break;
    case ausDownloading: SetPanelImage(pnlUpdate, odd ? 4 : -1); break;
    case ausCopying: SetPanelImage(pnlUpdate, odd ? 5 : -1); break;
    case ausCopied: SetPanelImage(pnlUpdate, 1); break;
    default: break;  // the icon stays as it is
  }
}

void TfrmMain::sbSQLExplorerDblClick(int aPanel) {
  if (aPanel == pnlUpdate &&
      (FApplicationUpdateState == ausAvailable || FApplicationUpdateState == ausAvailableCritical))
    fAppUpdate->DownloadAndUpdate();
}

void TfrmMain::UpdateStatusBarPanel(std::uint64_t aPanel, std::int64_t aValue) {
  try {
    // "%-6.0n": grouped, no decimals, left-justified in six characters.
    const auto number = [aValue] { return QLocale().toString(double(aValue), 'f', 0); };
    // The caret panels speak for the editor in front: one that reported while its tab
    // was being left (or restored behind a data viewer) is not heard.
    if (aPanel <= 2 && !GetActiveFrame() && !qobject_cast<TfrmFloating *>(QApplication::activeWindow())) return;
    switch (aPanel) {
      case 0:
        fPanels[pnlColumn]->setText(QStringLiteral("Col: %1").arg(number(), -6));
        break;
      case 1:
        fPanels[pnlLine]->setText(QStringLiteral("Lin: %1").arg(number(), -6));
        break;
      case 2:
        fPanels[pnlSelected]->setText(QStringLiteral("Sel: %1").arg(number(), -6));
        break;
      case 3:
        UpdateClipboardIcon(aValue == 1);
        break;
      default:
        break;
    }
  } catch (const std::exception &e) {
    ShowError(QStringLiteral("Error while refreshing status bar: ") + ErrorText(e));
  }
}

void TfrmMain::SetPanelImage(int aPanel, int aImage) {
  fPanelImages[aPanel] = aImage;
  const QPixmap pixmap = aImage >= 0 && dmImages ? dmImages->imgStatusBar.Pixmap(aImage) : QPixmap();
  if (pixmap.isNull())
    fPanels[aPanel]->clear();
  else
    fPanels[aPanel]->setPixmap(pixmap);
}

void TfrmMain::UpdateClipboardIcon(bool aBlink) {
  const QClipboard *clipboard = QGuiApplication::clipboard();
  const bool hasText = clipboard && !clipboard->text().trimmed().isEmpty();
  SetPanelImage(pnlClipboard, hasText ? ClipboardImage : -1);
  if (aBlink && !tmTimerNotifyClipboard->isActive()) tmTimerNotifyClipboard->start();
}

void TfrmMain::tmTimerNotifyClipboardTimer() {
  // Three blinks in three seconds, ending with the image shown.
  SetPanelImage(pnlClipboard, fClipboardTicks % 2 == 1 ? ClipboardImage : -1);
  if (++fClipboardTicks >= 6) {
    tmTimerNotifyClipboard->stop();
    fClipboardTicks = 0;
  }
}

void TfrmMain::sbSQLExplorerMouseMove(int aPanel) {
  fsbExplorerHintArea = TStatusBarArea::sbaNone;
  if (aPanel == pnlUpdate) {
    static const char *const hints[] = {
        "",
        "Download available. Double-click to start downloading.",
        "Critical download available. Double-click to start downloading.",
        "Downloading please wait ...",
        "Downloaded",
        "Copying please wait ...",
        "Copied",
        "Please restart for changes to take effect",
        "",
    };
    fsbExplorerHintArea = TStatusBarArea::sbaApplicationUpdate;
    FApplicationUpdateHint = FApplicationUpdateState <= ausNotAvailable
                                 ? QString::fromLatin1(hints[FApplicationUpdateState])
                                 : QString();
  }
  if (aPanel == pnlClipboard) {
    fsbExplorerHintArea = TStatusBarArea::sbaClipboard;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    fClipboardHint = (clipboard ? clipboard->text().trimmed() : QString()).left(255) + QStringLiteral(" ...");
  }
}

QString TfrmMain::StatusBarHint() const {
  if (fsbExplorerHintArea == TStatusBarArea::sbaClipboard) return fClipboardHint;
  if (fsbExplorerHintArea == TStatusBarArea::sbaApplicationUpdate) return FApplicationUpdateHint;
  return QString();
}

void TfrmMain::ScheduleKeyboardPanel() {
  if (fKeyboardPanelDue) return;
  fKeyboardPanelDue = true;
  QTimer::singleShot(0, this, [this] { UpdateKeyboardPanel(); });
}

void TfrmMain::UpdateKeyboardPanel() {
  fKeyboardPanelDue = false;
  const TKeyboardLocks locks = CurrentKeyboardLocks();
  QStringList parts;
  if (locks.Known && locks.Caps) parts << QStringLiteral("CAPS");
  if (locks.Known && locks.Num) parts << QStringLiteral("NUM");
  if (locks.Known && locks.Scroll) parts << QStringLiteral("SCRL");
  parts << (FocusedEditorOvertypes() ? QStringLiteral("OVR") : QStringLiteral("INS"));
  const QString text = parts.join(QStringLiteral("  "));
  if (fPanels[pnlKeyboard]->text() != text) fPanels[pnlKeyboard]->setText(text);
}

QString TfrmMain::PanelText(int aPanel) const { return fPanels[aPanel]->text(); }
int TfrmMain::PanelImage(int aPanel) const { return fPanelImages[aPanel]; }

int TfrmMain::TabImage(int aIndex) const {
  if (aIndex < 0 || aIndex >= pcSQLExplorer->count()) return -1;
  const QVariant data = pcSQLExplorer->tabBar()->tabData(aIndex);
  return data.isValid() ? data.toInt() : -1;
}

bool TfrmMain::eventFilter(QObject *aWatched, QEvent *aEvent) {
  // The editor acts on a key after this filter sees it, so the panel is read once
  // the event is done.
  if (aEvent->type() == QEvent::KeyPress || aEvent->type() == QEvent::KeyRelease) ScheduleKeyboardPanel();
  for (int i = 0; i < 6; ++i) {
    if (aWatched != fPanels[i]) continue;
    if (aEvent->type() == QEvent::Enter || aEvent->type() == QEvent::MouseMove) sbSQLExplorerMouseMove(i);
    // The filter sees a panel's events twice (as the application's filter and as the
    // panel's own): one double-click must start one download.
    if (aEvent->type() == QEvent::MouseButtonDblClick) {
      const quint64 time = static_cast<QInputEvent *>(aEvent)->timestamp();
      if (aEvent != fLastDblClick || time != fLastDblClickTime) sbSQLExplorerDblClick(i);
      fLastDblClick = aEvent;
      fLastDblClickTime = time;
    }
    if (aEvent->type() == QEvent::ToolTip) {
      sbSQLExplorerMouseMove(i);
      const QString hint = StatusBarHint();
      if (!hint.isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent *>(aEvent)->globalPos(), hint, fPanels[i]);
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(aWatched, aEvent);
}
