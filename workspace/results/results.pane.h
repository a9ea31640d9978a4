#pragma once
// The results page of a query editor: one grid per result set of a run, each over
// its dataset without a copy, and the commands on the selected rows of the active
// grid (copy as CSV or as a where condition, SQL of the rows, a cell as BLOB).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "dbclient/dbc.dataset.h"
#include "results/results.model.h"
#include "worker/rdbms.SQL.IPC.Classes.h"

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

  // What showing an answer came to, for the editor's status bar.
  struct TShown {
    bool Completed = true;  // false: it stopped at an error, which is in the messages
    bool Failed = false;    // a result failed
    int Views = 0;          // grids made
    // The first result's figures, when there is a result.
    bool HasResults = false;
    std::uint64_t ElapsedTime = 0;
    std::int64_t RecordCount = 0;  // -1: unknown
  };
  // Makes a grid for every result that holds data and a message line for every other.
  TShown Show(TrdbmsSQLIPCQueryExecution &aRequest);
  // Removes every grid; views go before the datasets they read.
  void Clear();
  // The menu the grids open on a right click.
  void SetContextMenu(QMenu *aMenu) { fContextMenu = aMenu; }
  void ApplyBestFitOnce();

  int Count() const;
  QTableView *View(int aIndex) const;
  TgrdResultViewData *ViewData(int aIndex) const;
  QTableView *ActiveView() const;
  TgrdResultViewData *ActiveViewData() const;

  // --- the selected rows and columns of the active grid
  // Each in the grid's order (columns as the user has arranged them).
  bool SelectedCells(std::vector<std::int64_t> &aRows, std::vector<int> &aColumns) const;
  // Empty when nothing is selected.
  QString SelectionAsCSV(bool aWithFields) const;
  QString SelectionAsWhereCondition() const;
  std::unique_ptr<dbc::Dataset> CopySelectedRowsToDataset() const;
  // A code request over the selected rows.
  std::unique_ptr<TrdbmsSQLIPCDatasetCodeGen> DatasetCodeRequest(TrdbmsSQLIPCDatasetCodeGenType aGenType,
                                                                 TrdbmsSQLIPCDatasetCodeGenSubType aSubType,
                                                                 const QString &aTableName,
                                                                 const QStringList *aColumns) const;
  // Asks for the table name (and, with a columns caption, the columns), then makes
  // the request; null when there is no grid or the user cancels.
  std::unique_ptr<TrdbmsSQLIPCDatasetCodeGen> AskDatasetCode(TrdbmsSQLIPCDatasetCodeGenType aGenType,
                                                             TrdbmsSQLIPCDatasetCodeGenSubType aSubType,
                                                             const QString &aCaption, const QString &aNameLabel,
                                                             const QString &aColumnsLabel) const;
  // The current cell's screen position and value; false when there is none.
  bool CurrentCell(QPoint &aAt, QVariant &aValue) const;

  // Texts of the copy commands over rows x columns of a dataset.
  static QString VariantToSQLText(const dbc::Dataset &aDataset, std::int64_t aRow, int aColumn, bool aQuote);
  static QString CSVText(const dbc::Dataset &aDataset, const std::vector<std::int64_t> &aRows,
                         const std::vector<int> &aColumns, bool aWithFields);
  static QString WhereConditionText(const dbc::Dataset &aDataset, const std::vector<std::int64_t> &aRows,
                                    const std::vector<int> &aColumns);
  static int LimitColumnWidth(int aWidth) { return aWidth > 400 ? 400 : aWidth; }
  // Widens or narrows every column to its content, measured over all rows (a view
  // measures only the rows it shows), shortening long texts but never a number.
  static void BestFitColumns(QTableView *aView);

  QTabWidget *grdResults;

 private:
  // A grid over one result's data; aStep tells how far it got.
  void AddView(TExecutionResultDataset &aResult, QString &aStep);
  void AddResultMessage(const TExecutionResultDataset &aResult, bool &aFailed, QString &aStep);

  TMessagesView *fMessages;
  QMenu *fContextMenu = nullptr;
  std::vector<std::unique_ptr<TgrdResultViewData>> fViewDataList;
};
