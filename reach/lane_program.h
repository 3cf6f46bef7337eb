#ifndef NORVEX_REACH_LANE_PROGRAM_H
#define NORVEX_REACH_LANE_PROGRAM_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "automaton/b_automaton.h"

// An automaton's equations compiled to a straight-line program of
// multiplexers on bit vectors, run on a batch of states at once. What
// depends on the state only runs one bit a state, for 64 states at a time;
// the rest runs once per lane, a lane being a state and one combination of
// the automaton's inputs (at most 2^kMostInputs of them), up to 1024 lanes
// a run, or one state's lanes where it has more.
class lane_program {
 public:
  static constexpr int kMostInputs = 12;

  // equations: the variable indexes of the equations to evaluate, each
  // after the ones it reads; they read state variables, inputs and each
  // other only. Every register's next-state equation and the output's
  // equation must be among them. The automaton is only read.
  lane_program(b_automaton* automaton, const std::vector<long>& equations, long output_variable);

  struct instruction {
    std::uint32_t target, selector, then_slot, else_slot;
    // All ones where the then value is read complemented; the selector
    // and the else value never are.
    std::uint64_t then_flip;
  };

  // Buffers of one thread that runs the program.
  class workspace {
   public:
    explicit workspace(const lane_program& program);

   private:
    friend class lane_program;
    // Row r, word w at values[r * width + w], rows aligned on cache lines.
    std::vector<std::uint64_t> values_storage;
    std::uint64_t* values;
    std::vector<std::uint64_t> state_values;  // the state program's slots, bit p for state p
    // rows[w * key_words * 64 + k]: word w of register k's next state; where
    // transposed, chunk c of lane l's next state at [w * key_words * 64 + c * 64 + l].
    std::vector<std::uint64_t> rows;
    std::vector<std::uint64_t> batch_bits;    // batch_bits[c * 64 + b]: bit b of chunk c, a bit a state
    std::vector<std::uint64_t> lane_keys;
    std::vector<std::uint64_t> lane_hashes;
    // For next_states_on(): the next state of the registers whose next
    // state is the same on every combination, the others (by key word, and
    // the key words that have some), their words and flips.
    std::vector<std::uint64_t> fixed_next_state;
    std::vector<std::uint64_t> varying_bits;
    std::vector<std::uint32_t> varying_words;
    std::vector<std::size_t> varying_offsets;
    std::vector<std::uint64_t> varying_flips;
    // Next states handed on lately, direct mapped by hash: a tag (the hash
    // with its low bit set; 0 when empty), then the key.
    std::vector<std::uint64_t> recent;
  };

  // Takes the next states of a group of lanes: n distinct keys of
  // key_words() words and their hashes (hash_words); may reorder them.
  using next_state_sink = std::function<void(std::uint64_t* keys, std::uint64_t* hashes, std::size_t n)>;

  // Runs the program on batch (at most 64) states, key_words() words each
  // from states on, and hands their next states to sink group by group:
  // every next state at least once in the workspace's life, leaving out
  // most of those handed on before. False as soon as the output is false
  // in one lane: some step from one of these states is bad.
  bool expand(workspace& space, const std::uint64_t* states, std::size_t batch,
              const next_state_sink& sink) const;

  // Runs the state part of the program on batch (at most 64) states; then
  // run_lanes() runs the rest for a group of them.
  void load_states(workspace& space, const std::uint64_t* states, std::size_t batch) const;
  // Runs the lanes of the group of states_per_group() loaded states from
  // first_of_group on (a multiple of states_per_group()), for truth_table().
  void run_lanes(workspace& space, std::size_t first_of_group) const;
  std::size_t states_per_group() const { return states_per_group_; }
  // After load_states(): the state values the lanes read, for state p of
  // the batch, lane_key_words() words. States with the same key have the
  // same truth tables for every variable that reads inputs.
  void lane_key(const workspace& space, std::size_t p, std::uint64_t* key) const;
  std::size_t lane_key_words() const { return (spread_slots_.size() + 63) / 64 + (spread_slots_.empty() ? 1 : 0); }
  // After load_states(): the value in state p of the batch of variable x,
  // which reads no input.
  bool state_value(const workspace& space, long x, std::size_t p) const {
    const std::size_t v = static_cast<std::size_t>(x);
    return (((space.state_values[slot_of_variable_[v]] >> p) & 1) ^ (flip_of_variable_[v] & 1)) != 0;
  }
  // After run_lanes(): the truth table of variable x (a state variable, an
  // input or an equation compiled here) in state first_of_group + q of the
  // batch, table_words() words: bit l is its value on the input combination l
  // (input j gets bit j of l), repeated to fill a word when the inputs are
  // fewer than six.
  void truth_table(const workspace& space, long x, std::size_t first_of_group, std::size_t q,
                   std::uint64_t* table) const;
  // The same for each of the n variables xs, into tables, keeping only the
  // tables that are not constant, in order; returns how many were kept.
  std::size_t varying_truth_tables(const workspace& space, const long* xs, std::size_t n, std::size_t first_of_group,
                                   std::size_t q, std::uint64_t* tables) const;
  // After run_lanes(): the next state of state q of the group on each of
  // the n input combinations combinations, key_words() words each into keys,
  // with the bits of the registers whose next state reads no input 0.
  void next_states_on(workspace& space, std::size_t q, const std::uint16_t* combinations, std::size_t n,
                      std::uint64_t* keys) const;
  // Whether variable x reads an input, directly or not: otherwise its table
  // is constant in every state.
  bool reads_inputs(long x) const { return lane_slot_[slot_of_variable_[static_cast<std::size_t>(x)]] != 0; }
  std::size_t table_words() const { return lanes_ >= 64 ? lanes_ / 64 : 1; }

