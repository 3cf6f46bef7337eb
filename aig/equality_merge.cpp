#include "aig/equality_merge.h"

#include <cstdint>
#include <vector>

equality_merge::equality_merge(const derived_network& from, const inductive_invariant& holding)
    : merged_(from.successor()) {
  using kind = aig_network::node_kind;
  const aig_network& net = from.network();
  const std::size_t n = net.node_count();
  // Per node, what stands for it: itself, or a literal of a smaller node.
  std::vector<aig_literal> stands(n);
  for (std::uint32_t x = 0; x < n; ++x) stands[x] = aig_literal_of(x);
  for (const auto& [a, b] : holding.equalities) {
    const std::uint32_t x = aig_node_of(a);
    // The complement moves to b's side: if a is the complement of node 9 and b is plain node 4,
    // node 9 stands for the complement of node 4.
    if (aig_node_of(b) < x) stands[x] = aig_not_if(b, aig_is_complemented(a));
  }
  // What bad reads, over any number of steps, once merged.
  std::vector<char> constant;
  const std::vector<char> read = derived_network::read_by(net, from.bad(), stands, constant);
  // Node order is topological and each node stands for one no larger, so
  // one pass makes every node.
  std::vector<aig_literal> made(n, kAigFalse), names(n, kAigFalse);
  auto of = [](const std::vector<aig_literal>& v, aig_literal l) {
    return aig_not_if(v[aig_node_of(l)], aig_is_complemented(l));
  };
  std::vector<std::size_t> kept;
  for (std::uint32_t x = 1; x < n; ++x) {
    if (constant[x] != derived_network::kNotConstant && stands[x] == aig_literal_of(x) &&
        net.kind(x) == kind::conjunction) {
      made[x] = names[x] = constant[x] ? kAigTrue : kAigFalse;
      continue;
    }
    if (stands[x] != aig_literal_of(x)) {
      // The smaller node is already made, so chains resolve: if 9 stands for 5 and 5 for 2,
      // made[5] already holds made[2].
      made[x] = of(made, stands[x]);
      names[x] = of(names, stands[x]);
      merged_.assume(from.names()[x], names[x]);
      continue;
    }
    names[x] = from.names()[x];
    if (net.kind(x) == kind::input) {
      made[x] = merged_.add_input(names[x]);
    } else if (read[x] && net.kind(x) == kind::latch) {
      made[x] = merged_.add_latch(net.latches()[net.leaf_position(x)].init, names[x]);
      // The index in kept is the latch's position in the merged network, its value the position in
      // the old one.
      kept.push_back(net.leaf_position(x));
    } else if (read[x] && net.kind(x) == kind::conjunction) {
      const auto [literal, name] =
          merged_.conjoin(of(made, net.fanin0(x)), of(made, net.fanin1(x)), of(names, net.fanin0(x)),
                          of(names, net.fanin1(x)));
      made[x] = literal;
      names[x] = name;
    }
  }
  // A next state may read nodes larger than its latch, so this waits until the pass is done.
  for (std::size_t k = 0; k < kept.size(); ++k)
    merged_.network().set_latch_next(k, of(made, net.latches()[kept[k]].next));
  merged_.set_bad(of(made, from.bad()));
  for (const auto& [a, b] : from.assumed()) merged_.assume(a, b);
}
