/*
 * Turns the names of an automaton's registers, inputs, outputs and locals into variables of a
 * freshly made BDD manager. Each constructor copies or moves its names into the five vectors,
 * checks the two state lists and then calls declare_variables, which fills the counts and creates
 * the variables. The lookups afterwards go through the forest to its manager.
 */
#include "automaton/b_autom_dec.h"

#include <utility>

#include "automaton/automaton_messages.h"
#include "bdd/quenda_manager.h"
#include "expr/Bddexpressionwood.h"

b_autom_dec::b_autom_dec(const std::list<std::string>& state_list,
                         const std::list<std::string>& next_state_list,
                         const std::list<std::string>& input_list,
                         const std::list<std::string>& output_list,
                         const std::list<std::string>& local_list)
    : state_vars(state_list.begin(), state_list.end()),
      next_state_vars(next_state_list.begin(), next_state_list.end()),
      inputs(input_list.begin(), input_list.end()),
      outputs(output_list.begin(), output_list.end()),
      locals(local_list.begin(), local_list.end()) {
  // One count, nb_state_vars, serves both state lists, so unequal lengths would shift every index
  // from the inputs on.
  if (state_vars.size() != next_state_vars.size()) automaton_messages::fatal(automaton_messages::kDecListsMismatch);
  declare_variables();
}

b_autom_dec::b_autom_dec(const std::list<std::string>& state_list,
                         const std::list<std::string>& next_state_list,
                         const std::set<std::string>& input_set,
                         const std::set<std::string>& output_set,
                         const std::set<std::string>& local_set)
    : state_vars(state_list.begin(), state_list.end()),
      next_state_vars(next_state_list.begin(), next_state_list.end()),
      inputs(input_set.begin(), input_set.end()),
      outputs(output_set.begin(), output_set.end()),
      locals(local_set.begin(), local_set.end()) {
  if (state_vars.size() != next_state_vars.size()) automaton_messages::fatal(automaton_messages::kDecSetsMismatch);
  declare_variables();
}

// Nothing is sorted or deduplicated here: the vectors are moved in as they are, so their order
// directly becomes the variable order.
b_autom_dec::b_autom_dec(std::vector<std::string> state_names, std::vector<std::string> next_state_names,
                         std::vector<std::string> input_names, std::vector<std::string> output_names,
                         std::vector<std::string> local_names)
    : state_vars(std::move(state_names)),
      next_state_vars(std::move(next_state_names)),
      inputs(std::move(input_names)),
      outputs(std::move(output_names)),
      locals(std::move(local_names)) {
  if (state_vars.size() != next_state_vars.size()) automaton_messages::fatal(automaton_messages::kDecSetsMismatch);
  declare_variables();
}

void b_autom_dec::declare_variables() {
  nb_state_vars = static_cast<int>(state_vars.size());
  nb_inputs = static_cast<int>(inputs.size());
  nb_outputs = static_cast<int>(outputs.size());
  nb_locals = static_cast<int>(locals.size());
  // Copying the record copies only this pointer, so copies share one forest and manager.
  wood = new Bddexpressionwood(new quenda_manager());
  // The creation order fixes the index layout of the five classes.
  for (const auto* names : {&state_vars, &next_state_vars, &inputs, &outputs, &locals})
    for (const std::string& name : *names) wood->New_var_last(name);
}

quenda_manager* b_autom_dec::manager_associe() const { return wood != nullptr ? wood->manager : nullptr; }

Bddexpressionwood* b_autom_dec::wood_associee() const { return wood; }

long b_autom_dec::ident_associe(const std::string& name) const {
  return manager_associe()->Index_var_by_name(name);
}
