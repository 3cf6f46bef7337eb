// The cores counted are those of the affinity mask, as taskset or a cpuset
// narrows it, not every core of the machine.
#include <gtest/gtest.h>

#include <sched.h>

#include <vector>

#include "util/cores.h"

namespace {

TEST(UsableCores, FollowTheAffinityMask) {
  cpu_set_t original;
  CPU_ZERO(&original);
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  EXPECT_EQ(usable_cores(), static_cast<unsigned>(CPU_COUNT(&original)));
  std::vector<int> allowed;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &original)) allowed.push_back(c);
  for (std::size_t narrowed : {std::size_t(1), std::size_t(2)}) {
    if (narrowed > allowed.size()) continue;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (std::size_t i = 0; i < narrowed; ++i) CPU_SET(allowed[i], &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    EXPECT_EQ(usable_cores(), narrowed);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
  EXPECT_EQ(usable_cores(), static_cast<unsigned>(CPU_COUNT(&original)));
}

}  // namespace
