#ifndef NORVEX_AIG_AIG_FROM_AUTOMATON_H
#define NORVEX_AIG_AIG_FROM_AUTOMATON_H

#include <string>
#include <unordered_map>
#include <vector>

#include "aig/aig_network.h"
#include "automaton/b_automaton.h"

// The and-inverter graph of a composed automaton (two circuits and the
// equivalence observer), whose one output "bad" is the negation of the
// automaton's last output "equiv". Network input j < nb_inputs() is automaton
// input j; the inputs after them are the free signals: the next state of a
// register without an equation (the register starts at its initial value,
// then takes any value) and outputs or locals without an equation (any
// value at every step). Only the cone of "equiv" and of the registers is
// built. A combinational loop among the equations, anywhere, leaves the
// network unusable.
class aig_from_automaton {
 public:
  // The automaton is only read; its manager must hold no dead nodes that
  // the equations could meet (nothing is released during a run).
  explicit aig_from_automaton(b_automaton* automaton);

  // False when the equations read each other in a loop or there is no
  // output; why() then says what stopped the translation.
  bool usable() const { return why_.empty(); }
  const std::string& why() const { return why_; }

  const aig_network& network() const { return network_; }
  aig_literal bad() const { return bad_; }
  // Number of automaton inputs, the first network inputs.
  std::size_t nb_automaton_inputs() const { return nb_automaton_inputs_; }
  // Automaton variable index of each free signal, in network input order
  // after the automaton inputs.
  const std::vector<long>& free_variables() const { return free_variables_; }

 private:
  // Literal of automaton variable v, translating its equation and those it
  // reads first. Sets why_ on a loop.
  aig_literal resolve(long v);
  aig_literal translate(const bdd& f);
  // Sets why_ when the equations reached from variable root read each other in a loop.
  void find_loop(long root);

  b_automaton* automaton_;
  aig_network network_;
  aig_literal bad_ = kAigFalse;
  std::size_t nb_automaton_inputs_ = 0;
  std::vector<long> free_variables_;
  // Per variable: 0 not reached, 1 being translated, 2 done.
  std::vector<char> state_;
  std::vector<char> loop_state_;
  std::vector<aig_literal> literal_of_variable_;
  std::unordered_map<const bdd_node*, aig_literal> literal_of_node_;
  std::string why_;
};

#endif
