#pragma once
// A clean-up that runs when its scope ends, on a return or an exception alike, unless it
// is dismissed first: the client's own form of the scope guards the rest of the program
// takes from Qt, so that a program using the client alone (the measuring tools) does
// not load Qt for it. Like any destructor it must not throw: a clean-up that can fail
// stays a catch block.
#include <utility>

namespace dbc {

template <typename F>
class [[nodiscard]] ScopeGuard {
 public:
  explicit ScopeGuard(F clean_up) : clean_up_(std::move(clean_up)) {}
  ~ScopeGuard() {
    if (armed_) clean_up_();
  }
  ScopeGuard(const ScopeGuard &) = delete;
  ScopeGuard &operator=(const ScopeGuard &) = delete;
  void dismiss() { armed_ = false; }

 private:
  F clean_up_;
  bool armed_ = true;
};

}  // namespace dbc
