// The query editor's text side: the SQL colouring, the text area and its keys,
// query files, dropped files, the editor menu's commands, export and the desktop.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

#include <algorithm>
#include <exception>

#include "app/application.dialogs.h"
#include "dialogs/SQL.Tasks.dialogs.h"
#include "dialogs/frm.modal.h"
#include "editor/QueryEditor.Utils.h"
#include "editor/editor.options.h"
#include "editor/frame.queryeditor.h"
#include "editor/frm.findreplace.h"
#include "files/files.user.h"
#include "records/main.window.messages.h"
#include "transferwindows/workspace.transfers.h"
#include "transporter/SQL.Tasks.DataTransporter.Checks.h"

namespace {

// Holds the dialog set through SetFileDialog for the whole program. While it is empty, the load
// and save buttons fall back to ChooseFileName.
TframeQueryEditor::TFileDialog &FileDialog() {
  static TframeQueryEditor::TFileDialog dialog;
  return dialog;
}

// Used for both identifiers and numbers in the SQL colouring.
const QColor kNavy(0, 0, 128);

// Returned for keyword set 1 and coloured as Keyword (blue). The words are separated by blanks, as
// the lexer expects.
const char *const kKeywords =
    "add all alter and any as asc authorization backup begin between break browse bulk by cascade case check "
    "checkpoint close clustered coalesce collate column commit compute constraint contains containstable continue "
    "convert create cross current current_date current_time current_timestamp current_user cursor database dbcc "
    "deallocate declare default delete deny desc disk distinct distributed double drop dummy dump else end errlvl "
    "escape except exec execute exists exit fetch file fillfactor for foreign freetext freetexttable from full "
    "function goto grant group having holdlock identity identity_insert identitycol if in index inner insert "
    "intersect into is join key kill left like lineno load national nocheck nonclustered not null nullif of off "
    "offsets on open opendatasource openquery openrowset openxml option or order outer over percent plan precision "
    "primary print proc procedure public raiserror read readtext reconfigure references replication restore "
    "restrict return returns revoke right rollback rowcount rowguidcol rule save schema select session_user set "
    "setuser shutdown some statistics system_user table textsize then to top tran transaction trigger truncate "
    "tsequal union unique update updatetext use user values varying view waitfor when where while with writetext "
    "limit returning";
// Returned for keyword set 5 and coloured grey as data types.
const char *const kDataTypes =
    "bigint binary bit char character date datetime datetime2 datetimeoffset decimal float image int integer money "
    "nchar ntext numeric nvarchar real smalldatetime smallint smallmoney sql_variant text time timestamp tinyint "
    "uniqueidentifier varbinary varchar xml boolean bytea serial bigserial double blob clob";

}  // namespace

// ------------------------------------------------------------------ highlighter

TSQLHighlighter::TSQLHighlighter(QObject *aParent) : QsciLexerSQL(aParent) {
  // Gives the highlighter the same object name as the frame's SQLHighlight member.
  setObjectName(QStringLiteral("SQLHighlight"));
  // With hash comments off, '#' does not start a comment. It is also a word character (see
  // SCI_SETWORDCHARS in SetupEditor), so names such as #temp stay whole identifiers.
  setHashComments(false);
  // Takes the system's fixed-width font, so that columns of SQL line up.
  const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  setDefaultFont(font);
  setFont(font);
  // Every comment style gets the same dark green, so block, line and doc comments look alike.
  for (int style : {Comment, CommentLine, CommentDoc, CommentLineHash, CommentDocKeyword}) setColor(Qt::darkGreen, style);
  setColor(QColor(128, 128, 128), KeywordSet5);       // data types
  setColor(QColor(128, 0, 128), KeywordSet6);         // table names
  setColor(QColor(255, 0, 255), KeywordSet7);         // function names
  setColor(kNavy, Identifier);
  setColor(Qt::blue, Keyword);
  setColor(kNavy, Number);
  setColor(Qt::red, SingleQuotedString);
  setColor(Qt::red, DoubleQuotedString);
}

