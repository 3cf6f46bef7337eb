// The image operations against truth tables on random functions.

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bdd/bdd_image_operations.h"
#include "bdd/quenda_manager.h"

namespace {

constexpr int kVars = 8;
using table = std::bitset<1 << kVars>;  // bit a: value under assignment a (bit v = variable index v)

bool value_at(quenda_manager& m, bdd f, unsigned assignment) {
  while (!m.Bdd_is_tautology(f)) {
    const long v = m.Bdd_if_index(f);
    f = (assignment >> v) & 1 ? m.Bdd_then(f) : m.Bdd_else(f);
  }
  return m.Bdd_is_tautology(f, 1) != 0;
}

table truth(quenda_manager& m, const bdd& f) {
  table t;
  for (unsigned a = 0; a < t.size(); ++a) t[a] = value_at(m, f, a);
  return t;
}

class image_operations : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int v = 0; v < kVars; ++v) m.New_var_last("v" + std::to_string(v));
  }
  // A random function of a few literals joined by and, or and xor.
  bdd random_function(std::mt19937& rng, int terms) {
    bdd f = rng() % 2 ? m.Bdd_one() : m.Bdd_zero();
    for (int k = 0; k < terms; ++k) {
      bdd lit = m.Bdd_var_by_index(static_cast<long>(rng() % kVars));
      if (rng() % 2) lit = m.Bdd_not(lit);
      switch (rng() % 3) {
        case 0: f = m.Bdd_and(f, lit); break;
        case 1: f = m.Bdd_or(f, lit); break;
        default: f = m.Bdd_xor(f, lit); break;
      }
    }
    return f;
  }
  std::vector<long> random_subset(std::mt19937& rng) {
    std::vector<long> vars;
    for (long v = 0; v < kVars; ++v)
      if (rng() % 3 == 0) vars.push_back(v);
    return vars;
  }
  static table exist_reference(table t, const std::vector<long>& vars) {
    for (long v : vars)
      for (unsigned a = 0; a < t.size(); ++a) t[a] = t[a] || t[a ^ (1u << v)];
    return t;
  }

  quenda_manager m;
  bdd_image_operations ops{&m};
};

TEST_F(image_operations, quantification_and_relational_product_match_truth_tables) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const bdd f = random_function(rng, 2 + round % 9);
    const bdd g = random_function(rng, 2 + round % 7);
    const std::vector<long> vars = random_subset(rng);
    const bdd cube = ops.cube_of_indexes(vars);
    ASSERT_EQ(truth(m, ops.exist(f, cube)), exist_reference(truth(m, f), vars)) << round;
    const bdd product = ops.and_exist(f, g, cube);
    ASSERT_EQ(truth(m, product), exist_reference(truth(m, f) & truth(m, g), vars)) << round;
    // Canonical: the same function is the same handle.
    ASSERT_EQ(product, ops.exist(m.Bdd_and(f, g), cube)) << round;
  }
}

TEST_F(image_operations, rename_follows_any_map) {
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    const bdd f = random_function(rng, 2 + round % 8);
    // Even rounds: a permutation of all variables (order not kept); odd
    // rounds: one variable moved to an index f does not read.
    std::vector<long> map(kVars);
    for (long v = 0; v < kVars; ++v) map[v] = v;
    if (round % 2 == 0) {
      std::shuffle(map.begin(), map.end(), rng);
    } else {
      map[rng() % kVars] = -1;
    }
    const bdd renamed = ops.rename(f, map);
    const table before = truth(m, f);
    for (unsigned a = 0; a < before.size(); ++a) {
      unsigned source = 0;  // the assignment of f's variables that renamed reads at a
      for (long v = 0; v < kVars; ++v) {
        const long target = map[v] < 0 ? v : map[v];
        source |= ((a >> target) & 1u) << v;
      }
      if (round % 2 == 1) continue;  // a moved variable may meet another: checked below
      ASSERT_EQ(value_at(m, renamed, a), before[source]) << round;
    }
    if (round % 2 == 1) {
      ASSERT_EQ(renamed, f) << round;  // -1 keeps the variable
    }
  }
}

