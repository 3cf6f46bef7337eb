/*
 * Runs small BLIF circuits through the simulator and compares outputs and latch state with values
 * worked out by hand. Each circuit is first read into an automaton, which the simulator is built
 * on. The checks require that outputs leaves the state alone, while step returns the outputs of
 * the state it leaves and then advances.
 */
#include "automaton/circuit_simulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../blif/blif_test_support.h"

namespace {

// A 3-bit counter that counts while en is 1; top marks 7, msb is bit 2.
const char kCounter[] =
    ".model counter3_bin\n.inputs en\n.outputs top msb\n"
    ".latch d0 q0 0\n.latch d1 q1 0\n.latch d2 q2 0\n"
    ".names en q0 d0\n10 1\n01 1\n.names en q0 c1\n11 1\n"
    ".names c1 q1 d1\n10 1\n01 1\n.names c1 q1 c2\n11 1\n"
    ".names c2 q2 d2\n10 1\n01 1\n"
    ".names q0 q1 q2 top\n111 1\n.names q2 msb\n1 1\n.end\n";

int count_of(const std::vector<int>& state) { return state[0] + 2 * state[1] + 4 * state[2]; }

TEST(CircuitSimulator, FollowsTheCounterThroughItsStates) {
  const blif_test::reading r = blif_test::read_blif(kCounter);
  ASSERT_EQ(r.result, 0) << r.err;
  b_automaton* counter = r.reader->automaton;
  // The automaton puts msb first although .outputs lists top first, so the expected pairs below
  // are {msb, top}.
  ASSERT_EQ(counter->nom_output(0), "msb");
  circuit_simulator simulator(counter);

  struct Row {
    int en;
    int count_before;  // q2 q1 q0 as a number
    int msb, top;
  };
  // Rows with en 0 hold the count, at 2 and at 7; the tenth row steps from 7 and wraps to 0.
  const Row rows[] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0},
                      {1, 3, 0, 0}, {1, 4, 1, 0}, {1, 5, 1, 0}, {1, 6, 1, 0},
                      {0, 7, 1, 1}, {1, 7, 1, 1}, {1, 0, 0, 0}};
  int step = 0;
  for (const Row& row : rows) {
    ++step;
    EXPECT_EQ(count_of(simulator.state()), row.count_before) << "step " << step;
    EXPECT_EQ(simulator.outputs({row.en}), (std::vector<int>{row.msb, row.top})) << "step " << step;
    EXPECT_EQ(count_of(simulator.state()), row.count_before) << "outputs moved the state";
    EXPECT_EQ(simulator.step({row.en}), (std::vector<int>{row.msb, row.top})) << "step " << step;
  }
  // The last row moved the count from 0 to 1, so reset has something to undo.
  simulator.reset();
  EXPECT_EQ(count_of(simulator.state()), 0);
}

TEST(CircuitSimulator, StartsFromTheInitialValues) {
  const blif_test::reading r = blif_test::read_blif(
      ".model t\n.inputs a\n.outputs y\n.latch d q 1\n.names a q d\n01 1\n10 1\n.names q y\n1 "
      "1\n.end\n");
  ASSERT_EQ(r.result, 0) << r.err;
  circuit_simulator simulator(r.reader->automaton);
  EXPECT_EQ(simulator.state(), std::vector<int>{1});
  // Here y is q and d is a xor q: the step returns the old q, 1, and latches 1 xor 1 = 0.
  EXPECT_EQ(simulator.step({1}), std::vector<int>{1});
  EXPECT_EQ(simulator.state(), std::vector<int>{0});
  EXPECT_EQ(simulator.step({0}), std::vector<int>{0});
  EXPECT_EQ(simulator.state(), std::vector<int>{0});
}

}  // namespace
