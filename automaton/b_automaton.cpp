#include "automaton/b_automaton.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "automaton/automaton_messages.h"
#include "automaton/successor_walk.h"
#include "bdd/bdd_copy_walk.h"
#include "expr/Bddexpressionwood.h"

namespace msg = automaton_messages;

b_automaton::b_automaton(const b_autom_dec* record, const int* initial_values, const bdd& assertion,
                         const bdd& invariant)
    : state_vars_(record->state_vars),
      next_state_vars_(record->next_state_vars),
      inputs_(record->inputs),
      outputs_(record->outputs),
      locals_(record->locals),
      nb_state_vars_(record->nb_state_vars),
      nb_inputs_(record->nb_inputs),
      nb_outputs_(record->nb_outputs),
      nb_locals_(record->nb_locals),
      wood_(record->wood),
      assertion_(assertion),
      invariant_(invariant) {
  // initial_values is read only when there is a register, so a null pointer will do for an
  // automaton without state.
  if (nb_state_vars_ > 0) initial_values_.assign(initial_values, initial_values + nb_state_vars_);
  keep_outputs_registers_equations();
}

quenda_manager* b_automaton::manager_associe() const {
  return wood_ != nullptr ? wood_->manager : nullptr;
}

Bddexpressionwood* b_automaton::wood_associee() const { return wood_; }

namespace {

std::string name_or_unknown(const std::vector<std::string>& names, int k, const char* message) {
  if (k < 0 || k >= static_cast<int>(names.size())) {
    msg::report(message);
    return "?";
  }
  return names[static_cast<std::size_t>(k)];
}

}  // namespace

std::string b_automaton::nom_state_var(int k) const {
  return name_or_unknown(state_vars_, k, msg::kNomStateVar);
}

std::string b_automaton::nom_next_state_var(int k) const {
  return name_or_unknown(next_state_vars_, k, msg::kNomNextStateVar);
}

std::string b_automaton::nom_input(int k) const { return name_or_unknown(inputs_, k, msg::kNomInput); }

std::string b_automaton::nom_output(int k) const { return name_or_unknown(outputs_, k, msg::kNomOutput); }

std::string b_automaton::nom_local(int k) const { return name_or_unknown(locals_, k, msg::kNomLocal); }

std::list<std::string> b_automaton::outputs_list() const {
  return std::list<std::string>(outputs_.begin(), outputs_.end());
}

void b_automaton::keep_outputs_registers_equations() {
  if (wood_ == nullptr) return;
  Bddexpression** table = wood_->Exp_table();
  const long n = wood_->Nb_bdd_vars();
  // Equations sit in the table at the index of the variable they define. With s = 2, one input and
  // one output, the slots marked are 2 and 3 for the next states and 5 for the output; empty slots
  // and indexes past the table are passed over.
  auto keep = [&](long index) {
    if (index < n && table[index] != nullptr) table[index]->setUserType(1);
  };
  const long s = nb_state_vars_;
  for (long k = 0; k < s; ++k) keep(s + k);
  for (long j = 0; j < nb_outputs_; ++j) keep(2 * s + nb_inputs_ + j);
}

bdd b_automaton::bdd_etat_init() const {
  quenda_manager* m = manager_associe();
  bdd state = m->Bdd_one();
  // From the last variable up, each literal lands on top of the product: a
  // node a literal, where the other way round rebuilds it every time.
  for (int k = nb_state_vars_; k-- > 0;) {
    bdd literal = m->Bdd_var_by_index(k);
    // Only the value 1 gives the positive literal: initial values {1, 0} give x0 and not x1, and a
    // 2 would also count as false.
    state = m->Bdd_and(state, initial_values_[static_cast<std::size_t>(k)] == 1 ? literal : m->Bdd_not(literal));
  }
  return state;
}

int b_automaton::valeur_initiale_state_var(int k) const {
  if (k < 0 || k >= nb_state_vars_) {
    msg::report(msg::kInitialValueRange);
    return 2;
  }
  return initial_values_[static_cast<std::size_t>(k)];
}

