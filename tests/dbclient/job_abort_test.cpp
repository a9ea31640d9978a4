// A job's stop reaches each connection attached to it, and only while attached; a
// connection attached after the stop, also at the very moment of it, is stopped too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dbclient/dbc.jobabort.h"

namespace {

struct Counted {
  Counted() : token(std::make_shared<dbc::CancelToken>()) { token->set_canceller([this] { ++cancels; }); }
  ~Counted() { token->detach(); }
  std::shared_ptr<dbc::CancelToken> token;
  std::atomic<int> cancels{0};
};

TEST(JobAbort, ReachesTheAttachedConnectionsAndOnlyWhileAttached) {
  dbc::JobAbort stop;
  Counted source, target, gone;
  dbc::JobAbort::Attachment onSource = stop.attach(source.token);
  dbc::JobAbort::Attachment onTarget = stop.attach(target.token);
  { dbc::JobAbort::Attachment onGone = stop.attach(gone.token); }
  onTarget = dbc::JobAbort::Attachment();
  EXPECT_FALSE(stop.aborted());
  stop.abort();
  EXPECT_TRUE(stop.aborted());
  EXPECT_TRUE(source.token->aborted());
  EXPECT_EQ(source.cancels.load(), 1);
  EXPECT_FALSE(target.token->aborted());
  EXPECT_FALSE(gone.token->aborted());

  Counted late;
  dbc::JobAbort::Attachment onLate = stop.attach(late.token);
  EXPECT_TRUE(late.token->aborted()) << "a statement sent after the stop does not run";
  EXPECT_EQ(late.cancels.load(), 1);
}

TEST(JobAbort, AnAttachAtTheMomentOfTheStopIsNeverMissed) {
  for (int round = 0; round < 200; ++round) {
    dbc::JobAbort stop;
    Counted c;
    std::thread aborter([&] { stop.abort(); });
    dbc::JobAbort::Attachment on = stop.attach(c.token);
    aborter.join();
    ASSERT_TRUE(c.token->aborted()) << "round " << round;
  }
}

}  // namespace
