/*
 * Runs searches and replacements in a Scintilla editor, and hosts the find/replace panel that
 * drives them. EditorSearchReplace sets the search flags and tries a target range that starts at
 * the selection. With wrapping it then tries the rest of the text, and it selects the hit;
 * replace-all walks its range forward as one undo step. The panel keeps its settings in a
 * TFindReplaceParameters object. The toggle buttons write to it at once, but the two boxes reach
 * it only when Execute or ForceHide reads them. Searches do nothing until Bind gives the panel an
 * editor, and focus moving into or out of the panel switches its translucency.
 */
#include "editor/frm.findreplace.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

#include "looks/dm.Images.h"

namespace {

// Gives an empty icon while the shared image list does not exist, so the panel can still be built
// without it.
QIcon Form16(int aIndex) { return dmImages ? dmImages->imgForm16.Icon(aIndex) : QIcon(); }

// Opacity of the panel while the focus is elsewhere: 150 of 255, about 0.59.
constexpr double kTranslucent = 150.0 / 255.0;

// Lets each Scintilla message pass its word and long arguments, with zero as the default for both.
long Send(QsciScintilla *e, unsigned int m, unsigned long w = 0, long l = 0) { return e->SendScintilla(m, w, l); }

}  // namespace

int EditorSearchReplace(QsciScintilla *aEditor, const QString &aFind, const QString &aReplace,
                        const TSearchOptions &aOptions) {
  // With nothing to search for or nowhere to search, the result is zero hits and the selection is
  // left alone.
  if (!aEditor || aFind.isEmpty()) return 0;
  // Both strings go to Scintilla as UTF-8 bytes with an explicit byte length.
  const QByteArray find = aFind.toUtf8();
  const QByteArray replace = aReplace.toUtf8();
  int flags = 0;
  if (aOptions.MatchCase) flags |= QsciScintillaBase::SCFIND_MATCHCASE;
  if (aOptions.WholeWord) flags |= QsciScintillaBase::SCFIND_WHOLEWORD;
  // The flags stay set on the editor and apply to every SCI_SEARCHINTARGET below.
  Send(aEditor, QsciScintillaBase::SCI_SETSEARCHFLAGS, flags);

  // Searches [from, to) (backwards when from > to); the hit's range, or -1.
  auto search = [&](long from, long to, long &hitEnd) -> long {
    Send(aEditor, QsciScintillaBase::SCI_SETTARGETSTART, from);
    Send(aEditor, QsciScintillaBase::SCI_SETTARGETEND, to);
    // On a hit Scintilla moves the target onto the match, which is why the target end read next is
    // the end of the hit.
    const long pos = aEditor->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, find.size(), find.constData());
    if (pos < 0) return -1;
    hitEnd = Send(aEditor, QsciScintillaBase::SCI_GETTARGETEND);
    return pos;
  };
  // REPLACETARGET replaces the current target and leaves the target spanning the inserted text, so
  // the returned end is where the replacement stops.
  auto replaceTarget = [&]() -> long {
    aEditor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, replace.size(), replace.constData());
    return Send(aEditor, QsciScintillaBase::SCI_GETTARGETEND);
  };

  // Length and selection are read once, before any change; the replace-all loop corrects its own
  // limit as the text grows or shrinks.
  const long length = Send(aEditor, QsciScintillaBase::SCI_GETLENGTH);
  const long selStart = Send(aEditor, QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long selEnd = Send(aEditor, QsciScintillaBase::SCI_GETSELECTIONEND);

  if (aOptions.ReplaceAll) {
    // From the caret on (or the whole text with the entire scope), never past the
    // text that is left, so each replacement is passed over.
    long from = aOptions.EntireScope ? 0 : (aOptions.Backwards ? 0 : selStart);
    // The range is the whole text with wrapping, selection start to text end going forward, and
    // text start to selection end going backward. Replace-all always walks forward inside that
    // range.
    long limit = aOptions.EntireScope || !aOptions.Backwards ? length : selEnd;
    int count = 0;
    // Grouping makes all the replacements one undo step.
    aEditor->beginUndoAction();
    long hitEnd = 0;
    long lastEnd = -1;
    while (from <= limit) {
      const long pos = search(from, limit, hitEnd);
      if (pos < 0) break;
      const long before = Send(aEditor, QsciScintillaBase::SCI_GETLENGTH);
      const long newEnd = replaceTarget();
      // Moves the limit by the length change so it still marks the same text. For example,
      // replacing "a" with "ab" in "a a" starts with limit 3; the first hit makes it 4 and from 2,
      // the second makes it 5 and from 5, and the loop stops with count 2.
      limit += Send(aEditor, QsciScintillaBase::SCI_GETLENGTH) - before;
      ++count;
      lastEnd = newEnd;
      from = newEnd;
      if (hitEnd == pos && newEnd == pos) ++from;  // an empty hit must not stall
    }
    aEditor->endUndoAction();
    // Leaves the caret after the last replacement; with no hit the caret stays where it was.
    if (lastEnd >= 0) Send(aEditor, QsciScintillaBase::SCI_GOTOPOS, lastEnd);
    return count;
  }

  long hitEnd = 0;
  long pos;
  if (aOptions.Backwards) {
    // Backward search runs from the selection start down to the text start; when wrapping, it then
    // runs from the end down to the selection start.
    pos = search(selStart, 0, hitEnd);
    if (pos < 0 && aOptions.EntireScope) pos = search(length, selStart, hitEnd);
  } else {
    // A replace takes a hit that is already selected; a find moves past it.
    const long start = aOptions.Replace ? selStart : selEnd;
    pos = search(start, length, hitEnd);
    // The wrap pass searches from the start of the text up to where the first pass began.
    if (pos < 0 && aOptions.EntireScope) pos = search(0, start, hitEnd);
  }
  // A miss leaves the selection as it was and reports 0.
  if (pos < 0) return 0;
  if (aOptions.Replace) {
    aEditor->beginUndoAction();
    // Pins the target to exactly the hit found above. hitEnd then becomes the end of the
    // replacement, so the selection below covers the new text.
    Send(aEditor, QsciScintillaBase::SCI_SETTARGETSTART, pos);
    Send(aEditor, QsciScintillaBase::SCI_SETTARGETEND, hitEnd);
    hitEnd = replaceTarget();
    aEditor->endUndoAction();
  }
  // SCI_SETSEL takes the anchor, then the caret: a backward hit leaves the caret at its start, a
  // forward hit at its end.
  if (aOptions.Backwards)
    Send(aEditor, QsciScintillaBase::SCI_SETSEL, hitEnd, pos);
  else
    Send(aEditor, QsciScintillaBase::SCI_SETSEL, pos, hitEnd);
  Send(aEditor, QsciScintillaBase::SCI_SCROLLCARET);
  return 1;
}