// Sets 1 and 5 are fixed lists. Sets 6 and 7 are rebuilt on each call from TableNames and
// FunctionNames, joined by blanks and lower-cased. For example, {"Orders","Customers"} becomes
// "orders customers". The text lives in a mutable member, so the returned pointer stays valid
// until the next call for the same set.
const char *TSQLHighlighter::keywords(int aSet) const {
  switch (aSet) {
    case 1: return kKeywords;
    case 5: return kDataTypes;
    case 6:
      // Kept in fTables rather than a temporary, because the caller only gets a raw pointer into
      // it.
      fTables = TableNames.join(QChar(' ')).toLower().toUtf8();
      return fTables.constData();
    case 7:
      fFunctions = FunctionNames.join(QChar(' ')).toLower().toUtf8();
      return fFunctions.constData();
    default: return nullptr;
  }
}

// Scintilla numbers its keyword sets from 0, while keywords() numbers them from 1. So Scintilla
// set 5 gets keywords(6) (tables) and set 6 gets keywords(7) (functions). recolor() then restyles
// the text that is already there, so new names show at once.
void TSQLHighlighter::ApplyNames(QsciScintilla *aEditor) {
  if (!aEditor) return;
  aEditor->SendScintilla(QsciScintillaBase::SCI_SETKEYWORDS, 5UL, keywords(6));
  aEditor->SendScintilla(QsciScintillaBase::SCI_SETKEYWORDS, 6UL, keywords(7));
  aEditor->recolor();
}

// ------------------------------------------------------------------ text area

TQueryTextEditor::TQueryTextEditor(TframeQueryEditor *aFrame) : QsciScintilla(aFrame), fFrame(aFrame) {}

// UpdateOpenMenuItems runs through pmEditorPopup first, so the Open items match whether the frame
// is in a tab at the moment the menu opens.
void TQueryTextEditor::contextMenuEvent(QContextMenuEvent *aEvent) {
  fFrame->pmEditorPopup();
  fFrame->pmEditor->popup(aEvent->globalPos());
  aEvent->accept();
}

// Any drag that carries URLs is accepted here. Other drags, such as dragged text, keep Scintilla's
// own handling.
void TQueryTextEditor::dragEnterEvent(QDragEnterEvent *aEvent) {
  if (aEvent->mimeData()->hasUrls()) {
    aEvent->acceptProposedAction();
    return;
  }
  QsciScintilla::dragEnterEvent(aEvent);
}

// Has to agree with dragEnterEvent: without accepting each move, the URL drop would be refused.
void TQueryTextEditor::dragMoveEvent(QDragMoveEvent *aEvent) {
  if (aEvent->mimeData()->hasUrls()) {
    aEvent->acceptProposedAction();
    return;
  }
  QsciScintilla::dragMoveEvent(aEvent);
}

// Only local files are passed on; other URLs are skipped. The drop is accepted even when no local
// file remains.
void TQueryTextEditor::dropEvent(QDropEvent *aEvent) {
  if (aEvent->mimeData()->hasUrls()) {
    QStringList names;
    for (const QUrl &url : aEvent->mimeData()->urls())
      if (url.isLocalFile()) names << url.toLocalFile();
    aEvent->acceptProposedAction();
    fFrame->edtEditorDropFiles(names);
    return;
  }
  QsciScintilla::dropEvent(aEvent);
}

// The base class lays out first; then the find and replace form is placed again against the new
// size.
void TQueryTextEditor::resizeEvent(QResizeEvent *aEvent) {
  QsciScintilla::resizeEvent(aEvent);
  fFrame->RepositionFindReplaceForm();
}

// The frame sees every key before Scintilla does. A key it eats never reaches the text.
void TQueryTextEditor::keyPressEvent(QKeyEvent *aEvent) {
  if (fFrame->HandleEditorKey(aEvent->key(), aEvent->modifiers())) {
    aEvent->accept();
    return;
  }
  QsciScintilla::keyPressEvent(aEvent);
}

// ------------------------------------------------------------------ editor setup

