/*
 * Runs an automaton on concrete 0/1 values, with the register values held between calls. For each
 * input vector, settle seeds the states and inputs, and value_of then computes other signals on
 * demand, calling evaluate on their equations, which calls value_of again for the variables it
 * meets. step needs outputs to run first, since it reads the next states from the values settled
 * there.
 */
#include "automaton/circuit_simulator.h"

#include "expr/Bddexpression.h"
#include "expr/Bddexpressionwood.h"

namespace {

// Both marks are negative, so value >= 0 is enough to recognise a known signal.
const int kUnknown = -1;
const int kInProgress = -2;

}  // namespace

circuit_simulator::circuit_simulator(b_automaton* automaton)
    : automaton_(automaton), manager_(automaton->manager_associe()) {
  reset();
}

void circuit_simulator::reset() {
  state_.assign(static_cast<std::size_t>(automaton_->nb_state_vars()), 0);
  for (int k = 0; k < automaton_->nb_state_vars(); ++k)
    state_[static_cast<std::size_t>(k)] = automaton_->valeur_initiale_state_var(k) == 1 ? 1 : 0;
}

void circuit_simulator::settle(const std::vector<int>& inputs) {
  Bddexpressionwood* wood = automaton_->wood_associee();
  values_.assign(static_cast<std::size_t>(wood->Nb_bdd_vars()), kUnknown);
  const int s = automaton_->nb_state_vars();
  for (int k = 0; k < s; ++k)
    values_[static_cast<std::size_t>(k)] = state_[static_cast<std::size_t>(k)];
  for (int j = 0; j < automaton_->nb_inputs(); ++j) {
    const std::size_t at = static_cast<std::size_t>(2 * s + j);
    const std::size_t given = static_cast<std::size_t>(j);
    // Missing inputs count as 0, surplus ones are ignored, and any nonzero value becomes 1.
    if (at < values_.size()) values_[at] = given < inputs.size() && inputs[given] != 0 ? 1 : 0;
  }
}

int circuit_simulator::value_of(long index) {
  if (index < 0 || static_cast<std::size_t>(index) >= values_.size()) return 0;
  int& value = values_[static_cast<std::size_t>(index)];
  if (value >= 0) return value;
  // A signal met again while it is being computed lies on a combinational
  // loop, which the reader refuses; 0 keeps the walk finite.
  if (value == kInProgress) return 0;
  value = kInProgress;
  Bddexpression* e = automaton_->wood_associee()->Exp_table()[index];
  const int computed = e == nullptr ? 0 : evaluate(e->getBddExp());
  values_[static_cast<std::size_t>(index)] = computed;
  return computed;
}

int circuit_simulator::evaluate(const bdd& f) {
  bdd g = f;
  // Follows a single path down to a constant. For (x and y) with x tested first, x = 1 and y = 0
  // lead through the then branch to y and its else branch to 0.
  while (!manager_->Bdd_is_tautology(g)) {
    const long index = manager_->Bdd_if_index(manager_->Bdd_if(g));
    g = value_of(index) != 0 ? manager_->Bdd_then(g) : manager_->Bdd_else(g);
  }
  return manager_->Bdd_is_one_tautologic(g);
}

std::vector<int> circuit_simulator::outputs(const std::vector<int>& inputs) {
  settle(inputs);
  const int s = automaton_->nb_state_vars();
  const int i = automaton_->nb_inputs();
  std::vector<int> result;
  for (int j = 0; j < automaton_->nb_outputs(); ++j) result.push_back(value_of(2 * s + i + j));
  return result;
}

std::vector<int> circuit_simulator::step(const std::vector<int>& inputs) {
  std::vector<int> result = outputs(inputs);
  const int s = automaton_->nb_state_vars();
  std::vector<int> next;
  for (int k = 0; k < s; ++k) next.push_back(value_of(s + k));
  // Replaced only once every next state has been read, so all registers change together.
  state_ = next;
  return result;
}
