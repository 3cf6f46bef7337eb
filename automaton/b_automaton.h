#ifndef NORVEX_AUTOMATON_B_AUTOMATON_H
#define NORVEX_AUTOMATON_B_AUTOMATON_H

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton_connector.h"
#include "bdd/quenda_manager.h"

class Bddexpressionwood;
class successor_walk;

// Symbolic boolean automaton over one forest. With s registers, i inputs,
// o outputs and l locals the manager's variables are, by index: states
// 0..s-1, next states s..2s-1 (next state s+k belongs to state k), inputs
// 2s.., outputs 2s+i.., locals 2s+i+o... The automaton owns its forest and
// its initial values, which live as long as it does.
class b_automaton {
public:
  // Takes over the record's names and forest, copies the first s initial
  // values (1 true, anything else false), the assertion and the invariant,
  // then keeps the register and output equations.
  b_automaton(const b_autom_dec* record, const int* initial_values, const bdd& assertion,
              const bdd& invariant);

  // Synchronous composition of n automata named names[0..n-1], joined by
  // nb_connectors connectors. Builds a new manager and forest; the
  // components are only read. Connectors that name a missing automaton,
  // input or output, and names used twice, end the process with status 1.
  // A made name that meets a component's own name ("a" "_" "q" and an input
  // "a_q") gives two variables that print alike; lookups by that name find
  // the output, else the first of them in variable order.
  b_automaton(int n, const b_automaton* const* automata, const std::string* names,
              int nb_connectors, const b_automaton_connector* connectors);

  quenda_manager* manager_associe() const;
  Bddexpressionwood* wood_associee() const;

  int nb_state_vars() const { return nb_state_vars_; }
  int nb_inputs() const { return nb_inputs_; }
  int nb_outputs() const { return nb_outputs_; }
  int nb_locals() const { return nb_locals_; }
  // Date levels of the forest as set by sort(); 0 before.
  int nb_levels() const { return nb_levels_; }

  // Copy of the k-th name of the class; "?" and a message when k is out of range.
  std::string nom_state_var(int k) const;
  std::string nom_next_state_var(int k) const;
  std::string nom_input(int k) const;
  std::string nom_output(int k) const;
  std::string nom_local(int k) const;
  // Output names in output order.
  std::list<std::string> outputs_list() const;

  // Gives user type 1 to every next-state and output equation present.
  void keep_outputs_registers_equations();

  // Product of the state literals of the initial values (constant 1 when s = 0).
  bdd bdd_etat_init() const;
  // Initial value of state k; 2 with a warning when k is out of range.
  int valeur_initiale_state_var(int k) const;

  const bdd& assertion() const { return assertion_; }
  const bdd& invariant() const { return invariant_; }

  // f (a function of this automaton's manager) rebuilt in target, variable v
  // becoming target's variable map[v]. The empty handle stays empty. Correct
  // whatever the target's variable order; each node is carried once per call.
  bdd bdd_isomorphe(quenda_manager* target, const bdd& f, const int* map) const;

  // Resets and recomputes the dates of the forest, sets nb_levels and
  // returns the indexes of the equations caught in a loop.
  std::list<long> sort();

  // Successors of state (a product of state literals). Case j gets its input
  // condition, its next state (product of state literals) and its outputs
  // (product of output literals) at index j of the three arrays; returns the
  // number of cases. The conditions are disjoint and cover every input.
  // When there are more than capacity cases the evaluation stops and returns
  // capacity + 1; at most capacity entries are written. The forest is left
  // as it was.
  int evaluation_etats_suivants(const bdd& state, bdd* conditions, bdd* next_states,
                                bdd* outputs, int capacity = 1024);
  // The same with a walk from new_successor_walk() kept by the caller over
  // many calls: what depends only on the forest is prepared once. The
  // automaton must not change while the walk is in use.
  int evaluation_etats_suivants(successor_walk& walk, const bdd& state, bdd* conditions,
                                bdd* next_states, bdd* outputs, int capacity);
  std::unique_ptr<successor_walk> new_successor_walk();
  // The same computation on full working copies of the forest; the above
  // falls back on it when its shortcut does not apply.
  int evaluation_etats_suivants_by_copies(const bdd& state, bdd* conditions, bdd* next_states,
                                          bdd* outputs, int capacity = 1024);

private:
  std::vector<std::string> state_vars_;
  std::vector<std::string> next_state_vars_;
  std::vector<std::string> inputs_;
  std::vector<std::string> outputs_;
  std::vector<std::string> locals_;
  int nb_state_vars_ = 0;
  int nb_inputs_ = 0;
  int nb_outputs_ = 0;
  int nb_locals_ = 0;
  int nb_levels_ = 0;
  Bddexpressionwood* wood_ = nullptr;
  std::vector<int> initial_values_;
  bdd assertion_;
  bdd invariant_;
};

#endif
