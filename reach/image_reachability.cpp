/*
 * Computes the reachable states breadth first, with sets of states held as BDDs in a scratch
 * manager. The equations are composed down to functions of the present state and the inputs; those
 * of the next state become clusters of a transition relation, and the output's gives the bad
 * states. A loop then tests the newest states against the bad ones, steps them through the
 * clusters and keeps what is new, until nothing is. Running out of nodes or memory on the way ends
 * as gave_up.
 */
#include "reach/image_reachability.h"

#include <memory>
#include <new>
#include <string>

#include "bdd/bdd_image_operations.h"
#include "bdd/quenda_manager.h"
#include "expr/Bddexpressionwood.h"
#include "util/stop_request.h"

image_reachability::image_reachability(b_automaton* automaton, const std::vector<long>& met,
                                       const std::vector<long>& equations, long output_variable)
    : automaton_(automaton), met_(met), equations_(equations), output_variable_(output_variable) {}

reach_verdict image_reachability::explore(const budgets& budgets, const progress_function& progress) {
  images_ = 0;
  nodes_used_ = 0;
  // The scratch manager throws when it reaches its node limit; its handles
  // are gone before it, and it is released consistent.
  try {
    return explore_within(budgets, progress);
  } catch (const std::bad_alloc&) {
    return reach_verdict::gave_up;
  }
}

