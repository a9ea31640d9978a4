/*
 * Builds the query editor frame and drives its talk with one SQL worker. The constructor lays out
 * a toolbar, a vertical splitter with the text editor above a Results/Messages tab pane, and a
 * seven-panel status bar, then wires buttons and menus and binds the worker client's callbacks. A
 * started worker gets a connect request, and a successful connection asks for object names and any
 * object source. A run sets fRunning, starts the one-second timer and posts the request. The
 * answer clears fRunning again, through QueryRunEnded for queries or OnScriptAnswer for scripts,
 * and sets the tab status and status bar panels.
 */
#include "editor/frame.queryeditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "editor/QueryEditor.Utils.h"
#include "editor/frm.findreplace.h"
#include "dbclient/dbc.connection.h"
#include "records/main.window.messages.h"
#include "looks/dm.Images.h"
#include "looks/status.panel.h"

namespace {

// Counts the editors made in this process. It is only ever incremented, so a closed editor's
// number is not handed out again.
int gEditorCount = 0;

// The colour of a failed connection's message in the messages pane.
const QColor kRed(255, 0, 0);


}  // namespace

// ------------------------------------------------------------------ frame

TframeQueryEditor::TframeQueryEditor(QWidget *aParent, std::unique_ptr<ISQLWorkerChannel> aChannel)
    : QWidget(aParent),
      fServer(std::make_unique<TrdbmsConnectionParams_Server>()),
      fDatabase(std::make_unique<TrdbmsConnectionParams_Database>()) {
  setObjectName(QStringLiteral("frameQueryEditor"));
  // Pre-increment: the first editor gets 1, the second 2.
  fDefaultFileNumber = ++gEditorCount;
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(SetupToolbar());
  cxSplitter1 = new QSplitter(Qt::Vertical, this);
  cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
  edtEditor = new TQueryTextEditor(this);
  edtEditor->setObjectName(QStringLiteral("edtEditor"));
  // The highlighter is filled with table and function names later, by OnIntelliSense.
  SQLHighlight = new TSQLHighlighter(edtEditor);
  cxSplitter1->addWidget(edtEditor);
  // SetupPanes adds the tab pane as the splitter's second widget. So in the stretch factors below,
  // index 0 is the editor and index 1 the panes, which gives the editor three parts of any extra
  // height for each part the panes get.
  SetupPanes();
  cxSplitter1->setStretchFactor(0, 3);
  cxSplitter1->setStretchFactor(1, 1);
  layout->addWidget(cxSplitter1, 1);
  SetupStatusBar();
  layout->addWidget(stsQueryEditor);

  // Runs only while a statement or script is under way. Each tick advances fElapsedTag.
  tmElapsedTime = new QTimer(this);
  tmElapsedTime->setObjectName(QStringLiteral("tmElapsedTime"));
  tmElapsedTime->setInterval(1000);
  connect(tmElapsedTime, &QTimer::timeout, this, &TframeQueryEditor::ElapsedTimerTick);

  // Order matters: ConnectButtons and SetupWorker both use tsResult, which SetupPanes made above,
  // and the completion timer must exist before keys reach the editor.
  SetupEditor();
  SetupMenus();
  SetupCompletion();
  ConnectButtons();
  SetupWorker(std::move(aChannel));

  // Tab 0 is Results and tab 1 is Messages. Results stays hidden until a run has produced grids,
  // and ShowResultsOutcome shows it again.
  pgQueryEditor->setTabVisible(0, false);
  pgQueryEditor->setCurrentIndex(1);
  NewFile();
  // The find/replace panel is a child of the editor. Keys it hands back go to the frame's own key
  // handler, so the frame's shortcuts still act while the panel has focus.
  fFindReplace = new TfrmFindReplace(edtEditor);
  fFindReplace->Bind(edtEditor);
  fFindReplace->SetOwnerKeys([this](int aKey, Qt::KeyboardModifiers aModifiers) {
    return HandleEditorKey(aKey, aModifiers);
  });
  fFindReplace->SetSearchMode(moFind, true);
  // With nothing running, the three run buttons are enabled and Stop is disabled.
  fRunning = false;
  UpdateRunButtons();
}

TframeQueryEditor::~TframeQueryEditor() {
  // No answer may reach a frame that is going; answers still under way are freed
  // by the messaging layer. The worker served only this editor, so it ends too;
  // a statement still running is cancelled first, as the worker would otherwise sit
  // in it (and the server go on running it) until it finished by itself.
  if (fRunning) fWorker->Abort();
  // The worker's callbacks capture a raw this. Resetting the client here, ahead of the other
  // teardown, ends them while the frame's members still exist.
  fWorker.reset();
  tmElapsedTime->stop();
  // RemoveResults clears the pane, and that can raise ActiveResultChanged. Disconnecting first
  // keeps ShowActiveResult from writing to panels of a frame that is going.
  disconnect(tsResult, nullptr, this, nullptr);
  RemoveResults();
}

