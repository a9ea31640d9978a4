#pragma once
// General helpers of the foundation library.
//
// ElapsedTime lives in namespace zyq because several records have a field of the
// same name, which would hide the type inside them.
#include <QTime>

#include <cstdint>

namespace zyq {

// Milliseconds since an arbitrary fixed point (a monotonic clock).
std::uint64_t GetTickCount64();

// Replaces the tick source for tests; nullptr restores the monotonic clock.
using TickSource = std::uint64_t (*)();
void SetTickSource(TickSource source);

// A stopwatch on the millisecond tick count.
struct ElapsedTime {
  std::uint64_t fStartTicks = 0;

  void Reset() { fStartTicks = GetTickCount64(); }
  std::uint64_t FromStartMS() const { return GetTickCount64() - fStartTicks; }
  // The elapsed time as a time of day: whole days and milliseconds are dropped.
  QTime FromStart() const;
};

}  // namespace zyq
