/*
 * Runs modal forms through a replaceable runner, held in a function-local static, and falls back
 * to ExecOverOwner when none is installed. It also builds an open or save file chooser that
 * returns the chosen path and, on request, the position of the chosen filter.
 */
#include "dialogs/frm.modal.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>

#include "app/window.placement.h"

namespace {
TModalFormRunner &Runner() {
  static TModalFormRunner runner;
  return runner;
}
}  // namespace

TModalFormRunner SetModalFormRunner(TModalFormRunner aRunner) {
  // The next line overwrites the moved-from static, so passing an empty runner leaves no runner
  // and restores the default.
  TModalFormRunner previous = std::move(Runner());
  Runner() = std::move(aRunner);
  return previous;
}

int ShowModalForm(QDialog &aForm) {
  if (const TModalFormRunner &runner = Runner()) return runner(aForm);
  return ExecOverOwner(aForm);
}

QString ChooseFileName(QWidget *aParent, bool aSave, const QString &aCaption, const QString &aStart,
                       const QString &aFilters, int *aFilterIndex) {
  QFileDialog dialog(aParent, aCaption, QString(), aFilters);
  if (QFileInfo(aStart).isDir()) dialog.setDirectory(aStart);
  else if (!aStart.isEmpty()) dialog.selectFile(aStart);
  dialog.setAcceptMode(aSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(aSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // A dialog accepted with no file selected counts as cancelled and yields an empty string. In
  // that case aFilterIndex is left untouched.
  if (ExecOverOwner(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  // indexOf is 0-based and gives -1 when the filter is not found, so the result is 1-based and 0
  // means no match. For example, the second of four filters gives 2.
  if (aFilterIndex) *aFilterIndex = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
  return dialog.selectedFiles().constFirst();
}