void TframeQueryEditor::SetupEditor() {
  // Runs once while the frame is built. The signal connections at the end tie the text area's
  // changes to the modified panel and to the caret report.
  QsciScintilla *e = edtEditor;
  // In UTF-8 mode Scintilla counts positions in bytes. This is why ReportCaret counts characters
  // separately.
  e->setUtf8(true);
  e->setLexer(SQLHighlight);
  e->setAutoIndent(true);
  // Tabs are three columns wide and indentation is typed as spaces.
  e->setTabWidth(3);
  e->setIndentationsUseTabs(false);
  e->setTabIndents(true);
  e->setBackspaceUnindents(true);
  e->setEdgeMode(QsciScintilla::EdgeLine);
  // A vertical guide line is drawn at column 132.
  e->setEdgeColumn(132);
  e->setCaretLineVisible(true);
  e->setCaretLineBackgroundColor(QApplication::palette().color(QPalette::ToolTipBase));
  e->setMarginType(0, QsciScintilla::NumberMargin);
  // The line-number margin is sized to fit five digits.
  e->setMarginWidth(0, QStringLiteral("00000"));
  e->setMarginLineNumbers(0, true);
  e->setMarginType(1, QsciScintilla::SymbolMargin);
  e->setMarginWidth(1, 13);
  e->setFolding(QsciScintilla::NoFoldStyle);
  e->setFrameShape(QFrame::NoFrame);
  e->setBraceMatching(QsciScintilla::NoBraceMatch);
  TEditorOptions::Install(e);
  // Lets the caret go past the end of a line, both in rectangular selections and when the user
  // moves it there.
  e->SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                   QsciScintillaBase::SCVS_RECTANGULARSELECTION | QsciScintillaBase::SCVS_USERACCESSIBLE);
  // Besides letters and digits, _, $, # and @ count as word characters, so @var or #temp is one
  // word for word moves and double-click selection.
  e->SendScintilla(QsciScintillaBase::SCI_SETWORDCHARS, 0UL,
                   "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#@");
  // Brackets: outlined in a pale colour with a grey character.
  for (int style : {QsciScintillaBase::STYLE_BRACELIGHT, QsciScintillaBase::STYLE_BRACEBAD}) {
    // The same pale back colour and grey text are used for matched and unmatched brackets.
    e->SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, style, QColor(226, 230, 214));
    e->SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, style, QColor(128, 128, 128));
  }
  // Scintilla's save-point changes feed the modified panel. SetModifiedFlag ends the round trip it
  // starts itself.
  connect(e, &QsciScintilla::modificationChanged, this, [this](bool m) { SetModifiedFlag(m ? 1 : 0); });
  // On each caret move, the block match is checked and any changed caret figures are sent to the
  // main window.
  connect(e, &QsciScintilla::cursorPositionChanged, this, [this] {
    TQueryEditorUtils::CheckBlockMatch(edtEditor);
    ReportCaret(false);
  });
  // The selection signal does not come when typing replaces a selection, so every
  // change of text or selection is looked at.
  connect(e, &QsciScintilla::selectionChanged, this, [this] { ReportCaret(false); });
  // UPDATEUI also comes after an edit that replaced a selection. It is filtered to content and
  // selection updates, so scrolling alone reports nothing.
  connect(e, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int aUpdated) {
    if (aUpdated & (QsciScintillaBase::SC_UPDATE_CONTENT | QsciScintillaBase::SC_UPDATE_SELECTION))
      ReportCaret(false);
  });
}

// ------------------------------------------------------------------ links

TframeQueryEditor::TFileDialog TframeQueryEditor::SetFileDialog(TFileDialog aDialog) {
  // Returns the dialog it replaces, so a test can put the old one back afterwards.
  return std::exchange(FileDialog(), std::move(aDialog));
}

// ------------------------------------------------------------------ keys

