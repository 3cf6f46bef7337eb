#include "verify/reached_states.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The product of the literals bits gives the variables x: '1' positive, '0'
// negative, '-' absent.
bdd product_of(quenda_manager& m, const std::vector<bdd>& x, const std::string& bits) {
  bdd s = m.Bdd_one();
  for (std::size_t k = 0; k < bits.size(); ++k)
    if (bits[k] != '-') s = m.Bdd_and(s, bits[k] == '1' ? x[k] : m.Bdd_not(x[k]));
  return s;
}

// Three state variables x0 x1 x2 and one other variable a. A row adds its
// states in order and asks, after each addition, whether each probe is
// covered. "1-0" is x0 and not x2 with x1 free.
TEST(ReachedStates, CoversExactlyTheUnionOfWhatWasAdded) {
  quenda_manager m;
  const std::vector<bdd> x = {m.New_var_last("x0"), m.New_var_last("x1"), m.New_var_last("x2")};
  m.New_var_last("a");
  auto state = [&](const std::string& bits) { return product_of(m, x, bits); };
  struct row {
    const char* what;
    std::vector<std::string> added;
    std::vector<std::string> probes;
    std::vector<std::string> covered;  // per addition, one 0/1 per probe
  };
  const std::vector<row> rows = {
      {"single states", {"101", "000"}, {"101", "000", "100", "1-1"}, {"1000", "1100"}},
      {"a set of states turns it into one function",
       {"101", "1-1", "000", "0--"},
       {"101", "111", "000", "010", "1-1", "0--", "---"},
       {"1000000", "1100100", "1110100", "1111110"}},
      {"probing a set first", {"110"}, {"1-0", "110", "100"}, {"010"}},
  };
  for (const row& r : rows) {
    reached_states reached(&m, 3);
    for (std::size_t k = 0; k < r.added.size(); ++k) {
      reached.add(state(r.added[k]));
      for (std::size_t p = 0; p < r.probes.size(); ++p)
        EXPECT_EQ(reached.covers(state(r.probes[p])), r.covered[k][p] == '1')
            << r.what << ": after " << r.added[k] << ", probe " << r.probes[p];
    }
  }
}

// add_if_new answers what covers answered just before, then adds. A fourth
// character is the variable a, which is not a state variable.
TEST(ReachedStates, AddIfNewAddsWhatIsNotCovered) {
  quenda_manager m;
  const std::vector<bdd> x = {m.New_var_last("x0"), m.New_var_last("x1"), m.New_var_last("x2"),
                              m.New_var_last("a")};
  auto state = [&](const std::string& bits) { return product_of(m, x, bits); };
  struct row {
    const char* what;
    std::vector<std::string> added;
    std::string new_ones;  // one 0/1 per addition
  };
  const std::vector<row> rows = {
      {"single states, each once", {"101", "000", "101", "111", "000"}, "11010"},
      {"free registers", {"101", "1-1", "111", "0--", "011", "---"}, "110101"},
      {"a literal of a non-state variable", {"0101", "010", "0100", "0--1"}, "1101"},
      {"all of one polarity", {"000", "111", "00-", "11-"}, "1111"},
  };
  // The bits of a single state added while every state so far was one.
  for (const row& r : rows) {
    reached_states reached(&m, 3);
    bool all_single = true;
    for (std::size_t k = 0; k < r.added.size(); ++k) {
      const std::string& added = r.added[k];
      const bdd s = state(added);
      const bool is_new = r.new_ones[k] == '1';
      EXPECT_EQ(reached.add_if_new(s), is_new) << r.what << ": " << added;
      EXPECT_TRUE(reached.covers(s)) << r.what << ": " << added;
      all_single = all_single && added.size() == 3 && added.find('-') == std::string::npos;
      std::string bits;
      if (is_new && all_single)
        bits.assign(1, static_cast<char>((added[0] == '1') | (added[1] == '1') << 1 | (added[2] == '1') << 2));
      EXPECT_EQ(reached.last_added_bits(), bits) << r.what << ": " << added;
    }
  }
}

// States met are remembered by their nodes: once nodes are collected and
// made again, a new state on an old state's node is still new. Random
// states of 12 variables, most of them dropped and collected between
// rounds, against the set of their bits.
TEST(ReachedStates, NewStatesAfterNodesAreCollected) {
  quenda_manager m;
  std::vector<bdd> x;
  for (int k = 0; k < 12; ++k) x.push_back(m.New_var_last("x" + std::to_string(k)));
  reached_states reached(&m, 12);
  std::set<std::string> added;
  std::mt19937 random(5);
  for (int round = 0; round < 40; ++round) {
    for (int k = 0; k < 30; ++k) {
      std::string bits(12, '0');
      for (char& b : bits) b = random() % 2 ? '1' : '0';
      EXPECT_EQ(reached.add_if_new(product_of(m, x, bits)), added.insert(bits).second) << round << " " << bits;
    }
    m.Bdd_reclaim_unreferenced();
  }
  EXPECT_GT(m.gc_calls(), 10);
}

}  // namespace
