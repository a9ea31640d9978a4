#include "main/classes.FrameFactory.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>

#include "app/window.placement.h"
#include "browser/classes.objectbrowser.h"
#include "connection/rdbms.connection.h"
#include "editor/frame.queryeditor.h"
#include "looks/dm.Images.h"
#include "main/frm.floating.h"
#include "records/app.UserDesktop.h"
#include "results/frame.dataviewer.h"

namespace {

const QString LinkedSuffix = QStringLiteral(" [Linked]");

// Holds back the tab control's painting while a tab is being made; released on every
// way out. A control out of sight paints nothing anyway, and holding back walks every
// widget inside it, each time.
class DrawingLock {
 public:
  explicit DrawingLock(QWidget *aWidget)
      : fWidget(aWidget), fWasEnabled(aWidget && aWidget->isVisible() && aWidget->updatesEnabled()) {
    if (fWasEnabled) fWidget->setUpdatesEnabled(false);
  }
  ~DrawingLock() {
    if (fWasEnabled && fWidget) fWidget->setUpdatesEnabled(true);
  }
  DrawingLock(const DrawingLock &) = delete;
  DrawingLock &operator=(const DrawingLock &) = delete;

 private:
  QPointer<QWidget> fWidget;
  bool fWasEnabled;
};

void FillWith(QWidget *aContainer, QWidget *aChild) {
  auto *layout = new QVBoxLayout(aContainer);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(aChild);
}

QIcon TabImage(int aIndex) { return dmImages ? dmImages->imgStatusBar.Icon(aIndex) : QIcon(); }

// What a tab or a floating window says about its editor: the file Save would write and
// the database.
QString EditorCaption(const TframeQueryEditor &aFrame, const QString &aDatabaseName, bool aLinked) {
  return aFrame.EditorFileName() + QStringLiteral(" - ") + aDatabaseName + (aLinked ? LinkedSuffix : QString());
}

// A request for a saved query window: the saved settings with their identifiers.
std::unique_ptr<TQueryEditorRequest> RequestFromDesktop(const TAppDesktopData &aData) {
  auto request = std::make_unique<TQueryEditorRequest>();
  request->Server->Assign(*aData.fServer, /*aAssignID=*/true, /*aIncludeDatabases=*/false);
  request->Database->Assign(*aData.fDatabase, /*aAssignID=*/true);
  request->ObjectSchemaName = aData.fObjectSchemaName;
  request->ObjectName = aData.fObjectName;
  request->ObjectScopeKind = aData.fObjectScopeKind;
  request->ObjectType = aData.fObjectType;
  request->ContentType = TQueryEditorRequestContentType::ctFilename;
  request->Content.clear();
  request->LinkedTo = aData.fLinkedTo;
  return request;
}

// The name a text without a file shows.
const QRegularExpression &DefaultFileNameForm() {
  static const QRegularExpression form(QStringLiteral("^SQLQuery(\\d+)\\.sql$"),
                                       QRegularExpression::CaseInsensitiveOption);
  return form;
}

}  // namespace

TFrameTabSheet::TFrameTabSheet(QWidget *aParent) : QWidget(aParent) {}

TFrameFactory::TFrameFactory(QObject *aParent) : QObject(aParent) {}

// The windows belong to the tab control; only the lists go here.
TFrameFactory::~TFrameFactory() = default;

void TFrameFactory::AssignContainer(QTabWidget *aPageControl) {
  if (fPageControl) disconnect(fPageControl, nullptr, this, nullptr);
  fPageControl = aPageControl;
  if (fPageControl)
    connect(fPageControl, &QTabWidget::currentChanged, this, [this](int aIndex) { PageShown(aIndex); });
}

QString TFrameFactory::NewTabName() {
  // The GUID's text without "{", "}" and "-": 32 upper-case hexadecimal digits.
  return QStringLiteral("tab_zedera_") + QUuid::createUuid().toString(QUuid::Id128).toUpper();
}

QWidget *TFrameFactory::FrameOfPage(QWidget *aPage) {
  auto *sheet = qobject_cast<TFrameTabSheet *>(aPage);
  return sheet ? sheet->Tag.data() : nullptr;
}

