#include "verify/symbolic_reachability.h"

#include <cstdint>

#include <climits>
#include <cstdlib>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bdd/bdd_image_operations.h"
#include "bdd/quenda_manager.h"
#include "expr/Bddexpressionwood.h"

namespace {

// Conditions over this many inputs have at most 2^9 = 512 cases, below the
// check's limit of successors per state.
constexpr int kMostInputs = 9;
// Nodes the scratch manager may hold (about 64 bytes each with its table).
constexpr std::size_t kNodeBudget = std::size_t(6) << 20;
// Size at which the parts of the transition relation stop being clustered.
constexpr std::size_t kClusterNodes = 5000;
// Word operations the first enumeration may spend (a fraction of a second).
constexpr std::uint64_t kQuickWork = std::uint64_t(1) << 32;

}  // namespace

symbolic_reachability::symbolic_reachability(b_automaton* automaton, int output_index, unsigned threads)
    : automaton_(automaton), output_index_(output_index), threads_(threads) {}

// The successor computation walks the equations in latest-date order and
// splits on an implicant of the first right side that is not constant, until
// every right side is constant. When every equation comes after the
// equations it reads, reads only state variables, inputs and variables with
// an equation, and is listed by that order, the first right side that is not
// constant reads inputs only: the state fixes the state variables and every
// earlier equation is constant. Each case is then a non-empty product of
// input literals disjoint from the others, with every equation constant in
// it: no message, one next state when every register has an equation, and
// the values the equations take on every input of the case.
bool symbolic_reachability::successors_split_on_inputs_only() const {
  Bddexpressionwood* wood = automaton_->wood_associee();
  quenda_manager* m = automaton_->manager_associe();
  const long s = automaton_->nb_state_vars();
  const long first_input = 2 * s;
  const long first_output = 2 * s + automaton_->nb_inputs();
  const long first_local = first_output + automaton_->nb_outputs();
  const long n = wood->Nb_bdd_vars();
  if (m->var_count() != n) return false;
  Bddexpression** table = wood->Exp_table();

  const std::list<long> order = wood->latest_sort();
  std::vector<long> position(static_cast<std::size_t>(n), -1);
  long rank = 0;
  for (long x : order) position[static_cast<std::size_t>(x)] = rank++;

  long equations = 0;
  for (long x : wood->Expression_ids()) {
    const Bddexpression* e = x >= 0 && x < n ? table[x] : nullptr;
    if (e == nullptr) continue;
    ++equations;
    if (e->getAbstraction() != 0 || e->getBddExp().node() == nullptr) return false;
    if (x < s || (x >= first_input && x < first_output)) return false;
    const bool is_output = x >= first_output && x < first_local;
    if (is_output && x != first_output + output_index_) return false;
    if ((x < first_input || is_output) && e->getUserType() != 1) return false;
    if (position[static_cast<std::size_t>(x)] < 0) return false;
    const std::set<long> support = m->set_of_index_depend_on(e->getBddExp());
    for (long d : support) {
      if (d < 0 || d >= n) return false;
      if (e->getDependances().count(d) == 0) return false;
      if (d < s || (d >= first_input && d < first_output)) continue;
      if (table[d] == nullptr) return false;
      if (position[static_cast<std::size_t>(d)] >= position[static_cast<std::size_t>(x)]) return false;
    }
  }
  if (equations != static_cast<long>(order.size())) return false;
  for (long k = 0; k < s; ++k)
    if (table[s + k] == nullptr) return false;
  return table[first_output + output_index_] != nullptr;
}

bool symbolic_reachability::proves_every_step_good() {
  const long s = automaton_->nb_state_vars();
  const long nb_inputs = automaton_->nb_inputs();
  if (nb_inputs > kMostInputs) return false;
  if (output_index_ < 0 || output_index_ >= automaton_->nb_outputs()) return false;
  quenda_manager* m = automaton_->manager_associe();
  const long first_output = 2 * s + nb_inputs;
  // The check looks its output up by name.
  if (m->Index_var_by_name(automaton_->nom_output(output_index_)) != first_output + output_index_) return false;
  if (!successors_split_on_inputs_only()) return false;

  Bddexpressionwood* wood = automaton_->wood_associee();
  Bddexpression** table = wood->Exp_table();
  const long n = m->var_count();

  // Scratch variable order: state variables and inputs as a depth-first walk
  // from the output's equation, then from the registers' equations, meets
  // them; each state variable directly followed by its next-state copy.
  std::vector<long> met;
  std::vector<char> seen(static_cast<std::size_t>(n), 0);
  std::vector<long> needed_equations;
  std::vector<long> registers_to_walk;
  auto walk = [&](long root) {
    std::vector<std::pair<long, bool>> stack{{root, false}};
    while (!stack.empty()) {
      auto [x, done] = stack.back();
      stack.pop_back();
      if (done) {
        needed_equations.push_back(x);
        continue;
      }
      if (seen[static_cast<std::size_t>(x)]) continue;
      seen[static_cast<std::size_t>(x)] = 1;
      if (x < s || (x >= 2 * s && x < first_output)) {
        met.push_back(x);
        if (x < s) registers_to_walk.push_back(x);
        continue;
      }
      stack.push_back({x, true});
      const std::set<long> support = m->set_of_index_depend_on(table[x]->getBddExp());
      for (auto d = support.rbegin(); d != support.rend(); ++d)
        if (!seen[static_cast<std::size_t>(*d)]) stack.push_back({*d, false});
    }
  };
  walk(first_output + output_index_);
  for (std::size_t r = 0; r < registers_to_walk.size(); ++r) walk(s + registers_to_walk[r]);
  for (long k = 0; k < s; ++k)
    if (!seen[static_cast<std::size_t>(k)]) {
      walk(k);
      walk(s + k);
      for (std::size_t r = 0; r < registers_to_walk.size(); ++r) walk(s + registers_to_walk[r]);
    }
  for (long x = 2 * s; x < first_output; ++x)
    if (!seen[static_cast<std::size_t>(x)]) walk(x);

  const long output_variable = first_output + output_index_;
  // Enumeration first: cheap while the reachable states are few.
  bit_parallel_reachability enumeration(automaton_, needed_equations, output_variable, threads_);
  switch (enumeration.explore(kQuickWork)) {
    case bit_parallel_reachability::verdict::all_good:
      return record_count(static_cast<std::uint64_t>(enumeration.states_covered()));
    case bit_parallel_reachability::verdict::bad_step:
      return false;
    case bit_parallel_reachability::verdict::gave_up:
      break;
  }
  switch (reach_by_images(met, needed_equations)) {
    case bit_parallel_reachability::verdict::all_good:
      return true;
    case bit_parallel_reachability::verdict::bad_step:
      return false;
    case bit_parallel_reachability::verdict::gave_up:
      break;
  }
  if (enumeration.explore(UINT64_MAX) != bit_parallel_reachability::verdict::all_good) return false;
  return record_count(static_cast<std::uint64_t>(enumeration.states_covered()));
}

