/*
 * Checks the packed key of a node and the node's self-check. The key combines the variable index,
 * the children's global ids and the sign of the else link. The self-check is tried on altered
 * copies of a real node, so the manager's own nodes stay intact.
 */
#include "bdd/bdd_node.h"

#include <gtest/gtest.h>

#include "bdd/quenda_manager.h"
#include "bdd/quenda_manager_internal.h"
#include "tests/bdd/bdd_test_support.h"

namespace {

TEST(BddNode, SignaturePacksVariableChildrenAndElseLink) {
  bdd_node t, e;
  t.global_id = 3;
  e.global_id = 1;
  // For variable 0, 3 << 21 is 6291456 and the else id adds 1 << 1, giving 6291458; a positive
  // else link sets bit 0, giving 6291459.
  struct Row {
    long var_id;
    int else_link;
    std::int64_t expected;
  } rows[] = {
      {-1, 1, -1},
      {0, -1, 6291458},
      {0, 1, 6291459},
      {1, -1, (std::int64_t(1) << 41) | (3 << 21) | (1 << 1)},
      {5, 1, (std::int64_t(5) << 41) | (3 << 21) | (1 << 1) | 1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(bdd_node_signature(r.var_id, r.else_link, &t, &e), r.expected) << r.var_id;
}

TEST(BddNode, NegativeChildGlobalIdEndsTheProcess) {
  bdd_node good, bad;
  good.global_id = 2;
  bad.global_id = -4;
  EXPECT_EXIT(bdd_node_signature(0, 1, &bad, &good), testing::ExitedWithCode(1),
              bddtest::rx("ERROR in bdd_node_signature(): then node have a bad global id!"));
  EXPECT_EXIT(bdd_node_signature(0, 1, &good, &bad), testing::ExitedWithCode(1),
              bddtest::rx("ERROR in bdd_node_signature(): else node have a bad global id!"));
}

TEST(BddNode, CorrectnessChecksOrderAndVariables) {
  quenda_manager m;
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  bdd f = m.Bdd_and(a, b);
  EXPECT_TRUE(m.internals().one_node->is_correct());
  EXPECT_TRUE(f.node()->is_correct());
  bdd_node loose = *f.node();  // a copy outside the store
  loose.forget_manager();
  EXPECT_FALSE(loose.is_correct());
  loose = *f.node();
  // Indexes must strictly grow from parent to child: f tests a (0) above b (1), so 1 above 1
  // fails.
  loose.var_id = 1;  // same index as its then child
  EXPECT_FALSE(loose.is_correct());
  loose = *f.node();
  loose.then_node = &loose;
  EXPECT_FALSE(loose.is_correct());
  // A then child's global id past the packed field turns the key negative.
  loose = *f.node();
  bdd_node child = *loose.then_node;
  // Shifted left by 21, bit 42 lands on bit 63, the sign bit.
  child.global_id = 1L << 42;
  loose.then_node = &child;
  EXPECT_TRUE(child.is_correct());
  EXPECT_LT(loose.signature(), 0);
  EXPECT_FALSE(loose.is_correct());
}

}  // namespace