QWidget *TframeQueryEditor::SetupToolbar() {
  auto *toolbar = new QWidget(this);
  toolbar->setObjectName(QStringLiteral("pnlToolbar"));
  auto *tools = new QHBoxLayout(toolbar);
  tools->setContentsMargins(2, 2, 2, 2);
  // The lambda captures toolbar and tools by reference, and each button is appended in call order.
  // Without an image list a button gets no icon, only its tooltip.
  auto makeButton = [&](const char *name, int image, const char *hint) {
    auto *b = new QToolButton(toolbar);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setToolTip(QString::fromLatin1(hint));
    if (dmImages) b->setIcon(dmImages->imgToolbarQueryEditor.Icon(image));
    tools->addWidget(b);
    return b;
  };
  btnQueryNew = makeButton("btnQueryNew", qiQueryNew, "New query");
  btnQueryLoad = makeButton("btnQueryLoad", qiQueryLoad, "Load Query/Script");
  btnQuerySave = makeButton("btnQuerySave", qiQuerySave, "Save Query/Script");
  btnFindReplace = makeButton("btnFindReplace", qiFindReplace, "Find / Replace");
  btnRunQuery = makeButton("btnRunQuery", qiRunQuery, "Execute as query [F5]");
  btnQueryRunBatch = makeButton("btnQueryRunBatch", qiRunBatch, "Execute as batch  [F6]");
  btnScriptRun = makeButton("btnScriptRun", qiRunScript, "Execute as script [F8]");
  btnStopQuery = makeButton("btnStopQuery", qiStopQuery, "Cancel Query execution");
  btnBestFit = makeButton("btnBestFit", qiBestFit, "Apply column best fit");
  btnToggleSpecialChars = makeButton("btnToggleSpecialChars", qiToggleSpecialChars, "Toggle special characters display");
  // Checkable so the button keeps the on/off state of the special-character display between
  // clicks.
  btnToggleSpecialChars->setCheckable(true);
  btnIntelisense = makeButton("btnIntelisense", qiIntelisense, "Refresh intelisense");
  // The stretch after the last button keeps the buttons packed to the left.
  tools->addStretch();
  return toolbar;
}

void TframeQueryEditor::SetupPanes() {
  pgQueryEditor = new QTabWidget(cxSplitter1);
  pgQueryEditor->setObjectName(QStringLiteral("pgQueryEditor"));
  pgQueryEditor->setTabPosition(QTabWidget::South);
  tsMessages = new QWidget(pgQueryEditor);
  tsMessages->setObjectName(QStringLiteral("tsMessages"));
  auto *messageLayout = new QVBoxLayout(tsMessages);
  messageLayout->setContentsMargins(0, 0, 0, 0);
  mmMessages = new TMessagesView(tsMessages);
  mmMessages->setObjectName(QStringLiteral("mmMessages"));
  messageLayout->addWidget(mmMessages);
  // The results pane gets the messages view so it can write its own messages. grdResults is kept
  // as a shortcut to the pane's grid.
  tsResult = new TResultsPane(pgQueryEditor, mmMessages);
  grdResults = tsResult->grdResults;
  connect(tsResult, &TResultsPane::ActiveResultChanged, this, &TframeQueryEditor::ShowActiveResult);
  // Results is added first and Messages second. The constructor and ShowResultsOutcome address
  // them by these indexes, 0 and 1.
  pgQueryEditor->addTab(tsResult, QStringLiteral("Results"));
  pgQueryEditor->addTab(tsMessages, QStringLiteral("Messages"));
  cxSplitter1->addWidget(pgQueryEditor);
}

void TframeQueryEditor::SetupStatusBar() {
  stsQueryEditor = new QStatusBar(this);
  stsQueryEditor->setObjectName(QStringLiteral("stsQueryEditor"));
  stsQueryEditor->setSizeGripEnabled(false);
  // Panel 0 holds the modified mark only; the text panels ask for their widths but
  // share a narrow window's width, each cutting its text where it must.
  fPanels[0] = new QLabel(stsQueryEditor);
  fPanels[0]->setAlignment(Qt::AlignCenter);
  fPanels[0]->setFixedWidth(16);
  const struct {
    int width;
    Qt::Alignment alignment;
    const char *text;
    Qt::TextElideMode elide;
  } panels[6] = {{70, Qt::AlignCenter, "00:00:00.000", Qt::ElideRight},
                 {60, Qt::AlignRight | Qt::AlignVCenter, "0", Qt::ElideRight},
                 {200, Qt::AlignCenter, "Server", Qt::ElideRight},
                 // A database is often a long path: its start and the user stay in view.
                 {200, Qt::AlignCenter, "Database (user)", Qt::ElideMiddle},
                 {120, Qt::AlignCenter, "", Qt::ElideRight},
                 {0, Qt::AlignLeft | Qt::AlignVCenter, "", Qt::ElideRight}};
  // Panels 1 to 6 take their settings from panels[i-1]. In the order they appear they are elapsed
  // time, record count, server, database (user), worker state, and a last empty panel.
  for (int i = 1; i < 7; ++i) {
    const auto &p = panels[i - 1];
    const QString text = QString::fromLatin1(p.text);
    // The widths were laid out for a smaller font: a panel asks for room for its first text.
    const int width = p.width > 0 ? std::max(p.width, stsQueryEditor->fontMetrics().horizontalAdvance(text) + 8) : 0;
    fPanels[i] = new TStatusPanel(text, width, p.alignment, stsQueryEditor, p.elide);
    // The elapsed time and the row count are short: they keep their room, the names give way.
    if (i <= 2) fPanels[i]->setMinimumWidth(width);
  }
  for (int i = 0; i < 7; ++i) {
    fPanels[i]->setObjectName(QStringLiteral("stsPanel%1").arg(i));
    // Only the last panel gets stretch 1, so it takes whatever width the others leave.
    stsQueryEditor->addWidget(fPanels[i], i == 6 ? 1 : 0);
  }
}

