/*
 * Provides static helpers for the query editor's Scintilla text. They cover bracket matching at
 * the caret, word lookup at the caret for completion, and conversion between Scintilla byte
 * positions and UTF-16 line and column pairs. The word functions take a plain line and column, and
 * each has an overload that first reads the caret through CaretLineColumn and the lines through
 * EditorLines.
 */
#include "editor/QueryEditor.Utils.h"

#include <algorithm>

#include <QRegularExpression>

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include "text/utils.strings.h"

namespace {
bool IsBracket(int c) { return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}'; }
}  // namespace

TBracketMatch TQueryEditorUtils::FindBlockMatch(QsciScintilla *aEditor) {
  TBracketMatch result;
  if (!aEditor) return result;
  // Positions here are Scintilla byte positions. Reading past either end is avoided by using 0,
  // which is no bracket.
  const long caret = aEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  const long length = aEditor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  const int at = caret < length ? int(aEditor->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, caret)) : 0;
  const int before = caret > 0 ? int(aEditor->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, caret - 1)) : 0;
  long pos;
  // A bracket right after the caret takes precedence over one right before it.
  if (IsBracket(at))
    pos = caret;
  else if (IsBracket(before))
    pos = caret - 1;
  else
    return result;
  // Brackets inside strings and comments are text, not structure. Text is styled
  // when it is painted, which may not have happened yet up to the caret.
  const long styled = aEditor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
  // Styles only the part not yet styled, up to and including the bracket, so that the style check
  // below is up to date.
  if (styled <= pos) aEditor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, styled, pos + 1);
  // The style check is skipped when the editor has no lexer, and then any bracket counts.
  if (aEditor->lexer() &&
      aEditor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos) != QsciLexerSQL::Operator)
    return result;
  result.Bracket = pos;
  // SCI_BRACEMATCH gives -1 when the bracket has no partner.
  result.Partner = aEditor->SendScintilla(QsciScintillaBase::SCI_BRACEMATCH, pos, 0L);
  return result;
}

void TQueryEditorUtils::CheckBlockMatch(QsciScintilla *aEditor) {
  if (!aEditor) return;
  const TBracketMatch m = FindBlockMatch(aEditor);
  // Three cases: no bracket clears the highlight, a bracket without a partner is marked as bad,
  // and a pair is highlighted.
  if (m.Bracket < 0)
    aEditor->SendScintilla(QsciScintillaBase::SCI_BRACEHIGHLIGHT, -1L, -1L);
  else if (m.Partner < 0)
    aEditor->SendScintilla(QsciScintillaBase::SCI_BRACEBADLIGHT, m.Bracket);
  else
    aEditor->SendScintilla(QsciScintillaBase::SCI_BRACEHIGHLIGHT, m.Bracket, m.Partner);
}

// ------------------------------------------------------------------ words at the caret

bool TQueryEditorUtils::IsWordChar(QChar aChar) {
  // Surrogates are halves of letters outside the basic plane; they stay in the word.
  return aChar.isLetterOrNumber() || aChar == QLatin1Char('_') || aChar == QLatin1Char('$') ||
         aChar == QLatin1Char('#') || aChar == QLatin1Char('@') || aChar.isSurrogate();
}

// For the line "SELECT name" with aCaretColumn 9 ("SELECT na" before the caret), first walks back
// to 7 and end walks on to 11. It returns "name" with aStart 8.
QString TQueryEditorUtils::GetCurrentInput(const QString &aLine, int aCaretColumn, int &aStart) {
  aStart = 0;
  // A caret at column 0 or past the line's end yields nothing.
  if (aCaretColumn <= 0 || aCaretColumn > aLine.size()) return {};
  int first = aCaretColumn;
  while (first > 0 && IsWordChar(aLine[first - 1])) --first;
  if (first == aCaretColumn) return {};
  int end = aCaretColumn;
  while (end < aLine.size() && IsWordChar(aLine[end])) ++end;
  aStart = first + 1;
  return aLine.mid(first, end - first);
}

