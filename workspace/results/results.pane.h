#pragma once
// The results page of a query editor: one grid per result set of a run, each over
// its dataset without a copy, and the commands on the selected rows of the active
// grid (copy as CSV or as a where condition, SQL of the rows, a cell as BLOB).
//
// Bound to the editor's worker client, the pane takes the answers that are its own
// straight from it: a query run's answer becomes grids and message lines, and the
// SQL made from rows goes to the clipboard. The editor hears once, when the run has
// been shown, how it came out, for its status bar and its tab.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "connection/rdbms.engine.types.h"
#include "dbclient/dbc.dataset.h"
#include "results/results.model.h"
#include "worker/rdbms.SQL.IPC.Classes.h"
#include "worker/sql.worker.client.h"

class QMenu;
class QPoint;
class QTabWidget;
class QTableView;
class TMessagesView;

class TResultsPane : public QWidget {
  Q_OBJECT
 public:
  // Results that show no grid write their lines to aMessages.
  TResultsPane(QWidget *aParent, TMessagesView *aMessages);
  ~TResultsPane() override;

  // What showing an answer came to, for the editor's status bar and tab.
  struct TShown {
    bool Answered = false;        // an answer with its request arrived
    bool RunSucceeded = true;     // the request's own Success
    std::uint64_t RunElapsedTime = 0;
    bool Completed = true;  // false: it stopped at an error, which is in the messages
    bool Failed = false;    // a result failed
    int Views = 0;          // grids made
    // The first result's figures, when there is a result.
    bool HasResults = false;
    std::uint64_t ElapsedTime = 0;
    std::int64_t RecordCount = 0;  // -1: unknown
  };
  using TRunEnded = std::function<void(const TShown &)>;

  // The worker the pane's answers come from and its row commands go to. aRunEnded
  // hears every query answer, also one without a request, once the pane has shown it.
  void BindWorker(TSQLWorkerClient *aWorker, TRunEnded aRunEnded);
  // The dialect of the database the results come from: the where condition is written in it.
  void SetRDBMSKind(TrdbmsRDBMSKind aKind) { fRDBMSKind = aKind; }

  // A query answer: the messages pane is cleared, then a failed request writes its
  // error and a successful one its results (see ShowQueryResults).
  TShown ShowQueryAnswer(TrdbmsSQLIPCQueryExecution &aRequest);
  // Makes a grid for every result that holds data and a message line for every other.
  // The grid that comes to the front meanwhile is not told (ActiveResultChanged): what
  // the run came to is told once, when it has been shown.
  TShown ShowQueryResults(TrdbmsSQLIPCQueryExecution &aRequest);
  // Removes every grid; views go before the datasets they read.
  void Clear();
  // Best fit for the grid in front, once the grids are laid out; a grid gets it the
  // first time it comes to the front, so widths the user set later are kept.
  void RequestBestFit();
  void ApplyBestFitOnce();
  // The best-fit button: the grid in front fits its content again, the rows shown
  // included, however often it is asked.
  void ApplyBestFit();

  int Count() const;
  QTableView *View(int aIndex) const;
  TgrdResultViewData *ViewData(int aIndex) const;
  QTableView *ActiveView() const;
  TgrdResultViewData *ActiveViewData() const;

  // --- the commands of the grids' menu, on the selected rows of the active grid
  void mniToClipboard_AsCSVClick();
  void mniToClipboard_AsCSVwithFieldsClick();
  void mniToClipboard_AsWhereConditionClick();
  void mniToEditor_AsSQLInsertClick();
  void mniToEditor_AsSQLUpdateWhereFieldsClick();
  void mniToEditor_AsSQLDeleteWhereFieldsClick();
  void mniToEditor_AsSQLDeleteWhereFieldsSingleconditionClick();
  void mniViewselectedcellasBLOBClick();
  // Asks the worker for SQL over the selected rows; its answer goes to the clipboard.
  void RequestDatasetCode(TrdbmsSQLIPCDatasetCodeGenType aGenType, TrdbmsSQLIPCDatasetCodeGenSubType aSubType,
                          const QString &aTableName, const QStringList *aColumns);
  // Each in the grid's order (columns as the user has arranged them).
  bool SelectedCells(std::vector<std::int64_t> &aRows, std::vector<int> &aColumns) const;
  // Empty when nothing is selected.
  QString SelectionAsCSV(bool aWithFields) const;
  QString SelectionAsWhereCondition() const;
  std::unique_ptr<dbc::Dataset> CopySelectedRowsToDataset() const;

  // Texts of the copy commands over rows x columns of a dataset.
  static QString VariantToSQLText(const dbc::Dataset &aDataset, std::int64_t aRow, int aColumn, bool aQuote);
  static QString CSVText(const dbc::Dataset &aDataset, const std::vector<std::int64_t> &aRows,
                         const std::vector<int> &aColumns, bool aWithFields);
  // Names and values in the dialect of aKind.
  static QString WhereConditionText(const dbc::Dataset &aDataset, const std::vector<std::int64_t> &aRows,
                                    const std::vector<int> &aColumns, TrdbmsRDBMSKind aKind);
  static int LimitColumnWidth(int aWidth) { return aWidth > 400 ? 400 : aWidth; }
  // Widens or narrows every column to its content, measured over the first rows and
  // the rows shown (a view alone measures only the rows it shows), shortening long
  // texts but never a number.
  static void BestFitColumns(QTableView *aView);

  QTabWidget *grdResults;
  QMenu *pmResults;

 signals:
  // Another grid came to the front (null data: none); its figures belong in the
  // editor's status bar.
  void ActiveResultChanged(const TgrdResultViewData *aData);

 private:
  void CreateResultsMenu();
  void OnQueryAnswer(std::unique_ptr<TrdbmsSQLIPCQueryExecution> aRequest);
  void OnDatasetCode(std::unique_ptr<TrdbmsSQLIPCDatasetCodeGen> aRequest);
  // A grid over one result's data; aStep tells how far it got.
  void AddView(TExecutionResultDataset &aResult, QString &aStep);
  void AddResultMessage(const TExecutionResultDataset &aResult, bool &aFailed, QString &aStep);
  void ActiveTabChanged(int aIndex);
  void CopyToClipboard(const QString &aText);
  // A code request over the selected rows.
  std::unique_ptr<TrdbmsSQLIPCDatasetCodeGen> DatasetCodeRequest(TrdbmsSQLIPCDatasetCodeGenType aGenType,
                                                                 TrdbmsSQLIPCDatasetCodeGenSubType aSubType,
                                                                 const QString &aTableName,
                                                                 const QStringList *aColumns) const;
  // Asks for the table name (and, with a columns caption, the columns), then sends
  // the request; nothing happens when there is no grid or the user cancels.
  void AskDatasetCode(TrdbmsSQLIPCDatasetCodeGenType aGenType, TrdbmsSQLIPCDatasetCodeGenSubType aSubType,
                      const QString &aCaption, const QString &aNameLabel, const QString &aColumnsLabel);

  TMessagesView *fMessages;
  TSQLWorkerClient *fWorker = nullptr;
  TRunEnded fRunEnded;
  bool fShowingResults = false;
  std::vector<std::unique_ptr<TgrdResultViewData>> fViewDataList;
  TrdbmsRDBMSKind fRDBMSKind = 0;
};