void TframeQueryEditor::ConnectButtons() {
  connect(btnQueryNew, &QToolButton::clicked, this, &TframeQueryEditor::btnQueryNewClick);
  connect(btnQueryLoad, &QToolButton::clicked, this, &TframeQueryEditor::btnQueryLoadClick);
  connect(btnQuerySave, &QToolButton::clicked, this, &TframeQueryEditor::btnQuerySaveClick);
  // The selection, with TrimControls applied, becomes the search word. An empty selection leaves
  // the panel's current word in place.
  connect(btnFindReplace, &QToolButton::clicked, this,
          [this] { ShowFindReplace(TQueryEditorUtils::TrimControls(edtEditor->selectedText()), moFind); });
  connect(btnRunQuery, &QToolButton::clicked, this, [this] { ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery); });
  connect(btnQueryRunBatch, &QToolButton::clicked, this,
          [this] { ExecuteQuery(TrdbmsQueryExecutionMode::qemBatch); });
  connect(btnScriptRun, &QToolButton::clicked, this, &TframeQueryEditor::ExecuteScript);
  connect(btnStopQuery, &QToolButton::clicked, this, &TframeQueryEditor::AbortQuery);
  connect(btnBestFit, &QToolButton::clicked, tsResult, &TResultsPane::ApplyBestFit);
  connect(btnToggleSpecialChars, &QToolButton::clicked, this, &TframeQueryEditor::btnToggleSpecialCharsClick);
  connect(btnIntelisense, &QToolButton::clicked, this, &TframeQueryEditor::RequestObjectNames);
}

void TframeQueryEditor::SetupMenus() {
  // Gives an empty icon when there is no image list, so the menu still builds.
  auto icon = [](int i) { return dmImages ? dmImages->imgToolbarQueryEditor.Icon(i) : QIcon(); };
  pmEditor = new QMenu(this);
  pmEditor->setObjectName(QStringLiteral("pmEditor"));
  auto add = [&](QMenu *menu, const char *name, const char *caption, const QKeySequence &keys, int image,
                 std::function<void()> action) {
    QAction *a = menu->addAction(icon(image), QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(keys);
    a->setShortcutVisibleInContextMenu(true);
    a->setShortcutContext(Qt::WidgetShortcut);  // shown only: the editor's keys act
    // Each action runs its lambda on trigger. The lambdas capture this, and the menu is the
    // frame's child.
    connect(a, &QAction::triggered, this, std::move(action));
    return a;
  };
  add(pmEditor, "mniEditor_ClipboardCut", "Cut", QKeySequence::Cut, qiCut, [this] { edtEditor->cut(); });
  add(pmEditor, "mniEditor_ClipboardCopy", "Copy", QKeySequence::Copy, qiCopy, [this] { edtEditor->copy(); });
  add(pmEditor, "mniEditor_ClipboardPaste", "Paste", QKeySequence::Paste, qiPaste, [this] { edtEditor->paste(); });
  pmEditor->addSeparator();
  add(pmEditor, "mniEditor_Find", "Find", QKeySequence(Qt::CTRL | Qt::Key_F), qiFindReplace,
      [this] { ShowFindReplace(TQueryEditorUtils::TrimControls(edtEditor->selectedText()), moFind); });
  add(pmEditor, "mniEditor_Replace", "Replace", QKeySequence(Qt::CTRL | Qt::Key_H), qiFindReplace,
      [this] { ShowFindReplace(TQueryEditorUtils::TrimControls(edtEditor->selectedText()), moReplace); });
  pmEditor->addSeparator();
  add(pmEditor, "mniEditor_ExecuteAsQuery", "Execute as query", QKeySequence(Qt::Key_F5), qiRunQuery,
      [this] { ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery); });
  add(pmEditor, "mniEditor_ExecuteAsScript", "Execute as script", QKeySequence(Qt::Key_F8), qiRunScript,
      [this] { ExecuteScript(); });
  pmEditor->addSeparator();
  // The number passed to OpenSelection picks the kind of editor the caption names: 1 floating, 2
  // linked floating, 0 tabbed.
  mniOpenNew_Window = add(pmEditor, "mniOpenNew_Window", "Open Floating Editor", QKeySequence(), -1,
                          [this] { OpenSelection(1); });
  mniOpenNew_LinkedWindow = add(pmEditor, "mniOpenNew_LinkedWindow", "Open Linked Floating Editor",
                                QKeySequence(Qt::CTRL | Qt::Key_W), -1, [this] { OpenSelection(2); });
  mniOpenNew_TAB = add(pmEditor, "mniOpenNew_TAB", "Open Tabbed Editor", QKeySequence(Qt::CTRL | Qt::Key_T), -1,
                       [this] { OpenSelection(0); });
  pmEditor->addSeparator();
  QMenu *exportMenu = pmEditor->addMenu(icon(qiExport), QStringLiteral("Export"));
  QMenu *toFile = exportMenu->addMenu(QStringLiteral("To file"));
  using TF = TSQLTaskDataTransporterFormat;
  const struct {
    const char *name, *caption;
    TF format;
  } exports[] = {{"mniEditor_Export_ToFile_AsCSV", "As CSV", TF::tfFileCSV},
                 {"mniEditor_Export_ToFile_AsSQLInsert", "As SQL Insert", TF::tfSQLInsert},
                 {"mniEditor_Export_ToFile_AsJSON", "As JSON", TF::tfFileJSON},
                 {"mniEditor_Export_ToFile_AsNamedBlob", "As named BLOB", TF::tfFileNamedBlob}};
  // Each item captures its own format by value, so every export entry passes the format of its own
  // row.
  for (const auto &x : exports)
    add(toFile, x.name, x.caption, QKeySequence(), -1, [this, format = x.format] {
      mniEditor_Export_ToFile_Click(format);
    });

}