// Every node is rebuilt by operations of the target: (not y and low) or
// (y and high), y the positive literal of the mapped variable. Such a rule
// builds f and not f through different nodes, so links are carried down.
bdd b_automaton::bdd_isomorphe(quenda_manager* target, const bdd& f, const int* map) const {
  // The node is put together with And and Or rather than made directly, because the mapped
  // variable may come after the variables of high and low in the target's order.
  auto rebuild = [target](long index, const bdd& high, const bdd& low) {
    bdd y = target->Bdd_var_by_index(index);
    bdd low_part = target->Bdd_and(target->Bdd_not(y), low);
    bdd high_part = target->Bdd_and(y, high);
    return target->Bdd_or(low_part, high_part);
  };
  bdd_copy_walk walk(manager_associe(), target, map, bdd_copy_walk::links::carried_down, rebuild);
  return walk.copy(f);
}

std::list<long> b_automaton::sort() {
  if (wood_ == nullptr) return {};
  const int n = wood_->exp_number();
  for (int k = 0; k < n; ++k) {
    Bddexpression* e = wood_->exp(k);
    e->setEarlyDate(0);
    e->setLateDate(0);
  }
  nb_levels_ = wood_->compute_dates();
  return wood_->loop_detection();
}

namespace {

std::string connector_text(const b_automaton_connector& c) {
  return std::to_string(c.from_automaton) + ":" + std::to_string(c.from_output) + " --> " +
         std::to_string(c.to_automaton) + ":" + std::to_string(c.to_input);
}

// Position of names in a list that only grows; the first entry of a name
// keeps its position.
class name_positions {
public:
  // Position of name, appending it when absent.
  int find_or_append(const std::string& name) {
    // emplace leaves an existing entry alone, so the size offered as position counts only for a
    // new name, where it equals the slot push_back then fills. Adding x, y, x gives 0, 1, 0.
    auto inserted = positions_.emplace(name, static_cast<int>(names_.size()));
    if (inserted.second) names_.push_back(name);
    return inserted.first->second;
  }
  const std::vector<std::string>& names() const { return names_; }

private:
  std::unordered_map<std::string, int> positions_;
  std::vector<std::string> names_;
};

}  // namespace

