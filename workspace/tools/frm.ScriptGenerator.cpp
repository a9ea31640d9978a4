/*
 * Builds a two-card window: the first card lists tables with tick boxes and the DDL options, and
 * the second shows the generated script read-only. Bind copies the browser node's connection and
 * names and fills the list. Preview gathers the ticked tables and options, then DoGenerateScript
 * runs the generator on a detached thread with a cloned connection. That thread posts progress
 * steps and the final script or error to the window's message handle, and HandleMessage turns them
 * into progress-bar steps and a call to ShowScript. fTask allows one preview at a time, and Finish
 * posts the script to the main window as a new query editor request and closes.
 */
#include "tools/frm.ScriptGenerator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "app/application.dialogs.h"
#include "app/window.placement.h"
#include "browser/classes.objectbrowser.h"
#include "connection/rdbms.connection.classes.h"
#include "connection/rdbms.connection.h"
#include "dbclient/dbc.connection.h"
#include "editor/frame.queryeditor.h"
#include "records/main.window.messages.h"
#include "messaging/msg.qt.h"
#include "metadata/rdbms.metadata.h"
#include "records/classes.FrameRequest.h"
#include "sqlgen/rdbms.SQLGenerator.h"

namespace {

// The outcome of one preview, posted with WM_SCRIPT_GENERATED.
struct TScriptGeneratedPayload : msg::Payload {
  // Script is cleared when the generator throws, and Error then holds the exception's message;
  // HandleMessage shows the empty script first and the error after it.
  QString Script;
  QString Error;
};

}  // namespace

// What the window and its running task share: the task keeps it alive for as
// long as it runs, so a window that is gone leaves nothing dangling.
struct TfrmScriptTable::TTask {
  // Set only by the window's destructor, and handed to GenerateTableScript by address.
  std::atomic<bool> Stop{false};
  // The preview connection's abort token, taken before the thread starts, so a destructor that
  // runs early can still reach it.
  std::shared_ptr<dbc::CancelToken> Abort;
};

// Qt::Window makes a top-level window even with a parent, and WA_DeleteOnClose makes close() free
// it; messages posted to the handle are routed to HandleMessage.
TfrmScriptTable::TfrmScriptTable(QWidget *aParent) : QWidget(aParent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Script Generator"));
  fWindow = new msg::QtWindow([this](msg::Message &m) { HandleMessage(m); }, this);
  BuildForm();
}

// Only signals the task and does not wait for it; the thread holds its own shared_ptr to TTask, so
// Stop stays valid after the window is gone.
TfrmScriptTable::~TfrmScriptTable() {
  if (fTask) {
    fTask->Stop.store(true, std::memory_order_release);
    if (fTask->Abort) fTask->Abort->abort();
  }
}

msg::WindowHandle TfrmScriptTable::Handle() const { return fWindow->handle(); }

