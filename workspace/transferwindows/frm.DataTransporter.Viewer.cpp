/*
 * Shows each transfer as one row of a tree view whose model owns the transfer views, with one
 * child row under any transfer that has error text. Messages reach ProcessMessage through fWindow
 * and replace the whole list, update a row found by ID, append a new row, or show the window. Each
 * update only raises fChangesCount, and the one-second timer resets the model while that count is
 * above zero. A click on the action cell leads to Abort or Clear, and each asks the user to
 * confirm first.
 */
#include "transferwindows/frm.DataTransporter.Viewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/application.dialogs.h"
#include "transporter/SQL.Tasks.DataTransporter.Mngr.h"

TfrmDataTransporterViewer *DataTransporterViewer = nullptr;

namespace {

// Child rows set this low bit in their internal id and top-level rows use id 0, so any nonzero id
// marks a preview line.
constexpr std::uintptr_t kPreview = 1;  // internal id bit of a preview row

// Draws a 16-pixel icon in aColor: 'x' a cross, 'c' a box under a bar, 's' a square, and any other
// shape a circle.
QIcon Picture(const QColor &aColor, char aShape) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(aColor.darker(140), 1));
  p.setBrush(aColor);
  switch (aShape) {
    case 'x':  // abort
      p.setPen(QPen(aColor, 3));
      p.drawLine(3, 3, 13, 13);
      p.drawLine(13, 3, 3, 13);
      break;
    case 'c':  // clear
      p.drawRect(3, 6, 10, 8);
      p.drawLine(2, 4, 14, 4);
      break;
    case 's':
      p.drawRect(3, 3, 10, 10);
      break;
    default:
      p.drawEllipse(2, 2, 12, 12);
  }
  return QIcon(pm);
}

}  // namespace

// ------------------------------------------------------------------ data source

TDataTransporterDataSource::TDataTransporterDataSource(TList aList, QObject *aParent)
    : QAbstractItemModel(aParent), FDataViewList(std::move(aList)) {
  // The order is fixed: data() takes indices 0 to 6 for status pictures and 7 plus the action
  // number for the action cell.
  fImages = {Picture(QColor(0x9e, 0x9e, 0x9e), 'o'), Picture(QColor(0x64, 0xb5, 0xf6), 'o'),
             Picture(QColor(0x1e, 0x88, 0xe5), 'o'), Picture(QColor(0x00, 0x89, 0x7b), 'o'),
             Picture(QColor(0x7e, 0x57, 0xc2), 'o'), Picture(QColor(0x43, 0xa0, 0x47), 'o'),
             Picture(QColor(0xe5, 0x39, 0x35), 's'), Picture(QColor(0xd3, 0x2f, 0x2f), 'x'),
             Picture(QColor(0x75, 0x75, 0x75), 'c')};
}

// A linear search by ID that returns a non-owning pointer, valid only until that row is erased or
// the list is replaced.
TSQLTaskDataTransporterDataView *TDataTransporterDataSource::FindByID(std::uint32_t aID) const {
  for (const auto &v : FDataViewList)
    if (v->ID == aID) return v.get();
  return nullptr;
}

// A full reset instead of per-row signals makes the view read the row counts again, so appended
// rows and new or vanished preview lines appear.
void TDataTransporterDataSource::DataChanged() {
  beginResetModel();
  endResetModel();
}

int TDataTransporterDataSource::ActionOf(std::int16_t aStatus) {
  namespace St = TSQLTaskDataTransporterStatus;
  // A transfer can be aborted in every state before its end: also while it waits for
  // a worker or for its source query's first row ("Preparing").
  if (aStatus >= St::Preparing && aStatus <= St::Unpreparing) return 0;
  if (aStatus == St::Done || aStatus == St::Aborted || aStatus == St::Error) return 1;
  // Any other status gets no action, so its action cell stays empty and a click on it does
  // nothing.
  return -1;
}