// ------------------------------------------------------------------ links

bool TframeQueryEditor::InTab(int *aIndex) const {
  // Climbs the parent chain looking for a tab page. A widget whose parent is a QStackedWidget
  // inside a QTabWidget is a page, and its index is reported. So a frame placed in a page's
  // container is still found through that container. The walk stops at the first window, so a
  // floating editor reports false.
  for (const QWidget *w = this; w; w = w->parentWidget()) {
    const QWidget *parent = w->parentWidget();
    if (!parent) break;
    if (qobject_cast<const QStackedWidget *>(parent)) {
      if (auto *tabs = qobject_cast<QTabWidget *>(parent->parentWidget())) {
        const int index = tabs->indexOf(const_cast<QWidget *>(w));
        // indexOf gives -1 when the stacked widget is not the tab widget's own. The walk then goes
        // on upward.
        if (index >= 0) {
          if (aIndex) *aIndex = index;
          return true;
        }
      }
    }
    if (w->isWindow()) break;
  }
  return false;
}

// ------------------------------------------------------------------ worker link

void TframeQueryEditor::BindData(const TrdbmsConnectionParams_Server &aServer,
                                 const TrdbmsConnectionParams_Database &aDatabase) {
  // The parameters are copied into new objects rather than kept as references to the caller's.
  fServer = std::make_unique<TrdbmsConnectionParams_Server>();
  fServer->Assign(aServer, true, false);
  fDatabase = std::make_unique<TrdbmsConnectionParams_Database>();
  fDatabase->Assign(aDatabase, true);
  tsResult->SetRDBMSKind(fDatabase->RDBMSKind());
  // The database entry must come before the user entry: sbpUser appends to the database panel's
  // text. For example, "Sales" and "sa" give "Sales (sa)". With an empty database name, the user
  // is not shown.
  UpdateStatusBar({{sbpServer, fServer->Name()}, {sbpDatabase, fDatabase->Name}, {sbpUser, fDatabase->Username}});
}

void TframeQueryEditor::SetupWorker(std::unique_ptr<ISQLWorkerChannel> aChannel) {
  fWorker = std::make_unique<TSQLWorkerClient>(std::move(aChannel));
  TSQLWorkerClient &w = *fWorker;
  w.OnWorkerStarted = [this](msg::ThreadId) { OnWorkerStarted(); };
  w.OnWorkerFailed = [this](const QString &aReason) { AddErrorMessage(aReason); };
  w.OnState = [this](TSQLWorkerTask aTask) { OnWorkerState(aTask); };
  // Each answer arrives as an owned unique_ptr. It may be null, which the handlers check before
  // use.
  w.OnConnected = [this](auto aAnswer) { OnConnection(std::move(aAnswer)); };
  w.OnScriptExecuted = [this](auto aAnswer) { OnScriptAnswer(std::move(aAnswer)); };
  w.OnObjectNames = [this](auto aAnswer) { OnIntelliSense(std::move(aAnswer)); };
  w.OnObjectCode = [this](auto aAnswer) { OnObjectCode(std::move(aAnswer)); };
  w.OnCompletion = [this](auto aAnswer) { OnAutoCompletion(std::move(aAnswer)); };
  // A query's results and the SQL made from result rows are the pane's to show.
  tsResult->BindWorker(fWorker.get(), [this](const TResultsPane::TShown &aShown) { QueryRunEnded(aShown); });
}

