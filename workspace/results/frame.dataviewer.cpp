/*
 * Builds a data-viewer tab from a toolbar, a grid over a sort-and-filter proxy, a navigator, a
 * filter box and a seven-panel status bar, then wires an SQL worker client whose callbacks drive
 * each read. RunQuery builds and checks one select statement. ExecuteSelect sends it at once when
 * connected, or parks it in fPendingSQL and asks for a worker. The worker's start callback sends a
 * connection request, OnConnection sends the parked statement, and OnQueryAnswer swaps in a new
 * model over the returned rows. fRunning refuses a second read while one is out; ShowFailure
 * clears it along with the parked statement.
 */
#include "results/frame.dataviewer.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <QDataStream>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIODevice>
#include <QLocale>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "dbclient/dbc.script.h"
#include "looks/dm.Images.h"
#include "looks/status.panel.h"
#include "records/app.UserDesktop.h"
#include "results/results.grid.h"
#include "results/results.model.h"
#include "results/results.pane.h"
#include "sqlgen/rdbms.SQLGenerator.h"
#include "worker/rdbms.SQL.IPC.Classes.h"
#include "worker/sql.worker.client.h"

namespace {

// The layout blob: our own, read only by this program. A version word lets a later
// layout add fields without misreading old desktops.
constexpr quint32 kLayoutMagic = 0x5A44564C;  // "ZDVL"
// ReadLayout rejects only version 0 and reads header state then filter for any higher version, so
// a later layout must append its fields after these two.
constexpr quint16 kLayoutVersion = 1;

// A toolbar button with a tooltip and, when the image module exists, an icon; without dmImages it
// has no icon and no text.
QToolButton *ToolButton(QWidget *aParent, const char *aName, const QString &aHint, int aImage) {
  auto *button = new QToolButton(aParent);
  button->setObjectName(QString::fromLatin1(aName));
  button->setAutoRaise(true);
  button->setToolTip(aHint);
  if (dmImages) button->setIcon(dmImages->imgToolbarDataViewer.Icon(aImage));
  return button;
}

}  // namespace

