#pragma once
// The query editor: an SQL text area with its own SQL worker, that runs its text as a
// query, a batch or a script, cancels, and shows every result set in a grid of its
// own beside the messages pane. All database work goes to the worker through the
// editor's worker client. Its typed answers land in the On... handlers here, except
// the answers that are the results pane's own (a query run's results, SQL made from
// result rows), which go to the pane; the editor then hears how the run came out.
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QResizeEvent>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include "connection/rdbms.connection.classes.h"
#include "dbclient/dbc.dataset.h"
#include "editor/query.file.h"
#include "messaging/msg.h"
#include "metadata/SQL.Types.h"
#include "metadata/rdbms.schema.h"
#include "records/classes.FrameRequest.h"
#include "requests/SQL.Tasks.DataTransporter.classes.h"
#include "results/results.messages.h"
#include "results/results.pane.h"
#include "worker/rdbms.SQL.IPC.Classes.h"
#include "worker/sql.worker.client.h"

class QLabel;
class QMenu;
class QAction;
class QStatusBar;
class QSplitter;
class QTabWidget;
class QTableView;
class QTextEdit;
class QTimer;
class QToolButton;
class TfrmFindReplace;
class TframeQueryEditor;
class TQueryEditorCompletion;

enum TQueryEditorStatusBarPanel : std::uint8_t {
  sbpStatus, sbpModified, sbpElapsedTime, sbpRecordCount, sbpServer, sbpDatabase, sbpUser, spbWorkerThread
};
enum TQueryEditorContent : std::uint8_t { ecFilename, ecNodeObject };
// The state a run leaves on the editor's tab; the number is the image the tab shows
// (sbpStatus "1", "2", "3").
enum class TQueryEditorTabStatus : std::uint8_t { None = 0, Done = 1, Running = 2, Failed = 3 };

// The SQL colouring with the worker's table and function names.
class TSQLHighlighter : public QsciLexerSQL {
  Q_OBJECT
 public:
  explicit TSQLHighlighter(QObject *aParent = nullptr);
  const char *keywords(int aSet) const override;
  QStringList TableNames;
  QStringList FunctionNames;
  // Sends the name lists to the editor and colours its text again.
  void ApplyNames(QsciScintilla *aEditor);

 private:
  mutable QByteArray fTables, fFunctions;
};

// The text area: hands dropped files, the context menu and keys to its frame.
class TQueryTextEditor : public QsciScintilla {
  Q_OBJECT
 public:
  explicit TQueryTextEditor(TframeQueryEditor *aFrame);

 protected:
  void contextMenuEvent(QContextMenuEvent *aEvent) override;
  void dragEnterEvent(QDragEnterEvent *aEvent) override;
  void dragMoveEvent(QDragMoveEvent *aEvent) override;
  void dropEvent(QDropEvent *aEvent) override;
  void keyPressEvent(QKeyEvent *aEvent) override;
  void resizeEvent(QResizeEvent *aEvent) override;

 private:
  TframeQueryEditor *fFrame;
};

// What the user desktop keeps of one editor.
struct TQueryEditorDesktopData {
  std::unique_ptr<TrdbmsConnectionParams_Server> Server;
  std::unique_ptr<TrdbmsConnectionParams_Database> Database;
  QString UserFileName;
  QString LinkedTo;
  bool Floating = false;
  int Left = -1, Top = -1, Width = -1, Height = -1;
  bool Modified = false;
  QByteArray Data;  // the text, UTF-8
};


class TframeQueryEditor : public QWidget {
  Q_OBJECT
 public:
  // aChannel: where the editor's SQL worker comes from; the program's SQL manager
  // unless given.
  explicit TframeQueryEditor(QWidget *aParent = nullptr, std::unique_ptr<ISQLWorkerChannel> aChannel = nullptr);
  ~TframeQueryEditor() override;

  msg::WindowHandle Handle() const { return fWorker ? fWorker->Handle() : 0; }

  // --- worker link
  void BindData(const TrdbmsConnectionParams_Server &aServer, const TrdbmsConnectionParams_Database &aDatabase);
  void RequestWorkerThread();
  void SendConnectRequest();
  void RequestObjectNames();
  void LoadPendingContent();
  void RequestObjectCode();
  msg::ThreadId SQLWorkerID() const { return fWorker ? fWorker->Worker() : 0; }
  bool Connected() const { return fWorker && fWorker->Connected(); }

  // --- running
  void ExecuteQuery(TrdbmsQueryExecutionMode aMode);
  void ExecuteScript();
  QString GetTextToRun() const;
  void AbortQuery();
  void UpdateRunButtons();
  bool Running() const { return fRunning; }
  static QString FormatElapsedTime(std::uint64_t aMS);
  static QString FormatRecordCount(std::int64_t aCount);
  void UpdateStatusBar(const std::vector<std::pair<TQueryEditorStatusBarPanel, QString>> &aParts);
  QString StatusPanelText(int aPanel) const;
  // Shows the run's state on the editor's tab (TabStatusChanged).
  void SetTabStatus(TQueryEditorTabStatus aStatus);
  // The last state sent to the tab; None before the first run.
  TQueryEditorTabStatus TabStatus() const { return fTabStatus; }
  bool ModifiedMarkShown() const { return fModifiedMark; }

