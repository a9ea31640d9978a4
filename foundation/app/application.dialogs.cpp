/*
 * Builds the program's message boxes from a kind, a button bit set and a caption list, then runs
 * them through a replaceable runner and beep. CreateMessageDialog walks kButtons in order and tags
 * each added button with its modal result as a property, and MessageDialogResult reads that
 * property back from the clicked button. The Show functions sound the beep, build the box, place
 * it over an owner window when one is given, and hand it to a copy of the installed runner. Runner
 * and Beep keep the installed callables as function-local statics, which the Set functions swap.
 */
#include "app/application.dialogs.h"

#include "app/native.resources.h"
#include "app/window.placement.h"
#include "files/files.kept.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The property each button carries its modal result under; MessageDialogResult reads the same name
// back.
const char *const kModalResultProperty = "zyqModalResult";

struct ButtonInfo {
  TMsgDlgBtn button;
  int modalResult;
  QMessageBox::ButtonRole role;
  const char *fallbackCaption;  // when the caption list runs out
};

// The table order is the order buttons are added and captions handed out: with Yes, No and Cancel
// set and captions {"Ja", "Nein"}, Yes takes "Ja", No takes "Nein" and Cancel falls back to
// "Cancel". Several buttons share a role, so the result comes from the property, not the role.
const ButtonInfo kButtons[] = {
    {mbYes, mrYes, QMessageBox::YesRole, "Yes"},
    {mbNo, mrNo, QMessageBox::NoRole, "No"},
    {mbOK, mrOk, QMessageBox::AcceptRole, "OK"},
    {mbCancel, mrCancel, QMessageBox::RejectRole, "Cancel"},
    {mbAbort, mrAbort, QMessageBox::RejectRole, "Abort"},
    {mbRetry, mrRetry, QMessageBox::AcceptRole, "Retry"},
    {mbIgnore, mrIgnore, QMessageBox::AcceptRole, "Ignore"},
    {mbAll, mrAll, QMessageBox::YesRole, "All"},
    {mbNoToAll, mrNoToAll, QMessageBox::NoRole, "No to All"},
    {mbYesToAll, mrYesToAll, QMessageBox::YesRole, "Yes to All"},
    {mbHelp, mrHelp, QMessageBox::HelpRole, "Help"},
    {mbClose, mrClose, QMessageBox::RejectRole, "Close"},
};

// The default runner shows the box over its owner and maps the clicked button to its result.
int RunModal(QMessageBox &aBox) {
  ExecOverOwner(aBox);
  return MessageDialogResult(aBox);
}

void RingBell(TMessageBeepKind) { QApplication::beep(); }

// A function-local static holds the default from first use, whatever order statics elsewhere are
// set up in.
TMessageDialogRunner &Runner() {
  static TMessageDialogRunner runner = RunModal;
  return runner;
}

TMessageBeep &Beep() {
  static TMessageBeep beep = RingBell;
  return beep;
}

QString CaptionOf(TMsgDlgType aKind) {
  const TzyqNativeResources &texts = NativeResources();
  switch (aKind) {
    case mtWarning: return texts.Caption_Warning();
    case mtError: return texts.Caption_Error();
    case mtInformation: return texts.Caption_Information();
    case mtConfirmation: return texts.Caption_Confirmation();
    default: return QApplication::applicationName();
  }
}

QMessageBox::Icon IconOf(TMsgDlgType aKind) {
  switch (aKind) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
  }
}

// The bit of aButton is 1 shifted by its enum value, as MsgDlgButton builds it.
bool Has(TMsgDlgButtons aButtons, TMsgDlgBtn aButton) { return (aButtons & MsgDlgButton(aButton)) != 0; }

}  // namespace

std::unique_ptr<QMessageBox> CreateMessageDialog(const QString &aText, TMsgDlgType aKind, TMsgDlgButtons aButtons,
                                                 const QStringList &aCaptions, int aDefault) {
  auto box = std::make_unique<QMessageBox>();
  box->setIcon(IconOf(aKind));
  box->setText(aText);
  box->setTextFormat(Qt::PlainText);  // message texts carry server output; never rich text
  box->setWindowTitle(CaptionOf(aKind));

  // OK, else Yes, else Retry is the default; Cancel, else No, else OK answers Escape.
  const TMsgDlgBtn defaultButton =
      aDefault >= 0 && Has(aButtons, TMsgDlgBtn(aDefault)) ? TMsgDlgBtn(aDefault)
      : Has(aButtons, mbOK)                                ? mbOK
      : Has(aButtons, mbYes)                               ? mbYes
                                                           : mbRetry;
  // Neither pick need be in the set: with only Abort and Ignore, the default falls to Retry and
  // the escape to OK, and since neither is added, the loop sets no default or escape button.
  const TMsgDlgBtn escapeButton = Has(aButtons, mbCancel) ? mbCancel : Has(aButtons, mbNo) ? mbNo : mbOK;
  qsizetype nextCaption = 0;
  for (const ButtonInfo &info : kButtons) {
    if (!Has(aButtons, info.button)) continue;
    // Only buttons in the set take captions, so the list runs over the set's members in table
    // order, not over all kinds.
    const QString caption =
        nextCaption < aCaptions.size() ? aCaptions.at(nextCaption++) : QString::fromLatin1(info.fallbackCaption);
    QPushButton *button = box->addButton(caption, info.role);
    // The name is "btn" plus the result number, e.g. "btn6" for Yes.
    button->setObjectName(QStringLiteral("btn%1").arg(info.modalResult));
    button->setProperty(kModalResultProperty, info.modalResult);
    if (info.button == defaultButton) box->setDefaultButton(button);
    if (info.button == escapeButton) box->setEscapeButton(button);
  }
  return box;
}

