/*
 * Builds small tables in class_equation_blif, converts them to decision diagrams and compares each
 * with the same function made directly by the manager. The fixture declares a, b and y; convert
 * runs a table by name and, where the manager knows the names, again by index, and both ways must
 * agree. The last test needs no manager and checks that a table owns its lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "bdd/quenda_manager.h"
#include "blif/blif_messages.h"
#include "blif/class_equation_blif.h"
#include "expr/Bddexpression.h"
#include "expr/Bddexpressionwood.h"
#include "tests/blif/blif_test_support.h"

namespace {

using rows_t = std::list<std::list<int>>;

class EquationConversion : public testing::Test {
 protected:
  EquationConversion() : wood(&manager) {
    for (const char* name : {"a", "b", "y"}) wood.New_var_last(name);
    a = manager.Bdd_var_by_name("a");
    b = manager.Bdd_var_by_name("b");
  }

  // Function the table (names, rows) gives to its last name.
  bdd convert(const std::list<std::string>& names, const rows_t& rows) {
    class_equation_blif table;
    table.add_vars(names);
    table.add_pla(rows);
    Bddexpression* e = table.bddexpression_convert(&wood);
    EXPECT_EQ(e->getName(), names.back());
    EXPECT_EQ(e->getBddVar(), manager.Bdd_var_by_name(names.back()));
    EXPECT_EQ(wood.Exp_table()[manager.Index_var_by_name(names.back())], e);
    // Given the names' indexes, as the reader gives them once it knows
    // every name, the same function.
    std::vector<long> indexes;
    for (const std::string& name : names) indexes.push_back(manager.Index_var_by_name(name));
    // zz has no index, so tables that use it are converted by name only, and their e stays in the
    // forest.
    if (std::find(indexes.begin(), indexes.end(), -1) != indexes.end()) return e->getBddExp();
    Bddexpression* again = table.bddexpression_convert(&wood, &indexes);
    EXPECT_EQ(again->getBddExp(), e->getBddExp());
    EXPECT_EQ(again->getBddVar(), e->getBddVar());
    // The handle is taken out before the delete, since e no longer exists after it.
    const bdd function = e->getBddExp();
    delete e;  // replaced in the forest by again
    return function;
  }

  // Declared before wood, whose constructor takes its address, so it is built first and destroyed
  // last.
  quenda_manager manager;
  Bddexpressionwood wood;
  bdd a, b;
};

TEST_F(EquationConversion, OnSetOffSetAndMissingColumns) {
  const bdd ab = manager.Bdd_and(a, b);
  const bdd nanb = manager.Bdd_and(manager.Bdd_not(a), manager.Bdd_not(b));
  const bdd a_or_b = manager.Bdd_or(a, b);
  struct row {
    std::list<std::string> names;
    rows_t rows;
    bdd expected;
  };
  // A 2 leaves its column free: {1,2,1} and {2,1,1} together give a or b. With output 0 alone the
  // rows are complemented: {0,0,0} covers not a and not b, which leaves a or b.
  const row table[] = {
      {{"a", "b", "y"}, {{1, 1, 1}}, ab},
      {{"a", "b", "y"}, {{1, 2, 1}, {2, 1, 1}}, a_or_b},
      {{"a", "b", "y"}, {{0, 0, 0}}, a_or_b},
      {{"a", "b", "y"}, {{1, 1, 0}, {0, 0, 0}}, manager.Bdd_not(manager.Bdd_or(ab, nanb))},
      {{"a", "b", "y"}, {}, manager.Bdd_zero()},
      {{"a", "b", "y"}, {{1}}, a},
      {{"a", "b", "y"}, {{}}, manager.Bdd_one()},
      {{"a", "b", "y"}, {{0, 1, 2}}, manager.Bdd_and(manager.Bdd_not(a), b)},
      {{"y"}, {{1}}, manager.Bdd_one()},
      {{"y"}, {{0}}, manager.Bdd_zero()},
      {{"y"}, {}, manager.Bdd_zero()},
      {{"a", "a", "y"}, {{1, 0, 1}}, manager.Bdd_zero()},
      // Rows of both kinds: the on-set rows define the signal.
      {{"a", "b", "y"}, {{1, 1, 1}, {0, 0, 0}}, ab},
      // Unknown names read as constant 0 at this level.
      {{"a", "zz", "y"}, {{1, 1, 1}}, manager.Bdd_zero()},
      {{"a", "zz", "y"}, {{1, 0, 1}}, a},
  };
  for (const row& r : table) EXPECT_EQ(convert(r.names, r.rows), r.expected);
}

TEST_F(EquationConversion, RowLongerThanNamesEndsWithStatus1) {
  EXPECT_EXIT(convert({"a", "y"}, {{1, 1, 1}}), testing::ExitedWithCode(1),
              blif_test::regex_escape(blif_messages::row_too_long("y") + "\n"));
}

TEST(EquationBlif, CopiesItsLists) {
  class_equation_blif e;
  e.add_vars({"a", "y"});
  e.add_pla({{1, 1}});
  // Passing the table its own list must leave a, y as it was, neither emptied nor doubled.
  e.add_vars(e.vars);
  class_equation_blif copy(e);
  e.my_vars().push_back("z");
  EXPECT_EQ(copy.vars, (std::list<std::string>{"a", "y"}));
  EXPECT_EQ(copy.pla, (rows_t{{1, 1}}));
}

}  // namespace
