#ifndef NORVEX_BDD_BDD_UNIQUE_TABLE_H
#define NORVEX_BDD_BDD_UNIQUE_TABLE_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "bdd/bdd_node.h"
#include "util/stop_request.h"

// How a key is hashed and compared; the table's probe is inline, since it
// runs for every node an operation makes or finds.
namespace bdd_unique_key {

// The unique table reads only the high 32 bits, where a product depends on
// every bit of its operand; node addresses stay below 2^48 and are 16-byte
// aligned, which leaves room for the variable and the link.
inline std::size_t key_hash(long var_id, int else_link, const bdd_node* t, const bdd_node* e) {
  // The variable is spread over every bit: the slot comes from the high
  // half, and variable nodes share both children.
  std::uint64_t h = (reinterpret_cast<std::uintptr_t>(t) ^ (static_cast<std::uint64_t>(var_id) * 0xff51afd7ed558ccdULL)) *
                    0x9e3779b97f4a7c15ULL;
  h ^= (reinterpret_cast<std::uintptr_t>(e) | (else_link < 0 ? 1u : 0u)) * 0xc2b2ae3d27d4eb4fULL;
  return static_cast<std::size_t>(h);
}

inline std::uint64_t slot_hash(std::size_t h) { return static_cast<std::uint64_t>(h) >> 32; }
inline std::uint64_t make_slot(std::size_t h, std::uint32_t handle) {
  return (slot_hash(h) << 32) | handle;
}
inline bool same_key(const bdd_node* n, long var_id, int else_link, const bdd_node* t,
                     const bdd_node* e) {
  return n->then_node == t && n->else_node == e && n->var_id == var_id &&
         n->else_link_type == else_link;
}

}  // namespace bdd_unique_key

// Unique table: one entry per inner node, keyed exactly by (variable id,
// then node, else node, else link type), so lookups stay exact whatever
// the global ids. It also keeps the manager's nodes: chunks of 1024 << k
// nodes that never move, so a node's position in creation order gives its
// chunk and place. Open addressing with linear probing; a slot holds 32
// hash bits and the node's position + 1, so probes that miss and growing
// never read a node.
class bdd_unique_table {
 public:
  bdd_unique_table();
  ~bdd_unique_table();
  bdd_unique_table(const bdd_unique_table&) = delete;
  bdd_unique_table& operator=(const bdd_unique_table&) = delete;
  bdd_node* find(long var_id, int else_link, const bdd_node* then_node,
                 const bdd_node* else_node) const;
  // Enters node under its own key; an entry with the same key is replaced.
  void insert(bdd_node* node);
  // One probe for lookup and insertion: the node of the key, or null with
  // where and hash set for create_at.
  bdd_node* find_slot(long var_id, int else_link, const bdd_node* then_node,
                      const bdd_node* else_node, std::size_t& where,
                      std::size_t& hash) const {
    const std::size_t h = bdd_unique_key::key_hash(var_id, else_link, then_node, else_node);
    const std::uint64_t tg = bdd_unique_key::slot_hash(h);
    const std::size_t mask = mask_;
    for (std::size_t i = tg & mask;; i = (i + 1) & mask) {
      const std::uint64_t s = slots_[i];
      if (!s) {
        where = i;
        hash = h;
        return nullptr;
      }
      if (s >> 32 == tg) {
        bdd_node* n = node_at(static_cast<std::uint32_t>(s));
        if (bdd_unique_key::same_key(n, var_id, else_link, then_node, else_node)) return n;
      }
    }
  }
  // A new node of the store entered at the slot find_slot just gave, where
  // nothing entered since; the caller gives it the key find_slot missed.
  bdd_node* create_at(std::size_t where, std::size_t hash) {
    std::uint32_t handle;
    bdd_node* n;
    if (!free_.empty()) {
      handle = free_.back();
      free_.pop_back();
      n = new (node_at(handle)) bdd_node();
    } else {
      n = allocate();
      handle = static_cast<std::uint32_t>(allocated_);
    }
    slots_[where] = bdd_unique_key::make_slot(hash, handle);
    if (++count_ > most_entries()) grow();
    return n;
  }
  // Removes from the table every entry whose node dead() accepts, and keeps
  // those nodes' places for the next nodes create_at makes. The caller
  // must hold no other pointer to them.
  template <class F>
  std::size_t release_if(F dead) {
    std::vector<std::uint64_t> kept;
    kept.reserve(count_);
    std::size_t released = 0;
    for (std::size_t k = 0; k <= mask_; ++k) {
      const std::uint64_t s = slots_[k];
      if (!s) continue;
      const std::uint32_t handle = static_cast<std::uint32_t>(s);
      if (!(handle & 0x80000000u) && dead(node_at(handle))) {
        free_.push_back(handle);
        ++released;
      } else {
        kept.push_back(s);
      }
      slots_[k] = 0;
    }
    count_ = kept.size();
    // Slots keep the hash bits their place depends on: no node is read.
    for (std::uint64_t s : kept) {
      std::size_t i = (s >> 32) & mask_;
      while (slots_[i]) i = (i + 1) & mask_;
      slots_[i] = s;
    }
    return released;
  }
  // Places released by release_if and not yet reused.
  std::size_t released() const { return free_.size(); }
  // A new node of the store, not entered.
  bdd_node* allocate() {
    if (allocated_ >= next_check_) check_limits();
    if (chunk_left_ == 0) new_chunk();
    ++allocated_;
    --chunk_left_;
    return new (next_++) bdd_node();
  }
  // Past limit nodes handed out, allocate throws std::bad_alloc before it
  // changes anything.
  void set_node_limit(std::size_t limit) {
    node_limit_ = limit;
    next_check_ = std::min(next_check_, limit);
  }
  // With stops set, allocate also throws std::bad_alloc soon after a
  // stop_request is made: it looks every kStopPollNodes nodes.
  void set_stops_on_request(bool stops) {
    stops_on_request_ = stops;
    next_check_ = std::min(next_check_, allocated_);
  }
  static constexpr std::size_t kStopPollNodes = 4096;
  // Nodes handed out by the store, entered or not.
  std::size_t allocated() const { return allocated_; }
  std::size_t size() const { return count_; }
  // Every node in the table, in no particular order.
  std::vector<bdd_node*> nodes() const;
  // Every node of the store in creation order, entered or not.
  template <class F>
  void for_each_allocated(F f) const {
    std::size_t left = allocated_;
    for (int k = 0; left > 0; ++k) {
      std::size_t n = std::min(left, std::size_t(1024) << k);
      for (std::size_t i = 0; i < n; ++i) f(chunk_[k] + i);
      left -= n;
    }
  }
  // Leaves the store's memory in place until the process ends.
  void keep_store();

