#pragma once
// Base classes of every long-lived background thread.
//
// A thread object is created through Create<T>(...), which builds the whole object,
// registers its message queue and only then starts the thread: the body never sees a
// half-built object and a quit posted at once is never lost. The object belongs to
// its thread and frees itself when the body ends; owners keep the thread id, never a
// pointer, and end a thread with Die(id).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "messaging/msg.h"

class TzyqThread {
 public:
  virtual ~TzyqThread() = default;
  TzyqThread(const TzyqThread &) = delete;
  TzyqThread &operator=(const TzyqThread &) = delete;

  // Builds a T, calls DoCreate on the calling thread, registers the queue and starts
  // the thread. Returns the new thread's id.
  template <class T, class... Args>
  static msg::ThreadId Create(Args &&...args) {
    std::unique_ptr<TzyqThread> thread(new T(std::forward<Args>(args)...));
    return Start(std::move(thread));
  }

  // Asks the thread `id` to end (posts WM_QUIT). Harmless when it has ended already
  // or when called twice.
  static void Die(msg::ThreadId id);
  static bool IsAlive(msg::ThreadId id) { return msg::thread_alive(id); }

  msg::ThreadId ThreadID() const { return fThreadID; }

 protected:
  TzyqThread() = default;

  virtual void DoExecute() {}
  virtual void DoBeforeExecute() {}
  virtual void DoAfterExecute() {}
  virtual void DoCreate() {}
  virtual void DoDestroy() {}

  msg::MessageQueue &Queue() { return *fQueue; }

 private:
  static msg::ThreadId Start(std::unique_ptr<TzyqThread> thread);
  static void Run(std::unique_ptr<TzyqThread> thread, std::unique_ptr<msg::LiveThreadToken> live);
  void Execute();

  msg::ThreadId fThreadID = 0;
  std::shared_ptr<msg::MessageQueue> fQueue;
};

// A thread that serves its message queue together with a periodic timer.
class TzyqThreadExt : public TzyqThread {
 public:
  using TzyqThread::Die;
  // Posts WM_QUIT to this thread.
  virtual void Die();

 protected:
  void DoBeforeExecute() override;
  void DoExecute() override;

  // Returns true for a message it handled; unhandled messages are dropped.
  virtual bool ProcessMessage(msg::Message &m);
  virtual void DoTimer() {}
  virtual void DoLoopStart() {}
  virtual void DoTimerTick(std::int64_t tick) { (void)tick; }
  virtual void DoLoopEnd() {}

  // The timer's period. The next period starts only when DoTimer has returned, so
  // ticks never pile up. Descendants and tests may shorten it before the loop starts.
  std::chrono::milliseconds fTimerInterval{1000};

 private:
  void RunLoop();
};

// A thread that blocks on its message queue until WM_QUIT.
class TzyqThreadMessageLoop : public TzyqThread {
 public:
  using TzyqThread::Die;
  void Die();

 protected:
  void DoBeforeExecute() override;
  void DoExecute() override;

  virtual bool ProcessMessage(msg::Message &m) = 0;
};
