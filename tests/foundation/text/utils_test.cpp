/*
 * Checks ElapsedTime against a tick source the test sets by hand, and checks TzyqQueue for
 * first-in-first-out order, a null result when empty, and that it does not own what it holds.
 */
#include <gtest/gtest.h>

#include "text/utils.h"
#include "threads/utils.lists.h"

namespace {

std::uint64_t fakeNow = 0;
std::uint64_t fakeTicks() { return fakeNow; }

// Installs fakeTicks for as long as the object lives and passes nullptr on destruction, so a
// failing test cannot leave the fake clock in place for later tests.
struct FakeClock {
  FakeClock() { zyq::SetTickSource(&fakeTicks); }
  ~FakeClock() { zyq::SetTickSource(nullptr); }
};

}  // namespace

TEST(ElapsedTime, ReadsMillisecondsAndTimeOfDay) {
  FakeClock clock;
  fakeNow = 1'000'000;
  zyq::ElapsedTime t;
  t.Reset();
  // 25 h 3 min 4.5 s is 90,000,000 + 180,000 + 4,500 = 90,184,500 ms. FromStart wraps past 24 h,
  // giving 01:03:04, and drops the 500 ms.
  fakeNow += 25ull * 3600000 + 3 * 60000 + 4500;  // 25 h 3 min 4.5 s
  EXPECT_EQ(t.FromStartMS(), 90'184'500u);
  EXPECT_EQ(t.FromStart(), QTime(1, 3, 4, 0));
}

TEST(ZyqQueue, FirstInFirstOutAndEmptyValue) {
  TzyqQueue<int *> q;
  EXPECT_EQ(q.Dequeue(), nullptr);
  EXPECT_EQ(q.Count(), 0);
  int a = 1, b = 2;
  q.Enqueue(&a);
  q.Enqueue(&b);
  EXPECT_EQ(q.Count(), 2);
  EXPECT_EQ(q.Dequeue(), &a);
  q.Enqueue(&a);
  EXPECT_EQ(q.Dequeue(), &b);
  EXPECT_EQ(q.Dequeue(), &a);
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(q.Dequeue(), nullptr);
}

// Destroying the queue must not free the pointers it still holds, so the caller deletes the
// element itself.
TEST(ZyqQueue, DestroyingLeavesElementsAlive) {
  auto *element = new int(7);
  {
    TzyqQueue<int *> q;
    q.Enqueue(element);
  }
  EXPECT_EQ(*element, 7);  // ASan would report a use after free here
  delete element;
}