TfrmFindReplace::TfrmFindReplace(QWidget *aOwner)
    : QWidget(aOwner), fFindReplaceParameters(std::make_unique<TFindReplaceParameters>()) {
  setObjectName(QStringLiteral("frmFindReplace"));
  setWindowTitle(QStringLiteral("Find"));
  // The auto-filled white background keeps the panel opaque over the editor text, apart from the
  // opacity effect.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  // One row: the mode button on the left, the column of boxes and toggles, then the close button
  // on the right.
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  btnSearchMode = new QToolButton(this);
  btnSearchMode->setObjectName(QStringLiteral("btnSearchMode"));
  btnSearchMode->setAutoRaise(true);
  btnSearchMode->setIcon(Form16(fiFindMode));
  row->addWidget(btnSearchMode, 0, Qt::AlignTop);

  auto *column = new QVBoxLayout;
  auto *findRow = new QHBoxLayout;
  auto *findLabel = new QLabel(QStringLiteral("Find what:"), this);
  findLabel->setFixedWidth(75);
  edtFindWhat = new QComboBox(this);
  edtFindWhat->setObjectName(QStringLiteral("edtFindWhat"));
  edtFindWhat->setEditable(true);
  // Fixed widths keep the two boxes aligned and the panel's width steady, which SetBoundary relies
  // on for its position.
  edtFindWhat->setFixedWidth(251);
  // NoInsert: pressing Enter does not add the typed text to the drop-down list.
  edtFindWhat->setInsertPolicy(QComboBox::NoInsert);
  findRow->addWidget(findLabel);
  findRow->addWidget(edtFindWhat);
  column->addLayout(findRow);

  // The replace row has its own widget, so a single setVisible shows or hides the box together
  // with its label.
  pnlReplaceWith = new QWidget(this);
  pnlReplaceWith->setObjectName(QStringLiteral("pnlReplaceWith"));
  auto *replaceRow = new QHBoxLayout(pnlReplaceWith);
  replaceRow->setContentsMargins(0, 0, 0, 0);
  auto *replaceLabel = new QLabel(QStringLiteral("Replace with:"), pnlReplaceWith);
  replaceLabel->setFixedWidth(75);
  edtReplaceWith = new QComboBox(pnlReplaceWith);
  edtReplaceWith->setObjectName(QStringLiteral("edtReplaceWith"));
  edtReplaceWith->setEditable(true);
  edtReplaceWith->setFixedWidth(251);
  edtReplaceWith->setInsertPolicy(QComboBox::NoInsert);
  replaceRow->addWidget(replaceLabel);
  replaceRow->addWidget(edtReplaceWith);
  column->addWidget(pnlReplaceWith);

  auto *toggles = new QHBoxLayout;
  toggles->addStretch();
  // A toggle only records its state in the parameters when clicked; nothing is searched until
  // Execute.
  auto makeToggle = [this, toggles](const char *name, int image, const char *hint) {
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setIcon(Form16(image));
    b->setToolTip(QString::fromLatin1(hint));
    toggles->addWidget(b);
    return b;
  };
  btnMatchWholeWord = makeToggle("btnMatchWholeWord", fiMatchWholeWord, "Match whole word");
  btnMatchCase = makeToggle("btnMatchCase", fiMatchCase, "Match case");
  btnWrapAround = makeToggle("btnWrapAround", fiWrapAround, "Wrap around");
  column->addLayout(toggles);
  row->addLayout(column);

  btnCloseForm = new QToolButton(this);
  btnCloseForm->setObjectName(QStringLiteral("btnCloseForm"));
  btnCloseForm->setAutoRaise(true);
  btnCloseForm->setIcon(Form16(fiClose));
  btnCloseForm->setToolTip(QStringLiteral("Close"));
  row->addWidget(btnCloseForm, 0, Qt::AlignTop);

  connect(btnSearchMode, &QToolButton::clicked, this, &TfrmFindReplace::btnSearchModeClick);
  connect(btnCloseForm, &QToolButton::clicked, this, &TfrmFindReplace::btnCloseFormClick);
  connect(btnMatchWholeWord, &QToolButton::clicked, this, &TfrmFindReplace::btnMatchWholeWordClick);
  connect(btnMatchCase, &QToolButton::clicked, this, &TfrmFindReplace::btnMatchCaseClick);
  connect(btnWrapAround, &QToolButton::clicked, this, &TfrmFindReplace::btnWrapAroundClick);
  // Must come after both combo boxes exist, since it adds actions to their line edits.
  SetupEditButtons();
  // The focus sits on the combo box, which hands keys to its line edit directly.
  edtFindWhat->installEventFilter(this);
  edtFindWhat->lineEdit()->installEventFilter(this);

  // The effect stays on the widget; FormActivate disables it and FormDeactivate enables it again.
  fOpacity = new QGraphicsOpacityEffect(this);
  fOpacity->setOpacity(kTranslucent);
  setGraphicsEffect(fOpacity);
  // Watching application focus catches moves between the panel's own children too; only a move
  // across the panel's border changes its state.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *aOld, QWidget *aNew) {
    const bool wasIn = aOld && isAncestorOf(aOld);
    const bool isIn = aNew && isAncestorOf(aNew);
    if (isIn && !wasIn) FormActivate();
    if (wasIn && !isIn) FormDeactivate();
  });
  // Starts hidden; ShowPanel is what opens it.
  hide();
}