void TframeQueryEditor::RequestWorkerThread() {
  // RequestWorker returning false means no worker could be asked for. The failure is shown in the
  // messages pane, and the editor stays without a database.
  if (!fWorker->RequestWorker())
    AddErrorMessage(QStringLiteral("No SQL manager is running: this editor cannot reach a database"));
}

// The connection is requested as soon as the worker reports that it has started.
void TframeQueryEditor::OnWorkerStarted() { SendConnectRequest(); }

// Whether the messages view accepted the post. Callers use this to undo the running state they set
// before posting.
bool TframeQueryEditor::Sent(TSQLWorkerPost aPost) { return mmMessages->PostAccepted(aPost); }

void TframeQueryEditor::SendConnectRequest() {
  auto request = std::make_unique<TrdbmsSQLIPCConnection>();
  request->Server->Assign(*fServer, true, true);
  request->Database->Assign(*fDatabase, true);
  Sent(fWorker->Connect(std::move(request)));
}

void TframeQueryEditor::OnConnection(std::unique_ptr<TrdbmsSQLIPCConnection> aRequest) {
  // The client has kept the connection's stop flag for Stop.
  if (!aRequest) return;
  // Object names come first, so highlighting and completion have names before an object's source
  // arrives.
  if (aRequest->Success) {
    RequestObjectNames();
    LoadPendingContent();
  } else {
    // Shown in red, neither bold nor italic.
    AddMessageLine(aRequest->ErrorMessage, kRed, false, false);
  }
}

void TframeQueryEditor::RequestObjectNames() {
  Sent(fWorker->AskObjectNames(std::make_unique<TrdbmsSQLIPCIntelliSenseObjects>()));
}

void TframeQueryEditor::OnIntelliSense(std::unique_ptr<TrdbmsSQLIPCIntelliSenseObjects> aRequest) {
  if (!aRequest) return;
  // Both lists are emptied first, so names from an earlier answer do not linger. Views join
  // tables, and procedures join functions.
  SQLHighlight->TableNames.clear();
  SQLHighlight->FunctionNames.clear();
  aRequest->GetTableNames(SQLHighlight->TableNames);
  aRequest->GetViewNames(SQLHighlight->TableNames);
  aRequest->GetProcedureNames(SQLHighlight->FunctionNames);
  aRequest->GetFunctionNames(SQLHighlight->FunctionNames);
  // Re-colours the editor with the new lists.
  SQLHighlight->ApplyNames(edtEditor);
}

void TframeQueryEditor::LoadPendingContent() {
  // Only an object's source is fetched after connecting: the text of a file was
  // loaded when the editor was made, and reading it again would replace what the
  // user typed or the desktop restored.
  if (fContentToLoad == ecNodeObject) RequestObjectCode();
}

void TframeQueryEditor::RequestObjectCode() {
  auto request = std::make_unique<TrdbmsSQLIPCObjectCode>();
  // The request is built from the object fields the frame was opened with.
  request->SchemaName = fObjectSchemaName;
  request->ObjectName = fObjectName;
  request->ObjectScope = fObjectScopeKind;
  request->ObjectType = fObjectType;
  Sent(fWorker->AskObjectCode(std::move(request)));
}

void TframeQueryEditor::OnObjectCode(std::unique_ptr<TrdbmsSQLIPCObjectCode> aRequest) {
  if (!aRequest) return;
  // Lines are joined with LF and a final LF is added, so ["a","b"] becomes "a\nb\n". An empty list
  // gives empty text rather than a lone newline. The text is set even when the request failed.
  SetEditorText(aRequest->ObjectCode.isEmpty() ? QString() : aRequest->ObjectCode.join(QChar('\n')) + QChar('\n'));
  // An error is reported only when the request failed and also carried a message.
  if (!aRequest->Success && !aRequest->ErrorMessage.isEmpty()) AddErrorMessage(aRequest->ErrorMessage);
}

void TframeQueryEditor::OnWorkerState(TSQLWorkerTask aTask) {
  // The text stays "Ready" for TSQLWorkerTask::None.
  QString text = QStringLiteral("Ready");
  switch (aTask) {
    case TSQLWorkerTask::None: break;
    case TSQLWorkerTask::Connecting: text = QStringLiteral("Connecting ..."); break;
    case TSQLWorkerTask::ExecutingQuery: text = QStringLiteral("Executing query ..."); break;
    case TSQLWorkerTask::ExecutingScript: text = QStringLiteral("Executing script ..."); break;
    case TSQLWorkerTask::ReadingObjectNames: text = QStringLiteral("Getting intellisense ..."); break;
    case TSQLWorkerTask::Completing: text = QStringLiteral("Getting autocompletion ..."); break;
    case TSQLWorkerTask::ListingDatabases: text = QStringLiteral("Getting database list ..."); break;
    case TSQLWorkerTask::ListingSchemas: text = QStringLiteral("Getting schema list ..."); break;
    case TSQLWorkerTask::GeneratingCode: text = QStringLiteral("Generating code ..."); break;
    case TSQLWorkerTask::ReadingObjectCode: text = QStringLiteral("Generating object code ..."); break;
    case TSQLWorkerTask::MovingData: text = QStringLiteral("Executing batchmove ..."); break;
  }
  UpdateStatusBar({{spbWorkerThread, text}});
}

