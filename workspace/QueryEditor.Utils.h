#pragma once
// Helpers of the query editor's text area.
#include <QString>

class QsciScintilla;

// Where a bracket at the caret and its partner are, as Scintilla byte positions.
struct TBracketMatch {
  long Bracket = -1;  // -1: no bracket to show
  long Partner = -1;  // -1: no matching bracket
};

class TQueryEditorUtils {
 public:
  // The bracket at the caret (or right before it) and its matching one, when the
  // bracket is code (not inside a string or a comment). The text must be styled.
  static TBracketMatch FindBlockMatch(QsciScintilla *aEditor);
  // Shows the bracket pair of FindBlockMatch, or clears the marks; never fails.
  static void CheckBlockMatch(QsciScintilla *aEditor);
};