b_automaton::b_automaton(int n, const b_automaton* const* automata, const std::string* names,
                         int nb_connectors, const b_automaton_connector* connectors) {
  // Arguments that would index outside a component end the run before
  // anything is built.
  {
    std::unordered_map<std::string, int> seen;
    for (int k = 0; k < n; ++k)
      if (!seen.emplace(names[k], k).second) msg::fatal(std::string(msg::kDuplicateName) + names[k]);
    for (int c = 0; c < nb_connectors; ++c) {
      const b_automaton_connector& con = connectors[c];
      const bool ok = con.from_automaton >= 0 && con.from_automaton < n && con.to_automaton >= 0 &&
                      con.to_automaton < n && con.from_output >= 0 &&
                      con.from_output < automata[con.from_automaton]->nb_outputs_ && con.to_input >= 0 &&
                      con.to_input < automata[con.to_automaton]->nb_inputs_;
      if (!ok) msg::fatal(std::string(msg::kBadConnector) + connector_text(con));
    }
  }

  // connected_inputs[k][j] / connected_outputs[k][j]: some connector uses them.
  std::vector<std::vector<bool>> connected_inputs(static_cast<std::size_t>(n));
  std::vector<std::vector<bool>> connected_outputs(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    connected_inputs[k].assign(static_cast<std::size_t>(automata[k]->nb_inputs_), false);
    connected_outputs[k].assign(static_cast<std::size_t>(automata[k]->nb_outputs_), false);
  }
  for (int c = 0; c < nb_connectors; ++c) {
    connected_inputs[connectors[c].to_automaton][connectors[c].to_input] = true;
    connected_outputs[connectors[c].from_automaton][connectors[c].from_output] = true;
  }

  std::vector<std::vector<int>> maps(static_cast<std::size_t>(n));
  int S = 0;
  for (int k = 0; k < n; ++k) {
    const b_automaton& a = *automata[k];
    maps[k].assign(static_cast<std::size_t>(2 * a.nb_state_vars_ + a.nb_inputs_ + a.nb_outputs_ + a.nb_locals_), -1);
    S += a.nb_state_vars_;
  }

  // Registers, in component order.
  int p = 0;
  for (int k = 0; k < n; ++k) {
    const b_automaton& a = *automata[k];
    for (int j = 0; j < a.nb_state_vars_; ++j, ++p) {
      state_vars_.push_back(names[k] + "_" + a.nom_state_var(j));
      next_state_vars_.push_back(names[k] + "_" + a.nom_next_state_var(j));
      maps[k][j] = p;
      maps[k][a.nb_state_vars_ + j] = S + p;
    }
  }

  // Unconnected inputs, shared by name; connected ones become locals.
  std::vector<std::string> connection_locals;
  name_positions new_inputs;
  for (int k = 0; k < n; ++k) {
    const b_automaton& a = *automata[k];
    for (int j = 0; j < a.nb_inputs_; ++j) {
      if (connected_inputs[k][j]) {
        connection_locals.push_back(names[k] + "_" + a.nom_input(j));
        continue;
      }
      maps[k][2 * a.nb_state_vars_ + j] = 2 * S + new_inputs.find_or_append(a.nom_input(j));
    }
  }
  inputs_ = new_inputs.names();
  const int I = static_cast<int>(inputs_.size());

  // Unconnected outputs, shared by name; connected ones become locals.
  name_positions new_outputs;
  for (int k = 0; k < n; ++k) {
    const b_automaton& a = *automata[k];
    for (int j = 0; j < a.nb_outputs_; ++j) {
      if (connected_outputs[k][j]) {
        connection_locals.push_back(names[k] + "_" + a.nom_output(j));
        continue;
      }
      maps[k][2 * a.nb_state_vars_ + a.nb_inputs_ + j] = 2 * S + I + new_outputs.find_or_append(a.nom_output(j));
    }
  }
  outputs_ = new_outputs.names();
  const int O = static_cast<int>(outputs_.size());

  // Locals: the connection locals, then every component's own locals.
  locals_ = connection_locals;
  for (int k = 0; k < n; ++k) {
    const b_automaton& a = *automata[k];
    const int base = 2 * a.nb_state_vars_ + a.nb_inputs_ + a.nb_outputs_;
    for (int j = 0; j < a.nb_locals_; ++j) {
      maps[k][base + j] = 2 * S + I + O + static_cast<int>(locals_.size());
      locals_.push_back(names[k] + "_" + a.nom_local(j));
    }
  }

  // Connected inputs and outputs resolve to the local of their name; with
  // a name met twice the later local wins.
  {
    std::unordered_map<std::string, int> local_position;
    for (std::size_t q = 0; q < locals_.size(); ++q) local_position[locals_[q]] = static_cast<int>(q);
    auto resolve = [&](int k, int variable, const std::string& name) {
      auto found = local_position.find(names[k] + "_" + name);
      if (found != local_position.end()) maps[k][variable] = 2 * S + I + O + found->second;
    };
    for (int k = 0; k < n; ++k) {
      const b_automaton& a = *automata[k];
      for (int j = 0; j < a.nb_inputs_; ++j)
        if (maps[k][2 * a.nb_state_vars_ + j] == -1) resolve(k, 2 * a.nb_state_vars_ + j, a.inputs_[j]);
    }
    for (int k = 0; k < n; ++k) {
      const b_automaton& a = *automata[k];
      const int base = 2 * a.nb_state_vars_ + a.nb_inputs_;
      for (int j = 0; j < a.nb_outputs_; ++j)
        if (maps[k][base + j] == -1) resolve(k, base + j, a.outputs_[j]);
    }
  }

  nb_state_vars_ = S;
  nb_inputs_ = I;
  nb_outputs_ = O;
  nb_locals_ = static_cast<int>(locals_.size());

  // Names made here (component name, "_", name) may meet the components'
  // own names: a circuit input "autom1_q" meets the register q of "autom1".
  // Each variable stays a variable of its own and prints as its name; name
  // lookups find the output of that name, else the first such variable.
  quenda_manager* target = new quenda_manager();
  wood_ = new Bddexpressionwood(target);
  // A name met before, or an output's met before the outputs, is unlisted:
  // the names met before and listed are the manager's own, and one met
  // before unlisted was an output's or met before that.
  const std::unordered_set<std::string> output_names(outputs_.begin(), outputs_.end());
  for (const auto* list : {&state_vars_, &next_state_vars_, &inputs_, &outputs_, &locals_}) {
    for (const std::string& name : *list) {
      if (list == &outputs_ || (output_names.count(name) == 0 && target->Index_var_by_name(name) < 0)) {
        wood_->New_var_last(name);
      } else {
        target->New_unlisted_var_last(name);
        wood_->update_bdd_vars();
      }
    }
  }

  for (int k = 0; k < n; ++k) {
    const b_automaton& a = *automata[k];
    for (int j = 0; j < a.nb_state_vars_; ++j) initial_values_.push_back(a.valeur_initiale_state_var(j));
  }

  // Equations, carried variable by variable; outputs shared by name are
  // joined by disjunction.
  for (int k = 0; k < n; ++k) {
    const b_automaton& a = *automata[k];
    if (a.wood_ == nullptr) continue;
    const int count = a.wood_->exp_number();
    for (int e = 0; e < count; ++e) {
      const Bddexpression* source = a.wood_->exp(e);
      bdd variable = a.bdd_isomorphe(target, source->bdd_var, maps[k].data());
      bdd function = a.bdd_isomorphe(target, source->bdd_exp, maps[k].data());
      const long index = target->Bdd_if_index(variable);
      Bddexpression* existing =
          index >= 0 && index < wood_->Nb_bdd_vars() ? wood_->Exp_table()[index] : nullptr;
      if (existing != nullptr && target->Bdd_equiv(existing->bdd_var, variable)) {
        existing->setBddExp(target->Bdd_or(existing->bdd_exp, function));
      } else {
        new Bddexpression(wood_, variable, function, 0, 0);
      }
    }
  }

  // Each connected input's local equals the connected output's local.
  for (int c = 0; c < nb_connectors; ++c) {
    const b_automaton& to = *automata[connectors[c].to_automaton];
    const b_automaton& from = *automata[connectors[c].from_automaton];
    const int to_index = maps[connectors[c].to_automaton][2 * to.nb_state_vars_ + connectors[c].to_input];
    const int from_index =
        maps[connectors[c].from_automaton][2 * from.nb_state_vars_ + from.nb_inputs_ + connectors[c].from_output];
    new Bddexpression(wood_, target->Bdd_var_by_index(to_index), target->Bdd_var_by_index(from_index), 0, 0);
  }

  for (int k = 0; k < n; ++k) {
    const b_automaton& a = *automata[k];
    if (a.assertion_.node() != nullptr) {
      bdd carried = a.bdd_isomorphe(target, a.assertion_, maps[k].data());
      assertion_ = assertion_.node() != nullptr ? target->Bdd_and(carried, assertion_) : carried;
    }
    if (a.invariant_.node() != nullptr) {
      bdd carried = a.bdd_isomorphe(target, a.invariant_, maps[k].data());
      invariant_ = invariant_.node() != nullptr ? target->Bdd_and(carried, invariant_) : carried;
    }
  }

  keep_outputs_registers_equations();
  nb_levels_ = 0;
}

