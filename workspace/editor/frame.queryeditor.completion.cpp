// The query editor's side of completion: the request to its SQL worker, the answer
// that opens the pop-up, and putting the chosen name in place.
//
// Typing never waits for the worker: the request is posted and the answer arrives
// as a message later. By then the user may have typed on or moved the caret; such
// an answer describes a text that no longer exists and is dropped.
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "editor/QueryEditor.Utils.h"
#include "editor/frame.queryeditor.h"
#include "editor/frm.autocomplete.h"

// What the latest completion request was made from.
class TQueryEditorCompletion : public QObject {
 public:
  explicit TQueryEditorCompletion(QObject *aParent) : QObject(aParent) {}
  ~TQueryEditorCompletion() override {
    // A pop-up of a closed editor has nowhere to insert into.
    if (Popup) Popup->close();
  }

  // True when aAnswer is the answer to the latest request and the editor still
  // holds the text and caret that request was made from.
  bool Matches(const TrdbmsSQLIPCAutoCompletion &aAnswer, QsciScintilla *aEditor) const {
    return Pending && aAnswer.CaretIndex == CaretIndex && aAnswer.CompletionStart == CompletionStart &&
           aAnswer.CurrentInput == CurrentInput && aAnswer.Script == Script && CaretOf(aEditor) == Caret &&
           ScriptOf(aEditor) == Script;
  }

  // Caret moves are told by Scintilla only when it repaints, so the caret is compared
  // itself: its position and how far it stands in virtual space.
  static std::pair<long, long> CaretOf(QsciScintilla *aEditor) {
    return {aEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
            aEditor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL)};
  }
  // The text as the worker gets it: the lines joined with CR LF.
  static QByteArray ScriptOf(QsciScintilla *aEditor) {
    return TQueryEditorUtils::EditorLines(aEditor).join(QStringLiteral("\r\n")).toUtf8();
  }

  bool Pending = false;
  std::pair<long, long> Caret;
  QByteArray Script;
  std::int32_t CaretIndex = 0;
  std::int32_t CompletionStart = 0;
  QString CurrentInput;
  QPointer<TfrmAutoComplete> Popup;
};

void TframeQueryEditor::SetupCompletion() {
  fCompletion = new TQueryEditorCompletion(this);
  ftimerAutoCompleteProposal = new QTimer(this);
  ftimerAutoCompleteProposal->setObjectName(QStringLiteral("ftimerAutoCompleteProposal"));
  ftimerAutoCompleteProposal->setSingleShot(true);
  ftimerAutoCompleteProposal->setInterval(200);
  connect(ftimerAutoCompleteProposal, &QTimer::timeout, this, &TframeQueryEditor::RequestAutoCompletion);
}

void TframeQueryEditor::RequestAutoCompletion() {
  ftimerAutoCompleteProposal->stop();
  auto request = std::make_unique<TrdbmsSQLIPCAutoCompletion>();
  request->CurrentSchema = fObjectSchemaName;

  int start = 0;
  request->CurrentInput = TQueryEditorUtils::GetCurrentInput(edtEditor, start);
  request->CompletionStart = start;

  int line = 0, column = 0;
  TQueryEditorUtils::CaretLineColumn(edtEditor, line, column);
  const QStringList lines = TQueryEditorUtils::EditorLines(edtEditor);
  // A caret in virtual space stands at the line's end as far as the text goes.
  const int lineLength = line < lines.size() ? int(lines[line].size()) : 0;
  request->CaretIndex = TQueryEditorUtils::TextIndex(lines, line, start > 0 ? start - 1 : std::min(column, lineLength));
  request->Script = TQueryEditorCompletion::ScriptOf(edtEditor);

  // Just below the caret's line, on the screen.
  const long pos = edtEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  const int x = int(edtEditor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos));
  const int y = int(edtEditor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos));
  const int height = int(edtEditor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, line));
  const QPoint at = edtEditor->viewport()->mapToGlobal(QPoint(x, y + height));
  request->CompletionDlgPosX = at.x();
  request->CompletionDlgPosY = at.y();

  TQueryEditorCompletion &c = *fCompletion;
  c.Caret = TQueryEditorCompletion::CaretOf(edtEditor);
  c.Script = request->Script;
  c.CaretIndex = request->CaretIndex;
  c.CompletionStart = request->CompletionStart;
  c.CurrentInput = request->CurrentInput;
  c.Pending = Sent(fWorker->AskCompletion(std::move(request)));
}

void TframeQueryEditor::OnAutoCompletion(std::unique_ptr<TrdbmsSQLIPCAutoCompletion> aRequest) {
  TQueryEditorCompletion &c = *fCompletion;
  if (!aRequest || !c.Matches(*aRequest, edtEditor) || !edtEditor->isVisible()) return;
  c.Pending = false;
  if (c.Popup) c.Popup->close();

  TNotifyAutocompleteSelection onSelected = [frame = QPointer<TframeQueryEditor>(this)](
                                                QObject *aSender, const QString &aSelection, int aStart,
                                                int aLength) {
    if (frame) frame->InsertCompletion(aSender, aSelection, aStart, aLength);
  };
  switch (aRequest->CompletionType) {
    case TrdbmsSQLIPCCompletionType::ctSchemaTableList:
      c.Popup = ShowAutoCompleteTables(aRequest->CompletionDlgPosX, aRequest->CompletionDlgPosY,
                                       aRequest->CurrentInput, aRequest->CompletionStart,
                                       aRequest->CompletionTableList, std::move(onSelected));
      break;
    case TrdbmsSQLIPCCompletionType::ctTableColumnList:
      c.Popup = ShowAutoCompleteFields(aRequest->CompletionDlgPosX, aRequest->CompletionDlgPosY,
                                       aRequest->CurrentInput, aRequest->CompletionStart,
                                       aRequest->CompletionFieldList, std::move(onSelected));
      break;
    default:
      break;
  }
}

void TframeQueryEditor::InsertCompletion(QObject *, const QString &aSelection, int aStart, int) {
  edtEditor->beginUndoAction();
  if (aStart != 0) {
    // The word is replaced as it stands now, not as long as it was when the list was
    // asked for: characters that reached it since then belong to it and go with it.
    int line = 0, column = 0;
    TQueryEditorUtils::CaretLineColumn(edtEditor, line, column);
    const QStringList lines = TQueryEditorUtils::EditorLines(edtEditor);
    const QString text = line < lines.size() ? lines[line] : QString();
    int end = std::min(aStart - 1, int(text.size()));
    while (end < text.size() && TQueryEditorUtils::IsWordChar(text[end])) ++end;
    TQueryEditorUtils::SelectOnLine(edtEditor, line, aStart - 1, std::max(0, end - (aStart - 1)));
  }
  edtEditor->replaceSelectedText(aSelection);
  edtEditor->endUndoAction();
  edtEditor->setFocus();
}
