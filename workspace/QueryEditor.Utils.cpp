/*
 * Finds and highlights the bracket pair at the caret in a QScintilla editor. FindBlockMatch picks
 * a bracket just after or just before the caret, ignores one that the lexer styled as anything but
 * an operator, and asks Scintilla for its partner. CheckBlockMatch turns that result into a pair
 * highlight, a mismatch highlight, or a cleared highlight.
 */
#include "QueryEditor.Utils.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

namespace {
bool IsBracket(int c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}'; }
}  // namespace

TBracketMatch TQueryEditorUtils::FindBlockMatch(QsciScintilla *aEditor) {
  TBracketMatch result;
  if (!aEditor) return result;
  const long caret = aEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  const long length = aEditor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  // At the end of the text there is no character after the caret; 0 is never a bracket.
  const int at = caret < length ? int(aEditor->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, caret)) : 0;
  const int before = caret > 0 ? int(aEditor->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, caret - 1)) : 0;
  long pos;
  // The character after the caret wins: with the caret between "(" and ")", the ")" is chosen.
  if (IsBracket(at))
    pos = caret;
  else if (IsBracket(before))
    pos = caret - 1;
  else
    return result;
  // Brackets inside strings and comments are text, not structure.
  if (aEditor->lexer() &&
      aEditor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos) != QsciLexerSQL::Operator)
    return result;
  result.Bracket = pos;
  // Scintilla returns -1 when the bracket has no partner.
  result.Partner = aEditor->SendScintilla(QsciScintillaBase::SCI_BRACEMATCH, pos, 0L);
  return result;
}

void TQueryEditorUtils::CheckBlockMatch(QsciScintilla *aEditor) {
  if (!aEditor) return;
  const TBracketMatch m = FindBlockMatch(aEditor);
  // A negative Bracket means no bracket was chosen, and -1, -1 clears any highlight still shown.
  if (m.Bracket < 0)
    aEditor->SendScintilla(QsciScintillaBase::SCI_BRACEHIGHLIGHT, -1L, -1L);
  else if (m.Partner < 0)
    aEditor->SendScintilla(QsciScintillaBase::SCI_BRACEBADLIGHT, m.Bracket);
  else
    aEditor->SendScintilla(QsciScintillaBase::SCI_BRACEHIGHLIGHT, m.Bracket, m.Partner);
}
