#ifndef NORVEX_TESTS_CROSSCHECK_CIRCUIT_GENERATOR_H
#define NORVEX_TESTS_CROSSCHECK_CIRCUIT_GENERATOR_H

#include <cstdint>
#include <random>
#include <string>

#include "seq_circuit.h"

// Seeded, deterministic source of small random circuits, of rewritten copies
// that are sequentially equivalent by construction, and of mutated copies.
// Only std::mt19937's raw output is used (its sequence is fixed by the C++
// standard), so a seed gives the same circuits with every standard library.
class circuit_generator {
 public:
  explicit circuit_generator(uint32_t seed) : rng_(seed) {}

  // A random circuit with 1-4 inputs, 1-4 latches, 1-3 outputs and up to a
  // dozen tables of 0-3 inputs; outputs and latch inputs are table outputs.
  // A rich circuit is larger (3-6 inputs, 3-7 latches, 2-4 outputs, 10-30
  // tables of up to 4 inputs) and lets tables read outputs and latch inputs.
  seq_circuit random_circuit(const std::string& model, bool rich = false);

  // A copy that behaves the same from its initial state: tables re-covered
  // (on-set and off-set swapped through the truth table), latches stored
  // inverted or duplicated, double inverters, an unobservable toggling
  // latch, local signals renamed and tables reordered. Inputs and outputs
  // keep their names and order.
  seq_circuit rewrite(const seq_circuit& c);

  // A copy with one local fault: a latch initial value flipped, a cube
  // literal changed, a table input rewired or a table's polarity inverted.
  // The copy may still be equivalent; callers decide with a simulator.
  seq_circuit mutate(const seq_circuit& c);

  // A local signal that reads itself through a buffer: the successor
  // computation then splits on local variables too.
  static void add_loop(seq_circuit& c, std::mt19937& rng);
  // A register whose next state no table defines: the reader drives that
  // next state with 0, so the register holds 0 after its first step.
  static void undriven_register(seq_circuit& c, std::mt19937& rng);

 private:
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  bool coin() { return below(2) == 1; }
  seq_table random_table(const std::vector<std::string>& pool, const std::string& out, int max_fanin);

  std::mt19937 rng_;
  int fresh_ = 0;
};

#endif
