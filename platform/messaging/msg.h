#pragma once
// Thread and window messaging of our own: the program's threads and windows talk
// through posted messages addressed by thread id or window handle.
//
// Ids are counters that start at 1 and are never reused, so a message meant for a
// thread or window that has gone can never reach a newcomer that happens to get the
// same number. A message may carry an owned payload: whoever holds the message owns
// the payload, a failed post leaves it with the sender, and a message that is
// dropped unread frees it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace msg {

using ThreadId = std::uint32_t;
using WindowHandle = std::uint64_t;

constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_COPYDATA = 0x004A;
constexpr std::uint32_t WM_USER = 0x0400;
constexpr std::uint32_t WM_APP = 0x8000;

// Base of every object that travels with a message.
struct Payload {
  virtual ~Payload() = default;
};

struct Message {
  WindowHandle handle = 0;  // 0 for a thread message
  std::uint32_t msg = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
  std::unique_ptr<Payload> object;

  // Takes the payload out as T; null (and the payload stays) when it is no T.
  template <class T>
  std::unique_ptr<T> take() {
    if (T *typed = dynamic_cast<T *>(object.get())) {
      object.release();
      return std::unique_ptr<T>(typed);
    }
    return nullptr;
  }
};

// A first-in first-out queue of messages, safe for many posting threads and one
// reading thread. A closed queue refuses new messages and has freed what it held.
class MessageQueue {
 public:
  // False (and the message untouched) when the queue is closed.
  bool push(Message &&m);
  // Takes the oldest message; false when the queue is empty.
  bool pop(Message &out);
  // Blocks until a message is queued or the deadline passes; true when one is queued.
  bool wait_until(std::chrono::steady_clock::time_point deadline);
  // Blocks until a message is queued (or the queue is closed); true when one is queued.
  bool wait();
  // Refuses further messages and frees every message still queued.
  void close();
  bool closed() const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Message> messages_;
  bool closed_ = false;
};

// --- threads ---------------------------------------------------------------

// Registers a thread's queue and gives it a new id. Done before the thread starts,
// so posts made at once (an early quit, say) are never lost.
ThreadId register_thread(std::shared_ptr<MessageQueue> queue);
// The thread has left its loop: its queue is closed (pending payloads freed) and
// posts to it fail from now on.
void unregister_thread(ThreadId id);
bool thread_alive(ThreadId id);

// Posts a thread message. On success the payload moves into the queue; on failure
// (no such thread, or it has ended) false is returned and `object` still holds the
// payload, so the sender keeps ownership.
bool post_thread(ThreadId id, std::uint32_t message, std::uint64_t wParam = 0,
                 std::int64_t lParam = 0, std::unique_ptr<Payload> &&object = nullptr);

// Counts running thread functions, so the program can wait for them at exit.
// The thread function holds one for its whole life, including the object's
// destruction, which may still post to windows.
class LiveThreadToken {
 public:
  LiveThreadToken();
  ~LiveThreadToken();
  LiveThreadToken(const LiveThreadToken &) = delete;
  LiveThreadToken &operator=(const LiveThreadToken &) = delete;
};
int live_threads();

// Posts WM_QUIT to every registered thread, then waits until every thread function
// has returned or the timeout has passed. True when all have ended.
bool quit_all_threads_and_wait(std::chrono::milliseconds timeout);

// --- windows ---------------------------------------------------------------

// Receives the messages of one window handle. accept() is called with the
// registry's lock held, which keeps the sink alive during the post; it must not
// block nor post messages itself.
class WindowSink {
 public:
  virtual ~WindowSink() = default;
  virtual void accept(Message &&m) = 0;
};

WindowHandle register_window(WindowSink *sink);
// After this returns no post reaches the sink any more.
void unregister_window(WindowHandle handle);
bool window_alive(WindowHandle handle);

// Posts a window message; the same ownership rule as post_thread.
bool post_window(WindowHandle handle, std::uint32_t message, std::uint64_t wParam = 0,
                 std::int64_t lParam = 0, std::unique_ptr<Payload> &&object = nullptr);

// A window with no GUI: its messages wait in a queue that a test (or any headless
// caller) reads. Unregisters itself when destroyed, freeing what is left.
class QueueWindow : private WindowSink {
 public:
  QueueWindow();
  ~QueueWindow() override;
  QueueWindow(const QueueWindow &) = delete;
  QueueWindow &operator=(const QueueWindow &) = delete;

  WindowHandle handle() const { return handle_; }
  MessageQueue &queue() { return *queue_; }
  // Waits up to `timeout` for the next message; false when none came.
  bool next(Message &out, std::chrono::milliseconds timeout);

 private:
  void accept(Message &&m) override;
  std::shared_ptr<MessageQueue> queue_;
  WindowHandle handle_;
};

}  // namespace msg
