#include "dialogs/frm.modal.h"

#include <QDialog>

namespace {
TModalFormRunner &Runner() {
  static TModalFormRunner runner;
  return runner;
}
}  // namespace

TModalFormRunner SetModalFormRunner(TModalFormRunner aRunner) {
  TModalFormRunner previous = std::move(Runner());
  Runner() = std::move(aRunner);
  return previous;
}

int ShowModalForm(QDialog &aForm) {
  if (const TModalFormRunner &runner = Runner()) return runner(aForm);
  return aForm.exec();
}
