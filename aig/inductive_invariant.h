#ifndef NORVEX_AIG_INDUCTIVE_INVARIANT_H
#define NORVEX_AIG_INDUCTIVE_INVARIANT_H

#include <utility>
#include <vector>

#include "aig/aig_network.h"

// A set of equalities between literals of a network, claimed to hold in
// every reachable state and to be k-inductive: holding in k consecutive
// frames, they hold in the next one. A constant is an equality with
// kAigFalse or kAigTrue.
struct inductive_invariant {
  int k = 1;
  std::vector<std::pair<aig_literal, aig_literal>> equalities;
};

#endif
