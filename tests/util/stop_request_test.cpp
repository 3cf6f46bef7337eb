// Thread flags nest: a thread stops once any flag it lives under is set, and
// a flag stops only the threads that live under it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "util/stop_request.h"

namespace {

TEST(StopRequest, AThreadStopsOnceAnyOfItsFlagsIsSet) {
  std::atomic<bool> outer{false}, inner{false};
  const stop_request::thread_flag under_outer(outer);
  {
    const stop_request::thread_flag under_inner(inner);
    EXPECT_FALSE(stop_request::made());
    outer = true;
    EXPECT_TRUE(stop_request::made());
    outer = false;
    inner = true;
    EXPECT_TRUE(stop_request::made());
    bool other_thread_stopped = true;
    std::thread([&] { other_thread_stopped = stop_request::made(); }).join();
    EXPECT_FALSE(other_thread_stopped);
  }
  // The inner flag no longer counts once its scope ended.
  EXPECT_FALSE(stop_request::made());
  outer = true;
  EXPECT_TRUE(stop_request::made());
}

}  // namespace
