#ifndef NORVEX_TESTS_BDD_BDD_TEST_SUPPORT_H
#define NORVEX_TESTS_BDD_BDD_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bdd/quenda_manager.h"
#include "bdd/quenda_manager_internal.h"

namespace bddtest {

// Escapes a literal message for the regex of EXPECT_EXIT / EXPECT_DEATH.
inline std::string rx(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string(".^$|()[]{}*+?\\").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

inline bool is_variable_node(const bdd_node* n) {
  return n->var_id >= 0 && n->then_node->var_id == -1 && n->else_node->var_id == -1 &&
         n->else_link_type == -1;
}

// Store invariants: every node of the unique table is found again by its
// key and is canonical, and every reference count equals the parents that
// hold the node plus the live handles listed (the terminal also keeps the
// one reference it starts with).
inline void check_store(quenda_manager& m, const std::vector<const bdd*>& live) {
  std::map<const bdd_node*, long> expected;
  expected[m.internals().one_node] = 1;
  std::vector<bdd_node*> nodes = m.internals().unique_map.nodes();
  for (bdd_node* n : nodes) {
    expected[n] += 0;
    ASSERT_EQ(m.internals().unique_map.find(n->var_id, n->else_link_type, n->then_node, n->else_node), n)
        << "global id " << n->global_id;
    EXPECT_EQ(n->signature(),
              bdd_node_signature(n->var_id, n->else_link_type, n->then_node, n->else_node));
    EXPECT_TRUE(n->is_correct()) << "global id " << n->global_id;
    EXPECT_FALSE(n->then_node == n->else_node && n->else_link_type == 1);
    if (!is_variable_node(n)) {
      ++expected[n->then_node];
      ++expected[n->else_node];
    }
  }
  for (const bdd* h : live)
    if (h->node()) ++expected[h->node()];
  for (const auto& [node, count] : expected)
    EXPECT_EQ(node->refs, count) << "global id " << node->global_id;
}

// Statistics dump without its address line.
inline std::string stats_text(quenda_manager& m) {
  std::ostringstream os;
  m.Bdd_stats(os);
  std::string s = os.str();
  std::size_t a = s.find("memory adress: ");
  std::size_t b = s.find(" Version:", a);
  if (a != std::string::npos && b != std::string::npos) s.replace(a, b - a, "memory adress: @");
  return s;
}

}  // namespace bddtest

#endif
