#pragma once
// Modal forms run through one replaceable runner, so that tests (which must never
// block in exec()) can drive a form's widgets and decide how it closes.
#include <functional>

class QDialog;

// Shows the form modally and returns its result (QDialog::Accepted or Rejected).
using TModalFormRunner = std::function<int(QDialog &)>;

// Installs a runner (an empty one restores exec()); returns the previous one.
TModalFormRunner SetModalFormRunner(TModalFormRunner aRunner);

// Runs the form through the installed runner.
int ShowModalForm(QDialog &aForm);
