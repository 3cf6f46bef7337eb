#include "verify/vcd_writer.h"

#include <fstream>
#include <set>

namespace {

const int kStepNanoseconds = 10;
const char kObserverScope[] = "observer";
const char kClockName[] = "clock";

// The file name without its folders and its ".blif" ending.
std::string stem(const std::string& file) {
  std::string name = file.substr(file.find_last_of('/') + 1);
  const std::string ending = ".blif";
  if (name.size() > ending.size() &&
      name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
    name.resize(name.size() - ending.size());
  return name;
}

// base, or base_1, base_2, ... the first that is not taken.
std::string unused_name(const std::string& base, const std::set<std::string>& taken) {
  if (taken.count(base) == 0) return base;
  for (int k = 1;; ++k) {
    const std::string name = base + "_" + std::to_string(k);
    if (taken.count(name) == 0) return name;
  }
}

// Identifier codes of the format: printable characters '!' to '~', as
// digits of a base-94 number.
std::string code_of(int number) {
  std::string code;
  do {
    code += static_cast<char>('!' + number % 94);
    number /= 94;
  } while (number > 0);
  return code;
}

// One variable of the dump: its scope, its reference and its values.
struct dumped_var {
  std::string reference;
  std::string code;
  const std::vector<int>* values;  // null for the clock
};

struct dumped_scope {
  std::string name;
  std::vector<dumped_var> vars;
};

}  // namespace

vcd_writer::vcd_writer(const disagreement_trace& trace, std::vector<std::string> latch_controls)
    : trace_(trace), latch_controls_(std::move(latch_controls)) {}

std::string vcd_writer::escaped(const std::string& name) {
  bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9') && name[0] != '$';
  for (char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '$';
    if (!word) plain = false;
  }
  return plain ? name : "\\" + name;
}

void vcd_writer::write(std::ostream& os) const {
  int next_code = 0;
  const std::string clock_code = code_of(next_code++);
  std::vector<dumped_scope> scopes;

  dumped_scope pair{stem(trace_.first().file) + "_" + stem(trace_.second().file), {}};
  bool clock_is_input = false;
  for (const traced_signal& input : trace_.inputs()) {
    bool control = false;
    for (const std::string& name : latch_controls_) control = control || name == input.name;
    if (control) {
      pair.vars.push_back({escaped(input.name), clock_code, nullptr});
      clock_is_input = true;
    } else {
      pair.vars.push_back({escaped(input.name), code_of(next_code++), &input.values});
    }
  }
  if (!clock_is_input) {
    std::set<std::string> taken = trace_.signal_names();
    taken.insert(trace_.equiv().name);
    pair.vars.insert(pair.vars.begin(),
                     {escaped(unused_name(kClockName, taken)), clock_code, nullptr});
  }

  std::set<std::string> scope_names;
  for (const traced_circuit* c : {&trace_.first(), &trace_.second()}) {
    dumped_scope scope{unused_name(stem(c->file), scope_names), {}};
    scope_names.insert(scope.name);
    // A latch that is also an output is shown once.
    std::set<std::string> shown;
    for (const traced_signal& s : c->outputs) {
      if (!shown.insert(s.name).second) continue;
      scope.vars.push_back({escaped(s.name), code_of(next_code++), &s.values});
    }
    for (const traced_signal& s : c->latches) {
      if (!shown.insert(s.name).second) continue;
      scope.vars.push_back({escaped(s.name), code_of(next_code++), &s.values});
    }
    scopes.push_back(scope);
  }
  scopes.push_back(
      {unused_name(kObserverScope, scope_names),
       {{escaped(trace_.equiv().name), code_of(next_code++), &trace_.equiv().values}}});

  os << "$comment first disagreement of " << trace_.first().file << " and " << trace_.second().file
     << " at step " << trace_.steps() << " $end\n";
  os << "$timescale 1ns $end\n";
  os << "$scope module " << escaped(pair.name) << " $end\n";
  auto declare = [&](const dumped_var& v) {
    os << "$var wire 1 " << v.code << " " << v.reference << " $end\n";
  };
  for (const dumped_var& v : pair.vars) declare(v);
  for (const dumped_scope& scope : scopes) {
    os << "$scope module " << escaped(scope.name) << " $end\n";
    for (const dumped_var& v : scope.vars) declare(v);
    os << "$upscope $end\n";
  }
  os << "$upscope $end\n";
  os << "$enddefinitions $end\n";

  // Every variable but the clock, with its values.
  std::vector<const dumped_var*> valued;
  for (const dumped_var& v : pair.vars)
    if (v.values != nullptr) valued.push_back(&v);
  for (const dumped_scope& scope : scopes)
    for (const dumped_var& v : scope.vars) valued.push_back(&v);

  const int steps = trace_.steps();
  for (int step = 0; step < steps; ++step) {
    os << "#" << step * kStepNanoseconds << "\n";
    if (step == 0) os << "$dumpvars\n";
    os << "1" << clock_code << "\n";
    for (const dumped_var* v : valued) {
      const std::size_t at = static_cast<std::size_t>(step);
      const int value = at < v->values->size() ? (*v->values)[at] : 0;
      const bool changed =
          step == 0 || (at - 1 < v->values->size() && (*v->values)[at - 1] != value);
      if (changed) os << value << v->code << "\n";
    }
    if (step == 0) os << "$end\n";
    os << "#" << step * kStepNanoseconds + kStepNanoseconds / 2 << "\n";
    os << "0" << clock_code << "\n";
  }
  os << "#" << steps * kStepNanoseconds << "\n";
}

bool vcd_writer::write_file(const std::string& path) const {
  std::ofstream out(path, std::ios::out | std::ios::trunc);
  if (!out) return false;
  write(out);
  out.close();
  return static_cast<bool>(out);
}