// ------------------------------------------------------------------ running

QString TframeQueryEditor::GetTextToRun() const {
  // The selection is run when there is one. Otherwise the whole text is, both after TrimControls.
  const QString selected = TQueryEditorUtils::TrimControls(edtEditor->selectedText());
  if (!selected.isEmpty()) return selected;
  return TQueryEditorUtils::TrimControls(edtEditor->text());
}

QString TframeQueryEditor::FormatElapsedTime(std::uint64_t aMS) {
  // Worked example: 3723004 ms gives 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4 ms,
  // so "01:02:03.004". Hours do not wrap: 100 hours prints as "100".
  return QString::asprintf("%.2llu:%.2llu:%.2llu.%.3llu", static_cast<unsigned long long>(aMS / 3600000),
                           static_cast<unsigned long long>((aMS / 60000) % 60),
                           static_cast<unsigned long long>((aMS / 1000) % 60),
                           static_cast<unsigned long long>(aMS % 1000));
}

QString TframeQueryEditor::FormatRecordCount(std::int64_t aCount) {
  // -1 stands for a count that is not known.
  if (aCount == -1) return QStringLiteral(" --- ");
  // The count is grouped by the current locale and right-aligned to 12 characters. In an English
  // locale, 1234567 becomes "   1,234,567".
  return QStringLiteral("%1").arg(QLocale().toString(static_cast<qlonglong>(aCount)), 12);
}

void TframeQueryEditor::UpdateRunButtons() {
  // Stop is enabled exactly when the run buttons are not.
  btnRunQuery->setEnabled(!fRunning);
  btnQueryRunBatch->setEnabled(!fRunning);
  btnScriptRun->setEnabled(!fRunning);
  btnStopQuery->setEnabled(fRunning);
}

void TframeQueryEditor::ExecuteQuery(TrdbmsQueryExecutionMode aMode) {
  // Only one run at a time: a click while running does nothing.
  if (fRunning) return;
  const QString text = GetTextToRun();
  if (text.isEmpty()) return;
  if (!fWorker->Worker()) {  // refused before anything of the last run is touched
    AddErrorMessage(fWorker->StartFailure().isEmpty()
                        ? QStringLiteral("The editor has no SQL worker yet; try again once it has connected")
                        : fWorker->StartFailure());
    return;
  }
  // The tick count restarts at zero before the timer starts, so the first tick shows one second.
  fElapsedTag = 0;
  tmElapsedTime->start();
  SendQueryRequest(aMode, text);
  // SendQueryRequest clears fRunning when the post is refused. Checking it keeps the tab from
  // showing Running for a request that never left.
  if (fRunning) ShowRunning(0);
}

void TframeQueryEditor::SendQueryRequest(TrdbmsQueryExecutionMode aMode, const QString &aSQL) {
  // Set before posting, so the buttons are locked while the request is under way.
  fRunning = true;
  UpdateRunButtons();
  // The previous results go before the new request is sent. A refused post leaves them cleared.
  RemoveResults();
  auto request = std::make_unique<TrdbmsSQLIPCQueryExecution>();
  request->Execution->Mode = aMode;
  request->Execution->SQL = aSQL;
  if (!Sent(fWorker->ExecuteQuery(std::move(request)))) {
    fRunning = false;
    tmElapsedTime->stop();
    UpdateRunButtons();
  }
}

void TframeQueryEditor::ExecuteScript() {
  if (fRunning) return;
  const QString text = GetTextToRun();
  if (text.isEmpty()) return;
  if (!fWorker->Worker()) {
    AddErrorMessage(QStringLiteral("The editor has no SQL worker yet; try again once it has connected"));
    return;
  }
  fElapsedTag = 0;
  tmElapsedTime->start();
  SendScriptRequest(text);
  if (fRunning) ShowRunning(0);
}

void TframeQueryEditor::SendScriptRequest(const QString &aSQL) {
  fRunning = true;
  UpdateRunButtons();
  auto request = std::make_unique<TrdbmsSQLIPCScriptExecution>();
  QString text = aSQL;
  // CR LF is replaced first: replacing lone CRs first would turn each CR LF into two line breaks.
  // So "a\r\nb\rc" becomes "a\nb\nc" and then three lines.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  request->Script = text.split(QChar('\n'));
  if (!Sent(fWorker->ExecuteScript(std::move(request)))) {
    fRunning = false;
    tmElapsedTime->stop();
    UpdateRunButtons();
  }
}

