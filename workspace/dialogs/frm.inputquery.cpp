#include "dialogs/frm.inputquery.h"

#include <QInputDialog>
#include <QLineEdit>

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
  if (const TInputQueryRunner &runner = Runner()) return runner(aCaption, aPrompt, aValue);
  bool ok = false;
  const QString text = QInputDialog::getText(aParent, aCaption, aPrompt, QLineEdit::Normal, aValue, &ok);
  if (ok) aValue = text;
  return ok;
}
