/*
 * Searches an automaton's states breadth first and writes a path for every input case that makes
 * the output false. The constructor prepares the lane program and decides whether the search
 * applies; run then takes states from entries_ in batches, gets for each a split of its input
 * combinations into cases on which every equation is constant, and expands it. Expanding appends
 * new next states to entries_, which serves as both the queue and the tree of parents from which
 * paths are rebuilt. Splits are kept by lane key, so states that agree on it share one.
 */
#include "verify/bit_parallel_search.h"

#include <algorithm>

#include "automaton/successor_walk.h"
#include "expr/Bddexpressionwood.h"
#include "util/stop_request.h"
#include "verify/FSM_context.h"
#include "verify/result_file_writer.h"
#include "verify/step_text_memo.h"

namespace {

// The inputs must fit both the splitter's truth tables and the lanes, so the smaller limit holds.
constexpr long kMostInputs = std::min<long>(truth_table_split::kMostInputs, lane_program::kMostInputs);
// Words the kept splits may take (64 MiB); past them, states whose lane key
// is new have their split made and dropped.
constexpr std::size_t kSplitWords = std::size_t(1) << 23;
// Splits kept before the states must meet kept ones at least every other
// time for more to be kept.
constexpr std::size_t kSplitsOnTrial = 4096;

// The equations with a right side, in the order the successor computation
// walks them.
std::vector<long> walk_order(b_automaton* automaton) {
  // Variables out of range or without an equation are dropped here, so the lane program is given
  // only variables that have a right side.
  Bddexpressionwood* wood = automaton->wood_associee();
  Bddexpression** table = wood->Exp_table();
  const long n = wood->Nb_bdd_vars();
  std::vector<long> order;
  for (long x : wood->latest_order())
    if (x >= 0 && x < n && table[x] != nullptr) order.push_back(x);
  return order;
}

// Lane 70, for instance, is bit 6 of word 1.
bool bit_of(const std::uint64_t* table, std::uint16_t lane) { return ((table[lane / 64] >> (lane % 64)) & 1) != 0; }

}  // namespace

// Variable indexes run through the states, the next states, the inputs and then the outputs: with
// 3 state variables and 2 inputs, next states are 3 to 5, inputs 6 and 7, and output 0 is 8. The
// splitter gets a clamped input count because it is built before the body can turn away an
// automaton with too many inputs.
bit_parallel_search::bit_parallel_search(b_automaton* automaton, int output_index)
    : automaton_(automaton),
      m_(automaton->manager_associe()),
      nb_states_(automaton->nb_state_vars()),
      nb_inputs_(automaton->nb_inputs()),
      output_variable_(2 * nb_states_ + nb_inputs_ + output_index),
      splitter_(static_cast<int>(std::min<long>(nb_inputs_, kMostInputs))),
      parts_(1) {
  // Past this return program_ stays empty, and run dereferences it, so run must not be called on
  // such an automaton.
  if (nb_inputs_ > kMostInputs) return;
  const std::vector<long> order = walk_order(automaton);
  program_ = std::make_unique<lane_program>(automaton, order, output_variable_);
  key_words_ = program_->key_words();
  table_words_ = program_->table_words();
  for (long x : order)
    if (program_->reads_inputs(x)) input_equations_.push_back(x);
  // Registers whose next state reads no input are set apart: their bits are the same in every case
  // of a state, so expand computes them once per state.
  for (long k = 0; k < nb_states_; ++k)
    if (!program_->reads_inputs(nb_states_ + k)) state_registers_.push_back(k);
  output_reads_inputs_ = program_->reads_inputs(output_variable_);
  // Replaces the one-word numbering of the initialiser list now that the width of a state is
  // known.
  parts_ = key_numbering(key_words_);
  initial_key_ = program_->initial_state();
  // Holds only if the automaton's initial set is exactly the one state the program starts from; a
  // set of several states compares unequal.
  applies_ = automaton->bdd_etat_init() == state_bdd(initial_key_.data());
}

