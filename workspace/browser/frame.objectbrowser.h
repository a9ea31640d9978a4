#pragma once
// The left-hand pane of the main window: a row for the tool buttons, the name
// filter, the object-browser tree and a small status bar.
//
// At construction the frame loads the connection list and makes one node per saved
// server and database. A database connects the first time its node is opened; every
// level below it is read from the server once, when it is first opened, and again
// only on Refresh. All of it runs on the user-interface thread: a level is read
// synchronously. The tree's connections give up on a server that sends nothing for
// the connect timeout, so a frozen server holds the window for that long at most; the
// database is then closed and opening it again connects afresh.
//
// Errors of connecting or of reading a level are shown in an error box and leave the
// tree usable: a database that could not connect stays closed with its expand button,
// so opening it again tries again.
//
// The tool bar and the tree's context menu offer the commands on servers and
// databases (each change is written to the connection-list file before the command
// returns), open editors and data viewers through the frame's events, and write SQL
// text for tables, columns, keys and indexes ("SQL code"). Which menu items show
// depends on the kind of the focused node only.
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "browser/classes.objectbrowser.h"
#include "looks/dm.Images.h"
#include "messaging/msg.h"
#include "metadata/ObjectBrowser.Schema.h"
#include "records/classes.FrameRequest.h"

class QAction;
class QLabel;
class QLineEdit;
class QBoxLayout;
class QMenu;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TRDBMSSQLGenerator;
class TrdbmsConnection;
class TrdbmsConnectionParams_Database;
class TrdbmsConnectionParams_Server;
class TSQLTaskDataTransporterDataDefinition;
class TSQLTaskDataTransporterParameters;
class TSQLTaskDataTransporterResponse;
enum class TSQLTaskDataTransporterFormat : std::uint8_t;
namespace msg {
class QtWindow;
}

// Which image of a node a tree asks for.
enum class TcxTreeListImageIndexType {
  tlitImageIndex,
  tlitSelectedIndex,
  tlitStateIndex,
  tlitOverlayIndex,
  tlitOverlayStateIndex
};

// The event with a node's own data: the receiver must neither keep nor free it.
using TNotifyNodeData = std::function<void(QObject *aSender, TObjectBrowserNodeData *aData)>;

class TframeObjectBrowser : public QWidget {
  Q_OBJECT
 public:
  // aConnectionListFile: the connection-list file to use; empty means the one beside
  // the program ("<program>.cnn.cfg").
  explicit TframeObjectBrowser(QWidget *aParent = nullptr, const QString &aConnectionListFile = QString());
  ~TframeObjectBrowser() override;

  QWidget *pnlButtons = nullptr;
  QLineEdit *edtSearchObject = nullptr;
  QAction *edtSearchObjectButton = nullptr;  // the filter box's glyph button (index 0)
  QTreeWidget *tlObjectBrowser = nullptr;
  QStatusBar *sbObjectBrowser = nullptr;

  // Tool bar, left to right.
  QToolButton *btnNewServer = nullptr;
  QToolButton *btnNewDatabase = nullptr;
  QToolButton *btnTools = nullptr;
  QToolButton *btnNewEditorWindow = nullptr;
  QToolButton *btnMenu = nullptr;  // at the right edge, opens pmMenu
  QMenu *pmMenu = nullptr;
  QAction *mniCheckforUpdates = nullptr;
  QAction *mniAbout = nullptr;

