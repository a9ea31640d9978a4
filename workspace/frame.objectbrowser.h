#pragma once
// The left-hand pane of the main window: a row for the tool buttons, the name
// filter, the object-browser tree and a small status bar.
//
// At construction the frame loads the connection list and makes one node per saved
// server and database. A database connects the first time its node is opened; every
// level below it is read from the server once, when it is first opened, and again
// only on Refresh. All of it runs on the user-interface thread: a level is read
// synchronously (the drivers' connect timeout bounds how long a dead server holds
// the window).
//
// Errors of connecting or of reading a level are shown in an error box and leave the
// tree usable: a database that could not connect stays closed with its expand button,
// so opening it again tries again.
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "ObjectBrowser.Schema.h"
#include "classes.FrameRequest.h"
#include "classes.objectbrowser.h"

class QAction;
class QLabel;
class QLineEdit;
class QStatusBar;
class QTreeWidget;
class QTreeWidgetItem;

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

  TObjectBrowserNodeSet &RowSet() { return fRowSet; }

  const TNotifyNodeData &OnBrowseData() const { return fOnNotifyBrowseData; }
  void SetOnBrowseData(TNotifyNodeData aEvent) { fOnNotifyBrowseData = std::move(aEvent); }
  const TNotifyQueryEditorRequest &OnExtractObjectCode() const { return fOnExtractObjectCode; }
  void SetOnExtractObjectCode(TNotifyQueryEditorRequest aEvent) { fOnExtractObjectCode = std::move(aEvent); }
  const TNotifyQueryEditorRequest &OnNewSQLEditor() const { return fOnNewSQLEditor; }
  void SetOnNewSQLEditor(TNotifyQueryEditorRequest aEvent) { fOnNewSQLEditor = std::move(aEvent); }
  const TNotifyQueryEditorRequest &OnSQLGenerated() const { return fOnSQLGenerated; }
  void SetOnSQLGenerated(TNotifyQueryEditorRequest aEvent) { fOnSQLGenerated = std::move(aEvent); }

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

  // Opens the connection of aNode's data; shows the error and gives false on failure.
  bool ConnectNode(QTreeWidgetItem *aNode);
  std::unique_ptr<TQueryEditorRequest> NewRequest(const TObjectBrowserNodeData &aData) const;
  void FireRequest(const TNotifyQueryEditorRequest &aEvent, std::unique_ptr<TQueryEditorRequest> aRequest);

  QLabel *fStatusPanels[2] = {nullptr, nullptr};
  TObjectBrowserNodeSet fRowSet;
  TNotifyNodeData fOnNotifyBrowseData;
  TNotifyQueryEditorRequest fOnExtractObjectCode;
  TNotifyQueryEditorRequest fOnNewSQLEditor;
  TNotifyQueryEditorRequest fOnSQLGenerated;
  int fUpdateDepth = 0;
  int fLoadDepth = 0;
};
