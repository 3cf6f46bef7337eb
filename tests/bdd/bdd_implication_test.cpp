#include "bdd/bdd_implication.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Random function of the variables: a few random cubes, or-ed, sometimes
// complemented.
bdd random_function(quenda_manager& m, const std::vector<bdd>& vars, std::mt19937& rng) {
  bdd f = m.Bdd_zero();
  const int cubes = static_cast<int>(rng() % 4);
  for (int c = 0; c < cubes; ++c) {
    bdd cube = m.Bdd_one();
    for (const bdd& v : vars) {
      switch (rng() % 3) {
        case 0: cube = m.Bdd_and(cube, v); break;
        case 1: cube = m.Bdd_and(cube, m.Bdd_not(v)); break;
        default: break;
      }
    }
    f = m.Bdd_or(f, cube);
  }
  return (rng() % 2) ? m.Bdd_not(f) : f;
}

bdd random_cube(quenda_manager& m, const std::vector<bdd>& vars, std::mt19937& rng) {
  bdd cube = m.Bdd_one();
  for (const bdd& v : vars) {
    switch (rng() % 4) {
      case 0: cube = m.Bdd_and(cube, v); break;
      case 1: cube = m.Bdd_and(cube, m.Bdd_not(v)); break;
      default: break;
    }
  }
  return cube;
}

// Agrees with the manager's own implication test on cubes and on arbitrary
// functions, constants included.
TEST(BddImplication, AgreesWithTheManager) {
  quenda_manager m;
  std::vector<bdd> vars;
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) vars.push_back(m.New_var_last(name));
  bdd_implication implies(&m);
  std::mt19937 rng(7);
  int held = 0;
  for (int k = 0; k < 3000; ++k) {
    const bdd f = (k % 2) ? random_cube(m, vars, rng) : random_function(m, vars, rng);
    bdd g = random_function(m, vars, rng);
    if (k % 5 == 0) g = m.Bdd_or(g, f);  // make some implications hold
    const bool expected = m.Bdd_imply(f, g) != 0;
    ASSERT_EQ(implies.holds(f, g), expected) << "case " << k;
    held += expected ? 1 : 0;
  }
  EXPECT_GT(held, 300);  // both answers were exercised
  EXPECT_LT(held, 2700);
}

}  // namespace
