#include "aig/invariant_checker.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "aig/reduced_frames.h"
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


// Classes of the equalities, each led by its smallest node (node order is
// topological, so the leader precedes its class): node x is rep[x] xor
// phase[x]. False when two equalities contradict.
bool classes_of(const aig_network& net, const inductive_invariant& inv, std::vector<std::uint32_t>& rep,
                std::vector<char>& phase) {
  const std::size_t n = net.node_count();
  std::vector<std::uint32_t> parent(n);
  std::vector<char> parity(n, 0);
  for (std::uint32_t x = 0; x < n; ++x) parent[x] = x;
  auto find = [&](std::uint32_t x, char& p) {
    p = 0;
    while (parent[x] != x) {
      p ^= parity[x];
      x = parent[x];
    }
    return x;
  };
  for (const auto& [a, b] : inv.equalities) {
    char pa = 0, pb = 0;
    const std::uint32_t ra = find(aig_node_of(a), pa), rb = find(aig_node_of(b), pb);
    const char want = static_cast<char>(aig_is_complemented(a) ^ aig_is_complemented(b));
    if (ra == rb) {
      if ((pa ^ pb) != want) return false;
      continue;
    }
    // The smaller root leads.
    const std::uint32_t lo = ra < rb ? ra : rb, hi = ra < rb ? rb : ra;
    parent[hi] = lo;
    parity[hi] = static_cast<char>(pa ^ pb ^ want);
  }
  rep.assign(n, 0);
  phase.assign(n, 0);
  for (std::uint32_t x = 0; x < n; ++x) {
    char p = 0;
    rep[x] = find(x, p);
    phase[x] = p;
  }
  return true;
}

}  // namespace

