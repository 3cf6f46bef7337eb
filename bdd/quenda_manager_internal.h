#ifndef NORVEX_BDD_QUENDA_MANAGER_INTERNAL_H
#define NORVEX_BDD_QUENDA_MANAGER_INTERNAL_H

// The manager's state, its unique table and computed tables, and the
// workers on raw nodes. For the BDD package and the few callers that work
// on nodes; everyone else uses bdd/quenda_manager.h.

#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bdd/bdd_messages.h"
#include "bdd/bdd_unique_table.h"
#include "bdd/name_table.h"
#include "bdd/quenda_manager.h"
#include "util/big_block.h"

namespace quenda_internal {

inline std::uintptr_t tag(const bdd_node* n, int link) {
  return reinterpret_cast<std::uintptr_t>(n) | (link < 0 ? 1u : 0u);
}

inline std::size_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

}  // namespace quenda_internal

// Entry of the computed table. Keys and the result are raw node pointers;
// no entry holds a reference. Layout of k1: operand node | op << 1 | link
// bit (bit 0 set for a complemented operand); nodes are 8-byte aligned, so
// the low three bits are free. result: node | (link -1 ? 1 : 0).
struct bdd_cache_entry {
  std::uintptr_t k1 = 0;  // 0: empty
  std::uintptr_t k2 = 0;
  std::uintptr_t k3 = 0;
  std::uintptr_t result = 0;
};

struct quenda_manager::impl {
  enum Op { kCube = 1, kCompose = 2 };

  explicit impl(quenda_manager& owner) : m(owner), owner_number(bdd_node_owners::enter(&owner)) {
    resize_cache(1u << 12);
    resize_and(kAndFirstSlots);
  }
  ~impl() { bdd_node_owners::leave(owner_number); }

  quenda_manager& m;
  const std::uint16_t owner_number;  // what this manager's nodes hold as owner

  // ---- state
  long var_count = 0;
  long var_capacity = 16;
  long next_global_id = 2;
  std::vector<std::string> var_names;  // by id
  std::vector<bdd_node*> var_nodes;    // by id
  std::vector<long> index_of_id;       // by id
  std::vector<long> id_of_index;       // by index
  bdd_unique_table unique_map;
  name_table name_map;  // the listed variables' ids by name
  int gc_calls = 0;
  bdd_node* one_node = nullptr;
  // Printing numbers given by Bdd_incremental_id, by node.
  std::unordered_map<const bdd_node*, long> printing_numbers;
  long printing_number(const bdd_node* n) const {
    auto it = printing_numbers.find(n);
    return it == printing_numbers.end() ? 0 : it->second;
  }

  // ---- variables
  // Node of a new variable appended to the order, or of the existing
  // variable of that name.
  bdd_node* New_node_var_last(const std::string& name);
  // Creates and enters the variable node of variable id (both children the
  // terminal, else edge complemented); the next global id goes to it.
  bdd_node* create_variable_node(long id);
  // Doubles the variable tables when they are full.
  void make_room_for_variable();
  // Appends a variable named name (not entered in name_map) and returns its node.
  bdd_node* append_variable(const std::string& name);

  // Sorted ids of the variables below node (shared, owned by the manager).
  const std::vector<long>& node_support(const bdd_node* node);

  // ---- node store
  // The one function that keeps the canonical form. out_link is preset by
  // the caller (normally +1) and receives the result's link type.
  bdd_node* Find_or_create_bdd_node(long index, int then_link, int else_link,
                                    bdd_node* then_node, bdd_node* else_node,
                                    int& out_link);
  void Map_integrate(bdd_node* node);

  // ---- marks and numbering
  void Bdd_clear_marks(bdd_node* node);
  void Bdd_global_clear_marks();
  long Bdd_incremental_id(bdd_node* node, long n);

  // ---- node-level workers on (a * x) and (b * y); out receives the link type
  bdd_node* Bdd_and(int a, bdd_node* x, int b, bdd_node* y, int& out);
  bdd_node* Bdd_or(int a, bdd_node* x, int b, bdd_node* y, int& out);

