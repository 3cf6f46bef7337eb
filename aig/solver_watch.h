#ifndef NORVEX_AIG_SOLVER_WATCH_H
#define NORVEX_AIG_SOLVER_WATCH_H

#include <functional>

// While a watch lives, every sat_unrolling that solves on the thread that
// made it counts its conflicts here and calls tick now and then during a
// call, with the conflicts of all of them so far, so that a long stage can
// tell how far it is. A newer watch on the same thread hides the older one
// until it goes.
class solver_watch {
 public:
  explicit solver_watch(std::function<void(long conflicts)> tick);
  ~solver_watch();
  solver_watch(const solver_watch&) = delete;
  solver_watch& operator=(const solver_watch&) = delete;

  // The watch of the calling thread; null when none.
  static solver_watch* current();
  void count_conflict() { ++conflicts_; }
  void tick() { tick_(conflicts_); }
  long conflicts() const { return conflicts_; }

 private:
  std::function<void(long conflicts)> tick_;
  long conflicts_ = 0;
  solver_watch* hidden_;
};

#endif
