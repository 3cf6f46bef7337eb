#ifndef NORVEX_VERIFY_BIT_PARALLEL_SEARCH_H
#define NORVEX_VERIFY_BIT_PARALLEL_SEARCH_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "automaton/b_automaton.h"
#include "reach/key_numbering.h"
#include "reach/lane_program.h"
#include "reach/truth_table_split.h"
#include "verify/exploration_progress.h"

class FSM_context;
class result_file_writer;
class step_text_memo;

// The breadth-first search of the check, for an automaton whose successor
// cases split on inputs only: the same states in the same order, the same
// cases and the same PATH blocks as the search that computes the cases of
// each state with BDDs, but with the cases found from truth tables of a
// lane program, 64 states at a time. States whose lanes read the same
// state values share their split. BDDs are made only for the text and path
// of the bad steps.
class bit_parallel_search {
 public:
  // For output output_index of automaton, whose successors split on inputs
  // only (the proof's gate accepts it). The automaton is only read.
  bit_parallel_search(b_automaton* automaton, int output_index);

  // At most twelve inputs and an initial state that is one state.
  bool applies() const { return applies_; }

  // Explores from the initial state; writes a "PATH: " block to result for
  // every bad step, and gives first_bad_path (when not null) the path of
  // the first one. Ends before a state of more than most_cases cases, as
  // the BDD search does at its successor limit, with nothing written for
  // it. Returns false when a stop_request ended it.
  bool run(result_file_writer& result, step_text_memo& step_texts, exploration_progress& progress,
           FSM_context* first_bad_path, std::size_t most_cases);

  // Before each state, with the cases counted so far and the state's: false
  // ends the run there, before the state, as its budget.
  using budget_check = std::function<bool(std::uint64_t cases_before, std::size_t cases_of_state)>;
  void set_budget(budget_check may_expand) { may_expand_ = std::move(may_expand); }
  // The budget ended the last run.
  bool stopped_at_budget() const { return stopped_at_budget_; }

  const exploration_figures& figures() const { return figures_; }
  std::uint64_t cases() const { return cases_; }
  // The cases of the state the run ended before, 0 when it ended
  // otherwise; figures() then give its depth.
  std::size_t cases_past_limit() const { return cases_past_limit_; }

 private:
  struct entry {
    std::uint32_t parent;         // the state whose case entered it
    truth_table_split::cube step;  // that case
    std::uint32_t depth;
  };
  static constexpr std::uint32_t kNoParent = UINT32_MAX;

  // The cases of the states of one lane key.
  struct split {
    std::vector<truth_table_split::cube> cubes;
    std::vector<std::uint8_t> outputs;  // by case: the output's value, when it reads inputs
    std::vector<std::uint32_t> part_of_case;
    // The distinct next-state bits of the registers whose next state reads
    // inputs, key_words_ each, in the order the cases first give them.
    std::vector<std::uint64_t> parts;
  };

  // The split of state p of the batch loaded from entry next: a kept one,
  // or one made now (running the lanes of p's group unless lanes_run_for
  // says they ran), kept when room and use allow.
  const split& split_of(lane_program::workspace& space, std::size_t next, std::size_t p,
                        std::size_t& lanes_run_for);
  // The split of state q of the group run from first_of_group.
  void compute_split(lane_program::workspace& space, std::size_t first_of_group, std::size_t q,
                     split& result);
  // Expands the state of entry index, state p of the loaded batch.
  void expand(std::size_t index, const lane_program::workspace& space, std::size_t p, const split& cases);
  bdd cube_bdd(truth_table_split::cube c) const;
  bdd state_bdd(const std::uint64_t* key) const;
  bdd output_bdd(bool value) const;
  const std::string& step_line(truth_table_split::cube c, bool good);
  // The entries of the steps from the initial state to the state of entry
  // index, in order.
  std::vector<std::size_t> path_to(std::size_t index) const;
  // The step lines from the initial state to the state of entry index.
  void append_prefix(std::size_t index, std::string& text);
  void write_bad_step(std::size_t index, truth_table_split::cube c, const std::uint64_t* next_key);

  b_automaton* automaton_;
  quenda_manager* m_;
  long nb_states_, nb_inputs_, output_variable_;
  bool applies_ = false;
  // Made only when there are few enough inputs.
  std::unique_ptr<lane_program> program_;
  truth_table_split splitter_;
  std::size_t key_words_ = 1, table_words_ = 1;
  // Equations the successor computation may split on, in its order.
  std::vector<long> input_equations_;
  // Registers whose next state reads no input.
  std::vector<long> state_registers_;
  bool output_reads_inputs_ = false;

  // The states found, in the search's order: entry 0 is the initial state,
  // which is not among the states reached until a step enters it; entry
  // e > 0 is the state numbered e - 1 in states_.
  std::vector<entry> entries_;
  std::vector<std::uint64_t> initial_key_;
  std::unique_ptr<key_numbering> states_;
  const std::uint64_t* key_of_entry(std::size_t e) const {
    return e == 0 ? initial_key_.data() : states_->key(e - 1);
  }
  // Splits by lane key, while they fit their memory budget.
  std::unique_ptr<key_numbering> lane_keys_;
  std::vector<split> splits_;
  std::size_t split_words_ = 0;
  std::size_t split_hits_ = 0;  // states that met a kept split
  split scratch_split_;
  key_numbering parts_;
  std::vector<std::uint16_t> combinations_;  // by case: an input combination of it
  std::vector<std::uint64_t> case_keys_;       // by case: the next state on it
  std::vector<std::uint64_t> tables_, output_table_, lane_key_, next_key_, batch_keys_,
      fixed_bits_;
  std::vector<std::uint32_t> tried_;  // by part: the generation that looked it up
  std::uint32_t generation_ = 0;

  // What the current run writes to.
  result_file_writer* result_ = nullptr;
  step_text_memo* step_texts_ = nullptr;
  exploration_progress* progress_ = nullptr;
  FSM_context* first_bad_path_ = nullptr;
  // Step lines by cube (bits 0-15 fixed, 16-31 values) and good (bit 32).
  std::unordered_map<std::uint64_t, std::string> lines_;
  std::string prefix_;
  exploration_figures figures_;
  std::uint64_t cases_ = 0;
  std::size_t cases_past_limit_ = 0;
  budget_check may_expand_;
  bool stopped_at_budget_ = false;
};

#endif