  // The tree's context menu. A submenu's item is its menu action; "N..." items are
  // separators, which stay visible whatever node is focused.
  QMenu *pmContextMenu = nullptr;
  TImageList imContextMenu{QStringLiteral("imContextMenu"), 16};
  QAction *mniBrowserData = nullptr;
  QAction *mniSQLCode = nullptr;
  QAction *mniNewSQLEditor = nullptr;
  QAction *mniModify = nullptr;
  QAction *N2 = nullptr;
  QAction *mniNewServer = nullptr;
  QAction *mniEditServer = nullptr;
  QAction *mniRemoveServer = nullptr;
  QAction *N9 = nullptr;
  QAction *mniDisconnectDatabaseConnection = nullptr;
  QAction *mniNewDatabaseConnection = nullptr;
  QAction *mniEditDatabaseConnection = nullptr;
  QAction *mniCloneDatabaseConnection = nullptr;
  QAction *mniRemoveDatabaseConnection = nullptr;
  QAction *N4 = nullptr;
  QAction *mniGenerateScript = nullptr;
  QAction *mniExportData = nullptr;
  QAction *mniImportData = nullptr;
  QAction *N1 = nullptr;
  QAction *mniRefreshData = nullptr;

  // "SQL code" and the items below it.
  QAction *mniSQLCode_Select = nullptr;
  QAction *mniSQLCode_SelectAsterix = nullptr;
  QAction *mniSQLCode_SelectCountAsterix = nullptr;
  QAction *mniSQLCode_SelectSomeFields = nullptr;
  QAction *mniSQLCode_SelectSomeFieldsWhereKey = nullptr;
  QAction *mniSQLCode_SelectAllFields = nullptr;
  QAction *mniSQLCode_Selectallfieldswherekey = nullptr;
  QAction *mniSQLCode_selectAllFieldswhereAllFIelds = nullptr;
  QAction *mniSQLCode_Insert = nullptr;
  QAction *mniSQLCode_Insertintovalues = nullptr;
  QAction *mniSQLCode_Insertintoselect = nullptr;
  QAction *mniSQLCode_Update = nullptr;
  QAction *mniSQLCode_UpdateWhereKey = nullptr;
  QAction *mniSQLCode_Delete = nullptr;
  QAction *mniSQLCode_DeleteWhereKey = nullptr;
  QAction *mniSQLCode_Table = nullptr;
  QAction *mniSQLCode_TableAddColumn = nullptr;
  QAction *mniSQLCode_TableDropColumn = nullptr;
  QAction *mniSQLCode_TableAddPrimaryKey = nullptr;
  QAction *mniSQLCode_TableDropPrimaryKey = nullptr;
  QAction *mniSQLCode_TableAddIndex = nullptr;
  QAction *mniSQLCode_TableAddUniqueIndex = nullptr;
  QAction *mniSQLCode_TableDropIndex = nullptr;

  // The node kinds for which a menu item is visible (empty for items that are not
  // registered: separators and the menu itself).
  TObjectBrowserNodetypes MenuNodeTypes(QAction *aItem) const;
  // Makes aItem visible for aKinds as well, and every submenu item above it; for
  // items added to the context menu later.
  void AddMenuNodeTypes(QAction *aItem, TObjectBrowserNodetypes aKinds);
  // Sets every registered item visible exactly when the focused node's kind is in its
  // set; with no focused node (or one without data) visibility stays as it was.
  void pmContextMenuPopup();

  // Commands of the tool bar and the context menu. Each works on the focused node and
  // does nothing without one. Errors of the dialogs, of the connection list and of
  // the generator are not caught here: the menu and the buttons show them in an
  // error box.
  void btnNewServerClick();
  void btnNewDatabaseClick();
  void btnNewEditorWindowClick();
  void btnToolsClick();
  void mniBrowserDataClick();
  void mniNewSQLEditorClick();
  void mniModifyClick();
  void mniEditServerClick();
  void mniRemoveServerClick();
  void mniDisconnectDatabaseConnectionClick();
  void mniNewDatabaseConnectionClick();
  void mniEditDatabaseConnectionClick();
  void mniCloneDatabaseConnectionClick();
  void mniRemoveDatabaseConnectionClick();