reach_verdict image_reachability::explore_within(const budgets& budgets, const progress_function& progress) {
  const long s = automaton_->nb_state_vars();
  quenda_manager* m = automaton_->manager_associe();
  Bddexpression** table = automaton_->wood_associee()->Exp_table();
  const long n = m->var_count();
  auto scratch = std::make_unique<quenda_manager>();
  scratch->set_node_limit(budgets.nodes);
  scratch->set_stops_on_request(true);
  bdd_image_operations ops(scratch.get());
  std::vector<long> present_index(static_cast<std::size_t>(s), -1);  // x_k in the scratch manager
  std::vector<long> next_index(static_cast<std::size_t>(s), -1);     // y_k
  // Indexed by the automaton's variables, this holds their functions over the scratch manager's x
  // and input variables: first for met_, then for the equations, whose composition reads the
  // entries filled before.
  std::vector<bdd> substitutes(static_cast<std::size_t>(n));
  std::vector<long> input_indexes;
  for (long x : met_) {
    if (x < s) {
      substitutes[static_cast<std::size_t>(x)] = scratch->New_var_last("x" + std::to_string(x));
      present_index[static_cast<std::size_t>(x)] = scratch->var_count() - 1;
      scratch->New_var_last("y" + std::to_string(x));
      next_index[static_cast<std::size_t>(x)] = scratch->var_count() - 1;
    } else {
      substitutes[static_cast<std::size_t>(x)] = scratch->New_var_last("i" + std::to_string(x));
      input_indexes.push_back(scratch->var_count() - 1);
    }
  }
  // Every equation after the ones it reads.
  for (long x : equations_)
    substitutes[static_cast<std::size_t>(x)] = ops.compose_from(m, table[x]->getBddExp(), substitutes);

  const bdd good = substitutes[static_cast<std::size_t>(output_variable_)];
  const bdd bad = scratch->Bdd_not(good);

  // Transition relation as clusters of y_k <-> next-state function k, each
  // followed by the quantification of the variables no later cluster reads.
  std::vector<long> register_order;
  for (long x : met_)
    if (x < s) register_order.push_back(x);
  std::vector<bdd> clusters;
  {
    bdd cluster = scratch->Bdd_one();
    for (long k : register_order) {
      bdd part = scratch->Bdd_xnor(scratch->Bdd_var_by_index(next_index[static_cast<std::size_t>(k)]),
                                   substitutes[static_cast<std::size_t>(s + k)]);
      bdd joined = scratch->Bdd_and(cluster, part);
      // A part that would push the cluster past the limit starts the next one: with a limit of
      // 5000, a cluster of 3000 nodes whose conjunction has 5200 is closed. The test for the
      // constant one keeps an oversized first part from leaving an empty cluster ahead of it.
      if (!scratch->Bdd_is_tautology(cluster, 1) && ops.count_nodes(joined) > budgets.cluster_nodes) {
        clusters.push_back(cluster);
        cluster = part;
      } else {
        cluster = joined;
      }
    }
    clusters.push_back(cluster);
  }
  std::vector<char> quantified(static_cast<std::size_t>(scratch->var_count()), 0);
  // met_ has to contain all s state variables, since a missing one would leave -1 as an index
  // here.
  for (long k = 0; k < s; ++k) quantified[static_cast<std::size_t>(present_index[static_cast<std::size_t>(k)])] = 1;
  for (long i : input_indexes) quantified[static_cast<std::size_t>(i)] = 1;
  std::vector<long> last_cluster(static_cast<std::size_t>(scratch->var_count()), -1);
  for (std::size_t c = 0; c < clusters.size(); ++c)
    for (long v : scratch->set_of_index_depend_on(clusters[c])) last_cluster[static_cast<std::size_t>(v)] = static_cast<long>(c);
  std::vector<std::vector<long>> quantify_after(clusters.size());
  std::vector<long> quantify_first;
  for (long v = 0; v < scratch->var_count(); ++v) {
    if (!quantified[static_cast<std::size_t>(v)]) continue;
    // A variable can be quantified once no later conjunct reads it, which tends to keep the
    // intermediate products small; one that no cluster reads goes before the first product.
    if (last_cluster[static_cast<std::size_t>(v)] < 0)
      quantify_first.push_back(v);
    else
      quantify_after[static_cast<std::size_t>(last_cluster[static_cast<std::size_t>(v)])].push_back(v);
  }
  const bdd first_cube = ops.cube_of_indexes(quantify_first);
  std::vector<bdd> cluster_cubes;
  for (const auto& vars : quantify_after) cluster_cubes.push_back(ops.cube_of_indexes(vars));
  std::vector<long> back_to_present(static_cast<std::size_t>(scratch->var_count()), -1);
  for (long k = 0; k < s; ++k)
    back_to_present[static_cast<std::size_t>(next_index[static_cast<std::size_t>(k)])] =
        present_index[static_cast<std::size_t>(k)];

  // The quantifications remove the x and input variables, so what is left is over y, and renaming
  // it to x gives a set that can be stepped again. An empty product stays empty, hence the early
  // end.
  auto image = [&](const bdd& states) {
    bdd acc = ops.exist(states, first_cube);
    for (std::size_t c = 0; c < clusters.size() && !scratch->Bdd_is_tautology(acc, 0); ++c)
      acc = ops.and_exist(acc, clusters[c], cluster_cubes[c]);
    return ops.rename(acc, back_to_present);
  };

  // The explicit check expands the initial state and every state a step
  // reaches; it counts the latter.
  bdd initial = scratch->Bdd_one();
  for (long k = 0; k < s; ++k) {
    const bdd x = scratch->Bdd_var_by_index(present_index[static_cast<std::size_t>(k)]);
    initial = scratch->Bdd_and(initial, automaton_->valeur_initiale_state_var(k) == 1 ? x : scratch->Bdd_not(x));
  }
  bdd expanded = initial;
  bdd stepped_into = scratch->Bdd_zero();
  bdd frontier = initial;
  // For one variable that starts at 0 and flips at each step, the first image is {1} and the
  // second {0}; stepped_into ends with both states and images_ at 2. Had no step returned to 0,
  // the initial state would be in expanded but not in the count. expanded gains states in each
  // round that continues, so the loop ends.
  while (!scratch->Bdd_is_tautology(frontier, 0)) {
    if (!scratch->Bdd_is_tautology(scratch->Bdd_and(frontier, bad), 0)) return reach_verdict::bad_step;
    if (stop_request::made()) return reach_verdict::gave_up;
    const bdd next = image(frontier);
    ++images_;
    if (progress) progress(images_, scratch->node_count());
    stepped_into = scratch->Bdd_or(stepped_into, next);
    frontier = scratch->Bdd_and(next, scratch->Bdd_not(expanded));
    expanded = scratch->Bdd_or(expanded, frontier);
  }

  nodes_used_ = scratch->allocated_node_count();
  std::vector<long> present(present_index.begin(), present_index.end());
  // The count is over the x variables; when it fails the verdict is gave_up, although no bad step
  // was found.
  if (!ops.count_minterms(stepped_into, present, states_covered_)) return reach_verdict::gave_up;
  return reach_verdict::all_good;
}