TfrmFindReplace::~TfrmFindReplace() = default;

void TfrmFindReplace::SetupEditButtons() {
  QLineEdit *find = edtFindWhat->lineEdit();
  // The find box gets its backward and forward buttons as line-edit actions, and both search in
  // find mode.
  QAction *back = find->addAction(Form16(fiSearchBackward), QLineEdit::TrailingPosition);
  back->setToolTip(QStringLiteral("Search backward"));
  QAction *forward = find->addAction(Form16(fiSearchForward), QLineEdit::TrailingPosition);
  forward->setToolTip(QStringLiteral("Search forward"));
  connect(back, &QAction::triggered, this, &TfrmFindReplace::btnFindPrevClick);
  connect(forward, &QAction::triggered, this, &TfrmFindReplace::btnFindNextClick);

  QLineEdit *replace = edtReplaceWith->lineEdit();
  // Starts with the "off" image, matching the initial fReplaceAllTag of 1.
  actReplaceAllFlag = replace->addAction(Form16(fiSelectNone), QLineEdit::TrailingPosition);
  actReplaceAllFlag->setToolTip(QStringLiteral("Replace all flag"));
  QAction *rback = replace->addAction(Form16(fiSearchBackward), QLineEdit::TrailingPosition);
  rback->setToolTip(QStringLiteral("Replace backward"));
  QAction *rforward = replace->addAction(Form16(fiSearchForward), QLineEdit::TrailingPosition);
  rforward->setToolTip(QStringLiteral("Replace forward"));
  connect(actReplaceAllFlag, &QAction::triggered, this, &TfrmFindReplace::ToggleReplaceAllFlag);
  connect(rback, &QAction::triggered, this, &TfrmFindReplace::btnReplacePrevClick);
  connect(rforward, &QAction::triggered, this, &TfrmFindReplace::btnReplaceNextClick);
}

