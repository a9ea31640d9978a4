#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include "editor/frm.findreplace.h"
#include "workspace/editor/query_editor_fixture.h"

using namespace qe_test;

namespace {

struct Panel {
  TframeQueryEditor editor;
  TfrmFindReplace &panel = *editor.FindReplace();
  QsciScintilla &text = *editor.edtEditor;
  explicit Panel(const QString &aText) {
    text.setText(aText);
    text.setCursorPosition(0, 0);
  }
  QString Selected() const { return text.selectedText(); }
  int SelStart() const { return int(text.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)); }
  int Find(const QString &aWhat, TFindReplaceDirection aDirection = rdForward) {
    panel.edtFindWhat->setEditText(aWhat);
    return panel.Execute(moFind, aDirection);
  }
};

TEST(FindReplace, NewPanelStartsInFindModeWithTogglesUp) {
  TframeQueryEditor editor;
  TfrmFindReplace *panel = editor.FindReplace();
  EXPECT_EQ(panel->Params().FindReplaceMode, moFind);
  EXPECT_TRUE(panel->pnlReplaceWith->isHidden());
  EXPECT_FALSE(panel->btnMatchWholeWord->isChecked());
  EXPECT_FALSE(panel->btnMatchCase->isChecked());
  EXPECT_FALSE(panel->btnWrapAround->isChecked());
  EXPECT_FALSE(panel->IsDisplayed());
  // F3 before the panel was ever opened searches for nothing.
  editor.edtEditor->setText(QStringLiteral("abc"));
  KeyClick(editor.edtEditor, Qt::Key_F3);
  EXPECT_FALSE(editor.edtEditor->hasSelectedText());
}

TEST(FindReplace, ForwardBackwardWholeWordAndCase) {
  Panel p(QStringLiteral("Select sel, SELECTED from selection; sel"));
  EXPECT_EQ(p.Find(QStringLiteral("sel")), 1);
  EXPECT_EQ(p.SelStart(), 0);  // case-insensitive: "Sel" of Select
  EXPECT_EQ(p.Find(QStringLiteral("sel")), 1);
  EXPECT_EQ(p.SelStart(), 7);
  // Backwards from a hit finds the one before it, not the same again.
  EXPECT_EQ(p.Find(QStringLiteral("sel"), rdBackward), 1);
  EXPECT_EQ(p.SelStart(), 0);

  p.panel.btnMatchWholeWord->click();
  p.text.setCursorPosition(0, 0);
  EXPECT_EQ(p.Find(QStringLiteral("sel")), 1);
  EXPECT_EQ(p.SelStart(), 7);
  EXPECT_EQ(p.Find(QStringLiteral("sel")), 1);
  EXPECT_EQ(p.SelStart(), 37);
  EXPECT_EQ(p.Find(QStringLiteral("sel")), 0);  // no wrap: nothing after the last
  p.panel.btnMatchWholeWord->click();

  p.panel.btnMatchCase->click();
  p.text.setCursorPosition(0, 0);
  EXPECT_EQ(p.Find(QStringLiteral("SEL")), 1);
  EXPECT_EQ(p.SelStart(), 12);
  EXPECT_EQ(p.Find(QStringLiteral("SEL")), 0);
  // Wrap around goes on from the start.
  p.panel.btnWrapAround->click();
  EXPECT_EQ(p.Find(QStringLiteral("SEL")), 1);
  EXPECT_EQ(p.SelStart(), 12);
}

TEST(FindReplace, NonAsciiTextFindsTheRightCharacters) {
  Panel p(QStringLiteral("-- Grüße\nselect 'Grüße'"));
  EXPECT_EQ(p.Find(QStringLiteral("grüße")), 1);
  EXPECT_EQ(p.Find(QStringLiteral("grüße")), 1);
  EXPECT_EQ(p.Selected(), QStringLiteral("Grüße"));
  int line = 0, index = 0;
  p.text.getCursorPosition(&line, &index);
  EXPECT_EQ(line, 1);
}

TEST(FindReplace, ReplaceAndReplaceAll) {
  Panel p(QStringLiteral("a a a"));
  p.panel.edtFindWhat->setEditText(QStringLiteral("a"));
  p.panel.edtReplaceWith->setEditText(QStringLiteral("b"));
  p.panel.btnReplaceNextClick();
  EXPECT_EQ(p.text.text(), QStringLiteral("b a a"));
  p.panel.btnReplaceNextClick();
  EXPECT_EQ(p.text.text(), QStringLiteral("b b a"));
  EXPECT_EQ(p.panel.Params().FindReplaceMode, moReplace);

  // With the replace-all flag every hit goes; a replacement that holds the searched
  // text still ends.
  Panel q(QStringLiteral("x = x + x"));
  q.panel.ToggleReplaceAllFlag();
  EXPECT_TRUE(q.panel.ReplaceAllFlag());
  q.panel.edtFindWhat->setEditText(QStringLiteral("x"));
  q.panel.edtReplaceWith->setEditText(QStringLiteral("(x)"));
  q.panel.btnWrapAround->click();
  q.panel.btnReplaceNextClick();
  EXPECT_EQ(q.text.text(), QStringLiteral("(x) = (x) + (x)"));
  EXPECT_EQ(q.panel.Params().FindReplaceMode, moReplaceAll);
  // One undo takes the whole replace-all back.
  q.text.undo();
  EXPECT_EQ(q.text.text(), QStringLiteral("x = x + x"));
  // Switched off again: only the next hit.
  q.panel.ToggleReplaceAllFlag();
  q.text.setCursorPosition(0, 0);
  q.panel.btnReplaceNextClick();
  EXPECT_EQ(q.text.text(), QStringLiteral("(x) = x + x"));
}