  // --- results and messages (the grids and their row commands are the pane's,
  // tsResult, which shows a run's answer; the messages are mmMessages)
  void AddErrorMessage(const QString &aText);
  void AddInfoMessage(const QString &aText);
  void AddMessage(bool aIsInfo, const QString &aText);
  void AddMessageLine(const QString &aText, const QColor &aColor, bool aBold, bool aItalic);

  // --- completion
  // Asks the worker which tables or columns fit at the caret; the answer opens the
  // pop-up, unless the user has moved on by then.
  void RequestAutoCompletion();
  // Puts the chosen name in place of the word the request was made for.
  void InsertCompletion(QObject *aSender, const QString &aSelection, int aStart, int aLength);
  // Started by a period; a request goes out when no key follows within 200 ms.
  QTimer *ftimerAutoCompleteProposal = nullptr;

  // --- find and replace
  void ShowFindReplace(const QString &aWord, int aMode);
  void RepositionFindReplaceForm();
  void ShowFindReplaceForm();
  void HideFindReplaceForm();
  TfrmFindReplace *FindReplace() const { return fFindReplace; }

  // --- text, files, menus, desktop
  const QString &FullEditorFileName() const { return fFullEditorFileName; }
  void SetFullEditorFileName(const QString &aValue);
  const QString &EditorFileName() const { return fEditorFileName; }
  const QString &EditorFilePath() const { return fEditorFilePath; }
  // The number in the name "SQLQuery<n>.sql" of a text without a file; whoever makes
  // editors gives each its own, so that no two open editors share a name.
  int DefaultFileNumber() const { return fDefaultFileNumber; }
  void SetDefaultFileNumber(int aNumber) {
    fDefaultFileNumber = aNumber;
    if (fFullEditorFileName.isEmpty()) SetFullEditorFileName(QString());
  }
  bool LoadFile(const QString &aFilename);
  void NewFile();
  // True when the text has no unsaved changes, or the user agrees to lose them
  // ("<aAction> anyway?"; No is the default).
  bool ConfirmDiscard(const QString &aAction);
  bool SaveFile(const QString &aFilename);
  TQueryFileEncoding FileEncoding() const { return fFileEncoding; }
  // The whole text, NUL characters included.
  QString EditorText() const;
  void LoadObjectCode(const QString &aObjectSchemaName, const QString &aObjectName,
                      TRDBMSScopeKind aObjectScopeKind, TSQLObjectType aObjectType);
  void InsertGeneratedSQLAtCursorPos(const QString &aGeneratedSQL);
  void InsertGeneratedSQLAtCursorPos(const QStringList &aGeneratedSQL);
  // Tells the main window's status bar the caret's column and line and how many
  // characters are selected.
  void UpdateSQLEplorerStatusBar();
  void GetDesktopInfo(TQueryEditorDesktopData &aDesktopData) const;
  void RestoreDesktopFromStream(const QByteArray &aDataStream, bool isModified, const QString &aUserFileName);
  void SetModifiedFlag(int aValue);
  // The text that dropped files insert (sorted, each under its banner).
  static QString DroppedFilesText(const QStringList &aFileNames);
  void edtEditorDropFiles(const QStringList &aFileNames);
  void pmEditorPopup();
  void UpdateOpenMenuItems();
  // Each item of Export > To file is known by the format it writes: CSV, SQL INSERT
  // statements, JSON or named BLOB files. Other formats have no item.
  void mniEditor_Export_ToFile_Click(TSQLTaskDataTransporterFormat aFormat);
  void ExportToFile(TSQLTaskDataTransporterFormat aFormat, const QString &aFileName,
                    const TSQLTaskDataTransporterDataDefinition *aDataDefinition, const QString &aTableName);
  void OpenSelection(int aKind);  // 0 tab, 1 floating, 2 linked floating
  void btnToggleSpecialCharsClick();
  void btnQueryNewClick() {
    if (ConfirmDiscard(QStringLiteral("Replace it"))) NewFile();
  }
  void btnQueryLoadClick();
  // Asks for a file and saves the text there: the way to save under another name.
  void btnQuerySaveClick();
  // Ctrl+S: writes the file the editor holds at once; a text without a file asks where.
  void SaveQuery();
  // True when the frame sits on a page of a tab control; its page index there.
  bool InTab(int *aIndex = nullptr) const;

  // Editor keys; true when the key was eaten.
  bool HandleEditorKey(int aKey, Qt::KeyboardModifiers aModifiers);

