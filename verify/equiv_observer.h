#ifndef NORVEX_VERIFY_EQUIV_OBSERVER_H
#define NORVEX_VERIFY_EQUIV_OBSERVER_H

#include <list>
#include <string>
#include <vector>

#include "automaton/b_automaton.h"
#include "automaton/b_automaton_connector.h"

// Name of the observer's single output, true exactly when every pair of
// outputs of the two circuits agrees.
extern const char* const kEquivOutput;

// Builds the observer of two output lists: for every name of outputs1 also
// in outputs2 (first occurrence, byte-wise), in outputs1 order, the inputs
// "equiv_observer_autom1_" + o and "equiv_observer_autom2_" + o, and the
// output "equiv", conjunction of their equalities. *connectors receives a
// new table of size(outputs1) + size(outputs2) connectors (owned by the
// caller) whose first *count entries tie the circuits' outputs (automata 0
// and 1) to the observer's inputs (automaton 2). Returns the new observer,
// owned by the caller.
b_automaton* equiv_observer(const std::list<std::string>& outputs1,
                            const std::list<std::string>& outputs2, int* count,
                            b_automaton_connector** connectors);

// The inputs of circuit that other lacks, in input order. The composition
// pairs inputs by name; such an input is a free input of the pair.
std::vector<std::string> inputs_only_in(const b_automaton& circuit, const b_automaton& other);

// Composition of first ("autom1"), second ("autom2") and their observer
// ("observer"): both circuits read the same inputs, every common output
// feeds the observer, and the outputs of the result are the unpaired ones
// followed by "equiv". Returns a new automaton owned by the caller, or null
// when either argument is null. The observer lives until the process ends.
b_automaton* observateur_equivalence(b_automaton* first, b_automaton* second);

#endif