bool TframeQueryEditor::HandleEditorKey(int aKey, Qt::KeyboardModifiers aModifiers) {
  // Only Ctrl, Shift and Alt count. With Ctrl+Shift held, for example, mods is neither ctrl nor
  // shift, so Ctrl+Shift+F falls through to Scintilla.
  const Qt::KeyboardModifiers mods = aModifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  const bool none = mods == Qt::NoModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  const bool shift = mods == Qt::ShiftModifier;
  // Any key cancels a pending period completion: it is only for a pause after ".".
  ftimerAutoCompleteProposal->stop();
  // Ctrl+Space asks for completion at once, without the 200 ms pause.
  if (aKey == Qt::Key_Space && ctrl) {
    RequestAutoCompletion();  // the key is eaten, so no blank is typed
    return true;
  }
  // Not returned on: the period still reaches Scintilla, and the timer's request fires only if no
  // other key stops it first.
  if (aKey == Qt::Key_Period && none) ftimerAutoCompleteProposal->start();  // and "." is typed
  // The selected text, trimmed of control characters, becomes the search word.
  if (aKey == Qt::Key_F && ctrl) {
    ShowFindReplace(TQueryEditorUtils::TrimControls(edtEditor->selectedText()), moFind);
    return true;
  }
  if (aKey == Qt::Key_H && ctrl) {
    ShowFindReplace(TQueryEditorUtils::TrimControls(edtEditor->selectedText()), moReplace);
    return true;
  }
  if (aKey == Qt::Key_S && ctrl) {
    SaveQuery();
    return true;
  }
  // The menu shows these keys, so they act with the menu closed too; like its items they
  // are there only in a tab.
  if ((aKey == Qt::Key_T || aKey == Qt::Key_W) && ctrl) {
    // Ctrl+T opens the selection in a new tab (kind 0); Ctrl+W opens it in a linked floating
    // window (kind 2). The key is eaten even outside a tab, where it does nothing.
    if (InTab()) OpenSelection(aKey == Qt::Key_T ? 0 : 2);
    return true;
  }
  if (aKey == Qt::Key_F3 && none) {
    // F3 repeats the last search forward; Shift+F3 searches backward.
    fFindReplace->Execute(moFind, rdForward);
    return true;
  }
  if (aKey == Qt::Key_F3 && shift) {
    fFindReplace->Execute(moFind, rdBackward);
    return true;
  }
  // F5 runs the text as a query, F6 as a batch and F8 as a script.
  if (aKey == Qt::Key_F5 && none) {
    ExecuteQuery(TrdbmsQueryExecutionMode::qemQuery);
    return true;
  }
  if (aKey == Qt::Key_F6 && none) {
    ExecuteQuery(TrdbmsQueryExecutionMode::qemBatch);
    return true;
  }
  if (aKey == Qt::Key_F8 && none) {
    ExecuteScript();
    return true;
  }
  // Every key not handled above, including Ctrl+Shift and Alt combinations, goes on to Scintilla.
  return false;
}

// ------------------------------------------------------------------ files

void TframeQueryEditor::SetFullEditorFileName(const QString &aValue) {
  // The old values are kept so that EditorFileNameChanged is emitted only on a real change.
  const QString wasFull = fFullEditorFileName, wasShown = fEditorFileName;
  // An empty value means a text without a file. It shows the default name, for example
  // "SQLQuery3.sql" for number 3.
  if (aValue.isEmpty()) {
    fFullEditorFileName.clear();
    fEditorFilePath.clear();
    fEditorFileName = QStringLiteral("SQLQuery%1.sql").arg(fDefaultFileNumber);
  } else if (aValue.compare(fFullEditorFileName, Qt::CaseInsensitive) != 0) {
    fFullEditorFileName = aValue;
    const QFileInfo info(aValue);
    // The path always ends with a separator, so a file name can be appended to it directly.
    fEditorFilePath = info.absolutePath() + QDir::separator();
    fEditorFileName = info.fileName();
  }
  // Covers both a new file name and a new default name, even when fFullEditorFileName stays empty.
  if (fFullEditorFileName != wasFull || fEditorFileName != wasShown) emit EditorFileNameChanged();
}

// The text goes in and out with its length: a NUL character is text like any other and
// must not end it.
void TframeQueryEditor::SetEditorText(const QString &aText) {
  // APPENDTEXT takes an explicit byte count, so embedded NULs are kept. Emptying the undo buffer
  // afterwards means undo cannot bring back the old text.
  const QByteArray bytes = aText.toUtf8();
  edtEditor->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
  edtEditor->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()),
                           bytes.constData());
  edtEditor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
}

// GETTEXT writes the length plus a terminating NUL. The buffer is one byte larger for it, and chop
// removes it, while NULs inside the text stay.
QString TframeQueryEditor::EditorText() const {
  const long length = edtEditor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  QByteArray bytes(length + 1, '\0');
  edtEditor->SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length + 1), bytes.data());
  bytes.chop(1);
  return QString::fromUtf8(bytes);
}

namespace {

// Typing a line break adds the file's own kind: the first one the text holds.
QsciScintilla::EolMode EolModeOf(const QString &aText) {
  // Whichever line break comes first decides. "a\r\nb\n" gives Windows, "a\rb" gives Mac, and text
  // with no break at all gives Unix.
  for (qsizetype i = 0; i < aText.size(); ++i) {
    if (aText[i] == QChar('\n')) return QsciScintilla::EolUnix;
    if (aText[i] == QChar('\r'))
      return i + 1 < aText.size() && aText[i + 1] == QChar('\n') ? QsciScintilla::EolWindows : QsciScintilla::EolMac;
  }
  return QsciScintilla::EolUnix;
}

}  // namespace