  // ---- cubes and literal arrays
  void Bdd_node_to_literals(int link, bdd_node* node, int* literals) {
    for (long i = 0; i < var_count; ++i) literals[i] = 2;
    cube_to_literals(link, node, literals, nullptr);
  }
  // The same on an array already all 2, each index set pushed on written
  // when given, so that a caller can clear only those.
  void cube_to_literals(int link, bdd_node* node, int* literals, std::vector<long>* written);
  // All 2 but within a cube_scope: the literal array of one cube.
  std::vector<int> cube_scratch;
  std::vector<long> cube_scratch_set;
  int Bdd_OneSat(bdd_node* node, int link, int* literals);

  // ---- structure dumps
  void Print_bdd_structure_loc(std::ostream& os, int indent, bdd_node* node);
  void Print_bdd_global_structure_loc(std::ostream& os, int indent, bdd_node* node);
  void Chars(char c, int count, std::ostream& os);

  // A new node of the store, not entered.
  bdd_node* alloc() { return unique_map.allocate(); }

  // ---- computed tables
  // Interned supports: one sorted vector per distinct set, shared by nodes.
  struct VecHash {
    std::size_t operator()(const std::vector<long>& v) const {
      std::uint64_t h = v.size();
      for (long x : v) h = quenda_internal::mix(h * 31 + static_cast<std::uint64_t>(x));
      return static_cast<std::size_t>(h);
    }
  };
  std::unordered_set<std::vector<long>, VecHash> supports;
  // Support of each node asked for so far. Nodes below it are not entered:
  // one walk over the graph is cheaper than an entry per node.
  std::unordered_map<const bdd_node*, const std::vector<long>*> support_of;
  // Nodes met by the walk of node_support; empty between walks.
  std::vector<const bdd_node*> support_seen;

  // Computed table, direct mapped, grown with the store.
  big_block cache_block;
  bdd_cache_entry* cache = nullptr;
  std::size_t cache_mask = 0;
  void resize_cache(std::size_t n) {
    cache_block = bdd_messages::table_block(n * sizeof(bdd_cache_entry));
    cache = static_cast<bdd_cache_entry*>(cache_block.data());
    cache_mask = n - 1;
  }

  bdd_cache_entry& slot(std::uintptr_t k1, std::uintptr_t k2, std::uintptr_t k3) {
    std::size_t h = quenda_internal::mix((k1 * 0x9e3779b97f4a7c15ULL) ^ (k2 * 0xc2b2ae3d27d4eb4fULL) ^
                        (k3 * 0x165667b19e3779f9ULL));
    return cache[h & cache_mask];
  }
  // k1 must be a node tag (pointer | link bit); the op is folded into it.
  bool lookup(int op, std::uintptr_t k1, std::uintptr_t k2, std::uintptr_t k3, bdd_node*& r,
              int& link) {
    k1 |= static_cast<std::uintptr_t>(op) << 1;
    const bdd_cache_entry& e = slot(k1, k2, k3);
    if (e.k1 == k1 && e.k2 == k2 && e.k3 == k3) {
      r = reinterpret_cast<bdd_node*>(e.result & ~static_cast<std::uintptr_t>(1));
      link = (e.result & 1) ? -1 : 1;
      return true;
    }
    return false;
  }
  void store(int op, std::uintptr_t k1, std::uintptr_t k2, std::uintptr_t k3, bdd_node* r,
             int link) {
    k1 |= static_cast<std::uintptr_t>(op) << 1;
    bdd_cache_entry& e = slot(k1, k2, k3);
    e.k1 = k1;
    e.k2 = k2;
    e.k3 = k3;
    e.result = quenda_internal::tag(r, link);
  }
  // The table follows the store's size; growing drops the entries, which
  // only costs recomputation.
  void maybe_grow_cache() {
    if (unique_map.allocated() > 2 * (cache_mask + 1) && cache_mask + 1 < (std::size_t(1) << 22))
      resize_cache((cache_mask + 1) * 4);
    if (unique_map.allocated() > 2 * kAndFirstSlots && and_mask + 1 < kAndSlots) resize_and(kAndSlots);
  }
  // Conjunctions are answered from the table when a sub-problem comes back
  // within the same operation, soon after it was solved; a table of 1 MiB
  // answers as many of them as one of 64 MiB (queens and multipliers:
  // within 1 %) and stays in the second-level cache, where every miss of a
  // larger one goes to memory. A small manager has a table of 2^12 slots;
  // past twice as many nodes it gets the full size at once, in a huge page.
  static constexpr std::size_t kAndSlots = std::size_t(1) << 16;
  static constexpr std::size_t kAndFirstSlots = std::size_t(1) << 12;