int TDataTransporterDataSource::ActionOf(const TSQLTaskDataTransporterDataView &aView) {
  // Example: a running status with a null ptrAbortJob gives -1 (no icon, no click), while an ended
  // row still gives 1 without a stop.
  const int action = ActionOf(aView.Status);
  // A row without a stop (one a worker's batch move posts) has nothing to abort.
  return action == 0 && !aView.ptrAbortJob ? -1 : action;
}

QString TDataTransporterDataSource::TimeText(const QDateTime &aTime) {
  return aTime.isValid() ? aTime.toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("---");
}

QString TDataTransporterDataSource::CountText(std::int64_t aCount) {
  // Going through double with no decimals gives the locale's digit grouping: in an English locale
  // 1234567 becomes "1,234,567", padded on the left to 12 characters.
  return QLocale().toString(double(aCount), 'f', 0).rightJustified(12);
}

QString TDataTransporterDataSource::RateText(std::int64_t aRecordsPerSecond) {
  // Shown in thousands with one decimal: 2500 records per second becomes "2.5", padded to 12
  // characters, then "k/s" is added.
  return QLocale().toString(double(aRecordsPerSecond) / 1000.0, 'f', 1).rightJustified(12) + QStringLiteral("k/s");
}

QModelIndex TDataTransporterDataSource::index(int row, int column, const QModelIndex &parent) const {
  if (row < 0 || column < 0 || column >= kColumnCount) return {};
  if (!parent.isValid()) {
    if (row >= static_cast<int>(FDataViewList.size())) return {};
    // Top-level rows carry internal id 0, which parent() and data() read as not a preview line.
    return createIndex(row, column, quintptr(0));
  }
  // Only a top-level parent can have a child, and only at row 0; whether the parent actually has
  // error text is left to rowCount.
  if (parent.internalId() != 0 || row != 0) return {};
  // Packs the parent's row plus one above the kPreview bit. For parent row 2 the id is (3 << 1) |
  // 1 = 7, and the plus one keeps the child of row 0 at 3, never 0.
  return createIndex(row, column, quintptr((parent.row() + 1) << 1 | kPreview));
}

QModelIndex TDataTransporterDataSource::parent(const QModelIndex &child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  // Undoes the packing: id 7 shifts right to 3, and minus one gives parent row 2, always in column
  // 0.
  return createIndex(static_cast<int>(child.internalId() >> 1) - 1, 0, quintptr(0));
}

int TDataTransporterDataSource::rowCount(const QModelIndex &parent) const {
  if (!parent.isValid()) return static_cast<int>(FDataViewList.size());
  // Preview lines and cells outside column 0 have no children, so only column 0 of a transfer can
  // hold its preview line.
  if (parent.internalId() != 0 || parent.column() != 0) return 0;
  const auto &v = FDataViewList[static_cast<std::size_t>(parent.row())];
  // A row has its preview child exactly while ErrMsg is non-empty, and a change to ErrMsg shows
  // only after a reset.
  return v->ErrMsg.isEmpty() ? 0 : 1;
}

int TDataTransporterDataSource::columnCount(const QModelIndex &) const { return kColumnCount; }

