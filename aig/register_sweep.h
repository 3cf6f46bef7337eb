#ifndef NORVEX_AIG_REGISTER_SWEEP_H
#define NORVEX_AIG_REGISTER_SWEEP_H

#include "aig/derived_network.h"

// Registers a cheap look shows redundant: those that keep their initial
// value in a three-valued simulation from the initial state with every
// input unknown, and those equal or opposite to another one in every
// reachable state because their next states are, once each register is
// seen as its class (the largest such classes, by refinement); then
// everything bad does not read, over any number of steps, goes. The swept
// network assumes each such register equal to the constant or the register
// that replaced it, and so does an invariant carried back.
class register_sweep {
 public:
  explicit register_sweep(const derived_network& from);

  const derived_network& swept() const { return swept_; }
  long constants() const { return constants_; }
  long merged() const { return merged_; }

 private:
  derived_network swept_;
  long constants_ = 0;
  long merged_ = 0;
};

#endif
