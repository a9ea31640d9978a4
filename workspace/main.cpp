// Program block of zyq Zelqo Explorer.
#include <QApplication>
#include <QMainWindow>

#include <chrono>

#include "application.version.h"
#include "msg.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zyq Zelqo Explorer"));

  QMainWindow window;
  window.setObjectName(QStringLiteral("frmMain"));
  window.setWindowTitle(QApplication::applicationName() + QStringLiteral(" v") + GetApplicationVersionText());
  window.resize(1024, 700);
  window.show();
  const int result = app.exec();

  // Background threads must be gone before static destructors run.
  msg::quit_all_threads_and_wait(std::chrono::seconds(5));
  return result;
}