  // "SQL code": each writes the text for the focused node through an SQL generator of
  // its own and hands it on as OnSQLGenerated. Nothing is run.
  void mniSQLCode_SelectAsterixClick();
  void mniSQLCode_SelectCountAsterixClick();
  void mniSQLCode_SelectSomeFieldsClick();
  void mniSQLCode_SelectSomeFieldsWhereKeyClick();
  void mniSQLCode_SelectAllFieldsClick();
  void mniSQLCode_SelectallfieldswherekeyClick();
  void mniSQLCode_selectAllFieldswhereAllFIeldsClick();
  void mniSQLCode_InsertintovaluesClick();
  void mniSQLCode_InsertintoselectClick();
  void mniSQLCode_UpdateWhereKeyClick();
  void mniSQLCode_DeleteWhereKeyClick();
  void mniSQLCode_TableAddColumnClick();
  void mniSQLCode_TableDropColumnClick();
  void mniSQLCode_TableAddPrimaryKeyClick();
  void mniSQLCode_TableDropPrimaryKeyClick();
  void mniSQLCode_TableAddIndexClick();
  void mniSQLCode_TableAddUniqueIndexClick();
  void mniSQLCode_TableDropIndexClick();
  void GenerateIndexSQL(bool aUnique);

  // A new database of the server at or above aNode, entered in the connection-settings
  // dialog; on OK it is in the saved list and gets its node under the server's.
  void AddNewDatabaseConnection(QTreeWidgetItem *aNode);
  // The connection-settings dialog on a saved database; true when it closed with OK
  // (the list and its file then hold the new settings).
  bool EditDatabaseConnection(const TrdbmsConnectionParams_Server &aServer,
                              const TrdbmsConnectionParams_Database &aDatabase);

  // Transfers between a table and a file. Requests are addressed to the frame's own
  // window and handed to the workspace's transfer submitter, which owns them from then
  // on; the answer comes back to TransporterResponse. A command that raises the handlers
  // below passes the format of its menu tag; only the CSV import has a menu item.
  void NewTransferRequest(std::unique_ptr<TSQLTaskDataTransporterParameters> aSource,
                          std::unique_ptr<TSQLTaskDataTransporterParameters> aTarget);
  // The table is the tree's: its schema and name go apart and are quoted each as a name.
  void NewExportRequest(const TrdbmsConnection &aConnection, TSQLTaskDataTransporterFormat aFormat,
                        const QString &aSchemaName, const QString &aTableName, const QString &aFileName,
                        const TSQLTaskDataTransporterDataDefinition *aDataDefinition,
                        const QString &aInsertIntoTable = QString());
  void NewImportRequest(const TrdbmsConnection &aConnection, TSQLTaskDataTransporterFormat aFormat,
                        const QString &aFileName, const QString &aSchemaName, const QString &aTableName,
                        const TSQLTaskDataTransporterDataDefinition *aDataDefinition);
  // A failed transfer is shown as an error; a file written is shown in its folder by
  // the main window.
  void TransporterResponse(std::unique_ptr<TSQLTaskDataTransporterResponse> aResponse);
  // Each item is known by the format it writes: a CSV file, INSERT statements or a
  // JSON file of the focused node's table. Other formats have no item.
  void mniExportDataAsCSVClick(TSQLTaskDataTransporterFormat aFormat);
  // A CSV file (the one format offered) into the focused node's table; on the tables
  // folder the user names the table too.
  void mniImportDataFromCSVClick(TSQLTaskDataTransporterFormat aFormat);
  // "Import data": a CSV file, as above.
  void mniImportDataClick();
  void mniExportDataAsCSV2Click() {}
  // A new database entered for the focused node's server; see RegisterDatabase.
  void mniRegisterdatabaseClick();
  void RegisterDatabase(const TrdbmsConnectionParams_Server &aServer, QTreeWidgetItem *aNode);
  // aDatabase copied into aClonedDatabase and edited in the settings dialog; on OK the
  // list and its file hold the clone. True on OK.
  bool CloneDatabase(const TrdbmsConnectionParams_Server &aServer, const TrdbmsConnectionParams_Database &aDatabase,
                     TrdbmsConnectionParams_Database &aClonedDatabase);
  msg::WindowHandle Handle() const;