  // --- replaceable links, for the program and for tests
  // Asks for a query file to open (aSave false) or save; empty when cancelled.
  using TFileDialog = std::function<QString(QWidget *, bool aSave)>;
  static TFileDialog SetFileDialog(TFileDialog aDialog);

  // Components.
  TQueryTextEditor *edtEditor;
  TSQLHighlighter *SQLHighlight;
  QTabWidget *pgQueryEditor;
  TResultsPane *tsResult;
  QTabWidget *grdResults;  // the pane's
  QWidget *tsMessages;
  TMessagesView *mmMessages;
  QSplitter *cxSplitter1;
  QStatusBar *stsQueryEditor;
  QLabel *fPanels[7];
  QTimer *tmElapsedTime;
  QToolButton *btnQueryNew, *btnQueryLoad, *btnQuerySave, *btnFindReplace, *btnRunQuery, *btnQueryRunBatch,
      *btnScriptRun, *btnStopQuery, *btnBestFit, *btnToggleSpecialChars, *btnIntelisense;
  QMenu *pmEditor;
  QAction *mniOpenNew_Window, *mniOpenNew_LinkedWindow, *mniOpenNew_TAB;

  // Set by the frame factory.
  QString LinkData;
  int TabIndex = 0;

 signals:
  // The state a run leaves on the editor's tab; the tab's owner shows it.
  void TabStatusChanged(TQueryEditorTabStatus aStatus);
  // The file the text belongs to, or the name a text without a file shows, changed;
  // the tab or window that holds the editor shows it.
  void EditorFileNameChanged();

 private:
  void SetupWorker(std::unique_ptr<ISQLWorkerChannel> aChannel);
  void OnWorkerStarted();
  void OnConnection(std::unique_ptr<TrdbmsSQLIPCConnection> aRequest);
  void OnIntelliSense(std::unique_ptr<TrdbmsSQLIPCIntelliSenseObjects> aRequest);
  void OnScriptAnswer(std::unique_ptr<TrdbmsSQLIPCScriptExecution> aRequest);
  void OnObjectCode(std::unique_ptr<TrdbmsSQLIPCObjectCode> aRequest);
  void OnAutoCompletion(std::unique_ptr<TrdbmsSQLIPCAutoCompletion> aRequest);
  void SetupCompletion();
  void OnWorkerState(TSQLWorkerTask aTask);
  // Whether a request went to the worker. A refused post (no worker yet, or it has
  // gone) writes an error line; the request was freed.
  bool Sent(TSQLWorkerPost aPost);
  void SendQueryRequest(TrdbmsQueryExecutionMode aMode, const QString &aSQL);
  void SendScriptRequest(const QString &aSQL);
  // A query run has ended and the pane has shown what came back: the one way a run's
  // answer reaches the editor.
  void QueryRunEnded(const TResultsPane::TShown &aShown);
  // The run's state, elapsed time and record count from what the pane showed, each
  // written once.
  void ShowResultsOutcome(const TResultsPane::TShown &aShown);
  void ShowActiveResult(const TgrdResultViewData *aData);
  void ShowScriptAnswer(TrdbmsSQLIPCScriptExecution &aRequest);
  void RemoveResults();
  QWidget *SetupToolbar();
  void SetupPanes();
  void SetupStatusBar();
  void ConnectButtons();
  void SetupEditor();
  void SetupMenus();
  void ElapsedTimerTick();
  // The tab shows a running request; the status bar the time it has run.
  void ShowRunning(std::uint64_t aElapsedMS);
  void SetEditorText(const QString &aText);

  std::unique_ptr<TSQLWorkerClient> fWorker;
  std::unique_ptr<TrdbmsConnectionParams_Server> fServer;
  std::unique_ptr<TrdbmsConnectionParams_Database> fDatabase;
  QString fFullEditorFileName, fEditorFileName, fEditorFilePath;
  int fDefaultFileNumber = 0;
  TQueryFileEncoding fFileEncoding = TQueryFileEncoding::Utf8;
  bool fRunning = false;
  TfrmFindReplace *fFindReplace;
  TQueryEditorCompletion *fCompletion = nullptr;  // a child object
  TQueryEditorContent fContentToLoad = ecFilename;
  QString fObjectSchemaName, fObjectName;
  TRDBMSScopeKind fObjectScopeKind = TRDBMSScopeKind::skUnknown;
  TSQLObjectType fObjectType = TSQLObjectType::otNotApplicable;
  std::uint64_t fElapsedTag = 0;
  TQueryEditorTabStatus fTabStatus = TQueryEditorTabStatus::None;
  bool fModifiedMark = false;
  // Column, line and selected characters as last told to the main window; a change of
  // any of them is told as it happens, also a selection that typing replaced.
  std::int64_t fReportedCaret[3] = {-1, -1, -1};
  void ReportCaret(bool aAll);
};
