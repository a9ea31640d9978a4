#pragma once
// The image lists every form and frame of the workspace shares. The pictures are our
// own, drawn at start-up; what callers rely on are the list names, sizes, counts and
// the indexes named below.
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <vector>

// One list of equally sized pictures. Index -1 (or any index outside the list) means
// "no image" and gives a null icon.
class TImageList {
 public:
  TImageList(QString aName, int aSize);
  const QString &Name() const { return fName; }
  int Width() const { return fSize; }
  int Height() const { return fSize; }
  QSize Size() const { return {fSize, fSize}; }
  int Count() const { return int(fIcons.size()); }
  QIcon Icon(int aIndex) const;
  // The picture at the list's own size (empty for "no image").
  QPixmap Pixmap(int aIndex) const;
  void Add(const QIcon &aIcon) { fIcons.push_back(aIcon); }

 private:
  QString fName;
  int fSize;
  std::vector<QIcon> fIcons;
};

// imgSQLObjectType: object-browser nodes and completion entries.
enum TSQLObjectTypeImage : int {
  oiServer = 0, oiFolderClosed = 1, oiFolderOpen = 2, oiDatabase = 3, oiTable = 4, oiView = 5, oiColumn = 6,
  oiColumnPK = 7, oiIndex = 8, oiRoutine = 9, oiSequence = 10, oiDatabaseConnected = 11, oiPackage = 12,
  oiRoutineValid = 13, oiRoutineInvalid = 14
};
// imgStatusBar: main status bar, main tabs, query-editor status bar.
enum TStatusBarImage : int {
  siModified = 0, siDone = 1, siRunning = 2, siFailed = 3, siUpdate = 4, siCopying = 5, siClipboard = 6
};
// imgForm16: dialog buttons. 3 and 5 are also the replace-all flag on and off.
enum TForm16Image : int {
  fiVendorLibrary = 0, fiUp = 1, fiDown = 2, fiSelectAll = 3, fiSelectInvert = 4, fiSelectNone = 5,
  fiGroupCaption = 6, fiInformation = 7, fiSearchBackward = 8, fiSearchForward = 9, fiClear = 10,
  fiMatchWholeWord = 11, fiMatchCase = 12, fiWrapAround = 13, fiFindMode = 14, fiReplaceMode = 15, fiClose = 16
};
// imgToolbarQueryEditor: the query editor's tool buttons.
enum TQueryEditorToolbarImage : int {
  qiQueryNew = 0, qiQueryLoad = 1, qiQuerySave = 2, qiFindReplace = 3, qiRunQuery = 4, qiRunBatch = 5,
  qiRunScript = 6, qiStopQuery = 7, qiBestFit = 8, qiToggleSpecialChars = 9, qiIntelisense = 10, qiCut = 11,
  qiCopy = 12, qiPaste = 13, qiUndo = 14, qiRedo = 15, qiComment = 16, qiExport = 17, qiSaveAs = 18
};
// imgToolbarDataViewer.
enum TDataViewerToolbarImage : int { viRefresh = 0, viFilter = 1, viEditMode = 2, viBestFit = 3 };
// imgToolbarObjectBrowser (24 x 24).
enum TObjectBrowserToolbarImage : int {
  biNewDatabase = 0, biDataDefinition = 1, biNewSQLEditor = 2, biMenu = 3, biAbout = 4, biCheckForUpdates = 5,
  biNewServer = 6
};
// imgMainMenuBar24 (24 x 24).
enum TMainMenuBarImage : int { miFile = 0, miEdit = 1, miWindow = 2, miHelp = 3 };

// The program's icon (scripts/draw-app-icon draws it), at every size it is kept in.
QIcon ApplicationIcon();

class TdmImages : public QObject {
  Q_OBJECT
 public:
  // Also makes the program's icon the application's window icon, so every window,
  // dialog and message box shows it.
  explicit TdmImages(QObject *aOwner = nullptr);
  ~TdmImages() override;

  TImageList imgMainMenuBar24{QStringLiteral("imgMainMenuBar24"), 24};
  TImageList imgToolbarQueryEditor{QStringLiteral("imgToolbarQueryEditor"), 16};
  TImageList imgToolbarDataViewer{QStringLiteral("imgToolbarDataViewer"), 16};
  TImageList imgForm16{QStringLiteral("imgForm16"), 16};
  TImageList imgStatusBar{QStringLiteral("imgStatusBar"), 16};
  TImageList imgSQLObjectType{QStringLiteral("imgSQLObjectType"), 16};
  TImageList imgToolbarObjectBrowser{QStringLiteral("imgToolbarObjectBrowser"), 24};

  // The seven lists in the order above.
  std::vector<const TImageList *> Lists() const;
};

// The process-wide image module; set while one exists. Needs a QGuiApplication.
extern TdmImages *dmImages;
