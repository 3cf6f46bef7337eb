#include "verify/bit_parallel_reachability.h"

#include <algorithm>
#include <unordered_map>

#include "bdd/quenda_manager.h"
#include "bdd/quenda_manager_internal.h"
#include "expr/Bddexpressionwood.h"

namespace {

// Lane l of a word of input combinations gives input j the bit j of l.
constexpr std::uint64_t kLowInputPatterns[6] = {
    0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL, 0xF0F0F0F0F0F0F0F0ULL,
    0xFF00FF00FF00FF00ULL, 0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};

// Bytes the set of states may hold.
constexpr std::size_t kMemoryBudget = std::size_t(320) << 20;

// rows[c] bit l becomes rows[l] bit c.
void transpose_64(std::uint64_t* rows) {
  std::uint64_t mask = 0x00000000FFFFFFFFULL;
  for (int width = 32; width != 0; width >>= 1, mask ^= mask << width) {
    for (int k = 0; k < 64; k = ((k | width) + 1) & ~width) {
      const std::uint64_t t = ((rows[k] >> width) ^ rows[k | width]) & mask;
      rows[k] ^= t << width;
      rows[k | width] ^= t;
    }
  }
}

std::uint64_t hash_words(const std::uint64_t* words, std::size_t n) {
  std::uint64_t h = 0x9e3779b97f4a7c15ULL * (n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= words[i] + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h *= 0xbf58476d1ce4e5b9ULL;
  }
  return h ^ (h >> 31);
}

bool same_words(const std::uint64_t* a, const std::uint64_t* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// States as bit vectors of a fixed number of words, numbered in order of
// insertion. A slot holds 32 bits of the hash and the number + 1, so most
// probes that miss compare no state.
class state_set {
 public:
  explicit state_set(std::size_t words) : words_(words) { table_.assign(1024, 0); }
  std::size_t size() const { return count_; }
  const std::uint64_t* at(std::size_t i) const { return &store_[i * words_]; }
  std::size_t bytes() const { return store_.capacity() * 8 + table_.size() * 8; }
  // Inserts key; true when it was not there yet.
  bool insert(const std::uint64_t* key) {
    if ((count_ + 1) * 2 > table_.size()) grow();
    const std::size_t mask = table_.size() - 1;
    const std::uint64_t h = hash_words(key, words_);
    const std::uint64_t high = h >> 32 << 32;
    for (std::size_t p = h & mask;; p = (p + 1) & mask) {
      const std::uint64_t e = table_[p];
      if (e == 0) {
        store_.insert(store_.end(), key, key + words_);
        table_[p] = high | ++count_;
        return true;
      }
      if ((e >> 32 << 32) == high && same_words(key, at((e & 0xffffffffu) - 1), words_)) return false;
    }
  }

 private:
  void grow() {
    std::vector<std::uint64_t> bigger(table_.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (std::uint64_t e : table_) {
      if (e == 0) continue;
      std::size_t p = hash_words(at((e & 0xffffffffu) - 1), words_) & mask;
      while (bigger[p] != 0) p = (p + 1) & mask;
      bigger[p] = e;
    }
    table_.swap(bigger);
  }
  std::size_t words_;
  std::size_t count_ = 0;
  std::vector<std::uint64_t> store_;
  std::vector<std::uint64_t> table_;
};

}  // namespace

bit_parallel_reachability::bit_parallel_reachability(b_automaton* automaton,
                                                     const std::vector<long>& equations,
                                                     long output_variable)
    : automaton_(automaton),
      nb_states_(automaton->nb_state_vars()),
      nb_inputs_(automaton->nb_inputs()),
      output_variable_(output_variable) {
  compile(equations);
}

void bit_parallel_reachability::compile(const std::vector<long>& equations) {
  quenda_manager* m = automaton_->manager_associe();
  Bddexpression** table = automaton_->wood_associee()->Exp_table();
  const long n = m->var_count();
  slot_of_variable_.assign(static_cast<std::size_t>(n), 0);
  flip_of_variable_.assign(static_cast<std::size_t>(n), 0);
  nb_slots_ = 1;  // slot 0: the constant true
  for (long k = 0; k < nb_states_; ++k) slot_of_variable_[static_cast<std::size_t>(k)] = nb_slots_++;
  for (long j = 0; j < nb_inputs_; ++j) slot_of_variable_[static_cast<std::size_t>(2 * nb_states_ + j)] = nb_slots_++;

  std::unordered_map<const bdd_node*, std::uint32_t> slot_of;
  std::vector<std::pair<const bdd_node*, bool>> stack;
  for (long x : equations) {
    const bdd& rhs = table[x]->getBddExp();
    stack.assign(1, {rhs.node(), false});
    while (!stack.empty()) {
      auto [node, children_done] = stack.back();
      stack.pop_back();
      if (node->var_id == -1 || slot_of.count(node) != 0) continue;
      if (!children_done) {
        stack.push_back({node, true});
        stack.push_back({node->then_node, false});
        stack.push_back({node->else_node, false});
        continue;
      }
      auto slot = [&](const bdd_node* child) { return child->var_id == -1 ? 0u : slot_of.at(child); };
      const long v = m->internals().index_of_id[node->var_id];
      instruction ins;
      ins.target = nb_slots_++;
      ins.selector = slot_of_variable_[static_cast<std::size_t>(v)];
      ins.selector_flip = flip_of_variable_[static_cast<std::size_t>(v)];
      ins.then_slot = slot(node->then_node);
      ins.else_slot = slot(node->else_node);
      ins.else_flip = node->else_link_type < 0 ? ~std::uint64_t(0) : 0;
      program_.push_back(ins);
      slot_of.emplace(node, ins.target);
    }
    slot_of_variable_[static_cast<std::size_t>(x)] = rhs.node()->var_id == -1 ? 0u : slot_of.at(rhs.node());
    flip_of_variable_[static_cast<std::size_t>(x)] = rhs.link_type() < 0 ? ~std::uint64_t(0) : 0;
  }
}

template <std::size_t width>
void bit_parallel_reachability::run_program(std::uint64_t* values) const {
  for (const instruction& ins : program_) {
    const std::uint64_t* selector = values + ins.selector * width;
    const std::uint64_t* then_value = values + ins.then_slot * width;
    const std::uint64_t* else_value = values + ins.else_slot * width;
    std::uint64_t* target = values + ins.target * width;
    for (std::size_t w = 0; w < width; ++w) {
      const std::uint64_t sel = selector[w] ^ ins.selector_flip;
      target[w] = (sel & then_value[w]) | (~sel & (else_value[w] ^ ins.else_flip));
    }
  }
}

bit_parallel_reachability::verdict bit_parallel_reachability::explore(std::uint64_t work_budget) {
  const long s = nb_states_;
  const std::size_t key_words = s == 0 ? 1 : static_cast<std::size_t>((s + 63) / 64);
  const long lanes = 1L << nb_inputs_;
  const long words_per_state = lanes < 64 ? 1 : lanes / 64;
  const std::uint64_t valid = lanes < 64 ? (std::uint64_t(1) << lanes) - 1 : ~std::uint64_t(0);
  const std::uint64_t work_per_state =
      static_cast<std::uint64_t>(words_per_state) * (program_.size() + key_words * 64 * 8 + 64);

  // Slot x, word w at values[x * words_per_state + w].
  const std::size_t width = static_cast<std::size_t>(words_per_state);
  std::vector<std::uint64_t> values(nb_slots_ * width, 0);
  for (std::size_t w = 0; w < width; ++w) values[w] = ~std::uint64_t(0);
  for (long j = 0; j < nb_inputs_; ++j)
    for (std::size_t w = 0; w < width; ++w)
      values[slot_of_variable_[static_cast<std::size_t>(2 * s + j)] * width + w] =
          j < 6 ? kLowInputPatterns[j] : (((w >> (j - 6)) & 1) ? ~std::uint64_t(0) : 0);
  std::vector<std::uint64_t> key(key_words, 0);
  for (long k = 0; k < s; ++k)
    if (automaton_->valeur_initiale_state_var(k) == 1) key[static_cast<std::size_t>(k / 64)] |= std::uint64_t(1) << (k % 64);
  state_set states(key_words);
  states.insert(key.data());
  bool initial_reentered = false;
  // rows[c][l]: bit c of chunk of the next state in lane l, after transposing.
  std::vector<std::uint64_t> rows(key_words * 64, 0);
  std::vector<std::uint64_t> gathered(key_words * 8, 0);  // by lane, then word
  const std::uint64_t output_flip = flip_of_variable_[static_cast<std::size_t>(output_variable_)];
  const std::uint32_t output_slot = slot_of_variable_[static_cast<std::size_t>(output_variable_)];
  std::uint64_t work = 0;

  for (std::size_t current = 0; current < states.size(); ++current) {
    work += work_per_state;
    if (work > work_budget || states.bytes() > kMemoryBudget) return verdict::gave_up;
    const std::uint64_t* state = states.at(current);
    for (long k = 0; k < s; ++k) {
      const std::uint64_t bit = (state[k / 64] >> (k % 64)) & 1 ? ~std::uint64_t(0) : 0;
      std::fill_n(&values[slot_of_variable_[static_cast<std::size_t>(k)] * width], width, bit);
    }
    switch (width) {
      case 1: run_program<1>(values.data()); break;
      case 2: run_program<2>(values.data()); break;
      case 4: run_program<4>(values.data()); break;
      default: run_program<8>(values.data()); break;
    }
    for (std::size_t w = 0; w < width; ++w) {
      if (((values[output_slot * width + w] ^ output_flip) & valid) != valid) return verdict::bad_step;
      std::fill(rows.begin(), rows.end(), 0);
      for (long k = 0; k < s; ++k)
        rows[static_cast<std::size_t>(k)] = values[slot_of_variable_[static_cast<std::size_t>(s + k)] * width + w] ^
                                            flip_of_variable_[static_cast<std::size_t>(s + k)];
      const long used_lanes = lanes < 64 ? lanes : 64;
      if (used_lanes > 8) {
        for (std::size_t c = 0; c < key_words; ++c) transpose_64(&rows[c * 64]);
      } else {
        // Few lanes: gathering their bits costs less than transposing.
        std::fill(gathered.begin(), gathered.end(), 0);
        for (std::size_t c = 0; c < key_words; ++c)
          for (std::size_t bit = 0; bit < 64; ++bit) {
            const std::uint64_t row = rows[c * 64 + bit];
            for (long l = 0; l < used_lanes; ++l)
              gathered[static_cast<std::size_t>(l) * key_words + c] |= ((row >> l) & 1) << bit;
          }
        for (long l = 0; l < used_lanes; ++l)
          for (std::size_t c = 0; c < key_words; ++c)
            rows[c * 64 + static_cast<std::size_t>(l)] = gathered[static_cast<std::size_t>(l) * key_words + c];
      }
      for (long l = 0; l < used_lanes; ++l) {
        bool same_as_previous = l > 0;
        for (std::size_t c = 0; c < key_words; ++c) {
          const std::uint64_t word = rows[c * 64 + static_cast<std::size_t>(l)];
          same_as_previous = same_as_previous && word == key[c];
          key[c] = word;
        }
        if (same_as_previous) continue;
        if (states.insert(key.data())) continue;
        if (!initial_reentered && same_words(key.data(), states.at(0), key_words)) initial_reentered = true;
      }
    }
  }
  states_covered_ = static_cast<long>(states.size()) - (initial_reentered ? 0 : 1);
  return verdict::all_good;
}
