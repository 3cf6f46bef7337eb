#ifndef NORVEX_AIG_INVARIANT_CHECKER_H
#define NORVEX_AIG_INVARIANT_CHECKER_H

#include <string>

#include "aig/aig_network.h"
#include "aig/inductive_invariant.h"

// Independent check of a proof, on solvers of its own: an engine's
// "equivalent" stands only when its invariant passes here.
class invariant_checker {
 public:
  enum class verdict { holds, refuted, unknown };

  // Checks that invariant is a k-inductive invariant of network that
  // excludes bad: (initiation) its equalities and clauses hold in the first k frames
  // from the initial state; (consecution) holding in k consecutive frames
  // from any state, they hold in the next; (safety) where they hold, bad is
  // false. Each check gets a fresh solver; at most conflict_budget conflicts
  // in all, else unknown. On refuted, why (when given) names the failed check.
  static verdict check(const aig_network& network, aig_literal bad, const inductive_invariant& invariant,
                       long conflict_budget, std::string* why = nullptr, long* conflicts = nullptr);
};

#endif
