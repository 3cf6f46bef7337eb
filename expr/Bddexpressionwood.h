#ifndef NORVEX_EXPR_BDDEXPRESSIONWOOD_H
#define NORVEX_EXPR_BDDEXPRESSIONWOOD_H

#include <list>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bdd/quenda_manager.h"
#include "expr/Bddexpression.h"
#include "util/index_bitset.h"

// A forest of equations over one manager, indexed by variable index, with
// the set of readers of every variable (to_vars) and the dates of a project
// schedule. Invariants: expression_ids holds exactly the indexes with an
// equation; j is in to_vars[i] when equation j reads variable i (the
// simplifications let stale entries live until they rebuild every set).
// The forest owns the equations in its table.
class Bddexpressionwood {
 public:
  // Empty forest over manager (not owned): arrays cover its variables.
  explicit Bddexpressionwood(quenda_manager* manager);
  // Copy of source. With source's common_bdd_manager set the copy shares the
  // manager and no node is copied; otherwise the copy makes (and owns) a
  // manager with the same variables and carries every function into it.
  explicit Bddexpressionwood(const Bddexpressionwood* source);
  Bddexpressionwood(const Bddexpressionwood&) = delete;
  Bddexpressionwood& operator=(const Bddexpressionwood&) = delete;
  // Destroys the equations in the table (and a manager the copy made).
  ~Bddexpressionwood();

  // ---- model
  // The manager's New_var_last(name), then update_bdd_vars().
  bdd New_var_last(const std::string& name);
  // Grows the arrays to the manager's variable count; fatal (status 1)
  // past 2^29 variables.
  void update_bdd_vars();
  // Enters e at the index of its variable, replacing (not destroying) an
  // equation there; reports and ignores a null e or a bad variable.
  void learn_expression(Bddexpression* e);
  // k-th equation by increasing variable index; null with a message when k
  // is outside 0 .. exp_number() - 1. Constant time after the first call
  // that follows a change of the table.
  Bddexpression* exp(int k);
  int exp_number() const { return static_cast<int>(expression_ids.size()); }
  int Nb_bdd_vars() const { return nb_bdd_vars; }
  // The table by variable index (nb_bdd_vars entries are meaningful).
  // Whoever writes through it must keep expression_ids and to_vars right.
  Bddexpression** Exp_table() { return exp_table.data(); }
  int Nb_level() const { return nb_level; }
  int Length() const { return length; }
  quenda_manager* getManager() const { return manager; }
  const index_bitset& Expression_ids() const { return expression_ids; }
  // Readers of variable i; i must be below Nb_bdd_vars().
  const index_set& To_vars(long i) const { return to_vars[i]; }
  // Late date of variable i; i must be below Nb_bdd_vars().
  long Late_date(long i) const { return late_dates[i]; }
  void setLate_date(long i, long date) { late_dates[i] = date; }

  // ---- dates (computed once: a forest whose nb_level is set keeps them)
  // Computes every early and late date and returns nb_level.
  int compute_dates();
  // Raises the early date of the equation at index and of its readers.
  void early_propagation(long index, long date);
  // Raises the late date of variable index and of what its equation reads.
  void late_propagation(long index, long date);
  // Indexes of all equations by increasing early date (then index).
  std::list<long> earliest_sort() const;
  // Indexes of all equations by decreasing late date (then increasing index).
  std::list<long> latest_sort() const;
  // The same order as a vector.
  std::vector<long> latest_order() const;
  // Indexes of the equations whose dates ran past the variable count; empty
  // when there is no loop. Computes the dates first when nb_level is 0.
  std::list<long> loop_detection();

  // ---- simplifications
  // Simplifies every right side under c, then constants_propagation(keep).
  void reduce_expressions(const bdd& c, const std::list<int>& keep);
  // Substitutes constant equations into their readers until none is left;
  // deletes each substituted equation whose user type is not in keep.
  void constants_propagation(const std::list<int>& keep);
  // Rebuilds every dependances set and every reader set from scratch.
  void internal_global_build_dependances();
  // Constant 1 when every equation is constant; otherwise one implicant of
  // the first non-constant right side in latest-date order.
  bdd reduce_proposition_by_assertion();

  // ---- cycle checks
  // Weighted longest chain of readers below variable index; warns (and
  // stops that branch) at depth nb_bdd_vars.
  long down_critical_path(long index, long depth, long base);
  // Weighted longest chain of dependencies above the equation at index;
  // beyond depth nb_bdd_vars substitutes the equation reached (useless_local).
  long up_critical_path(long index, long depth, long base);
  // Substitutes the equation at b into every equation that reads b; an
  // equation that reads its own variable ends the process with status 1.
  void useless_local(long b);

  // ---- text
  void stat(std::ostream& os) const;

  int common_bdd_manager = 0;  // 1: copies share the manager
  quenda_manager* manager = nullptr;

 private:
  friend class Bddexpression;
  friend std::ostream& operator<<(std::ostream& os, const Bddexpressionwood& w);
  struct graph_memo;

  bool has_exp(long i) const {
    return i >= 0 && i < nb_bdd_vars && exp_table[static_cast<std::size_t>(i)] != nullptr;
  }
  void invalidate_order() { exp_order_valid = false; }
  // True when e's dependances are exactly the variables of its right side.
  bool dependances_match(const Bddexpression& e) const;
  bool fast_dates();
  void exact_dates();
  long down_walk(long index, long depth, long base, graph_memo* memo);
  long up_walk(long index, long depth, long base, graph_memo* memo);
  void build_down_memo(long root, graph_memo& memo);
  void build_up_memo(long root, graph_memo& memo);
  // The walks of setBddExp for the changed variable a: down once, then
  // a enters to_vars[d] and the walk up runs, for every d of deps.
  void set_bdd_exp_walks(long a, const std::vector<long>& deps);

  index_bitset expression_ids;
  int nb_bdd_vars = 0;
  int length = 1;
  std::vector<Bddexpression*> exp_table;
  std::vector<index_set> to_vars;
  std::vector<long> late_dates;
  int nb_level = 0;

  std::vector<long> exp_order;  // expression_ids as a vector, for exp(k)
  bool exp_order_valid = false;
  long substitutions = 0;  // useless_local runs that changed the graph
  std::unique_ptr<quenda_manager> own_manager;  // made by a non-sharing copy
};

// The statistics, then "Equations list:" and one line per variable slot.
std::ostream& operator<<(std::ostream& os, const Bddexpressionwood& w);

#endif
