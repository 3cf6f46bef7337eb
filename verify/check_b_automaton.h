#ifndef NORVEX_VERIFY_CHECK_B_AUTOMATON_H
#define NORVEX_VERIFY_CHECK_B_AUTOMATON_H

#include <string>

#include "automaton/b_automaton.h"

class FSM_context;

// Most successors of one state the check accepts; one more ends the process
// with status 1.
constexpr int kMaxNextStates = 1023;

// Explores breadth first the states automaton reaches from its initial
// state and checks that output output_index is true in every step. Writes
// to result_file a header, one "PATH: " block per bad step (its path from
// the initial state), and the statistics. A bad step's next state is not
// explored. Returns 1 when no bad step was found, 0 otherwise. A result
// file that cannot be written is reported on the standard error stream and
// the check goes on without it. When first_bad_path is given, it receives
// the path of the first bad step found, a shortest one.
int check_always_true_property(std::string result_file, b_automaton* automaton,
                               int output_index, FSM_context* first_bad_path = nullptr);

#endif
