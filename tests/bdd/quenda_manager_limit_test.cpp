// A manager with a node limit, as optional work uses it: an operation that
// needs a node past the limit throws std::bad_alloc whatever its depth, and
// the manager stays consistent, usable with a higher limit and destructible.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "bdd/bdd_image_operations.h"
#include "bdd/quenda_manager.h"
#include "util/stop_request.h"

namespace {

// x_k = y_k for every k with every x before every y: 2^n nodes.
bdd pairs_equal(quenda_manager& m, int n) {
  bdd f = m.Bdd_one();
  for (int k = 0; k < n; ++k) f = m.Bdd_and(f, m.Bdd_xnor(m.Bdd_var_by_index(k), m.Bdd_var_by_index(n + k)));
  return f;
}

TEST(NodeLimit, AnOperationPastTheLimitThrowsAndLeavesTheManagerUsable) {
  const int n = 12;
  quenda_manager m, source;
  std::vector<bdd> substitutes;
  for (int v = 0; v < 2 * n; ++v) {
    substitutes.push_back(m.New_var_last("v" + std::to_string(v)));
    source.New_var_last("v" + std::to_string(v));
  }
  const std::size_t limit = m.allocated_node_count() + 3000;
  m.set_node_limit(limit);
  EXPECT_THROW(pairs_equal(m, n), std::bad_alloc);
  EXPECT_LE(m.allocated_node_count(), limit);

  // The image operations, deep in a recursion, the same.
  bdd_image_operations ops(&m);
  EXPECT_THROW(ops.compose_from(&source, pairs_equal(source, n), substitutes), std::bad_alloc);
  EXPECT_LE(m.allocated_node_count(), limit);

  m.set_node_limit(SIZE_MAX);
  const bdd f = ops.compose_from(&source, pairs_equal(source, n), substitutes);
  EXPECT_EQ(f, pairs_equal(m, n));
  std::vector<long> all, ys;
  for (int v = 0; v < 2 * n; ++v) all.push_back(v);
  for (int k = 0; k < n; ++k) ys.push_back(n + k);
  std::uint64_t count = 0;
  ASSERT_TRUE(ops.count_minterms(f, all, count));
  EXPECT_EQ(count, std::uint64_t(1) << n);
  EXPECT_EQ(m.Bdd_is_tautology(ops.exist(f, ops.cube_of_indexes(ys)), 1), 1);
}

// A cofactor by a cube that throws leaves no literal of its cube behind
// for the next one.
TEST(NodeLimit, ACofactorThatThrowsLeavesTheNextOneRight) {
  const int n = 12;
  quenda_manager m;
  for (int v = 0; v < 2 * n; ++v) m.New_var_last("v" + std::to_string(v));
  const bdd f = pairs_equal(m, n);
  m.set_node_limit(m.allocated_node_count() + 10);
  EXPECT_THROW(m.Bdd_cube_reduce(f, m.Bdd_var_by_index(n + 2)), std::bad_alloc);
  m.set_node_limit(SIZE_MAX);
  // f with y5 false: x5 false, and x_k = y_k for every other k.
  bdd expected = m.Bdd_not(m.Bdd_var_by_index(5));
  for (int k = 0; k < n; ++k)
    if (k != 5) expected = m.Bdd_and(expected, m.Bdd_xnor(m.Bdd_var_by_index(k), m.Bdd_var_by_index(n + k)));
  EXPECT_EQ(m.Bdd_cube_reduce(f, m.Bdd_not(m.Bdd_var_by_index(n + 5))), expected);
}

// A manager that stops on request throws once a stop is requested, within a
// few thousand nodes, and stays usable; one that does not ignores it.
TEST(NodeLimit, AStopRequestEndsTheOperationsOfAManagerThatStopsOnRequest) {
  const int n = 14;  // 2^14 nodes, more than one look at the request apart
  for (const bool stops : {true, false}) {
    quenda_manager m;
    for (int v = 0; v < 2 * n; ++v) m.New_var_last("v" + std::to_string(v));
    m.set_stops_on_request(stops);
    stop_request::make(15);
    const std::size_t before = m.allocated_node_count();
    if (stops) {
      EXPECT_THROW(pairs_equal(m, n), std::bad_alloc);
      EXPECT_LE(m.allocated_node_count(), before + 4096);
    } else {
      EXPECT_NO_THROW(pairs_equal(m, n));
    }
    stop_request::withdraw();
    EXPECT_EQ(m.Bdd_is_tautology(m.Bdd_xnor(pairs_equal(m, 3), pairs_equal(m, 3)), 1), 1) << stops;
  }
}

}  // namespace
