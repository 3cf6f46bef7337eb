/*
 * Builds a network together with a name for each of its nodes, a literal of the extended original.
 * names_ is indexed by node, so it must grow exactly when network_ does. Invariants found here go
 * back through those names. The static read_by stands apart: it propagates constants forward, then
 * walks back from bad.
 */
#include "aig/derived_network.h"

#include <cstdint>

derived_network derived_network::identity(const aig_network& original, aig_literal bad, aig_network& extended) {
  derived_network out(extended);
  out.network_ = original;
  out.bad_ = bad;
  out.names_.resize(original.node_count());
  for (std::uint32_t x = 0; x < out.names_.size(); ++x) out.names_[x] = aig_literal_of(x);
  return out;
}

std::vector<char> derived_network::read_by(const aig_network& net, aig_literal bad,
                                           const std::vector<aig_literal>& stands_for, std::vector<char>& constant) {
  using kind = aig_network::node_kind;
  const std::size_t n = net.node_count();
  // Node order is topological, and a node stands for one no larger.
  constant.assign(n, kNotConstant);
  constant[0] = 0;
  // Inputs and latches that stand for themselves stay kNotConstant, even a latch whose next state
  // is constant.
  for (std::uint32_t x = 1; x < n; ++x) {
    if (stands_for[x] != aig_literal_of(x))
      constant[x] = ternary_of(constant, stands_for[x]);
    else if (net.kind(x) == kind::conjunction)
      constant[x] = ternary_and(ternary_of(constant, net.fanin0(x)), ternary_of(constant, net.fanin1(x)));
  }
  std::vector<char> read(n, 0);
  std::vector<std::uint32_t> todo{aig_node_of(bad)};
  auto visit = [&](aig_literal l) {
    if (constant[aig_node_of(l)] == kNotConstant) todo.push_back(aig_node_of(l));
  };
  while (!todo.empty()) {
    const std::uint32_t x = todo.back();
    todo.pop_back();
    // Needed besides the test in visit: bad is queued untested, and a node can be queued by
    // several readers.
    if (read[x] || constant[x] != kNotConstant) continue;
    read[x] = 1;
    if (stands_for[x] != aig_literal_of(x)) {
      visit(stands_for[x]);
    } else if (net.kind(x) == kind::conjunction) {
      visit(net.fanin0(x));
      visit(net.fanin1(x));
    } else if (net.kind(x) == kind::latch) {
      // This steps back one clock step; the read marks end the walk on loops through latches.
      visit(net.latches()[net.leaf_position(x)].next);
    }
  }
  return read;
}

aig_literal derived_network::add_input(aig_literal name) {
  names_.push_back(name);
  return network_.create_input();
}

aig_literal derived_network::add_latch(bool init, aig_literal name) {
  names_.push_back(name);
  return network_.create_latch(init);
}

std::pair<aig_literal, aig_literal> derived_network::conjoin(aig_literal a, aig_literal b, aig_literal name_a,
                                                             aig_literal name_b) {
  const std::size_t before = network_.node_count();
  const aig_literal made = network_.create_and(a, b);
  const aig_literal name = extended_->create_and(name_a, name_b);
  // A folded or shared result adds no node, and a name pushed for it would shift all later ones:
  // conjoin(5, 1, ...) returns 5 and leaves names_ alone.
  if (network_.node_count() != before) names_.push_back(name);
  return {made, name};
}

void derived_network::set_bad(aig_literal bad) {
  bad_ = bad;
  network_.add_output("bad", bad);
}

inductive_invariant derived_network::carried_back(const inductive_invariant& invariant) const {
  inductive_invariant out;
  out.k = invariant.k;
  // Already over the extended original, so copied without renaming.
  out.equalities = assumed_;
  for (const auto& [a, b] : invariant.equalities) out.equalities.emplace_back(name_of(a), name_of(b));
  for (const std::vector<aig_literal>& clause : invariant.clauses) {
    out.clauses.emplace_back();
    // Complements carry over: if node 3 is named 10, literal 7 becomes 11.
    for (aig_literal l : clause) out.clauses.back().push_back(name_of(l));
  }
  return out;
}
