/*
 * Grows a sequential and-inverter graph by appending nodes to parallel arrays, so a node's index
 * stays fixed once given. Or, xor and mux all reduce to create_and, which folds trivial cases and
 * looks for an equal conjunction before it appends one. A latch is made first and gets its next
 * state later, so that next-state logic can read the latches.
 */
#include "aig/aig_network.h"

#include <utility>

aig_network::aig_network() { new_node(node_kind::constant, 0, 0); }

std::uint32_t aig_network::new_node(node_kind k, aig_literal f0, aig_literal f1) {
  kinds_.push_back(k);
  fanin0_.push_back(f0);
  fanin1_.push_back(f1);
  return static_cast<std::uint32_t>(kinds_.size() - 1);
}

aig_literal aig_network::create_input() {
  // The first fanin slot holds the input's position, which leaf_position reads back.
  const std::uint32_t n = new_node(node_kind::input, static_cast<aig_literal>(inputs_.size()), 0);
  inputs_.push_back(n);
  return aig_literal_of(n);
}

aig_literal aig_network::create_latch(bool init) {
  const std::uint32_t n = new_node(node_kind::latch, static_cast<aig_literal>(latches_.size()), 0);
  latch l;
  l.node = n;
  l.init = init;
  latches_.push_back(l);
  return aig_literal_of(n);
}

void aig_network::set_latch_next(std::size_t latch_index, aig_literal next) { latches_[latch_index].next = next; }

aig_literal aig_network::create_and(aig_literal a, aig_literal b) {
  // After the swap a constant can only be in a, and both argument orders give the same key.
  if (a > b) std::swap(a, b);
  if (a == kAigFalse) return kAigFalse;
  if (a == kAigTrue) return b;
  if (a == b) return a;
  if (a == aig_not(b)) return kAigFalse;
  // Fanins 7 and 4 are keyed as (4 << 32) | 7.
  const std::uint64_t key = (std::uint64_t(a) << 32) | b;
  if (const std::uint32_t* made = strash_.find(key)) return aig_literal_of(*made);
  const std::uint32_t n = new_node(node_kind::conjunction, a, b);
  strash_.insert(key, n);
  return aig_literal_of(n);
}

aig_literal aig_network::create_xor(aig_literal a, aig_literal b) {
  return create_or(create_and(a, aig_not(b)), create_and(aig_not(a), b));
}

aig_literal aig_network::create_mux(aig_literal s, aig_literal t, aig_literal e) {
  if (t == e) return t;
  if (s == kAigTrue) return t;
  if (s == kAigFalse) return e;
  // A constant branch makes it one conjunction.
  if (t == kAigTrue) return create_or(s, e);
  if (t == kAigFalse) return create_and(aig_not(s), e);
  if (e == kAigTrue) return create_or(aig_not(s), t);
  if (e == kAigFalse) return create_and(s, t);
  // s ? not e : e is s xor e.
  if (t == aig_not(e)) return create_xor(s, e);
  return create_or(create_and(s, t), create_and(aig_not(s), e));
}

std::size_t aig_network::add_output(const std::string& name, aig_literal l) {
  outputs_.emplace_back(name, l);
  return outputs_.size() - 1;
}
