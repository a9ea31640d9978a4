// Program block of zyq Zelqo Explorer.
#include <QApplication>
#include <QMainWindow>

#include <chrono>

#include "application.version.h"
#include "dm.EditRepository.h"
#include "dm.Images.h"
#include "dm.LookAndFeel.h"
#include "dm.SkinController.h"
#include "frm.blobviewer.h"
#include "msg.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zyq Zelqo Explorer"));

  // The data modules come before any window, which refers to their images and looks;
  // they are freed (in reverse order) before the application object.
  TdmSkinController skin;
  TdmImages images;
  TdmLookAndFeel looks;
  TdmEditRepository editors;
  InstallBlobViewer(editors);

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
