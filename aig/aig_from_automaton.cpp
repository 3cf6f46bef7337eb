#include "aig/aig_from_automaton.h"

#include <string>
#include <utility>

#include "bdd/quenda_manager_internal.h"
#include "expr/Bddexpression.h"
#include "expr/Bddexpressionwood.h"

namespace {

// Right side of variable v, or null when v is free.
const Bddexpression* equation_of(Bddexpressionwood* wood, long v) {
  if (v >= wood->Nb_bdd_vars()) return nullptr;
  const Bddexpression* e = wood->Exp_table()[v];
  if (e == nullptr || e->getAbstraction() != 0 || e->getBddExp().node() == nullptr) return nullptr;
  return e;
}

}  // namespace

aig_from_automaton::aig_from_automaton(b_automaton* automaton) : automaton_(automaton) {
  const long s = automaton->nb_state_vars();
  const long n = automaton->manager_associe()->var_count();
  state_.assign(static_cast<std::size_t>(n), 0);
  literal_of_variable_.assign(static_cast<std::size_t>(n), kAigFalse);
  for (long k = 0; k < s; ++k) {
    literal_of_variable_[k] = network_.create_latch(automaton->valeur_initiale_state_var(static_cast<int>(k)) == 1);
    state_[k] = 2;
  }
  nb_automaton_inputs_ = static_cast<std::size_t>(automaton->nb_inputs());
  for (long j = 0; j < automaton->nb_inputs(); ++j) {
    literal_of_variable_[2 * s + j] = network_.create_input();
    state_[2 * s + j] = 2;
  }
  if (automaton->nb_outputs() == 0) {
    why_ = "no output";
    return;
  }
  // A loop anywhere, even outside the cones built here, changes what the
  // explicit search does on every step: the network would not match it.
  for (long v = 0; v < n && usable(); ++v) find_loop(v);
  if (!usable()) return;
  const long equiv = 2 * s + automaton->nb_inputs() + automaton->nb_outputs() - 1;
  bad_ = aig_not(resolve(equiv));
  for (long k = 0; k < s && usable(); ++k) network_.set_latch_next(static_cast<std::size_t>(k), resolve(s + k));
  if (usable()) network_.add_output("bad", bad_);
}

void aig_from_automaton::find_loop(long root) {
  Bddexpressionwood* wood = automaton_->wood_associee();
  quenda_manager* m = automaton_->manager_associe();
  // Colours in loop_state_: 0 unseen, 1 on the current path, 2 done.
  if (loop_state_.empty()) loop_state_.assign(state_.size(), 0);
  std::vector<std::pair<long, bool>> stack{{root, false}};
  std::vector<long> reads;
  while (!stack.empty()) {
    auto [v, ready] = stack.back();
    stack.pop_back();
    if (ready) {
      loop_state_[v] = 2;
      continue;
    }
    if (loop_state_[v] == 2) continue;
    if (loop_state_[v] == 1) {
      why_ = "combinational loop through variable " + std::to_string(v);
      return;
    }
    const Bddexpression* e = equation_of(wood, v);
    if (e == nullptr) {
      loop_state_[v] = 2;
      continue;
    }
    loop_state_[v] = 1;
    stack.push_back({v, true});
    m->index_depend_on(e->getBddExp(), reads);
    for (long d : reads)
      if (loop_state_[d] != 2) stack.push_back({d, false});
  }
}

aig_literal aig_from_automaton::resolve(long root) {
  Bddexpressionwood* wood = automaton_->wood_associee();
  quenda_manager* m = automaton_->manager_associe();
  // (variable, its readers translated): depth first, an equation after
  // those it reads. A variable met again while in progress closes a loop.
  std::vector<std::pair<long, bool>> stack{{root, false}};
  std::vector<long> reads;
  while (!stack.empty() && usable()) {
    auto [v, ready] = stack.back();
    stack.pop_back();
    if (ready) {
      literal_of_variable_[v] = translate(equation_of(wood, v)->getBddExp());
      state_[v] = 2;
      continue;
    }
    if (state_[v] == 2) continue;
    if (state_[v] == 1) {
      why_ = "combinational loop through variable " + std::to_string(v);
      return kAigFalse;
    }
    const Bddexpression* e = equation_of(wood, v);
    if (e == nullptr) {
      literal_of_variable_[v] = network_.create_input();
      free_variables_.push_back(v);
      state_[v] = 2;
      continue;
    }
    state_[v] = 1;
    stack.push_back({v, true});
    m->index_depend_on(e->getBddExp(), reads);
    for (long d : reads)
      if (state_[d] != 2) stack.push_back({d, false});
  }
  return literal_of_variable_[root];
}

aig_literal aig_from_automaton::translate(const bdd& f) {
  quenda_manager* m = automaton_->manager_associe();
  // A node is (var ? then : else_link * else) with the then edge normal;
  // the terminal is true. A node's literal stays valid across equations:
  // the variables below it are translated before it and never change.
  auto& done = literal_of_node_;
  auto literal_of = [&](const bdd_node* node) { return node->var_id == -1 ? kAigTrue : done.at(node); };
  std::vector<std::pair<const bdd_node*, bool>> stack{{f.node(), false}};
  while (!stack.empty()) {
    auto [node, children_done] = stack.back();
    stack.pop_back();
    if (node->var_id == -1 || done.count(node) != 0) continue;
    if (!children_done) {
      stack.push_back({node, true});
      stack.push_back({node->then_node, false});
      stack.push_back({node->else_node, false});
      continue;
    }
    const long v = m->internals().index_of_id[node->var_id];
    const aig_literal selector = literal_of_variable_[v];
    const aig_literal then_literal = literal_of(node->then_node);
    const aig_literal else_literal = aig_not_if(literal_of(node->else_node), node->else_link_type < 0);
    done.emplace(node, network_.create_mux(selector, then_literal, else_literal));
  }
  return aig_not_if(literal_of(f.node()), f.link_type() < 0);
}
