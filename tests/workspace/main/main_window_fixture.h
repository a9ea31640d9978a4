#pragma once
// The main window and the frame factory under test: a connection list and a desktop
// folder of the test's own, message boxes that never block, and editors whose worker
// request goes nowhere unless a test runs the real SQL manager.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QMessageBox>
#include <QStringList>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <utility>

#include "app/application.dialogs.h"
#include "connection/rdbms.connection.parameters.h"
#include "editor/frame.queryeditor.h"
#include "main/classes.FrameFactory.h"
#include "main/frm.main.h"
#include "support/test_servers.h"
#include "workspace/workspace_test_support.h"

namespace mw_test {

using workspace_test::Pump;
using workspace_test::PumpUntil;

// Every box is recorded and answered with Yes unless a test says otherwise.
class MessageBoxes : public workspace_test::MessageBoxes {
 public:
  MessageBoxes() : workspace_test::MessageBoxes(mrYes) {}
};

// From its making on, the editors a factory makes ask no SQL manager for a worker.
class NoWorkers {
 public:
  explicit NoWorkers(TFrameFactory &aFactory) {
    aFactory.SetWorkerChannels([] { return std::make_unique<workspace_test::OwnWorkers>(); });
  }
};

// Whether the editors of a window under test get workers from its SQL manager.
enum class Workers { FromManager, None };

// The folders of one run of the program: the connection list and the desktop.
class ProgramFolders {
 public:
  explicit ProgramFolders(Workers aWorkers = Workers::FromManager)
      : listFile(QString::fromStdString(dir_.file("explorer.cnn.cfg"))),
        desktopPath(QString::fromStdString(dir_.file("desktop"))),
        previousListFile_(ConnectionParams.Filename()),
        workers_(aWorkers) {}
  ~ProgramFolders() {
    ConnectionParams.ServerList().clear();
    ConnectionParams.SetFilename(previousListFile_);
  }
  std::string file(const std::string &aName) const { return dir_.file(aName); }

  // A main window on these folders, not shown yet.
  std::unique_ptr<TfrmMain> Make() const {
    auto window = std::make_unique<TfrmMain>(listFile, desktopPath);
    if (workers_ == Workers::None) NoWorkers{*window->FrameFactory()};
    return window;
  }
  // A main window on these folders, shown and settled: its desktop is back.
  std::unique_ptr<TfrmMain> Start() const {
    auto window = Make();
    window->show();
    PumpUntil([&] { return !window->Starting(); });
    Pump();
    return window;
  }

 private:
  zelqo_test::TempDir dir_;

 public:
  const QString listFile;
  const QString desktopPath;

 private:
  QString previousListFile_;
  Workers workers_;
};

// Numbers in the test's expectations are written the English way.
class EnglishLocale {
 public:
  EnglishLocale() : previous_(QLocale()) { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  ~EnglishLocale() { QLocale::setDefault(previous_); }

 private:
  QLocale previous_;
};

}  // namespace mw_test