void TfrmScriptTable::BuildForm() {
  auto *layout = new QVBoxLayout(this);
  cpGenerator = new QStackedWidget(this);
  layout->addWidget(cpGenerator);

  cardScriptParameters = new QWidget(cpGenerator);
  auto *parameters = new QVBoxLayout(cardScriptParameters);
  auto *top = new QHBoxLayout;
  parameters->addLayout(top, 1);

  auto *tablesBox = new QGroupBox(QStringLiteral("Selected tables"), cardScriptParameters);
  auto *tablesLayout = new QVBoxLayout(tablesBox);
  edtTableList = new QListWidget(tablesBox);
  edtTableList->setContextMenuPolicy(Qt::CustomContextMenu);
  tablesLayout->addWidget(edtTableList);
  top->addWidget(tablesBox, 1);

  pmTableList = new QMenu(this);
  // The tag is copied into the lambda by an init-capture, since a structured binding cannot be
  // captured directly in C++17.
  const std::pair<const char *, int> items[] = {{"Select all", 1}, {"Unselect all", 0}, {"Invert selection", 2}};
  for (const auto &[caption, tag] : items) {
    QAction *action = pmTableList->addAction(QString::fromLatin1(caption));
    action->setData(tag);
    connect(action, &QAction::triggered, this, [this, tag = tag] { mniTableSelectAllClick(tag); });
  }
  // A scroll area reports the menu position in viewport coordinates, so it is mapped to global
  // through the viewport, not the list itself.
  connect(edtTableList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &aAt) { pmTableList->popup(edtTableList->viewport()->mapToGlobal(aAt)); });

  auto *optionsBox = new QGroupBox(QStringLiteral("Script options"), cardScriptParameters);
  auto *options = new QGridLayout(optionsBox);
  edtCollatePerTable = new QCheckBox(QStringLiteral("Collate per table"), optionsBox);
  options->addWidget(edtCollatePerTable, 0, 0, 1, 3);
  options->addWidget(new QLabel(QStringLiteral("Naming"), optionsBox), 1, 0);
  edtTableNaming = new QComboBox(optionsBox);
  // The item data 0, 1 and 2 become TrdbmsNamingConvention by a static_cast in
  // btnScriptPreviewClick, so this order must match that enum's values.
  edtTableNaming->addItem(QStringLiteral("Tablename"), 0);
  edtTableNaming->addItem(QStringLiteral("Schema.Tablename"), 1);
  edtTableNaming->addItem(QStringLiteral("DB.Schema.Tablename"), 2);
  edtTableNaming->setCurrentIndex(1);
  options->addWidget(edtTableNaming, 1, 1, 1, 2);
  options->addWidget(new QLabel(QStringLiteral("Drop"), optionsBox), 2, 1);
  options->addWidget(new QLabel(QStringLiteral("Create"), optionsBox), 2, 2);
  // Fills one grid row: the caption in column 0, the Drop box in column 1 and the Create box in
  // column 2, storing the new boxes into the referenced members.
  auto row = [&](int aRow, const char *aCaption, QCheckBox *&aDrop, QCheckBox *&aCreate) {
    options->addWidget(new QLabel(QString::fromLatin1(aCaption), optionsBox), aRow, 0);
    aDrop = new QCheckBox(optionsBox);
    aCreate = new QCheckBox(optionsBox);
    options->addWidget(aDrop, aRow, 1);
    options->addWidget(aCreate, aRow, 2);
  };
  row(3, "Table", edtScriptOptionTable_Drop, edtScriptOptionTable_Create);
  row(4, "Primary Key", edtScriptOptionTablePK_Drop, edtScriptOptionTablePK_Create);
  row(5, "Indexes", edtScriptOptionTableIX_Drop, edtScriptOptionTableIX_Create);
  // The empty row 6 takes the spare height, so the option rows stay packed at the top.
  options->setRowStretch(6, 1);
  // Only the table's Drop box has a handler; the other five boxes are read only when Preview is
  // clicked.
  connect(edtScriptOptionTable_Drop, &QCheckBox::toggled, this,
          [this] { edtScriptOptionTable_DropPropertiesChange(); });
  top->addWidget(optionsBox);

  auto *bottom = new QHBoxLayout;
  btnScriptPreview = new QPushButton(QStringLiteral("Preview"), cardScriptParameters);
  connect(btnScriptPreview, &QPushButton::clicked, this, [this] { btnScriptPreviewClick(); });
  pnlGenerating = new QWidget(cardScriptParameters);
  auto *generating = new QHBoxLayout(pnlGenerating);
  generating->setContentsMargins(0, 0, 0, 0);
  generating->addWidget(new QLabel(QStringLiteral("Generating ..."), pnlGenerating));
  pgGenerating = new QProgressBar(pnlGenerating);
  generating->addWidget(pgGenerating, 1);
  // Shown by btnScriptPreviewClick and hidden again by ShowScript.
  pnlGenerating->hide();
  bottom->addWidget(pnlGenerating, 1);
  bottom->addStretch();
  bottom->addWidget(btnScriptPreview);
  parameters->addLayout(bottom);
  cpGenerator->addWidget(cardScriptParameters);

  cardScriptPreview = new QWidget(cpGenerator);
  auto *preview = new QVBoxLayout(cardScriptPreview);
  edtSQLPreview = new QsciScintilla(cardScriptPreview);
  edtSQLPreview->setLexer(new TSQLHighlighter(edtSQLPreview));
  edtSQLPreview->setReadOnly(true);
  preview->addWidget(edtSQLPreview, 1);
  auto *buttons = new QHBoxLayout;
  btnGoBack = new QPushButton(QStringLiteral("Go back"), cardScriptPreview);
  btnFinish = new QPushButton(QStringLiteral("Finish"), cardScriptPreview);
  connect(btnGoBack, &QPushButton::clicked, this, [this] { btnGoBackClick(); });
  connect(btnFinish, &QPushButton::clicked, this, [this] { btnFinishClick(); });
  buttons->addWidget(btnGoBack);
  buttons->addStretch();
  buttons->addWidget(btnFinish);
  preview->addLayout(buttons);
  cpGenerator->addWidget(cardScriptPreview);

  // Index 0 is the parameters card and 1 the preview card, the numbers ShowScript and
  // btnGoBackClick switch between.
  cpGenerator->setCurrentIndex(0);
  resize(760, 520);
}