// Returns false only when a stop was requested. Ending on a state with more than most_cases cases,
// or on a refusal by may_expand_, still returns true and is told by cases_past_limit_ or
// stopped_at_budget_.
bool bit_parallel_search::run(result_file_writer& result, step_text_memo& step_texts, exploration_progress& progress,
                              FSM_context* first_bad_path, std::size_t most_cases) {
  result_ = &result;
  step_texts_ = &step_texts;
  progress_ = &progress;
  first_bad_path_ = first_bad_path;
  figures_ = exploration_figures();
  cases_ = 0;
  cases_past_limit_ = 0;
  stopped_at_budget_ = false;
  // The initial state is entry 0 but is not put in states_. The first good step that returns to it
  // therefore adds it as a new entry and counts it as covered.
  entries_.assign(1, entry{kNoParent, truth_table_split::cube(), 0});
  states_ = std::make_unique<key_numbering>(key_words_);
  lane_keys_ = std::make_unique<key_numbering>(program_->lane_key_words());
  splits_.clear();
  split_words_ = 0;
  split_hits_ = 0;
  tables_.resize(input_equations_.size() * table_words_);
  output_table_.resize(table_words_);
  lane_key_.resize(program_->lane_key_words());
  next_key_.resize(key_words_);

  lane_program::workspace space(*program_);
  bool stopped = false;
  for (std::size_t next = 0; next < entries_.size() && !stopped && cases_past_limit_ == 0 && !stopped_at_budget_;) {
    // At most 64 states, as the program holds a value that depends on the state only as one bit a
    // state. Entries added meanwhile wait for a later batch, which keeps the order breadth first.
    const std::size_t batch = std::min<std::size_t>(64, entries_.size() - next);
    // A copy: expanding adds states.
    batch_keys_.clear();
    for (std::size_t e = next; e < next + batch; ++e)
      batch_keys_.insert(batch_keys_.end(), key_of_entry(e), key_of_entry(e) + key_words_);
    program_->load_states(space, batch_keys_.data(), batch);
    // No group of this batch has been run yet; SIZE_MAX equals no group's first position.
    std::size_t lanes_run_for = SIZE_MAX;
    for (std::size_t p = 0; p < batch; ++p) {
      if (stop_request::made()) {
        stopped = true;
        break;
      }
      figures_.depth = entries_[next + p].depth;
      figures_.queue_length = static_cast<long>(entries_.size() - (next + p) - 1);
      progress.update(figures_);
      const split& cases = split_of(space, next, p, lanes_run_for);
      if (cases.cubes.size() > most_cases) {
        cases_past_limit_ = cases.cubes.size();
        break;
      }
      // Asked before the state is expanded, with the cases done so far and those it would add, so
      // a refused state contributes nothing.
      if (may_expand_ && !may_expand_(cases_, cases.cubes.size())) {
        stopped_at_budget_ = true;
        break;
      }
      expand(next + p, space, p, cases);
    }
    next += batch;
  }
  result_ = nullptr;
  step_texts_ = nullptr;
  progress_ = nullptr;
  first_bad_path_ = nullptr;
  return !stopped;
}

// The result refers to a kept split or to scratch_split_, and the next call may overwrite or move
// either, so the caller must finish with it first.
const bit_parallel_search::split& bit_parallel_search::split_of(lane_program::workspace& space, std::size_t next,
                                                                 std::size_t p, std::size_t& lanes_run_for) {
  program_->lane_key(space, p, lane_key_.data());
  const std::size_t number = lane_keys_->find(lane_key_.data());
  // The number of a lane key is also the index of its split. This holds because keys and splits
  // are added together below, and neither is ever removed during a run.
  if (number != key_numbering::kAbsent) {
    ++split_hits_;
    return splits_[number];
  }
  const std::size_t group = program_->states_per_group();
  // With 16 states a group, state 37 of the batch lies in the group starting at 32, at position 5.
  const std::size_t first_of_group = p / group * group;
  // The lanes are run only when a state of the group lacks a kept split, and once for neighbouring
  // states of that group.
  if (lanes_run_for != first_of_group) {
    program_->run_lanes(space, first_of_group);
    lanes_run_for = first_of_group;
  }
  compute_split(space, first_of_group, p - first_of_group, scratch_split_);
  // Kept while they fit and while states meet them again often enough;
  // counted with the vectors' own cost.
  const std::size_t words = scratch_split_.cubes.size() * 2 + scratch_split_.parts.size() + 16;
  // next + p is the number of states met before this one. With 4096 splits kept, state 10000 has
  // its split kept only if at least 5000 lookups have hit.
  const bool met_often = splits_.size() < kSplitsOnTrial || 2 * split_hits_ >= next + p;
  if (split_words_ + words > kSplitWords || !met_often) return scratch_split_;
  split_words_ += words;
  lane_keys_->insert(lane_key_.data());
  splits_.push_back(std::move(scratch_split_));
  // The moved-from split is replaced by an empty one before it is filled again.
  scratch_split_ = split();
  return splits_.back();
}

