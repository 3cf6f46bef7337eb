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
  // Fixes how the states of a group and their input combinations share
  // the lanes, and where the next states are read.
  void lay_out_lanes();
  // Runs program on width words per slot.
  template <std::size_t width>
  static void run_program(const std::vector<instruction>& program, std::uint64_t* values);
  void run_lane_program(std::uint64_t* values) const;
  // Gives the lanes of the group of states from first_of_group on (bits of
  // state_values, one a state) the state program's values they read.
  void spread_group(const std::uint64_t* state_values, std::size_t first_of_group, std::uint64_t* values) const;
  // After the lane program ran on a group of group_states states: false
  // when the output is false in one of its lanes. Otherwise gives in keys
  // and hashes the next states of the lanes whose next state differs from
  // the previous lane's, distinct of them. rows: key_words_ * 64 words.
  bool group_next_states(const std::uint64_t* values, std::size_t group_states, std::uint64_t* rows,
                         std::uint64_t* keys, std::uint64_t* hashes, std::size_t& distinct) const;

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
  // Lanes: a state's input combinations (lanes_), states_per_group_ states
  // in width_ words per slot; state p of a group has lanes p * lanes_ ..
  // p * lanes_ + lanes_ - 1, so that lane l gives input j the bit j of l.
  std::size_t key_words_ = 1;  // words of a state
  std::size_t lanes_ = 1;
  std::size_t states_per_group_ = 1;
  std::size_t width_ = 1;
  // whole_word_spread_[b * width_ ..]: the words of a group whose states
  // have whole words (at least 64 lanes), all ones where bit b of the
  // state is set.
  std::vector<std::uint64_t> whole_word_spread_;
  // byte_spread_[b]: the lanes of the states of the bits of byte b, for at
  // most 8 lanes a state.
  std::vector<std::uint64_t> byte_spread_;
  std::vector<std::size_t> next_state_offset_;  // register k's next state: its slot's first word
  std::vector<std::uint64_t> next_state_flip_;
  long output_variable_;
  unsigned threads_;
  long states_covered_ = 0;
};

#endif
