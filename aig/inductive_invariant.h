#ifndef NORVEX_AIG_INDUCTIVE_INVARIANT_H
#define NORVEX_AIG_INDUCTIVE_INVARIANT_H

#include <utility>
#include <vector>

#include "aig/aig_network.h"

// A set of equalities between literals of a network and of clauses
// (disjunctions of literals), claimed to hold in every reachable state and
// to be k-inductive together: holding in k consecutive frames, they hold in
// the next one. A constant is an equality with kAigFalse or kAigTrue; an
// empty clause is false.
struct inductive_invariant {
  int k = 1;
  std::vector<std::pair<aig_literal, aig_literal>> equalities;
  std::vector<std::vector<aig_literal>> clauses;
};

#endif
