#pragma once
// The frame factory: makes every query-editor window and data-viewer tab of the
// workspace, from an editor request or from a saved desktop record. Docked editors
// and data viewers become tabs of the main window's tab control; floating editors
// get a window of their own, which may be linked to a tab and is then shown exactly
// while that tab is the one shown among the editor tabs.
//
// Tab names are "tab_zedera_" and the 32 upper-case hexadecimal digits of a new GUID;
// a restored tab takes its saved name back unless a live tab holds it already.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "connection/rdbms.connection.classes.h"
#include "metadata/SQL.Types.h"
#include "metadata/rdbms.schema.h"
#include "records/classes.FrameRequest.h"

class ISQLWorkerChannel;
class QTabWidget;
class TAppDesktopData;
class TObjectBrowserNodeData;
class TframeDataViewer;
class TframeQueryEditor;
class TfrmFloating;
enum class TQueryEditorTabStatus : std::uint8_t;

// One page of the main tab control made by the factory: its name is the tab name and
// its Tag the frame inside.
class TFrameTabSheet : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameTabSheet(QWidget *aParent = nullptr);
  QPointer<QWidget> Tag;
};

class TFrameFactory : public QObject {
  Q_OBJECT
 public:
  explicit TFrameFactory(QObject *aParent = nullptr);
  ~TFrameFactory() override;

  // The main window's tab control; set once, before any tab is made.
  void AssignContainer(QTabWidget *aPageControl);
  QTabWidget *PageControl() const { return fPageControl; }

  // Where the query editors made from now on reach their SQL worker; unset, each asks
  // the program's SQL manager.
  using TWorkerChannels = std::function<std::unique_ptr<ISQLWorkerChannel>()>;
  void SetWorkerChannels(TWorkerChannels aChannels) { fWorkerChannels = std::move(aChannels); }

  // A new docked editor tab, made the active page. Raises when the editor cannot be
  // made (whatever was made so far stays).
  TframeQueryEditor *CreateNewQueryEditor(const TQueryEditorRequest &aRequestNewEditor);
  // A new floating editor window, shown. A link to a tab that does not exist gives
  // an unlinked window. When a step fails the window is still shown and the error
  // raised.
  TframeQueryEditor *CreateNewQueryEditorFloating(const TQueryEditorRequest &aRequestNewEditor);
  // A new data-viewer tab that starts reading its rows; aLayout is one a viewer kept in
  // the user desktop (its filter narrows the first read).
  TframeDataViewer *CreateNewDataViewer(const TrdbmsConnectionParams_Server &aServer,
                                        const TrdbmsConnectionParams_Database &aDatabase,
                                        const QString &aObjectSchemaName, const QString &aObjectName,
                                        TRDBMSScopeKind aObjectScopeKind, TSQLObjectType aObjectType,
                                        const QByteArray &aLayout = QByteArray());

  // Shows the floating windows linked to aTabName and hides those linked to any other
  // tab; unlinked windows are left alone. Names compare case-sensitively.
  void ActivateLinkedForms(const QString &aTabName);
  // Forgets one floating window of a tab's list. aForm is only compared, never used:
  // the window may be gone already.
  void RemoveLink(const QString &aTabName, const void *aForm);

  // The object browser's events, and the main window's floating request.
  void event_NotifyBrowseData(QObject *aSender, TObjectBrowserNodeData *aNodeData);
  void event_NotifyNewSQLEditor(QObject *aSender, TQueryEditorRequest *aRequestNewEditor);
  void event_NotifyNewScriptEditor(QObject *aSender, TQueryEditorRequest *aRequestNewEditor);
  void event_NotifyNewSQLEditorFloating(QObject *aSender, TQueryEditorRequest *aRequestNewEditor);

  // Re-create one saved window. A window that cannot be made raises with the reason;
  // the user desktop reports it and keeps the window's text.
  void RestoreQueryWindow(const TAppDesktopData &aDesktopData);
  void RestoreQueryWindowFloating(const TAppDesktopData &aDesktopData);
  void RestoreDataViewer(const TAppDesktopData &aDesktopData);

  // Closes a page of the tab control (its close button). A query editor with unsaved
  // text asks first; false when the user keeps it. Floating windows linked to the tab
  // become unlinked and are shown, so none is left hidden for good.
  bool ClosePage(int aIndex);

  // The frame a page holds (its Tag), or null.
  static QWidget *FrameOfPage(QWidget *aPage);
  // The floating windows that are still open, in the order they were made.
  QList<TfrmFloating *> FloatingForms() const;
  // The windows linked to a tab; empty when the tab has no entry.
  QList<TfrmFloating *> LinkedForms(const QString &aTabName) const;
  bool HasLinkEntry(const QString &aTabName) const { return fLinkedFormList.contains(aTabName); }

  // A fresh tab name.
  static QString NewTabName();
  // The number for the next editor's "SQLQuery<n>.sql": above every number an editor
  // of this factory has shown (a restored one may show a number from an earlier run)
  // and above every number given before.
  int NextDefaultFileNumber();


 private:
  void LoadContent(TframeQueryEditor *aFrame, const TQueryEditorRequest &aRequest);
  // The tab's or floating window's caption: the editor's file name and its database.
  void ShowEditorCaption(TframeQueryEditor *aFrame, const QString &aDatabaseName);
  // Keeps the next default number above the one aFrame shows, if it shows one.
  void CountShownNumber(const TframeQueryEditor &aFrame);
  // Shows the caption now and again whenever the editor takes another file name.
  void FollowFileName(TframeQueryEditor *aFrame, const QString &aDatabaseName);
  // The file name a saved editor comes back with (empty: a text without a file).
  QString RestoredFileName(TframeQueryEditor *aFrame, const QString &aSavedName);
  // The image of an editor's run state on the tab that holds aPage.
  void ShowTabStatus(QWidget *aPage, TQueryEditorTabStatus aStatus);
  bool TabNameInUse(const QString &aName) const;
  void PageShown(int aIndex);
  void PruneClosedForms();
  // Every query editor in a tab or a floating window.
  QList<TframeQueryEditor *> QueryEditors() const;

  QTabWidget *fPageControl = nullptr;
  TWorkerChannels fWorkerChannels;
  QMap<QString, QList<QPointer<TfrmFloating>>> fLinkedFormList;
  QList<QPointer<TfrmFloating>> fFloatingForms;
  // The highest number given or shown so far.
  int fLastDefaultFileNumber = 0;
};