void TframeQueryEditor::ShowRunning(std::uint64_t aElapsedMS) {
  // Set on every tick as well as at the start.
  SetTabStatus(TQueryEditorTabStatus::Running);
  UpdateStatusBar({{sbpElapsedTime, FormatElapsedTime(aElapsedMS)}});
}

void TframeQueryEditor::ElapsedTimerTick() {
  ++fElapsedTag;
  // The time shown counts timer ticks, not a clock, so it steps in whole seconds: the third tick
  // shows "00:00:03.000".
  ShowRunning(fElapsedTag * 1000);
}

// Called by the results pane when a query's answer has been handled.
void TframeQueryEditor::QueryRunEnded(const TResultsPane::TShown &aShown) {
  fRunning = false;
  tmElapsedTime->stop();
  UpdateRunButtons();
  // Without an answer, only the running state and the buttons change.
  if (!aShown.Answered) return;
  if (aShown.RunSucceeded) {
    ShowResultsOutcome(aShown);
  } else {
    // A failed run still shows how long it ran.
    UpdateStatusBar({{sbpElapsedTime, FormatElapsedTime(aShown.RunElapsedTime)}});
    SetTabStatus(TQueryEditorTabStatus::Failed);
  }
}

void TframeQueryEditor::OnScriptAnswer(std::unique_ptr<TrdbmsSQLIPCScriptExecution> aRequest) {
  // The running state is cleared even when the answer is null.
  fRunning = false;
  tmElapsedTime->stop();
  if (aRequest) ShowScriptAnswer(*aRequest);
  UpdateRunButtons();
}

void TframeQueryEditor::ShowScriptAnswer(TrdbmsSQLIPCScriptExecution &aRequest) {
  // The messages pane is cleared first, so it shows only this script's messages.
  mmMessages->ClearMessages();
  UpdateRunButtons();
  SetTabStatus(aRequest.Success ? TQueryEditorTabStatus::Done : TQueryEditorTabStatus::Failed);
  UpdateStatusBar({{sbpElapsedTime, FormatElapsedTime(aRequest.ElapsedTime)}});
  // The script's overall error is shown only when no per-statement entries came back.
  if (!aRequest.Success && aRequest.Info.empty() && !aRequest.ErrorMessage.isEmpty())
    AddErrorMessage(aRequest.ErrorMessage);
  for (const auto &info : aRequest.Info) {
    if (!info) continue;
    AddMessage(info->Success, info->Msg);
    // An empty info line follows each entry as a separator. Null entries are skipped.
    AddInfoMessage(QString());
  }
}

void TframeQueryEditor::AbortQuery() {
  // Without a connection there is nothing to send the abort to.
  if (!fWorker->Connected()) {
    AddErrorMessage(QStringLiteral("Cannot send abort command: Unassigned connection"));
    return;
  }
  // A NexusDB session has no way to stop a running statement.
  if (fDatabase->EngineType == TrdbmsEngineType::etNexusDB) return;
  // step names the stage reached, for the error text. It is set to "Calling abort job" just before
  // Abort, so a failure there reports that stage.
  QString step = QStringLiteral("Confirming connection");
  try {
    step = QStringLiteral("Calling abort job");
    // A refused abort is turned into an exception so it is reported by the same handler below.
    if (!fWorker->Abort()) throw std::runtime_error("the connection is closed");
    AddInfoMessage(QStringLiteral("Attempting to abort. Please wait..."));
  } catch (const std::exception &e) {
    AddErrorMessage(QStringLiteral("Cannot send abort command - %1 : %2 ").arg(step, QString::fromUtf8(e.what())));
  }
}

void TframeQueryEditor::UpdateStatusBar(const std::vector<std::pair<TQueryEditorStatusBarPanel, QString>> &aParts) {
  // Parts are applied in the order given, and later ones can depend on earlier ones.
  for (const auto &[part, value] : aParts) {
    switch (part) {
      case sbpStatus:
        // "2" maps to Running, "3" to Failed, and any other text to Done.
        SetTabStatus(value == QLatin1String("2")   ? TQueryEditorTabStatus::Running
                     : value == QLatin1String("3") ? TQueryEditorTabStatus::Failed
                                                   : TQueryEditorTabStatus::Done);
        break;
      case sbpModified:
        // Only "1" shows the modified image. Any other value clears the panel.
        fModifiedMark = value == QLatin1String("1");
        fPanels[0]->setPixmap(fModifiedMark && dmImages ? dmImages->imgStatusBar.Pixmap(siModified) : QPixmap());
        if (!fModifiedMark) fPanels[0]->clear();
        break;
      case sbpElapsedTime: fPanels[1]->setText(value); break;
      case sbpRecordCount: fPanels[2]->setText(value); break;
      case sbpServer: fPanels[3]->setText(value); break;
      case sbpDatabase: fPanels[4]->setText(value); break;
      case sbpUser:
        // Appends the user to the database name already shown. When that panel is empty, nothing
        // is added.
        if (!fPanels[4]->text().isEmpty())
          fPanels[4]->setText(fPanels[4]->text() + QStringLiteral(" (") + value + QChar(')'));
        break;
      case spbWorkerThread: fPanels[5]->setText(value); break;
    }
  }
}

