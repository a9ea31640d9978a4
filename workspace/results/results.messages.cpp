/*
 * A read-only rich-text pane to which each message is appended as a paragraph. The "hasLines"
 * dynamic property records whether the document already holds a message. The first message
 * therefore fills the document's initial empty block, and every later one opens a new block,
 * leaving no blank first line. ClearMessages resets the property.
 */
#include "results/results.messages.h"

#include <QTextBlock>
#include <QTextCursor>

#include "text/utils.strings.h"

namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);
const QColor kLightRed(255, 170, 170);

}  // namespace

TMessagesView::TMessagesView(QWidget *aParent) : QTextEdit(aParent) { setReadOnly(true); }

void TMessagesView::ClearMessages() {
  clear();
  setProperty("hasLines", false);
}

void TMessagesView::AddMessageLine(const QString &aText, const QColor &aColor, bool aBold, bool aItalic) {
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat chars;
  chars.setForeground(aColor);
  chars.setFontWeight(aBold ? QFont::Bold : QFont::Normal);
  chars.setFontItalic(aItalic);
  // A new block takes the current block format and the line's character format. The first line
  // only restyles the existing empty block.
  if (property("hasLines").toBool())
    cursor.insertBlock(cursor.blockFormat(), chars);
  else
    cursor.setCharFormat(chars);
  cursor.insertText(aText, chars);
  setProperty("hasLines", true);
}

void TMessagesView::AddInfoMessage(const QString &aText) {
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  QTextBlockFormat block = cursor.blockFormat();
  block.setAlignment(Qt::AlignJustify);
  QTextCharFormat chars;
  chars.setForeground(kNavy);
  chars.setFontWeight(QFont::Normal);
  chars.setFontItalic(false);
  if (property("hasLines").toBool())
    cursor.insertBlock(block, chars);
  else
    cursor.setBlockFormat(block);
  cursor.insertText(aText, chars);
  setProperty("hasLines", true);
}

void TMessagesView::AddErrorMessage(const QString &aText) {
  // Error lines are indented 8 pixels on both sides, unlike info and plain lines.
  auto addLine = [this](const QString &text, Qt::Alignment align, const QColor &color, bool bold, bool italic) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat block = cursor.blockFormat();
    block.setAlignment(align);
    block.setLeftMargin(8);
    block.setRightMargin(8);
    QTextCharFormat chars;
    chars.setForeground(color);
    chars.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    chars.setFontItalic(italic);
    if (property("hasLines").toBool())
      cursor.insertBlock(block, chars);
    else
      cursor.setBlockFormat(block);
    cursor.insertText(text, chars);
    setProperty("hasLines", true);
  };
  // Each part the extraction yields is joined with " - " into one bold, italic, light-red line.
  // Whatever text rest still holds afterwards becomes a justified red line, so an error with
  // nothing outside brackets gives only the first line.
  QString rest = aText;
  if (rest.contains(QChar('['))) {
    QStringList parts;
    QString part;
    while (TzyqUtilsStrings::ExtractStringBetween(rest, QChar('['), QChar(']'), part, true)) parts << part;
    addLine(parts.join(QStringLiteral(" - ")), Qt::AlignLeft, kLightRed, true, true);
  }
  if (!rest.isEmpty()) addLine(rest, Qt::AlignJustify, kRed, false, false);
}

void TMessagesView::AddMessage(bool aIsInfo, const QString &aText) {
  if (aIsInfo)
    AddInfoMessage(aText);
  else
    AddErrorMessage(aText);
}

// Only Posted returns true. The final return covers a value outside the listed cases.
bool TMessagesView::PostAccepted(TSQLWorkerPost aPost) {
  switch (aPost) {
    case TSQLWorkerPost::Posted: return true;
    case TSQLWorkerPost::NoWorker:
      AddErrorMessage(QStringLiteral("The editor has no SQL worker yet; try again once it has connected"));
      return false;
    case TSQLWorkerPost::WorkerGone:
      AddErrorMessage(QStringLiteral("The editor's SQL worker has ended; the request was not sent"));
      return false;
  }
  return false;
}
