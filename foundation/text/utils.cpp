/*
 * Supplies a millisecond tick count from the steady clock, or from a function installed with
 * SetTickSource, and turns the ticks an ElapsedTime has counted into a time of day.
 */
#include "text/utils.h"

#include <atomic>
#include <chrono>

namespace zyq {
namespace {

std::atomic<TickSource> tickSource{nullptr};

}  // namespace

std::uint64_t GetTickCount64() {
  if (TickSource source = tickSource.load()) return source();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void SetTickSource(TickSource source) { tickSource.store(source); }

QTime ElapsedTime::FromStart() const {
  const std::uint64_t e = FromStartMS();
  // Example: 90061500 ms gives 01:01:01; the day and the 500 ms are dropped.
  return QTime(static_cast<int>((e / 3600000) % 24), static_cast<int>((e / 60000) % 60),
               static_cast<int>((e / 1000) % 60), 0);
}

}  // namespace zyq