void TfrmFindReplace::Bind(QsciScintilla *aSynEditor) {
  fEditor = aSynEditor;
  RestoreSettings();
}

void TfrmFindReplace::RestoreSettings() {
  SetSearchMode(fFindReplaceParameters->FindReplaceMode, false);
  edtFindWhat->setEditText(fFindReplaceParameters->FindWhat);
  edtReplaceWith->setEditText(fFindReplaceParameters->ReplaceWith);
  btnMatchWholeWord->setChecked(fFindReplaceParameters->MatchWholeWord);
  btnMatchCase->setChecked(fFindReplaceParameters->MatchCase);
  btnWrapAround->setChecked(fFindReplaceParameters->WrapAround);
}

void TfrmFindReplace::SetSearchMode(TFindReplaceMode aSearchReplaceMode, bool aForceSet) {
  // Without aForceSet, asking for the mode already recorded changes nothing.
  if (aSearchReplaceMode == fFindReplaceParameters->FindReplaceMode && !aForceSet) return;
  fFindReplaceParameters->FindReplaceMode = aSearchReplaceMode;
  // fModeTag mirrors the mode as a number for ToggleSearchMode; moReplaceAll gives 2 and keeps the
  // current icon.
  fModeTag = int(aSearchReplaceMode);
  if (aSearchReplaceMode == moFind)
    btnSearchMode->setIcon(Form16(fiFindMode));
  else if (aSearchReplaceMode == moReplace)
    btnSearchMode->setIcon(Form16(fiReplaceMode));
  UpdateLayout();
  // Showing or hiding the replace row changes the height, so a visible panel is re-anchored for
  // its new size.
  adjustSize();
  if (isVisible()) SetBoundary();
}

void TfrmFindReplace::UpdateLayout() {
  // Only moReplace shows the replace row; moFind and moReplaceAll hide it.
  pnlReplaceWith->setVisible(fFindReplaceParameters->FindReplaceMode == moReplace);
}

// Forced, so that the button always switches the layout it shows, also after F3
// recorded find mode while the replace row was up.
void TfrmFindReplace::ToggleSearchMode() { SetSearchMode(fModeTag == 0 ? moReplace : moFind, true); }
void TfrmFindReplace::btnSearchModeClick() { ToggleSearchMode(); }

// Copies CurrentWord, which is set from outside through Params(), into the find box.
void TfrmFindReplace::UpdateWord() { edtFindWhat->setEditText(fFindReplaceParameters->CurrentWord); }

// The boxes reach the parameters only here, so Execute and ForceHide both call it before FindWhat
// or ReplaceWith is used.
void TfrmFindReplace::ReadEdits() {
  fFindReplaceParameters->FindWhat = edtFindWhat->currentText();
  fFindReplaceParameters->ReplaceWith = edtReplaceWith->currentText();
}

int TfrmFindReplace::Execute(TFindReplaceMode aActionMode, TFindReplaceDirection aDirection) {
  TFindReplaceParameters &p = *fFindReplaceParameters;
  // Records the action as the panel's mode, so a find from F3 leaves moFind stored even while the
  // replace row is showing.
  p.FindReplaceMode = aActionMode;
  TSearchOptions options;
  // rdParameter takes the direction from BackWardDirection; rdForward and rdBackward override it.
  options.Backwards = aDirection == rdBackward || (aDirection == rdParameter && p.BackWardDirection);
  options.WholeWord = p.MatchWholeWord;
  options.MatchCase = p.MatchCase;
  // Wrap around becomes EntireScope: a search that reaches one end of the text goes on from the
  // other.
  options.EntireScope = p.WrapAround;
  options.Replace = aActionMode == moReplace;
  options.ReplaceAll = aActionMode == moReplaceAll;
  ReadEdits();
  return EditorSearchReplace(fEditor, p.FindWhat, p.ReplaceWith, options);
}

void TfrmFindReplace::btnFindNextClick() { Execute(moFind, rdForward); }
void TfrmFindReplace::btnFindPrevClick() { Execute(moFind, rdBackward); }
// The replace-all flag turns both replace buttons into replace-all, where the direction only
// chooses the range.
void TfrmFindReplace::btnReplaceNextClick() { Execute(ReplaceAllFlag() ? moReplaceAll : moReplace, rdForward); }
void TfrmFindReplace::btnReplacePrevClick() { Execute(ReplaceAllFlag() ? moReplaceAll : moReplace, rdBackward); }