void bit_parallel_search::compute_split(lane_program::workspace& space, std::size_t first_of_group, std::size_t q,
                                        split& result) {
  // Only equations that are not constant in the state can be split on.
  const std::size_t count = program_->varying_truth_tables(space, input_equations_.data(), input_equations_.size(),
                                                           first_of_group, q, tables_.data());
  splitter_.split(tables_.data(), count, result.cubes);
  if (output_reads_inputs_) program_->truth_table(space, output_variable_, first_of_group, q, output_table_.data());
  // Every equation is constant on a case: its value on any input
  // combination of the case.
  const std::size_t n = result.cubes.size();
  // A cube's values field is itself one input combination of the case, so it serves as the lane to
  // read.
  combinations_.resize(n);
  for (std::size_t c = 0; c < n; ++c) combinations_[c] = result.cubes[c].values;
  case_keys_.resize(n * key_words_);
  program_->next_states_on(space, q, combinations_.data(), n, case_keys_.data());
  result.outputs.resize(n);
  result.part_of_case.resize(n);
  result.parts.clear();
  // A state has few parts, mostly the same from case to case: looked for
  // among them, from the last one found, until too many for that.
  constexpr std::size_t kMostScannedKeys = 16;
  // last is read only once nb_parts is not zero, so its first value does not matter.
  std::size_t nb_parts = 0, last = 0;
  bool hashed = false;
  for (std::size_t c = 0; c < n; ++c) {
    std::uint64_t* key = &case_keys_[c * key_words_];
    result.outputs[c] = output_reads_inputs_ && bit_of(output_table_.data(), result.cubes[c].values);
    auto is_part = [&](std::size_t i) {
      for (std::size_t w = 0; w < key_words_; ++w)
        if (result.parts[i * key_words_ + w] != key[w]) return false;
      return true;
    };
    std::size_t part = nb_parts;
    if (hashed) {
      // A new key gets the number nb_parts, which leads to the append below; a known one gets the
      // index of its part.
      part = parts_.insert(key).first;
    } else if (nb_parts != 0 && is_part(last)) {
      part = last;
    } else {
      for (std::size_t i = 0; i < nb_parts; ++i)
        if (is_part(i)) {
          part = i;
          break;
        }
    }
    if (part == nb_parts) {
      result.parts.insert(result.parts.end(), key, key + key_words_);
      ++nb_parts;
      if (!hashed && nb_parts > kMostScannedKeys) {
        parts_.clear();
        // Inserted in order into a cleared numbering, so that numbers equal the indexes already
        // stored in part_of_case.
        for (std::size_t i = 0; i < nb_parts; ++i) parts_.insert(&result.parts[i * key_words_]);
        hashed = true;
      }
    }
    result.part_of_case[c] = static_cast<std::uint32_t>(part);
    last = part;
  }
}

// Bad cases are written out and their next states are not entered, so every entry other than the
// first was reached through good steps only.
void bit_parallel_search::expand(std::size_t index, const lane_program::workspace& space, std::size_t p,
                                 const split& cases) {
  // The bits of the registers whose next state reads no input.
  std::vector<std::uint64_t>& fixed_bits = fixed_bits_;
  // Computed from the state at hand and not taken from the split, which other states may share.
  fixed_bits.assign(key_words_, 0);
  for (long k : state_registers_)
    if (program_->state_value(space, nb_states_ + k, p))
      fixed_bits[static_cast<std::size_t>(k / 64)] |= std::uint64_t(1) << (k % 64);
  const bool output_in_state = !output_reads_inputs_ && program_->state_value(space, output_variable_, p);
  const std::size_t nb_parts = cases.parts.size() / key_words_;
  if (tried_.size() < nb_parts) tried_.resize(nb_parts, 0);
  // A mark in tried_ counts only if it equals the current generation, which saves clearing the
  // marks for each state. When the counter wraps to 0 old marks could match again, so they are
  // wiped and 0 stays the value of an unused mark.
  if (++generation_ == 0) {
    std::fill(tried_.begin(), tried_.end(), 0);
    generation_ = 1;
  }
  cases_ += cases.cubes.size();
  auto make_key = [&](std::uint32_t part) {
    for (std::size_t w = 0; w < key_words_; ++w) next_key_[w] = fixed_bits[w] | cases.parts[part * key_words_ + w];
  };
  bool prefix_made = false;
  for (std::size_t c = 0; c < cases.cubes.size(); ++c) {
    const bool good = output_reads_inputs_ ? cases.outputs[c] != 0 : output_in_state;
    const std::uint32_t part = cases.part_of_case[c];
    if (!good) {
      // The path to the state is the same for all its bad cases, so its text is built once, at the
      // first of them.
      if (!prefix_made) {
        prefix_.clear();
        append_prefix(index, prefix_);
        prefix_made = true;
      }
      make_key(part);
      write_bad_step(index, cases.cubes[c], next_key_.data());
      continue;
    }
    // A next state looked up once for the state is not new again.
    if (tried_[part] == generation_) continue;
    tried_[part] = generation_;
    make_key(part);
    if (states_->insert(next_key_.data()).second) {
      entries_.push_back(entry{static_cast<std::uint32_t>(index), cases.cubes[c], entries_[index].depth + 1});
      ++figures_.states_covered;
    }
  }
}

