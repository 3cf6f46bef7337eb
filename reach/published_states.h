#ifndef NORVEX_REACH_PUBLISHED_STATES_H
#define NORVEX_REACH_PUBLISHED_STATES_H

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "reach/pending_work.h"

// The states of one shard, numbered in order of insertion, that any thread
// may take for expansion: those below the published count and not taken
// yet. Only the shard's owner publishes; it counts what it publishes as
// pending work first, so no thread can take and finish a state that is
// not counted yet.
class published_states {
 public:
  explicit published_states(pending_work& pending) : pending_(pending) {}

  // States 0 .. count - 1 may be taken; count only grows.
  void publish(std::size_t count) {
    const std::size_t before = published_.load(std::memory_order_relaxed);
    if (count == before) return;
    pending_.add(static_cast<std::int64_t>(count - before));
    published_.store(count, std::memory_order_release);
  }

  // States published so far; any thread may ask.
  std::size_t count() const { return published_.load(std::memory_order_acquire); }

  // Takes up to most published states nobody took yet: their count, the
  // first of them in first. The taker finishes them in the pending count.
  std::size_t take(std::size_t most, std::size_t& first) {
    std::size_t taken = taken_.load();
    for (;;) {
      const std::size_t ready = published_.load(std::memory_order_acquire);
      if (taken >= ready) return 0;
      const std::size_t batch = std::min(most, ready - taken);
      if (taken_.compare_exchange_weak(taken, taken + batch)) {
        first = taken;
        return batch;
      }
    }
  }

 private:
  pending_work& pending_;
  std::atomic<std::size_t> published_{0};
  std::atomic<std::size_t> taken_{0};
};

#endif
