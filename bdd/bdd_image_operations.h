#ifndef NORVEX_BDD_BDD_IMAGE_OPERATIONS_H
#define NORVEX_BDD_BDD_IMAGE_OPERATIONS_H

#include <cstdint>
#include <vector>

#include "bdd/quenda_manager.h"

// The operations of image computation over one manager: quantification,
// the relational product, renaming, composition from another manager,
// minterm and node counts. Results are memoised in a lossy table owned by
// this object, emptied at the start of an operation when the manager has
// freed nodes since the last one (freed places are reused). Variable sets
// are given as positive cubes.
class bdd_image_operations {
 public:
  explicit bdd_image_operations(quenda_manager* manager);
  bdd_image_operations(const bdd_image_operations&) = delete;
  bdd_image_operations& operator=(const bdd_image_operations&) = delete;

  quenda_manager* manager() const { return m_; }

  // Positive cube of the variables at the given indexes.
  bdd cube_of_indexes(const std::vector<long>& indexes);
  // Exists the variables of the positive cube vars: f.
  bdd exist(const bdd& f, const bdd& vars);
  // Exists the variables of the positive cube vars: f and g, without
  // building the conjunction first.
  bdd and_exist(const bdd& f, const bdd& g, const bdd& vars);
  // f with variable index v replaced by variable index_map[v] (-1 or a
  // missing entry: kept). Any map is accepted; a map that keeps the order
  // of f's support costs one node per node.
  bdd rename(const bdd& f, const std::vector<long>& index_map);
  // f, a function of manager from, with every variable of index v replaced
  // by substitutes[v], a function of this manager. f must depend only on
  // indexes that have a non-empty substitute.
  bdd compose_from(quenda_manager* from, const bdd& f, const std::vector<bdd>& substitutes);
  // Number of assignments of the variables at indexes (at most 255 of
  // them, f depending on no other) that satisfy f, exactly; false when f
  // reads another variable, the set is too large or the count reaches 2^63.
  bool count_minterms(const bdd& f, const std::vector<long>& indexes, std::uint64_t& count);
  // Inner nodes below f.
  std::size_t count_nodes(const bdd& f);

 private:
  struct edge {
    bdd_node* node;
    int link;
  };
  struct cache_entry {
    std::uintptr_t k1 = 0, k2 = 0, k3 = 0;
    std::uintptr_t result = 0;
  };

  bool is_constant(edge e) const { return e.node->var_id == -1; }
  bool is_one(edge e) const { return is_constant(e) && e.link == 1; }
  bool is_zero(edge e) const { return is_constant(e) && e.link == -1; }
  long index_of(edge e) const;
  edge high(edge e) const { return {e.node->then_node, e.link}; }
  edge low(edge e) const { return {e.node->else_node, e.link * e.node->else_link_type}; }
  edge one() const;
  edge zero() const;
  static std::uintptr_t tag(edge e) {
    return reinterpret_cast<std::uintptr_t>(e.node) | (e.link < 0 ? 1u : 0u);
  }
  static edge untag(std::uintptr_t t) {
    return {reinterpret_cast<bdd_node*>(t & ~std::uintptr_t(1)), (t & 1) ? -1 : 1};
  }
  edge of(const bdd& f) const { return {f.node(), f.link_type()}; }
  bdd handle(edge e) { return bdd(m_, e.link, e.node); }

  // The node on variable index with the given children; index is above both.
  edge make(long index, edge t, edge e);
  edge and_edges(edge f, edge g);
  edge or_edges(edge f, edge g);
  // Function of the variable at index with children t and e, whatever the
  // order of index against the children's variables.
  edge ite_var(long index, edge t, edge e);

  edge exist_rec(edge f, edge vars);
  edge and_exist_rec(edge f, edge g, edge vars);
  edge rename_rec(edge f, const std::vector<long>& index_map, std::uintptr_t key);
  edge compose_rec(quenda_manager* from, edge f, const std::vector<bdd>& substitutes,
                   std::uintptr_t key);

  enum op : std::uintptr_t { kExist = 1, kAndExist = 2, kRename = 3, kCompose = 4 };
  bool lookup(op o, std::uintptr_t k1, std::uintptr_t k2, std::uintptr_t k3, edge& r);
  void store(op o, std::uintptr_t k1, std::uintptr_t k2, std::uintptr_t k3, edge r);
  void fit_cache();

  quenda_manager* m_;
  quenda_manager::impl* in_;  // m_'s state and node-level workers
  std::vector<cache_entry> cache_;
  // Every call of rename or compose_from gets its own key, since its map is
  // not part of the entries.
  std::uintptr_t call_serial_ = 0;
  int gc_epoch_ = 0;  // the manager's gc_calls() when the table was last valid
};

#endif
