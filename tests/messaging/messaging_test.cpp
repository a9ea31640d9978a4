#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <set>
#include <string>
#include <vector>
#include <thread>

#include "messaging/msg.h"
#include "messaging/msg.qt.h"

using namespace std::chrono_literals;

namespace {

// A payload that reports its own destruction, so tests can see who freed it.
struct Tracked : msg::Payload {
  explicit Tracked(std::atomic<int> &freed, int value = 0) : freed(freed), value(value) {}
  ~Tracked() override { ++freed; }
  std::atomic<int> &freed;
  int value;
};

}  // namespace

TEST(Messaging, ThreadQueueKeepsOrderAndPayloads) {
  auto queue = std::make_shared<msg::MessageQueue>();
  msg::ThreadId id = msg::register_thread(queue);
  std::atomic<int> freed{0};
  for (int i = 1; i <= 3; ++i)
    ASSERT_TRUE(msg::post_thread(id, msg::WM_USER + i, i, -i, std::make_unique<Tracked>(freed, i)));

  for (int i = 1; i <= 3; ++i) {
    msg::Message m;
    ASSERT_TRUE(queue->pop(m));
    EXPECT_EQ(m.msg, msg::WM_USER + i);
    EXPECT_EQ(m.wParam, static_cast<std::uint64_t>(i));
    EXPECT_EQ(m.lParam, -i);
    auto payload = m.take<Tracked>();
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->value, i);
  }
  EXPECT_EQ(freed, 3);
  msg::unregister_thread(id);
}

TEST(Messaging, FailedPostHandsThePayloadBack) {
  auto queue = std::make_shared<msg::MessageQueue>();
  msg::ThreadId id = msg::register_thread(queue);
  msg::unregister_thread(id);

  std::atomic<int> freed{0};
  std::unique_ptr<msg::Payload> payload = std::make_unique<Tracked>(freed);
  EXPECT_FALSE(msg::post_thread(id, msg::WM_USER, 0, 0, std::move(payload)));
  ASSERT_TRUE(payload) << "the sender must still own the payload";
  EXPECT_EQ(freed, 0);

  EXPECT_FALSE(msg::post_thread(0, msg::WM_USER, 0, 0, std::move(payload)));
  EXPECT_FALSE(msg::post_window(0, msg::WM_USER, 0, 0, std::move(payload)));
  ASSERT_TRUE(payload);
}

TEST(Messaging, UnregisteringFreesWhatWasQueued) {
  auto queue = std::make_shared<msg::MessageQueue>();
  msg::ThreadId id = msg::register_thread(queue);
  std::atomic<int> freed{0};
  ASSERT_TRUE(msg::post_thread(id, msg::WM_USER, 0, 0, std::make_unique<Tracked>(freed)));
  ASSERT_TRUE(msg::post_thread(id, msg::WM_USER, 0, 0, std::make_unique<Tracked>(freed)));
  msg::unregister_thread(id);
  EXPECT_EQ(freed, 2);
  EXPECT_FALSE(msg::thread_alive(id));
}

TEST(Messaging, IdsAreNeverReused) {
  std::set<msg::ThreadId> threads;
  std::set<msg::WindowHandle> windows;
  for (int i = 0; i < 200; ++i) {
    auto queue = std::make_shared<msg::MessageQueue>();
    msg::ThreadId id = msg::register_thread(queue);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(threads.insert(id).second) << "thread id " << id << " handed out twice";
    msg::unregister_thread(id);

    msg::QueueWindow window;
    EXPECT_NE(window.handle(), 0u);
    EXPECT_TRUE(windows.insert(window.handle()).second) << "handle " << window.handle() << " handed out twice";
  }
}

TEST(Messaging, MessageToDestroyedWindowFreesPayload) {
  std::atomic<int> freed{0};
  msg::WindowHandle handle;
  {
    msg::QueueWindow window;
    handle = window.handle();
    ASSERT_TRUE(msg::post_window(handle, msg::WM_USER, 0, 0, std::make_unique<Tracked>(freed)));
  }
  EXPECT_EQ(freed, 1) << "a message left unread in a destroyed window frees its payload";

  std::unique_ptr<msg::Payload> payload = std::make_unique<Tracked>(freed);
  EXPECT_FALSE(msg::post_window(handle, msg::WM_USER, 0, 0, std::move(payload)));
  EXPECT_TRUE(payload);
}

TEST(Messaging, QtWindowReceivesOnTheGuiThreadInOrder) {
  std::vector<std::uint32_t> received;
  bool onGuiThread = true;
  msg::QtWindow window([&](msg::Message &m) {
    received.push_back(m.msg);
    onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
  });

  std::thread poster([h = window.handle()] {
    for (std::uint32_t i = 0; i < 5; ++i) msg::post_window(h, msg::WM_USER + i);
  });
  poster.join();

  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (received.size() < 5 && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

  ASSERT_EQ(received.size(), 5u);
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(received[i], msg::WM_USER + i);
  EXPECT_TRUE(onGuiThread);
}

TEST(Messaging, DestroyedQtWindowFreesPendingPayloads) {
  std::atomic<int> freed{0};
  int handled = 0;
  auto *window = new msg::QtWindow([&](msg::Message &) { ++handled; });
  const msg::WindowHandle handle = window->handle();
  ASSERT_TRUE(msg::post_window(handle, msg::WM_USER, 0, 0, std::make_unique<Tracked>(freed)));
  delete window;  // before the event loop ran
  QCoreApplication::processEvents();
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(freed, 1);
  EXPECT_FALSE(msg::window_alive(handle));
}

// A worker fills a payload with plain data and posts it; the window reads it on the
// GUI thread, and a second payload is freed unread on the GUI thread. The worker is
// joined only afterwards, so nothing but the message layer itself orders the worker's
// writes before the GUI thread's reads and frees: a race detector flags this test if
// that ordering is missing.
TEST(Messaging, PayloadBuiltOnAWorkerIsReadAndFreedOnTheGuiThreadInOrder) {
  struct Rows : msg::Payload {
    std::vector<int> values;
    std::string text;
  };
  std::vector<int> seen;
  std::string seenText;
  msg::QtWindow window([&](msg::Message &m) {
    if (auto rows = m.take<Rows>()) {
      seen = rows->values;
      seenText = rows->text;
    }
  });
  auto *doomed = new msg::QtWindow([](msg::Message &) {});

  std::atomic<bool> posted{false};
  std::thread worker([h = window.handle(), d = doomed->handle(), &posted] {
    for (msg::WindowHandle target : {h, d}) {
      auto rows = std::make_unique<Rows>();
      for (int i = 0; i < 1000; ++i) rows->values.push_back(i);
      rows->text = "filled on the worker";
      msg::post_window(target, msg::WM_USER, 0, 0, std::move(rows));
    }
    posted.store(true, std::memory_order_relaxed);  // relaxed on purpose: no ordering
  });

  // Posted events are taken straight from Qt's queue, never through the event
  // dispatcher's wake-up pipe, whose reads a checker would count as ordering.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while ((seen.empty() || !posted.load(std::memory_order_relaxed)) &&
         std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::sendPostedEvents();
    std::this_thread::sleep_for(1ms);
  }
  delete doomed;  // its pending payload is freed here, on the GUI thread
  worker.join();

  ASSERT_EQ(seen.size(), 1000u);
  EXPECT_EQ(seen[999], 999);
  EXPECT_EQ(seenText, "filled on the worker");
}
