/*
 * Adds editing behaviours to one Scintilla editor through an object owned by that editor. It
 * colours SQL "@" variables on the lines in view, shows the top line while the scroll bar is
 * dragged, and moves a plain Tab to the column of the next word on the line above. It also trims
 * trailing blanks from a line the user typed on, once the caret leaves it. Scintilla
 * notifications, an event filter and zero-delay timers feed shared flags: fChanges drives the
 * marking cache, while fKeyPending, fEditedLine and fTrimming tell the user's edits apart from the
 * trimming's own.
 */
#include "editor/editor.options.h"

#include <QColor>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <algorithm>

namespace {

using SCI = QsciScintillaBase;

const QColor kVariableColour(0, 128, 128);  // teal

// Bytes of 0x80 and above are parts of UTF-8 multibyte characters, so non-ASCII letters stay
// inside names.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Styles of the SQL lexer in which an '@' is text, not a variable.
bool IsQuotedOrComment(int aStyle) {
  switch (aStyle) {
    case QsciLexerSQL::Comment:
    case QsciLexerSQL::CommentLine:
    case QsciLexerSQL::CommentDoc:
    case QsciLexerSQL::DoubleQuotedString:
    case QsciLexerSQL::SingleQuotedString:
    case QsciLexerSQL::PlusComment:
    case QsciLexerSQL::CommentLineHash:
    case QsciLexerSQL::CommentDocKeyword:
    case QsciLexerSQL::CommentDocKeywordError:
    case QsciLexerSQL::QuotedIdentifier:
    case QsciLexerSQL::QuotedOperator:
      return true;
    default:
      return false;
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// The options object is parented to the editor and is deleted along with it.
TEditorOptions *TEditorOptions::Install(QsciScintilla *aEditor) { return new TEditorOptions(aEditor); }

TEditorOptions::TEditorOptions(QsciScintilla *aEditor) : QObject(aEditor), fEditor(aEditor) {
  // INDIC_TEXTFORE recolours the marked text itself rather than drawing under it.
  fEditor->SendScintilla(SCI::SCI_INDICSETSTYLE, VariableIndicator, SCI::INDIC_TEXTFORE);
  fEditor->SendScintilla(SCI::SCI_INDICSETFORE, VariableIndicator, kVariableColour);
  fEditor->installEventFilter(this);

  // Variables are marked on the lines in view, again after every change and scroll.
  connect(fEditor, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int aPosition, int aType, const char *, int, int, int, int, int, int, int) {
            // Only insertions and deletions count, and each one makes the next
            // MarkVisibleVariables redo its work.
            if (!(aType & (SCI::SC_MOD_INSERTTEXT | SCI::SC_MOD_DELETETEXT))) return;
            ++fChanges;
            // A line is recorded as edited only while a key press is being handled and not during
            // the trimming's own edit.
            if (fKeyPending && !fTrimming)
              fEditedLine = int(fEditor->SendScintilla(SCI::SCI_LINEFROMPOSITION, long(aPosition)));
          });
  connect(fEditor, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { MarkVisibleVariables(); });
  connect(fEditor, &QsciScintilla::cursorPositionChanged, this, [this](int aLine, int) { CaretMoved(aLine); });

  QScrollBar *bar = fEditor->verticalScrollBar();
  connect(bar, &QScrollBar::sliderMoved, this, [this, bar](int aValue) {
    // The tip's height follows the slider value's share of the whole range, page included, and the
    // x of -8 places it left of the bar. The max of 1 keeps the division away from zero.
    const QPoint at = bar->mapToGlobal(QPoint(-8, bar->height() * (aValue - bar->minimum()) /
                                                      std::max(1, bar->maximum() - bar->minimum() + bar->pageStep())));
    // Scroll values are 0-based, and the hint shows 1-based line numbers.
    QToolTip::showText(at, ScrollHintText(aValue + 1), bar);
  });
  // Hides the top-line tip once the slider is released.
  connect(bar, &QScrollBar::sliderReleased, this, [] { QToolTip::hideText(); });
}

QString TEditorOptions::ScrollHintText(int aTopLine) { return QStringLiteral("Top Line: %1").arg(aTopLine); }

void TEditorOptions::MarkVisibleVariables() {
  // The first visible line is converted to a document line, so folded or wrapped text still maps
  // to real lines.
  const int first = int(fEditor->SendScintilla(SCI::SCI_DOCLINEFROMVISIBLE, fEditor->SendScintilla(SCI::SCI_GETFIRSTVISIBLELINE)));
  // One extra line covers a partly shown last line, and MarkVariables clamps the range to the
  // document.
  const int last = first + int(fEditor->SendScintilla(SCI::SCI_LINESONSCREEN)) + 1;
  // Skips the work when neither the lines in view nor the text have changed since the last
  // marking.
  if (first == fMarkedFirst && last == fMarkedLast && fChanges == fMarkedChanges) return;
  fMarkedFirst = first;
  fMarkedLast = last;
  fMarkedChanges = fChanges;
  MarkVariables(fEditor, first, last);
}

void TEditorOptions::MarkVariables(QsciScintilla *aEditor, int aFirstLine, int aLastLine) {
  const long lines = aEditor->SendScintilla(SCI::SCI_GETLINECOUNT);
  if (aFirstLine < 0) aFirstLine = 0;
  if (aLastLine >= lines) aLastLine = int(lines) - 1;
  if (aLastLine < aFirstLine) return;
  const long start = aEditor->SendScintilla(SCI::SCI_POSITIONFROMLINE, aFirstLine);
  const long end = aEditor->SendScintilla(SCI::SCI_GETLINEENDPOSITION, aLastLine);
  // Styling starts at 0 because a string or comment opened earlier decides the styles in view.
  aEditor->SendScintilla(SCI::SCI_COLOURISE, 0L, end);  // the styles tell strings and comments
  aEditor->SendScintilla(SCI::SCI_SETINDICATORCURRENT, VariableIndicator);
  // Old marks in the range are removed before they are filled in again.
  aEditor->SendScintilla(SCI::SCI_INDICATORCLEARRANGE, start, end - start);
  if (end <= start) return;
  QByteArray text(int(end - start), '\0');
  aEditor->SendScintilla(SCI::SCI_GETTEXTRANGE, start, end, text.data());
  // Stands for the byte before the range, so an "@" at the range's first byte can still be
  // recognised as inside a word.
  const char prevChar = start > 0 ? char(aEditor->SendScintilla(SCI::SCI_GETCHARAT, start - 1)) : ' ';
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == '[' && !IsQuotedOrComment(int(aEditor->SendScintilla(SCI::SCI_GETSTYLEAT, start + i)))) {
      // A bracketed name: whatever it holds is part of the name.
      const int close = text.indexOf(']', i + 1);
      const int lineEnd = text.indexOf('\n', i + 1);
      // The skip ends at "]" or at an earlier line end. For "[a@b" with no "]" and no line end
      // after it, the loop stops there.
      const int stop = close < 0 || (lineEnd >= 0 && lineEnd < close) ? lineEnd : close;
      if (stop < 0) break;
      i = stop;
      continue;
    }
    if (text[i] != '@') continue;
    const char before = i > 0 ? text[i - 1] : prevChar;
    if (IsNameChar(before) || before == '@') continue;  // inside a word (or the second '@' of "@@")
    int j = i + 1;
    // In "@@rowcount" both "@" signs and the name are marked as one variable.
    if (j < text.size() && text[j] == '@') ++j;
    const int nameStart = j;
    while (j < text.size() && IsNameChar(text[j])) ++j;
    // A lone "@" with no name after it is not marked.
    if (j == nameStart) continue;
    if (IsQuotedOrComment(int(aEditor->SendScintilla(SCI::SCI_GETSTYLEAT, start + i)))) continue;
    aEditor->SendScintilla(SCI::SCI_INDICATORFILLRANGE, start + i, long(j - i));
    // The loop resumes after the name, so an "@" inside it is not tested again.
    i = j - 1;
  }
}

