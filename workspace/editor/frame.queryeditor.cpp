#include "frame.queryeditor.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QSaveFile>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "QueryEditor.Utils.h"
#include "SQL.Tasks.dialogs.h"
#include "application.dialogs.h"
#include "dm.EditRepository.h"
#include "dm.Images.h"
#include "editor.options.h"
#include "frm.findreplace.h"
#include "rdbms.SQL.manager.h"
#include "results.messages.h"
#include "results.pane.h"
#include "utils.strings.h"

namespace {

msg::WindowHandle gMainWindow = 0;
int gEditorCount = 0;

TframeQueryEditor::TWorkerRequester &WorkerRequester() {
  static TframeQueryEditor::TWorkerRequester requester;
  return requester;
}
TframeQueryEditor::TTransferSubmitter &TransferSubmitter() {
  static TframeQueryEditor::TTransferSubmitter submitter;
  return submitter;
}
TframeQueryEditor::TBlobViewerOpener &BlobViewerOpener() {
  static TframeQueryEditor::TBlobViewerOpener opener;
  return opener;
}
TframeQueryEditor::TFileDialog &FileDialog() {
  static TframeQueryEditor::TFileDialog dialog;
  return dialog;
}

const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);

// Blanks and control characters off both ends.
QString TrimControls(const QString &aText) {
  qsizetype start = 0, end = aText.size();
  while (start < end && aText.at(start).unicode() <= ' ') ++start;
  while (end > start && aText.at(end - 1).unicode() <= ' ') --end;
  return aText.mid(start, end - start);
}

// The lines of a text as a string list reads them: a final line break ends the
// last line rather than starting an empty one.
QStringList TextLines(const QString &aText) {
  QString text = aText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  if (text.isEmpty()) return {};
  if (text.endsWith(QChar('\n'))) text.chop(1);
  return text.split(QChar('\n'));
}

// Decodes a query file: a UTF-8 or UTF-16 byte-order mark is honoured, anything
// else is read as UTF-8.
QString DecodeQueryFile(const QByteArray &aBytes, TQueryFileEncoding &aEncoding) {
  if (aBytes.startsWith("\xEF\xBB\xBF")) {
    aEncoding = TQueryFileEncoding::Utf8Bom;
    return QString::fromUtf8(aBytes.mid(3));
  }
  if (aBytes.startsWith("\xFF\xFE")) {
    aEncoding = TQueryFileEncoding::Utf16LE;
    QStringDecoder d(QStringConverter::Utf16LE);
    return d(aBytes.mid(2));
  }
  if (aBytes.startsWith("\xFE\xFF")) {
    aEncoding = TQueryFileEncoding::Utf16BE;
    QStringDecoder d(QStringConverter::Utf16BE);
    return d(aBytes.mid(2));
  }
  aEncoding = TQueryFileEncoding::Utf8;
  return QString::fromUtf8(aBytes);
}

QByteArray EncodeQueryFile(const QString &aText, TQueryFileEncoding aEncoding) {
  switch (aEncoding) {
    case TQueryFileEncoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + aText.toUtf8();
    case TQueryFileEncoding::Utf16LE: {
      QStringEncoder e(QStringConverter::Utf16LE);
      return QByteArray("\xFF\xFE") + QByteArray(e(aText));
    }
    case TQueryFileEncoding::Utf16BE: {
      QStringEncoder e(QStringConverter::Utf16BE);
      return QByteArray("\xFE\xFF") + QByteArray(e(aText));
    }
    case TQueryFileEncoding::Utf8: break;
  }
  return aText.toUtf8();
}

const char *const kKeywords =
    "add all alter and any as asc authorization backup begin between break browse bulk by cascade case check "
    "checkpoint close clustered coalesce collate column commit compute constraint contains containstable continue "
    "convert create cross current current_date current_time current_timestamp current_user cursor database dbcc "
    "deallocate declare default delete deny desc disk distinct distributed double drop dummy dump else end errlvl "
    "escape except exec execute exists exit fetch file fillfactor for foreign freetext freetexttable from full "
    "function goto grant group having holdlock identity identity_insert identitycol if in index inner insert "
    "intersect into is join key kill left like lineno load national nocheck nonclustered not null nullif of off "
    "offsets on open opendatasource openquery openrowset openxml option or order outer over percent plan precision "
    "primary print proc procedure public raiserror read readtext reconfigure references replication restore "
    "restrict return returns revoke right rollback rowcount rowguidcol rule save schema select session_user set "
    "setuser shutdown some statistics system_user table textsize then to top tran transaction trigger truncate "
    "tsequal union unique update updatetext use user values varying view waitfor when where while with writetext "
    "limit returning";
const char *const kDataTypes =
    "bigint binary bit char character date datetime datetime2 datetimeoffset decimal float image int integer money "
    "nchar ntext numeric nvarchar real smalldatetime smallint smallmoney sql_variant text time timestamp tinyint "
    "uniqueidentifier varbinary varchar xml boolean bytea serial bigserial double blob clob";

}  // namespace

// ------------------------------------------------------------------ highlighter

TSQLHighlighter::TSQLHighlighter(QObject *aParent) : QsciLexerSQL(aParent) {
  setObjectName(QStringLiteral("SQLHighlight"));
  setHashComments(false);
  const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  setDefaultFont(font);
  setFont(font);
  for (int style : {Comment, CommentLine, CommentDoc, CommentLineHash, CommentDocKeyword}) setColor(Qt::darkGreen, style);
  setColor(QColor(128, 128, 128), KeywordSet5);       // data types
  setColor(QColor(128, 0, 128), KeywordSet6);         // table names
  setColor(QColor(255, 0, 255), KeywordSet7);         // function names
  setColor(kNavy, Identifier);
  setColor(Qt::blue, Keyword);
  setColor(kNavy, Number);
  setColor(Qt::red, SingleQuotedString);
  setColor(Qt::red, DoubleQuotedString);
}

const char *TSQLHighlighter::keywords(int aSet) const {
  switch (aSet) {
    case 1: return kKeywords;
    case 5: return kDataTypes;
    case 6:
      fTables = TableNames.join(QChar(' ')).toLower().toUtf8();
      return fTables.constData();
    case 7:
      fFunctions = FunctionNames.join(QChar(' ')).toLower().toUtf8();
      return fFunctions.constData();
    default: return nullptr;
  }
}

void TSQLHighlighter::ApplyNames(QsciScintilla *aEditor) {
  if (!aEditor) return;
  aEditor->SendScintilla(QsciScintillaBase::SCI_SETKEYWORDS, 5UL, keywords(6));
  aEditor->SendScintilla(QsciScintillaBase::SCI_SETKEYWORDS, 6UL, keywords(7));
  aEditor->recolor();
}

// ------------------------------------------------------------------ text area

TQueryTextEditor::TQueryTextEditor(TframeQueryEditor *aFrame) : QsciScintilla(aFrame), fFrame(aFrame) {}

void TQueryTextEditor::contextMenuEvent(QContextMenuEvent *aEvent) {
  fFrame->pmEditorPopup();
  fFrame->pmEditor->popup(aEvent->globalPos());
  aEvent->accept();
}

void TQueryTextEditor::dragEnterEvent(QDragEnterEvent *aEvent) {
  if (aEvent->mimeData()->hasUrls()) {
    aEvent->acceptProposedAction();
    return;
  }
  QsciScintilla::dragEnterEvent(aEvent);
}

