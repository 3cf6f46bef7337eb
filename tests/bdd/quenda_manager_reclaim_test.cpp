// Freeing the nodes no handle holds: random work on a manager that reclaims
// between rounds, mirrored on one that never does.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bdd/quenda_manager.h"
#include "bdd/quenda_manager_internal.h"
#include "bdd_test_support.h"

namespace {

TEST(Reclaim, KeptFunctionsSurviveAndFreedNodesAreReused) {
  const int kVars = 10;
  quenda_manager m, mirror;
  std::vector<bdd> pool, mirrored;
  for (int v = 0; v < kVars; ++v) {
    const std::string name = "v" + std::to_string(v);
    pool.push_back(m.New_var_last(name));
    mirrored.push_back(mirror.New_var_last(name));
  }
  std::mt19937 rng(5);
  long freed_total = 0;
  for (int round = 0; round < 40; ++round) {
    // Grow the pool.
    for (int k = 0; k < 60; ++k) {
      const std::size_t a = rng() % pool.size(), b = rng() % pool.size(), c = rng() % pool.size();
      switch (rng() % 5) {
        case 0:
          pool.push_back(m.Bdd_and(pool[a], pool[b]));
          mirrored.push_back(mirror.Bdd_and(mirrored[a], mirrored[b]));
          break;
        case 1:
          pool.push_back(m.Bdd_or(pool[a], m.Bdd_not(pool[b])));
          mirrored.push_back(mirror.Bdd_or(mirrored[a], mirror.Bdd_not(mirrored[b])));
          break;
        case 2:
          pool.push_back(m.Bdd_xor(pool[a], pool[b]));
          mirrored.push_back(mirror.Bdd_xor(mirrored[a], mirrored[b]));
          break;
        case 3:
          pool.push_back(m.Bdd_ite(pool[a], pool[b], pool[c]));
          mirrored.push_back(mirror.Bdd_ite(mirrored[a], mirrored[b], mirrored[c]));
          break;
        default: {
          const int v = static_cast<int>(rng() % kVars);
          pool.push_back(m.Bdd_exist(pool[a], m.Bdd_var_by_index(v)));
          mirrored.push_back(mirror.Bdd_exist(mirrored[a], mirror.Bdd_var_by_index(v)));
        }
      }
    }
    // Supports known for every node of the pool, freed ones included.
    for (const bdd& h : pool) m.set_of_index_depend_on(h);
    // Drop most of it (the variables stay first), then reclaim.
    for (std::size_t k = pool.size(); k-- > kVars;)
      if (rng() % 4 != 0) {
        pool.erase(pool.begin() + static_cast<long>(k));
        mirrored.erase(mirrored.begin() + static_cast<long>(k));
      }
    const long next_id = m.next_global_id();
    const std::size_t entered = m.internals().unique_map.size();
    const long freed = m.Bdd_reclaim_unreferenced();
    freed_total += freed;
    EXPECT_EQ(m.internals().unique_map.size(), entered - static_cast<std::size_t>(freed));
    EXPECT_EQ(m.next_global_id(), next_id);
    std::vector<const bdd*> live;
    for (const bdd& h : pool) live.push_back(&h);
    bddtest::check_store(m, live);
    for (std::size_t k = 0; k < pool.size(); ++k)
      ASSERT_EQ(Bdd_isomorphe(&mirror, &m, pool[k]), mirrored[k]) << "round " << round;
    // A node made in a freed place takes a new global id.
    const bdd fresh = m.Bdd_and(pool[rng() % pool.size()], m.Bdd_xor(pool[0], pool[1]));
    if (fresh.node()->global_id >= next_id) {
      bdd fresh_mirror = Bdd_isomorphe(&mirror, &m, fresh);
      EXPECT_EQ(Bdd_isomorphe(&m, &mirror, fresh_mirror), fresh);
      // Its place may have held a node whose support was known.
      EXPECT_EQ(m.set_of_index_depend_on(fresh), mirror.set_of_index_depend_on(fresh_mirror));
    }
    for (std::size_t k = 0; k < pool.size(); ++k)
      ASSERT_EQ(m.set_of_index_depend_on(pool[k]), mirror.set_of_index_depend_on(mirrored[k]));
  }
  EXPECT_GT(freed_total, 1000);
  EXPECT_GT(m.internals().gc_calls, 0);
  // The freed places were used again rather than new ones.
  EXPECT_LT(m.internals().unique_map.allocated(), mirror.internals().unique_map.allocated());
}

}  // namespace
