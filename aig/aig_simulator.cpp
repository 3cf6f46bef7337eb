/*
 * Computes the network in two phases per clock step: evaluate fills values_ from the input words
 * and state_, then advance loads the next-state values into state_. Advancing without a fresh
 * evaluate would reuse the old values.
 */
#include "aig/aig_simulator.h"

aig_simulator::aig_simulator(const aig_network& network)
    : network_(network), values_(network.node_count(), 0) {
  reset();
}

void aig_simulator::reset() {
  state_.clear();
  for (const aig_network::latch& l : network_.latches()) state_.push_back(l.init ? ~std::uint64_t(0) : 0);
}

void aig_simulator::evaluate(const std::vector<std::uint64_t>& input_words) {
  values_.assign(network_.node_count(), 0);
  // Node order is topological: fanins come first.
  for (std::uint32_t n = 1; n < network_.node_count(); ++n) {
    switch (network_.kind(n)) {
      case aig_network::node_kind::input:
        values_[n] = input_words[network_.leaf_position(n)];
        break;
      case aig_network::node_kind::latch:
        values_[n] = state_[network_.leaf_position(n)];
        break;
      case aig_network::node_kind::conjunction:
        values_[n] = value(network_.fanin0(n)) & value(network_.fanin1(n));
        break;
      case aig_network::node_kind::constant:
        break;
    }
  }
}

void aig_simulator::advance() {
  const auto& latches = network_.latches();
  // Next values are read from values_, not state_, so a latch fed by another latch gets its old
  // value whatever the loop order.
  for (std::size_t k = 0; k < latches.size(); ++k) state_[k] = value(latches[k].next);
}