void TQueryTextEditor::dragMoveEvent(QDragMoveEvent *aEvent) {
  if (aEvent->mimeData()->hasUrls()) {
    aEvent->acceptProposedAction();
    return;
  }
  QsciScintilla::dragMoveEvent(aEvent);
}

void TQueryTextEditor::dropEvent(QDropEvent *aEvent) {
  if (aEvent->mimeData()->hasUrls()) {
    QStringList names;
    for (const QUrl &url : aEvent->mimeData()->urls())
      if (url.isLocalFile()) names << url.toLocalFile();
    aEvent->acceptProposedAction();
    fFrame->edtEditorDropFiles(names);
    return;
  }
  QsciScintilla::dropEvent(aEvent);
}

void TQueryTextEditor::resizeEvent(QResizeEvent *aEvent) {
  QsciScintilla::resizeEvent(aEvent);
  fFrame->RepositionFindReplaceForm();
}

void TQueryTextEditor::keyPressEvent(QKeyEvent *aEvent) {
  if (fFrame->HandleEditorKey(aEvent->key(), aEvent->modifiers())) {
    aEvent->accept();
    return;
  }
  QsciScintilla::keyPressEvent(aEvent);
}

// ------------------------------------------------------------------ frame

TframeQueryEditor::TframeQueryEditor(QWidget *aParent)
    : QWidget(aParent),
      fServer(std::make_unique<TrdbmsConnectionParams_Server>()),
      fDatabase(std::make_unique<TrdbmsConnectionParams_Database>()) {
  setObjectName(QStringLiteral("frameQueryEditor"));
  fDefaultFileNumber = ++gEditorCount;
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(SetupToolbar());
  cxSplitter1 = new QSplitter(Qt::Vertical, this);
  cxSplitter1->setObjectName(QStringLiteral("cxSplitter1"));
  edtEditor = new TQueryTextEditor(this);
  edtEditor->setObjectName(QStringLiteral("edtEditor"));
  SQLHighlight = new TSQLHighlighter(edtEditor);
  cxSplitter1->addWidget(edtEditor);
  SetupPanes();
  cxSplitter1->setStretchFactor(0, 3);
  cxSplitter1->setStretchFactor(1, 1);
  layout->addWidget(cxSplitter1, 1);
  SetupStatusBar();
  layout->addWidget(stsQueryEditor);

  tmElapsedTime = new QTimer(this);
  tmElapsedTime->setObjectName(QStringLiteral("tmElapsedTime"));
  tmElapsedTime->setInterval(1000);
  connect(tmElapsedTime, &QTimer::timeout, this, &TframeQueryEditor::ElapsedTimerTick);

  SetupEditor();
  SetupMenus();
  SetupCompletion();
  ConnectButtons();
  SetupWorker();

  pgQueryEditor->setTabVisible(0, false);
  pgQueryEditor->setCurrentIndex(1);
  NewFile();
  fFindReplace = new TfrmFindReplace(edtEditor);
  fFindReplace->Bind(edtEditor);
  fFindReplace->SetSearchMode(moFind, true);
  fRunning = false;
  UpdateRunButtons();
}

TframeQueryEditor::~TframeQueryEditor() {
  // No answer may reach a frame that is going; answers still under way are freed
  // by the messaging layer. The worker served only this editor, so it ends too.
  fWorker.reset();
  tmElapsedTime->stop();
  disconnect(grdResults, nullptr, this, nullptr);
  RemoveResults();
}

QWidget *TframeQueryEditor::SetupToolbar() {
  auto *toolbar = new QWidget(this);
  toolbar->setObjectName(QStringLiteral("pnlToolbar"));
  auto *tools = new QHBoxLayout(toolbar);
  tools->setContentsMargins(2, 2, 2, 2);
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
  btnToggleSpecialChars->setCheckable(true);
  btnIntelisense = makeButton("btnIntelisense", qiIntelisense, "Refresh intelisense");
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
  tsResult = new TResultsPane(pgQueryEditor, mmMessages);
  grdResults = tsResult->grdResults;
  pgQueryEditor->addTab(tsResult, QStringLiteral("Results"));
  pgQueryEditor->addTab(tsMessages, QStringLiteral("Messages"));
  cxSplitter1->addWidget(pgQueryEditor);
}

void TframeQueryEditor::SetupStatusBar() {
  stsQueryEditor = new QStatusBar(this);
  stsQueryEditor->setObjectName(QStringLiteral("stsQueryEditor"));
  stsQueryEditor->setSizeGripEnabled(false);
  const int widths[7] = {16, 70, 60, 200, 200, 120, 0};
  const Qt::Alignment aligns[7] = {Qt::AlignCenter, Qt::AlignCenter, Qt::AlignRight | Qt::AlignVCenter,
                                   Qt::AlignCenter, Qt::AlignCenter, Qt::AlignCenter, Qt::AlignLeft};
  const char *texts[7] = {"", "00:00:00.000", "0", "Server", "Database (user)", "", ""};
  for (int i = 0; i < 7; ++i) {
    fPanels[i] = new QLabel(QString::fromLatin1(texts[i]), stsQueryEditor);
    fPanels[i]->setObjectName(QStringLiteral("stsPanel%1").arg(i));
    fPanels[i]->setAlignment(aligns[i]);
    if (widths[i] > 0) {
      fPanels[i]->setMinimumWidth(widths[i]);
      stsQueryEditor->addWidget(fPanels[i]);
    } else {
      stsQueryEditor->addWidget(fPanels[i], 1);
    }
  }
}

void TframeQueryEditor::ConnectButtons() {
  connect(btnQueryNew, &QToolButton::clicked, this, &TframeQueryEditor::btnQueryNewClick);
  connect(btnQueryLoad, &QToolButton::clicked, this, &TframeQueryEditor::btnQueryLoadClick);
  connect(btnQuerySave, &QToolButton::clicked, this, &TframeQueryEditor::btnQuerySaveClick);
  connect(btnFindReplace, &QToolButton::clicked, this,
          [this] { ShowFindReplace(TrimControls(edtEditor->selectedText()), moFind); });
  connect(btnRunQuery, &QToolButton::clicked, this, [this] { ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery); });
  connect(btnQueryRunBatch, &QToolButton::clicked, this,
          [this] { ExecuteQuery(TrdbmsQueryExecutionMode::qemBatch); });
  connect(btnScriptRun, &QToolButton::clicked, this, &TframeQueryEditor::ExecuteScript);
  connect(btnStopQuery, &QToolButton::clicked, this, &TframeQueryEditor::AbortQuery);
  connect(btnBestFit, &QToolButton::clicked, this,
          [this] { msg::post_window(Handle(), qemsg::WM_QUERYEDITOR_BESTFIT, 0, 0); });
  connect(btnToggleSpecialChars, &QToolButton::clicked, this, &TframeQueryEditor::btnToggleSpecialCharsClick);
  connect(btnIntelisense, &QToolButton::clicked, this, &TframeQueryEditor::RequestObjectNames);
  connect(grdResults, &QTabWidget::currentChanged, this, &TframeQueryEditor::grdResultsActiveTabChanged);
}