invariant_checker::verdict invariant_checker::check(const aig_network& network, aig_literal bad,
                                                    const inductive_invariant& invariant, long conflict_budget,
                                                    std::string* why, long* conflicts) {
  long spent = 0;
  // Runs one query on its own solver, with at most limit conflicts besides
  // the budget; the query is satisfiable when the invariant fails (what,
  // when not null, names it then).
  auto ask = [&](sat_unrolling& u, const std::vector<int>& assumptions, const char* what,
                 long limit = std::numeric_limits<long>::max()) {
    const long before = u.conflicts();
    const sat_unrolling::answer a =
        u.solve(assumptions, std::min(limit, conflict_budget - spent > 0 ? conflict_budget - spent : 0));
    spent += u.conflicts() - before;
    if (a == sat_unrolling::answer::satisfiable && why != nullptr && what != nullptr) *why = what;
    return a == sat_unrolling::answer::unsatisfiable ? verdict::holds
           : a == sat_unrolling::answer::satisfiable ? verdict::refuted
                                                     : verdict::unknown;
  };
  // Whether any of the violations can be true, batch by batch on the same
  // solver: many small queries are far easier than one disjunction of all.
  auto ask_in_batches = [&](sat_unrolling& u, const std::vector<int>& violated, const char* what) {
    constexpr std::size_t kBatch = 16;
    verdict out = verdict::holds;
    for (std::size_t i = 0; i < violated.size() && out == verdict::holds; i += kBatch) {
      const int act = u.new_variable();
      std::vector<int> some{-act};
      for (std::size_t j = i; j < violated.size() && j < i + kBatch; ++j) some.push_back(violated[j]);
      u.add_clause(some);
      out = ask(u, {act}, what);
      u.add_clause({-act});
    }
    return out;
  };
  const int k = invariant.k < 1 ? 1 : invariant.k;
  verdict v = verdict::holds;
  std::vector<std::uint32_t> rep;
  std::vector<char> phase;
  const bool as_classes = invariant.clauses.empty() && classes_of(network, invariant, rep, phase);
  std::vector<std::uint32_t> members;
  for (std::uint32_t x = 1; x < rep.size(); ++x)
    if (rep[x] != x) members.push_back(x);
  if (as_classes) {
    // Initiation frame by frame on reduced frames from the initial state,
    // where the initial values fold as constants: once frames 0 .. f-1 are
    // shown to hold, frame f may read every node there as its leader, and
    // in frame f the first member to differ from its leader differs from it
    // in the reduced frame too.
    sat_unrolling u(network, true, true);
    reduced_frames rf(network, rep, phase, u, k, 0, true);
    for (int f = 0; f < k && v == verdict::holds; ++f) {
      for (std::uint32_t x : members) {
        rf.want_own(f, x);
        rf.want_speculative(f, x);
      }
      rf.encode();
      std::vector<int> violated;
      for (std::uint32_t x : members) {
        const int a = rf.own(f, x), b = rf.speculative(f, aig_literal_of(x));
        if (a != b) violated.push_back(u.differs(a, b));
      }
      v = ask_in_batches(u, violated, "initiation");
    }
  } else {
    sat_unrolling u(network, true, true);
    std::vector<int> any;
    for (int f = 0; f < k; ++f) {
      u.add_frame();
      for (int x : violations(u, invariant, f)) any.push_back(x);
    }
    v = ask_in_batches(u, any, "initiation");
  }
  if (v == verdict::holds && as_classes) {
    // Consecution on the speculatively reduced frames: where the classes
    // hold in frames 0 .. k-1 every node there equals its leader, and in
    // frame k, in node order, the first member to differ from its leader
    // differs from it in the reduced frame too.
    // Members that are conjunctions first, in one frame where the others
    // hold: in node order, the first of them to differ from its leader
    // differs from it in the reduced frame too. Those shown to follow so
    // from the others in every state need no question of their own in
    // frame k: they follow there once the others hold.
    // A fresh solver every few dozen questions: one that keeps every cone
    // asked assigns them all at each call (b14_opt: 0.074 s to 0.048 s).
    std::vector<std::uint32_t> asked_at_k;
    {
      std::unique_ptr<sat_unrolling> one;
      std::unique_ptr<reduced_frames> frame;
      constexpr long kImpliedConflicts = 200;
      constexpr long kCallsPerSolver = 64;
      for (std::uint32_t x : members) {
        if (network.kind(x) != aig_network::node_kind::conjunction) {
          asked_at_k.push_back(x);
          continue;
        }
        if (!one || one->calls() >= kCallsPerSolver) {
          frame.reset();
          one = std::make_unique<sat_unrolling>(network, false, true);
          frame = std::make_unique<reduced_frames>(network, rep, phase, *one, 1, 0);
        }
        frame->want_own(0, x);
        frame->want_speculative(0, x);
        frame->encode();
        const int a = frame->own(0, x), b = frame->speculative(0, aig_literal_of(x));
        if (a != b && ask(*one, {one->differs(a, b)}, nullptr, kImpliedConflicts) != verdict::holds)
          asked_at_k.push_back(x);
      }
    }
    // Past k = 1, a batch is first asked of two frames, the members held in
    // the first (on its cones): a weaker hypothesis still, where most
    // batches hold and a search assigns far fewer variables.
    std::unique_ptr<sat_unrolling> one_step, u;
    std::unique_ptr<reduced_frames> one_step_frames, rf;
    constexpr long kOneFrameConflicts = 1000;
    // Both solvers are renewed every few batches while they hold cones
    // alone, as above (retimed s35932 pair: consecution 0.22 s to 0.15 s).
    constexpr long kBatchesPerSolver = 8;
    // Batch by batch, first on the cones the batch reads, each node there
    // held to its leader in frames 0 .. k-1: a weaker hypothesis, so what
    // holds there holds. The solver then assigns only those cones. Where a
    // batch is not shown to hold there quickly, the whole hypothesis is
    // encoded and it is asked again.
    constexpr std::size_t kBatch = 16;
    constexpr long kConeConflicts = 2000;
    bool whole = false;
    for (std::size_t i = 0; i < asked_at_k.size() && v == verdict::holds; i += kBatch) {
      const std::size_t end = std::min(asked_at_k.size(), i + kBatch);
      const std::uint32_t* first = asked_at_k.data() + i;
      const std::uint32_t* last = asked_at_k.data() + end;
      if (k > 1) {
        if (!one_step || one_step->calls() >= kBatchesPerSolver) {
          one_step_frames.reset();
          one_step = std::make_unique<sat_unrolling>(network, false, true);
          one_step_frames = std::make_unique<reduced_frames>(network, rep, phase, *one_step, 2, 1);
        }
        const int act = one_step_frames->some_differs(1, first, last);
        if (act == 0) continue;
        const bool held = ask(*one_step, {act}, nullptr, kOneFrameConflicts) == verdict::holds;
        one_step->add_clause({-act});
        if (held) continue;
      }
      if (!u || (!whole && u->calls() >= kBatchesPerSolver)) {
        rf.reset();
        u = std::make_unique<sat_unrolling>(network, false, true);
        rf = std::make_unique<reduced_frames>(network, rep, phase, *u, k + 1, k);
      }
      const int act = rf->some_differs(k, first, last);
      if (act == 0) continue;
      v = whole ? ask(*u, {act}, "consecution") : ask(*u, {act}, nullptr, kConeConflicts);
      if (v != verdict::holds && !whole) {
        whole = true;
        for (std::uint32_t x : members)
          for (int f = 0; f < k; ++f) rf->want_speculative(f, x);
        rf->encode();
        v = ask(*u, {act}, "consecution");
      }
      u->add_clause({-act});
    }
  } else if (v == verdict::holds) {
    sat_unrolling u(network, false, true);
    for (int f = 0; f < k; ++f) {
      u.add_frame();
      for (int x : violations(u, invariant, f)) u.add_clause({-x});
    }
    u.add_frame();
    const std::vector<int> next = violations(u, invariant, k);
    v = ask_in_batches(u, next, "consecution");
  }
  // Safety first on one reduced frame holding only bad's cone, each member
  // there its leader's literal: a weaker hypothesis, so where bad cannot be
  // true there it cannot be true at all; bad is often the constant there,
  // with no search. Where that is not enough, the same frame holds every
  // member next: exactly the states where the classes hold, on far fewer
  // variables than the network's own frame with each equality as clauses.
  if (v == verdict::holds && as_classes) {
    sat_unrolling u(network, false, true);
    reduced_frames frame(network, rep, phase, u, 1, 1);
    frame.want_speculative(0, aig_node_of(bad));
    frame.encode();
    if (ask(u, {frame.speculative(0, bad)}, nullptr) != verdict::holds) {
      for (std::uint32_t x : members) frame.want_speculative(0, x);
      frame.encode();
      v = ask(u, {frame.speculative(0, bad)}, "safety");
    }
  } else if (v == verdict::holds) {
    sat_unrolling u(network, false);
    u.add_frame();
    for (int x : violations(u, invariant, 0)) u.add_clause({-x});
    v = ask(u, {u.literal(0, bad)}, "safety");
  }
  if (conflicts != nullptr) *conflicts = spent;
  return v;
}
