#ifndef NORVEX_AIG_EQUALITY_MERGE_H
#define NORVEX_AIG_EQUALITY_MERGE_H

#include "aig/derived_network.h"
#include "aig/inductive_invariant.h"

// A network with the equalities of an invariant (node = literal of a
// smaller node, as induction's classes give them) merged: each such node is
// its smaller side, so equal logic and registers are built once, and what
// bad does not read goes. Where the equalities hold in every reachable
// state, bad does the same on every run from the initial state, and a
// bounded check there finds the same least step. The inputs stay, in order.
class equality_merge {
 public:
  equality_merge(const derived_network& from, const inductive_invariant& holding);

  const derived_network& merged() const { return merged_; }

 private:
  derived_network merged_;
};

#endif
