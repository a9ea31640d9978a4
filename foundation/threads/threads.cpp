#include "threads/threads.h"

#include <QDebug>
#include <QScopeGuard>

#include <openssl/crypto.h>

#include <exception>

msg::ThreadId TzyqThread::Start(std::unique_ptr<TzyqThread> thread) {
  thread->fQueue = std::make_shared<msg::MessageQueue>();
  thread->fThreadID = msg::register_thread(thread->fQueue);
  const msg::ThreadId id = thread->fThreadID;
  // A thread that does not start leaves no queue behind.
  auto unregister = qScopeGuard([id] { msg::unregister_thread(id); });
  thread->DoCreate();
  // Counted as live from here, so a program that quits right away still waits for it.
  auto live = std::make_unique<msg::LiveThreadToken>();
  std::thread(&TzyqThread::Run, std::move(thread), std::move(live)).detach();
  unregister.dismiss();
  return id;
}

void TzyqThread::Die(msg::ThreadId id) { msg::post_thread(id, msg::WM_QUIT); }

void TzyqThread::Run(std::unique_ptr<TzyqThread> thread, std::unique_ptr<msg::LiveThreadToken> live) {
  const msg::ThreadId id = thread->fThreadID;
  // Nothing may leave a thread function: an escaping exception would end the whole
  // process. It ends this thread only, as the thread's fatal exception.
  try {
    thread->Execute();
  } catch (const std::exception &e) {
    qWarning("thread %u ended by an exception: %s", id, e.what());
  } catch (...) {
    qWarning("thread %u ended by an exception", id);
  }
  msg::unregister_thread(id);
  try {
    thread->DoDestroy();
  } catch (...) {
    qWarning("thread %u: exception while being destroyed", id);
  }
  thread.reset();
  // The crypto library keeps state per thread (a login's random nonce was drawn here)
  // and frees it only as the system thread goes, which is after the thread has been
  // counted as ended. Freed now, nothing of the thread outlives a wait for it.
  OPENSSL_thread_stop();
  live.reset();
}

void TzyqThread::Execute() {
  DoBeforeExecute();
  const auto after = qScopeGuard([this] { DoAfterExecute(); });
  DoExecute();
}

// --- TzyqThreadExt -------------------------------------------------------------

void TzyqThreadExt::Die() { TzyqThread::Die(ThreadID()); }

void TzyqThreadExt::DoBeforeExecute() {
  TzyqThread::DoBeforeExecute();
  // The queue exists since the thread was registered; nothing more to prepare.
}

bool TzyqThreadExt::ProcessMessage(msg::Message &) { return false; }

void TzyqThreadExt::DoExecute() {
  TzyqThread::DoExecute();
  // DoLoopEnd runs on every way out of the loop, an exception included.
  const auto end = qScopeGuard([this] { DoLoopEnd(); });
  RunLoop();
}

void TzyqThreadExt::RunLoop() {
  using clock = std::chrono::steady_clock;
  std::int64_t tick = 0;
  auto deadline = clock::now() + fTimerInterval;
  DoLoopStart();
  for (;;) {
    Queue().wait_until(deadline);
    // When the timer and a message are both due, the timer goes first; the queue is
    // then drained on every round, so even a very short period never starves it.
    if (clock::now() >= deadline) {
      DoTimer();
      deadline = clock::now() + fTimerInterval;
      DoTimerTick(tick);
      ++tick;
    }
    msg::Message m;
    while (Queue().pop(m)) {
      if (m.msg == msg::WM_QUIT) return;  // what is queued behind it is never processed
      ProcessMessage(m);                  // an unhandled thread message has no effect
      m = msg::Message{};
    }
  }
}

// --- TzyqThreadMessageLoop -------------------------------------------------------

void TzyqThreadMessageLoop::Die() { TzyqThread::Die(ThreadID()); }

void TzyqThreadMessageLoop::DoBeforeExecute() { TzyqThread::DoBeforeExecute(); }

void TzyqThreadMessageLoop::DoExecute() {
  TzyqThread::DoExecute();
  msg::Message m;
  for (;;) {
    while (!Queue().pop(m)) {
      if (!Queue().wait() && Queue().closed()) return;
    }
    if (m.msg == msg::WM_QUIT) return;
    ProcessMessage(m);
    m = msg::Message{};
  }
}
