#ifndef NORVEX_VERIFY_DISAGREEMENT_TRACE_H
#define NORVEX_VERIFY_DISAGREEMENT_TRACE_H

#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "automaton/b_automaton.h"
#include "verify/FSM_context.h"

// One signal of a trace: its name as in the files and its value (0 or 1) at
// each step, the first step first.
struct traced_signal {
  std::string name;
  std::vector<int> values;
};

// One circuit of the pair: its file name, its outputs (output order) and its
// latches (state order), each latch valued at the start of every step.
struct traced_circuit {
  std::string file;
  std::vector<traced_signal> outputs;
  std::vector<traced_signal> latches;
};

// An output of both circuits with its value in each.
struct output_difference {
  std::string name;
  int first;
  int second;
};

// A real execution of both circuits along one path of their composition
// with the equivalence observer: the inputs of each step are the lowest
// assignment that meets the step's condition (an input the condition leaves
// free is 0), and every other value comes from simulating each circuit's own
// automaton from its initial state.
class disagreement_trace {
 public:
  // path: a path of composed from its initial state; composed: the
  // composition of first and second with their observer. file1 and file2
  // name the circuits' files. written_name, when given, turns a latch's
  // variable name into its name as written in the file. The automata are
  // only read.
  disagreement_trace(b_automaton* composed, const FSM_context& path, b_automaton* first,
                     const std::string& file1, b_automaton* second, const std::string& file2,
                     const std::function<std::string(const std::string&)>& written_name = {});

  // Number of steps of the path.
  int steps() const { return steps_; }
  // The inputs of the pair: the first circuit's, then the second's others.
  const std::vector<traced_signal>& inputs() const { return inputs_; }
  const traced_circuit& first() const { return first_; }
  const traced_circuit& second() const { return second_; }
  // Whether every output of both circuits agreed, at each step.
  const traced_signal& equiv() const { return equiv_; }
  // Every name any signal of either circuit has.
  const std::unordered_set<std::string>& signal_names() const { return signal_names_; }

  // The outputs of both circuits that differ at step (counted from 1), in
  // the first circuit's output order.
  std::vector<output_difference> differences(int step) const;
  // "first disagreement at step N: output X is 1 in a.blif and 0 in
  // b.blif" for each differing output of the last step, then
  // " (see waveform_file)" unless waveform_file is empty.
  std::string first_disagreement_line(const std::string& waveform_file) const;

 private:
  int steps_ = 0;
  std::vector<traced_signal> inputs_;
  traced_circuit first_;
  traced_circuit second_;
  traced_signal equiv_;
  std::unordered_set<std::string> signal_names_;
};

#endif