bool TFrameFactory::TabNameInUse(const QString &aName) const {
  if (fLinkedFormList.contains(aName)) return true;
  for (int i = 0; fPageControl && i < fPageControl->count(); ++i)
    if (fPageControl->widget(i)->objectName() == aName) return true;
  return false;
}

void TFrameFactory::PageShown(int aIndex) {
  if (!fPageControl || aIndex < 0) return;
  const QString name = fPageControl->widget(aIndex)->objectName();
  // Only an editor tab of the factory has an entry; showing another page changes
  // nothing about the floating windows.
  if (fLinkedFormList.contains(name)) ActivateLinkedForms(name);
}

void TFrameFactory::ShowTabStatus(QWidget *aPage, TQueryEditorTabStatus aStatus) {
  const int index = fPageControl ? fPageControl->indexOf(aPage) : -1;
  if (index < 0) return;
  fPageControl->setTabIcon(index, TabImage(int(aStatus)));
  fPageControl->tabBar()->setTabData(index, int(aStatus));
}

QList<TframeQueryEditor *> TFrameFactory::QueryEditors() const {
  QList<TframeQueryEditor *> editors;
  for (int i = 0; fPageControl && i < fPageControl->count(); ++i)
    if (auto *editor = qobject_cast<TframeQueryEditor *>(FrameOfPage(fPageControl->widget(i)))) editors.append(editor);
  for (const QPointer<TfrmFloating> &form : fFloatingForms)
    if (form && form->Frame) editors.append(form->Frame);
  return editors;
}

int TFrameFactory::NextDefaultFileNumber() {
  // Every number an editor has shown is counted as it is shown (ShowEditorCaption), so
  // no editor needs to be looked at here.
  return ++fLastDefaultFileNumber;
}

void TFrameFactory::CountShownNumber(const TframeQueryEditor &aFrame) {
  const QRegularExpressionMatch match = DefaultFileNameForm().match(aFrame.EditorFileName());
  if (match.hasMatch()) fLastDefaultFileNumber = std::max(fLastDefaultFileNumber, match.captured(1).toInt());
}

void TFrameFactory::ShowEditorCaption(TframeQueryEditor *aFrame, const QString &aDatabaseName) {
  if (!aFrame) return;
  CountShownNumber(*aFrame);
  QWidget *holder = aFrame->parentWidget();
  const int index = fPageControl ? fPageControl->indexOf(holder) : -1;
  if (index >= 0)
    fPageControl->setTabText(index, EditorCaption(*aFrame, aDatabaseName, false));
  else if (qobject_cast<TfrmFloating *>(holder))
    holder->setWindowTitle(EditorCaption(*aFrame, aDatabaseName, !aFrame->LinkData.isEmpty()));
}

void TFrameFactory::FollowFileName(TframeQueryEditor *aFrame, const QString &aDatabaseName) {
  ShowEditorCaption(aFrame, aDatabaseName);
  connect(aFrame, &TframeQueryEditor::EditorFileNameChanged, this,
          [this, aFrame, aDatabaseName] { ShowEditorCaption(aFrame, aDatabaseName); });
}

QString TFrameFactory::RestoredFileName(TframeQueryEditor *aFrame, const QString &aSavedName) {
  // Earlier desktops kept a text that was never saved under a default name beside the
  // program, where no file was ever written. That text has no file: it keeps showing
  // its number when no open editor shows it already, and saving it asks where.
  const QFileInfo info(aSavedName);
  const QRegularExpressionMatch match = DefaultFileNameForm().match(info.fileName());
  if (aSavedName.isEmpty() || !match.hasMatch() || info.exists()) return aSavedName;
  const int number = match.captured(1).toInt();
  bool shown = false;
  for (const TframeQueryEditor *editor : QueryEditors())
    if (editor != aFrame && editor->FullEditorFileName().isEmpty() && editor->DefaultFileNumber() == number)
      shown = true;
  if (!shown && number > 0) aFrame->SetDefaultFileNumber(number);
  return QString();
}

