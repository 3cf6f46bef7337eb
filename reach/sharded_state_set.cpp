#include "reach/sharded_state_set.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <thread>

#include "reach/pending_work.h"
#include "reach/published_states.h"
#include "util/big_block.h"
#include "util/stop_request.h"

namespace {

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

// States taken for expansion at once: one bit of a word each.
constexpr std::size_t kBatch = 64;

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
  // Inserts key, whose sharded_state_set::hash is h; true when it was not there yet.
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
  // A zeroed table of size slots, its pages written once: a slot is read
  // before it is written, and a page first read and then written faults
  // twice, the second time flushing the other threads' TLBs.
  void resize_table(std::size_t size) {
    table_block_ = big_block(size * sizeof(std::uint64_t));
    table_ = static_cast<std::uint64_t*>(table_block_.data());
    table_size_ = size;
    constexpr std::size_t kSlotsPerPage = 4096 / sizeof(std::uint64_t);
    for (std::size_t i = 0; i < size; i += kSlotsPerPage) reinterpret_cast<volatile std::uint64_t*>(table_)[i] = 0;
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

// Next states in passing: key_words words each, and their hashes.
struct next_states {
  std::vector<std::uint64_t> keys, hashes;
  void clear() {
    keys.clear();
    hashes.clear();
  }
};

struct sharded_state_set::shard {
  shard(std::size_t key_words, std::size_t max_bytes, pending_work& pending)
      : states(key_words, max_bytes), published(pending) {}
  // Written by its owner only; any thread may read the published states.
  state_set states;
  published_states published;
  bool initial_reentered = false;
  spin_lock mailbox_lock;
  next_states mailbox;
};

struct sharded_state_set::run_state {
  // States found and not expanded, next states in mailboxes: zero when the
  // exploration is over.
  pending_work pending{0};
  std::atomic<std::uint64_t> work{0};
  std::atomic<bool> stopped{false};
  std::atomic<bool> bad_step_met{false};
  std::atomic<bool> failed{false};
};

sharded_state_set::sharded_state_set(std::size_t key_words, unsigned threads, std::size_t memory_budget)
    : key_words_(key_words),
      threads_(threads != 0 ? threads : std::max(1u, std::min(kMostThreads, std::thread::hardware_concurrency()))),
      memory_budget_(memory_budget) {}

sharded_state_set::~sharded_state_set() = default;

std::size_t sharded_state_set::size() const {
  std::size_t reached = 0;
  for (const auto& part : shards_) reached += part->states.size();
  return reached;
}

std::size_t sharded_state_set::states_found() const {
  std::size_t found = 0;
  for (const auto& part : shards_) found += part->published.count();
  return found;
}

bool sharded_state_set::initial_reentered() const {
  for (const auto& part : shards_)
    if (part->initial_reentered) return true;
  return false;
}

void sharded_state_set::look_up(shard& mine, const std::uint64_t* keys, const std::uint64_t* hashes,
                                std::size_t n) {
  // Each table slot is fetched from memory while the next ones are asked for.
  for (std::size_t d = 0; d < n; ++d) mine.states.prefetch(hashes[d]);
  for (std::size_t d = 0; d < n; ++d) {
    const std::uint64_t* key = keys + d * key_words_;
    if (mine.states.full()) {
      run_->stopped = true;  // past the memory budget
      break;
    }
    if (!mine.states.insert(key, hashes[d]) && !mine.initial_reentered &&
        same_words(key, initial_state_.data(), key_words_))
      mine.initial_reentered = true;
  }
  mine.published.publish(mine.states.size());
}

sharded_state_set::outcome sharded_state_set::explore(const std::vector<std::uint64_t>& initial_state,
                                                      const std::function<expander()>& make_expander,
                                                      const limits& limits) {
  initial_state_ = initial_state;
  run_ = std::make_unique<run_state>();
  shards_.clear();
  try {
    for (unsigned t = 0; t < threads_; ++t)
      shards_.push_back(std::make_unique<shard>(key_words_, memory_budget_ / threads_, run_->pending));
    const std::uint64_t initial_hash = hash(initial_state_.data(), key_words_);
    shard& first = *shards_[owner(initial_hash)];
    first.states.insert(initial_state_.data(), initial_hash);
    first.published.publish(1);
  } catch (const std::bad_alloc&) {
    return outcome::gave_up;
  }

  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads_; ++t)
    helpers.emplace_back([&, t] { expand_batches(t, make_expander, limits); });
  expand_batches(0, make_expander, limits);
  for (std::thread& helper : helpers) helper.join();
  work_done_ = run_->work.load();
  if (run_->failed) return outcome::gave_up;
  if (run_->bad_step_met) return outcome::bad_step;
  if (run_->stopped) return outcome::gave_up;
  return outcome::complete;
}

void sharded_state_set::expand_batches(unsigned self, const std::function<expander()>& make_expander,
                                       const limits& limits) {
  run_state& run = *run_;
  // Memory that runs out on a thread gives the whole exploration up.
  try {
    shard& mine = *shards_[self];
    const expander expand = make_expander();
    std::vector<std::uint64_t> batch_states(kBatch * key_words_);
    next_states incoming;
    std::vector<next_states> outgoing(threads_);

    // Own next states are looked up here, the others' kept for their
    // owners until the batch is expanded: a mailbox's lock and the pending
    // count are shared lines, taken once a batch rather than once a group.
    std::int64_t to_post = 0;
    const next_state_sink route = [&](std::uint64_t* keys, std::uint64_t* hashes, std::size_t n) {
      std::size_t own = 0;
      for (std::size_t d = 0; d < n; ++d) {
        const unsigned t = owner(hashes[d]);
        const std::uint64_t* key = &keys[d * key_words_];
        if (t == self) {
          for (std::size_t c = 0; c < key_words_; ++c) keys[own * key_words_ + c] = key[c];
          hashes[own++] = hashes[d];
          continue;
        }
        outgoing[t].keys.insert(outgoing[t].keys.end(), key, key + key_words_);
        outgoing[t].hashes.push_back(hashes[d]);
        ++to_post;
      }
      look_up(mine, keys, hashes, own);
      if (limits.after_publishing) limits.after_publishing();
    };
    // All are counted as pending before another thread sees them.
    const auto post = [&] {
      if (to_post == 0) return;
      run.pending.add(to_post);
      to_post = 0;
      for (unsigned t = 0; t < threads_; ++t) {
        if (outgoing[t].hashes.empty()) continue;
        shard& other = *shards_[t];
        {
          std::lock_guard<spin_lock> lock(other.mailbox_lock);
          other.mailbox.keys.insert(other.mailbox.keys.end(), outgoing[t].keys.begin(), outgoing[t].keys.end());
          other.mailbox.hashes.insert(other.mailbox.hashes.end(), outgoing[t].hashes.begin(),
                                      outgoing[t].hashes.end());
        }
        outgoing[t].clear();
      }
    };

    for (int idle_rounds = 0; !run.stopped.load(std::memory_order_relaxed);) {
      if (stop_request::made()) {
        run.stopped = true;
        return;
      }
      if (self == 0 && limits.between_batches) limits.between_batches();
      {
        std::lock_guard<spin_lock> lock(mine.mailbox_lock);
        std::swap(incoming, mine.mailbox);
      }
      if (!incoming.hashes.empty()) {
        const std::size_t mail = incoming.hashes.size();
        look_up(mine, incoming.keys.data(), incoming.hashes.data(), mail);
        if (limits.after_publishing) limits.after_publishing();
        run.pending.finish(static_cast<std::int64_t>(mail));
        incoming.clear();
      }
      // Own states first, then another thread's.
      std::size_t first = 0, batch = 0;
      shard* from = nullptr;
      for (unsigned t = 0; t < threads_ && batch == 0; ++t) {
        from = shards_[(self + t) % threads_].get();
        batch = from->published.take(kBatch, first);
      }
      if (batch == 0) {
        if (run.pending.over()) return;
        if (++idle_rounds > 64)
          std::this_thread::yield();
        else
          __builtin_ia32_pause();
        continue;
      }
      idle_rounds = 0;
      const std::uint64_t batch_work = limits.work_of_batch(batch);
      if (run.work.fetch_add(batch_work, std::memory_order_relaxed) + batch_work > limits.work_budget ||
          mine.states.bytes() > memory_budget_ / threads_) {
        run.stopped = true;
        return;
      }
      for (std::size_t p = 0; p < batch; ++p) {
        const std::uint64_t* state = from->states.at(first + p);
        std::copy(state, state + key_words_, &batch_states[p * key_words_]);
      }
      if (!expand(batch_states.data(), batch, route)) {
        run.bad_step_met = true;
        run.stopped = true;
        return;
      }
      post();
      run.pending.finish(static_cast<std::int64_t>(batch));
    }
  } catch (const std::bad_alloc&) {
    run.failed = true;
    run.stopped = true;
  }
}