// Looks at the nearest line above that is not blank. For "SELECT  id,  name" and aColumn 3, words
// start at 0, 8 and 13, so the result is 8. It returns -1 when no word starts right of aColumn.
int TEditorOptions::SmartTabColumn(QsciScintilla *aEditor, int aLine, int aColumn) {
  for (int line = aLine - 1; line >= 0; --line) {
    const QByteArray text = aEditor->text(line).toUtf8();
    bool blank = true;
    for (char c : text)
      if (!IsBlank(c) && c != '\r' && c != '\n') blank = false;
    if (blank) continue;
    // Columns, with tabs expanded, of the first character of each word after aColumn.
    const int tab = std::max(1, aEditor->tabWidth());
    int column = 0;
    bool previousBlank = true;
    for (char c : text) {
      if (c == '\r' || c == '\n') break;
      if (!IsBlank(c) && previousBlank && column > aColumn) return column;
      previousBlank = IsBlank(c);
      // A tab moves to the next multiple of the tab width. With width 4, the x in "\tx" is at
      // column 4.
      column = c == '\t' ? (column / tab + 1) * tab : column + 1;
    }
    // Only that one line is consulted, even if a line further up would have a word start farther
    // right.
    return -1;
  }
  return -1;
}

bool TEditorOptions::eventFilter(QObject *aWatched, QEvent *aEvent) {
  if (aWatched == fEditor && aEvent->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(aEvent);
    // Edits made while a key is handled are the user's; the mark ends with the event.
    if (!fKeyPending) {
      fKeyPending = true;
      // The zero-delay timer clears the mark after the current event has been handled.
      QTimer::singleShot(0, this, [this] { fKeyPending = false; });
    }
    // Only a plain Tab with no selection gets the smart column.
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && !fEditor->hasSelectedText()) {
      int line = 0, index = 0;
      fEditor->getCursorPosition(&line, &index);
      (void)index;
      const long pos = fEditor->SendScintilla(SCI::SCI_GETCURRENTPOS);
      const int column = int(fEditor->SendScintilla(SCI::SCI_GETCOLUMN, pos));
      // A caret in virtual space gets the default Tab.
      const bool virtualSpace = fEditor->SendScintilla(SCI::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0L) > 0;
      const int target = virtualSpace ? -1 : SmartTabColumn(fEditor, line, column);
      // When no target lies right of the caret, the key falls through to Scintilla's own Tab
      // handling.
      if (target > column) {
        // Collapses the selection to the caret, inserts the spaces, and moves the caret past them.
        fEditor->SendScintilla(SCI::SCI_SETEMPTYSELECTION, pos);
        fEditor->insert(QString(target - column, QLatin1Char(' ')));
        fEditor->SendScintilla(SCI::SCI_GOTOPOS, pos + (target - column));
        return true;
      }
    }
  }
  return QObject::eventFilter(aWatched, aEvent);
}