bdd bit_parallel_search::cube_bdd(truth_table_split::cube c) const {
  std::vector<bdd> literals;
  // An input whose fixed bit is clear is free and gives no literal: fixed 5 with values 4 means
  // input 0 false, input 2 true, and the others free.
  for (long j = 0; j < nb_inputs_; ++j) {
    if (((c.fixed >> j) & 1) == 0) continue;
    const bdd v = m_->Bdd_var_by_index(2 * nb_states_ + j);
    literals.push_back((c.values >> j) & 1 ? v : m_->Bdd_not(v));
  }
  return product_from_last(m_, literals);
}

bdd bit_parallel_search::state_bdd(const std::uint64_t* key) const {
  std::vector<bdd> literals;
  for (long k = 0; k < nb_states_; ++k) {
    const bdd v = m_->Bdd_var_by_index(k);
    literals.push_back((key[k / 64] >> (k % 64)) & 1 ? v : m_->Bdd_not(v));
  }
  return product_from_last(m_, literals);
}

bdd bit_parallel_search::output_bdd(bool value) const {
  const bdd v = m_->Bdd_var_by_index(output_variable_);
  return value ? v : m_->Bdd_not(v);
}

const std::string& bit_parallel_search::step_line(truth_table_split::cube c, bool good) {
  // Packs the cube and the verdict into separate bit ranges: fixed 5, values 4 and good give 5 + 4
  // * 65536 + 2^32.
  const std::uint64_t key = c.fixed | (std::uint64_t(c.values) << 16) | (std::uint64_t(good) << 32);
  auto found = lines_.find(key);
  if (found != lines_.end()) return found->second;
  std::string line;
  step_texts_->append_step_line(cube_bdd(c), output_bdd(good), line);
  return lines_.emplace(key, std::move(line)).first->second;
}

std::vector<std::size_t> bit_parallel_search::path_to(std::size_t index) const {
  std::vector<std::size_t> path;
  // Climbs to the entry without a parent, which is left out, then reverses into step order; for
  // entry 0 the path is empty.
  for (std::size_t e = index; entries_[e].parent != kNoParent; e = entries_[e].parent) path.push_back(e);
  std::reverse(path.begin(), path.end());
  return path;
}

void bit_parallel_search::append_prefix(std::size_t index, std::string& text) {
  // Each step is written with a true output, as only good steps create entries.
  for (std::size_t e : path_to(index)) text += step_line(entries_[e].step, true);
}

void bit_parallel_search::write_bad_step(std::size_t index, truth_table_split::cube c, const std::uint64_t* next_key) {
  ++figures_.bad_cases;
  // Only the first bad step fills the caller's context. As states are expanded in order of depth,
  // no bad step has a shorter path.
  if (figures_.bad_cases == 1 && first_bad_path_ != nullptr) {
    FSM_context context;
    context.define_manager(m_);
    context.add_state(automaton_->bdd_etat_init());
    // A long path takes a while: the progress line goes on meanwhile.
    for (std::size_t e : path_to(index)) {
      context.add_trans(cube_bdd(entries_[e].step), output_bdd(true), state_bdd(key_of_entry(e)));
      progress_->update(figures_);
    }
    context.add_trans(cube_bdd(c), output_bdd(false), state_bdd(next_key));
    *first_bad_path_ = context;
  }
  std::string& text = result_->text();
  text += "PATH: ";
  text += std::to_string(figures_.bad_cases);
  text += "\n";
  // prefix_ must already hold the path to index; expand sets it before the first call for a state.
  text += prefix_;
  text += step_line(c, false);
  text += "\n";
  text += kPathBlockEnd;
  text += "\n";
  result_->write_if_large();
}
