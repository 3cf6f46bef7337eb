/*
 * Turns a two-circuit trace into dump text in two phases. The constructor fixes the layout: it
 * gives variables their identifier codes from one running counter, settles name clashes and groups
 * the variables into scopes. The variables hold pointers to the trace's value vectors, not copies.
 * write() then prints the declarations from that layout and walks the steps, printing a value only
 * where it changes. write_file() wraps write() around a file.
 */
#include "verify/vcd_writer.h"

#include <fstream>
#include <set>

namespace {

const char kObserverScope[] = "observer";
const char kClockName[] = "clock";

// The file name without its folders and its ".blif" ending.
std::string stem(const std::string& file) {
  // Without a '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  std::string name = file.substr(file.find_last_of('/') + 1);
  const std::string ending = ".blif";
  if (name.size() > ending.size() &&
      name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
    name.resize(name.size() - ending.size());
  return name;
}

// A scope name of the dump: the format ends a name at a blank, so that
// "cnt a" and "cnt bug" would both read as "cnt"; blanks and other control
// characters become '_'.
std::string scope_name(const std::string& name) {
  std::string kept = name;
  // The cast matters where char is signed: bytes above 127 would compare as negative and be
  // replaced too.
  for (char& c : kept)
    if (static_cast<unsigned char>(c) <= ' ' || c == 127) c = '_';
  return kept;
}

// base, or base_1, base_2, ... the first that is not taken.
template <class Taken>
std::string unused_name(const std::string& base, const Taken& taken) {
  if (!taken(base)) return base;
  for (int k = 1;; ++k) {
    const std::string name = base + "_" + std::to_string(k);
    if (!taken(name)) return name;
  }
}

// Identifier codes of the format: printable characters '!' to '~', as
// digits of a base-94 number.
std::string code_of(int number) {
  std::string code;
  // The loop body runs at least once, so 0 still gets a code, "!". The lowest digit comes first:
  // 93 gives "~" and 94 gives "!" followed by the digit for 1. Distinct numbers give distinct
  // codes.
  do {
    code += static_cast<char>('!' + number % 94);
    number /= 94;
  } while (number > 0);
  return code;
}

}  // namespace

const char* const vcd_writer::kFirstLineStart = "$comment first disagreement of ";

vcd_writer::vcd_writer(const disagreement_trace& trace, std::vector<std::string> latch_controls)
    : trace_(trace) {
  int next_code = 0;
  clock_code_ = code_of(next_code++);

  pair_.name = scope_name(stem(trace_.first().file) + "_" + stem(trace_.second().file));
  bool clock_is_input = false;
  for (const traced_signal& input : trace_.inputs()) {
    bool control = false;
    // Every input named as a control shares the clock's code, so a viewer shows them as one
    // waveform. Their null values keep write() from printing their traced values.
    for (const std::string& name : latch_controls) control = control || name == input.name;
    if (control) {
      pair_.variables.push_back({input.name, escaped(input.name), clock_code_, nullptr});
      clock_is_input = true;
    } else {
      pair_.variables.push_back({input.name, escaped(input.name), code_of(next_code++), &input.values});
    }
  }
  if (!clock_is_input) {
    auto taken = [this](const std::string& name) {
      return name == trace_.equiv().name || trace_.signal_names().count(name) != 0;
    };
    // The equiv signal is checked besides the trace's signal names. If "clock" is taken, the name
    // becomes "clock_1".
    const std::string clock_name = unused_name(kClockName, taken);
    pair_.variables.insert(pair_.variables.begin(),
                           {clock_name, escaped(clock_name), clock_code_, nullptr});
  }

  std::set<std::string> scope_names;
  auto scope_taken = [&scope_names](const std::string& name) { return scope_names.count(name) != 0; };
  for (const traced_circuit* c : {&trace_.first(), &trace_.second()}) {
    // Uniqueness is tested after blanks are replaced, since that can make two names equal. Files
    // a/cnt.blif and b/cnt.blif give the scopes "cnt" and "cnt_1".
    scope circuit{unused_name(scope_name(stem(c->file)), scope_taken), {}};
    scope_names.insert(circuit.name);
    // A latch that is also an output is shown once.
    std::set<std::string> shown;
    // Outputs go first, so a signal that is both is listed among the outputs. The set is per
    // circuit: the same name in the other circuit gets its own variable and code.
    for (const traced_signal& s : c->outputs) {
      if (!shown.insert(s.name).second) continue;
      circuit.variables.push_back({s.name, escaped(s.name), code_of(next_code++), &s.values});
    }
    for (const traced_signal& s : c->latches) {
      if (!shown.insert(s.name).second) continue;
      circuit.variables.push_back({s.name, escaped(s.name), code_of(next_code++), &s.values});
    }
    inner_.push_back(circuit);
  }
  const traced_signal& equiv = trace_.equiv();
  inner_.push_back({unused_name(kObserverScope, scope_taken),
                    {{equiv.name, escaped(equiv.name), code_of(next_code++), &equiv.values}}});
}

const vcd_writer::variable& vcd_writer::clock() const {
  // Null values mark the clock; with several latch controls, the first in input order is returned.
  for (const variable& v : pair_.variables)
    if (v.values == nullptr) return v;
  return pair_.variables.front();  // not reached: the pair's scope always has the clock
}

std::string vcd_writer::escaped(const std::string& name) {
  // A leading digit or '$' forces escaping, though both are accepted further on: "a$1" stays as it
  // is, "1a" becomes "\1a".
  bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9') && name[0] != '$';
  for (char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '$';
    if (!word) plain = false;
  }
  return plain ? name : "\\" + name;
}

void vcd_writer::write(std::ostream& os) const {
  os << kFirstLineStart << trace_.first().file << " and " << trace_.second().file
     << " at step " << trace_.steps() << " $end\n";
  os << "$timescale 1ns $end\n";
  os << "$scope module " << escaped(pair_.name) << " $end\n";
  auto declare = [&](const variable& v) {
    os << "$var wire 1 " << v.code << " " << v.reference << " $end\n";
  };
  for (const variable& v : pair_.variables) declare(v);
  for (const scope& inner : inner_) {
    os << "$scope module " << escaped(inner.name) << " $end\n";
    for (const variable& v : inner.variables) declare(v);
    os << "$upscope $end\n";
  }
  os << "$upscope $end\n";
  os << "$enddefinitions $end\n";

  // Every variable but the clock, with its values.
  std::vector<const variable*> valued;
  // These pointers stay good because a const method leaves the scopes' vectors unchanged.
  for (const variable& v : pair_.variables)
    if (v.values != nullptr) valued.push_back(&v);
  for (const scope& inner : inner_)
    for (const variable& v : inner.variables) valued.push_back(&v);

  const int steps = trace_.steps();
  for (int step = 0; step < steps; ++step) {
    os << "#" << step * kStepNanoseconds << "\n";
    // The first step's values go inside a $dumpvars block, which sets the initial value of each
    // variable, the clock included.
    if (step == 0) os << "$dumpvars\n";
    os << "1" << clock_code_ << "\n";
    for (const variable* v : valued) {
      const std::size_t at = static_cast<std::size_t>(step);
      const int value = at < v->values->size() ? (*v->values)[at] : 0;
      // Testing step == 0 first keeps at - 1 from wrapping below zero. Past its end a vector
      // counts as 0: with values {1, 1} and four steps, 1 is printed at step 0, 0 at step 2, and
      // nothing at steps 1 and 3.
      const bool changed =
          step == 0 || (at - 1 < v->values->size() && (*v->values)[at - 1] != value);
      if (changed) os << value << v->code << "\n";
    }
    if (step == 0) os << "$end\n";
    // The clock falls halfway through the step: step 2 rises at #20 and falls at #25.
    os << "#" << step * kStepNanoseconds + kStepNanoseconds / 2 << "\n";
    os << "0" << clock_code_ << "\n";
  }
  // A closing time stamp gives the last low half of the clock its full length; three steps end at
  // #30.
  os << "#" << steps * kStepNanoseconds << "\n";
}

bool vcd_writer::write_file(const std::string& path) const {
  std::ofstream out(path, std::ios::out | std::ios::trunc);
  if (!out) return false;
  write(out);
  // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows in
  // the returned state.
  out.close();
  return static_cast<bool>(out);
}