void TfrmScriptTable::Bind(TObjectBrowserNodeData *aNodeData) {
  // With a null node or no connection, fConnection stays null: Preview then shows an empty script,
  // and Finish just closes.
  if (!aNodeData || !aNodeData->Connection()) return;
  TrdbmsConnection *connection = aNodeData->Connection();
  // The clone is what every preview and Finish use; the browser's own connection is used only
  // within this method.
  fConnection = connection->Clone();
  fSchemaName = aNodeData->SchemaName();
  fObjectName = aNodeData->ObjectName();
  fScopeKind = aNodeData->ScopeKind();
  fObjectType = aNodeData->SQLObjectType();
  const QString database = connection->Database().Name;

  using NT = TObjectBrowserNodetype;
  // Runs on the user-interface thread, the owner of the browser's connection.
  TRDBMSSQLGenerator generator(connection);
  TrdbmsMetaData &binder = *generator.Binder();
  QStringList names;
  if (aNodeData->NodeType() == NT::ntDBTables) {
    // With Reload set, the schema's tables are read again from the server before the list is
    // taken.
    if (aNodeData->Reload) binder.UpdateTables(fSchemaName, TRDBMSScopeKind::skMy);
    setWindowTitle(windowTitle() + QStringLiteral(" [") + database + QStringLiteral(" - ") + fSchemaName +
                   QStringLiteral("] "));
    TRDBMSTaggedStrings tables;
    binder.SchemaGetTables(fSchemaName, TRDBMSScopeKind::skMy, &tables);
    names = TaggedTexts(tables);
  } else if (aNodeData->NodeType() == NT::ntUsrTable) {
    setWindowTitle(windowTitle() + QStringLiteral(" [") + database + QStringLiteral(" - ") + fSchemaName + u'.' +
                   fObjectName + QStringLiteral("] "));
    // A single table is always read again; its name is listed whatever that read finds.
    binder.UpdateTable(fSchemaName, fObjectName, TRDBMSScopeKind::skMy);
    names.append(fObjectName);
  }
  // Appends to whatever the list already holds.
  AddTables(names);
}

