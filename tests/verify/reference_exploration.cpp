/*
 * Explores the automaton breadth first from its initial state, checking each transition's outputs
 * against the property. The queue holds whole paths rather than bare states, so a bad transition
 * can be printed with all the steps that led to it. Successors not yet inside the reached set go
 * to the back of the queue, and the loop ends when the queue is empty or a state has too many
 * successors.
 */
#include "reference_exploration.h"

#include <ctime>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "bdd/quenda_manager.h"
#include "expr/Bddexpressionwood.h"
#include "verify/FSM_context.h"
#include "bdd/bdd_implication.h"
#include "verify/verify_messages.h"

namespace {

const char kDashes[] = "-----------------------------------------------";
// The successor tables hold one entry more than the check accepts, so that
// a state with too many successors is seen as such.
const int kTableSize = kMaxNextStates + 1;

}  // namespace

int check_always_true_property_reference(std::string result_file, b_automaton* automaton,
                                         int output_index) {
  quenda_manager* m = automaton->manager_associe();
  // Successors are computed in date order.
  automaton->wood_associee()->compute_dates();

  // The initial state is not put in this set, so a transition back to it is queued and counted
  // once. A lone state looping on itself is expanded twice and reported as 1 state covered.
  bdd reached = m->Bdd_zero();
  std::vector<bdd> conditions(kTableSize);
  std::vector<bdd> next_states(kTableSize);
  std::vector<bdd> outputs(kTableSize);

  std::ofstream result(result_file, std::ios::out | std::ios::trunc);
  if (!result) std::cerr << verify_messages::kCannotWriteResult << result_file << std::endl;
  const std::string output_name = automaton->nom_output(output_index);
  result << "CHECK PROPERTY: " << output_name << " IS ALWAYS TRUE" << "\n\n";
  result.flush();

  const std::clock_t start = std::clock();

  const bdd property = m->Bdd_var_by_name(output_name);
  FSM_context initial;
  initial.define_manager(m);
  initial.add_state(automaton->bdd_etat_init());

  bdd_implication implies(m);
  std::deque<FSM_context> queue;
  queue.push_back(std::move(initial));
  int verdict = 1;
  int bad_cases = 0;
  int states_covered = 0;

  while (!queue.empty()) {
    const FSM_context context = std::move(queue.front());
    queue.pop_front();
    const bdd state = context.last_state();

    const int n = automaton->evaluation_etats_suivants(state, conditions.data(),
                                                       next_states.data(), outputs.data(),
                                                       kTableSize);
    if (n > kMaxNextStates) {
      result.flush();
      verify_messages::fatal(verify_messages::kTooManyNextStates, 1);
    }

    for (int j = 0; j < n; ++j) {
      // A bad transition is reported but not followed: its next state is neither queued nor added
      // to reached, and stays open to a good transition. The search goes on, so later bad cases
      // are numbered and printed too.
      if (!implies.holds(property, outputs[j])) {
        FSM_context path = context;
        path.add_trans(conditions[j], outputs[j], next_states[j]);
        ++bad_cases;
        // The path is written in one piece: print flushes every line.
        std::ostringstream block;
        block << "PATH: " << bad_cases << "\n";
        path.print(block, 0);
        block << "\n" << kDashes << "\n";
        result << block.str();
        result.flush();
        verdict = 0;
      } else if (!implies.holds(next_states[j], reached)) {
        // Adding to reached while queueing, not when the entry is taken out, keeps two transitions
        // to the same next state from queueing it twice. A successor only partly inside reached is
        // queued whole and counts as one.
        FSM_context path = context;
        path.add_trans(conditions[j], outputs[j], next_states[j]);
        queue.push_back(std::move(path));
        reached = m->Bdd_or(reached, next_states[j]);
        ++states_covered;
      }
    }
  }

  // This is processor time, and the division drops the fraction: 1.9 seconds prints as 1.
  const std::clock_t end = std::clock();
  const long seconds = static_cast<long>((end - start) / CLOCKS_PER_SEC);
  result << "EXPLORATION TERMINATED IN " << seconds << " SECONDS," << " COVERING "
         << states_covered << " REAL STATES:" << "\n"
         << "   ==> FINDING " << bad_cases << " BAD CASES... " << "\n";
  result.close();
  return verdict;
}