// A missing or empty name clears the editor into a new, unnamed text and returns false. The other
// failures leave the text and name untouched.
bool TframeQueryEditor::LoadFile(const QString &aFilename) {
  if (aFilename.isEmpty() || !QFileInfo(aFilename).isFile()) {
    NewFile();
    return false;
  }
  QFile file(aFilename);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowError(QStringLiteral("Cannot open file \"%1\". %2").arg(aFilename, file.errorString()));
    return false;
  }
  // The read error is checked after readAll, so a file that opened but failed part-way is not
  // shown.
  const TQueryFileText content = DecodeQueryFile(file.readAll());
  if (file.error() != QFileDevice::NoError) {
    ShowError(QStringLiteral("Cannot read file \"%1\". %2").arg(aFilename, file.errorString()));
    return false;
  }
  // A file that would not be saved back as it is stays out of the editor, and the
  // editor keeps its text and name.
  if (!content.Refusal.isEmpty()) {
    ShowError(QStringLiteral("Cannot open file \"%1\". %2").arg(aFilename, content.Refusal));
    return false;
  }
  // The modified flag is cleared last, after the new text and name, so the loaded file starts out
  // unmodified.
  SetEditorText(content.Text);
  fFileEncoding = content.Encoding;
  edtEditor->setEolMode(EolModeOf(content.Text));
  SetFullEditorFileName(aFilename);
  SetModifiedFlag(0);
  return true;
}

// Resets the encoding to UTF-8 and goes back to the default SQLQuery<n>.sql name.
void TframeQueryEditor::NewFile() {
  SetEditorText(QString());
  fFileEncoding = TQueryFileEncoding::Utf8;
  SetFullEditorFileName(QString());
  SetModifiedFlag(0);
}

// Writes in the file's own encoding. If Latin-1 cannot hold the text, the user chooses between
// UTF-8 and not saving at all.
bool TframeQueryEditor::SaveFile(const QString &aFilename) {
  const QString text = EditorText();
  TQueryFileEncoding encoding = fFileEncoding;
  if (!CanEncodeQueryFile(text, encoding)) {
    // Nothing typed may be lost: the file changes to UTF-8, or is not written at all.
    if (!ShowConfirmation(QStringLiteral("The text holds characters that the Latin-1 encoding of \"%1\" cannot "
                                         "hold. Save it as UTF-8 instead?")
                              .arg(aFilename)))
      return false;
    encoding = TQueryFileEncoding::Utf8;
  }
  // The text reaches the disk whole before it replaces the file, or the file stays as
  // it was: a full disk is an error here, not an emptied file.
  QString why;
  if (!zyq::WriteUserFile(aFilename, EncodeQueryFile(text, encoding), why)) {
    ShowError(QStringLiteral("Cannot save file \"%1\". %2").arg(aFilename, why));
    return false;
  }
  // The encoding and name change only after a successful write, so a failed save leaves the editor
  // as it was.
  fFileEncoding = encoding;
  const QString savedName = aFilename;  // the name may be the editor's own, cleared next
  // Clearing the name first makes a case-only change of name, such as a.sql saved as A.sql, take
  // effect.
  fFullEditorFileName.clear();  // the name is set even when only its case differs
  SetFullEditorFileName(savedName);
  SetModifiedFlag(0);
  return true;
}

// An unmodified text needs no question. Otherwise the answer decides, and No is the default.
bool TframeQueryEditor::ConfirmDiscard(const QString &aAction) {
  if (!edtEditor->isModified()) return true;
  return ShowConfirmation(
      QStringLiteral("The text of \"%1\" has not been saved. %2 anyway?").arg(EditorFileName(), aAction), this);
}

void TframeQueryEditor::btnQueryLoadClick() {
  // Opening a file replaces the text, and undo cannot bring it back.
  if (!ConfirmDiscard(QStringLiteral("Replace it"))) return;
  QString name;
  // A dialog set through SetFileDialog, for example by a test, takes precedence over the standard
  // file chooser.
  if (FileDialog())
    name = FileDialog()(this, false);
  else
    name = ChooseFileName(this, false, QString(), EditorFilePath(),
                          QStringLiteral("SQL Files (*.sql *.SQL);;Text files (*.txt);;Any file (*)"));
  // A cancelled dialog does nothing. LoadFile reports its own errors.
  if (!name.isEmpty()) LoadFile(name);
}

