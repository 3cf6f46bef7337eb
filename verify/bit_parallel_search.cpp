#include "verify/bit_parallel_search.h"

#include <algorithm>
#include <cstring>

#include "automaton/successor_walk.h"
#include "expr/Bddexpressionwood.h"
#include "reach/sharded_state_set.h"
#include "util/stop_request.h"
#include "verify/FSM_context.h"
#include "verify/result_file_writer.h"
#include "verify/step_text_memo.h"

namespace {

// At most 2^9 cases a state: never more than the successor limit.
constexpr long kMostInputs = 9;

// The equations with a right side, in the order the successor computation
// walks them.
std::vector<long> walk_order(b_automaton* automaton) {
  Bddexpressionwood* wood = automaton->wood_associee();
  Bddexpression** table = wood->Exp_table();
  const long n = wood->Nb_bdd_vars();
  std::vector<long> order;
  for (long x : wood->latest_sort())
    if (x >= 0 && x < n && table[x] != nullptr) order.push_back(x);
  return order;
}

bool bit_of(const std::uint64_t* table, std::uint16_t lane) { return ((table[lane / 64] >> (lane % 64)) & 1) != 0; }

}  // namespace

bit_parallel_search::bit_parallel_search(b_automaton* automaton, int output_index)
    : automaton_(automaton),
      m_(automaton->manager_associe()),
      nb_states_(automaton->nb_state_vars()),
      nb_inputs_(automaton->nb_inputs()),
      output_variable_(2 * nb_states_ + nb_inputs_ + output_index),
      split_(static_cast<int>(std::min<long>(nb_inputs_, kMostInputs))) {
  if (nb_inputs_ > kMostInputs) return;
  const std::vector<long> order = walk_order(automaton);
  program_ = std::make_unique<lane_program>(automaton, order, output_variable_);
  key_words_ = program_->key_words();
  table_words_ = program_->table_words();
  for (long x : order)
    if (program_->reads_inputs(x)) input_equations_.push_back(x);
  const std::vector<std::uint64_t> initial = program_->initial_state();
  applies_ = automaton->bdd_etat_init() == state_bdd(initial.data());
}

bool bit_parallel_search::run(result_file_writer& result, step_text_memo& step_texts, exploration_progress& progress,
                              FSM_context* first_bad_path) {
  result_ = &result;
  step_texts_ = &step_texts;
  first_bad_path_ = first_bad_path;
  figures_ = exploration_figures();
  cases_ = 0;
  entries_.assign(1, entry{kNoParent, truth_table_split::cube(), 0});
  keys_ = program_->initial_state();
  // The initial state is not among the states reached until a step enters it.
  table_.assign(1024, kNoParent);
  tables_.resize(input_equations_.size() * table_words_);
  register_tables_.resize(static_cast<std::size_t>(nb_states_) * table_words_);
  output_table_.resize(table_words_);
  next_key_.resize(key_words_);

  lane_program::workspace space(*program_);
  std::vector<std::uint64_t> batch_keys;
  bool stopped = false;
  for (std::size_t next = 0; next < entries_.size() && !stopped;) {
    const std::size_t batch = std::min<std::size_t>(64, entries_.size() - next);
    // A copy: expanding adds states to keys_.
    batch_keys.assign(keys_.begin() + static_cast<std::ptrdiff_t>(next * key_words_),
                      keys_.begin() + static_cast<std::ptrdiff_t>((next + batch) * key_words_));
    program_->run_groups(space, batch_keys.data(), batch, [&](std::size_t first_of_group, std::size_t group_states) {
      for (std::size_t q = 0; q < group_states && !stopped; ++q) {
        if (stop_request::made()) {
          stopped = true;
          break;
        }
        figures_.depth = entries_[next + first_of_group + q].depth;
        figures_.queue_length = static_cast<long>(entries_.size() - (next + first_of_group + q) - 1);
        progress.update(figures_);
        expand(next + first_of_group + q, space, first_of_group, q);
      }
    });
    next += batch;
  }
  result_ = nullptr;
  step_texts_ = nullptr;
  first_bad_path_ = nullptr;
  return !stopped;
}