void TEditorOptions::CaretMoved(int aLine) {
  if (aLine == fCaretLine) return;
  const int left = fCaretLine;
  fCaretLine = aLine;
  // Trimming applies only to the line the caret is leaving, and only if a key edit was recorded on
  // it.
  if (left == fEditedLine) {
    // Not inside Scintilla's own notification: the text changes once it is done.
    QTimer::singleShot(0, this, [this, left] { TrimTrailingBlanks(left); });
  }
  // Reset so that a later visit to the line without typing leaves it untouched.
  fEditedLine = -1;
}

void TEditorOptions::TrimTrailingBlanks(int aLine) {
  if (aLine < 0 || aLine >= fEditor->lines()) return;
  const long start = fEditor->SendScintilla(SCI::SCI_POSITIONFROMLINE, aLine);
  const long end = fEditor->SendScintilla(SCI::SCI_GETLINEENDPOSITION, aLine);
  long cut = end;
  while (cut > start && IsBlank(char(fEditor->SendScintilla(SCI::SCI_GETCHARAT, cut - 1)))) --cut;
  if (cut == end) return;
  // Keeps SCN_MODIFIED from counting this replacement as the user's edit of the line.
  fTrimming = true;
  fEditor->SendScintilla(SCI::SCI_SETTARGETRANGE, cut, end);
  fEditor->SendScintilla(SCI::SCI_REPLACETARGET, 0UL, "");
  fTrimming = false;
}
