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

// Most successors of one state the check accepts; one more ends the check
// with kSuccessorLimitMet.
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
// the verdict was reached, or what is known. Between two expansions, and
// within the stages before and after the search, it polls stop_request and
// returns kStopRequested once one is made.
// Nodes in the manager's table beyond which check_always_true_property
// frees the nodes no handle holds, between two expansions.
constexpr std::size_t kReclaimThreshold = std::size_t(1) << 18;

// The work budget of the search of a run with --prove: counts, never
// time, far above what the pairs that a default run decides in a few
// seconds need.
struct search_budget {
  // Successor cases of one state.
  std::uint64_t cases_of_a_state = std::uint64_t(1) << 12;
  // Cases in all, each counted once per register of the pair: a case costs
  // in proportion to the registers.
  std::uint64_t register_cases = std::uint64_t(1) << 24;
  // Once a state has more cases than a default run accepts, what a default
  // run writes is no longer at stake: the search goes on for at most this
  // many more register cases before the engines take over.
  std::uint64_t register_cases_past_limit = std::uint64_t(1) << 20;
  // BDD nodes the search may make.
  std::uint64_t nodes_made = std::uint64_t(1) << 18;
  // Nodes the manager may hold during an expansion beyond those it held
  // when the search began.
  std::uint64_t nodes_held = std::uint64_t(1) << 21;
  // States the search by truth tables may expand in all: it makes BDDs only
  // for the text of bad steps, so the node budgets do not bound it.
  std::uint64_t states_by_truth_tables = std::uint64_t(1) << 14;
};

// How a check runs, beyond what it writes: whatever they are, it writes
// the same and returns the same.
struct check_options {
  // The budgets of the proof tried before the search.
  proof_budgets budgets;
  // When not null, receives what each stage said, the search last when it ran.
  std::vector<stage_report>* reports = nullptr;
  // Nodes beyond which unheld ones are freed (0: after every expansion).
  std::size_t reclaim_threshold = kReclaimThreshold;
  // A run with --prove: a state may have more successor cases than the
  // default limit; the search stops at its budget, and when it has met no
  // bad step by then, the SAT stages decide.
  bool prove = false;
  search_budget search;
  sat_budgets sat;
  // With prove and cores to spare, the SAT stages start beside the quick
  // enumeration once the states it found take this much work (word
  // operations) to expand: a quarter of its budget, past what the pairs it
  // decides take (at most about 2^29), so that those do not pay for
  // starting them. They start beside the search in any case.
  std::uint64_t enumeration_work_before_engines = std::uint64_t(1) << 30;
  // Without prove, the search finds the cases of each state from truth
  // tables where the gate of the proof accepts the pair; false: always
  // with BDDs. Both write the same.
  bool truth_table_search = true;
  // When not null, receives after an undecided check what is known.
  std::string* known = nullptr;
  // When not null, receives where the check stood when it returned
  // kStopRequested or kSuccessorLimitMet.
  stop_position* stopped_at = nullptr;
};

// What check_always_true_property returns for a pair of a run with --prove
// that no stage decided.
constexpr int kUndecided = 3;

// What check_always_true_property returns when a stop_request ended it:
// the result file holds the blocks written so far and no closing figures.
constexpr int kStopRequested = 4;

// What check_always_true_property returns, without --prove, when a state
// has more successors than kMaxNextStates: it has written the message on
// the standard error stream, and the result file holds the blocks written
// so far and no closing figures. The caller ends the process with status 1.
constexpr int kSuccessorLimitMet = 5;

int check_always_true_property(std::string result_file, b_automaton* automaton,
                               int output_index, FSM_context* first_bad_path = nullptr,
                               const check_options& options = check_options());

// check_always_true_property with another threshold (0: after every
// expansion). The result is the same whatever the threshold.
int check_always_true_property_reclaiming(std::string result_file, b_automaton* automaton,
                                          int output_index, std::size_t reclaim_threshold,
                                          FSM_context* first_bad_path = nullptr);

#endif
