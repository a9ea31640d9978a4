#pragma once
// Modal forms run through one replaceable runner, so that tests (which must never
// block in exec()) can drive a form's widgets and decide how it closes. Shown for
// real, every form and file chooser opens over the window it belongs to.
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Shows the form modally and returns its result (QDialog::Accepted or Rejected).
using TModalFormRunner = std::function<int(QDialog &)>;

// Installs a runner (an empty one restores the default); returns the previous one.
TModalFormRunner SetModalFormRunner(TModalFormRunner aRunner);

// Runs the form through the installed runner; by default modally over its owner.
int ShowModalForm(QDialog &aForm);

// Asks for a file to open (aSave false: an existing one) or to save to, in a file
// chooser over aParent's window that starts at aStart (a folder, or a file to select).
// aFilters holds name filters separated by ";;"; aFilterIndex, when given, receives
// the 1-based position of the filter the user chose. Empty when cancelled.
QString ChooseFileName(QWidget *aParent, bool aSave, const QString &aCaption, const QString &aStart,
                       const QString &aFilters, int *aFilterIndex = nullptr);
