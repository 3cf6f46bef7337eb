/*
 * Checks an and-inverter graph at two levels: the literals its gate constructors return, and the
 * values a simulator computes for them. Each simulator test finishes its network before handing it
 * to aig_simulator. From there evaluate takes one word per input, value reads the word of a
 * literal, and advance moves the latches to their next values. Every bit position of a word is a
 * separate lane, so one evaluation covers many input combinations.
 */
#include <gtest/gtest.h>

#include "aig/aig_network.h"
#include "aig/aig_simulator.h"

namespace {

TEST(AigNetwork, FoldsConstantsAndSharesEqualConjunctions) {
  aig_network net;
  const aig_literal a = net.create_input(), b = net.create_input();
  EXPECT_EQ(net.create_and(a, kAigFalse), kAigFalse);
  EXPECT_EQ(net.create_and(kAigTrue, a), a);
  EXPECT_EQ(net.create_and(a, a), a);
  EXPECT_EQ(net.create_and(a, aig_not(a)), kAigFalse);
  const aig_literal ab = net.create_and(a, b);
  EXPECT_EQ(net.create_and(b, a), ab);
  EXPECT_EQ(net.and_count(), 1u);
  EXPECT_EQ(net.create_mux(a, b, b), b);
  // A mux with a constant branch is one conjunction.
  const aig_literal c = net.create_input();
  // With b as selector, mux(b, 1, c) is b or c, the complement of (not b and not c), and mux(b, c,
  // 0) is b and c. The count is read again before each call because earlier conjunctions already
  // stand in the network.
  for (const auto& [t, e] : {std::pair(kAigTrue, c), std::pair(c, kAigFalse)}) {
    const std::size_t before = net.and_count();
    net.create_mux(b, t, e);
    EXPECT_EQ(net.and_count(), before + 1);
  }
  EXPECT_EQ(aig_node_of(ab), 3u);
  EXPECT_FALSE(aig_is_complemented(ab));
}

// Every two-input function built by mux, or and xor, against its truth table.
TEST(AigSimulator, GatesMatchTheirTruthTables) {
  aig_network net;
  const aig_literal a = net.create_input(), b = net.create_input(), c = net.create_input();
  struct gate {
    aig_literal out;
    int (*truth)(int, int, int);
  };
  const std::vector<gate> gates = {
      {net.create_and(a, aig_not(b)), [](int x, int y, int) { return x & !y; }},
      {net.create_or(a, b), [](int x, int y, int) { return x | y; }},
      {net.create_xor(a, b), [](int x, int y, int) { return x ^ y; }},
      {net.create_mux(a, b, c), [](int x, int y, int z) { return x ? y : z; }},
      {net.create_mux(a, b, aig_not(b)), [](int x, int y, int) { return x ? y : !y; }},
      {net.create_mux(a, kAigTrue, c), [](int x, int, int z) { return x ? 1 : z; }},
      {net.create_mux(a, kAigFalse, c), [](int x, int, int z) { return x ? 0 : z; }},
      {net.create_mux(a, b, kAigTrue), [](int x, int y, int) { return x ? y : 1; }},
      {net.create_mux(a, b, kAigFalse), [](int x, int y, int) { return x ? y : 0; }},
  };
  aig_simulator sim(net);
  // Lane l holds the values of bits 0-2 of l.
  std::vector<std::uint64_t> words(3, 0);
  // Input i is bit i of the lane number, so the words become 0xAA, 0xCC and 0xF0. Lane 5 is binary
  // 101: x = 1, y = 0, z = 1.
  for (int lane = 0; lane < 8; ++lane)
    for (int i = 0; i < 3; ++i)
      if ((lane >> i) & 1) words[i] |= std::uint64_t(1) << lane;
  sim.evaluate(words);
  for (std::size_t g = 0; g < gates.size(); ++g)
    for (int lane = 0; lane < 8; ++lane)
      EXPECT_EQ(static_cast<int>((sim.value(gates[g].out) >> lane) & 1),
                gates[g].truth(lane & 1, (lane >> 1) & 1, (lane >> 2) & 1))
          << "gate " << g << " lane " << lane;
}

// A two-bit counter from 01: its latches step through their sequence.
TEST(AigSimulator, LatchesStartAtTheirInitialValuesAndAdvance) {
  aig_network net;
  const aig_literal q0 = net.create_latch(true), q1 = net.create_latch(false);
  net.set_latch_next(0, aig_not(q0));
  net.set_latch_next(1, net.create_xor(q1, q0));
  aig_simulator sim(net);
  // Rows are {q0, q1} with q0 the low bit: the counter reads 1, 2, 3, 0, 1. Values are checked
  // before advance, so the first row tests the initial values.
  const int expected[][2] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0}};
  for (const auto& e : expected) {
    sim.evaluate({});
    EXPECT_EQ(sim.value(q0), e[0] ? ~std::uint64_t(0) : 0);
    EXPECT_EQ(sim.value(q1), e[1] ? ~std::uint64_t(0) : 0);
    sim.advance();
  }
}

}  // namespace
