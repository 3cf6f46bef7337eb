/*
 * Replays a path of the composed automaton on the two circuits themselves and keeps the values
 * seen at each step. The constructor does all the work: for each step it draws input values from
 * the path's condition, hands the same values by name to one simulator per circuit, then compares
 * the outputs just recorded to fill equiv_. The differences method serves both that comparison and
 * the final message, so a step's outputs must be recorded before it is asked about that step.
 */
#include "verify/disagreement_trace.h"

#include <algorithm>
#include <map>

#include "automaton/circuit_simulator.h"
#include "verify/equiv_observer.h"
#include "verify/verify_messages.h"

namespace {

// The lowest assignment of the variables of f that makes it true: every
// variable takes 0 unless f needs 1. Variables f does not read are absent.
// f must not be constant 0.
std::map<long, int> lowest_satisfying_assignment(quenda_manager* m, const bdd& f) {
  std::map<long, int> values;
  bdd g = f;
  // g is never constant 0 here: the low branch is taken unless it is 0, and then the high branch
  // cannot be. Each turn goes at least one variable down, so the loop ends at constant 1. For x or
  // y with x on top, the low branch is y, so x gets 0; then y has a low branch of 0, so y gets 1.
  while (!m->Bdd_is_tautology(g)) {
    const long index = m->Bdd_if_index(m->Bdd_if(g));
    bdd low = m->Bdd_else(g);
    if (m->Bdd_is_zero_tautologic(low)) {
      values[index] = 1;
      g = m->Bdd_then(g);
    } else {
      values[index] = 0;
      g = low;
    }
  }
  return values;
}

std::vector<std::string> input_names(const b_automaton* a) {
  std::vector<std::string> names;
  for (int k = 0; k < a->nb_inputs(); ++k) names.push_back(a->nom_input(k));
  return names;
}

void collect_names(const b_automaton* a, std::unordered_set<std::string>* names) {
  for (int k = 0; k < a->nb_state_vars(); ++k) {
    names->insert(a->nom_state_var(k));
    names->insert(a->nom_next_state_var(k));
  }
  for (int k = 0; k < a->nb_inputs(); ++k) names->insert(a->nom_input(k));
  for (int k = 0; k < a->nb_outputs(); ++k) names->insert(a->nom_output(k));
  for (int k = 0; k < a->nb_locals(); ++k) names->insert(a->nom_local(k));
}

traced_circuit empty_circuit(const b_automaton* a, const std::string& file,
                             const std::function<std::string(const std::string&)>& written_name) {
  // Signals are added in index order, and trace_step relies on it to match them by position with
  // the simulator's state and outputs.
  traced_circuit c;
  c.file = file;
  for (int k = 0; k < a->nb_outputs(); ++k) c.outputs.push_back({a->nom_output(k), {}});
  for (int k = 0; k < a->nb_state_vars(); ++k) {
    const std::string name = a->nom_state_var(k);
    c.latches.push_back({written_name ? written_name(name) : name, {}});
  }
  return c;
}

// Runs one step of circuit under the pair's input values and records its
// latches (before the step) and outputs.
void trace_step(circuit_simulator& simulator, const b_automaton* a,
                const std::map<std::string, int>& input_values, traced_circuit* c) {
  for (std::size_t k = 0; k < c->latches.size(); ++k)
    c->latches[k].values.push_back(simulator.state()[k]);
  std::vector<int> inputs;
  // at throws when the name is missing; the constructor enters the inputs of both circuits before
  // it calls this.
  for (int k = 0; k < a->nb_inputs(); ++k) inputs.push_back(input_values.at(a->nom_input(k)));
  const std::vector<int> outputs = simulator.step(inputs);
  for (std::size_t k = 0; k < c->outputs.size(); ++k) c->outputs[k].values.push_back(outputs[k]);
}

}  // namespace

disagreement_trace::disagreement_trace(b_automaton* composed, const FSM_context& path,
                                       b_automaton* first, const std::string& file1,
                                       b_automaton* second, const std::string& file2,
                                       const std::function<std::string(const std::string&)>& written_name)
    : first_(empty_circuit(first, file1, written_name)),
      second_(empty_circuit(second, file2, written_name)) {
  collect_names(first, &signal_names_);
  collect_names(second, &signal_names_);

  std::vector<std::string> names = input_names(first);
  // An input of both circuits gets one entry, so both simulators receive the same value: inputs a,
  // b and b, c give a, b, c.
  for (const std::string& name : input_names(second))
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  for (const std::string& name : names) inputs_.push_back({name, {}});
  equiv_.name = kEquivOutput;

  quenda_manager* m = composed->manager_associe();
  // Inputs are found by their place in the composed layout (states, next
  // states, then inputs): a name may also belong to one of the run's own
  // signals, such as the observer's output.
  std::map<std::string, long> composed_input_index;
  for (int k = 0; k < composed->nb_inputs(); ++k)
    composed_input_index.emplace(composed->nom_input(k), 2L * composed->nb_state_vars() + k);
  // One simulator per circuit serves the whole path, since the latch values must carry over from
  // step to step.
  circuit_simulator simulate_first(first);
  circuit_simulator simulate_second(second);
  const std::vector<bdd> conditions = path.inputs();
  steps_ = static_cast<int>(conditions.size());
  for (const bdd& condition : conditions) {
    const std::map<long, int> chosen = lowest_satisfying_assignment(m, condition);
    std::map<std::string, int> input_values;
    for (traced_signal& input : inputs_) {
      const auto place = composed_input_index.find(input.name);
      const auto found =
          place == composed_input_index.end() ? chosen.end() : chosen.find(place->second);
      // The 0 covers both an input the composed automaton lacks and one the walk through the
      // condition did not meet.
      const int value = found == chosen.end() ? 0 : found->second;
      input.values.push_back(value);
      input_values[input.name] = value;
    }
    trace_step(simulate_first, first, input_values, &first_);
    trace_step(simulate_second, second, input_values, &second_);
    // Both circuits already hold this step's outputs but equiv_ does not, so its size plus one is
    // the current step.
    const int step = static_cast<int>(equiv_.values.size()) + 1;
    equiv_.values.push_back(differences(step).empty() ? 1 : 0);
  }
}

std::vector<output_difference> disagreement_trace::differences(int step) const {
  std::vector<output_difference> found;
  // Step 0 wraps around to the largest size_t, which the bounds test below rejects, so a step
  // outside the run gives an empty list.
  const std::size_t at = static_cast<std::size_t>(step - 1);
  for (const traced_signal& a : first_.outputs) {
    for (const traced_signal& b : second_.outputs) {
      if (a.name != b.name) continue;
      if (at < a.values.size() && at < b.values.size() && a.values[at] != b.values[at])
        found.push_back({a.name, a.values[at], b.values[at]});
      break;  // the first namesake is the one compared
    }
  }
  return found;
}

std::string disagreement_trace::first_disagreement_line(const std::string& waveform_file) const {
  std::string line = verify_messages::kFirstDisagreement + std::to_string(steps_);
  // The colon goes before the first difference and commas before the later ones; without a
  // difference neither appears.
  const char* separator = ": ";
  for (const output_difference& d : differences(steps_)) {
    line += separator;
    line += "output " + d.name + " is " + std::to_string(d.first) + " in " + first_.file + " and " +
            std::to_string(d.second) + " in " + second_.file;
    separator = ", ";
  }
  if (!waveform_file.empty()) line += " (see " + waveform_file + ")";
  return line;
}