  TObjectBrowserNodeSet &RowSet() { return fRowSet; }

  const TNotifyNodeData &OnBrowseData() const { return fOnNotifyBrowseData; }
  void SetOnBrowseData(TNotifyNodeData aEvent) { fOnNotifyBrowseData = std::move(aEvent); }
  const TNotifyQueryEditorRequest &OnExtractObjectCode() const { return fOnExtractObjectCode; }
  void SetOnExtractObjectCode(TNotifyQueryEditorRequest aEvent) { fOnExtractObjectCode = std::move(aEvent); }
  const TNotifyQueryEditorRequest &OnNewSQLEditor() const { return fOnNewSQLEditor; }
  void SetOnNewSQLEditor(TNotifyQueryEditorRequest aEvent) { fOnNewSQLEditor = std::move(aEvent); }
  const TNotifyQueryEditorRequest &OnSQLGenerated() const { return fOnSQLGenerated; }
  void SetOnSQLGenerated(TNotifyQueryEditorRequest aEvent) { fOnSQLGenerated = std::move(aEvent); }

  // Starts a forced update check; false when none could start. Unset: no updates
  // to check.
  using TStartUpdateCheck = std::function<bool()>;
  void SetOnCheckForUpdates(TStartUpdateCheck aEvent) { fOnCheckForUpdates = std::move(aEvent); }
  // A forced update check; the item comes back when the check has ended.
  void mniCheckforUpdatesClick();
  // The script generator on a node; set by the main window.
  void SetOnGenerateScript(TNotifyNodeData aEvent) { fOnGenerateScript = std::move(aEvent); }
  void mniAboutClick();

  // Tree events.
  void tlObjectBrowserExpanding(QTreeWidgetItem *ANode);
  void tlObjectBrowserFilterNode(QTreeWidgetItem *ANode, bool &Accept);
  static void tlObjectBrowserGetNodeImageIndex(const QTreeWidgetItem *ANode, TcxTreeListImageIndexType AIndexType,
                                               int &AIndex);
  // Runs as a node is deleted, after its children: closes and frees the connection a
  // server or database node owns. An error is shown and the deletion goes on.
  static void tlObjectBrowserDeletion(QTreeWidgetItem *ANode, TObjectBrowserNodeData *aData,
                                      std::unique_ptr<TrdbmsConnection> &aOwnedConnection);
  // The picture of an image index of the object-type list (none for -1).
  static QIcon NodeImage(int aIndex);

  // Filter box: Enter (character 13) or the glyph button filters; typing alone does not.
  void edtSearchObjectKeyPress(QChar &Key);
  void edtSearchObjectPropertiesButtonClick(int AButtonIndex);

  // "Refresh": rebuilds the focused node's level from the server.
  void mniRefreshDataClick();
  void mniGenerateScriptClick();
  void mniExportDataClick();
  // "Disconnect from database": closes the node's connection and collapses the node
  // with everything below it; the levels built so far stay.
  void DisconnectDatabase(QTreeWidgetItem *aNode);

  // The four events. Each fires only when assigned; a request is freed when the
  // event returns, also when it raises.
  void DoNotifyBrowseData(TObjectBrowserNodeData *aData);
  void DoNewSQLEditor(TObjectBrowserNodeData *aData);
  void DoExtractObjectCode(TObjectBrowserNodeData *aData);
  void DoSQLGenerated(const QStringList &aScript, TObjectBrowserNodeData *aData);

  // The lazy loader. aWasExpanded: whether the node was open before this load (the
  // tree reports an expansion only after it happened). False when the level could
  // not be built; the error has been shown then.
  bool LoadNodeChildren(QTreeWidgetItem *aNode, bool aWasExpanded);
  void LoadConnectionTree();
  static void ClearFolderReload(QTreeWidgetItem *aNode, bool aValue);
  void ApplyFilter();
  void ConnectionStatusChanged(TObjectBrowserSchema *aSender, TObjectBrowserConnectionStatus aConnectionStatus,
                               const QString &aConnectionName);
  // The text of a status-bar panel (0 or 1).
  QString StatusText(int aPanel) const;

