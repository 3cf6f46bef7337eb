#ifndef NORVEX_REACH_SHARDED_STATE_SET_H
#define NORVEX_REACH_SHARDED_STATE_SET_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The states an exploration reaches, as bit vectors of a fixed number of
// words, split among threads by hash, and the scheduler that expands them
// on those threads. Each thread owns the states whose hash picks it: it
// alone looks them up, and it expands them unless a thread with none of
// its own left takes them first. Next states found for another thread go
// through that thread's mailbox. The order in which states are expanded
// changes neither the set reached nor whether some step is bad.
class sharded_state_set {
 public:
  // threads: how many expand states at once; 0 for one per core (at most
  // 4). The states may take at most memory_budget bytes.
  sharded_state_set(std::size_t key_words, unsigned threads, std::size_t memory_budget);
  ~sharded_state_set();
  sharded_state_set(const sharded_state_set&) = delete;
  sharded_state_set& operator=(const sharded_state_set&) = delete;

  // The hash of a state that the set and the expanders agree on; inline,
  // as the expanders hash every next state.
  static std::uint64_t hash(const std::uint64_t* words, std::size_t n) {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL * (n + 1);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= words[i] + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
      h *= 0xbf58476d1ce4e5b9ULL;
    }
    return h ^ (h >> 31);
  }

  // Takes n next states (keys of key_words words, their hashes); may
  // reorder them.
  using next_state_sink = std::function<void(std::uint64_t* keys, std::uint64_t* hashes, std::size_t n)>;
  // Expands n states (key_words words each, from states on) and hands their
  // next states to the sink; false when a step from one of them is bad.
  using expander = std::function<bool(const std::uint64_t* states, std::size_t n, const next_state_sink& sink)>;

  struct limits {
    std::uint64_t work_budget = UINT64_MAX;
    // Work that expanding a batch of n states costs.
    std::function<std::uint64_t(std::size_t n)> work_of_batch = [](std::size_t n) { return n; };
    // Called by a thread each time it has published states, so that tests
    // can widen the windows between threads.
    std::function<void()> after_publishing;
    // Called now and then by the thread that called explore, between two
    // batches, so that it can tell how far the exploration is.
    std::function<void()> between_batches;
  };

  enum class outcome { complete, bad_step, gave_up };
  // Expands every state reached from initial_state. make_expander is
  // called once on each thread for that thread's expander. Gives up past
  // the work budget, the memory budget, when memory runs out, or soon
  // after a stop_request is made.
  outcome explore(const std::vector<std::uint64_t>& initial_state, const std::function<expander()>& make_expander,
                  const limits& limits);

  // After explore: the states entered, the initial one included, and
  // whether a step led back to the initial state.
  std::size_t size() const;
  bool initial_reentered() const;
  unsigned threads() const { return threads_; }
  // The thread that owns the states of this hash: its top bits pick it,
  // the bits below them the table slot.
  unsigned owner(std::uint64_t hash) const { return static_cast<unsigned>(((hash >> 32) * threads_) >> 32); }
  std::uint64_t work_done() const { return work_done_; }
  // During explore: the states entered so far, from any thread.
  std::size_t states_found() const;

 private:
  struct shard;
  void expand_batches(unsigned self, const std::function<expander()>& make_expander, const limits& limits);
  // Looks up n next states that mine owns and publishes the new ones.
  void look_up(shard& mine, const std::uint64_t* keys, const std::uint64_t* hashes, std::size_t n);

  std::size_t key_words_;
  unsigned threads_;
  std::size_t memory_budget_;
  std::vector<std::uint64_t> initial_state_;
  std::vector<std::unique_ptr<shard>> shards_;
  struct run_state;
  std::unique_ptr<run_state> run_;
  std::uint64_t work_done_ = 0;
};

#endif
