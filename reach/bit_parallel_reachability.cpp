/*
 * Explores the reachable states by running compiled equations on batches of them. The constructor
 * compiles the lane_program once; explore then builds a fresh sharded_state_set, gives it the
 * initial state, a maker of expanders and the limits, and turns its outcome into a verdict. The
 * set is gone when explore returns, while the work count carries over to the next call.
 */
#include "reach/bit_parallel_reachability.h"

#include <memory>
#include <new>

#include "reach/sharded_state_set.h"

bit_parallel_reachability::bit_parallel_reachability(b_automaton* automaton, const std::vector<long>& equations,
                                                     long output_variable, unsigned threads,
                                                     std::size_t memory_budget)
    : program_(automaton, equations, output_variable), threads_(threads), memory_budget_(memory_budget) {}

reach_verdict bit_parallel_reachability::explore(std::uint64_t work_budget,
                                                 const std::function<void(std::size_t states_found)>& progress) {
  sharded_state_set states(program_.key_words(), threads_, memory_budget_);
  sharded_state_set::limits limits;
  limits.work_budget = work_budget;
  if (progress) limits.between_batches = [&] { progress(states.states_found()); };
  limits.work_of_batch = [this](std::size_t n) { return program_.work_of_batch(n); };
  // An expander owns one workspace, whose arrays expand overwrites; copies of the same callable
  // share it through the pointer.
  const auto make_expander = [this]() -> sharded_state_set::expander {
    auto space = std::make_shared<lane_program::workspace>(program_);
    return [this, space](const std::uint64_t* batch, std::size_t n, const sharded_state_set::next_state_sink& sink) {
      return program_.expand(*space, batch, n, sink);
    };
  };
  const sharded_state_set::outcome outcome = states.explore(program_.initial_state(), make_expander, limits);
  work_done_ += states.work_done();
  switch (outcome) {
    case sharded_state_set::outcome::bad_step:
      return reach_verdict::bad_step;
    case sharded_state_set::outcome::gave_up:
      return reach_verdict::gave_up;
    case sharded_state_set::outcome::complete:
      break;
  }
  // The set holds the initial state from the start, so 6 states with no step back to it count as
  // 5.
  states_covered_ = static_cast<long>(states.size()) - (states.initial_reentered() ? 0 : 1);
  return reach_verdict::all_good;
}
