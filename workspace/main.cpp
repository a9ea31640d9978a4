// Program block of zyq Zelqo Explorer.
#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app.settings.h"
#include "app/application.dialogs.h"
#include "app/winapi.specialfolders.h"
#include "dbclient/dbc.connection.h"
#include "editor/frame.queryeditor.h"
#include "looks/dm.Images.h"
#include "looks/dm.LookAndFeel.h"
#include "looks/dm.SkinController.h"
#include "main/app.FirstStart.h"
#include "main/app.instance.h"
#include "main/frm.main.h"
#include "messaging/msg.h"
#include "results/dm.EditRepository.h"
#include "results/frm.blobviewer.h"
#include "security/cryptography.h"
#include "transferwindows/frm.DataTransporter.Viewer.h"
#include "transferwindows/workspace.transfers.h"
#include "transporter/SQL.Tasks.DataTransporter.Mngr.h"
#include "update/http.downloader.INET.h"

namespace {

// A request to end (SIGTERM, SIGINT, SIGHUP) closes the main window as the user would,
// so the desktop is saved and the threads end. The handler only writes to a socket;
// the application reads it on its own thread. A second request ends the process at
// once. The database client keeps the handlers in place (the Firebird client would
// put its own in front of them).
int gSignalSocket[2] = {-1, -1};
volatile std::sig_atomic_t gEndRequested = 0;

extern "C" void RequestEnd(int aSignal) {
  if (gEndRequested) {
    std::signal(aSignal, SIG_DFL);
    std::raise(aSignal);
    return;
  }
  gEndRequested = 1;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(gSignalSocket[0], &byte, 1);
}

void InstallEndRequestHandlers() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalSocket) != 0) return;
  for (const int end : gSignalSocket) ::fcntl(end, F_SETFL, O_NONBLOCK);
  struct sigaction action {};
  action.sa_handler = RequestEnd;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// Every thread is told to quit and gets a short while to end, so the process is gone
// soon after its window whatever the servers do: the editors and viewers cancelled
// their statements as they closed. A thread still running when the process's static
// objects are destroyed would crash the exit, so a thread that has not ended by then
// (a server that answers neither the statement nor its cancel) ends with the process.
void EndThreads(int aResult) {
  const bool ended = msg::quit_all_threads_and_wait(std::chrono::milliseconds(1500));
  dbc::wait_for_background_work(ended ? 500 : 200);
  if (!ended) {
    std::fflush(nullptr);
    std::_Exit(aResult);
  }
}

// Under an address-space limit every thread's own memory arena (64 MB of address space
// each, up to eight per processor) would soon leave nothing for the windows: the
// threads then share a few arenas. Without a limit the C library's choice stands.
void ShareMemoryArenasUnderALimit() {
  rlimit space{};
  if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) ::mallopt(M_ARENA_MAX, 4);
}

}  // namespace

