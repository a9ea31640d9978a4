#pragma once
// A data-viewer tab: a grid for the rows of one table or view of one database,
// read on an SQL worker of its own so the window never waits for the server. It
// keeps its server, database and object for the user desktop, and its grid layout
// (column widths and order, the filter) as a layout blob.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>

#include "dbclient/dbc.dataset.h"

#include "connection/rdbms.connection.classes.h"
#include "metadata/SQL.Types.h"
#include "metadata/rdbms.schema.h"

class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QStatusBar;
class QTableView;
class QToolButton;
class TAppDesktopData;
class TResultDatasetModel;
class TSQLWorkerClient;
class TrdbmsSQLIPCConnection;
class TrdbmsSQLIPCQueryExecution;

// The grid's data source: the model the view shows and whether cells may be edited.
class TDataViewerSource {
 public:
  bool AutoEdit = false;
  QStandardItemModel *DataSet = nullptr;  // shown until the first rows arrive
};

class TframeDataViewer : public QWidget {
  Q_OBJECT
 public:
  explicit TframeDataViewer(QWidget *aParent = nullptr);
  ~TframeDataViewer() override;

  void BindData(const TrdbmsConnectionParams_Server &aServer, const TrdbmsConnectionParams_Database &aDatabase);
  // Describes the viewer for the user desktop: its settings, its object and its
  // grid layout as the record's data.
  void GetDesktopInfo(TAppDesktopData &aDesktopData) const;
  // Takes a layout received from a restored desktop: its filter at once, so the first
  // read is already filtered, and the column layout once rows are shown.
  void RestoreDesktopFilterFromStream(const QByteArray &aStream);
  // Applies a layout written by GetDesktopInfo; false (and nothing changed) when
  // the blob is not one.
  bool LoadFilterFromStream(const QByteArray &aStream);
  // The layout of the grid: column widths and order, and the filter.
  QByteArray SaveLayout() const;

  // Reads the object's rows, restricted by aFilter (a condition in the engine's own
  // SQL, as the user typed it) when it is not blank. A filter that holds a second
  // statement is refused, with the reason in the status bar, and nothing is sent.
  void RunQuery(const QString &aFilter);
  static QString BuildSelectText(const QString &aTable, const QString &aFilter);
  // The object's name as the bound engine wants it in a statement.
  QString QuotedObjectName() const;
  void ExecuteSelect(const QString &aSQL);
  bool Running() const { return fRunning; }
  int RowCount() const;

  void btnBestFitClick();
  void btnEditModeClick();
  void btnFilterDataClick() { RunQuery(FilterText()); }

  const TrdbmsConnectionParams_Server &Server() const { return *fServer; }
  const TrdbmsConnectionParams_Database &Database() const { return *fDatabase; }
  const QByteArray &RestoredFilter() const { return fRestoredFilter; }
  QString StatusPanelText(int aPanel) const;
  QString FilterText() const;
  void SetFilterText(const QString &aText);

  // Components.
  QWidget *Panel1;
  QToolButton *btnEditMode;
  QToolButton *btnBestFit;
  QTableView *grdDataViewerDBTableView;
  QLineEdit *fFilterBox;
  QWidget *fNavigator;
  QStatusBar *stsDataViewer;
  QLabel *fPanels[7];
  TDataViewerSource srcDataViewer;

  // Set by the frame factory when it makes the viewer.
  QString fObjectSchemaName;
  QString fObjectName;
  TRDBMSScopeKind fObjectScopeKind = TRDBMSScopeKind::skUnknown;
  TSQLObjectType fObjectType = TSQLObjectType::otNotApplicable;

 private:
  std::unique_ptr<TrdbmsConnectionParams_Server> fServer;
  std::unique_ptr<TrdbmsConnectionParams_Database> fDatabase;
  QByteArray fRestoredFilter;
  QSortFilterProxyModel *fFilterModel;

  static bool ReadLayout(const QByteArray &aStream, QByteArray &aHeaderState, QString &aFilter);
  void ShowFailure(const QString &aMessage);
  void OnConnection(std::unique_ptr<TrdbmsSQLIPCConnection> aRequest);
  void OnQueryAnswer(std::unique_ptr<TrdbmsSQLIPCQueryExecution> aRequest);
  void SendPendingQuery();

  std::unique_ptr<TSQLWorkerClient> fWorker;
  bool fConnected = false;
  bool fRunning = false;
  QString fPendingSQL;  // waits for the worker to connect
  std::unique_ptr<dbc::Dataset> fRows;
  TResultDatasetModel *fRowsModel = nullptr;
};
