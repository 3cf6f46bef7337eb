#ifndef NORVEX_VERIFY_CHECK_B_AUTOMATON_H
#define NORVEX_VERIFY_CHECK_B_AUTOMATON_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "automaton/b_automaton.h"
#include "verify/proof_pipeline.h"
#include "verify/sat_stages.h"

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
// the path of the first bad step found, a shortest one. With options.prove,
// may also return kUndecided; the result file's closing lines then say how
// the verdict was reached, or what is known.
// Nodes in the manager's table beyond which check_always_true_property
// frees the nodes no handle holds, between two expansions.
constexpr std::size_t kReclaimThreshold = std::size_t(1) << 18;

// The work budget of the search of a run with --prove: successor cases of
// one state, cases in all, states expanded times registers (an expansion
// costs in proportion to the registers), nodes made and held. Far more than any pair that a
// default run decides in a few seconds.
constexpr std::uint64_t kSearchStateCaseBudget = std::uint64_t(1) << 12;
constexpr std::uint64_t kSearchCaseBudget = std::uint64_t(1) << 21;
constexpr std::uint64_t kSearchRegisterStateBudget = std::uint64_t(1) << 22;
constexpr std::uint64_t kSearchNodeBudget = std::uint64_t(1) << 22;

// How a check runs, beyond what it writes: whatever they are, it writes
// the same and returns the same.
struct check_options {
  // The budgets of the proof tried before the search.
  proof_budgets budgets;
  // When not null, receives what each stage said, the search last when it ran.
  std::vector<stage_report>* reports = nullptr;
  // Nodes beyond which unheld ones are freed (0: after every expansion).
  std::size_t reclaim_threshold = kReclaimThreshold;
  // A run with --prove: a state may have any number of successor cases;
  // the search stops at its budget (cases of one state, cases in all,
  // states expanded), and when it has met no bad step by then, the SAT
  // stages decide.
  bool prove = false;
  std::uint64_t search_state_case_budget = kSearchStateCaseBudget;
  std::uint64_t search_case_budget = kSearchCaseBudget;
  std::uint64_t search_register_state_budget = kSearchRegisterStateBudget;
  // Nodes the search may make, and hold beyond those the manager held
  // when it began.
  std::uint64_t search_node_budget = kSearchNodeBudget;
  sat_budgets sat;
  // When not null, receives after an undecided check what is known.
  std::string* known = nullptr;
};

// What check_always_true_property returns for a pair of a run with --prove
// that no stage decided.
constexpr int kUndecided = 3;

int check_always_true_property(std::string result_file, b_automaton* automaton,
                               int output_index, FSM_context* first_bad_path = nullptr,
                               const check_options& options = check_options());

// check_always_true_property with another threshold (0: after every
// expansion). The result is the same whatever the threshold.
int check_always_true_property_reclaiming(std::string result_file, b_automaton* automaton,
                                          int output_index, std::size_t reclaim_threshold,
                                          FSM_context* first_bad_path = nullptr);

#endif
