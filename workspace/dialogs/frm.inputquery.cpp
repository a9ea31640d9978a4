/*
 * Asks for one line of text, through the installed runner when there is one and otherwise through
 * a Qt text input dialog shown over its owner. Both functions share the runner held in a
 * function-local static.
 */
#include "dialogs/frm.inputquery.h"

#include <QInputDialog>

#include "app/window.placement.h"

namespace {
TInputQueryRunner &Runner() {
  static TInputQueryRunner runner;
  return runner;
}
}  // namespace

TInputQueryRunner SetInputQueryRunner(TInputQueryRunner aRunner) {
  TInputQueryRunner previous = std::move(Runner());
  Runner() = std::move(aRunner);
  return previous;
}

bool InputQuery(QWidget *aParent, const QString &aCaption, const QString &aPrompt, QString &aValue) {
  // When a runner is installed it answers instead, and aParent goes unused.
  if (const TInputQueryRunner &runner = Runner()) return runner(aCaption, aPrompt, aValue);
  QInputDialog dialog(aParent);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(aCaption);
  dialog.setLabelText(aPrompt);
  dialog.setTextValue(aValue);
  // On cancel aValue keeps the text it came in with.
  if (ExecOverOwner(dialog) != QDialog::Accepted) return false;
  aValue = dialog.textValue();
  return true;
}