void TframeQueryEditor::SetTabStatus(TQueryEditorTabStatus aStatus) {
  // The status is stored and the signal emitted even when the status is unchanged.
  fTabStatus = aStatus;
  emit TabStatusChanged(aStatus);
}

QString TframeQueryEditor::StatusPanelText(int aPanel) const {
  // Indexes outside 0 to 6 give an empty string.
  return aPanel >= 0 && aPanel < 7 ? fPanels[aPanel]->text() : QString();
}

// ------------------------------------------------------------------ results

void TframeQueryEditor::RemoveResults() { tsResult->Clear(); }

void TframeQueryEditor::ShowResultsOutcome(const TResultsPane::TShown &aShown) {
  // The Results tab is hidden first and shown again below only when there are grids to show.
  pgQueryEditor->setTabVisible(0, false);
  // A run that did not complete shows the whole run's elapsed time and the first grid's record
  // count, when a first grid exists.
  if (!aShown.Completed) {
    // The run has ended: the tab must not go on showing a running request. The
    // grids made before the failure stay, the first of them in front.
    SetTabStatus(TQueryEditorTabStatus::Failed);
    std::vector<std::pair<TQueryEditorStatusBarPanel, QString>> parts{
        {sbpElapsedTime, FormatElapsedTime(aShown.RunElapsedTime)}};
    if (const TgrdResultViewData *first = tsResult->ViewData(0))
      parts.push_back({sbpRecordCount, FormatRecordCount(first->RecordCount)});
    UpdateStatusBar(parts);
    if (tsResult->Count() > 0) pgQueryEditor->setTabVisible(0, true);
    return;
  }
  SetTabStatus(aShown.Failed ? TQueryEditorTabStatus::Failed : TQueryEditorTabStatus::Done);
  UpdateStatusBar(
      {{sbpElapsedTime, aShown.HasResults ? FormatElapsedTime(aShown.ElapsedTime) : QStringLiteral("0")},
       {sbpRecordCount, aShown.HasResults ? FormatRecordCount(aShown.RecordCount) : QStringLiteral("0")}});
  // The Results tab is brought to the front only when at least one grid was made.
  if (aShown.Views > 0) {
    pgQueryEditor->setTabVisible(0, true);
    pgQueryEditor->setCurrentIndex(0);
  }
}

void TframeQueryEditor::ShowActiveResult(const TgrdResultViewData *aData) {
  // With no active grid, both panels are reset to zero values.
  if (aData)
    UpdateStatusBar({{sbpElapsedTime, FormatElapsedTime(aData->ElapsedTime)},
                     {sbpRecordCount, FormatRecordCount(aData->RecordCount)}});
  else
    UpdateStatusBar({{sbpElapsedTime, QStringLiteral("0")}, {sbpRecordCount, QStringLiteral(" 0")}});
}

// ------------------------------------------------------------------ messages pane

void TframeQueryEditor::AddMessageLine(const QString &aText, const QColor &aColor, bool aBold, bool aItalic) {
  // The add-message methods below all forward to the messages view, which formats the lines.
  mmMessages->AddMessageLine(aText, aColor, aBold, aItalic);
}
void TframeQueryEditor::AddInfoMessage(const QString &aText) { mmMessages->AddInfoMessage(aText); }
void TframeQueryEditor::AddErrorMessage(const QString &aText) { mmMessages->AddErrorMessage(aText); }
void TframeQueryEditor::AddMessage(bool aIsInfo, const QString &aText) { mmMessages->AddMessage(aIsInfo, aText); }

// ------------------------------------------------------------------ find and replace

void TframeQueryEditor::ShowFindReplace(const QString &aWord, int aMode) {
  // The int mode is cast to TFindReplaceMode, so callers pass moFind or moReplace.
  fFindReplace->SetSearchMode(TFindReplaceMode(aMode), false);
  // An empty word keeps the panel's previous search word.
  if (!aWord.isEmpty()) {
    fFindReplace->Params().CurrentWord = aWord;
    fFindReplace->UpdateWord();
  }
  // The panel is opened only when hidden, but the find box always takes focus.
  if (!fFindReplace->isVisible()) fFindReplace->ShowPanel();
  fFindReplace->FocusFindEditor();
}

void TframeQueryEditor::RepositionFindReplaceForm() {
  // The panel's bounds are recomputed only while it is shown.
  if (fFindReplace->isVisible()) fFindReplace->SetBoundary();
}
void TframeQueryEditor::ShowFindReplaceForm() { fFindReplace->ForceShow(); }
void TframeQueryEditor::HideFindReplaceForm() { fFindReplace->ForceHide(); }