 private:
  void grow();
  void new_chunk();
  void check_limits() {
    if (allocated_ >= node_limit_ || (stops_on_request_ && stop_request::made())) throw std::bad_alloc();
    next_check_ = stops_on_request_ ? std::min(node_limit_, allocated_ + kStopPollNodes) : node_limit_;
  }
  // Four entries in five slots at most: a probe passes a slot on its hash
  // bits alone, and a smaller table stays in the caches (a manager of 1.6
  // million nodes keeps 16 MiB of slots instead of 32).
  std::size_t most_entries() const { return (mask_ + 1) / 5 * 4; }
  bdd_node* node_at(std::uint32_t handle) const {
    if (handle & 0x80000000u) return foreign_[handle & 0x7fffffffu];
    std::uint64_t p = std::uint64_t(handle) + 1023;  // position + 1024
    int b = 63 - __builtin_clzll(p);
    return chunk_[b - 10] + (p - (std::uint64_t(1) << b));
  }
  std::uint32_t handle_of(const bdd_node* node);
  struct storage;
  struct node_blocks;
  std::unique_ptr<storage> store_;
  std::unique_ptr<node_blocks> blocks_;
  std::uint64_t* slots_ = nullptr;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
  bdd_node* chunk_[32] = {};
  std::size_t chunks_ = 0;  // chunks begun
  std::size_t allocated_ = 0;
  std::size_t node_limit_ = SIZE_MAX;
  // allocate calls check_limits once this many nodes are handed out.
  std::size_t next_check_ = SIZE_MAX;
  bool stops_on_request_ = false;
  std::size_t chunk_left_ = 0;
  bdd_node* next_ = nullptr;
  std::vector<bdd_node*> foreign_;  // entered nodes of no chunk
  std::vector<std::uint32_t> free_;  // handles of released places
};

#endif