bool symbolic_reachability::record_count(std::uint64_t count) {
  if (count > static_cast<std::uint64_t>(INT_MAX)) return false;
  states_covered_ = static_cast<long>(count);
  return true;
}

bit_parallel_reachability::verdict symbolic_reachability::reach_by_images(const std::vector<long>& met,
                                                                         const std::vector<long>& needed_equations) {
  using verdict = bit_parallel_reachability::verdict;
  const long s = automaton_->nb_state_vars();
  const long first_output = 2 * s + automaton_->nb_inputs();
  quenda_manager* m = automaton_->manager_associe();
  Bddexpression** table = automaton_->wood_associee()->Exp_table();
  const long n = m->var_count();
  auto scratch = std::make_unique<quenda_manager>();
  bdd_image_operations ops(scratch.get());
  std::vector<long> present_index(static_cast<std::size_t>(s), -1);  // x_k in the scratch manager
  std::vector<long> next_index(static_cast<std::size_t>(s), -1);     // y_k
  std::vector<bdd> substitutes(static_cast<std::size_t>(n));
  std::vector<long> input_indexes;
  for (long x : met) {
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
  for (long x : needed_equations)
    substitutes[static_cast<std::size_t>(x)] = ops.compose_from(m, table[x]->getBddExp(), substitutes);
  auto over_budget = [&] { return scratch->allocated_node_count() > kNodeBudget; };
  if (over_budget()) return verdict::gave_up;

  const bdd good = substitutes[static_cast<std::size_t>(first_output + output_index_)];
  const bdd bad = scratch->Bdd_not(good);

  // Transition relation as clusters of y_k <-> next-state function k, each
  // followed by the quantification of the variables no later cluster reads.
  std::vector<long> register_order;
  for (long x : met)
    if (x < s) register_order.push_back(x);
  std::vector<bdd> clusters;
  {
    bdd cluster = scratch->Bdd_one();
    for (long k : register_order) {
      bdd part = scratch->Bdd_xnor(scratch->Bdd_var_by_index(next_index[static_cast<std::size_t>(k)]),
                                   substitutes[static_cast<std::size_t>(s + k)]);
      bdd joined = scratch->Bdd_and(cluster, part);
      if (!scratch->Bdd_is_tautology(cluster, 1) && ops.count_nodes(joined) > kClusterNodes) {
        clusters.push_back(cluster);
        cluster = part;
      } else {
        cluster = joined;
      }
      if (over_budget()) return verdict::gave_up;
    }
    clusters.push_back(cluster);
  }
  std::vector<char> quantified(static_cast<std::size_t>(scratch->var_count()), 0);
  for (long k = 0; k < s; ++k) quantified[static_cast<std::size_t>(present_index[static_cast<std::size_t>(k)])] = 1;
  for (long i : input_indexes) quantified[static_cast<std::size_t>(i)] = 1;
  std::vector<long> last_cluster(static_cast<std::size_t>(scratch->var_count()), -1);
  for (std::size_t c = 0; c < clusters.size(); ++c)
    for (long v : scratch->set_of_index_depend_on(clusters[c])) last_cluster[static_cast<std::size_t>(v)] = static_cast<long>(c);
  std::vector<std::vector<long>> quantify_after(clusters.size());
  std::vector<long> quantify_first;
  for (long v = 0; v < scratch->var_count(); ++v) {
    if (!quantified[static_cast<std::size_t>(v)]) continue;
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
  while (!scratch->Bdd_is_tautology(frontier, 0)) {
    if (!scratch->Bdd_is_tautology(scratch->Bdd_and(frontier, bad), 0)) return verdict::bad_step;
    const bdd next = image(frontier);
    if (over_budget()) return verdict::gave_up;
    stepped_into = scratch->Bdd_or(stepped_into, next);
    frontier = scratch->Bdd_and(next, scratch->Bdd_not(expanded));
    expanded = scratch->Bdd_or(expanded, frontier);
    if (over_budget()) return verdict::gave_up;
  }

  std::vector<long> present(present_index.begin(), present_index.end());
  std::uint64_t count = 0;
  if (!ops.count_minterms(stepped_into, present, count) || !record_count(count)) return verdict::gave_up;
  return verdict::all_good;
}
