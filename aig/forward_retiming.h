#ifndef NORVEX_AIG_FORWARD_RETIMING_H
#define NORVEX_AIG_FORWARD_RETIMING_H

#include <atomic>

#include "aig/derived_network.h"

// Most-forward retiming: every register that an input reaches moves forward
// across the logic that reads only such registers, to the nodes where that
// logic meets the inputs, the output or a next state. A retimed design and
// its original then hold their registers in the same places, so their
// registers correspond again. Each new register stands for the node it was
// moved to, in the same step; its next state is that node over the old
// registers' next states.
class forward_retiming {
 public:
  // Retimes until no register moves, at most max_passes times, or until
  // abandon, when given, turns true between two passes (the retimed
  // network is then what the passes so far made). Registers that no input
  // reaches (counters, rings) stay: they could move forever.
  explicit forward_retiming(const derived_network& from, int max_passes = 20,
                            const std::atomic<bool>* abandon = nullptr);

  const derived_network& retimed() const { return retimed_; }
  int passes() const { return passes_; }
  // Whether the last pass still moved a register.
  bool still_moving() const { return moved_; }

 private:
  // One pass from `from` into retimed_; returns whether a register moved.
  bool retime_once(const derived_network& from);

  derived_network retimed_;
  int passes_ = 0;
  bool moved_ = false;
};

#endif
