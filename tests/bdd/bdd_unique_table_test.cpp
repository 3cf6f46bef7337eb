// The unique table and its node store: nodes handed out across the small
// chunks, the block that the next three chunks share and the chunks after
// it never overlap, are visited in creation order and are found again by
// their keys, also after the table has grown many times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bdd/bdd_node.h"
#include "bdd/bdd_unique_table.h"

namespace {

TEST(BddUniqueTable, NodesAcrossEveryKindOfChunkAreDistinctAndFoundAgain) {
  // More nodes than the small chunks and the shared block hold (1024 * 63),
  // so that the store also opens a chunk of its own after them.
  const long count = 1024 * 63 + 5000;
  bdd_unique_table table;
  bdd_node high, low;  // children of every key; the keys differ by variable
  std::vector<bdd_node*> made;
  for (long v = 0; v < count; ++v) {
    const int link = v % 2 ? -1 : 1;
    std::size_t where = 0, hash = 0;
    ASSERT_EQ(table.find_slot(v, link, &high, &low, where, hash), nullptr);
    bdd_node* n = table.create_at(where, hash);
    n->var_id = static_cast<std::int32_t>(v);
    n->else_link_type = static_cast<std::int16_t>(link);
    n->then_node = &high;
    n->else_node = &low;
    n->global_id = v + 2;
    made.push_back(n);
  }
  EXPECT_EQ(table.size(), static_cast<std::size_t>(count));
  EXPECT_EQ(table.allocated(), static_cast<std::size_t>(count));

  // No two nodes share a byte: each node's fields are still its own.
  std::vector<bdd_node*> sorted = made;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t k = 1; k < sorted.size(); ++k)
    ASSERT_GE(reinterpret_cast<std::uintptr_t>(sorted[k]) - reinterpret_cast<std::uintptr_t>(sorted[k - 1]),
              sizeof(bdd_node));
  for (long v = 0; v < count; ++v) {
    ASSERT_EQ(made[v]->var_id, v);
    ASSERT_EQ(made[v]->global_id, v + 2);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(made[v]) % alignof(bdd_node), 0u);
  }

  std::vector<bdd_node*> visited;
  table.for_each_allocated([&visited](const bdd_node* n) { visited.push_back(const_cast<bdd_node*>(n)); });
  EXPECT_EQ(visited, made);

  for (long v = 0; v < count; ++v)
    ASSERT_EQ(table.find(v, v % 2 ? -1 : 1, &high, &low), made[v]);
  EXPECT_EQ(table.find(count, 1, &high, &low), nullptr);
  EXPECT_EQ(table.find(0, -1, &high, &low), nullptr);
}

}  // namespace
