#ifndef NORVEX_TESTS_VERIFY_REFERENCE_EXPLORATION_H
#define NORVEX_TESTS_VERIFY_REFERENCE_EXPLORATION_H

#include <string>

#include "automaton/b_automaton.h"
#include "verify/check_b_automaton.h"

// The plain exploration check_always_true_property replaced, kept as the
// reference it is compared with: same arguments, same result file, same
// standard error stream and same result. Each bad step's path is printed
// again in full, and the reached set is one growing BDD.
int check_always_true_property_reference(std::string result_file, b_automaton* automaton,
                                         int output_index);

#endif
