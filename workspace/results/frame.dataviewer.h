#pragma once
// A data-viewer tab: a grid for the rows of one table or view of one database. It
// keeps its server, database and object for the user desktop, and its grid layout
// (column widths and order, the filter) as a layout blob. Reading rows is not part of
// it: the step that would run its query does nothing, so the grid stays empty.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>

#include "SQL.Types.h"
#include "rdbms.connection.classes.h"
#include "rdbms.schema.h"

class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QStatusBar;
class QTableView;
class QToolButton;
class TAppDesktopData;

// The grid's data source: the model the view shows and whether cells may be edited.
class TDataViewerSource {
 public:
  bool AutoEdit = false;
  QStandardItemModel *DataSet = nullptr;  // no rows are ever read into it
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
  // Keeps a layout received from a restored desktop; it is not applied.
  void RestoreDesktopFilterFromStream(const QByteArray &aStream);
  // Applies a layout written by GetDesktopInfo; false (and nothing changed) when
  // the blob is not one.
  bool LoadFilterFromStream(const QByteArray &aStream);
  // The layout of the grid: column widths and order, and the filter.
  QByteArray SaveLayout() const;

  void RunQuery(const QString &aFilter);
  static QString BuildSelectText(const QString &aTable, const QString &aFilter);
  void ExecuteSelect(const QString &aSQL);

  void btnBestFitClick();
  void btnEditModeClick();
  void btnFilterDataClick() { RunQuery(QString()); }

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
};