void TFrameFactory::LoadContent(TframeQueryEditor *aFrame, const TQueryEditorRequest &aRequest) {
  // Numbered before anything can name the text, so the default name is its own.
  aFrame->SetDefaultFileNumber(NextDefaultFileNumber());
  switch (aRequest.ContentType) {
    case TQueryEditorRequestContentType::ctFilename:
      aFrame->LoadFile(aRequest.Content);
      break;
    case TQueryEditorRequestContentType::ctScript:
      // A new text has no file until it is saved: it shows its default name, and saving
      // it asks where.
      aFrame->SetFullEditorFileName(QString());
      aFrame->InsertGeneratedSQLAtCursorPos(aRequest.Content);
      break;
    case TQueryEditorRequestContentType::ctObjectCode:
      aFrame->LoadObjectCode(aRequest.ObjectSchemaName, aRequest.ObjectName, aRequest.ObjectScopeKind,
                             aRequest.ObjectType);
      break;
  }
}

TframeQueryEditor *TFrameFactory::CreateNewQueryEditor(const TQueryEditorRequest &aRequestNewEditor) {
  if (!fPageControl) throw std::logic_error("The frame factory has no tab control");
  DrawingLock lock(fPageControl);

  // A saved name comes back unless a live tab holds it already (a desktop that names
  // one tab twice): two tabs under one name would share their floating windows.
  QString tabName = aRequestNewEditor.LinkedTo;
  if (tabName.isEmpty() || TabNameInUse(tabName)) tabName = NewTabName();

  auto *sheet = new TFrameTabSheet;
  sheet->setObjectName(tabName);
  fPageControl->addTab(sheet, QString());

  auto *frame = new TframeQueryEditor(sheet, fWorkerChannels ? fWorkerChannels() : nullptr);
  FillWith(sheet, frame);
  frame->LinkData = tabName;
  frame->BindData(*aRequestNewEditor.Server, *aRequestNewEditor.Database);
  frame->RequestWorkerThread();
  LoadContent(frame, aRequestNewEditor);

  ShowTabStatus(sheet, TQueryEditorTabStatus::Done);
  connect(frame, &TframeQueryEditor::TabStatusChanged, this,
          [this, sheet](TQueryEditorTabStatus aStatus) { ShowTabStatus(sheet, aStatus); });
  FollowFileName(frame, aRequestNewEditor.Database->Name);

  sheet->Tag = frame;
  fLinkedFormList.insert(tabName, {});
  fPageControl->setCurrentWidget(sheet);
  frame->TabIndex = fPageControl->indexOf(sheet);
  frame->edtEditor->setFocus();
  ActivateLinkedForms(tabName);
  return frame;
}

TframeQueryEditor *TFrameFactory::CreateNewQueryEditorFloating(const TQueryEditorRequest &aRequestNewEditor) {
  auto *form = new TfrmFloating(fPageControl);
  auto *frame = new TframeQueryEditor(form, fWorkerChannels ? fWorkerChannels() : nullptr);
  FillWith(form, frame);
  // The saved or requested bounds hold even below the editor's preferred size.
  form->layout()->setSizeConstraint(QLayout::SetNoConstraint);
  form->Frame = frame;
  fFloatingForms.append(form);
  PruneClosedForms();

  {
    // The window is shown once the steps are done, also when one fails (its error
    // goes on to the caller).
    const auto show = qScopeGuard([form, frame] {
      form->show();
      frame->edtEditor->setFocus();
    });
    // A link to a tab that is gone would leave the window hidden for good whenever
    // another tab is shown: such a window stands alone instead.
    QString link = aRequestNewEditor.LinkedTo;
    if (!link.isEmpty() && !fLinkedFormList.contains(link)) link.clear();
    frame->LinkData = link;
    form->fLinkData = link;
    if (!link.isEmpty()) fLinkedFormList[link].append(form);

    frame->BindData(*aRequestNewEditor.Server, *aRequestNewEditor.Database);
    frame->RequestWorkerThread();
    LoadContent(frame, aRequestNewEditor);

    FollowFileName(frame, aRequestNewEditor.Database->Name);

    // Bounds of the client area, as the desktop saves them; -1 keeps the default.
    QRect bounds = form->geometry();
    if (aRequestNewEditor.FloatingLeft != -1) bounds.moveLeft(aRequestNewEditor.FloatingLeft);
    if (aRequestNewEditor.FloatingTop != -1) bounds.moveTop(aRequestNewEditor.FloatingTop);
    if (aRequestNewEditor.FloatingHeight != -1) bounds.setHeight(aRequestNewEditor.FloatingHeight);
    if (aRequestNewEditor.FloatingWidth != -1) bounds.setWidth(aRequestNewEditor.FloatingWidth);
    if (bounds != form->geometry()) form->setGeometry(bounds);
    // A new window opens over the main window; saved bounds may belong to a screen
    // that is smaller now or gone.
    if (aRequestNewEditor.FloatingLeft == -1 && aRequestNewEditor.FloatingTop == -1)
      PlaceOver(form, fPageControl->window());
    else
      KeepOnScreen(form, fPageControl->window());
  }
  return frame;
}