void TfrmScriptTable::AddTables(const QStringList &aNames) {
  // Repainting is held off while items are added, so a large schema repaints once instead of once
  // per item.
  edtTableList->setUpdatesEnabled(false);
  for (const QString &name : aNames) {
    auto *item = new QListWidgetItem(name, edtTableList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  edtTableList->setUpdatesEnabled(true);
}

void TfrmScriptTable::mniTableSelectAllClick(int aTag) {
  edtTableList->setUpdatesEnabled(false);
  for (int i = 0; i < edtTableList->count(); ++i) {
    QListWidgetItem *item = edtTableList->item(i);
    const bool ticked = item->checkState() == Qt::Checked;
    // Tag 1 always ticks and tag 0 always unticks; with tag 2, a ticked item gives tick false and
    // so is unticked, while an unticked one is ticked.
    const bool tick = aTag == 1 || (aTag == 2 && !ticked);
    item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
  }
  edtTableList->setUpdatesEnabled(true);
}

void TfrmScriptTable::edtScriptOptionTable_DropPropertiesChange() {
  // Dropping the table drops its key and indexes with it.
  const bool dropTable = edtScriptOptionTable_Drop->isChecked();
  if (dropTable) {
    edtScriptOptionTablePK_Drop->setChecked(false);
    edtScriptOptionTableIX_Drop->setChecked(false);
  }
  // The boxes are re-enabled when the table drop is unticked again, but they stay unticked.
  edtScriptOptionTablePK_Drop->setEnabled(!dropTable);
  edtScriptOptionTableIX_Drop->setEnabled(!dropTable);
}

QStringList TfrmScriptTable::SelectedTables() const {
  QStringList names;
  for (int i = 0; i < edtTableList->count(); ++i)
    if (edtTableList->item(i)->checkState() == Qt::Checked) names.append(edtTableList->item(i)->text());
  return names;
}

TrdbmsCreateTableParts TfrmScriptTable::SelectedParts() const {
  using P = TrdbmsCreateTablePart;
  TrdbmsCreateTableParts parts;
  // Each ticked box includes its own part; unticked boxes add nothing.
  const std::pair<QCheckBox *, P> boxes[] = {
      {edtScriptOptionTable_Drop, P::tpDropTable},           {edtScriptOptionTable_Create, P::tpCreateTable},
      {edtScriptOptionTablePK_Drop, P::tpDropPrimaryKey},    {edtScriptOptionTablePK_Create, P::tpCreatePrimaryKey},
      {edtScriptOptionTableIX_Drop, P::tpDropIndexes},       {edtScriptOptionTableIX_Create, P::tpCreateIndexes}};
  for (const auto &[box, part] : boxes)
    if (box->isChecked()) parts.Include(part);
  return parts;
}

void TfrmScriptTable::btnScriptPreviewClick() {
  // A second click while a preview runs does nothing, although the button is also disabled below.
  if (fTask) return;
  btnScriptPreview->setEnabled(false);
  edtSQLPreview->clear();
  fGeneratedScript.clear();

  QStringList tables = SelectedTables();
  // Sorted case-sensitively, so the script follows name order and not the order of the list.
  tables.sort(Qt::CaseSensitive);
  TScriptTableGenerateOptions options;
  options.SchemaName = fSchemaName;
  options.CollatePerTable = edtCollatePerTable->isChecked();
  options.NamingConvention = static_cast<TrdbmsNamingConvention>(edtTableNaming->currentData().toInt());
  options.CreateParts = SelectedParts();
  // Nothing to write: no need to reach the server for an empty script.
  if (tables.isEmpty() || options.CreateParts.IsEmpty() || !fConnection) {
    ShowScript(QString());
    return;
  }
  // The worker gets a connection of its own; fConnection stays on the user-interface thread and is
  // never connected.
  options.Connection = fConnection->Clone();

  // One step per table, for example 0 to 3 for three tables; each WM_SCRIPT_PROGRESS adds one.
  pgGenerating->setRange(0, static_cast<int>(tables.size()));
  pgGenerating->setValue(0);
  pnlGenerating->show();
  DoGenerateScript(std::move(options), std::move(tables));
}

void TfrmScriptTable::DoGenerateScript(TScriptTableGenerateOptions aOptions, QStringList aTables) {
  // Shared by fTask and the thread, so Stop and Abort outlive whichever of the two ends first.
  auto task = std::make_shared<TTask>();
  task->Abort = aOptions.Connection->AbortToken();
  fTask = task;
  const msg::WindowHandle window = Handle();
  // Counted from now, not from when the thread gets going, so that the program's
  // wait for its threads at exit cannot miss this one.
  auto live = std::make_unique<msg::LiveThreadToken>();
  std::thread([task, window, live = std::move(live), options = std::move(aOptions),
               tables = std::move(aTables)]() mutable {
    // Made before the try, so a result is posted on failure as well as on success.
    auto result = std::make_unique<TScriptGeneratedPayload>();
    try {
      // The progress callback only posts messages, so the worker never touches a widget; Stop is
      // read through the captured task, which keeps it alive.
      result->Script = GenerateTableScript(
          options, tables, [window] { msg::post_window(window, WM_SCRIPT_PROGRESS); }, &task->Stop);
    } catch (const std::exception &e) {
      result->Script.clear();
      result->Error = QString::fromUtf8(e.what());
    }
    // The connection is released here, on the worker thread, before the result is posted.
    options.Connection.reset();
    // A window that has gone refuses the post; the payload is freed here.
    msg::post_window(window, WM_SCRIPT_GENERATED, 0, 0, std::move(result));
    // Dropped last, after the post, so the program's exit wait covers the whole body of the
    // thread.
    live.reset();
  }).detach();
}

void TfrmScriptTable::HandleMessage(msg::Message &aMessage) {
  switch (aMessage.msg) {
    case WM_SCRIPT_PROGRESS:
      // Capped, so extra progress messages never push the bar past its maximum.
      pgGenerating->setValue(std::min(pgGenerating->value() + 1, pgGenerating->maximum()));
      return;
    case WM_SCRIPT_GENERATED: {
      // Cleared first, so Generating() turns false and a new preview can start.
      fTask.reset();
      // take can give null, in which case an empty script is shown and no error.
      const auto result = aMessage.take<TScriptGeneratedPayload>();
      ShowScript(result ? result->Script : QString());
      if (result && !result->Error.isEmpty()) ShowError(result->Error);
      return;
    }
    default:
      return;
  }
}

void TfrmScriptTable::ShowScript(const QString &aScript) {
  // Also reached straight from btnScriptPreviewClick when there is nothing to generate, so it
  // resets the button and the progress panel either way.
  fGeneratedScript = aScript;
  btnScriptPreview->setEnabled(true);
  edtSQLPreview->setText(aScript);
  cpGenerator->setCurrentIndex(1);
  pgGenerating->setValue(0);
  pnlGenerating->hide();
}

void TfrmScriptTable::btnGoBackClick() { cpGenerator->setCurrentIndex(0); }

void TfrmScriptTable::btnFinishClick() {
  // With an empty script or no connection, Finish only closes the window; otherwise the request's
  // ownership passes with the post to the main window.
  if (!fGeneratedScript.isEmpty() && fConnection) {
    auto request = std::make_unique<TQueryEditorRequest>();
    request->ContentType = TQueryEditorRequestContentType::ctScript;
    request->Content = fGeneratedScript;
    request->Server->Assign(fConnection->Server(), /*aAssignID=*/true, /*aIncludeDatabases=*/false);
    request->Database->Assign(fConnection->Database(), /*aAssignID=*/true);
    request->ObjectSchemaName = fSchemaName;
    request->ObjectName = fObjectName;
    request->ObjectScopeKind = fScopeKind;
    request->ObjectType = fObjectType;
    PostMainWindow(qemsg::WM_MAIN_NEW_QUERY_EDITOR, 0, 0, std::move(request));
  }
  close();
}

TfrmScriptTable *ShowScriptGenerator(TObjectBrowserNodeData *aNodeData, QWidget *aOwner) {
  // The form is parented to aOwner's top-level window, not to the widget itself.
  QWidget *owner = aOwner ? aOwner->window() : nullptr;
  // A window of its own that stays above the main window, which owns it.
  auto made = std::make_unique<TfrmScriptTable>(owner);
  made->Bind(aNodeData);  // a form that cannot be bound goes again
  // From here the form is owned by its parent window and by WA_DeleteOnClose.
  TfrmScriptTable *form = made.release();
  // A plain window is never marked as belonging to another on X11, so the window manager
  // would let the main window cover it at the next click there; a dialog-type window is,
  // and keeps its buttons to minimise, maximise and close.
  if (owner)
    form->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint);
  // setWindowFlags hides the widget, so sizing, placing and showing must come after it.
  form->adjustSize();
  PlaceOver(form, owner);
  form->show();
  // Brings the new window to the front and gives it focus, even when other windows were active.
  form->raise();
  form->activateWindow();
  return form;
}
