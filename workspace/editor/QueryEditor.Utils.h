#pragma once
// Helpers of the query editor's text area.
#include <QString>
#include <QStringList>

class QsciScintilla;

// Where a bracket at the caret and its partner are, as Scintilla byte positions.
struct TBracketMatch {
  long Bracket = -1;  // -1: no bracket to show
  long Partner = -1;  // -1: no matching bracket
};

class TQueryEditorUtils {
 public:
  // Blanks and control characters off both ends.
  static QString TrimControls(const QString &aText);
  // The bracket at the caret (or right before it) and its matching one, when the
  // bracket is code (not inside a string or a comment). The text must be styled.
  static TBracketMatch FindBlockMatch(QsciScintilla *aEditor);
  // Shows the bracket pair of FindBlockMatch, or clears the marks; never fails.
  static void CheckBlockMatch(QsciScintilla *aEditor);

  // --- words at the caret, for completion. Columns and lengths count UTF-16 units.
  // Letters, digits, "_", "$", "#" and "@" make words; every other character breaks them.
  static bool IsWordChar(QChar aChar);
  // The word at the caret, aCaretColumn being the number of characters before it:
  // empty with aStart 0 unless a word character lies right before the caret;
  // otherwise the whole word (also its part after the caret) and its 1-based column.
  static QString GetCurrentInput(const QString &aLine, int aCaretColumn, int &aStart);
  static QString GetCurrentInput(QsciScintilla *aEditor, int &aStart);
  // The last word before the caret, skipping the breaks right before it.
  static QString GetPreviousToken(const QString &aLine, int aCaretColumn);
  static QString GetPreviousToken(QsciScintilla *aEditor);
  // Not empty and only the digits 0 to 9.
  static bool IsNumeric(const QString &aText);

  // The editor's lines without their line ends.
  static QStringList EditorLines(QsciScintilla *aEditor);
  // The caret's line and the number of characters before it on that line.
  static void CaretLineColumn(QsciScintilla *aEditor, int &aLine, int &aColumn);
  // The position of aColumn of aLine in the lines joined with CR LF, which is how the
  // text travels to the SQL worker.
  static int TextIndex(const QStringList &aLines, int aLine, int aColumn);
  // Selects aLength characters from aColumn (0-based) on aLine.
  static void SelectOnLine(QsciScintilla *aEditor, int aLine, int aColumn, int aLength);
};