TframeDataViewer *TFrameFactory::CreateNewDataViewer(const TrdbmsConnectionParams_Server &aServer,
                                                     const TrdbmsConnectionParams_Database &aDatabase,
                                                     const QString &aObjectSchemaName, const QString &aObjectName,
                                                     TRDBMSScopeKind aObjectScopeKind, TSQLObjectType aObjectType,
                                                     const QByteArray &aLayout) {
  if (!fPageControl) throw std::logic_error("The frame factory has no tab control");
  DrawingLock lock(fPageControl);
  auto *sheet = new TFrameTabSheet;
  // Data-viewer tabs have no link entry; a name keeps every page findable.
  sheet->setObjectName(NewTabName());
  fPageControl->addTab(sheet, QStringLiteral("Browsing ") + aObjectName);
  auto *viewer = new TframeDataViewer(sheet);
  FillWith(sheet, viewer);
  viewer->BindData(aServer, aDatabase);
  viewer->fObjectSchemaName = aObjectSchemaName;
  viewer->fObjectName = aObjectName;
  viewer->fObjectScopeKind = aObjectScopeKind;
  viewer->fObjectType = aObjectType;
  sheet->Tag = viewer;
  fPageControl->setCurrentWidget(sheet);
  // A restored viewer reads its rows with its kept filter; they arrive later from the
  // viewer's worker, and the kept column layout is applied then.
  if (!aLayout.isEmpty()) viewer->RestoreDesktopFilterFromStream(aLayout);
  viewer->RunQuery(viewer->FilterText());
  return viewer;
}

void TFrameFactory::ActivateLinkedForms(const QString &aTabName) {
  // Every linked window is a floating one; there are few of those, while every editor
  // tab has a link entry.
  for (const QPointer<TfrmFloating> &form : fFloatingForms) {
    if (!form || form->fLinkData.isEmpty() || !fLinkedFormList.contains(form->fLinkData)) continue;
    if (form->fLinkData == aTabName)
      form->show();
    else
      form->hide();
  }
}

void TFrameFactory::RemoveLink(const QString &aTabName, const void *aForm) {
  auto entry = fLinkedFormList.find(aTabName);
  if (entry != fLinkedFormList.end())
    entry->removeIf([aForm](const QPointer<TfrmFloating> &f) { return !f || f.data() == aForm; });
  fFloatingForms.removeIf([aForm](const QPointer<TfrmFloating> &f) { return !f || f.data() == aForm; });
}

void TFrameFactory::PruneClosedForms() {
  for (auto &list : fLinkedFormList) list.removeIf([](const QPointer<TfrmFloating> &f) { return !f; });
  fFloatingForms.removeIf([](const QPointer<TfrmFloating> &f) { return !f; });
}

void TFrameFactory::event_NotifyBrowseData(QObject *, TObjectBrowserNodeData *aNodeData) {
  if (!aNodeData) return;
  const TrdbmsConnectionParams_Server emptyServer;
  const TrdbmsConnectionParams_Database emptyDatabase;
  const TrdbmsConnection *connection = aNodeData->Connection();
  CreateNewDataViewer(connection ? connection->Server() : emptyServer,
                      connection ? connection->Database() : emptyDatabase, aNodeData->SchemaName(),
                      aNodeData->ObjectName(), aNodeData->ScopeKind(), aNodeData->SQLObjectType());
}

