// The scheduler of the enumeration on a synthetic successor function: every
// number below a modulus is a state, and each state steps to n + 1 and
// 3n + 1. Delays injected after each publication widen the windows between
// threads, where work that is published before it is counted lets an idle
// thread end the run while others still mail it states.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <iostream>
#include <new>
#include <thread>
#include <vector>

#include "reach/sharded_state_set.h"
#include "util/stop_request.h"

namespace {

struct counter_steps {
  std::uint64_t modulus;
  // A state whose step is bad, or modulus for none.
  std::uint64_t bad_state;
};

// Hands each state's next states to the sink on their own, as the lane
// program hands each group's.
sharded_state_set::expander counter_expander(counter_steps steps) {
  return [steps](const std::uint64_t* states, std::size_t n, const sharded_state_set::next_state_sink& sink) {
    for (std::size_t p = 0; p < n; ++p) {
      if (states[p] == steps.bad_state) return false;
      std::uint64_t keys[2] = {(states[p] + 1) % steps.modulus, (3 * states[p] + 1) % steps.modulus};
      std::uint64_t hashes[2] = {sharded_state_set::hash(&keys[0], 1), sharded_state_set::hash(&keys[1], 1)};
      sink(keys, hashes, 2);
    }
    return true;
  };
}

// explore, failing the whole test program when it has not ended in 20 s:
// a run that lost track of its work never ends.
sharded_state_set::outcome explore_or_fail(sharded_state_set& states, const sharded_state_set::expander& steps,
                                           const sharded_state_set::limits& limits) {
  std::promise<sharded_state_set::outcome> done;
  std::thread run([&] { done.set_value(states.explore({0}, [&] { return steps; }, limits)); });
  std::future<sharded_state_set::outcome> outcome = done.get_future();
  if (outcome.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::cerr << "the exploration did not end" << std::endl;
    std::_Exit(1);
  }
  run.join();
  return outcome.get();
}

TEST(ShardedStateSet, EndsWithEveryStateWhateverTheDelays) {
  struct row {
    unsigned threads;
    std::uint64_t modulus;
    int delay_microseconds;
  };
  const std::vector<row> rows = {{1, 8, 0},   {2, 8, 2000}, {3, 8, 2000},
                                 {2, 5000, 0}, {4, 5000, 0}, {2, 300, 200}};
  for (const row& r : rows) {
    sharded_state_set states(1, r.threads, std::size_t(64) << 20);
    sharded_state_set::limits limits;
    if (r.delay_microseconds > 0)
      limits.after_publishing = [&] { std::this_thread::sleep_for(std::chrono::microseconds(r.delay_microseconds)); };
    const auto outcome = explore_or_fail(states, counter_expander({r.modulus, r.modulus}), limits);
    EXPECT_EQ(outcome, sharded_state_set::outcome::complete) << r.threads << " threads, modulus " << r.modulus;
    EXPECT_EQ(states.size(), r.modulus) << r.threads << " threads, modulus " << r.modulus;
    EXPECT_TRUE(states.initial_reentered());
  }
}

// The initial state 0 hands its next states over in two calls: first one
// state that thread first_owner owns, then one that the other thread owns;
// both have no next state. When the thread that expands 0 owns the first
// one, the other thread takes that one as soon as it is published and
// finishes it while the expanding thread waits; it must not end before the
// second one is mailed to it.
TEST(ShardedStateSet, NoThreadEndsWhileWorkIsBeingPublished) {
  sharded_state_set states(1, 2, std::size_t(64) << 20);
  // The first key above from that thread owns.
  auto owned_by = [&](unsigned thread, std::uint64_t from) {
    for (std::uint64_t key = from;; ++key)
      if (states.owner(sharded_state_set::hash(&key, 1)) == thread) return key;
  };
  for (int run = 0; run < 8; ++run) {
    const unsigned first_owner = run % 2;
    const std::uint64_t first = owned_by(first_owner, 1);
    const std::uint64_t second = owned_by(1 - first_owner, 1);
    const sharded_state_set::expander steps = [&](const std::uint64_t* batch, std::size_t n,
                                                  const sharded_state_set::next_state_sink& sink) {
      for (std::size_t p = 0; p < n; ++p) {
        if (batch[p] != 0) continue;
        for (std::uint64_t next : {first, second}) {
          std::uint64_t key = next, hash = sharded_state_set::hash(&key, 1);
          sink(&key, &hash, 1);
        }
      }
      return true;
    };
    sharded_state_set::limits limits;
    limits.after_publishing = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    EXPECT_EQ(explore_or_fail(states, steps, limits), sharded_state_set::outcome::complete);
    EXPECT_EQ(states.size(), 3u);
  }
}

TEST(ShardedStateSet, StopsAtABadStepOrABudget) {
  for (unsigned threads : {1u, 2u, 4u}) {
    sharded_state_set bad(1, threads, std::size_t(64) << 20);
    EXPECT_EQ(bad.explore({0}, [] { return counter_expander({5000, 4321}); }, {}),
              sharded_state_set::outcome::bad_step);

    sharded_state_set::limits limits;
    limits.work_budget = 1000;
    sharded_state_set busy(1, threads, std::size_t(64) << 20);
    EXPECT_EQ(busy.explore({0}, [] { return counter_expander({100000, 100000}); }, limits),
              sharded_state_set::outcome::gave_up);
    EXPECT_LE(busy.work_done(), 1000u + 64 * threads);

    sharded_state_set small(1, threads, 0);
    EXPECT_EQ(small.explore({0}, [] { return counter_expander({100000, 100000}); }, {}),
              sharded_state_set::outcome::gave_up);
  }
}

// Memory that runs out on any thread gives the exploration up instead of
// ending the process.
TEST(ShardedStateSet, MemoryThatRunsOutGivesUp) {
  for (unsigned threads : {1u, 3u}) {
    sharded_state_set states(1, threads, std::size_t(64) << 20);
    const auto outcome = states.explore(
        {0},
        [] {
          const sharded_state_set::expander steps = counter_expander({5000, 5000});
          return sharded_state_set::expander(
              [steps](const std::uint64_t* s, std::size_t n, const sharded_state_set::next_state_sink& sink) {
                if (s[0] > 2000) throw std::bad_alloc();
                return steps(s, n, sink);
              });
        },
        {});
    EXPECT_EQ(outcome, sharded_state_set::outcome::gave_up) << threads << " threads";
  }
}

// A stop requested by one thread while every thread expands ends the
// exploration soon, unfinished; the calling thread is told of the progress
// between batches, with counts that only grow.
TEST(ShardedStateSet, StopsSoonAfterAStopRequest) {
  for (const unsigned threads : {1u, 3u}) {
    sharded_state_set states(1, threads, std::size_t(256) << 20);
    sharded_state_set::limits limits;
    std::size_t last_seen = 0;
    bool shrank = false;
    limits.between_batches = [&] {
      const std::size_t found = states.states_found();
      shrank = shrank || found < last_seen;
      last_seen = found;
    };
    std::atomic<std::size_t> publications{0};
    limits.after_publishing = [&] {
      if (++publications == 200) stop_request::make(2);
    };
    const std::uint64_t modulus = std::uint64_t(1) << 40;
    const auto outcome = explore_or_fail(states, counter_expander({modulus, modulus}), limits);
    stop_request::withdraw();
    EXPECT_EQ(outcome, sharded_state_set::outcome::gave_up) << threads;
    EXPECT_LT(states.size(), std::size_t(1) << 22) << threads;
    EXPECT_GT(last_seen, 0u) << threads;
    EXPECT_FALSE(shrank) << threads;
  }
}

}  // namespace
