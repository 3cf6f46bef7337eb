#ifndef NORVEX_VERIFY_SYMBOLIC_REACHABILITY_H
#define NORVEX_VERIFY_SYMBOLIC_REACHABILITY_H

#include <cstdint>

#include <vector>

#include "automaton/b_automaton.h"
#include "verify/bit_parallel_reachability.h"

// Decides, before the explicit breadth-first check of one output runs, that
// the check would meet no bad step, and counts the states it would cover.
// The reachable states are enumerated bit-parallel
// (bit_parallel_reachability) or, when they are too many, computed by images
// in a scratch manager released afterwards. It only answers yes where the
// explicit check's output is then known exactly: when the successor
// computation splits on inputs only, so that every case has a single next
// state, no message and at most 2^9 cases; when the chosen output is the
// only output with an equation; and when the output is true in every step
// from every reachable state. Otherwise (or past its budgets) it answers no
// and the explicit check must run.
class symbolic_reachability {
 public:
  // The automaton's forest must have its dates computed. threads: how many
  // enumerate states at once; 0 for one per core.
  symbolic_reachability(b_automaton* automaton, int output_index, unsigned threads = 0);

  // True when the explicit check would find no bad step; states_covered()
  // then gives the count it would report.
  bool proves_every_step_good();
  long states_covered() const { return states_covered_; }

 private:
  // The successor computation's cases are exact products of input literals.
  bool successors_split_on_inputs_only() const;
  // Reachability by images in a scratch manager whose variables are the
  // state variables and inputs of met, in that order; the equations are
  // composed in the order given.
  bit_parallel_reachability::verdict reach_by_images(const std::vector<long>& met,
                                                     const std::vector<long>& needed_equations);
  // Keeps count as the states covered; false when the check's counter
  // could not hold it.
  bool record_count(std::uint64_t count);

  b_automaton* automaton_;
  int output_index_;
  unsigned threads_;
  long states_covered_ = 0;
};

#endif
