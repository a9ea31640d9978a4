// The query text area's own options: variables coloured, smart tabs, trailing blanks
// trimmed from edited lines, and the scroll hint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>

#include "editor/editor.options.h"
#include "editor/frame.queryeditor.h"
#include "workspace/editor/query_editor_fixture.h"

using namespace qe_test;

namespace {

using SCI = QsciScintillaBase;

// The texts the variable indicator covers, in order.
QStringList MarkedVariables(QsciScintilla *aEditor) {
  // Walks the document one indicator run at a time: SCI_INDICATOREND gives where the run holding
  // pos ends, marked or not, and SCI_INDICATORVALUEAT tells whether that run carries the variable
  // indicator, so only marked runs are copied out. For "declare @total" the runs are 0 to 8
  // unmarked and 8 to 14 marked, giving "@total".
  QStringList runs;
  const long length = aEditor->SendScintilla(SCI::SCI_GETLENGTH);
  long pos = 0;
  while (pos < length) {
    const long end = aEditor->SendScintilla(SCI::SCI_INDICATOREND, TEditorOptions::VariableIndicator, pos);
    if (aEditor->SendScintilla(SCI::SCI_INDICATORVALUEAT, TEditorOptions::VariableIndicator, pos)) {
      QByteArray text(int(end - pos), '\0');
      aEditor->SendScintilla(SCI::SCI_GETTEXTRANGE, pos, end, text.data());
      runs << QString::fromUtf8(text);
    }
    // Stops when the indicator end does not move past pos, which would otherwise loop forever at
    // the document's end.
    if (end <= pos) break;
    pos = end;
  }
  return runs;
}

void Press(QWidget *aTarget, int aKey, const QString &aText = QString()) {
  QKeyEvent down(QEvent::KeyPress, aKey, Qt::NoModifier, aText);
  QApplication::sendEvent(aTarget, &down);
  QKeyEvent up(QEvent::KeyRelease, aKey, Qt::NoModifier, aText);
  QApplication::sendEvent(aTarget, &up);
  Pump();
}

// Only space gets its own key code; every other character goes as Key_A carrying the character as
// event text, and the test below relies on that text being what the editor inserts.
void Type(QWidget *aTarget, const QString &aText) {
  for (QChar c : aText) Press(aTarget, c == ' ' ? Qt::Key_Space : Qt::Key_A, QString(c));
}

class EditorOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_.resize(800, 600);
    frame_.show();
    editor_ = frame_.edtEditor;
    editor_->setFocus();
    Pump();
  }
  int CaretColumn() {
    return int(editor_->SendScintilla(SCI::SCI_GETCOLUMN, editor_->SendScintilla(SCI::SCI_GETCURRENTPOS)));
  }

  TframeQueryEditor frame_;
  QsciScintilla *editor_ = nullptr;
};

TEST_F(EditorOptions, VariablesOutsideStringsAndCommentsGetTheVariableColour) {
  editor_->setText(QStringLiteral(
      "declare @total int; select @@ROWCOUNT, @total+1, '@x', \"@q\", a@b, @ from t -- @c\n"
      "/* @d\n@e */ set @n_2#=@total; select [@w]\n"));
  Pump();  // marked as the text comes into view
  // Of the first text, "@x" and "@q" sit in quotes, a@b follows a letter, the lone @ has no name,
  // @c, @d and @e are in comments and [@w] is bracketed; the five marks left are the declared
  // @total, @@ROWCOUNT, the @total in @total+1, then @n_2# and @total after set.
  EXPECT_EQ(MarkedVariables(editor_),
            (QStringList{"@total", "@@ROWCOUNT", "@total", "@n_2#", "@total"}));

  // Typing a quote before a variable makes it text; the mark follows.
  editor_->setCursorPosition(2, 10);
  // Column 10 of the third line is just before @n_2#, so the quote opens a string running to the
  // line's end and @n_2# and the last @total lose their marks.
  editor_->insert(QStringLiteral("'"));
  Pump();
  EXPECT_EQ(MarkedVariables(editor_), (QStringList{"@total", "@@ROWCOUNT", "@total"}));
  EXPECT_EQ(editor_->SendScintilla(SCI::SCI_INDICGETFORE, TEditorOptions::VariableIndicator), 0x808000L)
      << "teal (Scintilla keeps colours as 0xBBGGRR)";
}

// The words of "select id,   name" start at columns 0, 7 and 13, so the tabs land on 7 and 13;
// past the last word the third tab falls back to the editor's own tab stop, here column 15.
TEST_F(EditorOptions, SmartTabsGoToTheNextWordOfTheLineAbove) {
  editor_->setText(QStringLiteral("select id,   name\n\n"));
  editor_->setCursorPosition(2, 0);  // an empty line lies between: the nearest non-blank line counts
  const struct {
    int column;
    const char *why;
  } steps[] = {{7, "to \"id,\""}, {13, "to \"name\""}, {15, "nothing further: an ordinary tab"}};
  for (const auto &step : steps) {
    Press(editor_, Qt::Key_Tab);
    EXPECT_EQ(CaretColumn(), step.column) << step.why;
  }
  // The third line is the document's last, so text(2) has no line break, only the fifteen spaces
  // the three tabs made.
  EXPECT_EQ(editor_->text(2), QString(15, QLatin1Char(' '))) << "tabs become spaces";
}

TEST_F(EditorOptions, TrailingBlanksGoFromLinesTheUserEditsOnly) {
  editor_->setText(QStringLiteral("kept   \nnext\n"));
  editor_->setModified(false);
  editor_->setCursorPosition(0, 2);
  // The caret visits the first line and leaves it without typing, so its three trailing spaces
  // stay and the document stays unmodified.
  editor_->setCursorPosition(1, 0);  // passing through a line is no edit
  Pump();
  EXPECT_EQ(editor_->text(0), QStringLiteral("kept   \n"));
  EXPECT_FALSE(editor_->isModified());

  editor_->setCursorPosition(1, 4);
  Type(editor_, QStringLiteral("x  "));
  EXPECT_EQ(editor_->text(1), QStringLiteral("nextx  \n")) << "the line being typed on keeps its blanks";
  // Leaving the typed line is what trims it: "nextx  " becomes "nextx", while the untouched first
  // line still keeps its spaces.
  Press(editor_, Qt::Key_Down);
  EXPECT_EQ(editor_->text(1), QStringLiteral("nextx\n"));
  EXPECT_EQ(editor_->text(0), QStringLiteral("kept   \n"));
}

TEST_F(EditorOptions, DraggingTheScrollBarShowsTheTopLine) {
  QString text;
  for (int i = 1; i <= 500; ++i) text += QStringLiteral("select %1;\n").arg(i);
  editor_->setText(text);
  Pump();
  QScrollBar *bar = editor_->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 100);
  // QAbstractSlider emits sliderMoved from setSliderPosition only while the slider is down, which
  // is how this reads as a drag.
  bar->setSliderDown(true);
  bar->setSliderPosition(99);  // a drag moves the slider: line 100 comes to the top
  Pump();
  EXPECT_EQ(QToolTip::text(), TEditorOptions::ScrollHintText(100));
  EXPECT_EQ(TEditorOptions::ScrollHintText(100), QStringLiteral("Top Line: 100"));
  bar->setSliderDown(false);
}

}  // namespace
