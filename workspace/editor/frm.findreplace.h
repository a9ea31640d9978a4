#pragma once
// The find/replace panel of one query editor: a small box at the top-right corner of
// the editor's text that searches and replaces in that editor, and turns translucent
// while the focus is elsewhere.
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QGraphicsOpacityEffect;
class QLabel;
class QAction;
class QToolButton;
class QsciScintilla;

enum TFindReplaceMode : std::uint8_t { moFind, moReplace, moReplaceAll };
enum TFindReplaceSearchMode : std::uint8_t { smNormal, smExtended };
enum TFindReplaceDirection : std::uint8_t { rdParameter, rdForward, rdBackward };

class TFindReplaceParameters {
 public:
  TFindReplaceMode FindReplaceMode = moFind;
  QString CurrentWord;
  QString FindWhat;
  QString ReplaceWith;
  TFindReplaceSearchMode SearchMode = smNormal;
  bool BackWardDirection = false;
  bool MatchWholeWord = false;
  bool MatchCase = false;
  bool WrapAround = false;
};

// Options of one search, as the editor's search engine takes them.
struct TSearchOptions {
  bool Backwards = false;
  bool WholeWord = false;
  bool MatchCase = false;
  bool EntireScope = false;  // wrap at the end of the text and go on from its start
  bool Replace = false;
  bool ReplaceAll = false;
};

// Searches (and replaces) in the editor on Scintilla's target API, starting at the
// selection (its end forwards, its start backwards). A hit becomes the selection.
// Replace-all goes on after each replacement, so a replacement holding the searched
// text still ends. Returns the number of hits; an empty text finds nothing.
int EditorSearchReplace(QsciScintilla *aEditor, const QString &aFind, const QString &aReplace,
                        const TSearchOptions &aOptions);

class TfrmFindReplace : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmFindReplace(QWidget *aOwner);
  ~TfrmFindReplace() override;

  void Bind(QsciScintilla *aSynEditor);
  void SetBoundary();
  void UpdateWord();
  void SetSearchMode(TFindReplaceMode aSearchReplaceMode, bool aForceSet);
  // Returns the number of hits.
  int Execute(TFindReplaceMode aActionMode, TFindReplaceDirection aDirection);
  void ForceHide();
  void ForceShow();
  void FocusFindEditor();
  // Opens the panel (the user's show).
  void ShowPanel();

  // The owner's own keys (run, find, save, ...) still act while the panel has the focus;
  // every other key stays in the panel.
  using TOwnerKeys = std::function<bool(int aKey, Qt::KeyboardModifiers aModifiers)>;
  void SetOwnerKeys(TOwnerKeys aKeys) { fOwnerKeys = std::move(aKeys); }

  bool IsDisplayed() const { return fIsDisplayed; }
  TFindReplaceParameters &Params() { return *fFindReplaceParameters; }

  void btnFindNextClick();
  void btnFindPrevClick();
  void btnReplaceNextClick();
  void btnReplacePrevClick();
  void btnSearchModeClick();
  void btnCloseFormClick();
  void btnMatchWholeWordClick();
  void btnMatchCaseClick();
  void btnWrapAroundClick();
  // The replace box's first button: the replace-all flag (Tag 1 off, -1 on).
  void ToggleReplaceAllFlag();
  bool ReplaceAllFlag() const { return fReplaceAllTag < 0; }
  void FormActivate();
  void FormDeactivate();

  QToolButton *btnSearchMode;
  QComboBox *edtFindWhat;
  QWidget *pnlReplaceWith;
  QComboBox *edtReplaceWith;
  QToolButton *btnMatchWholeWord;
  QToolButton *btnMatchCase;
  QToolButton *btnWrapAround;
  QToolButton *btnCloseForm;
  QAction *actReplaceAllFlag;

 protected:
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;
  void keyPressEvent(QKeyEvent *aEvent) override;

 private:
  void SetupEditButtons();
  void RestoreSettings();
  void UpdateLayout();
  void ReadEdits();
  void ToggleSearchMode();

  std::unique_ptr<TFindReplaceParameters> fFindReplaceParameters;
  QPoint fShowPoint;
  QsciScintilla *fEditor = nullptr;
  bool fIsDisplayed = false;
  int fModeTag = 0;
  int fReplaceAllTag = 1;
  TOwnerKeys fOwnerKeys;
  QGraphicsOpacityEffect *fOpacity;
};
