#include "aig/forward_retiming.h"

#include <cstdint>
#include <tuple>
#include <utility>

forward_retiming::forward_retiming(const derived_network& from, int max_passes, const std::atomic<bool>* abandon)
    : retimed_(from.successor()) {
  moved_ = retime_once(from);
  for (passes_ = 1; moved_ && passes_ < max_passes && !(abandon != nullptr && *abandon); ++passes_) {
    const derived_network last = std::move(retimed_);
    retimed_ = last.successor();
    moved_ = retime_once(last);
  }
}

bool forward_retiming::retime_once(const derived_network& derived) {
  const aig_network& from = derived.network();
  const aig_literal bad = derived.bad();
  using kind = aig_network::node_kind;
  const std::size_t n = from.node_count();
  auto f0 = [&](std::uint32_t x) { return from.fanin0(x); };
  auto f1 = [&](std::uint32_t x) { return from.fanin1(x); };
  auto name_of = [&](aig_literal l) { return derived.name_of(l); };

  // Registers that some input reaches, through logic and registers, may
  // move; the others (counters and rings that read no input) would move
  // round forever, and stay.
  std::vector<char> reached(n, 0);
  {
    std::vector<std::vector<std::uint32_t>> readers(n);
    for (std::uint32_t x = 1; x < n; ++x)
      if (from.kind(x) == kind::conjunction) {
        readers[aig_node_of(f0(x))].push_back(x);
        readers[aig_node_of(f1(x))].push_back(x);
      }
    for (const aig_network::latch& l : from.latches()) readers[aig_node_of(l.next)].push_back(l.node);
    std::vector<std::uint32_t> work(from.inputs());
    work.push_back(0);
    for (std::uint32_t x : work) reached[x] = 1;
    while (!work.empty()) {
      const std::uint32_t x = work.back();
      work.pop_back();
      for (std::uint32_t y : readers[x])
        if (!reached[y]) {
          reached[y] = 1;
          work.push_back(y);
        }
    }
  }

  // Nodes that read movable registers and nothing else, with their values
  // in the initial state.
  std::vector<char> movable(n, 0), initial(n, 0);
  for (std::uint32_t x = 1; x < n; ++x) {
    if (from.kind(x) == kind::latch) {
      movable[x] = reached[x];
      initial[x] = from.latches()[from.leaf_position(x)].init;
    } else if (from.kind(x) == kind::conjunction) {
      movable[x] = movable[aig_node_of(f0(x))] && movable[aig_node_of(f1(x))];
      auto value = [&](aig_literal l) { return initial[aig_node_of(l)] != aig_is_complemented(l); };
      initial[x] = value(f0(x)) && value(f1(x));
    }
  }

  // The registers go where such a node is read by another kind of node, by
  // bad or by a next state; the registers that stay, stay.
  std::vector<char> used(n, 0), frontier(n, 0);
  auto read = [&](aig_literal l, bool by_movable) {
    const std::uint32_t y = aig_node_of(l);
    used[y] = 1;
    if ((movable[y] && !by_movable) || (from.kind(y) == kind::latch && !movable[y])) frontier[y] = 1;
  };
  read(bad, false);
  for (const aig_network::latch& l : from.latches()) read(l.next, false);
  for (std::uint32_t x = static_cast<std::uint32_t>(n); x-- > 1;)
    if (used[x] && from.kind(x) == kind::conjunction) {
      read(f0(x), movable[x]);
      read(f1(x), movable[x]);
    }

  // Retimed literal of each frontier node and of each node that is not
  // movable, in the same step.
  std::vector<aig_literal> now(n, kAigFalse);
  auto now_of = [&](aig_literal l) { return aig_not_if(now[aig_node_of(l)], aig_is_complemented(l)); };
  for (std::uint32_t x : from.inputs()) now[x] = retimed_.add_input(derived.names()[x]);
  std::vector<std::uint32_t> registers;
  bool moved = false;
  for (std::uint32_t x = 1; x < n; ++x)
    if (frontier[x]) {
      now[x] = retimed_.add_latch(initial[x] != 0, derived.names()[x]);
      registers.push_back(x);
      moved = moved || from.kind(x) != kind::latch;
    }
  for (std::uint32_t x = 1; x < n; ++x)
    if (used[x] && !movable[x] && from.kind(x) == kind::conjunction)
      now[x] = retimed_.conjoin(now_of(f0(x)), now_of(f1(x)), name_of(f0(x)), name_of(f1(x))).first;

  // A new register's next state: its node over the old registers' next
  // states, built in both networks.
  std::vector<char> in_cone(n, 0);
  for (std::uint32_t x : registers) in_cone[x] = 1;
  for (std::uint32_t x = static_cast<std::uint32_t>(n); x-- > 1;)
    if (in_cone[x] && from.kind(x) == kind::conjunction) {
      in_cone[aig_node_of(f0(x))] = 1;
      in_cone[aig_node_of(f1(x))] = 1;
    }
  std::vector<aig_literal> next_retimed(n, kAigFalse), next_original(n, kAigFalse);
  auto next_of = [](const std::vector<aig_literal>& next, aig_literal l) {
    return aig_not_if(next[aig_node_of(l)], aig_is_complemented(l));
  };
  for (std::uint32_t x = 1; x < n; ++x) {
    if (!in_cone[x]) continue;
    if (from.kind(x) == kind::latch) {
      const aig_literal next = from.latches()[from.leaf_position(x)].next;
      next_retimed[x] = now_of(next);
      next_original[x] = name_of(next);
    } else {
      std::tie(next_retimed[x], next_original[x]) =
          retimed_.conjoin(next_of(next_retimed, f0(x)), next_of(next_retimed, f1(x)),
                           next_of(next_original, f0(x)), next_of(next_original, f1(x)));
    }
  }
  for (std::size_t i = 0; i < registers.size(); ++i) retimed_.network().set_latch_next(i, next_retimed[registers[i]]);
  retimed_.set_bad(now_of(bad));
  for (const auto& [a, b] : derived.assumed()) retimed_.assume(a, b);
  return moved;
}
