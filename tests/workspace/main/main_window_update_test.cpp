// The main window's side of the update client: the icon and hint of status-bar panel
// 0 for each notice, the boxes, the double-click that starts the download, and the
// browser's "Check for updates" that comes back when the check has ended.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QFile>
#include <QTimer>

#include "app/app.settings.h"
#include "browser/frame.objectbrowser.h"
#include "dialogs/frm.about.h"
#include "dialogs/frm.modal.h"
#include "main/app.update.h"
#include "workspace/main/main_window_fixture.h"

using namespace mw_test;

namespace {

// The update service of these tests refuses every connection at once.
class RefusingService {
 public:
  RefusingService() {
    const QString ini = QString::fromStdString(dir_.file("settings.ini"));
    QFile file(ini);
    file.open(QIODevice::WriteOnly);
    file.write("[Update]\nServiceAddress=https://127.0.0.1:1\n");
    file.close();
    zyq::SetSettingsFileName(ini);
  }
  ~RefusingService() { zyq::SetSettingsFileName(QString()); }

 private:
  zelqo_test::TempDir dir_;
};

class MainWindowUpdate : public ::testing::Test {
 protected:
  RefusingService service;
  MessageBoxes boxes;
  ProgramFolders folders{Workers::None};

  void Notice(TfrmMain &aWindow, TzyqApplicationUpdateState aState) {
    msg::post_window(aWindow.Handle(), WM_APPUPDATE_STATE, 0, aState);
    Pump();
  }
};

}  // namespace

TEST_F(MainWindowUpdate, IconHintAndBoxesFollowTheNotices) {
  auto window = folders.Start();
  ASSERT_TRUE(window->AppUpdate()->Started());
  EXPECT_TRUE(window->tmTimer->isActive());
  EXPECT_EQ(window->PanelImage(0), -1);

  struct Step {
    TzyqApplicationUpdateState state;
    int image;
    const char *hint;
  } steps[] = {
      {ausAvailable, 4, "Download available. Double-click to start downloading."},
      {ausAvailableCritical, 4, "Critical download available. Double-click to start downloading."},
      {ausDownloading, -1, "Downloading please wait ..."},
      {ausDownloaded, -1, "Downloaded"},
      {ausCopying, -1, "Copying please wait ..."},
      {ausCopied, 1, "Copied"},
      {ausRestart, 1, "Please restart for changes to take effect"},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(int(s.state));
    Notice(*window, s.state);
    EXPECT_EQ(window->ApplicationUpdateState(), s.state);
    EXPECT_EQ(window->PanelImage(0), s.image);
    window->sbSQLExplorerMouseMove(0);
    EXPECT_EQ(window->HintArea(), TStatusBarArea::sbaApplicationUpdate);
    EXPECT_EQ(window->StatusBarHint(), QString::fromLatin1(s.hint));
    if (s.state == ausDownloading || s.state == ausCopying) {
      // Blinks on the timer's ticks: the picture on odd ticks.
      window->UpdateApplicationUpdateIcon(1);
      EXPECT_EQ(window->PanelImage(0), s.state == ausDownloading ? 4 : 5);
      window->UpdateApplicationUpdateIcon(2);
      EXPECT_EQ(window->PanelImage(0), -1);
    }
  }
  EXPECT_FALSE(window->tmTimer->isActive()) << "copied stops the blinking";
  EXPECT_EQ(boxes.texts, QStringList{"Update completed. Please restart"});

  Notice(*window, ausNotAvailable);
  EXPECT_EQ(boxes.texts.last(), "You are using the latest version");
  EXPECT_TRUE(window->ObjectBrowser()->mniCheckforUpdates->isEnabled());
}

TEST_F(MainWindowUpdate, DoubleClickDownloadsOnlyWhenAReleaseIsAvailable) {
  auto window = folders.Start();
  Notice(*window, ausCopied);
  window->sbSQLExplorerDblClick(0);
  Pump();
  EXPECT_EQ(window->ApplicationUpdateState(), ausCopied);

  Notice(*window, ausAvailable);
  window->sbSQLExplorerDblClick(1);  // another panel
  Pump();
  EXPECT_EQ(window->ApplicationUpdateState(), ausAvailable);
  window->sbSQLExplorerDblClick(0);
  // No release was read, so the download fails at once: downloading, then downloaded.
  EXPECT_TRUE(PumpUntil([&] { return window->ApplicationUpdateState() == ausDownloaded; }));
}

TEST_F(MainWindowUpdate, CheckForUpdatesComesBackWhenTheCheckEnds) {
  auto window = folders.Start();
  TframeObjectBrowser *browser = window->ObjectBrowser();
  ASSERT_NE(browser->btnMenu, nullptr);
  EXPECT_EQ(browser->btnMenu->menu(), browser->pmMenu);
  EXPECT_EQ(browser->pmMenu->actions(), (QList<QAction *>{browser->mniCheckforUpdates, browser->mniAbout}));
  EXPECT_EQ(browser->mniCheckforUpdates->text(), "Check for updates");
  EXPECT_EQ(browser->mniAbout->text(), "About");

  browser->mniCheckforUpdates->trigger();
  EXPECT_FALSE(browser->mniCheckforUpdates->isEnabled());
  // The service cannot be reached: the user who asked is told why.
  EXPECT_TRUE(PumpUntil([&] { return browser->mniCheckforUpdates->isEnabled(); }));
  ASSERT_EQ(boxes.texts.size(), 1);
  EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("The check for updates did not succeed. The update service at "
                                                       "https://127.0.0.1:1 could not be reached")))
      << boxes.texts[0].toStdString();

  // A release found is said too, with its version; "none newer" has its own notice.
  auto found = std::make_unique<TzyqApplicationUpdateCheckResult>();
  found->Available = true;
  found->Version = QStringLiteral("0.62");
  msg::post_window(window->Handle(), WM_APPUPDATE_CHECKED, 0, 1, std::move(found));
  msg::post_window(window->Handle(), WM_APPUPDATE_CHECKED, 0, 1, std::make_unique<TzyqApplicationUpdateCheckResult>());
  Pump();
  ASSERT_EQ(boxes.texts.size(), 2);
  EXPECT_TRUE(boxes.texts[1].startsWith(QStringLiteral("Version 0.62 is available."))) << boxes.texts[1].toStdString();

  // Without an update thread the item never stays disabled, and says why.
  window->AppUpdate()->Stop();
  browser->mniCheckforUpdates->trigger();
  EXPECT_TRUE(browser->mniCheckforUpdates->isEnabled());
  ASSERT_EQ(boxes.texts.size(), 3);
  EXPECT_TRUE(boxes.texts[2].contains(QStringLiteral("not running"))) << boxes.texts[2].toStdString();

  QString shown;
  const TModalFormRunner previous = SetModalFormRunner([&](QDialog &aForm) {
    shown = aForm.windowTitle() + "|" + static_cast<TfrmAbout &>(aForm).lblBitness->text();
    return int(QDialog::Accepted);
  });
  browser->mniAbout->trigger();
  SetModalFormRunner(previous);
  EXPECT_EQ(shown, "About|64bit");
}