int main(int argc, char **argv) {
  ShareMemoryArenasUnderALimit();  // before any thread is made
  // An end request that comes while the application object is made waits in the
  // socket until the application reads it.
  InstallEndRequestHandlers();
  // Widgets, pictures and local sockets need the application object, so it comes
  // before everything else of the start-up.
  QApplication app(argc, argv);
  zyqHttpGlobalInit();  // before the update thread can download
  QPointer<TfrmMain> mainWindow;
  std::unique_ptr<QSocketNotifier> endRequests;
  if (gSignalSocket[1] >= 0) {
    endRequests = std::make_unique<QSocketNotifier>(gSignalSocket[1], QSocketNotifier::Read);
    QObject::connect(endRequests.get(), &QSocketNotifier::activated, [&mainWindow] {
      char byte;
      while (::read(gSignalSocket[1], &byte, 1) > 0) {
      }
      if (mainWindow) {
        // While the window starts, the end waits for the start-up's question to be
        // answered (a second request meanwhile ends the process at once).
        mainWindow->RequestEnd();
      } else {
        // Before the window there may be a message box of the start-up waiting for
        // an answer nobody will give: it is answered as closed.
        if (QWidget *box = QApplication::activeModalWidget()) box->close();
        QCoreApplication::quit();
      }
    });
  }

  // The process-wide services of the other units are made as the program loads; the
  // single-instance object is the workspace's own.
  TSingleTrayApplicationInstance instance;
  ApplicationInstance = &instance;
  // A start that waits for another one still starting ends at once when asked to.
  instance.SetEndRequested([] { return gEndRequested != 0; });
  if (!instance.CanRun(ApplicationInstanceID, ApplicationWakeUpCommand, 1)) {
    // Another instance runs and has been told to come to the front (or, when it could
    // not be reached, the reason is told here).
    if (!instance.LastError().isEmpty()) std::fprintf(stderr, "%s\n", instance.LastError().toLocal8Bit().constData());
    ApplicationInstance = nullptr;
    EndThreads(0);
    return 0;
  }

  QApplication::setApplicationName(ApplicationTitle);

  int result = 0;
  {
    // The data modules come before any window, which refers to their images and looks;
    // they are freed (in reverse order) after it.
    TdmSkinController skin;
    TdmImages images;
    TdmLookAndFeel looks;
    TdmEditRepository editors;
    InstallBlobViewer(editors);  // grid cells and their menus open the BLOB viewer

    // A key setting that cannot be used is told now: every stored password depends on
    // it, and the built-in key is never taken in its place. Other lines of the
    // settings file that cannot be taken are told as well, since a value meant there
    // is not in force.
    QString settingsError = TzyqCryptography::KeySettingError();
    if (settingsError.isEmpty()) settingsError = zyq::SettingsFileError();
    if (!settingsError.isEmpty()) {
      std::fprintf(stderr, "%s\n", settingsError.toLocal8Bit().constData());
      ShowError(settingsError);
    }
    // Running without the single-instance control is allowed, but not unsaid: a second
    // start would then run beside this one over the same files.
    if (!instance.LastError().isEmpty() && !gEndRequested) {
      const QString warning = QStringLiteral("%1.\n\nThis program runs without its check for a second start: a second "
                                             "start would run beside this one and may overwrite its connection list "
                                             "and desktop.")
                                  .arg(instance.LastError());
      std::fprintf(stderr, "%s\n", warning.toLocal8Bit().constData());
      ShowWarning(warning);
    }

    // A first start gets a connection list with a sample database on the embedded
    // engine; an existing list is left as it is.
    QString error;
    if (!PrepareFirstStart(zyq::ProgramSideFileName(QStringLiteral(".cnn.cfg")), GetUserAppDataFolder(QStringLiteral("Zelqo")),
                           error)) {
      std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
      // When an end was asked for meanwhile the program is ending: no box waits for
      // an answer.
      if (!gEndRequested) ShowError(error);
    }

    // "Export > To file" hands its requests to the transfer manager; the monitor
    // waits hidden for the first transfer.
    SetWorkspaceTransferSubmitter([](std::unique_ptr<TSQLTaskDataTransporterRequest> aRequest) {
      SubmitDataTransporterRequest(std::move(aRequest));
    });
    CreateDataTransporterViewer();

    auto window = std::make_unique<TfrmMain>();
    mainWindow = window.get();
    // The user may keep the program open (a modified floating editor, a desktop that
    // cannot be saved): it is then as before, and a later request asks again rather
    // than ending at once.
    window->SetOnEndKept([] { gEndRequested = 0; });
    // The program ends with its main window, whatever other windows are open or
    // minimised (the transfer monitor, a BLOB viewer, the script generator): none of
    // them can do anything without it. The loop is left outright: a quit would first
    // ask every window to close, and one that only hides on close (the monitor) would
    // keep the program running.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(window.get(), &TfrmMain::WindowClosed, &app, [] { QCoreApplication::exit(0); });
    if (!gEndRequested) {
      window->show();
      // A window that closed while it was being shown has nothing left for a loop to do.
      if (!window->IsClosed()) result = app.exec();
    }
    // The window is gone: a start from now on is a new program, not a wake-up.
    instance.Withdraw();
    window.reset();
    FreeDataTransporterViewer();
    EndThreads(result);
  }
  ApplicationInstance = nullptr;
  return result;
}