QVariant TDataTransporterDataSource::data(const QModelIndex &index, int role) const {
  if (!index.isValid()) return {};
  if (index.internalId() != 0) {
    // The preview line: the error text, italic and maroon.
    const auto &v = FDataViewList[static_cast<std::size_t>((index.internalId() >> 1) - 1)];
    // The preview line has text only in column 0, which the view spans across the whole row.
    if (index.column() != 0) return {};
    if (role == Qt::DisplayRole) return v->ErrMsg;
    if (role == Qt::ForegroundRole) return QColor(0x80, 0, 0);
    if (role == Qt::FontRole) {
      QFont f;
      f.setItalic(true);
      return f;
    }
    return {};
  }
  const auto &v = FDataViewList[static_cast<std::size_t>(index.row())];
  const int col = index.column();
  if (role == Qt::TextAlignmentRole) {
    if (col == colCount || col == colRate || col == colStatusImage || col == colAction)
      return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  if (role == Qt::DecorationRole) {
    if (col == colStatusImage) {
      // Status values 0 to 5 map to pictures 0 to 5 and status 9 maps to picture 6; any other
      // status shows no picture.
      static const std::int16_t values[] = {0, 1, 2, 3, 4, 5, 9};
      for (int i = 0; i < 7; ++i)
        if (values[i] == v->Status) return fImages[static_cast<std::size_t>(i)];
      return {};
    }
    if (col == colAction) {
      const int action = ActionOf(*v);
      // Action 0 takes picture 7, the cross, and action 1 takes picture 8; -1 leaves the cell
      // empty.
      if (action >= 0) return fImages[static_cast<std::size_t>(7 + action)];
    }
    return {};
  }
  if (role == Qt::ToolTipRole) {
    if (col == colSource) return v->SourceHint;
    if (col == colTarget) return v->TargetHint;
    return {};
  }
  // For the action cell, EditRole gives the action number (0, 1 or -1) instead of an icon.
  if (role == Qt::EditRole && col == colAction) return ActionOf(*v);
  if (role != Qt::DisplayRole) return {};
  switch (col) {
    case colID: return QVariant::fromValue<qulonglong>(v->ID);
    case colSource: return v->Source;
    case colTarget: return v->Target;
    case colStatus: return v->StatusStr;
    case colStart: return TimeText(v->StartTime);
    case colEnd: return TimeText(v->EndTime);
    case colCount: return CountText(v->RecordCount);
    case colRate: return RateText(v->RecordPerSec);
    case colErrMsg: return v->ErrMsg;
    default: return {};
  }
}

QVariant TDataTransporterDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char *const captions[] = {"ID", "Source", "Target", "Status", "Starttime", "Endtime",
                                         "Rec. Cnt", "Rec/sec", "", "", "Error messages"};
  return section >= 0 && section < kColumnCount ? QString::fromLatin1(captions[section]) : QString();
}

// ------------------------------------------------------------------ window

TfrmDataTransporterViewer::TfrmDataTransporterViewer(QWidget *aParent)
    : QWidget(aParent, Qt::Tool), FCustomDTS(std::make_unique<TDataTransporterDataSource>()) {
  setObjectName(QStringLiteral("frmDataTransporterViewer"));
  setWindowTitle(QStringLiteral("Batchmove monitor"));
  // Wider than the classic 534 pixels: the system's UI font needs the room for the
  // twelve-place numbers.
  resize(680, 214);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  grdDataTransportTV = new QTreeView(this);
  grdDataTransportTV->setObjectName(QStringLiteral("grdDataTransportTV"));
  grdDataTransportTV->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdDataTransportTV->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdDataTransportTV->setSelectionMode(QAbstractItemView::SingleSelection);
  grdDataTransportTV->setRootIsDecorated(false);
  grdDataTransportTV->setItemsExpandable(false);
  grdDataTransportTV->setUniformRowHeights(false);
  grdDataTransportTV->setFocusPolicy(Qt::NoFocus);
  grdDataTransportTV->setAllColumnsShowFocus(true);
  layout->addWidget(grdDataTransportTV);
  // Replaces the empty model made in the initialiser list and sets up the column widths, hiding
  // and stretching.
  SetDataSource({});
  connect(grdDataTransportTV, &QTreeView::clicked, this,
          [this](const QModelIndex &index) { grdDataTransportTVCellClick(index); });

  tmGridRefresh = new QTimer(this);
  tmGridRefresh->setObjectName(QStringLiteral("tmGridRefresh"));
  tmGridRefresh->setInterval(1000);
  connect(tmGridRefresh, &QTimer::timeout, this, [this] { tmGridRefreshTimer(); });

  fWindow = std::make_unique<msg::QtWindow>([this](msg::Message &m) { ProcessMessage(m); });
  // The handle is registered with true here and with false in the destructor.
  RegisterDataTransporterViewer(fWindow->handle(), true);
}

TfrmDataTransporterViewer::~TfrmDataTransporterViewer() {
  RegisterDataTransporterViewer(fWindow->handle(), false);
  // The model is detached first because FCustomDTS is destroyed with the members, before QWidget
  // deletes the child tree view, and the view must not keep that pointer.
  grdDataTransportTV->setModel(nullptr);
}

