#include "aig/register_sweep.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "aig/ternary_value.h"

register_sweep::register_sweep(const derived_network& from) : swept_(from.successor()) {
  using kind = aig_network::node_kind;
  const aig_network& net = from.network();
  const std::size_t n = net.node_count();
  const std::vector<aig_network::latch>& latches = net.latches();
  // What each latch stands for: itself, the constant, or another latch
  // (a literal of net) that is not replaced.
  std::vector<aig_literal> replaced_by(latches.size());
  for (std::size_t i = 0; i < latches.size(); ++i) replaced_by[i] = aig_literal_of(latches[i].node);

  // Three-valued simulation until no latch changes; each round that goes
  // on makes one more latch unknown, so it ends.
  {
    std::vector<char> value(n, 0), state(latches.size());
    for (std::size_t i = 0; i < latches.size(); ++i) state[i] = latches[i].init ? 1 : 0;
    auto of = [&](aig_literal l) { return ternary_of(value, l); };
    for (bool changed = true; changed;) {
      for (std::uint32_t x = 1; x < n; ++x) {
        switch (net.kind(x)) {
          case kind::input:
            value[x] = kTernaryUnknown;
            break;
          case kind::latch:
            value[x] = state[net.leaf_position(x)];
            break;
          case kind::conjunction:
            value[x] = ternary_and(of(net.fanin0(x)), of(net.fanin1(x)));
            break;
          case kind::constant:
            break;
        }
      }
      changed = false;
      for (std::size_t i = 0; i < latches.size(); ++i)
        if (state[i] != kTernaryUnknown && of(latches[i].next) != state[i]) {
          state[i] = kTernaryUnknown;
          changed = true;
        }
    }
    for (std::size_t i = 0; i < latches.size(); ++i)
      if (state[i] != kTernaryUnknown) {
        replaced_by[i] = state[i] ? kAigTrue : kAigFalse;
        ++constants_;
      }
  }

  auto replaced = [&](aig_literal l, const std::vector<aig_literal>& made) {
    const std::uint32_t x = aig_node_of(l);
    if (net.kind(x) == kind::latch) {
      const aig_literal r = replaced_by[net.leaf_position(x)];
      return aig_not_if(aig_not_if(made[aig_node_of(r)], aig_is_complemented(r)), aig_is_complemented(l));
    }
    return aig_not_if(made[x], aig_is_complemented(l));
  };

  // Latches equal or opposite to another: at first every latch is taken
  // for the first one (its initial value giving the phase); a class splits
  // where its members' next states differ, once every latch is seen as its
  // class, until no class splits. Duplicated chains of registers then
  // merge in a round or two, not one register per round.
  std::vector<std::size_t> live;
  for (std::size_t i = 0; i < latches.size(); ++i)
    if (replaced_by[i] == aig_literal_of(latches[i].node)) live.push_back(i);
  if (!live.empty()) {
    // Latch i is latch rep[i] xor phase[i]; a representative is the first
    // of its class in latch order.
    std::vector<std::size_t> rep(latches.size()), next_rep(latches.size());
    std::vector<char> phase(latches.size(), 0), next_phase(latches.size(), 0);
    for (std::size_t i : live) {
      rep[i] = live.front();
      phase[i] = latches[i].init != latches[live.front()].init;
    }
    constexpr int kMaxRounds = 256;
    bool stable = false;
    // One graph for every round: a structure met again is the node made
    // before, so equal next states are equal literals as in a graph made
    // afresh, and a round remakes only what reads a register whose class
    // changed.
    aig_network rebuilt;
    std::vector<aig_literal> made(n, kAigFalse);
    for (std::uint32_t x = 1; x < n; ++x)
      if (net.kind(x) == kind::input) made[x] = rebuilt.create_input();
    std::vector<char> has_leaf(latches.size(), 0), changed(n, 0);
    std::vector<aig_literal> before = replaced_by;
    for (int round = 0; round < kMaxRounds && !stable; ++round) {
      for (std::size_t i : live) replaced_by[i] = aig_literal_of(latches[rep[i]].node, phase[i] != 0);
      std::fill(changed.begin(), changed.end(), round == 0);
      for (std::size_t i = 0; i < latches.size(); ++i) {
        const std::uint32_t x = latches[i].node;
        if (replaced_by[i] == aig_literal_of(x) && !has_leaf[i]) {
          made[x] = rebuilt.create_latch(false);
          has_leaf[i] = 1;
        }
        if (replaced_by[i] != before[i]) changed[x] = 1;
      }
      before = replaced_by;
      for (std::uint32_t x = 1; x < n; ++x) {
        if (net.kind(x) != kind::conjunction) continue;
        if (!changed[x] && !changed[aig_node_of(net.fanin0(x))] && !changed[aig_node_of(net.fanin1(x))]) continue;
        const aig_literal remade = rebuilt.create_and(replaced(net.fanin0(x), made), replaced(net.fanin1(x), made));
        changed[x] = round == 0 || remade != made[x];
        made[x] = remade;
      }
      // Key: the class and the next state turned by the phase.
      std::unordered_map<std::uint64_t, std::size_t> first;
      first.reserve(live.size());
      stable = true;
      for (std::size_t i : live) {
        const aig_literal next = aig_not_if(replaced(latches[i].next, made), phase[i] != 0);
        const auto [it, fresh] = first.emplace((std::uint64_t(rep[i]) << 32) | next, i);
        const std::size_t head = it->second;
        next_rep[i] = head;
        next_phase[i] = phase[i] ^ phase[head];
        if (fresh && head != rep[i]) stable = false;
      }
      rep.swap(next_rep);
      phase.swap(next_phase);
    }
    // Without a fixpoint the classes mean nothing.
    for (std::size_t i : live) {
      replaced_by[i] = stable ? aig_literal_of(latches[rep[i]].node, phase[i] != 0) : aig_literal_of(latches[i].node);
      merged_ += stable && rep[i] != i;
    }
  }

  // What bad reads, over any number of steps.
  std::vector<aig_literal> stands_for(n);
  for (std::uint32_t x = 0; x < n; ++x)
    stands_for[x] = net.kind(x) == kind::latch ? replaced_by[net.leaf_position(x)] : aig_literal_of(x);
  std::vector<char> constant;
  const std::vector<char> read = derived_network::read_by(net, from.bad(), stands_for, constant);

  std::vector<aig_literal> made(n, kAigFalse), names(n, kAigFalse);
  auto name_of = [&](aig_literal l) { return replaced(l, names); };
  std::vector<std::size_t> kept;
  for (std::uint32_t x = 1; x < n; ++x) {
    names[x] = from.names()[x];
    // A latch made constant goes through replaced_by.
    if (constant[x] != derived_network::kNotConstant && net.kind(x) == kind::conjunction)
      made[x] = names[x] = constant[x] ? kAigTrue : kAigFalse;
    if (net.kind(x) == kind::input) made[x] = swept_.add_input(names[x]);
    if (net.kind(x) == kind::latch && read[x] && replaced_by[net.leaf_position(x)] == aig_literal_of(x)) {
      made[x] = swept_.add_latch(net.latches()[net.leaf_position(x)].init, names[x]);
      kept.push_back(net.leaf_position(x));
    }
  }
  for (std::uint32_t x = 1; x < n; ++x)
    if (read[x] && net.kind(x) == kind::conjunction)
      made[x] = swept_.conjoin(replaced(net.fanin0(x), made), replaced(net.fanin1(x), made),
                               name_of(net.fanin0(x)), name_of(net.fanin1(x)))
                    .first;
  for (std::size_t k = 0; k < kept.size(); ++k)
    swept_.network().set_latch_next(k, replaced(latches[kept[k]].next, made));
  swept_.set_bad(replaced(from.bad(), made));
  for (const auto& [a, b] : from.assumed()) swept_.assume(a, b);
  // Every replacement, read or not: one was made assuming the others.
  for (std::size_t i = 0; i < latches.size(); ++i)
    if (replaced_by[i] != aig_literal_of(latches[i].node))
      swept_.assume(names[latches[i].node], name_of(aig_literal_of(latches[i].node)));
}