namespace {

// A working forest and the input condition under which it applies.
struct pending_case {
  std::unique_ptr<Bddexpressionwood> wood;
  bdd condition;
};

}  // namespace

namespace {

// Working forests share the automaton's manager while the successors are
// computed; the flag is restored also when a manager with a node limit
// throws.
class shared_manager_scope {
 public:
  // The former value is saved rather than assumed to be 0, so scopes on the same forest can nest.
  explicit shared_manager_scope(Bddexpressionwood* wood) : wood_(wood), saved_(wood->common_bdd_manager) {
    wood_->common_bdd_manager = 1;
  }
  ~shared_manager_scope() { wood_->common_bdd_manager = saved_; }
  shared_manager_scope(const shared_manager_scope&) = delete;
  shared_manager_scope& operator=(const shared_manager_scope&) = delete;

 private:
  Bddexpressionwood* wood_;
  int saved_;
};

}  // namespace

// Works through a queue of forest copies, first in first out. The first copy is reduced by the
// state; each copy taken out yields a proposition f from its assertion. A tautologic f means the
// case is finished and its literals are read off; otherwise the case is replaced by one for f and
// one for each cube of not f, with matching conditions.
int b_automaton::evaluation_etats_suivants_by_copies(const bdd& state, bdd* conditions, bdd* next_states,
                                                    bdd* outputs, int capacity) {
  quenda_manager* m = manager_associe();
  const shared_manager_scope shared(wood_);
  // 1 is the user type that keep_outputs_registers_equations gives to the next-state and output
  // equations, the ones read at the end of a case.
  const std::list<int> keep{1};
  const long s = nb_state_vars_;
  const long first_output = 2 * s + nb_inputs_;

  std::list<pending_case> queue;
  {
    auto w0 = std::make_unique<Bddexpressionwood>(wood_);
    w0->reduce_expressions(state, keep);
    queue.push_back({std::move(w0), m->Bdd_one()});
  }

  int count = 0;
  std::list<bdd> cubes;
  while (!queue.empty()) {
    pending_case current = std::move(queue.front());
    queue.pop_front();
    Bddexpressionwood& w = *current.wood;
    bdd f = w.reduce_proposition_by_assertion();

    if (!m->Bdd_is_tautology(f, 1)) {
      // Split into f and the disjoint cubes of not f, so that every
      // simplification is a cofactor by a cube and every case is exact.
      m->Bdd_sop_0(m->Bdd_not(f), cubes);
      std::vector<std::unique_ptr<Bddexpressionwood>> others;
      others.reserve(cubes.size());
      // The copies must be taken before w is reduced by f, since each needs the forest as it was
      // before the split.
      for (std::size_t c = 0; c < cubes.size(); ++c) others.push_back(std::make_unique<Bddexpressionwood>(&w));
      w.reduce_expressions(f, keep);
      auto other = others.begin();
      for (const bdd& cube : cubes) (*other++)->reduce_expressions(cube, keep);
      // Only the forest is moved out of current; its condition is still needed for the cubes
      // below. If f is (i0 and i1), not f may split into (not i0) and (i0 and not i1), making
      // three disjoint cases.
      queue.push_back({std::move(current.wood), m->Bdd_and(f, current.condition)});
      other = others.begin();
      for (const bdd& cube : cubes) queue.push_back({std::move(*other++), m->Bdd_and(cube, current.condition)});
      continue;
    }

    // Tested before anything is written: with capacity 2, the third finished case sets count to 3
    // and ends the loop, leaving entries 0 and 1 filled.
    if (count >= capacity) {
      count = capacity + 1;
      break;
    }
    Bddexpression** table = w.Exp_table();
    const long n = w.Nb_bdd_vars();
    // Literal of variable index fixed by the equation at equation_index.
    auto literal = [&](long equation_index, long variable_index, const char* message, long reported) {
      const bool present = equation_index < n && table[equation_index] != nullptr;
      return fixed_literal(m, present ? &table[equation_index]->bdd_exp : nullptr, variable_index, message,
                           reported);
    };
    conditions[count] = current.condition;
    std::vector<bdd> literals;
    // The equation of next state s+k is turned into a literal of state variable k, so the product
    // can be passed back in as the state of a later call. Outputs keep their own index.
    for (long k = 0; k < s; ++k) literals.push_back(literal(s + k, k, msg::kNoEvaluationRegister, k));
    next_states[count] = product_from_last(m, literals);
    literals.clear();
    for (long j = 0; j < nb_outputs_; ++j)
      literals.push_back(literal(first_output + j, first_output + j, msg::kNoEvaluationOutput, j));
    outputs[count] = product_from_last(m, literals);
    ++count;
  }

  return count;
}


std::unique_ptr<successor_walk> b_automaton::new_successor_walk() {
  return std::make_unique<successor_walk>(manager_associe(), wood_, nb_state_vars_, nb_inputs_, nb_outputs_);
}

int b_automaton::evaluation_etats_suivants(const bdd& state, bdd* conditions, bdd* next_states, bdd* outputs,
                                           int capacity) {
  // The temporary walk lives until the call returns; what it prepared is then lost, so callers
  // with many states should keep one.
  return evaluation_etats_suivants(*new_successor_walk(), state, conditions, next_states, outputs, capacity);
}

int b_automaton::evaluation_etats_suivants(successor_walk& walk, const bdd& state, bdd* conditions,
                                           bdd* next_states, bdd* outputs, int capacity) {
  // When build refuses the state, the copying version raises the sharing flag itself; here the
  // flag is raised only for run, after build has finished.
  if (!walk.build(state)) return evaluation_etats_suivants_by_copies(state, conditions, next_states, outputs, capacity);
  const shared_manager_scope shared(wood_);
  return walk.run(state, conditions, next_states, outputs, capacity);
}
