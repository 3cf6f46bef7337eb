/*
 * Checks how the observer that compares two automata is built from their output names.
 * equiv_observer takes the two name lists and gives back an automaton, a count and a table of
 * connectors; each row checks these together, from the wiring and the input order to the one
 * equation for equiv. The expected equation is built in the observer's own manager, since BDDs can
 * be compared only within one manager. A last test composes null automata.
 */
#include "verify/equiv_observer.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "bdd/quenda_manager.h"
#include "expr/Bddexpression.h"
#include "expr/Bddexpressionwood.h"

namespace {

using names = std::vector<std::string>;

// A table entry with equality and printing, so that whole vectors compare and a failure shows the
// numbers. The order is source automaton, its output, target automaton, its input; the compared
// automata are 0 and 1, the observer is 2.
struct connector {
  int fa, fo, ta, ti;
  bool operator==(const connector& o) const {
    return fa == o.fa && fo == o.fo && ta == o.ta && ti == o.ti;
  }
};

std::ostream& operator<<(std::ostream& os, const connector& c) {
  return os << "(" << c.fa << ", " << c.fo << ", " << c.ta << ", " << c.ti << ")";
}

TEST(EquivObserver, PairsOutputsByExactNameInFirstListOrder) {
  struct row {
    const char* what;
    std::list<std::string> outputs1, outputs2;
    names inputs;  // the observer's inputs in order
    std::vector<connector> connectors;
  };
  // A common name takes two neighbouring observer inputs, the first automaton's before the
  // second's. In the second row p is output 0 of one list and output 2 of the other, so {0, 0, 2,
  // 0} and {1, 2, 2, 1} feed inputs 0 and 1; q follows on inputs 2 and 3.
  const std::vector<row> rows = {
      {"two common of three",
       {"x", "y", "z"},
       {"w", "y", "z"},
       {"equiv_observer_autom1_y", "equiv_observer_autom2_y", "equiv_observer_autom1_z",
        "equiv_observer_autom2_z"},
       {{0, 1, 2, 0}, {1, 1, 2, 1}, {0, 2, 2, 2}, {1, 2, 2, 3}}},
      {"second list in another order",
       {"p", "q"},
       {"q", "r", "p"},
       {"equiv_observer_autom1_p", "equiv_observer_autom2_p", "equiv_observer_autom1_q",
        "equiv_observer_autom2_q"},
       {{0, 0, 2, 0}, {1, 2, 2, 1}, {0, 1, 2, 2}, {1, 0, 2, 3}}},
      {"case matters", {"Out"}, {"out"}, {}, {}},
      {"nothing in common", {"a", "b"}, {"c"}, {}, {}},
  };
  for (const row& r : rows) {
    // A start value the function has to replace: even with no common name the count must become 0.
    int count = -1;
    b_automaton_connector* table = nullptr;
    const std::unique_ptr<b_automaton> observer(
        equiv_observer(r.outputs1, r.outputs2, &count, &table));
    // The caller owns the table; held here, it is freed also when an ASSERT leaves the test early.
    const std::unique_ptr<b_automaton_connector[]> owned(table);

    EXPECT_EQ(count, static_cast<int>(r.connectors.size())) << r.what;
    std::vector<connector> got;
    for (int k = 0; k < count; ++k)
      got.push_back({table[k].from_automaton, table[k].from_output, table[k].to_automaton,
                     table[k].to_input});
    EXPECT_EQ(got, r.connectors) << r.what;
    // The rest of the table stays unset.
    const int size = static_cast<int>(r.outputs1.size() + r.outputs2.size());
    // In the first row the lists have 6 names together and 4 entries are filled, so entries 4 and
    // 5 must read -1.
    for (int k = count; k < size; ++k)
      EXPECT_EQ((connector{table[k].from_automaton, table[k].from_output, table[k].to_automaton,
                           table[k].to_input}),
                (connector{-1, -1, -1, -1}))
          << r.what;

    // Ends the test on a wrong count, as the loop below indexes r.inputs with it.
    ASSERT_EQ(observer->nb_inputs(), static_cast<int>(r.inputs.size())) << r.what;
    for (int k = 0; k < observer->nb_inputs(); ++k) EXPECT_EQ(observer->nom_input(k), r.inputs[k]);
    EXPECT_EQ(observer->nb_state_vars(), 0);
    EXPECT_EQ(observer->nb_locals(), 0);
    ASSERT_EQ(observer->nb_outputs(), 1);
    EXPECT_EQ(observer->nom_output(0), "equiv");

    // "equiv" is the conjunction of the pairwise equalities, kept by type 1.
    quenda_manager* m = observer->manager_associe();
    // With no pairs the loop adds nothing, and equiv is expected to be the constant 1.
    bdd expected = m->Bdd_one();
    // Written as k + 1 < size() because size() - 1 would wrap around for an empty list, the size
    // being unsigned.
    for (std::size_t k = 0; k + 1 < r.inputs.size(); k += 2)
      expected = m->Bdd_and(expected, m->Bdd_eq(m->Bdd_var_by_name(r.inputs[k]),
                                                m->Bdd_var_by_name(r.inputs[k + 1])));
    Bddexpressionwood* wood = observer->wood_associee();
    ASSERT_EQ(wood->exp_number(), 1) << r.what;
    const Bddexpression* eq = wood->exp(0);
    EXPECT_EQ(eq->getName(), "equiv");
    // With no states or locals, equiv comes right after the inputs: index 4 with four inputs,
    // index 0 with none.
    EXPECT_EQ(eq->getBddVar(), m->Bdd_var_by_index(static_cast<long>(r.inputs.size())));
    EXPECT_EQ(eq->getBddExp(), expected) << r.what;
    EXPECT_EQ(eq->getUserType(), 1);
  }
}

TEST(EquivObserver, NullAutomatonGivesNoComposition) {
  EXPECT_EQ(observateur_equivalence(nullptr, nullptr), nullptr);
}

}  // namespace