void TfrmDataTransporterViewer::SetDataSource(TDataTransporterDataSource::TList aList) {
  auto source = std::make_unique<TDataTransporterDataSource>(std::move(aList));
  // The view switches to the new model before the move releases the old one, so the view never
  // points at a freed model.
  grdDataTransportTV->setModel(source.get());
  FCustomDTS = std::move(source);
  // One width per column, in enum order. The error-message column is 0 wide and also hidden,
  // because its text shows in the preview lines.
  static const int widths[] = {40, 100, 100, 70, 70, 70, 95, 105, 22, 22, 0};
  for (int c = 0; c < TDataTransporterDataSource::kColumnCount; ++c) grdDataTransportTV->setColumnWidth(c, widths[c]);
  grdDataTransportTV->setColumnHidden(TDataTransporterDataSource::colErrMsg, true);
  grdDataTransportTV->header()->setStretchLastSection(false);
  grdDataTransportTV->header()->setSectionResizeMode(TDataTransporterDataSource::colSource, QHeaderView::Stretch);
  grdDataTransportTV->header()->setSectionResizeMode(TDataTransporterDataSource::colTarget, QHeaderView::Stretch);
  // A tree view reset drops expansion and spanning, so after each reset every row with a preview
  // child has its first column spanned again and is expanded.
  connect(FCustomDTS.get(), &QAbstractItemModel::modelReset, grdDataTransportTV, [this] {
    for (int r = 0; r < FCustomDTS->rowCount(); ++r) {
      const QModelIndex row = FCustomDTS->index(r, 0);
      if (FCustomDTS->rowCount(row)) {
        grdDataTransportTV->setFirstColumnSpanned(0, row, true);
        grdDataTransportTV->expand(row);
      }
    }
  });
  // Resets once straight away so the lambda spans and expands the preview lines of the list just
  // set.
  FCustomDTS->DataChanged();
}

void TfrmDataTransporterViewer::ProcessMessage(msg::Message &m) {
  switch (m.msg) {
    case WM_DATATRANSPORTER_VIEW_LIST:
      // A full list replaces the model and all its rows, and the previous views are freed with the
      // old model.
      if (auto list = m.take<TDataViewListPayload>()) SetDataSource(std::move(list->Views));
      break;
    case WM_DATATRANSPORTER_VIEW_UPDATE:
      if (m.lParam == 0) {
        if (auto view = m.take<TSQLTaskDataTransporterDataView>()) {
          if (auto *row = FCustomDTS->FindByID(view->ID)) {
            // For a known ID the existing view is overwritten in place and keeps its position in
            // the list.
            row->Assign(*view);
          } else {
            // An unknown ID is appended straight to the list, and the view sees the new row only
            // at the next timer reset.
            FCustomDTS->List().push_back(std::move(view));
            // A new transfer is work going on: the monitor comes to view, as it does
            // for a worker's busy notice.
            if (!isVisible()) show();
            raise();
          }
        }
      } else if (m.lParam == 1) {
        // With lParam 1 the payload is an exchange, which updates only a row already known by ID
        // and is dropped otherwise.
        if (auto exchange = m.take<TSQLTaskDataTransporterDataExchange>())
          if (auto *row = FCustomDTS->FindByID(exchange->ID)) row->Assign(*exchange);
      }
      // Counted for every update message, even one that matched no row or carried no payload.
      ++fChangesCount;
      break;
    case WM_DATATRANSPORTER_STATUS:
      // Only a status message with lParam 1 makes the monitor visible, and no message here hides
      // it.
      if (m.lParam == 1 && !isVisible()) show();
      break;
    default:
      break;
  }
}

void TfrmDataTransporterViewer::tmGridRefreshTimer() {
  if (fChangesCount <= 0) return;
  const QModelIndex current = grdDataTransportTV->currentIndex();
  // Remembers the current transfer by its top-level row number; a selected preview line is not
  // restored.
  const int row = current.isValid() && !current.parent().isValid() ? current.row() : -1;
  FCustomDTS->DataChanged();
  // The row is restored only if the list still has that many rows after the reset.
  if (row >= 0 && row < FCustomDTS->rowCount())
    grdDataTransportTV->setCurrentIndex(FCustomDTS->index(row, 0));
  fChangesCount = 0;
}

