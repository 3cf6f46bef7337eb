#ifndef NORVEX_AIG_AIG_SIMULATOR_H
#define NORVEX_AIG_AIG_SIMULATOR_H

#include <cstdint>
#include <vector>

#include "aig/aig_network.h"

// Simulates a network on 64 patterns at once, one bit lane per pattern, one
// clock step at a time. The network is only read and must outlive the
// simulator.
class aig_simulator {
 public:
  explicit aig_simulator(const aig_network& network);

  // Every lane back to the latches' initial values.
  void reset();
  // Present state, one word per latch.
  const std::vector<std::uint64_t>& state() const { return state_; }
  void set_state(const std::vector<std::uint64_t>& state) { state_ = state; }

  // Values of every node in the present state under input_words (one word
  // per network input); the state is left unchanged.
  void evaluate(const std::vector<std::uint64_t>& input_words);
  // The state after the last evaluate.
  void advance();

  // Lanes of l in the last evaluate.
  std::uint64_t value(aig_literal l) const {
    const std::uint64_t w = values_[aig_node_of(l)];
    return aig_is_complemented(l) ? ~w : w;
  }
  const std::vector<std::uint64_t>& node_values() const { return values_; }

 private:
  const aig_network& network_;
  std::vector<std::uint64_t> state_;
  std::vector<std::uint64_t> values_;
};

#endif