// Server and database start as empty parameter objects, so QuotedObjectName and the worker's start
// callback can dereference them before BindData replaces them.
TframeDataViewer::TframeDataViewer(QWidget *aParent)
    : QWidget(aParent),
      fServer(std::make_unique<TrdbmsConnectionParams_Server>()),
      fDatabase(std::make_unique<TrdbmsConnectionParams_Database>()) {
  setObjectName(QStringLiteral("frameDataViewer"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto *tools = new QHBoxLayout(Panel1);
  tools->setContentsMargins(2, 2, 2, 2);
  btnEditMode = ToolButton(Panel1, "btnEditMode", QStringLiteral("Enter edit mode"), viEditMode);
  btnEditMode->setCheckable(true);
  btnBestFit = ToolButton(Panel1, "btnBestFit", QStringLiteral("Apply column best fit"), viBestFit);
  tools->addWidget(btnEditMode);
  tools->addWidget(btnBestFit);
  tools->addStretch();
  layout->addWidget(Panel1);

  // An empty model the grid shows until OnQueryAnswer points the proxy at a dataset model.
  srcDataViewer.DataSet = new QStandardItemModel(this);
  fFilterModel = new QSortFilterProxyModel(this);
  fFilterModel->setSourceModel(srcDataViewer.DataSet);
  // Column -1 makes any proxy filter match across every column; the filter box itself goes to the
  // server, not here.
  fFilterModel->setFilterKeyColumn(-1);
  fFilterModel->setFilterCaseSensitivity(Qt::CaseInsensitive);

  grdDataViewerDBTableView = new QTableView(this);
  grdDataViewerDBTableView->setObjectName(QStringLiteral("grdDataViewerDBTableView"));
  grdDataViewerDBTableView->setModel(fFilterModel);
  // Cells stay read-only until btnEditModeClick switches the triggers.
  grdDataViewerDBTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The table's own order until the user clicks a header (enabling sorting would
  // otherwise sort the first column descending at once).
  grdDataViewerDBTableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // Sorting goes through the proxy, so the source rows keep the server's order.
  grdDataViewerDBTableView->setSortingEnabled(true);
  grdDataViewerDBTableView->horizontalHeader()->setSectionsMovable(true);
  grdDataViewerDBTableView->setStyleSheet(
      QStringLiteral("QTableView { gridline-color: palette(button); }"));
  InstallGridCopy(grdDataViewerDBTableView);
  InstallNumberWidening(grdDataViewerDBTableView);
  ApplyGridHeaderStyle(grdDataViewerDBTableView);
  layout->addWidget(grdDataViewerDBTableView, 1);

  // The navigator shows only in edit mode; with no rows read it has nothing to post.
  fNavigator = new QWidget(this);
  fNavigator->setObjectName(QStringLiteral("grdDataViewerNavigator"));
  auto *navigator = new QHBoxLayout(fNavigator);
  navigator->setContentsMargins(2, 0, 2, 0);
  // Steps -2 and 2 mean first and last row; -1 and 1 move from the current row.
  const struct {
    const char *text;
    int step;
  } moves[] = {{"|<", -2}, {"<", -1}, {">", 1}, {">|", 2}};
  for (const auto &move : moves) {
    auto *button = new QToolButton(fNavigator);
    button->setText(QString::fromLatin1(move.text));
    button->setAutoRaise(true);
    const int step = move.step;
    connect(button, &QToolButton::clicked, this, [this, step] {
      const int rows = fFilterModel->rowCount();
      // With no rows, clamp would get a high bound of -1 below its low bound of 0.
      if (rows == 0) return;
      // -1 when no row is current, so ">" lands on row 0 and "<" is clamped to 0.
      const int current = grdDataViewerDBTableView->currentIndex().row();
      int row = step == -2 ? 0 : step == 2 ? rows - 1 : current + step;
      // With 10 rows and row 9 current, ">" gives 10, clamped to 9.
      row = std::clamp(row, 0, rows - 1);
      // The index comes from the proxy, so the move follows the sorted order the user sees.
      grdDataViewerDBTableView->setCurrentIndex(fFilterModel->index(row, 0));
    });
    navigator->addWidget(button);
  }
  navigator->addStretch();
  fNavigator->setVisible(false);
  layout->addWidget(fNavigator);

  // The filter box is always there; its text is a condition the server applies, so
  // Enter reads the rows again with it.
  fFilterBox = new QLineEdit(this);
  fFilterBox->setObjectName(QStringLiteral("grdDataViewerFilterBox"));
  fFilterBox->setClearButtonEnabled(true);
  fFilterBox->setPlaceholderText(QStringLiteral("Filter"));
  // Enter reads again; typing alone does not.
  connect(fFilterBox, &QLineEdit::returnPressed, this, [this] { btnFilterDataClick(); });
  layout->addWidget(fFilterBox);

  stsDataViewer = new QStatusBar(this);
  stsDataViewer->setObjectName(QStringLiteral("stsDataViewer"));
  stsDataViewer->setSizeGripEnabled(false);
  // The message panel (4) takes the width the fixed panels leave; 5 and 6 show nothing
  // here and take none. A message longer than that is cut and shown whole as a tip.
  const struct {
    int width;
    Qt::Alignment alignment;
  } panels[7] = {{200, Qt::AlignLeft | Qt::AlignVCenter}, {150, Qt::AlignLeft | Qt::AlignVCenter},
                 {70, Qt::AlignCenter},                   {80, Qt::AlignRight | Qt::AlignVCenter},
                 {0, Qt::AlignLeft | Qt::AlignVCenter},   {0, Qt::AlignLeft | Qt::AlignVCenter},
                 {0, Qt::AlignLeft | Qt::AlignVCenter}};
  // Panel 2 holds the state word, panel 3 the row count and panel 4 the message, as RunQuery,
  // ShowFailure and OnQueryAnswer set them.
  for (int i = 0; i < 7; ++i) {
    fPanels[i] = new TStatusPanel(QString(), panels[i].width, panels[i].alignment, stsDataViewer);
    // Only panel 4 gets a stretch factor, so it takes the width left over.
    stsDataViewer->addWidget(fPanels[i], i == 4 ? 1 : 0);
  }
  fPanels[2]->setText(QStringLiteral("Ready"));
  layout->addWidget(stsDataViewer);

  connect(btnEditMode, &QToolButton::clicked, this, [this] { btnEditModeClick(); });
  connect(btnBestFit, &QToolButton::clicked, this, [this] { btnBestFitClick(); });

  // F5 reads the rows again, with the filter as it stands.
  auto *refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
  // F5 fires only while focus is inside this viewer, so several viewer tabs do not compete for it.
  refresh->setContext(Qt::WidgetWithChildrenShortcut);
  connect(refresh, &QShortcut::activated, this, [this] { btnFilterDataClick(); });

  fWorker = std::make_unique<TSQLWorkerClient>();
  // Runs once a worker exists: it sends the bound server and database as a connection request,
  // whose answer reaches OnConnection.
  fWorker->OnWorkerStarted = [this](msg::ThreadId) {
    auto request = std::make_unique<TrdbmsSQLIPCConnection>();
    request->Server->Assign(*fServer, true, true);
    request->Database->Assign(*fDatabase, true);
    if (fWorker->Connect(std::move(request)) != TSQLWorkerPost::Posted)
      ShowFailure(QStringLiteral("The viewer's SQL worker has ended"));
  };
  fWorker->OnWorkerFailed = [this](const QString &aReason) { ShowFailure(aReason); };
  fWorker->OnConnected = [this](auto aAnswer) { OnConnection(std::move(aAnswer)); };
  fWorker->OnQueryExecuted = [this](auto aAnswer) { OnQueryAnswer(std::move(aAnswer)); };
}

// Aborting only when a read is out leaves an idle worker to end quietly.
TframeDataViewer::~TframeDataViewer() {
  // A statement still running on the server is stopped before its worker ends:
  // the worker served only this viewer.
  if (fRunning) fWorker->Abort();
  // Reset in the body, the worker client ends before any member is destroyed; by declaration order
  // it would outlive fRows and fPendingSQL, which its callbacks reach.
  fWorker.reset();
}

void TframeDataViewer::BindData(const TrdbmsConnectionParams_Server &aServer,
                                const TrdbmsConnectionParams_Database &aDatabase) {
  // The viewer owns copies; they are read when the worker starts and by QuotedObjectName on each
  // read.
  fServer = aServer.Clone();
  fDatabase = aDatabase.Clone();
}

void TframeDataViewer::btnBestFitClick() {
  TResultsPane::BestFitColumns(grdDataViewerDBTableView);
}

void TframeDataViewer::btnEditModeClick() {
  // The navigator shows and editing is allowed only while the button is checked.
  srcDataViewer.AutoEdit = btnEditMode->isChecked();
  grdDataViewerDBTableView->setEditTriggers(srcDataViewer.AutoEdit ? QAbstractItemView::AllEditTriggers
                                                                   : QAbstractItemView::NoEditTriggers);
  fNavigator->setVisible(srcDataViewer.AutoEdit);
}

QByteArray TframeDataViewer::SaveLayout() const {
  QByteArray blob;
  QDataStream out(&blob, QIODevice::WriteOnly);
  // The stream format is pinned so a blob written now reads the same under a later Qt.
  out.setVersion(QDataStream::Qt_6_4);
  // ReadLayout reads these four in the same order.
  out << kLayoutMagic << kLayoutVersion << grdDataViewerDBTableView->horizontalHeader()->saveState()
      << fFilterBox->text();
  return blob;
}

void TframeDataViewer::GetDesktopInfo(TAppDesktopData &aDesktopData) const {
  aDesktopData.fWindowType = TAppDesktopDataWindowtype::wtDataViewer;
  // The record's server carries no database list of its own; its one database goes into fDatabase.
  aDesktopData.fServer->Databases.Clear();
  aDesktopData.fServer->Assign(*fServer, true, false);
  aDesktopData.fDatabase->Assign(*fDatabase, true);
  aDesktopData.fObjectSchemaName = fObjectSchemaName;
  aDesktopData.fObjectName = fObjectName;
  aDesktopData.fObjectScopeKind = fObjectScopeKind;
  aDesktopData.fObjectType = fObjectType;
  aDesktopData.fDataStream = SaveLayout();
}

void TframeDataViewer::RestoreDesktopFilterFromStream(const QByteArray &aStream) {
  // The whole blob is kept for OnQueryAnswer, which applies the header state once columns exist.
  fRestoredFilter = aStream;
  // The filter is known before any row is read, so the first read is already narrowed;
  // the column layout has to wait for the columns.
  QByteArray headerState;
  QString filter;
  // A blob that is not a layout leaves the filter box as it was.
  if (ReadLayout(aStream, headerState, filter)) SetFilterText(filter);
}

bool TframeDataViewer::ReadLayout(const QByteArray &aStream, QByteArray &aHeaderState, QString &aFilter) {
  QDataStream in(aStream);
  in.setVersion(QDataStream::Qt_6_4);
  quint32 magic = 0;
  quint16 version = 0;
  in >> magic >> version;
  // An empty or foreign blob fails here, before any field is read into the outputs.
  if (in.status() != QDataStream::Ok || magic != kLayoutMagic || version < 1) return false;
  in >> aHeaderState >> aFilter;
  return in.status() == QDataStream::Ok;
}

bool TframeDataViewer::LoadFilterFromStream(const QByteArray &aStream) {
  QByteArray headerState;
  QString filter;
  if (!ReadLayout(aStream, headerState, filter)) return false;
  // Updates are held so the header restore and the filter text show in one repaint; setting the
  // text does not start a read.
  grdDataViewerDBTableView->setUpdatesEnabled(false);
  if (!headerState.isEmpty()) grdDataViewerDBTableView->horizontalHeader()->restoreState(headerState);
  fFilterBox->setText(filter);
  grdDataViewerDBTableView->setUpdatesEnabled(true);
  return true;
}

// " id > 3 " on T gives "select * from T where id > 3"; a blank filter gives "select * from T "
// with its trailing space.
QString TframeDataViewer::BuildSelectText(const QString &aTable, const QString &aFilter) {
  const QString filter = aFilter.trimmed();
  const QString where = filter.isEmpty() ? QString() : QStringLiteral("where ") + filter;
  return QStringLiteral("select * from %1 %2").arg(aTable, where);
}

QString TframeDataViewer::QuotedObjectName() const {
  return TRDBMSSQLGenerator::QuoteQualifiedName(fDatabase->RDBMSKind(), fObjectSchemaName, fObjectName);
}

void TframeDataViewer::RunQuery(const QString &aFilter) {
  // A call during a running read is dropped without a message.
  if (fRunning) return;
  // The filter is one condition of the read. A second statement after it (typed, or kept
  // by a desktop and run again at start-up) is refused here, before anything is sent; one
  // that only the server would read as such, the server refuses itself (OneStatement).
  const std::optional<std::string> select = dbc::single_statement(
      BuildSelectText(QuotedObjectName(), aFilter).toStdString(),
      dbc::script_dialect_for_driver(fDatabase->DriverID.toStdString()));
  if (!select) {
    ShowFailure(QStringLiteral("Not run: the filter holds a second statement, and is one condition"));
    return;
  }
  fPanels[2]->setText(QStringLiteral("Running"));
  // The row count is unknown until the answer arrives.
  fPanels[3]->setText(QStringLiteral(" --- "));
  fPanels[4]->clear();
  ExecuteSelect(QString::fromStdString(*select));
}

void TframeDataViewer::ExecuteSelect(const QString &aSQL) {
  fPendingSQL = aSQL;
  fRunning = true;
  // Not connected: an existing worker will connect and OnConnection sends the statement; with no
  // worker, one is requested, and failing that the read ends here.
  if (fConnected) {
    SendPendingQuery();
  } else if (!fWorker->Worker() && !fWorker->RequestWorker()) {
    ShowFailure(QStringLiteral("No SQL manager is running: this viewer cannot reach a database"));
  }
}

void TframeDataViewer::SendPendingQuery() {
  auto request = std::make_unique<TrdbmsSQLIPCQueryExecution>();
  request->Execution->Mode = TrdbmsQueryExecutionMode::qemBatch;
  request->Execution->OneStatement = true;
  // Emptying fPendingSQL keeps OnConnection from sending the same statement twice.
  request->Execution->SQL = std::exchange(fPendingSQL, QString());
  if (fWorker->ExecuteQuery(std::move(request)) != TSQLWorkerPost::Posted)
    ShowFailure(QStringLiteral("The viewer's SQL worker has ended; the request was not sent"));
}

void TframeDataViewer::ShowFailure(const QString &aMessage) {
  // Clearing fRunning lets the next RunQuery go through.
  fRunning = false;
  fPendingSQL.clear();
  fPanels[2]->setText(QStringLiteral("Failed"));
  fPanels[3]->setText(QStringLiteral(" --- "));
  fPanels[4]->setText(aMessage);
}

void TframeDataViewer::OnConnection(std::unique_ptr<TrdbmsSQLIPCConnection> aRequest) {
  if (!aRequest) return;
  if (!aRequest->Success) {
    ShowFailure(aRequest->ErrorMessage);
    return;
  }
  // Later reads go straight to SendPendingQuery; on failure fConnected stays false.
  fConnected = true;
  // Only a read already waiting is sent; a connection with nothing pending just stands ready.
  if (fRunning && !fPendingSQL.isEmpty()) SendPendingQuery();
}

void TframeDataViewer::OnQueryAnswer(std::unique_ptr<TrdbmsSQLIPCQueryExecution> aRequest) {
  // Cleared before any check, so even an empty answer unlocks the next read.
  fRunning = false;
  if (!aRequest) return;
  TExecutionResultDataset *result = nullptr;
  // The last info entry that carries rows becomes the result.
  for (auto &info : aRequest->Execution->Info)
    if (info && info->Data) result = info.get();
  if (!aRequest->Success || !result || !result->Success) {
    QString message = aRequest->ErrorMessage;
    // The request's own error wins; otherwise the first failing entry's message is used.
    for (auto &info : aRequest->Execution->Info)
      if (info && !info->Success && message.isEmpty()) message = info->Message;
    ShowFailure(message.isEmpty() ? QStringLiteral("The query gave no rows") : message);
    return;
  }
  // The grid's model goes before the rows it reads.
  auto rows = std::move(result->Data);
  auto *model = new TResultDatasetModel(rows.get(), this);
  // The proxy leaves the old model before it is deleted, and the old rows are freed only when
  // fRows is replaced, after their model is gone.
  fFilterModel->setSourceModel(model);
  delete fRowsModel;
  fRowsModel = model;
  fRows = std::move(rows);
  InstallBlobColumns(grdDataViewerDBTableView, *fRows);
  fPanels[2]->setText(QStringLiteral("Ready"));
  // The count in the user's locale, for example 12345 as "12,345" in English.
  fPanels[3]->setText(QLocale().toString(static_cast<qlonglong>(fRows->row_count())));
  // The layout names columns, so it fits only once they are there.
  if (!fRestoredFilter.isEmpty()) LoadFilterFromStream(std::exchange(fRestoredFilter, QByteArray()));
}

// Counts the rows the proxy passes, not the dataset's rows.
int TframeDataViewer::RowCount() const { return fFilterModel->rowCount(); }

QString TframeDataViewer::StatusPanelText(int aPanel) const {
  // Any index outside 0 to 6 gives an empty string.
  return aPanel >= 0 && aPanel < 7 ? fPanels[aPanel]->text() : QString();
}

QString TframeDataViewer::FilterText() const { return fFilterBox->text(); }

void TframeDataViewer::SetFilterText(const QString &aText) { fFilterBox->setText(aText); }
