/*
 * Starts real threads through TzyqThread::Create and checks the order of their hooks, message
 * delivery, WM_QUIT handling, timer ticks and shutdown. Each thread writes to a Journal that the
 * test owns. The thread objects free themselves, so every test first waits for "DoDestroy" through
 * the journal's condition before it reads anything. Events are copied out under the journal's
 * mutex. The wait helpers give up after five seconds, so a stuck thread fails the test instead of
 * hanging it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <algorithm>
#include <mutex>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "threads/threads.h"

using namespace std::chrono_literals;

namespace {

// What a test thread saw, shared with the test; it outlives the thread object,
// which frees itself.
struct Journal {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  std::vector<std::int64_t> ticks;
  // Set only when "DoDestroy" is recorded. It is the predicate waitDestroyed waits on.
  bool destroyed = false;

  // Notified under the lock: the test may destroy the journal as soon as it sees the
  // change, so the thread must be done with the condition before it lets go.
  void add(const std::string &e) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(e);
    if (e == "DoDestroy") destroyed = true;
    changed.notify_all();
  }
  void tick(std::int64_t t) {
    std::lock_guard<std::mutex> lock(mutex);
    ticks.push_back(t);
    changed.notify_all();
  }
  // Returns false on timeout, so ASSERT_TRUE at the call site stops the test instead of blocking
  // forever.
  bool waitDestroyed(std::chrono::milliseconds timeout = 5s) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [this] { return destroyed; });
  }
  bool waitTicks(std::size_t n, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, timeout, [&] { return ticks.size() >= n; });
  }
};

// Counts its own destruction in a shared atomic, so a test can see that a message's payload was
// freed no matter which thread freed it.
struct Payload : msg::Payload {
  explicit Payload(std::atomic<int> &freed) : freed(freed) {}
  ~Payload() override { ++freed; }
  std::atomic<int> &freed;
};

class ExtThread : public TzyqThreadExt {
 public:
  ExtThread(Journal &j, std::chrono::milliseconds interval, bool throwOnMessage = false,
            std::chrono::milliseconds loopStartDelay = 0ms)
      : j_(j), throwOnMessage_(throwOnMessage), loopStartDelay_(loopStartDelay) {
    // Set in the constructor, before the thread runs. The tests pass 1h when the timer must stay
    // out of the way.
    fTimerInterval = interval;
  }

 protected:
  void DoCreate() override { j_.add("DoCreate"); }
  void DoDestroy() override { j_.add("DoDestroy"); }
  void DoBeforeExecute() override {
    TzyqThreadExt::DoBeforeExecute();
    j_.add("DoBeforeExecute");
  }
  void DoAfterExecute() override { j_.add("DoAfterExecute"); }
  void DoLoopStart() override {
    j_.add("DoLoopStart");
    // The delay lets a test make both the timer and a queued message due before the loop looks for
    // work for the first time.
    std::this_thread::sleep_for(loopStartDelay_);
  }
  void DoLoopEnd() override { j_.add("DoLoopEnd"); }
  void DoTimerTick(std::int64_t tick) override {
    // Tick 0 also goes into the event list, so its place relative to messages can be compared. The
    // tick list gets every tick.
    if (tick == 0) j_.add("tick 0");
    j_.tick(tick);
  }
  bool ProcessMessage(msg::Message &m) override {
    if (throwOnMessage_) throw std::runtime_error("handler failed");
    j_.add("message " + std::to_string(m.msg - msg::WM_USER));
    // Returns false only for message 99, and true for every other message.
    return m.msg != msg::WM_USER + 99;
  }

 private:
  Journal &j_;
  bool throwOnMessage_;
  std::chrono::milliseconds loopStartDelay_;
};

class LoopThread : public TzyqThreadMessageLoop {
 public:
  explicit LoopThread(Journal &j) : j_(j) {}

 protected:
  void DoDestroy() override { j_.add("DoDestroy"); }
  void DoAfterExecute() override { j_.add("DoAfterExecute"); }
  bool ProcessMessage(msg::Message &m) override {
    j_.add("message " + std::to_string(m.msg - msg::WM_USER));
    return true;
  }

 private:
  Journal &j_;
};

// Copies the events under the lock, so comparing them cannot race with the thread still writing.
std::vector<std::string> eventsOf(Journal &j) {
  std::lock_guard<std::mutex> lock(j.mutex);
  return j.events;
}

}  // namespace

TEST(Threads, HooksRunInOrderAndMessagesBehindQuitAreDroppedAndFreed) {
  Journal j;
  std::atomic<int> freed{0};
  // A long interval keeps the timer out of this test.
  msg::ThreadId id = TzyqThread::Create<ExtThread>(j, 1h);
  ASSERT_TRUE(msg::post_thread(id, msg::WM_USER + 1, 0, 0, std::make_unique<Payload>(freed)));
  ASSERT_TRUE(msg::post_thread(id, msg::WM_QUIT));
  // The thread may have ended its loop already: then the post fails and hands the
  // payload back, and it is freed here instead of by the closed queue.
  std::unique_ptr<msg::Payload> late = std::make_unique<Payload>(freed);
  // The result is ignored on purpose. Whether the post succeeds or fails, the payload is freed
  // exactly once, either by the queue or by the reset below.
  msg::post_thread(id, msg::WM_USER + 2, 0, 0, std::move(late));
  late.reset();
  ASSERT_TRUE(j.waitDestroyed());

  // "message 2" never appears: the loop stops at WM_QUIT, and the queued message behind it is
  // dropped without being handled.
  EXPECT_EQ(eventsOf(j), (std::vector<std::string>{"DoCreate", "DoBeforeExecute", "DoLoopStart", "message 1",
                                                   "DoLoopEnd", "DoAfterExecute", "DoDestroy"}));
  EXPECT_EQ(freed, 2) << "the processed payload and the one behind WM_QUIT are both freed";
  EXPECT_FALSE(TzyqThread::IsAlive(id));
}

TEST(Threads, PostToEndedThreadFailsAndDieIsHarmless) {
  Journal j;
  msg::ThreadId id = TzyqThread::Create<ExtThread>(j, 1h);
  TzyqThread::Die(id);
  TzyqThread::Die(id);  // the second quit is never read
  ASSERT_TRUE(j.waitDestroyed());
  while (msg::live_threads() > 0) std::this_thread::sleep_for(1ms);

  std::atomic<int> freed{0};
  std::unique_ptr<msg::Payload> payload = std::make_unique<Payload>(freed);
  EXPECT_FALSE(msg::post_thread(id, msg::WM_USER, 0, 0, std::move(payload)));
  // A failed post leaves the payload with the caller instead of taking it.
  EXPECT_TRUE(payload);
  TzyqThread::Die(id);  // after the end: nothing happens
}

TEST(Threads, TimerTicksCountFromZero) {
  Journal j;
  msg::ThreadId id = TzyqThread::Create<ExtThread>(j, 20ms);
  ASSERT_TRUE(j.waitTicks(3));
  TzyqThread::Die(id);
  ASSERT_TRUE(j.waitDestroyed());
  std::lock_guard<std::mutex> lock(j.mutex);
  // Ticks arrive numbered 0, 1, 2 and so on with no gaps, however many ran before the thread was
  // stopped.
  for (std::size_t i = 0; i < j.ticks.size(); ++i) EXPECT_EQ(j.ticks[i], static_cast<std::int64_t>(i));
}

TEST(Threads, TimerThatIsDueGoesBeforeQueuedMessages) {
  Journal j;
  // The loop starts late, so when it first looks, the 10 ms timer and the message
  // posted at once are both due.
  msg::ThreadId id = TzyqThread::Create<ExtThread>(j, 10ms, false, 60ms);
  msg::post_thread(id, msg::WM_USER + 1);
  ASSERT_TRUE(j.waitTicks(1));
  TzyqThread::Die(id);
  ASSERT_TRUE(j.waitDestroyed());
  auto events = eventsOf(j);
  auto tick = std::find(events.begin(), events.end(), "tick 0");
  auto message = std::find(events.begin(), events.end(), "message 1");
  ASSERT_NE(tick, events.end());
  ASSERT_NE(message, events.end());
  EXPECT_LT(tick, message);
}

TEST(Threads, ThrowingHandlerEndsOnlyThatThread) {
  Journal j;
  msg::ThreadId id = TzyqThread::Create<ExtThread>(j, 1h, /*throwOnMessage=*/true);
  ASSERT_TRUE(msg::post_thread(id, msg::WM_USER + 1));
  ASSERT_TRUE(j.waitDestroyed());
  auto events = eventsOf(j);
  // The exception from the handler ends the loop, but the closing hooks still run in order. After
  // that, the thread no longer accepts posts.
  EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
            (std::vector<std::string>{"DoLoopEnd", "DoAfterExecute", "DoDestroy"}));
  EXPECT_FALSE(msg::post_thread(id, msg::WM_USER + 2));
}

