#ifndef NORVEX_AUTOMATON_CIRCUIT_SIMULATOR_H
#define NORVEX_AUTOMATON_CIRCUIT_SIMULATOR_H

#include <vector>

#include "automaton/b_automaton.h"

// Runs one automaton on concrete values, one clock step at a time, from its
// initial state. Each signal takes the value of its equation under the
// present state and inputs; a signal without an equation is 0. Values are
// 0 or 1. The automaton is only read and must outlive the simulator.
class circuit_simulator {
 public:
  explicit circuit_simulator(b_automaton* automaton);

  // Back to the initial state.
  void reset();
  // Present state, by state index.
  const std::vector<int>& state() const { return state_; }
  // Outputs of the present state under inputs (by input index; missing
  // entries are 0), by output index. The state is left unchanged.
  std::vector<int> outputs(const std::vector<int>& inputs);
  // Moves to the next state under inputs and returns the outputs of the step
  // taken (those of the state left).
  std::vector<int> step(const std::vector<int>& inputs);

 private:
  // Value of the signal at variable index under the values fixed so far.
  int value_of(long index);
  // Value of f with each variable at value_of.
  int evaluate(const bdd& f);
  // Forgets every computed signal and fixes the state and the inputs.
  void settle(const std::vector<int>& inputs);

  b_automaton* automaton_;
  quenda_manager* manager_;
  std::vector<int> state_;
  // Per variable index: -1 not computed yet, -2 being computed, else 0 or 1.
  std::vector<int> values_;
};

#endif