// The chooser starts at the current file, or at the default name such as "SQLQuery3.sql" when the
// text has no file yet.
void TframeQueryEditor::btnQuerySaveClick() {
  QString name;
  if (FileDialog())
    name = FileDialog()(this, true);
  else
    name = ChooseFileName(this, true, QString(),
                          FullEditorFileName().isEmpty() ? EditorFileName() : FullEditorFileName(),
                          QStringLiteral("SQL Files (*.sql)"));
  if (!name.isEmpty()) SaveFile(name);
}

// With a file, it is written at once and nothing is asked. Without one, this goes to the Save As
// path.
void TframeQueryEditor::SaveQuery() {
  if (fFullEditorFileName.isEmpty())
    btnQuerySaveClick();
  else
    SaveFile(fFullEditorFileName);
}

// Writes "0" or "1" to the modified panel. The isModified check ends the loop: setModified(false)
// sends modificationChanged, which calls back here with 0 and finds the flag already cleared.
void TframeQueryEditor::SetModifiedFlag(int aValue) {
  UpdateStatusBar({{sbpModified, QString::number(aValue)}});
  // Scintilla reports every save point, also one that changes nothing.
  if (aValue == 0 && edtEditor->isModified()) edtEditor->setModified(false);
}

// Only records which object's code the editor is for; nothing is sent to the worker here.
// OpenSelection passes the same object fields on to a new editor.
void TframeQueryEditor::LoadObjectCode(const QString &aObjectSchemaName, const QString &aObjectName,
                                       TRDBMSScopeKind aObjectScopeKind, TSQLObjectType aObjectType) {
  fContentToLoad = ecNodeObject;
  fObjectSchemaName = aObjectSchemaName;
  fObjectName = aObjectName;
  fObjectScopeKind = aObjectScopeKind;
  fObjectType = aObjectType;
}

// A selection is replaced by the generated SQL. Without one, the SQL goes in at the caret.
void TframeQueryEditor::InsertGeneratedSQLAtCursorPos(const QString &aGeneratedSQL) {
  if (edtEditor->hasSelectedText())
    edtEditor->replaceSelectedText(aGeneratedSQL);
  else
    edtEditor->insert(aGeneratedSQL);
}

// Each item gets the editor's line break, including the last one. For example, {"a","b"} in
// Windows mode gives "a\r\nb\r\n". Mac mode uses "\n".
void TframeQueryEditor::InsertGeneratedSQLAtCursorPos(const QStringList &aGeneratedSQL) {
  const QString eol = edtEditor->eolMode() == QsciScintilla::EolWindows ? QStringLiteral("\r\n")
                                                                       : QStringLiteral("\n");
  InsertGeneratedSQLAtCursorPos(aGeneratedSQL.join(eol) + eol);
}

// Files come in case-insensitive name order ("A.sql" before "b.sql"). Each gets a banner with its
// name right-aligned in 68 columns, then its lines, then a blank line. One unreadable or refused
// file throws, so no text is returned.
QString TframeQueryEditor::DroppedFilesText(const QStringList &aFileNames) {
  QStringList names = aFileNames;
  std::sort(names.begin(), names.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  QStringList lines;
  for (const QString &name : names) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error(QStringLiteral("Cannot read file \"%1\". %2").arg(name, file.errorString()).toStdString());
    const TQueryFileText fileText = DecodeQueryFile(file.readAll());
    if (!fileText.Refusal.isEmpty())
      throw std::runtime_error(QStringLiteral("Cannot read file \"%1\". %2").arg(name, fileText.Refusal).toStdString());
    const QStringList fileLines = QueryTextLines(fileText.Text);
    lines << QStringLiteral("/* -- %1 -- */").arg(QFileInfo(name).fileName(), 68);
    lines << fileLines;
    lines << QString();
  }
  // A list with no files gives an empty string rather than a lone line break.
  return lines.join(QChar('\n')) + (lines.isEmpty() ? QString() : QStringLiteral("\n"));
}

