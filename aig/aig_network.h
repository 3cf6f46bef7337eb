#ifndef NORVEX_AIG_AIG_NETWORK_H
#define NORVEX_AIG_AIG_NETWORK_H

#include <cstdint>
#include <string>
#include <vector>

#include "aig/strash_table.h"

// Literal of an and-inverter graph: 2 * node + complement (the AIGER
// convention). Node 0 is the constant false, so literal 0 is false and 1 true.
using aig_literal = std::uint32_t;

constexpr aig_literal kAigFalse = 0;
constexpr aig_literal kAigTrue = 1;

inline std::uint32_t aig_node_of(aig_literal l) { return l >> 1; }
inline bool aig_is_complemented(aig_literal l) { return (l & 1) != 0; }
inline aig_literal aig_not(aig_literal l) { return l ^ 1; }
inline aig_literal aig_not_if(aig_literal l, bool c) { return l ^ (c ? 1u : 0u); }
inline aig_literal aig_literal_of(std::uint32_t node, bool complemented = false) {
  return (node << 1) | (complemented ? 1u : 0u);
}

// Sequential and-inverter graph with structural hashing: primary inputs,
// latches (a current-state node, a next-state literal and an initial value)
// and named outputs. An and node's fanins are created before it, so node
// order is a topological order.
class aig_network {
 public:
  enum class node_kind : std::uint8_t { constant, input, latch, conjunction };

  struct latch {
    std::uint32_t node;
    aig_literal next = kAigFalse;
    bool init = false;
  };

  aig_network();

  // A new primary input; returns its positive literal.
  aig_literal create_input();
  // A new latch with the given initial value and next state false until
  // set_latch_next; returns its current-state literal.
  aig_literal create_latch(bool init);
  void set_latch_next(std::size_t latch_index, aig_literal next);

  // a AND b; constants and trivial cases folded, equal pairs shared.
  aig_literal create_and(aig_literal a, aig_literal b);
  aig_literal create_or(aig_literal a, aig_literal b) { return aig_not(create_and(aig_not(a), aig_not(b))); }
  aig_literal create_xor(aig_literal a, aig_literal b);
  // s ? t : e.
  aig_literal create_mux(aig_literal s, aig_literal t, aig_literal e);

  // Appends a named output; returns its position.
  std::size_t add_output(const std::string& name, aig_literal l);

  std::size_t node_count() const { return kinds_.size(); }
  node_kind kind(std::uint32_t node) const { return kinds_[node]; }
  // Fanins of an and node.
  aig_literal fanin0(std::uint32_t node) const { return fanin0_[node]; }
  aig_literal fanin1(std::uint32_t node) const { return fanin1_[node]; }
  // Position among the inputs (input node) or latches (latch node).
  std::uint32_t leaf_position(std::uint32_t node) const { return fanin0_[node]; }

  // Input nodes in creation order.
  const std::vector<std::uint32_t>& inputs() const { return inputs_; }
  const std::vector<latch>& latches() const { return latches_; }
  const std::vector<std::pair<std::string, aig_literal>>& outputs() const { return outputs_; }
  std::size_t and_count() const { return node_count() - 1 - inputs_.size() - latches_.size(); }

 private:
  std::uint32_t new_node(node_kind k, aig_literal f0, aig_literal f1);

  std::vector<node_kind> kinds_;
  std::vector<aig_literal> fanin0_;
  std::vector<aig_literal> fanin1_;
  std::vector<std::uint32_t> inputs_;
  std::vector<latch> latches_;
  std::vector<std::pair<std::string, aig_literal>> outputs_;
  // Key: smaller fanin literal << 32 | larger fanin literal.
  strash_table<std::uint32_t> strash_;
};

#endif
