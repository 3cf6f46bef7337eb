#include "verify/equiv_observer.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "bdd/quenda_manager.h"
#include "expr/Bddexpression.h"
#include "expr/Bddexpressionwood.h"

const char* const kEquivOutput = "equiv";

namespace {

const char kInput1Prefix[] = "equiv_observer_autom1_";
const char kInput2Prefix[] = "equiv_observer_autom2_";

// Observers stay reachable until the process ends: the composed automaton
// was built from them and nothing of a run is released.
// The list itself is never destroyed: destroying it at exit would delete
// the observers but not the forests and managers they hold.
std::vector<std::unique_ptr<b_automaton>>& kept_observers() {
  static auto* observers = new std::vector<std::unique_ptr<b_automaton>>;
  return *observers;
}

}  // namespace

b_automaton* equiv_observer(const std::list<std::string>& outputs1,
                            const std::list<std::string>& outputs2, int* count,
                            b_automaton_connector** connectors) {
  *connectors = new b_automaton_connector[outputs1.size() + outputs2.size()];
  *count = 0;

  std::list<std::string> paired;
  std::list<std::string> inputs;
  int i = 0;
  for (const std::string& o : outputs1) {
    const auto found = std::find(outputs2.begin(), outputs2.end(), o);
    if (found != outputs2.end()) {
      const int m = 2 * static_cast<int>(paired.size());
      const int position2 = static_cast<int>(std::distance(outputs2.begin(), found));
      paired.push_back(o);
      inputs.push_back(kInput1Prefix + o);
      (*connectors)[m] = b_automaton_connector(0, i, 2, m);
      inputs.push_back(kInput2Prefix + o);
      (*connectors)[m + 1] = b_automaton_connector(1, position2, 2, m + 1);
    }
    ++i;
  }
  *count = 2 * static_cast<int>(paired.size());

  // The automaton takes over the record's names and forest.
  const std::unique_ptr<b_autom_dec> record(
      new b_autom_dec({}, {}, inputs, std::list<std::string>{kEquivOutput}, {}));
  quenda_manager* m = record->manager_associe();
  bdd comparator = m->Bdd_one();
  for (const std::string& o : paired) {
    comparator = m->Bdd_and(
        comparator, m->Bdd_eq(m->Bdd_var_by_name(kInput1Prefix + o),
                              m->Bdd_var_by_name(kInput2Prefix + o)));
  }
  // The forest owns the equation; user type 1 keeps it through the
  // simplifications of the successor computation.
  new Bddexpression(kEquivOutput, record->wood_associee(), m->Bdd_var_by_index(*count),
                    comparator, 0, 0, 1);

  // The observer has no register: the content of the table is never read.
  const std::vector<int> initial_values(inputs.size() + 1, 0);
  return new b_automaton(record.get(), initial_values.data(), m->Bdd_zero(), m->Bdd_zero());
}

b_automaton* observateur_equivalence(b_automaton* first, b_automaton* second) {
  if (first == nullptr || second == nullptr) return nullptr;
  const std::list<std::string> outputs1 = first->outputs_list();
  const std::list<std::string> outputs2 = second->outputs_list();

  int count = 0;
  b_automaton_connector* raw_connectors = nullptr;
  b_automaton* observer = equiv_observer(outputs1, outputs2, &count, &raw_connectors);
  std::unique_ptr<b_automaton_connector[]> connectors(raw_connectors);
  kept_observers().emplace_back(observer);

  const b_automaton* const automata[3] = {first, second, observer};
  const std::string names[3] = {"autom1", "autom2", "observer"};
  return new b_automaton(3, automata, names, observer->nb_inputs(), connectors.get());
}

std::vector<std::string> inputs_only_in(const b_automaton& circuit, const b_automaton& other) {
  std::set<std::string> other_inputs;
  for (int k = 0; k < other.nb_inputs(); ++k) other_inputs.insert(other.nom_input(k));
  std::vector<std::string> only;
  for (int k = 0; k < circuit.nb_inputs(); ++k)
    if (!other_inputs.count(circuit.nom_input(k))) only.push_back(circuit.nom_input(k));
  return only;
}
