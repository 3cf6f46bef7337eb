#ifndef NORVEX_BDD_QUENDA_MANAGER_H
#define NORVEX_BDD_QUENDA_MANAGER_H

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bdd/bdd.h"
#include "bdd/bdd_node.h"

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
                      std::size_t& hash) const;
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
    slots_[where] = (std::uint64_t(hash) >> 32 << 32) | handle;
    if (++count_ * 2 > mask_ + 1) grow();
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
    if (chunk_left_ == 0) new_chunk();
    ++allocated_;
    --chunk_left_;
    return new (next_++) bdd_node();
  }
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
  std::size_t allocated_ = 0;
  std::size_t chunk_left_ = 0;
  bdd_node* next_ = nullptr;
  std::vector<bdd_node*> foreign_;  // entered nodes of no chunk
  std::vector<std::uint32_t> free_;  // handles of released places
};

struct bdd_cache_entry;

// A manager of named variables and of one shared graph of nodes in reduced
// ordered form with complemented else edges. Nodes are never freed while
// the manager lives. A destroyed manager releases its nodes unless handles
// still hold some; such handles may still be copied and destroyed, but no
// operation of the dead manager may be called.
class quenda_manager {
 public:
  // Empty manager: no variables, the terminal node only.
  quenda_manager();
  // New manager with the variables (names, ids, indexes) of source and no
  // other node; its variable nodes get global ids 2 .. var_count + 1.
  explicit quenda_manager(quenda_manager* source);
  quenda_manager(const quenda_manager&) = delete;
  quenda_manager& operator=(const quenda_manager&) = delete;
  ~quenda_manager();

  // ---- variables and lookups
  // Positive literal of a new variable appended to the order, or of the
  // existing variable of that name.
  bdd New_var_last(const std::string& name);
  bdd_node* New_node_var_last(const std::string& name);
  // Positive literal of a new variable appended to the order that prints as
  // name but that lookups by name never find: they go on finding the
  // variable listed under that name, if any. Lets two variables print alike.
  bdd New_unlisted_var_last(const std::string& name);

  bdd Bdd_one();
  bdd Bdd_zero();
  bdd Bdd_var_by_id(long id);
  bdd Bdd_var_by_index(long index);
  bdd Bdd_var_by_name(const std::string& name);
  long Index_var_by_name(const std::string& name);
  long Bdd_if_id(const bdd& f);
  long Bdd_if_index(const bdd& f);
  long Index_var_by_bdd(const bdd& f);
  std::string Name_var_by_index(long index);
  std::string Name_var_by_bdd(const bdd& f);
  std::string Bdd_version();

  // ---- supports
  std::set<long> set_of_id_depend_on(const bdd& f);
  std::set<long> set_of_index_depend_on(const bdd& f);
  // flags: caller-owned array of var_count entries, set to 1 at the index
  // of every variable f depends on and 0 elsewhere.
  void Present_variables(const bdd& f, int* flags);
  int exists_common_variables(const bdd& f, const bdd& g);
  // Sorted ids of the variables below node (shared, owned by the manager).
  const std::vector<long>& node_support(const bdd_node* node);

  // ---- node store
  // The one function that keeps the canonical form. out_link is preset by
  // the caller (normally +1) and receives the result's link type.
  bdd_node* Find_or_create_bdd_node(long index, int then_link, int else_link,
                                    bdd_node* then_node, bdd_node* else_node,
                                    int& out_link);
  void Map_integrate(bdd_node* node);

  // Frees every node that no handle holds, directly or through parents
  // (reference count 0), except variable nodes and the terminal, and clears
  // the computed tables. Global ids are never given again, so texts and
  // orders by id do not change. Raw node pointers held outside handles
  // must not be used afterwards. Returns the number of nodes freed.
  long Bdd_reclaim_unreferenced();
  // ---- marks and numbering
  void Bdd_clear_marks(bdd_node* node);
  void Bdd_global_clear_marks();
  long Bdd_incremental_id(bdd_node* node, long n);