void TFrameFactory::event_NotifyNewSQLEditor(QObject *, TQueryEditorRequest *aRequestNewEditor) {
  if (!aRequestNewEditor) return;
  CreateNewQueryEditor(*aRequestNewEditor)->UpdateSQLEplorerStatusBar();
}

void TFrameFactory::event_NotifyNewScriptEditor(QObject *, TQueryEditorRequest *aRequestNewEditor) {
  if (!aRequestNewEditor) return;
  CreateNewQueryEditor(*aRequestNewEditor)->UpdateSQLEplorerStatusBar();
}

void TFrameFactory::event_NotifyNewSQLEditorFloating(QObject *, TQueryEditorRequest *aRequestNewEditor) {
  if (!aRequestNewEditor) return;
  CreateNewQueryEditorFloating(*aRequestNewEditor)->UpdateSQLEplorerStatusBar();
}

void TFrameFactory::RestoreQueryWindow(const TAppDesktopData &aDesktopData) {
  const auto request = RequestFromDesktop(aDesktopData);
  TframeQueryEditor *frame = CreateNewQueryEditor(*request);
  frame->RestoreDesktopFromStream(aDesktopData.fDataStream, aDesktopData.fStreamModified,
                                  RestoredFileName(frame, aDesktopData.fUserFilename));
  ShowEditorCaption(frame, request->Database->Name);
  frame->UpdateSQLEplorerStatusBar();
}

void TFrameFactory::RestoreQueryWindowFloating(const TAppDesktopData &aDesktopData) {
  const auto request = RequestFromDesktop(aDesktopData);
  request->FloatingLeft = aDesktopData.fFloatingLeft;
  request->FloatingTop = aDesktopData.fFloatingTop;
  request->FloatingWidth = aDesktopData.fFloatingWidth;
  request->FloatingHeight = aDesktopData.fFloatingHeight;
  TframeQueryEditor *frame = CreateNewQueryEditorFloating(*request);
  frame->RestoreDesktopFromStream(aDesktopData.fDataStream, aDesktopData.fStreamModified,
                                  RestoredFileName(frame, aDesktopData.fUserFilename));
  ShowEditorCaption(frame, request->Database->Name);
  frame->UpdateSQLEplorerStatusBar();
}

void TFrameFactory::RestoreDataViewer(const TAppDesktopData &aDesktopData) {
  CreateNewDataViewer(*aDesktopData.fServer, *aDesktopData.fDatabase, aDesktopData.fObjectSchemaName,
                      aDesktopData.fObjectName, aDesktopData.fObjectScopeKind, aDesktopData.fObjectType,
                      aDesktopData.fDataStream);
}

bool TFrameFactory::ClosePage(int aIndex) {
  if (!fPageControl || aIndex < 0 || aIndex >= fPageControl->count()) return false;
  QWidget *page = fPageControl->widget(aIndex);
  if (!TfrmFloating::ConfirmDiscard(qobject_cast<TframeQueryEditor *>(FrameOfPage(page)))) return false;

  const QString name = page->objectName();
  const auto entry = fLinkedFormList.find(name);
  if (entry != fLinkedFormList.end()) {
    const QList<QPointer<TfrmFloating>> orphans = entry.value();
    fLinkedFormList.erase(entry);
    for (const QPointer<TfrmFloating> &form : orphans) {
      if (!form) continue;
      form->fLinkData.clear();
      if (form->Frame) form->Frame->LinkData.clear();
      QString caption = form->windowTitle();
      if (caption.endsWith(LinkedSuffix)) caption.chop(LinkedSuffix.size());
      form->setWindowTitle(caption);
      form->show();
    }
  }
  fPageControl->removeTab(aIndex);
  page->deleteLater();
  return true;
}

QList<TfrmFloating *> TFrameFactory::FloatingForms() const {
  QList<TfrmFloating *> forms;
  for (const QPointer<TfrmFloating> &form : fFloatingForms)
    if (form) forms.append(form);
  return forms;
}

QList<TfrmFloating *> TFrameFactory::LinkedForms(const QString &aTabName) const {
  QList<TfrmFloating *> forms;
  for (const QPointer<TfrmFloating> &form : fLinkedFormList.value(aTabName))
    if (form) forms.append(form);
  return forms;
}
