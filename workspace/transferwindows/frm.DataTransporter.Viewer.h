#pragma once
// The transfer monitor ("Batchmove monitor"): one row per transfer with its
// progress, the error text as a preview line under its row, and an action cell that
// aborts a running transfer or clears a finished one.
#include <QAbstractItemModel>
#include <QIcon>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

#include "messaging/msg.qt.h"
#include "requests/SQL.Tasks.DataTransporter.classes.h"

class QTreeView;

// Rows are the transfers; a row whose error text is not empty has one child row, the
// preview line, that spans the whole width.
class TDataTransporterDataSource : public QAbstractItemModel {
  Q_OBJECT
 public:
  enum { colID, colSource, colTarget, colStatus, colStart, colEnd, colCount, colRate, colStatusImage, colAction,
         colErrMsg, kColumnCount };
  using TList = std::vector<std::unique_ptr<TSQLTaskDataTransporterDataView>>;

  explicit TDataTransporterDataSource(TList aList = {}, QObject *aParent = nullptr);

  TList &List() { return FDataViewList; }
  TSQLTaskDataTransporterDataView *FindByID(std::uint32_t aID) const;
  // Everything may have changed: the view reads the rows again.
  void DataChanged();

  // The action of a status: 0 abort (not ended yet), 1 clear (ended), -1 none.
  static int ActionOf(std::int16_t aStatus);
  // The action a row offers: abort only when it carries a stop.
  static int ActionOf(const TSQLTaskDataTransporterDataView &aView);
  // The cell texts of the columns.
  static QString TimeText(const QDateTime &aTime);
  static QString CountText(std::int64_t aCount);
  static QString RateText(std::int64_t aRecordsPerSecond);

  QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  TList FDataViewList;
  std::vector<QIcon> fImages;  // the nine pictures: statuses 0 to 5, error, abort, clear
};

class TfrmDataTransporterViewer : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmDataTransporterViewer(QWidget *aParent = nullptr);
  ~TfrmDataTransporterViewer() override;

  msg::WindowHandle Handle() const { return fWindow->handle(); }
  TDataTransporterDataSource &DataSource() { return *FCustomDTS; }
  QTreeView *View() const { return grdDataTransportTV; }
  int ChangesCount() const { return fChangesCount; }

  // The message handler (public so that tests can hand messages in directly).
  void ProcessMessage(msg::Message &m);
  // The refresh timer's work: repaint when something changed.
  void tmGridRefreshTimer();
  // A click on a cell; only the action column counts.
  void grdDataTransportTVCellClick(const QModelIndex &aIndex);
  // The two actions of a row; each first says why not when the status forbids it.
  void Abort(TSQLTaskDataTransporterDataView &aView);
  void Clear(TSQLTaskDataTransporterDataView &aView);

 protected:
  void showEvent(QShowEvent *e) override;
  void closeEvent(QCloseEvent *e) override;

 private:
  void SetDataSource(TDataTransporterDataSource::TList aList);

  QTreeView *grdDataTransportTV = nullptr;
  QTimer *tmGridRefresh = nullptr;
  std::unique_ptr<TDataTransporterDataSource> FCustomDTS;
  std::unique_ptr<msg::QtWindow> fWindow;
  int fChangesCount = 0;
  bool fInitialized = false;
};

// The process's monitor: made hidden at start, freed when the main window closes.
extern TfrmDataTransporterViewer *DataTransporterViewer;
TfrmDataTransporterViewer *CreateDataTransporterViewer();
void FreeDataTransporterViewer();