// The whole text is built before any of it is inserted, so a failing file leaves the editor
// unchanged. The lines are split again so that the editor's own line break joins them.
void TframeQueryEditor::edtEditorDropFiles(const QStringList &aFileNames) {
  try {
    const QString text = DroppedFilesText(aFileNames);
    QStringList lines = QueryTextLines(text);
    InsertGeneratedSQLAtCursorPos(lines);
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TframeQueryEditor::UpdateSQLEplorerStatusBar() { ReportCaret(true); }

void TframeQueryEditor::ReportCaret(bool aAll) {
  int line = 0, index = 0;
  edtEditor->getCursorPosition(&line, &index);
  const long start = edtEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long end = edtEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
  // Characters, not the bytes Scintilla counts positions in.
  const long selected = end > start ? edtEditor->SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS, start, end) : 0;
  // In the order of the message's panels: column, line, selection.
  const std::int64_t values[3] = {index + 1, line + 1, selected};
  for (int i = 0; i < 3; ++i) {
    if (!aAll && values[i] == fReportedCaret[i]) continue;
    fReportedCaret[i] = values[i];
    // The panel index (0 column, 1 line, 2 selection) travels as the first message value and the
    // figure as the second.
    PostMainWindow(qemsg::WM_MAIN_STATUSBAR, std::uint64_t(i), values[i]);
  }
}

void TframeQueryEditor::pmEditorPopup() { UpdateOpenMenuItems(); }

// All three Open items appear only when the frame sits in a tab, matching the Ctrl+T and Ctrl+W
// keys.
void TframeQueryEditor::UpdateOpenMenuItems() {
  const bool inTab = InTab();
  mniOpenNew_Window->setVisible(inTab);
  mniOpenNew_LinkedWindow->setVisible(inTab);
  mniOpenNew_TAB->setVisible(inTab);
}

// Only the selected text is sent, together with this editor's object and connection. Kind 0 asks
// for a tab (lParam 0). Kinds 1 and 2 ask for a floating window with default geometry (-1), and
// kind 2 is also linked to LinkData.
void TframeQueryEditor::OpenSelection(int aKind) {
  auto request = std::make_unique<TQueryEditorRequest>();
  request->ContentType = TQueryEditorRequestContentType::ctScript;
  request->Content = edtEditor->selectedText();
  request->ObjectSchemaName = fObjectSchemaName;
  request->ObjectName = fObjectName;
  request->ObjectScopeKind = fObjectScopeKind;
  request->ObjectType = fObjectType;
  request->Server->Assign(*fServer, true, false);
  request->Database->Assign(*fDatabase, true);
  std::int64_t lParam = 0;
  if (aKind != 0) {
    request->LinkedTo = aKind == 2 ? LinkData : QString();
    request->FloatingLeft = request->FloatingTop = request->FloatingWidth = request->FloatingHeight = -1;
    lParam = 1;
  }
  PostMainWindow(qemsg::WM_MAIN_NEW_QUERY_EDITOR, 0, lParam, std::move(request));
}

void TframeQueryEditor::mniEditor_Export_ToFile_Click(TSQLTaskDataTransporterFormat aFormat) {
  // An export reads the rows of one statement. A text of more is refused before a file is
  // asked for (the engine refuses it too, whoever hands it one).
  std::string statement;
  QString refusal;
  // Runs before any dialog, so a text of several statements is refused without asking for a file
  // name.
  if (!QuerySourceStatement(GetTextToRun(), fDatabase->DriverID, statement, refusal)) {
    ShowError(refusal);
    return;
  }
  QString fileName, tableName;
  const TSQLTaskDataTransporterDataDefinition *definition = nullptr;
  const QString caption = QStringLiteral("Export to file");
  switch (aFormat) {
    case TSQLTaskDataTransporterFormat::tfFileCSV:
      if (!SQLTasksDialogs.Ask(caption, QStringLiteral("CSV filename"), true, fileName, definition)) return;
      ExportToFile(TSQLTaskDataTransporterFormat::tfFileCSV, fileName, definition, QString());
      break;
    case TSQLTaskDataTransporterFormat::tfSQLInsert:
      if (!SQLTasksDialogs.Ask(caption, QStringLiteral("Insert into tablename"), QStringLiteral("Filename"),
                               QStringLiteral("Data definition"), true, tableName, fileName, definition))
        return;
      ExportToFile(TSQLTaskDataTransporterFormat::tfSQLInsert, fileName, definition, tableName);
      break;
    case TSQLTaskDataTransporterFormat::tfFileJSON:
      if (!SQLTasksDialogs.Ask(caption, QStringLiteral("JSON filename"), true, fileName, definition)) return;
      ExportToFile(TSQLTaskDataTransporterFormat::tfFileJSON, fileName, definition, QString());
      break;
    // Named BLOB files need no dialog, so there is no file name, data definition or table.
    case TSQLTaskDataTransporterFormat::tfFileNamedBlob:
      ExportToFile(TSQLTaskDataTransporterFormat::tfFileNamedBlob, QString(), nullptr, QString());
      break;
    // Any other format does nothing.
    default:
      break;
  }
}

// Exports the same text that GetTextToRun gives a run, as raw SQL against this editor's server and
// database. Answers go to Handle(), which is 0 while the editor has no worker.
void TframeQueryEditor::ExportToFile(TSQLTaskDataTransporterFormat aFormat, const QString &aFileName,
                                     const TSQLTaskDataTransporterDataDefinition *aDataDefinition,
                                     const QString &aTableName) {
  auto request = std::make_unique<TSQLTaskDataTransporterRequest>();
  request->RequestHandler = Handle();
  request->Source = std::make_unique<TSQLTaskDataTransporterParameters>();
  request->Source->TransporterType = TSQLTaskDataTransporterType::ttRawSQL;
  request->Source->Server->Assign(*fServer, true, true);
  request->Source->Database->Assign(*fDatabase, true);
  request->Source->SQL = GetTextToRun();
  request->Target = TransferFileSide(aFormat, aFileName, aDataDefinition);
  request->Target->Tablename = aTableName;
  SubmitWorkspaceTransfer(std::move(request));
}

// One check button switches the display of blanks and line ends together.
void TframeQueryEditor::btnToggleSpecialCharsClick() {
  const bool show = btnToggleSpecialChars->isChecked();
  edtEditor->setWhitespaceVisibility(show ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
  edtEditor->setEolVisibility(show);
}

// ------------------------------------------------------------------ desktop

void TframeQueryEditor::GetDesktopInfo(TQueryEditorDesktopData &aDesktopData) const {
  // Fresh copies of the connection are made, so the desktop data owns its own objects.
  aDesktopData.Server = std::make_unique<TrdbmsConnectionParams_Server>();
  aDesktopData.Server->Assign(*fServer, true, false);
  aDesktopData.Database = std::make_unique<TrdbmsConnectionParams_Database>();
  aDesktopData.Database->Assign(*fDatabase, true);
  aDesktopData.UserFileName = fFullEditorFileName;
  aDesktopData.LinkedTo = LinkData;
  // Floating means the frame is outside a tab and has a top-level window other than itself. Only
  // then is the window's geometry kept; otherwise all four values are -1.
  aDesktopData.Floating = !InTab() && window() != this;
  if (aDesktopData.Floating) {
    const QRect r = window()->geometry();
    aDesktopData.Left = r.left();
    aDesktopData.Top = r.top();
    aDesktopData.Width = r.width();
    aDesktopData.Height = r.height();
  } else {
    aDesktopData.Left = aDesktopData.Top = aDesktopData.Width = aDesktopData.Height = -1;
  }
  aDesktopData.Modified = edtEditor->isModified();
  // Stored as UTF-8 from EditorText, so NUL characters survive the desktop.
  aDesktopData.Data = EditorText().toUtf8();
}

void TframeQueryEditor::RestoreDesktopFromStream(const QByteArray &aDataStream, bool isModified,
                                                 const QString &aUserFileName) {
  // The bytes are read as UTF-8, matching what GetDesktopInfo writes.
  const QString text = QString::fromUtf8(aDataStream);
  SetEditorText(text);
  // The desktop keeps the text only: the encoding is the one of the file the text
  // belongs to, so that a save after a restart writes the file as it came.
  fFileEncoding = QueryFileEncodingOf(aUserFileName);
  edtEditor->setEolMode(EolModeOf(text));
  // Clearing the name first makes SetFullEditorFileName take the stored name, even when it differs
  // only in letter case.
  fFullEditorFileName.clear();
  SetFullEditorFileName(aUserFileName);
  // The stored modified state is set directly, so a restored text that had unsaved changes still
  // counts as unsaved.
  edtEditor->setModified(isModified);
  SetModifiedFlag(isModified ? 1 : 0);
}
