#ifndef NORVEX_AIG_SAT_UNROLLING_H
#define NORVEX_AIG_SAT_UNROLLING_H

#include <initializer_list>
#include <memory>
#include <vector>

#include "aig/aig_network.h"

namespace CaDiCaL {
class Solver;
}

// Time frames of a network in one incremental CaDiCaL instance: frame f's
// latches are frame f - 1's next states; frame 0's latches are their
// initial values (from_init) or free. Every node of a frame gets a
// variable, tied by the three clauses of its conjunction. Budgets are
// conflict counts, so answers do not depend on the machine.
class sat_unrolling {
 public:
  enum class answer { satisfiable, unsatisfiable, unknown };

  // keep_variables turns variable elimination off: where clauses keep
  // arriving between many calls, eliminated variables are restored and
  // models extended at every call.
  sat_unrolling(const aig_network& network, bool from_init, bool keep_variables = false);
  ~sat_unrolling();
  sat_unrolling(const sat_unrolling&) = delete;
  sat_unrolling& operator=(const sat_unrolling&) = delete;

  // Encodes one more frame; returns its index.
  int add_frame();
  int frames() const { return static_cast<int>(node_vars_.size()); }

  // Solver literal of l in frame f (f < frames()).
  int literal(int frame, aig_literal l) const {
    const int v = node_vars_[static_cast<std::size_t>(frame)][aig_node_of(l)];
    return aig_is_complemented(l) ? -v : v;
  }
  // A fresh solver variable (positive literal).
  int new_variable() { return ++variables_; }
  void add_clause(const std::vector<int>& clause);
  // The same for a clause written in braces, with no heap allocation.
  void add_clause(std::initializer_list<int> clause);
  // v <-> a xor b, for a fresh v.
  int xor_of(int a, int b);
  // v -> a xor b, for a fresh v: enough where v is only assumed or asked.
  int differs(int a, int b);
  // a <-> b.
  void add_equal(int a, int b) {
    add_clause({-a, b});
    add_clause({a, -b});
  }

  // Solves under the assumptions with at most conflict_limit conflicts
  // (negative: none), which are added to conflicts(). unknown also soon
  // after a stop_request is made.
  answer solve(const std::vector<int>& assumptions, long conflict_limit);
  // After satisfiable: the value of a solver literal.
  bool value(int lit) const;
  // After unsatisfiable: whether assumption lit was used in the refutation.
  bool failed(int lit) const;

  long conflicts() const;
  long calls() const { return calls_; }

 private:
  struct counter;
  struct stopper;

  const aig_network& network_;
  bool from_init_;
  std::unique_ptr<CaDiCaL::Solver> solver_;
  std::unique_ptr<counter> counter_;
  std::unique_ptr<stopper> stopper_;
  int variables_ = 0;
  int true_var_ = 0;
  long calls_ = 0;
  // Per frame, per node: the node's solver variable.
  std::vector<std::vector<int>> node_vars_;
};

#endif