  // Holds back painting of the tree while several changes are made (calls nest);
  // never hold it across a modal dialog.
  void BeginUpdate();
  void EndUpdate();

 private:
  class UpdateGuard;
  friend class UpdateGuard;

  // The frame's window messages: transfer answers.
  void HandleMessage(msg::Message &aMessage);
  // Opens the connection of aNode's data; shows the error and gives false on failure.
  bool ConnectNode(QTreeWidgetItem *aNode);
  // After a level's read lost its server: closes aNode (expandable again) and the
  // database's connection.
  void LeaveLostServer(QTreeWidgetItem *aNode);
  // Rebuilds a database's schema level, already read, for the schemas now chosen.
  void ShowChosenSchemas(QTreeWidgetItem *aDatabaseNode);
  void CreateToolBar();
  void CreateApplicationMenu(QBoxLayout *aRow);
  void CreateContextMenu();
  void CreateSQLCodeMenu(QMenu *aMenu);
  QAction *AddMenuItem(QMenu *aMenu, const char *aName, const QString &aCaption, int aImage,
                       void (TframeObjectBrowser::*aHandler)());
  QAction *AddSubmenu(QMenu *aMenu, const char *aName, const QString &aCaption, QMenu *&aSubmenu);
  QAction *AddSeparator(QMenu *aMenu, const char *aName);
  // Runs a command from the user interface: an error is shown, never thrown on.
  void RunCommand(void (TframeObjectBrowser::*aHandler)());
  void RegisterMenuNodeTypes();
  // A database node under aParent with a connection of its own. It notes how many
  // databases the server lists as it is made (the number a clone of it takes):
  // aListedDatabases when known, else the count in the connection list.
  TObjectBrowserTreeNode *AddDatabaseNode(QTreeWidgetItem *aParent, const TrdbmsConnectionParams_Server &aServer,
                                          const TrdbmsConnectionParams_Database *aDatabase,
                                          int aListedDatabases = -1);
  // An SQL generator for the connection, reading through the tree's own reader.
  std::unique_ptr<TRDBMSSQLGenerator> NewSQLGenerator(TrdbmsConnection *aConnection) const;
  // The focused node when it carries data, else nullptr.
  QTreeWidgetItem *FocusedNode() const;
  using TSimpleSQLOperation = bool (TRDBMSSQLGenerator::*)(const QString &, const QString &, int,
                                                           const QStringList *, QStringList &);
  void GenerateSimpleSQL(TSimpleSQLOperation aOperation, bool aBindAgain = false);
  std::unique_ptr<TQueryEditorRequest> NewRequest(const TObjectBrowserNodeData &aData) const;
  void FireRequest(const TNotifyQueryEditorRequest &aEvent, std::unique_ptr<TQueryEditorRequest> aRequest);

  QLabel *fStatusPanels[2] = {nullptr, nullptr};
  std::map<QAction *, TObjectBrowserNodetypes> FMenuNodeDict;
  std::map<QAction *, QAction *> fParentItem;  // an item's submenu item (none at the top)
  TObjectBrowserNodeSet fRowSet;
  TNotifyNodeData fOnNotifyBrowseData;
  TNotifyQueryEditorRequest fOnExtractObjectCode;
  TNotifyQueryEditorRequest fOnNewSQLEditor;
  TNotifyQueryEditorRequest fOnSQLGenerated;
  TStartUpdateCheck fOnCheckForUpdates;
  TNotifyNodeData fOnGenerateScript;
  int fUpdateDepth = 0;
  int fLoadDepth = 0;
  std::unique_ptr<msg::QtWindow> fWindow;  // receives transfer answers
};
