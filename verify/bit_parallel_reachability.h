#ifndef NORVEX_VERIFY_BIT_PARALLEL_REACHABILITY_H
#define NORVEX_VERIFY_BIT_PARALLEL_REACHABILITY_H

#include <cstdint>
#include <vector>

#include "automaton/b_automaton.h"

// Enumeration of the reachable states of an automaton whose equations are
// evaluated bit-parallel, on every core: every state is a bit vector in a
// hash set split among the threads, and a batch of states is expanded at
// once, what depends on the state only one bit a state, the rest on every
// combination of at most 9 inputs, up to 1024 lanes of (state, inputs) per
// run. Decides whether one output is true in every step from every
// reachable state, and counts the states reached by a step. Gives up past
// its budget of work or memory.
class bit_parallel_reachability {
 public:
  // equations: the variable indexes of the equations to evaluate, each
  // after the ones it reads; they read state variables, inputs and each
  // other only. Every register's next-state equation and the output's
  // equation must be among them.
  // threads: how many expand states at once; 0 for one per core.
  bit_parallel_reachability(b_automaton* automaton, const std::vector<long>& equations,
                            long output_variable, unsigned threads = 0);

  enum class verdict { all_good, bad_step, gave_up };
  // Gives up when the work (in word operations, roughly) would pass
  // work_budget or the set of states would pass its memory budget.
  verdict explore(std::uint64_t work_budget);
  // States entered by a step (the initial state only when a step returns to it).
  long states_covered() const { return states_covered_; }

 public:
  struct instruction {
    std::uint32_t target, selector, then_slot, else_slot;
    // All ones where the value read is complemented.
    std::uint64_t selector_flip, then_flip, else_flip;
  };
 private:
  void compile(const std::vector<long>& equations);
  // Moves the instructions that read no input, directly or not, to
  // state_program_, and lists the slots they give to the rest.
  void split_off_state_program();
  // Runs program on width words per slot.
  template <std::size_t width>
  static void run_program(const std::vector<instruction>& program, std::uint64_t* values);

  b_automaton* automaton_;
  long nb_states_;
  long nb_inputs_;
  // Values that depend on the state only are computed once per state, one
  // bit a state; the rest once per lane.
  std::vector<instruction> state_program_;
  std::vector<instruction> program_;
  // Slots of state_program_ (or state variables) the lanes read.
  std::vector<std::uint32_t> spread_slots_;
  std::vector<std::uint32_t> slot_of_variable_;  // by variable index
  std::vector<std::uint64_t> flip_of_variable_;  // complemented result of an equation
  std::uint32_t nb_slots_ = 0;
  long output_variable_;
  unsigned threads_;
  long states_covered_ = 0;
};

#endif
