#pragma once
// The process's single-instance object. The program block makes it before anything
// else of the workspace and asks it whether this process may run; the main window
// publishes itself through it once it is shown, so that a later start can wake it.
#include <QString>

#include "app/application.instances.h"

// The name every instance of the program shares.
inline const QString ApplicationInstanceID = QStringLiteral("{361C6CF6-68C7-6530-7D94-2A2BC1E4E857}");
// What a later start hands over to the running instance.
inline const QString ApplicationWakeUpCommand = QStringLiteral("WAKEUP");
// The answer to every hand-over.
inline constexpr std::int32_t ApplicationHandOverAnswer = 2006;

// Null until the program block (or a test) installs one; never owned here.
extern TSingleTrayApplicationInstance *ApplicationInstance;