int MessageDialogResult(const QMessageBox &aBox) {
  const QAbstractButton *clicked = aBox.clickedButton();
  // A box closed without a click, or one a runner never showed, counts as Cancel.
  if (!clicked) return mrCancel;
  const QVariant result = clicked->property(kModalResultProperty);
  // A clicked button without the property, one not added here, also reads as Cancel.
  return result.isValid() ? result.toInt() : int(mrCancel);
}

TMessageDialogRunner SetMessageDialogRunner(TMessageDialogRunner aRunner) {
  // The old callable is moved out before the new one goes in, so the caller gets back exactly what
  // was installed and can restore it.
  TMessageDialogRunner previous = std::move(Runner());
  Runner() = aRunner ? std::move(aRunner) : TMessageDialogRunner(RunModal);
  return previous;
}

TMessageBeep SetMessageBeep(TMessageBeep aBeep) {
  TMessageBeep previous = std::move(Beep());
  Beep() = aBeep ? std::move(aBeep) : TMessageBeep(RingBell);
  return previous;
}

namespace {
int RunMessageDialog(QMessageBox &aBox, const QWidget *aAbout) {
  if (aAbout) SetDialogOwner(aBox, aAbout);
  // Copy the runner: a runner may install another one while it runs.
  const TMessageDialogRunner runner = Runner();
  return runner(aBox);
}
}  // namespace

int ShowMessageDialog(const QString &aText, TMsgDlgType aKind, TMsgDlgButtons aButtons, const QStringList &aCaptions,
                      int aDefault) {
  return RunMessageDialog(*CreateMessageDialog(aText, aKind, aButtons, aCaptions, aDefault), nullptr);
}

bool ShowConfirmation(const QString &aText, const QWidget *aAbout) {
  Beep()(MB_ICONQUESTION);
  const TzyqNativeResources &texts = NativeResources();
  const std::unique_ptr<QMessageBox> box = CreateMessageDialog(
      aText, mtConfirmation, MsgDlgButton(mbYes) | MsgDlgButton(mbNo), {texts.Display_Yes(), texts.Display_No()}, mbNo);
  return RunMessageDialog(*box, aAbout) == mrYes;
}

bool ShowError(const QString &aText) {
  Beep()(MB_ICONHAND);
  // True only when the box ended on OK; closing it without a click gives mrCancel and so false.
  return ShowMessageDialog(aText, mtError, MsgDlgButton(mbOK), {NativeResources().Display_OK()}) == mrOk;
}

bool ShowInformation(const QString &aText) {
  Beep()(MB_ICONASTERISK);
  return ShowMessageDialog(aText, mtInformation, MsgDlgButton(mbOK), {NativeResources().Display_OK()}) == mrOk;
}

bool ShowWarning(const QString &aText) {
  Beep()(MB_ICONEXCLAMATION);
  return ShowMessageDialog(aText, mtWarning, MsgDlgButton(mbOK), {NativeResources().Display_OK()}) == mrOk;
}

namespace zyq {

QString ErrorText(const std::exception &aError) {
  const QString text = QString::fromUtf8(aError.what());
  return text.isEmpty() ? QStringLiteral("Unknown error") : text;
}

void LoadKeptList(const QString &aWhat, const QString &aFileName, const std::function<QStringList()> &aLoad) {
  try {
    // A non-empty list of problems means a partial load and brings a warning; an exception brings
    // an error whose text depends on whether the file can be read at all.
    if (const QStringList problems = aLoad(); !problems.isEmpty())
      ShowWarning(IncompleteLoadText(aWhat, aFileName, problems));
  } catch (const std::exception &e) {
    // A file that cannot even be opened cannot be kept as a copy either: its next save
    // is refused rather than made over it.
    ShowError(KeptFileUnreadable(aFileName) ? UnreadableListText(aWhat, aFileName, ErrorText(e))
                                            : IncompleteLoadText(aWhat, aFileName, {ErrorText(e)}));
  }
}

}  // namespace zyq
