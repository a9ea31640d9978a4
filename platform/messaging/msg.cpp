/*
 * Implements a process-wide messaging system in which per-thread MessageQueues and window sinks
 * are looked up in one registry by counter-assigned ids. A thread post copies the queue's
 * shared_ptr out of the registry and pushes after unlocking. A window post calls the sink's
 * accept() with the registry lock still held. A separate live counter, with its own mutex and
 * condition variable, lets shutdown wait for thread functions to finish. QueueWindow joins both
 * halves: it is a window whose sink pushes into its own queue.
 */
#include "messaging/msg.h"

#include <atomic>
#include <unordered_map>
#include <vector>

namespace msg {

// --- MessageQueue ------------------------------------------------------------

bool MessageQueue::push(Message &&m) {
  {
    // The lock is released before notifying, so the woken reader does not at once block on a mutex
    // the poster still holds.
    std::lock_guard<std::mutex> lock(mutex_);
    // Returning before the move leaves `m` intact, which post_thread relies on to hand the payload
    // back.
    if (closed_) return false;
    messages_.push_back(std::move(m));
  }
  ready_.notify_one();
  return true;
}

bool MessageQueue::pop(Message &out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (messages_.empty()) return false;
  out = std::move(messages_.front());
  messages_.pop_front();
  return true;
}

// The predicate is also true on close, so the extra empty check is needed: a closed, empty queue
// gives true && false, which is false. A timeout with nothing queued is false too.
bool MessageQueue::wait_until(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  return ready_.wait_until(lock, deadline, [this] { return !messages_.empty() || closed_; }) &&
         !messages_.empty();
}

bool MessageQueue::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [this] { return !messages_.empty() || closed_; });
  // After close() the queue is empty, so this returns false, which lets a reader loop end.
  return !messages_.empty();
}

void MessageQueue::close() {
  std::deque<Message> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // The swap leaves messages_ empty under the lock, so readers see nothing while the old
    // messages are freed afterwards.
    dropped.swap(messages_);
  }
  ready_.notify_all();
  // `dropped` frees the payloads here, outside the lock: a payload's destructor
  // may itself post.
}

bool MessageQueue::closed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closed_;
}

std::size_t MessageQueue::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_.size();
}

// --- registry ----------------------------------------------------------------

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<ThreadId, std::shared_ptr<MessageQueue>> threads;
  std::unordered_map<WindowHandle, WindowSink *> windows;
  // Handles start at 1, so 0, which marks a thread message in Message::handle, never names a
  // window.
  ThreadId next_thread = 1;
  WindowHandle next_window = 1;

  std::mutex live_mutex;
  std::condition_variable live_changed;
  // Counts LiveThreadToken objects. It is guarded by live_mutex rather than `mutex`, so tokens and
  // posts do not contend.
  int live = 0;
};

// Never destroyed: detached threads may still post while static destructors run.
Registry &registry() {
  static Registry *r = new Registry;
  return *r;
}

}  // namespace

ThreadId register_thread(std::shared_ptr<MessageQueue> queue) {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  ThreadId id = r.next_thread++;
  r.threads.emplace(id, std::move(queue));
  return id;
}

void unregister_thread(ThreadId id) {
  std::shared_ptr<MessageQueue> queue;
  {
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.threads.find(id);
    // An unknown or already-unregistered id returns here, so a second call does nothing.
    if (it == r.threads.end()) return;
    queue = std::move(it->second);
    r.threads.erase(it);
  }
  // The queue is closed after unlocking because close() frees payloads whose destructors may post,
  // which needs r.mutex again.
  queue->close();
}

bool thread_alive(ThreadId id) {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.threads.count(id) != 0;
}

bool post_thread(ThreadId id, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                 std::unique_ptr<Payload> &&object) {
  std::shared_ptr<MessageQueue> queue;
  {
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.threads.find(id);
    if (it == r.threads.end()) return false;
    // The copied shared_ptr keeps the queue alive past a concurrent unregister; push then fails on
    // the closed queue.
    queue = it->second;
  }
  Message m{0, message, wParam, lParam, std::move(object)};
  if (queue->push(std::move(m))) return true;
  object = std::move(m.object);  // the queue closed meanwhile: hand the payload back
  return false;
}

LiveThreadToken::LiveThreadToken() {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.live_mutex);
  ++r.live;
}

LiveThreadToken::~LiveThreadToken() {
  Registry &r = registry();
  {
    std::lock_guard<std::mutex> lock(r.live_mutex);
    --r.live;
  }
  r.live_changed.notify_all();
}

int live_threads() {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.live_mutex);
  return r.live;
}

bool quit_all_threads_and_wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  Registry &r = registry();
  // A thread may start another while ending (a manager ending its workers), so
  // keep telling newcomers to quit until all are gone or time is up.
  for (;;) {
    std::vector<ThreadId> ids;
    {
      std::lock_guard<std::mutex> lock(r.mutex);
      for (const auto &entry : r.threads) ids.push_back(entry.first);
    }
    // Failures are ignored: a thread that unregistered after the snapshot simply refuses the quit.
    for (ThreadId id : ids) post_thread(id, WM_QUIT);

    std::unique_lock<std::mutex> lock(r.live_mutex);
    // Waits in slices of at most 50 ms so that threads registered meanwhile get WM_QUIT on the
    // next round. For example, a 120 ms timeout wakes at 50 and 100, then waits until the
    // deadline, and returns false if threads are still live.
    auto step = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    if (r.live_changed.wait_until(lock, step, [&r] { return r.live == 0; })) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

WindowHandle register_window(WindowSink *sink) {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  WindowHandle handle = r.next_window++;
  r.windows.emplace(handle, sink);
  return handle;
}

void unregister_window(WindowHandle handle) {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.windows.erase(handle);
}

bool window_alive(WindowHandle handle) {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.windows.count(handle) != 0;
}

bool post_window(WindowHandle handle, std::uint32_t message, std::uint64_t wParam,
                 std::int64_t lParam, std::unique_ptr<Payload> &&object) {
  Registry &r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.windows.find(handle);
  if (it == r.windows.end()) return false;
  it->second->accept(Message{handle, message, wParam, lParam, std::move(object)});
  return true;
}

// --- QueueWindow -------------------------------------------------------------

QueueWindow::QueueWindow() : queue_(std::make_shared<MessageQueue>()), handle_(register_window(this)) {}

QueueWindow::~QueueWindow() {
  unregister_window(handle_);
  // Unregistering first means no accept() can push after the close, and the close then frees
  // whatever is left.
  queue_->close();
}

void QueueWindow::accept(Message &&m) { queue_->push(std::move(m)); }

bool QueueWindow::next(Message &out, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The deadline is fixed once, so repeated waits never stretch the total time. A timed-out or
  // closed, empty queue ends with false.
  while (!queue_->pop(out)) {
    if (!queue_->wait_until(deadline)) return false;
  }
  return true;
}

}  // namespace msg
