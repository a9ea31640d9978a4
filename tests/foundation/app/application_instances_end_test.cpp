// A later start that waits for the running instance (still starting, or slow to
// answer) gives up at once when it is asked to end, and ends without a complaint.
#include "app/application.instances.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "support/test_servers.h"

using namespace std::chrono_literals;

namespace {

const QString AppID = QStringLiteral("{361C6CF6-68C7-6530-7D94-2A2BC1E4E857}");

TEST(ApplicationInstanceEnd, AWaitingStartEndsWhenAskedTo) {
  enum class First { Starting, NotAnswering };
  for (const First what : {First::Starting, First::NotAnswering}) {
    SCOPED_TRACE(int(what));
    zelqo_test::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    TSingleTrayApplicationInstance first(folder);
    ASSERT_TRUE(first.CanRun(AppID, QStringLiteral("WAKEUP"), 1));
    // Published, but this thread serves no events meanwhile: nothing answers.
    if (what == First::NotAnswering) ASSERT_TRUE(first.SetAppHandle([](const QString &) { return 2006; }));

    std::atomic<bool> endRequested{false};
    const auto started = std::chrono::steady_clock::now();
    auto second = std::async(std::launch::async, [&] {
      TSingleTrayApplicationInstance other(folder);
      other.SetStartUpWait(10min);
      other.SetSendTimeout(10min);
      other.SetEndRequested([&] { return endRequested.load(); });
      return std::make_pair(other.CanRun(AppID, QStringLiteral("WAKEUP"), 1), other.LastError());
    });
    EXPECT_EQ(second.wait_for(300ms), std::future_status::timeout) << "the second start did not wait";
    endRequested = true;
    ASSERT_EQ(second.wait_for(60s), std::future_status::ready) << "the end request was not heard";
    const auto [ran, error] = second.get();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  }
}

}  // namespace