  // Conjunction table: the commonest operation gets entries of 16 bytes,
  // four to a cache line. An operand is packed as node address >> 3 | link
  // bit (nodes are 16-byte aligned, addresses below 2^48: 45 bits). The
  // slot is the first operand xor a hash of the second, so the low bits
  // of the first operand follow from the slot and only its high bits are
  // kept: second operand (45 bits), result (45 bits) and first operand
  // >> kAndImplied (33 bits) in two words; 0 is an empty entry.
  struct and_entry {
    std::uint64_t a = 0;  // second operand | result low 19 bits << 45
    std::uint64_t b = 0;  // result >> 19 | first operand >> kAndImplied << 26
  };
  static constexpr int kAndImplied = 12;  // the table never has fewer slots
  big_block and_block;
  and_entry* and_cache = nullptr;
  std::size_t and_mask = 0;
  void resize_and(std::size_t n) {
    and_block = bdd_messages::table_block(n * sizeof(and_entry), n == kAndSlots);
    and_cache = static_cast<and_entry*>(and_block.data());
    and_mask = n - 1;
  }
  static constexpr std::uint64_t kLow45 = (std::uint64_t(1) << 45) - 1;
  static constexpr std::uint64_t kLow26 = (std::uint64_t(1) << 26) - 1;
  static std::uint64_t packed(const bdd_node* n, int link) {
    return (reinterpret_cast<std::uintptr_t>(n) >> 3) | (link < 0 ? 1u : 0u);
  }
  // Where packed operands p1 < p2 go in the table, before the mask.
  static std::uint64_t and_hash(std::uint64_t p1, std::uint64_t p2) {
    return p1 ^ ((p2 * 0x9e3779b97f4a7c15ULL) >> 20);
  }
  // The table key of a conjunction: its packed operands, the smaller first
  // (swapped operands make the same nodes), and the hash that places it.
  struct and_key {
    std::uint64_t p1 = 0, p2 = 0, hash = 0;
  };
  // Also starts loading the operands' fields, needed unless the table
  // answers.
  static and_key and_key_of(const bdd_node* x, int a, const bdd_node* y, int b) {
    __builtin_prefetch(x);
    __builtin_prefetch(y);
    const std::uint64_t px = packed(x, a), py = packed(y, b);
    const std::uint64_t p1 = px < py ? px : py, p2 = px < py ? py : px;
    return and_key{p1, p2, and_hash(p1, p2)};
  }
  // The table may be replaced while an operation recurses: the entry is
  // found again from the hash each time.
  and_entry& and_slot(const and_key& k) { return and_cache[k.hash & and_mask]; }
  bool and_lookup(const and_key& k, bdd_node*& r, int& link) {
    const and_entry& e = and_slot(k);
    if ((e.a & kLow45) != k.p2 || (e.b >> 26) != (k.p1 >> kAndImplied)) return false;
    std::uint64_t pr = (e.a >> 45) | ((e.b & kLow26) << 19);
    r = reinterpret_cast<bdd_node*>((pr & ~std::uint64_t(1)) << 3);
    link = (pr & 1) ? -1 : 1;
    return true;
  }
  void and_store(const and_key& k, bdd_node* r, int link) {
    std::uint64_t pr = packed(r, link);
    and_entry& e = and_slot(k);
    e.a = k.p2 | (pr << 45);
    e.b = (pr >> 19) | ((k.p1 >> kAndImplied) << 26);
  }