void TframeQueryEditor::SetupEditor() {
  QsciScintilla *e = edtEditor;
  e->setUtf8(true);
  e->setLexer(SQLHighlight);
  e->setAutoIndent(true);
  e->setTabWidth(3);
  e->setIndentationsUseTabs(false);
  e->setTabIndents(true);
  e->setBackspaceUnindents(true);
  e->setEdgeMode(QsciScintilla::EdgeLine);
  e->setEdgeColumn(132);
  e->setCaretLineVisible(true);
  e->setCaretLineBackgroundColor(QApplication::palette().color(QPalette::ToolTipBase));
  e->setMarginType(0, QsciScintilla::NumberMargin);
  e->setMarginWidth(0, QStringLiteral("00000"));
  e->setMarginLineNumbers(0, true);
  e->setMarginType(1, QsciScintilla::SymbolMargin);
  e->setMarginWidth(1, 13);
  e->setFolding(QsciScintilla::NoFoldStyle);
  e->setFrameShape(QFrame::NoFrame);
  e->setBraceMatching(QsciScintilla::NoBraceMatch);
  TEditorOptions::Install(e);
  e->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                   QsciScintillaBase::SCVS_RECTANGULARSELECTION | QsciScintillaBase::SCVS_USERACCESSIBLE);
  e->SendScintilla(QsciScintillaBase::SCI_SETWORDCHARS, 0UL,
                   "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#@");
  // Brackets: outlined in a pale colour with a grey character.
  for (int style : {QsciScintillaBase::STYLE_BRACELIGHT, QsciScintillaBase::STYLE_BRACEBAD}) {
    e->SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, style, QColor(226, 230, 214));
    e->SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, style, QColor(128, 128, 128));
  }
  connect(e, &QsciScintilla::modificationChanged, this, [this](bool m) { SetModifiedFlag(m ? 1 : 0); });
  connect(e, &QsciScintilla::cursorPositionChanged, this, [this](int line, int index) {
    TQueryEditorUtils::CheckBlockMatch(edtEditor);
    PostMain(qemsg::WM_MAIN_STATUSBAR, 0, index + 1);
    PostMain(qemsg::WM_MAIN_STATUSBAR, 1, line + 1);
  });
  connect(e, &QsciScintilla::selectionChanged, this, [this] {
    const long start = edtEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long end = edtEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    PostMain(qemsg::WM_MAIN_STATUSBAR, 2, std::max(0L, end - start));
  });
}

void TframeQueryEditor::SetupMenus() {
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
    connect(a, &QAction::triggered, this, std::move(action));
    return a;
  };
  add(pmEditor, "mniEditor_ClipboardCut", "Cut", QKeySequence::Cut, qiCut, [this] { edtEditor->cut(); });
  add(pmEditor, "mniEditor_ClipboardCopy", "Copy", QKeySequence::Copy, qiCopy, [this] { edtEditor->copy(); });
  add(pmEditor, "mniEditor_ClipboardPaste", "Paste", QKeySequence::Paste, qiPaste, [this] { edtEditor->paste(); });
  pmEditor->addSeparator();
  add(pmEditor, "mniEditor_Find", "Find", QKeySequence(Qt::CTRL | Qt::Key_F), qiFindReplace,
      [this] { ShowFindReplace(TrimControls(edtEditor->selectedText()), moFind); });
  add(pmEditor, "mniEditor_Replace", "Replace", QKeySequence(Qt::CTRL | Qt::Key_H), qiFindReplace,
      [this] { ShowFindReplace(TrimControls(edtEditor->selectedText()), moReplace); });
  pmEditor->addSeparator();
  add(pmEditor, "mniEditor_ExecuteAsQuery", "Execute as query", QKeySequence(Qt::Key_F5), qiRunQuery,
      [this] { ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery); });
  add(pmEditor, "mniEditor_ExecuteAsScript", "Execute as script", QKeySequence(Qt::Key_F8), qiRunScript,
      [this] { ExecuteScript(); });
  pmEditor->addSeparator();
  mniOpenNew_Window = add(pmEditor, "mniOpenNew_Window", "Open Floating Editor", QKeySequence(), -1,
                          [this] { OpenSelection(1); });
  mniOpenNew_LinkedWindow = add(pmEditor, "mniOpenNew_LinkedWindow", "Open Linked Floating Editor",
                                QKeySequence(Qt::CTRL | Qt::Key_W), -1, [this] { OpenSelection(2); });
  mniOpenNew_TAB = add(pmEditor, "mniOpenNew_TAB", "Open Tabbed Editor", QKeySequence(Qt::CTRL | Qt::Key_T), -1,
                       [this] { OpenSelection(0); });
  pmEditor->addSeparator();
  QMenu *exportMenu = pmEditor->addMenu(icon(qiExport), QStringLiteral("Export"));
  QMenu *toFile = exportMenu->addMenu(QStringLiteral("To file"));
  const struct {
    const char *name, *caption;
    int tag;
  } exports[] = {{"mniEditor_Export_ToFile_AsCSV", "As CSV", 111},
                 {"mniEditor_Export_ToFile_AsSQLInsert", "As SQL Insert", 112},
                 {"mniEditor_Export_ToFile_AsJSON", "As JSON", 113},
                 {"mniEditor_Export_ToFile_AsNamedBlob", "As named BLOB", 114}};
  for (const auto &x : exports) {
    QAction *a = add(toFile, x.name, x.caption, QKeySequence(), -1, [this, tag = x.tag] {
      mniEditor_Export_ToFile_Click(tag);
    });
    a->setData(x.tag);
  }

  pmResults = new QMenu(this);
  pmResults->setObjectName(QStringLiteral("pmResults"));
  auto addResult = [&](const char *name, const char *caption, void (TframeQueryEditor::*handler)()) {
    QAction *a = pmResults->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, handler);
  };
  addResult("mniToClipboard_AsCSV", "Copy values as CSV", &TframeQueryEditor::mniToClipboard_AsCSVClick);
  addResult("mniToClipboard_AsCSVwithFields", "Copy values as CSV ( with fields )",
            &TframeQueryEditor::mniToClipboard_AsCSVwithFieldsClick);
  addResult("mniToClipboard_AsWhereCondition", "Copy field and values as Where condition",
            &TframeQueryEditor::mniToClipboard_AsWhereConditionClick);
  pmResults->addSeparator();
  addResult("mniToEditor_AsSQLInsert", "Copy selected records as SQL Insert",
            &TframeQueryEditor::mniToEditor_AsSQLInsertClick);
  addResult("mniToEditor_AsSQLUpdateWhereFields", "Copy selected records as SQL Update where {fields}",
            &TframeQueryEditor::mniToEditor_AsSQLUpdateWhereFieldsClick);
  addResult("mniToEditor_AsSQLDeleteWhereFields", "Copy selected records as SQL Delete where {Fields}",
            &TframeQueryEditor::mniToEditor_AsSQLDeleteWhereFieldsClick);
  addResult("mniToEditor_AsSQLDeleteWhereFieldsSinglecondition",
            "Copy selected records as SQL Delete where {Fields} Single condition",
            &TframeQueryEditor::mniToEditor_AsSQLDeleteWhereFieldsSingleconditionClick);
  pmResults->addSeparator();
  addResult("mniViewselectedcellasBLOB", "View selected cell as BLOB",
            &TframeQueryEditor::mniViewselectedcellasBLOBClick);
  tsResult->SetContextMenu(pmResults);
}

// ------------------------------------------------------------------ links

void TframeQueryEditor::SetMainWindowHandle(msg::WindowHandle aHandle) { gMainWindow = aHandle; }
msg::WindowHandle TframeQueryEditor::MainWindowHandle() { return gMainWindow; }

