#ifndef NORVEX_BDD_QUENDA_MANAGER_H
#define NORVEX_BDD_QUENDA_MANAGER_H

#include <cstddef>
#include <list>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "bdd/bdd.h"
#include "bdd/bdd_node.h"

// A manager of named variables and of one shared graph of nodes in reduced
// ordered form with complemented else edges. Nodes live until
// Bdd_reclaim_unreferenced frees those no handle holds. A destroyed manager releases its nodes unless handles
// still hold some; such handles may still be copied and destroyed, but no
// operation of the dead manager may be called.
//
// This header holds what users of handles call. The manager's state, its
// unique table and the node-level workers are declared in
// bdd/quenda_manager_internal.h, for the BDD package and the few callers
// that work on raw nodes.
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
  // The same indexes into out, increasing.
  void index_depend_on(const bdd& f, std::vector<long>& out);
  // flags: caller-owned array of var_count entries, set to 1 at the index
  // of every variable f depends on and 0 elsewhere.
  void Present_variables(const bdd& f, int* flags);
  int exists_common_variables(const bdd& f, const bdd& g);

  // Frees every node that no handle holds, directly or through parents
  // (reference count 0), except variable nodes and the terminal, and clears
  // the computed tables. Global ids are never given again, so texts and
  // orders by id do not change. Raw node pointers held outside handles
  // must not be used afterwards. Returns the number of nodes freed.
  long Bdd_reclaim_unreferenced();

  // ---- boolean operations (every returned handle holds a reference)
  bdd Bdd_not(const bdd& f);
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
  // The same cofactor of f by the cube c, for callers that keep c's literal
  // array (by variable index; 2 for an absent variable) and its deepest
  // present index: no array is made per call. Results are cached under c,
  // so literals and deepest must be those of c.
  bdd Bdd_cube_reduce(const bdd& f, const bdd& c, const int* literals, long deepest);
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
  void Bdd_to_literals(const bdd& f, int* literals);
  bdd Literals_to_bdd(const int* literals);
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
  void Bdd_stats(std::ostream& os);

  // ---- state, read only
  // Number of variables.
  long var_count() const;
  // Global id the next node created gets.
  long next_global_id() const;
  // Inner nodes in the unique table.
  std::size_t node_count() const;
  // Nodes handed out by the store, released ones included.
  std::size_t allocated_node_count() const;
  // For a scratch manager of work that may give up: once limit nodes have
  // been handed out, an operation that needs a new one throws
  // std::bad_alloc. The manager then stays consistent and can be destroyed.
  void set_node_limit(std::size_t limit);
  // For such a manager too: once a stop_request is made, an operation that
  // needs a new node throws std::bad_alloc soon, the manager consistent.
  void set_stops_on_request(bool stops);
  // Times unreferenced nodes were freed: memos of nodes are stale when it changes.
  int gc_calls() const;

  // The state and the node-level workers, complete in
  // bdd/quenda_manager_internal.h.
  struct impl;
  impl& internals() { return *impl_; }
  const impl& internals() const { return *impl_; }

 private:
  std::unique_ptr<impl> impl_;
};

// Copy of f (a function of from) in to, variable for variable by index.
bdd Bdd_isomorphe(quenda_manager* to, quenda_manager* from, const bdd& f);

#endif
