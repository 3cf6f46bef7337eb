#ifndef NORVEX_REACH_PENDING_WORK_H
#define NORVEX_REACH_PENDING_WORK_H

#include <atomic>
#include <cstdint>

// Work that some thread still has to do: states found and not yet
// expanded, next states in mailboxes. Whatever adds work counts it before
// any other thread can see it, so that zero means the exploration is over.
class pending_work {
 public:
  explicit pending_work(std::int64_t initial) : count_(initial) {}
  void add(std::int64_t n) { count_.fetch_add(n, std::memory_order_acq_rel); }
  void finish(std::int64_t n) { count_.fetch_sub(n, std::memory_order_acq_rel); }
  bool over() const { return count_.load(std::memory_order_acquire) == 0; }

 private:
  std::atomic<std::int64_t> count_;
};

#endif
