// A session's next statement waits for the cancels still on their way, and never for
// longer than its limit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "dbclient/dbc.connection.h"

using namespace std::chrono_literals;

TEST(CancelsInFlight, TheNextStatementWaitsForACancelOnItsWayButNotForever) {
  dbc::CancelsInFlight cancels;
  std::atomic<bool> arrived{false};
  cancels.send([&arrived] {
    std::this_thread::sleep_for(200ms);
    arrived = true;
  });
  cancels.settle(10s);
  EXPECT_TRUE(arrived) << "settled before the cancel had arrived";

  std::atomic<bool> released{false};
  const dbc::CancelsInFlight copy = cancels;  // copies share the count
  copy.send([&released] {
    while (!released) std::this_thread::sleep_for(5ms);
  });
  const auto start = std::chrono::steady_clock::now();
  cancels.settle(100ms);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms) << "a cancel on its way was not waited for";
  released = true;
  cancels.settle(10s);
  dbc::wait_for_background_work(10000);
}
