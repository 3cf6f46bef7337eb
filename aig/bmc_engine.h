#ifndef NORVEX_AIG_BMC_ENGINE_H
#define NORVEX_AIG_BMC_ENGINE_H

#include "aig/aig_from_automaton.h"
#include "aig/engine_result.h"

// Bounded model checking: the network unrolled one step at a time from its
// initial state in one incremental solver, each step asked whether "bad"
// can hold there. Steps are asked in order, so the first one found is the
// least.
class bmc_engine {
 public:
  // The translation must be usable and outlive the engine.
  explicit bmc_engine(const aig_from_automaton& translation);
  // The same on a network derived from the translation's, with its inputs
  // in the same order (the automaton's, then the free signals'); the
  // network must outlive the engine.
  bmc_engine(const aig_network& network, aig_literal bad, const aig_from_automaton& translation);

  // Step d (from 1) is the step taken after d - 1 transitions. Returns
  // not_equivalent with a shortest trace when some step up to max_steps
  // disagrees; equivalent when the network has no latch and step 1 agrees
  // (every step is then alike); gave_up otherwise, past max_steps or once
  // conflict_budget conflicts are spent, with steps_checked the number of
  // leading steps shown to agree.
  engine_result run(int max_steps, long conflict_budget);

 private:
  const aig_network& network_;
  aig_literal bad_;
  const aig_from_automaton& translation_;
};

#endif
