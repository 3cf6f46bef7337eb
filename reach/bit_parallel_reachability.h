#ifndef NORVEX_REACH_BIT_PARALLEL_REACHABILITY_H
#define NORVEX_REACH_BIT_PARALLEL_REACHABILITY_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "automaton/b_automaton.h"
#include "reach/lane_program.h"
#include "reach/reach_verdict.h"

// Enumeration of the reachable states of an automaton whose equations run
// as a lane_program, on every core, in a sharded_state_set. Decides whether
// one output is true in every step from every reachable state, and counts
// the states reached by a step. Gives up past its budget of work or memory.
class bit_parallel_reachability {
 public:
  // equations and output_variable: as for lane_program. threads: how many
  // expand states at once; 0 for one per core. memory_budget: bytes the set
  // of states may hold.
  bit_parallel_reachability(b_automaton* automaton, const std::vector<long>& equations, long output_variable,
                            unsigned threads = 0, std::size_t memory_budget = kDefaultMemoryBudget);

  static constexpr std::size_t kDefaultMemoryBudget = std::size_t(320) << 20;

  // Gives up when the work (in word operations, roughly) would pass
  // work_budget or the set of states would pass its memory budget, and soon
  // after a stop_request is made. progress, when given, is called now and
  // then on the calling thread with the states entered so far.
  reach_verdict explore(std::uint64_t work_budget,
                        const std::function<void(std::size_t states_found)>& progress = {});
  // States entered by a step (the initial state only when a step returns to it).
  long states_covered() const { return states_covered_; }
  // Word operations spent by the explorations so far.
  std::uint64_t work_done() const { return work_done_; }
  const lane_program& program() const { return program_; }

 private:
  lane_program program_;
  unsigned threads_;
  std::size_t memory_budget_;
  long states_covered_ = 0;
  std::uint64_t work_done_ = 0;
};

#endif
