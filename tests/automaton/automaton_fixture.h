#ifndef NORVEX_TESTS_AUTOMATON_AUTOMATON_FIXTURE_H
#define NORVEX_TESTS_AUTOMATON_AUTOMATON_FIXTURE_H

#include <list>
#include <string>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "expr/Bddexpressionwood.h"

// Small builder: a declaration record in list form whose equations are
// written by name, then turned into an automaton.
struct automaton_builder {
  b_autom_dec dec;

  automaton_builder(std::list<std::string> states, std::list<std::string> next_states,
                    std::list<std::string> inputs, std::list<std::string> outputs,
                    std::list<std::string> locals)
      : dec(states, next_states, inputs, outputs, locals) {}

  quenda_manager* m() { return dec.manager_associe(); }
  bdd v(const std::string& name) { return m()->Bdd_var_by_name(name); }
  bdd n(const std::string& name) { return m()->Bdd_not(v(name)); }
  // Enters name = f in the record's forest.
  void eq(const std::string& name, const bdd& f) { new Bddexpression(name, dec.wood, v(name), f, 0, 0); }

  b_automaton* build(const std::list<int>& initial_values) {
    std::vector<int> values(initial_values.begin(), initial_values.end());
    values.push_back(0);  // never empty, even without registers
    return new b_automaton(&dec, values.data(), m()->Bdd_one(), m()->Bdd_zero());
  }
};

#endif
