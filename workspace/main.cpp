// Program block of zyq Zelqo Explorer.
#include <QApplication>
#include <QMainWindow>

#include "version.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("zyq Zelqo Explorer v%1.%2").arg(ZELQO_VERSION_MAJOR).arg(ZELQO_VERSION_MINOR, 2, 10, QLatin1Char('0')));
  window.resize(1024, 700);
  window.show();
  return app.exec();
}