void TfrmFindReplace::ToggleReplaceAllFlag() {
  // Negating flips between 1 (off) and -1 (on); the "select all" image marks it as on.
  fReplaceAllTag = -fReplaceAllTag;
  actReplaceAllFlag->setIcon(Form16(fReplaceAllTag > 0 ? fiSelectNone : fiSelectAll));
}

void TfrmFindReplace::btnCloseFormClick() {
  hide();
  // Cleared here but not in ForceHide, so ForceShow reopens only a panel the user has not closed.
  fIsDisplayed = false;
}

void TfrmFindReplace::btnMatchWholeWordClick() {
  fFindReplaceParameters->MatchWholeWord = btnMatchWholeWord->isChecked();
}
void TfrmFindReplace::btnMatchCaseClick() { fFindReplaceParameters->MatchCase = btnMatchCase->isChecked(); }
void TfrmFindReplace::btnWrapAroundClick() { fFindReplaceParameters->WrapAround = btnWrapAround->isChecked(); }

void TfrmFindReplace::FormActivate() {
  // Disabling the effect draws the panel fully opaque while the focus is inside it.
  fOpacity->setEnabled(false);
  // Selecting the text lets typing replace the last search term.
  if (!edtFindWhat->currentText().isEmpty()) edtFindWhat->lineEdit()->selectAll();
  edtFindWhat->setFocus();
}

void TfrmFindReplace::FormDeactivate() {
  fOpacity->setEnabled(true);
  // Resets to the translucent value each time the panel becomes inactive.
  fOpacity->setOpacity(kTranslucent);
}

void TfrmFindReplace::ShowPanel() {
  fIsDisplayed = true;
  SetSearchMode(fFindReplaceParameters->FindReplaceMode, false);
  adjustSize();
  SetBoundary();
  show();
  raise();
}

void TfrmFindReplace::ForceHide() {
  if (!fIsDisplayed) return;
  // Saves what was typed into the parameters; otherwise the boxes are not read until the next
  // Execute.
  ReadEdits();
  hide();
}

void TfrmFindReplace::ForceShow() {
  if (!fIsDisplayed) return;
  SetBoundary();
  show();
  raise();
}

void TfrmFindReplace::FocusFindEditor() {
  edtFindWhat->setFocus();
  // Calls FormActivate directly so the panel turns opaque and selects its text even when the focus
  // was already inside and no focus change fires.
  FormActivate();
}

void TfrmFindReplace::SetBoundary() {
  if (!fEditor || !parentWidget()) return;
  // Anchors on the editor's top-right corner in global coordinates, then maps it into the parent's
  // coordinates, which move() uses.
  fShowPoint = fEditor->mapToGlobal(QPoint(fEditor->width(), 0));
  const QPoint local = parentWidget()->mapFromGlobal(fShowPoint);
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Places the panel to the left of the vertical scroll bar. With the corner at local x 800, a
  // 360-wide panel and a 16-pixel bar, x is 424; y is one pixel above the corner but never
  // negative.
  move(local.x() - width() - scrollBar, std::max(0, local.y() - 1));
}

bool TfrmFindReplace::eventFilter(QObject *aWatched, QEvent *aEvent) {
  // Keys typed in the find box go to the combo or its line edit rather than this widget, so the
  // filter catches them there.
  if ((aWatched == edtFindWhat || aWatched == edtFindWhat->lineEdit()) && aEvent->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(aEvent);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (fFindReplaceParameters->FindReplaceMode == moFind) Execute(moFind, rdForward);
      // Enter is swallowed in every mode; only find mode searches with it.
      return true;
    }
    if (key->key() == Qt::Key_F3) {
      // Handed to keyPressEvent so that F3 and Shift+F3 act the same as anywhere else in the
      // panel.
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::eventFilter(aWatched, aEvent);
}

void TfrmFindReplace::keyPressEvent(QKeyEvent *aEvent) {
  if (aEvent->key() == Qt::Key_F3) {
    // Shift reverses the direction; the search uses the stored options.
    Execute(moFind, (aEvent->modifiers() & Qt::ShiftModifier) ? rdBackward : rdForward);
    aEvent->accept();
    return;
  }
  if (aEvent->key() == Qt::Key_Escape) {
    btnCloseFormClick();
    return;
  }
  // The owner callback's result is not used; the key is accepted either way.
  if (fOwnerKeys) fOwnerKeys(aEvent->key(), aEvent->modifiers());
  // The panel lives inside the text area: a key that went on to its parent would be
  // typed into the SQL text (Enter in the replace box, for one).
  aEvent->accept();
}
