/*
 * Checks how a declaration record maps names to variable indexes. Names enter by class through the
 * constructors and ident_associe reads the index back, so an index depends on the sizes of the
 * classes before it and on the order within its own. The list, set and vector forms are compared
 * on that order. State and next-state lists must have equal length; a mismatch ends the process
 * with code 1.
 */
#include "automaton/b_autom_dec.h"

#include <gtest/gtest.h>

#include "bdd/quenda_manager.h"
#include "expr/Bddexpressionwood.h"

namespace {

TEST(BAutomDec, ClassesTakeConsecutiveIndexesInFixedOrder) {
  b_autom_dec dec({"s0", "s1"}, {"n0", "n1"}, std::list<std::string>{"i0", "i1", "i2"},
                  std::list<std::string>{"o0"}, std::list<std::string>{"l0", "l1", "l2", "l3"});
  const std::vector<std::pair<std::string, long>> rows = {
      {"s0", 0}, {"s1", 1}, {"n0", 2}, {"n1", 3}, {"i0", 4},  {"i1", 5},     {"i2", 6},
      {"o0", 7}, {"l0", 8}, {"l1", 9}, {"l2", 10}, {"l3", 11}, {"unknown", -1}};
  for (const auto& row : rows) EXPECT_EQ(dec.ident_associe(row.first), row.second) << row.first;
  // 2 + 2 + 3 + 1 + 4 = 12: next states take variables of their own, and looking up the unknown
  // name above added none.
  EXPECT_EQ(dec.manager_associe()->var_count(), 12);
  EXPECT_EQ(dec.wood_associee()->Nb_bdd_vars(), 12);
  EXPECT_EQ(dec.wood_associee()->manager, dec.manager_associe());
  EXPECT_EQ(dec.nb_state_vars, 2);
  EXPECT_EQ(dec.nb_inputs, 3);
  EXPECT_EQ(dec.nb_outputs, 1);
  EXPECT_EQ(dec.nb_locals, 4);
}

TEST(BAutomDec, SetFormOrdersNamesByBytesListFormKeepsOrder) {
  b_autom_dec sets({}, {}, std::set<std::string>{"b", "a", "c"}, std::set<std::string>{"Z", "y"},
                   std::set<std::string>{});
  EXPECT_EQ(sets.inputs, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(sets.ident_associe("a"), 0);
  EXPECT_EQ(sets.ident_associe("c"), 2);
  // Outputs start after the three inputs, so Z gets 3.
  EXPECT_EQ(sets.ident_associe("Z"), 3);  // upper case sorts first
  b_autom_dec lists({}, {}, std::list<std::string>{"b", "a", "c"}, std::list<std::string>{},
                    std::list<std::string>{});
  EXPECT_EQ(lists.ident_associe("b"), 0);
  EXPECT_EQ(lists.ident_associe("c"), 2);
  // The form of sorted vectors, as the reader gives them, declares as the set form.
  b_autom_dec vectors(std::vector<std::string>{"q"}, std::vector<std::string>{"nq"},
                      std::vector<std::string>{"a", "b", "c"}, std::vector<std::string>{"Z", "y"},
                      std::vector<std::string>{"l"});
  // The inputs are given out of order here, yet a, b and c must land on 2, 3 and 4, after q and
  // nq.
  b_autom_dec same(std::list<std::string>{"q"}, std::list<std::string>{"nq"}, std::set<std::string>{"b", "a", "c"},
                   std::set<std::string>{"Z", "y"}, std::set<std::string>{"l"});
  for (const char* name : {"q", "nq", "a", "b", "c", "Z", "y", "l"})
    EXPECT_EQ(vectors.ident_associe(name), same.ident_associe(name)) << name;
  EXPECT_EQ(vectors.nb_locals, 1);
}

TEST(BAutomDecDeathTest, StateListsOfDifferentLengthsEndTheRun) {
  // EXPECT_EXIT runs the constructor in a child process, so its exit leaves the test run alive.
  EXPECT_EXIT(b_autom_dec({"s"}, {}, std::list<std::string>{}, std::list<std::string>{},
                          std::list<std::string>{}),
              testing::ExitedWithCode(1), "Parameters error in b_autom_dec::b_autom_dec\\(lists\\)");
  EXPECT_EXIT(b_autom_dec({"s"}, {}, std::set<std::string>{}, std::set<std::string>{},
                          std::set<std::string>{}),
              testing::ExitedWithCode(1), "Parameters error in b_autom_dec::b_autom_dec\\(sets\\)");
  // The vector form reports its error under the same "sets" text.
  EXPECT_EXIT(b_autom_dec(std::vector<std::string>{"s"}, std::vector<std::string>{}, std::vector<std::string>{},
                          std::vector<std::string>{}, std::vector<std::string>{}),
              testing::ExitedWithCode(1), "Parameters error in b_autom_dec::b_autom_dec\\(sets\\)");
}

}  // namespace
