// A node names its manager by a number the manager takes when it is made
// and gives back when it is destroyed: nodes of managers alive together
// name each their own, and numbers given back are taken again, so a run
// may make and destroy any number of managers.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "bdd/bdd_node.h"
#include "bdd/quenda_manager.h"
#include "bdd/quenda_manager_internal.h"

namespace {

TEST(BddNodeOwners, NodesNameTheirOwnManager) {
  quenda_manager first, second;
  bdd a = first.New_var_last("a");
  bdd b = second.New_var_last("b");
  bdd f = second.Bdd_and(b, second.New_var_last("c"));
  EXPECT_EQ(a.node()->manager(), &first);
  EXPECT_EQ(f.node()->manager(), &second);
  EXPECT_EQ(first.internals().one_node->manager(), &first);
  EXPECT_EQ(second.Bdd_if_index(f), 0);
  bdd_node loose = *f.node();
  loose.forget_manager();
  EXPECT_EQ(loose.manager(), nullptr);
}

TEST(BddNodeOwners, NumbersGivenBackAreTakenAgain) {
  // More managers, one after the other, than there are numbers.
  for (std::uint32_t k = 0; k < bdd_node_owners::kNumbers + 10; ++k) {
    quenda_manager m;
    ASSERT_EQ(m.New_var_last("x").node()->manager(), &m);
  }
  // Managers made on several threads at once get numbers of their own.
  std::vector<std::unique_ptr<quenda_manager>> made(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < made.size(); ++t)
    threads.emplace_back([&made, t] {
      for (int k = 0; k < 200; ++k) made[t].reset(new quenda_manager());
    });
  for (std::thread& t : threads) t.join();
  for (const auto& m : made) EXPECT_EQ(m->New_var_last("y").node()->manager(), m.get());
}

}  // namespace
