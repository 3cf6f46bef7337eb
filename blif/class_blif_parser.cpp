#include "blif/class_blif_parser.h"

#include <fstream>
#include <iostream>
#include <map>

#include "automaton/b_autom_dec.h"
#include "automaton/b_automaton.h"
#include "bdd/quenda_manager.h"
#include "blif/blif_messages.h"
#include "blif/blif_preparse_scan.h"
#include "blif/class_equation_blif.h"

class_blif_parser* pblif_parser = nullptr;

class_blif_parser::class_blif_parser()
    : ready(0),
      debug_level(0),
      trace_stream(nullptr),
      lexer(nullptr),
      declarations(nullptr),
      automaton(nullptr),
      initial_values(nullptr) {
  pblif_parser = this;
}

int class_blif_parser::preparse(const std::string& file_name) {
  std::ifstream in(file_name);
  return preparse(in);
}

namespace {

// Names used twice in a list.
std::set<std::string> repeated(const std::list<std::string>& names) {
  std::map<std::string, int> count;
  for (const std::string& n : names) ++count[n];
  std::set<std::string> out;
  for (const auto& [name, c] : count)
    if (c > 1) out.insert(name);
  return out;
}

}  // namespace

int class_blif_parser::preparse(std::istream& in) {
  const blif_signal_sets s = blif_preparse_scan(in);

  bool inputs_outputs_overlap = false;
  for (const std::string& name : s.inputs) {
    if (s.outputs.count(name)) {
      blif_messages::report(blif_messages::inputs_outputs_overlap(name));
      inputs_outputs_overlap = true;
    }
  }
  if (inputs_outputs_overlap) {
    ready = 0;
    return ready;
  }

  ready = 1;
  for (const std::string& name : s.next_state_list) {
    if (s.inputs.count(name) || s.outputs.count(name)) {
      blif_messages::report(blif_messages::latch_inputs_overlap(name));
      ready = 0;
    }
  }
  if (!ready) return ready;

  // A latch output must be nothing else, and each latch must have its own
  // input and output: one variable cannot play two roles.
  std::set<std::string> shared = repeated(s.state_list);
  for (const std::string& name : repeated(s.next_state_list)) shared.insert(name);
  for (const std::string& name : s.states)
    if (s.inputs.count(name) || s.outputs.count(name) || s.next_states.count(name))
      shared.insert(name);
  for (const std::string& name : shared) {
    blif_messages::report(blif_messages::latch_classes_overlap(name));
    ready = 0;
  }
  if (!ready) return ready;

  declarations = new b_autom_dec(s.state_list, s.next_state_list, s.inputs, s.outputs, s.locals);
  nb_initial_values_ = static_cast<long>(s.states.size());
  // One slot per latch, 0 until the grammar stores the value.
  initial_values = new int[s.states.size() + 1]();
  undefinable_ = s.inputs;
  undefinable_.insert(s.states.begin(), s.states.end());
  defined_.clear();
  inputs_ = s.inputs;
  outputs_ = s.outputs;
  states_ = s.states;
  next_states_ = s.next_states;
  misread_.clear();
  return ready;
}

int class_blif_parser::parse(std::ostream& trace, int level) { return parse(&trace, level); }

int class_blif_parser::parse(std::ostream* trace, int level) {
  trace_stream = trace;
  debug_level = level;
  pblif_parser = this;
  blif_messages::hold_trace(trace);
  const int result = blifparse();
  if (trace != nullptr) trace->flush();
  blif_messages::hold_trace(nullptr);
  return result;
}

void class_blif_parser::check_table(const std::list<std::string>& names) {
  const std::string& defined = names.back();
  for (const std::string& name : names)
    if (declarations->ident_associe(name) < 0)
      blif_messages::fatal(blif_messages::unknown_signal(name, defined));
  if (defined_.count(defined)) blif_messages::fatal(blif_messages::defined_twice(defined));
  if (undefinable_.count(defined))
    blif_messages::fatal(blif_messages::defines_input_or_latch_output(defined));
}

void class_blif_parser::convert_table(const std::list<std::string>& names,
                                      const std::list<std::list<int>>& rows) {
  check_table(names);
  class_equation_blif table;
  table.add_vars(names);
  table.add_pla(rows);
  table.bddexpression_convert(declarations->wood_associee());
  defined_.insert(names.back());
}

void class_blif_parser::store_initial_value(const std::string& state_name, int value) {
  const long index = declarations->ident_associe(state_name);
  // State variables hold the first indexes, so the index is the slot.
  if (index >= 0 && index < nb_initial_values_) initial_values[index] = value;
}

void class_blif_parser::build_automaton() {
  if (!misread_.empty()) blif_messages::fatal(blif_messages::misread_name(misread_));
  quenda_manager* m = declarations->manager_associe();
  automaton = new b_automaton(declarations, initial_values, m->Bdd_one(), m->Bdd_zero());
  std::cerr << blif_messages::kParsingTerminated << std::endl;
  ready = 0;
}

void class_blif_parser::check_names(const std::list<std::string>& names,
                                    const std::set<std::string>& declared) {
  for (const std::string& name : names)
    if (misread_.empty() && !declared.count(name)) misread_ = name;
}

void class_blif_parser::check_inputs(const std::list<std::string>& names) {
  check_names(names, inputs_);
}

void class_blif_parser::check_outputs(const std::list<std::string>& names) {
  check_names(names, outputs_);
}

void class_blif_parser::check_latch(const std::string& next_state, const std::string& state) {
  check_names({next_state}, next_states_);
  check_names({state}, states_);
}

void bliferror(const char* message) { blif_messages::report(message); }

void blif_debuger_law(int group, int alternative, const std::string& text, int debug_level,
                      std::ostream* out) {
  if (debug_level != 1 || out == nullptr) return;
  *out << group;
  if (alternative != 1) *out << ',' << alternative;
  // Buffered: the parse flushes the trace before any window and at exit.
  *out << " --> " << text << '\n';
}