TEST(Threads, DieBeforeTheThreadRanStillEndsIt) {
  Journal j;
  msg::ThreadId id = TzyqThread::Create<LoopThread>(j);
  TzyqThread::Die(id);  // posted right away, maybe before the thread got going
  ASSERT_TRUE(j.waitDestroyed());
  // LoopThread overrides only these two hooks, so a Die sent before the loop started still
  // produces exactly this sequence.
  EXPECT_EQ(eventsOf(j), (std::vector<std::string>{"DoAfterExecute", "DoDestroy"}));
}

TEST(Threads, MessageLoopServesInOrderUntilQuit) {
  Journal j;
  msg::ThreadId id = TzyqThread::Create<LoopThread>(j);
  for (std::uint32_t i = 1; i <= 3; ++i) msg::post_thread(id, msg::WM_USER + i);
  msg::post_thread(id, msg::WM_QUIT);
  msg::post_thread(id, msg::WM_USER + 4);
  ASSERT_TRUE(j.waitDestroyed());
  // Messages are handled in the order they were posted, and message 4, queued behind WM_QUIT, is
  // never delivered.
  EXPECT_EQ(eventsOf(j),
            (std::vector<std::string>{"message 1", "message 2", "message 3", "DoAfterExecute", "DoDestroy"}));
}

TEST(Threads, QuitAllWaitsForEveryThread) {
  Journal a, b;
  TzyqThread::Create<ExtThread>(a, 1h);
  TzyqThread::Create<LoopThread>(b);
  // Returns true only if both threads ended within five seconds. The journals are then read
  // without their locks, because no thread is left to write to them.
  EXPECT_TRUE(msg::quit_all_threads_and_wait(5s));
  EXPECT_EQ(msg::live_threads(), 0);
  EXPECT_TRUE(a.destroyed);
  EXPECT_TRUE(b.destroyed);
}
