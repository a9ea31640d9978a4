#pragma once
// Headless stand-ins for the windows and the manager around SQL workers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "messaging/msg.h"
#include "worker/rdbms.SQL.manager.h"

namespace sqlworker_test {

using namespace std::chrono_literals;

// A thread queue of the test's own, to stand in for the manager a worker reports to.
class FakeManager {
 public:
  FakeManager() : queue_(std::make_shared<msg::MessageQueue>()), id_(msg::register_thread(queue_)) {}
  ~FakeManager() { msg::unregister_thread(id_); }
  FakeManager(const FakeManager &) = delete;
  FakeManager &operator=(const FakeManager &) = delete;

  msg::ThreadId id() const { return id_; }

  // The next message, waiting up to `timeout`; false when none came.
  bool next(msg::Message &out, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!queue_->pop(out)) {
      if (!queue_->wait_until(deadline) && std::chrono::steady_clock::now() >= deadline) return false;
    }
    return true;
  }

  // Waits for the announcement of a worker and returns its id (0 when none came).
  msg::ThreadId awaitStarted() {
    msg::Message m;
    if (!next(m) || m.msg != sqlmsg::WM_SQLMANAGER_WORKER_STARTED) return 0;
    return static_cast<msg::ThreadId>(m.lParam);
  }

  // Tells the worker to end and waits until its thread has gone.
  bool endWorker(msg::ThreadId worker) {
    TzyqThread::Die(worker);
    msg::Message m;
    while (next(m)) {
      if (m.msg == sqlmsg::WM_SQLMANAGER_WORKER_FINISHED && static_cast<msg::ThreadId>(m.lParam) == worker)
        return waitGone(worker);
    }
    return false;
  }

  static bool waitGone(msg::ThreadId id, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (TzyqThread::IsAlive(id)) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }

 private:
  std::shared_ptr<msg::MessageQueue> queue_;
  msg::ThreadId id_;
};

// Posts a request and returns the answer after checking that the busy notice,
// the ready notice and the answer arrive in that order. Null (with a test
// failure) when the exchange went wrong.
template <class T>
std::unique_ptr<T> Call(msg::QueueWindow &window, msg::ThreadId worker, std::uint32_t message,
                        std::unique_ptr<T> request, std::chrono::milliseconds timeout = 60s) {
  request->RequestHandle = window.handle();
  std::unique_ptr<msg::Payload> payload = std::move(request);
  if (!msg::post_thread(worker, message, 0, 0, std::move(payload))) {
    ADD_FAILURE() << "the worker took no request";
    return nullptr;
  }
  msg::Message m;
  if (!window.next(m, timeout) || m.msg != sqlmsg::WM_SQLIPC_STATE || m.wParam != message || m.lParam != 1) {
    ADD_FAILURE() << "no busy notice first (got " << m.msg << ")";
    return nullptr;
  }
  if (!window.next(m, timeout) || m.msg != sqlmsg::WM_SQLIPC_STATE || m.wParam != message || m.lParam != 0) {
    ADD_FAILURE() << "no ready notice second (got " << m.msg << ")";
    return nullptr;
  }
  if (!window.next(m, timeout) || m.msg != message) {
    ADD_FAILURE() << "no answer third (got " << m.msg << ")";
    return nullptr;
  }
  std::unique_ptr<T> answer = m.take<T>();
  if (!answer) ADD_FAILURE() << "the answer carries no request of the expected class";
  return answer;
}

}  // namespace sqlworker_test
