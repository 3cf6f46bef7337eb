#ifndef NORVEX_AIG_ENGINE_RESULT_H
#define NORVEX_AIG_ENGINE_RESULT_H

#include <string>
#include <vector>

// What a SAT-based engine answers about a composed automaton.
struct engine_result {
  enum class outcome { equivalent, not_equivalent, gave_up };
  outcome verdict = outcome::gave_up;

  // not_equivalent: per step, by automaton input index, the values (0 or 1)
  // that lead to a disagreement in the last step, a shortest such trace.
  std::vector<std::vector<int>> input_trace;
  // The same with 2 for inputs whose value does not matter: every choice
  // for them still disagrees in the last step.
  std::vector<std::vector<int>> lifted_trace;
  // Per step, the values taken by the free signals, in the order of
  // free_variables (automaton variable indexes). The value of a register
  // without an equation at step t is its next-state value at step t - 1.
  std::vector<std::vector<int>> free_values;
  std::vector<long> free_variables;

  std::string gave_up_reason;
  // gave_up because runs from the initial state met a disagreement: one
  // is reachable, only its least step is unknown.
  bool disagreement_seen = false;

  // Figures for the statistics line.
  long steps_checked = 0;  // bmc: steps shown to agree; induction: frames unrolled; pdr: frames opened
  long conflicts = 0;      // SAT conflicts spent
  long sat_calls = 0;
  int k = 0;               // induction depth of the proof; pdr: frames opened
  long candidates = 0;     // proposed equalities (induction); clauses learned (pdr)
  long proved = 0;         // equalities (induction) or clauses (pdr) in the proved invariant
};

#endif
