#include "verify/bit_parallel_reachability.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "bdd/big_block.h"
#include "bdd/quenda_manager.h"
#include "bdd/quenda_manager_internal.h"
#include "expr/Bddexpressionwood.h"

namespace {

// Lane l of a word of input combinations gives input j the bit j of l.
constexpr std::uint64_t kLowInputPatterns[6] = {
    0xAAAAAAAAAAAAAAAAULL, 0xCCCCCCCCCCCCCCCCULL, 0xF0F0F0F0F0F0F0F0ULL,
    0xFF00FF00FF00FF00ULL, 0xFFFF0000FFFF0000ULL, 0xFFFFFFFF00000000ULL};

// A lock held for a few hundred instructions at most: waiting for it spins
// before it gives the processor away, and never sleeps in the kernel.
class spin_lock {
 public:
  void lock() {
    for (int spins = 0; flag_.test_and_set(std::memory_order_acquire); ++spins) {
      if (spins < 64)
        __builtin_ia32_pause();
      else
        std::this_thread::yield();
    }
  }
  void unlock() { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

// Threads that expand states: one per core, up to this many.
constexpr unsigned kMostThreads = 4;

// Bytes the set of states may hold.
constexpr std::size_t kMemoryBudget = std::size_t(320) << 20;

// One round of the transposition below: swaps the off-diagonal blocks of
// width bits in every 2 * width square. Constant shifts let the compiler
// unroll and vectorise it.
template <int width, std::uint64_t mask>
inline __attribute__((always_inline)) void transpose_round(std::uint64_t* rows) {
  for (int base = 0; base < 64; base += 2 * width)
    for (int k = base; k < base + width; ++k) {
      const std::uint64_t t = ((rows[k] >> width) ^ rows[k + width]) & mask;
      rows[k] ^= t << width;
      rows[k + width] ^= t;
    }
}

inline __attribute__((always_inline)) void transpose_rounds(std::uint64_t* rows) {
  transpose_round<32, 0x00000000FFFFFFFFULL>(rows);
  transpose_round<16, 0x0000FFFF0000FFFFULL>(rows);
  transpose_round<8, 0x00FF00FF00FF00FFULL>(rows);
  transpose_round<4, 0x0F0F0F0F0F0F0F0FULL>(rows);
  transpose_round<2, 0x3333333333333333ULL>(rows);
  transpose_round<1, 0x5555555555555555ULL>(rows);
}

__attribute__((target("avx2"))) void transpose_64_avx2(std::uint64_t* rows) { transpose_rounds(rows); }

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// rows[c] bit l becomes rows[l] bit c.
void transpose_64(std::uint64_t* rows) {
  if (kHasAvx2)
    transpose_64_avx2(rows);
  else
    transpose_rounds(rows);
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
// insertion. A slot holds the high 32 bits of the hash and the number + 1,
// so that most probes that miss compare no state. Those bits also give the
// slot, so that growing the table reads no state.
class state_set {
 public:
  // At most max_bytes of states: their blocks are listed in place reserved
  // at once, so that another thread may read the states already inserted
  // while more are.
  state_set(std::size_t words, std::size_t max_bytes) : words_(words) {
    resize_table(1024);
    blocks_.reserve(max_bytes / (words_ << kBlockBits) / 8 + 1);
  }
  std::size_t size() const { return count_; }
  // True when inserting a new state could need a block more than reserved.
  bool full() const { return (count_ & kBlockMask) == 0 && blocks_.size() == blocks_.capacity(); }
  const std::uint64_t* at(std::size_t i) const { return &blocks_[i >> kBlockBits][(i & kBlockMask) * words_]; }
  std::size_t bytes() const { return blocks_.size() * (words_ << kBlockBits) * 8 + table_size_ * 8; }
  // Fetches the slot where a key of this hash is looked up first.
  void prefetch(std::uint64_t hash) const { __builtin_prefetch(&table_[(hash >> 32) & (table_size_ - 1)]); }
  // Inserts key, whose hash_words is h; true when it was not there yet.
  bool insert(const std::uint64_t* key, std::uint64_t h) {
    if ((count_ + 1) * 2 > table_size_) grow();
    const std::size_t mask = table_size_ - 1;
    const std::uint64_t high = h >> 32 << 32;
    for (std::size_t p = (h >> 32) & mask;; p = (p + 1) & mask) {
      const std::uint64_t e = table_[p];
      if (e == 0) {
        if ((count_ & kBlockMask) == 0) blocks_.emplace_back(new std::uint64_t[words_ << kBlockBits]);
        std::uint64_t* copy = &blocks_[count_ >> kBlockBits][(count_ & kBlockMask) * words_];
        for (std::size_t c = 0; c < words_; ++c) copy[c] = key[c];
        table_[p] = high | ++count_;
        return true;
      }
      if ((e >> 32 << 32) == high && same_words(key, at((e & 0xffffffffu) - 1), words_)) return false;
    }
  }

 private:
  void grow() {
    const big_block old_block = std::move(table_block_);  // read while the new one fills
    const std::uint64_t* entries = table_;
    const std::size_t entry_count = table_size_;
    resize_table(entry_count * 2);
    const std::size_t mask = table_size_ - 1;
    for (std::size_t i = 0; i < entry_count; ++i) {
      const std::uint64_t e = entries[i];
      if (e == 0) continue;
      std::size_t p = (e >> 32) & mask;
      while (table_[p] != 0) p = (p + 1) & mask;
      table_[p] = e;
    }
  }
  // A zeroed table of size slots.
  void resize_table(std::size_t size) {
    table_block_ = big_block(size * sizeof(std::uint64_t));
    table_ = static_cast<std::uint64_t*>(table_block_.data());
    table_size_ = size;
  }
  std::size_t words_;
  std::size_t count_ = 0;
  // States in blocks that never move, so that growing copies none.
  static constexpr std::size_t kBlockBits = 14;
  static constexpr std::size_t kBlockMask = (std::size_t(1) << kBlockBits) - 1;
  // Touched as they fill: wide states make blocks of many pages.
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
  big_block table_block_;
  std::uint64_t* table_ = nullptr;
  std::size_t table_size_ = 0;
};

}  // namespace

bit_parallel_reachability::bit_parallel_reachability(b_automaton* automaton,
                                                     const std::vector<long>& equations,
                                                     long output_variable, unsigned threads)
    : automaton_(automaton),
      nb_states_(automaton->nb_state_vars()),
      nb_inputs_(automaton->nb_inputs()),
      output_variable_(output_variable),
      threads_(threads) {
  compile(equations);
  lay_out_lanes();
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

  // A node's value: a slot, complemented when the flip is all ones.
  struct value_ref {
    std::uint32_t slot;
    std::uint64_t flip;
  };
  std::unordered_map<const bdd_node*, value_ref> value_of;
  auto ref = [&](const bdd_node* node) { return node->var_id == -1 ? value_ref{0, 0} : value_of.at(node); };
  std::vector<std::pair<const bdd_node*, bool>> stack;
  for (long x : equations) {
    const bdd& rhs = table[x]->getBddExp();
    stack.assign(1, {rhs.node(), false});
    while (!stack.empty()) {
      auto [node, children_done] = stack.back();
      stack.pop_back();
      if (node->var_id == -1 || value_of.count(node) != 0) continue;
      if (!children_done) {
        stack.push_back({node, true});
        stack.push_back({node->then_node, false});
        stack.push_back({node->else_node, false});
        continue;
      }
      const long v = m->internals().index_of_id[node->var_id];
      const value_ref selector{slot_of_variable_[static_cast<std::size_t>(v)], flip_of_variable_[static_cast<std::size_t>(v)]};
      if (node->then_node->var_id == -1 && node->else_node->var_id == -1) {
        // A literal is its variable's value: no instruction.
        value_of.emplace(node, selector);
        continue;
      }
      const value_ref then_value = ref(node->then_node);
      value_ref else_value = ref(node->else_node);
      if (node->else_link_type < 0) else_value.flip = ~else_value.flip;
      instruction ins;
      ins.target = nb_slots_++;
      ins.selector = selector.slot;
      ins.selector_flip = selector.flip;
      ins.then_slot = then_value.slot;
      ins.then_flip = then_value.flip;
      ins.else_slot = else_value.slot;
      ins.else_flip = else_value.flip;
      program_.push_back(ins);
      value_of.emplace(node, value_ref{ins.target, 0});
    }
    const value_ref root = ref(rhs.node());
    slot_of_variable_[static_cast<std::size_t>(x)] = root.slot;
    flip_of_variable_[static_cast<std::size_t>(x)] = rhs.link_type() < 0 ? ~root.flip : root.flip;
  }
  split_off_state_program();
}

void bit_parallel_reachability::split_off_state_program() {
  std::vector<char> reads_input(nb_slots_, 0);
  for (long j = 0; j < nb_inputs_; ++j) reads_input[slot_of_variable_[static_cast<std::size_t>(2 * nb_states_ + j)]] = 1;
  std::vector<char> spread(nb_slots_, 0);
  // A slot other than the constant's that reads no input and is read per lane.
  auto read_per_lane = [&](std::uint32_t slot) {
    if (slot != 0 && !reads_input[slot]) spread[slot] = 1;
  };
  std::vector<instruction> per_lane;
  for (const instruction& ins : program_) {
    reads_input[ins.target] = reads_input[ins.selector] | reads_input[ins.then_slot] | reads_input[ins.else_slot];
    if (!reads_input[ins.target]) {
      state_program_.push_back(ins);
      continue;
    }
    per_lane.push_back(ins);
    read_per_lane(ins.selector);
    read_per_lane(ins.then_slot);
    read_per_lane(ins.else_slot);
  }
  program_.swap(per_lane);
  for (long k = 0; k < nb_states_; ++k) read_per_lane(slot_of_variable_[static_cast<std::size_t>(nb_states_ + k)]);
  read_per_lane(slot_of_variable_[static_cast<std::size_t>(output_variable_)]);
  for (std::uint32_t slot = 0; slot < nb_slots_; ++slot)
    if (spread[slot]) spread_slots_.push_back(slot);
}

namespace {

// The width words of one slot as one vector value.
template <std::size_t width>
struct slot_words {
  typedef std::uint64_t type __attribute__((vector_size(width * sizeof(std::uint64_t))));
};

template <std::size_t width>
inline __attribute__((always_inline)) void run_instructions(const bit_parallel_reachability::instruction* first,
                                                            const bit_parallel_reachability::instruction* last,
                                                            std::uint64_t* values) {
  for (const auto* ins = first; ins != last; ++ins) {
    // Whole-slot vectors: the target never overlaps the sources.
    using words = typename slot_words<width>::type;
    words sel, then_value, else_value;
    std::memcpy(&sel, values + ins->selector * width, sizeof sel);
    std::memcpy(&then_value, values + ins->then_slot * width, sizeof then_value);
    std::memcpy(&else_value, values + ins->else_slot * width, sizeof else_value);
    sel ^= ins->selector_flip;
    const words result = (sel & (then_value ^ ins->then_flip)) | (~sel & (else_value ^ ins->else_flip));
    std::memcpy(values + ins->target * width, &result, sizeof result);
  }
}

// The same loop with 256-bit registers, chosen at run time where the
// processor has them.
template <std::size_t width>
__attribute__((target("avx2"))) void run_instructions_avx2(const bit_parallel_reachability::instruction* first,
                                                           const bit_parallel_reachability::instruction* last,
                                                           std::uint64_t* values) {
  run_instructions<width>(first, last, values);
}

}  // namespace

template <std::size_t width>
void bit_parallel_reachability::run_program(const std::vector<instruction>& program, std::uint64_t* values) {
  const instruction* first = program.data();
  const instruction* last = first + program.size();
  if (width >= 4 && kHasAvx2)
    run_instructions_avx2<width>(first, last, values);
  else
    run_instructions<width>(first, last, values);
}

void bit_parallel_reachability::lay_out_lanes() {
  const long s = nb_states_;
  key_words_ = s == 0 ? 1 : static_cast<std::size_t>((s + 63) / 64);
  lanes_ = std::size_t(1) << nb_inputs_;
  states_per_group_ = std::min<std::size_t>(64, std::max<std::size_t>(1, 1024 / lanes_));
  width_ = (states_per_group_ * lanes_ + 63) / 64;
  if (lanes_ >= 64) {
    for (std::uint64_t b = 0; b < (std::uint64_t(1) << states_per_group_); ++b)
      for (std::size_t w = 0; w < width_; ++w)
        whole_word_spread_.push_back(std::uint64_t(0) - ((b >> (w * 64 / lanes_)) & 1));
  } else if (lanes_ <= 8) {
    const std::uint64_t lane_group = (std::uint64_t(1) << lanes_) - 1;
    byte_spread_.assign(256, 0);
    for (std::size_t b = 0; b < 256; ++b)
      for (std::size_t p = 0; p < 8; ++p)
        if ((b >> p) & 1) byte_spread_[b] |= lane_group << (p * lanes_);
  }
  for (long k = 0; k < s; ++k) {
    next_state_offset_.push_back(slot_of_variable_[static_cast<std::size_t>(s + k)] * width_);
    next_state_flip_.push_back(flip_of_variable_[static_cast<std::size_t>(s + k)]);
  }
}

void bit_parallel_reachability::run_lane_program(std::uint64_t* values) const {
  switch (width_) {
    case 1: run_program<1>(program_, values); break;
    case 2: run_program<2>(program_, values); break;
    case 4: run_program<4>(program_, values); break;
    case 8: run_program<8>(program_, values); break;
    default: run_program<16>(program_, values); break;
  }
}

void bit_parallel_reachability::spread_group(const std::uint64_t* state_values, std::size_t first_of_group,
                                             std::uint64_t* values) const {
  for (std::uint32_t x : spread_slots_) {
    const std::uint64_t per_state = state_values[x] >> first_of_group;
    std::uint64_t* slot = &values[x * width_];
    if (lanes_ >= 64) {
      const std::uint64_t group_mask = (std::uint64_t(1) << states_per_group_) - 1;
      std::memcpy(slot, &whole_word_spread_[(per_state & group_mask) * width_], width_ * sizeof(std::uint64_t));
    } else if (lanes_ == 1) {
      slot[0] = per_state;
    } else {
      const std::size_t states_per_word = 64 / lanes_;
      for (std::size_t w = 0; w < width_; ++w) {
        const std::uint64_t in_word = per_state >> (w * states_per_word);
        std::uint64_t word = 0;
        if (lanes_ <= 8) {
          for (std::size_t byte = 0; byte * 8 < states_per_word; ++byte)
            word |= byte_spread_[(in_word >> (byte * 8)) & 0xff] << (byte * 8 * lanes_);
        } else {
          const std::uint64_t lane_group = (std::uint64_t(1) << lanes_) - 1;
          for (std::size_t p = 0; p < states_per_word; ++p)
            if ((in_word >> p) & 1) word |= lane_group << (p * lanes_);
        }
        slot[w] = word;
      }
    }
  }
}

bool bit_parallel_reachability::group_next_states(const std::uint64_t* values, std::size_t group_states,
                                                  std::uint64_t* rows, std::uint64_t* keys,
                                                  std::uint64_t* hashes, std::size_t& distinct) const {
  const long s = nb_states_;
  const std::uint32_t output_slot = slot_of_variable_[static_cast<std::size_t>(output_variable_)];
  const std::uint64_t output_flip = flip_of_variable_[static_cast<std::size_t>(output_variable_)];
  const std::size_t group_lanes = group_states * lanes_;
  distinct = 0;
  for (std::size_t w = 0; w < width_ && w * 64 < group_lanes; ++w) {
    const std::size_t used_lanes = std::min<std::size_t>(64, group_lanes - w * 64);
    const std::uint64_t valid = used_lanes < 64 ? (std::uint64_t(1) << used_lanes) - 1 : ~std::uint64_t(0);
    if (((values[output_slot * width_ + w] ^ output_flip) & valid) != valid) return false;
    // Lanes whose next state differs from the previous lane's; only they
    // are looked up.
    std::uint64_t differs = 1;
    for (long k = 0; k < s; ++k) {
      const std::uint64_t row = values[next_state_offset_[static_cast<std::size_t>(k)] + w] ^
                                next_state_flip_[static_cast<std::size_t>(k)];
      rows[k] = row;
      differs |= row ^ (row << 1);
    }
    differs &= valid;
    // Few such lanes: gathering their bits costs less than transposing.
    const bool gather = static_cast<std::size_t>(__builtin_popcountll(differs)) * static_cast<std::size_t>(s) <=
                        640 * key_words_;
    if (!gather) {
      std::fill(rows + s, rows + key_words_ * 64, 0);
      for (std::size_t c = 0; c < key_words_; ++c) transpose_64(&rows[c * 64]);
    }
    for (std::uint64_t left = differs; left != 0; left &= left - 1, ++distinct) {
      const int l = __builtin_ctzll(left);
      std::uint64_t* key = &keys[distinct * key_words_];
      for (std::size_t c = 0; c < key_words_; ++c) {
        if (!gather) {
          key[c] = rows[c * 64 + static_cast<std::size_t>(l)];
          continue;
        }
        const std::size_t bits = std::min<std::size_t>(64, static_cast<std::size_t>(s) - c * 64);
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < bits; ++b) word |= ((rows[c * 64 + b] >> l) & 1) << b;
        key[c] = word;
      }
      hashes[distinct] = hash_words(key, key_words_);
    }
  }
  return true;
}

bit_parallel_reachability::verdict bit_parallel_reachability::explore(std::uint64_t work_budget) {
  const long s = nb_states_;
  const std::size_t key_words = key_words_;
  const std::uint64_t work_per_group = width_ * (program_.size() + key_words * 64 * 8 + 64) + key_words * 512;
  std::vector<std::uint64_t> initial_state(key_words, 0);
  for (long k = 0; k < s; ++k)
    if (automaton_->valeur_initiale_state_var(k) == 1)
      initial_state[static_cast<std::size_t>(k / 64)] |= std::uint64_t(1) << (k % 64);

  // Each thread owns the states whose hash picks it: it alone looks them
  // up, and it expands them unless a thread with none of its own left takes
  // them first. Next states found for another thread go through that
  // thread's mailbox. The order in which states are expanded changes
  // neither the set reached nor whether some step is bad.
  const unsigned threads =
      threads_ != 0 ? threads_ : std::max(1u, std::min(kMostThreads, std::thread::hardware_concurrency()));
  // Next states in passing: key_words words each, and their hashes.
  struct next_states {
    std::vector<std::uint64_t> keys, hashes;
  };
  struct shard {
    shard(std::size_t key_words, std::size_t max_bytes) : states(key_words, max_bytes) {}
    // Written by its owner only. Any thread may read the states before
    // published and take a batch of them for expansion by moving current.
    state_set states;
    std::atomic<std::size_t> published{0};
    std::atomic<std::size_t> current{0};
    bool initial_reentered = false;
    spin_lock mailbox_lock;
    next_states mailbox;
  };
  std::vector<std::unique_ptr<shard>> shards;
  for (unsigned t = 0; t < threads; ++t) shards.push_back(std::make_unique<shard>(key_words, kMemoryBudget / threads));
  // The hash's top bits pick the owner; the bits below them the table slot.
  auto owner = [threads](std::uint64_t hash) { return static_cast<unsigned>(((hash >> 32) * threads) >> 32); };
  const std::uint64_t initial_hash = hash_words(initial_state.data(), key_words);
  shards[owner(initial_hash)]->states.insert(initial_state.data(), initial_hash);
  shards[owner(initial_hash)]->published = 1;
  // States found and not yet expanded, and next states in mailboxes: zero
  // when the exploration is over. Whatever adds to it does so before the
  // work it counts can be taken away.
  std::atomic<std::int64_t> pending{1};
  std::atomic<std::uint64_t> work{0};
  std::atomic<bool> stopped{false};
  std::atomic<bool> bad_step_met{false};

  // Looks up n next states that the shard mine owns and publishes them;
  // gives how many were new.
  auto look_up = [&](shard& mine, const std::uint64_t* keys, const std::uint64_t* hashes, std::size_t n) {
    // Each table slot is fetched from memory while the next ones are asked for.
    for (std::size_t d = 0; d < n; ++d) mine.states.prefetch(hashes[d]);
    std::int64_t added = 0;
    for (std::size_t d = 0; d < n; ++d) {
      const std::uint64_t* key = keys + d * key_words;
      if (mine.states.full()) {
        stopped = true;  // past the memory budget
        break;
      }
      if (mine.states.insert(key, hashes[d]))
        ++added;
      else if (!mine.initial_reentered && same_words(key, initial_state.data(), key_words))
        mine.initial_reentered = true;
    }
    mine.published.store(mine.states.size(), std::memory_order_release);
    return added;
  };

  // Takes up to 64 published states of part that nobody has
  // taken yet: the count taken, from first on.
  auto take_batch = [&](shard& part, std::size_t& first) -> std::size_t {
    std::size_t taken = part.current.load();
    for (;;) {
      const std::size_t ready = part.published.load(std::memory_order_acquire);
      if (taken >= ready) return 0;
      const std::size_t batch = std::min<std::size_t>(64, ready - taken);
      if (part.current.compare_exchange_weak(taken, taken + batch)) {
        first = taken;
        return batch;
      }
    }
  };

  auto expand_batches = [&](unsigned self) {
    shard& mine = *shards[self];
    // Slot x, word w at values[x * width_ + w]: the constant and the inputs
    // once and for all. Slots start on a cache line, so that no read of
    // one straddles two.
    std::vector<std::uint64_t> values_storage(nb_slots_ * width_ + 7, 0);
    std::uint64_t* const values =
        values_storage.data() + (64 - reinterpret_cast<std::uintptr_t>(values_storage.data()) % 64) % 64 / 8;
    for (std::size_t w = 0; w < width_; ++w) values[w] = ~std::uint64_t(0);
    for (long j = 0; j < nb_inputs_; ++j)
      for (std::size_t w = 0; w < width_; ++w)
        values[slot_of_variable_[static_cast<std::size_t>(2 * s + j)] * width_ + w] =
            j < 6 ? kLowInputPatterns[j] : (((w >> (j - 6)) & 1) ? ~std::uint64_t(0) : 0);
    // The state program's slots, bit p for state p of the batch.
    std::vector<std::uint64_t> state_values(nb_slots_, 0);
    state_values[0] = ~std::uint64_t(0);
    // rows[c][l]: bit c of chunk of the next state in lane l, after transposing.
    std::vector<std::uint64_t> rows(key_words * 64, 0);
    // batch_bits[c][b]: bit b of chunk c of every state of the batch, one bit per state.
    std::vector<std::uint64_t> batch_bits(key_words * 64, 0);
    // The next states of a group to look up, and their hashes.
    std::vector<std::uint64_t> lane_keys(key_words * 64 * width_, 0);
    std::vector<std::uint64_t> lane_hashes(64 * width_, 0);

    next_states incoming;
    std::vector<next_states> outgoing(threads);
    for (int idle_rounds = 0; !stopped.load(std::memory_order_relaxed);) {
      {
        std::lock_guard<spin_lock> lock(mine.mailbox_lock);
        std::swap(incoming, mine.mailbox);
      }
      if (!incoming.hashes.empty()) {
        const std::size_t mail = incoming.hashes.size();
        pending.fetch_add(look_up(mine, incoming.keys.data(), incoming.hashes.data(), mail));
        pending.fetch_sub(static_cast<std::int64_t>(mail));
        incoming.keys.clear();
        incoming.hashes.clear();
      }
      // Own states first, then another thread's.
      std::size_t first = 0, batch = 0;
      shard* from = nullptr;
      for (unsigned t = 0; t < threads && batch == 0; ++t) {
        from = shards[(self + t) % threads].get();
        batch = take_batch(*from, first);
      }
      if (batch == 0) {
        if (pending.load() == 0) return;
        if (++idle_rounds > 64)
          std::this_thread::yield();
        else
          __builtin_ia32_pause();
        continue;
      }
      idle_rounds = 0;
      const std::uint64_t batch_work =
          state_program_.size() + (batch + states_per_group_ - 1) / states_per_group_ * work_per_group;
      if (work.fetch_add(batch_work, std::memory_order_relaxed) + batch_work > work_budget ||
          mine.states.bytes() > kMemoryBudget / threads) {
        stopped = true;
        return;
      }
      std::fill(batch_bits.begin(), batch_bits.end(), 0);
      for (std::size_t p = 0; p < batch; ++p)
        for (std::size_t c = 0; c < key_words; ++c) batch_bits[c * 64 + p] = from->states.at(first + p)[c];

      for (std::size_t c = 0; c < key_words; ++c) transpose_64(&batch_bits[c * 64]);
      for (long k = 0; k < s; ++k)
        state_values[slot_of_variable_[static_cast<std::size_t>(k)]] = batch_bits[static_cast<std::size_t>(k)];
      run_program<1>(state_program_, state_values.data());
      // The batch's states by groups that fill the lanes.
      for (std::size_t first_of_group = 0; first_of_group < batch; first_of_group += states_per_group_) {
        spread_group(state_values.data(), first_of_group, values);
        run_lane_program(values);
        std::size_t distinct = 0;
        if (!group_next_states(values, std::min(states_per_group_, batch - first_of_group), rows.data(),
                               lane_keys.data(), lane_hashes.data(), distinct)) {
          bad_step_met = true;
          stopped = true;
          return;
        }
        // Own next states are looked up here, the others' posted to them;
        // all are counted as pending before the batch stops being.
        std::size_t own = 0;
        std::int64_t posted = 0;
        for (std::size_t d = 0; d < distinct; ++d) {
          const unsigned t = owner(lane_hashes[d]);
          const std::uint64_t* key = &lane_keys[d * key_words];
          if (t == self) {
            for (std::size_t c = 0; c < key_words; ++c) lane_keys[own * key_words + c] = key[c];
            lane_hashes[own++] = lane_hashes[d];
            continue;
          }
          for (std::size_t c = 0; c < key_words; ++c) outgoing[t].keys.push_back(key[c]);
          outgoing[t].hashes.push_back(lane_hashes[d]);
          ++posted;
        }
        pending.fetch_add(look_up(mine, lane_keys.data(), lane_hashes.data(), own) + posted);
        for (unsigned t = 0; t < threads && posted != 0; ++t) {
          if (outgoing[t].hashes.empty()) continue;
          shard& other = *shards[t];
          {
            std::lock_guard<spin_lock> lock(other.mailbox_lock);
            other.mailbox.keys.insert(other.mailbox.keys.end(), outgoing[t].keys.begin(), outgoing[t].keys.end());
            other.mailbox.hashes.insert(other.mailbox.hashes.end(), outgoing[t].hashes.begin(), outgoing[t].hashes.end());
          }
          outgoing[t].keys.clear();
          outgoing[t].hashes.clear();
        }
      }
      pending.fetch_sub(static_cast<std::int64_t>(batch));
    }
  };

  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(expand_batches, t);
  expand_batches(0);
  for (std::thread& helper : helpers) helper.join();
  if (bad_step_met) return verdict::bad_step;
  if (stopped) return verdict::gave_up;
  std::size_t reached = 0;
  bool initial_reentered = false;
  for (const auto& part : shards) {
    reached += part->states.size();
    initial_reentered = initial_reentered || part->initial_reentered;
  }
  states_covered_ = static_cast<long>(reached) - (initial_reentered ? 0 : 1);
  return verdict::all_good;
}
