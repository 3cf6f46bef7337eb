/*
 * Checks the handle type through the counts, links and pointers it exposes. One case follows a
 * node's count through copy, assignment, move and destruction, expecting it to equal the number of
 * live handles, since no other node has these two as children. The others cover equality, the
 * printed text and a handle read after its manager is gone. Negation shows up throughout as a link
 * of -1 on a shared node.
 */
#include "bdd/bdd.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "bdd/quenda_manager.h"
#include "tests/bdd/bdd_test_support.h"

namespace {

TEST(BddHandle, ReferenceCountsFollowCopiesAssignmentsAndDestruction) {
  quenda_manager m;
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  bdd_node* na = a.node();
  bdd_node* nb = b.node();
  EXPECT_EQ(na->refs, 1);
  {
    bdd c1(a);       // copy: +1
    bdd c2 = c1;     // copy: +1
    EXPECT_EQ(na->refs, 3);
    c2 = b;          // other node: a -1, b +1
    EXPECT_EQ(na->refs, 2);
    EXPECT_EQ(nb->refs, 2);
    c2 = b;          // same node: no change
    bdd& alias = c2;
    // Assigning through the alias is a self-assignment: a release before the acquire must not lose
    // the reference.
    c2 = alias;
    EXPECT_EQ(nb->refs, 2);
    bdd empty;
    c1 = empty;      // drops a, takes nothing
    EXPECT_EQ(na->refs, 1);
    EXPECT_EQ(c1.node(), nullptr);
    EXPECT_EQ(c1.link_type(), 0);
    bdd moved(std::move(c2));  // the reference moves with the handle
    EXPECT_EQ(nb->refs, 2);
    EXPECT_EQ(c2.node(), nullptr);
    bdd target = a;
    target = std::move(moved);
    EXPECT_EQ(na->refs, 1);
    EXPECT_EQ(nb->refs, 2);
    bdd same = b;
    // Before this line b, same and target hold the node, a count of 3; emptying target leaves 2.
    same = std::move(target);  // same node: the source's reference goes
    EXPECT_EQ(nb->refs, 2);
  }
  EXPECT_EQ(na->refs, 1);
  EXPECT_EQ(nb->refs, 1);
  bddtest::check_store(m, {&a, &b});
}

TEST(BddHandle, EqualityNeedsManagerLinkAndNode) {
  quenda_manager m1, m2;
  bdd x1 = m1.New_var_last("x");
  bdd x2 = m2.New_var_last("x");
  EXPECT_EQ(x1, m1.Bdd_var_by_name("x"));
  EXPECT_NE(x1, m1.Bdd_not(x1));
  EXPECT_NE(x1, x2);  // same shape, other manager
  EXPECT_EQ(bdd(), bdd());
  EXPECT_NE(m1.Bdd_one(), m1.Bdd_zero());
  // The two constants share the terminal and differ in their link alone.
  EXPECT_EQ(m1.Bdd_one().node(), m1.Bdd_zero().node());
}

TEST(BddHandle, TextNamesManagerLinkNodeAndSignature) {
  quenda_manager m;
  bdd a = m.New_var_last("a");
  std::ostringstream with_node, empty;
  with_node << m.Bdd_not(a);
  std::ostringstream expect;
  expect << "adr manager= " << static_cast<const void*>(&m) << ", link type =-1, adr node= "
         << static_cast<const void*>(a.node()) << ", node signature: 2097154";
  EXPECT_EQ(with_node.str(), expect.str());
  empty << bdd();
  std::ostringstream expect_empty;
  expect_empty << "adr manager= " << static_cast<const void*>(nullptr)
               << ", link type =0, adr node= " << static_cast<const void*>(nullptr) << ", ";
  EXPECT_EQ(empty.str(), expect_empty.str());
}

}  // namespace

namespace {

// A handle that outlives its manager still finds its node.
TEST(BddHandle, HandleMayOutliveItsManager) {
  bdd survivor;
  {
    quenda_manager m;
    bdd a = m.New_var_last("a");
    bdd b = m.New_var_last("b");
    survivor = m.Bdd_and(a, b);
  }
  // The inner handles and the manager are gone here, so survivor's reference is the one left.
  EXPECT_EQ(survivor.node()->refs, 1);
  EXPECT_EQ(survivor.node()->global_id, 4);
}

}  // namespace
