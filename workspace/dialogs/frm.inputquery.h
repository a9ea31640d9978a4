#pragma once
// The one-line input box ("caption", "prompt", value), run through a replaceable runner
// so that tests answer it without a modal loop.
#include <QString>

#include <functional>

class QWidget;

// Shows the box with aValue as its starting text; true and the new text on OK, false
// when cancelled.
using TInputQueryRunner = std::function<bool(const QString &aCaption, const QString &aPrompt, QString &aValue)>;

// Installs a runner (an empty one restores the real box); returns the previous one.
TInputQueryRunner SetInputQueryRunner(TInputQueryRunner aRunner);

bool InputQuery(QWidget *aParent, const QString &aCaption, const QString &aPrompt, QString &aValue);