  long index_of(const bdd_node* n) const {
    return n->var_id < 0 ? -1 : index_of_id[n->var_id];
  }

  // Most calls find the node: only making one leaves the inline probe.
  bdd_node* find_or_create(long id, int link, bdd_node* t, bdd_node* e) {
    std::size_t where, hash;
    if (bdd_node* hit = unique_map.find_slot(id, link, t, e, where, hash)) return hit;
    return create_node(where, hash, id, link, t, e);
  }
  // A node of the key find_slot missed, at the slot it gave.
  bdd_node* create_node(std::size_t where, std::size_t hash, long id, int link, bdd_node* t, bdd_node* e);
  // Find_or_create_bdd_node for callers that keep the order by
  // construction: children strictly below index, index valid.
  bdd_node* make_node(long index, int tl, int el, bdd_node* t, bdd_node* e, int& out) {
    out *= tl;
    if (t == one_node && e == one_node) {
      if (tl * el == 1) return one_node;
      return var_nodes[id_of_index[index]];
    }
    return find_or_create(id_of_index[index], tl * el, t, e);
  }
  // Whether n, a node of this manager, is the node of variable index with
  // those children and else link.
  bool is_node_of(const bdd_node* n, long index, int else_link, const bdd_node* t, const bdd_node* e) const {
    return n->then_node == t && n->else_node == e && n->else_link_type == else_link && index_of(n) == index;
  }
  bdd_node* and_rec(int a, bdd_node* x, int b, bdd_node* y, int& out);
  bdd_node* and_inner(int a, bdd_node* x, int b, bdd_node* y, const and_key& key, int& out);
  // The conjunction of (a * x) and (b * y) when a terminal or equal operands
  // give it at once: the other operand when the first is true (or both are
  // the same), false otherwise.
  bool and_of_terminal(int a, bdd_node* x, int b, bdd_node* y, bdd_node*& r, int& out) const {
    bdd_node* one = one_node;
    auto answer = [&](bool kept, int link, bdd_node* node) {
      out = kept ? link : -1;
      r = kept ? node : one;
      return true;
    };
    if (x == one) return answer(a == 1, b, y);
    if (y == one) return answer(b == 1, a, x);
    if (x == y) return answer(a == b, a, x);
    return false;
  }
  bdd_node* cube_walk(bdd_node* x, int a, const int* lits, long max_present,
                      std::uintptr_t ckey, int& out);
  bdd_node* ite_nodes(int fl, bdd_node* f, int gl, bdd_node* g, int hl, bdd_node* h, int& out);
  bdd_node* compose_rec(int a, bdd_node* x, long vindex, int gl, bdd_node* g,
                        std::uintptr_t vkey, int& out);
  void fatal_null_and(bdd_node* x, bdd_node* y);
  void consistency(bool is_and, int a, bdd_node* x, int b, bdd_node* y, int rl, bdd_node* r);
};

// The literals of a cube in the manager's shared array for the scope's life,
// set and cleared along its path rather than over every variable; cleared
// also when the scope ends by an exception. Scopes do not nest.
class cube_scope {
 public:
  cube_scope(quenda_manager::impl& s, int link, bdd_node* node)
      : literals_(s.cube_scratch), set_(s.cube_scratch_set) {
    const std::size_t size = static_cast<std::size_t>(s.var_count > 0 ? s.var_count : 1);
    if (literals_.size() < size) literals_.resize(size, 2);
    set_.clear();
    s.cube_to_literals(link, node, literals_.data(), &set_);
  }
  ~cube_scope() {
    for (long idx : set_) literals_[static_cast<std::size_t>(idx)] = 2;
  }
  cube_scope(const cube_scope&) = delete;
  cube_scope& operator=(const cube_scope&) = delete;
  // By variable index: 0, 1, or 2 for an absent variable.
  const int* literals() const { return literals_.data(); }
  // The indexes present, in path order: increasing.
  const std::vector<long>& present() const { return set_; }
  long deepest() const { return set_.empty() ? -1 : set_.back(); }

 private:
  std::vector<int>& literals_;
  std::vector<long>& set_;
};

#endif
