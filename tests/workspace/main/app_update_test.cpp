// The update controller and the about box.
#include <QApplication>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>

#include <thread>

#include "dialogs/frm.about.h"
#include "looks/dm.Images.h"
#include "main/app.update.h"

namespace {

// Answers every control-file request with the running version, so a forced check
// reports "not available".
class SameVersionDownloader : public IzyqHttpDownloader {
 public:
  // The file-path overload always fails, so only the stream overload ever answers.
  bool DownloadFile(const QString &, const QString &, std::uint64_t, msg::WindowHandle) override { return false; }
  bool DownloadFile(const QString &, QIODevice &aStream, std::uint64_t, msg::WindowHandle) override {
    // The control record written here gives version 0, the same number the absent program path
    // yields, so the check finds nothing newer.
    aStream.write(R"({"FileName":"00","FileVersionInt":0})");
    return true;
  }
};

}  // namespace

TEST(AppUpdate, StartsOneThreadPassesCommandsAndStopsOnce) {
  int created = 0;
  // The factory counts its calls so a second Start can be shown to make no second thread. A fixed
  // clock and an injected downloader keep the check off the network.
  TAppUpdate update([&](const QString &aID, const QString &aProgram, TzyqApplicationUpdate::UIHandle aHandle) {
    ++created;
    EXPECT_EQ(aID, "7D2E94A1C08B35F6E71D4A9C02B86F3E");
    TzyqApplicationUpdateOptions o;
    o.clock = [] { return std::int64_t(0); };
    o.downloaderFactory = [](qint64) { return std::make_unique<SameVersionDownloader>(); };
    // A program path that does not exist: its version number is 0.
    return TzyqThread::Create<TzyqApplicationUpdate>(aID, aProgram + ".absent", std::move(aHandle), std::move(o));
  });
  msg::QueueWindow window, other;
  // Before Start there is no thread to ask, so the request returns false.
  EXPECT_FALSE(update.CheckForUpdate());  // nothing to ask yet
  update.Start(window.handle());
  update.Start(window.handle());
  EXPECT_EQ(created, 1);
  // The thread's id is kept so its end can be checked after Stop.
  const msg::ThreadId thread = update.ThreadID();

  // Notices go to the window the controller names, also after a change.
  update.UpdateMainApplicationFormHandle(other.handle());
  // After the handle changes, the notices arrive at other, in order: first the state
  // ausNotAvailable, then the checked notice. The zero-timeout read shows the first window got
  // nothing.
  ASSERT_TRUE(update.CheckForUpdate());
  msg::Message m;
  ASSERT_TRUE(other.next(m, std::chrono::seconds(5)));
  EXPECT_EQ(m.msg, WM_APPUPDATE_STATE);
  EXPECT_EQ(m.lParam, ausNotAvailable);
  ASSERT_TRUE(other.next(m, std::chrono::seconds(5)));
  EXPECT_EQ(m.msg, WM_APPUPDATE_CHECKED);
  EXPECT_FALSE(window.next(m, std::chrono::milliseconds(0)));

  // A second Stop must do no harm. Afterwards the controller reports itself not started and
  // refuses both requests.
  update.Stop();
  update.Stop();
  EXPECT_FALSE(update.Started());
  EXPECT_FALSE(update.CheckForUpdate());
  EXPECT_FALSE(update.DownloadAndUpdate());
  // The thread ends asynchronously, so it is polled for up to 500 × 10 ms, five seconds in all.
  for (int i = 0; i < 500 && TzyqThread::IsAlive(thread); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(TzyqThread::IsAlive(thread));
}

TEST(AboutBox, ShowsVersionWordSizeSystemAndYear) {
  // The image module, made before any window, gives every window the program's icon.
  TdmImages images;
  ASSERT_FALSE(QApplication::windowIcon().isNull());
  EXPECT_FALSE(QApplication::windowIcon().pixmap(32, 32).isNull()) << "the icon's pictures are not in the program";
  // The application icon must hold exactly seven sizes, and the about box uses that same icon,
  // shown by equal cache keys.
  EXPECT_EQ(QApplication::windowIcon().availableSizes().size(), 7);
  TfrmAbout about;
  EXPECT_FALSE(about.imgProduct->pixmap().isNull());
  EXPECT_EQ(about.imgProduct->pixmap().deviceIndependentSize().toSize(), QSize(32, 32));
  EXPECT_EQ(about.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
  EXPECT_EQ(about.windowTitle(), "About");
  EXPECT_EQ(about.size(), QSize(496, 291));
  EXPECT_TRUE(about.lblVersion->text().startsWith("v0."));
  EXPECT_EQ(about.lblBitness->text(), "64bit");
  EXPECT_EQ(about.lblApplicationName->text(), "zyq Zelqo Explorer");
  EXPECT_EQ(about.lblWindowsVersion->text(), QSysInfo::prettyProductName());
  EXPECT_FALSE(about.lblWindowsVersion->text().isEmpty());
  EXPECT_TRUE(about.lblCopyRight->text().endsWith(QString::number(QDate::currentDate().year())));
  EXPECT_FALSE(about.imgZYQ->pixmap().isNull());
  EXPECT_EQ(about.btnOK->text(), "Ok");
  EXPECT_TRUE(about.btnOK->isDefault());
  // OK is the default button, and clicking it accepts the dialog.
  about.btnOK->click();
  EXPECT_EQ(about.result(), QDialog::Accepted);
}