  // ---- boolean operations (every returned handle holds a reference)
  bdd Bdd_not(const bdd& f);
  // Node-level workers on (a * x) and (b * y); out receives the link type.
  bdd_node* Bdd_and(int a, bdd_node* x, int b, bdd_node* y, int& out);
  bdd_node* Bdd_or(int a, bdd_node* x, int b, bdd_node* y, int& out);
  bdd Bdd_and(const bdd& f, const bdd& g);
  bdd Bdd_or(const bdd& f, const bdd& g);
  bdd Bdd_xor(const bdd& f, const bdd& g);
  bdd Bdd_xnor(const bdd& f, const bdd& g);
  bdd Bdd_eq(const bdd& f, const bdd& g);
  bdd Bdd_ite(const bdd& f, const bdd& g, const bdd& h);
  bdd Bdd_ite(int link, long index, const bdd& g, const bdd& h);
  int Bdd_equiv(const bdd& f, const bdd& g);
  int Bdd_imply(const bdd& f, const bdd& g);
  int Bdds_excl(const bdd& f, const bdd& g);
  bdd Bdd_then(const bdd& f);
  bdd Bdd_else(const bdd& f);
  bdd Bdd_if(const bdd& f);
  // f with g substituted for the variable of the positive literal v.
  bdd Bdd_compose(const bdd& f, const bdd& v, const bdd& g);
  bdd Bdd_compose_loc(const bdd& f, const bdd& v, const bdd& g);
  bdd Bdd_exist(const bdd& f, const bdd& v);
  bdd Bdd_cube_reduce(const bdd& f, const bdd& c);
  bdd Bdd_reduce(const bdd& f, const bdd& c);
  int Bdd_depends_on(const bdd& f, const bdd& v);
  int Bdd_is_var(const bdd& f);
  int Bdd_is_negvar(const bdd& f);
  int Bdd_is_tautology(const bdd& f);
  int Bdd_is_tautology(const bdd& f, int value);
  int Bdd_is_one_tautologic(const bdd& f);
  int Bdd_is_zero_tautologic(const bdd& f);
  int Bdd_is_cube(const bdd& f);

  // ---- cubes and literal arrays (one int per variable index:
  // 1 positive literal, 0 negative literal, 2 absent)
  void Bdd_node_to_literals(int link, bdd_node* node, int* literals);
  void Bdd_to_literals(const bdd& f, int* literals);
  bdd Literals_to_bdd(const int* literals);
  int Bdd_OneSat(bdd_node* node, int link, int* literals);
  bdd Bdd_satisfy(const bdd& f);

  // ---- implicants and sums of products (the list is cleared first)
  bdd Bdd_one_implicant(const bdd& f);
  void Bdd_sop_0(const bdd& f, std::list<bdd>& list);
  void Bdd_sop_1(const bdd& f, std::list<bdd>& list);
  void Bdd_sop(const bdd& f, std::list<bdd>& list, int strategy);

  // ---- text forms
  std::string Print_product_to_String_pref_suff(const char* and_op,
                                                const char* not_op,
                                                const char* neg_close,
                                                const bdd& f, const char* pref,
                                                const char* suff);
  std::string Print_sop_to_String_pref_suff(const char* or_op,
                                            const char* and_op,
                                            const char* not_op,
                                            const char* neg_close,
                                            const bdd& f, const char* pref,
                                            const char* suff, int strategy);
  void Print_sop(const char* or_op, const char* and_op, const char* not_op,
                 const char* neg_close, std::ostream& os, const bdd& f,
                 int strategy);

  // ---- structure dumps and statistics
  void Print_bdd_structure(std::ostream& os, const bdd& f);
  void Print_bdd_structure_loc(std::ostream& os, int indent, bdd_node* node);
  void Print_bdd_global_structure_loc(std::ostream& os, int indent,
                                      bdd_node* node);
  void Chars(char c, int count, std::ostream& os);
  void Bdd_stats(std::ostream& os);

  // ---- state (read-only for users)
  long var_count = 0;
  long var_capacity = 16;
  long next_global_id = 2;
  std::vector<std::string> var_names;  // by id
  std::vector<bdd_node*> var_nodes;    // by id
  std::vector<long> index_of_id;       // by id
  std::vector<long> id_of_index;       // by index
  bdd_unique_table unique_map;
  std::map<std::string, long> name_map;
  int gc_calls = 0;
  bdd_node* one_node = nullptr;

 private:
  friend bdd_node* Bdd_isomorphe(quenda_manager* to, quenda_manager* from,
                                 bdd_node* node);
  // Creates and enters the variable node of variable id (both children the
  // terminal, else edge complemented); the next global id goes to it.
  bdd_node* create_variable_node(long id);
  // Doubles the variable tables when they are full.
  void make_room_for_variable();
  // Appends a variable named name (not entered in name_map) and returns its node.
  bdd_node* append_variable(const std::string& name);

  struct impl;
  std::unique_ptr<impl> impl_;
};

// Copy of f (a function of from) in to, variable for variable by index.
bdd Bdd_isomorphe(quenda_manager* to, quenda_manager* from, const bdd& f);
bdd_node* Bdd_isomorphe(quenda_manager* to, quenda_manager* from,
                        bdd_node* node);

#endif