void TfrmDataTransporterViewer::grdDataTransportTVCellClick(const QModelIndex &aIndex) {
  // Preview lines, and every column except the action cell, are ignored.
  if (!aIndex.isValid() || aIndex.parent().isValid() || aIndex.column() != TDataTransporterDataSource::colAction)
    return;
  const auto &list = FCustomDTS->List();
  if (aIndex.row() < 0 || aIndex.row() >= static_cast<int>(list.size())) {
    ShowError(QStringLiteral("Invalid record index"));
    return;
  }
  TSQLTaskDataTransporterDataView &view = *list[static_cast<std::size_t>(aIndex.row())];
  const int action = TDataTransporterDataSource::ActionOf(view);
  if (action == 0) Abort(view);
  else if (action == 1) Clear(view);
}

void TfrmDataTransporterViewer::Abort(TSQLTaskDataTransporterDataView &aView) {
  const int id = static_cast<int>(aView.ID);
  // Tested before the general check below, which also refuses aborted jobs but gives a less
  // specific message.
  if (aView.Status == TSQLTaskDataTransporterStatus::Aborted) {
    ShowInformationFmt(QStringLiteral("Job already aborted (ID = %d)"), id);
    return;
  }
  if (TDataTransporterDataSource::ActionOf(aView.Status) != 0) {
    ShowInformationFmt(QStringLiteral("Cannot abort current job (ID = %d)"), id);
    return;
  }
  if (!ShowConfirmationFmt(QStringLiteral("Abort Job? (ID=%d)"), id)) return;
  // After the user confirms, a view without a stop is left as it is and no refresh is counted.
  if (aView.ptrAbortJob) {
    aView.AbortJob();
    ++fChangesCount;
  }
}

void TfrmDataTransporterViewer::Clear(TSQLTaskDataTransporterDataView &aView) {
  const int id = static_cast<int>(aView.ID);
  if (TDataTransporterDataSource::ActionOf(aView.Status) == 0) {
    ShowInformationFmt(QStringLiteral("Job in progress (ID = %d)"), id);
    return;
  }
  if (!ShowConfirmationFmt(QStringLiteral("Clear Job? (ID=%d)"), id)) return;
  auto &list = FCustomDTS->List();
  // Frees the view, so aView dangles from this point on.
  std::erase_if(list, [&](const auto &v) { return v.get() == &aView; });
  // Raising the count lets the direct call below get past its zero check.
  ++fChangesCount;
  tmGridRefreshTimer();  // the row goes at once: nothing may point at it any more
}

void TfrmDataTransporterViewer::showEvent(QShowEvent *e) {
  if (!fInitialized) {
    // The first time it comes up over the main window, centred.
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w != this && w->isVisible() && w->inherits("QMainWindow")) {
        // Centres on the first visible main window; if there is none, the window keeps its
        // position.
        move(w->geometry().center() - rect().center());
        break;
      }
  }
  QWidget::showEvent(e);
  // The refresh timer runs only while the monitor is shown, and closeEvent stops it.
  tmGridRefresh->start();
  fInitialized = true;
}

void TfrmDataTransporterViewer::closeEvent(QCloseEvent *e) {
  tmGridRefresh->stop();
  // Hides without destroying, so DataTransporterViewer stays valid and a later message can show
  // the window again.
  hide();
  e->ignore();  // closing only hides
}

TfrmDataTransporterViewer *CreateDataTransporterViewer() {
  // Made on the first call and reused after that; once FreeDataTransporterViewer has run, the next
  // call makes a new one.
  if (!DataTransporterViewer) DataTransporterViewer = new TfrmDataTransporterViewer();
  return DataTransporterViewer;
}

void FreeDataTransporterViewer() {
  delete DataTransporterViewer;
  DataTransporterViewer = nullptr;
}