  // Words of a state: one bit per register.
  std::size_t key_words() const { return key_words_; }
  // The initial state, key_words() words.
  std::vector<std::uint64_t> initial_state() const;
  // Word operations that expanding batch states costs, roughly.
  std::uint64_t work_of_batch(std::size_t batch) const;
  // Instructions run per state and per lane.
  std::size_t state_instructions() const { return state_program_.size(); }
  std::size_t lane_instructions() const { return program_.size(); }

 private:
  void compile(const std::vector<long>& equations);
  // Moves the instructions that read no input, directly or not, to
  // state_program_, and lists the slots they give to the rest.
  void split_off_state_program();
  // Fixes how the states of a group and their input combinations share
  // the lanes, and where the next states are read.
  void lay_out_lanes();
  template <std::size_t width>
  static void run_program(const std::vector<instruction>& program, std::uint64_t* values);
  void run_lane_program(std::uint64_t* values) const;
  // Gives the lanes of the group of states from first_of_group on (bits of
  // state_values, one a state) the state program's values they read.
  void spread_group(const std::uint64_t* state_values, std::size_t first_of_group, std::uint64_t* values) const;
  // After the lane program ran on a group of group_states states: false
  // when the output is false in one of its lanes. Otherwise gives in keys
  // and hashes the next states of the lanes whose next state differs from
  // the previous lane's and is not in recent, distinct of them, and enters
  // them in recent. rows: key_words_ * 64 * width_ words.
  bool group_next_states(const std::uint64_t* values, std::size_t group_states, std::uint64_t* rows,
                         std::uint64_t* keys, std::uint64_t* hashes, std::uint64_t* recent,
                         std::size_t& distinct) const;

  b_automaton* automaton_;
  long nb_states_;
  long nb_inputs_;
  std::vector<instruction> state_program_;
  std::vector<instruction> program_;
  // Slots of state_program_ (or state variables) the lanes read.
  std::vector<std::uint32_t> spread_slots_;
  // By slot: 1 when its values are per lane (an input or what reads one).
  std::vector<char> lane_slot_;
  std::vector<std::uint32_t> slot_of_variable_;  // by variable index
  std::vector<std::uint64_t> flip_of_variable_;  // complemented result of an equation
  std::uint32_t nb_slots_ = 0;
  // By slot: its row of width_ words in a workspace's values, for the
  // slots the lanes read or write (0, the constant's, for the others).
  std::vector<std::uint32_t> row_of_slot_;
  std::vector<std::uint32_t> spread_rows_;  // by spread slot
  std::uint32_t nb_rows_ = 0;
  std::size_t row_of_variable(long x) const {
    return row_of_slot_[slot_of_variable_[static_cast<std::size_t>(x)]];
  }
  // Lanes: a state's input combinations (lanes_), states_per_group_ states
  // in width_ words per slot; state p of a group has lanes p * lanes_ ..
  // p * lanes_ + lanes_ - 1, so that lane l gives input j the bit j of l.
  std::size_t key_words_ = 1;
  std::size_t lanes_ = 1;
  std::size_t states_per_group_ = 1;
  std::size_t width_ = 1;
  // Entries of a workspace's recent next states: a power of two.
  std::size_t recent_entries_ = 4096;
  // With vectors, lanes of a word up to which gathering their bits costs
  // less than transposing the word's rows.
  static constexpr std::size_t kMostGatheredLanes = 8;
  // For states of whole words (at least 64 lanes): by word of a slot, the
  // bit of its state in a group.
  std::vector<std::uint64_t> state_bit_of_word_;
  // byte_spread_[b]: the lanes of the states of the bits of byte b, for at
  // most 8 lanes a state.
  std::vector<std::uint64_t> byte_spread_;
  std::vector<std::size_t> next_state_offset_;  // register k's next state: its row's first word
  std::vector<std::uint64_t> next_state_flip_;
  // The registers whose next state reads inputs, those of key word c from
  // first_reading_register_[c] on.
  std::vector<std::uint32_t> reading_registers_;
  std::vector<std::size_t> first_reading_register_;
  long output_variable_;
};

#endif
