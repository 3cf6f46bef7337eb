#include "aig/invariant_checker.h"

#include <vector>

#include "aig/sat_unrolling.h"

namespace {

// Solver literals that are true exactly where an equality or a clause
// fails in frame f: both directions, since the checks assume them false in
// some frames and ask for one true in another.
std::vector<int> violations(sat_unrolling& u, const inductive_invariant& inv, int f) {
  std::vector<int> out;
  for (const auto& [a, b] : inv.equalities) out.push_back(u.xor_of(u.literal(f, a), u.literal(f, b)));
  for (const std::vector<aig_literal>& clause : inv.clauses) {
    const int v = u.new_variable();
    std::vector<int> some_true{v};
    for (aig_literal l : clause) {
      u.add_clause({-v, -u.literal(f, l)});
      some_true.push_back(u.literal(f, l));
    }
    u.add_clause(some_true);
    out.push_back(v);
  }
  return out;
}

}  // namespace

invariant_checker::verdict invariant_checker::check(const aig_network& network, aig_literal bad,
                                                    const inductive_invariant& invariant, long conflict_budget,
                                                    std::string* why, long* conflicts) {
  long spent = 0;
  // Runs one query on its own solver; the query is satisfiable when the
  // invariant fails.
  auto ask = [&](sat_unrolling& u, const std::vector<int>& assumptions, const char* what) {
    const long before = u.conflicts();
    const sat_unrolling::answer a = u.solve(assumptions, conflict_budget - spent > 0 ? conflict_budget - spent : 0);
    spent += u.conflicts() - before;
    if (a == sat_unrolling::answer::satisfiable && why != nullptr) *why = what;
    return a == sat_unrolling::answer::unsatisfiable ? verdict::holds
           : a == sat_unrolling::answer::satisfiable ? verdict::refuted
                                                     : verdict::unknown;
  };
  const int k = invariant.k < 1 ? 1 : invariant.k;
  verdict v = verdict::holds;
  {
    sat_unrolling u(network, true);
    std::vector<int> any;
    for (int f = 0; f < k; ++f) {
      u.add_frame();
      for (int x : violations(u, invariant, f)) any.push_back(x);
    }
    u.add_clause(any);
    v = ask(u, {}, "initiation");
  }
  if (v == verdict::holds) {
    sat_unrolling u(network, false, true);
    for (int f = 0; f < k; ++f) {
      u.add_frame();
      for (int x : violations(u, invariant, f)) u.add_clause({-x});
    }
    u.add_frame();
    // Frame k's violations in batches on the same solver: many small
    // queries are far easier than one disjunction of them all, and
    // consecution holds exactly when every batch is refuted.
    const std::vector<int> next = violations(u, invariant, k);
    constexpr std::size_t kBatch = 16;
    for (std::size_t i = 0; i < next.size() && v == verdict::holds; i += kBatch) {
      const int act = u.new_variable();
      std::vector<int> some{-act};
      for (std::size_t j = i; j < next.size() && j < i + kBatch; ++j) some.push_back(next[j]);
      u.add_clause(some);
      v = ask(u, {act}, "consecution");
      u.add_clause({-act});
    }
  }
  if (v == verdict::holds) {
    sat_unrolling u(network, false);
    u.add_frame();
    for (int x : violations(u, invariant, 0)) u.add_clause({-x});
    v = ask(u, {u.literal(0, bad)}, "safety");
  }
  if (conflicts != nullptr) *conflicts = spent;
  return v;
}
