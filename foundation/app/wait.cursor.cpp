/*
 * A guard that pushes the wait cursor in its constructor, only on a GUI application's main thread.
 * Its destructor pops the cursor only when the constructor pushed it, so nested guards stay
 * balanced.
 */
#include "app/wait.cursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

TWaitCursor::TWaitCursor() {
  auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
  if (!app || QThread::currentThread() != app->thread()) return;
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  fShown = true;
}

TWaitCursor::~TWaitCursor() {
  if (fShown) QGuiApplication::restoreOverrideCursor();
}