QString TQueryEditorUtils::GetCurrentInput(QsciScintilla *aEditor, int &aStart) {
  aStart = 0;
  if (!aEditor) return {};
  int line = 0, column = 0;
  CaretLineColumn(aEditor, line, column);
  const QStringList lines = EditorLines(aEditor);
  // A caret line beyond the split text yields an empty result.
  return line < lines.size() ? GetCurrentInput(lines[line], column, aStart) : QString();
}

// For "FROM users   " with the caret at 13, the blanks are skipped to 10, and the result is
// "users". With the caret inside a word, as in "FROM us|ers", only "us" is returned.
QString TQueryEditorUtils::GetPreviousToken(const QString &aLine, int aCaretColumn) {
  if (aLine.isEmpty() || aCaretColumn <= 0 || aCaretColumn > aLine.size()) return {};
  int end = aCaretColumn;
  while (end > 0 && !IsWordChar(aLine[end - 1])) --end;
  int first = end;
  while (first > 0 && IsWordChar(aLine[first - 1])) --first;
  return aLine.mid(first, end - first);
}

QString TQueryEditorUtils::GetPreviousToken(QsciScintilla *aEditor) {
  if (!aEditor) return {};
  int line = 0, column = 0;
  CaretLineColumn(aEditor, line, column);
  const QStringList lines = EditorLines(aEditor);
  return line < lines.size() ? GetPreviousToken(lines[line], column) : QString();
}

// Only ASCII digits count, so "-1", "1.5" and full-width digits return false.
bool TQueryEditorUtils::IsNumeric(const QString &aText) {
  if (aText.isEmpty()) return false;
  for (QChar c : aText)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

QStringList TQueryEditorUtils::EditorLines(QsciScintilla *aEditor) {
  // "\r\n" is tried first, so a CR LF pair counts as one line break and not two.
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  return aEditor ? aEditor->text().split(lineEnd) : QStringList();
}

void TQueryEditorUtils::CaretLineColumn(QsciScintilla *aEditor, int &aLine, int &aColumn) {
  aLine = 0;
  aColumn = 0;
  if (!aEditor) return;
  // Scintilla positions count UTF-8 bytes; columns here count UTF-16 units.
  const long pos = aEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  aLine = int(aEditor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, pos));
  const long lineStart = aEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, aLine);
  const QByteArray lineBytes = aEditor->text(aLine).toUtf8();
  // Decoding the line's bytes up to the caret turns the byte offset into a UTF-16 count. For "é|",
  // 2 bytes become 1 column.
  aColumn = int(QString::fromUtf8(lineBytes.left(pos - lineStart)).size());
  // A caret in virtual space (past the line's end) stands beyond the line.
  aColumn += int(aEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL));
}

int TQueryEditorUtils::TextIndex(const QStringList &aLines, int aLine, int aColumn) {
  int index = 0;
  for (int i = 0; i < aLine && i < aLines.size(); ++i) index += int(aLines[i].size()) + 2;
  return index + aColumn;
}

void TQueryEditorUtils::SelectOnLine(QsciScintilla *aEditor, int aLine, int aColumn, int aLength) {
  if (!aEditor) return;
  const QStringList lines = EditorLines(aEditor);
  if (aLine < 0 || aLine >= lines.size()) return;
  const QString &line = lines[aLine];
  const long lineStart = aEditor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, aLine);
  // Both ends are clamped to the line, so the selection never runs into the next line. A negative
  // length selects nothing at from.
  const int from = std::clamp(aColumn, 0, int(line.size()));
  const int to = std::clamp(aColumn + aLength, from, int(line.size()));
  // The UTF-16 columns become byte positions by measuring the UTF-8 length of the line's prefix.
  aEditor->SendScintilla(QsciScintillaBase::SCI_SETSEL, lineStart + line.left(from).toUtf8().size(),
                         lineStart + line.left(to).toUtf8().size());
}

QString TQueryEditorUtils::TrimControls(const QString &aText) { return TzyqUtilsStrings::TrimControls(aText); }
