#pragma once
// What the query text area does beyond Scintilla's own options: variables of the
// SQL Server dialect coloured teal, smart tabs, trailing blanks trimmed from the lines
// the user edits, and the top line shown while the scroll bar is dragged.
#include <QObject>
#include <QString>

class QsciScintilla;

class TEditorOptions : public QObject {
  Q_OBJECT
 public:
  // The indicator that draws variables (`@name`, `@@name`) in the variable colour.
  static constexpr int VariableIndicator = 9;

  // Installs the options on the editor; the object lives as the editor's child.
  static TEditorOptions *Install(QsciScintilla *aEditor);

  // Marks the variables on the lines from aFirstLine to aLastLine (0-based,
  // inclusive); '@' inside strings, comments and quoted names marks nothing.
  static void MarkVariables(QsciScintilla *aEditor, int aFirstLine, int aLastLine);
  // The column a smart tab at aColumn of aLine goes to: the start of the next word
  // on the nearest non-blank line above, or -1 where there is none.
  static int SmartTabColumn(QsciScintilla *aEditor, int aLine, int aColumn);
  // The text shown beside the scroll bar while it is dragged.
  static QString ScrollHintText(int aTopLine);

 protected:
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

 private:
  explicit TEditorOptions(QsciScintilla *aEditor);
  void MarkVisibleVariables();
  void CaretMoved(int aLine);
  void TrimTrailingBlanks(int aLine);

  QsciScintilla *fEditor;
  int fCaretLine = 0;
  int fEditedLine = -1;   // the line the user typed on since the caret came to it
  bool fKeyPending = false;
  bool fTrimming = false;
  long fChanges = 0, fMarkedChanges = -1;
  int fMarkedFirst = -1, fMarkedLast = -1;
};
