#ifndef NORVEX_AUTOMATON_B_AUTOM_DEC_H
#define NORVEX_AUTOMATON_B_AUTOM_DEC_H

#include <list>
#include <set>
#include <string>
#include <vector>

class quenda_manager;
class Bddexpressionwood;

// Declaration record of an automaton: the names of its five identifier
// classes and the forest (with its new manager) in which every name is a
// variable. Variable indexes follow the class order: state variables,
// next-state variables, inputs, outputs, locals. The record never releases
// the manager or the forest: the automaton built from it takes them over.
class b_autom_dec {
public:
  std::vector<std::string> state_vars;
  std::vector<std::string> next_state_vars;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<std::string> locals;
  int nb_state_vars = 0;
  int nb_inputs = 0;
  int nb_outputs = 0;
  int nb_locals = 0;
  Bddexpressionwood* wood = nullptr;

  // Names keep list order. The two state lists must have the same length,
  // otherwise the process ends with status 1.
  b_autom_dec(const std::list<std::string>& state_list,
              const std::list<std::string>& next_state_list,
              const std::list<std::string>& input_list,
              const std::list<std::string>& output_list,
              const std::list<std::string>& local_list);
  // Same, with inputs, outputs and locals in increasing byte order.
  b_autom_dec(const std::list<std::string>& state_list,
              const std::list<std::string>& next_state_list,
              const std::set<std::string>& input_set,
              const std::set<std::string>& output_set,
              const std::set<std::string>& local_set);

  // Same, the names as given, inputs, outputs and locals each in
  // increasing byte order and once.
  b_autom_dec(std::vector<std::string> state_names, std::vector<std::string> next_state_names,
              std::vector<std::string> input_names, std::vector<std::string> output_names,
              std::vector<std::string> local_names);

  quenda_manager* manager_associe() const;
  Bddexpressionwood* wood_associee() const;
  // Variable index of the name, -1 when no variable has it.
  long ident_associe(const std::string& name) const;

private:
  void declare_variables();
};

#endif