TEST_F(image_operations, compose_from_another_manager_substitutes_every_variable) {
  quenda_manager source;
  for (int v = 0; v < 4; ++v) source.New_var_last("s" + std::to_string(v));
  std::mt19937 rng(13);
  for (int round = 0; round < 100; ++round) {
    bdd f = source.Bdd_zero();
    for (int k = 0; k < 5; ++k) {
      bdd lit = source.Bdd_var_by_index(static_cast<long>(rng() % 4));
      if (rng() % 2) lit = source.Bdd_not(lit);
      f = k % 2 ? source.Bdd_or(f, lit) : source.Bdd_xor(f, lit);
    }
    std::vector<bdd> substitutes;
    for (int v = 0; v < 4; ++v) substitutes.push_back(random_function(rng, 3));
    const bdd composed = ops.compose_from(&source, f, substitutes);
    for (unsigned a = 0; a < (1u << kVars); ++a) {
      unsigned inner = 0;
      for (int v = 0; v < 4; ++v) inner |= (value_at(m, substitutes[v], a) ? 1u : 0u) << v;
      ASSERT_EQ(value_at(m, composed, a), value_at(source, f, inner)) << round;
    }
  }
}

TEST_F(image_operations, minterm_count_is_exact_over_the_given_variables) {
  std::mt19937 rng(17);
  for (int round = 0; round < 200; ++round) {
    const bdd f = random_function(rng, 1 + round % 10);
    std::uint64_t count = 0;
    std::vector<long> all(kVars);
    for (long v = 0; v < kVars; ++v) all[v] = v;
    ASSERT_TRUE(ops.count_minterms(f, all, count));
    ASSERT_EQ(count, truth(m, f).count()) << round;
  }
  // A variable outside the set is refused; a set wider than f is counted.
  std::uint64_t count = 0;
  EXPECT_FALSE(ops.count_minterms(m.Bdd_var_by_index(5), {0, 1}, count));
  ASSERT_TRUE(ops.count_minterms(m.Bdd_var_by_index(1), {0, 1, 2}, count));
  EXPECT_EQ(count, 4u);
  ASSERT_TRUE(ops.count_minterms(m.Bdd_not(m.Bdd_var_by_index(1)), {1}, count));
  EXPECT_EQ(count, 1u);
}

TEST(image_operations_wide, minterm_count_over_two_hundred_variables) {
  quenda_manager m;
  bdd_image_operations ops(&m);
  std::vector<long> all;
  for (int v = 0; v < 200; ++v) {
    m.New_var_last("w" + std::to_string(v));
    all.push_back(v);
  }
  // Not all of the first 30 and every one of the last 170: 2^30 - 1.
  bdd first = m.Bdd_one(), last = m.Bdd_one();
  for (int v = 0; v < 30; ++v) first = m.Bdd_and(first, m.Bdd_var_by_index(v));
  for (int v = 30; v < 200; ++v) last = m.Bdd_and(last, m.Bdd_var_by_index(v));
  std::uint64_t count = 0;
  ASSERT_TRUE(ops.count_minterms(m.Bdd_and(m.Bdd_not(first), last), all, count));
  EXPECT_EQ(count, (std::uint64_t(1) << 30) - 1);
  // 2^199 does not fit.
  EXPECT_FALSE(ops.count_minterms(m.Bdd_var_by_index(0), all, count));
}

// Nodes freed between two image operations leave their places to new
// ones: the operations' memo must not answer with what it knew of them.
TEST(image_operations_reclaim, memo_forgets_what_a_reclaim_freed) {
  quenda_manager m;
  std::vector<bdd> vars;
  for (int v = 0; v < 10; ++v) vars.push_back(m.New_var_last("v" + std::to_string(v)));
  bdd_image_operations ops(&m);
  const bdd cube = ops.cube_of_indexes({1, 3, 6});
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    // Frees the last round's nodes.
    m.Bdd_reclaim_unreferenced();
    bdd f = m.Bdd_zero();
    for (int term = 0; term < 6; ++term) {
      bdd product = m.Bdd_one();
      for (int literal = 0; literal < 3; ++literal) {
        const bdd& x = vars[rng() % vars.size()];
        product = m.Bdd_and(product, rng() % 2 ? x : m.Bdd_not(x));
      }
      f = m.Bdd_xor(f, product);
    }
    const bdd result = ops.exist(f, cube);
    const bdd expected = m.Bdd_exist(m.Bdd_exist(m.Bdd_exist(f, vars[1]), vars[3]), vars[6]);
    ASSERT_EQ(result, expected) << round;
  }
  EXPECT_EQ(m.gc_calls(), 300);
}

}  // namespace