TEST(FindReplace, ModesAndKeysOfThePanel) {
  TframeQueryEditor editor;
  TfrmFindReplace *panel = editor.FindReplace();
  editor.edtEditor->setText(QStringLiteral("select   \n word"));
  editor.edtEditor->setSelection(0, 6, 0, 9);  // only blanks
  KeyClick(editor.edtEditor, Qt::Key_H, Qt::ControlModifier);
  EXPECT_TRUE(panel->IsDisplayed());
  EXPECT_EQ(panel->Params().FindReplaceMode, moReplace);
  EXPECT_FALSE(panel->pnlReplaceWith->isHidden());
  EXPECT_TRUE(panel->edtFindWhat->currentText().isEmpty());
  // Enter in the find box does nothing in replace mode.
  panel->edtFindWhat->setEditText(QStringLiteral("word"));
  editor.edtEditor->setCursorPosition(0, 0);
  KeyClick(panel->edtFindWhat->lineEdit(), Qt::Key_Return);
  EXPECT_FALSE(editor.edtEditor->hasSelectedText());
  // F3 records find mode but keeps the replace row.
  KeyClick(editor.edtEditor, Qt::Key_F3);
  EXPECT_EQ(editor.edtEditor->selectedText(), QStringLiteral("word"));
  EXPECT_EQ(panel->Params().FindReplaceMode, moFind);
  EXPECT_FALSE(panel->pnlReplaceWith->isHidden());
  KeyClick(editor.edtEditor, Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(panel->pnlReplaceWith->isHidden());
  // The mode button switches; Enter in find mode searches.
  panel->btnSearchModeClick();
  EXPECT_TRUE(panel->pnlReplaceWith->isHidden());
  panel->btnSearchModeClick();
  EXPECT_FALSE(panel->pnlReplaceWith->isHidden());
  panel->btnSearchModeClick();
  EXPECT_TRUE(panel->pnlReplaceWith->isHidden());
  editor.edtEditor->setCursorPosition(0, 0);
  KeyClick(panel->edtFindWhat->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(editor.edtEditor->selectedText(), QStringLiteral("word"));
  // A selected word becomes the find text.
  editor.edtEditor->setSelection(0, 0, 0, 6);
  KeyClick(editor.edtEditor, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(panel->edtFindWhat->currentText(), QStringLiteral("select"));
  // Hidden by a tab change it stays displayed; closed it does not.
  editor.HideFindReplaceForm();
  EXPECT_TRUE(panel->IsDisplayed());
  panel->btnCloseFormClick();
  EXPECT_FALSE(panel->IsDisplayed());
}


// The panel sits inside the text area, so a key it leaves unhandled would reach the
// SQL text: Enter, typing and the like in either box must never change it.
TEST(FindReplace, KeysInThePanelNeverReachTheText) {
  TframeQueryEditor editor;
  TfrmFindReplace *panel = editor.FindReplace();
  const QString sql = QStringLiteral("select a from t where a = 'a'");
  editor.edtEditor->setText(sql);
  editor.edtEditor->setCursorPosition(0, 0);
  KeyClick(editor.edtEditor, Qt::Key_F, Qt::ControlModifier);
  panel->edtFindWhat->setEditText(QStringLiteral("a"));
  // Keys reach the combo box, which has the focus, or its line edit.
  QLineEdit *find = panel->edtFindWhat->lineEdit();
  KeyClick(panel->edtFindWhat, Qt::Key_Return);
  EXPECT_EQ(editor.edtEditor->text(), sql);
  EXPECT_EQ(int(editor.edtEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)), 7);
  KeyClick(find, Qt::Key_Enter);
  EXPECT_EQ(int(editor.edtEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)), 22);

  // The editor's own keys still act from the panel.
  KeyClick(find, Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(panel->Params().FindReplaceMode, moReplace);
  QLineEdit *replace = panel->edtReplaceWith->lineEdit();
  for (QWidget *box : std::initializer_list<QWidget *>{panel->edtFindWhat, find, panel->edtReplaceWith, replace})
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Tab), int(Qt::Key_PageDown)})
      KeyClick(box, key);
  for (int key : {int(Qt::Key_L), int(Qt::Key_D), int(Qt::Key_U)})  // the text area's line keys
    KeyClick(replace, key, Qt::ControlModifier);
  EXPECT_EQ(editor.edtEditor->text(), sql);
}

// Through the panel's own buttons, as a user does it: flag on, then "Replace forward".
TEST(FindReplace, ReplaceAllTakesEveryHitAfterTheCaret) {
  const struct {
    const char *text, *find, *with, *expected;
    bool wrap;
  } cases[] = {
      {"a a a", "a", "b", "b b b", false},
      {"id, id, id", "id", "idid", "idid, idid, idid", false},
      {"xx xx", "x", "", " ", false},
      {"ab ab", "AB", "ab AB", "ab AB ab AB", false},
      // With wrap around the hits before the caret go too.
      {"t1 t1 t1", "t1", "t2", "t2 t2 t2", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    Panel p(QString::fromUtf8(c.text));
    if (c.wrap) {
      p.panel.btnWrapAround->click();
      p.text.setCursorPosition(0, 3);
    }
    p.panel.actReplaceAllFlag->trigger();
    p.panel.edtFindWhat->setEditText(QString::fromUtf8(c.find));
    p.panel.edtReplaceWith->setEditText(QString::fromUtf8(c.with));
    p.panel.btnReplaceNextClick();
    EXPECT_EQ(p.text.text(), QString::fromUtf8(c.expected));
  }
}

}  // namespace
