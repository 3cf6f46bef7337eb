#ifndef NORVEX_TESTS_CROSSCHECK_SEQ_CIRCUIT_H
#define NORVEX_TESTS_CROSSCHECK_SEQ_CIRCUIT_H

#include <cstdint>
#include <string>
#include <vector>

// A sequential circuit in the strict BLIF subset: one model, inputs, outputs,
// latches with a 0/1 initial value and single-output tables whose rows are
// all on-set (ending in 1) or all off-set (ending in 0). It is an explicit
// reference model for the cross-check: it writes itself as BLIF, reads that
// form back and simulates one clock step at a time.
struct seq_table {
  std::vector<std::string> ins;
  std::string out;
  std::vector<std::string> cubes;  // one character 0, 1 or - per input
  bool onset = true;               // false: the function is the complement of the cubes
};

struct seq_latch {
  std::string next;
  std::string cur;
  int init = 0;
};

class seq_circuit {
 public:
  std::string model = "top";
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  std::vector<seq_latch> latches;
  std::vector<seq_table> tables;

  // BLIF text: no comment, no blank line, single blanks, final line feed.
  std::string to_blif() const;

  // Parses the subset written by to_blif (and by the benchmark normaliser).
  // Returns false with a reason in *error when the text is outside it.
  static bool from_blif(const std::string& text, seq_circuit* out, std::string* error);

  // Checks the structural rules of the subset: every signal defined once,
  // inputs, outputs, latch outputs and latch inputs pairwise disjoint,
  // every output and latch input driven by a table, no combinational loop.
  // Returns an empty string when the circuit is well formed.
  std::string check() const;

  // Prepares the evaluation order; must be called after the last edit and
  // before step(). Returns false on a combinational loop or undefined signal.
  bool compile();

  // One clock step from `state` (one bit per latch, latch order) under
  // `input` (bit i is inputs[i]); writes the outputs (output order) and the
  // next state. Needs compile().
  void step(const std::vector<char>& state, uint64_t input, std::vector<char>* outputs,
            std::vector<char>* next) const;

  std::vector<char> initial_state() const;

 private:
  int signal_count_ = 0;
  std::vector<int> input_ids_, output_ids_, cur_ids_, next_ids_;
  struct compiled_table {
    std::vector<int> ins;
    int out;
    size_t table;  // index into tables, so that copies stay valid
  };
  std::vector<compiled_table> order_;
};

// Value of a table row set on the given input values (one char 0/1 each).
bool eval_table(const seq_table& t, const std::vector<char>& in_values);

// Breadth-first exploration of the product of a and b from their initial
// states over every input vector; both must be compiled and have the same
// inputs. Outputs are paired by name. Returns true when every common output
// agrees in every reachable step. Gives up (returns false, *complete=false)
// after max_states product states.
bool explicit_equivalent(const seq_circuit& a, const seq_circuit& b, bool* complete,
                         long max_states = 200000);

#endif