void bit_parallel_search::expand(std::size_t index, const lane_program::workspace& space, std::size_t first_of_group,
                                 std::size_t q) {
  // Only equations that are not constant in the state can be split on.
  std::size_t count = 0;
  for (long x : input_equations_) {
    std::uint64_t* table = &tables_[count * table_words_];
    program_->truth_table(space, x, first_of_group, q, table);
    bool constant = true;
    for (std::size_t w = 0; w < table_words_ && constant; ++w)
      constant = table[w] == table[0] && (table[0] == 0 || table[0] == ~std::uint64_t(0));
    if (!constant) ++count;
  }
  split_.split(tables_.data(), count, cases_of_state_);
  for (long k = 0; k < nb_states_; ++k)
    program_->truth_table(space, nb_states_ + k, first_of_group, q,
                         &register_tables_[static_cast<std::size_t>(k) * table_words_]);
  program_->truth_table(space, output_variable_, first_of_group, q, output_table_.data());
  cases_ += cases_of_state_.size();

  bool prefix_made = false;
  for (const truth_table_split::cube c : cases_of_state_) {
    // Every equation is constant on the case: its value on any of its
    // input combinations.
    std::fill(next_key_.begin(), next_key_.end(), 0);
    for (long k = 0; k < nb_states_; ++k)
      if (bit_of(&register_tables_[static_cast<std::size_t>(k) * table_words_], c.values))
        next_key_[static_cast<std::size_t>(k / 64)] |= std::uint64_t(1) << (k % 64);
    if (!bit_of(output_table_.data(), c.values)) {
      if (!prefix_made) {
        prefix_.clear();
        append_prefix(index, prefix_);
        prefix_made = true;
      }
      write_bad_step(index, c, next_key_.data());
    } else if (add_if_new(next_key_.data(), index, c)) {
      ++figures_.states_covered;
    }
  }
}

bool bit_parallel_search::add_if_new(const std::uint64_t* key, std::size_t parent, truth_table_split::cube step) {
  if (2 * entries_.size() >= table_.size()) grow_table();
  const std::size_t mask = table_.size() - 1;
  for (std::size_t slot = sharded_state_set::hash(key, key_words_) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t found = table_[slot];
    if (found == kNoParent) {
      table_[slot] = static_cast<std::uint32_t>(entries_.size());
      entries_.push_back(entry{static_cast<std::uint32_t>(parent), step, entries_[parent].depth + 1});
      keys_.insert(keys_.end(), key, key + key_words_);
      return true;
    }
    if (std::memcmp(&keys_[found * key_words_], key, key_words_ * sizeof(std::uint64_t)) == 0) return false;
  }
}

void bit_parallel_search::grow_table() {
  std::vector<std::uint32_t> old;
  old.swap(table_);
  table_.assign(2 * old.size(), kNoParent);
  const std::size_t mask = table_.size() - 1;
  for (std::uint32_t e : old) {
    if (e == kNoParent) continue;
    std::size_t slot = sharded_state_set::hash(&keys_[e * key_words_], key_words_) & mask;
    while (table_[slot] != kNoParent) slot = (slot + 1) & mask;
    table_[slot] = e;
  }
}

bdd bit_parallel_search::cube_bdd(truth_table_split::cube c) const {
  std::vector<bdd> literals;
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
  const std::uint64_t key = c.fixed | (std::uint64_t(c.values) << 16) | (std::uint64_t(good) << 32);
  auto found = lines_.find(key);
  if (found != lines_.end()) return found->second;
  std::string line;
  step_texts_->append_step_line(cube_bdd(c), output_bdd(good), line);
  return lines_.emplace(key, std::move(line)).first->second;
}

void bit_parallel_search::append_prefix(std::size_t index, std::string& text) {
  std::vector<std::size_t> path;
  for (std::size_t e = index; entries_[e].parent != kNoParent; e = entries_[e].parent) path.push_back(e);
  for (auto e = path.rbegin(); e != path.rend(); ++e) text += step_line(entries_[*e].step, true);
}

void bit_parallel_search::write_bad_step(std::size_t index, truth_table_split::cube c, const std::uint64_t* next_key) {
  ++figures_.bad_cases;
  if (figures_.bad_cases == 1 && first_bad_path_ != nullptr) {
    std::vector<std::size_t> path;
    for (std::size_t e = index; entries_[e].parent != kNoParent; e = entries_[e].parent) path.push_back(e);
    FSM_context context;
    context.define_manager(m_);
    context.add_state(automaton_->bdd_etat_init());
    for (auto e = path.rbegin(); e != path.rend(); ++e)
      context.add_trans(cube_bdd(entries_[*e].step), output_bdd(true), state_bdd(&keys_[*e * key_words_]));
    context.add_trans(cube_bdd(c), output_bdd(false), state_bdd(next_key));
    *first_bad_path_ = context;
  }
  std::string& text = result_->text();
  text += "PATH: ";
  text += std::to_string(figures_.bad_cases);
  text += "\n";
  text += prefix_;
  text += step_line(c, false);
  text += "\n";
  text += kPathBlockEnd;
  text += "\n";
  result_->write_if_large();
}