TframeQueryEditor::TWorkerRequester TframeQueryEditor::SetWorkerRequester(TWorkerRequester aRequester) {
  return std::exchange(WorkerRequester(), std::move(aRequester));
}
TframeQueryEditor::TTransferSubmitter TframeQueryEditor::SetTransferSubmitter(TTransferSubmitter aSubmitter) {
  return std::exchange(TransferSubmitter(), std::move(aSubmitter));
}
TframeQueryEditor::TBlobViewerOpener TframeQueryEditor::SetBlobViewerOpener(TBlobViewerOpener aOpener) {
  return std::exchange(BlobViewerOpener(), std::move(aOpener));
}
TframeQueryEditor::TFileDialog TframeQueryEditor::SetFileDialog(TFileDialog aDialog) {
  return std::exchange(FileDialog(), std::move(aDialog));
}

void TframeQueryEditor::PostMain(std::uint32_t aMessage, std::uint64_t aWParam, std::int64_t aLParam,
                                 std::unique_ptr<msg::Payload> aObject) const {
  if (gMainWindow) msg::post_window(gMainWindow, aMessage, aWParam, aLParam, std::move(aObject));
}

bool TframeQueryEditor::InTab(int *aIndex) const {
  for (const QWidget *w = this; w; w = w->parentWidget()) {
    const QWidget *parent = w->parentWidget();
    if (!parent) break;
    if (qobject_cast<const QStackedWidget *>(parent)) {
      if (auto *tabs = qobject_cast<QTabWidget *>(parent->parentWidget())) {
        const int index = tabs->indexOf(const_cast<QWidget *>(w));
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
  fServer = std::make_unique<TrdbmsConnectionParams_Server>();
  fServer->Assign(aServer, true, false);
  fDatabase = std::make_unique<TrdbmsConnectionParams_Database>();
  fDatabase->Assign(aDatabase, true);
  UpdateStatusBar({{sbpServer, fServer->Name()}, {sbpDatabase, fDatabase->Name}, {sbpUser, fDatabase->Username}});
}

void TframeQueryEditor::SetupWorker() {
  // The requester is looked up when the worker is asked for, so that a replaced one
  // serves editors made before.
  fWorker = std::make_unique<TSQLWorkerClient>(NewSQLWorkerChannel([](msg::WindowHandle aWindow) {
    return WorkerRequester() ? WorkerRequester()(aWindow) : RequestSQLWorker(aWindow);
  }));
  TSQLWorkerClient &w = *fWorker;
  w.OnWorkerStarted = [this](msg::ThreadId) { OnWorkerStarted(); };
  w.OnState = [this](std::uint32_t aMessage, bool aBusy) { OnWorkerState(aMessage, aBusy); };
  w.OnConnected = [this](auto aAnswer) { OnConnection(std::move(aAnswer)); };
  w.OnQueryExecuted = [this](auto aAnswer) { OnQueryAnswer(std::move(aAnswer)); };
  w.OnScriptExecuted = [this](auto aAnswer) { OnScriptAnswer(std::move(aAnswer)); };
  w.OnObjectNames = [this](auto aAnswer) { OnIntelliSense(std::move(aAnswer)); };
  w.OnDatasetCode = [this](auto aAnswer) { OnDatasetCode(std::move(aAnswer)); };
  w.OnObjectCode = [this](auto aAnswer) { OnObjectCode(std::move(aAnswer)); };
  w.OnCompletion = [this](auto aAnswer) { OnAutoCompletion(std::move(aAnswer)); };
  w.OnOtherMessage = [this](msg::Message &m) {
    if (m.msg == qemsg::WM_QUERYEDITOR_BESTFIT) ApplyBestFitOnce();
  };
}

void TframeQueryEditor::RequestWorkerThread() {
  if (!fWorker->RequestWorker())
    AddErrorMessage(QStringLiteral("No SQL manager is running: this editor cannot reach a database"));
}

void TframeQueryEditor::OnWorkerStarted() { SendConnectRequest(); }

bool TframeQueryEditor::Sent(TSQLWorkerPost aPost) {
  switch (aPost) {
    case TSQLWorkerPost::Posted: return true;
    case TSQLWorkerPost::NoWorker:
      AddErrorMessage(QStringLiteral("The editor has no SQL worker yet; try again once it has connected"));
      return false;
    case TSQLWorkerPost::WorkerGone:
      AddErrorMessage(QStringLiteral("The editor's SQL worker has ended; the request was not sent"));
      return false;
  }
  return false;
}

void TframeQueryEditor::SendConnectRequest() {
  auto request = std::make_unique<TrdbmsSQLIPCConnection>();
  request->Server->Assign(*fServer, true, true);
  request->Database->Assign(*fDatabase, true);
  Sent(fWorker->Connect(std::move(request)));
}

void TframeQueryEditor::OnConnection(std::unique_ptr<TrdbmsSQLIPCConnection> aRequest) {
  fConnectionAbortToken.reset();
  if (!aRequest) return;
  if (aRequest->Success) {
    fConnectionAbortToken = aRequest->AbortToken;
    RequestObjectNames();
    LoadPendingContent();
  } else {
    AddMessageLine(aRequest->ErrorMessage, kRed, false, false);
  }
}

void TframeQueryEditor::RequestObjectNames() {
  Sent(fWorker->AskObjectNames(std::make_unique<TrdbmsSQLIPCIntelliSenseObjects>()));
}

void TframeQueryEditor::OnIntelliSense(std::unique_ptr<TrdbmsSQLIPCIntelliSenseObjects> aRequest) {
  if (!aRequest) return;
  SQLHighlight->TableNames.clear();
  SQLHighlight->FunctionNames.clear();
  aRequest->GetTableNames(SQLHighlight->TableNames);
  aRequest->GetViewNames(SQLHighlight->TableNames);
  aRequest->GetProcedureNames(SQLHighlight->FunctionNames);
  aRequest->GetFunctionNames(SQLHighlight->FunctionNames);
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
  request->SchemaName = fObjectSchemaName;
  request->ObjectName = fObjectName;
  request->ObjectScope = fObjectScopeKind;
  request->ObjectType = fObjectType;
  Sent(fWorker->AskObjectCode(std::move(request)));
}

void TframeQueryEditor::OnObjectCode(std::unique_ptr<TrdbmsSQLIPCObjectCode> aRequest) {
  if (!aRequest) return;
  SetEditorText(aRequest->ObjectCode.isEmpty() ? QString() : aRequest->ObjectCode.join(QChar('\n')) + QChar('\n'));
  if (!aRequest->Success && !aRequest->ErrorMessage.isEmpty()) AddErrorMessage(aRequest->ErrorMessage);
}

void TframeQueryEditor::OnWorkerState(std::uint32_t aMessage, bool aBusy) {
  QString text = QStringLiteral("Ready");
  if (aBusy) {
    switch (aMessage) {
      case sqlmsg::WM_SQLIPC_CONNECTION: text = QStringLiteral("Connecting ..."); break;
      case sqlmsg::WM_SQLIPC_QUERY_EXECUTION: text = QStringLiteral("Executing query ..."); break;
      case sqlmsg::WM_SQLIPC_SCRIPT_EXECUTION: text = QStringLiteral("Executing script ..."); break;
      case sqlmsg::WM_SQLIPC_INTELLISENSE_OBJECTS: text = QStringLiteral("Getting intellisense ..."); break;
      case sqlmsg::WM_SQLIPC_AUTOCOMPLETION: text = QStringLiteral("Getting autocompletion ..."); break;
      case sqlmsg::WM_SQLIPC_DATABASE_LIST: text = QStringLiteral("Getting database list ..."); break;
      case sqlmsg::WM_SQLIPC_DATABASE_SCHEMA_LIST: text = QStringLiteral("Getting schema list ..."); break;
      case sqlmsg::WM_SQLIPC_DATASET_CODEGEN: text = QStringLiteral("Generating code ..."); break;
      case sqlmsg::WM_SQLIPC_OBJECT_CODE: text = QStringLiteral("Generating object code ..."); break;
      case sqlmsg::WM_SQLIPC_BATCHMOVE: text = QStringLiteral("Executing batchmove ..."); break;
      default: break;
    }
  }
  UpdateStatusBar({{spbWorkerThread, text}});
}

// ------------------------------------------------------------------ running

QString TframeQueryEditor::GetTextToRun() const {
  const QString selected = TrimControls(edtEditor->selectedText());
  if (!selected.isEmpty()) return selected;
  return TrimControls(edtEditor->text());
}

QString TframeQueryEditor::FormatElapsedTime(std::uint64_t aMS) {
  return QString::asprintf("%.2llu:%.2llu:%.2llu.%.3llu", static_cast<unsigned long long>(aMS / 3600000),
                           static_cast<unsigned long long>((aMS / 60000) % 60),
                           static_cast<unsigned long long>((aMS / 1000) % 60),
                           static_cast<unsigned long long>(aMS % 1000));
}

QString TframeQueryEditor::FormatRecordCount(std::int64_t aCount) {
  if (aCount == -1) return QStringLiteral(" --- ");
  return QStringLiteral("%1").arg(QLocale().toString(static_cast<qlonglong>(aCount)), 12);
}

void TframeQueryEditor::UpdateRunButtons() {
  btnRunQuery->setEnabled(!fRunning);
  btnQueryRunBatch->setEnabled(!fRunning);
  btnScriptRun->setEnabled(!fRunning);
  btnStopQuery->setEnabled(fRunning);
}

void TframeQueryEditor::ExecuteQuery(TrdbmsQueryExecutionMode aMode) {
  if (fRunning) return;
  const QString text = GetTextToRun();
  if (text.isEmpty()) return;
  if (!fWorker->Worker()) {  // refused before anything of the last run is touched
    AddErrorMessage(QStringLiteral("The editor has no SQL worker yet; try again once it has connected"));
    return;
  }
  fElapsedTag = 0;
  tmElapsedTime->start();
  SendQueryRequest(aMode, text);
  if (fRunning) ShowRunning(0);
}

void TframeQueryEditor::SendQueryRequest(TrdbmsQueryExecutionMode aMode, const QString &aSQL) {
  fRunning = true;
  UpdateRunButtons();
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
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
  request->Script = text.split(QChar('\n'));
  if (!Sent(fWorker->ExecuteScript(std::move(request)))) {
    fRunning = false;
    tmElapsedTime->stop();
    UpdateRunButtons();
  }
}

void TframeQueryEditor::ShowRunning(std::uint64_t aElapsedMS) {
  SetTabStatus(TQueryEditorTabStatus::Running);
  UpdateStatusBar({{sbpElapsedTime, FormatElapsedTime(aElapsedMS)}});
}

void TframeQueryEditor::ElapsedTimerTick() {
  ++fElapsedTag;
  ShowRunning(fElapsedTag * 1000);
}

void TframeQueryEditor::OnQueryAnswer(std::unique_ptr<TrdbmsSQLIPCQueryExecution> aRequest) {
  fRunning = false;
  tmElapsedTime->stop();
  if (aRequest) ShowQueryAnswer(*aRequest);
  UpdateRunButtons();
}

void TframeQueryEditor::ShowQueryAnswer(TrdbmsSQLIPCQueryExecution &aRequest) {
  ClearMessages();
  UpdateRunButtons();
  UpdateStatusBar({{sbpElapsedTime, FormatElapsedTime(aRequest.ElapsedTime)}});
  if (aRequest.Success) {
    ShowQueryResults(aRequest);
  } else {
    AddErrorMessage(aRequest.ErrorMessage);
    SetTabStatus(TQueryEditorTabStatus::Failed);
  }
}

void TframeQueryEditor::OnScriptAnswer(std::unique_ptr<TrdbmsSQLIPCScriptExecution> aRequest) {
  fRunning = false;
  tmElapsedTime->stop();
  if (aRequest) ShowScriptAnswer(*aRequest);
  UpdateRunButtons();
}

void TframeQueryEditor::ShowScriptAnswer(TrdbmsSQLIPCScriptExecution &aRequest) {
  ClearMessages();
  UpdateRunButtons();
  SetTabStatus(aRequest.Success ? TQueryEditorTabStatus::Done : TQueryEditorTabStatus::Failed);
  UpdateStatusBar({{sbpElapsedTime, FormatElapsedTime(aRequest.ElapsedTime)}});
  if (!aRequest.Success && aRequest.Info.empty() && !aRequest.ErrorMessage.isEmpty())
    AddErrorMessage(aRequest.ErrorMessage);
  for (const auto &info : aRequest.Info) {
    if (!info) continue;
    AddMessage(info->Success, info->Msg);
    AddInfoMessage(QString());
  }
}

void TframeQueryEditor::AbortQuery() {
  if (!fConnectionAbortToken) {
    AddErrorMessage(QStringLiteral("Cannot send abort command: Unassigned connection"));
    return;
  }
  // A NexusDB session has no way to stop a running statement.
  if (fDatabase->EngineType == TrdbmsEngineType::etNexusDB) return;
  QString step = QStringLiteral("Confirming connection");
  try {
    step = QStringLiteral("Calling abort job");
    if (!fConnectionAbortToken->abort()) throw std::runtime_error("the connection is closed");
    AddInfoMessage(QStringLiteral("Attempting to abort. Please wait..."));
  } catch (const std::exception &e) {
    AddErrorMessage(QStringLiteral("Cannot send abort command - %1 : %2 ").arg(step, QString::fromUtf8(e.what())));
  }
}

void TframeQueryEditor::UpdateStatusBar(const std::vector<std::pair<TQueryEditorStatusBarPanel, QString>> &aParts) {
  for (const auto &[part, value] : aParts) {
    switch (part) {
      case sbpStatus:
        SetTabStatus(value == QLatin1String("2")   ? TQueryEditorTabStatus::Running
                     : value == QLatin1String("3") ? TQueryEditorTabStatus::Failed
                                                   : TQueryEditorTabStatus::Done);
        break;
      case sbpModified:
        fModifiedMark = value == QLatin1String("1");
        fPanels[0]->setPixmap(fModifiedMark && dmImages ? dmImages->imgStatusBar.Pixmap(siModified) : QPixmap());
        if (!fModifiedMark) fPanels[0]->clear();
        break;
      case sbpElapsedTime: fPanels[1]->setText(value); break;
      case sbpRecordCount: fPanels[2]->setText(value); break;
      case sbpServer: fPanels[3]->setText(value); break;
      case sbpDatabase: fPanels[4]->setText(value); break;
      case sbpUser:
        if (!fPanels[4]->text().isEmpty())
          fPanels[4]->setText(fPanels[4]->text() + QStringLiteral(" (") + value + QChar(')'));
        break;
      case spbWorkerThread: fPanels[5]->setText(value); break;
    }
  }
}

void TframeQueryEditor::SetTabStatus(TQueryEditorTabStatus aStatus) {
  fTabStatus = aStatus;
  // A floating editor has no tab of its own: its state shows in its window only.
  int index = -1;
  if (InTab(&index)) PostMain(qemsg::WM_MAIN_TAB_IMAGE, std::uint64_t(index), std::int64_t(aStatus));
}

QString TframeQueryEditor::StatusPanelText(int aPanel) const {
  return aPanel >= 0 && aPanel < 7 ? fPanels[aPanel]->text() : QString();
}

// ------------------------------------------------------------------ results

void TframeQueryEditor::RemoveResults() { tsResult->Clear(); }
int TframeQueryEditor::ResultCount() const { return tsResult->Count(); }
QTableView *TframeQueryEditor::ResultView(int aIndex) const { return tsResult->View(aIndex); }
TgrdResultViewData *TframeQueryEditor::ResultViewData(int aIndex) const { return tsResult->ViewData(aIndex); }
void TframeQueryEditor::ApplyBestFitOnce() { tsResult->ApplyBestFitOnce(); }

void TframeQueryEditor::ShowQueryResults(TrdbmsSQLIPCQueryExecution &aRequest) {
  pgQueryEditor->setTabVisible(0, false);
  const TResultsPane::TShown shown = tsResult->Show(aRequest);
  if (!shown.Completed) {
    // The run has ended: the tab must not go on showing a running request.
    SetTabStatus(TQueryEditorTabStatus::Failed);
    if (ResultCount() > 0) pgQueryEditor->setTabVisible(0, true);
    return;
  }
  SetTabStatus(shown.Failed ? TQueryEditorTabStatus::Failed : TQueryEditorTabStatus::Done);
  UpdateStatusBar({{sbpElapsedTime, shown.HasResults ? FormatElapsedTime(shown.ElapsedTime) : QStringLiteral("0")},
                   {sbpRecordCount, shown.HasResults ? FormatRecordCount(shown.RecordCount) : QStringLiteral("0")}});
  if (shown.Views > 0) {
    pgQueryEditor->setTabVisible(0, true);
    pgQueryEditor->setCurrentIndex(0);
  }
}

void TframeQueryEditor::grdResultsActiveTabChanged(int aIndex) {
  if (TgrdResultViewData *data = ResultViewData(aIndex))
    UpdateStatusBar({{sbpElapsedTime, FormatElapsedTime(data->ElapsedTime)},
                     {sbpRecordCount, FormatRecordCount(data->RecordCount)}});
  else
    UpdateStatusBar({{sbpElapsedTime, QStringLiteral("0")}, {sbpRecordCount, QStringLiteral(" 0")}});
  msg::post_window(Handle(), qemsg::WM_QUERYEDITOR_BESTFIT, 0, 0);
}

// ------------------------------------------------------------------ messages pane

void TframeQueryEditor::ClearMessages() { mmMessages->ClearMessages(); }
void TframeQueryEditor::AddMessageLine(const QString &aText, const QColor &aColor, bool aBold, bool aItalic) {
  mmMessages->AddMessageLine(aText, aColor, aBold, aItalic);
}
void TframeQueryEditor::AddInfoMessage(const QString &aText) { mmMessages->AddInfoMessage(aText); }
void TframeQueryEditor::AddErrorMessage(const QString &aText) { mmMessages->AddErrorMessage(aText); }
void TframeQueryEditor::AddMessage(bool aIsInfo, const QString &aText) { mmMessages->AddMessage(aIsInfo, aText); }
QString TframeQueryEditor::MessagesText() const { return mmMessages->toPlainText(); }

// ------------------------------------------------------------------ result-row commands

bool TframeQueryEditor::SelectedCells(std::vector<std::int64_t> &aRows, std::vector<int> &aColumns) const {
  return tsResult->SelectedCells(aRows, aColumns);
}

std::unique_ptr<dbc::Dataset> TframeQueryEditor::CopySelectedRowsToDataset() const {
  return tsResult->CopySelectedRowsToDataset();
}

void TframeQueryEditor::CopyToClipboard(const QString &aText) {
  if (aText.isEmpty()) return;
  QGuiApplication::clipboard()->setText(aText);
  PostMain(qemsg::WM_MAIN_STATUSBAR, 3, 1);
}

void TframeQueryEditor::mniToClipboard_AsCSVClick() { CopyToClipboard(tsResult->SelectionAsCSV(false)); }
void TframeQueryEditor::mniToClipboard_AsCSVwithFieldsClick() { CopyToClipboard(tsResult->SelectionAsCSV(true)); }
void TframeQueryEditor::mniToClipboard_AsWhereConditionClick() {
  CopyToClipboard(tsResult->SelectionAsWhereCondition());
}

void TframeQueryEditor::RequestDatasetCode(TrdbmsSQLIPCDatasetCodeGenType aGenType,
                                           TrdbmsSQLIPCDatasetCodeGenSubType aSubType, const QString &aTableName,
                                           const QStringList *aColumns) {
  Sent(fWorker->GenerateDatasetCode(tsResult->DatasetCodeRequest(aGenType, aSubType, aTableName, aColumns)));
}

void TframeQueryEditor::OnDatasetCode(std::unique_ptr<TrdbmsSQLIPCDatasetCodeGen> aRequest) {
  if (!aRequest) return;
  // A failed generation says why and leaves whatever the clipboard held.
  if (!aRequest->Success) {
    AddErrorMessage(aRequest->ErrorMessage.isEmpty() ? QStringLiteral("Unknown error") : aRequest->ErrorMessage);
    return;
  }
  QGuiApplication::clipboard()->setText(aRequest->Output);
  PostMain(qemsg::WM_MAIN_STATUSBAR, 3, 1);
}

void TframeQueryEditor::AskDatasetCode(TrdbmsSQLIPCDatasetCodeGenType aGenType,
                                       TrdbmsSQLIPCDatasetCodeGenSubType aSubType, const QString &aCaption,
                                       const QString &aNameLabel, const QString &aColumnsLabel) {
  if (auto request = tsResult->AskDatasetCode(aGenType, aSubType, aCaption, aNameLabel, aColumnsLabel))
    Sent(fWorker->GenerateDatasetCode(std::move(request)));
}

void TframeQueryEditor::mniToEditor_AsSQLInsertClick() {
  AskDatasetCode(TrdbmsSQLIPCDatasetCodeGenType::gtSQLInsert, TrdbmsSQLIPCDatasetCodeGenSubType::stIgnore,
                 QStringLiteral("Generate SQL Insert"), QStringLiteral("Insert into table:"), QString());
}
void TframeQueryEditor::mniToEditor_AsSQLUpdateWhereFieldsClick() {
  AskDatasetCode(TrdbmsSQLIPCDatasetCodeGenType::gtSQLUpdate, TrdbmsSQLIPCDatasetCodeGenSubType::stSingleCondition,
                 QStringLiteral("Generate SQL Update"), QStringLiteral("Update tablename:"),
                 QStringLiteral("Key fields"));
}
void TframeQueryEditor::mniToEditor_AsSQLDeleteWhereFieldsClick() {
  AskDatasetCode(TrdbmsSQLIPCDatasetCodeGenType::gtSQLDelete, TrdbmsSQLIPCDatasetCodeGenSubType::stIgnore,
                 QStringLiteral("Generate SQL Delete"), QStringLiteral("Delete from table:"),
                 QStringLiteral("Where fields"));
}
void TframeQueryEditor::mniToEditor_AsSQLDeleteWhereFieldsSingleconditionClick() {
  AskDatasetCode(TrdbmsSQLIPCDatasetCodeGenType::gtSQLDelete, TrdbmsSQLIPCDatasetCodeGenSubType::stSingleCondition,
                 QStringLiteral("Generate SQL Delete single condition"), QStringLiteral("Delete from table:"),
                 QStringLiteral("Where fields"));
}

void TframeQueryEditor::mniViewselectedcellasBLOBClick() {
  QPoint at;
  QVariant value;
  if (tsResult->CurrentCell(at, value) && BlobViewerOpener()) BlobViewerOpener()(at, value);
}

// ------------------------------------------------------------------ find and replace

void TframeQueryEditor::ShowFindReplace(const QString &aWord, int aMode) {
  fFindReplace->SetSearchMode(TFindReplaceMode(aMode), false);
  if (!aWord.isEmpty()) {
    fFindReplace->Params().CurrentWord = aWord;
    fFindReplace->UpdateWord();
  }
  if (!fFindReplace->isVisible()) fFindReplace->ShowPanel();
  fFindReplace->FocusFindEditor();
}

void TframeQueryEditor::RepositionFindReplaceForm() {
  if (fFindReplace->isVisible()) fFindReplace->SetBoundary();
}
void TframeQueryEditor::ShowFindReplaceForm() { fFindReplace->ForceShow(); }
void TframeQueryEditor::HideFindReplaceForm() { fFindReplace->ForceHide(); }

// ------------------------------------------------------------------ keys

bool TframeQueryEditor::HandleEditorKey(int aKey, Qt::KeyboardModifiers aModifiers) {
  const Qt::KeyboardModifiers mods = aModifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  const bool none = mods == Qt::NoModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  const bool shift = mods == Qt::ShiftModifier;
  // Any key cancels a pending period completion: it is only for a pause after ".".
  ftimerAutoCompleteProposal->stop();
  if (aKey == Qt::Key_Space && ctrl) {
    RequestAutoCompletion();  // the key is eaten, so no blank is typed
    return true;
  }
  if (aKey == Qt::Key_Period && none) ftimerAutoCompleteProposal->start();  // and "." is typed
  if (aKey == Qt::Key_F && ctrl) {
    ShowFindReplace(TrimControls(edtEditor->selectedText()), moFind);
    return true;
  }
  if (aKey == Qt::Key_H && ctrl) {
    ShowFindReplace(TrimControls(edtEditor->selectedText()), moReplace);
    return true;
  }
  if (aKey == Qt::Key_F3 && none) {
    fFindReplace->Execute(moFind, rdForward);
    return true;
  }
  if (aKey == Qt::Key_F3 && shift) {
    fFindReplace->Execute(moFind, rdBackward);
    return true;
  }
  if (aKey == Qt::Key_F5 && none) {
    ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
    return true;
  }
  if (aKey == Qt::Key_F6 && none) {
    ExecuteQuery(TrdbmsQueryExecutionMode::qemBatch);
    return true;
  }
  if (aKey == Qt::Key_F8 && none) {
    ExecuteScript();
    return true;
  }
  return false;
}

// ------------------------------------------------------------------ files

void TframeQueryEditor::SetFullEditorFileName(const QString &aValue) {
  if (aValue.isEmpty()) {
    fFullEditorFileName.clear();
    fEditorFilePath.clear();
    fEditorFileName = QStringLiteral("SQLQuery%1.sql").arg(fDefaultFileNumber);
    return;
  }
  if (aValue.compare(fFullEditorFileName, Qt::CaseInsensitive) == 0) return;
  fFullEditorFileName = aValue;
  const QFileInfo info(aValue);
  fEditorFilePath = info.absolutePath() + QDir::separator();
  fEditorFileName = info.fileName();
}

void TframeQueryEditor::SetEditorText(const QString &aText) {
  edtEditor->setText(aText);
}

bool TframeQueryEditor::LoadFile(const QString &aFilename) {
  if (aFilename.isEmpty() || !QFileInfo(aFilename).isFile()) {
    NewFile();
    return false;
  }
  QFile file(aFilename);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowError(QStringLiteral("Cannot open file \"%1\". %2").arg(aFilename, file.errorString()));
    return false;
  }
  TQueryFileEncoding encoding = TQueryFileEncoding::Utf8;
  const QString text = DecodeQueryFile(file.readAll(), encoding);
  if (file.error() != QFileDevice::NoError) {
    ShowError(QStringLiteral("Cannot read file \"%1\". %2").arg(aFilename, file.errorString()));
    return false;
  }
  SetEditorText(text);
  fFileEncoding = encoding;
  if (text.contains(QStringLiteral("\r\n")))
    edtEditor->setEolMode(QsciScintilla::EolWindows);
  else
    edtEditor->setEolMode(QsciScintilla::EolUnix);
  SetFullEditorFileName(aFilename);
  SetModifiedFlag(0);
  return true;
}

void TframeQueryEditor::NewFile() {
  SetEditorText(QString());
  fFileEncoding = TQueryFileEncoding::Utf8;
  SetFullEditorFileName(QString());
  SetModifiedFlag(0);
}

bool TframeQueryEditor::SaveFile(const QString &aFilename) {
  QSaveFile file(aFilename);
  if (!file.open(QIODevice::WriteOnly) || file.write(EncodeQueryFile(edtEditor->text(), fFileEncoding)) < 0 ||
      !file.commit()) {
    ShowError(QStringLiteral("Cannot save file \"%1\". %2").arg(aFilename, file.errorString()));
    return false;
  }
  fFullEditorFileName.clear();  // the name is set even when only its case differs
  SetFullEditorFileName(aFilename);
  SetModifiedFlag(0);
  return true;
}

void TframeQueryEditor::btnQueryLoadClick() {
  QString name;
  if (FileDialog())
    name = FileDialog()(this, false);
  else
    name = QFileDialog::getOpenFileName(this, QString(), EditorFilePath(),
                                        QStringLiteral("SQL Files (*.sql *.SQL);;Text files (*.txt);;Any file (*)"));
  if (!name.isEmpty()) LoadFile(name);
}

void TframeQueryEditor::btnQuerySaveClick() {
  QString name;
  if (FileDialog())
    name = FileDialog()(this, true);
  else
    name = QFileDialog::getSaveFileName(this, QString(), FullEditorFileName().isEmpty() ? EditorFileName()
                                                                                        : FullEditorFileName(),
                                        QStringLiteral("SQL Files (*.sql)"));
  if (!name.isEmpty()) SaveFile(name);
}

void TframeQueryEditor::SetModifiedFlag(int aValue) {
  UpdateStatusBar({{sbpModified, QString::number(aValue)}});
  // Scintilla reports every save point, also one that changes nothing.
  if (aValue == 0 && edtEditor->isModified()) edtEditor->setModified(false);
}

void TframeQueryEditor::LoadObjectCode(const QString &aObjectSchemaName, const QString &aObjectName,
                                       TRDBMSScopeKind aObjectScopeKind, TSQLObjectType aObjectType) {
  fContentToLoad = ecNodeObject;
  fObjectSchemaName = aObjectSchemaName;
  fObjectName = aObjectName;
  fObjectScopeKind = aObjectScopeKind;
  fObjectType = aObjectType;
}

void TframeQueryEditor::InsertGeneratedSQLAtCursorPos(const QString &aGeneratedSQL) {
  if (edtEditor->hasSelectedText())
    edtEditor->replaceSelectedText(aGeneratedSQL);
  else
    edtEditor->insert(aGeneratedSQL);
}

void TframeQueryEditor::InsertGeneratedSQLAtCursorPos(const QStringList &aGeneratedSQL) {
  const QString eol = edtEditor->eolMode() == QsciScintilla::EolWindows ? QStringLiteral("\r\n")
                                                                       : QStringLiteral("\n");
  InsertGeneratedSQLAtCursorPos(aGeneratedSQL.join(eol) + eol);
}

QString TframeQueryEditor::DroppedFilesText(const QStringList &aFileNames) {
  QStringList names = aFileNames;
  std::sort(names.begin(), names.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  QStringList lines;
  for (const QString &name : names) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error(QStringLiteral("Cannot read file \"%1\". %2").arg(name, file.errorString()).toStdString());
    TQueryFileEncoding encoding;
    const QStringList fileLines = TextLines(DecodeQueryFile(file.readAll(), encoding));
    lines << QStringLiteral("/* -- %1 -- */").arg(QFileInfo(name).fileName(), 68);
    lines << fileLines;
    lines << QString();
  }
  return lines.join(QChar('\n')) + (lines.isEmpty() ? QString() : QStringLiteral("\n"));
}

void TframeQueryEditor::edtEditorDropFiles(const QStringList &aFileNames) {
  try {
    const QString text = DroppedFilesText(aFileNames);
    QStringList lines = TextLines(text);
    InsertGeneratedSQLAtCursorPos(lines);
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TframeQueryEditor::UpdateSQLEplorerStatusBar() {
  int line = 0, index = 0;
  edtEditor->getCursorPosition(&line, &index);
  PostMain(qemsg::WM_MAIN_STATUSBAR, 0, index + 1);
  PostMain(qemsg::WM_MAIN_STATUSBAR, 1, line + 1);
  const long start = edtEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long end = edtEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
  PostMain(qemsg::WM_MAIN_STATUSBAR, 2, std::max(0L, end - start));
}

void TframeQueryEditor::pmEditorPopup() { UpdateOpenMenuItems(); }

void TframeQueryEditor::UpdateOpenMenuItems() {
  const bool inTab = InTab();
  mniOpenNew_Window->setVisible(inTab);
  mniOpenNew_LinkedWindow->setVisible(inTab);
  mniOpenNew_TAB->setVisible(inTab);
}

void TframeQueryEditor::OpenSelection(int aKind) {
  auto request = std::make_unique<TQueryEditorRequest>();
  request->ContentType = TQueryEditorRequestContentType::ctScript;
  request->Content = edtEditor->selectedText();
  request->ObjectSchemaName = fObjectSchemaName;
  request->ObjectName = fObjectName;
  request->ObjectScopeKind = fObjectScopeKind;
  request->ObjectType = fObjectType;
  request->Server->Assign(*fServer, true, false);
  request->Database->Assign(*fDatabase, true);
  std::int64_t lParam = 0;
  if (aKind != 0) {
    request->LinkedTo = aKind == 2 ? LinkData : QString();
    request->FloatingLeft = request->FloatingTop = request->FloatingWidth = request->FloatingHeight = -1;
    lParam = 1;
  }
  PostMain(qemsg::WM_MAIN_NEW_QUERY_EDITOR, 0, lParam, std::move(request));
}

void TframeQueryEditor::mniEditor_Export_ToFile_Click(int aTag) {
  QString fileName, tableName;
  const TSQLTaskDataTransporterDataDefinition *definition = nullptr;
  const QString caption = QStringLiteral("Export to file");
  switch (aTag) {
    case 111:
      if (!SQLTasksDialogs.Ask(caption, QStringLiteral("CSV filename"), true, fileName, definition)) return;
      ExportToFile(TSQLTaskDataTransporterFormat::tfFileCSV, fileName, definition, QString());
      break;
    case 112:
      if (!SQLTasksDialogs.Ask(caption, QStringLiteral("Insert into tablename"), QStringLiteral("Filename"),
                               QStringLiteral("Data definition"), true, tableName, fileName, definition))
        return;
      ExportToFile(TSQLTaskDataTransporterFormat::tfSQLInsert, fileName, definition, tableName);
      break;
    case 113:
      if (!SQLTasksDialogs.Ask(caption, QStringLiteral("JSON filename"), true, fileName, definition)) return;
      ExportToFile(TSQLTaskDataTransporterFormat::tfFileJSON, fileName, definition, QString());
      break;
    case 114:
      ExportToFile(TSQLTaskDataTransporterFormat::tfFileNamedBlob, QString(), nullptr, QString());
      break;
    default:
      break;
  }
}

void TframeQueryEditor::ExportToFile(TSQLTaskDataTransporterFormat aFormat, const QString &aFileName,
                                     const TSQLTaskDataTransporterDataDefinition *aDataDefinition,
                                     const QString &aTableName) {
  auto request = std::make_unique<TSQLTaskDataTransporterRequest>();
  request->RequestHandler = Handle();
  request->Source = std::make_unique<TSQLTaskDataTransporterParameters>();
  request->Source->TransporterType = TSQLTaskDataTransporterType::ttRawSQL;
  request->Source->Server->Assign(*fServer, true, true);
  request->Source->Database->Assign(*fDatabase, true);
  request->Source->SQL = GetTextToRun();
  request->Target = std::make_unique<TSQLTaskDataTransporterParameters>();
  request->Target->TransporterType = TSQLTaskDataTransporterType::ttFile;
  request->Target->Format = aFormat;
  request->Target->Filename = aFileName;
  request->Target->DataDefinition = aDataDefinition;
  request->Target->Tablename = aTableName;
  // The transfer side owns the request from here; without one it is simply freed.
  if (TransferSubmitter()) TransferSubmitter()(std::move(request));
}

void TframeQueryEditor::btnToggleSpecialCharsClick() {
  const bool show = btnToggleSpecialChars->isChecked();
  edtEditor->setWhitespaceVisibility(show ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
  edtEditor->setEolVisibility(show);
}

// ------------------------------------------------------------------ desktop

void TframeQueryEditor::GetDesktopInfo(TQueryEditorDesktopData &aDesktopData) const {
  aDesktopData.Server = std::make_unique<TrdbmsConnectionParams_Server>();
  aDesktopData.Server->Assign(*fServer, true, false);
  aDesktopData.Database = std::make_unique<TrdbmsConnectionParams_Database>();
  aDesktopData.Database->Assign(*fDatabase, true);
  aDesktopData.UserFileName = fFullEditorFileName;
  aDesktopData.LinkedTo = LinkData;
  aDesktopData.Floating = !InTab() && window() != this;
  if (aDesktopData.Floating) {
    const QRect r = window()->geometry();
    aDesktopData.Left = r.left();
    aDesktopData.Top = r.top();
    aDesktopData.Width = r.width();
    aDesktopData.Height = r.height();
  } else {
    aDesktopData.Left = aDesktopData.Top = aDesktopData.Width = aDesktopData.Height = -1;
  }
  aDesktopData.Modified = edtEditor->isModified();
  aDesktopData.Data = edtEditor->text().toUtf8();
}

void TframeQueryEditor::RestoreDesktopFromStream(const QByteArray &aDataStream, bool isModified,
                                                 const QString &aUserFileName) {
  SetEditorText(QString::fromUtf8(aDataStream));
  fFullEditorFileName.clear();
  SetFullEditorFileName(aUserFileName);
  edtEditor->setModified(isModified);
  SetModifiedFlag(isModified ? 1 : 0);
}
